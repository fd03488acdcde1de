#pragma once

// How many decibels a processing stage adds to or takes from each channel
// of a stereo signal: the level after the stage over the level before it,
// paired by stream position, trimmed near silence, smoothed, and shown on
// two thin vertical single-value meters. The view draws nothing itself.
#include <cstdint>
#include <vector>

#include "dsp/meters/MeterResultTransport.h"
#include "dsp/meters/SimpleLevelMeter.h"
#include "ui/core/Window.h"
#include "ui/views/analysis/MeterUI.h"

namespace UI {

class SingleValueMeter;

namespace Meter {

class LevelDifferenceView : public Window, public MeterUI<MeterResults::SimpleStereoLevelResult> {
 public:
  typedef DSP::Meter::MeterResultDelegate<MeterResults::SimpleStereoLevelResult> LevelDelegate;

  // One side of a pair: the position a result carried and its two trimmed
  // levels, left then right.
  struct LevelSlot {
    int64_t position = 0;
    bool hasPosition = false;
    std::vector<float> levels = std::vector<float>(2, 0.0f);
  };

  // The displayed difference of one channel, in dB, moving towards its
  // target by a share of the remaining distance per update.
  struct ChannelSmoother {
    float target = 0.0f;
    float current = 0.0f;
    float coefficient = 1.0f;
    bool snapToNext = true;
  };

  // Either delegate may be null.
  LevelDifferenceView(Frame* frame, Window* parent, const String& name, LevelDelegate* input, LevelDelegate* output);
  ~LevelDifferenceView() override;

  // A null delegate is ignored. A delegate set earlier stays subscribed;
  // its results count only while its name matches the current pair.
  void setInputDelegate(LevelDelegate* delegate);
  void setOutputDelegate(LevelDelegate* delegate);
  void setMetersEnabled(bool enabled);
  bool areMetersEnabled() const;
  // Both bars to 0 dB; the next difference is glided to, not snapped to.
  void resetMeters();

  void onResults(const std::vector<MeterResults::SimpleStereoLevelResult*>& results,
                 checked_value<unsigned int> index) override;

  // ---- State (read by owners and tests) --------------------------------------
  std::vector<SingleValueMeter*> meters;
  // Not owned; null until set, and again once the delegate is destroyed.
  LevelDelegate* inputDelegate = nullptr;
  LevelDelegate* outputDelegate = nullptr;
  LevelSlot pendingInput;
  LevelSlot readyInput;
  LevelSlot pendingOutput;
  LevelSlot readyOutput;
  float trimToZeroAmplitude = 0.0f;
  float rampToZeroAmplitude = 0.0f;
  float timeSmoothing = 0.1f;
  float smoothingRate = 60.0f;
  std::vector<ChannelSmoother> smoothers = std::vector<ChannelSmoother>(2);

 private:
  void createProperties();
  void subscribe(LevelDelegate* delegate);
  void forget(LevelDelegate* delegate);
  void updateCoefficients();
  void store(LevelSlot& slot, const MeterResults::SimpleStereoLevelResult& r) const;
  float trimmed(float level) const;
  void update();
  // Writes a property of the view into the same property of both meters.
  template <typename T>
  void forward(const char* ownName, const char* meterName);
};

}  // namespace Meter
}  // namespace UI
