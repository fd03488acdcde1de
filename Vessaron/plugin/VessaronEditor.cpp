/*
 * Builds and runs the suite's editor window: the main panel, the history tool, the global and
 * per-module preset managers, the options dialog and the signals between them. The constructor
 * publishes the suite's objects on the canvas and registers window types, and onInit then creates
 * the windows in an order where later steps use the earlier ones. Without a frame or a suite set
 * onInit creates nothing, so the other methods check their pointers before use. User actions
 * arrive as signals and mostly end as history steps or button states. The destructor finishes open
 * work first and then takes the parts down in a fixed order. Automation requests report the
 * editor's state and can operate its dialogs.
 */
#include "Vessaron/plugin/VessaronEditor.h"

#include <algorithm>
#include <cmath>

#include "PluginCore/Plugin.h"
#include "TsBase/Util/Clock.h"
#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/Pasteboard.h"
#include "TsBase/Util/SystemInfo.h"
#include "Vessaron/plugin/VessaronPlugin.h"
#include "Vessaron/plugin/VessaronPresetWindows.h"
#include "app-frame/CommandManager.h"
#include "controller/ParamMemory.h"
#include "devtools/TestAutomation.h"
#include "dsp/chain/SuiteDSPSet.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/GlobalElement.h"
#include "dsp/modules/TavroChainElement.h"
#include "plugin-shell/editor/ComponentMainWindow.h"
#include "plugin-shell/editor/PluginPresetBrowser.h"
#include "plugin-shell/ProductTransform.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/WindowFactory.h"
#include "ui/panels/dialogs/BufferSizeDialog.h"
#include "ui/panels/dialogs/DelayCompensationDialog.h"
#include "ui/panels/dialogs/HostSyncViewer.h"
#include "ui/panels/history/HistoryAdaptor.h"
#include "ui/panels/history/TavroHistoryWindow.h"
#include "ui/panels/main-window/TavroKeyboardHandler.h"
#include "ui/panels/main-window/TavroMainWindow.h"
#include "ui/panels/modules/ModuleWindowTypes.h"
#include "ui/panels/multiband/BackgroundImageWindow.h"
#include "ui/panels/presets/PresetReadout.h"
#include "ui/panels/presets/TavroPresetGroup.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/product/TavroCreationHooks.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/product/TavroRegistry.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"
#include "ui/widgets/saffron/SaffronRegistry.h"
#include "ui/widgets/saffron/SaffronToolTip.h"

#ifndef TAVRO_SUITE_HELP_DOCUMENT
// Used only when the build defines no path of its own.
#define TAVRO_SUITE_HELP_DOCUMENT "/opt/Tessaly/Tavro 7/Tavro 7 Help.pdf"
#endif

// Being inline, the namespace lets code in the enclosing scope use these names without a
// qualifier, while their linker names still carry it.
inline namespace SuitePlugin {

namespace {

// Editors are made on the UI thread; the host's automation requests read it there too.
uint32_t editorsMade = 0;

constexpr unsigned kMajorVersion = 7;
// The destructor picks these names by index, so their order is fixed: 0 for the meters, 1 for the
// controller, 2 for the module preset switches and 3 for the set.
const char* const kModuleKeysOnCanvas[] = {"meter", "controller", "ShowModulePresetBrowser", "dsp"};

// Null when the plug-in has no transform or one of another class. Callers treat that as an editor
// without a suite.
DSP::DSPSet* suiteSetOf(Plugin& plugin) {
  auto* transform = dynamic_cast<DSP::Transform*>(plugin.GetTransform());
  return transform ? transform->getSuiteDSPSet() : nullptr;
}

}  // namespace

// Only publishes and registers things. The windows of the suite are created later in onInit, which
// relies on the palette, the window types and the global element prepared here.
VessaronEditorWindow::VessaronEditorWindow(UI::Canvas& canvas, UI::Native::NativeView* parentView,
                                           const int32_t* position, Plugin& plugin,
                                           const std::shared_ptr<UI::MainPluginWindowNativeState>& nativeState)
    : MainPluginWindow(canvas, parentView, position, plugin, nativeState) {
  // Counts editors ever made and is not lowered on destruction, so it tells a reopened editor from
  // the first one.
  ++editorsMade;
  DSP::DSPSet* set = suiteSetOf(plugin);
  global_ = set ? set->GetElementPointer(String("Global")) : nullptr;

  // Key paths that another editor of this canvas bound already stay as they are.
  // The plug-in's own set is a view without key paths: the pages' layouts and
  // controllers reach the suite's elements through "dsp".
  if (set) {
    if (canvas.valueForKey(String("dsp")).empty())
      canvas.registerKeyValueObject(String("dsp"), static_cast<Controller::KeyValueCoding*>(set));
    if (canvas.valueForKey(String("meter")).empty())
      if (auto* meters = dynamic_cast<Controller::KeyValueCoding*>(set->GetMeterSet())) {
        canvas.registerKeyValueObject(String("meter"), meters);
        // Remembered only when this window did the registering. A null here later tells the
        // destructor that the key is not its own.
        namedMeters_ = meters;
      }
    if (set->controllerMap && canvas.valueForKey(String("controller")).empty()) {
      namedController_ = static_cast<Controller::KeyValueCoding*>(set->controllerMap.get());
      canvas.registerKeyValueObject(String("controller"), namedController_);
    }
  }

  UI::Frame* frame = getFrame();
  // refreshFocusOrder does nothing while a modal dialog is open, so it has to run again when that
  // dialog ends.
  if (frame) frame->getModalEndedSignal().connect(this, [this]() { refreshFocusOrder(); });
  canvas.setDefaultFonts(1);
  canvas.setPalette(new UI::TavroPalette());
  if (UI::WindowFactory* factory = canvas.getWindowFactory()) {
    UI::registerSaffronWindowTypes(*factory);
    UI::registerSimpleWindowTypes(*factory);
    UI::registerTavroWindowTypes(*factory);
    UI::registerModuleWindowTypes(factory);
  }
  if (frame) {
    auto* menu = new UI::SaffronProperMenu(frame, nullptr, String("Shared Context Menu"));
    menu->setProperty<unsigned int>("Menu Separator Color", 0xff7a7a7au);
    // The frame's widgets open its active menu as their context menu.
    frame->setPopupMenu(menu);
    frame->setActiveMenu(menu);
  }
  // Held until the destructor clears the list, after the key paths are withdrawn and before the
  // preset managers go.
  if (set) retained_ = set->CollectRetainedObjects();
}

// Ends, in this order: the pending work, the canvas's key paths of this
// window, the retained objects, the module managers (last first, each switch
// before its manager), the global manager, the suite panel, then the tool
// windows. The history window goes with its host before the adaptor it reads.
VessaronEditorWindow::~VessaronEditorWindow() {
  finishPendingWork();
  UI::Canvas& canvas = getCanvas();
  DSP::DSPSet* set = suiteSetOf(getPlugin());
  // Withdraws a key only if the canvas still holds this very object, so a registration by another
  // editor stays. The stored type must be exactly KeyValueCoding*, or the cast gives null. Callers
  // convert to that type first, because with several base classes the same object can have a
  // different address through another one.
  const auto unregisterOwn = [&canvas](const char* name, const void* object) {
    const boost::any value = canvas.valueForKey(String(name));
    const auto* held = boost::any_cast<Controller::KeyValueCoding*>(&value);
    if (held && object && *held == object) canvas.unregisterKeyValueObject(String(name));
  };
  if (set) {
    unregisterOwn(kModuleKeysOnCanvas[3], static_cast<Controller::KeyValueCoding*>(set));
  }
  unregisterOwn(kModuleKeysOnCanvas[0], namedMeters_);
  unregisterOwn(kModuleKeysOnCanvas[1], namedController_);
  unregisterOwn(kModuleKeysOnCanvas[2], static_cast<Controller::KeyValueCoding*>(&modulePresetMap_));
  retained_.clear();
  modulePresetMap_.clear();
  // Goes from the back so that removing an entry never moves the ones still waiting.
  while (!modulePresets_.empty()) {
    modulePresets_.back().visible.reset();
    modulePresets_.back().group.reset();
    modulePresets_.pop_back();
  }
  globalPresets_.reset();
  if (options_) {
    // The frame must let go of its root window before the dialog is deleted, or it would keep a
    // pointer to freed memory. The main window below is handled the same way.
    if (UI::Frame* frame = optionsHost_ ? optionsHost_->getFrame() : nullptr) frame->setRootWindow(nullptr);
    delete options_;
    options_ = nullptr;
  }
  // These three dialogs exist only after a diagnostics request. Otherwise the pointers are null
  // and the deletes do nothing.
  delete bufferSizeDialog_;
  delete delayDialog_;
  delete hostSyncDialog_;
  if (mainWindow_) {
    UI::Frame* frame = getFrame();
    if (frame && frame->getRootWindow() == mainWindow_) frame->setRootWindow(nullptr);
    delete mainWindow_;
    mainWindow_ = nullptr;
  }
  readout_ = nullptr;
  keyboard_.reset();
  optionsHost_.reset();
  historyHost_.reset();
  history_ = nullptr;
  historyAdaptor_.reset();
}

// Runs at the start of destruction, while the dialog, the managers and their switches all still
// exist. A visible options dialog is accepted, not cancelled, and a preset load under way is
// completed before the preset windows are hidden.
void VessaronEditorWindow::finishPendingWork() {
  if (options_ && optionsHost_ && optionsHost_->isVisible()) options_->accept();
  UI::finishPendingPresetLoad(getPlugin());
  for (const ModulePreset& entry : modulePresets_)
    if (entry.group && entry.group->isPresetWindowVisible()) entry.group->hideHostWindow();
  if (globalPresets_ && globalPresets_->isPresetWindowVisible()) globalPresets_->hideHostWindow();
}

// An index past the last module gives null, as it does in the visibility getter below, so callers
// can probe without knowing the count.
UI::VessaronModulePresetGroup* VessaronEditorWindow::getModulePresetGroup(size_t i) const {
  return i < modulePresets_.size() ? modulePresets_[i].group.get() : nullptr;
}

Controller::BoolParamMemory* VessaronEditorWindow::getModulePresetVisibility(size_t i) const {
  return i < modulePresets_.size() ? modulePresets_[i].visible.get() : nullptr;
}

// The order matters. The history tool comes first because the preset managers and the main window
// use it, and the options dialog comes before connectSuitePanel, which listens to it. The managers
// must also exist before the preset readout is connected to them.
void VessaronEditorWindow::onInit() {
  UI::Frame* frame = getFrame();
  DSP::DSPSet* set = suiteSetOf(getPlugin());
  if (!frame || !set) return;
  frame->setBackgroundColor(checked_value<unsigned int>(0xff000000u));
  createHistoryTool(set);
  createGlobalPresetManager(set);
  createModulePresetManagers(set);
  if (getCanvas().valueForKey(String("ShowModulePresetBrowser")).empty())
    getCanvas().registerKeyValueObject(String("ShowModulePresetBrowser"),
                                       static_cast<Controller::KeyValueCoding*>(&modulePresetMap_));
  // A change of the visible panel may move the open module preset window to the module now shown.
  if (global_)
    if (Controller::EnumParam* panel = global_->GetEnumController(String("Currently Visible Panel")))
      panel->valueChanged.connect(this, [this](const unsigned& p) { onVisiblePanelChanged(p); });
  createOptionsDialog(set);
  if (global_) {
    if (Controller::BoolParam* tips = global_->GetBoolController(String("Global Enable Tooltips")))
      tips->valueChanged.connect(this, [this](const bool&) { applyTooltipSetting(); });
    if (Controller::FloatParam* fps = fpsParam())
      fps->valueChanged.connect(this, [this](const float&) { applyRefreshRate(); });
  }
  new UI::BackgroundImageWindow(frame, nullptr, String("Background Image Window"));

  mainWindow_ = new UI::TavroMainWindow(frame, nullptr, String("Tavro Main Window"), set, nullptr, history_,
                                        getConfigFile(), getPulseTimer(), nullptr);
  // The main window takes the frame's full size before its layouts are applied.
  const UI::Size size = frame->getSize();
  mainWindow_->setBounds(0, 0, size.width, size.height);
  connectSuitePanel();
  createPresetReadout();
  applyTooltipSetting();

  // The panel's own layout and the module layouts; no dirty flag while building.
  setDirtyFlagCommandEnabled(false);
  mainWindow_->applyModuleLayouts();
  setDirtyFlagCommandEnabled(true);

  // The handler also accepts a null parameter, which it gets when there is no global element.
  keyboard_.reset(new Command::TavroKeyboardHandler(
      getHostWindow(), global_ ? global_->GetEnumController(String("Global Keyboard Support")) : nullptr));
  keyboard_->keysIgnored.connect(this, [this]() {
    if (UI::Frame* f = getFrame()) f->setFocus(nullptr);
  });

  // The window becomes the frame's root before the frame loads its own layout.
  frame->setRootWindow(mainWindow_);
  setDirtyFlagCommandEnabled(false);
  frame->setLayoutName(String(kLayoutName));
  frame->loadLayout();
  setDirtyFlagCommandEnabled(true);
  // Placed after both layout passes so that the windows they created are visited too.
  connectWindowsToHistory();
  for (UI::Frame* each : getCanvas().getFrames())
    for (UI::Window* window : each->getTopLevelWindows()) window->notifyPaletteChanged(true);
  // Comes last, because the tab order is gathered from the finished main window.
  refreshFocusOrder();
}

// The tool windows keep their places in the plug-in's preferences, which
// outlive them.
std::shared_ptr<Util::ConfigFile> VessaronEditorWindow::preferencesForTools() {
  Util::ConfigFile* preferences = getConfigFile();
  // The empty deleter makes this a shared pointer that owns nothing: when the last tool window
  // drops it, the plug-in's preferences stay alive. Without a preferences file the result is null.
  return preferences ? std::shared_ptr<Util::ConfigFile>(preferences, [](Util::ConfigFile*) {}) : nullptr;
}

void VessaronEditorWindow::createHistoryTool(DSP::DSPSet* set) {
  historyHost_.reset(
      UI::Native::createHostWindow(&getCanvas(), String("HistoryTool HostWindow"), nullptr, preferencesForTools()));
  UI::Frame* historyFrame = historyHost_ ? historyHost_->getFrame() : nullptr;
  // A host without a frame is useless, so it is dropped and history_ stays null. The rest of the
  // editor then runs without history, which is why its uses are guarded.
  if (!historyFrame) {
    historyHost_.reset();
    return;
  }
  if (UI::Native::HostWindow* editorHost = getHostWindow()) historyHost_->setParentView(editorHost->getNativeView());
  historyHost_->setMinWidth(checked_value<int>(370));
  historyHost_->setMinHeight(checked_value<int>(460));
  historyFrame->setDrawEnabled(true);
  // The cast also accepts a null global_ and then yields null.
  auto* dispatcher = dynamic_cast<DSP::ElementDispatcher*>(global_);
  // Made before the window, which receives a plain pointer to it.
  historyAdaptor_.reset(new UI::TavroHistoryAdaptor(dispatcher));
  history_ = new UI::TavroHistoryWindow(getFrame(), nullptr, &getPlugin(), historyAdaptor_.get(), true, dispatcher);
  // The window is created on the editor's frame and then moved to the tool's own frame, where it
  // becomes the root.
  history_->setParent(nullptr, historyFrame);
  historyFrame->setRootWindow(history_);
  history_->setDynamicLayout(UI::Window::LayoutFactoryMade);
  // Keys pressed in the tool window come back to this editor, so onKeyMessage serves them as if
  // the main window had the focus. The preset and options hosts are set up the same way.
  historyHost_->setKeyHandlers(this, this);
  (void)set;
}

void VessaronEditorWindow::createGlobalPresetManager(DSP::DSPSet* set) {
  // With major version 7 the title reads "Tavro 7 Preset Manager".
  const String title = String("Tavro %1 Preset Manager").Arg(kMajorVersion);
  globalPresets_.reset(new UI::PluginPresetGroup(getFrame(), title, set, &getPlugin(), String()));
  UI::TavroPresetGroup& group = *globalPresets_;
  group.setWindowPosition(UI::Point(177, 96));
  // The name is read when the signal arrives, so the history step carries the preset that was just
  // loaded.
  group.hubPresetLoaded.connect(this, [this]() {
    if (history_ && globalPresets_)
      history_->addHistoryStep(String("Loaded Preset: %1").Arg(globalPresets_->getCurrentPresetName()));
  });
  group.helpRequested.connect(this, [this](unsigned topic) { showHelp(int(topic)); });
  if (UI::Native::HostWindow* host = group.getHostWindow()) host->setKeyHandlers(this, this);
  // Needs both the group and the history window, which is one reason why the history tool is
  // created first.
  if (history_) history_->addSuppressedConnection(group.getGlobalDirtyFlagConnection());
}

// Gives each module a preset manager and a boolean switch for its window, and the switch is the
// state that counts. Setting it runs onModuleVisibilityChanged, and closing the window by hand
// sets it back to false, so both ways pass through the same parameter.
void VessaronEditorWindow::createModulePresetManagers(DSP::DSPSet* set) {
  auto* transform = dynamic_cast<DSP::Transform*>(getPlugin().GetTransform());
  for (unsigned i = 0; i < UI::kVessaronModuleCount; ++i) {
    const UI::VessaronModuleRow& row = UI::vessaronModuleRow(i);
    const String element = DSP::ElementNameForModuleID(String(row.moduleKey));
    const String title = String("Tavro %1 %2 Preset Manager").Arg(kMajorVersion).Arg(element);
    ModulePreset entry;
    // The preset hub is null when the plug-in's transform is of another class.
    entry.group = std::make_shared<UI::VessaronModulePresetGroup>(
        getFrame(), title, set, getConfigFile(), transform ? transform->getModulePresetHub(i) : nullptr,
        &getPlugin(), i, String(row.labelImage));
    entry.visible = std::make_shared<Controller::BoolParamMemory>(false);
    // A module without an element name gets neither signals nor a key path, but its entry is still
    // added below. Positions in modulePresets_ therefore stay equal to module numbers.
    if (!element.IsEmpty()) {
      modulePresetMap_[element] = static_cast<Controller::BoolParam*>(entry.visible.get());
      const size_t index = i;
      entry.visible->valueChanged.connect(this, [this, index](const bool& v) { onModuleVisibilityChanged(index, v); });
      Controller::BoolParamMemory* visible = entry.visible.get();
      entry.group->closed.connect(this, [visible]() { visible->setInOneGesture(false); });
      // The slots capture plain pointers. A shared pointer to the group inside the group's own
      // signal would keep the group alive forever.
      UI::VessaronModulePresetGroup* group = entry.group.get();
      entry.group->hubPresetLoaded.connect(this, [this, group, element]() {
        if (history_)
          history_->addHistoryStep(String("Loaded %1 Preset: %2").Arg(element).Arg(group->getCurrentPresetName()));
      });
    }
    modulePresets_.push_back(entry);
  }
}

void VessaronEditorWindow::onModuleVisibilityChanged(size_t module, bool visible) {
  // A module's windows are made only when they are first needed, and they must exist before the
  // switch below shows one.
  if (visible && module < modulePresets_.size()) modulePresets_[module].group->ensureWindows();
  std::vector<UI::ModulePresetSwitch> modules;
  // Built in the order of modulePresets_, so the module number is also the index into this list.
  for (const ModulePreset& entry : modulePresets_) modules.push_back({entry.group.get(), entry.visible.get()});
  UI::switchModulePresetWindow(modules, module, visible);
}

// Follows the panel unless the user's preference turns this off. A missing preference, or no
// preferences at all, counts as on.
void VessaronEditorWindow::onVisiblePanelChanged(unsigned panel) {
  Util::ConfigFile* preferences = getConfigFile();
  if (preferences && !preferences->GetBool(String("ModulePresetWindowFollowsSelectedModule"), true)) return;
  std::vector<UI::ModulePresetSwitch> modules;
  for (const ModulePreset& entry : modulePresets_) modules.push_back({entry.group.get(), entry.visible.get()});
  UI::followVisiblePanel(modules, [panel](size_t module) {
    const String element = DSP::ElementNameForModuleID(String(UI::vessaronModuleRow(unsigned(module)).moduleKey));
    // A module with no panel of its own gives an unset index, and it then never matches, not even
    // panel 0.
    const checked_value<unsigned int> shownOn = UI::TavroMainWindow::getPanelIndex(element);
    return shownOn.valid() && shownOn.get() == panel;
  });
}

// If the host has no frame, options_ stays null and the editor works without an options dialog.
// The host and the dialog are separate objects here, and the destructor deletes the dialog before
// it resets the host.
void VessaronEditorWindow::createOptionsDialog(DSP::DSPSet* set) {
  optionsHost_.reset(UI::Native::createHostWindow(&getCanvas(), String(UI::Dialog::Option::kHostWindowName), nullptr,
                                                   preferencesForTools()));
  UI::Frame* frame = optionsHost_ ? optionsHost_->getFrame() : nullptr;
  if (!frame) {
    optionsHost_.reset();
    return;
  }
  options_ = new UI::Dialog::VessaronOption(frame, nullptr, set, getConfigFile(),
                                            getPlugin().GetPluginDefinition().GetVersionString(), &getPlugin(),
                                            nullptr, 0);
  options_->init();
  UI::Native::HostWindow* editorHost = getHostWindow();
  options_->setHostWindow(optionsHost_.get(), editorHost ? editorHost->getNativeView() : nullptr);
  optionsHost_->setKeyHandlers(this, this);
  frame->setRootWindow(options_);
  frame->setDrawEnabled(true);
  options_->helpRequested.connect(this, [this](unsigned topic) { showHelp(int(topic)); });
}

// Joins the main panel's buttons to the tools, and the tools' visibility back to the buttons.
// Parts that could not be created are skipped, so their buttons simply have no slot from here.
void VessaronEditorWindow::connectSuitePanel() {
  UI::TavroMainWindow* panel = mainWindow_;
  UI::TavroPresetGroup* group = globalPresets_.get();
  panel->helpClicked.connect(this, [this]() { showHelp(0); });
  if (group) {
    // The slot keeps a plain pointer to the group, which the destructor releases before the panel.
    // The panel must send no such click in between.
    panel->presetsClicked.connect(this, [group]() { group->togglePresetWindow(); });
    panel->nextPresetClicked.connect(this, [group]() { group->selectNextPreset(); });
    panel->previousPresetClicked.connect(this, [group]() { group->selectPreviousPreset(); });
  }
  if (history_) panel->undoClicked.connect(this, [this]() { history_->undo(); });
  // The preset window's own switch decides: it keeps "PresetShowAtStartup"
  // (on unless the user turned it off) and writes it back when it goes, so
  // reading the store with another default would open a fresh profile's first
  // editor unlike every later one.
  if (group && group->isShowAtStartup()) {
    group->togglePresetWindow();
    // Set by hand, because the connections that keep the buttons in step with the window are made
    // only further down.
    panel->setPresetButtonsPressed(true);
  }
  if (history_) panel->historyClicked.connect(this, [this]() { history_->toggleToolWindow(); });
  panel->focusChainChanged.connect(this, [this]() { refreshFocusOrder(); });
  // Covers windows that the panel announces through this signal, which the single walk in
  // connectWindowsToHistory may not have met.
  panel->laneWindowSignal.connect(this, [this](UI::Window* window) {
    if (window && history_)
      window->getUndoStepSignal().connect(this, [this](String text) { history_->addHistoryStep(text); });
  });
  if (history_) {
    // These slots use only the panel, so the panel is named as their receiver. It is deleted
    // before the history window and its host, and the slots must not outlast it.
    history_->shown.connect(panel, [panel]() { panel->setHistoryButtonPressed(true); });
    history_->closed.connect(panel, [panel]() { panel->setHistoryButtonPressed(false); });
  }
  if (historyHost_)
    historyHost_->closing.connect(panel, [panel](UI::Native::HostWindow*) { panel->setHistoryButtonPressed(false); });
  if (group) {
    group->closed.connect(panel, [panel]() { panel->setPresetButtonsPressed(false); });
    group->visibilityChanged.connect(panel, [panel](bool visible) { panel->setPresetButtonsPressed(visible); });
  }
  if (options_)
    options_->getVisibilityChangedSignal().connect(panel, [panel](bool visible) {
      panel->setOptionsButtonPressed(visible);
    });
}

// The readout follows the global presets only. Module groups are joined to the history without a
// readout, so restoring a history state just refreshes their lists.
void VessaronEditorWindow::createPresetReadout() {
  readout_ = UI::createText(getFrame(), nullptr, String("Preset Readout"));
  readout_->setFont(checked_value<unsigned int>(5));
  readout_->setDynamicLayout(UI::Window::LayoutFactoryMade);
  const String text(kReadoutDefaultText);
  if (globalPresets_) {
    connectPresetReadoutSignals(*globalPresets_, readout_, text);
    connectPresetWindowToHistoryWindow(*globalPresets_, readout_, text);
  }
  for (const ModulePreset& entry : modulePresets_)
    if (entry.group) connectPresetWindowToHistoryWindow(*entry.group, nullptr, String());
  // Called with no readout, so the default text set above stays in place for now.
  if (globalPresets_) updatePresetReadout(*globalPresets_, nullptr, text);
}

void VessaronEditorWindow::setPresetHint(const String& text) {
  if (mainWindow_) mainWindow_->setPresetReadoutToolTip(text);
}

void VessaronEditorWindow::connectPresetReadoutSignals(UI::PresetGroupBase& group, UI::Text* readout,
                                                       const String& defaultText) {
  UI::PresetReadout::connectToGroup(group, readout, [this](const String& text) { setPresetHint(text); }, this);
  if (readout) readout->setText(defaultText);
}

void VessaronEditorWindow::connectPresetWindowToHistoryWindow(UI::PresetGroupBase& group, UI::Text* readout,
                                                              const String& defaultText) {
  if (!history_) return;
  UI::PresetGroupBase* g = &group;
  // The slot copies the default text but keeps only a pointer to the group. The destructor
  // releases the groups before the history window, so no state may be restored between those two
  // steps.
  history_->stateRestoredAt.connect(this, [this, g, readout, defaultText](unsigned) {
    g->refreshPresetList();
    if (readout) updatePresetReadout(*g, readout, defaultText);
  });
}

void VessaronEditorWindow::updatePresetReadout(UI::PresetGroupBase& group, UI::Text* readout,
                                               const String& defaultText) {
  UI::PresetReadout::refresh(group, readout, defaultText, [this](const String& text) { setPresetHint(text); });
}

// Tooltips count as enabled when there is no such parameter. Disabling them takes the tooltip
// window away from the canvas and leaves the window itself alone.
void VessaronEditorWindow::applyTooltipSetting() {
  if (!mainWindow_) return;
  Controller::BoolParam* tips = global_ ? global_->GetBoolController(String("Global Enable Tooltips")) : nullptr;
  const bool enabled = tips ? tips->get() : true;
  getCanvas().setToolTipWindow(enabled ? mainWindow_->toolTip.get() : nullptr);
}

Controller::FloatParam* VessaronEditorWindow::fpsParam() const {
  return global_ ? global_->GetFloatController(String("Global FPS")) : nullptr;
}

// The single-module editors' rule.
uint32_t VessaronEditorWindow::refreshIntervalForFps(float fps) {
  return UI::ComponentMainWindow::refreshIntervalFor(fps);
}

// Falls back to the fixed idle interval when the suite has no frame rate parameter.
uint32_t VessaronEditorWindow::getRefreshInterval() const {
  Controller::FloatParam* fps = fpsParam();
  return fps ? refreshIntervalForFps(fps->get()) : kIdleMs;
}

void VessaronEditorWindow::applyRefreshRate() {
  if (UI::Native::HostWindow* host = getHostWindow()) host->restartIdleTimer(int(getRefreshInterval()));
}

// Does nothing while a modal dialog is open, since that dialog has its own tab order. The signal
// connected in the constructor calls this again afterwards.
void VessaronEditorWindow::refreshFocusOrder() {
  UI::Frame* frame = getFrame();
  if (!frame || frame->getModalDialog() || !mainWindow_) return;
  std::vector<UI::Window*> order;
  mainWindow_->appendFocusOrder(order);
  // An empty list leaves the previous order in force.
  if (!order.empty()) frame->setTabOrder(order);
}

// Visits the frame's windows with an explicit stack instead of recursion. It runs once, from
// onInit, so windows created later have to be connected elsewhere.
void VessaronEditorWindow::connectWindowsToHistory() {
  UI::Frame* frame = getFrame();
  if (!frame || !history_) return;
  // The two iterators come from separate calls, so getTopLevelWindows must return a reference to
  // one and the same container.
  std::vector<UI::Window*> pending(frame->getTopLevelWindows().rbegin(), frame->getTopLevelWindows().rend());
  while (!pending.empty()) {
    UI::Window* window = pending.back();
    pending.pop_back();
    window->getUndoStepSignal().connect(this, [this](String text) { history_->addHistoryStep(text); });
    const auto& children = window->getChildren();
    // Pushed in reverse so that the first child is popped first. For children A and B, A and
    // everything below it are connected before B.
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
  }
}

void VessaronEditorWindow::setDirtyFlagCommandEnabled(bool enabled) {
  if (Command::CommandManager* commands = getCanvas().getCommandManager())
    commands->setCommandEnabled(String(UI::TavroMainWindow::kDirtyFlagCommand), enabled);
}

// The topic is ignored, and the same document opens for every request. The count rises even when
// the document is missing, so it records requests and not successful openings.
void VessaronEditorWindow::showHelp(int) {
  ++helpRequests_;
  const Util::FilePath document{String(TAVRO_SUITE_HELP_DOCUMENT)};
  if (Util::File(document).Exists()) Util::OpenURL(document.GetPathString(), true);
}

// Before onInit has made the handler the answer is false, and passOn is left as the caller set it.
bool VessaronEditorWindow::onKeyMessage(int stage, unsigned kind, unsigned key, signed char character,
                                        unsigned modifiers, bool repeat, bool& passOn) {
  return keyboard_ && keyboard_->handleKeyMessage(stage, kind, key, character, modifiers, repeat, passOn);
}

void VessaronEditorWindow::onIdle() {
  const uint32_t now = uint32_t(Util::GetTimeMs());
  if (idleCalls_ > 0) {
    // Unsigned subtraction stays right when the 32-bit millisecond count wraps: from 0xFFFFFFF0 to
    // 0x10 gives 32. The first call has no interval to measure, and the second stores its interval
    // whatever the field held before.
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

// Answers the requests known here and hands the others to the base class. The editor's own state
// is reported as numbers, with yes and no as 1 and 0.
bool VessaronEditorWindow::handleAutomationRequest(const String& request, UI::Window* window,
                                                   TestAutomation::RPCResponse& response) {
  if (request == String("GetEditorIdle")) {
    // The view is null when the plug-in's set is of another class, and the idle count is then
    // reported as 0.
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
    // The click runs the button's normal path, and the reply below shows whether the window really
    // opened.
    if (mainWindow_ && mainWindow_->optionsButton) mainWindow_->optionsButton->click();
    response.setUInt(optionsHost_ && optionsHost_->isVisible(), "Options Window");
    response.setUInt(options_ ? options_->getCurrentTab() : 0u, "Options Tab");
    return true;
  }
  const std::string text = request.StdString();
  // The prefix has 17 characters and one separator follows it, so the command starts at 18. The
  // minimum covers a request without a command, which gives an empty text instead of an exception
  // from substr.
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
  // The dialogs are created on the first request and kept for later ones, until the destructor
  // deletes them. An empty command changes nothing and only reads the state, and an unknown one
  // still gets the full report.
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
    // In "Click BufferSize:Name" the colon stands at 16, so 16 - 6 = 10 characters name the
    // dialog. Everything after the first colon is the window's name, which may contain more
    // colons.
    const std::string dialogName = c.substr(6, c.find(':') - 6);
    const String windowName(c.substr(c.find(':') + 1).c_str());
    UI::Window* dialog = dialogName == "BufferSize"          ? static_cast<UI::Window*>(bufferSizeDialog_)
                         : dialogName == "DelayCompensation" ? static_cast<UI::Window*>(delayDialog_)
                         : dialogName == "HostSyncViewer"    ? static_cast<UI::Window*>(hostSyncDialog_)
                                                             : nullptr;
    // An unknown dialog or child leaves a null target. Both casts below then fail, and the answer
    // is "Unknown Command".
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
  // The comma goes before every item but the first, so items 64 and 128 become "64,128". Without a
  // list box the text stays empty.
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
  // A missing preference reads as 0, while the live value above uses 0xFFFFFFFF for not frozen.
  response.setUInt(plugin.GetPreferences().GetUInt(String("FrozenSystemDelay"), 0u), "Stored Frozen Delay");

  const std::vector<UI::Text*>& lines = hostSyncDialog_->getTexts();
  // The lines are numbered from 0, so the first one is "Sync 0".
  for (size_t k = 0; k < lines.size(); ++k) {
    response.setString(lines[k]->getText().CStr(), String("Sync %1").Arg(unsigned(k)).CStr());
    response.setUInt(lines[k]->getGroupAlpha(), String("Sync %1 Alpha").Arg(unsigned(k)).CStr());
  }
  return true;
}

std::unique_ptr<PluginEditorCanvas> PluginFactoryImpl::CreateEditorCanvas(Plugin& plugin) {
  return UI::createPluginEditorCanvas(plugin);
}

std::unique_ptr<PluginEditor> PluginFactoryImpl::CreateEditor(PluginEditorCanvas& canvas, void* parentView,
                                                              const int32_t position[2], Plugin& plugin,
                                                              const PluginEditorNativeState& state) {
  // The hooks are installed before the editor is built, because its constructor and onInit already
  // create windows on this canvas.
  if (UI::CreationHooks* hooks = UI::canvasOf(canvas).getCreationHooks()) UI::installTavroPluginCreationHooks(*hooks);
  return UI::createPluginEditor<VessaronEditorWindow>(canvas, parentView, position, plugin, state);
}

}  // namespace SuitePlugin
