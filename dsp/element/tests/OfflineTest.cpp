#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "ElementTestSupport.h"
#include "ProbeElement.h"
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
