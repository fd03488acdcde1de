/*
 * Adapts the generic filter curve so that the gain readout appears only when a point other than
 * point 0 is selected, and so that both readouts share one row near the bottom. The double-click
 * and drag handlers recompute the gain readout's state from the current selection before passing
 * the event to the base class. The position functions use the same test, so the frequency readout
 * makes room exactly when the gain readout is wanted.
 */
#include "ui/panels/modules/VintageCompressorSidechainFilterCurve.h"

#include <cmath>

#include "ui/widgets/Text.h"

namespace UI {
namespace View {

namespace {
// Distance of the readouts' top from the curve's bottom row, and of the
// frequency readout from the curve's sides.
const int kReadoutRise = 11;
const int kSideMargin = 5;
}  // namespace

VintageCompressorSidechainFilterCurve::VintageCompressorSidechainFilterCurve(
    Frame* frame, Window* parent, const String& name, Controller::FilterCurveController* controller,
    FreqScale* freqScale, MagScale* magScale)
    : Saffron::SaffronFilterCurve(frame, parent, name, controller, freqScale, magScale) {
  // Enabled once for good; the handlers below switch only readoutActive.
  readoutEnabled[YAxisReadout] = true;
  // The high-pass falls below the graph's range: its cut runs along the
  // graph's bottom to the left edge rather than leaving the graph.
  curvesKeptInWindow = true;
}

VintageCompressorSidechainFilterCurve::~VintageCompressorSidechainFilterCurve() = default;

FilterCurve* VintageCompressorSidechainFilterCurve::create(Frame* frame, Window* parent, const String& name,
                                                           Controller::FilterCurveController* controller,
                                                           FreqScale* freqScale, MagScale* magScale) {
  return new VintageCompressorSidechainFilterCurve(frame, parent, name, controller, freqScale, magScale);
}

bool VintageCompressorSidechainFilterCurve::gainReadoutWanted() const {
  return selection.valid() && selection.get() != 0;
}

bool VintageCompressorSidechainFilterCurve::onMouseWheel(const Point&, int, unsigned) { return true; }

void VintageCompressorSidechainFilterCurve::onNodeDoubleClicked() {
  readoutActive[YAxisReadout] = gainReadoutWanted();
  FilterCurve::onNodeDoubleClicked();
}

void VintageCompressorSidechainFilterCurve::onDragBegin(int dragKind) {
  const bool wanted = gainReadoutWanted();
  if (Text* gain = readouts[YAxisReadout]) {
    if (wanted)
      gain->show();
    else
      gain->hide();
  }
  readoutActive[YAxisReadout] = wanted;
  FilterCurve::onDragBegin(dragKind);
}

void VintageCompressorSidechainFilterCurve::onDragEnd(int dragKind) {
  readoutActive[YAxisReadout] = gainReadoutWanted();
  FilterCurve::onDragEnd(dragKind);
}

Point VintageCompressorSidechainFilterCurve::getXAxisReadoutPosition(const Point& position, unsigned readout) {
  // An index past the end or an empty slot counts as width 0.
  const Text* text = readout < readouts.size() ? readouts[readout] : nullptr;
  const int w = text ? text->getWidth() : 0;
  // With the point at x 100 and a text 40 wide, the gain case gives 63, so the text ends at 102
  // and the gain readout starts at 105; the centred case gives 80.
  int x = gainReadoutWanted() ? position.x + 3 - w : position.x - static_cast<int>(std::lround(w * 0.5));
  const int width = getWidth();
  // Keeps the text 5 pixels inside either side; the left limit is tested first.
  if (x < kSideMargin)
    x = kSideMargin;
  else if (x + w > width - kSideMargin)
    x = width - kSideMargin - w;
  return Point(x, getHeight() - 1 - kReadoutRise);
}

Point VintageCompressorSidechainFilterCurve::getYAxisReadoutPosition(const Point& position, unsigned) {
  return Point(position.x + kSideMargin, getHeight() - 1 - kReadoutRise);
}

}  // namespace View
}  // namespace UI
