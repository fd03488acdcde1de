#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "dsp/modules/AACPreview.h"
#include "dsp/modules/CodecPreview.h"
#include "dsp/modules/MP3Preview.h"
#include "dsp/modules/tests/CodecPreviewTestSupport.h"

using CodecPreviewTest::BestLag;
using CodecPreviewTest::Rms;
using DSP::CodecPreview;
using DSP::kDSPThread;
using DSP::kUIThread;

namespace {

constexpr float kRate = 44100;

struct Fixture {
  explicit Fixture(unsigned channels = 2, float rate = kRate, bool offline = false)
      : host(offline),
        e(&host, String("Codec Preview"), rate, DSP::ChannelConfig(channels == 1 ? 0 : 1), Util::FolderPath()),
        channels(channels) {}

  // Runs `seconds` of the test signal and pumps the UI side after each
  // block, letting the codec workers catch up first.
  std::vector<std::vector<float>> Play(float seconds, std::vector<std::vector<float>>* input = nullptr) {
    const unsigned frames = unsigned(kRate * seconds);
    auto in = CodecPreviewTest::Music(channels, frames, kRate);
    std::vector<std::vector<float>> out = in;
    std::vector<float*> ptrs(channels);
    for (unsigned at = 0; at < frames; at += 512) {
      const unsigned n = std::min(512u, frames - at);
      for (unsigned c = 0; c < channels; ++c) ptrs[c] = out[c].data() + at;
      host.ProcessBlock(e, n, ptrs.data());
      EXPECT_TRUE(e.WaitForCodecs());
      e.UpdateUI();
    }
    if (input) *input = in;
    return out;
  }

  CodecPreviewTest::Host host;
  CodecPreview e;
  unsigned channels;
};

}  // namespace

TEST(CodecPreview, NewInstanceDefaultsAndBitrateRange) {
  Fixture f;
  EXPECT_TRUE(f.e.GetBypass(kUIThread));
  EXPECT_EQ(0u, f.e.GetEnumParam(kUIThread, 0));
  EXPECT_EQ(4u, f.e.GetEnumParam(kUIThread, 1));
  EXPECT_FALSE(f.e.GetBoolParam(kUIThread, 2));
  // Bypass is on and the codec path agrees: nothing is delayed.
  EXPECT_TRUE(f.e.IsCodecOff());
  EXPECT_EQ(0u, f.e.GetLatency(kDSPThread));
  EXPECT_EQ(0u, f.e.GetLatency(kUIThread));
  EXPECT_EQ(0, f.e.GetDryDelayFill());
  // The largest latency does not depend on bypass.
  EXPECT_EQ(std::max(f.e.GetAAC().GetMaxLatency(), f.e.GetMP3().GetMaxLatency()), f.e.GetMaxLatency());
  EXPECT_GT(f.e.GetMaxLatency(), 1000u);
  // Switched on, it reports the AAC latency at 192 kbps.
  f.e.SetBypass(kUIThread, false);
  f.Play(0.05f);
  EXPECT_FALSE(f.e.IsCodecOff());
  EXPECT_EQ(f.e.GetAAC().GetLatencyList()[4], f.e.GetLatency(kDSPThread));
  EXPECT_EQ(f.e.GetAAC().GetLatencyList()[4], f.e.GetLatency(kUIThread));
  EXPECT_EQ(int(f.e.GetLatency(kDSPThread)), f.e.GetDryDelayFill());
  // Stereo offers 320 kbps, mono stops at 256 kbps.
  f.e.SetEnumParam(kUIThread, 1, 7);
  EXPECT_EQ(7u, f.e.GetEnumParam(kUIThread, 1));
  Fixture mono(1);
  mono.e.SetEnumParam(kUIThread, 1, 7);
  EXPECT_EQ(6u, mono.e.GetEnumParam(kUIThread, 1));
  EXPECT_EQ(7u, mono.e.GetMP3().GetLatencyList().size());
  EXPECT_EQ(8u, f.e.GetMP3().GetLatencyList().size());
}

TEST(CodecPreview, DifferenceGainTable) {
  const float mp3[] = {0.95f, 0.95f, 0.95f, 0.95f, 0.97f, 0.98f, 1.0f, 1.0f};
  for (unsigned i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(1.0f, CodecPreview::DifferenceGain(0, i)) << i;
    EXPECT_FLOAT_EQ(mp3[i], CodecPreview::DifferenceGain(1, i)) << i;
  }
}

TEST(CodecPreview, BypassSwitchesBetweenCodecAndDryPathsWithTheLatency) {
  Fixture f;
  // Bypass off: the codec output, delayed by the reported latency.
  f.e.SetBypass(kUIThread, false);
  std::vector<std::vector<float>> in;
  auto out = f.Play(1.0f, &in);
  EXPECT_FALSE(f.e.IsCodecOff());
  const unsigned latency = f.e.GetLatency(kDSPThread);
  ASSERT_GT(latency, 1000u);
  double best = 0;
  const size_t from = size_t(kRate * 0.5);
  EXPECT_EQ(long(latency), BestLag(in[0], out[0], long(latency) - 200, long(latency) + 200, from, 8000, &best));
  EXPECT_GT(best, 0.95);

  // Bypass on: after the crossfade the input passes unchanged and nothing is delayed.
  f.e.SetBypass(kUIThread, true);
  out = f.Play(0.5f, &in);
  EXPECT_TRUE(f.e.IsCodecOff());
  EXPECT_EQ(0u, f.e.GetLatency(kDSPThread));
  EXPECT_EQ(0u, f.e.GetLatency(kUIThread));
  for (size_t i = size_t(kRate * 0.3); i < in[0].size(); ++i) ASSERT_EQ(in[0][i], out[0][i]) << i;
  EXPECT_FALSE(f.host.notifications.empty());
}

TEST(CodecPreview, DifferenceStaysAlignedAcrossAFormatChange) {
  Fixture f;
  f.e.SetBypass(kUIThread, false);
  f.e.SetBoolParam(kUIThread, 2, true);
  std::vector<std::vector<float>> in;
  auto out = f.Play(1.0f, &in);
  const size_t from = size_t(kRate * 0.6);
  // Only what the codec changes is left: far below the signal.
  EXPECT_LT(Rms(out[0], from, 8000), 0.1 * Rms(in[0], from, 8000));

  f.e.SetEnumParam(kUIThread, 0, CodecPreview::kMP3);
  out = f.Play(1.2f, &in);
  EXPECT_EQ(int(CodecPreview::kMP3), f.e.GetActiveFormat());
  EXPECT_EQ(f.e.GetMP3().GetLatency(kDSPThread), f.e.GetLatency(kDSPThread));
  EXPECT_FLOAT_EQ(0.97f, f.e.GetDifferenceGain());
  EXPECT_LT(Rms(out[0], size_t(kRate * 0.8), 8000), 0.1 * Rms(in[0], size_t(kRate * 0.8), 8000));
}

TEST(CodecPreview, BitrateReachesBothCodecsAndGlobalBypassForcesBypass) {
  Fixture f;
  f.e.SetBypass(kUIThread, false);
  f.e.SetEnumParam(kUIThread, 1, 7);
  f.Play(0.6f);
  EXPECT_EQ(7u, f.e.GetMP3().GetConfiguredBitrateIndex());
  EXPECT_EQ(7u, f.e.GetAAC().GetConfiguredBitrateIndex());
  EXPECT_EQ(320u, f.e.GetMP3().GetActiveEncoder()->GetBitrate());
  EXPECT_EQ(320000, f.e.GetAAC().GetActiveEncoder()->GetBitRate().value_or(0));

  f.e.SetGlobalBypass(kUIThread, true);
  f.Play(0.1f);
  EXPECT_TRUE(f.e.GetBypass(kDSPThread));
  f.e.SetGlobalBypass(kUIThread, false);
  f.Play(0.1f);
  EXPECT_TRUE(f.e.GetBypass(kDSPThread));
}

TEST(CodecPreview, SteadyProcessingMakesNoHeapCallsOnTheAudioThread) {
  struct Case {
    unsigned format;
    float rate;
  };
  // 96 kHz runs the converters on the worker as well.
  const Case cases[] = {{CodecPreview::kAAC, 44100}, {CodecPreview::kMP3, 44100}, {CodecPreview::kAAC, 96000},
                        {CodecPreview::kMP3, 96000}};
  for (const Case& c : cases) {
    Fixture f(2, c.rate);
    f.e.SetBypass(kUIThread, false);
    f.e.SetEnumParam(kUIThread, 0, c.format);
    f.e.SetBoolParam(kUIThread, 2, true);
    f.Play(0.5f);
    ASSERT_EQ(int(c.format), f.e.GetActiveFormat());
    auto in = CodecPreviewTest::Music(2, 512, c.rate);
    std::vector<std::vector<float>> block = in;
    float* ptrs[2] = {block[0].data(), block[1].data()};
    double energy = 0;
    unsigned heapCalls = 0;
    // Many blocks of steady processing: the codec runs on every fourth or so.
    for (int i = 0; i < 240; ++i) {
      block = in;
      ptrs[0] = block[0].data();
      ptrs[1] = block[1].data();
      ModulesTest::HeapCounter::Begin();
      f.host.ProcessBlock(f.e, 512, ptrs);
      heapCalls += ModulesTest::HeapCounter::End();
      ASSERT_TRUE(f.e.WaitForCodecs());
      for (float x : block[0]) energy += double(x) * x;
    }
    EXPECT_EQ(0u, heapCalls) << c.format << " " << c.rate;
    EXPECT_EQ(0, f.host.heapFallbacks) << c.format;
    EXPECT_EQ(0, f.host.outOfOrderFrees) << c.format;
    EXPECT_EQ(0u, f.e.GetUnderruns()) << c.format;
    // The codec did run: the difference is small but not silent.
    EXPECT_GT(energy, 0.0) << c.format;
  }
}

TEST(CodecPreview, OfflineRunsTheCodecInlineWithTheSameResult) {
  // The counter sees the codec's own heap calls once they are on this thread.
  for (unsigned format : {0u, 1u}) {
    Fixture live(2, kRate, false), offline(2, kRate, true);
    for (Fixture* f : {&live, &offline}) {
      f->e.SetBypass(kUIThread, false);
      f->e.SetEnumParam(kUIThread, 0, format);
    }
    std::vector<std::vector<float>> in;
    const auto a = live.Play(1.0f, &in);
    ModulesTest::HeapCounter::Begin();
    const auto b = offline.Play(1.0f);
    EXPECT_GT(ModulesTest::HeapCounter::End(), 0u) << format;
    EXPECT_EQ(live.e.GetLatency(kDSPThread), offline.e.GetLatency(kDSPThread));
    for (size_t i = 0; i < a[0].size(); ++i) ASSERT_EQ(a[0][i], b[0][i]) << format << " at " << i;
    EXPECT_GT(Rms(a[0], size_t(kRate * 0.6), 8000), 0.1);
  }
}

namespace {

// Noise-like planar audio that is not zero at any rate (the music signal
// vanishes at whole-second sample times).
std::vector<std::vector<float>> Jagged(unsigned channels, unsigned frames) {
  std::vector<std::vector<float>> s(channels, std::vector<float>(frames));
  for (unsigned c = 0; c < channels; ++c)
    for (unsigned f = 0; f < frames; ++f) s[c][f] = 0.5f * float(std::sin(0.37 * f + 1.3 * c + 0.001 * f * f));
  return s;
}

// Runs `in` through `e` in blocks of 512, letting the worker catch up (in
// real time) and the UI side run after each.
template <typename E>
std::vector<std::vector<float>> Drive(CodecPreviewTest::Host& host, E& e, const std::vector<std::vector<float>>& in,
                                      bool (E::*wait)(double) const) {
  return CodecPreviewTest::Run(host, e, in, 512, [&]() {
    if (!host.IsOfflineMode()) { ASSERT_TRUE((e.*wait)(10.0)); }
    e.UpdateUI();
  });
}

}  // namespace

// Below the codec's lowest rate (down to the 1 Hz an entry takes) the round
// trip makes no codec and no converter, allocates nothing that grows with the
// conversion ratio, and passes the input unchanged with the latency it reports.
TEST(CodecPreview, RatesTheCodecCannotRunAtPassTheInputThrough) {
  ASSERT_TRUE(ModulesTest::HeapCounter::Active());
  for (float rate : {1.0f, 100.0f, 7999.0f}) {
    for (bool offline : {false, true}) {
      for (bool mp3 : {false, true}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz" << (mp3 ? ", MP3" : ", AAC") << (offline ? ", offline" : ""));
        CodecPreviewTest::Host host(offline);
        ModulesTest::HeapCounter::Begin();
        std::unique_ptr<DSP::MP3Preview> m;
        std::unique_ptr<DSP::AACPreview> a;
        if (mp3)
          m.reset(new DSP::MP3Preview(&host, rate, DSP::ChannelConfig(1), Util::FolderPath()));
        else
          a.reset(new DSP::AACPreview(&host, rate, DSP::ChannelConfig(1)));
        ModulesTest::HeapCounter::End();
        EXPECT_LT(ModulesTest::HeapCounter::Largest(), size_t(1) << 20);
        DSP::CodecRoundTrip& e = mp3 ? static_cast<DSP::CodecRoundTrip&>(*m) : *a;
        EXPECT_TRUE(e.IsPassingThrough());
        const unsigned latency = e.GetLatency(kDSPThread);
        EXPECT_EQ(latency, e.GetLatency(kUIThread));
        EXPECT_GE(latency, e.GetHandoffLatency());
        auto in = Jagged(2, latency + 6000);
        auto out = Drive(host, e, in, &DSP::CodecRoundTrip::WaitForWorker);
        for (unsigned c = 0; c < 2; ++c) {
          for (unsigned i = 0; i < latency; ++i) ASSERT_EQ(0.0f, out[c][i]) << c << " at " << i;
          for (size_t i = latency; i < in[c].size(); ++i) ASSERT_EQ(in[c][i - latency], out[c][i]) << c << " at " << i;
        }
        // A change of bit rate keeps the pass-through and its timeline once
        // its crossfade is over.
        e.SetEnumParam(kUIThread, 0, 7);
        const size_t settled = size_t(0.5 * rate) + 2 * latency;
        in = Jagged(2, unsigned(settled) + 6000);
        out = Drive(host, e, in, &DSP::CodecRoundTrip::WaitForWorker);
        EXPECT_EQ(7u, e.GetConfiguredBitrateIndex());
        EXPECT_EQ(latency, e.GetLatency(kDSPThread));
        for (unsigned c = 0; c < 2; ++c)
          for (size_t i = settled; i < in[c].size(); ++i) ASSERT_EQ(in[c][i - latency], out[c][i]) << c << " at " << i;
        EXPECT_EQ(0u, e.GetUnderruns());
        EXPECT_EQ(0, host.heapFallbacks);
      }
    }
  }
  // From the lowest rate on the codec runs.
  CodecPreviewTest::Host host;
  EXPECT_FALSE(DSP::MP3Preview(&host, 8000, DSP::ChannelConfig(1), Util::FolderPath()).IsPassingThrough());
  EXPECT_FALSE(DSP::AACPreview(&host, 8000, DSP::ChannelConfig(1)).IsPassingThrough());
}

// Where the codec does not run, the element gives the dry signal with its
// latency, and the difference is silence for either format.
TEST(CodecPreview, WhereTheCodecCannotRunTheDifferenceIsSilence) {
  const float rate = 4000;
  for (unsigned format : {0u, 1u}) {
    for (bool difference : {false, true}) {
      SCOPED_TRACE(testing::Message() << "format " << format << (difference ? ", difference" : ""));
      Fixture f(2, rate);
      f.e.SetBypass(kUIThread, false);
      f.e.SetEnumParam(kUIThread, 0, format);
      f.e.SetBoolParam(kUIThread, 2, difference);
      // Past the format's crossfade, then a stretch to compare.
      const auto in = Jagged(2, unsigned(rate * 2) + f.e.GetMaxLatency());
      const auto out = Drive(f.host, f.e, in, &CodecPreview::WaitForCodecs);
      ASSERT_EQ(int(format), f.e.GetActiveFormat());
      const unsigned latency = f.e.GetLatency(kDSPThread);
      for (unsigned c = 0; c < 2; ++c)
        for (size_t i = size_t(rate) + latency; i < in[c].size(); ++i)
          ASSERT_EQ(difference ? 0.0f : in[c][i - latency], out[c][i]) << c << " at " << i;
    }
  }
}
