#pragma once

// The metering plug-in's loudness history: the momentary, short-term and
// integrated loudness of the level element since the last reset, drawn
// against time with the loudness target as a line that splits each trace
// into the part at or below it and the part above it. A time ruler, a
// loudness ruler in LUFS, a legend that switches the traces, a zoom-out
// button and two copy buttons (the history as tab-separated text, the
// plug-in window as a picture) sit on it. While the host plays, every
// sixteenth delivery writes the integrated loudness and the over-target flag
// into the element's automation outputs. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/LevelMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Loudness/LoudnessHistory.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/MeterUI.h"
#include "ui/core/Window.h"

class Plugin;
namespace Controller {
class BoolParam;
class EnumParam;
class FloatParam;
}  // namespace Controller
namespace DSP {
class ElementDispatcher;
}
namespace Util {
class ConfigFile;
}

namespace UI {

class AudioCanvas;
class MagScale;
class Menu;
class SaffronMagRuler;
class SaffronProperPushButton;
class TimeRuler;
class TimeScale;

inline namespace Varnel {

class SaffronLegend;

class LoudnessHistoryMeter : public Window, public MeterUI<Ormelin::DSP::Meter::Level::LevelMeterMess> {
 public:
  typedef Ormelin::DSP::Meter::Level::Level Level;
  typedef Ormelin::DSP::Meter::Level::LevelResult Result;
  typedef MeterUI<Ormelin::DSP::Meter::Level::LevelMeterMess> Subscription;

  // What the meter reads besides the level element; the plug-in gives its
  // "Global" and "State" elements, its preferences and its host's transport
  // state (0 unknown, 1 stopped, 2 playing, 3 recording, 4 paused).
  struct Services {
    ::DSP::ElementDispatcher* global = nullptr;
    ::DSP::ElementDispatcher* state = nullptr;
    Util::ConfigFile* preferences = nullptr;
    std::function<int()> transportState;
  };

  static constexpr unsigned kTraces = LoudnessHistory::kTraces;
  static constexpr int kMagRulerWidth = 28;
  static constexpr uint64_t kFollowSlack = 5000;
  static constexpr unsigned kLoudnessPanelIndex = 4;
  // Deliveries counted before each automation write.
  static constexpr uint32_t kAutomationPeriod = 15;

  struct Trace {
    const char* name;
    uint32_t color;
    float width;
  };
  static const Trace kTraceTable[kTraces];

  LoudnessHistoryMeter(Frame* frame, Window* parent, String name, Level* level, Plugin* plugin);
  LoudnessHistoryMeter(Frame* frame, Window* parent, String name, Level* level, const Services& services);
  ~LoudnessHistoryMeter() override;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;

  // The subscription's hooks: the delivered batch first drives the
  // automation output, then the history.
  void onResults(std::vector<Result*> batch, checked_value<unsigned> source) override;
  void onStreamResults(std::vector<Result*> batch, checked_value<unsigned> source) override;

  void appendResults(const std::vector<Result*>& batch);
  void updateLoudnessAutomationOutput(const std::vector<Result*>& batch);
  void resetHistory();
  void rebuildTraces();

  void onTimeScaleChanged();
  void onMagScaleChanged();
  void showZoomOutUnlessFollowing();
  void onTargetChanged();
  void updateMaximizedControls();
  void showTimeRulerMenu();
  void showMagRulerMenu();
  void onLegendClicked(unsigned index);
  void onZoomOutClicked();
  void copyData();
  void copyImage();

  const LoudnessHistory& getHistory() const { return m_history; }
  LoudnessHistory& history() { return m_history; }
  const LoudnessTraces& getTraces() const { return m_traces; }
  bool isPausedByTransport() const { return m_bPausedByTransport; }
  bool isFollowing() const { return m_bFollowing; }
  float getLoudnessTarget() const { return m_fTarget; }
  uint32_t getAutomationCounter() const { return m_uAutomationCounter; }
  unsigned getRebuildCount() const { return m_uRebuilds; }
  // The time stamps' rate: the level element's.
  float getSampleRate() const;

  AudioCanvas* getAudioCanvas() const { return m_spCanvas.get(); }
  TimeScale* getTimeScale() const { return m_spTimeScale.get(); }
  TimeRuler* getTimeRuler() const { return m_spTimeRuler.get(); }
  MagScale* getMagScale() const { return m_spMagScale.get(); }
  SaffronMagRuler* getMagRuler() const { return m_spMagRuler.get(); }
  SaffronLegend* getLegend() const { return m_spLegend.get(); }
  SaffronProperPushButton* getZoomOutButton() const { return m_spZoomOut.get(); }
  SaffronProperPushButton* getCopyDataButton() const { return m_spCopyData.get(); }
  SaffronProperPushButton* getCopyImageButton() const { return m_spCopyImage.get(); }
  // The open ruler menu and its scale submenu; null while none was shown.
  Menu* getMenu() const { return m_spMenu.get(); }
  Menu* getScaleMenu() const { return m_spScaleMenu.get(); }
  Window* getGridOverlay() const { return m_spGridOverlay.get(); }

  bool isTraceEnabled(unsigned index) const;

 private:
  void construct();
  void setMagScaleType(unsigned type);
  void zoomTimeOutFull();
  void zoomMagOutFull();
  void setTimeLength(bool keepView);
  Menu* freshMenu(std::unique_ptr<Menu>& menu, const char* name);
  int transportState() const;
  Controller::BoolParam* levelBool(const char* name) const;
  Controller::FloatParam* levelFloat(const char* name) const;

  Level* m_pLevel;
  Services m_services;
  LoudnessHistory m_history;
  LoudnessTraces m_traces;
  bool m_bPausedByTransport = false;
  bool m_bFollowing = true;
  float m_fTarget = 0.0f;
  uint32_t m_uAutomationCounter = 0;
  unsigned m_uRebuilds = 0;
  bool m_bConstructed = false;

  Controller::FloatParam* m_pTargetParam = nullptr;
  Controller::FloatParam* m_pRangeLow = nullptr;
  Controller::FloatParam* m_pRangeHigh = nullptr;
  Controller::BoolParam* m_pTraceEnabled[kTraces] = {};
  Controller::EnumParam* m_pMaximizedPanel = nullptr;
  Controller::BoolParam* m_pIsPanelMaximized = nullptr;

  std::shared_ptr<AudioCanvas> m_spCanvas;
  std::shared_ptr<TimeScale> m_spTimeScale;
  std::shared_ptr<TimeRuler> m_spTimeRuler;
  std::shared_ptr<MagScale> m_spMagScale;
  std::shared_ptr<SaffronMagRuler> m_spMagRuler;
  std::shared_ptr<Window> m_spGridOverlay;
  std::shared_ptr<SaffronLegend> m_spLegend;
  std::shared_ptr<SaffronProperPushButton> m_spZoomOut;
  std::shared_ptr<SaffronProperPushButton> m_spCopyData;
  std::shared_ptr<SaffronProperPushButton> m_spCopyImage;
  std::unique_ptr<Menu> m_spMenu;
  std::unique_ptr<Menu> m_spScaleMenu;
};

}  // namespace Varnel
}  // namespace UI
