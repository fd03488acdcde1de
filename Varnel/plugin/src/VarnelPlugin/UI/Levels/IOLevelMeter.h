#pragma once

#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/LevelBars.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/LevelMeterScale.h"
#include "ui/core/Window.h"

namespace Util {
class ConfigFile;
}

namespace Ormelin {
namespace DSP {
namespace Meter {
namespace Level {
class Level;
class LevelMeterCommand;
struct ChannelReadout;
}  // namespace Level
}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin

namespace UI {
inline namespace Varnel {

class IOPanelGlyphText;
class IOReadoutPanel;

// What a level meter asks of its plug-in instance.
class LevelMeterPlugin {
 public:
  virtual ~LevelMeterPlugin() = default;
  virtual unsigned levelMeterChannelCount() = 0;
  // Audio was processed within the last 2500 ms (or processing is forced).
  virtual bool levelMeterIsProcessing() = 0;
  // The settings store; may be null.
  virtual Util::ConfigFile* levelMeterSettings() = 0;
};

// The metering plug-in's bar meter: one bar per channel (peak, RMS, peak with
// RMS, K-system) or one full-width bar (momentary, short-term, integrated
// loudness), drawn from pre-rendered gradients with warning and over zones,
// a hold marker, clip lamps with clickable counters and a target line. It
// polls one stream of the level element through its own readout command and
// writes its numbers into a readout panel. Resets run on the processing side
// (element commands); the meter never writes processing state. UI thread only.
class IOLevelMeter : public Window {
 public:
  enum MeterKind : int32_t { Rms = 0, Peak, PeakRms, KSystem, Momentary, ShortTerm, Integrated };
  static constexpr unsigned kMaxBars = 24;
  static const char* const kRememberedIntegratedKey;

  IOLevelMeter(Frame* frame, Window* parent, String name, LevelMeterPlugin* plugin, MeterKind kind,
               Ormelin::DSP::Meter::Level::Level* element, IOReadoutPanel* readoutPanel, unsigned streamIndex,
               unsigned readerSlot, bool rememberIntegrated, bool forceTwoBars);
  ~IOLevelMeter() override;

  void layoutChildren() override;
  void draw(DrawContext& dc) override;

  void setMeterKind(MeterKind kind);
  MeterKind getMeterKind() const { return m_kind; }
  // Ignored unless the list has one entry per bar.
  void setChannelMap(const std::vector<unsigned>& map);
  void setZoneBaseColor(checked_value<unsigned int> color);
  void setZoneOverColor(checked_value<unsigned int> color);
  void setHighlightOverTarget(bool on) { m_highlightOverTarget = on; }

  float scaleTop() const { return LevelMeterScale::scaleTop(m_settings); }
  float scaleBottom() const { return LevelMeterScale::scaleBottom(m_settings); }
  // Row of an amplitude from the bottom, unclamped.
  int positionOfLevel(float amplitude);
  void refreshSettings();

  // Bars, clip lamps, counters and readouts from the command's newest values.
  void update();
  // Full reset of the element's values, the readouts and the clip lamps.
  void reset();
  void onResultsArrived();
  void onReadoutResetRequested(unsigned side);
  void onClipTextClicked();
  // Returns whether anything changed.
  bool setBarState(unsigned bar, int a, int b, int c, int e, int f, bool clip, unsigned clipCount);
  void updateReadouts(unsigned bar, float level, float peak, float range);

  // ---- State for the owner and tests ----
  unsigned getBarCount() const { return static_cast<unsigned>(m_bars.size()); }
  const LevelBar& getBar(unsigned i) const { return m_bars.at(i); }
  int getRangeRowE(unsigned i) const { return m_rangeE.at(i); }
  int getRangeRowF(unsigned i) const { return m_rangeF.at(i); }
  unsigned getClipCount(unsigned i) const { return m_clipCounts.at(i); }
  IOPanelGlyphText* getClipText(unsigned i) const { return m_clipTexts.at(i); }
  int getFullWidth() const { return m_fullWidth; }
  const LevelMeterScale& getScale() const { return m_scale; }
  const LevelScaleSettings& getScaleSettings() const { return m_settings; }
  LevelMeterScale::Zones getZones() const { return m_zones; }
  const LevelBarImages& getImages() const { return m_images; }
  checked_value<float> getRememberedIntegrated() const { return m_remembered; }
  bool hasNewData() const { return m_newData; }
  Ormelin::DSP::Meter::Level::LevelMeterCommand* getCommand() const { return m_command; }
  // The readouts the meter shows: a copy made at the command's last dataReady.
  const std::vector<Ormelin::DSP::Meter::Level::ChannelReadout>& getReadouts() const { return m_readouts; }

  // Set by the owner.
  bool stripesEnabled = false;
  unsigned int stripeColor = 0;
  bool keepLiveWhenIdle = true;
  int maxBarGap = 3;  // at the next layout

  // Published: rows from the top edge of the loudness range; the smoothed
  // colours of the full-width gradient from the bottom row up.
  int loudnessRangeLowRow = 0;
  int loudnessRangeHighRow = 0;
  std::vector<unsigned int> colorColumn;

 private:
  void updateMapping();
  void updateZones();
  void renderBarImages();
  void readTargets();
  void readSettings(LevelScaleSettings& s, bool& enable, bool& showHold, bool& maxPeak) const;
  bool isLoudness() const { return m_kind >= Momentary && m_kind <= Integrated; }
  float target() const { return LevelMeterScale::target(m_settings); }
  void zoneStarts(float& warning, float& over) const;
  void rowsBelowMeter();
  void markReadoutsStale();

  LevelMeterPlugin* m_plugin;
  MeterKind m_kind;
  Ormelin::DSP::Meter::Level::Level* m_element;
  IOReadoutPanel* m_panel;
  unsigned m_stream;
  bool m_rememberIntegrated;

  std::vector<LevelBar> m_bars;
  std::vector<int> m_rangeE, m_rangeF;
  std::vector<unsigned> m_clipCounts;
  std::vector<unsigned> m_channelMap;
  std::vector<IOPanelGlyphText*> m_clipTexts;
  LevelBarImages m_images;

  LevelScaleSettings m_settings;
  LevelMeterScale m_scale;
  LevelMeterScale::Zones m_zones;
  checked_value<unsigned int> m_baseOverride, m_overOverride;

  // Cached parameter values; invalid until first read.
  checked_value<bool> m_enable, m_showHold, m_maxPeak;
  checked_value<int> m_cachedKind, m_cachedScaleType, m_cachedKSystem;
  // Scale type the mapping was last built for.
  checked_value<int> m_mappedScaleType;

  int m_fullWidth = 15;
  bool m_newData = true;
  bool m_resetPending = false;
  bool m_highlightOverTarget = false;
  checked_value<float> m_remembered;
  // After a reset the command may still deliver one copy taken before the
  // processing side ran it: until a later delivery the readouts' clip bits
  // and integrated value are not taken.
  bool m_readoutsStale = false;
  unsigned m_staleDeliveries = 0;

  Ormelin::DSP::Meter::Level::LevelMeterCommand* m_command = nullptr;
  // The command's readouts as of its last dataReady.
  std::vector<Ormelin::DSP::Meter::Level::ChannelReadout> m_readouts;
};

}  // namespace Varnel
}  // namespace UI
