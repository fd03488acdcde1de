/*
 * Drives a SnapshotSpectrum through what its visibility depends on: the bool parameters of an
 * element, two shared capture flags and an optional display gate. The fixture owns the host,
 * meter, element and scales, and each test builds a view over them, changes one of those inputs
 * and reads the view's state back at once. Other tests call buildCurvePoints directly or check
 * colours and pointer signals. The drawing tests push a live result through the meter's delegate,
 * store snapshots and guides, and then look at rendered pixels.
 */
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "controller/ParamMemory.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/meters/SpectrumMeter.h"
#include "tests/support/TestElementHost.h"
#include "ui/core/UIClock.h"
#include "ui/views/analysis/SnapshotSpectrum.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using Controller::BoolParamMemory;
using DSP::Meter::SpectrumMeter::Spectrum;
using DSP::Meter::SpectrumMeter::SpectrumMeterResult;
using UI::SnapshotSpectrum;

// The element whose bool parameters switch the snapshots and guides.
class SnapshotSwitches : public DSP::ElementDispatcher {
 public:
  // Each parameter is tied to its own slot of values, whose initialisers have run before this body
  // starts. The registration is closed once the last of the four is in.
  explicit SnapshotSwitches(DSP::ElementHost* host)
      : ElementDispatcher(host, String("Snapshot Switches"), DSP::kChannelConfigStereo, 0, 0, 48000.0f, 1) {
    registerBoolParam(0, String("Snapshot 0 Enabled"), false, &values[0]);
    registerBoolParam(1, String("Snapshot 1 Enabled"), false, &values[1]);
    registerBoolParam(2, String("Snapshot Guide 0 Enabled"), false, &values[2]);
    registerBoolParam(3, String("Snapshot Guide 1 Enabled"), false, &values[3]);
    finishParamRegistration();
  }
  // Goes through the controller and not through values, because the tests expect the view to have
  // reacted by the time this returns.
  void set(const char* name, bool on) { GetBoolController(String(name))->set(on); }
  bool values[4] = {false, false, false, false};
};

class SnapshotSpectrumTest : public widget_test::WidgetFixture {
 protected:
  // Leaves a state in which nothing shows: four parameters off, two capture flags off and no gate.
  // The palette is in place before a test builds its view, since the colour tests expect the view
  // to start with palette colours.
  SnapshotSpectrumTest()
      : host(String("Snapshot"), 1024),
        meter(new Spectrum(&host, DSP::kChannelConfigStereo, 0, Spectrum::StreamName(), 48000.0f)),
        switches(&host),
        freq("Freq Scale", false),
        mag("Mag Scale") {
    canvas->setPalette(new UI::TavroPalette());
    freq.laneCount = 1;
    // The limits reach past the range at both ends, so data between 10 and 20 Hz or above 20 kHz
    // is valid on the scale and yet outside the visible part.
    freq.setLimits(value_range<float>(10.0f, 24000.0f));
    freq.setRange(value_range<float>(20.0f, 20000.0f), true);
    freq.setScaleType(UI::FreqScaleType::Log);
    mag.setRange(value_range<float>(-100.0f, 0.0f), true, false);
    // The view's constructor throws unless it gets two flags that are both non-null. The tests
    // keep these shared pointers, so setting flags[0] later changes what an existing view sees.
    flags = {std::make_shared<BoolParamMemory>(false), std::make_shared<BoolParamMemory>(false)};
  }

  // The caller owns the view, which borrows the fixture's meter, element and scales. As a local of
  // the test body it is destroyed before those members. Pixel expectations depend on the size
  // given here.
  std::unique_ptr<SnapshotSpectrum> makeView(int width = 100, int height = 50) {
    std::unique_ptr<SnapshotSpectrum> v(
        new SnapshotSpectrum(frame, root, "Target Spectrum", meter.get(), &switches, &freq, &mag, flags));
    v->setBounds(0, 0, width, height);
    return v;
  }

  // Fixes the order used in the expected vectors: snapshot 0, snapshot 1, guide 0, guide 1. It
  // reads the visibility tables, so no drawing is needed.
  static std::vector<bool> shown(const SnapshotSpectrum& v) {
    return {v.snapshotVisible[0], v.snapshotVisible[1], v.guideVisible[0], v.guideVisible[1]};
  }

  // Declaration order matters: the meter and the switches take the host's address while they are
  // constructed, so the host has to come first and is destroyed after them.
  TestSupport::TestElementHost host;
  std::unique_ptr<Spectrum> meter;
  SnapshotSwitches switches;
  UI::FreqScale freq;
  UI::MagScale mag;
  SnapshotSpectrum::CaptureFlags flags;
};

// Walks through the visibility rule one input at a time. A snapshot needs its enable, its capture
// flag off and an open gate, and snapshot 1 also needs both guides off. A guide needs its own
// enable and an open gate.
TEST_F(SnapshotSpectrumTest, VisibilityFollowsEnablesGuidesCaptureFlagsAndGate) {
  std::unique_ptr<SnapshotSpectrum> v = makeView();
  EXPECT_EQ((std::vector<bool>{false, false, false, false}), shown(*v));
  switches.set("Snapshot 0 Enabled", true);
  switches.set("Snapshot 1 Enabled", true);
  EXPECT_EQ((std::vector<bool>{true, true, false, false}), shown(*v)) << "no gate counts as open";

  // Both snapshots stay enabled from here on, so a change in the first two entries comes from the
  // guides, a flag or the gate.
  switches.set("Snapshot Guide 1 Enabled", true);
  EXPECT_EQ((std::vector<bool>{true, false, false, true}), shown(*v)) << "a guide hides snapshot 1 only";
  switches.set("Snapshot Guide 1 Enabled", false);
  switches.set("Snapshot Guide 0 Enabled", true);
  EXPECT_EQ((std::vector<bool>{true, false, true, false}), shown(*v));
  switches.set("Snapshot Guide 0 Enabled", false);

  flags[0]->set(true);
  EXPECT_EQ((std::vector<bool>{false, true, false, false}), shown(*v)) << "a capture hides its snapshot at once";
  flags[0]->set(false);

  // Snapshots 0 and 1 and guide 0 are enabled when the closed gate arrives, so the four false
  // values can only come from the gate. Opening it brings back snapshot 0 and guide 0 without
  // touching a switch, which shows that the view listens to the gate.
  auto gate = std::make_shared<BoolParamMemory>(false);
  switches.set("Snapshot Guide 0 Enabled", true);
  v->setDisplayGate(gate);
  EXPECT_EQ((std::vector<bool>{false, false, false, false}), shown(*v)) << "a closed gate hides everything";
  gate->set(true);
  EXPECT_EQ((std::vector<bool>{true, false, true, false}), shown(*v));
}

TEST_F(SnapshotSpectrumTest, SlotsBeyondTheTablesAndMissingCaptureFlagsAreRefused) {
  std::unique_ptr<SnapshotSpectrum> v = makeView();
  const std::vector<float> freqs{100.0f, 1000.0f, 10000.0f}, mags{-10.0f, -20.0f, -30.0f};
  // The tables have 8 snapshot slots and 2 guide slots, so 8 and 2 are the first indices past the
  // end. The sizes are checked as well, because a refused slot must not grow its table.
  v->setSnapshot(8, freqs, mags, 0xFF123456u);
  v->setSnapshot(1000, freqs, mags, 0xFF123456u);
  v->setGuide(2, freqs, mags);
  EXPECT_EQ(8u, v->snapshotMags.size());
  EXPECT_EQ(2u, v->guideMags.size());
  for (const auto& m : v->snapshotMags) EXPECT_TRUE(m.empty());
  for (const auto& m : v->guideMags) EXPECT_TRUE(m.empty());

  // Slot 5 is stored but never shows: it has no enable parameter.
  v->setSnapshot(5, freqs, mags, 0xFF123456u);
  EXPECT_EQ(mags, v->snapshotMags[5]);
  EXPECT_FALSE(v->snapshotVisible[5]);

  // Counted after v exists, so the view that is meant to stay belongs to the baseline.
  const size_t children = root->getChildren().size();
  // A meter of its own, with no view on it: it starts disabled and without subscribers, so a
  // change in either would have to come from a refused constructor.
  Spectrum untouched(&host, DSP::kChannelConfigStereo, 0, Spectrum::StreamName(), 48000.0f);
  // No flags, one flag, a null second flag and a null first flag. The last two have the right
  // count, so checking the size alone would let them through.
  const std::vector<SnapshotSpectrum::CaptureFlags> bad{
      {}, {flags[0]}, {flags[0], nullptr}, {nullptr, flags[1]}};
  for (const auto& given : bad) {
    EXPECT_THROW(SnapshotSpectrum(frame, root, "Refused", &untouched, &switches, &freq, &mag, given),
                 std::invalid_argument)
        << given.size() << " flags";
    EXPECT_EQ(children, root->getChildren().size()) << "nothing of a refused view is left";
    EXPECT_FALSE(untouched.isEnabled()) << "a refused view does not switch its meter's analysis on";
    EXPECT_EQ(0, untouched.GetSubscriberCount(0));
  }
}

TEST_F(SnapshotSpectrumTest, AnElementThatGoesFirstIsForgotten) {
  // Held apart from the fixture's switches so that it can be destroyed while the view is still
  // alive.
  std::unique_ptr<SnapshotSwitches> element(new SnapshotSwitches(&host));
  std::unique_ptr<SnapshotSpectrum> v(
      new SnapshotSpectrum(frame, root, "Target Spectrum", meter.get(), element.get(), &freq, &mag, flags));
  element->set("Snapshot 0 Enabled", true);
  EXPECT_TRUE(v->snapshotVisible[0]);
  element.reset();
  EXPECT_EQ(nullptr, v->snapshotElement);
  // Snapshot 0 was showing and its own capture flag is still off, so its going dark comes from the
  // lost element and not from this flag.
  flags[1]->set(true);  // recomputes the visibility without the element
  EXPECT_EQ((std::vector<bool>{false, false, false, false}), shown(*v));
}

TEST_F(SnapshotSpectrumTest, TheSlotsColourPropertyWinsOverTheColourGiven) {
  std::unique_ptr<SnapshotSpectrum> v = makeView();
  EXPECT_EQ(0xBFFFFFFFu, v->getProperty<unsigned int>(String("Snapshot 3 Color")).get())
      << "the palette's primary spectrum colour";
  // Written before setSnapshot, so the 0xFF123456 passed there must not replace the property's
  // 0xFF00FF00.
  v->setProperty<unsigned int>(String("Snapshot 3 Color"), 0xFF00FF00u);
  v->setSnapshot(3, {100.0f, 200.0f, 300.0f}, {-1.0f, -2.0f, -3.0f}, 0xFF123456u);
  EXPECT_EQ(0xFF00FF00u, v->snapshotColors[3]);
  EXPECT_EQ(0xFF950000u, v->snapshotColors[4]) << "other slots keep the built-in table";
  EXPECT_EQ((std::vector<uint32_t>{0xFF787878u, 0xFFFF6464u}), v->guideColors);
}

// The 120 by 60 size differs from makeView's default, so the matching width and height show that
// the child took them from its parent.
TEST_F(SnapshotSpectrumTest, TheSecondaryCurveIsAChildInTheSecondaryColourThatFollowsTheLayout) {
  std::unique_ptr<SnapshotSpectrum> v = makeView(120, 60);
  UI::SpectrumUI* second = v->getSecondarySpectrum();
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(v.get(), second->getParent());
  EXPECT_EQ(String("Secondary Spectrum Curve"), second->getName());
  EXPECT_EQ(UI::Window::LayoutCodeMadeNoGeometry, second->getDynamicLayout());
  EXPECT_EQ(120, second->getWidth());
  EXPECT_EQ(60, second->getHeight());
  EXPECT_EQ(0xBFFFFFFFu, v->linearColor);
  EXPECT_EQ(0xBFFFFFFFu, v->criticalPeakColor);
  EXPECT_EQ(0xFFAAAAAAu, second->linearColor);
  EXPECT_EQ(0xFFAAAAAAu, second->thirdOctaveFillColor);

  // New palette entries are followed by an explicit onPaletteChanged call. The checks then read
  // other colour members than above, which shows that one palette entry feeds several of the
  // view's colours.
  canvas->setPaletteColor("PrimarySpectrumColor", 0xFF010203u);
  canvas->setPaletteColor("SecondarySpectrumColor", 0xFF040506u);
  v->onPaletteChanged();
  EXPECT_EQ(0xFF010203u, v->thirdOctaveOutlineColor);
  EXPECT_EQ(0xFF040506u, second->criticalFillColor);
}

// The plain SpectrumUI reports a move on its mouse-moved signal and returns false. This view
// returns true and uses its own pointer signal instead.
TEST_F(SnapshotSpectrumTest, AMouseMoveIsHandledAndReportedOnThePointerSignalOnly) {
  std::unique_ptr<SnapshotSpectrum> v = makeView();
  EXPECT_TRUE(v->tracksMouseEnterLeave());
  int pointer = 0, base = 0;
  UI::Point at;
  unsigned seenFlags = 0;
  v->getPointerMovedSignal().connect([&](UI::Point p, unsigned f) {
    ++pointer;
    at = p;
    seenFlags = f;
  });
  // Connected so that the zero below means the signal did not fire, and not merely that nobody
  // listened.
  v->getMouseMovedSignal().connect([&](UI::Point, unsigned) { ++base; });
  EXPECT_TRUE(v->onMouseMove(UI::Point(7, 9), 0x10));
  EXPECT_EQ(1, pointer);
  EXPECT_EQ(0, base);
  EXPECT_EQ(7, at.x);
  EXPECT_EQ(9, at.y);
  EXPECT_EQ(0x10u, seenFlags);
}

TEST_F(SnapshotSpectrumTest, CurvePointsStartAndEndAtTheVisibleRangeAndKeepTheHighestOfAColumn) {
  // The lower edge moves to 150 Hz so that it falls between the first two test frequencies, 100
  // and 200 Hz.
  freq.setRange(value_range<float>(150.0f, 20000.0f), true);
  std::unique_ptr<SnapshotSpectrum> v = makeView(100, 50);
  std::vector<UI::Point> points;
  const auto x = [&](float hz) { return v->getPixelForFreq(hz, true).get(); };
  // Points inside the range are compared with the exact row cut to an integer, while the boundary
  // points are compared with getPixelForMag.
  const auto y = [&](float dB) { return int(v->getExactPixelForMag(dB, true)); };

  // The boundary value is interpolated linearly in Hz: 150 is half of the way from 100 to 200, so
  // -20 and -40 dB give -30. Interpolating along the logarithmic axis would give about -31.7.
  v->buildCurvePoints(points, {100.0f, 200.0f, 400.0f}, {-20.0f, -40.0f, -60.0f});
  ASSERT_EQ(3u, points.size());
  EXPECT_EQ(0, points[0].x) << "the boundary point at 150 Hz";
  EXPECT_EQ(v->getPixelForMag(-30.0f, true), points[0].y) << "halfway between the first two";
  EXPECT_EQ(x(200.0f), points[1].x);
  EXPECT_EQ(y(-40.0f), points[1].y);
  EXPECT_EQ(x(400.0f), points[2].x);
  EXPECT_EQ(y(-60.0f), points[2].y);

  // The upper edge works the same way: 20000 lies 19/29 of the way from 1000 to 30000 Hz, and -10
  // - 58 x 19/29 = -48 dB. The value at 40000 Hz gets no point.
  v->buildCurvePoints(points, {1000.0f, 30000.0f, 40000.0f}, {-10.0f, -68.0f, -90.0f});
  ASSERT_EQ(2u, points.size()) << "the curve ends at the top of the range";
  EXPECT_EQ(x(20000.0f), points[1].x);
  EXPECT_EQ(v->getPixelForMag(-48.0f, true), points[1].y);

  // 1000, 1001 and 1002 Hz share a column: one point at the highest; the
  // point after the run stays.
  v->buildCurvePoints(points, {1000.0f, 1001.0f, 1002.0f, 8000.0f}, {-50.0f, -10.0f, -30.0f, -70.0f});
  // The premise of the case: if the scale or the width changed so that these frequencies fell into
  // different columns, the point count below would mean nothing.
  ASSERT_EQ(x(1000.0f), x(1002.0f));
  ASSERT_EQ(2u, points.size());
  EXPECT_EQ(y(-10.0f), points[0].y);
  EXPECT_EQ(x(8000.0f), points[1].x);

  // A magnitude array shorter than its frequencies ends the walk.
  v->buildCurvePoints(points, {100.0f, 200.0f, 400.0f, 800.0f}, {-10.0f, -20.0f});
  EXPECT_EQ(2u, points.size());
  // points still holds two entries from the call before, so an empty result shows that the output
  // is cleared even when there are no frequencies.
  v->buildCurvePoints(points, {}, {-10.0f});
  EXPECT_TRUE(points.empty());
}

// Over a live spectrum of a 1024-point transform: snapshot 0 as a curve and
// guide 1 as a polyline.
class SnapshotSpectrumDrawing : public SnapshotSpectrumTest {
 protected:
  // A real transform of 1024 points has 1024 / 2 + 1 = 513 bins, counting both 0 Hz and the top
  // frequency.
  static constexpr unsigned kBins = 513;
  // Bins are 46.875 Hz apart, so bin 512 lands on 24000 Hz, half of the meter's 48 kHz rate.
  static float binHz(unsigned k) { return float(k) * 24000.0f / 512.0f; }

  // Sends one result the way the meter does, through its delegate's signal. The batch points at a
  // local, so the result is valid only during the call. The mid channel carries the signal and the
  // other three are silent.
  void deliverLive(float scale) {
    SpectrumMeterResult r;
    r.fftSize = 1024;
    r.bins = kBins;
    for (std::vector<float>* channel : {&r.mid, &r.side, &r.left, &r.right}) channel->assign(kBins, 0.0f);
    // A linear amplitude that falls with frequency: 0.3 at 0 Hz and half of that at 500 Hz, each
    // times scale.
    for (unsigned k = 0; k < kBins; ++k) r.mid[k] = scale * 0.3f / (1.0f + binHz(k) / 500.0f);
    r.source = meter->GetDelegate()->GetHolder();
    std::vector<SpectrumMeterResult*> batch{&r};
    meter->GetDelegate()->GetResultsSignal()(meter->GetDelegate()->GetHolder(), batch);
  }
  // A snapshot with a bump at 2 kHz, in dB, one value per bin.
  static void snapshotArrays(std::vector<float>& freqs, std::vector<float>& mags) {
    freqs.resize(kBins);
    mags.resize(kBins);
    for (unsigned k = 0; k < kBins; ++k) {
      freqs[k] = binHz(k);
      // A bell over octaves: -25 dB at the centre and about -53 dB one octave away, settling at
      // -70 dB. The added 1 Hz keeps the logarithm finite for bin 0.
      mags[k] = -70.0f + 45.0f * std::exp(-std::pow(std::log2((freqs[k] + 1.0f) / 2000.0f), 2.0f));
    }
  }

  // Time stands still unless a test moves it, so the pictures do not depend on how fast the test
  // runs.
  UI::ManualUIClock clock{1000};
};

TEST_F(SnapshotSpectrumDrawing, SnapshotCurveAndGuideOverTheLiveSpectrum) {
  std::unique_ptr<SnapshotSpectrum> v = makeView(96, 40);
  // Switched off before the result is delivered, so the picture is about the main curve, the
  // snapshot and the guide.
  v->getSecondarySpectrum()->setMetersEnabled(false);
  switches.set("Snapshot 0 Enabled", true);
  switches.set("Snapshot 1 Enabled", true);
  switches.set("Snapshot Guide 1 Enabled", true);
  v->setProperty<unsigned int>(String("Snapshot 0 Color"), 0xFFFFC040u);
  // Snapshot 1 is hidden by the guide, and its magenta appears nowhere else in the scene, so it
  // would stand out in the picture if it were drawn.
  v->setProperty<unsigned int>(String("Snapshot 1 Color"), 0xFFFF00FFu);
  deliverLive(1.0f);
  std::vector<float> freqs, mags;
  snapshotArrays(freqs, mags);
  v->setSnapshot(0, freqs, mags, 0);
  for (float& m : mags) m -= 20.0f;
  v->setSnapshot(1, freqs, mags, 0);  // hidden while a guide shows
  v->setGuide(1, {20.0f, 200.0f, 2000.0f, 20000.0f}, {-20.0f, -50.0f, -30.0f, -90.0f});
  EXPECT_TRUE(matchesGolden(render(v.get()), "snapshot_spectrum_curve_guide"));
}

TEST_F(SnapshotSpectrumDrawing, ASnapshotShowsBeforeAnyLiveResultAndFilledSnapshotsAreOpaque) {
  std::unique_ptr<SnapshotSpectrum> v = makeView(96, 40);
  v->getSecondarySpectrum()->setMetersEnabled(false);
  switches.set("Snapshot 0 Enabled", true);
  std::vector<float> freqs, mags;
  snapshotArrays(freqs, mags);
  // The alpha is only 0x20: blended over black it would give a red of about 0x20, well below the
  // 0x60 demanded further down.
  v->setProperty<unsigned int>(String("Snapshot 0 Color"), 0x20FF0000u);
  v->setSnapshot(0, freqs, mags, 0);
  EXPECT_EQ(kBins, v->valueCount) << "the snapshot lays out the view";
  const golden::Pixels curve = render(v.get(), 0xFF000000u);
  const int column = v->getPixelForFreq(2000.0f, true).get();
  unsigned reddest = 0;
  // Searches the whole column at the bump's centre, so the test does not depend on the exact row
  // of the curve.
  for (int y = 0; y < 40; ++y) reddest = std::max(reddest, unsigned(curve.at(column, y) >> 16 & 0xFF));
  EXPECT_GT(reddest, 0x60u) << "the curve takes the snapshot alpha, not the colour's own";

  v->setFillSnapshots(true);
  const golden::Pixels filled = render(v.get(), 0xFF000000u);
  // Row 38 is the last but one of 40, far below the curve, so colour there has to come from the
  // fill. Green and blue must be zero because pure red lies over black.
  EXPECT_NE(0xFF000000u, filled.at(column, 38)) << "the fill reaches the bottom";
  EXPECT_EQ(0u, filled.at(column, 38) & 0xFFFFu) << "in the snapshot's red";

  // Two magnitudes are never drawn; a short snapshot draws only what it holds.
  v->setSnapshot(0, {100.0f, 1000.0f}, {-10.0f, -10.0f}, 0);
  EXPECT_EQ(std::vector<uint32_t>(96 * 40, 0xFF000000u), render(v.get(), 0xFF000000u).argb);
  // The render itself is the check here: it has to finish with five values, without a comparison
  // of the picture.
  v->setSnapshot(0, {100.0f, 1000.0f, 5000.0f, 9000.0f, 10000.0f}, {-10.0f, -10.0f, -10.0f, -10.0f, -10.0f}, 0);
  render(v.get(), 0xFF000000u);
}

}  // namespace
