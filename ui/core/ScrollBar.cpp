#include "ui/core/ScrollBar.h"

#include <algorithm>
#include <cstdint>

namespace UI {

namespace {
const int kThickness = 15;
}

ScrollBar::ScrollBar(Frame* frame, Window* parent, String name, Orientation orientation)
    : Window(frame, parent, std::move(name)), m_eOrientation(orientation) {
  setBounds(0, 0, kThickness, kThickness);
}

int ScrollBar::clampPosition(int position) const {
  if (m_range.max < m_range.min) return m_range.min;
  return std::max(m_range.min, std::min(m_range.max, position));
}

void ScrollBar::setRange(value_range<int> range, int position, int page) {
  m_range = range;
  m_nPosition = clampPosition(position);
  m_nPage = page;
  updateThumb();
  invalidate();
}

void ScrollBar::moveTo(int position) {
  const int clamped = clampPosition(position);
  if (clamped == m_nPosition) return;
  m_nPosition = clamped;
  updateThumb();
  invalidate();
  positionChanged(m_nPosition);
}

bool ScrollBar::onMouseWheel(const Point&, int delta, unsigned) {
  // Computed in 64 bits: a huge delta cannot overflow.
  const long long target = static_cast<long long>(m_nPosition) - delta;
  moveTo(static_cast<int>(std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, target))));
  return true;
}

}  // namespace UI
