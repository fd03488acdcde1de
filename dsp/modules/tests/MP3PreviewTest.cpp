/*
 * Checks that the MP3 round trip lines up with the latency it reports, which sample rates go
 * through converters, and where two bitrate changes in quick succession end up. The alignment
 * checks send generated music through the preview and search for the lag at which output best
 * matches input, so a wrong latency shows as a shifted match. Run is handed a callback that waits
 * for the worker, which keeps the checks from resting on thread timing.
 */
#include <gtest/gtest.h>

#include "dsp/modules/MP3Preview.h"
#include "dsp/modules/tests/CodecPreviewTestSupport.h"

using CodecPreviewTest::BestLag;
using DSP::MP3Preview;

TEST(MP3Preview, OutputIsTheInputDelayedByTheReportedLatency) {
  // The rates cover both paths: 44100 and 48000 feed the codec directly, while 96000 and 22050 lie
  // above and below the direct range.
  struct Case {
    float rate;
    DSP::ChannelConfig config;
    unsigned channels;
    bool resamples;
  };
  const Case cases[] = {{44100, DSP::ChannelConfig(1), 2, false},
                        {48000, DSP::ChannelConfig(0), 1, false},
                        {96000, DSP::ChannelConfig(1), 2, true},
                        {22050, DSP::ChannelConfig(1), 2, true}};
  // In real time a worker runs the codec; offline the codec runs inline. Both
  // give the same latency.
  for (bool offline : {false, true}) {
    for (const Case& c : cases) {
      CodecPreviewTest::Host host(offline);
      MP3Preview e(&host, c.rate, c.config, Util::FolderPath());
      EXPECT_EQ(c.resamples, e.IsResampling()) << c.rate;
      const unsigned latency = e.GetLatency(DSP::kDSPThread);
      EXPECT_EQ(latency, e.GetLatency(DSP::kUIThread));
      const unsigned frames = unsigned(c.rate * 0.8f);
      const auto in = CodecPreviewTest::Music(c.channels, frames, c.rate);
      const auto out = CodecPreviewTest::Run(host, e, in, 512, [&]() { ASSERT_TRUE(e.WaitForWorker()); });
      double best = 0;
      // The search spans 300 frames either side of the reported latency; the score checked below
      // rejects a peak that is merely the best of a poor lot.
      const long lag =
          BestLag(in[0], out[0], long(latency) - 300, long(latency) + 300, 2000, size_t(c.rate * 0.3), &best);
      // Through the converters the true delay lies within a sample of the
      // whole-frame latency.
      EXPECT_NEAR(double(latency), double(lag), c.resamples ? 1.0 : 0.0) << c.rate << " Hz, " << c.channels
                                                                         << (offline ? ", offline" : "");
      EXPECT_GT(best, 0.95) << c.rate;
      EXPECT_EQ(0, host.heapFallbacks) << c.rate;
      EXPECT_EQ(0u, e.GetUnderruns()) << c.rate;
    }
  }
}

TEST(MP3Preview, ConvertsOnlyOutsideTheDirectRates) {
  // Both edges are pinned: 24000 still converts and 24001 does not, while 48000 is direct and
  // 48001 converts.
  const std::pair<float, bool> cases[] = {{22050, true}, {24000, true},  {24001, false},
                                          {44100, false}, {48000, false}, {48001, true}, {96000, true}};
  for (const auto& c : cases) EXPECT_EQ(c.second, MP3Preview::NeedsResampling(c.first)) << c.first;
}

TEST(MP3Preview, QuickBitrateChangesEndWithTheLastOneActive) {
  ModulesTest::TestHost host;
  MP3Preview e(&host, 44100, DSP::ChannelConfig(1), Util::FolderPath());
  EXPECT_EQ(192u, e.GetActiveEncoder()->GetBitrate());
  EXPECT_EQ(4u, e.GetConfiguredBitrateIndex());
  std::vector<std::vector<float>> in = CodecPreviewTest::Music(2, 44100, 44100);
  // Start the audio, then change twice inside one fade-out.
  std::vector<std::vector<float>> block(2, std::vector<float>(512));
  float* ptrs[2] = {block[0].data(), block[1].data()};
  for (int i = 0; i < 4; ++i) host.ProcessBlock(e, 512, ptrs);
  e.SetEnumParam(DSP::kUIThread, 0, 0);
  // One block of 512, about 11.6 ms at 44100 Hz, lets the first change get under way before the
  // second arrives.
  host.ProcessBlock(e, 512, ptrs);
  e.SetEnumParam(DSP::kUIThread, 0, 7);
  // Counted after both requests, so the rise checked below has to come from the later blocks or
  // from UpdateUI.
  const size_t notified = host.notifications.size();
  const auto out = CodecPreviewTest::Run(host, e, in, 512, [&]() { ASSERT_TRUE(e.WaitForWorker()); });
  e.UpdateUI();
  EXPECT_EQ(7u, e.GetConfiguredBitrateIndex());
  EXPECT_EQ(320u, e.GetActiveEncoder()->GetBitrate());
  EXPECT_EQ(7u, e.GetEnumParam(DSP::kDSPThread, 0));
  EXPECT_GT(host.notifications.size(), notified);
  // After the fade-in the round trip at the new rate is aligned again.
  const unsigned latency = e.GetLatency(DSP::kDSPThread);
  // The latency list is indexed by bitrate choice, so entry 7 belongs to 320.
  EXPECT_EQ(e.GetLatencyList()[7], latency);
  double best = 0;
  // At 44100 Hz no converter is involved, so the lag must match exactly.
  EXPECT_EQ(long(latency), BestLag(in[0], out[0], long(latency) - 200, long(latency) + 200, 30000, 8000, &best));
  EXPECT_GT(best, 0.95);
}
