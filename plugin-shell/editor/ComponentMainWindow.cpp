/*
 * Builds the plug-in's editor, ties its windows to the parameters of the DSP set and takes it all
 * down again in a fixed order. The constructor publishes the set to the canvas and registers the
 * window types; onInit then creates the history, options and preset windows before the buttons
 * that drive them, and loads the layout once the windows exist. From then on control arrives
 * through signals, keyboard commands and the idle tick, and a change of page or preset updates the
 * stored panel, the tab order, the readout and the history. Many parts may be absent, so most
 * methods test their pointers first. The final methods answer a test host's text requests and
 * report the editor's state.
 */
#include "plugin-shell/editor/ComponentMainWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Random.h"
#include "TsBase/Util/SystemInfo.h"
#include "app-frame/CommandManager.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "devtools/TestAutomation.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/TavroDSPSet.h"
#include "dsp/meters/LevelMeter.h"
#include "plugin-shell/ProductTransform.h"
#include "plugin-shell/editor/PluginPresetBrowser.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/InlineEditor.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/WindowFactory.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/panels/dialogs/options/OptionsDialog.h"
#include "ui/panels/history/HistoryAdaptor.h"
#include "ui/panels/history/TavroHistoryWindow.h"
#include "ui/panels/main-window/TavroKeyboardHandler.h"
#include "ui/panels/modules/BaseView.h"
#include "ui/panels/modules/ModuleWindowTypes.h"
#include "ui/panels/modules/base/PanelBase.h"
#include "ui/panels/multiband/BackgroundImageWindow.h"
#include "ui/panels/plugins/PluginCommands.h"
#include "ui/views/meters/IOLevelMeter.h"
#include "ui/views/meters/IOPanel.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/WindowStack.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/product/TavroRegistry.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"
#include "ui/widgets/saffron/SaffronRegistry.h"
#include "ui/widgets/saffron/SaffronToolTip.h"

namespace UI {

namespace {

constexpr unsigned kMajorVersion = 7;
const char* const kToolTip = "ToolTip";
const char* const kHelpTemplate = "/usr/share/doc/tavro-%1/Tavro %1 Help.pdf";
// Each row holds a command's identifier and its shown name. registerKeyboardCommands picks rows by
// index, so the order matters; the destructor unregisters every row.
const char* const kKeyboardCommands[][2] = {
    {"File.Help", "Help"}, {"Audio.Bypass", "Bypass"}, {"Audio.Auto Match Effective Gain", "Auto Match Effective Gain"}};
// This width applies when a preset signal changes the readout, the next one when
// updatePresetReadout writes it afresh.
constexpr int kReadoutWidth = 380;
constexpr int kReadoutRefreshWidth = 377;

// Null when the transform is of another kind or has not built its set yet. The rest of the window
// accepts a null set and then works without parameters.
DSP::AutoDSPSet* moduleSetOf(Plugin& plugin) {
  auto* transform = dynamic_cast<DSP::OstrelTransform*>(plugin.GetTransform());
  return transform ? transform->getProductDSPSet() : nullptr;
}

void setToolTip(Window* window, const String& text) {
  if (window) window->setProperty<String>(kToolTip, text);
}

// Searching backwards from position 0 can only match the first character, so the rest of the text
// is not scanned. An empty text gives npos and therefore false.
bool startsWithMarker(const String& text) { return text.StdString().rfind('*', 0) == 0; }

void showEllipsized(Text* readout, const String& text, int width) {
  if (!readout) return;
  // The full text is set first and read back, so the measuring is done on the text as the control
  // holds it; the shortened form then replaces it.
  readout->setText(text);
  readout->setText(readout->ellipsize(readout->getText(), width, EllipsisMode::End));
}

void factoryMade(Window* window) {
  if (window) window->setDynamicLayout(Window::LayoutFactoryMade);
}

// The window of that name nearest the frame's top level (the panels hold
// band switches named as the editor's own).
Window* findNamed(Frame* frame, const String& name) {
  if (!frame) return nullptr;
  // Searches level by level, so a top-level "Bypass Button" is found before one nested in a panel,
  // whatever their order. Within one level the first match wins.
  std::vector<Window*> level(frame->getTopLevelWindows().begin(), frame->getTopLevelWindows().end());
  while (!level.empty()) {
    std::vector<Window*> next;
    for (Window* window : level) {
      if (window->getName() == name) return window;
      next.insert(next.end(), window->getChildren().begin(), window->getChildren().end());
    }
    // The children gathered from this whole level become the next one. The search ends with null
    // once a level has no children.
    level.swap(next);
  }
  return nullptr;
}

template <class P, class V>
void setInOneGesture(P* param, const V& value) {
  if (param) param->setInOneGesture(value);
}

}  // namespace

// ---- Construction -----------------------------------------------------------------------------

ComponentMainWindow::ComponentMainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position,
                                         Plugin& plugin,
                                         const std::shared_ptr<MainPluginWindowNativeState>& nativeState,
                                         Controller::BoolParam* bypassController)
    : MainPluginWindow(canvas, parentView, position, plugin, nativeState), bypassController_(bypassController) {
  // Both pointers are borrowed and either may be null: global_ needs a set that has an element of
  // that name.
  dspSet_ = moduleSetOf(plugin);
  global_ = dspSet_ ? dspSet_->GetElementPointer(String("Global")) : nullptr;
  dirtyFlagRandom_.reset(new Util::Random());

  if (dspSet_) {
    // Each key is registered only while it is free, so an object already published under that name
    // stays in place.
    if (canvas.valueForKey(String("dsp")).empty())
      canvas.registerKeyValueObject(String("dsp"), static_cast<Controller::KeyValueCoding*>(dspSet_));
    auto* product = dynamic_cast<DSP::TavroDSPSet*>(dspSet_);
    // Only a TavroDSPSet with a controller map publishes this key; the destructor checks for it
    // before unregistering.
    if (product && product->controllerMap && canvas.valueForKey(String("controller")).empty())
      canvas.registerKeyValueObject(String("controller"),
                                    static_cast<Controller::KeyValueCoding*>(product->controllerMap.get()));
    if (canvas.valueForKey(String("meter")).empty())
      if (auto* meters = dynamic_cast<Controller::KeyValueCoding*>(dspSet_->GetMeterSet()))
        canvas.registerKeyValueObject(String("meter"), meters);
  }

  Frame* frame = getDSPFrame();
  // A modal window may have changed what can take the focus, so the tab order is built again when
  // it ends.
  frame->getModalEndedSignal().connect(this, [this]() { onVisiblePanelChanged(); });
  canvas.setDefaultFonts(1);
  canvas.setPalette(new TavroPalette());
  WindowFactory& factory = *canvas.getWindowFactory();
  // The types have to be known to the factory before onInit creates windows and loads the layout.
  registerSaffronWindowTypes(factory);
  registerSimpleWindowTypes(factory);
  registerTavroWindowTypes(factory);
  registerModuleWindowTypes(&factory);
  // The frame's widgets (meters, sliders, curves) open its active menu as
  // their context menu.
  auto* menu = new SaffronProperMenu(frame, nullptr, String("Shared Context Menu"));
  frame->setPopupMenu(menu);
  frame->setActiveMenu(menu);

  // Made here because setAutoGainController passes it to every link it builds; it has to outlive
  // them.
  autoGainLinkEnable_.reset(new Controller::BoolParamMemory(true));
  // The editor's own hold on objects of the set, so that a configuration change can replace them
  // while this window still shows the old ones.
  if (auto* product = dynamic_cast<DSP::TavroDSPSet*>(dspSet_)) retained_ = product->CollectRetainedObjects();
}

ComponentMainWindow::~ComponentMainWindow() {
  // Has to come first: it still needs the options dialog and its host, which are destroyed further
  // down.
  finishPendingWork();
  Canvas& canvas = getCanvas();
  if (Command::CommandManager* commands = canvas.getCommandManager()) {
    // The handlers capture this window, so the manager must not keep them once it is gone.
    for (const auto& command : kKeyboardCommands) commands->unregisterCommand(String(command[0]));
    commands->unregisterCommand(String(kDirtyFlagCommand));
  }
  if (!canvas.valueForKey(String("controller")).empty()) canvas.unregisterKeyValueObject(String("controller"));
  // Another tooltip window may have been set in the meantime; only this editor's own is withdrawn,
  // and before toolTip_ is destroyed.
  if (canvas.getToolTipWindow() == toolTip_.get()) canvas.setToolTipWindow(nullptr);
  retained_.clear();
  // The buttons outlive this window (the frame's windows go with the base).
  if (autoGainButton) autoGainButton->setParam(nullptr);
  // The button has just let go of the link's parameter. The link goes before autoGainLinkEnable_,
  // whose address it was given.
  autoGainLink_.reset();
  autoGainLinkEnable_.reset();
  dirtyFlagRandom_.reset();
  keyboard_.reset();
  presetGroup_.reset();
  // The history window goes with its host window's frame; the panels, which
  // hold it, go before.
  destroyPanels();
  // The frame must drop its pointer to the dialog before the dialog is deleted, and the host that
  // owns the frame goes last.
  if (options_ && optionsHost_ && optionsHost_->getFrame()) optionsHost_->getFrame()->setRootWindow(nullptr);
  delete options_;
  options_ = nullptr;
  optionsHost_.reset();
  historyHost_.reset();
  // Only cleared, not deleted: the window went with the frame of its host just above.
  historyWindow_ = nullptr;
  // The history window was given a pointer to this adaptor, so the adaptor is released after it.
  historyAdaptor_.reset();
  toolTip_.reset();
}

// A preset load that waits for the idle step is finished now when the chain
// is ready for it, else dropped with its change bypass, and a shown options
// dialog keeps its edits as OK does: a closed editor must not leave the
// instance half-changed or bypassed.
void ComponentMainWindow::finishPendingWork() {
  if (options_ && optionsHost_ && optionsHost_->isVisible()) options_->accept();
  finishPendingPresetLoad(getPlugin());
}

// ---- onInit -------------------------------------------------------------------------------------

void ComponentMainWindow::onInit() {
  Frame* frame = getDSPFrame();
  Canvas& canvas = getCanvas();
  frame->setBackgroundColor(checked_value<unsigned int>(0xFF000000u));

  // Windows made with new and a frame are not deleted here; they go with the frame. Lowering this
  // one keeps it behind all that follows.
  auto* background = new BackgroundImageWindow(frame, nullptr, String("Background Image Window"));
  background->lower(nullptr);

  toolTip_.reset(new SaffronToolTip(canvas.getToolTipFrame()));
  toolTip_->wrap = true;
  toolTip_->maxWidth = 400;
  // Needs toolTip_ to exist, since it hands that pointer to the canvas.
  applyTooltipSetting();

  // The history and options windows come before the preset manager, which connects to both, and
  // before the tools row, whose buttons follow their signals.
  createHistoryTool();
  createOptionsDialog();
  if (options_) options_->helpRequested.connect(this, [this](unsigned topic) { showHelp(int(topic)); });

  if (Controller::BoolParam* tips = globalBool("Global Enable Tooltips"))
    tips->valueChanged.connect(this, [this](const bool&) { applyTooltipSetting(); });
  if (Controller::FloatParam* fps = global_ ? global_->GetFloatController(String("Global FPS")) : nullptr)
    fps->valueChanged.connect(this, [this](const float&) { applyRefreshRate(); });

  if (Command::CommandManager* commands = canvas.getCommandManager()) {
    // The handler asks again whether the command is enabled and reports it as taken either way, so
    // a call during set-up does nothing and is not passed on as unknown.
    commands->connectCommand(String(kDirtyFlagCommand), String("Update Global Dirty Flag"), this, [this]() {
      Command::CommandManager* manager = getCanvas().getCommandManager();
      if (manager && manager->isCommandEnabled(String(kDirtyFlagCommand))) updateGlobalDirtyFlag();
      return true;
    });
  }
  // Off while the windows are built, so that nothing the set-up triggers marks the instance as
  // changed. It is switched on again at the end of this method.
  setDirtyFlagCommandEnabled(false);

  // createToolsRow and createPresetReadout look this container up by its name, so it must exist
  // before they run and keep that name.
  auto* tools = new Window(frame, nullptr, String("Global Tools Container"));
  tools->setLayoutName(String("Layout_ComponentGlobalTools_Layout"));
  new Bitmap(frame, tools, String("Global Frame"), Window::LayoutCodeMade);

  createPresetManager();

  panelStack_ = new WindowStack(frame, nullptr, String("Panel Window Stack"));
  createAndInsertPanels();
  // Connected after the pages are in, so filling the stack cannot overwrite the stored panel index
  // that is read further down.
  panelStack_->currentWindowChanged.connect(this, [this](Window*) { onVisiblePanelChanged(); });

  new Bitmap(frame, nullptr, String("Auditioning Frame"), Window::LayoutCodeMade);

  createToolsRow();
  createPresetReadout();

  auditioningLabel_ = new Bitmap(frame, nullptr, String("Auditioning Label"), Window::LayoutCodeMade);

  Controller::EnumParam* keyboardSupport =
      global_ ? global_->GetEnumController(String("Global Keyboard Support")) : nullptr;
  // registerKeyboardCommands follows the handler at once; onKeyMessage ignores keys until the
  // handler exists.
  keyboard_.reset(new Command::TavroKeyboardHandler(getHostWindow(), keyboardSupport));
  registerKeyboardCommands();

  createIOPanel();

  // The layout is loaded only after the windows it places have been created.
  frame->setLayoutName(getLayoutName());
  frame->loadLayout();
  // A page's own layout file gives it that file's size; the stack gives
  // every page its own, and a press beyond the stack reaches nothing.
  panelStack_->layoutChildren();
  // Walks the window tree as it stands now; a window created later is not connected to the history
  // by this call.
  connectWindowsToHistory();
  for (Frame* each : canvas.getFrames())
    for (Window* window : each->getTopLevelWindows()) window->notifyPaletteChanged(true);

  if (auto* bypass = dynamic_cast<SaffronProperOnOffButton*>(bypassButton)) {
    bypass->setFillColors(0xE6FF0000u, 0x33FF0000u);
    bypass->setOutlineColors(0xE6FF0000u, 0x33FF0000u);
    bypass->invalidate();
  }

  Controller::EnumParam* panel = global_ ? global_->GetEnumController(String("Currently Visible Panel")) : nullptr;
  // Index 0 is shown when there is no such parameter. An index without a page leaves the stack as
  // it is.
  showPanel(panel ? panel->get() : 0u);
  // Called outright because showPanel may change nothing, and the tab order has to be set in that
  // case too.
  onVisiblePanelChanged();
  setDirtyFlagCommandEnabled(true);
  initialised_ = true;
}

void ComponentMainWindow::createHistoryTool() {
  Canvas& canvas = getCanvas();
  Util::ConfigFile* preferences = &getPlugin().GetPreferences();
  // The preferences belong to the plug-in. The empty deleter lets them pass as a shared_ptr
  // without the host window ever freeing them.
  historyHost_.reset(Native::createHostWindow(&canvas, String("HistoryTool HostWindow"), nullptr,
                                              std::shared_ptr<Util::ConfigFile>(preferences, [](Util::ConfigFile*) {})));
  // Without a host there is no history window either, which is why other methods test
  // historyWindow_ before each use.
  if (!historyHost_) return;
  if (Native::HostWindow* editor = getHostWindow()) historyHost_->setParentView(editor->getNativeView());
  historyHost_->setMinWidth(checked_value<int>(370));
  historyHost_->setMinHeight(checked_value<int>(460));
  Frame* historyFrame = historyHost_->getFrame();
  historyFrame->setDrawEnabled(true);
  // Made before the window that takes a raw pointer to it.
  historyAdaptor_.reset(new TavroHistoryAdaptor(dynamic_cast<DSP::ElementDispatcher*>(global_)));
  historyWindow_ = new TavroHistoryWindow(getDSPFrame(), nullptr, &getPlugin(), historyAdaptor_.get(), true,
                                          dynamic_cast<DSP::ElementDispatcher*>(global_));
  // The window is constructed on the editor's frame and then moved to the frame of its own host,
  // where it becomes the root.
  historyWindow_->setParent(nullptr, historyFrame);
  historyFrame->setRootWindow(historyWindow_);
  // Keys pressed in the tool window reach the same handlers as those pressed in the editor.
  historyHost_->setKeyHandlers(this, this);
}

void ComponentMainWindow::createOptionsDialog() {
  optionsHost_.reset(Native::createHostWindow(&getCanvas(), String(Dialog::Option::kHostWindowName), nullptr,
                                              std::shared_ptr<Util::ConfigFile>(&getPlugin().GetPreferences(),
                                                                                [](Util::ConfigFile*) {})));
  Frame* frame = optionsHost_ ? optionsHost_->getFrame() : nullptr;
  // Without a frame the host is dropped as well, so options_ and optionsHost_ are either both set
  // or both null.
  if (!frame) {
    optionsHost_.reset();
    return;
  }
  options_ = new Dialog::Option(frame, nullptr, dspSet_, &getPlugin().GetPreferences(), getPlugin().GetVersionText(false),
                                &getPlugin(), nullptr, getOptionsDialogKind());
  options_->init();
  Native::HostWindow* editor = getHostWindow();
  // The dialog gets its host after init(), with the editor's native view as the parent when there
  // is one.
  options_->setHostWindow(optionsHost_.get(), editor ? editor->getNativeView() : nullptr);
  optionsHost_->setKeyHandlers(this, this);
  frame->setRootWindow(options_);
  frame->setDrawEnabled(true);
}

void ComponentMainWindow::createPresetManager() {
  presetGroup_.reset(createPresetGroup());
  PresetGroupBase* group = presetGroup_.get();
  // The derived editor may supply no preset group; the buttons and the readout then do without it.
  if (!group) return;
  group->setWindowPosition(Point(177, 96));
  // Only this kind of group reports loads from the hub, so only it adds "Loaded Preset" steps to
  // the history.
  if (auto* product = dynamic_cast<TavroPresetGroup*>(group)) {
    product->hubPresetLoaded.connect(this, [this]() {
      if (historyWindow_ && presetGroup_)
        historyWindow_->addHistoryStep(String("Loaded Preset: %1").Arg(presetGroup_->getCurrentPresetName()));
    });
    if (historyWindow_) historyWindow_->addSuppressedConnection(product->getGlobalDirtyFlagConnection());
  }
  group->helpRequested.connect(this, [this](unsigned topic) { showHelp(int(topic)); });
  // The tools row is created later, so the button is looked up when the signal arrives and may
  // still be null.
  if (options_)
    options_->getVisibilityChangedSignal().connect(this, [this](bool visible) {
      if (optionsButton) optionsButton->setPressed(visible);
    });
  if (Native::HostWindow* host = group->getHostWindow()) host->setKeyHandlers(this, this);
}

void ComponentMainWindow::createToolsRow() {
  Frame* frame = getDSPFrame();
  // The pointer from onInit is not kept, so the container is found by name.
  Window* tools = findNamed(frame, String("Global Tools Container"));

  presetReadoutFrame = TavroPushButton::create(frame, tools, String("Preset Readout Frame"));
  presetReadoutFrame->setMode(Button::MODE_TOGGLEONMOUSEPRESS);

  // A controller passed to the constructor takes the place of the set's own "Global Bypass".
  Controller::BoolParam* bypass = bypassController_ ? bypassController_ : globalBool("Global Bypass");
  bypassButton = new SaffronProperOnOffButton(frame, nullptr, String("Bypass Button"), String("Bypass"), bypass);
  setToolTip(bypassButton, String("Bypasses all processing in the plug-in"));
  factoryMade(bypassButton);

  // A toggle button keeps its pressed state to show whether its window is open, while the others
  // act once per click. A null tip leaves the button without a tooltip.
  const auto toolButton = [frame, tools](const char* name, const char* tip, bool toggle) {
    PushButton* button = TavroPushButton::create(frame, tools, String(name));
    if (tip) setToolTip(button, String(tip));
    if (toggle) button->setMode(Button::MODE_TOGGLEONMOUSEPRESS);
    factoryMade(button);
    return button;
  };
  historyButton = toolButton("History PushButton", "History panel", true);
  // The button flips its own state on the press. The shown and closed signals connected below
  // bring it back in line when the window opens or closes by another route.
  historyButton->clicked.connect(this, [this]() {
    if (historyWindow_) historyWindow_->toggleToolWindow();
  });
  optionsButton = toolButton("Options PushButton", "Options panel", true);
  optionsButton->clicked.connect(this, [this]() { launchOptionsDialog(0); });
  presetsButton = toolButton("Presets PushButton", "Presets panel", true);
  // The readout frame and the presets button act as one switch: whichever is clicked copies its
  // state to the other, then toggles the window once.
  presetReadoutFrame->clicked.connect(this, [this]() {
    presetsButton->setPressed(presetReadoutFrame->isPressed());
    if (presetGroup_) presetGroup_->togglePresetWindow();
  });
  presetsButton->clicked.connect(this, [this]() {
    presetReadoutFrame->setPressed(presetsButton->isPressed());
    if (presetGroup_) presetGroup_->togglePresetWindow();
  });
  // The preset window's own switch decides: it keeps "PresetShowAtStartup"
  // (on unless the user turned it off) and writes it back when it goes, so
  // reading the store with another default would open a fresh profile's first
  // editor unlike every later one.
  if (presetGroup_ && presetGroup_->isShowAtStartup()) {
    // The group's visibility signals are connected further down, so both buttons are set by hand
    // here.
    presetGroup_->togglePresetWindow();
    presetsButton->setPressed(true);
    presetReadoutFrame->setPressed(true);
  }
  leftArrowButton = toolButton("Left Arrow PushButton", "Presets panel", false);
  leftArrowButton->clicked.connect(this, [this]() {
    if (presetGroup_) presetGroup_->selectPreviousPreset();
  });
  rightArrowButton = toolButton("Right Arrow PushButton", "Presets panel", false);
  rightArrowButton->clicked.connect(this, [this]() {
    if (presetGroup_) presetGroup_->selectNextPreset();
  });
  helpButton = toolButton("Help PushButton", nullptr, false);
  helpButton->clicked.connect(this, [this]() { openHelpDocument(); });
  undoButton = toolButton("Undo PushButton", nullptr, false);
  undoButton->clicked.connect(this, [this]() {
    if (historyWindow_) historyWindow_->undo();
  });

  // The captioned switches draw their layout's caption; the dither pair are
  // image switches.
  const auto onOff = [frame](const char* name, bool shown, bool captioned) -> OnOffButton* {
    // Every switch starts without a parameter; the cast of the null pointer picks the BoolParam
    // constructor. The auto gain button gets its parameter from setAutoGainController.
    OnOffButton* button = nullptr;
    if (captioned)
      button = new SaffronProperOnOffButton(frame, nullptr, String(name), static_cast<Controller::BoolParam*>(nullptr));
    else
      button = new TavroOnOffButton(frame, nullptr, String(name), static_cast<Controller::BoolParam*>(nullptr),
                                    ONOFF_BUTTON::BUTTON_OPTION_NONE, true);
    factoryMade(button);
    if (!shown) button->hide();
    return button;
  };
  autoGainButton = onOff("Auto Gain Button", true, true);
  // Created hidden, along with the next two, so an editor without dithering or mono shows nothing
  // of them.
  ditherButton = onOff("Dither Button", false, false);
  ditherSettingsButton = onOff("Dither Settings Button", false, false);
  monoButton = onOff("Mono Button", false, true);

  if (historyWindow_) {
    historyWindow_->shown.connect(this, [this]() { historyButton->setPressed(true); });
    historyWindow_->closed.connect(this, [this]() { historyButton->setPressed(false); });
  }
  // Closing the tool's host window has to release the button as well.
  if (historyHost_)
    historyHost_->closing.connect(this, [this](Native::HostWindow*) { historyButton->setPressed(false); });
  if (presetGroup_) {
    presetGroup_->closed.connect(this, [this]() {
      presetsButton->setPressed(false);
      presetReadoutFrame->setPressed(false);
    });
    presetGroup_->visibilityChanged.connect(this, [this](bool visible) {
      presetsButton->setPressed(visible);
      presetReadoutFrame->setPressed(visible);
    });
  }
}

void ComponentMainWindow::createPresetReadout() {
  Frame* frame = getDSPFrame();
  presetReadout_ = createText(frame, findNamed(frame, String("Global Tools Container")), String("Preset Readout"));
  presetReadout_->setFont(checked_value<unsigned int>(5));
  factoryMade(presetReadout_);
  // Captured by value in the handler below, which runs long after this method has returned.
  const String defaultText(kReadoutDefaultText);
  if (PresetGroupBase* group = presetGroup_.get()) {
    // A preset just loaded is shown without the star; modifiedChanged adds it once something is
    // edited.
    group->presetLoaded.connect(this, [this](const String& name) {
      showEllipsized(presetReadout_, name, kReadoutWidth);
      setToolTip(presetReadoutFrame, name);
    });
    group->presetFileRenamed.connect(this, [this](const String&) {
      // Takes the name from the group and not from the signal's argument, so readout and tooltip
      // agree with what the group calls current.
      const String name = presetGroup_->getCurrentPresetName();
      showEllipsized(presetReadout_, name, kReadoutWidth);
      setToolTip(presetReadoutFrame, name);
    });
    group->modifiedChanged.connect(this, [this](bool modified) {
      // Works from the text on display, which may already be shortened, while the tooltip gets the
      // full name. "Warm" becomes "*Warm" when modified and "Warm" again when not.
      const String shown = presetReadout_->getText();
      const String name = presetGroup_->getCurrentPresetName();
      if (!modified) {
        // Without this test an unmodified signal for an unmarked name would cut off its first
        // letter.
        if (!startsWithMarker(shown)) return;
        presetReadout_->setText(String(shown.StdString().substr(1).c_str()));
        setToolTip(presetReadoutFrame, name);
        return;
      }
      // A second modified signal in a row must not add a second star.
      if (startsWithMarker(shown)) return;
      showEllipsized(presetReadout_, String("*") + shown, kReadoutWidth);
      setToolTip(presetReadoutFrame, String("*") + name);
    });
  }
  if (historyWindow_)
    historyWindow_->stateRestoredAt.connect(this, [this, defaultText](unsigned) {
      // An undo step can change which preset is current, so the list is refreshed before the
      // readout is taken from it.
      if (presetGroup_) presetGroup_->refreshPresetList();
      updatePresetReadout(presetReadout_, defaultText);
    });
  // Fills the readout for the first time, since no preset signal has reached the handlers above
  // yet.
  updatePresetReadout(presetReadout_, defaultText);
}

void ComponentMainWindow::createIOPanel() {
  Frame* frame = getDSPFrame();
  auto* parent = new Window(frame, nullptr, String("IOPanelParent"));
  // The input gain tells the panel its channel configuration; without that element the value 0 is
  // passed.
  DSP::Element* gain = dspSet_ ? dspSet_->GetElementPointer(String("Gain Input")) : nullptr;
  ioPanel_ = new IOPanel(
      frame, parent, String(), [this]() { launchOptionsDialog(7); }, &getPlugin().GetPreferences(),
      gain ? static_cast<int>(gain->GetChannelConfig()) : 0);
  ioPanel_->raise(nullptr);
  ioPanel_->meterCommand.connect(this, [this](const unsigned int& kind, const unsigned int& stream,
                                              const unsigned int& channel, const bool& flag) {
    onIOMeterReset(kind, stream, channel, flag);
  });
  ioPanel_->changeDescription.connect(this, [this](const String& text) {
    if (historyWindow_) historyWindow_->addHistoryStep(text);
  });
  // Goes through the command and not straight to updateGlobalDirtyFlag, so a zoom or mid/side
  // change reported during set-up is ignored while the command is disabled.
  const auto markDirty = [this]() {
    if (Command::CommandManager* commands = getCanvas().getCommandManager())
      commands->invokeCommand(String(kDirtyFlagCommand), nullptr);
  };
  ioPanel_->zoomChanged.connect(this, markDirty);
  ioPanel_->midSideChanged.connect(this, markDirty);
  // The meters read the set's input and output level meters, whose
  // controllers decide whether and how they draw.
  const std::pair<IOLevelMeter*, unsigned> meters[] = {{ioPanel_->getInputMeter(), 0u},
                                                       {ioPanel_->getOutputMeter(), 3u}};
  // 0 and 3 are the command kinds of the input and the output meter. The same codes pick the meter
  // here, in onIOMeterReset and, as side * 3, in answerIOMeters.
  for (const auto& m : meters) {
    if (!m.first) continue;
    if (DSP::Meter::Level::Level* level = IOPanel::meterCommandMeter(dspSet_, m.second))
      m.first->setDelegate(level->GetStreamDelegate(0), checked_value<String>(String("LevelMeter Stream Level")));
    // The path starts with the key under which the constructor registered the set, so the two must
    // stay the same.
    m.first->bindControllers(String("dsp.") + String(IOPanel::meterCommandTarget(m.second)) + String("."));
  }
}

// ---- Operations ------------------------------------------------------------------------------

void ComponentMainWindow::showHelp(int) { openHelpDocument(); }

String ComponentMainWindow::helpDocumentPath() {
  return String(kHelpTemplate).Arg(kMajorVersion).Arg(kMajorVersion);
}

void ComponentMainWindow::openHelpDocument() {
  // Counted before the environment is checked, so a test run can see that help was asked for
  // although no viewer starts.
  ++helpRequests_;
  // No help viewer is started from a test run; a missing document is not
  // reported.
  if (std::getenv("TAVRO_NO_HELP_VIEWER")) return;
  Util::OpenURL(helpDocumentPath(), true);
}

void ComponentMainWindow::onIdle() {
  // Ticks that come before the stack is made, or after destroyPanels, do nothing.
  if (!panelStack_) return;
  Window* shown = panelStack_->getCurrentWindow();
  // Only the page on display refreshes its meters, as a panel or as a view; hidden pages cost
  // nothing here. The input and output meters below are refreshed whatever the page.
  if (auto* panel = dynamic_cast<Panel::StudioPanelBase*>(shown))
    panel->updateMeters();
  else if (auto* view = dynamic_cast<View::BaseView*>(shown))
    view->updateMeters();
  if (ioPanel_) ioPanel_->updateMeters();
}

uint32_t ComponentMainWindow::refreshIntervalFor(float fps) {
  // The rate is held between 5 and 60, and NaN counts as 5. So 60 gives 17 ms, 30 gives 33 ms, and
  // 0 gives 200 ms, which also keeps the division below away from zero.
  const float f = std::isnan(fps) ? 5.0f : std::min(60.0f, std::max(5.0f, fps));
  return uint32_t(std::lround(1000.0 / double(f)));
}

uint32_t ComponentMainWindow::getRefreshInterval() const {
  Controller::FloatParam* fps = global_ ? global_->GetFloatController(String("Global FPS")) : nullptr;
  // Without the parameter the slowest rate applies, which is 200 ms.
  return refreshIntervalFor(fps ? fps->get() : 5.0f);
}

void ComponentMainWindow::applyRefreshRate() {
  // Restarts a timer that exists but does not start one, so a change of rate cannot set a host
  // window ticking that had no timer.
  if (Native::HostWindow* host = getHostWindow())
    if (host->getIdleTimer()) host->restartIdleTimer(int(getRefreshInterval()));
}

void ComponentMainWindow::applyTooltipSetting() {
  Controller::BoolParam* enabled = globalBool("Global Enable Tooltips");
  // Only the canvas's pointer is switched; the tooltip window itself stays alive for the next
  // change. A missing parameter counts as off.
  getCanvas().setToolTipWindow(enabled && enabled->get() ? toolTip_.get() : nullptr);
}

bool ComponentMainWindow::onKeyMessage(int nStage, unsigned uKind, unsigned uKeyCode, signed char cCharacter,
                                       unsigned uModifiers, bool bRepeat, bool& bSwallow) {
  // Returning false leaves the key to others: key releases are not handled, nor is anything before
  // the handler exists.
  if (uKind != KeyDown || !keyboard_) return false;
  Rect field;
  String text;
  // While a text field is being edited its keys must reach the field and not trigger shortcuts.
  if (Native::getInlineEditorState(field, text)) return false;
  return keyboard_->handleKeyMessage(nStage, uKind, uKeyCode, cCharacter, uModifiers, bRepeat, bSwallow);
}

void ComponentMainWindow::flipInOneGesture(Controller::BoolParam* param) {
  if (param) param->setInOneGesture(!param->get());
}

void ComponentMainWindow::registerKeyboardCommands() {
  Command::CommandManager* commands = getCanvas().getCommandManager();
  if (!commands) return;
  // The indices are rows of kKeyboardCommands: 0 is help, 1 the bypass and 2 the auto gain.
  commands->connectCommand(String(kKeyboardCommands[0][0]), String(kKeyboardCommands[0][1]), this, [this]() {
    showHelp(0);
    return true;
  });
  // Each flip is one undo step, named as a click on the button names it.
  commands->connectCommand(String(kKeyboardCommands[1][0]), String(kKeyboardCommands[1][1]), this, [this]() {
    // The command counts as taken even when there is no button to flip.
    if (bypassButton) {
      flipInOneGesture(bypassButton->getParam());
      bypassButton->emitUndoDescription();
    }
    return true;
  });
  commands->connectCommand(String(kKeyboardCommands[2][0]), String(kKeyboardCommands[2][1]), this, [this]() {
    if (autoGainButton) {
      flipInOneGesture(autoGainButton->getParam());
      autoGainButton->emitUndoDescription();
    }
    return true;
  });
}

void ComponentMainWindow::showPanel(unsigned index) {
  // An index the stack has no page for, such as one from a stored state, leaves the current page
  // in view.
  if (panelStack_ && panelStack_->findWindow(index)) panelStack_->setCurrentIndex(index);
}

void ComponentMainWindow::setAutoGainController(Controller::BoolParam* controller) {
  Controller::BoolParam* global = globalBool("Global AutoGain Enable");
  // The global parameter leads: its value is written to every other member before they are linked,
  // so the link starts with all of them equal. Without it they start as false.
  const bool v = global ? global->get() : false;
  std::vector<Controller::BoolParam*> list;
  // Put in first, because the button takes entry 0 of the link below. When there is no global
  // parameter, the controller passed in takes that place.
  if (global) list.push_back(global);
  if (controller) {
    setInOneGesture(controller, v);
    list.push_back(controller);
  }
  for (const char* name : {"Gain Input", "Gain Output"}) {
    DSP::Element* gain = dspSet_ ? dspSet_->GetElementPointer(String(name)) : nullptr;
    // An element or parameter that the set lacks is left out of the link.
    if (Controller::BoolParam* param = gain ? gain->GetBoolController(String("Auto Gain Enable")) : nullptr) {
      setInOneGesture(param, v);
      list.push_back(param);
    }
  }
  // The button still points at a parameter of the old link, which the next statement destroys, so
  // it is detached first and attached to the new link afterwards.
  if (autoGainButton) autoGainButton->setParam(nullptr);
  autoGainLink_.reset(new Controller::AbsoluteLinkController<Controller::BoolParam>(
      list.data(), static_cast<unsigned int>(list.size()), autoGainLinkEnable_.get()));
  if (autoGainButton) autoGainButton->setParam(autoGainLink_->getLinkedParam(0));
}

void ComponentMainWindow::launchOptionsDialog(unsigned tab) {
  getCanvas().executeCommand(Command::LaunchOptionsCommand(getDSPFrame()->getRootWindow(), tab));
}

void ComponentMainWindow::updateGlobalDirtyFlag() {
  Controller::FloatParam* dirty = global_ ? global_->GetFloatController(String("Global Dirty Flag")) : nullptr;
  // A fresh random number makes the parameter change on practically every call, where a fixed
  // value would change it only the first time.
  if (dirty) dirty->setInOneGesture(dirtyFlagRandom_->NextFloat());
}

void ComponentMainWindow::updatePresetReadout(Text* readout, const String& defaultText) {
  if (!presetGroup_) return;
  const String name = presetGroup_->getCurrentPresetName();
  // The default preset is shown as the given default text and gets no star below, even when it was
  // modified.
  const bool isDefault = name == String(PresetWindowBase::kDefaultName);
  const String shown = isDefault ? defaultText : name;
  showEllipsized(readout, shown, kReadoutRefreshWidth);
  setToolTip(presetReadoutFrame, shown);
  auto* group = dynamic_cast<PluginPresetGroup*>(presetGroup_.get());
  // Only a PluginPresetGroup can say whether its preset was modified. A changed "Warm" first
  // appears plain and is then replaced by "*Warm", in the readout and in the tooltip.
  if (group && group->isPresetModified() && !isDefault) {
    showEllipsized(readout, String("*") + name, kReadoutRefreshWidth);
    setToolTip(presetReadoutFrame, String("*") + name);
  }
}

void ComponentMainWindow::onVisiblePanelChanged() {
  if (!panelStack_) return;
  std::vector<Window*> order;
  Window* shown = panelStack_->getCurrentWindow();
  if (auto* panel = dynamic_cast<Panel::StudioPanelBase*>(shown))
    panel->appendFocusChain(order);
  else if (auto* view = dynamic_cast<View::BaseView*>(shown))
    view->appendFocusChain(order);
  const checked_value<unsigned int> index = panelStack_->getCurrentIndex();
  Controller::EnumParam* current = global_ ? global_->GetEnumController(String("Currently Visible Panel")) : nullptr;
  // Written only when it differs, so rebuilding the tab order for the page already stored makes no
  // new gesture. An invalid index is not stored.
  if (current && index.valid() && current->get() != index.get()) current->setInOneGesture(index.get());
  // The page's own controls come first in the tab order and the tool buttons after them, in the
  // order listed here. Buttons that do not exist are left out.
  for (Window* w : std::initializer_list<Window*>{presetsButton, leftArrowButton, rightArrowButton, undoButton,
                                                  historyButton, optionsButton, helpButton, ditherButton,
                                                  ditherSettingsButton, monoButton, bypassButton, autoGainButton})
    if (w) order.push_back(w);
  if (!order.empty()) getDSPFrame()->setTabOrder(order);
}

void ComponentMainWindow::onIOMeterReset(unsigned kind, unsigned stream, unsigned channel, bool flag) {
  // A kind without a meter, or a missing set, makes the command do nothing.
  if (auto* meter = IOPanel::meterCommandMeter(dspSet_, kind))
    IOPanel::applyMeterCommand(*meter, kind, stream, channel, flag);
}

void ComponentMainWindow::connectWindowsToHistory() {
  if (!historyWindow_) return;
  const auto& top = getDSPFrame()->getTopLevelWindows();
  // An explicit stack stands in for recursion. Pushing in reverse puts the first window at the
  // back, so windows are visited parent first and in their natural order.
  std::vector<Window*> pending(top.rbegin(), top.rend());
  while (!pending.empty()) {
    Window* window = pending.back();
    pending.pop_back();
    // The text is taken by value, and the history window is tested again because it may be gone by
    // the time the step arrives.
    window->getUndoStepSignal().connect(this, [this](String text) {
      if (historyWindow_) historyWindow_->addHistoryStep(text);
    });
    const auto& children = window->getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
  }
}

void ComponentMainWindow::setDirtyFlagCommandEnabled(bool enabled) {
  if (Command::CommandManager* commands = getCanvas().getCommandManager())
    commands->setCommandEnabled(String(kDirtyFlagCommand), enabled);
}

void ComponentMainWindow::destroyPanels() {
  // Clearing the pointer after the delete is what lets onIdle, showPanel and onVisiblePanelChanged
  // return early from then on.
  delete panelStack_;
  panelStack_ = nullptr;
}

Controller::BoolParam* ComponentMainWindow::globalBool(const char* name) const {
  return global_ ? global_->GetBoolController(String(name)) : nullptr;
}

// ---- The test host's requests ------------------------------------------------------------------

bool ComponentMainWindow::handleAutomationRequest(const String& request, Window* window,
                                                  TestAutomation::RPCResponse& response) {
  // The editor's own requests are tried first; what it does not know goes to the base with the
  // window it was meant for.
  if (answerEditorRequest(request, response)) return true;
  return MainPluginWindow::handleAutomationRequest(request, window, response);
}

bool ComponentMainWindow::answerEditorRequest(const String& request, TestAutomation::RPCResponse& response) {
  const std::string text = request.StdString();
  // The length is that of the prefix with its space, so "Press Help PushButton" with 6 gives "Help
  // PushButton". A request that ends at the prefix gives an empty argument.
  const auto argument = [&text](size_t length) { return text.size() > length ? text.substr(length) : std::string(); };
  // Has no work of its own: every request recognised here ends with the editor's state, added
  // after the last branch.
  if (text == "EditorState") {
  } else if (text.rfind("Press ", 0) == 0) {
    Window* target = findNamed(getDSPFrame(), String(argument(6).c_str()));
    auto* button = dynamic_cast<Button*>(target);
    // A window that is missing and one that is not a button get the same answer. A disabled button
    // is reported and not pressed.
    if (!button) {
      response.setUInt(1, "Unknown Window");
    } else if (!button->isEnabled()) {
      response.setUInt(1, "Disabled");
    } else {
      // As a press and release at the button's centre does.
      const Rect r = button->getRect();
      // The point is relative to the button's own corner, unlike the one in "Where", which is in
      // frame coordinates.
      const Point centre((r.right - r.left) / 2, (r.bottom - r.top) / 2);
      button->onMouseLeftPress(centre, 0);
      button->onMouseLeftRelease(centre, 0);
    }
  } else if (text.rfind("Where ", 0) == 0) {
    Window* target = findNamed(getDSPFrame(), String(argument(6).c_str()));
    const Rect r = target ? target->getFrameRect() : Rect(0, -1, 0, -1);
    response.setInt(r.left, "X");
    response.setInt(r.top, "Y");
    // The right and bottom edges belong to the window, hence the added one: left 10 and right 19
    // give a width of 10.
    response.setInt(r.right - r.left + 1, "Width");
    response.setInt(r.bottom - r.top + 1, "Height");
    response.setUInt(target && target->isVisible() ? 1 : 0, "Visible");
    // The windows a press at the centre meets first, as the frame offers it:
    // at each level the topmost visible, enabled window holding the point.
    const Point centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    Frame* frame = getDSPFrame();
    const auto holds = [&centre, frame](Window* w) {
      // The focus indicator is left out so that it does not count as the window that takes the
      // press.
      if (!w || w == frame->getFocusIndicatorWindow() || !w->isVisible() || !w->isEnabled()) return false;
      const Rect t = w->getFrameRect();
      return centre.x >= t.left && centre.x <= t.right && centre.y >= t.top && centre.y <= t.bottom;
    };
    Window* hit = nullptr;
    const auto& top = frame->getTopLevelWindows();
    // Later windows lie on top, so the search runs from the end and stops at the first that holds
    // the point.
    for (auto it = top.rbegin(); it != top.rend() && !hit; ++it)
      if (holds(*it)) hit = *it;
    response.setString(hit ? hit->getName().CStr() : "", "Top Window");
    // Goes down one level at a time and stops when no child holds the point, which leaves the
    // innermost window in hit.
    for (Window* next = hit; next;) {
      hit = next;
      next = nullptr;
      // The test comes before the decrement, so the unsigned index runs from the last child to 0
      // without wrapping.
      for (unsigned i = hit->getChildCount(); i-- > 0 && !next;)
        if (holds(hit->getChild(i))) next = hit->getChild(i);
    }
    response.setString(hit ? hit->getName().CStr() : "", "Hit Window");
    response.setUInt(target && hit && target->isAncestorOf(hit, true) ? 1 : 0, "Hit Reaches");
  } else if (text == "FirstControl") {
    // The first window of the shown panel's focus chain.
    std::vector<Window*> chain;
    Window* shown = panelStack_ ? panelStack_->getCurrentWindow() : nullptr;
    if (auto* panel = dynamic_cast<Panel::StudioPanelBase*>(shown))
      panel->appendFocusChain(chain);
    else if (auto* view = dynamic_cast<View::BaseView*>(shown))
      view->appendFocusChain(chain);
    response.setString(chain.empty() ? "" : chain.front()->getName().CStr(), "First Control");
  } else if (text.rfind("Key ", 0) == 0) {
    bool swallow = false;
    // Read as a decimal number; text without digits gives key code 0.
    const unsigned code = unsigned(std::strtoul(argument(4).c_str(), nullptr, 10));
    response.setUInt(handleKeyMessage(0, KeyDown, code, 0, 0, false, swallow) ? 1 : 0, "Key Taken");
  } else if (text.rfind("Command ", 0) == 0) {
    response.setUInt(getCanvas().executeCommand(String(argument(8).c_str()), nullptr) ? 1 : 0, "Command Taken");
  } else if (text == "Undo") {
    if (historyWindow_) historyWindow_->undo();
  } else if (text.rfind("FPS ", 0) == 0) {
    if (Controller::FloatParam* fps = global_ ? global_->GetFloatController(String("Global FPS")) : nullptr)
      fps->setInOneGesture(std::strtof(argument(4).c_str(), nullptr));
  } else if (text.rfind("Keyboard ", 0) == 0) {
    if (Controller::EnumParam* support = global_ ? global_->GetEnumController(String("Global Keyboard Support")) : nullptr)
      support->setInOneGesture(unsigned(std::strtoul(argument(9).c_str(), nullptr, 10)));
  } else if (text == "IOMeters") {
    answerIOMeters(ioPanel_, dspSet_, response);
  } else if (text.rfind("Paint ", 0) == 0) {
    // The base does the painting, and the state is added to its answer here as for the others.
    MainPluginWindow::handleAutomationRequest(request, nullptr, response);
  } else {
    // Tells handleAutomationRequest to pass the request on; no state is added in that case.
    return false;
  }
  answerEditorState(response);
  return true;
}

void answerIOMeters(const IOPanel* panel, DSP::AutoDSPSet* set, TestAutomation::RPCResponse& response) {
  if (!panel) return;
  const std::pair<const char*, IOLevelMeter*> views[] = {{"Input", panel->getInputMeter()},
                                                         {"Output", panel->getOutputMeter()}};
  // Each side is answered twice, once from the view as drawn and once from the DSP meter behind
  // it, so the two sets of figures can be compared.
  for (unsigned side = 0; side < 2; ++side) {
    IOLevelMeter* view = views[side].second;
    if (!view) continue;
    // As the next refresh tick shows it: the ticks run on a timer of real
    // time, which a host's test run does not wait for.
    view->refresh();
    const std::string meter = views[side].first;
    // The prefix makes the keys distinct: channel 0 of the input gives "Input 0 Clip" from the
    // view and "Input Meter 0 Clip" from the meter.
    const auto answer = [&response](const std::string& prefix, const IOLevelMeter::ChannelLevels& r, bool clip,
                                    int clipCount) {
      response.setUInt(clip ? 1 : 0, (prefix + "Clip").c_str());
      response.setInt(clipCount, (prefix + "Clip Count").c_str());
      response.setFloat((prefix + "Max Peak").c_str(), r.maxPeak);
      response.setFloat((prefix + "Max True Peak").c_str(), r.maxTruePeak);
      response.setFloat((prefix + "Max RMS").c_str(), r.maxRMS);
    };
    // The smaller of the two counts, so that no channel is asked for that the view lacks a record
    // or a column for.
    const unsigned channels = std::min(view->getChannelCount(), view->getColumnCount());
    for (unsigned c = 0; c < channels; ++c) {
      const std::string at = std::to_string(c) + " ";
      answer(meter + " " + at, view->getChannelRecord(c), view->getClipFlag(c), view->getClipCount(c));
    }
    // The meter itself, read between blocks.
    DSP::Meter::Level::Level* level = IOPanel::meterCommandMeter(set, side * 3);
    // Sized before the meter fills it, with one record for each channel that is answered below.
    std::vector<IOLevelMeter::ChannelLevels> records(channels);
    if (!level) continue;
    response.setUInt(level->GetBoolParam(DSP::kUIThread, DSP::Meter::Level::Level::kEnableLUFS) ? 1 : 0,
                     (meter + " Meter Enable LUFS").c_str());
    response.setUInt(level->GetEnumParam(DSP::kUIThread, DSP::Meter::Level::Level::kDisplayType),
                     (meter + " Meter Display Type").c_str());
    response.setUInt(view->getDisplayType(), (meter + " Display Type").c_str());
    // The settings above are answered even when the meter has no levels to give; only the channel
    // figures are then left out.
    if (!level->FillLevelResult(0, records, 0, true)) continue;
    for (unsigned c = 0; c < channels; ++c) {
      const std::string at = std::to_string(c) + " ";
      answer(meter + " Meter " + at, records[c], records[c].clipLatched, int(records[c].clipCount));
    }
  }
}

void ComponentMainWindow::answerEditorState(TestAutomation::RPCResponse& response) {
  Frame* frame = getDSPFrame();
  const checked_value<unsigned int> panel = panelStack_ ? panelStack_->getCurrentIndex() : checked_value<unsigned int>();
  // 0xFFFFFFFF reports that no page is current, since 0 is a real index. "Stored Panel" at the end
  // uses it for a missing parameter.
  response.setUInt(panel.valid() ? panel.get() : 0xFFFFFFFFu, "Panel");
  response.setUInt(panelStack_ ? unsigned(panelStack_->getPageCount()) : 0u, "Panels");
  Window* shown = panelStack_ ? panelStack_->getCurrentWindow() : nullptr;
  response.setString(shown ? shown->getName().CStr() : "", "Panel Name");
  Controller::BoolParam* bypass = bypassButton ? bypassButton->getParam() : nullptr;
  response.setUInt(bypass && bypass->get() ? 1 : 0, "Bypass");
  Controller::BoolParam* autoGain = globalBool("Global AutoGain Enable");
  response.setUInt(autoGain && autoGain->get() ? 1 : 0, "Global Auto Gain");
  ListBox* list = historyWindow_ ? historyWindow_->getListBox() : nullptr;
  response.setUInt(list ? list->getItemCount() : 0u, "History Entries");
  response.setUInt(getRefreshInterval(), "Refresh Interval");
  Native::HostWindow* host = getHostWindow();
  // This is the interval the host window's timer really has, while "Refresh Interval" is worked
  // out from the parameter; they differ if the timer was not restarted after a change.
  const checked_value<unsigned int> timer = host ? host->getIdleInterval() : checked_value<unsigned int>();
  response.setUInt(timer.valid() ? timer.get() : 0u, "Idle Timer");
  response.setString(presetReadout_ ? presetReadout_->getText().CStr() : "", "Preset Readout");
  response.setUInt(presetsButton && presetsButton->isPressed() ? 1 : 0, "Presets Pressed");
  response.setUInt(presetGroup_ && presetGroup_->isPresetWindowVisible() ? 1 : 0, "Preset Manager");
  response.setUInt(optionsHost_ && optionsHost_->isVisible() ? 1 : 0, "Options Window");
  response.setUInt(options_ ? options_->getCurrentTab() : 0u, "Options Tab");
  response.setUInt(frame ? unsigned(frame->getSize().width) : 0u, "Frame Width");
  response.setUInt(frame ? unsigned(frame->getSize().height) : 0u, "Frame Height");
  response.setUInt(helpRequests_, "Help Requests");
  // The key is built from the window's name, as in "History PushButton Pressed". A button that
  // does not exist gets no entry, where most other keys fall back to 0 or an empty text.
  for (PushButton* b : {historyButton, optionsButton})
    if (b) response.setUInt(b->isPressed() ? 1 : 0, (b->getName() + String(" Pressed")).CStr());
  // A missing window is reported like a hidden one.
  const auto shownFlag = [&response](Window* w, const char* key) {
    response.setUInt(w && w->isVisible() ? 1 : 0, key);
  };
  shownFlag(monoButton, "Mono Shown");
  Controller::BoolParam* mono = monoButton ? monoButton->getParam() : nullptr;
  response.setUInt(mono && mono->get() ? 1 : 0, "Mono");
  shownFlag(ditherButton, "Dither Shown");
  response.setUInt(ditherButton && ditherButton->isEnabled() ? 1 : 0, "Dither Enabled");
  response.setUInt(ditherSettingsButton && ditherSettingsButton->isOn() ? 1 : 0, "Dither Settings On");
  Controller::EnumParam* current = global_ ? global_->GetEnumController(String("Currently Visible Panel")) : nullptr;
  // The index kept in the parameter; "Panel" above comes from the stack, and onVisiblePanelChanged
  // brings the two together.
  response.setUInt(current ? current->get() : 0xFFFFFFFFu, "Stored Panel");
}

}  // namespace UI
