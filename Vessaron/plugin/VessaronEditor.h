#pragma once

// The suite plug-in's editor: the suite main window in the plug-in main
// window's frame, with the history tool, the global and module preset
// managers, the options dialog, the preset readout and the key bindings.

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/any.hpp>

#include "controller/KeyValueCoding.h"
#include "ui/panels/plugin-window/MainPluginWindow.h"

namespace Command {
class TavroKeyboardHandler;
}
namespace Util {
class ConfigFile;
}
namespace Controller {
class BoolParamMemory;
class FloatParam;
}  // namespace Controller
namespace UI {
class PresetGroupBase;
class TavroHistoryAdaptor;
class TavroHistoryWindow;
class TavroMainWindow;
class TavroPresetGroup;
class Text;
class VessaronModulePresetGroup;
namespace Dialog {
class BufferSize;
class DelayCompensation;
class HostSyncViewer;
class VessaronOption;
}  // namespace Dialog
namespace Native {
class HostWindow;
}
}  // namespace UI

namespace DSP {
class DSPSet;
class Element;
}  // namespace DSP

inline namespace SuitePlugin {

class VessaronEditorWindow : public UI::MainPluginWindow {
 public:
  static constexpr const char* kReadoutDefaultText = "Click an arrow to load a preset";
  static constexpr const char* kLayoutName = "Layout_MainWindow";

  VessaronEditorWindow(UI::Canvas& canvas, UI::Native::NativeView* parentView, const int32_t* position,
                       Plugin& plugin, const std::shared_ptr<UI::MainPluginWindowNativeState>& nativeState);
  ~VessaronEditorWindow() override;

  void onInit() override;
  void onIdle() override;
  void openConsolePrompt() override;
  // Keys go to the suite's key bindings.
  bool onKeyMessage(int stage, unsigned kind, unsigned key, signed char character, unsigned modifiers, bool repeat,
                    bool& passOn) override;
  // The suite help document, whatever the topic.
  void showHelp(int topic) override;
  // round(1000 / clamp("Global FPS", 5, 60)) ms; 33 without the parameter.
  uint32_t getIdleInterval() const override { return getRefreshInterval(); }
  uint32_t getRefreshInterval() const;
  static uint32_t refreshIntervalForFps(float fps);
  // Besides the base's requests, "GetEditorIdle": unsigned "Idle Calls",
  // "Shortest Idle Interval" (ms between two onIdle calls, 0 before the
  // second), "DSP Set Idles" (the set's UI pumps so far), "Main Window"
  // (1 when the suite main window is the frame's root), "Editors Made" (the
  // editor windows made in this process) and "Console Prompts" (prompts this
  // editor opened) and "Options Window" (1 while the options tool window is
  // shown). "PressOptionsButton" presses the suite main window's options
  // button and answers "Options Window" and "Options Tab" (its current tab).
  // "DiagnosticDialogs", optionally followed by "Open", "Close" or
  // "Click <dialog>:<window>" (dialog "BufferSize", "DelayCompensation" or
  // "HostSyncViewer"): makes the three diagnostic dialogs on first use, runs
  // the command, refreshes the shown ones and answers their state (see
  // answerDiagnosticDialogs).
  bool handleAutomationRequest(const String& request, UI::Window* window,
                               TestAutomation::RPCResponse& response) override;

  UI::TavroMainWindow* getMainWindow() const { return mainWindow_; }
  uint32_t getIdleCalls() const { return idleCalls_; }
  UI::TavroHistoryWindow* getHistoryWindow() const { return history_; }
  UI::Native::HostWindow* getHistoryHostWindow() const { return historyHost_.get(); }
  UI::Dialog::VessaronOption* getOptionsDialog() const { return options_; }
  UI::Native::HostWindow* getOptionsHostWindow() const { return optionsHost_.get(); }
  UI::TavroPresetGroup* getGlobalPresetGroup() const { return globalPresets_.get(); }
  size_t getModulePresetCount() const { return modulePresets_.size(); }
  UI::VessaronModulePresetGroup* getModulePresetGroup(size_t i) const;
  Controller::BoolParamMemory* getModulePresetVisibility(size_t i) const;
  UI::Text* getPresetReadout() const { return readout_; }
  Command::TavroKeyboardHandler* getKeyboardHandler() const { return keyboard_.get(); }
  const std::vector<boost::any>& getRetainedObjects() const { return retained_; }
  // How often the help document was asked for.
  unsigned getHelpRequests() const { return helpRequests_; }

  // The module preset switch of one module (at most one window open).
  void onModuleVisibilityChanged(size_t module, bool visible);
  // The open module window follows the panel shown.
  void onVisiblePanelChanged(unsigned panel);

 private:
  struct ModulePreset {
    std::shared_ptr<UI::VessaronModulePresetGroup> group;
    std::shared_ptr<Controller::BoolParamMemory> visible;
  };

  std::shared_ptr<Util::ConfigFile> preferencesForTools();
  void createHistoryTool(DSP::DSPSet* set);
  void createGlobalPresetManager(DSP::DSPSet* set);
  void createModulePresetManagers(DSP::DSPSet* set);
  void createOptionsDialog(DSP::DSPSet* set);
  void connectSuitePanel();
  void createPresetReadout();
  void connectPresetReadoutSignals(UI::PresetGroupBase& group, UI::Text* readout, const String& defaultText);
  void connectPresetWindowToHistoryWindow(UI::PresetGroupBase& group, UI::Text* readout, const String& defaultText);
  void updatePresetReadout(UI::PresetGroupBase& group, UI::Text* readout, const String& defaultText);
  void setPresetHint(const String& text);
  void applyTooltipSetting();
  void applyRefreshRate();
  void refreshFocusOrder();
  void connectWindowsToHistory();
  void setDirtyFlagCommandEnabled(bool enabled);

  // Ends what the closing window would leave half done: the options
  // dialog's edits are kept as by OK, a whole-suite preset load waiting for
  // the idle step is finished or dropped, and the preset managers close.
  void finishPendingWork();
  Controller::FloatParam* fpsParam() const;
  bool answerDiagnosticDialogs(const String& command, TestAutomation::RPCResponse& response);

  DSP::Element* global_ = nullptr;
  std::unique_ptr<UI::Native::HostWindow> historyHost_;
  std::unique_ptr<UI::Native::HostWindow> optionsHost_;
  std::unique_ptr<UI::TavroHistoryAdaptor> historyAdaptor_;
  UI::TavroHistoryWindow* history_ = nullptr;  // the history host frame's root
  UI::Dialog::VessaronOption* options_ = nullptr;  // the options host frame's root
  std::unique_ptr<Command::TavroKeyboardHandler> keyboard_;
  UI::TavroMainWindow* mainWindow_ = nullptr;  // the frame's root, deleted here
  std::unique_ptr<UI::TavroPresetGroup> globalPresets_;
  std::vector<ModulePreset> modulePresets_;
  Controller::KeyValueCodingMap modulePresetMap_;
  std::vector<boost::any> retained_;
  // What this window named on the canvas: a change of rate off the main
  // thread gives the set new maps before the window goes.
  Controller::KeyValueCoding* namedController_ = nullptr;
  Controller::KeyValueCoding* namedMeters_ = nullptr;
  UI::Text* readout_ = nullptr;
  // Top-level windows of the editor's frame, made on the first request.
  UI::Dialog::BufferSize* bufferSizeDialog_ = nullptr;
  UI::Dialog::DelayCompensation* delayDialog_ = nullptr;
  UI::Dialog::HostSyncViewer* hostSyncDialog_ = nullptr;
  uint32_t idleCalls_ = 0;
  uint32_t lastIdleAt_ = 0;
  uint32_t shortestIdleInterval_ = 0;
  uint32_t consolePrompts_ = 0;
  unsigned helpRequests_ = 0;
};

}  // namespace SuitePlugin
