#include "ui/widgets/product/TavroScrollBar.h"

#include <algorithm>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

namespace {
const int kCornerRadius = 3;
const Rect kNoArrow(0, -1, 0, -1);

// Half of n, rounded down also when n is negative.
int floorHalf(int n) { return n >= 0 ? n / 2 : -((1 - n) / 2); }

// "Size" and "Margin" may hold any unsigned value. Past this many pixels
// they only move the track further beyond the bar, and the geometry's sums
// stay within int.
const unsigned int kLargestPixels = 1u << 24;
int pixels(unsigned int value) { return static_cast<int>(std::min(value, kLargestPixels)); }
}  // namespace

TavroScrollBar::TavroScrollBar(Frame* frame, Window* parent, String name, Orientation orientation)
    : SaffronProperScrollBar(frame, parent, std::move(name), orientation) {
  addStyledProperty<unsigned int>("Size", Util::PropertyTypeName::UInt(), 8u);
  addStyledProperty<unsigned int>("Margin", Util::PropertyTypeName::UInt(), 0u);
  getPropertyChangedSignal("Size").connect(this, [this]() {
    m_uSize = getProperty<unsigned int>("Size").value_or(0u);
    invalidate();
  });
  getPropertyChangedSignal("Margin").connect(this, [this]() {
    m_uMargin = getProperty<unsigned int>("Margin").value_or(0u);
    // The track's length changes with the margin, and the thumb with it.
    updateThumb();
    invalidate();
  });
  setDynamicLayout(LayoutFactoryMade);
}

TavroScrollBar::~TavroScrollBar() = default;

void TavroScrollBar::onPaletteChanged() {}

Rect TavroScrollBar::getStartArrowRect() { return kNoArrow; }
Rect TavroScrollBar::getEndArrowRect() { return kNoArrow; }

Rect TavroScrollBar::getTrackRect() {
  const int S = pixels(m_uSize), M = pixels(m_uMargin);
  const int W = getWidth(), H = getHeight();
  if (vertical()) {
    const int left = floorHalf(W - S);
    return Rect(left, left + S - 1, M, H - 1 - M);
  }
  const int top = floorHalf(H - S);
  return Rect(M, W - 1 - M, top, top + S - 1);
}

void TavroScrollBar::draw(DrawContext& dc) {
  const int thumbLength = getThumbLengthPixels();
  if (!isScrollable() || thumbLength <= 0) return;
  const Rect T = getTrackRect();
  dc.drawRoundRect(T, kCornerRadius, 1, getPaletteTrackColor(), 255);
  const int offset = getThumbOffset();
  const Rect thumb = vertical() ? Rect(T.left, T.right, T.top + offset, T.top + offset + thumbLength - 1)
                                : Rect(T.left + offset, T.left + offset + thumbLength - 1, T.top, T.bottom);
  dc.drawRoundRect(thumb, kCornerRadius, 1, getPaletteFillColor(), 255);
}

}  // namespace UI
