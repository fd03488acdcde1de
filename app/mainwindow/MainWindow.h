#pragma once

// The standalone application's main window: the root window of the main host
// window's frame. It owns the session view (clip strip, transport, waveform
// navigation), the menu bar, the embedded suite panel, the application's
// dialogs and auxiliary windows (history, preset managers, options, task
// progress), and wires them to the project and the audio engine.
//
// Its members are defined in several files:
//   MainWindow.cpp         construction, suite panel lifecycle, idle tick,
//                          project/engine/transport/history handlers
//   MainWindowOpen.cpp     open requests, help, task progress, file tags
//   MainWindowPresets.cpp  preset managers and the preset readout
//   MainWindowConsole.cpp  console delegate, state dump, version text
#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include <boost/any.hpp>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/CheckedValue.h"
#include "app-frame/application/ApplicationMainWindow.h"
#include "controller/KeyValueCoding.h"
#include "devtools/ConsoleCommand.h"

class TavroPluginInstantiator;

namespace AudioEngine {
class AudioEngine;
class EngineHistoryTrim;
}
namespace Command {
class TavroAppKeyboardHandler;
}
namespace ConsoleCommand {
class Manager;
}
namespace Controller {
class BoolParamConfigFile;
class BoolParamMemory;
class KeyValueCoding;
}  // namespace Controller
namespace DSP {
class DSPSetBase;
class ParamSetImpl;
}  // namespace DSP
namespace Tasks {
class TaskMaster;
class TavroTask;
}  // namespace Tasks
namespace TavroApp {
class TavroDSP;
class TavroProject;
}  // namespace TavroApp
namespace Util {
class AppHistoryDelegate;
class ConfigFile;
class FolderPath;
}  // namespace Util
namespace Vodove {
class PluginManager;
}
namespace UIControllers {
class DialogController;
class ExportDialogController;
class FileTagDialogController;
class MenuController;
class PlayHeadController;
class SessionClipsController;
class TransportController;
}  // namespace UIControllers

namespace UI {

// An owned object whose deleter is bound where it is made, so the members
// below may name classes this header only declares.
template <class T>
using Owned = std::unique_ptr<T, void (*)(T*)>;
template <class T>
Owned<T> makeOwned(T* object) {
  return Owned<T>(object, [](T* p) { delete p; });
}

class AudioCanvas;
class AudioUpdater;
class Canvas;
class DialogViews;
class MenuView;
class PresetGroup;
class PresetGroupBase;
class PulseOverlayTimer;
class SessionClipsView;
class SimpleTimer;
class TavroAppHistoryWindow;
class TavroAppModulePresetGroup;
class TavroHistoryAdaptor;
class TavroMainWindow;
class Text;
class TransportView;
class UserMessageView;
class WaveformNavigationView;
struct TransportState;
namespace Dialog {
class AppOption;
class TavroProgressDialog;
}  // namespace Dialog
namespace Native {
class HostWindow;
}

class MainWindow : public ApplicationMainWindow, public ConsoleCommand::Delegate {
 public:
  // The application's main window over the services it is given (none
  // owned); the host window is already open and hosts this window's frame.
  MainWindow(Canvas* canvas, Native::HostWindow* hostWindow, AudioEngine::AudioEngine* engine,
             Tasks::TaskMaster* taskMaster, TavroApp::TavroDSP* dsp, TavroPluginInstantiator* instantiator,
             Util::ConfigFile* preferences, TavroApp::TavroProject* project);
  ~MainWindow() override;

  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // ---- Construction and suite panel (MainWindow.cpp) ------------------------
  // Builds the suite panel; rebuild after a sample-rate change also renews
  // the options dialog and reloads the layout.
  void createTavroMainWindow(bool rebuild);
  void createOptionsDialog(Vodove::PluginManager* pluginManager, bool createHostWindow);
  // "dsp", "meter", "controller" (+ "TrimsAndFades"), each only when free.
  static void registerKeyValueObjects(Canvas* canvas, Controller::KeyValueCoding* dspSet,
                                      AudioEngine::AudioEngine* engine);
  // "ShowModulePresetBrowser" when free and the map is not null.
  static void registerModulePresetBrowserKey(Canvas* canvas, Controller::KeyValueCodingMap* map);
  // Every window of the frame, depth first, to the history window: each
  // once, however often the suite panel is built again.
  void connectHistorySignals();
  void updateTabOrder();
  // The 30-ms tick: tasks, engine, pending preset, play head, meters.
  void onIdleTimer();
  // The timer's call: onIdleTimer, with any failure reported, never thrown.
  void runIdleTick() noexcept;

  // ---- Open requests, help, progress, file tags (MainWindowOpen.cpp) -------
  // A path whose lower-cased extension is "tvn" opens as the project's state
  // file: always with `force`, without it only while the project has no
  // unsaved changes (else openProjectRequested is emitted and a request to
  // open it is dispatched). Paths ending in "wav", "mp3", "aiff", "aif" or
  // "flac" are collected and imported as new tracks after the whole list;
  // other paths are ignored.
  void openFiles(const std::vector<String>& paths, TavroApp::TavroProject* project, bool force);
  // Stops taking the files that the platform asks the application to open;
  // dropped files still arrive.
  void disconnectOpenFiles();
  bool isConnectedToOpenFiles() const;
  // Opens the local help document, else the online one; topic unused.
  void showHelp(unsigned topic);
  void setupTavroProgressDialog();
  void createFileTagDialogController();

  // A project file was to open over unsaved changes; the path.
  Signal<const String&> openProjectRequested;

  // ---- Preset managers and readout (MainWindowPresets.cpp) ----------------
  void createGlobalPresetManager();
  // After the user's whole-chain preset load: names each hosted plug-in the
  // preset put in the chain that could not be loaded, and why.
  void tellPluginsNotLoaded(const String& presetName);
  void createModulePresetManagers();
  void createPresetReadout();
  void connectPresetReadoutSignals(PresetGroupBase& group, Text* readout, const String& defaultText);
  void connectPresetWindowToHistoryWindow(PresetGroupBase& group, Text* readout, const String& defaultText);
  void refreshPresetReadout(PresetGroupBase& group, Text* readout, const String& defaultText);

  // ---- Console delegate, state dump, version (MainWindowConsole.cpp) ------
  Frame* getFrame() override;
  Util::ConfigFile* getConfigFile() override;
  // "savedspstate" dumps every track's DSP state; other lines do nothing.
  void handleConsoleCommand(const String& line) override;
  void showPaletteEditor() override;
  void setResourceDirectory(const checked_value<Util::FolderPath>& folder) override;
  // Three lines: product and build, the "Version" text, the OS version.
  String getVersionString() override;
  DSP::DSPSetBase* getDSPSet() override;
  DSP::ParamSetImpl* getParamSet() override;
  void onParamsChanged() override;
  void handlePresetCommand(int action, bool flag) override;
  void addBugReportFields(std::map<String, String>& fields) override;
  // Ctrl+Shift+Alt double click in the 200 x 200 corner opens the console
  // entry; any other double click acts as a press.
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  // A size other than the layout's (the window resized by hand) is answered
  // from a later turn by fitLayoutToWindow.
  void layoutChildren() override;
  void openConsoleEntry();
  // The state dump; false (and a user message shown) when a file failed.
  bool saveDSPState();

  // ---- Accessors ------------------------------------------------------------
  AudioEngine::AudioEngine* getAudioEngine() const { return m_pEngine; }
  Tasks::TaskMaster* getTaskMaster() const { return m_pTaskMaster; }
  TavroApp::TavroDSP* getDSP() const { return m_pDSP; }
  TavroPluginInstantiator* getPluginInstantiator() const { return m_pInstantiator; }
  Util::ConfigFile* getPreferences() const { return m_pPreferences; }
  TavroApp::TavroProject* getProject() const { return m_pProject; }
  Text* getVersionText() const { return m_pVersionText; }
  Native::HostWindow* getHistoryHostWindow() const { return m_pHistoryHostWindow.get(); }
  TavroAppHistoryWindow* getHistoryWindow() const { return m_pHistoryWindow; }
  // The trim the history records and restores, with what it refused.
  const AudioEngine::EngineHistoryTrim* getHistoryTrim() const { return m_pHistoryTrim.get(); }
  PresetGroup* getGlobalPresetGroup() const { return m_pGlobalPresetGroup.get(); }
  size_t getModulePresetCount() const { return m_modulePresets.size(); }
  TavroAppModulePresetGroup* getModulePresetGroup(size_t i) const;
  Controller::BoolParamMemory* getModulePresetVisibility(size_t i) const;
  Text* getPresetReadout() const { return m_pPresetReadout; }
  SimpleTimer* getIdleTimer() const { return m_pIdleTimer.get(); }
  UIControllers::MenuController* getMenuController() const { return m_pMenuController.get(); }
  UIControllers::SessionClipsController* getSessionClipsController() const { return m_pSessionClipsController.get(); }
  UIControllers::TransportController* getTransportController() const { return m_pTransportController.get(); }
  UIControllers::DialogController* getDialogController() const { return m_pDialogController.get(); }
  UIControllers::ExportDialogController* getExportDialogController() const { return m_pExportDialogController.get(); }
  UIControllers::FileTagDialogController* getFileTagDialogController() const {
    return m_pFileTagDialogController.get();
  }
  UIControllers::PlayHeadController* getPlayHeadController() const { return m_pPlayHeadController.get(); }
  Controller::BoolParamConfigFile* getPlayheadFollowsParam() const { return m_pPlayheadFollows.get(); }
  MenuView* getMenuView() const { return m_pMenuView.get(); }
  SessionClipsView* getSessionClipsView() const { return m_pSessionClipsView; }
  TransportView* getTransportView() const { return m_pTransportView; }
  DialogViews* getDialogViews() const { return m_pDialogViews.get(); }
  UserMessageView* getUserMessageView() const { return m_pUserMessageView.get(); }
  TransportState* getTransportState() const { return m_pTransportState.get(); }
  WaveformNavigationView* getWaveformView() const { return m_pWaveformView; }
  Native::HostWindow* getProgressHostWindow() const { return m_pProgressHostWindow.get(); }
  Dialog::TavroProgressDialog* getProgressDialog() const { return m_pProgressDialog; }
  Native::HostWindow* getOptionsHostWindow() const { return m_pOptionsHostWindow.get(); }
  Dialog::AppOption* getOptionsDialog() const { return m_pOptionsDialog; }
  Command::TavroAppKeyboardHandler* getKeyboardHandler() const { return m_pKeyboardHandler.get(); }
  TavroMainWindow* getTavroMainWindow() const { return m_pTavroMainWindow; }
  ConsoleCommand::Manager* getConsoleManager() const { return m_pConsoleManager.get(); }
  bool isTavroMainWindowTornDown() const { return m_tornDown; }
  // Whether a retired suite panel's picture stands in its successor's place.
  // One that stands longer than the bound is reported once (counted here),
  // naming the step the rebuild is at.
  bool isPanelPictureStanding() const { return m_pPanelPicture != nullptr; }
  int getPanelPictureWarningCount() const { return m_nPanelPictureWarnings; }
  void setPanelPictureBound(std::chrono::milliseconds bound) { m_panelPictureBound = bound; }

 private:
  // ---- Event handlers (MainWindow.cpp) --------------------------------------
  // Close box and Quit: the save-before-closing dialog decides.
  void onCloseRequested();
  // An OK alert of the given title and text in the window's message view.
  void showError(const String& title, const String& text);
  void onDeviceOpenFailed(const String& reason);
  // Play or another transport command pressed while an export runs.
  void onTransportRefused(const String& reason);
  // "*" before the state file's name in states 2 and 4.
  void onProjectStateChanged(unsigned state);
  // 1 -> 2, 3 -> 4, others unchanged.
  void markProjectModified();
  void onProjectOpenBegins();
  void onProjectOpenEnds();
  void onExportSampleRate();
  void onExportFolder();
  void onPreferencesRequested();
  void onTransportStateChanged();
  void onPlayingChanged();
  void onClipsChanged();
  void onTrackRecordRead(unsigned count);
  void onProjectClosing();
  void onPlayPositionRequested(int64_t position);
  void onProjectSelection(int64_t start, int64_t end);
  void onViewSelection(int64_t start, int64_t end);
  void onPlayRangeChanged(int64_t start, int64_t end);
  void onTrackAboutToBeRemoved();
  void onCurrentTrackRefresh();
  void onRebuildBegins();
  void onSampleRateChanged(float rate);
  // The suite panel's rebuild for a new rate, one part a turn of the main
  // loop: the staged panel's steps, then its wiring, the frame's layout and
  // the rest. rebuildSuitePanelStep answers whether a part remains.
  void postSuitePanelStep();
  bool rebuildSuitePanelStep();
  // What the rebuild does or waits for, for a report.
  const char* rebuildStepName() const;
  void checkPanelPicture();
  TavroMainWindow* newSuitePanel(bool staged);
  // The panel becomes the suite panel; the one it replaces is deleted.
  void installSuitePanel(TavroMainWindow* panel);
  // The suite panel's signals to this window, the history and the presets.
  void connectSuitePanel();
  void renewOptionsDialog();
  void connectRebuiltSuitePanel();
  // A panel replaced for a new rate: out of use at once, deleted a part a
  // step of the rebuild (deleteRetiredPanelPart answers whether it did one).
  void retireSuitePanel(TavroMainWindow* panel);
  bool deleteRetiredPanelPart();
  // Once the rebuild has ended and the retired panels are gone, lets go of
  // one set generation kept for them; answers whether it did.
  bool releaseKeptPart();
  // The focused control of the suite panel, by its names below the panel,
  // and the same control of the rebuilt panel focused again.
  void rememberFocusInSuitePanel();
  void restoreFocusInSuitePanel();
  void setDirtyFlagCommandEnabled(bool enabled);
  void loadLayout();
  // Gives the host window's content the size the layout gave this window,
  // fitted to the display.
  void fitHostWindowToLayout();
  // The window resized by hand: the interface scale becomes the one that
  // shows the whole layout within the new size (and the display), and the
  // window takes the layout's size at it, so it is filled and nothing cut.
  void fitLayoutToWindow();
  void refreshPalettes();
  void connectOptionsButton();
  // Writes the preference-kept parameters and the preferences.
  void keepOptions();

  // ---- Preset handlers (MainWindowPresets.cpp) ------------------------------
  void onModuleVisibilityChanged(size_t module, bool visible);
  void onModulePresetWindowClosed(size_t module);
  void onVisiblePanelChanged(unsigned panel);
  // "PresetShowAtStartup": the global preset manager opens, its buttons pressed.
  void showPresetsAtStartup();
  // The suite panel's preset buttons and arrows to the global preset group.
  void connectPresetButtons();
  // The preset groups re-read the rebuilt DSP set.
  void rebindPresetGroups();

  // ---- Progress handlers (MainWindowOpen.cpp) --------------------------------
  void onTaskStarted(const std::shared_ptr<Tasks::TavroTask>& task);
  void onProgressDialogResized();
  void onProgressFinished();
  void applyFileTagTrackNumber(unsigned selectedTrack);

  struct ModulePreset {
    std::shared_ptr<TavroAppModulePresetGroup> group;
    std::shared_ptr<Controller::BoolParamMemory> visible;
  };

  // Used by the console delegate side.
  TavroApp::TavroProject* m_pProject;
  Controller::KeyValueCoding* m_pDSPSet;
  TavroApp::TavroDSP* m_pDSP;
  Text* m_pVersionText = nullptr;
  // The window's own members.
  Owned<Native::HostWindow> m_pHistoryHostWindow{nullptr, nullptr};
  // The current track's trim range each history step keeps; outlives the delegate.
  Owned<AudioEngine::EngineHistoryTrim> m_pHistoryTrim{nullptr, nullptr};
  Owned<Util::AppHistoryDelegate> m_pHistoryDelegate{nullptr, nullptr};
  TavroAppHistoryWindow* m_pHistoryWindow = nullptr;
  Owned<PulseOverlayTimer> m_pPulseOverlayTimer{nullptr, nullptr};
  Owned<TavroHistoryAdaptor> m_pHistoryAdaptor{nullptr, nullptr};
  Owned<PresetGroup> m_pGlobalPresetGroup{nullptr, nullptr};
  std::vector<ModulePreset> m_modulePresets;
  // Held by value: the map is polymorphic without a virtual destructor.
  Controller::KeyValueCodingMap m_modulePresetVisibility;
  Text* m_pPresetReadout = nullptr;
  AudioEngine::AudioEngine* m_pEngine;
  Tasks::TaskMaster* m_pTaskMaster;
  Owned<SimpleTimer> m_pIdleTimer{nullptr, nullptr};
  Owned<UIControllers::MenuController> m_pMenuController{nullptr, nullptr};
  Owned<UIControllers::SessionClipsController> m_pSessionClipsController{nullptr, nullptr};
  Owned<UIControllers::TransportController> m_pTransportController{nullptr, nullptr};
  Owned<UIControllers::DialogController> m_pDialogController{nullptr, nullptr};
  Owned<UIControllers::ExportDialogController> m_pExportDialogController{nullptr, nullptr};
  Owned<UIControllers::FileTagDialogController> m_pFileTagDialogController{nullptr, nullptr};
  Owned<UIControllers::PlayHeadController> m_pPlayHeadController{nullptr, nullptr};
  Owned<Controller::BoolParamConfigFile> m_pPlayheadFollows{nullptr, nullptr};
  Owned<MenuView> m_pMenuView{nullptr, nullptr};
  SessionClipsView* m_pSessionClipsView = nullptr;
  TransportView* m_pTransportView = nullptr;
  Owned<DialogViews> m_pDialogViews{nullptr, nullptr};
  Owned<UserMessageView> m_pUserMessageView{nullptr, nullptr};
  Owned<AudioCanvas> m_pAudioCanvas{nullptr, nullptr};
  Owned<AudioUpdater> m_pAudioUpdater{nullptr, nullptr};
  Owned<TransportState> m_pTransportState{nullptr, nullptr};
  WaveformNavigationView* m_pWaveformView = nullptr;
  std::shared_ptr<Native::HostWindow> m_pProgressHostWindow;
  Dialog::TavroProgressDialog* m_pProgressDialog = nullptr;
  Owned<Native::HostWindow> m_pOptionsHostWindow{nullptr, nullptr};
  Dialog::AppOption* m_pOptionsDialog = nullptr;
  Owned<Command::TavroAppKeyboardHandler> m_pKeyboardHandler{nullptr, nullptr};
  TavroMainWindow* m_pTavroMainWindow = nullptr;
  // The suite panel being built for a new rate, not yet in place.
  TavroMainWindow* m_pPanelInBuild = nullptr;
  // Replaced panels waiting to be deleted, under a hidden window of their
  // own, and the set generations that they, and the window's other views
  // until the rebuild ends, point at.
  std::vector<TavroMainWindow*> m_retiredPanels;
  Window* m_pRetiredPanels = nullptr;
  // What the panel in place showed when a rate change retired it, drawn
  // where it stood until its successor takes that place.
  Window* m_pPanelPicture = nullptr;
  std::chrono::steady_clock::time_point m_panelPictureSince;
  std::chrono::milliseconds m_panelPictureBound{5000};
  bool m_panelPictureReported = false;
  int m_nPanelPictureWarnings = 0;
  // Holds of the set generations the retired panels showed.
  std::vector<std::shared_ptr<const void>> m_keptGenerations;
  // Each window's connection to the history window; a window gone ends its
  // own.
  std::map<Window*, SignalConnection> m_historyConnections;
  std::vector<ScopedConnection> m_openRequestConnections;
  TavroPluginInstantiator* m_pInstantiator;
  Util::ConfigFile* m_pPreferences;
  bool m_tornDown = false;
  bool m_panelRebuildPosted = false;
  // The layout's own size, in points; 0 until it is loaded.
  int m_layoutWidth = 0, m_layoutHeight = 0;
  bool m_layoutFitPosted = false;
  // The size the last fit started from, until a fit holds: a window
  // manager that gives that size back is not asked again.
  int m_fitFromWidth = 0, m_fitFromHeight = 0;
  // Set once the engine has rebuilt the set that the panel is built over.
  bool m_setReady = false;
  unsigned m_rebuildStep = 0;
  unsigned m_finalStep = 0;
  std::vector<String> m_focusPathInSuitePanel;
  bool m_optionsWereVisible = false;
  Owned<ConsoleCommand::Manager> m_pConsoleManager{nullptr, nullptr};
};

}  // namespace UI
