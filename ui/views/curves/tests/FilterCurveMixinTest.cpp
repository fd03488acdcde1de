/*
 * Exercises a control curve combined with the filter curve mixin in a real window tree, with a log
 * frequency scale of 20 Hz to 30 kHz and a decibel scale of -30 to 30. MixinCurve answers the
 * mixin's hooks from plain fields and logs the calls, so a case sets a field, triggers a layout,
 * rate, selection or mouse event, and then reads the resulting tables, rows, boxes or log. The
 * fixture sets up both scales before it builds the curve, because the curve keeps pointers to
 * them. Audition cases need the order Alt press, move or wheel, release, since the audition lasts
 * just that long.
 */
#include "ui/views/curves/FilterCurveMixin.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ControlCurveTestSupport.h"
#include "ui/views/curves/ControlCurve.h"
#include "ui/views/curves/CurveScales.h"
#include "ui/widgets/Box.h"
#include "ui/widgets/Text.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"

namespace {

// A filter curve window made of a control curve and the mixin, forwarding
// its events as the filter control curve does, with one peaking section as
// its composite and a flat response of index dB per band.
class MixinCurve : public UI::ControlCurve, public UI::FilterCurveMixin {
 public:
  // Bases are constructed in declaration order, so the control curve part already exists when its
  // pointer is handed to the mixin.
  MixinCurve(UI::Frame* frame, UI::Window* parent, UI::FreqScale* freq, UI::MagScale* mag)
      : UI::ControlCurve(frame, parent, "Curve"), UI::FilterCurveMixin(this, freq, mag, nullptr, false) {}

  void onPaletteChanged() override {}
  void setNumberOverlayOffsets(const std::vector<UI::Point>&) override {}
  void commitEdit() override {}
  // The control curve goes first, so layout() sizes the scales and column tables from the finished
  // child layout.
  void layoutChildren() override {
    UI::ControlCurve::layoutChildren();
    layout();
  }
  // The mixin is asked first and || short-circuits: a press it consumes never reaches the control
  // curve, so an Alt click cannot also edit points. Release and move follow the same order.
  bool onMouseLeftPress(const UI::Point& p, unsigned modifiers) override {
    return UI::FilterCurveMixin::altSoloMouseLeftPress(p) || UI::ControlCurve::onMouseLeftPress(p, modifiers);
  }
  bool onMouseLeftRelease(const UI::Point& p, unsigned modifiers) override {
    return UI::FilterCurveMixin::altSoloMouseLeftRelease() || UI::ControlCurve::onMouseLeftRelease(p, modifiers);
  }
  bool onMouseMove(const UI::Point& p, unsigned modifiers) override {
    return UI::FilterCurveMixin::altSoloMouseMove(p) || UI::ControlCurve::onMouseMove(p, modifiers);
  }
  void onPointChanged(unsigned index, bool position, bool xHandle, bool yHandle) override {
    onControlPointChanged(index, position, xHandle, yHandle);
  }
  void onSelectionChanged() override { UI::FilterCurveMixin::onSelectionChanged(); }
  void onNodeDoubleClicked() override { ++nodeDoubleClicks; }
  int getCurveStyle() override { return curveStyle; }

  // The counter tells a real recomputation from a request that was skipped because the curves were
  // still current.
  void computeCurveResponse(std::vector<float>& dB) override {
    ++compositeComputations;
    addSectionsResponse(composite, dB);
  }
  // Adds to what dB holds rather than overwriting it. Band 0 stays at 0 dB and band 1 lands at 1
  // dB, which lets a case tell the bands apart by their rows.
  void computeBandResponse(unsigned index, std::vector<float>& dB) override {
    for (float& v : dB) v += float(index);
  }
  String getFrequencyReadoutText(unsigned index) override { return String("F%1").Arg(index); }
  String getGainReadoutText(unsigned index) override { return String("G%1").Arg(index); }
  checked_value<float> getMaxDisplayFrequency() override { return maxDisplay; }

  bool hasAltSolo() override { return altSolo; }
  // Stops are logged as well as starts and moves, so the length of soloCalls counts each
  // notification and the last entry shows the final state.
  void setAltSolo(bool active, checked_value<float> f, checked_value<float> g) override {
    soloCalls.push_back({active, f, g});
  }
  float getAltSoloFreq() override { return soloFrequency; }
  float getAltSoloQ() override { return q; }
  // Logs the write besides storing it, so a write of an unchanged Q is still noticed.
  void setAltSoloQ(float value) override {
    q = value;
    qWrites.push_back(value);
  }
  value_range<float> getAltSoloQRange() override { return qRange; }
  unsigned getExtraCurveCount() override { return unsigned(extraValues.size()); }
  // The count goes up before the validity check, so a request that is turned down counts too.
  // Returning false leaves the curve without rows.
  bool computeExtraCurve(unsigned index, std::vector<float>& values) override {
    ++extraComputations;
    if (!extraValues[index].valid()) return false;
    for (float& v : values) v += extraValues[index].get();
    return true;
  }

  struct SoloCall {
    bool active;
    checked_value<float> frequency, gain;
  };
  // One section of six coefficients, numerator then denominator. 1/1 gives a flat 0 dB; changing
  // the first to 2 gives 20*log10(2), about 6.02 dB, in each column.
  std::vector<double> composite = {1, 0, 0, 1, 0, 0};
  int curveStyle = 0;
  int nodeDoubleClicks = 0;
  int compositeComputations = 0;
  // Unset means no extra limit, leaving half the sample rate as the bound of the shading.
  checked_value<float> maxDisplay;
  bool altSolo = true;
  std::vector<SoloCall> soloCalls;
  float soloFrequency = 1000.0f;
  float q = 1.0f;
  value_range<float> qRange{0.1f, 10.0f};
  std::vector<float> qWrites;
  // Its size is also the number of extra curves reported to the mixin; an unset entry stands for a
  // curve that has nothing to show.
  std::vector<checked_value<float>> extraValues;
  int extraComputations = 0;
};

class FilterCurveMixins : public widget_test::WidgetFixture {
 protected:
  FilterCurveMixins() : freq("Freq", false), mag("Mag") {
    freq.laneCount = 1;
    freq.setScaleType(UI::FreqScaleType::Log);
    freq.setLimits(value_range<float>(10.0f, 40000.0f));
    freq.setRange(value_range<float>(20.0f, 30000.0f), true);
    mag.setScaleType(UI::MagScaleType::Decibel);
    mag.setRange(value_range<float>(-30.0f, 30.0f), true, false);
    useTestFonts();
    curve = new MixinCurve(frame, root, &freq, &mag);
    // Many cases rely on this size: it leaves 300 columns and a plot of 100 rows that starts at
    // row 10.
    curve->setBounds(0, 0, 300, 120);
  }
  // The modifier state is not reset here, so a later plain press has to clear it first.
  bool altPress(int x, int y) {
    setModifierKeys(0x40);
    return mouse(UI::MouseLeftDown, x, y, 0x01);
  }

  // Calls the mixin's handler directly instead of sending a window event, so the result says
  // whether the mixin itself consumed the wheel.
  bool wheel(int delta) {
    return static_cast<UI::FilterCurveMixin*>(curve)->altSoloMouseWheel(UI::Point(150, 50), delta);
  }

  UI::FreqScale freq;
  UI::MagScale mag;
  MixinCurve* curve = nullptr;
};

TEST_F(FilterCurveMixins, ColumnTablesFollowThePlotAndTheRate) {
  const UI::Rect plot = curve->getPlotRect();
  ASSERT_EQ(curve->columnFrequencies.size(), std::size_t(curve->getPlotWidth()));
  // The stride of 37 samples columns across the whole width without checking each one.
  for (std::size_t i = 0; i < curve->columnFrequencies.size(); i += 37) {
    const double f = freq.getFreqAtPixel(0, true, double(plot.left + int(i)));
    EXPECT_FLOAT_EQ(curve->columnFrequencies[i], float(f));
    // Uses the stored float frequency, not f: the rounding to float alone would shift the angle by
    // more than the 1e-12 tolerance below. The angle is in radians per sample, about 0.1425 for
    // 1000 Hz at 44100 Hz.
    const double w = double(curve->columnFrequencies[i]) * 2.0 * M_PI / 44100.0;
    // The four numbers are the real and imaginary parts of e^-jw and e^-2jw, the one and two
    // sample delays a second-order section needs, ordered as both cosines and then both negated
    // sines.
    EXPECT_NEAR(curve->columnPhasors[i][0], std::cos(w), 1e-12);
    EXPECT_NEAR(curve->columnPhasors[i][1], std::cos(2.0 * w), 1e-12);
    EXPECT_NEAR(curve->columnPhasors[i][2], -std::sin(w), 1e-12);
    EXPECT_NEAR(curve->columnPhasors[i][3], -std::sin(2.0 * w), 1e-12);
  }

  struct Step {
    const char* name;
    std::function<void()> change;
    unsigned rebuilds;
  };
  // The steps run in order and each starts from the state the one before left, so moving one
  // changes the expected counts. A new height costs nothing because the tables depend on columns,
  // not rows.
  const std::vector<Step> steps = {
      {"new rate", [&] { curve->setSampleRate(48000.0f); }, 1},
      {"same rate", [&] { curve->setSampleRate(48000.0f); }, 0},
      {"fractional rate", [&] { curve->setSampleRate(44100.5f); }, 1},
      // The key keeps the float rate: a fractional rate matches itself.
      {"same fractional rate", [&] { curve->setSampleRate(44100.5f); }, 0},
      {"rate nearby", [&] { curve->setSampleRate(44100.0f); }, 1},
      {"wider window", [&] { curve->setBounds(0, 0, 320, 120); }, 1},
      {"taller window", [&] { curve->setBounds(0, 0, 320, 140); }, 0},
      {"zoomed range", [&] { freq.setRange(value_range<float>(50.0f, 30000.0f), true); curve->rebuildColumnTables(); }, 1},
      {"no rate", [&] { curve->setSampleRate(0.0f); }, 0},
  };
  for (const Step& s : steps) {
    const unsigned before = curve->getTableBuildCount();
    s.change();
    EXPECT_EQ(curve->getTableBuildCount() - before, s.rebuilds) << s.name;
  }
  // The refused zero rate leaves the tables of the 320 pixel window in place.
  EXPECT_EQ(curve->columnFrequencies.size(), 320u);
}

TEST_F(FilterCurveMixins, CoordinatesOnTheFirstLaneAndTheMagnitudeAxis) {
  struct FreqCase {
    float hz;
    bool clamp;
    int pixel;  // -1: unset
  };
  const int last = curve->getWidth() - 1;
  const int at1k = int(std::round(freq.getExactPixelForFreq(0, 1000.0).get()));
  // With clamping, frequencies beyond the visible range land on the edge columns: 40000 Hz on the
  // last one and 10 Hz on column 0.
  const std::vector<FreqCase> cases = {
      {1000.0f, true, at1k}, {1000.0f, false, at1k}, {20.0f, true, 0},
      {30000.0f, true, last}, {40000.0f, true, last}, {10.0f, true, 0},
  };
  for (const FreqCase& c : cases) {
    const checked_value<int> x = curve->getPixelForFrequency(c.hz, c.clamp);
    ASSERT_TRUE(x.valid()) << c.hz;
    EXPECT_EQ(x.get(), c.pixel) << c.hz;
  }
  // Unclamped pixels leave the plot.
  EXPECT_GT(curve->getPixelForFrequency(40000.0f, false).get(), last);
  EXPECT_LT(curve->getPixelForFrequency(10.0f, false).get(), 0);
  EXPECT_FLOAT_EQ(curve->getFrequencyForPixel(-50, true), 20.0f);
  EXPECT_LT(curve->getFrequencyForPixel(-50, false), 20.0f);
  // One column covers about 2.4 percent on this axis, or 24 Hz near 1 kHz, so 30 Hz allows for
  // rounding to a whole column.
  EXPECT_NEAR(curve->getFrequencyForPixel(at1k, true), 1000.0f, 30.0f);
  EXPECT_EQ(curve->getFrequencyRange(), value_range<float>(20.0f, 30000.0f));
  EXPECT_EQ(curve->getGainRange(), value_range<float>(-30.0f, 30.0f));
  // The gain axis round-trips through its rows.
  for (const int y : {0, 17, 50, 99}) EXPECT_EQ(curve->getPixelForGain(curve->getGainForPixel(y, false), false), y);
}

TEST_F(FilterCurveMixins, ShadingCoversTheColumnsAboveHalfTheRate) {
  struct Case {
    float rate;
    checked_value<float> limit;
    double edgeHz;
    bool shown;
  };
  // The edge is the lower of half the rate and the display limit: at 44100 Hz a limit of 10000
  // wins, while a limit of 30000 gives way to 22050.
  const std::vector<Case> cases = {
      {48000.0f, checked_value<float>(), 24000.0, true},
      {44100.0f, checked_value<float>(), 22050.0, true},
      {44100.0f, checked_value<float>(10000.0f), 10000.0, true},
      {44100.0f, checked_value<float>(30000.0f), 22050.0, true},
      // Half the rate at or past the plot's right edge: no shading.
      {96000.0f, checked_value<float>(), 48000.0, false},
      {60000.0f, checked_value<float>(), 30000.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    curve->maxDisplay = c.limit;
    // Several cases in a row share 44100 Hz, and setting an unchanged rate rebuilds nothing, so
    // the new limit is announced through a selection change.
    curve->onSelectionChanged();
    curve->setSampleRate(c.rate);
    UI::Box* box = curve->shadingBox;
    EXPECT_EQ(box->isVisible(), c.shown);
    if (!c.shown) continue;
    const int x = freq.getPixelForFreq(0, true, c.edgeHz).get();
    EXPECT_EQ(box->getRect().left, x);
    EXPECT_EQ(box->getRect().right, curve->getPlotRect().right);
    // The box spans the full window height, margins included, although its left and right edges
    // follow the plot.
    EXPECT_EQ(box->getHeight(), curve->getHeight());
  }
}

// A rate outside 1 Hz to 768 kHz (from a host or an engine that lost its
// device) is refused: the tables, the phasors and the shading keep the rate
// they have.
TEST_F(FilterCurveMixins, RatesThatAreNoAudioRateAreRefused) {
  // Half of this rate lies inside the visible range, so the shading starts out visible and a
  // wrongly accepted rate would move or hide it.
  curve->setSampleRate(44100.0f);
  UI::Box* box = curve->shadingBox;
  ASSERT_TRUE(box->isVisible());
  const UI::Rect shaded = box->getRect();
  // A copy, not a reference; otherwise the comparison in the loop would check the table against
  // itself.
  const auto phasors = curve->columnPhasors;
  for (float rate : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                     -std::numeric_limits<float>::infinity(), -44100.0f, 0.0f, 0.5f, 768001.0f, 1e9f}) {
    SCOPED_TRACE(rate);
    const unsigned before = curve->getTableBuildCount();
    curve->setSampleRate(rate);
    EXPECT_EQ(curve->getTableBuildCount(), before);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->getRect(), shaded);
    EXPECT_EQ(curve->columnPhasors, phasors);
  }
  // Half of 768 kHz is far past the right edge, so the shading disappearing proves that the upper
  // limit itself is accepted.
  curve->setSampleRate(768000.0f);
  EXPECT_FALSE(box->isVisible()) << "the highest rate is taken";
}

TEST_F(FilterCurveMixins, CurvesAreRowsOfTheMagnitudeScale) {
  curve->composite = {2, 0, 0, 1, 0, 0};  // +6.02 dB everywhere
  curve->insertPoint(curve_test::makePoint(50, 40), checked_value<unsigned>());
  curve->insertPoint(curve_test::makePoint(150, 60), checked_value<unsigned>());
  curve->setSelectedPoint(checked_value<unsigned>(1u), false);
  curve->curveStyle = 1;
  curve->syncPoints();
  // Scale rows count from the plot's top row.
  const float top = float(curve->getPlotRect().top);
  ASSERT_GT(top, 0.0f);
  const float row6 = UI::curve_scales::pixelForMag(mag, 6.0206f, false) + top;
  ASSERT_EQ(curve->compositeCurve.size(), curve->columnFrequencies.size());
  // The response is flat, so each column must sit on the same row.
  for (float r : curve->compositeCurve) ASSERT_NEAR(r, row6, 1e-3);
  ASSERT_EQ(curve->bandCurves.size(), 2u);
  EXPECT_NEAR(curve->bandCurves[0].front(), UI::curve_scales::pixelForMag(mag, 0.0f, false) + top, 1e-3);
  EXPECT_NEAR(curve->bandCurves[1].front(), UI::curve_scales::pixelForMag(mag, 1.0f, false) + top, 1e-3);
  EXPECT_EQ(curve->selectedBandCurve, curve->bandCurves[1]);

  // Suspended: point changes only mark the curves; drawing catches up.
  curve->setUpdatesSuspended(true);
  const int computed = curve->compositeComputations;
  // Changed while suspended, so stale rows would stay at 6 dB and the final check can tell whether
  // the redraw used the new coefficients.
  curve->composite = {1, 0, 0, 1, 0, 0};
  curve->onControlPointChanged(1, true, false, false);
  curve->onControlPointChanged(1, true, false, false);
  EXPECT_EQ(curve->compositeComputations, computed);
  EXPECT_TRUE(curve->curvesDirty);
  // The first call clears the mark and the second finds nothing to do, so two changes and two
  // calls cost one computation.
  curve->recomputeCurves();
  curve->recomputeCurves();
  EXPECT_EQ(curve->compositeComputations, computed + 1);
  EXPECT_NEAR(curve->compositeCurve.front(), UI::curve_scales::pixelForMag(mag, 0.0f, false) + top, 1e-3);
}

TEST_F(FilterCurveMixins, ExtraCurvesShowWhatTheyHaveAndHiddenOnesKeepTheirRows) {
  curve->extraValues = {checked_value<float>(6.0f), checked_value<float>(), checked_value<float>(-12.0f)};
  curve->extraCurveVisible = {true, true, false};
  curve->extraCurves.resize(3);
  // Marker rows of a length no real curve has here: any recomputation of the hidden curve would
  // replace them.
  curve->extraCurves[2] = {1.0f, 2.0f};
  curve->syncPoints();
  ASSERT_EQ(curve->extraCurves.size(), 3u);
  ASSERT_EQ(curve->extraCurves[0].size(), curve->columnFrequencies.size());
  EXPECT_NEAR(curve->extraCurves[0][5],
              UI::curve_scales::pixelForMag(mag, 6.0f, false) + float(curve->getPlotRect().top), 1e-3);
  EXPECT_TRUE(curve->extraCurves[1].empty());
  EXPECT_EQ(curve->extraCurves[2], (std::vector<float>{1.0f, 2.0f}));
  // The valid and the unset curve are asked once each; the hidden one is never asked.
  EXPECT_EQ(curve->extraComputations, 2);
}

TEST_F(FilterCurveMixins, DrawingStrokesTheRowsAndShadesAboveThem) {
  const auto paint = [&](bool shade) {
    UI::MemoryDrawContext dc("Render");
    const int w = curve->getWidth(), h = curve->getHeight();
    dc.setSize(UI::Size(w, h), 1.0f);
    dc.setOrigin(UI::Point(0, 0));
    dc.setClip(UI::Rect(0, w - 1, 0, h - 1));
    // An opaque black ground makes the red channel a direct measure of how much of the red curve
    // covers a pixel.
    dc.fillRect(UI::Rect(0, w - 1, 0, h - 1), 1, 0xFF000000u, 255);
    std::vector<float> rows(std::size_t(curve->getPlotWidth()), 60.0f);
    // The curve steps from row 60 to row 90 at column 200, so one image holds two different
    // shading depths.
    for (std::size_t i = 200; i < rows.size(); ++i) rows[i] = 90.0f;
    curve->drawCurve(dc, rows, 0xFFFF0000u, shade);
    const auto buffer = dc.getDIBSection();
    return golden::copyPixels(buffer->getPixels(), buffer->getWidth(), buffer->getHeight(),
                              static_cast<int>(buffer->getStride()));
  };
  const auto red = [](uint32_t argb) { return int((argb >> 16) & 0xFF); };
  const golden::Pixels line = paint(false);
  EXPECT_GT(red(line.at(150, 60)), 200);
  EXPECT_EQ(red(line.at(150, 30)), 0);
  EXPECT_EQ(red(line.at(150, 90)), 0);
  const golden::Pixels shaded = paint(true);
  // 155 of 255 is the shade's coverage, about 61 percent, and it is the same at row 0 as near the
  // line: the fill has no gradient.
  EXPECT_NEAR(red(shaded.at(150, 30)), 155, 2);
  EXPECT_NEAR(red(shaded.at(150, 0)), 155, 2);
  EXPECT_EQ(red(shaded.at(150, 90)), 0);
  // Each column is shaded down to its own row.
  EXPECT_EQ(red(shaded.at(150, 75)), 0);
  // Row 75 is below the line at column 150 but above it at column 250, so the same row is bare in
  // one and shaded in the other.
  EXPECT_NEAR(red(shaded.at(250, 75)), 155, 2);
  EXPECT_GT(red(shaded.at(250, 90)), 200);
  // The window's alpha scales the stroke.
  curve->setAlpha(128);
  const golden::Pixels faint = paint(false);
  // Alpha 128 is about half, so red should fall well under three quarters of the full stroke yet
  // stay clearly visible.
  EXPECT_LT(red(faint.at(150, 60)), red(line.at(150, 60)) * 3 / 4);
  EXPECT_GT(red(faint.at(150, 60)), 40);
}

TEST_F(FilterCurveMixins, ReadoutsOfThePrimaryBand) {
  curve->insertPoint(curve_test::makePoint(50, 40), checked_value<unsigned>());
  curve->insertPoint(curve_test::makePoint(150, 60), checked_value<unsigned>());
  // A point locked in gain has no gain to report, so its second readout is the empty text.
  curve->getPoint(1)->yLocked = true;
  std::vector<int> nodeX;
  // The handler captures a local by reference, so it is disconnected before the case ends. An
  // unset position is recorded as -1.
  SignalConnection c = curve->selectedNodeX.connect(
      [&](checked_value<int> x) { nodeX.push_back(x.valid() ? x.get() : -1); });
  curve->setSelectedPoint(checked_value<unsigned>(0u), false);
  EXPECT_EQ(curve->getReadoutText(0), String("F0"));
  EXPECT_EQ(curve->getReadoutText(1), String("G0"));
  curve->setSelectedPoint(checked_value<unsigned>(1u), false);
  EXPECT_EQ(curve->getReadoutText(0), String("F1"));
  EXPECT_EQ(curve->getReadoutText(1), String(""));
  // A change of another point than the primary is not reported.
  nodeX.clear();
  curve->onControlPointChanged(0, true, false, false);
  EXPECT_TRUE(nodeX.empty());
  curve->onControlPointChanged(1, true, false, false);
  EXPECT_EQ(nodeX, std::vector<int>{150});
  c.disconnect();
}

TEST_F(FilterCurveMixins, AltPressesAudition) {
  std::vector<bool> signals;
  SignalConnection c = curve->altSoloSignal.connect([&](bool on) { signals.push_back(on); });
  curve->insertPoint(curve_test::makePoint(50, 40), checked_value<unsigned>());

  // Without Alt the press is the control curve's.
  setModifierKeys(0);
  mouse(UI::MouseLeftDown, 200, 50, 0x01);
  mouse(UI::MouseLeftUp, 200, 50, 0);
  EXPECT_TRUE(curve->soloCalls.empty());
  // Makes point 0 primary again, whatever the plain click did to the selection; the Alt press
  // below depends on it.
  curve->setSelectedPoint(checked_value<unsigned>(0u), false);
  // Alt on the primary node acts as a double click on it.
  EXPECT_TRUE(altPress(50, 40));
  EXPECT_EQ(curve->nodeDoubleClicks, 1);
  EXPECT_TRUE(curve->soloCalls.empty());
  mouse(UI::MouseLeftUp, 50, 40, 0);
  // Without support the click is consumed and nothing starts.
  curve->altSolo = false;
  EXPECT_TRUE(altPress(200, 50));
  EXPECT_FALSE(curve->altSoloActive);
  EXPECT_TRUE(curve->soloCalls.empty());
  mouse(UI::MouseLeftUp, 200, 50, 0);

  curve->altSolo = true;
  EXPECT_TRUE(altPress(200, 50));
  EXPECT_TRUE(curve->altSoloActive);
  // The capture keeps moves and the release coming to the curve even when the pointer leaves it.
  EXPECT_EQ(frame->getCaptureWindow(), curve);
  ASSERT_EQ(curve->soloCalls.size(), 1u);
  EXPECT_TRUE(curve->soloCalls[0].active);
  EXPECT_FLOAT_EQ(curve->soloCalls[0].frequency.get(), float(freq.getFreqAtPixel(0, true, 200.0)));
  // The scale counts rows from the plot's top, so the plot offset is taken off the window row: 50
  // becomes 40.
  EXPECT_FLOAT_EQ(curve->soloCalls[0].gain.get(),
                  UI::curve_scales::magAtPixel(mag, 50 - curve->getPlotRect().top, true));
  EXPECT_TRUE(curve->altSoloFreqText->isVisible());
  EXPECT_TRUE(curve->altSoloGainText->isVisible());
  EXPECT_EQ(curve->altSoloFreqText->getText(), curve->formatFrequency(curve->soloCalls[0].frequency.get()));
  mouse(UI::MouseMove, 210, 60, 0x01);
  EXPECT_EQ(curve->soloCalls.size(), 2u);
  EXPECT_EQ(curve->altSoloPoint, UI::Point(210, 60));

  mouse(UI::MouseLeftUp, 210, 60, 0);
  EXPECT_FALSE(curve->altSoloActive);
  ASSERT_EQ(curve->soloCalls.size(), 3u);
  EXPECT_FALSE(curve->soloCalls[2].active);
  // A stop carries no frequency, so a receiver must look at the active flag before reading the
  // value.
  EXPECT_FALSE(curve->soloCalls[2].frequency.valid());
  EXPECT_FALSE(curve->altSoloFreqText->isVisible());
  EXPECT_FALSE(curve->altSoloGainText->isVisible());
  EXPECT_EQ(curve->altSoloPoint, UI::Point(0, 0));
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
  // The signal marks the start and end alone. The move, the double click on the node and the
  // unsupported press added nothing.
  EXPECT_EQ(signals, (std::vector<bool>{true, false}));
  c.disconnect();
}

TEST_F(FilterCurveMixins, AltSoloReadoutsFollowTheUsersDecimalSeparator) {
  struct Case {
    char separator;
    const char* gain;
  };
  // The separator is shared by the whole process, so the previous one is kept and put back for
  // later cases.
  const char previous = String::DecimalSeparator();
  for (const Case& c : {Case{'.', "-6.3 dB"}, Case{',', "-6,3 dB"}}) {
    String::SetDecimalSeparatorForTesting(c.separator);
    // Row 70 is row 60 of a 100-row plot over -30..30 dB: -6.3 dB.
    ASSERT_EQ(curve->getPlotRect().top, 10);
    altPress(150, 70);
    EXPECT_EQ(curve->altSoloGainText->getText().StdString(), c.gain);
    const String hz = curve->altSoloFreqText->getText();
    EXPECT_EQ(hz, curve->formatFrequency(curve->soloCalls.back().frequency.get()));
    // Frequencies are shown as whole hertz, so neither separator may appear, not even as a
    // thousands mark.
    EXPECT_EQ(hz.StdString().find_first_of(".,"), std::string::npos) << hz.StdString();
    mouse(UI::MouseLeftUp, 150, 70, 0);
  }
  String::SetDecimalSeparatorForTesting(previous);
  EXPECT_EQ(curve->formatFrequency(12345.4f), String("12345 Hz"));
  // Rounds to the nearest hertz and keeps the Hz unit at 1000 instead of switching to kHz.
  EXPECT_EQ(curve->formatFrequency(999.5f), String("1000 Hz"));
}

TEST_F(FilterCurveMixins, LayoutSizesTheScalesAndRebuildsOnlyOnANewSize) {
  // The margins are set before the bounds, so the layout that follows the resize takes them in.
  curve->topMargin = 10;
  curve->bottomMargin = 10;
  curve->setBounds(0, 0, 280, 150);
  EXPECT_EQ(freq.getLength(), 280);
  EXPECT_EQ(mag.getLength(), curve->getPlotHeight());
  EXPECT_EQ(curve->columnFrequencies.size(), std::size_t(curve->getPlotWidth()));
  const unsigned builds = curve->getTableBuildCount();
  curve->layout();
  // Moves the window without resizing it, which must not cost a rebuild.
  curve->setBounds(10, 5, 280, 150);
  EXPECT_EQ(curve->getTableBuildCount(), builds);
}

TEST_F(FilterCurveMixins, AltSoloReadoutsStayInside) {
  struct Case {
    int mouseX;
    const char* place;
  };
  for (const Case& t : {Case{2, "left"}, Case{150, "centred"}, Case{298, "right"}}) {
    SCOPED_TRACE(t.place);
    altPress(t.mouseX, 50);
    UI::Text* f = curve->altSoloFreqText;
    UI::Text* g = curve->altSoloGainText;
    const int w = f->getWidth();
    // Ensures that the edge cases really need clamping: with a width of at least 9, text centred
    // on x = 2 would start left of the window.
    ASSERT_GT(w, 8);
    const std::string place = t.place;
    if (place == "left") { EXPECT_EQ(f->getRect().left, 4); }
    if (place == "centred") { EXPECT_EQ(f->getRect().left, t.mouseX - w / 2); }
    if (place == "right") { EXPECT_EQ(f->getRect().left, curve->getWidth() - w - 2); }
    EXPECT_EQ(f->getRect().top, curve->getHeight() - 24);
    // Rectangles include their last row, so bottom + 1 equal to top means the gain text sits
    // directly on the frequency text.
    EXPECT_EQ(g->getRect().bottom + 1, f->getRect().top);
    mouse(UI::MouseLeftUp, t.mouseX, 50, 0);
  }
}

// Position of a Q on the wheel's 101 steps, highest Q at 0.
double wheelPosition(double q, value_range<float> range, double f0, double fs) {
  // k turns asinh(1/(2Q)) into a bandwidth in octaves for a digital filter, with sin(w)/w
  // accounting for the warping of the frequency axis.
  const double w = f0 * 2.0 * M_PI / fs, k = std::sin(w) * 2.0 / std::log(2.0) / w;
  const auto bw = [&](double x) { return k * std::asinh(1.0 / (2.0 * x)); };
  // Positions are linear in bandwidth, not in Q, and k cancels out of the ratio. For a range of
  // 0.1 to 10, Q 1 gives (0.481 - 0.050) / (2.312 - 0.050) * 100, about position 19.
  return (bw(q) - bw(range.max)) / (bw(range.min) - bw(range.max)) * 100.0;
}

TEST_F(FilterCurveMixins, TheWheelStepsTheAuditionBandwidth) {
  struct Case {
    int startPosition;
    int delta;
    int position;
  };
  // A delta of 120 is one position, rounded to the nearest with halves away from zero: 59 does
  // nothing, 60 moves by one. Results stop at the ends, so 99 plus five positions gives 100.
  const std::vector<Case> cases = {
      {50, 120, 51}, {50, -120, 49}, {50, 240, 52}, {50, 59, 50},  {50, 60, 51},   {50, -60, 49},
      {50, -59, 50}, {100, 120, 100}, {0, -120, 0}, {99, 600, 100}, {3, -1200, 0}, {0, 120, 1},
  };
  altPress(150, 50);
  ASSERT_TRUE(curve->altSoloActive);
  const double fs = 44100.0, f0 = curve->soloFrequency;
  const value_range<float> range = curve->qRange;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.startPosition) + " " + std::to_string(c.delta));
    // The Q at the start position, found by bisection on the wheel's scale.
    double lo = range.min, hi = range.max;
    for (int i = 0; i < 100; ++i) {
      // The geometric mean halves the range in ratio. Position falls as Q rises, so a position
      // above the target raises lo. For start 50, the first mid of 1 is at 19 and lowers hi; the
      // next, 0.316, is near 53 and raises lo.
      const double mid = std::sqrt(lo * hi);
      (wheelPosition(mid, range, f0, fs) > c.startPosition ? lo : hi) = mid;
    }
    curve->q = float(std::sqrt(lo * hi));
    EXPECT_TRUE(wheel(c.delta));
    EXPECT_NEAR(wheelPosition(curve->q, range, f0, fs), c.position, 1e-2);
    EXPECT_GE(curve->q, range.min);
    EXPECT_LE(curve->q, range.max);
  }
  mouse(UI::MouseLeftUp, 150, 50, 0);
  const std::size_t writes = curve->qWrites.size();
  // After the release the wheel is no longer consumed, so it is free for other uses.
  EXPECT_FALSE(wheel(120));
  EXPECT_EQ(curve->qWrites.size(), writes);
}

TEST_F(FilterCurveMixins, TheWheelLeavesQWithoutARateACentreOrABandwidth) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float rate, centre;
    value_range<float> range;
  };
  // reachable: some step gives a finite Q.
  struct Step {
    float start;
    int delta;
    bool writes;
  };
  // Each case breaks one input of the bandwidth formula. An infinite Q at both ends gives zero
  // bandwidth everywhere, so there is no span to step through; a Q of 0 gives an infinite one.
  const std::vector<Case> cases = {
      {"no rate", 0.0f, 1000.0f, {0.1f, 10.0f}},
      {"negative rate", -44100.0f, 1000.0f, {0.1f, 10.0f}},
      {"no centre", 44100.0f, 0.0f, {0.1f, 10.0f}},
      {"no bandwidth anywhere", 44100.0f, 1000.0f, {inf, inf}},
      {"no Q", 44100.0f, 1000.0f, {0.0f, 0.0f}},
  };
  altPress(150, 50);
  ASSERT_TRUE(curve->altSoloActive);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written straight to the field because setSampleRate refuses such rates and would keep the
    // old one.
    curve->sampleRate = c.rate;
    curve->soloFrequency = c.centre;
    curve->qRange = c.range;
    for (const float start : {1.0f, c.range.min, c.range.max}) {
      curve->q = start;
      curve->qWrites.clear();
      // The wheel is still consumed while the audition runs, even when no Q can be worked out.
      for (const int delta : {120, -120, 1200, -1200, 0}) EXPECT_TRUE(wheel(delta));
      EXPECT_TRUE(curve->qWrites.empty()) << curve->qWrites.front();
      EXPECT_EQ(curve->q, start);
    }
  }
  // A range up to an infinite Q: its top position has no bandwidth and
  // leaves Q alone; one position down gives a finite Q.
  curve->sampleRate = 44100.0f;
  curve->soloFrequency = 1000.0f;
  curve->qRange = value_range<float>(0.1f, inf);
  // An infinite Q is position 0, so steps of -120 and 0 stay there and write nothing, while 120
  // reaches position 1, a Q of about 21.6. Q 1 sits near position 21: ten positions down is still
  // finite, a hundred stops at 0 and writes nothing.
  for (const Step& s : {Step{inf, -120, false}, Step{inf, 0, false}, Step{inf, 120, true}, Step{1.0f, -1200, true}, Step{1.0f, -12000, false}}) {
    curve->q = s.start;
    curve->qWrites.clear();
    EXPECT_TRUE(wheel(s.delta));
    EXPECT_EQ(curve->qWrites.size(), s.writes ? 1u : 0u) << s.start << " " << s.delta;
    for (float written : curve->qWrites) EXPECT_TRUE(std::isfinite(written)) << written;
  }
  mouse(UI::MouseLeftUp, 150, 50, 0);
}

}  // namespace
