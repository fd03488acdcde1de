/*
 * Checks a spectrum view that shades the area under one meter's curve where a third meter's
 * spectrum exceeds a second's. Some tests write the view's layout and magnitude fields directly
 * and draw into memory, so that fill alpha, smoothing and the rise limit can be checked with exact
 * numbers. Others send results through the meters' signals and so take the path of pairing by
 * frame number, copying, layout and drawing. The fill history carries state from one draw to the
 * next, so the order of deliveries and draws matters within a test.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/meters/SpectrumMeter.h"
#include "tests/support/TestElementHost.h"
#include "ui/core/UIClock.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/views/analysis/DifferenceSpectrum.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using DSP::Meter::SpectrumMeter::Spectrum;
using DSP::Meter::SpectrumMeter::SpectrumMeterResult;
using UI::DifferenceSpectrum;

// Builds a stereo meter at 48 kHz whose stream name is marked as in use. The caller owns it and
// must keep the host alive, since the meter is given the host's address.
std::unique_ptr<Spectrum> makeMeter(TestSupport::TestElementHost& host, const char* stream) {
  Spectrum::StreamName name;
  name.name = String(stream);
  name.use = true;
  return std::unique_ptr<Spectrum>(new Spectrum(&host, DSP::kChannelConfigStereo, 0, name, 48000.0f));
}

// The exciter's arrangement: the shown spectrum, and the spectra before and
// after the stage whose additions the fill marks.
class DifferenceSpectrumTest : public widget_test::WidgetFixture {
 protected:
  DifferenceSpectrumTest()
      : host(String("Difference"), 1024),
        shown(makeMeter(host, "Spectrum")),
        before(makeMeter(host, "PreExciterSpectrum")),
        after(makeMeter(host, "PostExciterSpectrum")) {}

  // The caller owns the returned view. The tests hold it in a unique_ptr, so it is destroyed
  // before the fixture's meters. At the default width, layOutSparse(v, 20) puts exactly one bin on
  // each column.
  DifferenceSpectrum* makeView(int width = 20, int height = 10) {
    auto* v = new DifferenceSpectrum(frame, root, "Exciter Difference Spectrum 0", 48000.0f, shown.get(), before.get(),
                                     after.get(), nullptr, nullptr);
    v->setBounds(0, 0, width, height);
    return v;
  }

  // The values must not be empty, as the size minus one would wrap. The transform size follows
  // from the bin count: 513 values give (513 - 1) x 2 = 1024. The source is the meter's own
  // holder, which marks the result as coming from that meter.
  static SpectrumMeterResult result(Spectrum& meter, uint32_t frameNumber, const std::vector<float>& values) {
    SpectrumMeterResult r;
    r.mid = values;
    r.bins = uint32_t(values.size());
    r.fftSize = uint32_t((values.size() - 1) * 2);
    r.sequence = frameNumber;
    r.source = meter.GetDelegate()->GetHolder();
    return r;
  }
  // Emits the meter's results signal directly, so no audio has to be processed. The batch holds a
  // pointer to r, not a copy, so r has to live until the call returns.
  static void deliver(Spectrum& meter, SpectrumMeterResult& r) {
    std::vector<SpectrumMeterResult*> batch{&r};
    meter.GetDelegate()->GetResultsSignal()(meter.GetDelegate()->GetHolder(), batch);
  }

  // A laid-out view of one bin per column, bins 0 .. count - 1 on columns
  // 0 .. count - 1; the shown spectrum flat at amplitude 0.1.
  static void layOutSparse(DifferenceSpectrum& v, uint32_t count) {
    // The width is read here, so the bounds must be set before this helper runs; makeView does
    // that.
    const int W = v.getWidth();
    v.valueCount = count;
    v.spectrumType = 0;
    v.binPixelMap.resize(count);
    v.pixelBinCount.assign(size_t(W + UI::SpectrumUI::kColumnSlack), 0);
    for (uint32_t k = 0; k < count; ++k) {
      v.binPixelMap[k] = int32_t(k);
      // A bin past the last column keeps its mapping but is not counted, so the counts describe
      // just the columns the view has.
      if (int(k) < W) v.pixelBinCount[k] = 1;
    }
    v.magnitudes.assign(count, 0.1f);
  }

  // Fills both compared arrays without going through the pairing. Their ratio decides the fill:
  // 0.1 over 0.01 is 20 x log10(10) = 20 dB, the level of full opacity, and equal values are 0 dB,
  // which is transparent.
  static void setPair(DifferenceSpectrum& v, float reference, float compared, uint32_t count) {
    v.referenceMagnitudes.assign(count, reference);
    v.comparedMagnitudes.assign(count, compared);
  }

  // The context is new on each call, so whatever carries over between two draws is state of the
  // view, such as fillHistory. Calling this n times advances the rise limit by n frames.
  static void drawOnce(DifferenceSpectrum& v) {
    UI::MemoryDrawContext dc("Difference");
    dc.setSize(UI::Size(v.getWidth(), v.getHeight()), 1.0f);
    dc.setOrigin(UI::Point(0, 0));
    dc.setClip(v.getLocalRect());
    v.draw(dc);
  }

  static unsigned alphaOf(uint32_t colour) { return colour >> 24; }

  // Declared before the meters because they are built with its address: it is constructed first
  // and destroyed last.
  TestSupport::TestElementHost host;
  std::unique_ptr<Spectrum> shown, before, after;
};

// Between the two ends the alpha is a straight line: 10 dB gives (10 - 1) / 19 x 255 = 120.8,
// rounded to 121. Differences outside the range are clamped, so 35 dB stays at 255 and does not
// wrap. The colour bytes have to come through unchanged even where the alpha is 0.
TEST_F(DifferenceSpectrumTest, DifferenceMapsOneToTwentyDecibelsOntoTheFillAlpha) {
  std::unique_ptr<DifferenceSpectrum> v(makeView());
  v->fillColor = 0xFF336699u;
  const struct {
    float dB;
    unsigned alpha;
  } cases[] = {{-400.0f, 0}, {0.0f, 0}, {1.0f, 0}, {10.0f, 121}, {20.0f, 255}, {35.0f, 255}};
  for (const auto& c : cases) {
    const uint32_t colour = v->fillColorForDifference(c.dB);
    EXPECT_EQ(c.alpha, alphaOf(colour)) << c.dB << " dB";
    EXPECT_EQ(0x336699u, colour & 0xFFFFFFu) << c.dB << " dB";
  }
  EXPECT_EQ(0x7D336699u, v->colorForBin(0.0f, 1.0f, 17)) << "the per-bin colour ignores the bin";
}

// With half width 4 the weight at distance d is (1 + cos(2 pi d / 9)) / 9, and the nine weights
// add up to 1. Distance 0 gives 2/9 x 255 = 56.7, rounded to 57; distance 1 gives 0.1962 x 255 =
// 50; distance 5 lies outside the window and gives 0.
TEST_F(DifferenceSpectrumTest, SmoothingALoneColumnGivesTheRaisedCosineWeights) {
  std::vector<uint8_t> plane(21, 0), out(21, 0);
  // A single 255 makes the output read as the weights scaled by 255. From column 10 the window
  // reaches columns 6 to 14, so neither mirrored edge takes part.
  plane[10] = 255;
  DifferenceSpectrum::smoothChannel(plane.data(), out.data(), 21);
  const unsigned expected[] = {57, 50, 33, 14, 2, 0};
  for (int d = 0; d <= 5; ++d) {
    EXPECT_EQ(expected[d], out[10 + d]) << "distance " << d;
    EXPECT_EQ(expected[d], out[10 - d]) << "distance -" << d;
  }

  // A flat plane stays flat, edges included (the mirror holds the level).
  std::vector<uint8_t> flat(12, 200), flatOut(12, 0);
  DifferenceSpectrum::smoothChannel(flat.data(), flatOut.data(), 12);
  for (size_t j = 0; j < flat.size(); ++j) EXPECT_EQ(200, flatOut[j]) << "column " << j;

  // The mirror: about the first column (not repeated), about the edge after
  // the last one (repeated). A 255 in column 1 reaches column 0 twice over
  // (through x(-1) = x(1)); one in the last column is counted twice there.
  std::vector<uint8_t> left(12, 0), leftOut(12, 0);
  left[1] = 255;
  DifferenceSpectrum::smoothChannel(left.data(), leftOut.data(), 12);
  EXPECT_EQ(100, leftOut[0]) << "2 x 0.1962 x 255";
  std::vector<uint8_t> right(12, 0), rightOut(12, 0);
  right[11] = 255;
  DifferenceSpectrum::smoothChannel(right.data(), rightOut.data(), 12);
  EXPECT_EQ(107, rightOut[11]) << "(0.2222 + 0.1962) x 255";
}

TEST_F(DifferenceSpectrumTest, NarrowPlanesSmoothWithAWindowThatFits) {
  // Up to three columns there is no room for a window: the plane is kept.
  for (uint32_t n = 1; n <= 3; ++n) {
    const std::vector<uint8_t> plane{100, 40, 7};
    // The filler 0xAB differs from the three inputs, so a stray write past column n - 1 would
    // show.
    std::vector<uint8_t> out(3, 0xAB);
    DifferenceSpectrum::smoothChannel(plane.data(), out.data(), n);
    for (uint32_t j = 0; j < n; ++j) EXPECT_EQ(plane[j], out[j]) << n << " columns, column " << j;
    for (uint32_t j = n; j < 3; ++j) EXPECT_EQ(0xAB, out[j]) << "nothing written past the plane";
  }
  // In these four cases the window of 2h + 1 columns is narrower than the plane: 4 columns get a
  // window of 3, 9 get 7 and 10 get 9. A half width of 0 leaves the plane as it is.
  EXPECT_EQ(0u, DifferenceSpectrum::smoothingHalfWidth(3));
  EXPECT_EQ(1u, DifferenceSpectrum::smoothingHalfWidth(4));
  EXPECT_EQ(3u, DifferenceSpectrum::smoothingHalfWidth(9));
  EXPECT_EQ(4u, DifferenceSpectrum::smoothingHalfWidth(10));
  // Four columns: weights 1/6, 2/3, 1/6, which keep a flat plane.
  const std::vector<uint8_t> flat(4, 90);
  std::vector<uint8_t> out(4, 0);
  DifferenceSpectrum::smoothChannel(flat.data(), out.data(), 4);
  EXPECT_EQ(flat, out);
}

// A result waits until the other compared meter delivers the same frame number, and only then do
// both arrays become the ones that are drawn. In the fourth case the third meter's 8 displaces the
// waiting 7, so the second meter's 8 pairs with it and array a is never used.
TEST_F(DifferenceSpectrumTest, ResultsPairByFrameNumberInEitherOrder) {
  const std::vector<float> a{0.1f, 0.2f, 0.3f}, b{0.4f, 0.5f, 0.6f}, c{0.7f, 0.8f, 0.9f};
  struct Step {
    bool compared;  // from the third meter, else the second
    uint32_t frame;
    const std::vector<float>* values;
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
    const std::vector<float>* reference;  // null: no pair yet
    const std::vector<float>* compared;
  } cases[] = {
      {"second meter alone", {{false, 3, &a}}, nullptr, nullptr},
      {"second then third", {{false, 3, &a}, {true, 3, &b}}, &a, &b},
      {"third then second", {{true, 3, &b}, {false, 3, &a}}, &a, &b},
      {"7, then 8, then 8: the 7 is dropped", {{false, 7, &a}, {true, 8, &b}, {false, 8, &c}}, &c, &b},
      {"mismatched frames never pair", {{false, 4, &a}, {true, 5, &b}}, nullptr, nullptr},
  };
  for (const auto& t : cases) {
    std::unique_ptr<DifferenceSpectrum> v(makeView());
    for (const Step& s : t.steps) {
      Spectrum& m = s.compared ? *after : *before;
      // The result dies at the end of each step, so the half that waits for its partner must have
      // been copied by the view.
      SpectrumMeterResult r = result(m, s.frame, *s.values);
      deliver(m, r);
    }
    if (!t.reference) {
      // A lone or mismatched result must stay out of the drawn arrays, which in a new view are
      // still empty.
      EXPECT_TRUE(v->referenceMagnitudes.empty() && v->comparedMagnitudes.empty()) << t.what;
      continue;
    }
    EXPECT_EQ(*t.reference, v->referenceMagnitudes) << t.what;
    EXPECT_EQ(*t.compared, v->comparedMagnitudes) << t.what;
    EXPECT_EQ(t.steps.back().frame, t.steps.back().compared ? v->comparedFrame : v->referenceFrame) << t.what;
  }
}

TEST_F(DifferenceSpectrumTest, CopiesWhatAResultHoldsAndHoldsOneMidSubscriberOnEachComparedMeter) {
  {
    std::unique_ptr<DifferenceSpectrum> v(makeView());
    EXPECT_EQ(1, before->GetSubscriberCount(0));
    EXPECT_EQ(1, after->GetSubscriberCount(0));
    // A value count beyond the array copies only the array.
    SpectrumMeterResult r = result(*before, 2, {0.5f, 0.25f});
    // The count now claims 4097 values while the array holds two. A copy that trusted the count
    // would read past the end, so the sizes checked below must be 2.
    r.bins = 4097;
    deliver(*before, r);
    SpectrumMeterResult s = result(*after, 2, {0.5f, 0.25f});
    deliver(*after, s);
    EXPECT_EQ(2u, v->referenceMagnitudes.size());
    EXPECT_EQ(2u, v->referenceSize);
    EXPECT_EQ(2u, v->comparedSize);

    v->clearDifference();
    EXPECT_EQ(std::vector<float>(2, 0.0f), v->referenceMagnitudes) << "lengths kept, values zeroed";
    // The three frame numbers are unsigned and small here, so their sum is 0 just when each of
    // them is 0.
    EXPECT_EQ(0u, v->referenceFrame + v->comparedFrame + v->pendingFrame);
  }
  EXPECT_EQ(0, before->GetSubscriberCount(0)) << "the view gave its subscribers back";
  EXPECT_EQ(0, after->GetSubscriberCount(0));

  // A compared meter that goes first is forgotten by the view and its token.
  std::unique_ptr<DifferenceSpectrum> v(makeView());
  // The meter is destroyed while the view still refers to it. The view has to clear its pointer,
  // because onShow below switches on the meters it knows and would otherwise reach a dead one.
  before.reset();
  EXPECT_EQ(nullptr, v->referenceMeter);
  v->onShow();
  SpectrumMeterResult r = result(*after, 5, {0.5f, 0.25f});
  deliver(*after, r);
  // Frame 5 stays pending because the meter that could supply its partner is gone.
  EXPECT_EQ(5u, v->pendingFrame) << "the third meter's results still come in";
  v.reset();
  EXPECT_EQ(0, after->GetSubscriberCount(0));
}

// Being subscribed is not enough to start the two compared meters: both are still off after
// construction and come on with onShow.
TEST_F(DifferenceSpectrumTest, ShowingTheViewSwitchesOnTheAnalysisOfAllThreeMeters) {
  std::unique_ptr<DifferenceSpectrum> v(makeView());
  EXPECT_FALSE(before->isEnabled());
  EXPECT_FALSE(after->isEnabled());
  v->onShow();
  EXPECT_TRUE(shown->isEnabled());
  EXPECT_TRUE(before->isEnabled());
  EXPECT_TRUE(after->isEnabled());
}

TEST_F(DifferenceSpectrumTest, FillPropertyStoresItsColourAndEachByteRisesBySixteenPerFrame) {
  std::unique_ptr<DifferenceSpectrum> v(makeView());
  layOutSparse(*v, 20);
  // 20 dB everywhere: fully opaque from the first frame (the history starts
  // at 0xFFFFFFFF, which limits nothing).
  setPair(*v, 0.01f, 0.1f, 20);
  // The colour goes through the named property here, not the field, so this also shows that the
  // property is wired to fillColor.
  v->setProperty<unsigned int>(String("Difference Fill Color"), 0xFF102030u);
  EXPECT_EQ(0xFF102030u, v->fillColor);
  drawOnce(*v);
  EXPECT_EQ(0xFF102030u, v->fillHistory[5]);

  v->setProperty<unsigned int>(String("Difference Fill Color"), 0xFF8000FFu);
  drawOnce(*v);
  // Red goes from 0x10 towards 0x80 and stops at 0x20, blue goes from 0x30 towards 0xFF and stops
  // at 0x40, and green drops from 0x20 to 0. The alpha is already at 0xFF and stays there.
  EXPECT_EQ(0xFF200040u, v->fillHistory[5]) << "red and blue rise by 16, green falls at once";
  drawOnce(*v);
  EXPECT_EQ(0xFF300050u, v->fillHistory[5]);
}

TEST_F(DifferenceSpectrumTest, AColumnThatJumpsToFullOpacityReachesItOnTheSixteenthFrame) {
  std::unique_ptr<DifferenceSpectrum> v(makeView());
  layOutSparse(*v, 20);
  setPair(*v, 0.01f, 0.01f, 20);  // 0 dB: transparent
  // This draw brings the history down from its opaque start to alpha 0. Without it the first
  // opaque frame would not be limited at all.
  drawOnce(*v);
  ASSERT_EQ(20u, v->fillHistory.size());
  EXPECT_EQ(0u, alphaOf(v->fillHistory[7]));
  setPair(*v, 0.01f, 0.1f, 20);  // 20 dB: opaque
  std::vector<unsigned> alphas;
  for (int frameCount = 0; frameCount < 17; ++frameCount) {
    drawOnce(*v);
    alphas.push_back(alphaOf(v->fillHistory[7]));
  }
  // Fifteen steps of 16 reach 240. The sixteenth would reach 256, so it has to stop at the target
  // of 255, and the seventeenth shows that the value then holds and does not wrap.
  const std::vector<unsigned> expected{16,  32,  48,  64,  80,  96,  112, 128, 144,
                                       160, 176, 192, 208, 224, 240, 255, 255};
  EXPECT_EQ(expected, alphas);
  setPair(*v, 0.01f, 0.01f, 20);
  drawOnce(*v);
  EXPECT_EQ(0u, alphaOf(v->fillHistory[7])) << "a fall takes effect at once";
}

TEST_F(DifferenceSpectrumTest, HistoryHasOneEntryPerColumnWhenTheViewIsWiderThanTheSpectrum) {
  std::unique_ptr<DifferenceSpectrum> v(new DifferenceSpectrum(frame, root, "Wide", 48000.0f, shown.get(), before.get(),
                                                               after.get(), nullptr, nullptr));
  // Set before the bounds, so the history is sized while the view has 10 values and 40 columns. It
  // must follow the columns, or the draw would index past its end.
  v->valueCount = 10;
  v->setBounds(0, 0, 40, 10);
  ASSERT_EQ(40u, v->fillHistory.size());
  // Ten bins four columns apart: the scan reaches columns 0 .. 36.
  v->binPixelMap.resize(10);
  v->pixelBinCount.assign(60, 0);
  for (int k = 0; k < 10; ++k) {
    v->binPixelMap[size_t(k)] = 4 * k;
    v->pixelBinCount[size_t(4 * k)] = 1;
  }
  v->magnitudes.assign(10, 0.1f);
  // The transparent frame lowers the history to 0, so the opaque frame after it can rise by just
  // one step of 16. The columns between two bins have to take that step as well as the four-column
  // grid itself.
  setPair(*v, 0.01f, 0.01f, 10);
  drawOnce(*v);
  setPair(*v, 0.01f, 0.1f, 10);
  drawOnce(*v);
  for (size_t j = 0; j <= 36; ++j) EXPECT_EQ(16u, alphaOf(v->fillHistory[j])) << "column " << j;
}

TEST_F(DifferenceSpectrumTest, ColumnsTheScanDoesNotReachStayUnfilled) {
  // Two dense columns, then a column without bins: the scan ends there.
  std::unique_ptr<DifferenceSpectrum> v(makeView(20, 10));
  v->valueCount = 4;
  // Bins 0 and 1 share column 0 and bins 2 and 3 share column 1, while column 2 has a count of 0,
  // which ends the scan.
  v->binPixelMap = {0, 0, 1, 1};
  v->pixelBinCount.assign(40, 0);
  v->pixelBinCount[0] = v->pixelBinCount[1] = 2;
  v->magnitudes.assign(4, 0.1f);
  setPair(*v, 0.01f, 0.1f, 4);
  const golden::Pixels p = render(v.get(), 0xFF000000u);
  EXPECT_GT(p.at(0, 8) & 0xFF, 0x80u) << "a reached column is filled (softened by the smoothing)";
  // Below the first meter's curve (row 2 at -20 dB) nothing is drawn.
  for (int x = 3; x < 20; ++x)
    for (int y = 4; y < 10; ++y) ASSERT_EQ(0xFF000000u, p.at(x, y)) << "(" << x << ", " << y << ")";
}

TEST_F(DifferenceSpectrumTest, ComparedArraysShorterThanTheValueCountEndTheWalk) {
  std::unique_ptr<DifferenceSpectrum> v(makeView(20, 10));
  layOutSparse(*v, 20);
  // The reference covers 20 bins but the compared array just 5, so bins 0 to 4 can be compared and
  // the fill has to stop there. Column 5, next to the end, is not checked.
  v->referenceMagnitudes.assign(20, 0.01f);
  v->comparedMagnitudes.assign(5, 0.1f);
  const golden::Pixels p = render(v.get(), 0xFF000000u);
  EXPECT_GT(p.at(2, 8) & 0xFF, 0x80u);
  for (int x = 6; x < 20; ++x) EXPECT_EQ(0xFF000000u, p.at(x, 8)) << "column " << x;

  // A shorter reference and a dense part that runs past the arrays.
  v->binPixelMap = std::vector<int32_t>(20, 0);
  // Four bins fall on each of columns 0 to 4. With 9 reference values, columns 0 and 1 are
  // complete and column 2 has just bin 8 of its four, so the walk must end inside a column; from
  // column 3 on nothing may be drawn.
  for (int k = 0; k < 20; ++k) v->binPixelMap[size_t(k)] = k / 4;
  std::fill(v->pixelBinCount.begin(), v->pixelBinCount.end(), 0);
  for (int c = 0; c < 5; ++c) v->pixelBinCount[size_t(c)] = 4;
  v->referenceMagnitudes.assign(9, 0.01f);
  v->comparedMagnitudes.assign(20, 0.1f);
  const golden::Pixels q = render(v.get(), 0xFF000000u);
  for (int x = 3; x < 20; ++x) EXPECT_EQ(0xFF000000u, q.at(x, 8)) << "column " << x;
}

// Up to three columns the smoothing half width is 0, and 20 dB makes the fill opaque, so the
// pixels must equal the fill colour exactly and not merely come close to it.
TEST_F(DifferenceSpectrumTest, ViewsOfOneToThreeColumnsFillWithTheirOwnColour) {
  for (int width = 1; width <= 3; ++width) {
    std::unique_ptr<DifferenceSpectrum> v(makeView(width, 10));
    layOutSparse(*v, uint32_t(width));
    setPair(*v, 0.01f, 0.1f, uint32_t(width));
    v->fillColor = 0xFF4080C0u;
    const golden::Pixels p = render(v.get(), 0xFF000000u);
    for (int x = 0; x < width; ++x) EXPECT_EQ(0xFF4080C0u, p.at(x, 8)) << width << " columns, column " << x;
  }
}

// ---- Through the meters, with the base view's layout and curve ------------

// Falling spectrum of a 1024-point transform at 48 kHz: the shown curve.
float falling(unsigned bin) { return 0.2f / std::sqrt(1.0f + float(bin)); }

// Here the meters' results set up the layout, not layOutSparse. The view is a member of the
// derived class, so it is destroyed before the base fixture's meters and can still give its
// subscribers back.
class DifferenceSpectrumDrawing : public DifferenceSpectrumTest {
 protected:
  // A 1024-point transform has 1024 / 2 + 1 = 513 bins, spaced 48000 / 1024 = 46.875 Hz apart.
  static constexpr unsigned kBins = 513;

  DifferenceSpectrumDrawing() {
    view.reset(makeView(96, 40));
    view->setProperty<unsigned int>(String("Linear Color"), 0xFFFFFFFFu);
    view->setProperty<unsigned int>(String("Difference Fill Color"), 0xFF40A0FFu);
  }

  static std::vector<float> values(float (*f)(unsigned)) {
    std::vector<float> v(kBins);
    for (unsigned k = 0; k < kBins; ++k) v[k] = f(k);
    return v;
  }
  void deliverShown(uint32_t frameNumber) {
    SpectrumMeterResult r = result(*shown, frameNumber, values(falling));
    deliver(*shown, r);
  }
  // The second meter at half the shown level; the third at a gain that
  // rises from 0 dB below 1 kHz to 26 dB above 8 kHz, with a band between
  // 2 and 3 kHz where it lies 6 dB below the second.
  void deliverPair(uint32_t frameNumber) {
    std::vector<float> a = values(falling), b(kBins);
    for (unsigned k = 0; k < kBins; ++k) {
      a[k] *= 0.5f;
      const float f = float(k) * 24000.0f / 512.0f;
      // The gain grows by 26 / 3 dB per octave above 1 kHz: at 4 kHz it is 26 x 2 / 3 = 17.3 dB,
      // and at 8 kHz it reaches the cap of 26 dB. The -6 dB band covers bins 43 to 63; bin 64 lies
      // at exactly 3000 Hz and is outside it.
      float gainDb = f < 1000.0f ? 0.0f : std::min(26.0f, 26.0f * std::log2(f / 1000.0f) / 3.0f);
      if (f >= 2000.0f && f < 3000.0f) gainDb = -6.0f;
      b[k] = a[k] * std::pow(10.0f, gainDb / 20.0f);
    }
    // Both results carry the same frame number, so the second delivery completes the pair.
    SpectrumMeterResult ra = result(*before, frameNumber, a), rb = result(*after, frameNumber, b);
    deliver(*before, ra);
    deliver(*after, rb);
  }

  UI::ManualUIClock clock{1000};
  std::unique_ptr<DifferenceSpectrum> view;
};

TEST_F(DifferenceSpectrumDrawing, FillUnderTheCurveWhereTheThirdSpectrumExceedsTheSecond) {
  deliverShown(1);
  deliverPair(1);
  // Checked before the image, so a layout that did not take the delivered bin count fails here
  // with a number and not as a picture mismatch.
  ASSERT_EQ(kBins, view->valueCount);
  EXPECT_TRUE(matchesGolden(render(view.get()), "difference_spectrum_fill"));
}

TEST_F(DifferenceSpectrumDrawing, NothingShowsUntilThePairIsComplete) {
  const golden::Pixels empty = render(view.get());
  deliverShown(1);
  EXPECT_EQ(empty.argb, render(view.get()).argb) << "no pair yet: not even the curve";
  SpectrumMeterResult a = result(*before, 4, values(falling));
  deliver(*before, a);
  EXPECT_EQ(empty.argb, render(view.get()).argb) << "the second meter alone changes nothing";
  // Both compared spectra are equal, so the difference is 0 dB and the fill is transparent. The
  // change in the image therefore comes from the curve.
  SpectrumMeterResult b = result(*after, 4, values(falling));
  deliver(*after, b);
  EXPECT_NE(empty.argb, render(view.get()).argb) << "the pair shows the curve";
}

TEST_F(DifferenceSpectrumDrawing, ASpectrumBelowTheVisibleRangeDrawsNothing) {
  deliverShown(1);
  deliverPair(1);
  // At 30 Hz the highest bin lies at half the rate, 15 Hz.
  view->setSampleRate(30.0f);  // every bin below 20 Hz
  const golden::Pixels p = render(view.get(), 0xFF000000u);
  for (uint32_t c : p.argb) ASSERT_EQ(0xFF000000u, c);
}

TEST_F(DifferenceSpectrumDrawing, BandTypesDrawThePlainBandsAndNoFill) {
  std::unique_ptr<UI::SpectrumUI> plain(
      new UI::SpectrumUI(frame, root, "Plain", 48000.0f, shown.get(), nullptr, nullptr));
  plain->setBounds(0, 0, 96, 40);
  shown->GetControllerSet()->getEnumController(String("Spectrum Type"))->set(1);  // "1/3 Octave"
  std::vector<float> bands(31);
  // The values rise and fall so that neighbouring bands differ: band 6 is 0.001 x 7 x 7 = 0.049
  // and band 7 is 0.001 x 1 x 8 = 0.008.
  for (size_t k = 0; k < bands.size(); ++k) bands[k] = 0.001f * float(1 + k % 7) * float(1 + k);
  SpectrumMeterResult r = result(*shown, 1, bands);
  r.bins = 31;
  deliver(*shown, r);
  // A complete pair with real differences is present, so a missing fill is due to the band type
  // and not to missing data.
  deliverPair(1);
  ASSERT_EQ(1u, view->spectrumType);
  const golden::Pixels bandsAlone = render(plain.get());
  // Looks for a pixel that differs from the background, so that the comparison below cannot pass
  // with two empty images.
  const bool drawn =
      std::any_of(bandsAlone.argb.begin(), bandsAlone.argb.end(), [](uint32_t c) { return c != 0xFF202020u; });
  EXPECT_TRUE(drawn) << "bands are drawn";
  EXPECT_EQ(bandsAlone.argb, render(view.get()).argb);
}

}  // namespace
