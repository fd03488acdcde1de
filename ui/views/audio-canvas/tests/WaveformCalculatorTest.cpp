#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "ui/views/audio-canvas/AudioDisplayEditListSource.h"
#include "ui/views/audio-canvas/AudioUpdater.h"
#include "ui/views/audio-canvas/WaveformCalculator.h"
#include "ui/views/audio-canvas/tests/DataClip.h"

namespace {

using audio_canvas_test::DataClip;
using Range = value_range<uint64_t>;
using UI::WaveformCalculator;

// A clip of the given samples (frame by frame) and a calculator on it.
struct Fixture {
  std::shared_ptr<DataClip> clip;
  std::shared_ptr<UI::AudioDisplayEditListSource> source;
  std::shared_ptr<WaveformCalculator> calc;
  std::shared_ptr<UI::DIBits> bitmap;
  UI::AudioScaleInfo info;

  Fixture(uint32_t channels, std::vector<float> data, UI::WaveformSettings settings = {}, bool composite = false) {
    const uint64_t frames = data.size() / channels;
    clip = DataClip::make(channels, data);
    EXPECT_TRUE(clip->ready());
    source = std::make_shared<UI::AudioDisplayEditListSource>("t", clip, clip->createReader(0),
                                                              UI::AudioDisplayEditListSource::ChannelMode{});
    calc = std::make_shared<WaveformCalculator>(source, settings, composite);
    info.lanes = static_cast<int32_t>(channels);
    info.length = frames;
    info.view = Range(0, frames - 1);
    info.ampLimits = info.ampRange = value_range<float>(-1, 1);
  }
  // One calculation as the updater drives it.
  int run(int width, int height, Range view) {
    if (!bitmap || bitmap->getWidth() != width || bitmap->getHeight() != height)
      bitmap = UI::AudioUpdater::createBitmap(width, height);
    info.view = view;
    Range d, v;
    calc->updateScales(info, d, v, bitmap.get());
    calc->setPendingRanges(d, v);
    return calc->compute(bitmap.get(), nullptr, {});
  }
  int reads() const { return clip->dataReads; }
};

// A full-scale sine at a quarter of the rate, sampled at 45 degrees.
std::vector<float> quarterRateSine(size_t n) {
  std::vector<float> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<float>(std::sin(M_PI / 2 * i + M_PI / 4));
  return s;
}

TEST(WaveformCalculator, BlockPairsShowPeaksBetweenSamplesOnlyWhenOversampled) {
  struct Case {
    bool oversampled;
    float peak;
    float tolerance;
  };
  for (const Case& c : {Case{false, 0.70710678f, 1e-6f}, Case{true, 1.0f, 0.01f}}) {
    UI::WaveformSettings settings;
    settings.oversampledPeaks = c.oversampled;
    Fixture f(1, quarterRateSine(256 * 40), settings);
    ASSERT_EQ(f.run(100, 20, Range(0, 256 * 40 - 1)), 0);
    const auto& blocks = f.calc->getBlockCache();
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].size(), 40u);
    for (size_t b = 1; b + 1 < 40; ++b) {
      EXPECT_NEAR(blocks[0][b].first, -c.peak, c.tolerance) << c.oversampled << " block " << b;
      EXPECT_NEAR(blocks[0][b].second, c.peak, c.tolerance) << c.oversampled << " block " << b;
    }
    // The track's abrupt start and end ring a little above full scale.
    EXPECT_GE(f.calc->getPeak().get(), c.peak - c.tolerance);
  }
}

TEST(WaveformCalculator, ZoomedOutColumnsComeFromBlocksWithoutReadingSamples) {
  // Each block holds a different level: block k peaks at (k % 7 + 1) / 8.
  const size_t blocks = 1000;
  std::vector<float> data(256 * blocks);
  for (size_t i = 0; i < data.size(); ++i) {
    const float level = static_cast<float>((i / 256) % 7 + 1) / 8;
    data[i] = (i % 2 ? level : -level * 0.5f);
  }
  struct Case {
    bool detail;
    uint64_t samplesPerPixel;
    bool fromBlocks;
  };
  const Case cases[] = {{false, 1024, true}, {false, 1023, false}, {true, 4096, true}, {true, 4095, false}};
  for (const Case& c : cases) {
    UI::WaveformSettings settings;
    settings.detail = c.detail;
    Fixture f(1, data, settings);
    ASSERT_EQ(f.run(40, 20, Range(0, 40 * 1024 - 1)), 0);  // builds the cache
    const int before = f.reads();
    const int width = 50;
    ASSERT_EQ(f.run(width, 20, Range(0, width * c.samplesPerPixel - 1)), 0);
    EXPECT_EQ(f.reads() == before, c.fromBlocks) << c.samplesPerPixel;
    const auto& cols = f.calc->getColumns()[0];
    ASSERT_EQ(cols.size(), static_cast<size_t>(width));
    // Every column spans whole blocks of the track: the independent
    // minimum and maximum over its samples.
    for (int x = 0; x < width; ++x) {
      const uint64_t from = x * c.samplesPerPixel, to = (x + 1) * c.samplesPerPixel;  // exclusive
      float lo = 1e9f, hi = -1e9f;
      // Block columns cover the blocks whose start lies in the column.
      const uint64_t a = c.fromBlocks ? (from + 255) / 256 * 256 : from;
      const uint64_t b = c.fromBlocks ? std::min<uint64_t>((to + 255) / 256 * 256, data.size()) : to;
      for (uint64_t i = a; i < b; ++i) {
        lo = std::min(lo, data[i]);
        hi = std::max(hi, data[i]);
      }
      ASSERT_EQ(cols[x].first, lo) << c.samplesPerPixel << " column " << x;
      ASSERT_EQ(cols[x].second, hi) << c.samplesPerPixel << " column " << x;
    }
  }
}

TEST(WaveformCalculator, AFailedReadLeavesLaterBlocksSilentAndSaysSo) {
  // Two chunks of 128 blocks; the second chunk's read fails.
  std::vector<float> data(256 * 256, 0.5f);
  Fixture f(1, data);
  f.clip->failFrom(256 * 200);
  ASSERT_FALSE(f.clip->truncateFailed);
  EXPECT_EQ(f.run(100, 20, Range(0, data.size() - 1)), 2);
  EXPECT_GE(f.calc->getFailedReads(), 1);
  const auto& blocks = f.calc->getBlockCache()[0];
  for (size_t b = 0; b < 127; ++b) ASSERT_EQ(blocks[b], WaveformCalculator::Pair(0.5f, 0.5f)) << b;
  // Not the first chunk's samples again: what was not delivered is zero.
  for (size_t b = 128; b < 256; ++b) ASSERT_EQ(blocks[b], WaveformCalculator::Pair(0.0f, 0.0f)) << b;
}

TEST(WaveformCalculator, SettingsAskForARepaintOnlyWhenTheLookChanges) {
  Fixture f(1, std::vector<float>(1000, 0.1f));
  struct Case {
    const char* what;
    void (*change)(UI::WaveformSettings&);
    bool repaint;
  };
  const Case cases[] = {
      {"nothing", [](UI::WaveformSettings&) {}, false},
      {"curve colour", [](UI::WaveformSettings& s) { s.curveColor = 1; }, true},
      {"background", [](UI::WaveformSettings& s) { s.backgroundColor = 1; }, true},
      {"detail", [](UI::WaveformSettings& s) { s.detail = true; }, true},
      {"length", [](UI::WaveformSettings& s) { s.interpolationLength = 3; }, true},
      {"skip zeros", [](UI::WaveformSettings& s) { s.skipZeros = true; }, false},
      {"outline", [](UI::WaveformSettings& s) { s.outlineColor = 5; }, false},
  };
  for (const Case& c : cases) {
    UI::WaveformSettings s = f.calc->getSettings();
    c.change(s);
    std::vector<uint8_t> bytes(sizeof s);
    std::memcpy(bytes.data(), &s, sizeof s);
    bool recompute = true, repaint = !c.repaint;
    f.calc->applySettings(bytes, recompute, repaint);
    EXPECT_FALSE(recompute) << c.what;
    EXPECT_EQ(repaint, c.repaint) << c.what;
    EXPECT_EQ(std::memcmp(&f.calc->getSettings(), &s, sizeof s), 0) << c.what;
  }
}

TEST(WaveformRendering, AFlatColumnBetweenRowsCoversBothInProportion) {
  // Eleven rows from +1 (row 0) to -1 (row 10): row = 5 (1 - a). At exactly
  // 0.25 pixels per sample the bars have no outline and a flat fill in the
  // centre colour, whose blue is 255: a blend keeps it exact, over a clear
  // background and over one of the same colour.
  struct Case {
    float amplitude;
    int row;
    double above, below;  // coverage of rows row and row + 1
    uint32_t background;
  };
  const uint32_t centre = UI::WaveformSettings{}.gradientCenterColor;
  const Case cases[] = {{-0.06f, 5, 0.7, 0.3, 0u}, {0.0f, 5, 1.0, 0.0, 0u}, {-0.06f, 5, 0.7, 0.3, centre}};
  for (const Case& c : cases) {
    UI::WaveformSettings settings;
    settings.zeroLineColor = settings.backgroundColor = c.background;
    Fixture f(1, std::vector<float>(400, c.amplitude), settings);
    ASSERT_EQ(f.run(100, 11, Range(0, 399)), 0);
    EXPECT_LT(f.calc->getBarBlend(), 1e-6f);
    const bool clear = (c.background >> 24) == 0;
    for (int x = 0; x < 100; ++x) {
      const uint32_t at = f.bitmap->getPixel(x, c.row), next = f.bitmap->getPixel(x, c.row + 1);
      ASSERT_NEAR(at >> 24, clear ? 255 * c.above : 255, 1.0) << c.amplitude << " column " << x;
      ASSERT_NEAR(next >> 24, clear ? 255 * c.below : 255, 1.0) << c.amplitude << " column " << x;
      if (c.above > 0) { ASSERT_EQ(at & 0xFFFFFFu, centre & 0xFFFFFFu) << c.amplitude << " column " << x; }
      if (c.below > 0) { ASSERT_EQ(next & 0xFFFFFFu, centre & 0xFFFFFFu) << c.amplitude << " column " << x; }
      ASSERT_EQ(f.bitmap->getPixel(x, c.row - 1), c.background) << x;
      ASSERT_EQ(f.bitmap->getPixel(x, c.row + 2), c.background) << x;
    }
  }
}

// Records the view range each calculation was asked to paint.
class Recording : public WaveformCalculator {
 public:
  using WaveformCalculator::WaveformCalculator;
  std::vector<Range> views;
  int calculate(UI::DIBits* bitmap) override {
    Range d, v;
    getPendingRanges(d, v);
    views.push_back(v);
    return WaveformCalculator::calculate(bitmap);
  }
};

TEST(WaveformCalculator, AScrollByWholePixelsRepaintsOnlyTheNewColumns) {
  std::vector<float> data(10000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(std::sin(i * 0.37) * std::cos(i * 0.011));
  std::shared_ptr<DataClip> clip = DataClip::make(1, data);
  ASSERT_TRUE(clip->ready());
  auto makeSource = [&] {
    return std::make_shared<UI::AudioDisplayEditListSource>("t", clip, clip->createReader(0),
                                                            UI::AudioDisplayEditListSource::ChannelMode{});
  };
  UI::AudioScaleInfo info;
  info.length = data.size();
  info.ampLimits = info.ampRange = value_range<float>(-1, 1);
  struct Case {
    uint64_t newFirst;  // the view of 1000 samples over 100 pixels moves here from 0
    Range painted;
  };
  const Case cases[] = {{100, Range(999, 1099)}, {105, Range(105, 1104)}, {50, Range(999, 1049)}};
  for (const Case& c : cases) {
    UI::AudioUpdater updater;
    auto calc = std::make_shared<Recording>(makeSource(), UI::WaveformSettings{}, false);
    calc->setActive(true);
    info.view = Range(0, 999);
    auto bitmap = updater.addCalculator(calc, 100, 30, info, false).lock();
    ASSERT_TRUE(bitmap);
    info.view = Range(c.newFirst, c.newFirst + 999);
    updater.setScaleInfo(calc.get(), info);
    ASSERT_EQ(calc->views.size(), 2u);
    EXPECT_EQ(calc->views[1], c.painted) << c.newFirst;

    // What stays on screen is what a fresh calculation paints there.
    auto fresh = std::make_shared<WaveformCalculator>(makeSource(), UI::WaveformSettings{}, false);
    fresh->setActive(true);
    auto expected = updater.addCalculator(fresh, 100, 30, info, false).lock();
    for (int y = 0; y < 30; ++y)
      for (int x = 1; x < 85; ++x)  // column 0 was joined to a neighbour now gone
        ASSERT_EQ(bitmap->getPixel(x, y), expected->getPixel(x, y)) << c.newFirst << " at " << x << "," << y;
  }
}

}  // namespace

namespace {

TEST(WaveformRendering, ZoomedInTheCurveFollowsTheSignalBetweenSamples) {
  // 40 samples of a slow sine over 400 pixels: a curve, no bars.
  const double w = 2 * M_PI / 16;
  std::vector<float> data(4000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(0.8 * std::sin(w * i));
  UI::WaveformSettings settings;
  settings.zeroLineColor = 0;
  Fixture f(1, data, settings);
  const uint64_t first = 1000;
  const int height = 101;
  ASSERT_EQ(f.run(400, height, Range(first, first + 39)), 0);
  ASSERT_GE(f.calc->getCurves()[0].size(), 2u);
  EXPECT_EQ(f.calc->getDotSize(), 1);
  int checked = 0;
  for (int x = 0; x < 400; ++x) {
    if (x % 10 >= 2 && x % 10 <= 7) continue;  // the dots' columns
    const double p = (x + 0.5) / 10 - 0.5;
    const double row = (1 - 0.8 * std::sin(w * (first + p))) / 2 * (height - 1);
    const int y = static_cast<int>(std::lround(row));
    EXPECT_GT(f.bitmap->getPixel(x, y) >> 24, 0u) << "column " << x << " row " << y;
    for (int far : {y - 4, y + 4})
      if (far >= 0 && far < height) { EXPECT_EQ(f.bitmap->getPixel(x, far), 0u) << "column " << x << " row " << far; }
    ++checked;
  }
  EXPECT_GT(checked, 100);
}

}  // namespace

namespace {

TEST(WaveformCalculator, BlockCacheEdgeCases) {
  // A short track has one block.
  {
    Fixture f(1, std::vector<float>(100, 0.25f));
    ASSERT_EQ(f.run(50, 10, Range(0, 99)), 0);
    ASSERT_EQ(f.calc->getBlockCache()[0].size(), 1u);
    EXPECT_EQ(f.calc->getBlockCache()[0][0].second, 0.25f);
  }
  // A composite of two channels has one lane holding their mean.
  {
    std::vector<float> stereo;
    for (int i = 0; i < 512; ++i) {
      stereo.push_back(i < 256 ? 0.5f : -0.2f);
      stereo.push_back(i < 256 ? 0.1f : -0.6f);
    }
    Fixture f(2, stereo, {}, true);
    ASSERT_EQ(f.run(50, 10, Range(0, 511)), 0);
    const auto& blocks = f.calc->getBlockCache();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_NEAR(blocks[0][0].first, 0.3f, 1e-6);
    EXPECT_NEAR(blocks[0][1].second, -0.4f, 1e-6);
    EXPECT_EQ(f.calc->getColumns().size(), 1u);
  }
  // Skip zeros: silence then positive samples keeps the smallest positive
  // as the minimum; zoomed out, all-zero blocks are left out.
  {
    UI::WaveformSettings settings;
    settings.skipZeros = true;
    std::vector<float> data(256 * 8, 0.0f);
    for (int i = 128; i < 256; ++i) data[i] = 0.1f + 0.001f * (i - 128);
    Fixture f(1, data, settings);
    ASSERT_EQ(f.run(2, 10, Range(0, data.size() - 1)), 0);
    EXPECT_EQ(f.calc->getBlockCache()[0][0], WaveformCalculator::Pair(0.1f, data[255]));
    EXPECT_EQ(f.calc->getBlockCache()[0][5], WaveformCalculator::Pair(0.0f, 0.0f));
    // 1024 samples per column: column 0 holds the block with signal,
    // column 1 only silent blocks.
    EXPECT_EQ(f.calc->getColumns()[0][0], WaveformCalculator::Pair(0.1f, data[255]));
    EXPECT_EQ(f.calc->getColumns()[0][1], WaveformCalculator::Pair(0.0f, 0.0f));
  }
}

class OtherCalculator : public UI::AudioCalculator {
 public:
  OtherCalculator() : UI::AudioCalculator(nullptr, false) {}
  int calculate(UI::DIBits*) override { return 0; }
};

TEST(WaveformCalculator, ADonorGivesItsCacheOnlyWhenItIsAWaveform) {
  Fixture a(1, std::vector<float>(2048, 0.75f));
  ASSERT_EQ(a.run(40, 10, Range(0, 2047)), 0);
  Fixture b(1, std::vector<float>(2048, 0.1f));
  b.bitmap = UI::AudioUpdater::createBitmap(2, 10);  // 1024 samples per column: no sample reads
  Range d, v;
  b.calc->updateScales(b.info, d, v, b.bitmap.get());
  b.calc->setPendingRanges(d, v);
  const int reads = b.reads();
  EXPECT_EQ(b.calc->compute(b.bitmap.get(), nullptr, a.calc), 0);
  EXPECT_EQ(b.calc->getBlockCache()[0][3], WaveformCalculator::Pair(0.75f, 0.75f));
  EXPECT_EQ(b.reads(), reads);
  b.calc->setPendingRanges(d, v);
  EXPECT_EQ(b.calc->compute(b.bitmap.get(), nullptr, std::make_shared<OtherCalculator>()), 2);
}

}  // namespace

namespace {

// A quiet track with samples no source should give: at every zoom (blocks,
// columns from samples, oversampled peaks, dots and curves) every pair, dot
// and curve point is a finite number, so that the rows drawn from them are
// defined, and NaN draws as silence.
TEST(WaveformCalculator, FaultySamplesDrawAsFiniteLevels) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  std::vector<float> data(256 * 200);
  for (size_t i = 0; i < data.size(); ++i) data[i] = 0.1f * static_cast<float>(std::sin(0.01 * i));
  const size_t at = 256 * 100;
  const float faults[] = {nan, inf, -inf, 1e30f, -3e38f, nan, nan, inf};
  for (size_t k = 0; k < 8; ++k) data[at + 3 * k] = faults[k];
  // An all-NaN block reads as silence.
  for (size_t i = 256 * 150; i < 256 * 151; ++i) data[i] = nan;
  struct Zoom {
    int width;
    uint64_t first, last;
  };
  const Zoom zooms[] = {{100, 0, data.size() - 1}, {400, at - 2000, at + 2000}, {400, at - 5, at + 30},
                        {400, 256 * 150 - 10, 256 * 150 + 10}};
  for (bool oversampled : {false, true})
    for (const Zoom& z : zooms) {
      SCOPED_TRACE(testing::Message() << "oversampled " << oversampled << ", view " << z.first << "-" << z.last);
      UI::WaveformSettings settings;
      settings.oversampledPeaks = oversampled;
      Fixture f(1, data, settings);
      ASSERT_EQ(f.run(z.width, 50, Range(z.first, z.last)), 0);
      for (const auto& lane : f.calc->getBlockCache())
        for (const auto& p : lane) ASSERT_TRUE(std::isfinite(p.first) && std::isfinite(p.second));
      for (const auto& lane : f.calc->getColumns())
        for (const auto& p : lane) ASSERT_TRUE(std::isfinite(p.first) && std::isfinite(p.second));
      for (const auto& lane : f.calc->getDots())
        for (const auto& d : lane) ASSERT_TRUE(std::isfinite(d.second));
      for (const auto& lane : f.calc->getCurves())
        for (const auto& c : lane) ASSERT_TRUE(std::isfinite(c.first) && std::isfinite(c.second));
      ASSERT_TRUE(f.calc->getPeak().valid());
      EXPECT_TRUE(std::isfinite(f.calc->getPeak().get()));
    }
  // The NaN block's pair is silence.
  Fixture f(1, data);
  ASSERT_EQ(f.run(100, 50, Range(0, data.size() - 1)), 0);
  EXPECT_EQ(f.calc->getBlockCache()[0][150], WaveformCalculator::Pair(0.0f, 0.0f));
}

}  // namespace
