#pragma once

#include <cstdint>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "dsp/meters/MeterResultTransport.h"
#include "ui/core/Window.h"
#include "ui/panels/plugin-frame/PluginWindow.h"
#include "ui/views/analysis/MeterUI.h"

namespace DSP {
class Element;
}

namespace UI {

class Text;

// The strip behind a pair of threshold sliders: a level bar, two
// gain-reduction bars and a second level bar, from left to right, with an
// optional centre line and a dB readout centred below. It shows three
// single-value streams, "Level", "Gain Reduction" and "Readout"; the level
// can be delayed by a latency source's latency so that it lines up with the
// reduction applied after it.
class ThresholdMeter : public Window, public PluginWindow, public MeterUI<DSP::Meter::SingleValueResult> {
 public:
  using Result = DSP::Meter::SingleValueResult;
  using ValueStream = DSP::Meter::MeterResultDelegate<Result>;

  // The delay line keeps at most this many batches per channel; a latency
  // that would need more shows the level that many batches late.
  static constexpr size_t kLevelDelayLimit = 1024;

  // narrow: bar widths of 4 pixels instead of 7.
  ThresholdMeter(Frame* frame, Window* parent, const String& name, ValueStream* level, ValueStream* gainReduction,
                 ValueStream* readout, bool narrow);
  ~ThresholdMeter() override;

  void setResultDelegates(ValueStream* level, ValueStream* gainReduction, ValueStream* readout);
  // The element whose latency delays the level bars; null clears it (latency
  // 0). A changed latency clears the meters.
  void setLatencySource(DSP::Element* source);
  // Clears the bars, the delay line and the sample counter, hides the
  // readout, re-reads the source's latency and repaints.
  void resetMeters();
  void setMetersVisible(bool visible);
  // W = 2 RW + RS + 2 (LS + LW), fixed against later bounds changes.
  void updateWidth();

  // The dB range of the level bars (and of the reduction bars while not
  // boosting); owners write the threshold parameter's range here.
  value_range<float> levelRange{-130.0f, 0.0f};
  value_range<float> boostRange{0.0f, 130.0f};

  // ---- State for owners and tests ------------------------------------------------
  int getBarLength() const { return barLength_; }
  // Unlit pixels from the top of the bar area.
  int getLevel(unsigned channel) const { return channel < 2 ? level_[channel] : 0; }
  int getReduction(unsigned channel) const { return channel < 2 ? reduction_[channel] : 0; }
  bool isBoosting() const { return boost_; }
  size_t getLevelDelayLength(unsigned channel) const { return channel < 2 ? fifo_[channel].size : 0; }
  // Batches dropped from a full delay line since construction.
  unsigned getLevelDelayOverflows() const { return delayOverflows_; }
  unsigned getLatency() const { return latency_; }
  uint64_t getSampleCounter() const { return sampleCounter_; }
  Text* getReadoutText() const { return readoutText_; }
  bool areMetersVisible() const { return metersVisible_; }

  // ---- Window operations ---------------------------------------------------------
  void draw(DrawContext& dc) override;
  void onEnabledChanged(bool enabled) override;
  void layoutChildren() override;

  void onResults(const std::vector<Result*>& results, checked_value<unsigned int> index) override;

 private:
  // A fixed-capacity first-in first-out queue of pixel values.
  struct DelayLine {
    std::vector<int> slots;
    size_t head = 0, size = 0;
    void clear() { head = size = 0; }
    bool push(int v);  // false when full (the value is not stored)
    int pop();
  };

  void registerProperties(bool narrow);
  void placeReadoutX();
  void placeReadoutY();
  int alphaOf(unsigned int alphaByte) const;
  void drawLevelBar(DrawContext& dc, int left, int right, int unlit, unsigned int track, int trackAlpha);
  void drawReductionBar(DrawContext& dc, int left, int right, int reduction, unsigned int track, int trackAlpha);
  // 0 "Level", 1 "Gain Reduction", 2 "Readout": the first stream bound to
  // a delegate of that name; -1 for none.
  int streamFor(const String& holderName) const;
  void takeLevel(int unlit);
  void takeReduction(const Result& r, int pixels);
  void takeReadout(float dB);

  unsigned int centerLineColor_ = 0xff262626u;
  unsigned int levelColor_ = 0x59ffffffu;
  unsigned int reductionColor_ = 0xff800000u;
  unsigned int boostColor_ = 0xff00ff64u;
  unsigned int readoutColor_ = 0xffcc0000u;
  unsigned int readoutBoostColor_ = 0xff00ff64u;
  checked_value<unsigned int> meterBackgroundColor_;
  bool metersVisible_ = true;
  bool drawCenterLine_ = true;
  bool drawSecondMeters_ = true;
  int barLength_ = 0;
  int reduction_[2] = {0, 0};
  int level_[2] = {0, 0};
  DelayLine fifo_[2];
  unsigned int levelWidth_ = 7, reductionWidth_ = 7, levelSpacing_ = 2, reductionSpacing_ = 2, footerMargin_ = 0;
  int readoutYOffset_ = 2;
  uint64_t sampleCounter_ = 0;
  unsigned latency_ = 0;
  DSP::Element* latencySource_ = nullptr;
  Text* readoutText_ = nullptr;
  unsigned int readoutDecimals_ = 2;
  bool boost_ = false;
  unsigned delayOverflows_ = 0;
};

}  // namespace UI
