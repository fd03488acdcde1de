#pragma once

#include "TsBase/Util/Object.h"
#include "TsBase/Util/Signal.h"

namespace UI {

// The sample rate that every window of one audio view works in, with its
// reciprocal. Windows that turn sample positions into time listen to
// sampleRateChanged.
class AudioCanvas : public Object {
 public:
  explicit AudioCanvas(float sampleRate);
  ~AudioCanvas() override;

  // Stores the rate and its reciprocal and emits sampleRateChanged; an equal
  // rate changes nothing.
  void setSampleRate(float sampleRate);
  float getSampleRate() const { return m_fSampleRate; }
  float getSamplePeriod() const { return m_fSamplePeriod; }

  Signal<float>& getSampleRateChangedSignal() { return sampleRateChanged; }

  Signal<float> sampleRateChanged;

 private:
  float m_fSampleRate;
  float m_fSamplePeriod;
};

// Second base of every window that draws on a canvas; the canvas outlives
// its windows and is not owned.
class AudioCanvasWindow {
 public:
  explicit AudioCanvasWindow(AudioCanvas* canvas) : m_pAudioCanvas(canvas) {}
  AudioCanvas* getAudioCanvas() const { return m_pAudioCanvas; }

 protected:
  AudioCanvas* m_pAudioCanvas;
};

}  // namespace UI
