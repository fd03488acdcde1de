#include "ui/panels/plugin-window/MainPluginWindow.h"

#include "PluginCore/Plugin.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/core/Canvas.h"

namespace UI {

MainPluginWindowNativeState::MainPluginWindowNativeState() = default;
MainPluginWindowNativeState::~MainPluginWindowNativeState() = default;

PluginEditorCanvasImpl::PluginEditorCanvasImpl(Plugin&) {}
PluginEditorCanvasImpl::~PluginEditorCanvasImpl() = default;
void PluginEditorCanvasImpl::postEvent(void*, uint64_t) {}
void PluginEditorCanvasImpl::showMessage(const String&, const String&) {}
bool PluginEditorCanvasImpl::openFile(const String&) { return false; }
std::unique_ptr<PluginEditorCanvas> createPluginEditorCanvas(Plugin& plugin) {
  return std::unique_ptr<PluginEditorCanvas>(new PluginEditorCanvasImpl(plugin));
}
Canvas& canvasOf(PluginEditorCanvas& canvas) { return static_cast<PluginEditorCanvasImpl&>(canvas).getCanvas(); }

MainPluginWindow::MainPluginWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t*, Plugin& plugin,
                                   const std::shared_ptr<MainPluginWindowNativeState>& nativeState)
    : Object(String("Main Window")), canvas_(canvas), plugin_(plugin), parentView_(parentView),
      nativeState_(nativeState) {}
MainPluginWindow::~MainPluginWindow() = default;

Signal<>& MainPluginWindow::initialised() {
  if (!initialised_) initialised_.reset(new Signal<>());
  return *initialised_;
}
Signal<unsigned, bool>& MainPluginWindow::presetCommandRequested() {
  if (!presetCommandRequested_) presetCommandRequested_.reset(new Signal<unsigned, bool>());
  return *presetCommandRequested_;
}
Signal<String>& MainPluginWindow::consoleCommandReceived() {
  if (!consoleCommandReceived_) consoleCommandReceived_.reset(new Signal<String>());
  return *consoleCommandReceived_;
}

bool MainPluginWindow::handleKeyMessage(int nStage, unsigned uKind, unsigned uKeyCode, signed char cCharacter,
                                        unsigned uModifiers, bool bRepeat, bool& bSwallow) {
  return onKeyMessage(nStage, uKind, uKeyCode, cCharacter, uModifiers, bRepeat, bSwallow);
}

void MainPluginWindow::finishInstantiation() {}
void MainPluginWindow::show() {}
void MainPluginWindow::setHostValue(uint32_t, bool) {}
uint32_t MainPluginWindow::getHostValue() const { return 0; }
void* MainPluginWindow::getOwnNativeView() const { return nullptr; }
void MainPluginWindow::getFrameOrigin(int32_t& x, int32_t& y) const { x = y = 0; }
void MainPluginWindow::setFrameOrigin(int32_t, int32_t) {}
void MainPluginWindow::resizeEditor(int32_t, int32_t) {}
void MainPluginWindow::invalidate() {}
bool MainPluginWindow::answerUIQuery(void*) { return true; }
bool MainPluginWindow::handleHostMessage(uint32_t, uint32_t, void*) { return false; }
bool MainPluginWindow::forwardKeyEvent(const PluginKeyEvent&) { return false; }
bool MainPluginWindow::forwardMouseEvent(const PluginMouseEvent&) { return false; }
void MainPluginWindow::onParamChanged(DSP::Element*, const String&) {}
void MainPluginWindow::notifyProcessingState(bool value, bool flag) { onProcessingStateChanged(value, flag); }
void MainPluginWindow::postProcessingState(bool) {}
Frame* MainPluginWindow::getFrame() const { return nullptr; }
void MainPluginWindow::executeConsoleCommand(const String&) {}
bool MainPluginWindow::handleAutomationRequest(const String&, Window*, TestAutomation::Response&) { return false; }
void MainPluginWindow::showHelp(int) {}
void MainPluginWindow::setOpacity(float) {}
void MainPluginWindow::setHelpTopics(unsigned count, const void* table) {
  helpTopicCount_ = count;
  helpTopics_ = table;
}
void MainPluginWindow::openConsolePrompt() {}
void MainPluginWindow::idleTick() {}
unsigned long MainPluginWindow::handleCustomEvent(unsigned long, unsigned long) { return 0; }
Util::ConfigFile* MainPluginWindow::getConfigFile() { return nullptr; }
String MainPluginWindow::getVersionText() { return String(); }
void MainPluginWindow::fillBugReport(std::map<String, String>&) {}
void MainPluginWindow::onPresetCommand(unsigned operation, bool flag) { presetCommandRequested()(operation, flag); }
void MainPluginWindow::onUnknownCommand(const String& text) { consoleCommandReceived()(text); }
void MainPluginWindow::openPaletteEditor() {}
void MainPluginWindow::setResourceOverridePath(const String&) {}
DSP::DSPSetBase* MainPluginWindow::getDSPSet() { return nullptr; }
DSP::ParamSetBase* MainPluginWindow::getParamSet() { return nullptr; }

String operatingSystemVersionText() { return String(); }
String processorText() { return String(); }

}  // namespace UI
