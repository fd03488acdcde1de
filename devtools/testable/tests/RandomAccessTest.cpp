/*
 * Drives ProcessRegions of a TestableDSPHostElement, either with a fake offline host over ten
 * known frames or with the engine's own offline host over a real clip. A fake DSP offers a random
 * access object and, in some tests, selection info; the element then passes the selection on and
 * calls that object's Process, which reads source and writes output through the host it is given.
 * Renderer and Editor store what they saw in plain fields, and the tests compare these with what
 * reached the offline host once ProcessRegions is back. The interfaces must be set on the DSP
 * before ProcessRegions runs; without them the element renders through the DSP's own processing.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

#include "Vodove/Clip.h"
#include "Vodove/ElementOfflineHostImpl.h"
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
  // A null region is accepted and handed on as it is; RegionEdges uses that for a host without a
  // selection.
  explicit FakeOfflineHost(std::shared_ptr<DSP::Region> r) : region(std::move(r)) {}
  int64_t GetLength() override { return 10; }
  void GetRenderRange(int64_t& start, int64_t& count) override {
    start = 0;
    count = 10;
  }
  std::shared_ptr<DSP::Region> GetRegion() override { return region; }
  void SetRegionSettings(unsigned, bool) override {}
  bool ReadSource(int64_t position, unsigned count, float** channels) override {
    // A read past the tenth frame fails as a whole and leaves the buffers untouched: 4 frames at 3
    // end at 7 and pass, 4 frames at 7 would end at 11 and get false.
    if (position + count > 10) return false;
    // Fills two channels in any case, so the caller must pass two buffers of at least count
    // floats. Channel 1 read from position 3 begins with 103.
    for (unsigned c = 0; c < 2; ++c)
      for (unsigned n = 0; n < count; ++n) channels[c][n] = float(c * 100 + position + n);
    return true;
  }
  bool WriteOutput(int64_t position, unsigned count, float** channels) override {
    // Keeps the place, the size and the first sample of channel 0; the rest of the caller's
    // buffers is not copied.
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
    // The throw comes after the count but before any host call or parameter change, so a failed
    // render leaves params[0] as the test set it.
    if (throwInProcess) throw std::runtime_error("render failed");
    channels = host->GetNumChannels();
    length = host->GetLength();
    host->SetOutputSampleRate(96000.0f);
    std::vector<float> a(4), b(4);
    float* ch[] = {a.data(), b.data()};
    if (!host->ReadSource(3, 4, ch)) return false;
    // Doubles channel 0 alone: source frames 3 to 6 become 6, 8, 10 and 12, so the first sample
    // written is 6. Channel 1 goes out as it was read.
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
    // With no shapes the call is skipped and count stays 0, so points ends up empty and
    // shapeCopied false.
    if (shapes) region->GetShapePointCount(0, &count);
    // Each point takes two doubles, x before y. The four corners of Rectangle(2, 8) fill eight,
    // and points[2] is the x of the second corner, 8.
    points.assign(2 * count, 0.0);
    shapeCopied = count && region->GetShapePoints(0, count, points.data());
    // Room for one point fewer than the shape has must be refused. A shape without points has
    // nothing to cut short, so count == 0 passes as refused.
    shortCopyRefused = !region->GetShapePoints(0, count ? count - 1 : 0, points.data()) || count == 0;
    // Indices start at 0, so the counts themselves are the first indices out of range. count is
    // only scratch space from here on.
    outOfRangeRefused = !region->GetShapePointCount(shapes, &count) && !region->GetGroupMemberCount(groups, &count);
  }

  // Borrowed pointer to the DSP whose parameter Process changes. Fixture sets it; while it is
  // null, Process leaves the parameters alone.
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
  // x is time in frames: GetTimeSpan gives 2 and 8 back for Rectangle(2, 8).
  const std::vector<FloatPoint> loop = {{x0, 100}, {x1, 100}, {x1, 1000}, {x0, 1000}};
  bag.AddPolygon(loop.begin(), loop.end(), loop.rbegin(), loop.rend());
  return std::make_shared<DSP::Region>(bag, 5.0f);
}

// Members are built in the order of their declaration: dsp before ui, which starts from its
// parameter list, and both of them and the host before the element that takes them.
struct Fixture {
  Fixture()
      : host("RA", 512), dsp(std::make_shared<FakeTestableDSP>(std::vector<FakeParam>{FakeParam::Float("Gain", 1, 0, 2)})),
        ui(std::make_shared<FakeTestableDSP>(dsp->params)),
        element(&host, DSP::ChannelConfig(2), dsp, ui, 48000.0f) {
    renderer.owner = dsp.get();
  }
  void Offer() {
    // Renderer has two interface bases, and each cast picks the pointer to the base that the field
    // stands for. A test that leaves out Offer gets a DSP with neither interface.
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
  // Without a region there is nothing to select, so SetSelection is skipped while Process still
  // runs. The same renderer serves both runs here, hence its process count goes from 1 to 2.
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
  // Set on the object after the element was built with a gain of 1. Reading 1.25 through the
  // element therefore shows that the values were fetched from the object although Process threw.
  f.dsp->params[0].f = 1.25f;
  FakeOfflineHost offline(Rectangle(0, 4));
  EXPECT_THROW(f.element.ProcessRegions(offline), std::runtime_error);
  EXPECT_EQ(f.element.GetFloatParam(DSP::kDSPThread, 0), 1.25f);
}

namespace {

// Edits through every operation of the engine's offline host.
class Editor : public TestableDSPRandomAccess {
 public:
  unsigned GetInterfaceVersion() override { return 2; }
  bool Process(TestableDSPRandomAccessHost* host) override {
    sourceLength = host->GetSourceLength();
    masked = host->IsChannelMasked(1);
    unmasked = host->IsChannelMasked(0);
    host->SetOutputFormat(24, false);
    std::vector<float> a(3), b(3);
    float* ch[] = {a.data(), b.data()};
    if (!host->ReadSource(2, 3, ch)) return false;
    for (unsigned i = 0; i < 3; ++i) a[i] = -a[i], b[i] = -b[i];
    if (!host->Overwrite(2, 3, ch)) return false;  // channel 1 is masked: it keeps its source
    std::vector<float> c(2, 0.75f), d(2, 0.875f);
    float* ins[] = {c.data(), d.data()};
    // Two frames go in before frame 0 and the first of them is removed again, so one stays and the
    // length is 10 + 2 - 1 = 11. Source frame n now lies at output position n + 1.
    if (!host->Insert(0, 2, ins)) return false;
    if (!host->Remove(0, 1)) return false;
    lengthAfter = host->GetLength();
    outFirst.assign(6, 0.0f);
    outSecond.assign(6, 0.0f);
    float* out[] = {outFirst.data(), outSecond.data()};
    return host->ReadOutput(0, 6, out);
  }
  int64_t sourceLength = 0, lengthAfter = 0;
  // Both start as the opposite of what the test expects, so a Process that did not run cannot
  // pass.
  bool masked = false, unmasked = true;
  std::vector<float> outFirst, outSecond;
};

}  // namespace

TEST(TestableDSPRandomAccess, EveryOperationReachesTheEngineOfflineHost) {
  char pattern[] = "/tmp/tdsp-offline-XXXXXX";
  // mkdtemp replaces the X characters in place, which is why pattern is a writable array and not a
  // pointer to a literal.
  const std::string folder = ::mkdtemp(pattern);
  {
    // Ten frames: channel 0 holds n / 16, channel 1 holds -n / 16; through sox into a float WAV.
    std::vector<float> interleaved;
    // Sixteenths are exact in binary floating point, so the results can be compared with == and
    // need no tolerance.
    for (int n = 0; n < 10; ++n) interleaved.insert(interleaved.end(), {n / 16.0f, -n / 16.0f});
    // The stream is a temporary: it is flushed and closed at the end of this statement, before sox
    // opens the file.
    std::ofstream(folder + "/in.f32", std::ios::binary)
        .write(reinterpret_cast<const char*>(interleaved.data()), std::streamsize(interleaved.size() * 4));
    const std::string sox = "sox -t raw -e floating-point -b 32 -r 44100 -c 2 '" + folder +
                            "/in.f32' -e floating-point -b 32 '" + folder + "/source.wav'";
    ASSERT_EQ(std::system(sox.c_str()), 0);
  }
  Vodove::ClipOpenInfo open;
  open.sourcePath = Util::FilePath(String(folder + "/source.wav"));
  open.tempFolder = Util::FolderPath(String(folder));
  open.fileKind = 2;
  open.fileKindValid = 1;
  auto clip = std::make_shared<Vodove::Clip>(open);
  ASSERT_EQ(clip->getVersionLength(0), 10u);
  {
    Vodove::ElementOfflineHostImpl offline(clip, 0, 1, clip->getFile(), nullptr, nullptr, nullptr);
    offline.setChannelMasked(1, true);

    TestSupport::TestElementHost host("RA", 512);
    auto dsp = std::make_shared<FakeTestableDSP>();
    auto ui = std::make_shared<FakeTestableDSP>();
    Editor editor;
    dsp->randomAccess = static_cast<TestableDSPRandomAccess*>(&editor);
    DSP::TestableDSPHostElement element(&host, DSP::kChannelConfigStereo, dsp, ui, 44100.0f);
    ASSERT_TRUE(element.ProcessRegions(offline));

    EXPECT_EQ(editor.sourceLength, 10);
    EXPECT_TRUE(editor.masked);
    EXPECT_FALSE(editor.unmasked);
    EXPECT_EQ(offline.getOutputSampleBits().get(), 24u);
    EXPECT_EQ(editor.lengthAfter, 11);
    EXPECT_EQ(offline.getLength(), 11u);
    // One inserted frame is left, then frames 0 and 1, then the overwritten 2 to 4.
    const float k = 1 / 16.0f;
    EXPECT_EQ(editor.outFirst, (std::vector<float>{0.75f, 0, k, -2 * k, -3 * k, -4 * k}));
    // The masked channel keeps the source also where frames are inserted.
    EXPECT_EQ(editor.outSecond, (std::vector<float>{-k, 0, -k, -2 * k, -3 * k, -4 * k}));
  }
  // The offline host and the element ended with the block above, so this reference to the clip
  // goes before the folder that holds its files.
  clip.reset();
  std::system(("rm -rf '" + folder + "'").c_str());
}

TEST(TestableDSPRandomAccess, WithoutTheInterfaceTheElementRendersItself) {
  // Offer is not called, so the renderer's count must stay 0 and the DSP's own count must rise.
  Fixture f;
  f.dsp->params[0].f = 2.0f;  // the object's gain
  FakeOfflineHost offline(Rectangle(0, 9));
  EXPECT_TRUE(f.element.ProcessRegions(offline));
  EXPECT_EQ(f.renderer.processCalls, 0u);
  EXPECT_GE(f.dsp->processCalls, 1u);
  ASSERT_FALSE(offline.written.empty());
  // Source frame n of channel 0 is n, doubled by the object.
  EXPECT_EQ(offline.written[0].first, 2.0f * float(offline.written[0].position));
}
