#include "ui/widgets/saffron/SaffronSmallProgressIndicator.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/SimpleTimer.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {
const char* const kInterval = "Timer Interval Millis";
const char* const kIncrement = "Pulse Alpha Increment";
const char* const kMinimum = "Pulse Minimum Alpha";

// The four edges of r, each `thickness` pixels deep, inside r.
void outline(DrawContext& dc, const Rect& r, int thickness, unsigned int colour, unsigned char alpha) {
  if (r.right < r.left || r.bottom < r.top) return;
  const int t = thickness - 1;
  if (r.bottom - r.top < 2 * thickness || r.right - r.left < 2 * thickness) {
    dc.fillRect(r, 1, colour, alpha);
    return;
  }
  dc.fillRect(Rect(r.left, r.right, r.top, r.top + t), 1, colour, alpha);
  dc.fillRect(Rect(r.left, r.right, r.bottom - t, r.bottom), 1, colour, alpha);
  dc.fillRect(Rect(r.left, r.left + t, r.top + thickness, r.bottom - thickness), 1, colour, alpha);
  dc.fillRect(Rect(r.right - t, r.right, r.top + thickness, r.bottom - thickness), 1, colour, alpha);
}
}  // namespace

SaffronSmallProgressIndicator::SaffronSmallProgressIndicator(Frame* frame, Window* parent, String name,
                                                             String caption, bool pulsing)
    : Window(frame, parent, std::move(name)) {
  addStyleClass("SaffronSmallProgressIndicator");
  namespace T = Util::PropertyTypeName;
  addStyledProperty<unsigned int>(kInterval, T::UInt(), 4u);
  addStyledProperty<unsigned int>(kIncrement, T::UInt(), 3u);
  addStyledProperty<unsigned int>(kMinimum, T::UInt(), 125u);
  if (!caption.IsEmpty())
    m_pLabel = new Text(frame, this, String("Progress Indicator Label"), caption, checked_value<unsigned int>(),
                        LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                        checked_value<String>(), true);
  if (pulsing) {
    const unsigned int interval = getProperty<unsigned int>(kInterval).value_or(0u);
    m_pPulseTimer.reset(new SimpleTimer([this]() { pulse(); }, interval));
  }
}

// The timer goes first: no tick reaches a half-destroyed indicator.
SaffronSmallProgressIndicator::~SaffronSmallProgressIndicator() { m_pPulseTimer.reset(); }

void SaffronSmallProgressIndicator::setProgress(float fraction) {
  const float clamped = fraction > 0.0f ? std::min(fraction, 1.0f) : 0.0f;
  if (clamped == m_fProgress) return;
  m_fProgress = clamped;
  invalidate();
}

void SaffronSmallProgressIndicator::pulse() {
  const long long increment = getProperty<unsigned int>(kIncrement).value_or(0u);
  const long long minimum = std::min(getProperty<unsigned int>(kMinimum).value_or(0u), 255u);
  if (m_uPulseAlpha >= 255)
    m_bPulseRising = false;
  else if (m_uPulseAlpha <= minimum)
    m_bPulseRising = true;
  // The step that reaches the minimum may pass below it (126, 123, then up),
  // so the alpha comes back to 255 exactly. It is kept within 0 and 255: an
  // increment changed during a pulse, or a minimum below the increment, turns
  // it at the range's end instead of wrapping the drawn alpha.
  const long long next = static_cast<long long>(m_uPulseAlpha) + (m_bPulseRising ? increment : -increment);
  m_uPulseAlpha = static_cast<unsigned int>(std::max(0LL, std::min(next, 255LL)));
  invalidate();
}

void SaffronSmallProgressIndicator::draw(DrawContext& dc) {
  Window::draw(dc);
  const int w = getWidth();
  const int top = m_pLabel ? 17 : 0;
  const Rect bar(0, w - 1, top, getHeight() - 4);
  outline(dc, bar, 3, kFrameColor, getEffectiveAlpha());
  const int fillRight = static_cast<int>(std::lround(static_cast<double>(w - 2) * m_fProgress));
  if (fillRight >= 1)
    outline(dc, Rect(1, fillRight, bar.top, bar.bottom), 3, kFillColor, static_cast<unsigned char>(m_uPulseAlpha & 0xFFu));
}

}  // namespace UI
