#pragma once

#include "ui/views/audio-canvas/AudioDisplay.h"
#include "ui/views/audio-canvas/WaveformCalculator.h"

namespace UI {

// The waveform preview of a track, against a time and an amplitude scale.
// Every settings change is handed to the updater as the whole record.
class Waveform : public AudioDisplay {
 public:
  // Mode 1 turns oversampled peaks on.
  Waveform(AudioCanvas* canvas, Frame* frame, Window* parent, String name, int mode, AudioUpdater* updater,
           TimeScale* timeScale, AmpScale* ampScale, bool progressText, bool removeOnClear);
  ~Waveform() override;

  std::shared_ptr<AudioCalculator> createCalculator(const std::shared_ptr<AudioDisplaySource>& source) override;
  void setDetail(bool detail) override;

  void setInterpolationLength(int32_t length);
  void setAlphaOverride(uint8_t alpha);
  void setOutlineColor(uint32_t color);
  void resendSettings() { send(); }
  void setColors(checked_value<unsigned int> background, checked_value<unsigned int> zeroLine,
                 checked_value<unsigned int> dot, checked_value<unsigned int> reserved1,
                 checked_value<unsigned int> reserved2, checked_value<unsigned int> curve);
  // Also copies the first reserved colour into the gradient and the curve
  // colour into the alternative gradient.
  void setColors(checked_value<unsigned int> background, checked_value<unsigned int> zeroLine,
                 checked_value<unsigned int> dot, checked_value<unsigned int> reserved1,
                 checked_value<unsigned int> reserved2, checked_value<unsigned int> curve,
                 checked_value<unsigned int> outline);
  // Every colour of the record, each only when set; a set alpha override
  // also turns its use on.
  struct Colors {
    checked_value<unsigned int> background, zeroLine, dot, reserved1;
    checked_value<unsigned int> gradientTop, gradientCenter, gradientBottom;
    checked_value<unsigned int> reserved2, curve;
    checked_value<unsigned int> altGradientTop, altGradientCenter, altGradientBottom;
    checked_value<uint8_t> alphaOverride;
    checked_value<unsigned int> outline;
  };
  void setColors(const Colors& colors);
  checked_value<float> getPeak() const;
  const WaveformSettings& getSettings() const { return m_settings; }

 private:
  void send() { setSettings(sizeof m_settings, &m_settings); }

  WaveformSettings m_settings;
};

}  // namespace UI
