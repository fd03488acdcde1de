#include "Vessaron/plugin/VessaronEditor.h"

#include "TsBase/Util/Clock.h"
#include "Vessaron/plugin/VessaronPlugin.h"
#include "dsp/chain/SuiteDSPSet.h"
#include "devtools/TestAutomation.h"
#include "plugin-shell/ProductTransform.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Frame.h"
#include "TsBase/Util/Pasteboard.h"
#include "ui/panels/dialogs/BufferSizeDialog.h"
#include "ui/panels/dialogs/DelayCompensationDialog.h"
#include "ui/panels/dialogs/HostSyncViewer.h"
#include "ui/panels/dialogs/options/OptionsDialog.h"
#include "ui/panels/main-window/TavroMainWindow.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/controls/PushButton.h"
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
  delete bufferSizeDialog_;
  delete delayDialog_;
  delete hostSyncDialog_;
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
                                                   TestAutomation::RPCResponse& response) {
  if (request == String("GetEditorIdle")) {
    auto* view = dynamic_cast<DSP::PluginSetView*>(&getPlugin().GetDSPSet());
    UI::Frame* frame = getFrame();
    response.setUInt(idleCalls_, "Idle Calls");
    response.setUInt(shortestIdleInterval_, "Shortest Idle Interval");
    response.setUInt(view ? unsigned(view->GetIdleCount()) : 0u, "DSP Set Idles");
    response.setUInt(mainWindow_ && frame && frame->getRootWindow() == mainWindow_, "Main Window");
    response.setUInt(editorsMade, "Editors Made");
    response.setUInt(consolePrompts_, "Console Prompts");
    response.setUInt(optionsHost_ && optionsHost_->isVisible(), "Options Window");
    return true;
  }
  if (request == String("PressOptionsButton")) {
    if (mainWindow_ && mainWindow_->optionsButton) mainWindow_->optionsButton->click();
    response.setUInt(optionsHost_ && optionsHost_->isVisible(), "Options Window");
    response.setUInt(options_ ? options_->getCurrentTab() : 0u, "Options Tab");
    return true;
  }
  const std::string text = request.StdString();
  if (text.rfind("DiagnosticDialogs", 0) == 0)
    return answerDiagnosticDialogs(String(text.substr(std::min<size_t>(text.size(), 18)).c_str()), response);
  return MainPluginWindow::handleAutomationRequest(request, window, response);
}

namespace {
// Line ends as the two characters "\r" and "\n", for the reply's lines.
String escapedLines(const String& s) {
  std::string out;
  for (char c : s.StdString()) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return String(out.c_str());
}
}  // namespace

// After one refresh pass of the shown dialogs, answers "Buffer Sizes" (the listed sizes, comma-separated), "Capture
// Caption", "Capturing", "Pasteboard" (line ends escaped), "Delay Readout",
// "Delay Enabled", "Freeze Enabled", "Unfreeze Enabled", "Frozen Delay"
// (0xFFFFFFFF while not frozen), "Stored Frozen Delay" (the preference),
// "Sync <n>" and "Sync <n> Alpha" for the twelve host sync lines, "Skipped
// Blocks" (blocks skipped while the processing section was held), and
// "Unknown Command" 1 for a command it does not know.
bool VessaronEditorWindow::answerDiagnosticDialogs(const String& command, TestAutomation::RPCResponse& response) {
  UI::Frame* frame = getFrame();
  if (!frame) return false;
  Plugin& plugin = getPlugin();
  if (!bufferSizeDialog_) bufferSizeDialog_ = new UI::Dialog::BufferSize(frame, nullptr, &plugin);
  if (!delayDialog_) delayDialog_ = new UI::Dialog::DelayCompensation(frame, nullptr, &plugin);
  if (!hostSyncDialog_) hostSyncDialog_ = new UI::Dialog::HostSyncViewer(frame, nullptr, &plugin);

  const std::string c = command.StdString();
  if (c == "Open") {
    bufferSizeDialog_->open();
    delayDialog_->open();
    hostSyncDialog_->open();
  } else if (c == "Close") {
    bufferSizeDialog_->close();
    delayDialog_->close();
    hostSyncDialog_->close();
  } else if (c.rfind("Click ", 0) == 0 && c.find(':') != std::string::npos) {
    const std::string dialogName = c.substr(6, c.find(':') - 6);
    const String windowName(c.substr(c.find(':') + 1).c_str());
    UI::Window* dialog = dialogName == "BufferSize"          ? static_cast<UI::Window*>(bufferSizeDialog_)
                         : dialogName == "DelayCompensation" ? static_cast<UI::Window*>(delayDialog_)
                         : dialogName == "HostSyncViewer"    ? static_cast<UI::Window*>(hostSyncDialog_)
                                                             : nullptr;
    UI::Window* target = dialog ? dialog->findChild(windowName) : nullptr;
    if (auto* box = dynamic_cast<UI::CheckBox*>(target)) box->toggle();
    else if (auto* button = dynamic_cast<UI::Button*>(target)) button->clicked();
    else response.setUInt(1, "Unknown Command");
  } else if (!c.empty()) {
    response.setUInt(1, "Unknown Command");
  }

  // One refresh pass of the shown dialogs, as their timers run them.
  if (bufferSizeDialog_->isVisible()) bufferSizeDialog_->refresh();
  if (delayDialog_->isVisible()) delayDialog_->refresh();
  if (hostSyncDialog_->isVisible()) hostSyncDialog_->refresh();

  std::string sizes;
  UI::ListBox* list = bufferSizeDialog_->getListBox();
  for (unsigned k = 0; list && k < list->getItemCount(); ++k)
    sizes += (k ? "," : "") + list->getItemText(k).StdString();
  response.setString(sizes.c_str(), "Buffer Sizes");
  response.setString(bufferSizeDialog_->getButtons()[0]->getCaptionText().CStr(), "Capture Caption");
  response.setUInt(plugin.IsBlockSizeLogging() ? 1 : 0, "Capturing");
  response.setUInt(unsigned(plugin.GetSkippedBlockCount()), "Skipped Blocks");
  response.setString(escapedLines(Util::GetPasteboardString(nullptr, 4096)).CStr(), "Pasteboard");

  response.setString(delayDialog_->getReadout()->getText().CStr(), "Delay Readout");
  response.setUInt(delayDialog_->getCheckBox()->isChecked() ? 1 : 0, "Delay Enabled");
  response.setUInt(delayDialog_->getFreezeButton()->isEnabled() ? 1 : 0, "Freeze Enabled");
  response.setUInt(delayDialog_->getUnfreezeButton()->isEnabled() ? 1 : 0, "Unfreeze Enabled");
  response.setUInt(plugin.GetFrozenSystemDelay().value_or(0xFFFFFFFFu), "Frozen Delay");
  response.setUInt(plugin.GetPreferences().GetUInt(String("FrozenSystemDelay"), 0u), "Stored Frozen Delay");

  const std::vector<UI::Text*>& lines = hostSyncDialog_->getTexts();
  for (size_t k = 0; k < lines.size(); ++k) {
    response.setString(lines[k]->getText().CStr(), String("Sync %1").Arg(unsigned(k)).CStr());
    response.setUInt(lines[k]->getGroupAlpha(), String("Sync %1 Alpha").Arg(unsigned(k)).CStr());
  }
  return true;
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
