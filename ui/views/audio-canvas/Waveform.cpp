/*
 * Holds the appearance settings of a waveform display and passes them on to its calculator. A new
 * calculator receives the current record through createCalculator; later changes go out through
 * send, which hands over the record's raw bytes in the layout that
 * WaveformCalculator::applySettings copies back. Setters therefore update m_settings first and
 * send last.
 */
#include "ui/views/audio-canvas/Waveform.h"

#include <utility>

namespace UI {

Waveform::Waveform(AudioCanvas* canvas, Frame* frame, Window* parent, String name, int mode, AudioUpdater* updater,
                   TimeScale* timeScale, AmpScale* ampScale, bool progressText, bool removeOnClear)
    : AudioDisplay(canvas, frame, parent, std::move(name), updater, progressText, timeScale, ampScale, nullptr,
                   nullptr, removeOnClear) {
  // Set without a send: createCalculator passes the record along when a calculator is made.
  m_settings.oversampledPeaks = mode == 1;
}

Waveform::~Waveform() = default;

std::shared_ptr<AudioCalculator> Waveform::createCalculator(const std::shared_ptr<AudioDisplaySource>& source) {
  return std::make_shared<WaveformCalculator>(source, m_settings, isComposite());
}

void Waveform::setDetail(bool detail) {
  // Returning early on an equal value spares the calculator a needless settings update.
  if (detail == m_settings.detail) return;
  m_settings.detail = detail;
  send();
}

void Waveform::setInterpolationLength(int32_t length) {
  if (length == m_settings.interpolationLength) return;
  m_settings.interpolationLength = length;
  send();
}

void Waveform::setAlphaOverride(uint8_t alpha) {
  m_settings.alphaOverride = alpha;
  // Use of the override has its own flag, so an alpha of 0 is an ordinary value and not a sign for
  // "none".
  m_settings.useAlphaOverride = true;
  send();
}

void Waveform::setOutlineColor(uint32_t color) {
  m_settings.outlineColor = color;
  send();
}

void Waveform::setColors(checked_value<unsigned int> background, checked_value<unsigned int> zeroLine,
                         checked_value<unsigned int> dot, checked_value<unsigned int> reserved1,
                         checked_value<unsigned int> reserved2, checked_value<unsigned int> curve) {
  // A colour without a value keeps what is stored. This overload leaves the gradients and the
  // outline alone.
  if (background) m_settings.backgroundColor = *background;
  if (zeroLine) m_settings.zeroLineColor = *zeroLine;
  if (dot) m_settings.dotColor = *dot;
  if (reserved1) m_settings.reservedColor1 = *reserved1;
  if (reserved2) m_settings.reservedColor2 = *reserved2;
  if (curve) m_settings.curveColor = *curve;
  send();
}

void Waveform::setColors(checked_value<unsigned int> background, checked_value<unsigned int> zeroLine,
                         checked_value<unsigned int> dot, checked_value<unsigned int> reserved1,
                         checked_value<unsigned int> reserved2, checked_value<unsigned int> curve,
                         checked_value<unsigned int> outline) {
  if (background) m_settings.backgroundColor = *background;
  if (zeroLine) m_settings.zeroLineColor = *zeroLine;
  if (dot) m_settings.dotColor = *dot;
  if (reserved1) {
    m_settings.reservedColor1 = *reserved1;
    // One colour in all three stops makes the gradient flat, replacing stops set earlier through
    // the Colors overload.
    m_settings.gradientTopColor = m_settings.gradientCenterColor = m_settings.gradientBottomColor = *reserved1;
  }
  if (reserved2) m_settings.reservedColor2 = *reserved2;
  if (curve) {
    m_settings.curveColor = *curve;
    m_settings.altGradientTopColor = m_settings.altGradientCenterColor = m_settings.altGradientBottomColor = *curve;
  }
  if (outline) m_settings.outlineColor = *outline;
  send();
}

void Waveform::setColors(const Colors& c) {
  WaveformSettings& s = m_settings;
  const std::pair<const checked_value<unsigned int>*, uint32_t*> parts[] = {
      {&c.background, &s.backgroundColor},
      {&c.zeroLine, &s.zeroLineColor},
      {&c.dot, &s.dotColor},
      {&c.reserved1, &s.reservedColor1},
      {&c.gradientTop, &s.gradientTopColor},
      {&c.gradientCenter, &s.gradientCenterColor},
      {&c.gradientBottom, &s.gradientBottomColor},
      {&c.reserved2, &s.reservedColor2},
      {&c.curve, &s.curveColor},
      {&c.altGradientTop, &s.altGradientTopColor},
      {&c.altGradientCenter, &s.altGradientCenterColor},
      {&c.altGradientBottom, &s.altGradientBottomColor},
      {&c.outline, &s.outlineColor}};
  // Each entry writes just its own field, so reserved1 and curve do not spread into the gradients
  // here. The settings go out once, after the whole table.
  for (const auto& part : parts)
    if (part.first->valid()) *part.second = **part.first;
  if (c.alphaOverride.valid()) {
    s.alphaOverride = *c.alphaOverride;
    s.useAlphaOverride = true;
  }
  send();
}

checked_value<float> Waveform::getPeak() const {
  // The cast yields null for a missing calculator or one of another type, and the result then has
  // no value. The peak comes from the calculator's block cache, not from the visible columns.
  if (auto* calc = dynamic_cast<WaveformCalculator*>(getCalculator().get())) return calc->getPeak();
  return {};
}

}  // namespace UI
