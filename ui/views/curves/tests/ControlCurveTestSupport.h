/*
 * Records what a curve reports through its hooks and gives tests a ready curve to drive with
 * synthetic mouse input. The curve appends hook calls to plain vectors and counters, which a test
 * reads after press, drag and release. Two hooks also answer the curve from vectors that the test
 * fills beforehand, so offsets and step scales can be set for single points. The fixture
 * separately collects the values of the selection signal, which shows the signal and the selection
 * hook independently.
 */
#pragma once

// A control curve that records its hooks, and a fixture that puts one of
// 200 x 100 pixels at (0, 0) of the root with points placed by the test.
#include <memory>
#include <string>
#include <vector>

#include "ui/core/Frame.h"
#include "ui/views/curves/ControlCurve.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace curve_test {

class RecordingCurve : public UI::ControlCurve {
 public:
  using UI::ControlCurve::ControlCurve;
  using UI::ControlCurve::dragType;
  using UI::ControlCurve::grabCursor;
  using UI::ControlCurve::levelLineCursor;
  using UI::ControlCurve::markerParam;
  using UI::ControlCurve::pointHoverCursor;
  using UI::ControlCurve::readoutEnabled;

  void onPaletteChanged() override {}
  void setNumberOverlayOffsets(const std::vector<UI::Point>& offsets) override { numberOverlayOffsets = offsets; }
  void commitEdit() override { ++commits; }
  void onPointChanged(unsigned index, bool position, bool xHandle, bool yHandle) override {
    // The entry is the index followed by a letter for each flag set: point 2 with a moved position
    // and y handle gives "2py".
    changes.push_back(std::to_string(index) + (position ? "p" : "") + (xHandle ? "x" : "") + (yHandle ? "y" : ""));
  }
  void onNodeDoubleClicked() override { log.push_back("node2x"); }
  void onHandleDoubleClicked(bool yHandle) override { log.push_back(yHandle ? "yhandle2x" : "xhandle2x"); }
  void onSelectionChanged() override { ++selectionChanges; }
  void onDragBegin(int kind) override { log.push_back("begin" + std::to_string(kind)); }
  void onDragEnd(int kind) override { log.push_back("end" + std::to_string(kind)); }
  void onLevelLineMoved(int previous) override { levelMoves.push_back(previous); }
  void onLevelLineDoubleClicked() override { log.push_back("level2x"); }
  checked_value<UI::Point> getGroupOffset(unsigned index) override {
    // Points beyond the end of the vector get an empty value, so a test fills it just up to the
    // highest index it cares about.
    return index < groupOffsets.size() ? groupOffsets[index] : checked_value<UI::Point>();
  }
  float getHandleStepScale(unsigned index, bool yAxis) override {
    // Without an entry the base class decides, so an empty vector leaves the normal step scale in
    // force.
    return index < stepScales.size() ? stepScales[index] : ControlCurve::getHandleStepScale(index, yAxis);
  }

  int commits = 0;
  int selectionChanges = 0;
  std::vector<std::string> changes;
  std::vector<std::string> log;
  std::vector<int> levelMoves;
  std::vector<checked_value<UI::Point>> groupOffsets;
  std::vector<float> stepScales;
};

// A visible point at (x, y); handle ranges only when given (min <= max).
inline std::shared_ptr<UI::ControlPoint> makePoint(int x, int y, int xMin = 0, int xMax = -1, int yMin = 0,
                                                   int yMax = -1) {
  // The default ranges run from 0 to -1, so minimum exceeds maximum and the point has no handles.
  auto p = std::make_shared<UI::ControlPoint>();
  p->position = UI::Point(x, y);
  p->xHandleRange.min = xMin;
  p->xHandleRange.max = xMax;
  p->yHandleRange.min = yMin;
  p->yHandleRange.max = yMax;
  p->visible = true;
  return p;
}

class CurveFixture : public widget_test::WidgetFixture {
 protected:
  CurveFixture() {
    useTestFonts();
    curve = new RecordingCurve(frame, root, "Curve");
    curve->setBounds(0, 0, 200, 100);
    // An empty selection is recorded as -1, which no index can equal.
    selections = curve->selectionSignal.connect(
        [this](checked_value<unsigned> s) { emitted.push_back(s.valid() ? int(s.get()) : -1); });
  }
  // Disconnecting here comes before emitted is destroyed and before the base class destructor, so
  // a late signal cannot reach the vector through the captured this.
  ~CurveFixture() override { selections.disconnect(); }

  void addPoints(const std::vector<UI::Point>& at) {
    // The second argument is left empty, so no index is requested for the new point.
    for (const UI::Point& p : at) curve->insertPoint(makePoint(p.x, p.y), checked_value<unsigned>());
  }
  bool press(int x, int y, unsigned flags = 0) { return mouse(UI::MouseLeftDown, x, y, flags | 0x01); }
  bool drag(int x, int y, unsigned flags = 0) { return mouse(UI::MouseMove, x, y, flags | 0x01); }
  bool release(int x, int y, unsigned flags = 0) { return mouse(UI::MouseLeftUp, x, y, flags); }
  // The point is dereferenced unchecked: i must name an existing point.
  UI::Point pos(unsigned i) const { return curve->getPoint(i)->position; }
  bool selected(unsigned i) const { return curve->getPoint(i)->selected; }
  // Uses the same -1 as emitted, so the two can be compared directly.
  int primary() const { return curve->getSelection().valid() ? int(curve->getSelection().get()) : -1; }

  RecordingCurve* curve = nullptr;
  std::vector<int> emitted;
  SignalConnection selections;
};

}  // namespace curve_test
