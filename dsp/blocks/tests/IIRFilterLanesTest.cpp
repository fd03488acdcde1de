#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/blocks/IIRFilter.h"
#include "math/IPPFilter.h"
#include "tests/support/HeapCounter.h"

namespace {

// Stable biquad sections (b0 b1 b2 a0 a1 a2) with poles near the unit circle
// as low crossovers have them, a0 not 1 so that normalisation matters.
std::vector<double> Sections(unsigned count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> c;
  for (unsigned s = 0; s < count; ++s) {
    const double r = 0.9 + 0.0999 * u(rng), w = 0.001 + 3.0 * u(rng), a0 = 0.5 + u(rng);
    const double b[3] = {u(rng) - 0.5, u(rng) - 0.5, u(rng) - 0.5};
    for (double v : b) c.push_back(v * a0);
    c.push_back(a0);
    c.push_back(-2.0 * r * std::cos(w) * a0);
    c.push_back(r * r * a0);
  }
  return c;
}

std::vector<float> Noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> v(n);
  for (float& x : v) x = d(rng);
  return v;
}

// The plain forms: the cascade one section at a time over a double copy, or
// in single precision over the row itself.
std::vector<float> Plain(const std::vector<double>& c, unsigned sections, const std::vector<float>& x,
                         bool single) {
  std::vector<float> y(x.size());
  if (single) {
    const std::vector<float> taps(c.begin(), c.end());
    IPP::IIRState_Float* st = nullptr;
    IPP::IIRInitAlloc_BiQuad_32f(&st, taps.data(), sections, nullptr);
    IPP::IIR_32f(uint32_t(x.size()), x.data(), y.data(), st);
    IPP::IIRFree_32f(st);
    return y;
  }
  IPP::IIRState_Double* st = nullptr;
  IPP::IIRInitAlloc_BiQuad_64f(&st, c.data(), sections, nullptr);
  std::vector<double> d(x.begin(), x.end());
  IPP::IIR_64f_I(uint32_t(d.size()), d.data(), st);
  for (size_t i = 0; i < d.size(); ++i) y[i] = float(d[i]);
  IPP::IIRFree_64f(st);
  return y;
}

const std::vector<unsigned> kBlocks = {1, 3, 4, 7, 64, 333, 512, 5};

}  // namespace

// Channels side by side (1, 2 and 6: a vector and a half) against each
// channel alone through the plain cascade: the same bits, in double and in
// single precision, for one to five sections and blocks that are and are not
// multiples of the vector width.
TEST(IIRFilterLanes, ChannelsSideBySideGiveThePlainBits) {
  for (bool single : {false, true})
    for (unsigned sections = 1; sections <= 5; ++sections)
      for (unsigned channels : {1u, 2u, 6u}) {
        SCOPED_TRACE(testing::Message() << sections << " sections, " << channels << " channels, single " << single);
        const std::vector<double> c = Sections(sections, sections);
        DSP::IIRFilter f(2, c.data(), sections, channels, single ? 1 : 0);
        std::vector<std::vector<float>> x, y;
        for (unsigned ch = 0; ch < channels; ++ch) {
          x.push_back(Noise(3000, 10 + ch));
          y.push_back(x.back());
        }
        size_t at = 0;
        for (size_t b = 0; at < 3000; ++b) {
          const unsigned n = unsigned(std::min<size_t>(kBlocks[b % kBlocks.size()], 3000 - at));
          std::vector<float*> rows;
          for (auto& v : y) rows.push_back(v.data() + at);
          f.ProcessChannelsInPlace(n, rows.data());
          at += n;
        }
        for (unsigned ch = 0; ch < channels; ++ch) {
          const std::vector<float> expected = Plain(c, sections, x[ch], single);
          for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(y[ch][i], expected[i]) << ch << " " << i;
        }
      }
}

// Filters of different designs and kinds side by side: biquad cascades of
// several lengths, one in single precision and one of order 3, some reading
// one shared row and one in place, each as its own Process gives it.
TEST(IIRFilterLanes, MixedFiltersSideBySideMatchTheirOwnProcess) {
  std::vector<std::unique_ptr<DSP::IIRFilter>> side, alone;
  const unsigned sectionCounts[] = {2, 2, 1, 3, 2, 2, 2};
  for (unsigned k = 0; k < 7; ++k) {
    const std::vector<double> c = Sections(sectionCounts[k], 40 + k);
    side.emplace_back(new DSP::IIRFilter(2, c.data(), sectionCounts[k], 1, k == 4 ? 1 : 0));
    alone.emplace_back(new DSP::IIRFilter(2, c.data(), sectionCounts[k], 1, k == 4 ? 1 : 0));
    side.back()->SetCoefficients(c.data());
    alone.back()->SetCoefficients(c.data());
  }
  const double third[8] = {0.2, 0.1, 0.05, 0.01, 1.0, -0.5, 0.1, -0.01};
  side.emplace_back(new DSP::IIRFilter(3, third, 1, 1, 0));
  alone.emplace_back(new DSP::IIRFilter(3, third, 1, 1, 0));
  const unsigned count = unsigned(side.size());

  const std::vector<float> shared = Noise(2000, 3);
  std::vector<std::vector<float>> own(count), out(count, std::vector<float>(2000)), ref(count);
  for (unsigned k = 0; k < count; ++k) own[k] = Noise(2000, 100 + k);
  size_t at = 0;
  for (size_t b = 0; at < 2000; ++b) {
    const unsigned n = unsigned(std::min<size_t>(kBlocks[b % kBlocks.size()], 2000 - at));
    std::vector<DSP::IIRFilter*> filters;
    std::vector<const float*> in;
    std::vector<float*> o;
    for (unsigned k = 0; k < count; ++k) {
      filters.push_back(side[k].get());
      // Even filters read the shared row, odd ones filter their own in place.
      in.push_back(k % 2 ? own[k].data() + at : shared.data() + at);
      o.push_back(k % 2 ? own[k].data() + at : out[k].data() + at);
    }
    DSP::IIRFilter::ProcessSideBySide(filters.data(), count, n, in.data(), o.data());
    at += n;
  }
  for (unsigned k = 0; k < count; ++k) {
    std::vector<float> x = k % 2 ? Noise(2000, 100 + k) : shared;
    alone[k]->ProcessInPlace(2000, x.data());
    const std::vector<float>& got = k % 2 ? own[k] : out[k];
    for (size_t i = 0; i < 2000; ++i) ASSERT_EQ(got[i], x[i]) << k << " " << i;
  }
}

// Float samples through double states go through the filter's scratch: a
// filter reserved for fewer frames than the scratch's least still filters on
// the audio thread without a heap call.
TEST(IIRFilterScratch, FloatThroughDoubleStatesMakesNoHeapCall) {
  // A first-order section (b0 b1 a0 a1): only biquads run as lanes.
  const double c[] = {0.4, 0.4, 1.0, -0.2};
  const std::vector<float> in = Noise(512, 3);
  for (unsigned reserved : {0u, 4u, 512u}) {
    SCOPED_TRACE(reserved);
    DSP::IIRFilter filter(1, c, 1, 1, 0);
    if (reserved) filter.ReserveScratch(reserved);
    std::vector<float> out(in.size());
    TestSupport::HeapCounter::Begin();
    filter.Process(unsigned(in.size()), in.data(), out.data());
    EXPECT_EQ(TestSupport::HeapCounter::End(), 0u);
    ASSERT_TRUE(TestSupport::HeapCounter::Active());
    EXPECT_NEAR(out[511], 0.4f * (in[511] + in[510]) + 0.2f * out[510], 1e-5f);
  }
}
