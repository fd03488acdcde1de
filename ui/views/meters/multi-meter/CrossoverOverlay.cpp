/*
 * Shows one or two frequencies as markers over a FreqScale, shades the range outside them and lets
 * the user change them. The params hold the state: a drag writes to a param, a changed value
 * brings a new layout and repaint, and both find the pixel through pixelOf. Each side has a grab
 * area inside the overlay and a readout in the grandparent window, so the readouts need their own
 * handling of visibility and deletion.
 */
#include "ui/views/meters/multi-meter/CrossoverOverlay.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "controller/Param.h"
#include "ui/graphics/DrawContext.h"
#include "ui/panels/modules/base/GrabArea.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/meters/multi-meter/EditableReadout.h"

namespace UI {

namespace {

const unsigned kWhite = 0xFFFFFFFFu;
const unsigned char kShadeAlpha = 49;
const int kGrabWidth = 12;
const int kGrabHeight = 39;
const int kReadoutWidth = 50;
const int kReadoutHeight = 16;
const int kReadoutOffsetX = 25;
const int kReadoutGapY = 8;
const int kTickLength = 3;
const int kGripRows = 10;
const int kGripRowStep = 3;

// Truncation toward zero, kept inside the int range.
int truncated(double v) { return static_cast<int>(std::max(-1e6, std::min(1e6, v))); }

int roundedHalfAway(double v) { return truncated(v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

}  // namespace

CrossoverOverlay::CrossoverOverlay(Frame* frame, Window* parent, String name, FreqScale* scale,
                                   Controller::FloatParam* left, Controller::FloatParam* right)
    : Window(frame, parent, std::move(name)) {
  // right may be null, which gives an overlay with the left side alone. The grandparent is
  // required because makeSide puts the readout there.
  if (!scale || !left || !parent || !parent->getParent()) return;
  m_pScale = scale;
  m_pLeft = left;
  m_pRight = right;
  makeSide(m_pLeft, "%1 Left Grab Area", "%1 Left Editable Readout", m_pLeftGrab, m_pLeftReadout);
  if (m_pRight) makeSide(m_pRight, "%1 Right Grab Area", "%1 Right Editable Readout", m_pRightGrab, m_pRightReadout);
  // The marker column can change while the grab area stays (x crossing a
  // half pixel), so a change repaints the overlay itself too.
  const auto follow = [this](const float&) {
    layoutChildren();
    invalidate();
  };
  m_pLeft->valueChanged.connect(this, follow);
  if (m_pRight) m_pRight->valueChanged.connect(this, follow);
}

CrossoverOverlay::~CrossoverOverlay() {
  // The readouts stand in the grandparent, which may outlive the overlay.
  delete m_pRightReadout;
  // The destroying watch may have nulled the pointer already, and deleting null does nothing.
  delete m_pLeftReadout;
}

void CrossoverOverlay::makeSide(Controller::FloatParam* param, const char* grabFormat, const char* readoutFormat,
                                GrabArea*& grab, EditableReadout*& readout) {
  grab = new GrabArea(
      m_pFrame, this, String(grabFormat).Arg(getName()),
      [this](const Point&, const Point& current, Controller::FloatParam* horizontal, Controller::FloatParam*) {
        onDrag(current, horizontal);
      },
      param, nullptr);
  grab->undoDescription.forwardTo(undoDescription);
  // grab is a reference to the caller's member, so the lambda clears that member when the area is
  // destroyed; makeSide must not be given a local variable.
  m_watches.emplace_back(grab->getDestroyingSignal().connect(this, [&grab]() { grab = nullptr; }));

  readout = new EditableReadout(m_pFrame, m_pParent->getParent(), String(readoutFormat).Arg(getName()), param);
  readout->undoDescription.forwardTo(undoDescription);
  EditableReadout* const made = readout;
  // The readout is no child of the overlay, so showing and hiding have to be passed on by signal.
  getVisibilityChangedSignal().connect(made, [made](bool visible) { made->setVisible(visible); });
  m_watches.emplace_back(readout->getDestroyingSignal().connect(this, [&readout]() { readout = nullptr; }));
}

void CrossoverOverlay::onDrag(const Point& current, Controller::FloatParam* param) {
  if (!param) return;
  const int x = current.x;
  const float hz = static_cast<float>(m_pScale->getFreqAtPixel(0, true, x));
  param->setInOneGesture(hz);
  // Placement reads the value back from the param, so the handle stands where the param ended up,
  // not at the raw mouse position.
  layoutChildren();
}

// The pixel keeps its fraction, as the callers round in different ways. On an empty result
// placeSide leaves the bounds alone and draw skips that side.
checked_value<double> CrossoverOverlay::pixelOf(const Controller::FloatParam* param) const {
  const checked_value<double> x = m_pScale->getExactPixelForFreq(0, param->get());
  if (!x.valid() || !std::isfinite(x.get())) return checked_value<double>();
  return x;
}

void CrossoverOverlay::placeSide(const Controller::FloatParam* param, GrabArea* grab, EditableReadout* readout) {
  const checked_value<double> x = pixelOf(param);
  if (!x.valid()) return;
  const int h = getHeight();
  // With x = 100.4 this is 94, so the grab area covers columns 94 to 105 and the readout starts at
  // 119. A height of 200 puts the area in rows 80 to 118.
  const int grabX = truncated(x.get() - 6.0);
  if (grab) grab->setBounds(grabX, truncated((h / 2) - 19.5), kGrabWidth, kGrabHeight);
  if (readout) readout->setBounds(grabX + kReadoutOffsetX, h + kReadoutGapY, kReadoutWidth, kReadoutHeight);
}

void CrossoverOverlay::layoutChildren() {
  if (isRefused()) return;
  placeSide(m_pLeft, m_pLeftGrab, m_pLeftReadout);
  if (m_pRight) placeSide(m_pRight, m_pRightGrab, m_pRightReadout);
}

void CrossoverOverlay::draw(DrawContext& dc) {
  Window::draw(dc);
  if (isRefused()) return;
  const int w = getWidth(), h = getHeight();
  const checked_value<double> xl = pixelOf(m_pLeft);
  if (xl.valid()) {
    drawMarker(dc, true, kWhite);
    const int right = truncated(xl.get()) - 1;
    if (right >= 0) dc.fillRect(Rect(0, right, 0, h - 1), 1, kWhite, kShadeAlpha);
  }
  if (!m_pRight) return;
  const checked_value<double> xr = pixelOf(m_pRight);
  if (!xr.valid()) return;
  drawMarker(dc, false, kWhite);
  const int left = truncated(xr.get());
  // The 3 extra pixels make up for the truncations: w = 400 and xr = 300.4 give a start of 300 and
  // a span of 102, which covers the last column, 399.
  const int span = truncated(w - xr.get() + 3.0);
  if (span > 0) dc.fillRect(Rect(left, left + span - 1, 0, h - 1), 1, kWhite, kShadeAlpha);
}

void CrossoverOverlay::drawMarker(DrawContext& dc, bool left, unsigned color) {
  const checked_value<double> exact = pixelOf(left ? m_pLeft : m_pRight);
  if (!exact.valid()) return;
  const int h = getHeight();
  // Rounded here but truncated in placeSide: 100.4 and 100.6 share the grab position 94, yet the
  // marker moves from column 100 to 101.
  const int x = roundedHalfAway(static_cast<float>(exact.get()));
  const int tick = left ? kTickLength : -kTickLength;
  dc.drawLine(Point(x, 0), Point(x, h), color, false, 255);
  dc.drawLine(Point(x, 0), Point(x + tick, 0), color, false, 255);
  dc.drawLine(Point(x, h - 1), Point(x + tick, h - 1), color, false, 255);
  // Ten rows 3 apart take 30 pixels, so starting 15 above the middle centres them: a height of 200
  // gives rows 85 to 112.
  const int y0 = roundedHalfAway(h * 0.5 - 15.0);
  for (int k = 0; k < kGripRows; ++k) {
    const int y = y0 + kGripRowStep * k;
    dc.drawLine(Point(x - 2, y), Point(x - 2, y), color, false, 255);
    dc.drawLine(Point(x + 2, y), Point(x + 2, y), color, false, 255);
  }
}

// Either pointer becomes null once its window is destroyed, hence the separate checks.
void CrossoverOverlay::setUnits(GrabArea* grab, EditableReadout* readout, const String& units) {
  if (readout) {
    readout->setUnits(units);
    readout->updateText();
  }
  if (grab) grab->horizontalUnits = units;
}

void CrossoverOverlay::setUndoPrefix(GrabArea* grab, EditableReadout* readout, const String& prefix) {
  if (readout) readout->setProperty<String>("UndoPrefix", prefix);
  if (grab) grab->horizontalUndoPrefix = prefix;
}

void CrossoverOverlay::setLeftUnits(const String& units) {
  if (m_pLeft) setUnits(m_pLeftGrab, m_pLeftReadout, units);
}

void CrossoverOverlay::setRightUnits(const String& units) {
  if (m_pRight) setUnits(m_pRightGrab, m_pRightReadout, units);
}

void CrossoverOverlay::setLeftUndoPrefix(const String& prefix) {
  if (m_pLeft) setUndoPrefix(m_pLeftGrab, m_pLeftReadout, prefix);
}

void CrossoverOverlay::setRightUndoPrefix(const String& prefix) {
  if (m_pRight) setUndoPrefix(m_pRightGrab, m_pRightReadout, prefix);
}

void CrossoverOverlay::setLeftToolTip(const String& text) {
  if (m_pLeftGrab) m_pLeftGrab->setProperty<String>("ToolTip", text);
}

void CrossoverOverlay::setRightToolTip(const String& text) {
  if (m_pRightGrab) m_pRightGrab->setProperty<String>("ToolTip", text);
}

}  // namespace UI
