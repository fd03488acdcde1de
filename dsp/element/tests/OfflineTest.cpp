#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "ElementTestSupport.h"
#include "ProbeElement.h"
#include "dsp/kernels/DataTail.h"
#include "dsp/kernels/FFTCrossover.h"
#include "dsp/element/ElementOffline.h"

using namespace ElementTest;

namespace {

PolygonBag::Loop Rect(double x0, double x1, double y0, double y1) {
  return {FloatPoint(x0, y0), FloatPoint(x1, y0), FloatPoint(x1, y1), FloatPoint(x0, y1), FloatPoint(x0, y0)};
}

std::shared_ptr<DSP::Region> Selection(const std::vector<std::pair<double, double>>& spans, float fadeMs,
                                       double topHz = 24000.0) {
  std::vector<PolygonBag::Polygon> polygons;
  std::vector<PolygonBag::Loop> loops;
  for (const auto& s : spans) {
    loops.push_back(Rect(s.first, s.second, 0.0, topHz));
    PolygonBag::Polygon p;
    p.outerLoop = static_cast<unsigned>(loops.size() - 1);
    polygons.push_back(p);
  }
  return std::make_shared<DSP::Region>(PolygonBag(polygons, loops), fadeMs);
}

// Mono source whose sample t holds t + 1; records what the element renders.
class OfflineHost : public DSP::ElementOfflineHost {
 public:
  OfflineHost(int64_t length, std::shared_ptr<DSP::Region> region, int64_t start, int64_t count)
      : length_(length), region_(std::move(region)), start_(start), count_(count), output(length, 0.0f) {}
  int64_t GetLength() override { return length_; }
  void GetRenderRange(int64_t& start, int64_t& count) override {
    start = start_;
    count = count_;
  }
  std::shared_ptr<DSP::Region> GetRegion() override { return region_; }
  void SetRegionSettings(unsigned preRoll, bool) override { this->preRoll = preRoll; }
  bool ReadSource(int64_t position, unsigned count, float** channels) override {
    for (unsigned i = 0; i < count; ++i)
      channels[0][i] = position + i < length_ ? source(position + i) : 0.0f;
    return true;
  }
  std::function<float(int64_t)> source = [](int64_t t) { return static_cast<float>(t + 1); };
  bool WriteOutput(int64_t position, unsigned count, float** channels) override {
    for (unsigned i = 0; i < count; ++i) output[position + i] = channels[0][i];
    written += count;
    return true;
  }
  bool ShouldStop() override { return false; }
  void SetProgress(float fraction) override { progress.push_back(fraction); }
  void SetProgressText(const String& text) override { texts.push_back(text.StdString()); }
  unsigned preRoll = 0;
  int64_t written = 0;
  std::vector<float> progress;
  std::vector<std::string> texts;

 private:
  int64_t length_;
  std::shared_ptr<DSP::Region> region_;
  int64_t start_, count_;

 public:
  std::vector<float> output;
};

class OfflineInverter : public ProbeElement {
 public:
  OfflineInverter(DSP::ElementHost* host, float rate) : ProbeElement(host, DSP::kChannelConfigMono, rate) {}

 protected:
  void ProcessDSP(unsigned frames, float** channels) override {
    ++blocks;
    for (unsigned i = 0; i < frames; ++i) channels[0][i] = -channels[0][i];
  }
  void ResetDSP() override { ++resets; }

 public:
  int blocks = 0;
};

}  // namespace

TEST(OfflineRendering, EmptyRangeReturnsAtOnce) {
  TestHost host;
  OfflineInverter e(&host, 44100.0f);
  OfflineHost offline(1000, nullptr, 0, 0);
  EXPECT_TRUE(e.ProcessOffline(offline));
  EXPECT_EQ(e.blocks, 0);
  EXPECT_TRUE(offline.texts.empty());
  EXPECT_EQ(offline.preRoll, 32u);
}

TEST(OfflineRendering, SelectionsFarApartAreRenderedAsSeparateGroups) {
  struct Case {
    std::vector<std::pair<double, double>> spans;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {{{1000, 2000}, {2000 + 1.5 * 44100, 3000 + 1.5 * 44100}}, {"Initializing crossover", "Running Probe"}},
      {{{1000, 2000}, {2000 + 2.5 * 44100, 3000 + 2.5 * 44100}},
       {"Running Probe (region 1/2)", "Running Probe (region 2/2)"}},
      {{{1000, 2000}, {200000, 201000}, {400000, 401000}},
       {"Running Probe (region 1/3)", "Running Probe (region 2/3)", "Running Probe (region 3/3)"}},
  };
  for (const Case& c : cases) {
    TestHost host;
    OfflineInverter e(&host, 44100.0f);
    e.Reset();
    const int resetsBefore = e.resets;
    OfflineHost offline(500000, Selection(c.spans, 0.0f), 0, 500000);
    EXPECT_TRUE(e.ProcessOffline(offline));
    EXPECT_EQ(offline.texts, c.texts);
    const auto groups = std::count_if(c.texts.begin(), c.texts.end(),
                                      [](const std::string& t) { return t.rfind("Running", 0) == 0; });
    EXPECT_EQ(e.resets - resetsBefore, static_cast<int>(groups) - 1);
    EXPECT_EQ(offline.progress.back(), 1.0f);
    // Inside the selection the output is processed, outside it is not written.
    EXPECT_NEAR(offline.output[1500], -1501.0f, 0.01f);
    EXPECT_EQ(offline.output[500], 0.0f);
  }
}

TEST(OfflineRendering, EdgeFadesLastTheFadeTimeOrHalfTheRegion) {
  struct Case {
    double first, last;
    int64_t fade;
  };
  const Case cases[] = {{10000, 30000, 2400}, {10000, 10999, 500}};
  for (const Case& c : cases) {
    TestHost host;
    OfflineInverter e(&host, 48000.0f);
    OfflineHost offline(60000, Selection({{c.first, c.last}}, 50.0f), 0, 60000);
    e.SetDisplayName(String("Shown"));
    ASSERT_TRUE(e.ProcessOffline(offline));
    EXPECT_EQ(offline.texts, std::vector<std::string>{"Running Shown"});
    const int64_t start = static_cast<int64_t>(c.first) - c.fade / 2;
    const int64_t end = static_cast<int64_t>(c.last) + c.fade / 2;
    auto processed = [&](int64_t t) { return offline.output[t] == -static_cast<float>(t + 1); };
    EXPECT_FALSE(processed(start + c.fade - 1));
    EXPECT_TRUE(processed(start + c.fade));
    EXPECT_TRUE(processed(end - c.fade));
    EXPECT_FALSE(processed(end - c.fade + 1));
    EXPECT_GT(offline.output[start], 0.9f * static_cast<float>(start + 1));  // starts from the dry signal
    EXPECT_EQ(offline.written, end - start + 1);
  }
}

TEST(OfflineRendering, TransportOverrideEndsWithTheRendering) {
  TestHost host;
  struct Watcher : OfflineInverter {
    using OfflineInverter::OfflineInverter;
    std::vector<int64_t> positions;

   protected:
    void ProcessDSP(unsigned frames, float** channels) override {
      DSP::TransportInfo t;
      GetTransportInfo(t);
      positions.push_back(t.samplePosition);
      OfflineInverter::ProcessDSP(frames, channels);
    }
  } e(&host, 44100.0f);
  OfflineHost offline(20000, nullptr, 0, 20000);
  ASSERT_TRUE(e.ProcessOffline(offline));
  EXPECT_EQ(e.positions, (std::vector<int64_t>{0, 8192, 16384}));
  DSP::TransportInfo after;
  after.samplePosition = 77;
  e.GetTransportInfo(after);
  EXPECT_EQ(after.samplePosition, 77);  // the host's, which leaves it alone
  EXPECT_EQ(offline.output[19999], -20000.0f);
}

TEST(OfflineRendering, BandLimitedSelectionProcessesOnlyItsBand) {
  // A low and a middle tone; the inverter runs only on the 1-5 kHz band.
  const float rate = 44100.0f;
  auto low = [rate](int64_t t) { return static_cast<float>(std::sin(2 * M_PI * 100.0 * t / rate)); };
  auto mid = [rate](int64_t t) { return static_cast<float>(0.5 * std::sin(2 * M_PI * 2500.0 * t / rate)); };
  struct Case {
    const char* what;
    std::vector<PolygonBag::Loop> loops;
  };
  PolygonBag::Loop triangle = {FloatPoint(10000, 1000), FloatPoint(90000, 1000), FloatPoint(50000, 9000),
                               FloatPoint(10000, 1000)};
  const Case cases[] = {
      {"rectangle", {Rect(10000, 90000, 1000, 5000)}},
      {"polygon", {triangle}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost host;
    OfflineInverter e(&host, rate);
    std::vector<PolygonBag::Polygon> polygons(1);
    auto region = std::make_shared<DSP::Region>(PolygonBag(polygons, c.loops), 10.0f, 0.02f);
    OfflineHost offline(100000, region, 0, 100000);
    offline.source = [&](int64_t t) { return low(t) + mid(t); };
    ASSERT_TRUE(e.ProcessOffline(offline));
    EXPECT_EQ(offline.texts.front(), "Initializing crossover");
    double error = 0.0;
    for (int64_t t = 45000; t < 46000; ++t) error = std::max(error, static_cast<double>(std::fabs(offline.output[t] - (low(t) - mid(t)))));
    EXPECT_LT(error, 0.05);
    EXPECT_EQ(offline.output[5000], 0.0f);  // outside the rendering: not written
  }
}

TEST(OfflineRendering, RenderRangeWithMarginsRoundTrips) {
  TestHost host;
  OfflineInverter e(&host, 44100.0f);
  OfflineHost offline(1000, nullptr, 5, 100);
  DSP::RenderTail tail;
  int64_t start = 0, count = 0;
  DSP::ReadRenderRangeWithMargin(e, 10, tail, offline, start, count);
  EXPECT_EQ(start, 5);
  EXPECT_EQ(count, 100);
  ASSERT_EQ(tail.channels[0].size(), 120u);
  EXPECT_EQ(tail.channels[0][5], 1.0f);    // sample 0: the margin stops at the start
  EXPECT_EQ(tail.channels[0][10], 6.0f);   // the range begins margin frames in
  EXPECT_EQ(tail.channels[0][119], 115.0f);
  EXPECT_TRUE(DSP::WriteRenderRangeWithMargin(offline, start, count, 10, tail));
  EXPECT_EQ(offline.output[5], 6.0f);
  EXPECT_EQ(offline.output[104], 105.0f);
  EXPECT_EQ(offline.written, 100);
}

namespace {

// Delays its input by `delay` frames, reports that as its latency, and
// scales it by `gain`.
class OfflineDelay : public ProbeElement {
 public:
  OfflineDelay(DSP::ElementHost* host, float rate, unsigned delay, float gain)
      : ProbeElement(host, DSP::kChannelConfigMono, rate), gain_(gain), ring_(delay, 0.0f) {
    latency = delay;
  }

 protected:
  void ProcessDSP(unsigned frames, float** channels) override {
    for (unsigned i = 0; i < frames; ++i) {
      float& x = channels[0][i];
      if (ring_.empty()) {
        x *= gain_;
        continue;
      }
      std::swap(ring_[at_], x);
      x *= gain_;
      at_ = (at_ + 1) % ring_.size();
    }
  }
  void ResetDSP() override {
    std::fill(ring_.begin(), ring_.end(), 0.0f);
    at_ = 0;
  }

 private:
  float gain_;
  std::vector<float> ring_;
  size_t at_ = 0;
};

// Broadband and cheap: a hash of the sample index.
float Noise(int64_t t) {
  uint32_t x = static_cast<uint32_t>(t) * 2654435761u;
  x ^= x >> 15;
  x *= 2246822519u;
  x ^= x >> 13;
  return static_cast<float>(x & 0xFFFFFF) / float(0x800000) - 1.0f;
}

// What a checking host expects at a position: a value within a tolerance,
// or nothing to check (a negative tolerance).
struct Expected {
  double value = 0.0;
  double tolerance = -1.0;
};

// A source it computes and an output it only compares with what it expects:
// the host itself holds no audio.
class CheckingHost : public DSP::ElementOfflineHost {
 public:
  CheckingHost(int64_t length, std::shared_ptr<DSP::Region> region, std::function<float(int64_t)> source,
               std::function<Expected(int64_t)> expect)
      : length_(length), region_(std::move(region)), source_(std::move(source)), expect_(std::move(expect)) {}
  int64_t GetLength() override { return length_; }
  void GetRenderRange(int64_t& start, int64_t& count) override {
    start = 0;
    count = length_;
  }
  std::shared_ptr<DSP::Region> GetRegion() override { return region_; }
  void SetRegionSettings(unsigned, bool) override {}
  bool ReadSource(int64_t position, unsigned count, float** channels) override {
    for (unsigned i = 0; i < count; ++i) channels[0][i] = position + i < length_ ? source_(position + i) : 0.0f;
    return true;
  }
  bool WriteOutput(int64_t position, unsigned count, float** channels) override {
    if (written == 0) first = position;
    if (position != first + written) ++gaps;
    for (unsigned i = 0; i < count; ++i) {
      const Expected e = expect_(position + i);
      if (e.tolerance < 0.0) continue;
      ++checked;
      const double error = std::fabs(double(channels[0][i]) - e.value);
      worst = std::max(worst, error / e.tolerance);
      if (error > e.tolerance) ++wrong;
    }
    written += count;
    return true;
  }
  bool ShouldStop() override { return false; }
  void SetProgress(float) override {}
  void SetProgressText(const String& text) override { texts.push_back(text.StdString()); }

  int64_t first = 0, written = 0, gaps = 0, checked = 0, wrong = 0;
  double worst = 0.0;  // the largest error, in tolerances
  std::vector<std::string> texts;

 private:
  int64_t length_;
  std::shared_ptr<DSP::Region> region_;
  std::function<float(int64_t)> source_;
  std::function<Expected(int64_t)> expect_;
};

double Sine(double hz, float rate, int64_t t) { return std::sin(2.0 * M_PI * hz * double(t) / rate); }

std::shared_ptr<DSP::Region> OneShape(const PolygonBag::Loop& outline, float fadeMs, float transition) {
  std::vector<PolygonBag::Polygon> polygons(1);
  return std::make_shared<DSP::Region>(PolygonBag(polygons, {outline}), fadeMs, transition);
}

// Two rectangles side by side in time with the same band: the band of one
// rectangle, rendered in spectral mode.
std::shared_ptr<DSP::Region> TwoHalves(double x0, double x1, double y0, double y1, float transition) {
  const double middle = 0.5 * (x0 + x1);
  std::vector<PolygonBag::Polygon> polygons(2);
  polygons[1].outerLoop = 1;
  return std::make_shared<DSP::Region>(PolygonBag(polygons, {Rect(x0, middle, y0, y1), Rect(middle, x1, y0, y1)}),
                                       0.0f, transition);
}

}  // namespace

// Over a region of ten minutes, in either band mode: an element that only
// delays gives back its input, the split parts summing to it, aligned to
// the element's and the splitting's delays, every frame written once; an
// element that also inverts turns over the tone inside the region's band
// and leaves the tone outside it. The rendering streams: no allocation comes
// near the size of the region. The rate is low so that ten minutes stay
// quick under the sanitizers.
TEST(OfflineRendering, BandModesOverTenMinutesInBoundedMemory) {
  const float rate = 4000.0f;
  const int64_t length = int64_t(600 * rate);
  // The pentagon's band is 300 to 900 Hz at its ends and reaches 1500 Hz in
  // the middle: 600 Hz is always inside, 1800 Hz always outside.
  PolygonBag::Loop pentagon = {FloatPoint(1000, 300),        FloatPoint(double(length - 1000), 300),
                               FloatPoint(double(length - 1000), 900), FloatPoint(length / 2.0, 1500),
                               FloatPoint(1000, 900),        FloatPoint(1000, 300)};
  const auto tones = [rate](int64_t t) { return float(0.5 * Sine(600, rate, t) + 0.25 * Sine(1800, rate, t)); };
  const auto interior = [length](int64_t t) { return t >= 1000 + 4096 && t <= length - 1000 - 4096; };
  struct Case {
    const char* what;
    PolygonBag::Loop outline;
    float gain;
  } cases[] = {
      {"crossover, delay only", Rect(1000, double(length - 1000), 300, 900), 1.0f},
      {"spectral, delay only", pentagon, 1.0f},
      {"crossover, inverted", Rect(1000, double(length - 1000), 300, 1200), -1.0f},
      {"spectral, inverted", pentagon, -1.0f},
  };
  ASSERT_TRUE(AllocationCounter::Active());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost host;
    OfflineDelay e(&host, rate, 37, c.gain);
    // A long transition gives filters of 2048 taps at this rate.
    auto region = OneShape(c.outline, 20.0f, 0.5f);
    std::function<float(int64_t)> source = Noise;
    std::function<Expected(int64_t)> expect = [](int64_t t) { return Expected{Noise(t), 1e-6}; };
    if (c.gain < 0.0f) {
      source = tones;
      expect = [&](int64_t t) {
        if (!interior(t)) return Expected{};
        return Expected{-0.5 * Sine(600, rate, t) + 0.25 * Sine(1800, rate, t), 1e-5};
      };
    }
    CheckingHost offline(length, region, source, expect);
    AllocationCounter::Begin();
    ASSERT_TRUE(e.ProcessOffline(offline));
    AllocationCounter::End();
    EXPECT_EQ("Initializing crossover", offline.texts.front());
    EXPECT_EQ(0, offline.gaps);
    EXPECT_GE(offline.written, length - 2000);
    EXPECT_GT(offline.checked, length - 20000);
    EXPECT_EQ(0, offline.wrong) << "worst error " << offline.worst << " tolerances";
    const size_t regionBytes = static_cast<size_t>(length) * sizeof(float);
    EXPECT_LT(AllocationCounter::Largest(), regionBytes / 8);
  }
}

// The mask maps bins to frequencies: a band of 2 to 3 kHz inverts a 2.5 kHz
// tone and leaves tones at 1.5 and 3.6 kHz alone; a band touching 0 Hz takes
// DC and a low tone with it, a band touching the Nyquist frequency a high
// tone. Both band modes, away from the region's edges in time.
TEST(OfflineRendering, BandsTakeExactlyTheTonesInsideThem) {
  const float rate = 44100.0f;
  const int64_t length = 100000;
  struct Tone {
    double hz;  // 0: DC
    double amplitude;
    bool inside;
  };
  struct Case {
    const char* what;
    double low, high;
    std::vector<Tone> tones;
  } cases[] = {
      {"2 to 3 kHz", 2000, 3000, {{2500, 0.4, true}, {1500, 0.3, false}, {3600, 0.2, false}}},
      {"from 0 Hz", 0, 1000, {{0, 0.25, true}, {300, 0.3, true}, {5000, 0.3, false}}},
      {"to Nyquist", 8000, 22050, {{15000, 0.3, true}, {20000, 0.2, true}, {0, 0.25, false}, {1000, 0.3, false}}},
  };
  for (const Case& c : cases) {
    for (bool spectral : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (spectral ? ", spectral" : ", crossover"));
      const auto tone = [&](const Tone& k, int64_t t) { return k.hz == 0 ? k.amplitude : k.amplitude * Sine(k.hz, rate, t); };
      const auto source = [&](int64_t t) {
        double x = 0.0;
        for (const Tone& k : c.tones) x += tone(k, t);
        return float(x);
      };
      const auto expect = [&](int64_t t) {
        if (t < 10000 + 4096 || t > 90000 - 4096) return Expected{};
        double y = 0.0;
        for (const Tone& k : c.tones) y += k.inside ? -tone(k, t) : tone(k, t);
        return Expected{y, 5e-5};
      };
      TestHost host;
      OfflineInverter e(&host, rate);
      // 2048-point filters and FFTs: 21.5 Hz bins.
      auto region = spectral ? TwoHalves(10000, 90000, c.low, c.high, 0.05f)
                             : OneShape(Rect(10000, 90000, c.low, c.high), 0.0f, 0.05f);
      CheckingHost offline(length, region, source, expect);
      ASSERT_TRUE(e.ProcessOffline(offline));
      EXPECT_EQ("Initializing crossover", offline.texts.front());
      EXPECT_GT(offline.checked, 70000);
      EXPECT_EQ(0, offline.wrong) << "worst error " << offline.worst << " tolerances";
    }
  }
}

// In crossover mode the output is the unprocessed low and high bands with
// the processed middle band, split by the same crossover: an inverter in
// the band gives input - 2 x middle band.
TEST(OfflineRendering, CrossoverModeTakesTheMiddleBandFromTheProcessedSignal) {
  const float rate = 44100.0f;
  const int64_t length = 60000;
  TestHost host;
  OfflineDelay e(&host, rate, 100, -1.0f);
  std::vector<PolygonBag::Polygon> polygons(1);
  auto region = std::make_shared<DSP::Region>(PolygonBag(polygons, {Rect(10000, 50000, 1000, 5000)}), 0.0f, 0.02f);
  OfflineHost offline(length, region, 0, length);
  offline.source = Noise;
  ASSERT_TRUE(e.ProcessOffline(offline));
  EXPECT_EQ("Initializing crossover", offline.texts.front());

  // The reference middle band, latency removed: 1024 taps for 0.7 x 0.02 s
  // x 44100 Hz, up to a power of two, and the region's band.
  Crossover reference;
  reference.Init(1, 44100, 4096);
  const float cutoffs[2] = {1000.0f, 5000.0f};
  reference.Configure(3, 1024, cutoffs, true, rate, 0.9f, 9.0f);
  std::vector<float> source(static_cast<size_t>(length));
  for (int64_t t = 0; t < length; ++t) source[size_t(t)] = Noise(t);
  DSP::DataTail bands[3] = {DSP::DataTail(1, int(length)), DSP::DataTail(1, int(length)),
                            DSP::DataTail(1, int(length))};
  float* in[1] = {source.data()};
  reference.ProcessBuffer(in, int(length), bands);
  // From one filter length into the region on, where the crossovers have
  // seen as much of the signal as the reference.
  double error = 0.0;
  for (int64_t t = 10000 + 1024; t <= 50000; ++t)
    error = std::max(error, std::fabs(double(offline.output[size_t(t)]) -
                                      (source[size_t(t)] - 2.0 * bands[1].channelPointers[0][t])));
  EXPECT_LT(error, 1e-5);
  EXPECT_EQ(0.0f, offline.output[9999]);  // the rendering is the region itself
  EXPECT_EQ(0.0f, offline.output[50001]);
}

// In spectral mode the mask of a fully covered area rises and falls
// symmetrically about the area's edges: half the processed signal at the
// edge itself. A mask instant falls on each edge and counts as covered, with
// the smoother's centre weight of 2 / 33: hence the tolerance.
TEST(OfflineRendering, SpectralMaskIsCentredOnTheRegionEdges) {
  const float rate = 44100.0f;
  TestHost host;
  OfflineInverter e(&host, rate);
  auto region = Selection({{20000, 40000}, {60000, 61000}}, 10.0f, 30000.0);
  OfflineHost offline(100000, region, 0, 100000);
  offline.source = [](int64_t) { return 1.0f; };
  ASSERT_TRUE(e.ProcessOffline(offline));
  EXPECT_EQ("Initializing crossover", offline.texts.front());
  EXPECT_NEAR(-1.0f, offline.output[30000], 1e-4f);
  for (int64_t edge : {20000, 40000}) {
    SCOPED_TRACE(edge);
    EXPECT_NEAR(0.0f, offline.output[size_t(edge)], 0.07f);
    for (int64_t d : {100, 250, 400})
      EXPECT_NEAR(0.0f, offline.output[size_t(edge - d)] + offline.output[size_t(edge + d)], 0.13f) << d;
  }
  // 10 ms fade over hops of 128: k = 16 quarter hops, 512 frames before and after.
  EXPECT_EQ(0.0f, offline.output[20000 - 513]);
  EXPECT_GT(offline.output[20000 - 512], 0.5f) << "rendered, still mostly unprocessed";
}
