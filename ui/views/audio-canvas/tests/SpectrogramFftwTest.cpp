#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/views/audio-canvas/SpectrogramCalculator.h"
#include "ui/views/audio-canvas/tests/SpectrogramTestSupport.h"

namespace {

using UI::SpectrogramCalculator;
using UI::SpectrogramSettings;
using Range = UI::AudioCalculator::SampleRange;
using spectrogram_test::InfoFor;
using spectrogram_test::RunOnce;

class OneChannelSource : public UI::AudioDisplaySource {
 public:
  OneChannelSource(std::vector<float> data, float rate)
      : UI::AudioDisplaySource(String("memory")), data_(std::move(data)), rate_(rate) {}
  float getSampleRate() override { return rate_; }
  uint32_t getNumChannels() override { return 1; }
  uint64_t getLength() override { return data_.size(); }
  uint64_t getPosition() override { return position_; }
  void setPosition(uint64_t frame) override { position_ = frame; }
  bool readInterleaved(uint32_t, float*) override { return false; }
  bool readInterleaved(uint32_t, double*) override { return false; }
  bool readDeinterleaved(uint32_t, float* const*) override { return false; }
  bool readDeinterleaved(uint32_t count, double* const* dst) override {
    const uint64_t end = std::min<uint64_t>(position_ + count, data_.size());
    for (uint64_t f = position_; f < end; ++f) dst[0][f - position_] = data_[f];
    const bool whole = end - position_ == count;
    position_ = end;
    return whole;
  }

 private:
  std::vector<float> data_;
  float rate_;
  uint64_t position_ = 0;
};

// Levels in dB of |X|^2 x (2/W)^2 over the bins of an FFTW r2c of length n
// whose input is the middle w samples of the frame (the rest zero).
std::vector<double> LevelsDb(const std::vector<double>& frame, size_t n, size_t w) {
  std::vector<double> in(n, 0.0);
  const size_t e = (frame.size() - w) / 2;
  for (size_t i = e; i < e + w; ++i) in[i] = frame[i];
  std::vector<fftw_complex> out(n / 2 + 1);
  fftw_plan plan = fftw_plan_dft_r2c_1d(int(n), in.data(), out.data(), FFTW_ESTIMATE);
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  std::vector<double> db(n / 2 + 1);
  for (size_t j = 0; j < db.size(); ++j) {
    const double p = out[j][0] * out[j][0] + out[j][1] * out[j][1];
    db[j] = 10.0 * std::log10(p) + 20.0 * std::log10(2.0 / double(w));
  }
  return db;
}

// A multiresolution column of a rectangular-window analysis at the 44.1 kHz
// defaults, byte for byte against FFTW: each region's bins from its own
// window length, the crossfades between them, the levels on -120..0 dB.
TEST(SpectrogramFftw, AMultiresolutionColumnMatchesFourFftwSpectra) {
  const float rate = 44100.0f;
  const size_t length = 2 * 44100;
  std::vector<float> track(length);
  uint32_t seed = 12345;
  for (size_t i = 0; i < length; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double noise = (double(seed >> 8) / double(1u << 24) - 0.5) * 1e-2;
    const double t = double(i) / rate;
    track[i] = float(0.5 * std::sin(2 * M_PI * 150.0 * t) + 0.2 * std::sin(2 * M_PI * 1000.3 * t) +
                     0.1 * std::sin(2 * M_PI * 5000.7 * t) + 0.05 * std::sin(2 * M_PI * 15000.1 * t) +
                     // in the three crossfades, where the window lengths see them differently
                     0.3 * std::sin(2 * M_PI * 601.7 * t) + 0.3 * std::sin(2 * M_PI * 2403.1 * t) +
                     0.3 * std::sin(2 * M_PI * 9001.3 * t) + noise);
  }
  OneChannelSource source(track, rate);
  SpectrogramSettings s;
  s.mode = 1;
  s.autoResolution = false;
  s.windowType = 0;
  s.overview = false;
  SpectrogramCalculator calc(std::shared_ptr<UI::AudioDisplaySource>(&source, [](UI::AudioDisplaySource*) {}), s,
                             false);
  const SpectrogramSettings& cur = calc.getCurrentSettings();
  ASSERT_EQ(cur.frameLength(), 8192u);
  ASSERT_EQ(cur.fftLength(), 8192u);
  ASSERT_EQ(cur.hop(), 256u);
  const uint32_t B = cur.bins();

  const auto bitmap = UI::DIBits::create(UI::Size(100, 64));
  ASSERT_EQ(RunOnce(calc, InfoFor(1, length, Range(0, length - 1)), bitmap.get()), 0);

  const int64_t k = 100;  // centred on sample 25600, wholly inside the track
  const SpectrogramCalculator::FrameRange w = calc.getColumnWindow();
  ASSERT_TRUE(k >= w.min && k <= w.max);
  const uint8_t* column = calc.getBlocks()[0].data() + size_t(k - w.min) * B;

  std::vector<double> frame(8192);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = track[size_t(k) * 256 - 4096 + i];
  std::vector<double> level[4];
  for (int r = 0; r < 4; ++r) level[r] = LevelsDb(frame, 8192, 8192u >> r);
  const auto byteLevel = [](double db) { return std::fmin(std::fmax((db + 120.0) * 254.0 / 120.0, 0.0), 254.0); };
  const auto bin = [&](double hz) { return std::min<long>(std::lround(hz * 8192.0 / rate), long(B) - 1); };
  const double from[4] = {0, 800, 3200, 12800}, to[4] = {400, 1600, 6400, rate / 2.0}, fadeTo[3] = {800, 3200, 12800};
  std::vector<double> expected(B, -1.0);
  for (int r = 0; r < 4; ++r) {
    for (long i = bin(from[r]); i <= bin(to[r]); ++i) expected[size_t(i)] = byteLevel(level[r][size_t(i)]);
    if (r == 3) continue;
    const long i1 = bin(to[r]), m = bin(fadeTo[r]);
    for (long j = 1; j < m - i1; ++j) {
      const double a = byteLevel(level[r][size_t(i1 + j)]), b = byteLevel(level[r + 1][size_t(i1 + j)]);
      expected[size_t(i1 + j)] = a + (double(j) - 0.5) / double(m - i1) * (b - a);
    }
  }
  int exact = 0, off = 0;
  for (uint32_t j = 0; j < B; ++j) {
    ASSERT_GE(expected[j], 0.0) << "bin " << j << " has no region";
    const long want = std::lround(expected[j]);
    if (column[j] == want)
      ++exact;
    else if (std::abs(long(column[j]) - want) == 1 && std::fabs(expected[j] - std::floor(expected[j]) - 0.5) < 0.05)
      ++off;  // single-precision power on a rounding edge
    else
      ADD_FAILURE() << "bin " << j << ": " << int(column[j]) << " against " << expected[j];
  }
  EXPECT_LE(off, int(B) / 100) << exact << " exact";
  // The crossfades see different levels from their two window lengths.
  int differing = 0;
  for (int r = 0; r < 3; ++r)
    for (long i = bin(to[r]) + 1; i < bin(fadeTo[r]); ++i)
      differing += std::fabs(byteLevel(level[r][size_t(i)]) - byteLevel(level[r + 1][size_t(i)])) > 4.0;
  EXPECT_GT(differing, 100);
  // The sines stand out in their regions.
  EXPECT_GT(column[bin(150.0)], 200);
  EXPECT_GT(column[bin(15000.1)], 150);
}

// Mode 2 mixes the four window lengths of one frame per bin: each byte lies
// between the lowest and the highest of the four levels of the frame whose
// column it is, also across a tone's onset, where the frames M = 8 apart
// differ by far more. A steady tone takes the longest window next to its
// peak, where the shorter ones smear it.
TEST(SpectrogramFftw, AMixedColumnLiesAmongItsFrameLevelsAndFavoursTheLongWindowForATone) {
  const float rate = 44100.0f;
  const size_t length = 2 * 44100, onset = 30000;
  std::vector<float> track(length);
  uint32_t seed = 777;
  for (size_t i = 0; i < length; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double noise = (double(seed >> 8) / double(1u << 24) - 0.5) * 1e-3;
    const double t = double(i) / rate;
    track[i] = float(noise + (i >= onset ? 0.5 * std::sin(2 * M_PI * 1000.3 * t) : 0.0));
  }
  OneChannelSource source(track, rate);
  SpectrogramSettings s;
  s.mode = 2;
  s.autoResolution = false;
  s.windowType = 0;
  s.overview = false;
  SpectrogramCalculator calc(std::shared_ptr<UI::AudioDisplaySource>(&source, [](UI::AudioDisplaySource*) {}), s,
                             false);
  const uint32_t B = calc.getCurrentSettings().bins();
  ASSERT_EQ(calc.getCurrentSettings().hop(), 256u);
  const auto bitmap = UI::DIBits::create(UI::Size(100, 64));
  ASSERT_EQ(RunOnce(calc, InfoFor(1, length, Range(0, length - 1)), bitmap.get()), 0);
  const SpectrogramCalculator::FrameRange w = calc.getColumnWindow();
  const auto byteLevel = [](double db) { return std::fmin(std::fmax((db + 120.0) * 254.0 / 120.0, 0.0), 254.0); };
  const long toneBin = std::lround(1000.3 * 8192 / rate);
  // Frames 90 to 140 cover the onset at sample 30000 (frame 117).
  int outside = 0;
  for (int64_t k = 90; k <= 140; k += 2) {
    ASSERT_TRUE(k >= w.min && k <= w.max) << k;
    const uint8_t* column = calc.getBlocks()[0].data() + size_t(k - w.min) * B;
    std::vector<double> frame(8192);
    for (size_t i = 0; i < frame.size(); ++i) {
      const int64_t at = k * 256 - 4096 + int64_t(i);
      frame[i] = at >= 0 && at < int64_t(length) ? track[size_t(at)] : 0.0;
    }
    std::vector<double> level[4];
    for (int r = 0; r < 4; ++r) level[r] = LevelsDb(frame, 8192, 8192u >> r);
    for (uint32_t j = 0; j < B; ++j) {
      double low = 254.0, high = 0.0;
      for (int r = 0; r < 4; ++r) {
        low = std::fmin(low, byteLevel(level[r][j]));
        high = std::fmax(high, byteLevel(level[r][j]));
      }
      if (column[j] + 1.0 < low || column[j] - 1.0 > high) {
        if (++outside <= 5)
          ADD_FAILURE() << "frame " << k << " bin " << j << ": " << int(column[j]) << " outside " << low << " .. "
                        << high;
      }
    }
    if (k == 140)
      for (long d : {6L, 10L}) {
        const size_t j = size_t(toneBin + d);
        EXPECT_NEAR(column[j], byteLevel(level[0][j]), 2.0) << "bin " << j;
        EXPECT_GT(byteLevel(level[3][j]) - column[j], 30.0) << "bin " << j;
      }
  }
  EXPECT_EQ(outside, 0);
}

}  // namespace
