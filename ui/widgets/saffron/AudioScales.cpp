/*
 * Converts between a scale's pixel length and its lanes or magnitudes.
 */
#include "ui/widgets/saffron/AudioScales.h"

namespace UI {

int LaneScale::getLaneLength() const {
  const int n = m_nLanes > 0 ? m_nLanes : 1;
  // Lanes are separated by one-pixel gaps: length 100 with 3 lanes gives (100 - 3 + 1) / 3 = 32,
  // and the remainder stays unused.
  return (getLength() - n + 1) / n;
}

float MagScale::getMagnitudeAt(int row) const {
  const int last = getLength() - 1;
  if (last <= 0) return m_fMaximum;
  // Row 0 is the maximum and the last row the minimum: from 0 to -60 over 61 rows, row 15 gives
  // -15.
  return m_fMaximum - (m_fMaximum - m_fMinimum) * static_cast<float>(row) / static_cast<float>(last);
}

unsigned int MagScale::getStripColor(float magnitude) const {
  return m_stripColors ? m_stripColors(magnitude) : 0xFF808080u;
}

}  // namespace UI
