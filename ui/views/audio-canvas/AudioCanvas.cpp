/*
 * Holds the sample rate and its reciprocal, updating both before the signal goes out so that
 * listeners read a matching pair.
 */
#include "ui/views/audio-canvas/AudioCanvas.h"

namespace UI {

AudioCanvas::AudioCanvas(float sampleRate)
    : Object("AudioCanvas"), m_fSampleRate(sampleRate), m_fSamplePeriod(1.0f / sampleRate) {}

AudioCanvas::~AudioCanvas() = default;

void AudioCanvas::setSampleRate(float sampleRate) {
  if (sampleRate == m_fSampleRate) return;
  m_fSampleRate = sampleRate;
  m_fSamplePeriod = 1.0f / sampleRate;
  sampleRateChanged(sampleRate);
}

}  // namespace UI
