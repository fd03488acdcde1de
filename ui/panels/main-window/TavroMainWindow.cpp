#include "ui/panels/main-window/TavroMainWindow.h"

#include <algorithm>
#include <utility>

#include "TsBase/Util/Random.h"
#include "Vodove/Hosting/PluginManager.h"
#include "app-frame/CommandManager.h"
#include "controller/AbsoluteLinkController.h"
#include "controller/ParamMemory.h"
#include "controller/PersistentParam.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/SerialChainController.h"
#include "dsp/chain/TavroDSPSet.h"
#include "dsp/chain/TavroPluginHost.h"
#include "dsp/chain/TavroPluginInstantiator.h"
#include "dsp/meters/LevelMeter.h"
#include "dsp/modules/TavroChainElement.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/panels/chain/FilterGraphView.h"
#include "ui/panels/equalizer/DynamicEQPanel.h"
#include "ui/panels/equalizer/EqualizerController.h"
#include "ui/panels/equalizer/EqualizerPanel.h"
#include "ui/panels/modules/BaseView.h"
#include "ui/panels/modules/CodecPreviewView.h"
#include "ui/panels/modules/DitherPanel.h"
#include "ui/panels/modules/DynamicsPanel.h"
#include "ui/panels/modules/ExciterPanel.h"
#include "ui/panels/modules/MaximizerPanel.h"
#include "ui/panels/modules/StereoImagerPanel.h"
#include "ui/panels/modules/VintageCompressorView.h"
#include "ui/panels/modules/VintageEQView.h"
#include "ui/panels/modules/VintageLimiterView.h"
#include "ui/panels/modules/VintageTapeView.h"
#include "ui/panels/modules/base/PanelBase.h"
#include "ui/panels/plugins/AddModulePanel.h"
#include "ui/panels/plugins/ElementPluginPanel.h"
#include "Vodove/PluginWindow/HostedPluginWindowController.h"
#include "ui/panels/dialogs/WindowState.h"
#include "ui/panels/plugins/PluginCommands.h"
#include "ui/views/meters/IOLevelMeter.h"
#include "ui/views/meters/IOPanel.h"
#include "ui/views/meters/multi-meter/MultiMeterView.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/WindowStack.h"
#include "ui/core/LayoutFile.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"
#include "ui/widgets/saffron/SaffronToolTip.h"

namespace UI {

namespace {

const char* const kCurrentPanel = "Currently Visible Panel";
const char* const kPreviousPanel = "Previous Visible Panel";
const char* const kGlobalBypass = "Global Bypass";
const char* const kGlobalAutoGain = "Global AutoGain Enable";
const char* const kEnableTooltips = "Global Enable Tooltips";
const char* const kDirtyFlag = "Global Dirty Flag";
const char* const kAutoGainEnable = "Auto Gain Enable";
const char* const kToolTip = "ToolTip";

// The process-wide name-to-panel map; the first name registered for an
// index answers the index-to-name lookup.
struct PanelMap {
  std::map<String, unsigned int> byName;
  std::map<unsigned int, String> byIndex;

  PanelMap() {
    static const std::pair<const char*, unsigned int> kRows[] = {
        {"Dynamics", 2},        {"Maximizer", 5},      {"Vintage Limiter", 6}, {"Equalizer", 0},
        {"Post Equalizer", 1},  {"Vintage EQ", 12},    {"Exciter", 3},         {"Stereo Imager", 4},
        {"Dither", 8},          {"Element Plugin", 7}, {"Spectrum", 0},        {"Add Module", 9},
        {"Dynamic EQ", 10},     {"Vintage Tape", 11},  {"Vintage Compressor", 13}, {"Codec Preview", 14}};
    for (const auto& row : kRows) {
      byName.emplace(String(row.first), row.second);
      byIndex.emplace(row.second, String(row.first));  // keeps the first name
    }
  }
};

const PanelMap& panelMap() {
  static const PanelMap map;
  return map;
}

// The options tab of each panel index (9 is decided by the caller).
unsigned int optionsTabOf(unsigned int panel) {
  switch (panel) {
    case 0:
    case 1:
      return 2;
    case 2:
      return 3;
    case 3:
      return 6;
    case 4:
      return 4;
    case 7:
      return 8;
    case 9:
      return 9;
    case 10:
      return 5;
    default:
      return 0;
  }
}

// The pages' order in the stack.
const unsigned int kStackOrder[] = {2, 5, 6, 1, 0, 12, 3, 4, 9, 7, 8, 10, 11, 14, 13};

// The member of that name inside the set's element of that name.
DSP::Element* memberOf(DSP::AutoDSPSet* set, const char* name) {
  if (!set) return nullptr;
  DSP::Element* outer = set->GetElementPointer(String(name));
  auto* composite = dynamic_cast<DSP::CompositeElement*>(outer);
  if (!composite) return outer;
  auto it = composite->GetChildren().find(String(name));
  return it == composite->GetChildren().end() ? nullptr : it->second.element.get();
}

}  // namespace

// The stack of a staged build: the window's own layout, read before the
// pages are made, keeps each page's element until its page is made.
class StagedPageStack : public WindowStack, public LayoutDeferredChildren {
 public:
  using WindowStack::WindowStack;
  void makeDeferredChildren() override { LayoutFile::readKeptChildren(getFrame(), this, *this); }
};

// ---- Construction ---------------------------------------------------------------------

TavroMainWindow::TavroMainWindow(Frame* frame, Window* parent, const String& name, DSP::AutoDSPSet* set,
                                 TavroPluginInstantiator* pluginInstantiator, HistoryWindow* history,
                                 Util::ConfigFile* preferences, PulseOverlayTimer* pulse, Tavro::UIState* state)
    : TavroMainWindow(frame, parent, name, set, pluginInstantiator, history, preferences, pulse, state, false) {}

TavroMainWindow::TavroMainWindow(Frame* frame, Window* parent, const String& name, DSP::AutoDSPSet* set,
                                 TavroPluginInstantiator* pluginInstantiator, HistoryWindow* history,
                                 Util::ConfigFile* preferences, PulseOverlayTimer* pulse, Tavro::UIState* state,
                                 bool staged)
    : Window(frame, parent, name),
      dspSet(set),
      windowState(state),
      instantiator(pluginInstantiator),
      historyWindow(history),
      configFile(preferences),
      pulseTimer(pulse) {
  beginConstruction(staged);
  if (staged) {
    // Out of sight and out of reach of input until the last step.
    hide();
    pagesByIndex.fill(nullptr);
    return;
  }
  createPages();
  completeConstruction();
  buildStage = kBuildStages;
}

bool TavroMainWindow::buildStep() {
  if (buildStage >= kBuildStages) return false;
  const unsigned int stage = buildStage++;
  if (stage == 0) {
    // The pages come later: what waits for them is done in the last step.
    completeConstruction();
    return true;
  }
  {
    // Setting up, as applyModuleLayouts is, not a change of the session.
    DirtyFlagPause pause(*this);
    if (stage == 1) {
      loadLayout();
    } else if (stage < 2 + kPanelCount) {
      makePage(stage - 2);
      placeStagedPage(stage - 2);
    } else {
      finishStagedPages();
    }
  }
  if (buildStage < kBuildStages) return true;
  applyModuleLayouts();
  show();
  return false;
}

void TavroMainWindow::placeStagedPage(unsigned int step) {
  static const unsigned int kMadeIndex[kPanelCount] = {2, 5, 0, 12, 10, 1, 3, 4, 6, 13, 7, 9, 8, 11, 14};
  Window* page = pagesByIndex[kMadeIndex[step]];
  auto* stack = dynamic_cast<StagedPageStack*>(panelStack);
  if (!page || !stack) return;
  panelStack->addWindow(page, kMadeIndex[step]);
  LayoutFile::readKeptChild(getFrame(), stack, *stack, page->getName());
}

void TavroMainWindow::finishStagedPages() {
  // The stack's pages in the order the one-go construction adds them.
  for (unsigned int index : kStackOrder)
    if (pagesByIndex[index]) pagesByIndex[index]->raise(nullptr);
  if (auto* stack = dynamic_cast<StagedPageStack*>(panelStack)) LayoutFile::readKeptChildren(getFrame(), stack, *stack);
  if (addModulePanel)
    addModulePanel->moduleAdded.connect(this, [this](const String& element) { onModuleAdded(element); });
  updateDitherDCFilterAvailability();
}

void TavroMainWindow::beginConstruction(bool staged) {
  Frame* frame = getFrame();
  hasPluginManager = instantiator && instantiator->GetPluginManager();

  chainController = dspSet ? dspSet->GetSerialChainController() : nullptr;
  if (staged)
    panelStack = new StagedPageStack(frame, this, String("Panel Window Stack"));
  else
    panelStack = new WindowStack(frame, this, String("Panel Window Stack"));

  equalizerController.reset(new Panel::EqualizerController(dspSet, String("Equalizer"), String("EQ")));
  postEqualizerController.reset(new Panel::EqualizerController(dspSet, String("Post Equalizer"), String("POST EQ")));
  random.reset(new Util::Random());

  globalElement = dspSet ? dspSet->GetElementPointer(String("Global")) : nullptr;
  if (Command::CommandManager* commands = getCanvas() ? getCanvas()->getCommandManager() : nullptr) {
    commands->connectCommand(String(kDirtyFlagCommand), String("Update Global Dirty Flag"), this, [this]() {
      Command::CommandManager* manager = getCanvas()->getCommandManager();
      if (manager->isCommandEnabled(String(kDirtyFlagCommand))) updateGlobalDirtyFlag();
      return true;
    });
    commands->setCommandEnabled(String(kDirtyFlagCommand), false);
  }
}

void TavroMainWindow::completeConstruction() {
  Frame* frame = getFrame();
  autoGainMemory.reset(new Controller::BoolParamMemory(true));
  autoGainParam.reset(new Controller::PersistentBoolParam(false));
  Controller::BoolParam* globalAutoGain = globalBool(kGlobalAutoGain);
  updateAutoGainLink(globalAutoGain ? globalAutoGain->get() : false);
  if (globalAutoGain) globalAutoGain->valueChanged.connect(this, [this](const bool&) { markDirty(); });

  addPagesToStack();
  panelStack->currentWindowChanged.connect(this, [this](Window* page) {
    currentPanel = page;
    visiblePanelChanged();
  });

  ioPanel = new IOPanel(
      frame, this, String(), [this]() { executeOptions(7); }, configFile,
      [this]() {
        DSP::Element* gain = memberOf(dspSet, "Gain Input");
        return gain ? static_cast<int>(gain->GetChannelConfig()) : 0;
      }());
  ioPanel->raise(nullptr);
  ioPanel->zoomChanged.connect(this, [this]() { markDirty(); });
  ioPanel->midSideChanged.connect(this, [this]() { markDirty(); });
  ioPanel->meterCommand.connect(this, [this](const unsigned int& kind, const unsigned int& stream,
                                             const unsigned int& channel, const bool& flag) {
    onMeterResetRequested(kind, stream, channel, flag);
  });
  ioPanel->changeDescription.connect(this, [this](const String& text) { getUndoStepSignal()(text); });
  bindIOMeters();

  repairVisiblePanelAtStart();

  createLane();

  connectChain();

  if (addModulePanel)
    addModulePanel->moduleAdded.connect(this, [this](const String& element) { onModuleAdded(element); });
  if (Controller::EnumParam* current = globalEnum(kCurrentPanel))
    current->valueChanged.connect(this, [this](const unsigned int&) { onVisiblePanelParamChanged(); });

  createGlobalControls();

  setDynamicLayout(LayoutOwnFile);
  setLayoutName(String("Layout_TavroMainWindow"));

  createToolTip();
  registerKeyboardCommands();
  if (instantiator) instantiator->PluginChanged().connect(this, [this]() { markDirty(); });

  if (Command::CommandManager* commands = getCanvas() ? getCanvas()->getCommandManager() : nullptr)
    commands->setCommandEnabled(String(kDirtyFlagCommand), true);
}

void TavroMainWindow::createPages() {
  pagesByIndex.fill(nullptr);
  for (unsigned int step = 0; step < kPanelCount; ++step) makePage(step);
}

void TavroMainWindow::makePage(unsigned int step) {
  Frame* frame = getFrame();
  auto panel = [this](unsigned int index, Panel::Base* page) {
    pagesByIndex[index] = page;
    registerPanel(page);
  };
  switch (step) {
    case 0:
      panel(2, new Panel::Dynamics(frame, this, dspSet, historyWindow, pulseTimer, configFile, 2));
      break;
    case 1:
      panel(5, new Panel::Limiter(frame, this, dspSet, historyWindow, pulseTimer, configFile, 5));
      break;
    case 2:
    case 5: {
      auto* suiteSet = dynamic_cast<DSP::TavroDSPSet*>(dspSet);
      Controller::MatchingEQController* matching = suiteSet ? suiteSet->matchingEQController.get() : nullptr;
      const unsigned int index = step == 2 ? 0u : 1u;
      Panel::EqualizerController* controller = index == 0 ? equalizerController.get() : postEqualizerController.get();
      panel(index, new Panel::Equalizer(frame, this, dspSet, controller, historyWindow, pulseTimer, configFile, index,
                                        matching));
      break;
    }
    case 3:
      pagesByIndex[12] = new View::VintageEQView(frame, this, String("VintageEQ"), dspSet);
      break;
    case 4:
      panel(10, new Panel::DynamicEQ(frame, this, dspSet, historyWindow, pulseTimer, configFile, 10));
      break;
    case 6:
      panel(3, new Panel::Exciter(frame, this, dspSet, historyWindow, pulseTimer, configFile, 4, 3));
      break;
    case 7:
      panel(4, new Panel::StereoImager(frame, this, dspSet, historyWindow, pulseTimer, configFile, 4));
      break;
    case 8:
      pagesByIndex[6] = new View::VintageLimiterView(frame, this, String("VintageLimiter"), dspSet);
      break;
    case 9:
      pagesByIndex[13] = new View::VintageCompressorView(frame, this, String("VintageCompressor"), dspSet);
      break;
    case 10:
      pagesByIndex[7] = new Panel::ElementPlugin(frame, this, historyWindow, pulseTimer, configFile, 7);
      break;
    case 11: {
      Vodove::PluginManager* manager = instantiator ? instantiator->GetPluginManager() : nullptr;
      addModulePanel = new Panel::AddModule(frame, this, dspSet, chainController, manager, historyWindow, pulseTimer,
                                            configFile, 9);
      // Named as the lane names its modules' steps.
      addModulePanel->setUndoPrefixFunction([](const String& element) {
        const checked_value<unsigned int> index = getPanelIndex(element);
        return index.valid() ? Panel::getModuleShortName(index.get()) : String();
      });
      pagesByIndex[9] = addModulePanel;
      break;
    }
    case 12:
      ditherPanel = new Panel::DitherPanel(frame, this, dspSet, historyWindow, pulseTimer, configFile, 8);
      panel(8, ditherPanel);
      break;
    case 13:
      pagesByIndex[11] = new View::VintageTapeView(frame, this, String("VintageTape"), dspSet);
      break;
    case 14:
      pagesByIndex[14] = new View::CodecPreviewView(frame, this, String("CodecPreview"), dspSet);
      break;
    default:
      break;
  }
}

void TavroMainWindow::createLane() {
  lane = new FilterGraphView(
      getFrame(), this, String("Filter Graph"), String("Signal Chain"), chainController, dspSet,
      [](String element) { return Panel::getModuleShortName(getPanelIndex(element).value_or(0u)); }, false, false);
  {
    const checked_value<unsigned int> current = currentVisiblePanel();
    const checked_value<String> selected = current.valid() ? getPanelName(current.get()) : checked_value<String>();
    if (selected.valid()) lane->selectElement(selected.get());
  }
  lane->elementSelected.connect(this, [this](const String& element) { onLaneSelection(element); });
  lane->elementClicked.connect(this, [this](const String& element) { onLaneClick(element); });
  lane->elementDoubleClicked.connect(this, [this](const String& element) { onLaneDoubleClick(element); });
  lane->windowSignal.connect(this, [this](Window* window) { laneWindowSignal(window); });
}

void TavroMainWindow::addPagesToStack() {
  for (unsigned int index : kStackOrder) panelStack->addWindow(pagesByIndex[index], index);
}

void TavroMainWindow::repairVisiblePanelAtStart() {
  Controller::EnumParam* current = globalEnum(kCurrentPanel);
  if (!current || !chainController) return;
  const std::vector<String> chain = chainController->getOrderedElements(DSP::kUIThread);
  if (chain.empty()) return;
  const checked_value<String> shown = getPanelName(current->get());
  if (shown.valid() && std::find(chain.begin(), chain.end(), shown.get()) != chain.end()) return;
  setInOneChange(current, getPanelIndex(chain.front()).value_or(kAddModulePanel));
}

void TavroMainWindow::connectChain() {
  if (!chainController) return;
  chainController->elementsRemoved.connect(this, [this]() { onChainChanged(); });
  chainController->elementAdded.connect(this, [this](const String& element) { onElementAdded(element); });
  for (const String& element : chainController->getOrderedElements(DSP::kUIThread)) onElementAdded(element);
  chainController->orderChanged.connect(this, [this]() { updateDitherDCFilterAvailability(); });
  updateDitherDCFilterAvailability();
}

void TavroMainWindow::createGlobalControls() {
  Frame* frame = getFrame();
  auto factoryMade = [](Window* w) { w->setDynamicLayout(LayoutFactoryMade); };
  auto toolTip = [](Window* w, const String& text) { w->setProperty<String>(kToolTip, text); };

  new Bitmap(frame, this, String("Bypass Frame"), LayoutCodeMade);
  new Bitmap(frame, this, String("Channel Ops Frame"), LayoutCodeMade);

  presetReadout = TavroPushButton::create(frame, this, String("Preset Readout Frame"));
  presetReadout->setMode(Button::MODE_TOGGLEONMOUSEPRESS);

  Controller::BoolParam* bypass = globalBool(kGlobalBypass);
  bypassButton = new SaffronProperOnOffButton(frame, this, String("Bypass Button"), String("Bypass"), bypass);
  toolTip(bypassButton, String("Bypasses all processing"));
  factoryMade(bypassButton);

  ditherCodecPreviewContainer = new Window(frame, this, String("Dither Codec Preview Container"));
  new Bitmap(frame, ditherCodecPreviewContainer, String("Codec Dither Frame"), LayoutCodeMade);
  ditherBypassButton = new TavroOnOffButton(frame, ditherCodecPreviewContainer, String("Dither Bypass Button"),
                                            static_cast<Controller::BoolParam*>(nullptr),
                                            ONOFF_BUTTON::BUTTON_OPTION_NONE, true);
  ditherBypassButton->setProperty<bool>("Inverted", true);
  ditherBypassButton->setProperty<bool>("Draw Color Overlay", false);
  factoryMade(ditherBypassButton);
  codecPreviewBypassButton =
      new TavroOnOffButton(frame, ditherCodecPreviewContainer, String("Codec Preview Bypass Button"),
                           static_cast<Controller::BoolParam*>(nullptr), ONOFF_BUTTON::BUTTON_OPTION_NONE, true);
  auto followBypass = [this](bool bypassed) {
    ditherBypassButton->setEnabled(!bypassed);
    codecPreviewBypassButton->setEnabled(!bypassed);
  };
  if (bypass) {
    followBypass(bypass->get());
    bypass->valueChanged.connect(this, [followBypass](const bool& on) { followBypass(on); });
  }

  monoButton = new SaffronProperOnOffButton(frame, this, String("Mono Button"),
                                            static_cast<Controller::BoolParam*>(nullptr));
  factoryMade(monoButton);
  lrSwapButton = new SaffronProperOnOffButton(frame, this, String("L/R Swap Button"),
                                              static_cast<Controller::BoolParam*>(nullptr));
  factoryMade(lrSwapButton);

  optionsButton = TavroPushButton::create(frame, this, String("Options PushButton"));
  toolTip(optionsButton, String("Opens the Tavro %1 Settings window").Arg(7));
  optionsButton->setMode(Button::MODE_TOGGLEONMOUSEPRESS);
  factoryMade(optionsButton);
  optionsButton->clicked.connect(this, [this]() { launchOptionsDialog(currentVisiblePanel().value_or(0u)); });

  presetsButton = TavroPushButton::create(frame, this, String("Presets PushButton"));
  toolTip(presetsButton, String("Opens Preset Manager"));
  presetsButton->setMode(Button::MODE_TOGGLEONMOUSEPRESS);
  factoryMade(presetsButton);
  presetReadout->clicked.connect(this, [this]() {
    presetsButton->setPressed(presetReadout->isPressed());
    presetsClicked();
  });
  presetsButton->clicked.connect(this, [this]() {
    presetReadout->setPressed(presetsButton->isPressed());
    presetsClicked();
  });

  leftArrowButton = TavroPushButton::create(frame, this, String("Left Arrow PushButton"));
  toolTip(leftArrowButton, String("Loads the previous preset"));
  factoryMade(leftArrowButton);
  leftArrowButton->clicked.connect(this, [this]() { previousPresetClicked(); });

  rightArrowButton = TavroPushButton::create(frame, this, String("Right Arrow PushButton"));
  toolTip(rightArrowButton, String("Loads the next preset"));
  factoryMade(rightArrowButton);
  rightArrowButton->clicked.connect(this, [this]() { nextPresetClicked(); });

  historyButton = TavroPushButton::create(frame, this, String("History PushButton"));
  toolTip(historyButton, String("Opens undo history and compare window"));
  historyButton->setMode(Button::MODE_TOGGLEONMOUSEPRESS);
  factoryMade(historyButton);
  historyButton->clicked.connect(this, [this]() { historyClicked(); });

  helpButton = TavroPushButton::create(frame, this, String("Help PushButton"));
  toolTip(helpButton, String("Opens Tavro %1 Help Documentation").Arg(7));
  factoryMade(helpButton);
  helpButton->clicked.connect(this, [this]() { helpClicked(); });

  undoButton = TavroPushButton::create(frame, this, String("Undo PushButton"));
  toolTip(undoButton, String("Undoes the last action"));
  factoryMade(undoButton);
  undoButton->clicked.connect(this, [this]() { undoClicked(); });

  const unsigned int current = currentVisiblePanel().value_or(0u);
  ditherPanelButton = TavroPushButton::create(frame, ditherCodecPreviewContainer, String("Dither Panel PushButton"));
  ditherPanelButton->setMode(Button::MODE_TOGGLEONMOUSEPRESS);
  factoryMade(ditherPanelButton);
  ditherPanelButton->clicked.connect(this, [this]() { onPanelButtonClicked(kDitherPanel, ditherPanelButton); });
  ditherPanelButton->setPressed(current == kDitherPanel);

  codecPreviewButton =
      TavroPushButton::create(frame, ditherCodecPreviewContainer, String("Codec Preview PushButton"));
  codecPreviewButton->setMode(Button::MODE_TOGGLEONMOUSEPRESS);
  codecPreviewButton->clicked.connect(this,
                                      [this]() { onPanelButtonClicked(kCodecPreviewPanel, codecPreviewButton); });
  codecPreviewButton->setPressed(current == kCodecPreviewPanel);

  autoGainButton = new SaffronProperOnOffButton(frame, this, String("AutoGain Button"),
                                                static_cast<Controller::BoolParam*>(nullptr));
  autoGainButton->setParam(autoGainParam.get());
  factoryMade(autoGainButton);

  // The global switches change the sound: each click names its step
  // ("Mono: On"), as the keyboard commands' toggles do.
  const std::pair<Window*, String> switches[] = {
      {bypassButton, String("Global Bypass")},
      {autoGainButton, String("Auto Gain")},
      {monoButton, String("Mono")},
      {lrSwapButton, String("L/R Swap")},
      {ditherBypassButton, Panel::getModuleShortName(kDitherPanel) + String(" Bypass")},
      {codecPreviewBypassButton, Panel::getModuleShortName(kCodecPreviewPanel) + String(" Bypass")}};
  for (const auto& s : switches)
    if (s.first) s.first->setProperty<String>("UndoPrefix", s.second);
}

void TavroMainWindow::createToolTip() {
  Canvas* canvas = getCanvas();
  if (!canvas) return;
  toolTip.reset();
  toolTip.reset(new SaffronToolTip(canvas->getToolTipFrame()));
  toolTip->wrap = true;
  toolTip->maxWidth = 400;
  canvas->setToolTipWindow(toolTip.get());
  if (Controller::BoolParam* enabled = globalBool(kEnableTooltips)) {
    enabled->valueChanged.connect(this, [this](const bool& on) { installToolTip(on); });
    installToolTip(enabled->get());
  }
}

void TavroMainWindow::installToolTip(bool enabled) {
  if (retired) return;
  if (Canvas* canvas = getCanvas()) canvas->setToolTipWindow(enabled ? toolTip.get() : nullptr);
}

// ---- Tear-down --------------------------------------------------------------------------

TavroMainWindow::~TavroMainWindow() {
  // A retired window gave its commands up already; they may be another's now.
  if (!retired) releaseCommands();
  random.reset();
  hostedPluginWindows.clear();
  if (Canvas* canvas = getCanvas())
    if (canvas->getToolTipWindow() == toolTip.get()) canvas->setToolTipWindow(nullptr);
  toolTip.reset();
  // Pages of a staged build not yet in the stack go as the stack's do,
  // while the controllers they use still stand.
  for (Window*& page : pagesByIndex)
    if (page && page->getParent() != panelStack) {
      delete page;
      page = nullptr;
    }
  // The pages go with the stack; nothing may reach them afterwards.
  currentPanel = nullptr;
  addModulePanel = nullptr;
  ditherPanel = nullptr;
  pagesByIndex.fill(nullptr);
  delete panelStack;
  panelStack = nullptr;
  postEqualizerController.reset();
  equalizerController.reset();
  autoGainLink.reset();
  autoGainParam.reset();
  autoGainMemory.reset();
}

void TavroMainWindow::releaseCommands() {
  if (Command::CommandManager* commands = getCanvas() ? getCanvas()->getCommandManager() : nullptr) {
    commands->unregisterCommand(String(kDirtyFlagCommand));
    for (const String& id : keyboardCommandIds()) commands->unregisterCommand(id);
  }
}

void TavroMainWindow::retire() {
  if (retired) return;
  hide();
  releaseCommands();
  retired = true;
  if (Canvas* canvas = getCanvas())
    if (canvas->getToolTipWindow() == toolTip.get()) canvas->setToolTipWindow(nullptr);
  closeEditorsKeepingRecords();
  if (autoGainParam) autoGainParam->setTarget(nullptr);
  autoGainLink.reset();
  // The chain controller goes with the set's configuration.
  delete lane;
  lane = nullptr;
  if (addModulePanel) {
    pagesByIndex[kAddModulePanel] = nullptr;
    delete addModulePanel;
    addModulePanel = nullptr;
  }
  chainController = nullptr;
}

bool TavroMainWindow::deleteNextPage() {
  for (Window*& slot : pagesByIndex) {
    if (!slot) continue;
    // The dynamics page's meter view is a large part of it: a step of its
    // own, taken first, as the page's destructor takes it first.
    if (auto* dynamics = dynamic_cast<Panel::Dynamics*>(slot); dynamics && dynamics->multiMeterView) {
      delete dynamics->multiMeterView;
      dynamics->multiMeterView = nullptr;
      return true;
    }
    Window* page = slot;
    slot = nullptr;
    if (page == ditherPanel) ditherPanel = nullptr;
    if (page == addModulePanel) addModulePanel = nullptr;
    currentPanel = nullptr;
    delete page;
    return true;
  }
  return false;
}

// ---- Layout -------------------------------------------------------------------------------

void TavroMainWindow::OnLayoutLoaded() {
  layoutLoaded = true;
  if (Window* global = findChild(String("Global Frame"))) global->lower(nullptr);
  SaffronProperOnOffButton* const buttons[2] = {monoButton, lrSwapButton};
  for (size_t i = 0; i < 2; ++i) {
    Controller::BoolParam* param = buttons[i] ? buttons[i]->getParam() : nullptr;
    if (param)
      channelOpsDirty[i] = param->valueChanged.connect(this, [this](const bool&) { markDirty(); });
    else
      channelOpsDirty[i].disconnect();
  }
}

void TavroMainWindow::onPaletteChanged() {
  if (!bypassButton) return;
  // Red at alpha 230 (on) and 51 (off), over the button's palette colours.
  bypassButton->setFillColors(0xE6FF0000u, 0x33FF0000u);
  bypassButton->invalidate();
  bypassButton->setOutlineColors(0xE6FF0000u, 0x33FF0000u);
  bypassButton->invalidate();
}

void TavroMainWindow::applyModuleLayouts() {
  // Loading layouts binds controls to their parameters; that is set-up, not
  // a change of the session.
  DirtyFlagPause pause(*this);
  // The logo and the pages' places come from the window's own layout.
  if (!layoutLoaded) loadLayout();
  loadAddModuleLayout();
  if (codecPreviewButton) codecPreviewButton->show();
  if (codecPreviewBypassButton) codecPreviewBypassButton->show();
  if (ditherCodecPreviewContainer) {
    // Its own layout gives the container's size; its place is this window's
    // layout's (the own layout's origin would put it over the bypass).
    const Rect place = ditherCodecPreviewContainer->getRect();
    ditherCodecPreviewContainer->setLayoutName(String("Layout_DitherCodecPreview_Advanced"));
    ditherCodecPreviewContainer->loadLayout();
    ditherCodecPreviewContainer->setBounds(place.left, place.top, ditherCodecPreviewContainer->getWidth(),
                                           ditherCodecPreviewContainer->getHeight());
  }
  if (auto* logo = dynamic_cast<Bitmap*>(findChild(String("Tavro Logo"))))
    if (logo->findProperty(String("Image"))) logo->setProperty<String>("Image", String("UI/png/tavro7logo.png"));
  const checked_value<unsigned int> current = currentVisiblePanel();
  if (current.valid()) showPanel(current.get());
}

void TavroMainWindow::loadAddModuleLayout() {
  if (!addModulePanel) return;
  deleteLayoutChildren(addModulePanel);
  String layout("Layout_AddModule_Panel_Advanced");
  if (!hasPluginManager) layout = layout + String("_NoPlugins");
  addModulePanel->setLayoutName(layout);
  addModulePanel->loadLayout();
}

TavroMainWindow::DirtyFlagPause::DirtyFlagPause(TavroMainWindow& window)
    : commands(window.getCanvas() ? window.getCanvas()->getCommandManager() : nullptr) {
  if (!commands) return;
  wasEnabled = commands->isCommandEnabled(String(kDirtyFlagCommand));
  commands->setCommandEnabled(String(kDirtyFlagCommand), false);
}

TavroMainWindow::DirtyFlagPause::~DirtyFlagPause() {
  if (commands) commands->setCommandEnabled(String(kDirtyFlagCommand), wasEnabled);
}

void TavroMainWindow::deleteLayoutChildren(Window* parent) {
  std::vector<Window*> made;
  for (Window* child : parent->getChildren())
    if (child->isCreatedByFactory()) made.push_back(child);
  for (Window* child : made) delete child;
}

// ---- Name-to-panel map --------------------------------------------------------------------

checked_value<unsigned int> TavroMainWindow::getPanelIndex(const String& name) {
  const auto& map = panelMap().byName;
  auto it = map.find(name);
  return it == map.end() ? checked_value<unsigned int>() : checked_value<unsigned int>(it->second);
}

checked_value<String> TavroMainWindow::getPanelName(unsigned int index) {
  const auto& map = panelMap().byIndex;
  auto it = map.find(index);
  return it == map.end() ? checked_value<String>() : checked_value<String>(it->second);
}

// ---- Panels -------------------------------------------------------------------------------

void TavroMainWindow::showPanel(unsigned int index) {
  if (panelStack) panelStack->setCurrentIndex(index);
}

void TavroMainWindow::setVisiblePanel(unsigned int index) {
  Controller::EnumParam* current = globalEnum(kCurrentPanel);
  const unsigned int c = current ? current->get() : 0u;
  if (c != kDitherPanel && c != kCodecPreviewPanel) setInOneChange(globalEnum(kPreviousPanel), c);
  showPanel(index);
  setInOneChange(current, index);
}

Window* TavroMainWindow::getPanel(unsigned int index) const {
  return panelStack ? panelStack->findWindow(index) : nullptr;
}

Rect TavroMainWindow::getPanelStackRect() const { return panelStack ? panelStack->getRect() : Rect(0, -1, 0, -1); }

void TavroMainWindow::onVisiblePanelParamChanged() {
  if (retired) return;
  const unsigned int v = currentVisiblePanel().value_or(0u);
  const checked_value<String> name = getPanelName(v);
  if (name.valid()) {
    showPanel(v);
    if (lane) {
      lane->selectElement(name.get());
      lane->invalidate();
    }
  }
  if (ditherPanelButton) ditherPanelButton->setPressed(v == kDitherPanel);
  if (codecPreviewButton) codecPreviewButton->setPressed(v == kCodecPreviewPanel);
  markDirty();
}

void TavroMainWindow::onLaneSelection(const String& element) {
  const checked_value<unsigned int> index = getPanelIndex(element);
  if (!index.valid()) {
    // A hosted plug-in's box shows the hosted plug-in page (its editor has a
    // window of its own), not the page that was there, such as the add-module
    // list.
    const std::shared_ptr<DSP::Element> chosen = dspSet ? dspSet->GetElement(element) : nullptr;
    auto* composite = dynamic_cast<DSP::CompositeElement*>(chosen.get());
    if (composite && composite->IsPluginElement()) showPanel(kElementPluginPanel);
    return;
  }
  showPanel(index.get());
  setInOneChange(globalEnum(kCurrentPanel), index.get());
}

void TavroMainWindow::onModuleAdded(const String& element) {
  auto editor = hostedPluginWindows.find(element);
  if (editor != hostedPluginWindows.end() && editor->second) {
    // A plug-in the user added shows its editor.
    editor->second->show();
    if (lane) lane->invalidate();
    return;
  }
  const checked_value<unsigned int> index = getPanelIndex(element);
  if (!index.valid()) return;
  showPanel(index.get());
  if (lane) {
    lane->selectElement(element);
    lane->invalidate();
  }
  setInOneChange(globalEnum(kCurrentPanel), index.get());
}

void TavroMainWindow::onPanelButtonClicked(unsigned int panel, TavroPushButton* button) {
  if (button->isPressed()) {
    setVisiblePanel(panel);
    return;
  }
  Controller::EnumParam* previous = globalEnum(kPreviousPanel);
  setVisiblePanel(previous ? previous->get() : 0u);
}

// ---- Hosted plug-in editors ---------------------------------------------------------------

void TavroMainWindow::closeEditorsKeepingRecords() {
  // A controller takes its window's record with it; the elements made again
  // in place of these (a new rate, a rebuilt window) find each record as open
  // as its window was, so that only an editor that stood open opens again.
  std::vector<Tavro::UIState::WindowState> records;
  for (auto& entry : hostedPluginWindows) {
    if (!entry.second) continue;
    if (windowState)
      if (const Tavro::UIState::WindowState* record = windowState->findWindowState(entry.second->getWindowName())) {
        records.push_back(*record);
        records.back().visible = entry.second->isOpen();
      }
    entry.second->close();
  }
  hostedPluginWindows.clear();
  for (const Tavro::UIState::WindowState& record : records)
    if (!windowState->findWindowState(record.name)) windowState->addWindowState(record);
}

void TavroMainWindow::onLaneClick(const String& element) {
  auto it = hostedPluginWindows.find(element);
  if (it == hostedPluginWindows.end() || !it->second) return;
  if (it->second->isOpen()) {
    // The open editor comes to the front; no second one opens.
    it->second->show();
    openedBySelection = false;
    return;
  }
  it->second->show();
  openedBySelection = true;
}

void TavroMainWindow::recordPendingEditorSteps() {
  // A step may reach the chain and the map; the controllers are held meanwhile.
  std::vector<std::shared_ptr<HostedPluginWindowController>> editors;
  for (const auto& entry : hostedPluginWindows)
    if (entry.second) editors.push_back(entry.second);
  for (const auto& editor : editors) editor->recordPendingStep();
}

void TavroMainWindow::onLaneDoubleClick(const String& element) {
  auto it = hostedPluginWindows.find(element);
  if (it == hostedPluginWindows.end() || !it->second || openedBySelection) return;
  if (it->second->isOpen())
    it->second->close();
  else
    it->second->show();
}

// ---- Chain reactions ------------------------------------------------------------------------

void TavroMainWindow::onElementAdded(const String& name) {
  updateAutoGainLink(autoGainParam ? autoGainParam->get() : false);
  if (!dspSet) return;
  std::shared_ptr<DSP::Element> element = dspSet->GetElement(name);
  if (!element || getPanelIndex(name).valid()) return;
  auto* composite = dynamic_cast<DSP::CompositeElement*>(element.get());
  if (!composite) return;
  // A hosted plug-in's composite holds its host under its own name.
  auto member = composite->GetChildren().find(name);
  if (member == composite->GetChildren().end()) return;
  auto* host = dynamic_cast<Tavro::TavroPluginHost*>(member->second.element.get());
  if (!host || !host->HasPluginInstance()) return;
  // An element that comes with a state (a track, a project, a new rate) opens
  // its editor only as that state has it; the user's own addition opens it
  // once the add is done (onModuleAdded).
  const String windowName = HostedPluginWindowController::windowNameFor(host);
  if (windowState && !windowState->findWindowState(windowName)) {
    Tavro::UIState::WindowState closed;
    closed.name = windowName;
    closed.visible = false;
    windowState->addWindowState(closed);
  }
  auto controller = std::make_shared<HostedPluginWindowController>(host, getCanvas(), windowState);
  // A control moved in the plug-in's editor is a step of the history, as a
  // module page's are.
  controller->undoStep.connect(this, [this](String text) { getUndoStepSignal()(text); });
  hostedPluginWindows[name] = controller;
  host->GetDestroyedSignal().connect(this, [this, name]() { hostedPluginWindows.erase(name); });
}

void TavroMainWindow::onChainChanged() {
  if (!chainController) return;
  const std::vector<String> chain = chainController->getOrderedElements(DSP::kUIThread);
  const bool autoGain = autoGainParam ? autoGainParam->get() : false;
  auto inChain = [&chain](const String& name) { return std::find(chain.begin(), chain.end(), name) != chain.end(); };

  std::vector<String> gone;
  for (const auto& entry : hostedPluginWindows)
    if (!inChain(entry.first)) gone.push_back(entry.first);
  for (const String& name : gone) {
    auto it = hostedPluginWindows.find(name);
    if (it == hostedPluginWindows.end()) continue;
    std::shared_ptr<HostedPluginWindowController> controller = it->second;
    if (controller) controller->close();
    hostedPluginWindows.erase(name);
    if (lane) lane->removeElementBox(name);
    // The link may hold the element's parameter: let the param keep its value alone.
    if (autoGainParam) autoGainParam->setTarget(nullptr);
    autoGainLink.reset();
    if (dspSet) dspSet->ForgetElement(DSP::kUIThread, name);
  }
  updateAutoGainLink(autoGain);

  const checked_value<unsigned int> shown = panelStack ? panelStack->getCurrentIndex() : checked_value<unsigned int>();
  if (shown.valid()) {
    if (shown.get() == kAddModulePanel) return;
    const checked_value<String> name = getPanelName(shown.get());
    if (name.valid() && inChain(name.get())) return;
  }
  for (const String& name : chain) {
    const checked_value<unsigned int> index = getPanelIndex(name);
    if (!index.valid()) continue;
    showPanel(index.get());
    if (lane) lane->selectElement(name);
    setInOneChange(globalEnum(kCurrentPanel), index.get());
    return;
  }
  showPanel(kAddModulePanel);
  setInOneChange(globalEnum(kCurrentPanel), kAddModulePanel);
  if (lane) lane->selectElement(String(FilterGraphView::kAddModuleName));
}

void TavroMainWindow::updateDitherDCFilterAvailability() {
  if (!ditherPanel || !chainController) return;
  const std::vector<String> chain = chainController->getOrderedElements(DSP::kUIThread);
  const bool available = std::any_of(chain.begin(), chain.end(), [](const String& name) {
    return name == String("Maximizer") || name == String("Vintage Limiter");
  });
  ditherPanel->setDCOffsetFilterAvailable(available);
}

// ---- Auto-gain link -------------------------------------------------------------------------

std::vector<Controller::BoolParam*> TavroMainWindow::autoGainControllers() const {
  std::vector<Controller::BoolParam*> out;
  if (Controller::BoolParam* global = globalBool(kGlobalAutoGain)) out.push_back(global);
  if (!dspSet) return out;
  for (const auto& entry : dspSet->GetChainElements()) {  // byte-wise order of names
    DSP::Element* element = entry.second.get();
    if (!dynamic_cast<DSP::CompositeElement*>(element) && !dynamic_cast<DSP::TavroChainElement*>(element)) continue;
    if (Controller::BoolParam* param = element->GetBoolController(String(kAutoGainEnable))) out.push_back(param);
  }
  for (const char* gain : {"Gain Input", "Gain Output"}) {
    DSP::Element* element = dspSet->GetElementPointer(String(gain));
    if (Controller::BoolParam* param = element ? element->GetBoolController(String(kAutoGainEnable)) : nullptr)
      out.push_back(param);
  }
  return out;
}

void TavroMainWindow::updateAutoGainLink(bool value) {
  if (!autoGainParam || !autoGainMemory) return;
  const std::vector<Controller::BoolParam*> targets = autoGainControllers();
  for (size_t i = 1; i < targets.size(); ++i) setInOneChange(targets[i], value);
  autoGainParam->setTarget(nullptr);
  autoGainLink.reset(new Controller::AbsoluteLinkController<Controller::BoolParam>(
      targets.data(), static_cast<unsigned int>(targets.size()), autoGainMemory.get()));
  autoGainParam->setTarget(autoGainLink->getLinkedParam(0));
}

Controller::BoolParam* TavroMainWindow::autoGainLinkedParam() const {
  return autoGainLink ? autoGainLink->getLinkedParam(0) : nullptr;
}

// ---- Panels' signals and the options dialog ---------------------------------------------------

void TavroMainWindow::registerPanel(Window* page) {
  if (auto* panel = dynamic_cast<Panel::Base*>(page)) {
    panel->optionsRequested.connect(this, [this](const unsigned int& tab) { executeOptions(tab); });
    panel->focusChainChanged.connect(this, [this]() { focusChainChanged(); });
  } else if (auto* view = dynamic_cast<View::BaseView*>(page)) {
    view->optionsRequested.connect(this, [this](const unsigned int& tab) { executeOptions(tab); });
    view->focusChainChanged.connect(this, [this]() { focusChainChanged(); });
  }
}

void TavroMainWindow::executeOptions(unsigned int tab) {
  if (Canvas* canvas = getCanvas()) canvas->executeCommand(Command::LaunchOptionsCommand(this, tab));
}

void TavroMainWindow::launchOptionsDialog(unsigned int panel) {
  unsigned int tab = optionsTabOf(panel);
  if (panel == kAddModulePanel && !hasPluginManager) tab = 0;
  executeOptions(tab);
}

void TavroMainWindow::appendFocusOrder(std::vector<Window*>& order) {
  if (auto* panel = dynamic_cast<Panel::StudioPanelBase*>(currentPanel))
    panel->appendFocusChain(order);
  else if (auto* view = dynamic_cast<View::BaseView*>(currentPanel))
    view->appendFocusChain(order);
  for (Window* control : std::initializer_list<Window*>{
           presetsButton, leftArrowButton, rightArrowButton, undoButton, historyButton, optionsButton, helpButton,
           bypassButton, autoGainButton, monoButton, lrSwapButton, codecPreviewButton, codecPreviewBypassButton,
           ditherBypassButton, ditherPanelButton})
    if (control) order.push_back(control);
}

void TavroMainWindow::setPresetButtonsPressed(bool pressed) {
  if (presetsButton) presetsButton->setPressed(pressed);
  if (presetReadout) presetReadout->setPressed(pressed);
}

void TavroMainWindow::setHistoryButtonPressed(bool pressed) {
  if (historyButton) historyButton->setPressed(pressed);
}

void TavroMainWindow::setOptionsButtonPressed(bool pressed) {
  if (optionsButton) optionsButton->setPressed(pressed);
}

void TavroMainWindow::setPresetReadoutToolTip(const String& text) {
  if (presetReadout) presetReadout->setProperty<String>(kToolTip, text);
}

// ---- Owner notifications --------------------------------------------------------------------

void TavroMainWindow::updateMeters() {
  if (auto* panel = dynamic_cast<Panel::StudioPanelBase*>(currentPanel))
    panel->updateMeters();
  else if (auto* view = dynamic_cast<View::BaseView*>(currentPanel))
    view->updateMeters();
  if (ioPanel) ioPanel->updateMeters();
}

void TavroMainWindow::resetAllDisplays() {
  if (retired) return;
  for (unsigned int index = 0; index < kPanelCount; ++index) {
    Window* page = getPanel(index);
    if (auto* panel = dynamic_cast<Panel::Base*>(page))
      panel->onTrackChanged();
    else if (auto* view = dynamic_cast<View::BaseView*>(page))
      view->onTrackChanged();
  }
  if (lane) lane->resetThumbnailMeters();
}

void TavroMainWindow::setSampleRate(checked_value<float> rate) {
  if (retired) return;
  // A new audio configuration gives the set a new chain controller and new
  // module elements: every page, the lane and the link then follow those.
  if (dspSet && dspSet->GetSerialChainController() != chainController) {
    rebuildForNewElements();
    return;
  }
  static const unsigned int kOrder[] = {2, 5, 6, 4, 3, 1, 0, 10, 12, 14};
  for (unsigned int index : kOrder) {
    Window* page = getPanel(index);
    if (auto* panel = dynamic_cast<Panel::Base*>(page))
      panel->onSampleRateChanged(rate.get());
    else if (auto* view = dynamic_cast<View::BaseView*>(page))
      view->onSampleRateChanged(rate.get());
  }
}

void TavroMainWindow::rebuildForNewElements() {
  DirtyFlagPause pause(*this);
  ++elementRebuilds;
  // Nothing may reach the old elements' controllers any more.
  closeEditorsKeepingRecords();
  if (autoGainParam) autoGainParam->setTarget(nullptr);
  autoGainLink.reset();

  // The pages, remade where they stood with the layouts they had.
  std::array<String, kPanelCount> layouts;
  for (unsigned int i = 0; i < kPanelCount; ++i) {
    if (pagesByIndex[i]) layouts[i] = pagesByIndex[i]->getLayoutName();
    delete pagesByIndex[i];
    pagesByIndex[i] = nullptr;
  }
  currentPanel = nullptr;
  addModulePanel = nullptr;
  ditherPanel = nullptr;
  chainController = dspSet->GetSerialChainController();
  equalizerController.reset(new Panel::EqualizerController(dspSet, String("Equalizer"), String("EQ")));
  postEqualizerController.reset(new Panel::EqualizerController(dspSet, String("Post Equalizer"), String("POST EQ")));
  createPages();
  addPagesToStack();
  for (unsigned int i = 0; i < kPanelCount; ++i) {
    Window* page = pagesByIndex[i];
    if (!page || i == kAddModulePanel || layouts[i].IsEmpty()) continue;
    page->setBounds(0, 0, panelStack->getWidth(), panelStack->getHeight());
    page->loadLayoutNamed(layouts[i]);
  }
  if (addModulePanel) {
    addModulePanel->setBounds(0, 0, panelStack->getWidth(), panelStack->getHeight());
    loadAddModuleLayout();
    addModulePanel->moduleAdded.connect(this, [this](const String& element) { onModuleAdded(element); });
  }

  // The lane reads the chain through the controller it was made with.
  const Rect laneRect = lane ? lane->getRect() : Rect(0, -1, 0, -1);
  delete lane;
  lane = nullptr;
  createLane();
  if (laneRect.right >= laneRect.left) lane->setBounds(laneRect);

  connectChain();
  bindIOMeters();
  if (ioPanel) ioPanel->OnLayoutLoaded();
  const checked_value<unsigned int> current = currentVisiblePanel();
  if (current.valid()) showPanel(current.get());
}

void TavroMainWindow::setTransportStopped(bool stopped) {
  // A matching capture runs while audio plays; a stop ends it.
  if (!stopped) return;
  for (const char* name : {"Equalizer", "Post Equalizer"}) {
    const checked_value<unsigned int> index = getPanelIndex(String(name));
    if (auto* page = index.valid() ? dynamic_cast<Panel::Equalizer*>(getPanel(index.get())) : nullptr)
      page->stopMatchingCapture();
  }
}

void TavroMainWindow::bindIOMeters() {
  if (!ioPanel) return;
  IOLevelMeter* meters[2] = {ioPanel->getInputMeter(), ioPanel->getOutputMeter()};
  const char* sources[2] = {"Level Meter Input", "Level Meter Output"};
  for (unsigned int side = 0; side < 2; ++side) {
    auto* level = dynamic_cast<DSP::Meter::Level::Level*>(memberOf(dspSet, sources[side]));
    if (meters[side] && level)
      meters[side]->setDelegate(level->GetStreamDelegate(0), checked_value<String>(String("LevelMeter Stream Level")));
    // The set's controllers decide whether and how the meter draws.
    if (meters[side]) meters[side]->bindControllers(String("dsp.") + String(sources[side]) + String("."));
  }
}

void TavroMainWindow::onMeterResetRequested(unsigned int kind, unsigned int stream, unsigned int channel,
                                            bool flag) {
  if (auto* meter = IOPanel::meterCommandMeter(dspSet, kind))
    IOPanel::applyMeterCommand(*meter, kind, stream, channel, flag);
}

// ---- Parameters and the dirty flag ------------------------------------------------------------

Controller::EnumParam* TavroMainWindow::globalEnum(const char* name) const {
  return globalElement ? globalElement->GetEnumController(String(name)) : nullptr;
}

Controller::BoolParam* TavroMainWindow::globalBool(const char* name) const {
  return globalElement ? globalElement->GetBoolController(String(name)) : nullptr;
}

Controller::FloatParam* TavroMainWindow::globalFloat(const char* name) const {
  return globalElement ? globalElement->GetFloatController(String(name)) : nullptr;
}

void TavroMainWindow::setInOneChange(Controller::EnumParam* param, unsigned int value) {
  if (param) param->setInOneGesture(value);
}

void TavroMainWindow::setInOneChange(Controller::BoolParam* param, bool value) {
  if (param) param->setInOneGesture(value);
}

void TavroMainWindow::setInOneChange(Controller::FloatParam* param, float value) {
  if (param) param->setInOneGesture(value);
}

checked_value<unsigned int> TavroMainWindow::currentVisiblePanel() const {
  Controller::EnumParam* current = globalEnum(kCurrentPanel);
  return current ? checked_value<unsigned int>(current->get()) : checked_value<unsigned int>();
}

void TavroMainWindow::markDirty() {
  if (retired) return;
  if (Command::CommandManager* commands = getCanvas() ? getCanvas()->getCommandManager() : nullptr)
    commands->invokeCommand(String(kDirtyFlagCommand), nullptr);
}

void TavroMainWindow::updateGlobalDirtyFlag() {
  Controller::FloatParam* flag = globalFloat(kDirtyFlag);
  if (!flag || !random) return;
  // A repeated draw would leave the flag unchanged and the change unseen.
  const float old = flag->get();
  float next = random->NextFloat();
  for (int draw = 1; next == old && draw < kMaxDirtyFlagDraws; ++draw) next = random->NextFloat();
  if (next == old) {
    // A generator stuck on one value: step away from it instead.
    ++dirtyFlagFallbacks;
    next = old < 0.5f ? old + 0.5f : old - 0.5f;
  }
  setInOneChange(flag, next);
}

}  // namespace UI
