#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "dsp/kernels/BiquadCoeffs.h"
#include "dsp/blocks/Butterworth2.h"
#include "dsp/blocks/HoldRelease.h"
#include "dsp/blocks/SmoothIIRFilter.h"

namespace {

const double kPi = 3.14159265358979323846;

TEST(HoldRelease, HoldsThenReleasesAndSnaps) {
  DSP::HoldRelease h;
  h.Init(600u, 300u, false, false, 100.0f, 0.0f, 0.01f);
  EXPECT_EQ(60, h.holdLength);
  EXPECT_FLOAT_EQ(static_cast<float>(1 - std::exp(-1.0 / 30)), h.releaseCoef);
  EXPECT_EQ(1.0f, h.Update(1.0f));
  for (int i = 0; i < 59; ++i) ASSERT_EQ(1.0f, h.Update(0.0f)) << i;
  EXPECT_LT(h.Update(0.0f), 1.0f);
  float v = 1;
  for (int i = 0; i < 1000; ++i) v = h.Update(0.0f);
  EXPECT_EQ(0.0f, v);  // snapped, not merely close
}

TEST(HoldRelease, DirectionFlagsAndImmediateRelease) {
  DSP::HoldRelease h;
  h.Init(0u, 0u, true, false, 48000.0, 0.0f, 0.0f);
  EXPECT_EQ(1.0f, h.releaseCoef);
  EXPECT_EQ(0.0f, h.Update(-3.0f));
  EXPECT_EQ(2.0f, h.Update(2.0f));
  EXPECT_EQ(0.0f, h.Update(0.0f));  // hold 0, release coefficient 1

  DSP::HoldRelease gr;  // gain reduction: rest 1, follows only falls
  gr.Init(0u, 100u, false, true, 1000.0f, 1.0f, 1e-4f);
  EXPECT_EQ(1.0f, gr.Update(1.5f));
  EXPECT_EQ(0.5f, gr.Update(0.5f));
  float block[3] = {0.7f, 0.7f, 0.2f};
  gr.ProcessBlock(3, block);
  EXPECT_GT(block[0], 0.5f);
  EXPECT_EQ(0.2f, block[2]);
  gr.Reset();
  EXPECT_EQ(1.0f, gr.value);
}

// A block through the ballistics equals sample-by-sample updates, for rests
// at 0 and 1, both direction flags, holds of none and several samples, and
// blocks that end inside a hold, with a sample that is not a number and
// infinite ones among them.
TEST(HoldRelease, BlocksMatchSampleUpdates) {
  struct Setting {
    unsigned holdMs, releaseMs;
    bool falls, rises;
    float rest;
  };
  const Setting settings[] = {{0, 0, false, false, 0.0f},  {50, 30, false, false, 0.0f}, {20, 200, true, false, 0.0f},
                              {30, 100, false, true, 1.0f}, {10, 5, false, false, 1.0f},  {20, 200, true, true, 0.0f},
                              {30, 100, false, true, 0.0f}, {20, 50, true, false, 1.0f},  {5, 40, true, true, 1.0f},
                              {0, 300, false, false, 1.0f}, {0, 300, true, false, 0.0f}, {0, 40, false, true, 1.0f}};
  for (const Setting& st : settings) {
    DSP::HoldRelease a, b;
    a.Init(st.holdMs, st.releaseMs, st.falls, st.rises, 1000.0f, st.rest, 1e-4f);
    b = a;
    std::vector<float> x(3000), y(3000);
    for (size_t i = 0; i < x.size(); ++i)
      x[i] = st.rest + float(std::sin(0.05 * double(i)) * std::sin(0.0031 * double(i))) * (i % 97 < 3 ? 2.0f : 0.6f);
    x[1500] = std::nanf("");
    x[1700] = INFINITY;
    x[1900] = -INFINITY;
    for (size_t i = 0; i < x.size(); ++i) y[i] = a.Update(x[i]);
    size_t at = 0;
    for (unsigned n : {1u, 13u, 40u, 512u, 7u, 2427u}) {
      b.ProcessBlock(n, x.data() + at);
      at += n;
    }
    ASSERT_EQ(at, x.size());
    for (size_t i = 0; i < x.size(); ++i)
      ASSERT_TRUE(x[i] == y[i] || (std::isnan(x[i]) && std::isnan(y[i]))) << st.holdMs << " " << i;
    EXPECT_EQ(a.holdCount, b.holdCount);
    EXPECT_EQ(a.value, b.value);
  }
}

// Two followers run side by side leave every bit (signed zeros and NaN
// included) and their states as each one's own blocks do, for every pair of
// settings: a level's and a gain's follower with and without holds, rests at
// 0, -0 and 1, both direction flags, a threshold that snaps at once and one
// below zero, over stretches that sit exactly at the rest and samples that
// are not numbers or infinite.
TEST(HoldRelease, PairsMatchTheirOwnBlocks) {
  struct Setting {
    unsigned holdMs, releaseMs;
    bool falls, rises;
    float rest, threshold;
  };
  const Setting settings[] = {{0, 300, true, false, 0.0f, 1e-3f},   {0, 300, false, false, 1.0f, 1e-3f},
                              {20, 200, true, false, 0.0f, 1e-4f},  {30, 100, false, false, 1.0f, 1e-4f},
                              {0, 0, true, false, 0.0f, 0.0f},      {0, 0, false, false, 1.0f, 0.0f},
                              {50, 30, false, false, 0.0f, 1e-4f},  {5, 40, false, false, -0.0f, 1e-4f},
                              {0, 40, true, false, 0.0f, 10.0f},    {0, 40, false, false, 1.0f, 10.0f},
                              {30, 100, false, true, 1.0f, 1e-4f},  {20, 200, true, true, 0.0f, 1e-4f},
                              {5, 40, false, false, -0.0f, -1.0f},  {0, 40, true, false, 1.0f, 10.0f},
                              {10, 5, false, true, -0.0f, 1e-4f},   {0, 60, false, false, 0.0f, -1.0f},
                              {0, 300, true, false, 0.0f, -1.0f}};
  std::vector<float> signal(3000);
  for (size_t i = 0; i < signal.size(); ++i)
    signal[i] = float(std::sin(0.05 * double(i)) * std::sin(0.0031 * double(i))) * (i % 97 < 3 ? 2.0f : 0.6f);
  signal[1500] = std::nanf("");
  signal[1700] = INFINITY;
  signal[1900] = -INFINITY;
  auto bits = [](const std::vector<float>& v) {
    std::vector<uint32_t> b(v.size());
    std::memcpy(b.data(), v.data(), v.size() * sizeof(float));
    return b;
  };
  const unsigned blocks[] = {1u, 13u, 40u, 512u, 7u, 2427u};
  for (const Setting& sa : settings)
    for (const Setting& sb : settings) {
      DSP::HoldRelease a, b;
      a.Init(sa.holdMs, sa.releaseMs, sa.falls, sa.rises, 1000.0f, sa.rest, sa.threshold);
      b.Init(sb.holdMs, sb.releaseMs, sb.falls, sb.rises, 1000.0f, sb.rest, sb.threshold);
      DSP::HoldRelease ownA = a, ownB = b;
      // Each around its own rest, with stretches exactly at it (both zeros
      // for a rest of zero).
      std::vector<float> x(signal.size()), y(signal.size());
      for (size_t i = 0; i < signal.size(); ++i) {
        const bool still = i % 400 >= 250;
        x[i] = still ? (i % 2 ? sa.rest : -sa.rest) : sa.rest + signal[i];
        y[i] = still ? sb.rest : sb.rest - signal[(i * 7) % signal.size()];
      }
      std::vector<float> ox = x, oy = y;
      size_t at = 0;
      for (unsigned n : blocks) {
        DSP::HoldRelease::ProcessPair(n, a, x.data() + at, b, y.data() + at);
        ownA.ProcessBlock(n, ox.data() + at);
        ownB.ProcessBlock(n, oy.data() + at);
        at += n;
        ASSERT_EQ(ownA.holdCount, a.holdCount) << at;
        ASSERT_EQ(ownB.holdCount, b.holdCount) << at;
        ASSERT_TRUE(std::memcmp(&ownA.value, &a.value, sizeof(float)) == 0) << at;
        ASSERT_TRUE(std::memcmp(&ownB.value, &b.value, sizeof(float)) == 0) << at;
      }
      ASSERT_EQ(at, x.size());
      const std::vector<uint32_t> px = bits(x), py = bits(y), qx = bits(ox), qy = bits(oy);
      for (size_t i = 0; i < x.size(); ++i) {
        ASSERT_EQ(qx[i], px[i]) << sa.holdMs << " " << sa.rest << " / " << sb.holdMs << " " << sb.rest << " at " << i;
        ASSERT_EQ(qy[i], py[i]) << sa.holdMs << " " << sa.rest << " / " << sb.holdMs << " " << sb.rest << " at " << i;
      }
    }
}

// Runs a unit step through the filter and returns the output.
std::vector<double> Feed(DSP::SmoothIIRFilter& f, unsigned n, double x = 1.0) {
  std::vector<double> d(n, x);
  f.Process(n, d.data());
  return d;
}

TEST(SmoothIIRFilter, PassesUnchangedWhenFresh) {
  DSP::SmoothIIRFilter f(2, nullptr, 3, 48000);
  std::vector<double> d{0.5, -1, 0.25, 3};
  std::vector<double> in = d;
  f.Process(4, d.data());
  EXPECT_EQ(in, d);
}

TEST(SmoothIIRFilter, ChangeHoldsOldResponseThenCrossfades) {
  DSP::SmoothIIRFilter f(2, nullptr, 1, 48000);
  Feed(f, 1920);  // a fresh filter first fades between two identity sets
  const double half[6] = {0.5, 0, 0, 1, 0, 0};  // gain 0.5
  f.SetCoefficients(half);
  std::vector<double> y = Feed(f, 2000);
  for (int i = 0; i < 960; ++i) ASSERT_DOUBLE_EQ(1.0, y[i]) << i;
  EXPECT_NEAR(0.75, y[960 + 480], 1e-3);
  EXPECT_LT(y[1000], 1.0);
  for (int i = 1920; i < 2000; ++i) ASSERT_DOUBLE_EQ(0.5, y[i]) << i;
}

TEST(SmoothIIRFilter, SetDuringFadeWaitsAndNormalisesA0) {
  DSP::SmoothIIRFilter f(2, nullptr, 1, 48000);
  Feed(f, 1920);
  const double a[6] = {0.5, 0, 0, 1, 0, 0};
  f.SetCoefficients(a);
  Feed(f, 1000);                                // mid-fade
  const double b[6] = {0.5, 0, 0, 2, 0, 0};    // a0 = 2: gain 0.25
  f.SetCoefficients(b);
  std::vector<double> y = Feed(f, 920 + 1920 + 100);
  EXPECT_NEAR(0.5, y[919], 1e-3);              // the first fade is still ending
  for (int i = 920; i < 920 + 960; ++i) ASSERT_DOUBLE_EQ(0.5, y[i]) << i;
  EXPECT_DOUBLE_EQ(0.25, y.back());
}

TEST(SmoothIIRFilter, ResetJumpsToNewestFromClearedState) {
  DSP::SmoothIIRFilter f(2, nullptr, 1, 48000);
  DSP::BiquadCoeffs lp;
  DSP::ComputeLowPassBiquad(lp, 48000, 1000, 0.7);
  const double c[6] = {lp.b0, lp.b1, lp.b2, lp.a0, lp.a1, lp.a2};
  Feed(f, 10, 0.3);
  f.SetCoefficients(c);
  f.Reset();
  std::vector<double> y = Feed(f, 3);
  EXPECT_DOUBLE_EQ(lp.b0, y[0]);  // step response of the new filter from zero state
}

// The per-channel chain as the equalizer runs it: each row in double through
// every band in turn, rounded back once.
void RunChain(std::vector<std::unique_ptr<DSP::SmoothIIRFilter>>& filters, unsigned bands, unsigned channels,
              unsigned n, std::vector<std::vector<float>>& rows, size_t at) {
  for (unsigned c = 0; c < channels; ++c) {
    std::vector<double> d(rows[c].begin() + at, rows[c].begin() + at + n);
    for (unsigned b = 0; b < bands; ++b)
      if (filters[b * channels + c]) filters[b * channels + c]->Process(n, d.data());
    for (unsigned i = 0; i < n; ++i) rows[c][at + i] = float(d[i]);
  }
}

// Settled chains two channels at a time (1, 2, 3 and 6 channels; bands of
// one to four sections and one band left out) against each channel's bands
// one after another: the same bits, in blocks of odd and even lengths; while
// one band fades to new coefficients the chains refuse and nothing changes.
TEST(SmoothIIRFilter, SettledChainsSideBySideGiveTheBandByBandBits) {
  const unsigned sectionsOf[] = {1, 2, 0, 4, 3, 1};
  const unsigned bands = 6;
  for (unsigned channels : {1u, 2u, 3u, 6u}) {
    SCOPED_TRACE(channels);
    std::vector<std::unique_ptr<DSP::SmoothIIRFilter>> side(bands * channels), alone(bands * channels);
    for (unsigned b = 0; b < bands; ++b) {
      if (!sectionsOf[b]) continue;
      std::vector<double> c;
      for (unsigned k = 0; k < sectionsOf[b]; ++k) {
        DSP::BiquadCoeffs p;
        DSP::ComputePeakingBiquad(p, 48000, 60.0 * (b + 1) * (k + 2), 3.0 - double(b), 0.7 + 0.3 * k);
        c.insert(c.end(), {p.b0, p.b1, p.b2, p.a0, p.a1, p.a2});
      }
      for (unsigned ch = 0; ch < channels; ++ch) {
        side[b * channels + ch].reset(new DSP::SmoothIIRFilter(2, c.data(), sectionsOf[b], 48000));
        alone[b * channels + ch].reset(new DSP::SmoothIIRFilter(2, c.data(), sectionsOf[b], 48000));
      }
    }
    std::vector<std::vector<float>> x(channels, std::vector<float>(8000));
    for (unsigned ch = 0; ch < channels; ++ch)
      for (size_t i = 0; i < x[ch].size(); ++i) x[ch][i] = float(0.5 * std::sin(0.01 * double(i) * (ch + 1)) + 0.1 * std::cos(0.37 * double(i)));
    std::vector<std::vector<float>> a = x, y = x;
    std::vector<DSP::SmoothIIRFilter*> table;
    for (auto& f : side) table.push_back(f.get());
    size_t at = 0;
    // Both sets settle band by band (a fresh filter fades once), then every
    // band fades to a second design, so that the old and the new set of a
    // settled filter differ.
    RunChain(side, bands, channels, 2500, y, at);
    RunChain(alone, bands, channels, 2500, a, at);
    at += 2500;
    for (unsigned b = 0; b < bands; ++b) {
      if (!sectionsOf[b]) continue;
      std::vector<double> c;
      for (unsigned k = 0; k < sectionsOf[b]; ++k) {
        DSP::BiquadCoeffs p;
        DSP::ComputePeakingBiquad(p, 48000, 90.0 * (b + 1) * (k + 2), double(b) - 2.5, 1.1 + 0.2 * k);
        c.insert(c.end(), {p.b0, p.b1, p.b2, p.a0, p.a1, p.a2});
      }
      for (unsigned ch = 0; ch < channels; ++ch) {
        side[b * channels + ch]->SetCoefficients(c.data());
        alone[b * channels + ch]->SetCoefficients(c.data());
      }
    }
    RunChain(side, bands, channels, 2500, y, at);
    RunChain(alone, bands, channels, 2500, a, at);
    at += 2500;
    for (unsigned n : {1u, 7u, 64u, 333u, 512u}) {
      std::vector<float*> rows;
      for (auto& r : y) rows.push_back(r.data() + at);
      ASSERT_TRUE(DSP::SmoothIIRFilter::ProcessSettledChains(table.data(), bands, channels, n, rows.data()));
      RunChain(alone, bands, channels, n, a, at);
      at += n;
    }
    // A band (of one section) fading to new coefficients: refused, rows
    // untouched.
    const double half[6] = {0.5, 0, 0, 1, 0, 0};
    side[0]->SetCoefficients(half);
    alone[0]->SetCoefficients(half);
    std::vector<float> before = y[0];
    std::vector<float*> rows;
    for (auto& r : y) rows.push_back(r.data() + at);
    EXPECT_FALSE(DSP::SmoothIIRFilter::ProcessSettledChains(table.data(), bands, channels, 64, rows.data()));
    EXPECT_EQ(before, y[0]);
    for (unsigned ch = 0; ch < channels; ++ch)
      for (size_t i = 5000; i < at; ++i) ASSERT_EQ(y[ch][i], a[ch][i]) << ch << " " << i;
  }
}

// The equalizer's eight bells as sections b0 b1 b2 a0 a1 a2, one per band.
std::vector<std::vector<double>> EightBells(double shift) {
  const double f[8] = {60, 150, 400, 1000, 2500, 5000, 9000, 14000};
  const double g[8] = {3, -2, 2, -3, 2.5, -1.5, 2, -2};
  std::vector<std::vector<double>> bands;
  for (unsigned b = 0; b < 8; ++b) {
    DSP::BiquadCoeffs p;
    DSP::ComputePeakingBiquad(p, 48000, f[b] * shift, g[b] * shift, 1.0);
    bands.push_back({p.b0, p.b1, p.b2, p.a0, p.a1, p.a2});
  }
  return bands;
}

// The crossfading section as it ran before, in direct form II and mixing
// old + fade (new - old) at every sample, for the bound on what changed.
class FormerSection {
 public:
  void Set(const std::vector<double>& c) {
    double n[6];
    for (int i = 0; i < 6; ++i) n[i] = c[size_t(i)] / c[3];
    pending_.assign(n, n + 6);
  }
  double Tick(double x) {
    if (!pending_.empty() && fade_ >= 1.0) {
      if (fresh_) std::copy(pending_.begin(), pending_.end(), new_);
      std::copy(new_, new_ + 6, old_);
      std::copy(pending_.begin(), pending_.end(), new_);
      oldW_[0] = fresh_ ? 0.0 : w_[0];
      oldW_[1] = fresh_ ? 0.0 : w_[1];
      w_[0] = w_[1] = 0.0;
      fresh_ = false;
      fade_ = -1.0;
      pending_.clear();
    }
    const double wn = x - new_[4] * w_[0] - new_[5] * w_[1];
    const double wo = x - old_[4] * oldW_[0] - old_[5] * oldW_[1];
    const double yn = new_[0] * wn + new_[1] * w_[0] + new_[2] * w_[1];
    const double yo = old_[0] * wo + old_[1] * oldW_[0] + old_[2] * oldW_[1];
    w_[1] = w_[0];
    w_[0] = wn;
    oldW_[1] = oldW_[0];
    oldW_[0] = wo;
    const double out = yo + std::max(fade_, 0.0) * (yn - yo);
    fade_ = std::min(fade_ + 1.0 / (0.02 * 48000.0), 1.0);
    return out;
  }

 private:
  std::vector<double> pending_;
  double new_[6] = {1, 0, 0, 1, 0, 0}, old_[6] = {1, 0, 0, 1, 0, 0};
  double w_[2] = {0, 0}, oldW_[2] = {0, 0};
  double fade_ = 1.0;
  bool fresh_ = true;
};

// Eight bells on two channels of a programme, through a fade to a second
// design and long settled stretches run side by side in blocks: against the
// former sections the output moves by less than -140 dB of its peak
// (rounding only), through the fade as well.
TEST(SmoothIIRFilter, EightBellsStayWithinRoundingOfTheFormerSections) {
  const unsigned channels = 2, frames = 48000 * 3;
  std::vector<std::vector<float>> x(channels, std::vector<float>(frames));
  for (unsigned c = 0; c < channels; ++c)
    for (unsigned i = 0; i < frames; ++i)
      x[c][i] = float(0.4 * std::sin(2 * kPi * 70.0 * i / 48000.0 + c) + 0.3 * std::sin(2 * kPi * 3100.0 * i / 48000.0) +
                      0.2 * std::sin(0.37 * i * (c + 1)));
  std::vector<std::unique_ptr<DSP::SmoothIIRFilter>> filters;
  std::vector<DSP::SmoothIIRFilter*> table;
  std::vector<FormerSection> former(8 * channels);
  const auto first = EightBells(1.0), second = EightBells(1.3);
  for (unsigned b = 0; b < 8; ++b)
    for (unsigned c = 0; c < channels; ++c) {
      filters.emplace_back(new DSP::SmoothIIRFilter(2, first[b].data(), 1, 48000));
      table.push_back(filters.back().get());
      former[b * channels + c].Set(first[b]);
    }
  std::vector<std::vector<float>> y = x, want = x;
  unsigned at = 0, settledBlocks = 0;
  const auto play = [&](unsigned n) {
    std::vector<float*> rows = {y[0].data() + at, y[1].data() + at};
    if (DSP::SmoothIIRFilter::ProcessSettledChains(table.data(), 8, channels, n, rows.data())) {
      ++settledBlocks;
    } else {
      for (unsigned c = 0; c < channels; ++c) {
        std::vector<double> d(y[c].begin() + at, y[c].begin() + at + n);
        for (unsigned b = 0; b < 8; ++b) table[b * channels + c]->Process(n, d.data());
        for (unsigned i = 0; i < n; ++i) y[c][at + i] = float(d[i]);
      }
    }
    for (unsigned c = 0; c < channels; ++c)
      for (unsigned i = at; i < at + n; ++i) {
        double v = want[c][i];
        for (unsigned b = 0; b < 8; ++b) v = former[b * channels + c].Tick(v);
        want[c][i] = float(v);
      }
    at += n;
  };
  while (at + 512 <= 48000) play(512);
  for (unsigned b = 0; b < 8; ++b)
    for (unsigned c = 0; c < channels; ++c) {
      filters[b * channels + c]->SetCoefficients(second[b].data());
      former[b * channels + c].Set(second[b]);
    }
  while (at + 333 <= frames) play(333);
  EXPECT_GT(settledBlocks, 300u);
  double peak = 0, worst = 0;
  for (unsigned c = 0; c < channels; ++c)
    for (unsigned i = 0; i < at; ++i) {
      peak = std::max(peak, std::fabs(double(want[c][i])));
      worst = std::max(worst, std::fabs(double(y[c][i]) - double(want[c][i])));
    }
  ASSERT_GT(peak, 0.3);
  EXPECT_LT(20 * std::log10(std::max(worst, 1e-300) / peak), -140.0) << "largest difference " << worst;
  RecordProperty("difference_db", std::to_string(20 * std::log10(std::max(worst, 1e-300) / peak)));
}

// The settled eight bells' impulse response, run side by side in blocks,
// has the analytic response of the sections to within 0.001 dB from 20 Hz
// to 20 kHz.
TEST(SmoothIIRFilter, SettledBellsHaveTheSectionsResponse) {
  const auto bells = EightBells(1.0);
  std::vector<std::unique_ptr<DSP::SmoothIIRFilter>> filters;
  std::vector<DSP::SmoothIIRFilter*> table;
  for (unsigned b = 0; b < 8; ++b)
    for (unsigned c = 0; c < 2; ++c) {
      filters.emplace_back(new DSP::SmoothIIRFilter(2, bells[b].data(), 1, 48000));
      table.push_back(filters.back().get());
    }
  std::vector<double> settle(4000, 0.0);
  for (auto& f : filters) f->Process(unsigned(settle.size()), settle.data());
  const unsigned n = 1 << 15;
  std::vector<float> left(n, 0.0f), right(n, 0.0f);
  left[0] = 1.0f;
  right[7] = -0.5f;
  for (unsigned at = 0; at < n; at += 512) {
    float* rows[2] = {left.data() + at, right.data() + at};
    ASSERT_TRUE(DSP::SmoothIIRFilter::ProcessSettledChains(table.data(), 8, 2, 512, rows));
  }
  for (double f : {20.0, 60.0, 97.0, 150.0, 400.0, 1000.0, 1700.0, 2500.0, 5000.0, 9000.0, 14000.0, 20000.0}) {
    const double w = 2 * kPi * f / 48000.0;
    std::complex<double> want = 1.0;
    for (const auto& c : bells) {
      const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
      want *= (c[0] + c[1] * z1 + c[2] * z2) / (c[3] + c[4] * z1 + c[5] * z2);
    }
    std::complex<double> l = 0.0, r = 0.0;
    for (unsigned i = 0; i < n; ++i) {
      l += double(left[i]) * std::polar(1.0, -w * i);
      r += double(right[i]) * std::polar(1.0, -w * (double(i) - 7.0));
    }
    EXPECT_NEAR(20 * std::log10(std::abs(want)), 20 * std::log10(std::abs(l)), 1e-3) << f << " Hz, left";
    EXPECT_NEAR(20 * std::log10(std::abs(want)), 20 * std::log10(std::abs(r) * 2.0), 1e-3) << f << " Hz, right";
  }
}

double Response(const DSP::ButterworthCoefficients& c, double f) {
  std::complex<double> z = std::polar(1.0, 2 * kPi * f), num = 0, den = 0;
  // numerator[i] multiplies z^-(zeros - i); feedback[i] adds y z^-(poles - i).
  for (unsigned i = 0; i <= c.zeros; ++i) num += c.numerator[i] * std::pow(z, -static_cast<int>(c.zeros - i));
  den = 1.0;
  for (unsigned i = 0; i < c.poles; ++i) den -= c.feedback[i] * std::pow(z, -static_cast<int>(c.poles - i));
  return std::sqrt(c.gain) * std::abs(num / den);
}

TEST(Butterworth2, DesignsNormaliseAtTheirReference) {
  DSP::ButterworthCoefficients lp;
  DSP::DesignButterworth(lp, DSP::kButterworthLowPass, 0.1, 0);
  EXPECT_NEAR(1, lp.numerator[0], 1e-12);
  EXPECT_NEAR(2, lp.numerator[1], 1e-12);
  EXPECT_NEAR(1, lp.numerator[2], 1e-12);
  EXPECT_NEAR(1.0, Response(lp, 0), 1e-12);
  EXPECT_NEAR(std::sqrt(0.5), Response(lp, 0.1), 1e-9);  // the corner lands exactly on f1

  DSP::ButterworthCoefficients hp;
  DSP::DesignButterworth(hp, DSP::kButterworthHighPass, 0.1, 0);
  EXPECT_NEAR(-2, hp.numerator[1], 1e-12);
  EXPECT_NEAR(1.0, Response(hp, 0.5), 1e-12);
  EXPECT_NEAR(std::sqrt(0.5), Response(hp, 0.1), 1e-9);

  DSP::ButterworthCoefficients bp;
  DSP::DesignButterworth(bp, DSP::kButterworthBandPass, 0.05, 0.2);
  EXPECT_EQ(4u, bp.poles);
  EXPECT_EQ(4u, bp.zeros);
  const double expect[5] = {1, 0, -2, 0, 1};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(expect[i], bp.numerator[i], 1e-12) << i;
  EXPECT_NEAR(1.0, Response(bp, 0.125), 1e-12);
  EXPECT_LT(Response(bp, 0.001), 0.01);
}

}  // namespace
