#pragma once

// The suite's main panel: the stack of fifteen module pages, the signal-chain
// lane, the IO panel and the global controls, kept in step with the "Global"
// element's "Currently Visible Panel". The application's main window and the
// suite plug-in's editor build it with the same constructor and call
// applyModuleLayouts right after it.
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

class TavroPluginInstantiator;

namespace Command {
class CommandManager;
}

namespace Util {
class ConfigFile;
class Random;
}  // namespace Util

namespace Tavro {
class UIState;
}

namespace Controller {
class BoolParam;
class BoolParamMemory;
class EnumParam;
class FloatParam;
class PersistentBoolParam;
template <typename T>
class AbsoluteLinkController;
}  // namespace Controller

namespace DSP {
class AutoDSPSet;
class Element;
class SerialChainController;
}  // namespace DSP

namespace UI {

class Bitmap;
class FilterGraphView;
class HistoryWindow;
class HostedPluginWindowController;
class IOPanel;
class PulseOverlayTimer;
class SaffronProperOnOffButton;
class SaffronToolTip;
class TavroOnOffButton;
class TavroPushButton;
class WindowStack;

namespace Panel {
class AddModule;
class DitherPanel;
class EqualizerController;
}  // namespace Panel

class TavroMainWindow : public Window {
 public:
  // The pages of the panel stack.
  enum PanelIndex : unsigned int {
    kEqualizerPanel = 0,
    kPostEqualizerPanel = 1,
    kDynamicsPanel = 2,
    kExciterPanel = 3,
    kStereoImagerPanel = 4,
    kMaximizerPanel = 5,
    kVintageLimiterPanel = 6,
    kElementPluginPanel = 7,
    kDitherPanel = 8,
    kAddModulePanel = 9,
    kDynamicEQPanel = 10,
    kVintageTapePanel = 11,
    kVintageEQPanel = 12,
    kVintageCompressorPanel = 13,
    kCodecPreviewPanel = 14,
    kPanelCount = 15
  };

  static constexpr const char* kDirtyFlagCommand = "Session.Update Global Dirty Flag";

  // instantiator and windowState are null in builds that host no plug-ins;
  // parent is null where the window is the top level of an editor's frame.
  TavroMainWindow(Frame* frame, Window* parent, const String& name, DSP::AutoDSPSet* dspSet,
                  TavroPluginInstantiator* instantiator, HistoryWindow* historyWindow, Util::ConfigFile* configFile,
                  PulseOverlayTimer* pulseTimer, Tavro::UIState* windowState);
  // With staged set the window is built over later buildStep() calls, so
  // that an event loop can turn between them: it starts hidden and without
  // its pages. The steps make the rest of the construction, read the
  // window's own layout, make each page with its part of that layout (in
  // the one-go order), and last run applyModuleLayouts and show the window.
  TavroMainWindow(Frame* frame, Window* parent, const String& name, DSP::AutoDSPSet* dspSet,
                  TavroPluginInstantiator* instantiator, HistoryWindow* historyWindow, Util::ConfigFile* configFile,
                  PulseOverlayTimer* pulseTimer, Tavro::UIState* windowState, bool staged);
  ~TavroMainWindow() override;

  // Runs the next step of a staged build; false once the window stands as
  // the one-go construction followed by applyModuleLayouts leaves it (at
  // once for a window not built in stages).
  bool buildStep();
  bool isBuilt() const { return buildStage >= kBuildStages; }

  // Takes the window out of use, to be deleted in parts while its set's
  // elements are still kept: it hides, gives up its commands, the canvas's
  // tool tip and the session's dirty flag, closes its hosted editors and
  // deletes the lane and the add-module page (they hold the chain
  // controller, which goes with the configuration).
  void retire();
  // Deletes one page of the window; false once none is left.
  bool deleteNextPage();
  bool isRetired() const { return retired; }

  TavroMainWindow(const TavroMainWindow&) = delete;
  TavroMainWindow& operator=(const TavroMainWindow&) = delete;

  // ---- Window hooks -------------------------------------------------------------
  void OnLayoutLoaded() override;
  void onPaletteChanged() override;

  // ---- Set-up -------------------------------------------------------------------
  // The window's own layout when not loaded yet, the module layouts, the
  // codec preview controls, the logo and the page of "Currently Visible Panel".
  void applyModuleLayouts();

  // ---- Name-to-panel map ----------------------------------------------------------
  // Unset for a name the map does not hold (a hosted plug-in's name).
  static checked_value<unsigned int> getPanelIndex(const String& name);
  // The first name registered for the index; unset when none.
  static checked_value<String> getPanelName(unsigned int index);

  // ---- Panels ---------------------------------------------------------------------
  // Shows the page without touching the parameters.
  void showPanel(unsigned int index);
  // The user's panel switch: remembers the page to return to (never Dither
  // or Codec Preview), shows index and sets "Currently Visible Panel".
  void setVisiblePanel(unsigned int index);
  // Null when the stack has no page of that index.
  Window* getPanel(unsigned int index) const;
  // The empty rectangle (0, -1, 0, -1) without a stack.
  Rect getPanelStackRect() const;

  // ---- Owner notifications --------------------------------------------------------
  // The per-tick meter update of the shown page and the IO panel, run by the
  // application's UI timer and by each editor idle tick.
  void updateMeters();
  // Every page's displays and the lane's thumbnail meters.
  void resetAllDisplays();
  // Every hosted plug-in editor's change not yet a step becomes one (before
  // an undo or a redo).
  void recordPendingEditorSteps();
  // The engine's current track changed: the displays start over.
  void onCurrentClipChanged() { resetAllDisplays(); }
  void setSampleRate(checked_value<float> rate);
  void setTransportStopped(bool stopped);

  void launchOptionsDialog(unsigned int panelIndex);
  void appendFocusOrder(std::vector<Window*>& order);

  void setPresetButtonsPressed(bool pressed);
  void setHistoryButtonPressed(bool pressed);
  void setOptionsButtonPressed(bool pressed);
  void setPresetReadoutToolTip(const String& text);

  // Registers the keyboard commands (toggles of bypasses, panels and switches);
  // the destructor unregisters them in the order of keyboardCommandIds().
  void registerKeyboardCommands();
  static const std::vector<String>& keyboardCommandIds();

  // ---- Parameter access -----------------------------------------------------------
  // The "Global" element's controllers by name; null when missing.
  Controller::EnumParam* globalEnum(const char* name) const;
  Controller::BoolParam* globalBool(const char* name) const;
  Controller::FloatParam* globalFloat(const char* name) const;
  // One complete change: begin, set, end, unless a change is already open on
  // the controller (then only the set). A null controller is ignored.
  static void setInOneChange(Controller::EnumParam* param, unsigned int value);
  static void setInOneChange(Controller::BoolParam* param, bool value);
  static void setInOneChange(Controller::FloatParam* param, float value);
  // "Currently Visible Panel" (unset without the parameter).
  checked_value<unsigned int> currentVisiblePanel() const;
  // Invokes the dirty-flag command on the canvas's command manager.
  void markDirty();
  // The auto-gain link's first linked param, null when the link has none.
  Controller::BoolParam* autoGainLinkedParam() const;

  // ---- Signals ----------------------------------------------------------------------
  Signal<> presetsClicked;
  Signal<> previousPresetClicked;
  Signal<> nextPresetClicked;
  Signal<> historyClicked;
  Signal<> undoClicked;
  Signal<> helpClicked;
  Signal<> focusChainChanged;
  Signal<> visiblePanelChanged;
  Signal<Window*> laneWindowSignal;

  // ---- Data (children are owned by the window tree) -------------------------------
  TavroPushButton* optionsButton = nullptr;
  TavroPushButton* presetsButton = nullptr;
  TavroPushButton* historyButton = nullptr;
  TavroPushButton* helpButton = nullptr;
  TavroPushButton* undoButton = nullptr;
  TavroPushButton* leftArrowButton = nullptr;
  TavroPushButton* rightArrowButton = nullptr;
  TavroPushButton* presetReadout = nullptr;
  Window* ditherCodecPreviewContainer = nullptr;
  TavroPushButton* ditherPanelButton = nullptr;
  TavroPushButton* codecPreviewButton = nullptr;
  TavroOnOffButton* ditherBypassButton = nullptr;
  TavroOnOffButton* codecPreviewBypassButton = nullptr;
  SaffronProperOnOffButton* bypassButton = nullptr;
  SaffronProperOnOffButton* autoGainButton = nullptr;
  SaffronProperOnOffButton* monoButton = nullptr;
  SaffronProperOnOffButton* lrSwapButton = nullptr;
  Window* currentPanel = nullptr;
  FilterGraphView* lane = nullptr;
  DSP::SerialChainController* chainController = nullptr;
  std::unique_ptr<Controller::BoolParamMemory> autoGainMemory;
  std::unique_ptr<Controller::PersistentBoolParam> autoGainParam;
  std::unique_ptr<Controller::AbsoluteLinkController<Controller::BoolParam>> autoGainLink;
  std::unique_ptr<Panel::EqualizerController> equalizerController;
  std::unique_ptr<Panel::EqualizerController> postEqualizerController;
  // Owned: deleted by the destructor before the child windows go.
  WindowStack* panelStack = nullptr;
  std::unique_ptr<SaffronToolTip> toolTip;
  // Closes and drops every hosted plug-in's editor controller, keeping the
  // records of their windows in the UI state.
  void closeEditorsKeepingRecords();
  std::map<String, std::shared_ptr<HostedPluginWindowController>> hostedPluginWindows;
  Panel::AddModule* addModulePanel = nullptr;
  bool hasPluginManager = false;
  bool openedBySelection = false;
  IOPanel* ioPanel = nullptr;
  DSP::AutoDSPSet* dspSet = nullptr;
  Tavro::UIState* windowState = nullptr;
  std::unique_ptr<Util::Random> random;

  // Constructor arguments the pages and handlers use.
  TavroPluginInstantiator* instantiator = nullptr;
  HistoryWindow* historyWindow = nullptr;
  Util::ConfigFile* configFile = nullptr;
  PulseOverlayTimer* pulseTimer = nullptr;
  DSP::Element* globalElement = nullptr;
  // Every page by its index, as made (null past the stack's deletion).
  std::array<Window*, kPanelCount> pagesByIndex{};
  Panel::DitherPanel* ditherPanel = nullptr;
  // How often the dirty flag's draw kept repeating the current value and a
  // fixed step replaced it.
  unsigned int dirtyFlagFallbacks = 0;
  // How often a new audio configuration made the pages and the lane anew.
  unsigned int elementRebuilds = 0;
  // Set once "Layout_TavroMainWindow" has loaded.
  bool layoutLoaded = false;
  // The Mono and L/R Swap parameters' links to the dirty flag; a layout
  // loaded again replaces them.
  ScopedConnection channelOpsDirty[2];
  static constexpr int kMaxDirtyFlagDraws = 64;
  // The rest of the construction, the own layout, a page a step, the end.
  static constexpr unsigned int kBuildStages = kPanelCount + 3;
  unsigned int buildStage = 0;
  bool retired = false;

  // ---- Internal operations --------------------------------------------------------
  void registerPanel(Window* page);
  void updateAutoGainLink(bool value);
  void onElementAdded(const String& name);
  void onChainChanged();
  void updateDitherDCFilterAvailability();
  void updateGlobalDirtyFlag();
  // The "Auto Gain Enable" controllers the link covers, "Global AutoGain
  // Enable" first.
  std::vector<Controller::BoolParam*> autoGainControllers() const;

 private:
  // Holds the dirty-flag command disabled while it lives.
  struct DirtyFlagPause {
    explicit DirtyFlagPause(TavroMainWindow& window);
    ~DirtyFlagPause();
    Command::CommandManager* commands;
    bool wasEnabled = false;
  };

  void releaseCommands();
  void beginConstruction(bool staged);
  void completeConstruction();
  // A staged build's page of that step into the stack, with its part of the
  // own layout; then, once all are made, what waited for them.
  void placeStagedPage(unsigned int step);
  void finishStagedPages();
  void createPages();
  // The step-th page in the one-go construction's order.
  void makePage(unsigned int step);
  void addPagesToStack();
  void createLane();
  void loadAddModuleLayout();
  void rebuildForNewElements();
  void repairVisiblePanelAtStart();
  void createGlobalControls();
  void createToolTip();
  void connectChain();
  void onVisiblePanelParamChanged();
  void onLaneSelection(const String& element);
  void onLaneClick(const String& element);
  void onLaneDoubleClick(const String& element);
  void onModuleAdded(const String& element);
  void executeOptions(unsigned int tab);
  static void deleteLayoutChildren(Window* parent);
  void onPanelButtonClicked(unsigned int panel, TavroPushButton* button);
  void onMeterResetRequested(unsigned int kind, unsigned int stream, unsigned int channel, bool flag);
  // Points the IO panel's meters at the set's input and output level meters.
  void bindIOMeters();
  void installToolTip(bool enabled);
};

}  // namespace UI
