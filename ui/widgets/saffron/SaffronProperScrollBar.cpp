#include "ui/widgets/saffron/SaffronProperScrollBar.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"

namespace UI {

namespace {

const int kAcross = 16;
const int kBox = 16;
const int kGap = 2;
const int kMinimumThumb = 9;
const int kGripInset = 3;

unsigned char scaledAlpha(unsigned int color, unsigned char windowAlpha) {
  return static_cast<unsigned char>(((color >> 24) * windowAlpha + 127) / 255);
}

unsigned int paletteColor(const Window& window, const char* name) {
  return window.getPaletteColor(String(name)).value_or(0u);
}

std::shared_ptr<DIBits> loadArrow(const char* name) {
  std::shared_ptr<DIBits> image = loadEmbeddedImage(String(name));
  return image && !image->isEmpty() ? image : nullptr;
}

}  // namespace

SaffronProperScrollBar::SaffronProperScrollBar(Frame* frame, Window* parent, String name, Orientation orientation)
    : ScrollBar(frame, parent, std::move(name), orientation) {
  const bool v = vertical();
  m_startArrowSource = loadArrow(v ? "UI/png/SaffronProperScrollBar_Arrow_Up.png"
                                   : "UI/png/SaffronProperScrollBar_Arrow_Left.png");
  m_endArrowSource = loadArrow(v ? "UI/png/SaffronProperScrollBar_Arrow_Down.png"
                                 : "UI/png/SaffronProperScrollBar_Arrow_Right.png");
  if (v)
    setFixedWidth(kAcross);
  else
    setFixedHeight(kAcross);
  SaffronProperScrollBar::onPaletteChanged();
  addStyledProperty<unsigned int>("Handle Color", Util::PropertyTypeName::Color(), m_uFillColor);
  addStyledProperty<unsigned int>("Track Color", Util::PropertyTypeName::Color(), m_uTrackColor);
  getPropertyChangedSignal("Handle Color").connect(this, [this]() {
    m_uFillColor = getProperty<unsigned int>("Handle Color").value_or(0u);
    invalidate();
  });
  getPropertyChangedSignal("Track Color").connect(this, [this]() {
    m_uTrackColor = getProperty<unsigned int>("Track Color").value_or(0u);
    invalidate();
  });
  addStyleClass("SaffronProperScrollBar");
}

SaffronProperScrollBar::~SaffronProperScrollBar() = default;

void SaffronProperScrollBar::setFillColor(checked_value<unsigned int> color) {
  m_fillOverride = color;
  invalidate();
}

void SaffronProperScrollBar::setOutlineColor(checked_value<unsigned int> color) {
  m_outlineOverride = color;
  invalidate();
}

void SaffronProperScrollBar::setTrackColor(checked_value<unsigned int> color) {
  m_trackOverride = color;
  invalidate();
}

void SaffronProperScrollBar::onPaletteChanged() {
  m_uArrowColor = paletteColor(*this, "ScrollBarArrowColor");
  m_uFillColor = paletteColor(*this, "ScrollBarFillColor");
  m_uOutlineColor = paletteColor(*this, "ScrollBarOutlineColor");
  m_uTrackColor = paletteColor(*this, "ScrollBarTrackColor");
  m_startArrow = m_startArrowSource ? m_startArrowSource->tinted(m_uArrowColor, false) : nullptr;
  m_endArrow = m_endArrowSource ? m_endArrowSource->tinted(m_uArrowColor, false) : nullptr;
}

Rect SaffronProperScrollBar::getStartArrowRect() { return Rect(0, kBox - 1, 0, kBox - 1); }

Rect SaffronProperScrollBar::getEndArrowRect() {
  const int L = length();
  return vertical() ? Rect(0, kAcross - 1, L - kBox, L - 1) : Rect(L - kBox, L - 1, 0, kAcross - 1);
}

Rect SaffronProperScrollBar::getTrackRect() {
  const int first = kBox + kGap, last = length() - 1 - kBox - kGap;
  return vertical() ? Rect(0, kAcross - 1, first, last) : Rect(first, last, 0, kAcross - 1);
}

int SaffronProperScrollBar::getMinimumThumbLength() { return kMinimumThumb; }

void SaffronProperScrollBar::draw(DrawContext& dc) {
  const unsigned char windowAlpha = getEffectiveAlpha();
  const unsigned int O = m_outlineOverride.valid() ? m_outlineOverride.get() : m_uOutlineColor;
  const unsigned int F = m_fillOverride.valid() ? m_fillOverride.get() : m_uFillColor;
  const unsigned int T = m_trackOverride.valid() ? m_trackOverride.get() : m_uTrackColor;
  const unsigned int A = m_uArrowColor;
  const unsigned char oA = scaledAlpha(O, windowAlpha), fA = scaledAlpha(F, windowAlpha);
  const unsigned char tA = scaledAlpha(T, windowAlpha), aA = scaledAlpha(A, windowAlpha);
  const bool v = vertical();

  const auto box = [&](const Rect& r) {
    dc.fillRect(r, 0, O, oA);
    dc.fillRect(Rect(r.left + 1, r.right - 1, r.top + 1, r.bottom - 1), 1, F, fA);
  };
  box(getStartArrowRect());
  box(getEndArrowRect());
  const int L = length();
  if (m_startArrow) dc.drawDIBits(m_startArrow.get(), m_startArrow->getRect(), v ? Point(2, 0) : Point(0, 2), aA);
  if (m_endArrow)
    dc.drawDIBits(m_endArrow.get(), m_endArrow->getRect(), v ? Point(2, L - kBox) : Point(L - kBox, 2), aA);

  const Rect track = getTrackRect();
  const int thumbLength = getThumbLengthPixels();
  if (!isScrollable() || thumbLength <= 0) {
    dc.fillRect(track, 1, T, tA);
    return;
  }
  // Along the axis: a and b are the thumb's first and last pixel.
  const int trackStart = v ? track.top : track.left, trackEnd = v ? track.bottom : track.right;
  const int a = trackStart + getThumbOffset(), b = a + thumbLength - 1;
  const auto span = [v](int from, int to, int across0, int across1) {
    return v ? Rect(across0, across1, from, to) : Rect(from, to, across0, across1);
  };
  box(span(a, b, 0, kAcross - 1));
  if (a > trackStart) dc.fillRect(span(trackStart, a - 1, 0, kAcross - 1), 1, T, tA);
  if (b < trackEnd) dc.fillRect(span(b + 1, trackEnd, 0, kAcross - 1), 1, T, tA);
  const int mid = a + thumbLength / 2;
  for (int at = mid - 2; at <= mid + 2; at += 2) {
    if (at <= a || at >= b) continue;
    if (v)
      dc.drawLine(Point(kGripInset, at), Point(kAcross - 1 - kGripInset, at), A, false, aA);
    else
      dc.drawLine(Point(at, kGripInset), Point(at, kAcross - 1 - kGripInset), A, false, aA);
  }
}

}  // namespace UI
