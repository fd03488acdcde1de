#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/PropertyTypes.h"
#include "tests/support/FakeMeterDelegates.h"
#include "ui/views/analysis/WaveformView.h"
#include "ui/views/analysis/tests/HistoryTestSupport.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using history_test::positions;
using MinMax = DSP::Meter::AudioStreamer::MinMaxResult;
using Points = std::vector<std::pair<float, float>>;

MinMax block(int frames, std::vector<float> minima, std::vector<float> maxima) {
  MinMax r;
  r.frameCount = frames;
  r.minimums = std::move(minima);
  r.maximums = std::move(maxima);
  return r;
}

// Blocks of one channel.
std::vector<MinMax> blocks(int frames, const std::vector<std::pair<float, float>>& minMax) {
  std::vector<MinMax> out;
  for (const auto& m : minMax) out.push_back(block(frames, {m.first}, {m.second}));
  return out;
}

Points outline(const UI::WaveformView& v) {
  Points out;
  for (size_t i = 0; i < v.getOutlineX().size(); ++i) out.emplace_back(v.getOutlineX()[i], v.getOutlineY()[i]);
  return out;
}

// At 20 Hz the six seconds are 120 samples; on 120 pixels an age a lies at
// x = 119.5 - a (pixel centre plus one half).
class WaveformViewTest : public widget_test::WidgetFixture {
 protected:
  std::unique_ptr<UI::WaveformView> make(int width, int height, unsigned channel = 0, bool autoScroll = false) {
    auto v = std::make_unique<UI::WaveformView>(frame, root, "Band", stream.get(), 20, channel, autoScroll);
    v->setBounds(0, 0, width, height);
    return v;
  }
  TestSupport::FakeMeterDelegate<MinMax> stream{"Min Max Stream", 20.0f};
};

TEST_F(WaveformViewTest, ConstructionSetsTheTimeAxisColourAndSubscription) {
  auto v = make(120, 40);
  const UI::TimeScale& t = v->getTimeScale();
  EXPECT_EQ(t.getName().StdString(), "Band TimeScale");
  EXPECT_EQ(t.length, 120u);
  EXPECT_EQ(t.view, UI::TimeScale::SampleRange(0, 119));
  EXPECT_TRUE(t.reversed);
  EXPECT_EQ(t.pixelLength, 120);
  EXPECT_EQ(v->getWritePosition(), 0);
  EXPECT_FLOAT_EQ(v->historySeconds, 6.0f);
  EXPECT_EQ(v->getWaveformColor(), 0x80FFFFFFu);
  EXPECT_EQ(v->getProperty<unsigned int>("Waveform Color").value_or(0), 0x80FFFFFFu);
  EXPECT_EQ(v->getDynamicLayout(), UI::Window::LayoutFactoryMade);
  EXPECT_TRUE(v->findProperty("Band Result Delegate"));
  EXPECT_EQ(stream.subscribers(), 1);
  v.reset();
  EXPECT_EQ(stream.subscribers(), 0);

  // A rate of 0 gives an empty axis on which nothing is ever drawn.
  UI::WaveformView silent(frame, root, "Silent", stream.get(), 0, 0, false);
  EXPECT_EQ(silent.getTimeScale().length, 0u);
  EXPECT_TRUE(silent.getTimeScale().isEmpty());
  silent.setBounds(0, 0, 50, 10);
  std::vector<MinMax> three = blocks(10, {{0, 1}, {0, 1}, {0, 1}});
  stream.deliver(three);
  silent.rebuildOutline();
  EXPECT_TRUE(outline(silent).empty());
  EXPECT_EQ(positions(silent), (std::vector<int64_t>{20, 30})) << "no span: the newest and one in front";
}

// Three blocks of 10 frames from construction end at 10, 20 and 30: ages
// 110, 100, 90. The upper edge runs newest first without the oldest block,
// the centre bar reaches the left edge, the lower edge runs oldest first.
// Full scale reaches y = 0 and y = H + 1.
TEST_F(WaveformViewTest, TheOutlineMapsFullScaleToTheEdgesExactly) {
  auto v = make(120, 40);
  std::vector<MinMax> b = blocks(10, {{-1.0f, 0.25f}, {-0.5f, 1.0f}, {0.0f, 0.5f}});
  stream.deliver(b);
  EXPECT_EQ(positions(*v), (std::vector<int64_t>{10, 20, 30}));
  v->rebuildOutline();
  EXPECT_EQ(outline(*v), (Points{{29.5f, 10}, {19.5f, 0},                            // upper, newest first
                                 {19.5f, 21}, {0, 21}, {0, 20}, {19.5f, 20},          // centre bar
                                 {9.5f, 41}, {19.5f, 31}, {29.5f, 21}}));             // lower, oldest first
}

TEST_F(WaveformViewTest, FewEntriesKeepTheOutlineAndNonPositiveEndsGiveTheFlatBar) {
  auto v = make(120, 40);
  v->rebuildOutline();
  EXPECT_TRUE(outline(*v).empty()) << "nothing drawn before three blocks";
  std::vector<MinMax> b = blocks(10, {{-1, 1}, {-1, 1}, {-1, 1}});
  stream.deliver(b);
  v->rebuildOutline();
  const Points drawn = outline(*v);
  ASSERT_EQ(drawn.size(), 9u);
  v->setPosition(10);  // entries at -10, 0, 10: the first is the front one kept
  EXPECT_EQ(positions(*v), (std::vector<int64_t>{-10, 0, 10}));
  v->scrollBy(15);  // -25, -15, -5: only the last negative one stays
  EXPECT_EQ(positions(*v), (std::vector<int64_t>{-5}));
  v->rebuildOutline();
  EXPECT_EQ(outline(*v), drawn) << "fewer than three entries leave the outline as it was";
  v->clear();
  EXPECT_TRUE(outline(*v).empty());
  EXPECT_EQ(v->getWritePosition(), 120);

  // Blocks whose ends all lie at or before 0 give the one-pixel bar across
  // the full width.
  v->setOffset(150);
  v->clear();
  EXPECT_EQ(v->getWritePosition(), -30);
  std::vector<MinMax> early = blocks(10, {{-1, 1}, {-1, 1}, {-1, 1}});
  stream.deliver(early);
  v->rebuildOutline();
  EXPECT_EQ(outline(*v), (Points{{120.5f, 21}, {0, 21}, {0, 20}, {120.5f, 20}}));
}

TEST_F(WaveformViewTest, ShiftsMoveEntriesAndTheWritePosition) {
  struct Case {
    const char* what;
    bool useScroll;
    int64_t amount;
    int64_t writePosition;
    std::vector<int64_t> ends;
  };
  // Blocks of 50 from construction: ends 50, 100, 150, write position 150.
  const Case cases[] = {
      {"scroll past the length moves the write position", true, 40, 110, {10, 60, 110}},
      {"scroll past both first ends keeps the last negative one", true, 120, 30, {-20, 30}},
      {"position moves every entry by the difference", false, 20, 20, {-30, 20}},
      {"position forward", false, 200, 200, {100, 150, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto v = make(120, 40);
    std::vector<MinMax> b = blocks(50, {{-1, 1}, {-1, 1}, {-1, 1}});
    stream.deliver(b);
    if (c.useScroll)
      v->scrollBy(static_cast<uint32_t>(c.amount));
    else
      v->setPosition(c.amount);
    EXPECT_EQ(v->getWritePosition(), c.writePosition);
    EXPECT_EQ(positions(*v), c.ends);
  }
  // Not beyond the length: the entries move, the write position stays.
  auto v = make(120, 40);
  std::vector<MinMax> b = blocks(30, {{-1, 1}, {-1, 1}});
  stream.deliver(b);
  v->scrollBy(40);
  EXPECT_EQ(v->getWritePosition(), 60);
  EXPECT_EQ(positions(*v), (std::vector<int64_t>{-10, 20}));
}

TEST_F(WaveformViewTest, AutoScrollPutsTheNewestBlockAtAgeZeroUndrawn) {
  auto v = make(120, 40, 0, true);
  std::vector<MinMax> b = blocks(50, {{-0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, 0.5f}});
  stream.deliver(b);  // 150 > 120: scrolled by 30
  EXPECT_EQ(v->getWritePosition(), 120);
  EXPECT_EQ(positions(*v), (std::vector<int64_t>{20, 70, 120}));
  v->rebuildOutline();
  // Ages 100, 50, 0: the newest lies on the right edge and is left out.
  EXPECT_EQ(outline(*v), (Points{{69.5f, 10}, {69.5f, 21}, {0, 21}, {0, 20}, {69.5f, 20}, {19.5f, 31}, {69.5f, 31}}));
  std::vector<MinMax> next = blocks(60, {{-0.5f, 0.5f}});
  stream.deliver(next);
  EXPECT_EQ(positions(*v), (std::vector<int64_t>{-40, 10, 60, 120})) << "the one negative entry stays in front";
}

// Without auto-scroll, blocks that nobody scrolls away would pile up beyond
// the right edge for ever. A block followed by more than two spans (240
// samples) of newer audio goes, one kept in front; a later scroll to the
// right edge keeps exactly what it would have kept of the whole history.
TEST_F(WaveformViewTest, UnscrolledBlocksBeyondTwoSpansAreDropped) {
  auto v = make(120, 40);
  for (int batch = 0; batch < 100; ++batch) {
    std::vector<MinMax> b = blocks(10, {{-0.5f, 0.5f}});
    stream.deliver(b);
  }
  EXPECT_EQ(v->getWritePosition(), 1000);
  ASSERT_EQ(v->getHistory().size(), 26u) << "ends 750 to 1000";
  EXPECT_EQ(v->getHistory().front().endPosition, 750);
  EXPECT_EQ(v->getOverflowedBlocks(), 74u);
  v->setPosition(120);
  std::vector<int64_t> expected;
  for (int64_t end = -10; end <= 120; end += 10) expected.push_back(end);
  EXPECT_EQ(positions(*v), expected);

  // Within two spans nothing is dropped.
  auto fresh = make(120, 40);
  std::vector<MinMax> b = blocks(10, std::vector<std::pair<float, float>>(24, {-0.5f, 0.5f}));
  stream.deliver(b);
  EXPECT_EQ(fresh->getHistory().size(), 24u);
  EXPECT_EQ(fresh->getOverflowedBlocks(), 0u);
}

// A block that does not hold the drawn channel is refused: its time still
// passes, nothing of it is kept or read. Two-channel blocks draw channel 1
// only.
TEST_F(WaveformViewTest, AChannelBeyondABlocksChannelsIsRefused) {
  auto v = make(120, 40, 1);
  std::vector<MinMax> b = {block(10, {-1.0f, -0.5f}, {1.0f, 0.5f}), block(10, {-0.9f}, {0.9f}),
                           block(10, {-1.0f, -0.25f}, {1.0f, 0.25f}), block(10, {}, {}),
                           block(10, {-1.0f, 0.0f}, {1.0f, 0.0f})};
  stream.deliver(b);
  EXPECT_EQ(v->getRefusedBlocks(), 2u);
  EXPECT_EQ(v->getWritePosition(), 50);
  EXPECT_EQ(positions(*v), (std::vector<int64_t>{10, 30, 50}));
  ASSERT_EQ(v->getHistory()[1].maxima.size(), 2u) << "every channel is copied";
  v->rebuildOutline();
  // Ages 110, 90, 70.
  EXPECT_EQ(outline(*v), (Points{{49.5f, 20}, {29.5f, 15}, {29.5f, 21}, {0, 21}, {0, 20}, {29.5f, 20},
                                 {9.5f, 31}, {29.5f, 26}, {49.5f, 21}}));
}

// In a shown host window, where repaints are recorded as dirty rectangles.
class HostedWaveformView : public widget_test::HostedFixture {
 protected:
  TestSupport::FakeMeterDelegate<MinMax> stream{"Min Max Stream", 20.0f};
};

TEST_F(HostedWaveformView, TheColourPropertyStoresAndRepaints) {
  auto* v = new UI::WaveformView(frame, root, "Band", stream.get(), 20, 0, false);
  v->setBounds(10, 20, 120, 40);
  frame->paint(true);
  ASSERT_TRUE(frame->getDirtyRects().empty());
  EXPECT_TRUE(v->setProperty<unsigned int>("Waveform Color", 0xFF00FF00u));
  EXPECT_EQ(v->getWaveformColor(), 0xFF00FF00u);
  EXPECT_EQ(frame->getDirtyRects(), (std::vector<UI::Rect>{UI::Rect(10, 129, 20, 59)}));
  frame->paint(true);
  std::vector<MinMax> b = blocks(10, {{-1, 1}, {-1, 1}});
  stream.deliver(b);
  EXPECT_EQ(frame->getDirtyRects(), (std::vector<UI::Rect>{UI::Rect(10, 129, 20, 59)})) << "one repaint a batch";
}

// A burst that swells and fades over three seconds, in the default colour,
// over a dark ground; the left half shows the centre bar.
TEST_F(WaveformViewTest, ADrawnBandMatchesItsReferencePicture) {
  auto v = make(120, 40);
  v->clear();
  v->setPosition(60);
  std::vector<MinMax> b;
  for (int i = 0; i < 30; ++i) {
    const float envelope = std::sin(3.14159265f * static_cast<float>(i) / 29.0f);
    const float wobble = 0.75f + 0.25f * std::sin(static_cast<float>(i) * 1.3f);
    b.push_back(block(2, {-0.8f * envelope * wobble}, {0.9f * envelope}));
  }
  stream.deliver(b);
  EXPECT_EQ(v->getRefusedBlocks(), 0u);
  EXPECT_TRUE(matchesGolden(render(v.get()), "waveform_view_burst"));
}

}  // namespace
