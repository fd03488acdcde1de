#include <gtest/gtest.h>

#include <stdexcept>

#include "devtools/testable/TestableDSPHostElement.h"
#include "devtools/testable/TestableDSPRandomAccess.h"
#include "devtools/testable/tests/FakeTestableDSP.h"
#include "tests/support/TestElementHost.h"

using testable_test::FakeParam;
using testable_test::FakeTestableDSP;

namespace {

// Ten frames of source audio per channel: channel c, frame n holds c * 100 + n.
class FakeOfflineHost : public DSP::ElementOfflineHost {
 public:
  explicit FakeOfflineHost(std::shared_ptr<DSP::Region> r) : region(std::move(r)) {}
  int64_t GetLength() override { return 10; }
  void GetRenderRange(int64_t& start, int64_t& count) override {
    start = 0;
    count = 10;
  }
  std::shared_ptr<DSP::Region> GetRegion() override { return region; }
  void SetRegionSettings(unsigned, bool) override {}
  bool ReadSource(int64_t position, unsigned count, float** channels) override {
    if (position + count > 10) return false;
    for (unsigned c = 0; c < 2; ++c)
      for (unsigned n = 0; n < count; ++n) channels[c][n] = float(c * 100 + position + n);
    return true;
  }
  bool WriteOutput(int64_t position, unsigned count, float** channels) override {
    written.push_back({position, count, channels[0][0]});
    return true;
  }
  bool ShouldStop() override { return false; }
  void SetProgress(float) override {}
  void SetProgressText(const String&) override {}
  void SetSampleRate(float rate) override { sampleRate = rate; }

  struct Write {
    int64_t position;
    unsigned count;
    float first;
  };
  std::shared_ptr<DSP::Region> region;
  std::vector<Write> written;
  float sampleRate = 0;
};

// Renders by doubling the source, and records what the selection told it.
class Renderer : public TestableDSPRandomAccess, public TestableDSPSelectionInfo {
 public:
  unsigned GetInterfaceVersion() override { return 2; }
  bool Process(TestableDSPRandomAccessHost* host) override {
    ++processCalls;
    if (throwInProcess) throw std::runtime_error("render failed");
    channels = host->GetNumChannels();
    length = host->GetLength();
    host->SetOutputSampleRate(96000.0f);
    std::vector<float> a(4), b(4);
    float* ch[] = {a.data(), b.data()};
    if (!host->ReadSource(3, 4, ch)) return false;
    for (float& x : a) x *= 2;
    if (owner) owner->params[0].f = 0.75f;  // a value the rendering changes
    return host->Overwrite(3, 4, ch);
  }
  void SetSelection(TestableDSPRegion* region) override {
    ++selections;
    timeSpanValid = region->GetTimeSpan(&start, &end);
    version = region->GetRegionVersion();
    groups = region->GetNumGroups();
    shapes = region->GetNumShapes();
    unsigned count = 0;
    if (shapes) region->GetShapePointCount(0, &count);
    points.assign(2 * count, 0.0);
    shapeCopied = count && region->GetShapePoints(0, count, points.data());
    shortCopyRefused = !region->GetShapePoints(0, count ? count - 1 : 0, points.data()) || count == 0;
    outOfRangeRefused = !region->GetShapePointCount(shapes, &count) && !region->GetGroupMemberCount(groups, &count);
  }

  FakeTestableDSP* owner = nullptr;
  bool throwInProcess = false;
  unsigned processCalls = 0, selections = 0, channels = 0, version = 0, groups = 0, shapes = 0;
  int64_t length = 0;
  uint64_t start = 0, end = 0;
  bool timeSpanValid = false, shapeCopied = false, shortCopyRefused = false, outOfRangeRefused = false;
  std::vector<double> points;
};

std::shared_ptr<DSP::Region> Rectangle(double x0, double x1) {
  PolygonBag bag;
  const std::vector<FloatPoint> loop = {{x0, 100}, {x1, 100}, {x1, 1000}, {x0, 1000}};
  bag.AddPolygon(loop.begin(), loop.end(), loop.rbegin(), loop.rend());
  return std::make_shared<DSP::Region>(bag, 5.0f);
}

struct Fixture {
  Fixture()
      : host("RA", 512), dsp(std::make_shared<FakeTestableDSP>(std::vector<FakeParam>{FakeParam::Float("Gain", 1, 0, 2)})),
        ui(std::make_shared<FakeTestableDSP>(dsp->params)),
        element(&host, DSP::ChannelConfig(2), dsp, ui, 48000.0f) {
    renderer.owner = dsp.get();
  }
  void Offer() {
    dsp->randomAccess = static_cast<TestableDSPRandomAccess*>(&renderer);
    dsp->selectionInfo = static_cast<TestableDSPSelectionInfo*>(&renderer);
  }
  TestSupport::TestElementHost host;
  std::shared_ptr<FakeTestableDSP> dsp, ui;
  DSP::TestableDSPHostElement element;
  Renderer renderer;
};

}  // namespace

TEST(TestableDSPRandomAccess, TheObjectRendersThroughTheHost) {
  Fixture f;
  f.Offer();
  FakeOfflineHost offline(Rectangle(2, 8));
  EXPECT_TRUE(f.element.ProcessRegions(offline));
  EXPECT_EQ(f.renderer.selections, 1u);
  EXPECT_TRUE(f.renderer.timeSpanValid);
  EXPECT_EQ(f.renderer.start, 2u);
  EXPECT_EQ(f.renderer.end, 8u);
  EXPECT_EQ(f.renderer.version, 1u);
  EXPECT_EQ(f.renderer.groups, 1u);
  EXPECT_EQ(f.renderer.shapes, 1u);
  EXPECT_TRUE(f.renderer.shapeCopied);
  EXPECT_EQ(f.renderer.points[2], 8.0);
  EXPECT_TRUE(f.renderer.shortCopyRefused);
  EXPECT_TRUE(f.renderer.outOfRangeRefused);
  EXPECT_EQ(f.renderer.channels, 2u);
  EXPECT_EQ(f.renderer.length, 10);
  EXPECT_EQ(offline.sampleRate, 96000.0f);
  ASSERT_EQ(offline.written.size(), 1u);
  EXPECT_EQ(offline.written[0].position, 3);
  EXPECT_EQ(offline.written[0].count, 4u);
  EXPECT_EQ(offline.written[0].first, 6.0f);
  // The value the rendering changed was read back.
  EXPECT_EQ(f.element.GetFloatParam(DSP::kDSPThread, 0), 0.75f);
}

TEST(TestableDSPRandomAccess, RegionEdges) {
  Fixture f;
  f.Offer();
  FakeOfflineHost none(nullptr);
  EXPECT_TRUE(f.element.ProcessRegions(none));
  EXPECT_EQ(f.renderer.selections, 0u);
  EXPECT_EQ(f.renderer.processCalls, 1u);

  // An empty region: the time span answers false, rendering still runs.
  FakeOfflineHost empty(std::make_shared<DSP::Region>(PolygonBag(), 0.0f));
  EXPECT_TRUE(f.element.ProcessRegions(empty));
  EXPECT_EQ(f.renderer.selections, 1u);
  EXPECT_FALSE(f.renderer.timeSpanValid);
  EXPECT_EQ(f.renderer.processCalls, 2u);
}

TEST(TestableDSPRandomAccess, AThrowingRenderStillReadsBack) {
  Fixture f;
  f.Offer();
  f.renderer.throwInProcess = true;
  f.dsp->params[0].f = 1.25f;
  FakeOfflineHost offline(Rectangle(0, 4));
  EXPECT_THROW(f.element.ProcessRegions(offline), std::runtime_error);
  EXPECT_EQ(f.element.GetFloatParam(DSP::kDSPThread, 0), 1.25f);
}
