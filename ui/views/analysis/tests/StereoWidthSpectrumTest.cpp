/*
 * Checks the stereo width view at two levels: the arithmetic that turns a spectrum curve into a
 * closed shape mirrored about the centre line, and the view itself, attached to a meter on a test
 * host. The shape tests call buildWidthShape on bare vectors and need no fixture. The view tests
 * inspect the subscription and scales or compare rendered pixels, and spectrum data enters through
 * the meter's delegate signal, without running audio.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/meters/SpectrumMeter.h"
#include "tests/support/TestElementHost.h"
#include "ui/core/UIClock.h"
#include "ui/views/analysis/StereoWidthSpectrum.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using DSP::Meter::SpectrumMeter::Spectrum;
using UI::StereoWidthSpectrum;

class StereoWidthSpectrumTest : public widget_test::WidgetFixture {
 protected:
  StereoWidthSpectrumTest()
      : host(String("Stereo Width"), 1024),
        meter(new Spectrum(&host, DSP::kChannelConfigStereo, 0, Spectrum::StreamName(), 48000.0f)) {}

  // The meter is given this host's address, so the host comes first: it is built before the meter
  // and destroyed after it.
  TestSupport::TestElementHost host;
  std::unique_ptr<Spectrum> meter;
};

TEST(StereoWidthShape, TheCurveIsHalvedIntoTheUpperHalfAndMirroredBelow) {
  // View 100 x 60: the centre line lies at y = 30.
  const struct {
    const char* what;
    // Going out, y is halved and held at 30 at most; the edge point sits at width + 1 = 101;
    // coming back, y is 60 minus the halved value. So 40 becomes 20 and then 40, while 200 halves
    // to 100 and is held at 30.
    std::vector<float> xs, ys;
    std::vector<float> shapeXs, shapeYs;
  } cases[] = {
      {"no curve point: the single edge point", {}, {}, {101}, {30}},
      {"points inside the view land in the upper half",
       {0, 10, 20},
       {10, 40, 60},
       {0, 10, 20, 101, 20, 10, 0},
       {5, 20, 30, 30, 30, 40, 55}},
      {"a point below the view lies on the middle line",
       {3, 4},
       {200, 2},
       {3, 4, 101, 4, 3},
       {30, 1, 30, 59, 30}},
      {"a silent side channel is flat on the centre line",
       {0, 50, 99},
       {1000, 1000, 1000},
       {0, 50, 99, 101, 99, 50, 0},
       {30, 30, 30, 30, 30, 30, 30}},
  };
  for (const auto& c : cases) {
    // The shape is written over its input, so each case works on copies. The vectors have to grow
    // from n to 2n + 1 entries, in the first case from none to one.
    std::vector<float> xs = c.xs, ys = c.ys;
    const uint32_t n = uint32_t(xs.size());
    const uint32_t points = StereoWidthSpectrum::buildWidthShape(xs, ys, n, 100, 60);
    ASSERT_EQ(2 * n + 1, points) << c.what;
    EXPECT_EQ(c.shapeXs, std::vector<float>(xs.begin(), xs.begin() + points)) << c.what;
    EXPECT_EQ(c.shapeYs, std::vector<float>(ys.begin(), ys.begin() + points)) << c.what;
  }
}

// Only the first 2 * 1 + 1 = 3 of the 12 entries hold the shape, so a caller has to go by the
// returned count and not by the vector's size.
TEST(StereoWidthShape, BuffersLongerThanTheShapeKeepTheirSize) {
  std::vector<float> xs(12, 0.0f), ys(12, 0.0f);
  xs[0] = 1;
  ys[0] = 8;
  EXPECT_EQ(3u, StereoWidthSpectrum::buildWidthShape(xs, ys, 1, 20, 9));
  EXPECT_EQ(12u, xs.size());
  EXPECT_FLOAT_EQ(4.0f, ys[0]);
  EXPECT_FLOAT_EQ(4.5f, ys[1]) << "half of an odd height";
  EXPECT_FLOAT_EQ(1.0f, xs[2]) << "the first point mirrored";
  EXPECT_FLOAT_EQ(5.0f, ys[2]) << "the first point mirrored";
}

TEST_F(StereoWidthSpectrumTest, DrawsTheCentreLineUnderTheSpectrum) {
  std::unique_ptr<StereoWidthSpectrum> v(new StereoWidthSpectrum(frame, root, "Stereo Width Spectrum", meter.get()));
  v->setBounds(0, 0, 40, 21);
  const golden::Pixels p = render(v.get(), 0xFF000000u);
  // 0x52585D at alpha 150 over black.
  const uint32_t line = 0xFF000000u | ((0x52u * 150 + 128) >> 8) << 16 | ((0x58u * 150 + 128) >> 8) << 8 |
                        ((0x5Du * 150 + 128) >> 8);
  // A height of 21 puts the line in row 21 / 2 = 10. The blend comes to 48, 52 and 54 for red,
  // green and blue, give or take one for rounding.
  for (int x = 0; x < 40; ++x) {
    EXPECT_LE(golden::channelDifference(line, p.at(x, 10)), 1) << "column " << x;
    EXPECT_EQ(0xFF000000u, p.at(x, 9)) << "column " << x;
  }
}

TEST_F(StereoWidthSpectrumTest, ShowsTheSideChannelOnScalesOfItsOwn) {
  std::unique_ptr<StereoWidthSpectrum> v(new StereoWidthSpectrum(frame, root, "Stereo Width Spectrum", meter.get()));
  EXPECT_EQ(1u, v->getChannel());
  EXPECT_EQ(1, meter->GetSubscriberCount(1));
  EXPECT_EQ(0, meter->GetSubscriberCount(0));
  EXPECT_FLOAT_EQ(48000.0f, v->sampleRate);
  ASSERT_NE(nullptr, v->ownFreqScale);
  EXPECT_EQ(37, v->freqScale->getLength()) << "half of the height of 75";
}

TEST_F(StereoWidthSpectrumTest, SideChannelMirroredAboutTheCentreLine) {
  UI::ManualUIClock clock(1000);
  std::unique_ptr<StereoWidthSpectrum> v(new StereoWidthSpectrum(frame, root, "Stereo Width Spectrum", meter.get()));
  v->setBounds(0, 0, 96, 40);
  v->setProperty<unsigned int>(String("Color"), 0xFFE0E0E0u);
  DSP::Meter::SpectrumMeter::SpectrumMeterResult r;
  r.fftSize = 1024;
  r.bins = 513;
  for (auto* channel : {&r.mid, &r.side, &r.left, &r.right}) channel->assign(r.bins, 1e-6f);
  // Wide between 300 Hz and 3 kHz, narrow elsewhere.
  for (unsigned k = 0; k < r.bins; ++k) {
    // Bins lie 24000 / 512 = 46.875 Hz apart, so the raised band runs from bin 7 (328 Hz) to bin
    // 63 (2953 Hz); bin 64 is exactly 3000 Hz and stays low.
    const float hz = float(k) * 24000.0f / 512.0f;
    r.side[k] = hz > 300.0f && hz < 3000.0f ? 0.3f : 0.003f;
  }
  std::vector<DSP::Meter::SpectrumMeter::SpectrumMeterResult*> batch{&r};
  meter->GetDelegate()->GetResultsSignal()(meter->GetDelegate()->GetHolder(), batch);
  const golden::Pixels p = render(v.get());
  EXPECT_TRUE(matchesGolden(p, "stereo_width_spectrum"));
  // The shape is its own mirror image about the centre line, at the left
  // end too (rows 19 and 20 hold the centre line, drawn under the shape;
  // the anti-aliasing may differ by the golden tolerance).
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 96; ++x)
      ASSERT_LE(golden::channelDifference(p.at(x, y), p.at(x, 39 - y)), 2) << "(" << x << ", " << y << ")";
}

}  // namespace
