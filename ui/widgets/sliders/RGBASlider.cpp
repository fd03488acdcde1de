/*
 * Draws and edits one channel of a colour with a slider, and wraps that slider in a group tied to
 * a float parameter. The slider paints each column with the colour found there, taking the other
 * channels from baseColor on every draw. A new track length rescales the position, and the group's
 * layout then syncs the slider to its value again. A double click on the readout is routed into
 * the slider's own handler.
 */
#include "ui/widgets/sliders/RGBASlider.h"

#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/sliders/ScaleLaws.h"

namespace UI {

namespace {
const char* const kChannelLetters[4] = {"R", "G", "B", "A"};
}  // namespace

RGBASlider::RGBASlider(Frame* frame, Window* parent, String name, int channel)
    : Slider(frame, parent, std::move(name), OrientationHorizontal), m_nChannel(channel) {
  if (m_pReadout) {
    m_pReadout->setProperty<unsigned int>("Color", 0xFFFFFFFFu);
    m_pReadout->setEnabled(true);
    m_pReadout->doubleClicked.connect(this, [this]() { editAtReadout(); });
  }
}

void RGBASlider::editAtReadout() {
  const Rect r = getReadoutRectHorizontal();
  onMouseLeftDoubleClick(Point(r.left + r.width() / 2, r.top + r.height() / 2), 0);
}

// Rescales the position along with the track, so 50 of 100 becomes 100 of 200. A window under
// three pixels either way leaves both untouched, and an old length of zero starts the position at
// 0 instead of dividing by it.
void RGBASlider::updateTrackLength() {
  if (getWidth() < 3 || getHeight() < 3) return;
  const Rect t = getTrackRect();
  const unsigned int l = static_cast<unsigned int>(std::max(0, t.right - t.left));
  if (l == m_uTrackLength) return;
  m_uPosition = m_uTrackLength == 0
                    ? 0u
                    : static_cast<unsigned int>(ScaleLaws::roundToInt(static_cast<float>(m_uPosition) /
                                                                      static_cast<float>(m_uTrackLength) *
                                                                      static_cast<float>(l)));
  m_uTrackLength = l;
}

std::pair<int, int> RGBASlider::getThumbMargins() { return {1, 1}; }

// Without clamping the result can be negative or lie beyond the track.
int RGBASlider::positionFromPoint(const Point& pt, bool clamp) {
  int p = pt.x - getTrackRect().left;
  if (clamp) {
    if (p < 0) p = 0;
    if (p > static_cast<int>(m_uTrackLength)) p = static_cast<int>(m_uTrackLength);
  }
  return p;
}

std::pair<int, Point> RGBASlider::getInlineEditorPlacement() {
  const Rect r = getReadoutRectHorizontal();
  return {getReadoutWidth(), Point(r.left + r.width() / 2, r.top + r.height() / 2)};
}

void RGBASlider::draw(DrawContext& dc) {
  const int w = getWidth(), h = getHeight();
  if (m_nChannel == 3 && h > 6) {
    int column = 0;
    for (int x = 0; x < w; x += 5, ++column) {
      int row = 0;
      for (int y = 3; y < h - 3; y += 5, ++row)
        dc.fillRect(Rect(x, x + 4, y, y + 4), 1, (column + row) % 2 == 0 ? 0xFF646464u : 0xFF969696u, 255);
    }
  }
  for (int x = 0; x < w; ++x) {
    // In a window 256 wide, column 128 gives 127.5, which rounds up to 128.
    const unsigned int v =
        static_cast<unsigned int>(ScaleLaws::roundToInt(static_cast<float>(x) / static_cast<float>(w) * 255.0f));
    unsigned int c;
    if (m_nChannel == 3) {
      c = (baseColor & 0x00FFFFFFu) | (v << 24);
    } else {
      // Red, green and blue sit at shifts 16, 8 and 0. Base 0x80102030 on channel 1 with v = 255
      // gives 0xFF10FF30: the green byte is replaced and the alpha forced opaque.
      const int shift = 16 - 8 * m_nChannel;
      c = (baseColor & ~(0xFFu << shift) & 0x00FFFFFFu) | (v << shift) | 0xFF000000u;
    }
    dc.drawLine(Point(x, 3), Point(x, h - 3), c, false, static_cast<unsigned char>(c >> 24));
  }
  AGGInlineRenderer renderer(String("RGBASlider Renderer"), &dc);
  const float p = static_cast<float>(m_uPosition);
  const float fx[3] = {p - 5.5f, p + 0.5f, p + 6.5f}, fy[3] = {0.0f, 6.0f, 0.0f};
  renderer.fillPolygon(fx, fy, 3, 0xFFFFFFFFu);
  // The outline repeats its first point to close the triangle, and lies half a pixel lower than
  // the fill.
  const float ox[4] = {p - 5.5f, p + 0.5f, p + 6.5f, p - 5.5f}, oy[4] = {0.5f, 6.5f, 0.5f, 0.5f};
  renderer.drawPolyline(ox, oy, 4, 0xFF000000u, 1.0f, 1.0f);
}

RGBASliderGroup::RGBASliderGroup(Frame* frame, Window* parent, String name, int channel,
                                 Controller::FloatParam* param)
    : SliderGroup(frame, parent, name, OrientationHorizontal, param) {
  m_pRGBASlider = new RGBASlider(frame, this, name + String(" Slider"), channel);
  m_pSlider = m_pRGBASlider;
  connectSliderSignals();
  setMaxDecimalPlaces(0);
  setDecimalPlaces(0);
  // The label made so far gives way to one in the group's parent, where it can sit left of the
  // group's own area. The destroying signal clears the pointer, so layoutChildren can still test
  // it once the window is gone.
  delete m_pLabel;
  m_pLabel = new Text(frame, parent, name + String(" Label"), String(kChannelLetters[channel & 3]),
                      checked_value<unsigned int>(), LayoutCodeMadeNoGeometry, checked_value<Point>(),
                      checked_value<unsigned int>(), checked_value<String>(), true);
  m_pLabel->setDeleteWithParent(false);
  m_pLabel->setEnabled(true);
  m_pLabel->pressed.connect(this, [this]() { focusSlider(); });
  m_pLabel->getDestroyingSignal().connect(this, [this]() { m_pLabel = nullptr; });
  updateReadoutText();
  syncSliderToValue();
}

String RGBASliderGroup::getLabelText() { return String(""); }

void RGBASliderGroup::layoutChildren() {
  // The slider is placed in the group's coordinates, the label in the parent's, hence m_rect.
  if (m_pSlider) m_pSlider->setBounds(0, 0, getWidth(), getHeight());
  if (m_pLabel)
    m_pLabel->setBounds(m_rect.left - 15, m_rect.top + (getHeight() - m_pLabel->getHeight()) / 2,
                        m_pLabel->getWidth(), m_pLabel->getHeight());
  syncSliderToValue();
}

}  // namespace UI
