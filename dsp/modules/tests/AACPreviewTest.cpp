#include <gtest/gtest.h>

#include "dsp/modules/AACPreview.h"
#include "dsp/modules/tests/CodecPreviewTestSupport.h"

using CodecPreviewTest::BestLag;
using DSP::AACPreview;

TEST(AACPreview, OutputIsTheInputDelayedByTheReportedLatency) {
  struct Case {
    float rate;
    DSP::ChannelConfig config;
    unsigned channels;
    bool resamples;
  };
  const Case cases[] = {{44100, DSP::ChannelConfig(1), 2, false},
                        {48000, DSP::ChannelConfig(0), 1, false},
                        {192000, DSP::ChannelConfig(1), 2, true},
                        {50000, DSP::ChannelConfig(1), 2, true}};
  // In real time a worker runs the codec; offline the codec runs inline. Both
  // give the same latency.
  for (bool offline : {false, true}) {
    for (const Case& c : cases) {
      CodecPreviewTest::Host host(offline);
      AACPreview e(&host, c.rate, c.config);
      EXPECT_EQ(c.resamples, e.GetSettings().resample) << c.rate;
      ASSERT_TRUE(e.GetActiveEncoder()->GetBitRate());
      EXPECT_EQ(192000, *e.GetActiveEncoder()->GetBitRate());
      const unsigned latency = e.GetLatency(DSP::kDSPThread);
      if (!c.resamples) {
        // Fixed-block latency, the encoder's padding, the frame held by the
        // encoder and whole blocks of hand-off to the worker.
        EXPECT_EQ(0u, e.GetOutputPrefill());
        EXPECT_EQ(0u, e.GetHandoffLatency() % AACPreview::kBlockFrames);
        EXPECT_EQ(1023u + unsigned(e.GetSettings().encoderDelay.value_or(0)) +
                      unsigned(e.GetSettings().decoderDelay.value_or(0)) + e.GetSettings().primingDelay +
                      e.GetHandoffLatency(),
                  latency);
      }
      const unsigned frames = unsigned(c.rate * 0.8f);
      const auto in = CodecPreviewTest::Music(c.channels, frames, c.rate);
      const auto out = CodecPreviewTest::Run(host, e, in, 700, [&]() { ASSERT_TRUE(e.WaitForWorker()); });
      double best = 0;
      const long lag =
          BestLag(in[0], out[0], long(latency) - 300, long(latency) + 300, 2000, size_t(c.rate * 0.3), &best);
      EXPECT_NEAR(double(latency), double(lag), c.resamples ? 1.0 : 0.0) << c.rate << " Hz, " << c.channels
                                                                         << (offline ? ", offline" : "");
      EXPECT_GT(best, 0.95) << c.rate;
      EXPECT_EQ(0, host.heapFallbacks) << c.rate;
      EXPECT_EQ(0u, e.GetUnderruns()) << c.rate;
    }
  }
}

// The latencies are reported from the codec's framing without opening an
// encoder: for every bit rate, rate and channel count it is the framing that
// an opened and primed pair reports.
TEST(AACPreview, NominalFramingIsWhatAnOpenedPairReports) {
  for (float rate : {8000.0f, 22050.0f, 44100.0f, 48000.0f, 50000.0f, 96000.0f, 192000.0f}) {
    for (unsigned channels : {1u, 2u}) {
      for (unsigned index = 0; index <= (channels == 1 ? 6u : 7u); ++index) {
        const int bitRate = AACPreview::BitrateForIndex(index);
        const AACPreview::Settings nominal = AACPreview::NominalSettings(bitRate, rate, channels);
        const AACPreview::Settings measured = AACPreview::MeasuredSettings(bitRate, rate, channels);
        SCOPED_TRACE(testing::Message() << rate << " Hz, " << channels << " channels, " << bitRate << " bit/s");
        EXPECT_EQ(nominal.resample, measured.resample);
        EXPECT_EQ(nominal.framesPerCall, measured.framesPerCall);
        EXPECT_EQ(nominal.framesPerBlock, measured.framesPerBlock);
        EXPECT_EQ(nominal.encoderDelay, measured.encoderDelay);
        EXPECT_EQ(nominal.decoderDelay, measured.decoderDelay);
        EXPECT_EQ(nominal.primingDelay, measured.primingDelay);
        EXPECT_EQ(nominal.channels, measured.channels);
        EXPECT_TRUE(measured.framesPerBlock.valid());
      }
    }
  }
}

// Making the element (and so every DSP set) opens no encoder; the first
// audio through the round trip opens the one pair in use.
TEST(AACPreview, NoEncoderOpensBeforeAudioGoesThrough) {
  const unsigned mismatches = AACPreview::GetFramingMismatches();
  for (bool offline : {false, true}) {
    CodecPreviewTest::Host host(offline);
    const unsigned before = AACEncoder::EncoderMP4AAC::GetOpenCount();
    AACPreview e(&host, 44100.0f, DSP::ChannelConfig(1));
    EXPECT_EQ(AACEncoder::EncoderMP4AAC::GetOpenCount(), before) << (offline ? "offline" : "real time");
    EXPECT_FALSE(e.GetActiveEncoder()->IsOpen());
    EXPECT_EQ(e.GetLatencyList().size(), 8u);
    const auto in = CodecPreviewTest::Music(2, 22050, 44100.0f);
    CodecPreviewTest::Run(host, e, in, 700, [&]() { ASSERT_TRUE(e.WaitForWorker()); });
    EXPECT_EQ(AACEncoder::EncoderMP4AAC::GetOpenCount(), before + 1) << (offline ? "offline" : "real time");
    EXPECT_TRUE(e.GetActiveEncoder()->IsOpen());
  }
  EXPECT_EQ(AACPreview::GetFramingMismatches(), mismatches);
}
