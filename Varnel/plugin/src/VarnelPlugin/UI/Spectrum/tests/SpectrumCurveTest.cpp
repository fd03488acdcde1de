// The "Linear" curve on a 10 x 40 view with a linear frequency axis (100 Hz
// per column) and -80 to 0 dB: the points of sparse and dense columns, the
// ends of the walk, the held trace, the strokes, the fill and the band of
// the stereo width.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrum/tests/SpectrumTestSupport.h"
#include "ui/core/UIClock.h"

namespace {

using namespace spectrum_test;

class SpectrumCurve : public SpectrumFixture {
 protected:
  SpectrumCurve() : freq(String("Freq"), false), mag(String("Mag")) {
    freq.laneCount = 1;
    freq.setLimits(value_range<float>(0.0f, 30000.0f));
    freq.setScaleType(UI::FreqScaleType::Linear);
    mag.setRange(value_range<float>(-80.0f, 0.0f), true, false);
  }
  // A view of the given rate over lo to lo + 1000 Hz, showing one record.
  void show(float rate, float lo, int fftSize, int count, const std::function<float(unsigned, size_t)>& value) {
    freq.setRange(value_range<float>(lo, lo + 1000.0f), true);
    if (!view || view->sampleRate != rate) make(&freq, &mag, rate)->setBounds(0, 0, 10, 40);
    auto r = makeRecord(fftSize, count, value);
    deliver(*r);
  }
  // 100 Hz apart at 6600 Hz: values 10 to 19 (1000 to 1900 Hz) have a
  // column each, value 20 is the first at or above the top.
  void showSparse(const std::function<float(unsigned, size_t)>& value) { show(6600.0f, 950.0f, 64, 33, value); }
  // 25 Hz apart at 12850 Hz: four values per column from value 38 (950 Hz).
  void showDense(const std::function<float(unsigned, size_t)>& value) { show(12850.0f, 940.0f, 512, 257, value); }

  TavroSpectrumUI::Curve build(bool hold = false) {
    TavroSpectrumUI::Curve c;
    view->buildCurve(nullptr, nullptr, 0, view->primaryValues, false, false, hold, c);
    return c;
  }
  double row(double dB) const { return mag.getPixelForMag(false, dB); }
  double exact(double hz) const { return freq.getExactPixelForFreq(0, hz).get(); }
  static void expectPoint(const TavroSpectrumUI::Curve& c, uint32_t k, double x, double y) {
    ASSERT_LT(k, c.count);
    EXPECT_NEAR(x, c.xs[k], 1e-3) << "point " << k;
    EXPECT_NEAR(y, c.ys[k], 1e-3) << "point " << k;
  }

  UI::FreqScale freq;
  UI::MagScale mag;
};

class SpectrumPicture : public SpectrumFixture {};

// Value i at -2i dB.
float falling(unsigned, size_t i) { return amp(-2.0 * double(i)); }

TEST_F(SpectrumCurve, SparseValuesRunFromThePredecessorToTheExactTopPoint) {
  showSparse(falling);
  for (int c = 0; c < 10; ++c) ASSERT_EQ(1u, view->columnCounts[size_t(c)]) << c;
  const TavroSpectrumUI::Curve c = build();
  ASSERT_EQ(13u, c.count);
  expectPoint(c, 0, exact(900.0) + 0.5, row(-18.0) + 0.5);  // value 9, left of the view
  for (uint32_t k = 1; k <= 10; ++k) expectPoint(c, k, double(k - 1) + 0.5, row(-2.0 * (9 + k)) + 0.5);
  expectPoint(c, 11, exact(2000.0) + 0.5, row(-40.0) + 0.5);
  expectPoint(c, 12, 11.5, row(-40.0) + 0.5);
  EXPECT_LT(c.xs[0], 0.0f);
  EXPECT_GT(c.xs[11], 10.0f);
  for (size_t k = c.count; k < c.xs.size(); ++k) ASSERT_EQ(0.0f, c.xs[k]);
}

TEST_F(SpectrumCurve, DenseColumnsShowTheirLoudestValueAndAStrokeToTheQuietest) {
  // In column c the first value is at -10 - 2c dB, the last at -30 - 2c.
  auto value = [](unsigned, size_t i) {
    if (i < 38) return amp(-60.0);
    const size_t c = (i - 38) / 4, j = (i - 38) % 4;
    return amp(-10.0 - 2.0 * double(c) - (j == 3 ? 20.0 : 3.0 * double(j)));
  };
  showDense(value);
  for (int c = 0; c < 10; ++c) ASSERT_EQ(4u, view->columnCounts[size_t(c)]) << c;
  const TavroSpectrumUI::Curve c = build();
  ASSERT_EQ(12u, c.count);
  // The first visible value shares its column: the curve starts bottom left.
  expectPoint(c, 0, 0.5, 40.5);
  for (uint32_t k = 1; k <= 10; ++k) expectPoint(c, k, double(k - 1) + 0.5, row(-10.0 - 2.0 * (k - 1)) + 0.5);
  expectPoint(c, 11, 11.5, row(-28.0) + 0.5);

  render();
  const unsigned stroke = 0xFF78AA50u;
  // Columns 0 and 1 also hold the curve's rise from the bottom-left corner.
  for (int col = 2; col < 10; ++col) {
    SCOPED_TRACE(col);
    const int mid = int(row(-22.0 - 2.0 * col));
    const unsigned p = pixel(col, mid);
    // The stroke at a quarter of the curve's alpha, over black.
    for (int shift = 0; shift <= 16; shift += 8)
      EXPECT_NEAR(double((stroke >> shift) & 0xFF) * 63.0 / 255.0, double((p >> shift) & 0xFF), 2.0);
    EXPECT_TRUE(black(col, int(row(-30.0 - 2.0 * col)) + 2));
  }
  // The curve itself, at full alpha (no held peaks shown).
  const unsigned onCurve = pixel(4, int(row(-18.0)));
  EXPECT_GT((onCurve >> 8) & 0xFF, 0x80u);
}

TEST_F(SpectrumCurve, EndsOfTheWalk) {
  // Fewer map entries than values: no curve.
  showSparse(falling);
  auto shortMap = makeRecord(64, 20, falling);
  deliver(*shortMap);
  EXPECT_EQ(20u, view->columnMap.size());
  EXPECT_EQ(0u, build().count);

  // Every value below the range: no curve; the fill has only the two bottom
  // corners and draws nothing.
  show(6600.0f, 5000.0f, 64, 33, falling);
  EXPECT_EQ(0u, build().count);
  setBool(Meter::kFill, true);
  render();
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_TRUE(black(x, y)) << x << ", " << y;
  setBool(Meter::kFill, false);

  // Values that end inside the view (120 Hz apart up to 1920 Hz, one per
  // column): the last value's own point is left out and the curve runs to
  // the right edge at its level.
  show(4080.0f, 950.0f, 32, 17, falling);
  TavroSpectrumUI::Curve c = build();
  ASSERT_EQ(10u, c.count);
  expectPoint(c, 0, exact(840.0) + 0.5, row(-14.0) + 0.5);
  expectPoint(c, 8, 8.5, row(-30.0) + 0.5);
  expectPoint(c, 9, 11.5, row(-32.0) + 0.5);

  // A range from 0 Hz: value 0 is visible and is its own predecessor.
  show(6600.0f, 0.0f, 64, 33, falling);
  c = build();
  ASSERT_GT(c.count, 2u);
  expectPoint(c, 0, exact(0.0) + 0.5, row(0.0) + 0.5);
  EXPECT_EQ(0u, view->droppedPoints);
}

TEST_F(SpectrumCurve, HeldTraceFollowsEveryPointAndFallsAfterTheHoldTime) {
  UI::ManualUIClock clock(1000);
  setBool(Meter::kShowPeakHold, true);
  setEnum(Meter::kPeakHoldTime, 0);  // 5 ms
  showSparse(falling);
  EXPECT_EQ(80, view->heldRows[0]);  // a new layout: twice the height
  EXPECT_EQ(80, view->startHeldRow);
  render();
  // Every column from 0 to 10 sparse: 13 held points as well.
  TavroSpectrumUI::Curve c = build(true);
  ASSERT_EQ(13u, c.heldCount);
  EXPECT_EQ(0u, view->droppedPoints);
  const int r10 = int(row(-20.0));
  EXPECT_EQ(r10, view->heldRows[0]);
  EXPECT_EQ(int(row(-18.0)), view->startHeldRow);
  EXPECT_EQ(int(row(-40.0)), view->endHeldRow);
  EXPECT_NEAR(double(r10) + 0.5, c.heldYs[1], 1e-6);
  EXPECT_NEAR(11.5, c.heldXs[12], 1e-6);

  // 20 dB lower: held while the hold time grows, then one row per drawing.
  auto lower = makeRecord(64, 33, [](unsigned, size_t i) { return amp(-20.0 - 2.0 * double(i)); });
  clock.advance(3);
  deliver(*lower);
  render();
  EXPECT_EQ(r10, view->heldRows[0]);
  EXPECT_EQ(3u, view->holdTimes[0]);
  clock.advance(3);
  render();
  EXPECT_EQ(r10, view->heldRows[0]);
  EXPECT_EQ(6u, view->holdTimes[0]);
  render();
  render();
  EXPECT_EQ(r10 + 2, view->heldRows[0]);
  EXPECT_EQ(int(row(-18.0)) + 2, view->startHeldRow);
  EXPECT_EQ(int(row(-40.0)) + 2, view->endHeldRow);
  // The held trace is drawn at full alpha, the curve at half.
  EXPECT_EQ(255u, view->activeAlpha);

  // A new hold time puts every held peak on the bottom edge.
  setEnum(Meter::kPeakHoldTime, 1);
  view->buildCurve(nullptr, nullptr, 0, view->primaryValues, false, false, false, c);
  render();
  EXPECT_EQ(int(row(-40.0)), view->heldRows[0]);
}

TEST_F(SpectrumCurve, FilledCurveCoversTheAreaBelowIt) {
  setBool(Meter::kFill, true);
  showSparse([](unsigned, size_t) { return amp(-20.0); });
  render();
  const int r = int(row(-20.0));
  EXPECT_TRUE(black(5, r - 4));
  const unsigned below = pixel(5, r + 10);
  // An eighth of the curve colour over black.
  EXPECT_NEAR(0xAA * 31.0 / 255.0, double((below >> 8) & 0xFF), 2.0);
  EXPECT_GT((pixel(5, r) >> 8) & 0xFF, 0x40u);
}

TEST_F(SpectrumCurve, StereoWidthIsABandAroundTheMidAsThickAsTheSide) {
  setEnum(Meter::kDisplayMode, 6);
  struct Case {
    double sideDB;
    bool thick;
  };
  for (const Case& k : {Case{-40.0, true}, Case{-400.0, false}}) {
    SCOPED_TRACE(k.sideDB);
    showSparse([&](unsigned a, size_t) { return a == 1 ? amp(k.sideDB) : amp(-20.0); });
    render();
    // Mid at row ~9.5; the side's height above the bottom is ~19.5 rows.
    const int mid = int(row(-20.0));
    EXPECT_FALSE(black(5, mid));
    EXPECT_EQ(k.thick, !black(5, mid + 7));
    EXPECT_EQ(k.thick, !black(5, mid - 7));
    EXPECT_TRUE(black(5, mid + 12));
  }
}

// The whole view at its own size and scales ("Log", -120 to 0 dB): a filled
// curve with a peak at 1 kHz, drawn after a louder one so that the held
// trace stands above it.
TEST_F(SpectrumPicture, FilledCurveWithHeldPeaks) {
  UI::ManualUIClock clock(1000);
  setBool(Meter::kFill, true);
  setBool(Meter::kShowPeakHold, true);
  setEnum(Meter::kPeakHoldTime, 5);
  make();
  auto spectrum = [](double offset) {
    return makeRecord(4096, 2049, [offset](unsigned, size_t i) {
      const double hz = 24000.0 * double(i) / 2049.0;
      const double peak = 40.0 * std::exp(-std::pow(std::log(std::max(hz, 1.0) / 1000.0) / 0.08, 2.0));
      return amp(-90.0 + 20.0 * std::cos(double(i) * 0.37) * 0.1 - 10.0 * std::log10(1.0 + hz / 2000.0) + peak +
                 offset);
    });
  };
  auto loud = spectrum(30.0), quiet = spectrum(0.0);
  deliver(*loud);
  render();
  clock.advance(16);
  deliver(*quiet);
  dc.fillRect(UI::Rect(0, 199, 0, 74), 1, 0xFF202020u, 255);
  view->draw(dc);
  const auto buffer = dc.getDIBSection();
  const golden::Pixels pixels = golden::copyPixels(buffer->getPixels(), buffer->getWidth(), buffer->getHeight(),
                                                   static_cast<int>(buffer->getStride()));
  EXPECT_TRUE(matchesGolden(pixels, "varnel-spectrum-filled"));
  EXPECT_EQ(0u, view->droppedPoints);
}

}  // namespace
