#pragma once

// The "General" page of the metering options: tooltips, animated focus,
// frame rate and window opacity, the level meters' buffer size, the host
// settings (low-latency processing, the buffer-size and host-sync
// dialogs), keyboard support and the updater's check interval. Every row
// but the interval is bound to a parameter of the "Global" element; the
// interval lives in the updater's own preferences.
#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "ui/panels/dialogs/OptionTabBase.h"

class Plugin;

namespace Controller {
class EnumParamMemory;
}

namespace DSP {
class ElementDispatcher;
}

namespace UI {

namespace Varnel {
class BufferSizeDialog;
class HostSyncDialog;
}  // namespace Varnel

namespace Dialog {
namespace OptionTab {

// The updater's check interval: int "UpdateInterval" of "com.Tessaly.Updater",
// 0 Never, 1 Daily, 2 Weekly, 3 Monthly; absent 0. Each call opens the
// domain afresh. A value of 4 or more is stored as 0.
int GetUpdateInterval();
void SetUpdateInterval(int value);
String UpdateIntervalName(unsigned value);

class VarnelGeneral : public Base {
 public:
  enum ButtonSlot : unsigned int { kLevelBufferButton = 0, kKeyboardButton = 1, kRunUpdaterButton = 2 };
  enum SliderSlot : unsigned int { kFPSSlider = 0, kOpacitySlider = 1 };
  enum CheckBoxSlot : unsigned int { kToolTipsBox = 0, kAnimatedFocusBox = 1, kLowLatencyBox = 2 };
  enum ComboSlot : unsigned int { kUpdateIntervalCombo = 0 };
  static constexpr unsigned int kHelpTopic = 1;

  VarnelGeneral(Frame* frame, Window* parent);
  ~VarnelGeneral() override;

  void appendFocusChain(std::vector<Window*>& chain) override;
  // The seven "Global" settings; not the update interval.
  ParamList getParams() override;

  // Passes the low-latency setting to the host-format wrapper.
  void onLowLatencyChanged();
  void showBufferSizeDialog();
  void showHostSyncViewer();
  void onUpdateIntervalChanged();
  // Asks for the interactive updater (checkForUpdatesRequested).
  void checkForUpdatesNow();

  Varnel::BufferSizeDialog* getBufferSizeDialog() const { return bufferSize_; }
  Varnel::HostSyncDialog* getHostSyncDialog() const { return hostSync_; }
  Controller::EnumParamMemory* getUpdateIntervalParam() const { return interval_; }

  // "Check Now": the editor starts the updater's interactive form.
  Signal<> checkForUpdatesRequested;

 private:
  void applyOpacity(float percent);

  Plugin* plugin_;
  DSP::ElementDispatcher* global_;
  Varnel::BufferSizeDialog* bufferSize_ = nullptr;
  Varnel::HostSyncDialog* hostSync_ = nullptr;
  Window* bufferSizeButton_ = nullptr;
  Window* hostSyncButton_ = nullptr;
  Controller::EnumParamMemory* interval_ = nullptr;  // adopted
};

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
