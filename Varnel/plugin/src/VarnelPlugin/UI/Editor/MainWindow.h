#pragma once

#include <cstdint>
#include <memory>
#include <sys/types.h>

#include "TsBase/Util/Random.h"
#include "TsBase/Util/String.h"
#include "ui/cocoa/HostWindowStyle.h"
#include "ui/panels/plugin-window/MainPluginWindow.h"

namespace Util {
class ConfigFile;
}
namespace Controller {
class FloatParam;
}
namespace DSP {
inline namespace VarnelPlugin {
class DSPSet;
}
}  // namespace DSP
namespace Preset {
inline namespace VarnelPlugin {
class PresetHub;
}
}  // namespace Preset

namespace UI {
namespace DesignPanel {
class DesignPanelCommand;
}

class MeteringEditorHost;
class OptionWindow;
class Overview;
class PresetFrame;
class PresetWindow;
class ResizeButton;
class SaffronToolTip;

inline namespace Varnel {

// ---- The update check ----------------------------------------------------------------

// The updater's preferences domain.
String UpdaterDomain();
// Due when "UpdateInterval" is 1, 2 or 3 (a day, a week, a month) and more
// than that many seconds passed since "LastUpdateCheckTime".
bool IsUpdateCheckDue(const Util::ConfigFile& updater, uint64_t nowSeconds);
bool IsUpdateCheckDue();
// The updater programs: the silent one and its interactive form, unless
// prefs (the plug-in's preferences) name one under the shared updater keys.
// Empty paths start nothing.
void SetUpdaterPaths(const String& silent, const String& interactive);
String GetUpdaterPath(bool silent, const Util::ConfigFile* prefs = nullptr);
// Starts the program without a shell, with the one argument "-silent" when
// silent, and only the standard streams open; -1 when the path is empty or
// the program does not start. The caller reaps the child.
pid_t SpawnUpdater(const String& path, bool silent);
// Starts the updater of GetUpdaterPath through the shared launcher, which
// reaps it (no thread of ours waits on it for good) and hands it only the
// standard streams; failures are ignored. True when a program started.
bool LaunchUpdater(bool silent, const Util::ConfigFile* prefs = nullptr);

// The styled push buttons read on and off colours that the metering look
// names without a state: each missing one is made from the look's button
// colour, the fill with the pressed or unpressed alpha. Entries present
// stay.
void AddPushButtonColors(Canvas& canvas);

// The editor's refresh interval in ms: 1000 / fps, fps clamped to 5..60,
// rounded half away from zero.
uint32_t RefreshIntervalForFps(float fps);

// Whether the tool windows open with the editor: the preset manager by
// "PresetShowAtStartup", else (after a first opening) by its visibility when
// the editor last closed; the options window only after a first opening.
struct ToolWindowsAtOpening {
  bool presets;
  bool options;
};
ToolWindowsAtOpening ToolWindowsToOpen(const Util::ConfigFile& preferences, bool editorOpenedBefore);

// The metering plug-in's editor: the overview of meter panels as the root
// of the main frame, a corner resize button, and the options and preset
// tool windows in native windows of their own.
class MainWindow : public MainPluginWindow {
 public:
  static constexpr unsigned kHelpTopicCount = 11;
  static const Util::HelpTopic kHelpTopics[kHelpTopicCount];

  MainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
             const std::shared_ptr<MainPluginWindowNativeState>& nativeState);
  ~MainWindow() override;

  // ---- MainPluginWindow hooks ------------------------------------------------
  void onInit() override;
  // The base's steps, then the refresh rate and onOpened.
  void finishInstantiation() override;
  void onIdle() override;
  void onResized(int width, int height) override;
  uint32_t getIdleInterval() const override;
  void onParamChanged(DSP::Element* element, const String& param) override;
  // Called once the editor is shown by the plug-in core's open request.
  void onOpened();

  void onParameterChanged(int id, const String& name);
  void onSize(Size size);
  uint32_t getRefreshInterval() const;
  void applyTooltipSetting();
  void applyAnimationSettings();
  void applyRefreshRate();
  void toggleOptionsWindow();
  void togglePresetManager();
  void openOptionsWindow();
  void openPresetManager();
  void closeOptionsWindow();
  void closePresetManager();
  void onResizeDrag(Point offset);
  void onResizeReleased();
  void resizeTo(Size size);

  Overview* getOverview() const { return overview_; }
  ResizeButton* getResizeButton() const { return resizeButton_; }
  PresetWindow* getPresetWindow() const { return presetWindow_; }
  Preset::PresetHub* getPresetHub() const { return presetHub_; }
  OptionWindow* getOptionWindow() const { return optionWindow_; }
  Native::HostWindow* getPresetHost() const { return presetHost_.get(); }
  Native::HostWindow* getOptionHost() const { return optionHost_.get(); }
  bool isInitialResizePending() const { return pendingInitialResize_; }
  // What the console's "design" command opens; null before the editor's init.
  DesignPanel::DesignPanelCommand* getDesignPanelCommand() const { return designCommand_.get(); }

 private:
  void openTool(Native::HostWindow* host, const String& xKey, const String& yKey, Size contentSize,
                const String& windowName, const String& title, const Native::HostWindowStyle& style);
  void closeTool(Native::HostWindow* host, const String& xKey, const String& yKey);
  Point mainScreenPosition() const;
  // The size cut to the usable area of the screen that shows the editor.
  Size fitToScreen(Size size) const;
  void setDirtyFlag();
  DSP::DSPSet* meteringSet() const;
  // The console commands "design" and "designoff".
  void registerDesignCommands();

  bool pendingInitialResize_ = false;
  MeteringEditorHost* editorHost_ = nullptr;
  std::unique_ptr<SaffronToolTip> toolTip_;
  // The plug-in's preset hub, held by the metering root; a rebuild for a new
  // layout or rate replaces it, and the root keeps the replaced one until the
  // core has rebuilt this window. None when the root has none.
  Preset::PresetHub* presetHub_ = nullptr;
  // The design panel of the console's "design" command, which holds it
  // weakly: it goes with this window, before the frame it inspects.
  std::shared_ptr<DesignPanel::DesignPanelCommand> designCommand_;
  Overview* overview_ = nullptr;
  ResizeButton* resizeButton_ = nullptr;
  Native::HostWindowStyle presetStyle_;
  std::shared_ptr<Native::HostWindow> presetHost_;
  PresetFrame* presetFrame_ = nullptr;
  PresetWindow* presetWindow_ = nullptr;
  Native::HostWindowStyle optionStyle_;
  std::shared_ptr<Native::HostWindow> optionHost_;
  PresetFrame* optionFrame_ = nullptr;
  OptionWindow* optionWindow_ = nullptr;
  std::unique_ptr<DSPFrame> optionDSPFrame_;
  Controller::FloatParam* widthController_ = nullptr;
  Controller::FloatParam* heightController_ = nullptr;
  Util::Random random_;
  bool opened_ = false;
};

}  // namespace Varnel
}  // namespace UI
