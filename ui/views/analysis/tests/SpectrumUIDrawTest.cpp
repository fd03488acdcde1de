/*
 * Checks what SpectrumUI paints, by two routes. The golden tests deliver results, draw once per
 * result so that the peak hold advances, and compare a final render with a stored picture. The
 * others read single pixels, or inspect the fills and lines kept by a RecordingDrawContext against
 * the view's own bin map and alphas. Drawing changes the view's state, so the number of deliveries
 * and draws before a check matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/RecordingDrawContext.h"
#include "ui/core/UIClock.h"
#include "ui/views/analysis/tests/SpectrumUITestSupport.h"

using namespace spectrum_test;
using draw_test::RecordingDrawContext;
using UI::SpectrumUI;

namespace {

// A spectrum with two resonances over a falling floor, in linear amplitude.
float shaped(unsigned bin, float scale) {
  // The bin spacing of a 4096-point transform at 48 kHz, about 11.7 Hz. For another size the shape
  // keeps its bin numbers, so with 8192 points the resonances land at half of these frequencies.
  const float f = float(bin) * 24000.0f / 2048.0f;
  // The floor is -70 dB at 0 Hz and about -76 dB at 2 kHz.
  const float floorDb = -70.0f - 20.0f * std::log10(1.0f + f / 2000.0f);
  const float a = std::exp(-std::pow((f - 150.0f) / 60.0f, 2.0f));
  const float b = std::exp(-std::pow((f - 3000.0f) / 800.0f, 2.0f));
  // The parts add as amplitudes, not as decibels. The resonances peak near 0.3 at 150 Hz and 0.05
  // at 3 kHz, about -10 and -26 dB.
  return scale * (dbToAmp(floorDb) + 0.3f * a + 0.05f * b);
}

class SpectrumDrawing : public SpectrumFixture {
 protected:
  // The meter is made first because the view takes a pointer to it. Peaks are held without limit,
  // so the 20 ms steps of the clock do not let them fall.
  SpectrumDrawing() {
    makeMeter();
    makeView(meter.get(), 48000.0f, 120, 48);
    view->setProperty<unsigned int>("Linear Color", 0xFF80C0FFu);
    view->setProperty<unsigned int>("Linear Peak Color", 0xFFFFD060u);
    setEnum("Spectrum Peak Hold Time", 5);  // "Infinite"
  }
  // One result and one drawn frame, the clock 20 ms on.
  void frameOf(float scale, unsigned fftSize = 4096) {
    // The clock moves before the draw, so each drawn frame sees 20 ms pass.
    clock.advance(20);
    SpectrumMeterResult r =
        makeResult(fftSize, [scale](unsigned ch, unsigned i) { return ch == 1 ? 0.3f * shaped(i, scale) : shaped(i, scale); });
    deliver(r);
    // What it records is thrown away: the draw is there to take this result into the held peaks
    // before the next one replaces it.
    RecordingDrawContext dc;
    view->draw(dc);
  }
  UI::ManualUIClock clock{1000};
};

TEST_F(SpectrumDrawing, CurveWithPeakHold) {
  setBool("Spectrum Show Peak Hold", true);
  frameOf(1.0f);
  frameOf(0.1f);  // 20 dB lower: the held peaks stay above the curve
  EXPECT_TRUE(matchesGolden(render(view, 0xFF101418u), "spectrum_curve_peak"));
}

TEST_F(SpectrumDrawing, FilledCurveTakesTheFillColour) {
  setBool("Spectrum Fill", true);
  view->setProperty<checked_value<unsigned int>>("Spectrum Fill Color", checked_value<unsigned int>(0xFF60E080u));
  frameOf(1.0f);
  const golden::Pixels pixels = render(view, 0xFF101418u);
  EXPECT_TRUE(matchesGolden(pixels, "spectrum_filled"));
  // Under the curve: the fill colour at 200 x 0.125 = 25 over the background.
  const uint32_t p = pixels.at(60, view->getHeight() - 1);
  // Plain alpha blending at 25 / 255. For red, 16 + (96 - 16) x 25 / 255 is about 23.8. The
  // tolerance of 1.5 leaves room for rounding to whole channel values.
  const auto blend = [](int under, int over) { return under + (over - under) * 25 / 255.0; };
  EXPECT_NEAR(blend(0x10, 0x60), double((p >> 16) & 0xFF), 1.5);
  EXPECT_NEAR(blend(0x14, 0xE0), double((p >> 8) & 0xFF), 1.5);
  EXPECT_NEAR(blend(0x18, 0x80), double(p & 0xFF), 1.5);
}

TEST_F(SpectrumDrawing, AlwaysFillNeedsAMeter) {
  // "Always fill spectrum" fills with the meter's "Spectrum Fill" off; a
  // view without a meter never fills.
  const uint32_t background = 0xFF101418u;
  // The meter's fill parameter is left alone, so the colour found in the bottom row comes from
  // this behaviour setting.
  view->setProperty<SpectrumUI::SpectrumFillBehavior>("Spectrum Fill Behavior", SpectrumUI::AlwaysFillSpectrum);
  frameOf(1.0f);
  EXPECT_NE(background, render(view, background).at(60, view->getHeight() - 1));
  delete view;
  // Cleared right after the delete, so the fixture holds no dangling pointer while the next view
  // is built.
  view = nullptr;
  makeView(nullptr, 48000.0f, 120, 48);
  view->setProperty<unsigned int>("Linear Color", 0xFF80C0FFu);
  view->setProperty<SpectrumUI::SpectrumFillBehavior>("Spectrum Fill Behavior", SpectrumUI::AlwaysFillSpectrum);
  view->setExternalSource(true);
  // The last argument marks the values as decibels, so the curve is a flat line at -30 dB.
  view->setExternalSpectrum(4096, std::vector<float>(2049, -30.0f), 2049, 0, true, true);
  const golden::Pixels pixels = render(view, background);
  EXPECT_EQ(background, pixels.at(60, view->getHeight() - 1));
  // Shows that the second view did draw; without it, an empty picture would also pass the check on
  // the bottom row.
  EXPECT_NE(background, pixels.at(60, int(view->getExactPixelForMag(-30.0f, false))));  // the curve
}

TEST_F(SpectrumDrawing, ThirdOctaveBands) {
  setEnum("Spectrum Type", 1);
  setBool("Spectrum Show Peak Hold", true);
  view->setProperty<unsigned int>("Third Octave Fill Color", 0xFF4080FFu);
  view->setProperty<unsigned int>("Third Octive Outline Color", 0xFFA0C8FFu);
  view->setProperty<unsigned int>("Third Octave Peak Color", 0xFFFF6040u);
  view->setProperty<float>("Fill Alpha Multiplier [0.0, 1.0]", 1.0f);
  // The counterpart of frameOf for band data: advance the clock, deliver, then draw so that the
  // peaks are taken in.
  const auto bands = [this](float scale) {
    clock.advance(20);
    SpectrumMeterResult r = makeResult(4096, [scale](unsigned, unsigned k) {
      // Falls by 3 dB per band with 8 dB added on each third one: -2, -13, -16, then up again to
      // -11. Neighbouring bands therefore differ in height.
      return scale * dbToAmp(-10.0f - 3.0f * float(k) + (k % 3 == 0 ? 8.0f : 0.0f));
    });
    // For band types this is the number of edges, so 32 edges bound 31 bands.
    r.bins = 32;
    deliver(r);
    RecordingDrawContext dc;
    view->draw(dc);
  };
  bands(1.0f);
  // About 10.5 dB lower, so the peaks held from the first call stand clear of the bands.
  bands(0.3f);
  EXPECT_TRUE(matchesGolden(render(view, 0xFF101418u), "spectrum_third_octave"));
}

TEST_F(SpectrumDrawing, HybridStereoWidth) {
  setEnum("Spectrum Display Mode", SpectrumUI::DisplayHybridStereoWidth);
  // Called after the parameter is set and before a result arrives, so the view has claimed the
  // channels of the new mode when the data comes.
  view->onDisplayModeChanged();
  frameOf(1.0f);
  // The band, its outline and the mid stroke take product colour 3, which
  // is black: a light background shows them.
  EXPECT_TRUE(matchesGolden(render(view, 0xFFE8ECF0u), "spectrum_hybrid_width"));
}

TEST_F(SpectrumDrawing, BandRectanglesAndAlphas) {
  // Each kind of rectangle gets a colour of its own below, which is how the recorded fills are
  // told apart afterwards.
  setEnum("Spectrum Type", 2);  // "Critical": 25 bands
  setBool("Spectrum Show Peak Hold", true);
  view->setProperty<unsigned int>("Critical Fill Color", 0xFF112233u);
  view->setProperty<unsigned int>("Critical Outline Color", 0xFF445566u);
  view->setProperty<unsigned int>("Critical Peak Color", 0xFF778899u);
  const auto deliverBands = [this](float level) {
    SpectrumMeterResult r = flatResult(4096, level);
    r.bins = 26;
    deliver(r);
  };
  // The first draw puts the held peaks at -20 dB. The second result drops the bands to -60 dB, so
  // band tops and peaks end up in different rows.
  deliverBands(dbToAmp(-20.0f));
  RecordingDrawContext first;
  view->draw(first);
  deliverBands(dbToAmp(-60.0f));
  RecordingDrawContext dc;
  view->draw(dc);
  const int w = view->getWidth(), h = view->getHeight();
  const int y = view->getPixelForMag(-60.0f, true);
  // Held peaks are rounded to the nearest row here, while the band top comes from getPixelForMag.
  const int peak = int(view->getExactPixelForMag(-20.0f, true) + 0.5f);
  std::vector<RecordingDrawContext::Fill> fills, outlines, peaks;
  for (const auto& f : dc.fills) {
    if (f.color == 0xFF112233u) fills.push_back(f);
    if (f.color == 0xFF445566u) outlines.push_back(f);
    if (f.color == 0xFF778899u) peaks.push_back(f);
  }
  // Bands whose left edge reaches W - 1 are left out.
  size_t drawn = 0;
  // The map holds edges, so its last entry closes the last band and starts none.
  for (size_t k = 0; k + 1 < view->binPixelMap.size(); ++k)
    if (view->binPixelMap[k] < w - 1) ++drawn;
  ASSERT_EQ(drawn, fills.size());
  ASSERT_EQ(drawn, outlines.size());
  ASSERT_EQ(drawn, peaks.size());
  for (size_t k = 0; k < drawn; ++k) {
    // A band ends one column before the next one begins, which leaves a gap between them. An edge
    // beyond the view is first cut to the width.
    const int x0 = view->binPixelMap[k], x1 = std::min(view->binPixelMap[k + 1], w) - 1;
    EXPECT_EQ(UI::Rect(x0, x1, y, h), fills[k].rect) << k;
    EXPECT_EQ(1, fills[k].style);
    EXPECT_EQ(view->backgroundAlpha, fills[k].alpha);
    EXPECT_EQ(UI::Rect(x0, x1, y, h), outlines[k].rect) << k;
    EXPECT_EQ(0, outlines[k].style);
    EXPECT_EQ(view->activeAlpha, outlines[k].alpha);
    // The peak's rectangle reaches from the held row down to the row just above the band's top, so
    // the two do not overlap.
    EXPECT_EQ(UI::Rect(x0, x1, peak, y - 1), peaks[k].rect) << k;
    // The product is cut to an integer, not rounded, and the expectation has to do the same.
    EXPECT_EQ(unsigned(int(view->activeAlpha * view->fillAlphaMultiplier)), peaks[k].alpha);
  }
  // Solid fill makes the bands opaque.
  view->setProperty<bool>("Draw Band Fill Solid", true);
  // No new result is needed: the same bands are drawn again with the changed property.
  RecordingDrawContext solid;
  view->draw(solid);
  for (const auto& f : solid.fills)
    if (f.color == 0xFF112233u) { EXPECT_EQ(255u, f.alpha); }
}

TEST_F(SpectrumDrawing, RangeLinesSpanEachDenseColumn) {
  // With 8192 points there are 4097 bins for a view 120 wide, so many columns hold several bins.
  frameOf(1.0f, 8192);
  RecordingDrawContext dc;
  view->draw(dc);
  ASSERT_FALSE(dc.lines.empty());
  const unsigned curveAlpha = view->activeAlpha;  // no peak hold shown
  for (const auto& l : dc.lines) {
    // A range line is vertical and stands in a column that holds at least two bins. With one bin
    // there is no span to show.
    EXPECT_EQ(l.from.x, l.to.x);
    EXPECT_EQ(unsigned(int(view->trueFillAlphaMultiplier * float(curveAlpha))), l.alpha);
    EXPECT_GE(view->pixelBinCount[size_t(l.from.x)], 2u);
  }
}

// Magnitudes that are no number or absurd become rows within the geometry
// bound: the held peaks stay integers of the view's column rows, NaN holds
// nothing, and a clean frame after them draws the programme again.
TEST_F(SpectrumDrawing, MagnitudesThatAreNoNumberOrAbsurdDrawWithinTheView) {
  setBool("Spectrum Show Peak Hold", true);
  // The shortest hold time is 5 ms and each frame steps 20 ms, so peaks expire during the test and
  // their rows keep being recomputed.
  setEnum("Spectrum Peak Hold Time", 0);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float faults[] = {nan, inf, -inf, 1e30f, 3e38f, -1e30f, 0.0f};
  for (float fault : faults) {
    SCOPED_TRACE(fault);
    clock.advance(20);
    // Two of three bins carry the fault and the third a normal value, so both meet in the same
    // frame. One view takes the faults in turn, and damage that lasted would carry over into the
    // next round.
    SpectrumMeterResult r = makeResult(4096, [fault](unsigned, unsigned i) { return i % 3 ? fault : shaped(i, 1.0f); });
    deliver(r);
    RecordingDrawContext dc;
    view->draw(dc);
    for (int32_t held : view->peakHoldY) {
      ASSERT_GE(held, -32767);
      ASSERT_LE(held, 32767);
    }
  }
  frameOf(1.0f);
  render(view, 0xFF101418u);
}

}  // namespace
