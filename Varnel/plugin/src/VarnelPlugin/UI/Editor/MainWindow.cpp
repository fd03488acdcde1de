/*
 * Runs the metering editor's main window: it builds the overview, the resize button and the preset
 * and option tool windows, and ties them to global parameters, preferences and the updater
 * program. The constructor finds the controllers and sets up colours, onInit builds the widgets,
 * finishInstantiation applies the refresh rate and opens tool windows, and onIdle then does the
 * recurring work. Parameter changes mark the state dirty and pass on to the preset hub. The hub,
 * editor host, DSP set and controllers can be null, so the code tests them before use.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Editor/MainWindow.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <mutex>

#include "PluginCore/Plugin.h"
#include "TsBase/Util/Clock.h"
#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/SystemInfo.h"
#include "app-frame/Updater.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/DSPSet.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Transform.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/MeteringEditorHost.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Editor/Overview.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Editor/ResizeButton.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/OptionWindow.h"
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetHub.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/PresetWindow/PresetWidgets.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/PresetWindow/PresetWindow.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/VarnelPalette.h"
#include "controller/Param.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/core/WindowAnimator.h"
#include "devtools/ConsoleCommand.h"
#include "ui/design/DesignPanel.h"
#include "ui/design/PaletteEditor.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"
#include "ui/widgets/saffron/SaffronToolTip.h"

namespace UI {
inline namespace Varnel {

namespace {

std::mutex& updaterMutex() {
  static std::mutex m;
  return m;
}
// Returns a reference to shared storage, so hold updaterMutex() for as long as it is in use, as
// SetUpdaterPaths and GetUpdaterPath do.
String& updaterPath(bool silent) {
  static String silentPath("/usr/share/Tessaly/Updater/Tessaly Updater");
  static String interactivePath("/usr/share/Tessaly/Updater/Tessaly Updater Dock");
  return silent ? silentPath : interactivePath;
}

// These preference keys carry tool window state from one editor to the next: the destructor writes
// the two Visible flags, and ToolWindowsToOpen reads all three keys.
const char* const kPresetShowAtStartup = "PresetShowAtStartup";
const char* const kPresetDialogVisible = "GlobalPresetDialogVisible";
const char* const kOptionDialogVisible = "GlobalOptionDialogVisible";

Controller::ControllerSet* controllersOf(DSP::Element* e) { return e ? e->GetControllerSet() : nullptr; }

// Shown and not about to close: a close asked for runs on the next turn of the loop.
bool isShown(const std::shared_ptr<Native::HostWindow>& host) {
  return host && host->isVisible() && !host->isClosePending();
}

}  // namespace

// ---- Update check ------------------------------------------------------------------------

String UpdaterDomain() { return String("com.%1.%2").Arg(String("Tessaly")).Arg(String("Updater")); }

// Settings 1, 2 and 3 stand for a day, a week and 31 days in seconds; other numbers turn the check
// off. The age is taken in double, so a last check in the future gives a negative age, which is
// not due, rather than an unsigned wrap. A last check of 0, the default, makes the age huge and
// the check due. The comparison is strict: with setting 1, an age of 86400 seconds is not yet due
// and 86401 is.
bool IsUpdateCheckDue(const Util::ConfigFile& updater, uint64_t nowSeconds) {
  double interval = 0;
  switch (updater.GetInt(String("UpdateInterval"), 0)) {
    case 1: interval = 86400; break;
    case 2: interval = 604800; break;
    case 3: interval = 2678400; break;
    default: return false;
  }
  const unsigned last = updater.GetUInt(String("LastUpdateCheckTime"), 0);
  return float(double(nowSeconds) - double(last)) > interval;
}

bool IsUpdateCheckDue() {
  Util::ConfigFile updater(UpdaterDomain());
  return IsUpdateCheckDue(updater, uint64_t(std::time(nullptr)));
}

void SetUpdaterPaths(const String& silent, const String& interactive) {
  std::lock_guard<std::mutex> lock(updaterMutex());
  updaterPath(true) = silent;
  updaterPath(false) = interactive;
}

// Asks the preferences first, and falls back to the shared path when prefs is null or names no
// program. The lock is held until the returned String has been made from the shared one.
String GetUpdaterPath(bool silent, const Util::ConfigFile* prefs) {
  if (prefs) {
    const String chosen = Updater::ProgramPath(*prefs, silent);
    if (!chosen.IsEmpty()) return chosen;
  }
  std::lock_guard<std::mutex> lock(updaterMutex());
  return updaterPath(silent);
}

pid_t SpawnUpdater(const String& path, bool silent) {
  pid_t pid = -1;
  return Updater::Spawn(path, silent, pid) ? pid : -1;
}

bool LaunchUpdater(bool silent, const Util::ConfigFile* prefs) {
  return Updater::LaunchProgram(GetUpdaterPath(silent, prefs), silent);
}

// Derives names such as ButtonOnTextColor and ButtonOffFillColor from the plain ButtonTextColor,
// ButtonOutlineColor and ButtonFillColor. A name that the palette already has is kept, and one
// without a base colour is left out.
void AddPushButtonColors(Canvas& canvas) {
  struct State {
    const char* name;
    const char* alpha;
  };
  for (const State& st : {State{"On", "ButtonPressedAlpha"}, State{"Off", "ButtonUnpressedAlpha"}}) {
    const checked_value<unsigned char> alpha = canvas.getPaletteAlpha(String(st.alpha));
    for (const char* part : {"Text", "Outline", "Fill"}) {
      const String name = String("Button%1%2Color").Arg(String(st.name)).Arg(String(part));
      if (canvas.getPaletteColor(name).valid()) continue;
      const checked_value<unsigned int> base = canvas.getPaletteColor(String("Button%1Color").Arg(String(part)));
      if (!base.valid()) continue;
      // Alpha sits in the top byte: a fill of 0xFF336699 with an alpha of 0x80 becomes 0x80336699.
      // Text and outline keep the alpha of their base.
      unsigned colour = base.get();
      // The fill shows the look's pressed and unpressed opacity.
      if (String(part) == String("Fill") && alpha.valid()) colour = (colour & 0x00FFFFFFu) | (unsigned(alpha.get()) << 24);
      canvas.setPaletteColor(name, colour);
    }
  }
}

// Gives a timer interval in milliseconds between 17 and 200: 30 frames per second gives 33, 60
// gives 16.67 rounded to 17, and 2 is raised to 5 and gives 200.
uint32_t RefreshIntervalForFps(float fps) {
  // The test is negated because a comparison with NaN is false; fps < 5.0f would let one through
  // to lround.
  if (!(fps >= 5.0f)) fps = 5.0f;  // also for not a number
  if (fps > 60.0f) fps = 60.0f;
  return uint32_t(std::lround(1000.0 / double(fps)));
}

// The preset window opens whenever PresetShowAtStartup is on. With that off it follows the options
// window's rule: the editor must have been opened before, and the stored flag must say that the
// window was showing. With no keys stored, a first opening gives presets true and options false,
// and a later one gives true for both.
ToolWindowsAtOpening ToolWindowsToOpen(const Util::ConfigFile& prefs, bool editorOpenedBefore) {
  ToolWindowsAtOpening out{};
  out.presets = prefs.GetBool(String(kPresetShowAtStartup), true);
  if (!out.presets) out.presets = editorOpenedBefore && prefs.GetBool(String(kPresetDialogVisible), true);
  out.options = editorOpenedBefore && prefs.GetBool(String(kOptionDialogVisible), true);
  return out;
}

// ---- Main window -------------------------------------------------------------------------

const Util::HelpTopic MainWindow::kHelpTopics[MainWindow::kHelpTopicCount] = {
    {0, "#h.djxo1hrs9ql5"}, {1, "#h.mlencadjhtmh"}, {3, "#h.glk0jxz7ljfi"}, {4, "#h.ah0bhhehr3dh"},
    {2, "#h.pj6y1l60g30s"}, {6, "#h.20ytkf58c9td"}, {10, "#h.f6bmwqkes0t"}, {11, "#h.sog3kl15ptyl"},
    {8, "#h.k4w2wuexc880"}, {9, "#h.mlencadjhtmh"}, {5, "#h.v3mbks1mt11p"}};

MainWindow::MainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
                       const std::shared_ptr<MainPluginWindowNativeState>& nativeState)
    : MainPluginWindow(canvas, parentView, position, plugin, nativeState),
      editorHost_(dynamic_cast<MeteringEditorHost*>(&plugin)),
      random_(checked_value<unsigned>(unsigned(Util::GetTimeMs() & 0xFFFFFFFFu))) {
  // Only a flag is set here; the first onIdle applies the stored size, once.
  pendingInitialResize_ = editorHost_ && editorHost_->hostAllowsEditorResize();
  if (auto* root = dynamic_cast<DSP::Transform*>(plugin.GetTransform())) presetHub_ = root->getPresetHub();
  if (DSP::DSPSet* set = meteringSet()) {
    if (Controller::ControllerSet* cs = controllersOf(set->GetGlobal())) {
      widthController_ = cs->getFloatController(String("Global Main Window Width"));
      heightController_ = cs->getFloatController(String("Global Main Window Height"));
    }
  }
  // The order matters: AddPushButtonColors looks up names in the palette just installed, and the
  // custom colours load last, when the derived names already exist.
  canvas.setPalette(new VarnelPalette());
  AddPushButtonColors(canvas);
  PaletteEditor::loadCustomPalette(&canvas, &plugin.GetPreferences(), String("Palette/CustomPaletteEnable"),
                                   String("Palette"));
  setHelpTopics(kHelpTopicCount, kHelpTopics);
}

// Visibility is saved before the hosts are closed, since a closed window would count as not shown
// and would not be reopened next time.
MainWindow::~MainWindow() {
  designCommand_.reset();
  Util::ConfigFile& prefs = getPlugin().GetPreferences();
  prefs.SetBool(String(kPresetDialogVisible), isShown(presetHost_));
  prefs.SetBool(String(kOptionDialogVisible), isShown(optionHost_));
  if (presetHost_) presetHost_->close();
  if (optionHost_) optionHost_->close();
  // The canvas refers to the tooltip by plain pointer, so that is cleared before toolTip_ destroys
  // the window.
  if (getCanvas().getToolTipWindow() == toolTip_.get()) getCanvas().setToolTipWindow(nullptr);
  optionDSPFrame_.reset();
  optionHost_.reset();
  presetHost_.reset();
  toolTip_.reset();
}

DSP::DSPSet* MainWindow::meteringSet() const { return dynamic_cast<DSP::DSPSet*>(&getPlugin().GetDSPSet()); }

void MainWindow::onInit() {
  DSP::DSPSet* set = meteringSet();
  Frame* frame = getDSPFrame();
  Canvas& canvas = getCanvas();
  Plugin& plugin = getPlugin();
  Controller::ControllerSet* global = set ? controllersOf(set->GetGlobal()) : nullptr;
  // The signals report later changes only, so the present settings are applied by hand: tooltips
  // and animation at the end of this method, the refresh rate in finishInstantiation.
  if (global) {
    if (auto* p = global->getBoolController(String("Global Enable ToolTips")))
      p->valueChanged.connect(this, [this](const bool&) { applyTooltipSetting(); });
    for (const char* name : {"Global Enable Animation", "Global Enable Animated Focus"})
      if (auto* p = global->getBoolController(String(name)))
        p->valueChanged.connect(this, [this](const bool&) { applyAnimationSettings(); });
    if (auto* p = global->getFloatController(String("Global FPS")))
      p->valueChanged.connect(this, [this](const float&) { applyRefreshRate(); });
  }

  if (Frame* tipFrame = canvas.getToolTipFrame()) {
    if (toolTip_ && canvas.getToolTipWindow() == toolTip_.get()) canvas.setToolTipWindow(nullptr);
    toolTip_.reset(new SaffronToolTip(tipFrame));
    toolTip_->wrap = true;
    toolTip_->maxWidth = 400;
  }

  overview_ = new Overview(frame, nullptr, String("Varnel Overview"), &plugin, &plugin.GetPreferences(),
                           set ? set->GetGlobal() : nullptr, set ? set->GetSpectrogram() : nullptr,
                           set ? set->GetState() : nullptr);
  overview_->optionsRequested.connect(this, [this]() { toggleOptionsWindow(); });
  overview_->presetsRequested.connect(this, [this]() { togglePresetManager(); });
  overview_->helpRequested.connect(this, [this](unsigned topic) { showHelp(int(topic)); });

  resizeButton_ = new ResizeButton(frame, nullptr, String("Main Window Resize Button"));
  resizeButton_->setDynamicLayout(Window::LayoutCodeMadeNoGeometry);
  resizeButton_->setVisible(editorHost_ && editorHost_->hostAllowsEditorResize());
  resizeButton_->dragged.connect(this, [this](Point offset) { onResizeDrag(offset); });
  resizeButton_->dragEnded.connect(this, [this]() { onResizeReleased(); });

  // Not owned by the host window: the preferences outlive it with the plug-in.
  std::shared_ptr<Util::ConfigFile> prefs(&plugin.GetPreferences(), [](Util::ConfigFile*) {});
  Native::NativeView* mainView = getHostWindow() ? getHostWindow()->getNativeView() : nullptr;

  optionStyle_ = Native::HostWindowStyle();
  optionStyle_.utility = true;
  optionStyle_.resizable = false;
  optionStyle_.minimizable = false;
  optionStyle_.maximizable = false;
  optionHost_.reset(Native::createHostWindow(&canvas, String("OptionTool HostWindow"), nullptr, prefs));
  optionHost_->setParentView(mainView);
  optionHost_->setMinWidth(checked_value<int>(580));
  optionHost_->setMinHeight(checked_value<int>(320));
  optionHost_->setMaxWidth(checked_value<int>(580));
  optionHost_->setMaxHeight(checked_value<int>(320));
  Frame* optionHostFrame = optionHost_->getFrame();
  optionHostFrame->setDrawEnabled(true);
  // The option window is built in a DSPFrame of its own, with the size of the host's frame;
  // openOptionsWindow later moves it under optionFrame_ in the host's frame.
  optionDSPFrame_.reset(new DSPFrame(&canvas, Point(0, 0), &plugin, String("Option DSPFrame"),
                                     optionHostFrame->getRect(), nullptr));
  optionWindow_ = new OptionWindow(optionDSPFrame_.get(), nullptr);
  optionWindow_->setDynamicLayout(Window::LayoutCodeMadeNoGeometry);
  optionWindow_->helpRequested.connect(this, [this](int topic) { showHelp(topic); });
  optionWindow_->closeRequested.connect(this, [this]() { closeOptionsWindow(); });
  optionWindow_->updateCheckRequested.connect(
      this, [&plugin]() { Varnel::LaunchUpdater(false, &plugin.GetPreferences()); });
  optionFrame_ = new PresetFrame(optionHostFrame, nullptr, String("Option Frame"), optionWindow_, 0);
  optionHostFrame->setRootWindow(optionFrame_);
  // Each tool frame's widgets open its active menu as their context menu.
  optionHostFrame->setActiveMenu(
      new SaffronProperMenu(optionHostFrame, optionFrame_, String("Option Manager Shared Context Menu")));

  presetStyle_ = Native::HostWindowStyle();
  presetStyle_.utility = true;
  presetStyle_.resizable = true;
  presetStyle_.minimizable = false;
  presetStyle_.maximizable = false;
  presetHost_.reset(Native::createHostWindow(&canvas, String("PresetTool HostWindow"), nullptr, prefs));
  presetHost_->setParentView(mainView);
  presetHost_->setMinWidth(checked_value<int>(610));
  presetHost_->setMinHeight(checked_value<int>(450));
  Frame* presetHostFrame = presetHost_->getFrame();
  presetHostFrame->setDrawEnabled(true);
  presetWindow_ = new PresetWindow(presetHostFrame, nullptr, &plugin, 10, checked_value<unsigned>(), presetHub_);
  presetWindow_->captureWorkingSettings();
  presetWindow_->helpRequested.connect(this, [this](int topic) { showHelp(topic); });
  // The modified mark follows the hub and not the controllers, so that loading a preset does not
  // set it: the hub raises no modified signal for a load's own changes.
  if (presetHub_)
    presetHub_->settingsModifiedSignal.connect(presetWindow_, [this]() { presetWindow_->setModified(true); });
  presetWindow_->closeRequested.connect(this, [this]() { closePresetManager(); });
  presetFrame_ = new PresetFrame(presetHostFrame, nullptr, String("Preset Frame"), presetWindow_, 0);
  presetHostFrame->setRootWindow(presetFrame_);
  presetHostFrame->setActiveMenu(
      new SaffronProperMenu(presetHostFrame, presetFrame_, String("Preset Manager Shared Context Menu")));

  // The overview becomes the root and the layout is loaded before the panels are placed. onSize
  // follows, to put the resize button in its corner and raise it above the overview.
  frame->setRootWindow(overview_);
  frame->setLayoutName(String("Layout_MainWindow"));
  frame->loadLayout();
  overview_->layoutPanels();
  onSize(frame->getSize());

  applyTooltipSetting();
  applyAnimationSettings();
  registerDesignCommands();
  if (IsUpdateCheckDue()) Varnel::LaunchUpdater(true, &plugin.GetPreferences());
}

void MainWindow::registerDesignCommands() {
  ConsoleCommand::Manager* console = getConsoleManager();
  if (!console || designCommand_) return;
  ConsoleCommand::Delegate& delegate = console->getDelegate();
  designCommand_ = std::make_shared<DesignPanel::DesignPanelCommand>(delegate.getFrame(), delegate.getConfigFile());
  // The console keeps the lambda, so it captures a weak pointer: once this window has released the
  // command, "design" finds no panel and only passes on enabledesign.
  const std::weak_ptr<DesignPanel::DesignPanelCommand> command = designCommand_;
  console->addCommand(String("design"), String(DesignPanel::DesignPanelCommand::kHelp),
                      [console, command](const String&) {
                        if (const auto panel = command.lock()) panel->run();
                        console->executeCommand(String("enabledesign"));
                      });
  console->addCommand(String("designoff"), String("Disables runtime design in release builds."),
                      [console](const String&) { console->executeCommand(String("disabledesign")); });
}

// The base class finishes first, since applyRefreshRate does nothing while the host window has no
// idle timer to restart.
void MainWindow::finishInstantiation() {
  MainPluginWindow::finishInstantiation();
  applyRefreshRate();
  onOpened();
}

void MainWindow::onOpened() {
  DSP::DSPSet* set = meteringSet();
  if (set) {
    Controller::ControllerSet* global = controllersOf(set->GetGlobal());
    Controller::BoolParam* lowLatency =
        global ? global->getBoolController(String("Global Enable Low Latency Buffers")) : nullptr;
    if (lowLatency) {
      if (editorHost_)
        editorHost_->setLowLatencyBuffers(lowLatency->get());
      else
        getPlugin().SetLowLatencyBuffers(1, lowLatency->get());
    }
  }
  // The flag lives in the DSP set, so it outlasts this window and tells a reopening from a first
  // opening. It is read here, before the last line of this method sets it.
  const bool before = set && set->editorOpened;
  const ToolWindowsAtOpening open = ToolWindowsToOpen(getPlugin().GetPreferences(), before);
  if (open.presets) openPresetManager();
  if (open.options) openOptionsWindow();
  if (set) set->editorOpened = true;
}

// Switching tooltips off takes the window from the canvas but keeps toolTip_ alive for switching
// on again. A missing controller counts as off.
void MainWindow::applyTooltipSetting() {
  DSP::DSPSet* set = meteringSet();
  Controller::ControllerSet* global = set ? controllersOf(set->GetGlobal()) : nullptr;
  Controller::BoolParam* p = global ? global->getBoolController(String("Global Enable ToolTips")) : nullptr;
  getCanvas().setToolTipWindow(p && p->get() ? toolTip_.get() : nullptr);
}

void MainWindow::applyAnimationSettings() {
  DSP::DSPSet* set = meteringSet();
  Controller::ControllerSet* global = set ? controllersOf(set->GetGlobal()) : nullptr;
  WindowAnimator* animator = getDSPFrame() ? getDSPFrame()->getWindowAnimator() : nullptr;
  if (!global || !animator) return;
  if (auto* p = global->getBoolController(String("Global Enable Animation"))) animator->setEnabled(p->get());
  if (auto* p = global->getBoolController(String("Global Enable Animated Focus")))
    animator->setFocusRingMotionEnabled(p->get());
}

uint32_t MainWindow::getRefreshInterval() const {
  DSP::DSPSet* set = meteringSet();
  Controller::ControllerSet* global = set ? controllersOf(set->GetGlobal()) : nullptr;
  Controller::FloatParam* fps = global ? global->getFloatController(String("Global FPS")) : nullptr;
  return RefreshIntervalForFps(fps ? fps->get() : 30.0f);
}

uint32_t MainWindow::getIdleInterval() const { return getRefreshInterval(); }

void MainWindow::applyRefreshRate() {
  Native::HostWindow* host = getHostWindow();
  if (host && host->getIdleTimer()) host->restartIdleTimer(int(getRefreshInterval()));
}

// Closing is only asked for, and isShown counts a pending close as closed, so a second toggle in
// the same turn of the loop takes the open branch.
void MainWindow::toggleOptionsWindow() {
  if (isShown(optionHost_))
    closeOptionsWindow();
  else
    openOptionsWindow();
}

void MainWindow::togglePresetManager() {
  if (isShown(presetHost_))
    closePresetManager();
  else
    openPresetManager();
}

Point MainWindow::mainScreenPosition() const {
  Frame* frame = getCurrentFrame();
  return frame ? Native::getViewScreenOrigin(frame) : Point(0, 0);
}

// Cuts a size to the screen and never enlarges it: 3000 by 900 in a screen rectangle of 1920 by
// 1080 becomes 1920 by 900.
Size MainWindow::fitToScreen(Size size) const {
  const Point o = mainScreenPosition();
  const Rect screen = getBestScreenRect(Rect(o.x, o.x + size.width - 1, o.y, o.y + size.height - 1));
  return Size(std::min(size.width, screen.width()), std::min(size.height, screen.height()));
}

// Offsets are kept relative to the main window, so a tool follows the editor to a new place. With
// the main window at (200, 150) and nothing stored, the content starts at (300, 250); 610 wide, it
// ends at 909, since the right edge is inclusive. The content rectangle is then turned into the
// outer frame for this style, which is what the host opens with.
void MainWindow::openTool(Native::HostWindow* host, const String& xKey, const String& yKey, Size size,
                          const String& windowName, const String& title, const Native::HostWindowStyle& style) {
  Util::ConfigFile& prefs = getPlugin().GetPreferences();
  const Point origin = mainScreenPosition();
  const int left = origin.x + prefs.GetInt(xKey, 100), top = origin.y + prefs.GetInt(yKey, 100);
  // Fitted to the display by the host window: a stored offset from a larger screen stays on this one.
  const Rect content(left, left + size.width - 1, top, top + size.height - 1);
  const Rect frameRect = Native::frameRectForContentRect(content, false, style, windowName);
  host->openWithSavedGeometry(getHostWindow() ? getHostWindow()->getNativeView() : nullptr, nullptr, title,
                              frameRect, false, true, style, false, true);
}

// The content is parented, laid out and refreshed before the host opens, so the window does not
// first appear with stale content; prepareToShow needs to come after.
void MainWindow::openPresetManager() {
  if (!presetHost_ || isShown(presetHost_)) return;
  const Size size = presetWindow_->preferredSize();
  presetWindow_->setParent(presetFrame_);
  presetWindow_->setCompact(false);
  presetFrame_->showContent();
  presetFrame_->layoutChildren();
  presetWindow_->refresh();
  openTool(presetHost_.get(), String("PresetManagerX"), String("PresetManagerY"), size, String("PresetToolWindow"),
           String("Ormelin Preset Manager"), presetStyle_);
  presetWindow_->prepareToShow();
  presetHost_->bringToFront(false, true);
}

void MainWindow::openOptionsWindow() {
  if (!optionHost_ || isShown(optionHost_)) return;
  optionWindow_->setParent(optionFrame_, optionHost_->getFrame());
  optionFrame_->showContent();
  optionFrame_->layoutChildren();
  openTool(optionHost_.get(), String("OptionWindowX"), String("OptionWindowY"), Size(550, 300),
           String("OptionToolWindow"), String("Ormelin Options"), optionStyle_);
  optionHost_->bringToFront(false, true);
}

// Stores what openTool adds back: the content corner less the main window's position. A content
// left of 340 with the main window at 200 stores 140, and if the editor is at 500 next time, the
// tool opens at 640.
void MainWindow::closeTool(Native::HostWindow* host, const String& xKey, const String& yKey) {
  if (!host) return;
  const Point main = mainScreenPosition();
  const Rect r = host->getContentRect();
  host->closeLater();
  Util::ConfigFile& prefs = getPlugin().GetPreferences();
  prefs.SetInt(xKey, r.left - main.x);
  prefs.SetInt(yKey, r.top - main.y);
}

void MainWindow::closePresetManager() { closeTool(presetHost_.get(), String("PresetManagerX"), String("PresetManagerY")); }

void MainWindow::closeOptionsWindow() { closeTool(optionHost_.get(), String("OptionWindowX"), String("OptionWindowY")); }

// The controllers hold the size, and each drag step adds its offset to them. They are read back
// for resizeTo, so the host is asked for the size they kept. Both names are on the quiet list of
// onParameterChanged, so the dirty flag is left to onResizeReleased instead of being set at each
// step.
void MainWindow::onResizeDrag(Point offset) {
  if (!editorHost_ || !editorHost_->hostAllowsEditorResize() || (offset.x == 0 && offset.y == 0)) return;
  if (!widthController_ || !heightController_) return;
  widthController_->setInOneGesture(widthController_->get() + float(offset.x));
  heightController_->setInOneGesture(heightController_->get() + float(offset.y));
  resizeTo(Size(int(widthController_->get()), int(heightController_->get())));
}

// The button is placed by the frame's actual size, not the size asked for, since the request need
// not have taken effect yet.
void MainWindow::resizeTo(Size size) {
  if (editorHost_) editorHost_->requestEditorResize(size.width, size.height);
  if (Frame* frame = getCurrentFrame()) onSize(frame->getSize());
}

void MainWindow::onResized(int width, int height) {
  if (Frame* frame = getCurrentFrame())
    if (Window* root = frame->getRootWindow()) root->setBounds(0, 0, width, height);
  onSize(Size(width, height));
}

// The number has no meaning of its own in this class; a fresh random one gives the parameter a
// changed value.
void MainWindow::setDirtyFlag() {
  DSP::DSPSet* set = meteringSet();
  Controller::ControllerSet* global = set ? controllersOf(set->GetGlobal()) : nullptr;
  if (auto* p = global ? global->getFloatController(String("Global Dirty Flag")) : nullptr)
    p->setInOneGesture(random_.NextFloat());
}

void MainWindow::onResizeReleased() { setDirtyFlag(); }

void MainWindow::onParamChanged(DSP::Element*, const String& param) { onParameterChanged(0, param); }

// Sets the dirty flag for a change unless its name is in kQuiet, and passes every name to the hub,
// quiet or not. The flag's own name must stay in the list: setDirtyFlag writes that parameter, and
// a report of the write arriving here would otherwise call setDirtyFlag again without end.
void MainWindow::onParameterChanged(int id, const String& name) {
  static const char* const kQuiet[] = {"Global Dirty Flag", "Integrated Loudness Value", "Loudness Overflow",
                                       "Global Main Window Width", "Global Main Window Height"};
  for (const char* q : kQuiet)
    if (name == String(q)) goto hub;
  setDirtyFlag();
hub:
  if (presetHub_) presetHub_->onParameterChanged(unsigned(id), name);
}

void MainWindow::onIdle() {
  if (pendingInitialResize_) {
    if (widthController_ && heightController_) {
      // A size stored on a larger screen is cut to this one, and kept, so
      // that the next drag starts from the size shown.
      const Size stored(int(widthController_->get()), int(heightController_->get()));
      const Size fitted = fitToScreen(stored);
      // Each side is written only if it was cut, so a stored size that fits the screen causes no
      // parameter gesture.
      if (fitted.width != stored.width) widthController_->setInOneGesture(float(fitted.width));
      if (fitted.height != stored.height) heightController_->setInOneGesture(float(fitted.height));
      resizeTo(Size(int(widthController_->get()), int(heightController_->get())));
    }
    // Cleared even when the controllers are missing, so later idle calls never resize the window
    // against the user's choice.
    pendingInitialResize_ = false;
  }
  if (resizeButton_) {
    Frame* frame = getCurrentFrame();
    bool hovered = false;
    if (frame) {
      const Point m = frame->getMousePosition();
      const Size s = frame->getSize();
      // The last pixel counts as inside: a frame 800 wide takes x from 0 to 799.
      hovered = m.x >= 0 && m.y >= 0 && m.x <= s.width - 1 && m.y <= s.height - 1;
    }
    resizeButton_->setHighlighted(hovered);
  }
  if (overview_) overview_->onIdle();
}

// Keeps the button in the bottom right corner: a 16 by 16 button in an 800 by 500 frame goes to
// (784, 484). The guard covers a call made before onInit has built it.
void MainWindow::onSize(Size size) {
  if (!resizeButton_) return;
  resizeButton_->setPosition(size.width - resizeButton_->getWidth(), size.height - resizeButton_->getHeight());
  resizeButton_->raise();
}

}  // namespace Varnel
}  // namespace UI
