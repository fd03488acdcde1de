#pragma once

#include "ui/views/audio-canvas/AudioDisplay.h"
#include "ui/views/audio-canvas/SpectrogramCalculator.h"

namespace UI {

// The spectrogram preview of a track, against a time, a frequency and a
// magnitude scale. Every settings change is handed to the updater as the
// whole record; the calculator decides what it must redo.
class Spectrogram : public AudioDisplay {
 public:
  Spectrogram(AudioCanvas* canvas, Frame* frame, Window* parent, String name, AudioUpdater* updater,
              TimeScale* timeScale, FreqScale* freqScale, MagScale* magScale, bool progressText,
              bool removeOnClear);
  ~Spectrogram() override;

  // Emitted after the colour map changed.
  Signal<> colorMapChanged;

  std::shared_ptr<AudioCalculator> createCalculator(const std::shared_ptr<AudioDisplaySource>& source) override;
  bool isOpaque() override { return true; }

  // Each does nothing for the stored value.
  void setMode(int32_t mode);
  void setMaxOverBins(bool on);
  void setReassign(bool on);
  void setAutoResolution(bool on);
  void setFreqScaleType(int32_t type);
  // Also nothing for a range narrower than 1 dB.
  void setMagRange(const value_range<float>& range);
  void setFFTSizeIndex(int32_t index);
  void setZeroPadIndex(int32_t index);
  void setOverlapIndex(int32_t index);
  void setWindowType(int32_t type);
  // Also nothing above 7.
  void setColorMap(uint32_t index);
  void setMemoryBudget(float budget);
  void setOverviewSeconds(float seconds);
  void resendSettings() { send(); }

  const SpectrogramSettings& getSettings() const { return m_settings; }

 private:
  void send();
  template <typename T>
  void change(T& field, const T& value) {
    if (field == value) return;
    field = value;
    send();
  }

  SpectrogramSettings m_settings;
};

}  // namespace UI
