#include "Vessaron/plugin/VessaronEditor.h"

#include "TsBase/Util/Clock.h"
#include "Vessaron/plugin/VessaronPlugin.h"
#include "dsp/chain/SuiteDSPSet.h"
#include "devtools/TestAutomation.h"
#include "plugin-shell/ProductTransform.h"
#include "ui/core/Frame.h"
#include "ui/panels/main-window/TavroMainWindow.h"

inline namespace SuitePlugin {

VessaronEditorWindow::VessaronEditorWindow(UI::Canvas& canvas, UI::Native::NativeView* parentView,
                                           const int32_t* position, Plugin& plugin,
                                           const std::shared_ptr<UI::MainPluginWindowNativeState>& nativeState)
    : MainPluginWindow(canvas, parentView, position, plugin, nativeState) {}

// The main window goes with the frame's window tree when the base detaches
// the frame; it holds a pointer to history_, so it must go first.
VessaronEditorWindow::~VessaronEditorWindow() {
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

bool VessaronEditorWindow::handleAutomationRequest(const String& request, UI::Window* window,
                                                   TestAutomation::Response& response) {
  if (request == String("GetEditorIdle")) {
    auto* view = dynamic_cast<DSP::PluginSetView*>(&getPlugin().GetDSPSet());
    UI::Frame* frame = getFrame();
    response.setUnsigned(String("Idle Calls"), idleCalls_);
    response.setUnsigned(String("Shortest Idle Interval"), shortestIdleInterval_);
    response.setUnsigned(String("DSP Set Idles"), view ? unsigned(view->GetIdleCount()) : 0u);
    response.setUnsigned(String("Main Window"), mainWindow_ && frame && frame->getRootWindow() == mainWindow_);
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
