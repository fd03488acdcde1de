/*
 * Tests the filter curve as a user meets it: mouse and key events go in, and band parameters,
 * point positions, texts, responses and rendered pixels are checked. The fixture owns the scales
 * and the stub controller; make() builds a curve on them and collects its undo texts. Events reach
 * the curve through the frame or by direct calls, the curve writes to the band parameters, and the
 * parameters' changes in turn move or rebuild its points. Because points are rebuilt, tests look
 * them up by band each time. The last fixture repeats the main edits on a real equalizer module.
 */
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "ui/views/curves/tests/CurveScales.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/FreqRuler.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/curves/FilterCurve.h"
#include "ui/views/curves/tests/EqualizerTestSupport.h"
#include "ui/views/curves/tests/FilterCurveStubs.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using curve_test::BandSettings;
using curve_test::StubController;
using UI::Point;

// The mouse helpers pass these as event flags, while the Alt tests set kOption through
// setModifierKeys() and pass 0 as the key event's flags.
constexpr unsigned kShift = 0x10, kCommand = 0x20, kOption = 0x40;
constexpr int kUp = 38, kDown = 40;

// A filter curve whose shapes can lack Q or gain and carry short names.
class ShapedCurve : public UI::FilterCurve {
 public:
  using UI::FilterCurve::FilterCurve;
  using UI::ControlCurve::readoutEnabled;

  // An invalid shape, or one past the end of names, gives an empty name, so a curve names no shape
  // until a test fills the list.
  String getShapeName(checked_value<unsigned> shape) override {
    return shape.valid() && shape.get() < names.size() ? String(names[shape.get()].c_str()) : String();
  }
  // An invalid shape is not reported as lacking anything, so a band without a shape parameter
  // keeps its Q handles and its gain.
  bool isShapeWithoutQ(checked_value<unsigned> shape) override { return shape.valid() && withoutQ.count(shape.get()); }
  bool isShapeWithoutGain(checked_value<unsigned> shape) override {
    return shape.valid() && withoutGain.count(shape.get());
  }

  std::vector<std::string> names;
  std::set<unsigned> withoutQ, withoutGain;
};

// Switches the decimal separator for one scope. The previous one is kept and put back, because the
// setting is shared by all String formatting.
struct DecimalComma {
  DecimalComma() : kept(String::DecimalSeparator()) { String::SetDecimalSeparatorForTesting(','); }
  ~DecimalComma() { String::SetDecimalSeparatorForTesting(kept); }
  char kept;
};

// Owns everything around the curve under test. The curve is a raw pointer because tests delete and
// rebuild it in the middle of a test; one that deletes it without rebuilding has to set it to
// null, or the destructor would delete it twice.
class FilterCurves : public widget_test::WidgetFixture {
 protected:
  FilterCurves() : freq("Freq", false), mag("Mag") {
    curve_test::SetCurveScales(freq, mag);
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    useTestFonts();
  }
  // The curve goes before the controllers it watches.
  ~FilterCurves() override {
    // Disconnected first, so that nothing the curve might emit while it is being deleted reaches
    // the undo list.
    undoConnection.disconnect();
    delete curve;
  }

  // Replaces the stub, which destroys the previous one. A test that calls this again has to delete
  // its old curve first, since that curve still watches the old stub's parameters.
  ShapedCurve* make(const std::vector<BandSettings>& bands) {
    stub.reset(new StubController(bands));
    return make(stub.get());
  }
  ShapedCurve* make(Controller::FilterCurveController* controller) {
    curve = new ShapedCurve(frame, root, "Filter Curve", controller, &freq, &mag);
    // One entry is added for each finished edit, so the size of undo tells how many undo steps a
    // user would get.
    undoConnection = curve->getUndoStepSignal().connect([this](String s) { undo.push_back(s.StdString()); });
    return curve;
  }
  static std::vector<BandSettings> bandsAt(const std::vector<float>& hz) {
    std::vector<BandSettings> bands(hz.size());
    for (size_t i = 0; i < hz.size(); ++i) bands[i].frequency = hz[i];
    return bands;
  }

  // Goes through the band because point indices shift when a disabled band has no point. A missing
  // point fails the test and gives (-1, -1), so the test can go on without reading through a null
  // pointer.
  Point node(unsigned band) const {
    const checked_value<unsigned> i = curve->findPointIndexForBand(band);
    EXPECT_TRUE(i.valid()) << "band " << band << " has a point";
    return i.valid() ? curve->getPoint(i.get())->position : Point(-1, -1);
  }
  // The band must have a point. Use the reference at once: a rebuild replaces the point objects.
  const UI::ControlPoint& pointOf(unsigned band) const {
    return *curve->getPoint(curve->findPointIndexForBand(band).get());
  }
  // Makes the band's point the primary selection. Further members of a group are marked through
  // the point's selected flag instead.
  void select(unsigned band) { curve->setSelectedPoint(curve->findPointIndexForBand(band), true); }
  // The curve sits at (0, 0) of the root: curve and frame coordinates agree.
  void press(Point p, unsigned flags = 0) { mouse(UI::MouseLeftDown, p.x, p.y, flags | 0x01); }
  void dragTo(Point p, unsigned flags = 0) { mouse(UI::MouseMove, p.x, p.y, flags | 0x01); }
  void release(Point p, unsigned flags = 0) { mouse(UI::MouseLeftUp, p.x, p.y, flags); }
  float frequencyOf(unsigned band) { return curve->getBandController(band)->getFrequencyParam()->get(); }
  float gainOf(unsigned band) { return curve->getBandController(band)->getGainParam()->get(); }
  float qOf(unsigned band) { return curve->getBandController(band)->getQParam()->get(); }

  UI::FreqScale freq;
  UI::MagScale mag;
  std::unique_ptr<StubController> stub;
  ShapedCurve* curve = nullptr;
  std::vector<std::string> undo;
  SignalConnection undoConnection;
};

// ---- Construction and points ------------------------------------------------------

TEST_F(FilterCurves, ANewCurveIsThreeHundredByTwoHundredWithATitleLandmarksAndAPointPerEnabledBand) {
  // Band 1 is switched off and band 2 has no node. That leaves three points, for bands 0, 2 and 3,
  // so the point index and the band number differ from the second point on.
  std::vector<BandSettings> bands = bandsAt({100.0f, 1000.0f, 5000.0f, 8000.0f});
  bands[1].hasEnable = true;
  bands[1].enabled = false;
  bands[2].node = false;
  make(bands);
  EXPECT_EQ(curve->getWidth(), 300);
  EXPECT_EQ(curve->getHeight(), 200);
  EXPECT_EQ(curve->getStyleClasses().back(), String("FilterCurve"));
  ASSERT_TRUE(curve->getTitle());
  EXPECT_EQ(curve->getTitle()->getName(), String("FilterCurve Title"));
  EXPECT_EQ(curve->getTitle()->getText(), String(""));
  EXPECT_EQ(curve->getTitle()->getColor(), 0xffccccccu);
  EXPECT_EQ(curve->getTitle()->getDynamicLayout(), UI::Window::LayoutFactoryMade);
  EXPECT_EQ(curve->getDynamicLayout(), UI::Window::LayoutFactoryMade);
  EXPECT_FALSE(curve->showsTargetLines());

  ASSERT_EQ(curve->getPointCount(), 3u) << "the disabled band has no point";
  EXPECT_FALSE(curve->findPointIndexForBand(1).valid());
  const unsigned expectedBands[3] = {0, 2, 3};
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(curve->getBandOfPoint(i), expectedBands[i]);
    const auto p = std::dynamic_pointer_cast<UI::FilterCurvePoint>(curve->getPoint(i));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getScale(), 1.0f);
    // The number on the node is the band's and not the point's: the second point carries 2.
    EXPECT_EQ(p->numberOverlay.value_or(99), expectedBands[i]);
  }
  EXPECT_TRUE(pointOf(0).visible);
  EXPECT_FALSE(pointOf(2).visible) << "a band without a node keeps an invisible point";
  EXPECT_LT(node(0).x, node(3).x);

  const char* names[9] = {"20", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"};
  ASSERT_EQ(curve->getLandmarkLabels().size(), 9u);
  for (unsigned i = 0; i < 9; ++i) {
    EXPECT_EQ(curve->getLandmarkLabels()[i].label->getName(), String("%1 Marker").Arg(String(names[i])));
    EXPECT_EQ(curve->getLandmarkLabels()[i].label->getText(), String(names[i]));
  }
  EXPECT_TRUE(curve->drawLandmarkLines);
  // The property exists and holds false while the member above is true. The lines are therefore
  // drawn until somebody sets the property, which the landmark test below checks in the picture.
  EXPECT_FALSE(curve->getProperty<bool>("Draw Landmark Frequency Lines").value_or(true));

  curve->setTitle(String("Side Chain"));
  EXPECT_EQ(curve->getTitle()->getText(), String("Side Chain"));
}

TEST_F(FilterCurves, ANullControllerIsRefused) {
  // The constructor throws before make() can assign its result, so there is no curve to delete
  // afterwards.
  EXPECT_THROW(make(static_cast<Controller::FilterCurveController*>(nullptr)), std::invalid_argument);
  curve = nullptr;
}

TEST_F(FilterCurves, BandsWithoutParametersGetFixedFallbacksThatNothingWrites) {
  std::vector<BandSettings> bands(8);
  // With all three missing, the curve still returns a parameter for each one from its own band
  // controllers, which is why the getters used below can be read without a null check.
  for (BandSettings& b : bands) b.hasFrequency = b.hasGain = b.hasQ = false;
  // Band 7 alone gets a real gain. The gain readout has to stay off all the same, because the
  // other seven bands have none.
  bands[7].hasGain = true;
  bands[7].gain = 6.0f;
  make(bands);
  // The fallback frequencies are spread out by band: 2000 Hz for band 0, 4000 Hz for band 1, up to
  // 16000 Hz for band 7.
  for (unsigned b = 0; b < 8; ++b) EXPECT_EQ(frequencyOf(b), 2000.0f * float(b + 1)) << b;
  EXPECT_FALSE(curve->readoutEnabled[UI::ControlCurve::XAxisReadout]);
  EXPECT_FALSE(curve->readoutEnabled[UI::ControlCurve::YAxisReadout]) << "one band without gain is enough";
  EXPECT_TRUE(curve->readoutEnabled[UI::ControlCurve::XHandleReadout]);
  // A range whose ends are equal leaves the fallback Q no room to move.
  const value_range<float> q = curve->getBandController(0)->getQParam()->getRange();
  EXPECT_EQ(q.min, 1.0f);
  EXPECT_EQ(q.max, 1.0f);

  // Dragging band 0 writes nothing and its node returns to 0 dB at the
  // next rebuild.
  const Point at = node(0);
  press(at);
  dragTo(Point(at.x + 20, at.y - 30));
  release(Point(at.x + 20, at.y - 30));
  EXPECT_EQ(gainOf(0), 0.0f);
  EXPECT_EQ(frequencyOf(0), 2000.0f);
  // The dragged point may have moved, since a drag moves the point as well as the parameter.
  // Syncing reads the unchanged parameters again and puts it back.
  curve->syncPointsWithBands();
  EXPECT_EQ(node(0), at);
}

TEST_F(FilterCurves, RebuildsKeepThePrimaryAndTheMultiSelectionOnTheirBands) {
  std::vector<BandSettings> bands = bandsAt({100.0f, 400.0f, 1000.0f, 3000.0f, 9000.0f});
  for (BandSettings& b : bands) b.hasEnable = true;
  make(bands);
  select(2);
  // Only the other members of the group carry the flag. Band 2 is the primary and stays unflagged,
  // which is also what expectSelection checks.
  curve->getPoint(curve->findPointIndexForBand(0).get())->selected = true;
  curve->getPoint(curve->findPointIndexForBand(3).get())->selected = true;
  // Compares bands instead of indices, because switching band 1 off moves band 2 from point 2 to
  // point 1.
  const auto expectSelection = [this](const char* when) {
    ASSERT_TRUE(curve->getSelection().valid()) << when;
    EXPECT_EQ(curve->getBandOfPoint(curve->getSelection().get()), 2u) << when;
    for (unsigned i = 0; i < curve->getPointCount(); ++i) {
      const unsigned b = curve->getBandOfPoint(i);
      EXPECT_EQ(curve->getPoint(i)->selected, b == 0 || b == 3) << when << ": band " << b;
    }
  };
  // Holding the shared pointer keeps the old point alive, so a rebuilt point cannot land at the
  // same address and pass for the old one.
  const UI::ControlCurve::PointPtr old = curve->getPoint(2);

  stub->band(1).enable->setInOneGesture(false);
  EXPECT_FALSE(curve->findPointIndexForBand(1).valid());
  EXPECT_EQ(curve->getPointCount(), 4u);
  // Index 1 is band 2 now. The comparison with its earlier object shows that the point was made
  // anew and not just moved in the list.
  EXPECT_NE(curve->getPoint(1), old) << "the points were rebuilt";
  expectSelection("band 1 disabled");
  stub->band(4).gain->setInOneGesture(5.0f);
  expectSelection("a gain changed");
  stub->band(1).enable->setInOneGesture(true);
  EXPECT_EQ(curve->findPointIndexForBand(1).value_or(9), 1u);
  expectSelection("band 1 enabled again");
  // A notice from the controller itself, with no parameter changed, also rebuilds the points and
  // must keep the selection.
  stub->curveChanged();
  expectSelection("the controller changed");

  // With the primary's band gone, the selection becomes invalid; it does not pass to band 0 or
  // band 3, which are still marked.
  stub->band(2).enable->setInOneGesture(false);
  EXPECT_FALSE(curve->getSelection().valid()) << "the primary's band is gone";
}

TEST_F(FilterCurves, PointsFollowTheBandValuesAndTheirShapes) {
  std::vector<BandSettings> bands = bandsAt({1000.0f, 1000.0f, 1000.0f, 1000.0f, 1000.0f});
  bands[0].q = 0.1f;
  bands[1].q = 10.0f;
  // The middle of the Q range: 0.1 + 0.5 x 9.9 = 5.05, so t is 0.5 below.
  bands[2].q = 0.1f + 0.5f * 9.9f;
  for (BandSettings& b : bands) {
    b.gain = 12.0f;
    b.hasShape = true;
  }
  bands[3].shape = 3;  // without Q
  bands[4].shape = 4;  // without gain
  make(bands);
  // The sets belong to the curve, so they can be filled only after make() has placed the points
  // once. The sync that follows places them again with the shapes taken into account.
  curve->withoutQ = {3};
  curve->withoutGain = {4};
  curve->syncPointsWithBands();
  struct Case {
    unsigned band;
    int offset;
    bool hasHandles;
    bool atZeroDb;
  };
  // 50 - 40 x sqrt(t), truncated: the lowest Q farthest out.
  const Case cases[] = {{0, 50, true, false}, {1, 10, true, false}, {2, 21, true, false},
                        {3, 0, false, false}, {4, 37, true, true}};
  // All five bands have 12 dB, so a node on this row shows that the gain was ignored and not that
  // it happened to be 0.
  const int zeroDb = curve->getPixelForGain(0.0f, false);
  for (const Case& c : cases) {
    const UI::ControlPoint& p = pointOf(c.band);
    EXPECT_EQ(p.xHandleOffset, c.offset) << c.band;
    EXPECT_EQ(p.xHandleRange.isValid(), c.hasHandles) << c.band;
    EXPECT_EQ(p.xHandleFixed, !c.hasHandles) << c.band;
    if (c.hasHandles) {
      EXPECT_EQ(p.xHandleRange.min, 10);
      EXPECT_EQ(p.xHandleRange.max, 50);
    }
    EXPECT_FALSE(p.yHandleRange.isValid());
    EXPECT_EQ(p.yLocked, c.atZeroDb) << c.band;
    EXPECT_EQ(p.position.y == zeroDb, c.atZeroDb) << c.band;
    EXPECT_EQ(p.position.x, curve->getPixelForFrequency(1000.0f, true).get());
  }
}

// ---- Dragging ------------------------------------------------------------------------

TEST_F(FilterCurves, ANodeDraggedPastAnEdgeTakesTheDisplayedRangesEndClampedIntoItsParameter) {
  struct Case {
    int toX;
    value_range<float> paramRange;
    float expected;
  };
  // The display ends at 20 Hz and 20000 Hz. The pointer's place is first limited to that range and
  // then to the parameter's: at -50 the display gives 20 Hz, which a parameter starting at 50 Hz
  // raises to 50 Hz.
  const Case cases[] = {{-50, {10.0f, 20000.0f}, 20.0f},
                        {-50, {50.0f, 20000.0f}, 50.0f},
                        {500, {10.0f, 30000.0f}, 20000.0f},
                        {500, {20.0f, 16000.0f}, 16000.0f}};
  for (const Case& c : cases) {
    std::vector<BandSettings> bands = bandsAt({1000.0f});
    bands[0].frequencyRange = c.paramRange;
    delete curve;
    make(bands);
    const Point at = node(0);
    press(at);
    dragTo(Point(c.toX, at.y));
    release(Point(c.toX, at.y));
    EXPECT_FLOAT_EQ(frequencyOf(0), c.expected) << c.toX << " in " << c.paramRange.min << ".." << c.paramRange.max;
    // The node must not stay at the edge where the pointer left it. With 16000 Hz as the upper end
    // it goes back to the column of 16000 Hz.
    EXPECT_EQ(node(0).x, int(std::lround(freq.getExactPixelForFreq(0, c.expected).get())))
        << "the node snaps to the clamped frequency";
  }
}

TEST_F(FilterCurves, ShiftLocksTheAxisAfterTwoPixelsAndCommandDragsAtATenth) {
  // The moves are offsets from the node's starting place and not from the previous move. A case
  // with two moves ends at its second one.
  struct Case {
    const char* name;
    unsigned modifiers;
    std::vector<Point> moves;  // from the node
    Point expectedShift;       // of the node
  };
  const Case cases[] = {
      {"shift, horizontal", kShift, {{1, 1}, {30, 3}}, {30, 0}},
      {"shift, vertical", kShift, {{1, 1}, {3, 30}}, {0, 30}},
      {"shift, one pixel undecided", kShift, {{1, 1}}, {1, 1}},
      {"plain", 0, {{30, 3}}, {30, 3}},
      {"command", kCommand, {{100, 50}}, {10, 5}},
      {"command, truncated", kCommand, {{19, -19}}, {1, -1}},
  };
  for (const Case& c : cases) {
    delete curve;
    make(bandsAt({1000.0f}));
    const Point at = node(0);
    press(at, c.modifiers);
    for (const Point& m : c.moves) dragTo(Point(at.x + m.x, at.y + m.y), c.modifiers);
    // Read while the button is still down, so the values checked are those of the drag itself.
    const Point end = node(0);
    release(end, c.modifiers);
    EXPECT_EQ(end.x - at.x, c.expectedShift.x) << c.name;
    EXPECT_EQ(end.y - at.y, c.expectedShift.y) << c.name;
    // The band holds the values of the node's pixels.
    EXPECT_NEAR(frequencyOf(0), freq.getFreqAtPixel(0, false, double(end.x)), 0.5) << c.name;
    // The magnitude scale counts rows from the top of the plot, so the top margin has to come off
    // the node's row first.
    EXPECT_NEAR(gainOf(0), mag.getMagAtPixel(false, double(end.y - curve->getPlotRect().top)), 1e-3) << c.name;
    ASSERT_FALSE(undo.empty()) << c.name;
    undo.clear();
  }
}

TEST_F(FilterCurves, QHandlesAtFiftyAndTenPixelsGiveTheQRangesEnds) {
  struct Case {
    bool right;
    int handleTo;  // distance of the pointer from the node
    float expected;
  };
  // The handle moves between 10 and 50 pixels from the node. A pointer at 80 is held at 50, which
  // gives the lowest Q, and one at 3 is held at 10, which gives the highest. Both sides have to
  // agree.
  const Case cases[] = {{true, 80, 0.1f}, {true, 3, 10.0f}, {false, 80, 0.1f}, {false, 3, 10.0f}};
  for (const Case& c : cases) {
    delete curve;
    make(bandsAt({1000.0f}));
    select(0);
    const Point at = node(0);
    const int side = c.right ? 1 : -1;
    const int offset = pointOf(0).xHandleOffset;
    // The press has to land exactly on the handle, whose distance depends on the present Q. The
    // drag type asserted next proves that it was hit and not the node.
    press(Point(at.x + side * offset, at.y));
    ASSERT_EQ(curve->getDragType(), c.right ? UI::ControlCurve::DragRightHandle : UI::ControlCurve::DragLeftHandle);
    // Three moves and not one, so that the count below shows a single gesture around several
    // updates. The last two positions are on the same side of the limits, so the Q ends at the
    // same value.
    dragTo(Point(at.x + side * (c.handleTo + 20), at.y));
    dragTo(Point(at.x + side * c.handleTo, at.y));
    dragTo(Point(at.x + side * (c.handleTo + 1), at.y));
    release(Point(at.x + side * (c.handleTo + 1), at.y));
    EXPECT_FLOAT_EQ(qOf(0), c.expected) << c.right << " " << c.handleTo;
    // The handle itself also stops at its limit: 50 pixels for Q 0.1 and 10 for Q 10.
    EXPECT_EQ(pointOf(0).xHandleOffset, c.expected < 1.0f ? 50 : 10);
    const curve_test::GestureLog& log = stub->band(0).q->log;
    EXPECT_EQ(log.begins(), 1) << "one gesture for the whole handle drag";
    EXPECT_EQ(log.ends(), 1);
    EXPECT_EQ(stub->band(0).q->writesOutsideGesture, 0);
    EXPECT_EQ(stub->band(0).frequency->log.sets(), 0) << "a handle drag leaves the frequency alone";
  }
}

TEST_F(FilterCurves, ADragOfThreeNodesHoldsOneGesturePerParameterAndWritesEveryBand) {
  std::vector<BandSettings> bands = bandsAt({200.0f, 1000.0f, 5000.0f, 10000.0f});
  make(bands);
  // A plain click selects band 0 alone, and the two Shift clicks add bands 1 and 2. Band 3 stays
  // out as the control.
  press(node(0));
  release(node(0));
  press(node(1), kShift);
  release(node(1), kShift);
  press(node(2), kShift);
  release(node(2), kShift);
  const Point start[3] = {node(0), node(1), node(2)};
  const Point untouched = node(3);
  // The clicks that selected held empty gestures of their own.
  for (unsigned b = 0; b < 4; ++b) stub->band(b).frequency->log.events.clear(), stub->band(b).gain->log.events.clear();
  // Pressed without Shift on a node that is already in the group: the whole group is kept and
  // moves together.
  press(start[0]);
  // Four steps of 5 columns and 6 rows, counted from the start, ending at (20, -24). Each
  // parameter of the group therefore has to see at least four writes.
  for (int step = 1; step <= 4; ++step) dragTo(Point(start[0].x + 5 * step, start[0].y - 6 * step));
  const Point end = Point(start[0].x + 20, start[0].y - 24);
  release(end);

  for (unsigned b = 0; b < 3; ++b) {
    EXPECT_EQ(node(b).x - start[b].x, 20) << b;
    EXPECT_EQ(node(b).y - start[b].y, -24) << b;
    EXPECT_GT(frequencyOf(b), bands[b].frequency) << b;
    // At a third of a dB per row, 24 rows lift the gain from 0 to about 8 dB.
    EXPECT_GT(gainOf(b), 5.0f) << b;
    for (curve_test::RecordingFloat* p : {stub->band(b).frequency.get(), stub->band(b).gain.get()}) {
      EXPECT_EQ(p->log.begins(), 1) << "band " << b;
      EXPECT_EQ(p->log.ends(), 1) << "band " << b;
      EXPECT_GE(p->log.sets(), 4) << "band " << b;
      // The first and last entries show that the writes lie inside the gesture, which the counts
      // alone would not.
      EXPECT_EQ(p->log.events.front(), "begin");
      EXPECT_EQ(p->log.events.back(), "end");
      EXPECT_EQ(p->writesOutsideGesture, 0);
    }
    EXPECT_TRUE(curve->getPoint(curve->findPointIndexForBand(b).get())->selected);
  }
  EXPECT_EQ(node(3), untouched);
  EXPECT_EQ(stub->band(3).frequency->log.sets(), 0);
  EXPECT_EQ(undo.size(), 1u) << "one undo text at the end of the drag";
}

TEST_F(FilterCurves, ADragAlongOneAxisWritesOnlyTheParameterThatMoves) {
  // Each write makes the module redesign its filter: an unchanged value
  // inside the drag's gesture is not written again.
  struct Case {
    int dx, dy;
    int maxFrequencySets, maxGainSets;
  };
  // Eight steps along one axis. The moving parameter gets a write for each step, and the resting
  // one may get a single write for the whole drag.
  const Case cases[] = {{3, 0, 8, 1}, {0, -3, 1, 8}};
  for (const Case& c : cases) {
    undoConnection.disconnect();
    delete curve;
    curve = nullptr;
    make(bandsAt({1000.0f}));
    const Point start = node(0);
    // The first click selects the node, and its empty gesture is cleared from the logs below, so
    // the counts cover the drag alone.
    press(start);
    release(start);
    stub->band(0).frequency->log.events.clear(), stub->band(0).gain->log.events.clear();
    press(start);
    for (int step = 1; step <= 8; ++step) dragTo(Point(start.x + c.dx * step, start.y + c.dy * step));
    release(Point(start.x + c.dx * 8, start.y + c.dy * 8));
    curve_test::RecordingFloat& f = *stub->band(0).frequency;
    curve_test::RecordingFloat& g = *stub->band(0).gain;
    EXPECT_EQ(node(0), Point(start.x + c.dx * 8, start.y + c.dy * 8));
    // The case's dx tells which parameter moves: 3 picks the frequency and 0 the gain.
    EXPECT_EQ(c.dx ? f.log.sets() : g.log.sets(), 8) << "the moving parameter follows every step";
    EXPECT_LE(f.log.sets(), c.maxFrequencySets) << c.dx;
    EXPECT_LE(g.log.sets(), c.maxGainSets) << c.dx;
    for (curve_test::RecordingFloat* p : {&f, &g}) {
      EXPECT_EQ(p->log.begins(), 1);
      EXPECT_EQ(p->log.ends(), 1);
      EXPECT_EQ(p->writesOutsideGesture, 0);
    }
  }
}

TEST_F(FilterCurves, ACurveDestroyedDuringADragEndsTheGesturesItHolds) {
  make(bandsAt({1000.0f, 4000.0f}));
  select(0);
  // Band 1 joins the group, so the curve holds gestures on the parameters of two bands when it is
  // destroyed, not just on those of the pressed node.
  curve->getPoint(1)->selected = true;
  const Point at = node(0);
  press(at);
  dragTo(Point(at.x + 10, at.y + 10));
  for (unsigned b : {0u, 1u}) ASSERT_TRUE(stub->band(b).frequency->grabbed) << b;
  // The drag in progress has captured the mouse, so the capture is given up before the window
  // goes.
  frame->clearMouseCapture();
  delete curve;
  curve = nullptr;
  for (unsigned b : {0u, 1u})
    for (curve_test::RecordingFloat* p : {stub->band(b).frequency.get(), stub->band(b).gain.get()}) {
      EXPECT_FALSE(p->grabbed) << b;
      // The stub outlives the curve, which lets the logs be read after the deletion. Each begin
      // needs its end, or the parameter would stay held with nobody left to release it.
      EXPECT_EQ(p->log.begins(), p->log.ends()) << b;
    }
  stub->band(0).gain->setInOneGesture(2.0f);  // nothing listens any more
}

TEST_F(FilterCurves, ADragWhoseBandIsSwitchedOffMidwayStillEndsItsGestures) {
  std::vector<BandSettings> bands = bandsAt({1000.0f, 4000.0f});
  bands[0].hasEnable = true;
  make(bands);
  const Point at = node(0);
  press(at);
  dragTo(Point(at.x + 10, at.y));
  ASSERT_TRUE(stub->band(0).frequency->grabbed);
  // Removes the point under the pointer while its parameters are held. The curve can no longer
  // find them through the selection and still has to close their gestures.
  stub->band(0).enable->setInOneGesture(false);
  EXPECT_FALSE(curve->getSelection().valid());
  // The drag goes on with nothing selected: the move and the release must cope with the missing
  // point.
  dragTo(Point(at.x + 20, at.y));
  release(Point(at.x + 20, at.y));
  for (curve_test::RecordingFloat* p : {stub->band(0).frequency.get(), stub->band(0).gain.get()}) {
    EXPECT_FALSE(p->grabbed);
    EXPECT_EQ(p->log.begins(), p->log.ends());
  }
}

TEST_F(FilterCurves, ArrowKeysMoveTheGroupAndWriteEachChangeAsItsOwnGesture) {
  make(bandsAt({200.0f, 1000.0f, 5000.0f}));
  select(0);
  curve->getPoint(1)->selected = true;
  const Point a = node(0), b = node(1);
  // Key 39 moves the group one column to the right, so two presses give a shift of 2.
  EXPECT_TRUE(curve->onKeyDown(39, 0u));
  EXPECT_TRUE(curve->onKeyDown(39, 0u));
  EXPECT_EQ(node(0).x, a.x + 2);
  EXPECT_EQ(node(1).x, b.x + 2);
  for (unsigned band : {0u, 1u}) {
    // No button is held that could bracket the writes, so each key press opens and closes a
    // gesture of its own: two presses, two of each event.
    const curve_test::GestureLog& log = stub->band(band).frequency->log;
    EXPECT_EQ(log.begins(), 2) << band;
    EXPECT_EQ(log.ends(), 2) << band;
    EXPECT_EQ(log.sets(), 2) << band;
  }
  // The undo text waits until the key edit is committed, which is why two presses make one undo
  // step.
  EXPECT_TRUE(curve->commitKeyEdit());
  EXPECT_EQ(undo.size(), 1u);
}

TEST_F(FilterCurves, TheWheelStepsTheGroupsQEachAsItsOwnGestureAndCommitsOnce) {
  std::vector<BandSettings> bands = bandsAt({200.0f, 1000.0f, 5000.0f});
  // In a range of 0.1 to 10 this Q puts the handles at 32 pixels, far enough from both ends for
  // the wheel to move them freely.
  for (BandSettings& b : bands) b.q = 2.0f;
  make(bands);
  select(0);
  curve->getPoint(1)->selected = true;
  const int before = pointOf(0).xHandleOffset;
  // 360 is three wheel notches of 120 each, and each notch moves the handles one pixel outward,
  // from 32 to 35.
  EXPECT_TRUE(curve->onMouseWheel(node(0), 360, 0u));
  for (unsigned b : {0u, 1u}) {
    EXPECT_LT(qOf(b), 2.0f) << "handles farther out, lower Q: band " << b;
    EXPECT_EQ(stub->band(b).q->log.begins(), 1) << b;
    EXPECT_EQ(stub->band(b).q->log.ends(), 1) << b;
    EXPECT_EQ(stub->band(b).q->writesOutsideGesture, 0) << b;
  }
  EXPECT_EQ(qOf(2), 2.0f);
  EXPECT_EQ(pointOf(0).xHandleOffset, before + 3);
  EXPECT_EQ(undo.size(), 1u);
  // Writing the Q may rebuild the points, so the primary and the marked member are looked up again
  // by band.
  EXPECT_EQ(curve->getBandOfPoint(curve->getSelection().get()), 0u);
  EXPECT_TRUE(pointOf(1).selected);
}

// ---- Double clicks and shapes ----------------------------------------------------------

TEST_F(FilterCurves, DoubleClicksResetTheSelectedBands) {
  std::vector<BandSettings> bands = bandsAt({200.0f, 1000.0f, 5000.0f});
  for (BandSettings& b : bands) b.q = 4.0f;
  make(bands);
  for (unsigned b = 0; b < 3; ++b) {
    // The defaults differ from the present values, so a reset is visible: 500 Hz instead of 200
    // and a Q of 2 instead of 4. The gain is moved off its starting value of 0 for the same
    // reason.
    stub->band(b).frequency->setDefault(500.0f);
    stub->band(b).gain->setInOneGesture(-6.0f);
    stub->band(b).q->setDefault(2.0f);
  }
  select(0);
  // Bands 0 and 2 form the group, and band 1 lies between them unselected to show that a reset
  // goes by selection and not by a span of indices.
  curve->getPoint(2)->selected = true;

  const Point at = node(0);
  const int offset = pointOf(0).xHandleOffset;
  // A double click on the handle of the primary resets the Q of the whole group and leaves
  // frequency and gain alone.
  curve->onMouseLeftDoubleClick(Point(at.x + offset, at.y), 0);
  EXPECT_EQ(qOf(0), 2.0f);
  EXPECT_EQ(qOf(2), 2.0f);
  EXPECT_EQ(qOf(1), 4.0f);
  EXPECT_EQ(frequencyOf(0), 200.0f) << "a Q handle resets only the Q";
  // The expected distance comes from the band controller's own mapping, with 10 to 50 pixels and a
  // Q of 0.1 to 10; for Q 2 that is 32 pixels.
  EXPECT_EQ(pointOf(0).xHandleOffset, curve->getBandController(0)->qToHandleDistance({10, 50}, {0.1f, 10.0f}, 2.0f));
  ASSERT_EQ(undo.size(), 1u);

  // On the node itself, the double click runs resetToDefaults() of each selected band, as the
  // reset counters show, and adds a second undo step.
  curve->onMouseLeftDoubleClick(node(0), 0);
  for (unsigned b : {0u, 2u}) {
    EXPECT_EQ(stub->band(b).resets, 1) << b;
    EXPECT_EQ(frequencyOf(b), 500.0f) << b;
    EXPECT_EQ(gainOf(b), 0.0f) << b;
  }
  EXPECT_EQ(stub->band(1).resets, 0);
  EXPECT_EQ(gainOf(1), -6.0f);
  EXPECT_EQ(undo.size(), 2u);
  EXPECT_EQ(curve->getBandOfPoint(curve->getSelection().get()), 0u) << "the reset band stays primary";
  EXPECT_EQ(node(0).x, curve->getPixelForFrequency(500.0f, true).get()) << "the points follow the reset";

  stub->band(0).gain->setInOneGesture(3.0f);
  // Called directly, because these points have no valid gain handle range and so offer no gain
  // handle to click on.
  curve->onHandleDoubleClicked(true);
  EXPECT_EQ(gainOf(0), 3.0f) << "a gain handle double click does nothing";
  EXPECT_EQ(undo.size(), 2u);
}

TEST_F(FilterCurves, AltUpAndDownCycleTheShapeAndWrapAround) {
  struct Case {
    unsigned from;
    int key;
    unsigned expected;
  };
  // Up raises the shape and Down lowers it within 0 to 16. The first two cases step off an end and
  // come in at the other.
  const Case cases[] = {{16, kUp, 0}, {0, kDown, 16}, {5, kUp, 6}, {5, kDown, 4}};
  for (const Case& c : cases) {
    delete curve;
    std::vector<BandSettings> bands = bandsAt({1000.0f});
    bands[0].hasShape = true;
    bands[0].shape = c.from;
    make(bands);
    select(0);
    // Cleared after the selection, so that the count below covers the key press alone.
    undo.clear();
    setModifierKeys(kOption);
    EXPECT_TRUE(curve->onKeyDown(c.key, 0u));
    setModifierKeys(0);
    EXPECT_EQ(stub->band(0).shape->get(), c.expected) << c.from;
    EXPECT_EQ(stub->band(0).shape->log.begins(), 1);
    EXPECT_EQ(stub->band(0).shape->log.ends(), 1);
    EXPECT_EQ(undo.size(), 1u);
    // A shape step is finished at once, with its undo text already sent. Moves by arrow key wait
    // for a commit instead.
    EXPECT_FALSE(curve->isKeyEditPending());
  }

  // Without Alt the keys move the node.
  const Point at = node(0);
  EXPECT_TRUE(curve->onKeyDown(kUp, 0u));
  EXPECT_EQ(node(0).y, at.y - 1);
  EXPECT_EQ(stub->band(0).shape->get(), 4u);
}

TEST_F(FilterCurves, AltArrowsOnABandWithoutShapeGoToThePointEditing) {
  make(bandsAt({1000.0f, 4000.0f}));
  select(0);
  setModifierKeys(kOption);
  EXPECT_TRUE(curve->onKeyDown(kUp, 0u));
  setModifierKeys(0);
  EXPECT_TRUE(undo.empty()) << "no shape, no shape edit";
  // A pending key edit is the mark of a node move, so the key was passed on and not swallowed.
  EXPECT_TRUE(curve->isKeyEditPending()) << "the control curve took the key";
}

// ---- Texts -----------------------------------------------------------------------------

TEST_F(FilterCurves, TheUndoTextNamesBandShapeFrequencyGainAndQ) {
  struct Case {
    const char* name;
    const char* prefix;
    bool shape;
    value_range<float> qRange;
    float q;
    const char* own;
    bool comma;
    const char* expected;
    bool unnamed = false;  // the curve names no shape
  };
  // The Q field is the Q's place in its range spread over 1 to 24: 5.05 lies halfway between 0.1
  // and 10, so 1 + 23 x 0.5 = 12.50, while the ends give 1.00 and 24.00. A range without width
  // gives 1.00.
  const Case cases[] = {
      {"stub Q 0.1..10", "EQ", true, {0.1f, 10.0f}, 5.05f, "", false, "EQ Band 3: [B / 1000 / 6.0 / 12.50]"},
      {"no prefix, no shape", nullptr, false, {0.1f, 10.0f}, 0.1f, "", false, "Band 3: [1000 / 6.0 / 1.00]"},
      {"blank prefix", "  ", false, {0.1f, 10.0f}, 10.0f, "", false, "Band 3: [1000 / 6.0 / 24.00]"},
      {"fixed Q", "EQ", true, {1.0f, 1.0f}, 1.0f, "", false, "EQ Band 3: [B / 1000 / 6.0 / 1.00]"},
      {"comma", "EQ", true, {0.1f, 10.0f}, 5.05f, "", true, "EQ Band 3: [B / 1000 / 6,0 / 12,50]"},
      {"the band's own", "EQ", true, {0.1f, 10.0f}, 5.05f, "Bell 1 kHz", false, "EQ Bell 1 kHz"},
      // A shape the curve has no name for leaves no empty field.
      {"unnamed shape", "DYN Sidechain", true, {0.1f, 10.0f}, 5.05f, "", false,
       "DYN Sidechain Band 3: [1000 / 6.0 / 12.50]", true},
  };
  for (const Case& c : cases) {
    // Has to live until the end of the loop body, since the numbers are formatted when the edit is
    // committed further down.
    std::unique_ptr<DecimalComma> comma(c.comma ? new DecimalComma : nullptr);
    delete curve;
    std::vector<BandSettings> bands = bandsAt({100.0f, 300.0f, 1000.0f});
    bands[2].gain = 6.0f;
    bands[2].qRange = c.qRange;
    bands[2].q = c.q;
    bands[2].hasShape = c.shape;
    bands[2].shape = 1;
    make(bands);
    // Shape 1 takes the second name, B. With an empty list the shape exists but has no name, and
    // its field is left out together with its slash.
    curve->names = c.unnamed ? std::vector<std::string>{} : std::vector<std::string>{"A", "B"};
    // A text of the band's own replaces all from the band number to the bracket, and the prefix
    // still stands in front of it.
    stub->band(2).undoText = String(c.own);
    if (c.prefix) curve->setUndoPrefix(String(c.prefix));
    // Bands count from 0 in the code and from 1 in the text, so this one reads as Band 3.
    select(2);
    undo.clear();
    curve->commitEdit();
    ASSERT_EQ(undo.size(), 1u) << c.name;
    EXPECT_EQ(undo[0], c.expected) << c.name;
  }
  curve->setSelectedPoint(checked_value<unsigned>(), true);
  undo.clear();
  curve->commitEdit();
  EXPECT_TRUE(undo.empty()) << "nothing selected, nothing to describe";
}

TEST_F(FilterCurves, TheUndoPrefixIsStoredOnlyWhenItChanges) {
  make(bandsAt({1000.0f}));
  int changes = 0;
  // The signal counts the changes: setting the same prefix a second time must not raise it again.
  curve->getPropertyChangedSignal("UndoPrefix").connect(curve, [&changes]() { ++changes; });
  curve->setUndoPrefix(String("Dyn EQ"));
  curve->setUndoPrefix(String("Dyn EQ"));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(curve->getProperty<String>("UndoPrefix").value_or(String()), String("Dyn EQ"));
}

TEST_F(FilterCurves, TheReadoutsShowFrequencyGainAndQ) {
  struct Case {
    float hz;
    const char* own;
    bool comma;
    const char* expected;
    bool unnamed = false;  // the curve names no shape
  };
  // The frequency is shown with five digits in all, so the decimals shrink as the number grows:
  // 20.000, 440.00, 1000.0. 12345.6 is cut to 12345 and not rounded up. A text from the band, such
  // as A4, replaces the number.
  const Case cases[] = {{440.0f, "", false, "440.00 Hz"},     {1000.0f, "", false, "1000.0 Hz"},
                        {20.0f, "", false, "20.000 Hz"},      {12345.6f, "", false, "12345 Hz"},
                        {9999.0f, "", false, "9999.0 Hz"},    {440.0f, "", true, "440,00 Hz"},
                        {440.0f, "A4", false, "A4"}};
  for (const Case& c : cases) {
    std::unique_ptr<DecimalComma> comma(c.comma ? new DecimalComma : nullptr);
    delete curve;
    std::vector<BandSettings> bands = bandsAt({c.hz});
    // Reaches below 20 Hz, so the 20 Hz case does not sit on the edge of its parameter's range.
    bands[0].frequencyRange = {10.0f, 20000.0f};
    bands[0].gain = -4.5f;
    bands[0].q = 2.0f;
    make(bands);
    stub->band(0).frequencyText = String(c.own);
    select(0);
    EXPECT_EQ(curve->getReadoutText(UI::ControlCurve::XAxisReadout).StdString(), c.expected) << c.hz;
    EXPECT_EQ(curve->getReadoutText(UI::ControlCurve::YAxisReadout).StdString(),
              c.comma ? "-4,5 dB" : "-4.5 dB");
    EXPECT_EQ(curve->getReadoutText(UI::ControlCurve::XHandleReadout).StdString(), c.comma ? "Q 2,00" : "Q 2.00");
  }
}

// ---- Responses -------------------------------------------------------------------------

TEST_F(FilterCurves, TheCompositeAddsTheSectionsAndTheTapsByMode) {
  make(bandsAt({1000.0f}));
  curve->setSampleRate(48000.0f);
  DSP::IIRCoefficients twice;
  // A section that does not filter: its output is the input times 2.0 / 1.0, the same at each
  // frequency. One tap of 0.25 is flat in the same way, so the expected sum does not depend on the
  // column.
  twice.coefficients = {2.0, 0.0, 0.0, 1.0, 0.0, 0.0};  // +6.02 dB
  const std::vector<float> quarter = {0.25f};             // -12.04 dB
  struct Case {
    Controller::FilterCurveDescription::Mode mode;
    double expected;
  };
  const double six = 20.0 * std::log10(2.0), twelve = 20.0 * std::log10(0.25);
  const Case cases[] = {{Controller::FilterCurveDescription::IIR, six},
                        {Controller::FilterCurveDescription::FIR, twelve},
                        {Controller::FilterCurveDescription::Both, six + twelve}};
  for (const Case& c : cases) {
    Controller::FilterCurveDescription d;
    d.iir = twice;
    d.firTaps = quarter;
    d.mode = c.mode;
    // Makes the stub return this description for the whole curve instead of leaving it to the base
    // class.
    stub->ownComposite = true;
    stub->composite = d;
    stub->band(0).description = d;
    // Starting at 1 instead of 0 shows that both functions add to what the buffer holds and do not
    // overwrite it.
    std::vector<float> composite(16, 1.0f), band(16, 1.0f);
    curve->computeCurveResponse(composite);
    curve->computeBandResponse(0, band);
    // In the mode with both parts the decibels add up: 6.02 - 12.04 = -6.02, so the buffer ends
    // near -5.02.
    for (float v : composite) EXPECT_NEAR(v, 1.0 + c.expected, 1e-3) << int(c.mode);
    // A band in both modes is drawn from its sections.
    const double bandExpected = c.mode == Controller::FilterCurveDescription::FIR ? twelve : six;
    for (float v : band) EXPECT_NEAR(v, 1.0 + bandExpected, 1e-3) << int(c.mode);
  }
}

TEST_F(FilterCurves, ABandsKeptResponseFollowsItsDescriptionTheRateAndTheColumns) {
  make(bandsAt({1000.0f}));
  curve->setSampleRate(48000.0f);
  using Mode = Controller::FilterCurveDescription::Mode;
  struct Step {
    Mode mode;
    std::vector<double> sections;
    std::vector<float> taps;
    float rate;
    int width;
    // The number of builds up to and including this step. It stays at 1 in the second step, which
    // repeats the first, and goes up by one wherever one input differs from the step before.
    unsigned builds;
  };
  const std::vector<double> peak = {1.2, -1.6, 0.7, 1.0, -1.5, 0.6}, low = {0.2, 0.4, 0.2, 1.0, -0.6, 0.3};
  // The changes come one at a time: sections, mode, taps, sample rate, width and mode again. A
  // cache that missed one of them would return the old response and fail at that step.
  const Step steps[] = {
      {Mode::IIR, peak, {}, 48000.0f, 300, 1},           {Mode::IIR, peak, {}, 48000.0f, 300, 1},
      {Mode::IIR, low, {}, 48000.0f, 300, 2},            {Mode::FIR, low, {0.5f, 0.5f}, 48000.0f, 300, 3},
      {Mode::FIR, low, {0.5f, 0.25f}, 48000.0f, 300, 4}, {Mode::FIR, low, {0.5f, 0.25f}, 96000.0f, 300, 5},
      {Mode::FIR, low, {0.5f, 0.25f}, 96000.0f, 200, 6}, {Mode::Both, low, {0.5f, 0.25f}, 96000.0f, 200, 7},
  };
  for (const Step& step : steps) {
    Controller::FilterCurveDescription d;
    d.iir.coefficients = step.sections;
    d.firTaps = step.taps;
    d.mode = step.mode;
    stub->band(0).description = d;
    curve->setSampleRate(step.rate);
    curve->setBounds(0, 0, step.width, 200);
    curve->recomputeCurves();
    // The buffers have to match the present number of columns, which changes with the width of the
    // curve.
    const std::size_t n = curve->columnFrequencies.size();
    ASSERT_GT(n, 0u);
    // The second buffer is filled straight from the step's own numbers, without the kept response,
    // and the two must be equal to the last bit.
    std::vector<float> band(n, 0.0f), fresh(n, 0.0f);
    curve->computeBandResponse(0, band);
    if (step.mode == Mode::FIR)
      curve->addFirResponse(step.taps, fresh);
    else
      curve->addSectionsResponse(step.sections, fresh);
    EXPECT_EQ(band, fresh) << "step " << step.builds;
    EXPECT_EQ(curve->getBandResponseBuildCount(), step.builds);
  }
}

// ---- Landmarks and layout ----------------------------------------------------------------

TEST_F(FilterCurves, LandmarkLinesShowUntilThePropertySaysOtherwiseAndTheirLabelsFollowIt) {
  make(bandsAt({1000.0f}));
  curve->setSampleRate(48000.0f);
  // 301 columns put the last one at 300, where 20 kHz lies and the last label has to end.
  curve->setBounds(0, 0, 301, 200);
  const auto& labels = curve->getLandmarkLabels();
  const auto leftOf = [&labels](unsigned i) { return labels[i].label->getRect().left; };
  EXPECT_EQ(leftOf(0), 0) << "20 Hz starts at the left edge";
  EXPECT_EQ(leftOf(8), 300 - labels[8].label->getWidth()) << "20 kHz ends at the right edge";
  const int x1k = freq.getPixelForFreq(0, true, 1000.0).get();
  // The labels between the ends are centred on their frequency, with the half width in whole
  // pixels.
  EXPECT_EQ(leftOf(4), x1k - labels[4].label->getWidth() / 2);
  EXPECT_EQ(labels[4].label->getColor(), 0x52585Du);
  for (const auto& l : labels) EXPECT_TRUE(l.label->isVisible());

  // Row 195 lies in the bottom margin, below the plot's last row 189, so the curve itself does not
  // colour the pixels looked at.
  const int row = 195, x500 = freq.getPixelForFreq(0, true, 500.0).get();
  // The first paint is itself a step of the test: it hides the labels, which were visible until
  // then.
  golden::Pixels first = render(curve, 0xFF000000u);
  EXPECT_NE(first.at(x500, row), 0xFF000000u) << "a landmark line";
  EXPECT_EQ(first.at(x500 + 3, row), 0xFF000000u) << "beside it nothing";
  for (const auto& l : labels) EXPECT_FALSE(l.label->isVisible()) << "the first paint hides the labels";

  curve->setProperty<bool>("Draw Landmark Frequency Lines", true);
  for (const auto& l : labels) EXPECT_TRUE(l.label->isVisible());
  curve->setProperty<bool>("Draw Landmark Frequency Lines", false);
  for (const auto& l : labels) EXPECT_FALSE(l.label->isVisible());
  EXPECT_EQ(render(curve, 0xFF000000u).at(x500, row), 0xFF000000u) << "no lines";

  curve->setProperty<bool>("Draw Landmark Frequency Lines", true);
  // With the offset at 198 the lines cover the bottom rows only: row 195 is empty and row 199 is
  // not.
  curve->setProperty<int>("Landmark Frequency Lines Y Offset", 198);
  curve->setProperty<bool>("Draw Landmark Frequency Lines Using Frequency Ruler Tick Marks", true);
  EXPECT_TRUE(curve->useRulerTickMarks);
  // This paint draws no lines and turns ruler mode off, so the next render in this test shows the
  // plain landmark lines again. The order of the two renders matters.
  EXPECT_EQ(render(curve, 0xFF000000u).at(x500, row), 0xFF000000u) << "ruler mode without a ruler draws none";
  EXPECT_FALSE(curve->useRulerTickMarks);
  golden::Pixels offset = render(curve, 0xFF000000u);
  EXPECT_EQ(offset.at(x500, row), 0xFF000000u) << "the lines start at the offset";
  EXPECT_NE(offset.at(x500, 199), 0xFF000000u);
}

TEST_F(FilterCurves, InRulerModeTheLinesStandAtTheRulersTicks) {
  make(bandsAt({1000.0f}));
  curve->setSampleRate(48000.0f);
  // A linear ruler: its ticks lie apart from the log axis's landmarks.
  UI::AudioCanvas audio(48000.0f);
  UI::FreqScale linear("Linear", false);
  linear.laneCount = 1;
  linear.setLength(300);
  linear.setScaleType(UI::FreqScaleType::Linear);
  // Evenly spaced frequencies over the same 300 columns as the curve, so most ruler ticks fall on
  // other columns than the log axis's landmarks.
  linear.setRange(value_range<float>(0.0f, 20000.0f), true);
  UI::FreqRuler ruler(&audio, frame, root, "Ruler", UI::OrientationHorizontal, &linear, 19, false,
                      checked_value<unsigned int>(0u));
  ruler.setBounds(0, 250, 300, 19);
  ruler.layoutChildren();
  const std::vector<int> ticks = ruler.getMajorTicks();
  ASSERT_GE(ticks.size(), 3u);
  curve->setFrequencyRuler(&ruler);
  curve->setProperty<bool>("Draw Landmark Frequency Lines Using Frequency Ruler Tick Marks", true);
  const golden::Pixels p = render(curve, 0xFF000000u);
  const std::set<int> tickSet(ticks.begin(), ticks.end());
  for (int x : ticks)
    if (x >= 0 && x < 300) {
      EXPECT_NE(p.at(x, 195), 0xFF000000u) << "tick at " << x;
    }
  for (float hz : {100.0f, 200.0f, 500.0f, 2000.0f, 5000.0f}) {
    const int x = freq.getPixelForFreq(0, true, double(hz)).get();
    // A landmark that happens to share its column with a tick is skipped, since a line there is
    // right.
    if (!tickSet.count(x)) {
      EXPECT_EQ(p.at(x, 195), 0xFF000000u) << "no landmark at " << hz << " Hz";
    }
  }
  EXPECT_TRUE(curve->useRulerTickMarks);
  // The ruler is a local variable and goes before the curve does, so the curve is told to let go
  // of it here.
  curve->setFrequencyRuler(nullptr);
}

// A ruler deleted before the curve is forgotten: the next paint falls back
// as without a ruler instead of reading the dead one's ticks.
TEST_F(FilterCurves, ARulerDeletedFirstIsForgotten) {
  make(bandsAt({1000.0f}));
  UI::AudioCanvas audio(48000.0f);
  UI::FreqScale linear("Linear", false);
  linear.laneCount = 1;
  linear.setLength(300);
  linear.setScaleType(UI::FreqScaleType::Linear);
  linear.setRange(value_range<float>(0.0f, 20000.0f), true);
  auto* ruler = new UI::FreqRuler(&audio, frame, root, "Ruler", UI::OrientationHorizontal, &linear, 19, false,
                                  checked_value<unsigned int>(0u));
  ruler->setBounds(0, 250, 300, 19);
  ruler->layoutChildren();
  curve->setFrequencyRuler(ruler);
  curve->setProperty<bool>("Draw Landmark Frequency Lines Using Frequency Ruler Tick Marks", true);
  // The curve still has ruler mode on and was not told to let go, so it has to notice the deletion
  // by itself before the paint.
  delete ruler;
  render(curve, 0xFF000000u);
  EXPECT_FALSE(curve->useRulerTickMarks) << "ruler mode without a ruler";
  // A ruler set again after that is watched afresh.
  auto* again = new UI::FreqRuler(&audio, frame, root, "Ruler", UI::OrientationHorizontal, &linear, 19, false,
                                  checked_value<unsigned int>(0u));
  curve->setFrequencyRuler(again);
  // Taken away before the deletion this time, so the paint at the end checks the other order as
  // well.
  curve->setFrequencyRuler(nullptr);
  delete again;
  render(curve, 0xFF000000u);
}

TEST_F(FilterCurves, AnUnchangedSizeDoesNotRebuildThePoints) {
  make(bandsAt({1000.0f}));
  const UI::ControlCurve::PointPtr kept = curve->getPoint(0);
  // The curve moves but keeps its starting size of 300 by 200, so the same point object has to
  // remain.
  curve->setBounds(10, 10, 300, 200);
  EXPECT_EQ(curve->getPoint(0), kept);
  // A new width changes the column of each frequency, so the points are rebuilt and the frequency
  // scale takes the new length. The kept pointer holds the old point alive for the comparison.
  curve->setBounds(10, 10, 400, 200);
  EXPECT_NE(curve->getPoint(0), kept);
  EXPECT_EQ(freq.length, 400);
}

// ---- The equalizer's own bands -------------------------------------------------------------

class EqualizerFilterCurves : public FilterCurves {
 protected:
  EqualizerFilterCurves() : eq(new curve_test::Equalizer) {
    // Bands 0, 2 and 5 are set up with a frequency, a gain and a Q, and the gaps between them make
    // a mix-up of band and point numbers show.
    eq->setBand(0, 0, 100.0f, 3.0f, 1.0f);
    eq->setBand(2, 0, 1000.0f, 6.0f, 2.0f);
    eq->setBand(5, 0, 8000.0f, -4.0f, 0.7f);
    controller.reset(new Controller::EqualizerFilterCurveController(&eq->module, nullptr, &eq->root, 0));
  }
  // The members below are destroyed before the base destructor runs, so the curve has to go here
  // while its controller still exists. Setting it to null turns the base destructor's delete into
  // nothing.
  ~EqualizerFilterCurves() override {
    undoConnection.disconnect();
    delete curve;
    curve = nullptr;
  }
  // Declared before the controller and so destroyed after it, because the controller points into
  // the equalizer.
  std::unique_ptr<curve_test::Equalizer> eq;
  std::unique_ptr<Controller::EqualizerFilterCurveController> controller;
};

TEST_F(EqualizerFilterCurves, TheEqualizersBandsAreEditedThroughTheCurve) {
  make(controller.get());
  Controller::FilterCurveBandController* band2 = controller->getBandController(2);
  ASSERT_TRUE(curve->findPointIndexForBand(2).valid());
  EXPECT_EQ(node(2).x, curve->getPixelForFrequency(1000.0f, true).get());

  // Past the left edge: the displayed range's low end, clamped into the band's range.
  const Point at = node(2);
  press(at);
  dragTo(Point(-40, at.y));
  release(Point(-40, at.y));
  const value_range<float> hz = band2->getFrequencyParam()->getRange();
  EXPECT_FLOAT_EQ(band2->getFrequencyParam()->get(), std::max(20.0f, hz.min));
  EXPECT_FALSE(band2->getFrequencyParam()->grabbed) << "the drag's gesture ended";
  ASSERT_EQ(undo.size(), 1u);
  // Checks just the start of the text, with the band counted from 1 and no prefix set; the values
  // inside depend on the module.
  EXPECT_EQ(undo[0].rfind("Band 3: [", 0), 0u) << undo[0];

  // The Q handle's ends give the Q range's ends.
  const value_range<float> q = band2->getQParam()->getRange();
  // 80 lies beyond the handle's farthest distance of 50 and gives the lowest Q; 3 lies inside its
  // nearest distance of 10 and gives the highest.
  for (const int to : {80, 3}) {
    const Point n = node(2);
    // Band 2 is still selected from the drag above, which its handle needs in order to be hit. Its
    // distance is read again because the first round changed the Q.
    press(Point(n.x + pointOf(2).xHandleOffset, n.y));
    ASSERT_EQ(curve->getDragType(), UI::ControlCurve::DragRightHandle);
    dragTo(Point(n.x + to, n.y));
    release(Point(n.x + to, n.y));
    EXPECT_NEAR(band2->getQParam()->get(), to > 50 ? q.min : q.max, 1e-3f * q.max) << to;
  }

  // A band switched off loses its point; the curve follows the module.
  eq->main.SetBoolParam(DSP::kUIThread, eq->main.paramIndex(5, DSP::EqualizerCanopy::kEnable), false);
  EXPECT_FALSE(curve->findPointIndexForBand(5).valid());
  // Band 5 was not the primary, so the selection stays on band 2 through the rebuild.
  EXPECT_EQ(curve->getBandOfPoint(curve->getSelection().get()), 2u);
}

}  // namespace

// A click on a node without a move brackets its frequency and gain in a
// gesture that sets nothing, and no undo text is made of it.
TEST_F(FilterCurves, AClickOnANodeWithoutAMoveWritesNothingAndMakesNoUndoText) {
  make(bandsAt({1000.0f, 4000.0f}));
  const float hz = frequencyOf(1), dB = gainOf(1);
  // Pressed and released on the same pixel. The node's column stands for a rounded frequency, so
  // writing the pixel's value back would shift the parameter although nothing moved.
  press(node(1));
  release(node(1));
  for (curve_test::RecordingFloat* p : {stub->band(1).frequency.get(), stub->band(1).gain.get()}) {
    EXPECT_EQ(p->log.sets(), 0);
    EXPECT_EQ(p->log.begins(), p->log.ends()) << "every gesture it opened is closed";
    EXPECT_FALSE(p->grabbed);
  }
  EXPECT_EQ(frequencyOf(1), hz);
  EXPECT_EQ(gainOf(1), dB);
  EXPECT_TRUE(undo.empty());
}

// The gain axis fills the plot between the margins, so the range's ends sit
// on the plot's edge rows and a drag sideways keeps the gain (to half a row).
TEST_F(FilterCurves, GainsFillThePlotBetweenTheMarginsAndASidewaysDragKeepsTheGain) {
  struct Case {
    float gain;
    int row;  // 200 rows high, 10-pixel margins: plot rows 10..189, 1/3 dB a row
  };
  // A row is found from the distance to the top, three rows for each dB: 29 dB gives 10 + 1 x 3 =
  // 13, and -20 dB gives 10 + 50 x 3 = 160.
  const Case cases[] = {{30.0f, 10}, {29.0f, 13}, {0.0f, 100}, {-20.0f, 160}, {-29.0f, 187}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gain);
    std::vector<BandSettings> bands = bandsAt({1000.0f});
    // The default of -24 to 24 dB would not hold the 30 and 29 dB cases, so the parameter gets the
    // range of the axis.
    bands[0].gainRange = value_range<float>(-30.0f, 30.0f);
    bands[0].gain = c.gain;
    delete curve;
    curve = nullptr;
    make(bands);
    ASSERT_EQ(curve->getPlotRect().top, 10);
    const Point p = node(0);
    EXPECT_NEAR(p.y, c.row, 1);
    press(p);
    dragTo(Point(p.x + 5, p.y));
    release(Point(p.x + 5, p.y));
    // Half a row is about 0.17 dB. The drag may move the gain to the middle of its row, but no
    // further.
    EXPECT_NEAR(gainOf(0), c.gain, 0.17f);
    EXPECT_EQ(node(0).y, p.y);
  }
}
