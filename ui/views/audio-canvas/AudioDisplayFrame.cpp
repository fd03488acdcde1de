/*
 * Arranges displays, rulers and extra windows inside the frame and paints the border around them.
 * layoutChildren first works out the area left for the displays, gives its size to the scales, and
 * then places each window; adding a window or changing ruler visibility runs it again. The
 * displays share one rectangle and so lie on top of each other. draw uses the same ruler widths to
 * fill the corner the rulers leave free. Each ruler and scale may be null and is tested before
 * use.
 */
#include "ui/views/audio-canvas/AudioDisplayFrame.h"

#include <algorithm>

#include "ui/graphics/DrawContext.h"
#include "ui/views/audio-canvas/AmpRuler.h"
#include "ui/views/audio-canvas/AmpScale.h"
#include "ui/views/audio-canvas/AudioDisplay.h"
#include "ui/views/audio-canvas/FreqRuler.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagRuler.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/TimeScale.h"

namespace UI {

namespace {
const unsigned kFill = 0xFF3D4558u, kShadow = 0xFF2B2F36u, kLight = 0xFFAEB5BEu;
}

AudioDisplayFrame::AudioDisplayFrame(AudioCanvas* canvas, Frame* frame, Window* parent, String name,
                                     TimeScale* timeScale, AmpScale* ampScale, FreqScale* freqScale,
                                     MagScale* magScale, TimeRuler* timeRuler, AmpRuler* ampRuler,
                                     FreqRuler* freqRuler, MagRuler* magRuler)
    : Window(frame, parent, std::move(name)),
      AudioCanvasWindow(canvas),
      m_pTimeScale(timeScale),
      m_pAmpScale(ampScale),
      m_pFreqScale(freqScale),
      m_pMagScale(magScale),
      m_pTimeRuler(timeRuler),
      m_pAmpRuler(ampRuler),
      m_pFreqRuler(freqRuler),
      m_pMagRuler(magRuler) {
  // The list names its element type because the rulers have four different classes. They become
  // children so that the bounds set in layoutChildren count from this frame.
  for (Window* r : std::initializer_list<Window*>{timeRuler, ampRuler, freqRuler, magRuler})
    if (r) r->setParent(this);
}

TimeRuler::TimeUnit AudioDisplayFrame::getTimeUnit() const {
  return m_pTimeRuler ? m_pTimeRuler->getTimeUnit() : TimeRuler::Seconds;
}

void AudioDisplayFrame::setTimeUnit(TimeRuler::TimeUnit unit) {
  if (m_pTimeRuler) m_pTimeRuler->setTimeUnit(unit);
}

void AudioDisplayFrame::setFrameRate(float rate, bool dropFrame) {
  if (m_pTimeRuler) m_pTimeRuler->setFrameRate(rate, dropFrame);
}

void AudioDisplayFrame::setTimeOffset(uint64_t offset) {
  if (m_pTimeRuler) m_pTimeRuler->setTimeOffset(offset);
}

int AudioDisplayFrame::getAmpRulerMode() const { return m_pAmpRuler ? m_pAmpRuler->getMode() : 0; }

void AudioDisplayFrame::setAmpRulerMode(int mode) {
  if (m_pAmpRuler) m_pAmpRuler->setMode(mode);
}

AudioDisplayFrame::~AudioDisplayFrame() = default;

// Edges are given as left, right, top, bottom and are inclusive. A frame 100 pixels wide has
// content columns 6 to 93, which is 88 pixels.
Rect AudioDisplayFrame::getContentRect() const { return Rect(6, getWidth() - 7, 6, getHeight() - 7); }

void AudioDisplayFrame::addDisplay(AudioDisplay* display) {
  if (!display) return;
  m_displays.push_back(display);
  display->setParent(this);
  layoutChildren();
}

void AudioDisplayFrame::addSideWindow(Window* window, bool side) {
  std::vector<Window*>& list = side ? m_sideWindows : m_bottomWindows;
  // A window already in the chosen list is ignored, so its visibility signal is not connected
  // twice.
  if (!window || std::find(list.begin(), list.end(), window) != list.end()) return;
  list.push_back(window);
  window->setParent(this);
  // Only visible extra windows take up room, so showing or hiding one must lay everything out
  // again.
  window->getVisibilityChangedSignal().connect(this, [this](bool) { layoutChildren(); });
  layoutChildren();
}

void AudioDisplayFrame::setRulersVisible(bool amp, bool freq, bool mag, bool time) {
  if (amp == m_bAmpVisible && freq == m_bFreqVisible && mag == m_bMagVisible && time == m_bTimeVisible) return;
  m_bAmpVisible = amp;
  m_bFreqVisible = freq;
  m_bMagVisible = mag;
  m_bTimeVisible = time;
  layoutChildren();
}

Rect AudioDisplayFrame::getDisplayRect() const {
  // With inclusive edges, a right edge of -1 beside a left edge of 0 means an empty rectangle.
  // Otherwise the first display answers for all, since they get the same bounds.
  if (m_displays.empty()) return Rect(0, -1, 0, -1);
  return m_displays.front()->getRect();
}

void AudioDisplayFrame::setDetail(bool detail) {
  for (AudioDisplay* d : m_displays) d->setDetail(detail);
  m_bDetail = detail;
  for (Window* r : std::initializer_list<Window*>{m_pAmpRuler, m_pFreqRuler, m_pMagRuler, m_pTimeRuler})
    if (r) r->invalidate();
  invalidate();
}

// Works in two passes that must agree: the first subtracts the sizes of the visible windows, the
// second places them by the same sizes. A change to one needs the same change in the other.
void AudioDisplayFrame::layoutChildren() {
  const Rect c = getContentRect();
  // A frame under 13 pixels in either direction has no content area, and the previous layout and
  // scale lengths stay.
  if (c.right < c.left || c.bottom < c.top) return;
  const std::pair<Window*, bool> rulers[] = {
      {m_pAmpRuler, m_bAmpVisible}, {m_pFreqRuler, m_bFreqVisible}, {m_pMagRuler, m_bMagVisible}, {m_pTimeRuler, m_bTimeVisible}};
  for (const auto& r : rulers)
    if (r.first) {
      if (r.second)
        r.first->show();
      else
        r.first->hide();
    }
  auto shown = [](Window* r, bool flag) { return r && flag; };
  int w = c.right - c.left + 1;
  bool subtracted = false;
  for (int i = 0; i < 3; ++i)
    if (shown(rulers[i].first, rulers[i].second)) {
      // Each window takes its width and one gap, and one gap is added back below. With 200 pixels,
      // two rulers of 30 and a gap of 4, the displays get 200 - 34 - 34 + 4 = 136. Gaps lie
      // between the windows, not beside the displays.
      w -= rulers[i].first->getWidth() + m_nGap;
      subtracted = true;
    }
  for (Window* s : m_sideWindows)
    if (s->isVisible()) {
      w -= s->getWidth() + m_nGap;
      subtracted = true;
    }
  if (subtracted) w += m_nGap;
  int h = c.bottom - c.top + 1;
  if (shown(m_pTimeRuler, m_bTimeVisible)) h -= m_pTimeRuler->getHeight();
  for (Window* b : m_bottomWindows)
    if (b->isVisible()) h -= b->getHeight();

  const int n = m_pAmpScale ? m_pAmpScale->laneCount : 0;
  m_nHeightAdjustment = 0;
  // Fewer rows than lanes: the lanes are empty and the height stays.
  if (n > 0 && h - n + 1 > 0) {
    // n lanes have n - 1 single-row separators between them, and the remaining rows must divide by
    // n. For h = 100 and n = 3, 98 rows leave a remainder of 2, so h becomes 98: three lanes of 32
    // and two separators.
    int r = (h - n + 1) % n;
    // Odd lanes are reached by growing instead. In the same case 32 is even, so r becomes 2 - 3 =
    // -1 and h becomes 101: three lanes of 33 and two separators. The adjustment can thus be
    // negative.
    if (m_bOddLanes && ((h - n + 1) / n) % 2 == 0) r -= n;
    m_nHeightAdjustment = r;
    h -= r;
  }
  // Rulers larger than the frame would otherwise give the scales and displays a negative size.
  w = std::max(w, 0);
  h = std::max(h, 0);
  // The scales get their lengths before the windows get their bounds, so a display that responds
  // to its new bounds finds matching scales.
  if (m_pTimeScale) m_pTimeScale->setPixelLength(w);
  if (m_pAmpScale) m_pAmpScale->setLength(h);
  if (m_pFreqScale) m_pFreqScale->setLength(h);
  if (m_pMagScale) m_pMagScale->setLength(h);

  // Placed from h rather than from the bottom edge, so it follows the adjusted lane height. A
  // hidden time ruler is placed too, but y reserves no rows for it.
  if (m_pTimeRuler) m_pTimeRuler->setBounds(c.left, c.top + h, w, m_pTimeRuler->getHeight());
  int y = c.top + h + (shown(m_pTimeRuler, m_bTimeVisible) ? m_pTimeRuler->getHeight() : 0);
  for (Window* b : m_bottomWindows)
    if (b->isVisible()) {
      b->setBounds(c.left, y, w, b->getHeight());
      y += b->getHeight();
    }
  int x = c.right + 1;
  // Goes from the right edge inwards, so magnitude is outermost and amplitude innermost. Side
  // windows follow, between the amplitude ruler and the displays.
  for (int i = 2; i >= 0; --i)
    if (shown(rulers[i].first, rulers[i].second)) {
      x -= rulers[i].first->getWidth();
      rulers[i].first->setBounds(x, c.top, rulers[i].first->getWidth(), h);
      x -= m_nGap;
    }
  for (Window* s : m_sideWindows)
    if (s->isVisible()) {
      x -= s->getWidth();
      s->setBounds(x, c.top, s->getWidth(), h);
      x -= m_nGap;
    }
  for (AudioDisplay* d : m_displays) d->setBounds(c.left, c.top, w, h);
}

void AudioDisplayFrame::draw(DrawContext& dc) {
  // W and H are the last column and row, not the size. The content area therefore ends at W - 6
  // and H - 6.
  const int W = getWidth() - 1, H = getHeight() - 1;
  const unsigned char a = getEffectiveAlpha();
  // Five filled rows and the shadow line in row 5 make up the 6-pixel top border. The left border
  // is built the same way, while the right and bottom ones are filled to their full six pixels.
  dc.fillRect(Rect(0, W, 0, 4), 1, kFill, a);
  dc.drawLine(Point(5, 5), Point(W - 4, 5), kShadow, false, a);
  dc.setPixel(Point(W - 6, 5), kLight, a);
  dc.fillRect(Rect(0, 4, 5, H - 5), 1, kFill, a);
  dc.drawLine(Point(5, 5), Point(5, H - 4), kShadow, false, a);
  dc.fillRect(Rect(W - 5, W, 5, H - 5), 1, kFill, a);
  dc.fillRect(Rect(0, W, H - 5, H), 1, kFill, a);
  dc.setPixel(Point(5, H - 6), kLight, a);
  int S = 0;
  bool anyVertical = false;
  for (const auto& r : {std::make_pair<Window*, bool>(m_pAmpRuler, bool(m_bAmpVisible)),
                        std::make_pair<Window*, bool>(m_pFreqRuler, bool(m_bFreqVisible)),
                        std::make_pair<Window*, bool>(m_pMagRuler, bool(m_bMagVisible))})
    if (r.first && r.second) {
      S += r.first->getWidth();
      anyVertical = true;
    }
  if (anyVertical) {
    const int T = m_pTimeRuler ? m_pTimeRuler->getHeight() : 0;
    // Fills the corner under the vertical rulers. With W = 199 and ruler widths adding up to S =
    // 60, it covers columns 134 to 193, which is exactly 60.
    dc.fillRect(Rect(W - S - 5, W - 6, H - T - 5, H - 6), 1, kFill, a);
    dc.drawLine(Point(W - S - 5, H - T - 5), Point(W - 6, H - T - 5), kLight, false, a);
    dc.drawLine(Point(W - S - 5, H - T - 5), Point(W - S - 5, H - 6), kLight, false, a);
  }
  // Comes last, so that what the base class draws lies over the border.
  Window::draw(dc);
}

}  // namespace UI
