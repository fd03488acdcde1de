/*
 * Keeps a spectrogram view's settings and sends the record, serialised as one byte block, after a
 * setter has really changed a value. Most setters pass through change(), which compares, stores
 * and sends; the ones for frequency scale, magnitude range and colour map also update the matching
 * scale first. A calculator created later is built from the same stored record, so it starts with
 * the current settings.
 */
#include "ui/views/audio-canvas/Spectrogram.h"

#include <cmath>

#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/ScaleMath.h"

namespace UI {

Spectrogram::Spectrogram(AudioCanvas* canvas, Frame* frame, Window* parent, String name, AudioUpdater* updater,
                         TimeScale* timeScale, FreqScale* freqScale, MagScale* magScale, bool progressText,
                         bool removeOnClear)
    : AudioDisplay(canvas, frame, parent, std::move(name), updater, progressText, timeScale, nullptr, freqScale,
                   magScale, removeOnClear) {
  // The qualified call reaches the base class alone; the setter of this class could send the
  // record during construction.
  AudioDisplay::setFreqScaleType(1);
}

Spectrogram::~Spectrogram() = default;

std::shared_ptr<AudioCalculator> Spectrogram::createCalculator(const std::shared_ptr<AudioDisplaySource>& source) {
  return std::make_shared<SpectrogramCalculator>(source, m_settings, isComposite());
}

void Spectrogram::send() {
  const std::vector<uint8_t> bytes = m_settings.toBytes();
  setSettings(bytes.size(), bytes.data());
}

// Modes 0 to 2 are the analyses there are; any other would compute nothing.
void Spectrogram::setMode(int32_t mode) {
  if (mode < 0 || mode > 2) return;
  change(m_settings.mode, mode);
}
void Spectrogram::setMaxOverBins(bool on) { change(m_settings.maxOverBins, on); }
void Spectrogram::setReassign(bool on) { change(m_settings.reassign, on); }
void Spectrogram::setAutoResolution(bool on) { change(m_settings.autoResolution, on); }
void Spectrogram::setFFTSizeIndex(int32_t index) { change(m_settings.fftSizeIndex, index); }
void Spectrogram::setZeroPadIndex(int32_t index) { change(m_settings.zeroPadIndex, index); }
void Spectrogram::setOverlapIndex(int32_t index) { change(m_settings.overlapIndex, index); }
void Spectrogram::setWindowType(int32_t type) { change(m_settings.windowType, type); }
void Spectrogram::setMemoryBudget(float budget) { change(m_settings.memoryBudget, budget); }
void Spectrogram::setOverviewSeconds(float seconds) { change(m_settings.overviewSeconds, seconds); }

void Spectrogram::setFreqScaleType(int32_t type) {
  if (type == m_settings.freqScaleType) return;
  m_settings.freqScaleType = type;
  AudioDisplay::setFreqScaleType(type);
  send();
}

// NaN makes both width comparisons false and an infinite maximum passes them, so the finiteness
// test is needed as well.
void Spectrogram::setMagRange(const value_range<float>& range) {
  if (scale_math::SameRange(range, m_settings.magRange)) return;
  // Narrower than 1 dB, or reversed (which would paint the scale upside down).
  if (range.max < range.min || range.max - range.min < 1.0f) return;
  // A NaN or infinite end would make every byte's scale factor NaN.
  if (!std::isfinite(range.min) || !std::isfinite(range.max)) return;
  m_settings.magRange = range;
  AudioDisplay::setMagRange(range);
  send();
}

// The index is unsigned, so a negative argument wraps to a large number and is refused. The signal
// comes last, when scale and record already hold the new map.
void Spectrogram::setColorMap(uint32_t index) {
  if (index > 7 || index == uint32_t(m_settings.colorMap)) return;
  m_settings.colorMap = int32_t(index);
  if (m_pMagScale) m_pMagScale->setColorMap(index);
  send();
  colorMapChanged();
}

}  // namespace UI
