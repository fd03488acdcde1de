/*
 * Checks SpectrumUI's state behind the drawing: the map from bins to columns, the magnitudes it
 * copies, the curve points, the held peaks and the channels it claims on its meter. Most tests
 * build a view with the shared fixture, deliver a hand-made result and read the view's members.
 * Curve tests call renderSpectrum directly and examine the returned points. Peak tests step a
 * manual clock and draw, because the peaks move during a draw. Several tests destroy the view or
 * its meter early to check who lets go of whom.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "tests/support/FakeMeterDelegates.h"
#include "tests/support/RecordingDrawContext.h"
#include "ui/core/UIClock.h"
#include "ui/core/WindowFactory.h"
#include "ui/views/analysis/tests/SpectrumUITestSupport.h"

using namespace spectrum_test;
using UI::SpectrumUI;
using draw_test::RecordingDrawContext;

namespace {

// ---- Layout type --------------------------------------------------------------

class SpectrumLayoutType : public widget_test::WidgetFixture {};

// Creates the view by its type name, as a layout would, so the size, rate and ranges below are
// what a layout starts from before it sets anything itself.
TEST_F(SpectrumLayoutType, MakesAViewWithOwnScalesAndNoMeter) {
  UI::WindowFactory factory;
  UI::registerSimpleWindowTypes(factory);
  ASSERT_TRUE(factory.isRegistered("Spectrum"));
  // The pointer owns the window and v only looks at it. The window goes at the end of the test,
  // before the fixture's frame and root.
  std::unique_ptr<UI::Window> made(factory.create("Spectrum", frame, root, "From Layout"));
  SpectrumUI* v = dynamic_cast<SpectrumUI*>(made.get());
  ASSERT_NE(nullptr, v);
  EXPECT_EQ(200, v->getWidth());
  EXPECT_EQ(75, v->getHeight());
  EXPECT_EQ(44100.0f, v->sampleRate);
  EXPECT_EQ(nullptr, v->meter);
  ASSERT_NE(nullptr, v->ownFreqScale);
  ASSERT_NE(nullptr, v->ownMagScale);
  // The view works through freqScale whether it made the scale or was given one; here it has to
  // point at the view's own.
  EXPECT_EQ(v->ownFreqScale.get(), v->freqScale);
  EXPECT_EQ(String("Freq Scale"), v->freqScale->getName());
  EXPECT_EQ(UI::FreqScaleType::Log, v->freqScale->scaleType);
  EXPECT_EQ(20.0f, v->getFreqRange().min);
  EXPECT_EQ(20000.0f, v->getFreqRange().max);
  EXPECT_EQ(String("Mag Scale"), v->magScale->getName());
  EXPECT_EQ(-120.0f, v->getMagRange().min);
  EXPECT_EQ(0.0f, v->getMagRange().max);
  EXPECT_EQ(UI::Window::LayoutFactoryMade, v->getDynamicLayout());
  // The layout rebinds it through the key path of its meter name.
  EXPECT_NE(nullptr, v->findProperty("Spectral Data Result Delegate"));
}

// ---- Bin layout and results ----------------------------------------------------

class SpectrumView : public SpectrumFixture {};

TEST_F(SpectrumView, BinsOf4096At48kMapOntoTheVisibleRange) {
  makeView(makeMeter());
  SpectrumMeterResult r = flatResult(4096, 0.1f);
  deliver(r);
  // 4096 / 2 + 1 bins, which the values and the map both have to match.
  ASSERT_EQ(2049u, view->valueCount);
  ASSERT_EQ(2049u, view->magnitudes.size());
  ASSERT_EQ(2049u, view->binPixelMap.size());
  const int w = view->getWidth();
  // -1 marks a bin below the visible range.
  EXPECT_EQ(-1, view->binPixelMap[1]);  // 11.7 Hz
  EXPECT_GE(view->binPixelMap[2], 0);   // 23.4 Hz
  EXPECT_LE(view->binPixelMap[2], 3);
  // Bin i lies at i x 48000 / 4096 Hz; the first at or above 20 kHz is 1707
  // (20003.9 Hz), its neighbour below is 19992.2 Hz.
  const unsigned edge = 1707;
  // The first bin at or past the upper edge gets column W, where the curve can end. Later ones get
  // W + 21, which lies outside the W + 20 column counters.
  EXPECT_EQ(w, view->binPixelMap[edge]);
  EXPECT_LT(view->binPixelMap[edge - 1], w);
  EXPECT_EQ(w + 21, view->binPixelMap[edge + 1]);
  EXPECT_EQ(w + 21, view->binPixelMap[2048]);
  // Every bin inside the range is counted in its column, and only those.
  unsigned counted = 0;
  for (uint32_t c : view->pixelBinCount) counted += c;
  // Bins 2 to 1706 make 1705, which is 1707 - 2. The bin at column W is not counted, although a
  // counter for that column exists.
  EXPECT_EQ(edge - 2, counted);
  EXPECT_EQ(size_t(w + 20), view->pixelBinCount.size());
  EXPECT_EQ(view->binPixelMap, view->snapshotBinPixelMap);
  EXPECT_EQ(view->pixelBinCount, view->snapshotPixelBinCount);
  EXPECT_EQ(size_t(w + 20), view->peakHoldY.size());
  // Rows grow downwards, so twice the height lies below the view, and a peak inside the view
  // stands higher than this start value.
  EXPECT_EQ(2 * view->getHeight(), view->peakHoldY[0]);
}

// A rate outside 1 Hz to 768 kHz is refused: the bins keep the columns of
// the last rate.
TEST_F(SpectrumView, RatesThatAreNoAudioRateKeepTheBinLayout) {
  makeView(makeMeter());
  SpectrumMeterResult r = flatResult(4096, 0.1f);
  deliver(r);
  const std::vector<int32_t> columns = view->binPixelMap;
  for (float rate : {0.0f, -48000.0f, 0.5f, 768001.0f, 1e9f, 3e38f, std::numeric_limits<float>::quiet_NaN(),
                     std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(rate);
    view->setSampleRate(rate);
    EXPECT_EQ(columns, view->binPixelMap);
    // A new result must not bring the refused rate in by the back door: the layout has to stay the
    // same after the delivery too.
    deliver(r);
    EXPECT_EQ(columns, view->binPixelMap);
  }
  // Shows that the columns can change at all, and that a valid rate takes effect without waiting
  // for a result.
  view->setSampleRate(96000.0f);
  EXPECT_NE(columns, view->binPixelMap);
}

TEST_F(SpectrumView, BandTypesMapTheirEdges) {
  struct Case {
    unsigned type;
    // Edges and not bands: a type with 26 edges has 25 bands between them.
    size_t edges;
  } cases[] = {{1, 32}, {2, 26}, {3, 11}};
  makeView(makeMeter());
  for (const Case& c : cases) {
    setEnum("Spectrum Type", c.type);
    SpectrumMeterResult r = flatResult(4096, 0.1f);
    // The result's bin count has to agree with the type set just before, since for these types it
    // gives the number of edges.
    r.bins = unsigned(c.edges);
    deliver(r);
    ASSERT_EQ(c.edges, view->binPixelMap.size()) << c.type;
    EXPECT_EQ(0, view->binPixelMap.front()) << c.type;  // 20 Hz
    EXPECT_TRUE(std::is_sorted(view->binPixelMap.begin(), view->binPixelMap.end())) << c.type;
  }
}

// Recomputes the loudest bin per column from the map and compares it with the points the view
// produced.
TEST_F(SpectrumView, CurveHasBoundedPointsEachDenseColumnAtItsLoudestBin) {
  // Of the three sizes, 512 has the fewest bins per column and 8192 the most, so sparse and dense
  // columns both occur.
  for (unsigned fft : {512u, 4096u, 8192u}) {
    makeView(makeMeter());
    uint32_t seed = 12345;
    SpectrumMeterResult r = makeResult(fft, [&seed](unsigned, unsigned) {
      // A generator with a fixed start value, wrapping at 32 bits, gives the same noise in each
      // run.
      seed = seed * 1664525u + 1013904223u;
      // The upper 24 bits become a fraction from 0 up to but not including 1, so the levels run
      // from -100 to just under -10 dB.
      return dbToAmp(-100.0f + 90.0f * float(seed >> 8) / float(1u << 24));
    });
    deliver(r);
    RecordingDrawContext dc;
    std::vector<float> xs, ys;
    uint32_t n = 0;
    view->renderSpectrum(dc, 0, view->magnitudes, view->valueCount, false, false, xs, ys, n, SpectrumUI::OptionalColor(),
                         SpectrumUI::OptionalColor(), true, false);
    const int w = view->getWidth();
    ASSERT_GT(n, 2u) << fft;
    // Two points for each of W + 2 columns is what the point arrays are sized for. Beyond that,
    // points would be dropped and counted in curvePointsDropped.
    EXPECT_LE(n, uint32_t(2 * (w + 2))) << fft;
    EXPECT_EQ(0u, view->curvePointsDropped) << fft;
    EXPECT_EQ(size_t(2 * (w + 2)), xs.size());
    // The loudest bin of every column, found from the map alone.
    std::vector<float> loudest(size_t(w), -1.0f);
    std::vector<int> binsIn(size_t(w), 0);
    for (size_t i = 0; i < view->binPixelMap.size(); ++i) {
      const int c = view->binPixelMap[i];
      // Leaves out the marks for bins outside the range: -1 below it, W and W + 21 above it.
      if (c < 0 || c >= w) continue;
      ++binsIn[size_t(c)];
      loudest[size_t(c)] = std::max(loudest[size_t(c)], r.mid[i]);
    }
    unsigned denseChecked = 0;
    // The first and the last point are skipped because they belong to the edges of the curve and
    // not to a column's loudest bin.
    for (uint32_t k = 1; k + 1 < n; ++k) {
      const int c = int(xs[k] - 0.5f);
      // Points sit at column centres, so x - 0.5 is the column. Points between centres and columns
      // with fewer than two bins are passed over.
      if (c < 0 || c >= w || binsIn[size_t(c)] < 2 || xs[k] - 0.5f != float(c)) continue;
      const float expected = view->getExactPixelForMag(20.0f * std::log10(loudest[size_t(c)]), false) + 0.5f;
      EXPECT_NEAR(expected, ys[k], 1e-3) << "fft " << fft << " column " << c;
      ++denseChecked;
    }
    // Guards against a loop that skipped all points. The 512-point case is exempt because it has
    // too few bins for many dense columns.
    if (fft >= 4096) {
      EXPECT_GT(denseChecked, 50u) << fft;
    }
    // The end point repeats the last row past the right edge.
    EXPECT_EQ(float(w + 1) + 0.5f, xs[n - 1]);
    EXPECT_EQ(ys[n - 2], ys[n - 1]);
    // Each pass builds a view of its own, so this one goes before the next is made.
    delete view;
    view = nullptr;
  }
}

TEST_F(SpectrumView, AScaleLongerThanTheViewEndsTheCurveAtTheRightEdge) {
  // A caller's scale longer than the view: the bins from about 470 Hz up
  // land in columns right of the view, which no column count covers. The
  // curve ends there instead of taking each of them as a point.
  UI::FreqScale freq(String("Shared"), false);
  freq.laneCount = 1;
  freq.setLimits(value_range<float>(20.0f, 20000.0f));
  freq.setRange(value_range<float>(20.0f, 20000.0f), true);
  freq.setScaleType(UI::FreqScaleType::Log);
  view = new SpectrumUI(frame, root, "Spectrum", 48000.0f, nullptr, &freq, nullptr);
  view->setBounds(0, 0, 10, 20);
  // Set after the bounds, so the scale is 37 long whatever the view's size was.
  freq.setLength(37);
  view->setExternalSource(true);
  // 512 points at 48 kHz give 257 bins, 93.75 Hz apart, so bin 5 is at 468.75 Hz.
  view->setExternalSpectrum(512, std::vector<float>(257, -30.0f), 257, 0, true, true);
  const int w = view->getWidth();
  // Bin 5 skips column W; it and dozens of bins after it fall into columns
  // W + 1 to W + 19.
  ASSERT_LT(view->binPixelMap[4], w);
  ASSERT_GT(view->binPixelMap[5], w);
  ASSERT_LT(view->binPixelMap[40], w + 20);
  RecordingDrawContext dc;
  std::vector<float> xs, ys;
  uint32_t n = 0;
  view->renderSpectrum(dc, 0, view->magnitudes, view->valueCount, true, false, xs, ys, n, SpectrumUI::OptionalColor(),
                       SpectrumUI::OptionalColor(), false, true);
  EXPECT_EQ(0u, view->curvePointsDropped);
  ASSERT_GE(n, 2u);
  EXPECT_LE(n, uint32_t(2 * (w + 2)));
  // Everything before the end point stays at or left of column W's centre. The end point alone
  // lies one column further.
  for (uint32_t k = 0; k + 1 < n; ++k) EXPECT_LE(xs[k], float(w) + 0.5f) << k;
  EXPECT_EQ(float(w + 1) + 0.5f, xs[n - 1]);
  // The view holds a pointer to the local scale, so it has to go before the scale leaves scope.
  delete view;
  view = nullptr;
}

TEST_F(SpectrumView, FirstInRangeBinZeroStartsTheCurveAtItsOwnPoint) {
  // A linear axis from 0 Hz: bin 0 is inside the range and has no bin
  // before it.
  UI::FreqScale freq(String("Linear"), false);
  freq.laneCount = 1;
  freq.setLimits(value_range<float>(0.0f, 24000.0f));
  freq.setRange(value_range<float>(0.0f, 24000.0f), true);
  freq.setScaleType(UI::FreqScaleType::Linear);
  view = new SpectrumUI(frame, root, "Spectrum", 48000.0f, nullptr, &freq, nullptr);
  view->setBounds(0, 0, 200, 75);
  view->setExternalSource(true);
  std::vector<float> values(129);
  // Neighbouring values differ, so the first point's height shows that it was taken from bin 0 and
  // not from bin 1.
  for (size_t i = 0; i < values.size(); ++i) values[i] = -10.0f - float(i % 7);
  view->setExternalSpectrum(256, values, 129, 0, true, true);
  ASSERT_EQ(0, view->binPixelMap[0]);
  RecordingDrawContext dc;
  std::vector<float> xs, ys;
  uint32_t n = 0;
  view->renderSpectrum(dc, 0, view->magnitudes, view->valueCount, true, false, xs, ys, n, SpectrumUI::OptionalColor(),
                       SpectrumUI::OptionalColor(), true, false);
  ASSERT_GE(n, 3u);
  // The start point sits at the exact position of 0 Hz, and the next one at the centre of column
  // 0. With a bin below the range, the curve would have had a neighbour to start from.
  EXPECT_NEAR(float(view->getExactPixelForFreq(0.0f).get()) + 0.5f, xs[0], 1e-4);
  EXPECT_NEAR(view->getExactPixelForMag(values[0], false) + 0.5f, ys[0], 1e-4);
  EXPECT_EQ(0.5f, xs[1]);
  // As with any scale the test owns, the view is deleted while the scale still exists.
  delete view;
  view = nullptr;
}

// A pass given more values than an array holds ends the walk at the shorter
// array: the magnitudes (a snapshot's own, or a caller's) or the snapshot
// copy of the bin map, which follows the live layout and not the snapshot.
TEST_F(SpectrumView, EveryPassEndsItsWalkAtTheShortestArray) {
  makeView(makeMeter());
  SpectrumMeterResult r = flatResult(1024, 0.1f);
  deliver(r);
  ASSERT_EQ(513u, view->valueCount);
  // Twelve values, so the last usable bin is 11. The loop below makes sure that each of these bins
  // has a column to itself, which makes the number of points equal to the number of bins walked.
  const unsigned held = 12;  // bins 1 .. 11 lie in columns of one bin each
  for (unsigned k = 1; k < held; ++k) ASSERT_EQ(1u, view->pixelBinCount[size_t(view->binPixelMap[k])]) << k;
  const float lastX = float(view->binPixelMap[held - 1]) + 0.5f;
  const struct {
    const char* what;
    bool snapshot;
    // In each case one array is cut to 12 entries while the count passed in stays 513, so the walk
    // has to stop at the short array and not at the count.
    size_t values, snapshotMap;
  } cases[] = {
      {"snapshot magnitudes shorter than the count", true, held, 513},
      {"snapshot bin map shorter than the count", true, 513, held},
      {"live magnitudes shorter than the count", false, held, 513},
  };
  const std::vector<int32_t> fullMap = view->snapshotBinPixelMap;
  for (const auto& c : cases) {
    // Rebuilt from the full copy each time, or the shortening of the second case would carry over
    // into the third.
    view->snapshotBinPixelMap.assign(fullMap.begin(), fullMap.begin() + long(c.snapshotMap));
    const std::vector<float> values(c.values, -30.0f);
    RecordingDrawContext dc;
    std::vector<float> xs, ys;
    uint32_t n = 0;
    view->renderSpectrum(dc, 0, values, 513, true, c.snapshot, xs, ys, n, SpectrumUI::OptionalColor(0xFF00FF00u),
                         SpectrumUI::OptionalColor(), true, false);
    // The start point, one point for each of bins 1 .. 11, the end point.
    ASSERT_EQ(held + 1, n) << c.what;
    EXPECT_EQ(lastX, xs[n - 2]) << c.what;
    // An early stop still closes the curve: the end point lies past the right edge as it does for
    // a full array.
    EXPECT_EQ(float(view->getWidth() + 1) + 0.5f, xs[n - 1]) << c.what;
  }
}

TEST_F(SpectrumView, AllBinsBelowTheRangeDrawNothingAndLeaveTheOutputs) {
  // A rate of 30 Hz is allowed, and its top bin is at 15 Hz. The range starts at 20 Hz, so the map
  // holds -1 throughout.
  makeView(nullptr, 30.0f);  // bins from 0 to 15 Hz, below the 20 Hz edge
  view->setExternalSource(true);
  view->setExternalSpectrum(64, std::vector<float>(33, -10.0f), 33, 0, true, true);
  ASSERT_EQ(-1, view->binPixelMap.back());
  RecordingDrawContext dc;
  // Marker values in the outputs: finding 7 and 42 again shows that the call returned before it
  // resized or reset anything.
  std::vector<float> xs{7.0f}, ys{9.0f};
  uint32_t n = 42;
  view->renderSpectrum(dc, 0, view->magnitudes, view->valueCount, true, false, xs, ys, n, SpectrumUI::OptionalColor(),
                       SpectrumUI::OptionalColor(), false, true);
  EXPECT_EQ(42u, n);
  EXPECT_EQ(std::vector<float>{7.0f}, xs);
  EXPECT_TRUE(dc.lines.empty());
}

TEST_F(SpectrumView, StereoMaximumFollowsTheFftSize) {
  makeView(makeMeter());
  setEnum("Spectrum Display Mode", SpectrumUI::DisplayStereoMaximum);
  view->onDisplayModeChanged();
  // A larger transform than the meter makes: every array follows it.
  SpectrumMeterResult r = makeResult(16384, [](unsigned ch, unsigned i) { return ch == 3 ? 0.5f : float(i) * 1e-4f; });
  deliver(r);
  ASSERT_EQ(8193u, view->magnitudes.size());
  // The maximum array may be longer than needed, so only a lower bound is checked here.
  ASSERT_GE(view->maxMagnitudes.size(), 8193u);
  EXPECT_EQ(r.left[8192], view->magnitudes[8192]);
  EXPECT_EQ(std::max(r.left[8192], 0.5f), view->maxMagnitudes[8192]);
  EXPECT_EQ(0.5f, view->maxMagnitudes[10]);
  EXPECT_EQ(r.right, view->secondMagnitudes);
}

TEST_F(SpectrumView, ShortResultArraysAreReadOnlyAsFarAsTheyGo) {
  makeView(makeMeter());
  SpectrumMeterResult r = flatResult(4096, 0.25f);
  // The result still announces 2049 bins while the array holds 100, so the view has to check the
  // array's own size. The rest reads as silence.
  r.mid.resize(100);
  deliver(r);
  ASSERT_EQ(2049u, view->magnitudes.size());
  EXPECT_EQ(0.25f, view->magnitudes[99]);
  EXPECT_EQ(0.0f, view->magnitudes[100]);
}

TEST_F(SpectrumView, ExternalSpectrumCopiesAtMostWhatItIsGiven) {
  makeView(nullptr);
  SpectrumMeterResult r = flatResult(1024, 0.5f);
  view->setExternalSource(true);
  std::vector<float> given(100, -6.0f);
  // Asks for 2049 values but gives 100. The remainder is filled with -400 dB, the decibel form of
  // the linear floor 1e-20.
  view->setExternalSpectrum(4096, given, 2049, 0, true, true);
  ASSERT_EQ(2049u, view->magnitudes.size());
  EXPECT_EQ(-6.0f, view->magnitudes[99]);
  EXPECT_EQ(-400.0f, view->magnitudes[100]);
  EXPECT_TRUE(view->valuesInDb);
  EXPECT_EQ(2049u, view->valueCount);
}

TEST_F(SpectrumView, ExternalSourceIgnoresMeterResultsAndFloorsWhenLeft) {
  makeView(makeMeter());
  SpectrumMeterResult first = flatResult(1024, 0.5f);
  deliver(first);
  view->setExternalSource(true);
  // Switching the source puts the values on the floor at once, so the last meter result does not
  // linger under the new source.
  EXPECT_EQ(1e-20f, view->magnitudes[3]);
  SpectrumMeterResult second = flatResult(1024, 0.9f);
  deliver(second);
  EXPECT_EQ(1e-20f, view->magnitudes[3]);
  std::vector<float> given(513, 0.3f);
  // The last argument is false here, so 0.3 is a linear amplitude and is stored unchanged.
  view->setExternalSpectrum(1024, given, 513, 0, true, false);
  EXPECT_EQ(0.3f, view->magnitudes[3]);
  view->setExternalSource(false);
  // Leaving the external source floors the values as well, and the next meter result is accepted
  // again.
  EXPECT_EQ(1e-20f, view->magnitudes[3]);
  deliver(second);
  EXPECT_EQ(0.9f, view->magnitudes[3]);
}

// ---- Peak hold ------------------------------------------------------------------

class SpectrumPeakHold : public SpectrumFixture {
 protected:
  // Draws one frame of a flat spectrum at level dB, the clock stepMs on.
  void frameAt(float dB, uint32_t stepMs) {
    // The step comes first, so the time between two calls is what the following draw sees as
    // elapsed.
    clock.advance(stepMs);
    SpectrumMeterResult r = flatResult(512, dbToAmp(dB));
    deliver(r);
    RecordingDrawContext dc;
    // Delivering alone does not move the peaks; the draw takes in the new level and ages the old
    // one.
    view->draw(dc);
  }
  // The column of one particular bin, read from the map at the time of the call, so a result has
  // to have been delivered before.
  int column() const { return view->binPixelMap[40]; }  // a sparse column
  UI::ManualUIClock clock{5000};
};

TEST_F(SpectrumPeakHold, FallsOnePixelPerFrameOnceOlderThanTheHoldTime) {
  makeView(makeMeter());
  setEnum("Spectrum Peak Hold Time", 0);  // "5"
  frameAt(-20.0f, 1);
  frameAt(-20.0f, 1);  // the first frame set the hold time and dropped the peaks
  const int c = column();
  ASSERT_EQ(1u, view->pixelBinCount[size_t(c)]);
  const int32_t peak = view->peakHoldY[size_t(c)];
  // The held row is the exact row cut to an integer, not rounded.
  EXPECT_EQ(int32_t(view->getExactPixelForMag(-20.0f, false)), peak);
  std::vector<int32_t> held;
  for (int k = 0; k < 5; ++k) {
    // 80 dB below the peak, so the new level cannot renew it and what remains is the ageing.
    frameAt(-100.0f, 3);
    held.push_back(view->peakHoldY[size_t(c)]);
  }
  // Ages 3 and 6 ms: the peak holds; older than 5 ms it falls by one row per
  // frame, whatever the time between frames.
  EXPECT_EQ((std::vector<int32_t>{peak, peak, peak + 1, peak + 2, peak + 3}), held);
}

TEST_F(SpectrumPeakHold, InfiniteNeverFalls) {
  makeView(makeMeter());
  setEnum("Spectrum Peak Hold Time", 5);  // "Infinite"
  frameAt(-20.0f, 1);
  frameAt(-20.0f, 1);
  const int c = column();
  const int32_t peak = view->peakHoldY[size_t(c)];
  // 200 seconds in all, far beyond the finite time used in the test above.
  for (int k = 0; k < 20; ++k) frameAt(-100.0f, 10000);
  EXPECT_EQ(peak, view->peakHoldY[size_t(c)]);
  // Infinite is stored as 0 ms, so a hold time of 0 must not be read as already expired.
  EXPECT_EQ(0u, view->peakHoldTimeMs);
}

TEST_F(SpectrumPeakHold, ClockGoingBackCountsAsNoTime) {
  makeView(makeMeter());
  frameAt(-20.0f, 1);
  EXPECT_EQ(clock.now(), view->lastDrawTimeMs);
  // The clock jumps from 5001 back to 100. Unsigned subtraction would wrap to more than four
  // thousand million milliseconds and age the peaks out at once. The call returns 0 and takes 100
  // as its new base, so 7 ms later it reports 7.
  clock.set(100);
  EXPECT_EQ(0u, view->takeElapsedMs());
  clock.advance(7);
  EXPECT_EQ(7u, view->takeElapsedMs());
}

// ---- Idle freeze ------------------------------------------------------------------

class SpectrumIdle : public SpectrumFixture {
 protected:
  // These tests need a frame that can say whether audio is being processed, so they bring their
  // own frame and root window.
  SpectrumIdle() {
    idleFrame = new ProcessingFrame(canvas.get());
    idleRoot = new UI::Window(idleFrame, nullptr, "Idle Root");
    idleRoot->setBounds(0, 0, 400, 300);
  }
  // Children go before their parents: the view, then the root, then the frame. Clearing view keeps
  // it from being deleted a second time.
  ~SpectrumIdle() override {
    delete view;
    view = nullptr;
    delete idleRoot;
    delete idleFrame;
  }
  void deliverLevel(float level) {
    SpectrumMeterResult r = flatResult(512, level);
    deliver(r);
  }
  ProcessingFrame* idleFrame;
  UI::Window* idleRoot;
};

TEST_F(SpectrumIdle, TheThirdIdleResultChangesNothing) {
  makeMeter();
  view = new SpectrumUI(idleFrame, idleRoot, "Spectrum", 48000.0f, meter.get(), nullptr, nullptr);
  // The frame now answers that nothing is being processed.
  idleFrame->answer = checked_value<bool>(false);
  deliverLevel(0.1f);
  deliverLevel(0.2f);
  EXPECT_EQ(0.2f, view->magnitudes[5]);
  // Two idle results are still taken in, and the counter stays at two while later ones are
  // ignored.
  EXPECT_EQ(2u, view->idleResults);
  deliverLevel(0.3f);
  EXPECT_EQ(0.2f, view->magnitudes[5]);
  // One result with processing on is enough to thaw the display, and it clears the counter for the
  // next idle stretch.
  idleFrame->answer = checked_value<bool>(true);
  deliverLevel(0.4f);
  EXPECT_EQ(0.4f, view->magnitudes[5]);
  EXPECT_EQ(0u, view->idleResults);
}

TEST_F(SpectrumIdle, NoAnswerOrNoInterfaceNeverFreezes) {
  makeMeter();
  // The answer is left unset. An unknown state must count as processing, or the view would freeze
  // after two results.
  view = new SpectrumUI(idleFrame, idleRoot, "Spectrum", 48000.0f, meter.get(), nullptr, nullptr);
  for (float level : {0.1f, 0.2f, 0.3f, 0.4f}) {
    deliverLevel(level);
    EXPECT_EQ(level, view->magnitudes[5]);
  }
  delete view;
  view = nullptr;
  // The second half of the case: a frame without the processing interface, on the same meter.
  makeView(meter.get());  // the plain frame has no processing state
  for (float level : {0.1f, 0.2f, 0.3f, 0.4f}) {
    deliverLevel(level);
    EXPECT_EQ(level, view->magnitudes[5]);
  }
}

// ---- Channel subscriptions ----------------------------------------------------------

class SpectrumChannels : public SpectrumFixture {
 protected:
  // One subscriber count per channel, 0 to 3, so an expected vector shows both where the claims
  // are and that none is left behind.
  std::vector<int> counts() const {
    std::vector<int> c;
    for (unsigned a = 0; a < 4; ++a) c.push_back(meter->GetSubscriberCount(a));
    return c;
  }
};

TEST_F(SpectrumChannels, SelectionMovesOneSubscriber) {
  makeView(makeMeter());
  EXPECT_EQ((std::vector<int>{1, 0, 0, 0}), counts());
  // Choosing the channel already held must neither add a claim nor drop the one there is.
  view->setChannel(0);
  EXPECT_EQ((std::vector<int>{1, 0, 0, 0}), counts());
  view->setChannel(2);
  EXPECT_EQ((std::vector<int>{0, 0, 1, 0}), counts());
  EXPECT_EQ(2u, view->channel);
}

TEST_F(SpectrumChannels, StereoModesHoldOneExtraChannel) {
  makeView(makeMeter());
  struct Step {
    unsigned mode;
    std::vector<int> counts;
    uint32_t channel;
  } steps[] = {
      {SpectrumUI::DisplayStereoMaximum, {0, 0, 1, 1}, 2},
      {SpectrumUI::DisplayStereoMaximum, {0, 0, 1, 1}, 2},  // again: no second claim
      {SpectrumUI::DisplayHybridStereoWidth, {1, 1, 0, 0}, 0},
      {1, {1, 0, 0, 0}, 0},
      {SpectrumUI::DisplayHybridStereoWidth, {1, 1, 0, 0}, 0},
      {4, {1, 0, 0, 0}, 0},
  };
  for (const Step& s : steps) {
    setEnum("Spectrum Display Mode", s.mode);
    // The parameter alone does not settle the claims in this test; the call makes the view compare
    // the new mode with what it holds.
    view->onDisplayModeChanged();
    EXPECT_EQ(s.counts, counts()) << "mode " << s.mode;
    EXPECT_EQ(s.channel, view->channel) << "mode " << s.mode;
  }
}

TEST_F(SpectrumChannels, DestructionGivesTheClaimsBack) {
  makeView(makeMeter());
  setEnum("Spectrum Display Mode", SpectrumUI::DisplayStereoMaximum);
  view->onDisplayModeChanged();
  ASSERT_EQ((std::vector<int>{0, 0, 1, 1}), counts());
  delete view;
  view = nullptr;
  // Both claims go back, the extra one of the stereo mode as well as that of the main channel.
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), counts());
}

TEST_F(SpectrumChannels, AMeterDestroyedFirstIsNeverTouched) {
  makeView(makeMeter());
  setEnum("Spectrum Display Mode", SpectrumUI::DisplayHybridStereoWidth);
  view->onDisplayModeChanged();
  // Hybrid width holds two claims at this point, so two of them have to learn that the meter is
  // gone.
  meter.reset();
  EXPECT_EQ(nullptr, view->meter);
  // From here on each call is one that would normally reach the meter, and it has to work with a
  // null pointer instead.
  view->setChannel(3);
  view->onDisplayModeChanged();
  view->resetSpectrum();
  view->setSpectrumFill(true);
  view->hide();
  view->show();
  RecordingDrawContext dc;
  view->draw(dc);
  // The choice is remembered without a meter to claim it on.
  EXPECT_EQ(3u, view->channel);
  delete view;  // the tokens forgot the meter too
  view = nullptr;
}

TEST_F(SpectrumChannels, ShowingEnablesTheAnalysis) {
  makeMeter();
  // The baseline: a meter without a view does no analysis, so the change below comes from making
  // one.
  EXPECT_FALSE(meter->isEnabled());
  makeView(meter.get());
  EXPECT_TRUE(meter->isEnabled());
}

TEST_F(SpectrumChannels, RebindingTakesTheDelegatesRate) {
  // Starts without a meter and at another rate, so the 96000 read later can only come from the
  // delegate.
  makeView(nullptr, 44100.0f);
  TestSupport::FakeMeterDelegate<SpectrumMeterResult> other("Other Stream", 96000.0f);
  view->setDelegate(other.get(), checked_value<String>(String("Spectral Data")));
  EXPECT_EQ(96000.0f, view->sampleRate);
  EXPECT_TRUE(view->isChannelSelected());
  SpectrumMeterResult r = flatResult(512, 0.7f);
  // The result arrives through the new delegate, which shows that the view also listens to it and
  // has not merely taken its rate.
  other.deliver(std::vector<SpectrumMeterResult*>{&r});
  EXPECT_EQ(0.7f, view->magnitudes[3]);
}

// ---- Operations and properties ------------------------------------------------------

TEST_F(SpectrumView, ResetAndClear) {
  makeView(makeMeter());
  SpectrumMeterResult r = flatResult(512, 0.5f);
  deliver(r);
  // Plants an age that the reset has to clear; a fresh array could hold 0 anyway.
  view->peakHoldAgeMs[3] = 77;
  view->resetPeakHold();
  // A reset puts the peaks on the bottom edge, at the height itself, while a new bin layout starts
  // them at twice the height.
  EXPECT_EQ(view->getHeight(), view->peakHoldY[3]);
  EXPECT_EQ(0u, view->peakHoldAgeMs[3]);
  view->clearSpectrum();
  EXPECT_EQ(0.0f, *std::max_element(view->magnitudes.begin(), view->magnitudes.end()));
}

TEST_F(SpectrumView, SetSpectrumFillWritesTheMeterInOneGesture) {
  makeView(makeMeter());
  view->setSpectrumFill(true);
  // Read back from the meter's controller and not from the view, since the meter owns this
  // setting.
  EXPECT_TRUE(meter->GetControllerSet()->getBoolController("Spectrum Fill")->get());
  view->setSpectrumFill(false);
  EXPECT_FALSE(meter->GetControllerSet()->getBoolController("Spectrum Fill")->get());
}

TEST_F(SpectrumView, PropertySettersFallBackAndClamp) {
  makeView(nullptr);
  // Out-of-range factors are accepted and clamped: 1.5 becomes 1 and -2 becomes 0, and setProperty
  // still returns true.
  EXPECT_TRUE(view->setProperty<float>("True Fill Alpha Multiplier [0.0, 1.0]", 1.5f));
  EXPECT_EQ(1.0f, view->trueFillAlphaMultiplier);
  EXPECT_TRUE(view->setProperty<float>("Fill Alpha Multiplier [0.0, 1.0]", -2.0f));
  EXPECT_EQ(0.0f, view->fillAlphaMultiplier);
  EXPECT_TRUE(view->setProperty<unsigned int>("Active Alpha", 90u));
  EXPECT_EQ(90u, view->activeAlpha);
  EXPECT_TRUE(view->setProperty<bool>("Draw Band Fill Solid", true));
  EXPECT_TRUE(view->drawBandFillSolid);
  EXPECT_TRUE(view->setProperty<SpectrumUI::SpectrumFillBehavior>("Spectrum Fill Behavior",
                                                                    SpectrumUI::NeverFillSpectrum));
  EXPECT_EQ(SpectrumUI::NeverFillSpectrum, view->fillBehavior);
  EXPECT_TRUE(view->setProperty<unsigned int>("Linear Color", 0xFF102030u));
  EXPECT_EQ(0xFF102030u, view->linearColor);
  // The enum type reads and writes its value names.
  Util::PropertySerializer& s = canvas->getPropertySerializer();
  EXPECT_EQ(String("Use spectrum fill controller"),
            s.Serialize("Spectrum Fill Behavior", boost::any(SpectrumUI::UseSpectrumFillController)).get());
}

TEST_F(SpectrumView, PaletteIdentifiersSetColoursTheyName) {
  // The palette entry exists before the view does, yet the outline starts with its default until
  // the identifier names that entry.
  canvas->setPaletteColor("Band Outline", 0xFF336699u);
  makeView(nullptr);
  EXPECT_EQ(0xFFBBBBBBu, view->thirdOctaveOutlineColor);
  view->setProperty<String>("Third Octive Outline Color Palette ID", String("Band Outline"));
  EXPECT_EQ(0xFF336699u, view->thirdOctaveOutlineColor);
  view->setProperty<String>("Third Octive Outline Color Palette ID", String("No Such Colour"));
  // An unknown name leaves the last colour in place and does not fall back to the default.
  EXPECT_EQ(0xFF336699u, view->thirdOctaveOutlineColor);
}

TEST_F(SpectrumView, MouseMovesAreForwardedAndNotHandled) {
  makeView(nullptr);
  // The signal object is made on the first request, so a view nobody listens to carries a null
  // pointer.
  EXPECT_EQ(nullptr, view->mouseMovedSignal);
  std::vector<UI::Point> seen;
  view->getMouseMovedSignal().connect([&seen](UI::Point p, unsigned) { seen.push_back(p); });
  // The listener gets the position although the return value says the move was not handled.
  EXPECT_FALSE(view->onMouseMove(UI::Point(4, 5), 0));
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(4, seen[0].x);
}

}  // namespace
