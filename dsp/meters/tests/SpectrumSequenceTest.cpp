// Frame numbers of spectrum results taken from an outside counter: the meter
// that advances it and the one that only reads it, and the counter's wrap.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/meters/SpectrumMeter.h"
#include "dsp/meters/tests/MeterTestSupport.h"

using namespace DSP;
using namespace DSP::Meter;
using namespace DSP::Meter::SpectrumMeter;

namespace {

// A subscribed spectrum and the frame numbers of the results it delivers.
struct Numbered {
  explicit Numbered(ElementTest::TestHost& host)
      : spectrum(&host, kChannelConfigStereo, 0, Spectrum::StreamName(), 48000.0f) {
    spectrum.enable();
    sentry.reset(new MeterSubscriberSentry(spectrum.GetDelegate()));
    spectrum.subscribe(0);
    connection = spectrum.GetDelegate()->GetResultsSignal().connect(
        [this](MeterDSPHolder*, const std::vector<SpectrumMeterResult*>& rs) {
          for (SpectrumMeterResult* r : rs) sequences.push_back(r->sequence);
        });
  }
  Spectrum spectrum;
  std::unique_ptr<MeterSubscriberSentry> sentry;
  ScopedConnection connection;
  std::vector<uint32_t> sequences;
};

// Feeds both meters the same blocks, the advancing one first.
void Feed(ElementTest::TestHost& host, Numbered& first, Numbered& second, unsigned frames) {
  ElementTest::Buffers a(2, 1024), b(2, 1024);
  for (unsigned done = 0; done < frames; done += 1024) {
    for (unsigned c = 0; c < 2; ++c)
      for (unsigned i = 0; i < 1024; ++i) a.data[c][i] = b.data[c][i] = MeterTest::Sine(0.5, 997, 48000, done + i);
    host.ProcessBlock(first.spectrum, 1024, a.get());
    host.ProcessBlock(second.spectrum, 1024, b.get());
    first.spectrum.UpdateUI();
    second.spectrum.UpdateUI();
  }
}

}  // namespace

TEST(SpectrumSequence, TheAdvancingMeterCountsOnAndTheReaderTakesItsNumbersAcrossTheWrap) {
  const struct {
    uint32_t start;
    const char* what;
  } cases[] = {{0u, "from zero"}, {0xFFFFFFFEu, "through the unsigned wrap"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ElementTest::TestHost host;
    Numbered pre(host), post(host);
    uint32_t counter = c.start;
    pre.spectrum.setSequenceCounter(&counter, true);
    post.spectrum.setSequenceCounter(&counter, false);
    Feed(host, pre, post, 48000);
    ASSERT_GE(pre.sequences.size(), 4u);
    // One step per published frame of the advancing meter, none for the
    // reader's.
    for (size_t k = 0; k < pre.sequences.size(); ++k) EXPECT_EQ(pre.sequences[k], uint32_t(c.start + 1 + k)) << k;
    EXPECT_EQ(counter, uint32_t(c.start + pre.sequences.size()));
    ASSERT_EQ(post.sequences.size(), pre.sequences.size());
    EXPECT_EQ(post.sequences, pre.sequences) << "the reader carries the number of the latest frame before it";
  }
}
