#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "ui/views/audio-canvas/SpectrogramCalculator.h"
#include "ui/views/audio-canvas/tests/SpectrogramTestSupport.h"

namespace {

using UI::SpectrogramCalculator;
using UI::SpectrogramSettings;
using Range = UI::AudioCalculator::SampleRange;

// Channels of samples in memory; reads past the end deliver what there is.
class VectorSource : public UI::AudioDisplaySource {
 public:
  VectorSource(std::vector<std::vector<float>> data, float rate)
      : UI::AudioDisplaySource(String("memory")), data_(std::move(data)), rate_(rate) {}
  float getSampleRate() override { return rate_; }
  uint32_t getNumChannels() override { return uint32_t(data_.size()); }
  uint64_t getLength() override { return data_.empty() ? 0 : data_[0].size(); }
  uint64_t getPosition() override { return position_; }
  void setPosition(uint64_t frame) override { position_ = frame; }
  bool readInterleaved(uint32_t, float*) override { return false; }
  bool readInterleaved(uint32_t, double*) override { return false; }
  bool readDeinterleaved(uint32_t, float* const*) override { return false; }
  bool readDeinterleaved(uint32_t count, double* const* dst) override {
    ++reads;
    const uint64_t end = std::min<uint64_t>(position_ + count, getLength());
    for (uint32_t c = 0; c < data_.size(); ++c)
      for (uint64_t f = position_; f < end; ++f) dst[c][f - position_] = data_[c][f];
    const bool whole = end - position_ == count;
    position_ = end;
    return whole;
  }
  int reads = 0;

 private:
  std::vector<std::vector<float>> data_;
  float rate_;
  uint64_t position_ = 0;
};

const float kRate = 44100.0f;

std::vector<float> Sine(size_t frames, double bin, uint32_t fftLength, float amplitude = 1.0f) {
  std::vector<float> s(frames);
  for (size_t i = 0; i < frames; ++i) s[i] = amplitude * float(std::sin(2.0 * M_PI * bin * double(i) / fftLength));
  return s;
}

using spectrogram_test::InfoFor;
using spectrogram_test::RunOnce;

uint8_t ByteAt(const SpectrogramCalculator& calc, uint32_t channel, int64_t frame, uint32_t bin) {
  const SpectrogramCalculator::FrameRange w = calc.getColumnWindow();
  EXPECT_TRUE(frame >= w.min && frame <= w.max) << "frame " << frame << " outside the window";
  return calc.getBlocks().at(channel).at(size_t(frame - w.min) * calc.getCurrentSettings().bins() + bin);
}

TEST(SpectrogramSettings, SizesFollowTheSettings) {
  struct Case {
    const char* what;
    int32_t mode, fftSizeIndex, zeroPadIndex, overlapIndex;
    uint32_t n, f, t, b, h, r;
  };
  const Case cases[] = {
      {"defaults", 0, 6, 0, 2, 2048, 2048, 2048, 1025, 512, 4},
      {"multiresolution", 1, 6, 0, 2, 2048, 8192, 8192, 4097, 256, 18},
      {"zero padding 3: T = 8F", 0, 6, 3, 2, 2048, 2048, 16384, 8193, 512, 4},
      {"overlap 1: H = F", 0, 6, 0, 0, 2048, 2048, 2048, 1025, 2048, 2},
      {"the smallest size", 0, 0, 0, 7, 32, 32, 32, 17, 1, 18},
      {"indices beyond the tables count as their last entries", 0, 40, 9, 12, 65536, 65536, 8388608, 4194305,
       512, 66},
      {"negative indices as their first", 0, -3, -1, -5, 32, 32, 32, 17, 32, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpectrogramSettings s;
    s.mode = c.mode;
    s.fftSizeIndex = c.fftSizeIndex;
    s.zeroPadIndex = c.zeroPadIndex;
    s.overlapIndex = c.overlapIndex;
    EXPECT_EQ(s.baseSize(), c.n);
    EXPECT_EQ(s.frameLength(), c.f);
    EXPECT_EQ(s.fftLength(), c.t);
    EXPECT_EQ(s.bins(), c.b);
    EXPECT_EQ(s.hop(), c.h);
    EXPECT_EQ(s.reassignLatency(), c.r);
  }
}

TEST(SpectrogramSettings, BlocksTravelWholeAndShortOnesAreRefused) {
  SpectrogramSettings s;
  s.windowType = 0;
  s.magRange = value_range<float>(-90.0f, 6.0f);
  const std::vector<uint8_t> bytes = s.toBytes();
  ASSERT_TRUE(SpectrogramSettings::fromBytes(bytes).valid());
  EXPECT_EQ(SpectrogramSettings::fromBytes(bytes).get(), s);
  const std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
  EXPECT_FALSE(SpectrogramSettings::fromBytes(cut).valid());
  EXPECT_FALSE(SpectrogramSettings::fromBytes({}).valid());

  SpectrogramSettings t = s;
  t.magRange.max = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(t, s) << "a NaN makes the ranges differ";
  t = s;
  t.magRange = value_range<float>(10.0f, -20.0f);
  SpectrogramSettings u = s;
  u.magRange = value_range<float>(-20.0f, -20.0f);
  EXPECT_EQ(t, u) << "an inverted range has width 0";

  // The calculator leaves a short block alone.
  VectorSource source({std::vector<float>(100)}, kRate);
  SpectrogramCalculator calc(std::shared_ptr<UI::AudioDisplaySource>(&source, [](UI::AudioDisplaySource*) {}),
                             SpectrogramSettings(), false);
  bool recompute = true, repaint = true;
  calc.applySettings(cut, recompute, repaint);
  EXPECT_FALSE(recompute);
  EXPECT_FALSE(repaint);
  EXPECT_EQ(calc.getCurrentSettings(), SpectrogramSettings());
}

// Records with a mode that has no analysis or a magnitude range that would
// paint nothing or upside down are refused wherever settings arrive: as a
// block of bytes, and at the calculator's construction.
TEST(SpectrogramSettings, RecordsWithoutAnAnalysisOrAUsableRangeAreRefused) {
  const struct Case {
    const char* what;
    void (*change)(SpectrogramSettings&);
  } cases[] = {
      {"mode 3", [](SpectrogramSettings& s) { s.mode = 3; }},
      {"mode -1", [](SpectrogramSettings& s) { s.mode = -1; }},
      {"mode 2^31 - 1", [](SpectrogramSettings& s) { s.mode = 2147483647; }},
      {"reversed range", [](SpectrogramSettings& s) { s.magRange = value_range<float>(0.0f, -60.0f); }},
      {"narrow range", [](SpectrogramSettings& s) { s.magRange = value_range<float>(-60.0f, -59.5f); }},
      {"NaN end", [](SpectrogramSettings& s) { s.magRange.max = std::numeric_limits<float>::quiet_NaN(); }},
      {"infinite end", [](SpectrogramSettings& s) { s.magRange.min = -std::numeric_limits<float>::infinity(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpectrogramSettings s;
    c.change(s);
    EXPECT_FALSE(s.isUsable());
    EXPECT_FALSE(SpectrogramSettings::fromBytes(s.toBytes()).valid());

    VectorSource source({Sine(44100, 100.0, 2048)}, kRate);
    const std::shared_ptr<UI::AudioDisplaySource> shared(&source, [](UI::AudioDisplaySource*) {});
    SpectrogramSettings plain;
    plain.autoResolution = false;
    SpectrogramCalculator calc(shared, plain, false);
    bool recompute = true, repaint = true;
    calc.applySettings(s.toBytes(), recompute, repaint);
    EXPECT_FALSE(recompute);
    EXPECT_FALSE(repaint);
    EXPECT_EQ(calc.getCurrentSettings(), plain);

    // Made with such a record, a calculator analyses as one made with the
    // defaults does.
    SpectrogramCalculator made(shared, s, false), reference(shared, SpectrogramSettings(), false);
    EXPECT_EQ(made.getCurrentSettings(), SpectrogramSettings());
    const auto bitmap = UI::DIBits::create(UI::Size(100, 64));
    ASSERT_EQ(RunOnce(made, InfoFor(1, 44100, {0, 44099}), bitmap.get()), 0);
    ASSERT_EQ(RunOnce(reference, InfoFor(1, 44100, {0, 44099}), bitmap.get()), 0);
    ASSERT_FALSE(reference.getBlocks().empty());
    EXPECT_EQ(made.getColumnWindow(), reference.getColumnWindow());
    EXPECT_EQ(made.getBlocks(), reference.getBlocks());
    size_t lit = 0;
    for (uint8_t b : made.getBlocks().at(0)) lit += b > 200;
    EXPECT_GT(lit, 0u) << "the sine's bin is lit";
  }
  EXPECT_TRUE(SpectrogramSettings().isUsable());
}

TEST(SpectrogramSettings, ChangesReportRecomputeAndRepaint) {
  struct Case {
    const char* what;
    void (*change)(SpectrogramSettings&);
    bool recompute, repaint;
  };
  const Case cases[] = {
      {"frequency law only", [](SpectrogramSettings& s) { s.freqScaleType = 4; }, false, true},
      {"colour map", [](SpectrogramSettings& s) { s.colorMap = 3; }, false, true},
      {"window", [](SpectrogramSettings& s) { s.windowType = 0; }, true, true},
      {"memory budget", [](SpectrogramSettings& s) { s.memoryBudget = 50.0f; }, true, false},
      {"spare flag: not compared", [](SpectrogramSettings& s) { s.spareFlag = true; }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VectorSource source({std::vector<float>(100)}, kRate);
    SpectrogramCalculator calc(std::shared_ptr<UI::AudioDisplaySource>(&source, [](UI::AudioDisplaySource*) {}),
                               SpectrogramSettings(), false);
    SpectrogramSettings s;
    c.change(s);
    bool recompute = false, repaint = false;
    calc.applySettings(s.toBytes(), recompute, repaint);
    EXPECT_EQ(recompute, c.recompute);
    EXPECT_EQ(repaint, c.repaint);
  }
}

TEST(SpectrogramCalculator, MultiresolutionRegionsAt44100) {
  const std::vector<SpectrogramCalculator::Region> r = SpectrogramCalculator::multiresRegions(8192, kRate);
  ASSERT_EQ(r.size(), 4u);
  const uint32_t starts[] = {0, 149, 594, 2378}, pureEnds[] = {74, 297, 1189, 4096}, fadeEnds[] = {149, 594, 2378};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r[i].pureFirst, starts[i]) << i;
    EXPECT_EQ(r[i].pureLast, pureEnds[i]) << i;
    if (i < 3) { EXPECT_EQ(r[i].fadeEnd, fadeEnds[i]) << i; }
  }
  // At 22.05 kHz region 3 is the last bin alone, where region 2's crossfade
  // ends too.
  const std::vector<SpectrogramCalculator::Region> low = SpectrogramCalculator::multiresRegions(8192, 22050.0f);
  EXPECT_EQ(low[3].pureFirst, 4096u);
  EXPECT_EQ(low[3].pureLast, 4096u);
  EXPECT_EQ(low[2].fadeEnd, 4096u);
}

TEST(SpectrogramCalculator, TheColumnStoreOfAThreeMinuteStereoTrack) {
  VectorSource source({std::vector<float>(10), std::vector<float>(10)}, kRate);
  SpectrogramCalculator calc(std::shared_ptr<UI::AudioDisplaySource>(&source, [](UI::AudioDisplaySource*) {}),
                             SpectrogramSettings(), false);
  const uint64_t frames = calc.trackFrames(180 * 44100);
  EXPECT_EQ(frames, 15505u);
  EXPECT_EQ(calc.columnCount(2, frames), 15537u) << "the frames and 32 spare: the budget would allow 34147";
  EXPECT_EQ(calc.columnCount(2, 100000), 34147u);
}

// Expected bytes from a direct DFT of the same frame (Hann or rectangular
// window scaled to unit mean square, level 10 log10 |X|^2 + 20 log10 (2/F)
// on -120..0 dB over 0..254), computed apart from the code.
TEST(SpectrogramCalculator, ASineCentredOnABinReadsItsLevel) {
  struct Case {
    int32_t window;
    uint8_t atBin, nextBin, threeAway;
  };
  for (const Case& c : {Case{0, 254, 0, 0}, Case{3, 250, 238, 72}}) {
    SCOPED_TRACE(c.window == 0 ? "rectangular" : "Hann");
    VectorSource source({Sine(44100, 100.0, 2048), std::vector<float>(44100, 0.0f)}, kRate);
    SpectrogramSettings s;
    s.autoResolution = false;
    s.windowType = c.window;
    SpectrogramCalculator calc(std::shared_ptr<UI::AudioDisplaySource>(&source, [](UI::AudioDisplaySource*) {}), s,
                               false);
    const auto bitmap = UI::DIBits::create(UI::Size(100, 129));
    ASSERT_EQ(RunOnce(calc, InfoFor(2, 44100, {0, 44099}), bitmap.get()), 0);
    EXPECT_EQ(ByteAt(calc, 0, 10, 100), c.atBin);
    EXPECT_EQ(ByteAt(calc, 0, 10, 101), c.nextBin);
    EXPECT_EQ(ByteAt(calc, 0, 10, 103), c.threeAway);
    EXPECT_EQ(ByteAt(calc, 0, 10, 99), c.nextBin);
    for (int64_t frame : {int64_t(0), int64_t(10), int64_t(86)})
      for (uint32_t bin = 0; bin < 1025; ++bin) ASSERT_EQ(ByteAt(calc, 1, frame, bin), 0) << "silence, bin " << bin;
    EXPECT_EQ(calc.getValidColumns().min, 0);
    EXPECT_EQ(calc.getValidColumns().max, 86) << "the frame of the last sample, 44099 / 512";
    // The silent lane is painted with palette entry 0, the sine's row with a
    // brighter one.
    EXPECT_EQ(bitmap->getPixel(50, 64 + 64), calc.getPalette()[0]);
  }
}

// The last frames reach beyond the track's 4410 samples: what lies beyond
// is zero (expected bytes from a direct DFT with those samples zero).
TEST(SpectrogramCalculator, FramesBeyondTheTrackSeeZeros) {
  VectorSource source({Sine(4410, 100.0, 2048)}, kRate);
  SpectrogramSettings s;
  s.autoResolution = false;
  s.windowType = 0;
  SpectrogramCalculator calc(std::shared_ptr<UI::AudioDisplaySource>(&source, [](UI::AudioDisplaySource*) {}), s,
                             false);
  const auto bitmap = UI::DIBits::create(UI::Size(40, 64));
  ASSERT_EQ(RunOnce(calc, InfoFor(1, 4410, {0, 4409}), bitmap.get()), 0);
  EXPECT_EQ(calc.getValidColumns().max, 8) << "the frame of the last sample, 4409 / 512";
  EXPECT_EQ(ByteAt(calc, 0, 8, 100), 246);
  EXPECT_EQ(ByteAt(calc, 0, 9, 100), 237);
  EXPECT_EQ(ByteAt(calc, 0, 9, 90), 152);
}

// About 8.6 frames a pixel: the one frame that holds a short burst is shown
// at its level when a pixel shows the loudest point of its box, and missed
// when it shows the frame at its centre.
TEST(SpectrogramCalculator, TheLoudestFrameOfAPixelShowsWithMaxOverBins) {
  for (bool maxOverBins : {true, false}) {
    SCOPED_TRACE(maxOverBins ? "max over bins" : "centre frames");
    std::vector<float> track(441000, 0.0f);
    const std::vector<float> burst = Sine(2048, 100.0, 2048);
    std::copy(burst.begin(), burst.end(), track.begin() + 390 * 512 - 1024);  // frame 390 exactly
    VectorSource source({track}, kRate);
    SpectrogramSettings s;
    s.autoResolution = false;
    s.windowType = 0;
    s.maxOverBins = maxOverBins;
    s.overview = false;
    SpectrogramCalculator calc(std::shared_ptr<UI::AudioDisplaySource>(&source, [](UI::AudioDisplaySource*) {}), s,
                               false);
    const auto bitmap = UI::DIBits::create(UI::Size(100, 64));
    ASSERT_EQ(RunOnce(calc, InfoFor(1, track.size(), {0, track.size() - 1}), bitmap.get()), 0);
    uint8_t loudest = 0;
    for (uint8_t b : calc.getBlocks()[0]) loudest = std::max(loudest, b);
    EXPECT_EQ(loudest, 254);
    bool shown = false;
    for (int x = 0; x < 100; ++x)
      for (int y = 0; y < 64; ++y) shown |= bitmap->getPixel(x, y) == calc.getPalette()[254];
    EXPECT_EQ(shown, maxOverBins);
  }
}

TEST(SpectrogramCalculator, ACompositeCalculatorKeepsTheLouderChannel) {
  VectorSource source({Sine(44100, 100.0, 2048, 1.0f), Sine(44100, 300.0, 2048, 0.5f)}, kRate);
  SpectrogramSettings s;
  s.autoResolution = false;
  s.windowType = 0;
  SpectrogramCalculator calc(std::shared_ptr<UI::AudioDisplaySource>(&source, [](UI::AudioDisplaySource*) {}), s,
                             true);
  const auto bitmap = UI::DIBits::create(UI::Size(50, 64));
  ASSERT_EQ(RunOnce(calc, InfoFor(2, 44100, {0, 44099}), bitmap.get()), 0);
  EXPECT_EQ(ByteAt(calc, 0, 20, 100), 254);
  // Half scale: -6.02 dB, 254 x (1 - 6.0206 / 120) = 241.3.
  EXPECT_EQ(ByteAt(calc, 0, 20, 300), 241);
  EXPECT_EQ(ByteAt(calc, 0, 20, 200), 0);
}

TEST(SpectrogramCalculator, AWideKeepMarginKeepsTheFrameBeingWrittenInsideTheWindow) {
  // 20 s over 10 pixels keeps ceil(88200 / 512) + 64 = 237 columns when the
  // window moves, more than the 138 that a budget of 0.2 allows.
  const size_t length = 20 * 44100;
  VectorSource source({Sine(length, 100.0, 2048)}, kRate);
  SpectrogramSettings s;
  s.autoResolution = false;
  s.memoryBudget = 0.2f;
  SpectrogramCalculator calc(std::shared_ptr<UI::AudioDisplaySource>(&source, [](UI::AudioDisplaySource*) {}), s,
                             false);
  EXPECT_EQ(calc.columnCount(1, calc.trackFrames(length)), 138u);
  const auto bitmap = UI::DIBits::create(UI::Size(10, 64));
  EXPECT_EQ(RunOnce(calc, InfoFor(1, length, {0, length - 1}), bitmap.get()), 0);
  const SpectrogramCalculator::FrameRange w = calc.getColumnWindow(), v = calc.getValidColumns();
  EXPECT_EQ(w.max - w.min + 1, 138);
  EXPECT_GE(w.max, int64_t(calc.trackFrames(length)) - 1) << "the last frame was written inside the window";
  EXPECT_TRUE(v.max < v.min || (v.min >= w.min && v.max <= w.max));
}

TEST(SpectrogramCalculator, TooBigSettingsClearTheBitmapAndKeepTheDataPending) {
  VectorSource source({Sine(4410, 100.0, 2048)}, kRate);
  SpectrogramSettings s;
  s.autoResolution = false;
  s.memoryBudget = 0.05f;  // 15000 bytes against 2048 x 16
  SpectrogramCalculator calc(std::shared_ptr<UI::AudioDisplaySource>(&source, [](UI::AudioDisplaySource*) {}), s,
                             false);
  double estimate = 0.0;
  EXPECT_FALSE(SpectrogramCalculator::fitsMemoryBudget(s, &estimate));
  EXPECT_EQ(estimate, 32768.0);
  EXPECT_TRUE(calc.isTooBig());
  const auto bitmap = UI::DIBits::create(UI::Size(20, 20), checked_value<unsigned>(0xFF123456u));
  EXPECT_EQ(RunOnce(calc, InfoFor(1, 4410, {0, 4409}), bitmap.get()), 1);
  EXPECT_EQ(bitmap->getPixel(7, 7), 0u);
  EXPECT_EQ(source.reads, 0);
}

TEST(SpectrogramCalculator, OutOfMemoryEmptiesTheStoreAlertsOnceAndFails) {
  struct Starved : SpectrogramCalculator {
    using SpectrogramCalculator::SpectrogramCalculator;
    void resizeBlocks(size_t) override { throw std::bad_alloc(); }
    void alertOutOfMemory() override { ++alerts; }
    int alerts = 0;
  };
  VectorSource source({Sine(4410, 100.0, 2048)}, kRate);
  Starved calc(std::shared_ptr<UI::AudioDisplaySource>(&source, [](UI::AudioDisplaySource*) {}),
               SpectrogramSettings(), false);
  const auto bitmap = UI::DIBits::create(UI::Size(20, 20));
  EXPECT_EQ(RunOnce(calc, InfoFor(1, 4410, {0, 4409}), bitmap.get()), 2);
  EXPECT_EQ(calc.alerts, 1);
  for (const auto& b : calc.getBlocks()) EXPECT_TRUE(b.empty());
  EXPECT_LT(calc.getColumnWindow().max, calc.getColumnWindow().min);
}

TEST(SpectrogramCalculator, AnUnchangedViewIsPaintedFromTheStore) {
  VectorSource source({Sine(44100, 100.0, 2048)}, kRate);
  SpectrogramCalculator calc(std::shared_ptr<UI::AudioDisplaySource>(&source, [](UI::AudioDisplaySource*) {}),
                             SpectrogramSettings(), false);
  const auto bitmap = UI::DIBits::create(UI::Size(100, 64));
  const UI::AudioScaleInfo info = InfoFor(1, 44100, {0, 44099});
  ASSERT_EQ(RunOnce(calc, info, bitmap.get()), 0);
  const int reads = source.reads;
  EXPECT_GT(reads, 0);
  const uint32_t before = bitmap->getPixel(40, 30);
  bitmap->setPixel(40, 30, 0xFF00FF00u);
  calc.setPendingRanges(Range(1, 0), Range(0, 44099));
  EXPECT_EQ(calc.compute(bitmap.get(), nullptr, nullptr), 0);
  EXPECT_EQ(source.reads, reads) << "no analysis";
  EXPECT_EQ(bitmap->getPixel(40, 30), before) << "painted again";
}

}  // namespace

namespace {

// 100 samples a pixel: a scroll by 1000 samples moves the picture 10
// pixels and leaves only the new samples to paint; 1050 samples is not a
// whole number of pixels.
TEST(SpectrogramCalculator, ScrollingByWholePixelsMovesThePicture) {
  struct Case {
    const char* what;
    Range next, toPaint;
    bool moved;
  };
  const Case cases[] = {
      {"10 pixels to the left", {11000, 20999}, {19999, 20999}, true},
      {"10 pixels to the right", {9000, 18999}, {9000, 10000}, true},
      {"10.5 pixels: everything", {11050, 21049}, {11050, 21049}, false},
      {"no overlap: everything", {30000, 39999}, {30000, 39999}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VectorSource source({Sine(44100, 100.0, 2048)}, kRate);
    SpectrogramSettings s;
    s.autoResolution = false;
    s.overview = false;
    SpectrogramCalculator calc(std::shared_ptr<UI::AudioDisplaySource>(&source, [](UI::AudioDisplaySource*) {}), s,
                               false);
    const auto bitmap = UI::DIBits::create(UI::Size(100, 64));
    ASSERT_EQ(RunOnce(calc, InfoFor(1, 44100, {10000, 19999}), bitmap.get()), 0);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 100; ++x) bitmap->setPixel(x, y, 0xFF000000u | uint32_t(x));
    Range data, view;
    calc.updateScales(InfoFor(1, 44100, c.next), data, view, bitmap.get());
    EXPECT_EQ(data, Range(1, 0));
    EXPECT_EQ(view, c.toPaint);
    const bool left = c.next.min > 10000;
    const uint32_t seen = bitmap->getPixel(left ? 0 : 10, 30) & 0xFF;
    EXPECT_EQ(seen, c.moved ? (left ? 10u : 0u) : (left ? 0u : 10u));
  }
}

}  // namespace

namespace {

// The choices worked through by hand from the view, the bitmap width and
// the main lobe of the Hann window on a linear 0..22050 Hz lane of 241 rows.
TEST(SpectrogramCalculator, AutomaticResolutionFollowsTheView) {
  struct Case {
    const char* what;
    uint64_t visible;
    int width;
    int32_t fftSizeIndex, zeroPadIndex, overlapIndex;
  };
  const Case cases[] = {
      {"10 s on 1000 pixels: 1024 points", 441000, 1000, 5, 0, 2},
      {"60 s on 100 pixels: unchanged", 2646000, 100, 6, 0, 2},
      {"0.1 s on 1000 pixels: 128 points, padded and overlapped", 4410, 1000, 2, 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VectorSource source({std::vector<float>(2646000, 0.0f)}, kRate);
    SpectrogramSettings s;
    s.overview = false;
    SpectrogramCalculator calc(std::shared_ptr<UI::AudioDisplaySource>(&source, [](UI::AudioDisplaySource*) {}), s,
                               false);
    const auto bitmap = UI::DIBits::create(UI::Size(c.width, 241));
    UI::AudioScaleInfo info = InfoFor(1, 2646000, {0, c.visible - 1});
    ASSERT_EQ(RunOnce(calc, info, bitmap.get()), 0);
    EXPECT_EQ(calc.getCurrentSettings().fftSizeIndex, c.fftSizeIndex);
    EXPECT_EQ(calc.getCurrentSettings().zeroPadIndex, c.zeroPadIndex);
    EXPECT_EQ(calc.getCurrentSettings().overlapIndex, c.overlapIndex);
  }
}

}  // namespace

namespace {

// 95 s in view: beyond 90 s each pixel column gets one spectrum of its own
// and the column store keeps one column; with 1000 s the store is used.
TEST(SpectrogramCalculator, LongViewsArePaintedFromOneSpectrumPerColumn) {
  const size_t length = 95 * 44100;
  for (float seconds : {90.0f, 1000.0f}) {
    SCOPED_TRACE(seconds);
    VectorSource source({Sine(length, 100.0, 2048)}, kRate);
    SpectrogramSettings s;
    s.autoResolution = false;
    s.windowType = 0;
    s.overviewSeconds = seconds;
    SpectrogramCalculator calc(std::shared_ptr<UI::AudioDisplaySource>(&source, [](UI::AudioDisplaySource*) {}), s,
                               false);
    const auto bitmap = UI::DIBits::create(UI::Size(50, 64));
    ASSERT_EQ(RunOnce(calc, InfoFor(1, length, {0, length - 1}), bitmap.get()), 0);
    const bool overview = seconds == 90.0f;
    EXPECT_EQ(calc.isOverview(), overview);
    EXPECT_EQ(calc.getBlocks()[0].size() == 1025, overview);
    if (overview) {
      EXPECT_EQ(calc.getBlocks()[0][100], 254) << "the last column's spectrum";
      EXPECT_EQ(calc.getBlocks()[0][90], 0);
    }
    // The sine's row (bin 100 of 1025 on 64 rows of 0..22050 Hz: row 6) is
    // bright in every column.
    for (int x = 0; x < 50; ++x) EXPECT_NE(bitmap->getPixel(x, 63 - 6), calc.getPalette()[0]) << x;
  }
}

}  // namespace

namespace {

// A Hann-windowed sine from sample 11264 on: with reassignment the column
// of frame k holds frame k (the output comes R = 4 frames late and is
// written back there), so frame 22 is loud and frame 16 silent.
TEST(SpectrogramCalculator, ReassignedFramesLandInTheirOwnColumns) {
  std::vector<float> track(44100, 0.0f);
  const std::vector<float> sine = Sine(track.size(), 100.0, 2048);
  std::copy(sine.begin() + 11264, sine.end(), track.begin() + 11264);
  VectorSource source({track, std::vector<float>(track.size(), 0.0f)}, kRate);
  SpectrogramSettings s;
  s.autoResolution = false;
  s.reassign = true;
  SpectrogramCalculator calc(std::shared_ptr<UI::AudioDisplaySource>(&source, [](UI::AudioDisplaySource*) {}), s,
                             false);
  ASSERT_FALSE(calc.isTooBig());
  const auto bitmap = UI::DIBits::create(UI::Size(100, 129));
  ASSERT_EQ(RunOnce(calc, InfoFor(2, track.size(), {0, track.size() - 1}), bitmap.get()), 0);
  const auto peak = [&](uint32_t channel, int64_t frame) {
    uint8_t m = 0;
    for (uint32_t b = 90; b <= 110; ++b) m = std::max(m, ByteAt(calc, channel, frame, b));
    return m;
  };
  EXPECT_GE(peak(0, 40), 240);
  EXPECT_GE(peak(0, 22), 200);
  EXPECT_LE(peak(0, 16), 60);
  EXPECT_EQ(peak(1, 40), 0) << "the silent channel";
}

}  // namespace

namespace {

// Bin 149 ends region 0's crossfade and starts region 1. A burst on that
// bin in the first quarter of frame 100 is seen by the longest window only:
// the crossfade ramps down towards region 1, which reads silence there, and
// the shared bin keeps region 1's value even where a composite column keeps
// the louder of two writes.
TEST(SpectrogramCalculator, TheBinSharedByTwoRegionsHoldsTheNextRegionsLevel) {
  for (bool composite : {false, true}) {
    SCOPED_TRACE(composite ? "composite" : "per channel");
    const size_t length = 2 * 44100;
    std::vector<float> burst(length, 0.0f);
    const std::vector<float> tone = Sine(2048, 149.0 * 2048 / 8192, 2048);
    std::copy(tone.begin(), tone.end(), burst.begin() + 100 * 256 - 4096);
    VectorSource source({std::vector<float>(length, 0.0f), burst}, kRate);
    SpectrogramSettings s;
    s.mode = 1;
    s.autoResolution = false;
    s.windowType = 0;
    s.overview = false;
    SpectrogramCalculator calc(std::shared_ptr<UI::AudioDisplaySource>(&source, [](UI::AudioDisplaySource*) {}), s,
                               composite);
    const auto bitmap = UI::DIBits::create(UI::Size(50, 64));
    ASSERT_EQ(RunOnce(calc, InfoFor(2, length, {0, length - 1}), bitmap.get()), 0);
    const uint32_t lane = composite ? 0 : 1;
    // -12 dB on bin 149 in the 8192 window (228), -12.9 dB on bin 148
    // (226): its crossfade step 74 of 75 towards 0 leaves 226 x 1.5 / 75.
    EXPECT_EQ(ByteAt(calc, lane, 100, 148), 5);
    EXPECT_EQ(ByteAt(calc, lane, 100, 149), 0) << "the crossfade's last step would give 2";
  }
}

}  // namespace

namespace {

// Mode 2 writes the column of frame k when frame k + M = k + 8 is analysed:
// the pass runs on past the track's last frame so that the last columns are
// written too, and silence stays 0.
TEST(SpectrogramCalculator, MixedColumnsReachTheLastFrameAndSilenceStaysZero) {
  VectorSource source({Sine(44100, 400.0, 8192), std::vector<float>(44100, 0.0f)}, kRate);
  SpectrogramSettings s;
  s.mode = 2;
  s.autoResolution = false;
  s.windowType = 3;
  s.overview = false;
  SpectrogramCalculator calc(std::shared_ptr<UI::AudioDisplaySource>(&source, [](UI::AudioDisplaySource*) {}), s,
                             false);
  const auto bitmap = UI::DIBits::create(UI::Size(100, 64));
  ASSERT_EQ(RunOnce(calc, InfoFor(2, 44100, {0, 44099}), bitmap.get()), 0);
  EXPECT_EQ(calc.getValidColumns().min, 0);
  EXPECT_EQ(calc.getValidColumns().max, 172) << "the frame of the last sample, 44099 / 256";
  for (int64_t frame : {int64_t(20), int64_t(100), int64_t(165), int64_t(172)}) {
    SCOPED_TRACE(frame);
    // A full-scale sine on bin 400 of every window length: 0 dB in each
    // (254), a few dB less where the track ends inside the longer windows.
    EXPECT_GE(ByteAt(calc, 0, frame, 400), frame < 150 ? 250 : 200);
    for (uint32_t bin = 0; bin < 4097; ++bin) ASSERT_EQ(ByteAt(calc, 1, frame, bin), 0) << "silence, bin " << bin;
  }
}

}  // namespace

namespace {

// A sine on bin 100 of 2048, worked out from the absolute position, over a
// track far longer than 32-bit positions reach.
class LongSineSource : public UI::AudioDisplaySource {
 public:
  explicit LongSineSource(uint64_t length) : UI::AudioDisplaySource(String("long")), length_(length) {}
  float getSampleRate() override { return kRate; }
  uint32_t getNumChannels() override { return 1; }
  uint64_t getLength() override { return length_; }
  uint64_t getPosition() override { return position_; }
  void setPosition(uint64_t frame) override { position_ = frame; }
  bool readInterleaved(uint32_t, float*) override { return false; }
  bool readInterleaved(uint32_t, double*) override { return false; }
  bool readDeinterleaved(uint32_t, float* const*) override { return false; }
  bool readDeinterleaved(uint32_t count, double* const* dst) override {
    lowest = std::min(lowest, position_);
    const uint64_t end = std::min<uint64_t>(position_ + count, length_);
    for (uint64_t f = position_; f < end; ++f)
      dst[0][f - position_] = std::sin(2.0 * M_PI * 100.0 * double(f % 2048) / 2048.0);
    const bool whole = end - position_ == count;
    position_ = end;
    return whole;
  }
  uint64_t lowest = ~0ull;

 private:
  uint64_t length_;
  uint64_t position_ = 0;
};

TEST(SpectrogramCalculator, PositionsBeyondThirtyTwoBitsAnalyseTheirOwnFrames) {
  const uint64_t length = 6000000000ull, first = 5000000000ull;
  LongSineSource source(length);
  SpectrogramSettings s;
  s.autoResolution = false;
  s.windowType = 3;
  SpectrogramCalculator calc(std::shared_ptr<UI::AudioDisplaySource>(&source, [](UI::AudioDisplaySource*) {}), s,
                             false);
  EXPECT_EQ(calc.trackFrames(length), 11718751u) << "ceil(6e9 / 512) + 1";
  const auto bitmap = UI::DIBits::create(UI::Size(100, 64));
  ASSERT_EQ(RunOnce(calc, InfoFor(1, length, {first, first + 44099}), bitmap.get()), 0);
  EXPECT_GE(source.lowest, first - 8192) << "reads start near the view";
  const int64_t frame = int64_t((first + 22050) / 512);
  ASSERT_EQ(frame, 9765668);
  const SpectrogramCalculator::FrameRange valid = calc.getValidColumns();
  EXPECT_LE(valid.min, frame);
  EXPECT_GE(valid.max, frame);
  EXPECT_EQ(ByteAt(calc, 0, frame, 100), 250);
  EXPECT_EQ(ByteAt(calc, 0, frame, 200), 0);
}

}  // namespace

namespace {

// A sine on bin 400 of 8192 from sample 20480 (frame 80 at a hop of 256)
// on: with reassignment the multiresolution and mixed columns still hold
// their own frames, written 18 frames of reassignment delay (plus M = 8
// when mixed) after the frame analysed, and the onset stays sharp.
TEST(SpectrogramCalculator, ReassignedFourLengthFramesLandInTheirOwnColumns) {
  for (int32_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    std::vector<float> track(44100, 0.0f);
    const std::vector<float> sine = Sine(track.size(), 400.0, 8192);
    std::copy(sine.begin() + 20480, sine.end(), track.begin() + 20480);
    VectorSource source({track, std::vector<float>(track.size(), 0.0f)}, kRate);
    SpectrogramSettings s;
    s.mode = mode;
    s.autoResolution = false;
    s.reassign = true;
    s.overview = false;
    SpectrogramCalculator calc(std::shared_ptr<UI::AudioDisplaySource>(&source, [](UI::AudioDisplaySource*) {}), s,
                               false);
    ASSERT_FALSE(calc.isTooBig());
    ASSERT_EQ(calc.getCurrentSettings().reassignLatency(), 18u);
    const auto bitmap = UI::DIBits::create(UI::Size(100, 129));
    ASSERT_EQ(RunOnce(calc, InfoFor(2, track.size(), {0, track.size() - 1}), bitmap.get()), 0);
    const auto peak = [&](uint32_t channel, int64_t frame) {
      uint8_t m = 0;
      for (uint32_t b = 390; b <= 410; ++b) m = std::max(m, ByteAt(calc, channel, frame, b));
      return m;
    };
    // Without reassignment the 8192 window sees the sine from frame 65 on.
    EXPECT_LE(peak(0, 72), 20);
    EXPECT_LE(peak(0, 76), 20);
    EXPECT_GE(peak(0, 80), 200);
    EXPECT_GE(peak(0, 90), 250);
    EXPECT_EQ(peak(1, 100), 0) << "the silent channel";
  }
}

}  // namespace
