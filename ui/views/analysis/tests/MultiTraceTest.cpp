#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/element/ElementDispatcher.h"
#include "tests/support/FakeMeterDelegates.h"
#include "tests/support/LatencyElement.h"
#include "tests/support/TestElementHost.h"
#include "ui/views/analysis/tests/HistoryTestSupport.h"
#include "ui/views/analysis/MultiTrace.h"
#include "ui/views/analysis/WaveformView.h"
#include "ui/views/audio-canvas/MagRuler.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using DSP::Meter::TraceResult;
using TestSupport::LatencyElement;
using history_test::positions;
using MinMax = DSP::Meter::AudioStreamer::MinMaxResult;
using Points = std::vector<std::pair<float, float>>;

std::vector<TraceResult> values(const std::vector<std::pair<uint32_t, float>>& countAndValue) {
  std::vector<TraceResult> out;
  for (const auto& cv : countAndValue) {
    TraceResult r;
    r.count = cv.first;
    r.value = cv.second;
    out.push_back(r);
  }
  return out;
}

std::vector<MinMax> blocks(int frames, int count) {
  std::vector<MinMax> out(static_cast<size_t>(count));
  for (MinMax& b : out) {
    b.frameCount = frames;
    b.minimums = {-0.5f};
    b.maximums = {0.5f};
  }
  return out;
}

Points trace(const UI::MultiTrace& v) {
  Points out;
  for (size_t i = 0; i < v.getTraceX().size(); ++i) out.emplace_back(v.getTraceX()[i], v.getTraceY()[i]);
  return out;
}

// The row of a value on a 50-row axis whose range ends lie 0.4999 inside the
// outer edges.
float rowOf(float value, float low, float high) {
  return static_cast<float>(49.4999 - 49.9998 * (double(value) - low) / (double(high) - low));
}
float rowOfDb(float dB) { return rowOf(dB, -20.0f, 0.3f); }

void expectPoints(const Points& actual, const Points& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(actual[i].first, expected[i].first);
    EXPECT_NEAR(actual[i].second, expected[i].second, 2e-4);
  }
}

// At 20 Hz the six seconds are 120 samples; on 120 pixels an age a lies at
// x = 119 - a, and every point is drawn one pixel left of that.
class MultiTraceTest : public widget_test::WidgetFixture {
 protected:
  std::unique_ptr<UI::MultiTrace> make(bool align = true, int width = 120, int height = 50) {
    auto v = std::make_unique<UI::MultiTrace>(frame, root, "Gain Reduction", &element, traces.get(), minMax.get(),
                                              align);
    v->setBounds(0, 0, width, height);
    return v;
  }
  void send(const std::vector<std::pair<uint32_t, float>>& countAndValue) {
    std::vector<TraceResult> r = values(countAndValue);
    traces.deliver(r);
  }
  TestSupport::TestElementHost host{String("Trace Host"), 512};
  LatencyElement element{&host};
  TestSupport::FakeMeterDelegate<TraceResult> traces{"Trace Stream", 48000.0f};
  TestSupport::FakeMeterDelegate<MinMax> minMax{"Min Max Stream", 20.0f};
};

TEST_F(MultiTraceTest, ConstructionBuildsTheChildrenScalesAndProperties) {
  auto v = make();
  EXPECT_FLOAT_EQ(v->getSampleRate(), 20.0f) << "the rate of the min/max meter";
  UI::WaveformView* w = v->getWaveformView();
  ASSERT_TRUE(w);
  EXPECT_EQ(v->findChild("Gain Reduction Waveform View"), w);
  EXPECT_EQ(w->getChannelIndex(), 0u);
  EXPECT_FALSE(w->getAutoScroll());
  EXPECT_EQ(w->getRect(), UI::Rect(0, 119, 0, 49));
  ASSERT_TRUE(v->getMagRuler());
  EXPECT_EQ(v->findChild("Gain Reduction MagRuler"), v->getMagRuler());
  EXPECT_EQ(v->getMagRuler()->getRect(), UI::Rect(0, 22, 0, 49));
  EXPECT_EQ(v->getChildren().front(), w) << "the traces and the ruler lie over the waveform";
  EXPECT_EQ(v->getTimeScale().getName().StdString(), "Gain Reduction TimeScale");
  EXPECT_EQ(v->getTimeScale().length, 120u);
  EXPECT_EQ(v->getTimeScale().view, UI::TimeScale::SampleRange(0, 119));
  EXPECT_EQ(v->getTimeScale().pixelLength, 120);
  EXPECT_EQ(v->getMagScale().getName().StdString(), "Gain Reduction Mag Scale");
  EXPECT_EQ(v->getMagScale().getRange(), value_range<float>(-20.0f, 0.3f));
  EXPECT_EQ(v->getMagScale().getLimits(), value_range<float>(-40.0f, 0.3f));
  EXPECT_EQ(v->getMagScale().getLength(), 50);
  EXPECT_EQ(v->getDynamicLayout(), UI::Window::LayoutFactoryMade);
  EXPECT_EQ(v->getMagRuler()->getDynamicLayout(), UI::Window::LayoutFactoryMade);
  EXPECT_TRUE(v->findProperty("Trace Result Stream Result Delegate"));
  EXPECT_EQ(traces.subscribers(), 1);
  EXPECT_EQ(minMax.subscribers(), 1);
  EXPECT_TRUE(v->getDrawCenterLine());
  EXPECT_EQ(v->getCenterLineColor().value_or(0), 0x0052585Du);
  EXPECT_FALSE(v->getPrimaryColor().valid()) << "initial values do not pass through the handlers";
  EXPECT_FLOAT_EQ(v->getProperty<float>("Trace Thickness").value_or(0), 1.5f);
  v.reset();
  EXPECT_EQ(traces.subscribers(), 0);
  EXPECT_EQ(minMax.subscribers(), 0);
}

// The values end at 60, 69 and 79: x = 59, 68, 78, drawn at 58, 67, 77.
// From the leading point at -1 to 59 and from 67 to 78 the steps are above
// 10 pixels: the line falls to the rest level (the row of 0 dB) one pixel
// after the older point and rises two pixels before the newer one. The step
// of exactly 10 from 58 to 68 is joined directly.
TEST_F(MultiTraceTest, AGapOfMoreThanTenPixelsDropsToTheRestLevel) {
  auto v = make();
  send({{60, 1.0f}, {9, 0.5f}, {10, 0.25f}});
  EXPECT_EQ(positions(*v), (std::vector<int64_t>{60, 69, 79}));
  v->rebuildTrace();
  const float rest = rowOfDb(0.0f), half = rowOfDb(-6.0206f), quarter = rowOfDb(-12.0412f);
  expectPoints(trace(*v), Points{{-1, rest},
                                 {0, rest}, {57, rest}, {58, rest},
                                 {67, half},
                                 {68, rest}, {76, rest}, {77, quarter},
                                 {120.5f, quarter}});
}

TEST_F(MultiTraceTest, TheRestLineAndTheLinearLaw) {
  auto v = make();
  v->rebuildTrace();
  expectPoints(trace(*v), Points{{0.5f, rowOfDb(0)}, {120.5f, rowOfDb(0)}});  // empty history
  // Zero and negative values lie at -400 dB, far below the bottom edge.
  send({{30, 0.0f}, {5, -1.0f}});
  v->rebuildTrace();
  ASSERT_EQ(trace(*v).size(), 6u);
  EXPECT_NEAR(trace(*v)[3].second, rowOfDb(-400.0f), 1e-3);
  EXPECT_GT(trace(*v)[4].second, 900.0f);

  // The linear law: rest at the top edge, the leading point on the value 0
  // (the middle of -1.1 .. 1.1), values taken as they are.
  v->setMagScaleType(UI::MagScaleType::Linear);
  v->setMagRange(value_range<float>(-1.1f, 1.1f));
  EXPECT_EQ(v->getMagScale().getRange(), value_range<float>(-1.1f, 1.1f));
  EXPECT_EQ(v->getMagRuler()->getCaption()->getText().StdString(), "");
  v->reset(true);
  v->rebuildTrace();
  expectPoints(trace(*v), Points{{0.5f, 0}, {120.5f, 0}});
  // A latency of 40 read with the batch: the values enter at 80, end at
  // 100 and 109 (ages 20 and 11, x 99 and 108).
  element.latency = 40;
  send({{20, -0.5f}, {9, 0.5f}});
  v->rebuildTrace();
  expectPoints(trace(*v), Points{{-1, rowOf(0, -1.1f, 1.1f)},
                                 {0, 0}, {97, 0}, {98, rowOf(-0.5f, -1.1f, 1.1f)},
                                 {107, rowOf(0.5f, -1.1f, 1.1f)},
                                 {120.5f, rowOf(0.5f, -1.1f, 1.1f)}});
  v->setMagScaleType(UI::MagScaleType::Decibel);
  EXPECT_EQ(v->getMagRuler()->getCaption()->getText().StdString(), "dB");
}

TEST_F(MultiTraceTest, TheTrimKeepsOneEntryInFrontAndTheWaveformFollows) {
  struct Case {
    bool align;
    unsigned latency;
    int64_t waveformWrite;
    std::vector<int64_t> waveformEnds;
  };
  // The waveform holds blocks ending at 100, 200, 300. The trim moves the
  // traces by 170: aligned, the waveform goes to the traces' write position
  // plus the latency; otherwise it scrolls by the same 170.
  const Case cases[] = {
      {true, 0, 120, {-80, 20, 120}},
      {true, 10, 130, {-70, 30, 130}},
      {false, 0, 130, {-70, 30, 130}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    SCOPED_TRACE(c.latency);
    const int64_t latency = c.latency;
    element.latency = c.latency;
    auto v = make(c.align);
    v->setLatency(static_cast<int>(c.latency));
    ASSERT_EQ(v->getWritePosition(), 120 - latency);
    v->getWaveformView()->setPosition(0);
    std::vector<MinMax> b = blocks(100, 3);
    minMax.deliver(b);
    // Ends 130 - l, 140 - l, 150 - l and 290: trimmed by 170.
    send({{10, 1.0f}, {10, 1.0f}, {10, 1.0f}, {static_cast<uint32_t>(140 + latency), 1.0f}});
    EXPECT_EQ(v->getWritePosition(), 120);
    EXPECT_EQ(positions(*v), (std::vector<int64_t>{-20 - latency, 120})) << "of three negative entries the last stays";
    EXPECT_EQ(v->getWaveformView()->getWritePosition(), c.waveformWrite);
    EXPECT_EQ(positions(*v->getWaveformView()), c.waveformEnds);
    EXPECT_EQ(v->getWaveformView()->getOverflowedBlocks(), 0u);
  }
}

// While the trace stream is silent the waveform gets no scroll, yet its
// blocks keep coming: it keeps only the last two spans, and the first trim
// after the silence aligns it as if it had kept them all.
TEST_F(MultiTraceTest, ASilentTraceStreamLeavesTheWaveformBounded) {
  auto v = make();
  for (int batch = 0; batch < 100; ++batch) {
    std::vector<MinMax> b = blocks(10, 1);
    minMax.deliver(b);
  }
  EXPECT_EQ(v->getWaveformView()->getHistory().size(), 26u);
  send({{130, 1.0f}});
  std::vector<int64_t> expected;
  for (int64_t end = -10; end <= 120; end += 10) expected.push_back(end);
  EXPECT_EQ(positions(*v->getWaveformView()), expected);
}

TEST_F(MultiTraceTest, ALatencyChangeResetsTracesAndWaveform) {
  auto v = make();
  std::vector<MinMax> b = blocks(10, 4);
  minMax.deliver(b);
  element.latency = 30;
  send({{10, 1.0f}});
  EXPECT_EQ(v->getLatency(), 30);
  EXPECT_EQ(positions(*v), (std::vector<int64_t>{100})) << "entered 30 samples before the right edge";
  EXPECT_TRUE(v->getWaveformView()->getHistory().empty());
  EXPECT_EQ(v->getWaveformView()->getWritePosition(), 120);
  send({{10, 1.0f}});
  EXPECT_EQ(positions(*v), (std::vector<int64_t>{100, 110})) << "an unchanged latency resets nothing";
  element.latency = 0;
  send({{5, 1.0f}});
  EXPECT_EQ(positions(*v), (std::vector<int64_t>{120}));
}

TEST_F(MultiTraceTest, AViewThatIsNotShowingTrimsEveryHundredAndFirstBatch) {
  auto v = make();
  root->hide();
  for (int i = 0; i < 100; ++i) send({{10, 1.0f}});
  EXPECT_EQ(v->getHistory().size(), 100u);
  EXPECT_EQ(v->getWritePosition(), 1000);
  send({{10, 1.0f}});
  EXPECT_EQ(v->getWritePosition(), 120);
  EXPECT_EQ(v->getHistory().size(), 14u) << "thirteen ending at 0 to 120 and the one in front";
  EXPECT_EQ(v->getHistory().front().endPosition, -10);
  root->show();
  send({{10, 1.0f}});
  EXPECT_EQ(v->getWritePosition(), 120) << "showing again: every batch trims";
  EXPECT_EQ(v->getHistory().size(), 14u);
  EXPECT_EQ(v->getHistory().front().endPosition, -10);
}

TEST_F(MultiTraceTest, TheRangePropertiesApplyOnlySoundRanges) {
  auto v = make();
  // An inverted total range changes nothing.
  EXPECT_TRUE(v->setProperty<float>("Total Mag Range Min (dB)", 1.0f));
  EXPECT_EQ(v->getMagScale().getLimits(), value_range<float>(-40.0f, 0.3f));
  EXPECT_EQ(v->getMagScale().getRange(), value_range<float>(-20.0f, 0.3f));
  // A sound total range with the visible defaults inside it: both apply.
  EXPECT_TRUE(v->setProperty<float>("Total Mag Range Min (dB)", -60.0f));
  EXPECT_TRUE(v->setProperty<float>("Default Visible Mag Range Min (dB)", -50.0f));
  EXPECT_EQ(v->getMagScale().getLimits(), value_range<float>(-60.0f, 0.3f));
  EXPECT_EQ(v->getMagScale().getRange(), value_range<float>(-50.0f, 0.3f));
  // Visible defaults outside the total: the total applies, the view stays.
  EXPECT_TRUE(v->setProperty<float>("Total Mag Range Min (dB)", -30.0f));
  EXPECT_EQ(v->getMagScale().getLimits(), value_range<float>(-30.0f, 0.3f));
  EXPECT_EQ(v->getMagScale().getRange().max, 0.3f);
  EXPECT_EQ(v->getMagScale().getDefaultRange().value_or(value_range<float>()).min, -50.0f);
}

TEST_F(MultiTraceTest, PropertiesReachTheirFields) {
  auto v = make();
  EXPECT_TRUE(v->setProperty<bool>("Draw Center Line", false));
  EXPECT_FALSE(v->getDrawCenterLine());
  EXPECT_TRUE(v->setProperty<unsigned int>("Center Line Color", 0xFF112233u));
  EXPECT_EQ(v->getCenterLineColor().value_or(0), 0xFF112233u);
  EXPECT_TRUE(v->setProperty<unsigned int>("Primary Trace Color", 0x80FF0000u));
  EXPECT_TRUE(v->setProperty<unsigned int>("Secondary Trace Color", 0xFF0000FFu));
  EXPECT_TRUE(v->setProperty<bool>("Split Color Horizontally", true));
  EXPECT_EQ(v->getPrimaryColor().value_or(0), 0x80FF0000u);
  EXPECT_EQ(v->getSecondaryColor().value_or(0), 0xFF0000FFu);
  EXPECT_TRUE(v->getSplitColorHorizontally());
  v->setMeterEnabled(false);
  EXPECT_FALSE(v->isMeterEnabled());
  EXPECT_FALSE(v->getWaveformView()->isVisible());
  v->setMeterEnabled(true);
  EXPECT_TRUE(v->getWaveformView()->isVisible());
  v->setWaveformVisible(false);
  EXPECT_TRUE(v->isMeterEnabled());
  EXPECT_FALSE(v->getWaveformView()->isVisible());
  v->setRulerVisible(false);
  EXPECT_FALSE(v->getMagRuler()->isVisible());
}

// ---- Drawing -------------------------------------------------------------------------

class MultiTraceDrawing : public MultiTraceTest {
 protected:
  // A gain reduction that dips and recovers over the last three seconds,
  // with a gap in the middle, over a waveform.
  std::unique_ptr<UI::MultiTrace> drawn(int width, int height) {
    auto v = make(true, width, height);
    v->setProperty<unsigned int>("Primary Trace Color", 0xFFFFB000u);
    std::vector<MinMax> b;
    for (int i = 0; i < 40; ++i) {
      MinMax m;
      m.frameCount = 3;
      const float a = 0.6f * std::fabs(std::sin(static_cast<float>(i) * 0.4f));
      m.minimums = {-a};
      m.maximums = {a};
      b.push_back(m);
    }
    v->getWaveformView()->setPosition(0);
    minMax.deliver(b);
    std::vector<std::pair<uint32_t, float>> gain;
    for (int i = 0; i < 20; ++i) gain.push_back({3, std::pow(10.0f, -0.6f * std::sin(static_cast<float>(i) * 0.16f))});
    gain.push_back({15, 0.5f});
    for (int i = 0; i < 6; ++i) gain.push_back({3, 0.7f});
    send(gain);
    return v;
  }
};

TEST_F(MultiTraceDrawing, TraceRulerAndWaveformMatchTheirReferencePicture) {
  useTestFonts();
  auto v = drawn(120, 50);
  EXPECT_EQ(v->getWaveformView()->getRefusedBlocks(), 0u);
  EXPECT_EQ(v->getWaveformView()->getOverflowedBlocks(), 0u);
  EXPECT_TRUE(matchesGolden(render(v.get(), 0xFF000000u), "multi_trace_gain_reduction"));
}

// Split: the upper truncate(H / 2) rows in the primary colour, the next as
// many in the secondary one, both opaque; on 51 rows the last row is in
// neither. The centre line lies on row 25 with alpha 150.
TEST_F(MultiTraceDrawing, SplitColoursMatchTheirReferencePicture) {
  auto v = drawn(120, 51);
  v->setRulerVisible(false);
  v->setWaveformVisible(false);
  v->setProperty<unsigned int>("Primary Trace Color", 0x40FF4040u);
  v->setProperty<unsigned int>("Secondary Trace Color", 0x4040A0FFu);
  v->setProperty<bool>("Split Color Horizontally", true);
  v->setProperty<unsigned int>("Center Line Color", 0x00FFFFFFu);
  const golden::Pixels p = render(v.get(), 0xFF000000u);
  EXPECT_TRUE(matchesGolden(p, "multi_trace_split"));
  for (int x = 0; x < 120; ++x) EXPECT_EQ(p.at(x, 50), 0xFF000000u) << x;
  EXPECT_EQ(p.at(30, 25) & 0xFFFFFFu, 0x969696u) << "white at alpha 150";
}

TEST_F(MultiTraceDrawing, WithTheMeterOffOnlyTheCentreLineIsDrawn) {
  auto v = drawn(120, 50);
  v->setRulerVisible(false);
  v->setMeterEnabled(false);
  v->setProperty<unsigned int>("Center Line Color", 0xFFFFFFFFu);
  const golden::Pixels p = render(v.get(), 0xFF000000u);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 120; ++x) EXPECT_EQ(p.at(x, y), y == 25 ? 0xFF969696u : 0xFF000000u) << x << ", " << y;
  // An alpha of 0 leaves the trace invisible outside split mode.
  v->setMeterEnabled(true);
  v->setWaveformVisible(false);
  v->setProperty<bool>("Draw Center Line", false);
  v->setProperty<unsigned int>("Primary Trace Color", 0x00FFFFFFu);
  const golden::Pixels none = render(v.get(), 0xFF000000u);
  for (uint32_t c : none.argb) EXPECT_EQ(c, 0xFF000000u);
}

// The bands of the split mode stay inside the area being painted.
TEST_F(MultiTraceDrawing, SplitBandsKeepToThePaintedArea) {
  auto v = drawn(120, 50);
  v->setRulerVisible(false);
  v->setWaveformVisible(false);
  v->setProperty<bool>("Draw Center Line", false);
  v->setProperty<bool>("Split Color Horizontally", true);
  v->setProperty<unsigned int>("Secondary Trace Color", 0xFF00FF00u);
  UI::MemoryDrawContext dc("Render");
  dc.setSize(UI::Size(120, 50), 1.0f);
  dc.setOrigin(UI::Point(0, 0));
  dc.setClip(UI::Rect(0, 119, 0, 49));
  dc.fillRect(UI::Rect(0, 119, 0, 49), 1, 0xFF000000u, 255);
  dc.setClip(UI::Rect(0, 59, 0, 49));
  v->draw(dc);
  const std::shared_ptr<UI::Native::DIBSection> buffer = dc.getDIBSection();
  const golden::Pixels p = golden::copyPixels(buffer->getPixels(), buffer->getWidth(), buffer->getHeight(),
                                              static_cast<int>(buffer->getStride()));
  int drawnLeft = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 120; ++x) {
      if (x >= 60) { EXPECT_EQ(p.at(x, y), 0xFF000000u) << x << ", " << y; }
      if (x < 60 && p.at(x, y) != 0xFF000000u) ++drawnLeft;
    }
  EXPECT_GT(drawnLeft, 0);
}

// ---- Repaints ---------------------------------------------------------------------------

class HostedMultiTrace : public widget_test::HostedFixture {
 protected:
  TestSupport::TestElementHost elementHost{String("Trace Host"), 512};
  LatencyElement element{&elementHost};
  TestSupport::FakeMeterDelegate<TraceResult> traces{"Trace Stream", 48000.0f};
  TestSupport::FakeMeterDelegate<MinMax> minMax{"Min Max Stream", 20.0f};
};

TEST_F(HostedMultiTrace, CentreLinePropertiesRepaintAndTraceColoursWait) {
  auto* v = new UI::MultiTrace(frame, root, "Trace", &element, traces.get(), minMax.get(), true);
  v->setBounds(10, 20, 120, 50);
  const std::vector<UI::Rect> whole{UI::Rect(10, 129, 20, 69)};
  struct Change {
    const char* name;
    bool repaints;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"Primary Trace Color", false, [v]() { v->setProperty<unsigned int>("Primary Trace Color", 0xFF0000FFu); }},
      {"Secondary Trace Color", false, [v]() { v->setProperty<unsigned int>("Secondary Trace Color", 0xFF00FFu); }},
      {"Split Color Horizontally", false, [v]() { v->setProperty<bool>("Split Color Horizontally", true); }},
      {"Draw Center Line", true, [v]() { v->setProperty<bool>("Draw Center Line", false); }},
      {"Center Line Color", true, [v]() { v->setProperty<unsigned int>("Center Line Color", 0xFFu); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    frame->paint(true);
    ASSERT_TRUE(frame->getDirtyRects().empty());
    c.apply();
    EXPECT_EQ(frame->getDirtyRects(), c.repaints ? whole : std::vector<UI::Rect>());
  }
  frame->paint(true);
  std::vector<TraceResult> r = values({{10, 1.0f}});
  traces.deliver(r);
  EXPECT_EQ(frame->getDirtyRects(), whole) << "a batch repaints while showing";
  delete v;
}

}  // namespace
