/*
 * Drives a UI::EQCurve through its mouse, key, menu, property and paint entry points and checks
 * the parameters, readouts, undo texts and pixels that result. The EQCurves fixture holds the
 * scales, a real equalizer, its controller and the stub alt solo, and make() builds a curve over
 * them. A typical test sets bands on the equalizer, calls make(), finds a node's pixel with node()
 * and acts on it. Then it reads the band's parameters back through band(). The fixture holds one
 * curve at a time as a raw pointer, so a test that needs a second one deletes the first. Tests of
 * dynamics modes build the curve over ModeCurve instead, which lives on the test's stack and has
 * to outlive that curve.
 */
#include "ui/views/curves/tests/CurveScales.h"
#include "ui/views/curves/EQCurve.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "controller/ParamMemory.h"
#include "dsp/modules/AltSoloController.h"
#include "dsp/modules/CurveControllers.h"
#include "ui/core/Canvas.h"
#include "ui/core/WindowFactory.h"
#include "ui/views/audio-canvas/DelayScale.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/PhaseScale.h"
#include "ui/views/curves/EQShapeMenu.h"
#include "ui/views/curves/tests/EqualizerTestSupport.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/saffron/SaffronRegistry.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using DSP::EqualizerCanopy;
using DSP::kUIThread;

// Handed to setModifierKeys before an arrow key is sent and cleared to 0 afterwards, because the
// modifier state would otherwise stay set for the following calls.
constexpr unsigned kOption = 0x40;
// Key codes for onKeyDown. In the shape test the up key raises the shape index and the down key
// lowers it.
constexpr int kUp = 38, kDown = 40;

// A float parameter that counts its gestures and the sets made outside one.
class CountedFloat : public Controller::FloatParamMemory {
 public:
  CountedFloat(const char* name, float v, value_range<float> r) : FloatParamMemory(String(name), v, r) {}
  // The gesture overrides only count and set the flag. They do not forward to FloatParamMemory, so
  // gestures on these parameters have to be checked through the counters here.
  void beginGrab() override { ++begins, open = true; }
  void endGrab() override { ++ends, open = false; }
  // A set outside a gesture is counted and still stored, so a test can check the value and the
  // gesture handling separately.
  void set(const float& v) override {
    if (!open) ++loose;
    FloatParamMemory::set(v);
  }
  // After a complete gesture begins equals ends and open is false. loose stays 0 as long as each
  // set falls between beginGrab and endGrab.
  int begins = 0, ends = 0, loose = 0;
  bool open = false;
};

// The getters hand out pointers to the stub's own members, so the stub has to outlive any curve
// built with it. The members are public so that tests can set values and read the gesture counts
// directly.
class StubAltSolo : public Controller::AltSoloController {
 public:
  Controller::BoolParam* getActiveParam() override { return &active; }
  Controller::FloatParam* getFreqParam() override { return &freq; }
  Controller::FloatParam* getGainParam() override { return &gain; }
  Controller::FloatParam* getQParam() override { return &q; }
  std::array<double, 6> getFilterSection() override { return section; }

  Controller::BoolParamMemory active{false};
  CountedFloat freq{"Alt Solo Freq", 1000.0f, {20.0f, 20000.0f}};
  CountedFloat gain{"Alt Solo Gain", 0.0f, {-30.0f, 30.0f}};
  CountedFloat q{"Alt Solo Q", 2.0f, {0.5f, 40.0f}};
  // Read as b0, b1, b2, a0, a1, a2, this is a constant gain of 2 / 1 at every frequency, which is
  // 20 * log10(2) = 6.0206 dB. The alt solo test relies on that number.
  std::array<double, 6> section{{2.0, 0.0, 0.0, 1.0, 0.0, 0.0}};
};

// Two groups are enough for the shape menu to be opened. The groups contain no shapes, so tests
// make a choice by firing the menu's chosen signal themselves.
class TwoGroups : public UI::EQShapeMenuDelegate {
 public:
  std::vector<Entry> getShapeGroups() override { return {{String("Bell"), 0}, {String("Shelf"), 1}}; }
  std::vector<Entry> getShapes(unsigned) override { return {}; }
};

// An 8-band EQ curve of 400 x 200 pixels over the real equalizer's main path.
class EQCurves : public widget_test::WidgetFixture {
 protected:
  // The archive, fonts and Saffron window types are set up here, before any test constructs a
  // curve. The controller receives the addresses of eq and musicalUnits, both declared above it
  // and therefore already constructed.
  EQCurves() : freq("Freq", false), mag("Mag"), phase("Phase"), delay("Delay"), musicalUnits(false) {
    curve_test::SetCurveScales(freq, mag);
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    useTestFonts();
    UI::registerSaffronWindowTypes(*canvas->getWindowFactory());
    controller.reset(new Controller::EqualizerFilterCurveController(&eq.module, &musicalUnits, &eq.root, 0));
  }
  // The undo handler captures this, so it is cut off before the curve goes. Deleting the curve in
  // the body means the scales, controller and stubs it points to are still alive, since members
  // are destroyed afterwards. A test that has deleted its curve must have set the pointer to null,
  // which makes this delete a no-op.
  ~EQCurves() override {
    undoConnection.disconnect();
    delete curve;
  }

  // The result is stored in the fixture, which owns it. An earlier curve is not deleted here: a
  // caller that wants a second one deletes the first, or it leaks.
  UI::EQCurve* make(UI::EQCurveOptions::DrawOptions draw = UI::EQCurveOptions::DrawOptions().setDrawAllBandCurves()) {
    UI::EQCurveOptions::CurveScales scales{&freq, &mag, &delay, &phase};
    UI::EQCurveOptions::AssetOptions assets;
    assets.bandColorName = String("Band%1EQColor");
    curve = new UI::EQCurve(frame, root, "EQ Curve Main", controller.get(), &altSolo, &shapes, scales,
                            std::move(draw), assets);
    // Pixel positions used by the tests, such as the right margin at 400 - 25, assume this size.
    curve->setBounds(0, 0, 400, 200);
    curve->setSampleRate(48000.0f);
    // Undo texts are collected in the order they are emitted, so a test can check both their
    // number and their wording.
    undoConnection = curve->getUndoStepSignal().connect([this](String s) { undo.push_back(s.StdString()); });
    return curve;
  }

  Controller::FilterCurveBandController& band(unsigned b) { return *controller->getBandController(b); }
  // Looks the point up by band because point indices and band numbers need not agree. Without a
  // point the expectation fails and (-1, -1) comes back, so no unset index is used. The position
  // is a copy, so call this again after anything that moves the node.
  Point node(unsigned b) const {
    const checked_value<unsigned> i = curve->findPointIndexForBand(b);
    EXPECT_TRUE(i.valid()) << "band " << b << " has a point";
    return i.valid() ? curve->getPoint(i.get())->position : Point(-1, -1);
  }
  // Press and move pass 0x01 as their last argument, release passes 0. A drag is one press, any
  // number of dragTo calls and one release.
  void press(Point p) { mouse(UI::MouseLeftDown, p.x, p.y, 0x01); }
  void dragTo(Point p) { mouse(UI::MouseMove, p.x, p.y, 0x01); }
  void release(Point p) { mouse(UI::MouseLeftUp, p.x, p.y, 0); }
  // Calls the curve's handler directly, so the caller gets its handled result. A double click that
  // places a node also starts a drag, which needs a release if the test goes on.
  bool doubleClick(Point p) { return curve->onMouseLeftDoubleClick(p, 0); }
  // Call this before eq.setBand, which switches its band on again. In the reverse order the bands
  // just set up would be off.
  void disableAll() {
    for (unsigned b = 0; b < 8; ++b) eq.main.SetBoolParam(kUIThread, eq.main.paramIndex(b, EqualizerCanopy::kEnable), false);
  }

  UI::FreqScale freq;
  UI::MagScale mag;
  UI::PhaseScale phase;
  UI::DelayScale delay;
  Controller::BoolParamMemory musicalUnits;
  curve_test::Equalizer eq;
  // Declared after eq and musicalUnits, so it is destroyed before the objects it points to.
  std::unique_ptr<Controller::EqualizerFilterCurveController> controller;
  StubAltSolo altSolo;
  TwoGroups shapes;
  // Owned by the fixture and null until a test builds a curve.
  UI::EQCurve* curve = nullptr;
  std::vector<std::string> undo;
  SignalConnection undoConnection;
};

// ---- Keys and mouse ------------------------------------------------------------------------

TEST_F(EQCurves, AltArrowsCycleTheShapeAndWrapAtBothEnds) {
  struct Case {
    unsigned from;
    int key;
    unsigned to;
  };
  // The shapes run from 0 to 16. Up from 16 wraps to 0 and down from 0 wraps to 16, while 5 moves
  // to 6 or 4 as the plain case.
  const Case cases[] = {{16, kUp, 0}, {0, kDown, 16}, {5, kUp, 6}, {5, kDown, 4}};
  eq.setBand(3, 0, 1000.0f, 6.0f, 1.0f);
  make();
  Controller::EnumParam* shape = band(3).getShapeParam();
  // The wrap cases are written for a highest index of 16, so a change in the number of shapes
  // stops the test here and not with a puzzling mismatch below.
  ASSERT_EQ(shape->getRange().max, 16u);
  for (const Case& c : cases) {
    shape->setInOneGesture(c.from);
    // The key acts on the selected point, so the band's point is looked up and selected again for
    // each case.
    curve->setSelectedPoint(curve->findPointIndexForBand(3), true);
    setModifierKeys(kOption);
    EXPECT_TRUE(curve->onKeyDown(c.key, 0u));
    setModifierKeys(0);
    EXPECT_EQ(shape->get(), c.to) << c.from << " " << c.key;
  }
}

TEST_F(EQCurves, ABackgroundDoubleClickMovesTheNearestFreeEnabledBandTiesToTheLowerIndex) {
  // Bands 2 and 5 at the same frequency, both free (no gain): band 2 moves.
  // Band 6 is enabled but not free; band 0 is free but nearer and disabled.
  eq.setBand(2, 0, 3000.0f, 0.0f, 1.0f);
  eq.setBand(5, 0, 3000.0f, 0.0f, 1.0f);
  eq.setBand(6, 0, 2000.0f, 6.0f, 1.0f);
  eq.setBand(0, 0, 2000.0f, 0.0f, 1.0f);
  // setBand has switched band 0 on, so it has to be switched off after that call.
  eq.main.SetBoolParam(kUIThread, eq.main.paramIndex(0, EqualizerCanopy::kEnable), false);
  make();
  const int x = curve->getPixelForFrequency(2000.0f, true).get();
  const Point at(x, 60);
  // The click falls on a whole pixel, so its frequency is near 2000 Hz but not exactly that. The
  // expected values are therefore read from the curve for the same pixel, and before the click
  // changes anything.
  const float hz = curve->getFrequencyForPixel(x, false), dB = curve->getGainForPixel(60, false);
  ASSERT_TRUE(doubleClick(at));
  // The tolerance is relative: about 0.2 Hz at 2000 Hz.
  EXPECT_NEAR(band(2).getFrequencyParam()->get(), hz, hz * 1e-4f);
  EXPECT_NEAR(band(2).getGainParam()->get(), dB, 1e-3f);
  EXPECT_FLOAT_EQ(band(5).getFrequencyParam()->get(), 3000.0f);
  EXPECT_FLOAT_EQ(band(6).getGainParam()->get(), 6.0f);
  EXPECT_FALSE(band(0).getEnableParam()->get());
  // The moved band is selected and being dragged.
  ASSERT_TRUE(curve->getSelection().valid());
  // Compares bands, not point indices, by mapping the selected point back to its band.
  EXPECT_EQ(curve->getBandOfPoint(curve->getSelection().get()), 2u);
  EXPECT_EQ(curve->getDragType(), UI::ControlCurve::DragNode);
  // One text covers the whole placement, although frequency and gain were both written, and it is
  // there before the mouse is released. It counts bands from 1, so band index 2 reads "Band 3",
  // and shows the frequency without decimals and the gain with one.
  ASSERT_EQ(undo.size(), 1u);
  EXPECT_EQ(undo[0], std::string("Band 3 Enable: [") + String("%1").Arg(hz, 0).StdString() + " / " +
                         String("%1").Arg(dB, 1).StdString() + "]");
}

TEST_F(EQCurves, WithoutAFreeEnabledBandTheNearestOfAllMovesAndIsEnabled) {
  disableAll();
  // Its 3 dB of gain make this band not free, so it must be passed over although it is enabled.
  eq.setBand(4, 0, 5000.0f, 3.0f, 1.0f);  // enabled, not free
  eq.setBand(1, 0, 200.0f, 0.0f, 1.0f);
  eq.main.SetBoolParam(kUIThread, eq.main.paramIndex(1, EqualizerCanopy::kEnable), false);
  make();
  // With no free enabled band left, distance decides among all bands: band 1 at 200 Hz is nearer
  // to 250 Hz than band 4 at 5000 Hz.
  ASSERT_TRUE(doubleClick(Point(curve->getPixelForFrequency(250.0f, true).get(), 100)));
  EXPECT_TRUE(band(1).getEnableParam()->get());
  // 250 Hz is rounded to a pixel column and back, hence the 3 Hz of tolerance.
  EXPECT_NEAR(band(1).getFrequencyParam()->get(), 250.0f, 3.0f);
  EXPECT_FLOAT_EQ(band(4).getFrequencyParam()->get(), 5000.0f);
}

TEST_F(EQCurves, DoubleClicksInTheInactiveMarginsOnlyActOnNodes) {
  eq.setBand(2, 1, 3000.0f, 0.0f, 1.0f);
  make();
  const float before = band(2).getFrequencyParam()->get();
  // x = 20 lies in the left margin and x = 375 in the right one. Neither the double click nor a
  // plain press is handled there, so the band keeps its frequency and no undo text appears.
  for (const Point p : {Point(20, 100), Point(400 - 25, 100)}) {
    EXPECT_FALSE(doubleClick(p)) << p.x;
    EXPECT_FALSE(curve->onMouseLeftPress(p, 0)) << p.x;
  }
  EXPECT_FLOAT_EQ(band(2).getFrequencyParam()->get(), before);
  EXPECT_TRUE(undo.empty());
  // With the phase widget allowed the top 25 rows are a margin too.
  curve->setPhaseWidgetAllowed(true);
  // The margin covers rows 0 to 24, so row 24 is refused and row 25 is the first to place a node.
  EXPECT_FALSE(doubleClick(Point(200, 24)));
  EXPECT_TRUE(doubleClick(Point(200, 25)));
  // Ends the drag that the accepted double click began, so that the next press starts from an idle
  // curve.
  release(Point(200, 25));
  // A node in the margin still takes its double click: it resets its band.
  eq.setBand(4, 0, 21.0f, 6.0f, 1.0f);
  const Point n = node(4);
  // Makes sure the node really lies in the left margin. Further right, the reset below would prove
  // nothing about margins.
  ASSERT_LT(n.x, 26);
  press(n);  // the double click's first click selects the node
  release(n);
  EXPECT_TRUE(doubleClick(n));
  EXPECT_FLOAT_EQ(band(4).getGainParam()->get(), band(4).getGainParam()->getDefault());
}

TEST_F(EQCurves, ADoubleClickKeepsTheShapeWhenTheNewNodeShapeIsOff) {
  for (const bool setShape : {true, false}) {
    // The first pass deletes a null pointer, which does nothing. Later passes drop the old curve
    // before make() overwrites the pointer.
    delete curve;
    curve = nullptr;
    disableAll();
    // Puts the band back to shape 9 and 0 dB, because the previous pass moved it and may have
    // changed its shape.
    eq.setBand(0, 9, 300.0f, 0.0f, 1.0f);
    make();
    curve->setProperty<bool>("Set Default Node Shape For New Node On Double Click", setShape);
    ASSERT_TRUE(doubleClick(Point(200, 100)));
    // With the property on, the band takes the controller's shape for new bands. With it off, the
    // band keeps the 9 set above.
    EXPECT_EQ(band(0).getShapeParam()->get(), setShape ? controller->getNewBandShape() : 9u) << setShape;
    release(Point(200, 100));
  }
}

TEST_F(EQCurves, ADoubleClickRightAfterAnAltSoloTakesTheAltSoloQHeldInTheBandsRange) {
  disableAll();
  eq.setBand(0, 0, 300.0f, 0.0f, 1.0f);
  make();
  const value_range<float> q = band(0).getQParam()->getRange();
  // Four times the band's maximum, so the value has to be limited on its way into the band.
  altSolo.q.set(q.max * 4.0f);
  // Stands for an alt solo that has just ended. It has to come directly before the double click,
  // which then takes over the alt solo's Q.
  curve->altSoloSignal(false);
  ASSERT_TRUE(doubleClick(Point(200, 100)));
  // The limit is applied first and the conversion for shape 0 second, so the expected value starts
  // from q.max and not from the alt solo's own Q.
  EXPECT_FLOAT_EQ(band(0).getQParam()->get(), controller->convertQForShape(0, q.max));
}

TEST_F(EQCurves, QHandlesAtFiftyAndTenPixelsGiveTheQRangesEnds) {
  eq.setBand(2, 0, 1000.0f, 6.0f, 2.0f);
  make();
  const value_range<float> q = band(2).getQParam()->getRange();
  // The handle's distance and Q run in opposite directions. A drag to 80 pixels is held at 50 and
  // gives the lowest Q, and a drag to 3 is held at 10 and gives the highest.
  for (const int to : {80, 3}) {
    curve->setSelectedPoint(curve->findPointIndexForBand(2), true);
    const Point n = node(2);
    // Read anew in each pass, because the first drag leaves the handle at 50 pixels and the second
    // press has to find it there.
    const int offset = curve->getPoint(curve->findPointIndexForBand(2).get())->xHandleOffset;
    press(Point(n.x + offset + 1, n.y));
    ASSERT_EQ(curve->getDragType(), UI::ControlCurve::DragRightHandle) << to;
    // The first move goes 20 pixels past the target, to 100 or 23, and the second comes back to
    // it. The result must depend on where the handle ends and not on the path taken.
    dragTo(Point(n.x + to + 20, n.y));
    dragTo(Point(n.x + to, n.y));
    release(Point(n.x + to, n.y));
    EXPECT_NEAR(band(2).getQParam()->get(), to > 50 ? q.min : q.max, 1e-3f * q.max) << to;
    EXPECT_EQ(curve->getPoint(curve->findPointIndexForBand(2).get())->xHandleOffset, to > 50 ? 50 : 10);
  }
}

TEST_F(EQCurves, ADragReleasedInTheMarginEndsItsGestures) {
  // A scale of -80 to 80 dB reaches past the band's own gain range, so the lowest rows ask for a
  // gain the band cannot take and the node stays behind the pointer.
  mag.setRange(value_range<float>(-80.0f, 80.0f), true, false);
  eq.setBand(2, 0, 1000.0f, 6.0f, 2.0f);
  make();
  const Point n = node(2);
  press(n);
  ASSERT_EQ(curve->getDragType(), UI::ControlCurve::DragNode);
  // Below the gain range's end: the node stops short of the pointer.
  dragTo(Point(10, 198));
  // The release has to happen away from the node, otherwise the test would not show that the
  // gesture ends regardless of what lies under the pointer.
  ASSERT_FALSE(curve->getPointExtent(curve->getSelection().get()).contains(Point(10, 198)));
  release(Point(10, 198));
  EXPECT_FALSE(band(2).getFrequencyParam()->grabbed) << "the drag's gesture ended";
  EXPECT_EQ(curve->getDragType(), UI::ControlCurve::DragNone);
  ASSERT_EQ(undo.size(), 1u);
  // rfind with start position 0 can match only at the beginning, so this checks the prefix and
  // leaves the values open.
  EXPECT_EQ(undo[0].rfind("Band 3: [", 0), 0u) << undo[0];
  // Column 10 is in the left margin, where no press is accepted, yet a drag already under way
  // still follows the pointer there.
  EXPECT_LT(band(2).getFrequencyParam()->get(), 40.0f);
}

// A drag step writes the band's frequency and gain in one change bracket:
// the FIR engine designs once, at the step's end, and after every step its
// design and display are those of a design from scratch.
TEST_F(EQCurves, ADragStepDesignsTheFIRFilterOnceWithItsLastValues) {
  eq.setBand(2, 0, 1000.0f, 2.0f, 2.0f);
  make();
  DSP::Shared::EqualizerFIR::EqualizerFIR& fir = eq.main.fir();
  std::vector<float> beforeStep;
  int gainWrites = 0, designedEarly = 0;
  // Runs during the gain's write. If the filter design already differs from the one saved before
  // the step, something was designed before the gain arrived, and that is counted.
  SignalConnection watch = band(2).getGainParam()->valueChanged.connect([&](const float&) {
    ++gainWrites;
    if (fir.getDesignUI() != beforeStep) ++designedEarly;
  });
  Point at = node(2);
  press(at);
  ASSERT_EQ(curve->getDragType(), UI::ControlCurve::DragNode);
  for (int step = 0; step < 4; ++step) {
    SCOPED_TRACE(step);
    // Saved before the move, because the handler above compares against it while dragTo is
    // running.
    beforeStep = fir.getDesignUI();
    // Moves both right and up, so each step changes frequency and gain. A purely sideways move
    // would give no gain write to observe.
    at = Point(at.x + 7, at.y - 5);
    dragTo(at);
    std::vector<float> design, display;
    // Designs from the current parameters into local vectors, once for the design and once for the
    // display, as the reference for what the engine stored during the step.
    fir.designFilter(kUIThread, design, false);
    fir.designFilter(kUIThread, display, true);
    // Guards the two comparisons below: if the step had changed nothing, old results would match
    // as well.
    EXPECT_NE(fir.getDesignUI(), beforeStep);
    EXPECT_EQ(fir.getDesignUI(), design);
    EXPECT_EQ(fir.getDisplayFilter(), display);
    // The change bracket must be closed when the step returns, or later writes would still count
    // as part of it.
    EXPECT_FALSE(fir.IsInParamChanges());
  }
  release(at);
  // The handler refers to local variables, so it is disconnected before they go out of scope.
  watch.disconnect();
  // Four steps, four writes: neither the press nor the release writes the gain again.
  EXPECT_EQ(gainWrites, 4);
  EXPECT_EQ(designedEarly, 0) << "the frequency's write designed before the gain's";
}

TEST_F(EQCurves, RightClicksOpenTheShapeMenuOnANodeAndTheOptionsMenuElsewhere) {
  eq.setBand(3, 0, 1000.0f, 6.0f, 1.0f);
  make();
  const Point n = node(3);
  int selected = 0;
  ScopedConnection c = curve->bandSelectedSignal.connect([&selected]() { ++selected; });
  EXPECT_TRUE(curve->onMouseRightPress(n, 0));
  ASSERT_TRUE(curve->getMenuPoint().valid());
  EXPECT_EQ(curve->getBandOfPoint(curve->getMenuPoint().get()), 3u);
  EXPECT_EQ(selected, 1);
  ASSERT_NE(curve->getShapeMenu()->getRootMenu(), nullptr);
  EXPECT_TRUE(curve->getShapeMenu()->getRootMenu()->isVisible());
  // Firing the signal stands for picking shape 1 in the open menu. The choice goes to the band of
  // the menu point, band index 3, which the undo text calls "Band 4".
  curve->getShapeMenu()->getShapeChosenSignal()(1u);
  EXPECT_EQ(band(3).getShapeParam()->get(), 1u);
  ASSERT_EQ(undo.size(), 1u);
  EXPECT_EQ(undo[0], "Band 4 Filter Shape: " + band(3).getShapeParam()->getItemName(1).StdString());

  // The background without an active frame menu: not handled, and a choice
  // of the shape menu now changes nothing.
  EXPECT_FALSE(curve->onMouseRightPress(Point(60, 190), 0));
  // The click on the background clears the menu point, and without one a shape choice has no band
  // to go to.
  EXPECT_FALSE(curve->getMenuPoint().valid());
  curve->getShapeMenu()->getShapeChosenSignal()(2u);
  EXPECT_EQ(band(3).getShapeParam()->get(), 1u);
  // Without the options menu the click is consumed and opens nothing.
  curve->setProperty<bool>("Should Show Options Menu on Curve Background Right Click", false);
  EXPECT_TRUE(curve->onMouseRightPress(Point(60, 190), 0));
  UI::Menu* menu = new UI::Menu(frame, nullptr, "Active Menu", UI::MenuStyle::Framed);
  // The curve adds its options to the frame's active menu, so the test supplies an empty one and
  // counts the items.
  frame->setActiveMenu(menu);
  EXPECT_TRUE(curve->onMouseRightPress(Point(60, 190), 0));
  // Being consumed is not enough: with the property off, the menu must also stay empty.
  EXPECT_EQ(menu->getItemCount(), 0u);
  curve->setProperty<bool>("Should Show Options Menu on Curve Background Right Click", true);
  EXPECT_TRUE(curve->onMouseRightPress(Point(60, 190), 0));
  EXPECT_EQ(menu->getItemCount(), 2u);
  // The frame must let go of the menu before it is deleted, or it would keep a dangling pointer.
  frame->setActiveMenu(nullptr);
  delete menu;
}

// ---- Extra curves --------------------------------------------------------------------------

// arg H of the cascade at w, and its derivative by central difference.
std::complex<double> cascade(const std::vector<double>& c, double w) {
  // z1 is one sample of delay at w radians per sample, that is exp(-jw), and z2 is two samples.
  const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
  // Starting from 1 makes an empty list a flat response. Coefficients come in groups of six,
  // numerator first, and a trailing group of fewer than six is ignored.
  std::complex<double> h(1.0);
  for (std::size_t i = 0; i + 6 <= c.size(); i += 6)
    h *= (c[i] + c[i + 1] * z1 + c[i + 2] * z2) / (c[i + 3] + c[i + 4] * z1 + c[i + 5] * z2);
  return h;
}

TEST_F(EQCurves, TheExtraCurvesAreThePhaseDelayPhaseAndGroupDelayOfTheComposite) {
  eq.setBand(1, 0, 300.0f, 9.0f, 2.0f);
  eq.setBand(4, 0, 3000.0f, -6.0f, 1.0f);
  make();
  curve->setAllExtraCurves(true);
  ASSERT_EQ(curve->getExtraCurveCount(), 3u);
  const std::vector<double> c = controller->getCurveDescription().iir.coefficients;
  ASSERT_FALSE(c.empty());
  const std::size_t n = curve->columnFrequencies.size();
  // Enough columns that checking every seventh one still samples the whole range.
  ASSERT_GT(n, 100u);
  std::vector<float> values[3];
  for (unsigned i = 0; i < 3; ++i) {
    values[i].assign(n, 0.0f);
    ASSERT_TRUE(curve->computeExtraCurve(i, values[i]));
  }
  std::vector<float> none(n, 0.0f);
  // The valid indices are 0 to 2, and index 3 is refused.
  EXPECT_FALSE(curve->computeExtraCurve(3, none));
  const double fs = 48000.0;
  double worstDelay = 0.0, worstGroup = 0.0, swing = 0.0;
  for (std::size_t k = 0; k < n; k += 7) {
    const double w = 2.0 * M_PI * curve->columnFrequencies[k] / fs;
    // Both delay formulas need a frequency above zero, the phase delay because it divides by w.
    if (w <= 0.0) continue;
    // Phase lag of the cascade; only its own column is compared modulo whole turns.
    const double lag = -std::arg(cascade(c, w));
    const double deg = values[1][k];
    // The curve's phase runs on past a full turn, while std::arg stays within half a turn either
    // way. For example 400 degrees is 6.981 rad; against a lag of 0.698 the difference is one
    // turn, and removing it leaves 0.698.
    const double turns = std::round((deg / 57.29578 - lag) / (2.0 * M_PI));
    EXPECT_NEAR(deg / 57.29578 - turns * 2.0 * M_PI, lag, 1e-3) << k;
    // Curve 0 must be minus curve 1, in radians, over w and converted to milliseconds. A lag of 90
    // degrees at 1000 Hz is 1.5708 / 0.1309 = 12 samples, so curve 0 holds -0.25 ms. Using the
    // curve's own phase keeps its whole turns in the result.
    worstDelay = std::max(worstDelay, std::fabs(values[0][k] + (1000.0 / fs) * (deg / 57.29578) / w));
    const double dw = 1e-5;
    // Taking the angle of the quotient gives the small phase change directly. Subtracting two
    // separate angles would jump by a full turn wherever one of them wraps.
    const double tau = -(std::arg(cascade(c, w + dw) / cascade(c, w - dw))) / (2.0 * dw);
    worstGroup = std::max(worstGroup, std::fabs(values[2][k] - tau * 1000.0 / fs));
    swing = std::max(swing, std::fabs(tau * 1000.0 / fs));
  }
  EXPECT_LE(worstDelay, 1e-3);
  EXPECT_LE(worstGroup, 2e-3);
  // With a flat response the comparisons above would pass trivially, so the bands have to produce
  // a visible group delay.
  EXPECT_GT(swing, 0.05) << "the bands delay the signal";
  EXPECT_TRUE(curve->usesPhaseScale(1));
  EXPECT_FALSE(curve->usesPhaseScale(0));
  EXPECT_TRUE(curve->usesDelayScale(0) && curve->usesDelayScale(2) && !curve->usesDelayScale(1));
}

TEST_F(EQCurves, ACurveSwitchedOnByThePanelIsComputedAtTheNextPaint) {
  eq.setBand(1, 0, 300.0f, 9.0f, 2.0f);
  make();
  // Paints once with the extra curves off, so that each curve switched on below has to be computed
  // by a later paint.
  render(curve);
  for (unsigned i = 0; i < 3; ++i) {
    curve->setExtraCurveOn(i, true);
    render(curve);
    // Checked before indexing, since the list need not have an entry for this curve.
    ASSERT_GT(curve->extraCurves.size(), i);
    EXPECT_EQ(curve->extraCurves[i].size(), curve->columnFrequencies.size()) << i;
    curve->setExtraCurveOn(i, false);
  }
  curve->setAllExtraCurves(true);
  render(curve);
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(curve->extraCurves[i].size(), curve->columnFrequencies.size()) << i;
}

TEST_F(EQCurves, ExtraCurveColoursComeFromTheirPropertiesAndDefaultToOpaqueBlack) {
  make();
  curve->setProperty<unsigned int>("Phase Delay Curve Color", 0xff112233u);
  curve->setProperty<unsigned int>("Phase Response Curve Color", 0xff445566u);
  curve->setProperty<unsigned int>("Phase GroupDelay Curve Color", 0xff778899u);
  // Called after the properties are set, because it takes the colours from them. The painted
  // reference test does the same.
  curve->readExtraCurveColors();
  EXPECT_EQ(curve->getExtraCurveColor(0), 0xff112233u);
  EXPECT_EQ(curve->getExtraCurveColor(1), 0xff445566u);
  EXPECT_EQ(curve->getExtraCurveColor(2), 0xff778899u);
  // There is no curve 3, so its colour is the default.
  EXPECT_EQ(curve->getExtraCurveColor(3), 0xff000000u);
}

TEST_F(EQCurves, TheSwitchesFlipTheirCurveOnClickAndFollowTheCurveWhenPainted) {
  make();
  // The property and the permission are both set before OnLayoutLoaded, after which the buttons
  // are expected to exist.
  curve->setProperty<bool>("Draw Phase Curve Enable/Disable Buttons", true);
  curve->setPhaseWidgetAllowed(true);
  curve->OnLayoutLoaded();
  const char* names[3] = {"Phase Delay On Off Button", "Phase Response On Off Button", "Group Delay On Off Button"};
  for (unsigned i = 0; i < 3; ++i) {
    UI::OnOffButton* b = curve->getExtraCurveButton(i);
    ASSERT_NE(b, nullptr) << i;
    EXPECT_EQ(b->getName(), String(names[i]));
    EXPECT_EQ(b->getWidth(), 90);
    // The integer division gives a step of 200 / 3 = 66, so the left edges are 110, 176 and 242.
    // As the buttons are 90 wide, neighbours overlap.
    EXPECT_EQ(b->getRect().left, 100 + 10 + int(i) * ((299 + 1 - 100) / 3));
    EXPECT_FALSE(b->isVisible());
  }
  int changes = 0;
  ScopedConnection c = curve->extraCurvesChangedSignal.connect([&changes]() { ++changes; });
  curve->getExtraCurveButton(2)->click();
  EXPECT_TRUE(curve->isExtraCurveOn(2));
  EXPECT_TRUE(curve->isAnyDelayCurveOn());
  EXPECT_FALSE(curve->isPhaseResponseCurveOn());
  EXPECT_EQ(changes, 1);
  // Painting with the mouse inside shows the switches in the curves' states
  // and switches no curve.
  curve->onMouseEnter();
  render(curve);
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_TRUE(curve->getExtraCurveButton(i)->isVisible()) << i;
    EXPECT_EQ(curve->getExtraCurveButton(i)->isOn(), i == 2) << i;
    EXPECT_EQ(curve->isExtraCurveOn(i), i == 2) << i;
  }
  // Bringing the buttons in line with the curves must not be taken for clicks, so the count stays
  // at the one real click.
  EXPECT_EQ(changes, 1);
  curve->onMouseLeave();
  // Leaving with the mouse shows its effect at the next paint, hence the render before the check.
  render(curve);
  EXPECT_FALSE(curve->getExtraCurveButton(0)->isVisible());
}

TEST_F(EQCurves, OnlyAUserClickOnASwitchFlipsItsCurve) {
  make();
  curve->setProperty<bool>("Draw Phase Curve Enable/Disable Buttons", true);
  curve->setPhaseWidgetAllowed(true);
  curve->OnLayoutLoaded();
  int changes = 0;
  ScopedConnection c = curve->extraCurvesChangedSignal.connect([&changes]() { ++changes; });
  // Switched by code from outside the curve (a panel, a preset): a state change, not a click.
  for (unsigned i = 0; i < 3; ++i) {
    UI::OnOffButton* b = curve->getExtraCurveButton(i);
    ASSERT_NE(b, nullptr) << i;
    // Three flips leave the button in the opposite state to its start. The click below then meets
    // a button that disagrees with its curve, and the curve must flip from its own state.
    b->setOn(!b->isOn());
    b->setOn(!b->isOn());
    b->setOn(!b->isOn());
    EXPECT_FALSE(curve->isExtraCurveOn(i)) << i;
  }
  EXPECT_EQ(changes, 0);
  // A click flips its own curve only, whatever the button's state was.
  curve->getExtraCurveButton(1)->click();
  EXPECT_EQ((std::vector<bool>{curve->isExtraCurveOn(0), curve->isExtraCurveOn(1), curve->isExtraCurveOn(2)}),
            (std::vector<bool>{false, true, false}));
  curve->getExtraCurveButton(1)->click();
  EXPECT_FALSE(curve->isExtraCurveOn(1));
  // One notification for each of the two clicks and none for the nine setOn calls.
  EXPECT_EQ(changes, 2);
}

TEST_F(EQCurves, TheSwitchCaptionsShowOverTheStrip) {
  make();
  curve->setProperty<bool>("Draw Phase Curve Enable/Disable Buttons", true);
  curve->setProperty<unsigned int>("Phase Delay Curve Color", 0xff00ff00u);
  curve->setPhaseWidgetAllowed(true);
  curve->OnLayoutLoaded();
  curve->setExtraCurveOn(0, true);
  curve->onMouseEnter();
  render(curve);  // shows the switches
  // The switches became visible during the paint before, so this second paint is the one that can
  // be relied on to contain the captions.
  const golden::Pixels pixels = render(curve, 0xff000000u);
  const UI::Rect r = curve->getExtraCurveButton(0)->getRect();
  int green = 0;
  // The right and bottom edges belong to the rectangle, hence <=. Rows are held to 0 to 199, the
  // height of the picture.
  for (int y = std::max(r.top, 0); y <= std::min(r.bottom, 199); ++y)
    for (int x = r.left; x <= r.right; ++x) {
      const unsigned p = pixels.at(x, y);
      // Accepts nearly full green with little red or blue. Green dimmed to half, about 127, would
      // not count.
      if (((p >> 8) & 0xff) > 200 && ((p >> 16) & 0xff) < 80 && (p & 0xff) < 80) ++green;
    }
  EXPECT_GT(green, 5) << "the caption in the curve's colour, not dimmed by the strip";
}

TEST_F(EQCurves, WithoutTheSwitchPropertyNoSwitchesExistAndNoStripIsDrawn) {
  make();
  curve->setPhaseWidgetAllowed(true);
  curve->OnLayoutLoaded();
  curve->onMouseEnter();
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(curve->getExtraCurveButton(i), nullptr);
  // The strip's fill would tint the middle of the top rows.
  const golden::Pixels pixels = render(curve, 0xff000000u);
  // Pixel (200, 10) lies in the middle of the top 25 rows and must still be the plain background.
  EXPECT_EQ(pixels.at(200, 10), 0xff000000u);
}

// ---- Alt solo --------------------------------------------------------------------------------

TEST_F(EQCurves, AltSoloWritesItsParametersAsGesturesAndStaysOffWhileBypassed) {
  make();
  // An unset checked_value means leave that parameter alone. Here both are given, so each is
  // written inside its own gesture.
  curve->setAltSolo(true, checked_value<float>(2500.0f), checked_value<float>(-6.0f));
  EXPECT_TRUE(altSolo.active.get());
  EXPECT_FLOAT_EQ(altSolo.freq.get(), 2500.0f);
  EXPECT_FLOAT_EQ(altSolo.gain.get(), -6.0f);
  EXPECT_EQ(altSolo.freq.begins, 1);
  EXPECT_EQ(altSolo.freq.loose + altSolo.gain.loose, 0);
  curve->setAltSolo(false, checked_value<float>(), checked_value<float>());
  EXPECT_FALSE(altSolo.active.get());
  EXPECT_EQ(altSolo.freq.begins, 1) << "an unset frequency is not written";

  Controller::BoolParam* bypass = controller->getBypassParam();
  ASSERT_NE(bypass, nullptr);
  // While bypass is on, a request to switch the alt solo on is refused.
  bypass->setInOneGesture(true);
  curve->setAltSolo(true, checked_value<float>(), checked_value<float>());
  EXPECT_FALSE(altSolo.active.get());
  bypass->setInOneGesture(false);

  curve->setAltSoloQ(7.0f);
  EXPECT_FLOAT_EQ(curve->getAltSoloQ(), 7.0f);
  EXPECT_EQ(curve->getAltSoloQRange().max, 40.0f);
  EXPECT_FLOAT_EQ(curve->getAltSoloFreq(), 2500.0f);
  // The audition band's curve: the section's own dB.
  std::vector<float> dB(curve->columnFrequencies.size(), 0.0f);
  curve->computeAltSoloCurve(dB);
  ASSERT_FALSE(dB.empty());
  // The section has no delayed terms, so its gain is the same in every column and the middle one
  // is as good as any.
  EXPECT_NEAR(dB[dB.size() / 2], 6.0206f, 1e-3f);
}

TEST_F(EQCurves, TheAltSoloReadoutsTakeTheirColourProperty) {
  make();
  ASSERT_NE(curve->altSoloFreqText, nullptr);
  // First the default colour, then the new one right after the property is set, with no paint in
  // between. value_or(0u) turns an unset colour into a failed comparison.
  for (UI::Text* t : {curve->altSoloFreqText, curve->altSoloGainText})
    EXPECT_EQ(t->getProperty<unsigned int>("Color").value_or(0u), 0xffc5c5c5u);
  curve->setProperty<unsigned int>("Alt Solo Gain/Freq Readout Color", 0xff102030u);
  for (UI::Text* t : {curve->altSoloFreqText, curve->altSoloGainText})
    EXPECT_EQ(t->getProperty<unsigned int>("Color").value_or(0u), 0xff102030u);
}

// ---- Readouts, colours, labels ----------------------------------------------------------------

TEST_F(EQCurves, ANodeNearTheTopLeftPutsItsReadoutsBelowAndInside) {
  // On a scale of -16 to 16 dB a 15 dB node comes close to the top edge, leaving no room for
  // readouts above it.
  mag.setRange(value_range<float>(-16.0f, 16.0f), true, false);
  eq.setBand(0, 0, 25.0f, 15.0f, 1.0f);
  make();
  const Point n = node(0);
  ASSERT_LT(n.y, 25);
  const int w = curve->getReadouts()[0]->getWidth();
  ASSERT_GT(w, n.x) << "the frequency readout is wider than the room left of the node";
  EXPECT_EQ(curve->getXAxisReadoutPosition(n, 0), Point(5, n.y + 25));
  // The assertion above makes n.x - w negative, so 65 is the branch taken here: 60 to the right of
  // the frequency readout at 5.
  EXPECT_EQ(curve->getYAxisReadoutPosition(n, 1), Point(n.x - w < 0 ? 65 : n.x + 10, n.y + 25));
  EXPECT_EQ(curve->getHandleReadoutPosition(n, 2), Point(n.x - 4, n.y + 8));
}

TEST_F(EQCurves, BandColoursGoRoundRobinOverThePaletteNames) {
  eq.setBand(0, 0, 100.0f, 1.0f, 1.0f);
  eq.setBand(6, 0, 5000.0f, 1.0f, 1.0f);
  make();
  // The qualified call bypasses EQCurve's own override and gives the colour used when no band
  // colour names are set.
  const unsigned fallback = curve->UI::FilterCurveMixin::getBandColor(0);
  EXPECT_EQ(curve->getBandColor(curve->findPointIndexForBand(6).get()), fallback) << "no names";
  delete curve;
  curve = nullptr;
  canvas->setPaletteColor("TextColor", 0xFFA0B0C0u);
  std::vector<String> names;
  // Six names for eight bands, so band 6 takes name 6 % 6 = 0. Just the first name is given a
  // colour here, and it is the one that bands 0 and 6 both use.
  for (const char* n : {"TextColor", "B2", "B3", "B4", "B5", "B6"}) names.push_back(String(n));
  make(UI::EQCurveOptions::DrawOptions().setBandColorNames(names));
  const checked_value<unsigned int> first = curve->getPaletteColor(String("TextColor"));
  ASSERT_TRUE(first.valid());
  EXPECT_EQ(curve->getBandColor(curve->findPointIndexForBand(6).get()), first.get()) << "band 6 wraps to the first";
  EXPECT_EQ(curve->getBandColor(curve->findPointIndexForBand(0).get()), first.get());
}

TEST_F(EQCurves, NoteLabelsShowTheVisibleCsWithoutOverlaps) {
  musicalUnits.set(true);
  make();
  std::vector<std::string> shown;
  for (const UI::EQCurve::NoteLabel& l : curve->getNoteLabels()) shown.push_back(l.labelText.StdString());
  EXPECT_EQ(shown.front(), "C1");
  EXPECT_EQ(shown.back(), "C8");
  // C1 is about 32.7 Hz and C2 about 65.4 Hz, so a scale starting at 40 Hz has C2 as its first
  // label.
  freq.setRange(value_range<float>(40.0f, 20000.0f), true);
  ASSERT_FALSE(curve->getNoteLabels().empty());
  EXPECT_EQ(curve->getNoteLabels().front().labelText, String("C2")) << "C1 lies below 40 Hz";
  // On a narrow curve the labels crowd: none overlaps the one before.
  curve->setBounds(0, 0, 120, 200);
  const std::vector<UI::EQCurve::NoteLabel>& labels = curve->getNoteLabels();
  // C2 to C8 would be seven labels, so at 120 pixels at least one has to be left out.
  EXPECT_LT(labels.size(), 7u);
  for (std::size_t i = 1; i < labels.size(); ++i)
    EXPECT_LE(labels[i - 1].labelX + labels[i - 1].labelWindow->getWidth(), labels[i].labelX);
  // Switching the units off empties the labels at once, without a paint or a new layout.
  musicalUnits.set(false);
  EXPECT_TRUE(curve->getNoteLabels().empty());
}

// ---- Dynamic-mode nodes ---------------------------------------------------------------------

// A dynamic equalizer's band: its own parameters and a mode (0 compression, 1 expansion).
class ModeBand : public Controller::FilterCurveBandController {
 public:
  // Each band starts enabled with shape 0, 3 dB, a Q of 1 and mode 0, so that the tests set just
  // the parameters they are about.
  explicit ModeBand(float hz)
      : frequency(String("Hz"), hz, {20.0f, 20000.0f}),
        gain(String("dB"), 3.0f, {-18.0f, 18.0f}),
        q(String("Q"), 1.0f, {0.1f, 10.0f}),
        enable(true),
        shape(0, value_range<unsigned int>(0, 16)),
        mode(0, value_range<unsigned int>(0, 1)) {}
  Controller::FloatParam* getFrequencyParam() override { return &frequency; }
  Controller::FloatParam* getGainParam() override { return &gain; }
  Controller::FloatParam* getQParam() override { return &q; }
  Controller::BoolParam* getEnableParam() override { return &enable; }
  Controller::EnumParam* getShapeParam() override { return &shape; }
  Controller::EnumParam* getDynamicsModeParam() override { return &mode; }
  bool hasNode() override { return true; }
  String getQText(float) override { return String(); }
  Controller::FilterCurveDescription getFilterDescription() override { return {}; }
  Controller::FloatParamMemory frequency, gain, q;
  Controller::BoolParamMemory enable;
  Controller::EnumParamMemory shape, mode;
};

// A controller of three bands with fixed answers. It has no bypass or musical units parameter and
// returns null for both, which the curve has to accept. Curves keep pointers into it, so each test
// deletes its curve before this object goes out of scope.
class ModeCurve : public Controller::EQCurveController {
 public:
  ModeCurve() {
    bands.push_back(std::make_unique<ModeBand>(200.0f));
    bands.push_back(std::make_unique<ModeBand>(2000.0f));
    bands.push_back(std::make_unique<ModeBand>(5000.0f));
  }
  unsigned getBandCount() override { return static_cast<unsigned>(bands.size()); }
  // The index is not checked, so callers have to stay below getBandCount(), which is 3.
  Controller::FilterCurveBandController* getBandController(unsigned i) override { return bands[i].get(); }
  Controller::BoolParam* getMusicalUnitsParam() override { return nullptr; }
  Controller::BoolParam* getBypassParam() override { return nullptr; }
  String getQTextForShape(unsigned, float) override { return String(); }
  // Returns Q unchanged, so a value set by a test can be compared without a shape conversion in
  // between.
  float convertQForShape(unsigned, float q) override { return q; }
  // This is the "B" that appears at the start of the bracket in the undo text.
  String getShapeAbbreviation(unsigned) override { return String("B"); }
  bool isBandNeutral(unsigned) override { return true; }
  unsigned getNewBandShape() override { return 0; }
  float getQStepFactor(unsigned) override { return 1.0f; }
  bool shapeHasNoQ(unsigned) override { return false; }
  bool shapeHasNoGain(unsigned) override { return false; }
  // The bands are held by pointer, so their addresses stay the same even when the vector grows.
  std::vector<std::unique_ptr<ModeBand>> bands;
};

bool samePicture(const std::shared_ptr<UI::DIBits>& a, const std::shared_ptr<UI::DIBits>& b) {
  // Two null images do not count as equal, so an image that failed to load cannot make a
  // comparison pass. Comparing sizes first keeps the row comparison within both pictures.
  if (!a || !b || a->getWidth() != b->getWidth() || a->getHeight() != b->getHeight()) return false;
  for (int y = 0; y < a->getHeight(); ++y)
    if (!std::equal(a->getRow(y), a->getRow(y) + a->getWidth(), b->getRow(y))) return false;
  return true;
}

TEST_F(EQCurves, DynamicModeNodesShowTheModesImagesAtOnce) {
  ModeCurve modes;
  UI::EQCurveOptions::AssetOptions assets;
  assets.nodeImage = String("UI/png/Thumbwheel_Frame%1.png");
  assets.selectedNodeImage = String("UI/png/Thumbwheel_Frame%1.png");
  const char* compress = "UI/png/Panel/Dynamics/DynamicsCurve/dyn_c_node_band_%1_available.png";
  const char* expand = "UI/png/Panel/Dynamics/DynamicsCurve/dyn_l_node_band_%1_available.png";
  assets.compressNodeImage = assets.compressSelectedNodeImage = String(compress);
  assets.expandNodeImage = assets.expandSelectedNodeImage = String(expand);
  curve = new UI::EQCurve(frame, root, "EQ Curve", &modes, &altSolo, &shapes,
                          UI::EQCurveOptions::CurveScales{&freq, &mag, &delay, &phase},
                          UI::EQCurveOptions::DrawOptions(), assets);
  curve->setBounds(0, 0, 400, 200);
  // Image numbers start at 1, so band 0 is compared with image 1.
  const auto image = [](const char* pattern, unsigned b) { return UI::loadEmbeddedImage(String(pattern).Arg(b)); };
  // prepareDrawPoint loads the pictures for one point into nodeImages, which is shared by all
  // points. A slot read afterwards therefore belongs to the band prepared last.
  const auto fillOf = [this](unsigned band) {
    curve->prepareDrawPoint(curve->findPointIndexForBand(band).get());
    return curve->nodeImages[4];
  };
  ASSERT_TRUE(image(expand, 1) && image(compress, 1));
  EXPECT_TRUE(samePicture(fillOf(0), image("UI/png/Thumbwheel_Frame%1.png", 1)));
  EXPECT_TRUE(samePicture(fillOf(1), image("UI/png/Thumbwheel_Frame%1.png", 2)));
  // Switched on: band 0 compresses; switching it to expansion shows the "up" images at once.
  curve->setProperty<bool>("Use Dynamic Mode Nodes (Special nodes for express/compress modes)", true);
  // The result is one more than the mode parameter: 0 gives 1 for compression and 1 gives 2 for
  // expansion.
  EXPECT_EQ(curve->getDynamicMode(0), 1);
  EXPECT_TRUE(samePicture(fillOf(0), image(compress, 1)));
  modes.bands[0]->mode.setInOneGesture(1);
  EXPECT_EQ(curve->getDynamicMode(0), 2);
  EXPECT_TRUE(samePicture(fillOf(0), image(expand, 1)));
  // Reads the set left behind by the fillOf(0) call just above, so the two lines have to stay in
  // this order.
  EXPECT_TRUE(samePicture(curve->nodeImages[1], image(expand, 1))) << "the selected set too";
  curve->setProperty<bool>("Use Dynamic Mode Nodes (Special nodes for express/compress modes)", false);
  EXPECT_TRUE(samePicture(fillOf(0), image("UI/png/Thumbwheel_Frame%1.png", 1)));
  delete curve;  // before the stub it watches
  curve = nullptr;
}

TEST_F(EQCurves, ReconnectingTheDynamicModesReplacesTheEarlierSubscription) {
  ModeCurve modes;
  // Counted before the curve exists, so that the checks below measure just what the curve adds.
  const std::size_t before = modes.bands[1]->mode.valueChanged.getSignal().num_slots();
  curve = new UI::EQCurve(frame, root, "EQ Curve", &modes, &altSolo, &shapes,
                          UI::EQCurveOptions::CurveScales{&freq, &mag, &delay, &phase},
                          UI::EQCurveOptions::DrawOptions(), UI::EQCurveOptions::AssetOptions());
  const char* key = "Use Dynamic Mode Nodes (Special nodes for express/compress modes)";
  curve->setProperty<bool>(key, true);
  curve->OnLayoutLoaded();
  // Together with the layout call, switching off and on gives the curve several occasions to
  // subscribe. One slot more than before, not two or three, shows that each subscription replaced
  // the last.
  curve->setProperty<bool>(key, false);
  curve->setProperty<bool>(key, true);
  EXPECT_EQ(modes.bands[1]->mode.valueChanged.getSignal().num_slots(), before + 1);
  modes.bands[1]->mode.setInOneGesture(1);
  EXPECT_EQ(curve->getDynamicMode(1), 2);
  delete curve;
  curve = nullptr;
  EXPECT_EQ(modes.bands[1]->mode.valueChanged.getSignal().num_slots(), before) << "the curve's go with it";
}

TEST_F(EQCurves, QStepsScaleByTheShapeAndShapesWithoutQTakeNoWheel) {
  struct Case {
    unsigned shape;
    float step;
    bool wheel;
  };
  // Shapes 5 and 6 take steps twenty times larger. Shapes 7 and 11 have no Q, so the wheel must be
  // left unhandled.
  const Case cases[] = {{0, 1.0f, true}, {5, 20.0f, true}, {6, 20.0f, true}, {7, 1.0f, false}, {11, 1.0f, false}};
  eq.setBand(2, 0, 1000.0f, 6.0f, 2.0f);
  make();
  for (const Case& c : cases) {
    band(2).getShapeParam()->setInOneGesture(c.shape);
    const unsigned i = curve->findPointIndexForBand(2).get();
    curve->setSelectedPoint(i, true);
    EXPECT_FLOAT_EQ(curve->getHandleStepScale(i, false), c.step) << c.shape;
    // With the second argument true the factor is 1 for every shape in the table, including 5 and
    // 6.
    EXPECT_FLOAT_EQ(curve->getHandleStepScale(i, true), 1.0f) << c.shape;
    const bool wheeled = curve->onMouseWheel(Point(200, 100), 120, 0);
    // Only the refusals are checked; for the other shapes the wheel's result is left open.
    if (!c.wheel) {
      EXPECT_FALSE(wheeled) << c.shape;
    }
  }
}

TEST_F(EQCurves, APressOnAQHandleShowsTheQReadoutAndANodePressHidesIt) {
  eq.setBand(2, 0, 1000.0f, 6.0f, 2.0f);
  make();
  // The band is selected first, because its handles are pressed next.
  curve->setSelectedPoint(curve->findPointIndexForBand(2), true);
  const Point n = node(2);
  const int offset = curve->getPoint(curve->findPointIndexForBand(2).get())->xHandleOffset;
  press(Point(n.x + offset + 1, n.y));
  ASSERT_EQ(curve->getDragType(), UI::ControlCurve::DragRightHandle);
  EXPECT_TRUE(curve->getReadouts()[UI::ControlCurve::XHandleReadout]->isVisible());
  release(Point(n.x + offset + 1, n.y));
  press(node(2));
  ASSERT_EQ(curve->getDragType(), UI::ControlCurve::DragNode);
  EXPECT_FALSE(curve->getReadouts()[UI::ControlCurve::XHandleReadout]->isVisible());
  release(node(2));
}

TEST_F(EQCurves, TheUndoTextCarriesThePrefixAndTheShapesShortNameAndTheReadoutCutsLargeFrequencies) {
  ModeCurve stub;
  // Built directly, since make() would use the fixture's equalizer controller. The undo signal
  // therefore has to be connected here too.
  curve = new UI::EQCurve(frame, root, "EQ Curve", &stub, &altSolo, &shapes,
                          UI::EQCurveOptions::CurveScales{&freq, &mag, &delay, &phase},
                          UI::EQCurveOptions::DrawOptions(), UI::EQCurveOptions::AssetOptions());
  undoConnection = curve->getUndoStepSignal().connect([this](String s) { undo.push_back(s.StdString()); });
  curve->setBounds(0, 0, 400, 200);
  curve->setUndoPrefix(String("EQ"));
  ModeBand& b = *stub.bands[2];
  b.frequency.setInOneGesture(1000.0f);
  b.gain.setInOneGesture(6.0f);
  // The Q as the stub's page shows it (as it is), not on a 1..24 scale.
  b.q.setInOneGesture(0.1f + 9.9f * 11.5f / 23.0f);
  curve->setSelectedPoint(curve->findPointIndexForBand(2), true);
  curve->commitEdit();
  ASSERT_EQ(undo.size(), 1u);
  EXPECT_EQ(undo[0], "EQ Band 3: [B / 1000 / 6.0 / 5.05]");
  b.frequency.setInOneGesture(12345.6f);
  curve->setSelectedPoint(curve->findPointIndexForBand(2), true);
  // 12345.6 is cut to 12345; rounding would give 12346.
  EXPECT_EQ(curve->getFrequencyReadoutText(curve->findPointIndexForBand(2).get()), String("12345 Hz"));
  undoConnection.disconnect();
  delete curve;  // before the stub it watches
  curve = nullptr;
}

TEST_F(EQCurves, BandCurvesAreFilledToTheZeroLineInTheirColourWhileFillsAreOn) {
  canvas->setPaletteColor("Fill Red", 0xffff0000u);
  disableAll();
  eq.setBand(0, 0, 1300.0f, 12.0f, 1.0f);
  for (const bool fills : {true, false}) {
    delete curve;
    curve = nullptr;
    make(UI::EQCurveOptions::DrawOptions().setDrawAllBandCurves().setBandColorNames({String("Fill Red")}));
    curve->setProperty<bool>("Draw Curve Fills", fills);
    const golden::Pixels pixels = render(curve, 0xff000000u);
    const int x = curve->getPixelForFrequency(1300.0f, true).get();
    // The band peaks at 12 dB, so the row for 10 dB lies below its curve and above the zero line,
    // inside the area to be filled.
    const int top = curve->getPixelForGain(10.0f, false), zero = curve->getPixelForGain(0.0f, false);
    ASSERT_LT(top + 4, zero);
    // Stops two rows short of the limits at both ends, to keep the drawn lines out of the check.
    for (int y = top + 2; y < zero - 2; ++y) {
      const unsigned p = pixels.at(x, y);
      const unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff;
      if (fills) {
        // The fill is blended with the black background, so red has to be clearly present, not
        // full, and green nearly absent.
        EXPECT_TRUE(r > 30 && g < 20) << std::hex << p << " at row " << std::dec << y;
      } else {
        EXPECT_EQ(p, 0xff000000u) << "row " << y;
      }
    }
  }
}

// A small picture of the whole paint: the 0 dB line, three band curves
// filled to it in their palette colours (the selected one thicker), the
// composite and the phase-delay curve.
TEST_F(EQCurves, APaintedCurveMatchesItsReference) {
  canvas->setPaletteColor("Golden Band A", 0xffff5030u);
  canvas->setPaletteColor("Golden Band B", 0xff30a0ffu);
  disableAll();
  eq.setBand(0, 0, 120.0f, 9.0f, 1.5f);
  eq.setBand(3, 0, 1500.0f, -8.0f, 2.0f);
  eq.setBand(6, 0, 7000.0f, 6.0f, 1.0f);
  mag.setRange(value_range<float>(-12.0f, 12.0f), true, false);
  // The phase-delay curve is drawn on the delay scale, so its length and range are set before the
  // paint. The length of 80 equals the curve's height below.
  delay.laneCount = 1;
  delay.setLength(80);
  delay.setLimits(value_range<float>(-10.0f, 10.0f));
  delay.setRange(value_range<float>(-1.0f, 4.0f), true, false);
  // Two colours for three bands: 0 % 2 = 0 and 6 % 2 = 0 take the first, 3 % 2 = 1 takes the
  // second.
  make(UI::EQCurveOptions::DrawOptions().setDrawAllBandCurves().setBandColorNames(
      {String("Golden Band A"), String("Golden Band B")}));
  // Replaces the 400 x 200 set by make(), and comes before layoutChildren so that the children are
  // placed for the small size.
  curve->setBounds(0, 0, 160, 80);
  curve->setProperty<unsigned int>("Phase Widget Divider Line Color", 0xff808080u);
  curve->setProperty<unsigned int>("Phase Delay Curve Color", 0xff40ff40u);
  curve->setProperty<float>("Point Curve Thickness", 2.0f);
  curve->readExtraCurveColors();
  curve->setExtraCurveOn(0, true);
  curve->layoutChildren();
  // Band 3 is selected so that the picture includes both a selected and an unselected band curve.
  curve->setSelectedPoint(curve->findPointIndexForBand(3), true);
  EXPECT_TRUE(matchesGolden(render(curve, 0xff000000u), "eq_curve"));
}

}  // namespace
