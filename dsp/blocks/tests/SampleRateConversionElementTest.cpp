/*
 * Runs the offline sample rate converter element against in-memory hosts and checks its
 * parameters, rendered length, alignment, limiting, failure handling and stored extra bytes. Most
 * tests build an element with a target rate, pass a ClipHost to ProcessOffline, and then inspect
 * what the host recorded. Parameter changes stay pending until ApplyPendingChanges or a render
 * takes them up. The host's fields double as fault switches: they can refuse the output range,
 * fail writes, request a stop, or report a clip longer than its samples.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "BlocksTestSupport.h"
#include "dsp/blocks/SampleRateConversionElement.h"

namespace {

using DSP::SRC::Resampler;

using Selection = std::shared_ptr<DSP::Region>;

// An offline host over one in-memory clip that also accepts the new rate.
class ClipHost : public DSP::ElementOfflineHost {
 public:
  ClipHost(unsigned channels, uint64_t length) : source(channels, std::vector<float>(length, 0.0f)) {}

  // Length reported without the samples behind it (for huge clips).
  int64_t reportedLength = -1;
  // A negative reportedLength means the real size of the clip is used.
  int64_t GetLength() override { return reportedLength >= 0 ? reportedLength : int64_t(source[0].size()); }
  void GetRenderRange(int64_t& start, int64_t& count) override {
    start = 0;
    count = GetLength();
  }
  Selection GetRegion() override { return nullptr; }
  void SetRegionSettings(unsigned, bool) override {}
  bool ReadSource(int64_t position, unsigned count, float** channels) override {
    ++reads;
    // Reading past the stored samples fails, so a reportedLength beyond them turns into a read
    // error part way through a render.
    if (uint64_t(position) + count > source[0].size()) return false;
    for (size_t c = 0; c < source.size(); ++c)
      std::memcpy(channels[c], source[c].data() + position, count * sizeof(float));
    return true;
  }
  bool WriteOutput(int64_t position, unsigned count, float** channels) override {
    ++writes;
    // Writes must stay inside the range granted by PrepareRange; before a successful call prepared
    // is 0, so any write of samples is refused.
    if (failWrites || uint64_t(position) + count > prepared) return false;
    for (size_t c = 0; c < source.size(); ++c) {
      // rendered grows only as far as samples are written, so its size shows the length delivered,
      // while prepared shows the length requested.
      if (rendered[c].size() < uint64_t(position) + count) rendered[c].resize(uint64_t(position) + count);
      std::memcpy(rendered[c].data() + position, channels[c], count * sizeof(float));
    }
    return true;
  }
  // The first stopAfter checks pass and the next one stops: 0 stops at the first check, 2 at the
  // third.
  bool ShouldStop() override { return ++stopChecks > stopAfter; }
  void SetProgress(float f) override { progress.push_back(f); }
  void SetProgressText(const String& text) override { progressText = text; }

  void SetRenderedRegion(const std::shared_ptr<DSP::Region>& r) override { region = r; }
  // Every rate is kept in order, so back() is the rate the clip is left with.
  void SetSampleRate(float r) override { rates.push_back(r); }
  bool PrepareRange(uint64_t start, uint64_t count) override {
    // The request is recorded before it can be refused, which lets a test read the computed length
    // without rendering anything.
    preparedRequests.push_back(count);
    if (start != 0 || count > maxPrepare) return false;
    prepared = count;
    rendered.assign(source.size(), std::vector<float>());
    return true;
  }

  std::vector<std::vector<float>> source, rendered;
  std::vector<uint64_t> preparedRequests;
  uint64_t prepared = 0;
  uint64_t maxPrepare = UINT64_MAX;
  std::vector<float> rates, progress;
  String progressText;
  std::shared_ptr<DSP::Region> region;
  int reads = 0, writes = 0, stopChecks = 0, stopAfter = 1 << 30;
  bool failWrites = false;
};

// A host without the rate operations.
class PlainHost : public DSP::ElementOfflineHost {
 public:
  int64_t GetLength() override { return 100; }
  void GetRenderRange(int64_t& s, int64_t& c) override { s = 0, c = 100; }
  Selection GetRegion() override { return nullptr; }
  void SetRegionSettings(unsigned, bool) override {}
  bool ReadSource(int64_t, unsigned, float**) override { return true; }
  bool WriteOutput(int64_t, unsigned, float**) override { return true; }
  bool ShouldStop() override { return false; }
  void SetProgress(float) override {}
  void SetProgressText(const String&) override {}
};

// Sets the target rate as a pending change only; the converter is not rebuilt until the changes
// are applied.
std::unique_ptr<Resampler> Make(unsigned rate, unsigned channels, float target) {
  auto e = std::make_unique<Resampler>(nullptr, rate, DSP::ChannelConfigForChannelCount(channels), 0);
  e->SetFloatParam(DSP::kDSPThread, Resampler::kSamplingRate, target);
  return e;
}

TEST(SampleRateConversionElement, ParametersAndIdentity) {
  Resampler e(nullptr, 48000, DSP::kChannelConfigStereo, 0);
  EXPECT_EQ(String("Resampler"), e.GetName());
  EXPECT_FALSE(e.IsRealtimeCapable());
  EXPECT_TRUE(e.IsRenderCapable());
  EXPECT_EQ(4u, e.GetParamVersion());
  struct Case {
    unsigned index;
    const char* name;
    float defaultValue;
  } floats[] = {{0, "Resampler Steepness", 32.0f},
                {1, "Resampler Preringing", 1.0f},
                {2, "Resampler Cutoff", 1.0f},
                {3, "Resampler Samplingrate", 44100.0f}};
  for (const Case& c : floats) {
    EXPECT_EQ(String(c.name), e.GetParamName(c.index));
    EXPECT_EQ(c.defaultValue, e.GetFloatParam(DSP::kUIThread, c.index));
  }
  EXPECT_EQ(String("Resampler Limiter"), e.GetParamName(4));
  EXPECT_EQ(String("Resampler Change Tag"), e.GetParamName(5));
  EXPECT_FALSE(e.GetBoolParam(DSP::kUIThread, 4));
  // Ranges clamp.
  e.SetFloatParam(DSP::kDSPThread, Resampler::kCutoff, 3.0f);
  EXPECT_FLOAT_EQ(1.4f, e.GetFloatParam(DSP::kDSPThread, Resampler::kCutoff));

  // The converter starts as a pass-through with the default filter.
  Resampler fresh(nullptr, 48000, DSP::kChannelConfigStereo, 0);
  EXPECT_EQ(0u, fresh.GetConverter().GetLatency());
  EXPECT_EQ(60u, fresh.GetConverter().GetFilterParams().zeroCrossings);
  EXPECT_EQ(0.0f, fresh.GetLimiter().GetLevelDb());
  EXPECT_EQ(0.5f, fresh.GetLimiter().GetCharacter());

  // With 1 as the last constructor argument the element has no parameters at all.
  Resampler bare(nullptr, 48000, DSP::kChannelConfigMono, 1);
  EXPECT_EQ(0u, bare.GetNumParams());
}

TEST(SampleRateConversionElement, ChangesApplyBeforeRenderingNotOnTheProcessingSide) {
  auto e = Make(44100, 2, 44100.0f);
  // The three parameter changes must not allocate between Begin and End; building the new filter
  // waits for ApplyPendingChanges.
  BlocksTest::HeapCounter::Begin();
  e->SetFloatParam(DSP::kDSPThread, Resampler::kSamplingRate, 48000.0f);
  e->SetFloatParam(DSP::kDSPThread, Resampler::kSteepness, 8.0f);
  e->SetFloatParam(DSP::kDSPThread, Resampler::kPreringing, 1.0f);
  EXPECT_EQ(0u, BlocksTest::HeapCounter::End());
  EXPECT_EQ(1u, e->GetConverter().GetL());  // still the 1000 -> 1000 placeholder

  e->ApplyPendingChanges();
  const auto& c = e->GetConverter();
  // 48000 / 44100 reduces by 300 to 160 / 147, which are L and M.
  EXPECT_EQ(160u, c.GetL());
  EXPECT_EQ(147u, c.GetM());
  EXPECT_EQ(2u, c.GetNumChannels());
  EXPECT_EQ(e->GetMaxBlockSize(), c.GetBlockSize());
  // The steepness of 8 set above arrives as 16 zero crossings.
  EXPECT_EQ(16u, c.GetFilterParams().zeroCrossings);
  EXPECT_EQ(4000000u, c.GetFilterParams().maxCoefficients);
  EXPECT_EQ(180.0f, c.GetFilterParams().attenuationDb);
  EXPECT_FALSE(c.IsTwoStage());
}

TEST(SampleRateConversionElement, RendersExactLengthWithoutLatency) {
  struct Case {
    unsigned from, to;
    uint64_t length;
    bool limiter;
    bool prefiltered;  // the converter's sharp filter by FFT, its latency longer
  } cases[] = {
      {96000, 44100, 960000, false, true},  // 10 s: exactly 441000 samples
      {44100, 48000, 3 * 8192, false, false}, // a whole number of blocks
      {44100, 48000, 50000, true, false},
      {48000, 48000, 20000, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " length " << c.length);
    auto e = Make(c.from, 1, float(c.to));
    if (c.limiter) e->SetBoolParam(DSP::kDSPThread, Resampler::kLimiter, true);
    ClipHost host(1, c.length);
    // A single impulse at sample 0 marks the alignment: its peak must come out at sample 0, which
    // fails if any converter or limiter latency is left in.
    host.source[0][0] = 1.0f;
    ASSERT_TRUE(e->ProcessOffline(host));
    EXPECT_EQ(c.prefiltered, e->GetConverter().IsPrefiltered());
    // Adding half the divisor rounds to the nearest sample: 50000 at 44100 -> 48000 is 54421.77
    // and gives 54422. The 64-bit length keeps the product from wrapping, since 960000 * 44100 is
    // already beyond 32 bits.
    const uint64_t expected = (c.length * c.to + c.from / 2) / c.from;
    ASSERT_EQ(expected, host.rendered[0].size());
    EXPECT_EQ(expected, host.prepared);  // the output range, not the source's
    EXPECT_EQ(float(c.to), host.rates.back());
    EXPECT_EQ(String("Resampling"), host.progressText);
    ASSERT_TRUE(host.region);
    EXPECT_EQ(checked_value<int64_t>(0), host.region->GetFirstSample());
    // The region's last sample is inclusive, hence one less than the length.
    EXPECT_EQ(checked_value<int64_t>(int64_t(expected) - 1), host.region->GetLastSample());
    // The region reaches up to half the new rate.
    EXPECT_EQ((value_range<double>(0.0, c.to / 2.0)), host.region->GetFrequencyRange());
    const auto& y = host.rendered[0];
    const size_t peak = size_t(std::max_element(y.begin(), y.end()) - y.begin());
    EXPECT_EQ(0u, peak);
    // Equal rates must copy the samples exactly, not merely closely.
    if (c.from == c.to) {
      EXPECT_EQ(host.source[0], y);
    }
  }
}

// Without any parameter change the rendering runs at the rate parameter's
// default (44100 Hz), not through the construction placeholder.
TEST(SampleRateConversionElement, RendersAtTheDefaultRateWithoutChanges) {
  Resampler e(nullptr, 48000, DSP::kChannelConfigStereo, 0);
  ClipHost host(2, 48000);
  for (int i = 0; i < 48000; ++i) host.source[0][i] = host.source[1][i] = float(0.5 * std::sin(0.02 * i));
  ASSERT_TRUE(e.ProcessOffline(host));
  EXPECT_EQ(44100u, host.rendered[0].size());
  EXPECT_EQ(44100.0f, host.rates.back());
  EXPECT_EQ(2u, e.GetConverter().GetNumChannels());
  // The first and last 1000 samples are skipped because the filter reaches past the clip's ends
  // there. A step of about 0.022 radians per output sample always lands close enough to a crest
  // for the 1e-3 tolerance.
  EXPECT_NEAR(0.5, *std::max_element(host.rendered[1].begin() + 1000, host.rendered[1].end() - 1000), 1e-3);
}

TEST(SampleRateConversionElement, LimiterHoldsTheLevel) {
  auto e = Make(44100, 2, 48000.0f);
  e->SetBoolParam(DSP::kDSPThread, Resampler::kLimiter, true);
  ClipHost host(2, 30000);
  // A peak of 1.8 is well above full scale, so the limiter has to work throughout the clip.
  for (int i = 0; i < 30000; ++i) host.source[0][i] = host.source[1][i] = float(1.8 * std::sin(0.03 * i));
  ASSERT_TRUE(e->ProcessOffline(host));
  // The output limiter shapes transients, fully linked, and its latency
  // counts the shaping stage's.
  EXPECT_TRUE(e->GetLimiter().secondStageOn);
  EXPECT_TRUE(e->GetLimiter().gainReductionShared());
  // The render latency is the sum of both stages.
  EXPECT_EQ(e->GetConverter().GetLatency() + e->GetLimiter().latency(), e->GetRenderLatency());
  float peak = 0.0f;
  for (const auto& ch : host.rendered)
    for (float v : ch) peak = std::max(peak, std::fabs(v));
  EXPECT_LE(peak, 1.0f);
  // The lower bound rules out passing by turning the whole signal down.
  EXPECT_GT(peak, 0.9f);
}

TEST(SampleRateConversionElement, ChangeTagOnlyRelabels) {
  auto e = Make(44100, 1, 48000.0f);
  e->SetBoolParam(DSP::kDSPThread, Resampler::kChangeTag, true);
  ClipHost host(1, 1000);
  ASSERT_TRUE(e->ProcessOffline(host));
  // Relabelling touches no audio: nothing is read, written or prepared, and the new rate is set
  // exactly once.
  EXPECT_EQ(0, host.reads);
  EXPECT_EQ(0, host.writes);
  EXPECT_TRUE(host.preparedRequests.empty());
  ASSERT_EQ(1u, host.rates.size());
  EXPECT_EQ(48000.0f, host.rates[0]);
}

// Failures and cancels report false and set the rate back; nothing claims
// success or leaves the clip relabelled.
TEST(SampleRateConversionElement, FailuresAndCancelAreReported) {
  struct Case {
    const char* what;
    int stopAfter;
    bool failWrites;
    uint64_t maxPrepare;
    int64_t missingSource;  // reported length beyond the samples
  } cases[] = {
      {"cancel", 2, false, UINT64_MAX, -1},
      {"cancel at once", 0, false, UINT64_MAX, -1},
      {"write fails", 1 << 30, true, UINT64_MAX, -1},
      {"range refused", 1 << 30, false, 10, -1},
      {"read fails", 1 << 30, false, UINT64_MAX, 40000},
  };
  for (const Case& c : cases) {
    auto e = Make(44100, 1, 48000.0f);
    ClipHost host(1, 30000);
    host.stopAfter = c.stopAfter;
    host.failWrites = c.failWrites;
    host.maxPrepare = c.maxPrepare;
    // The host then reports 40000 samples but holds 30000, so a read fails after rendering has
    // begun.
    if (c.missingSource > 0) host.reportedLength = c.missingSource;
    EXPECT_FALSE(e->ProcessOffline(host)) << c.what;
    // Even a stop at the first check must leave a recorded rate, and the last one must be the
    // source's 44100.
    ASSERT_FALSE(host.rates.empty()) << c.what;
    EXPECT_EQ(44100.0f, host.rates.back()) << c.what;
    EXPECT_FALSE(host.region) << c.what;
  }
  auto e = Make(44100, 1, 48000.0f);
  // PlainHost does not override SetSampleRate, PrepareRange or SetRenderedRegion, so the base
  // class versions run and the render must report failure although its reads and writes succeed.
  PlainHost plain;
  EXPECT_FALSE(e->ProcessOffline(plain));
}

TEST(SampleRateConversionElement, OutputLengthIsExactForLongClips) {
  struct Case {
    unsigned from, to;
    int64_t length;
  } cases[] = {
      {48000, 96000, (int64_t(1) << 25) + 1},  // single precision would drop the odd sample
      {44100, 48000, int64_t(1) << 40},
      {96000, 44100, 123456789012345},
  };
  for (const Case& c : cases) {
    auto e = Make(c.from, 1, float(c.to));
    ClipHost host(1, 16);
    host.reportedLength = c.length;
    // With a limit of 0, PrepareRange notes the count and refuses it, so 16 stored samples are
    // enough to test lengths in the trillions.
    host.maxPrepare = 0;  // refuse, so that nothing is rendered
    EXPECT_FALSE(e->ProcessOffline(host));
    ASSERT_EQ(1u, host.preparedRequests.size());
    // The reference is pure integer arithmetic. The last case multiplies to about 5.4e18, far past
    // 2^53, where a double no longer holds every integer.
    const unsigned __int128 exact = (static_cast<unsigned __int128>(c.length) * c.to + c.from / 2) / c.from;
    EXPECT_EQ(uint64_t(exact), host.preparedRequests[0]) << c.length;
  }
}

TEST(SampleRateConversionElement, ExtraBytes) {
  Resampler e(nullptr, 44100, DSP::kChannelConfigMono, 0);
  // A record is a count, the fraction, the first points, a second count and the second points, in
  // 4-byte fields: 12 + 8 * (points in both lists). Two default points in each list give 12 + 32 =
  // 44.
  EXPECT_EQ(44u, e.GetDefaultExtraBytesSize());
  EXPECT_EQ(44u, e.GetExtraBytesSize());
  std::vector<uint8_t> def(44), cur(44);
  e.GetDefaultExtraBytes(def.data());
  e.GetExtraBytes(cur.data());
  EXPECT_EQ(def, cur);

  auto record = [](std::vector<std::pair<float, float>> first, float fraction,
                   std::vector<std::pair<float, float>> second) {
    std::vector<uint8_t> b;
    // Copies the four bytes as they lie in memory, so the record has the machine's byte order.
    auto put = [&b](const void* p) { b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + 4); };
    uint32_t p = uint32_t(first.size()), q = uint32_t(second.size());
    put(&p);
    put(&fraction);
    for (auto& pt : first) put(&pt.first), put(&pt.second);
    put(&q);
    for (auto& pt : second) put(&pt.first), put(&pt.second);
    return b;
  };

  // Out of range values are clamped, not rejected: fraction 2 becomes 1, x 150 becomes 100 and y
  // -30 becomes -20. The points stay in the given order, so x = 50 remains third after 100.
  std::vector<uint8_t> b = record({{10, 5}, {150, -30}, {50, 2}}, 2.0f, {{1, 1}, {2, 2}});
  e.SetExtraBytes(b.data(), unsigned(b.size()));
  ASSERT_EQ(3u, e.GetFirstPoints().size());
  EXPECT_EQ(1.0f, e.GetFraction());
  EXPECT_EQ(100.0f, e.GetFirstPoints()[1].x);
  EXPECT_EQ(-20.0f, e.GetFirstPoints()[1].y);
  ASSERT_EQ(2u, e.GetSecondPoints().size());
  EXPECT_EQ(12u + 8u * 5u, e.GetExtraBytesSize());
  // The bytes written by one element must load into another with the same points.
  std::vector<uint8_t> back(e.GetExtraBytesSize());
  e.GetExtraBytes(back.data());
  Resampler f(nullptr, 44100, DSP::kChannelConfigMono, 0);
  f.SetExtraBytes(back.data(), unsigned(back.size()));
  EXPECT_EQ(3u, f.GetFirstPoints().size());
  EXPECT_EQ(50.0f, f.GetFirstPoints()[2].x);

  // Malformed records give the defaults (the second list alone when only it is bad).
  struct Bad {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t firstCount;
  } bad[] = {
      {"one point", record({{1, 1}}, 0.5f, {{1, 1}, {2, 2}}), 2},
      {"100 points", record(std::vector<std::pair<float, float>>(100, {1, 1}), 0.5f, {}), 2},
      {"short", std::vector<uint8_t>(b.begin(), b.begin() + 20), 2},
      {"empty", {}, 2},
      {"second truncated", std::vector<uint8_t>(b.begin(), b.end() - 4), 3},
      {"second count huge", record({{1, 1}, {2, 2}}, 0.0f, std::vector<std::pair<float, float>>(2, {0, 0})), 2},
  };
  // The last case: patch q to 100000.
  {
    auto& last = bad[5].bytes;
    // The second count sits after the first count and fraction (8 bytes) and two points (16
    // bytes), so at offset 24. bad[5] depends on the order of the table above.
    uint32_t q = 100000;
    std::memcpy(last.data() + 8 + 16, &q, 4);
  }
  for (const Bad& c : bad) {
    Resampler g(nullptr, 44100, DSP::kChannelConfigMono, 0);
    // A valid record is loaded first so that a bad one merely ignored would show: the first list
    // would keep 3 points, and the second would keep x = 2 where its default has 100.
    g.SetExtraBytes(b.data(), unsigned(b.size()));
    g.SetExtraBytes(c.bytes.empty() ? nullptr : c.bytes.data(), unsigned(c.bytes.size()));
    EXPECT_EQ(c.firstCount, g.GetFirstPoints().size()) << c.what;
    ASSERT_EQ(2u, g.GetSecondPoints().size()) << c.what;
    EXPECT_EQ(100.0f, g.GetSecondPoints()[1].x) << c.what;
  }
}

}  // namespace
