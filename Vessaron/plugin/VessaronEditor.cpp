#include "Vessaron/plugin/VessaronEditor.h"

#include "TsBase/Util/Clock.h"
#include "Vessaron/plugin/VessaronPlugin.h"
#include "dsp/chain/SuiteDSPSet.h"
#include "devtools/TestAutomation.h"
#include "plugin-shell/ProductTransform.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Frame.h"
#include "ui/panels/dialogs/options/OptionsDialog.h"
#include "ui/panels/main-window/TavroMainWindow.h"
#include "ui/widgets/product/TavroPushButton.h"

inline namespace SuitePlugin {

namespace {
// Editors are made on the UI thread; the host's automation requests read it there too.
uint32_t editorsMade = 0;
}  // namespace

VessaronEditorWindow::VessaronEditorWindow(UI::Canvas& canvas, UI::Native::NativeView* parentView,
                                           const int32_t* position, Plugin& plugin,
                                           const std::shared_ptr<UI::MainPluginWindowNativeState>& nativeState)
    : MainPluginWindow(canvas, parentView, position, plugin, nativeState) {
  ++editorsMade;
}

// The main window goes with the frame's window tree when the base detaches
// the frame; it holds a pointer to history_, so it must go first.
VessaronEditorWindow::~VessaronEditorWindow() {
  if (options_) {
    if (UI::Frame* frame = optionsHost_ ? optionsHost_->getFrame() : nullptr) frame->setRootWindow(nullptr);
    delete options_;
    options_ = nullptr;
  }
  optionsHost_.reset();
  if (mainWindow_) {
    UI::Frame* frame = getFrame();
    if (frame && frame->getRootWindow() == mainWindow_) frame->setRootWindow(nullptr);
    delete mainWindow_;
    mainWindow_ = nullptr;
  }
}

void VessaronEditorWindow::onInit() {
  UI::Frame* frame = getFrame();
  auto* transform = dynamic_cast<DSP::Transform*>(getPlugin().GetTransform());
  DSP::DSPSet* set = transform ? transform->getSuiteDSPSet() : nullptr;
  if (!frame || !set) return;
  mainWindow_ = new UI::TavroMainWindow(frame, nullptr, String("Tavro Main Window"), set, nullptr, &history_,
                                        getConfigFile(), getPulseTimer(), nullptr);
  const UI::Size size = frame->getSize();
  mainWindow_->setBounds(0, 0, size.width, size.height);
  mainWindow_->applyModuleLayouts();
  frame->setRootWindow(mainWindow_);
  createOptionsDialog(set);
}

// The options tool window, made hidden; "Launch Options Dialog" from the
// suite main window opens and closes it.
void VessaronEditorWindow::createOptionsDialog(DSP::DSPSet* set) {
  optionsHost_.reset(UI::Native::createHostWindow(&getCanvas(), String(UI::Dialog::Option::kHostWindowName)));
  UI::Frame* frame = optionsHost_ ? optionsHost_->getFrame() : nullptr;
  if (!frame) {
    optionsHost_.reset();
    return;
  }
  options_ = new UI::Dialog::Option(frame, nullptr, set, getConfigFile(),
                                    getPlugin().GetPluginDefinition().GetVersionString(), &getPlugin(), nullptr, 0);
  options_->init();
  UI::Native::HostWindow* editorHost = getHostWindow();
  options_->setHostWindow(optionsHost_.get(), editorHost ? editorHost->getNativeView() : nullptr);
  frame->setRootWindow(options_);
  frame->setDrawEnabled(true);
}

void VessaronEditorWindow::onIdle() {
  const uint32_t now = uint32_t(Util::GetTimeMs());
  if (idleCalls_ > 0) {
    const uint32_t interval = now - lastIdleAt_;
    if (idleCalls_ == 1 || interval < shortestIdleInterval_) shortestIdleInterval_ = interval;
  }
  lastIdleAt_ = now;
  ++idleCalls_;
  if (mainWindow_) mainWindow_->updateMeters();
}

void VessaronEditorWindow::openConsolePrompt() {
  ++consolePrompts_;
  MainPluginWindow::openConsolePrompt();
}

bool VessaronEditorWindow::handleAutomationRequest(const String& request, UI::Window* window,
                                                   TestAutomation::Response& response) {
  if (request == String("GetEditorIdle")) {
    auto* view = dynamic_cast<DSP::PluginSetView*>(&getPlugin().GetDSPSet());
    UI::Frame* frame = getFrame();
    response.setUnsigned(String("Idle Calls"), idleCalls_);
    response.setUnsigned(String("Shortest Idle Interval"), shortestIdleInterval_);
    response.setUnsigned(String("DSP Set Idles"), view ? unsigned(view->GetIdleCount()) : 0u);
    response.setUnsigned(String("Main Window"), mainWindow_ && frame && frame->getRootWindow() == mainWindow_);
    response.setUnsigned(String("Editors Made"), editorsMade);
    response.setUnsigned(String("Console Prompts"), consolePrompts_);
    response.setUnsigned(String("Options Window"), optionsHost_ && optionsHost_->isVisible());
    return true;
  }
  if (request == String("PressOptionsButton")) {
    if (mainWindow_ && mainWindow_->optionsButton) mainWindow_->optionsButton->click();
    response.setUnsigned(String("Options Window"), optionsHost_ && optionsHost_->isVisible());
    response.setUnsigned(String("Options Tab"), options_ ? options_->getCurrentTab() : 0u);
    return true;
  }
  return MainPluginWindow::handleAutomationRequest(request, window, response);
}

bool VessaronEditorWindow::handleHostMessage(uint32_t code, uint32_t size, void* data) {
  return TestAutomation::answerHostMessage(*this, code, size, data) ||
         MainPluginWindow::handleHostMessage(code, size, data);
}

std::unique_ptr<PluginEditorCanvas> PluginFactoryImpl::CreateEditorCanvas(Plugin& plugin) {
  return UI::createPluginEditorCanvas(plugin);
}

std::unique_ptr<PluginEditor> PluginFactoryImpl::CreateEditor(PluginEditorCanvas& canvas, void* parentView,
                                                              const int32_t position[2], Plugin& plugin,
                                                              const PluginEditorNativeState& state) {
  return UI::createPluginEditor<VessaronEditorWindow>(canvas, parentView, position, plugin, state);
}

}  // namespace SuitePlugin
