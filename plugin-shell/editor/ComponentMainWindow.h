#pragma once

// The editor window of every single-module plug-in: the module's panel stack
// inside the shared tools row (bypass, auto gain, history, options, presets,
// help, preset arrows and readout), the input/output panel, the undo history
// and options tool windows, the preset manager and the keyboard commands.
// Each deliverable derives its MainWindow and supplies the module's pieces.

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/any.hpp>

#include "PluginCore/Plugin.h"
#include "controller/AbsoluteLinkController.h"
#include "plugin-shell/ModuleTransform.h"
#include "ui/core/Canvas.h"
#include "ui/panels/plugin-window/MainPluginWindow.h"
#include "ui/widgets/product/TavroCreationHooks.h"

namespace Command {
class TavroKeyboardHandler;
}
namespace Controller {
class BoolParamMemory;
}
namespace DSP {
class AutoDSPSet;
class Element;
}  // namespace DSP
namespace Util {
class Random;
}

namespace UI {

class Bitmap;
class IOPanel;
class OnOffButton;
class PresetGroupBase;
class PushButton;
class SaffronToolTip;
class TavroHistoryAdaptor;
class TavroHistoryWindow;
class Text;
class WindowStack;
namespace Dialog {
class Option;
}
namespace Native {
class DIBSection;
}

// The test host's "IOMeters" request: per meter ("Input", "Output") and
// channel c, what its view shows once refreshed, from the records it was
// last delivered: "<meter> <c> Clip" (1 while the indicator is lit), "<meter> <c> Clip
// Count", "<meter> <c> Max Peak", "<meter> <c> Max True Peak", "<meter> <c>
// Max RMS" (linear amplitudes, as the records carry them); then the same of
// the set's level meter itself, read between blocks, as "<meter> Meter <c>
// ...", with its "<meter> Meter Enable LUFS" and "<meter> Meter Display
// Type", and the view's "<meter> Display Type". Nothing without a panel.
void answerIOMeters(const IOPanel* panel, DSP::AutoDSPSet* set, TestAutomation::RPCResponse& response);

class ComponentMainWindow : public MainPluginWindow {
 public:
  static constexpr const char* kDirtyFlagCommand = "Session.Update Global Dirty Flag";
  static constexpr const char* kReadoutDefaultText = "Click an arrow to load a preset";

  ComponentMainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
                      const std::shared_ptr<MainPluginWindowNativeState>& nativeState,
                      Controller::BoolParam* bypassController);
  ~ComponentMainWindow() override;

  // ---- Plug-in main window ----------------------------------------------------------
  void showHelp(int topic) override;
  void onInit() override;
  // The shown panel's meters, then the input/output panel's.
  void onIdle() override;
  // Besides the base's requests, "EditorState" and the driving requests of
  // the test host (see answerEditorRequest).
  bool handleAutomationRequest(const String& request, Window* window,
                               TestAutomation::RPCResponse& response) override;
  // Key releases and keys typed into an edit field are not ours.
  bool onKeyMessage(int nStage, unsigned uKind, unsigned uKeyCode, signed char cCharacter, unsigned uModifiers,
                    bool bRepeat, bool& bSwallow) override;
  uint32_t getIdleInterval() const override { return getRefreshInterval(); }
  // round(1000 / f) ms with f the "Global FPS" clamped to 5..60.
  uint32_t getRefreshInterval() const;
  static uint32_t refreshIntervalFor(float fps);

  // ---- The window's own, in slot order ------------------------------------------------
  virtual void showPanel(unsigned index);
  virtual void setAutoGainController(Controller::BoolParam* controller);
  virtual String getLayoutName() = 0;
  virtual PresetGroupBase* createPresetGroup() = 0;
  virtual void createAndInsertPanels() {}
  virtual unsigned getOptionsDialogKind() { return 0; }

  void launchOptionsDialog(unsigned tab);
  void openHelpDocument();
  void updateGlobalDirtyFlag();
  void updatePresetReadout(Text* readout, const String& defaultText);
  void onVisiblePanelChanged();
  void onIOMeterReset(unsigned kind, unsigned stream, unsigned channel, bool flag);
  void applyRefreshRate();
  void applyTooltipSetting();
  void connectWindowsToHistory();
  void registerKeyboardCommands();

  // ---- Accessors -------------------------------------------------------------------
  DSP::AutoDSPSet* getModuleDSPSet() const { return dspSet_; }
  DSP::Element* getGlobalElement() const { return global_; }
  WindowStack* getPanelStack() const { return panelStack_; }
  TavroHistoryWindow* getHistoryWindow() const { return historyWindow_; }
  PresetGroupBase* getPresetGroup() const { return presetGroup_.get(); }
  Dialog::Option* getOptionsDialog() const { return options_; }
  Native::HostWindow* getOptionsHostWindow() const { return optionsHost_.get(); }
  Native::HostWindow* getHistoryHostWindow() const { return historyHost_.get(); }
  IOPanel* getIOPanel() const { return ioPanel_; }
  Text* getPresetReadout() const { return presetReadout_; }
  OnOffButton* bypassButton = nullptr;
  OnOffButton* autoGainButton = nullptr;
  OnOffButton* ditherButton = nullptr;
  OnOffButton* ditherSettingsButton = nullptr;
  OnOffButton* monoButton = nullptr;
  PushButton* presetReadoutFrame = nullptr;
  PushButton* historyButton = nullptr;
  PushButton* optionsButton = nullptr;
  PushButton* presetsButton = nullptr;
  PushButton* leftArrowButton = nullptr;
  PushButton* rightArrowButton = nullptr;
  PushButton* helpButton = nullptr;
  PushButton* undoButton = nullptr;
  // Times the help document was asked for.
  unsigned getHelpRequests() const { return helpRequests_; }
  // The help document's path template: "%1" is replaced by the major
  // version wherever it occurs.
  static String helpDocumentPath();

  // Flips a bool parameter as one gesture (only sets it inside one).
  static void flipInOneGesture(Controller::BoolParam* param);

 protected:
  // The driving requests of the test host: "Press <window>", "Where
  // <window>", "FirstControl", "Key <code>", "Keyboard <support>", "Command
  // <id>", "Undo", "FPS <value>", "Paint <scale>", "IOMeters" (what the
  // input/output panel's meters show, see answerIOMeters); each answers the
  // editor's state too.
  bool answerEditorRequest(const String& request, TestAutomation::RPCResponse& response);
  virtual void answerEditorState(TestAutomation::RPCResponse& response);
  Controller::BoolParam* globalBool(const char* name) const;
  // Deletes the panel stack and its panels; for a window whose panels
  // borrow members of its own, before those go.
  void destroyPanels();

 private:
  void createHistoryTool();
  void createOptionsDialog();
  void createToolsRow();
  void createPresetManager();
  void createPresetReadout();
  void createIOPanel();
  void setDirtyFlagCommandEnabled(bool enabled);
  void finishPendingWork();

  Controller::BoolParam* bypassController_;
  DSP::AutoDSPSet* dspSet_ = nullptr;
  DSP::Element* global_ = nullptr;
  std::unique_ptr<Util::Random> dirtyFlagRandom_;
  std::unique_ptr<Controller::BoolParamMemory> autoGainLinkEnable_;
  std::vector<boost::any> retained_;
  std::unique_ptr<SaffronToolTip> toolTip_;
  std::unique_ptr<Native::HostWindow> historyHost_;
  std::unique_ptr<TavroHistoryAdaptor> historyAdaptor_;
  TavroHistoryWindow* historyWindow_ = nullptr;
  std::unique_ptr<Native::HostWindow> optionsHost_;
  Dialog::Option* options_ = nullptr;
  std::unique_ptr<PresetGroupBase> presetGroup_;
  WindowStack* panelStack_ = nullptr;
  Text* presetReadout_ = nullptr;
  Bitmap* auditioningLabel_ = nullptr;
  std::unique_ptr<Command::TavroKeyboardHandler> keyboard_;
  IOPanel* ioPanel_ = nullptr;
  std::unique_ptr<Controller::AbsoluteLinkController<Controller::BoolParam>> autoGainLink_;
  unsigned helpRequests_ = 0;
  bool initialised_ = false;
};

// The factory of a single-module deliverable with its editor.
template <class Definition, class Transform, class Editor>
class ModuleEditorFactory : public DSP::ModulePluginFactory<Definition, Transform> {
 public:
  std::unique_ptr<PluginEditorCanvas> CreateEditorCanvas(Plugin& plugin) override {
    return createPluginEditorCanvas(plugin);
  }
  std::unique_ptr<PluginEditor> CreateEditor(PluginEditorCanvas& canvas, void* parentView, const int32_t position[2],
                                             Plugin& plugin, const PluginEditorNativeState& state) override {
    if (CreationHooks* hooks = canvasOf(canvas).getCreationHooks()) installTavroPluginCreationHooks(*hooks);
    return createPluginEditor<Editor>(canvas, parentView, position, plugin, state);
  }
};

}  // namespace UI
