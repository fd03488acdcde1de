#include "ui/widgets/saffron/SaffronProperSlider.h"

#include <algorithm>

#include "ui/core/Frame.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

const unsigned int kBlack = 0xFF000000u;
const unsigned int kDarkGrey = 0x3Cu;
const int kHalfThumb = SaffronProperSlider::kThumbLength / 2;  // 12: the thumb centre's offset

Rect emptyRect() { return Rect(0, -1, 0, -1); }
Rect span(int left, int right, int top, int bottom) { return Rect(left, right, top, bottom); }

void fill(DrawContext& dc, const Rect& r, unsigned int color, unsigned char alpha) {
  if (r.right < r.left || r.bottom < r.top) return;
  dc.fillRect(r, 1, color, alpha);
}

}  // namespace

SaffronProperSlider::SaffronProperSlider(Frame* frame, Window* parent, String name, Orientation orientation)
    : Slider(frame, parent, std::move(name), orientation) {
  addStyleClass("SaffronProperSlider");
  m_nThumbLength = kThumbLength;
  setShiftPassThrough(true);
  if (Text* readout = m_pReadout) {
    readout->setEnabled(true);
    if (!isVertical()) {
      readout->setAutoSize(false);
      readout->setBounds(readout->getRect().left, readout->getRect().top, 32, readout->getHeight());
      readout->setProperty<HAlignment>("HAlignment", HAlignmentCenter);
    }
    readout->pressed.connect(this, [this]() { onReadoutPressed(); });
    readout->doubleClicked.connect(this, [this]() { onReadoutDoubleClicked(); });
  }
  onPaletteChanged();
}

SaffronProperSlider::~SaffronProperSlider() = default;

// ---- Readout input ------------------------------------------------------------------------

Point SaffronProperSlider::mouseInSlider() const {
  return m_pFrame ? frameToLocal(m_pFrame->getMousePosition()) : Point(0, 0);
}

void SaffronProperSlider::onReadoutPressed() {
  readoutPressed();
  pressAt(mouseInSlider(), 0);
}

void SaffronProperSlider::onReadoutDoubleClicked() { onMouseLeftDoubleClick(mouseInSlider(), 0); }

// ---- Palette ---------------------------------------------------------------------------------

void SaffronProperSlider::onPaletteChanged() {
  auto color = [this](const char* name) { return getPaletteColor(name).value_or(0u); };
  setProperty<unsigned int>("Color", color("SliderColor"));
  setReadoutTextColor(color("SliderReadoutTextColor"));
  m_uGrooveActiveColor = color("SliderGrooveActiveColor");
  m_uGroovePassiveColor = color("SliderGroovesPassiveColor");
  m_uHandleColor = color("SliderHandleColor");
  if (!m_bMarkerColorSet) m_uMarkerColor = color("TouchscreenPrimaryColor");
  // Readout box heights; the thumb stays 25 pixels long.
  readoutHeightHorizontal = getPaletteInt("SliderHReadoutHeightInt").value_or(0);
  readoutHeightVertical = getPaletteInt("SliderVReadoutHeightInt").value_or(0);
  setReadoutYOffset(getPaletteInt("SliderHReadoutTextOffsetInt").value_or(0));
  invalidate();
}

void SaffronProperSlider::setMarkerColor(unsigned int color) {
  m_bMarkerColorSet = true;
  if (color == m_uMarkerColor) return;
  m_uMarkerColor = color;
  invalidate();
}

// ---- Window operations --------------------------------------------------------------------------

void SaffronProperSlider::onShow() {
  Slider::onShow();
  if (m_pReadout) m_pReadout->setVisible(isVisible());
}

void SaffronProperSlider::onHide() {
  Slider::onHide();
  if (m_pReadout) m_pReadout->setVisible(isVisible());
}

void SaffronProperSlider::onEnabledChanged(bool enabled) {
  // The slider keeps its own alpha; only its readout dims.
  if (!enabled) finishPress();
  if (m_pReadout) {
    m_pReadout->setEnabled(enabled);
    m_pReadout->setGroupAlpha(static_cast<unsigned char>(enabled ? 255 : 135));
  }
  Window::onEnabledChanged(enabled);
}

void SaffronProperSlider::layoutChildren() {
  Slider::layoutChildren();
  placeReadoutHorizontal();
  placeReadoutVertical();
}

// ---- Geometry ----------------------------------------------------------------------------------

void SaffronProperSlider::updateTrackLength() {
  const Rect t = getTrackRect();
  const int along = isVertical() ? t.height() : t.width();
  const int across = isVertical() ? getWidth() : getHeight();
  if (along < kThumbLength || across < 3) return;
  const unsigned int travel = static_cast<unsigned int>(along - kThumbLength);
  if (travel == m_uTrackLength) return;
  // new travel x position / old travel, halves away from zero, in 64 bits:
  // the product passes 32 bits on long tracks.
  const unsigned long long n = travel, p = m_uPosition, old = m_uTrackLength;
  m_uPosition = old == 0 ? 0u : static_cast<unsigned int>((2u * n * p + old) / (2u * old));
  m_uTrackLength = travel;
}

std::pair<int, int> SaffronProperSlider::getThumbMargins() { return {kHalfThumb - 1, kHalfThumb - 1}; }

Rect SaffronProperSlider::getReadoutRectHorizontal() {
  if (isVertical()) return emptyRect();
  const int x = getWidth() + m_nReadoutXOffset, y = getHeight() / 2 - m_nReadoutAreaHeight / 2;
  return span(x, x + m_nReadoutAreaWidth - 1, y, y + m_nReadoutAreaHeight - 1);
}

Rect SaffronProperSlider::getReadoutRectVertical() {
  if (!isVertical()) return emptyRect();
  const int x = getWidth() / 2 - m_nReadoutAreaWidth / 2, y = getHeight() + m_nReadoutYOffset;
  return span(x, x + m_nReadoutAreaWidth - 1, y, y + m_nReadoutAreaHeight - 1);
}

std::pair<int, Point> SaffronProperSlider::getInlineEditorPlacement() {
  const Rect box = isVertical() ? getReadoutRectVertical() : getReadoutRectHorizontal();
  return {m_nReadoutAreaWidth, Point(box.left + box.width() / 2, box.top + box.height() / 2)};
}

int SaffronProperSlider::positionFromPoint(const Point& pt, bool clamp) {
  const Rect t = getTrackRect();
  int p = isVertical() ? (t.height() - 1) - (pt.y - t.top) - kHalfThumb : (pt.x - t.left) - kHalfThumb;
  if (clamp) p = std::max(0, std::min(p, static_cast<int>(m_uTrackLength)));
  return p;
}

void SaffronProperSlider::placeReadoutVertical() {
  if (!m_pReadout || !isVertical()) return;
  setReadoutLocalBounds(getWidth() / 2 + m_nReadoutXOffset - m_pReadout->getWidth() / 2,
                        getHeight() + m_nReadoutYOffset);
}

void SaffronProperSlider::placeReadoutHorizontal() {
  if (!m_pReadout || isVertical()) return;
  setReadoutLocalBounds(getWidth() + m_nReadoutXOffset,
                        getHeight() / 2 + m_nReadoutYOffset - m_pReadout->getHeight() / 2);
}

void SaffronProperSlider::placeReadout() {
  placeReadoutHorizontal();
  placeReadoutVertical();
}

// ---- Drawing -------------------------------------------------------------------------------------

unsigned char SaffronProperSlider::opacityOf(unsigned int color) const {
  return static_cast<unsigned char>(((color >> 24) * getEffectiveAlpha() + 127) / 255);
}

unsigned int SaffronProperSlider::blendHandleColor(unsigned int color, unsigned char opacity) {
  if (opacity == 255) return color | kBlack;
  const unsigned int a = opacity;
  unsigned int out = kBlack;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned int c = (color >> shift) & 0xFFu;
    out |= ((a * c + (255u - a) * kDarkGrey + 128u) / 256u) << shift;
  }
  return out;
}

void SaffronProperSlider::draw(DrawContext& dc) {
  const Rect track = getTrackRect();
  if (track.width() >= 1 && track.height() >= 1) {
    if (isVertical())
      drawVertical(dc, track);
    else
      drawHorizontal(dc, track);
  }
  Window::draw(dc);
}

void SaffronProperSlider::drawHorizontal(DrawContext& dc, const Rect& track) {
  const int W = track.width(), H = track.height(), Hw = getHeight();
  const int p = static_cast<int>(m_uPosition);
  const unsigned char passiveAlpha = opacityOf(m_uGroovePassiveColor);
  const unsigned char activeAlpha = isEnabled() ? opacityOf(m_uGrooveActiveColor) : passiveAlpha;
  const unsigned int active = m_uGrooveActiveColor, passive = m_uGroovePassiveColor;
  fill(dc, span(2, 11, 2, H - 3), active, activeAlpha);
  fill(dc, span(W - 12, W - 3, 2, H - 3), passive, passiveAlpha);
  const int m = H / 2, e = H % 2 == 0 ? 1 : 0;
  const int bands[2][2] = {{2, m - e - 1}, {m + 1, H - 3}};
  for (const auto& b : bands) fill(dc, span(12, p + 23, b[0], b[1]), active, activeAlpha);
  for (const auto& b : bands) fill(dc, span(p + 12, W - 13, b[0], b[1]), passive, passiveAlpha);
  if (markerPosition.valid()) {
    const int x = kHalfThumb + static_cast<int>(markerPosition.get());
    fill(dc, span(x, x, 2, H - 3), m_uMarkerColor, opacityOf(m_uMarkerColor));
  }
  dc.fillRect(span(p + 1, p + 23, 1, Hw - 2), 0, kBlack, 255);
  fill(dc, span(p + 12, p + 12, 1, Hw - 2), kBlack, 255);
  const unsigned int handle = blendHandleColor(m_uHandleColor, opacityOf(m_uHandleColor));
  fill(dc, span(p + 2, p + 11, 2, Hw - 3), handle, 255);
  fill(dc, span(p + 13, p + 22, 2, Hw - 3), handle, 255);
}

void SaffronProperSlider::drawVertical(DrawContext& dc, const Rect& track) {
  const int W = track.width(), H = track.height();
  const int p = static_cast<int>(m_uPosition);
  const int cy = H - 13 - p;
  const unsigned char passiveAlpha = opacityOf(m_uGroovePassiveColor);
  const unsigned char activeAlpha = isEnabled() ? opacityOf(m_uGrooveActiveColor) : passiveAlpha;
  const unsigned int active = m_uGrooveActiveColor, passive = m_uGroovePassiveColor;
  fill(dc, span(2, W - 3, 2, std::min(11, cy - 12)), passive, passiveAlpha);
  fill(dc, span(2, W - 3, H - 2 - std::min(p, 10), H - 3), active, activeAlpha);
  const int m = W / 2, e = W % 2 == 0 ? 1 : 0;
  const int bands[2][2] = {{2, m - e - 1}, {m + 1, W - 3}};
  for (const auto& b : bands) fill(dc, span(b[0], b[1], cy + 12, H - 13), active, activeAlpha);
  for (const auto& b : bands) fill(dc, span(b[0], b[1], 12, cy - 12), passive, passiveAlpha);
  if (markerPosition.valid()) {
    const int y = H - 13 - static_cast<int>(markerPosition.get());
    fill(dc, span(2, W - 3, y, y), m_uMarkerColor, opacityOf(m_uMarkerColor));
  }
  dc.fillRect(span(1, W - 2, cy - 11, cy + 11), 0, kBlack, 255);
  fill(dc, span(1, W - 2, cy, cy), kBlack, 255);
  const unsigned int handle = blendHandleColor(m_uHandleColor, opacityOf(m_uHandleColor));
  fill(dc, span(2, W - 3, cy - 10, cy - 1), handle, 255);
  fill(dc, span(2, W - 3, cy + 1, cy + 10), handle, 255);
}

}  // namespace UI
