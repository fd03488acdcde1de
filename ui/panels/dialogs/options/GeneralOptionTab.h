#pragma once

// The General page of the options dialog: the "Global" element's display
// options (meters, tool tips, frame rate, opacity, dimming, undo depth,
// keyboard support, low-latency buffers), the host dialogs of the plug-in
// builds, the module preset manager preference, the update check and the
// usage-report switch. Whether a plug-in is given and its module id decide
// what shows.
#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "ui/panels/dialogs/OptionTabBase.h"

class Plugin;

namespace Controller {
class BoolParamConfigFile;
}

namespace DSP {
class ElementDispatcher;
}

namespace Util {
class ConfigFile;
}

namespace UI {

class Text;

namespace Dialog {

class BufferSize;
class DelayCompensation;
class HostSyncViewer;

namespace OptionTab {

class General : public Base {
 public:
  // Slots of the base's lists.
  enum CheckBoxSlot : unsigned int {
    kMetersBox = 0,
    kToolTipsBox = 1,
    kInactiveOverlayBox = 2,
    kLowLatencyBox = 3,
    kAnalyticsBox = 6,
    kModulePresetBox = 7
  };
  enum SliderSlot : unsigned int { kFPSSlider = 0, kOpacitySlider = 1 };
  enum ComboSlot : unsigned int { kUpdateIntervalCombo = 0, kHistoryDepthCombo = 1, kKeyboardSupportCombo = 2 };
  enum ButtonSlot : unsigned int {
    kDelayCompensationButton = 0,
    kBufferSizeButton = 1,
    kHostSyncButton = 2,
    kRunUpdaterButton = 3
  };

  static constexpr const char* kAnalyticsDomain = "com.tessaly.Tavro7.Analytics";
  static constexpr const char* kAnalyticsKey = "EnableAnalytics";
  static constexpr const char* kModulePresetKey = "ModulePresetWindowFollowsSelectedModule";
  static constexpr const char* kSuiteModuleId = "Tavro7";
  static constexpr const char* kNoUpdaterMessage = "No updater is set up on this system.";

  // plugin is null in the application.
  General(Frame* frame, Window* parent, DSP::ElementDispatcher* global, Util::ConfigFile* config, Plugin* plugin);
  ~General() override;

  void OnLayoutLoaded() override;
  void onPaletteChanged() override;
  void appendFocusChain(std::vector<Window*>& chain) override;
  ParamList getParams() override;

  // In a plug-in with all three host dialogs: closes the buffer size viewer,
  // the host sync viewer and the delay compensation dialog.
  void closeHostDialogs();

  // "UpdateInterval" of "com.Tessaly.Updater": 0 Never, 1 Daily, 2 Weekly,
  // 3 Monthly; absent 0. Writing stores a value above 3 as 0; a negative one
  // is kept, and selects no item, as any stored value out of range.
  static int readUpdateInterval();
  static void writeUpdateInterval(int value);

  void onDelayCompensationClicked();
  void onBufferSizeClicked();
  void onHostSyncClicked();
  // Starts the check-for-updates program named in the preferences the tab
  // was given; says so in a message box when none is set.
  void onCheckNowClicked();
  void onLowLatencyChanged();
  void onUpdateIntervalChanged(unsigned int index);

  Plugin* getPlugin() const { return plugin_; }
  DelayCompensation* getDelayCompensationDialog() const { return delayCompensation_; }
  BufferSize* getBufferSizeDialog() const { return bufferSize_; }
  HostSyncViewer* getHostSyncDialog() const { return hostSync_; }
  Text* getUpdateLabel() const { return updateLabel_; }
  Text* getHostLabel() const { return hostLabel_; }
  Controller::BoolParamConfigFile* getAnalyticsParam() const { return analyticsParam_.get(); }
  // How often Check Now found no updater.
  unsigned int getMissingUpdaterReports() const { return missingUpdaterReports_; }

  Signal<> delayCompensationDismissed;
  Signal<> bufferSizeDismissed;
  Signal<> hostSyncDismissed;

 private:
  void onModulePresetToggled();
  void onAnalyticsChanged(bool enabled);

  Plugin* plugin_;
  DSP::ElementDispatcher* global_;
  DelayCompensation* delayCompensation_ = nullptr;
  BufferSize* bufferSize_ = nullptr;
  HostSyncViewer* hostSync_ = nullptr;
  Text* updateLabel_ = nullptr;
  Text* hostLabel_ = nullptr;
  Util::ConfigFile* config_;
  std::unique_ptr<Util::ConfigFile> analyticsStore_;
  std::unique_ptr<Controller::BoolParamConfigFile> analyticsParam_;
  unsigned int missingUpdaterReports_ = 0;
};

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
