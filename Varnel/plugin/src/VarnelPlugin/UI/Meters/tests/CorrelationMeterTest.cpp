// The correlation strip: size, labels and layout, the history's path
// recording and decay (per value, whatever the host's block length), the
// drawing of rows and lines, the idle host, clicks, the stream of a real
// phase element and one reference image.

#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/CorrelationMeter.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/tests/ViewFixture.h"

namespace {

using namespace meter_views_test;
using UI::Varnel::CorrelationMeter;

// One correlation result in short form. The pair defaults to channels 0 and 1, the one the meter
// records, so {0.6f} is enough where the pair doesn't matter.
struct Value {
  float value;
  uint32_t a = 0, b = 1;
};

class VarnelCorrelationMeter : public ViewFixture {
 protected:
  CorrelationMeter* make() {
    auto* m = new CorrelationMeter(frame, root, "Correlation Meter", plugin(), nullptr, &rig.element);
    m->rightClickSignal.connect([this]() { ++rightClicks; });
    return m;
  }
  // Sends all values as one batch. The tests rely on the meter handling them one by one: 600
  // values in a single call must decay the history 600 times.
  void send(const std::vector<Value>& values, uint32_t frames = 512) {
    std::vector<CorrelationResult> records(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      records[i].value = values[i].value;
      records[i].channelA = values[i].a;
      records[i].channelB = values[i].b;
      records[i].frames = frames;
    }
    emit(rig.element.GetCorrelationDelegate(), records);
  }
  // Indices of the bins above 0.
  static std::vector<int> lit(const CorrelationMeter* m) {
    std::vector<int> v;
    for (size_t i = 0; i < m->getHistory().size(); ++i)
      if (m->getHistory()[i] > 0.0f) v.push_back(int(i));
    return v;
  }
  int rightClicks = 0;
};

TEST_F(VarnelCorrelationMeter, SizeLabelsAndLayout) {
  CorrelationMeter* m = make();
  EXPECT_EQ(m->getSize(), UI::Size(14, 152));
  EXPECT_TRUE(rig.element.GetCorrelationDelegate().isRunning());
  EXPECT_EQ(m->getHistory(), std::vector<float>(150, 0.0f));
  // Rect takes left, right, top, bottom, and the edges are inclusive: a 14 by 152 widget with a
  // margin of 2 gives 2 to 11 and 2 to 149.
  EXPECT_EQ(m->getInner(), UI::Rect(2, 11, 2, 149));
  UI::Text* plus = m->getPlusLabel();
  UI::Text* minus = m->getMinusLabel();
  ASSERT_TRUE(plus && minus);
  EXPECT_EQ(plus->getName(), String("+1 Label"));
  EXPECT_EQ(plus->getText(), String("+1"));
  EXPECT_EQ(minus->getName(), String("-1 Label"));
  EXPECT_EQ(minus->getText(), String("-1"));
  for (UI::Text* l : {plus, minus}) {
    EXPECT_EQ(l->getFont().get(), 2u);
    EXPECT_TRUE(l->isAutoSize() && l->isPreRendered());
    EXPECT_EQ(l->getDynamicLayout(), UI::Window::LayoutCodeMadeNoGeometry);
    EXPECT_EQ(l->getColor(), kLabelColor);
  }

  // Centred; +1 at the inner top, -1 ending on the inner bottom; both
  // hidden when the inner width is narrower than "+1".
  const int pw = plus->getWidth();
  // The inner width is w - 4, so pw + 4 is the narrowest strip that still shows the labels and pw
  // + 3 the first that hides them. The last width, 14, is the one the widget starts with.
  for (int w : {pw + 6, pw + 4, pw + 3, 14}) {
    SCOPED_TRACE(w);
    m->setBounds(0, 0, w, 152);
    EXPECT_EQ(plus->getRect().left, w / 2 - pw / 2);
    EXPECT_EQ(plus->getRect().top, 2);
    EXPECT_EQ(minus->getRect().left, w / 2 - minus->getWidth() / 2);
    EXPECT_EQ(minus->getRect().bottom, 149);
    EXPECT_EQ(plus->isVisible(), w - 4 >= pw);
    EXPECT_EQ(minus->isVisible(), w - 4 >= pw);
  }
}

TEST_F(VarnelCorrelationMeter, TheHistoryRecordsThePathOfEveryValueOfPairZeroOne) {
  CorrelationMeter* m = make();
  const float k = m->getDecay();
  // The steps depend on their order, since each path starts at the last value the step before left
  // behind. A value v falls on bin (1 - v) * 74.5, so +1 is bin 0 and -1 is bin 149. Values just
  // outside the range light the end bin but are kept unclamped as the last value.
  struct Step {
    const char* what;
    std::vector<Value> batch;
    std::vector<int> lit;
    float last;
  };
  std::vector<int> all;
  for (int i = 0; i < 150; ++i) all.push_back(i);
  const Step steps[] = {
      // From the start value 0 (bin 74.5 -> 75) to +1 (bin 0).
      {"0 to +1", {{1.0f}}, [] { std::vector<int> v; for (int i = 0; i <= 75; ++i) v.push_back(i); return v; }(), 1.0f},
      {"other pairs skipped", {{-1.0f, 0, 0}, {-1.0f, 1, 1}}, {}, 1.0f},
      {"slightly above +1", {{1.0001f}}, {0}, 1.0001f},
      {"+1 to -1 in one value", {{-1.0f}}, all, -1.0f},
      {"slightly below -1", {{-1.0002f}}, {149}, -1.0002f},
      {"not a number", {{std::numeric_limits<float>::quiet_NaN()}}, {}, -1.0002f},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Copied before sending, because the checks below derive each expected bin from its earlier
    // content.
    const std::vector<float> before = m->getHistory();
    send(s.batch);
    EXPECT_EQ(m->getLastCorrelation(), s.last);
    std::vector<int> grew;
    for (int i = 0; i < 150; ++i) {
      // A bin that was never lit stays exactly 0, while a lit one is multiplied by k and held at
      // 1e-9 or above. The comparisons below are exact, so this must use the same float arithmetic
      // as the meter.
      const float decayed = before[size_t(i)] == 0.0f ? 0.0f : std::max(before[size_t(i)] * k, 1e-9f);
      const float now = m->getHistory()[size_t(i)];
      if (now == decayed + 1.0f) {
        grew.push_back(i);
      } else if (s.batch[0].a == 0 && s.batch[0].b == 1 && std::isfinite(s.batch[0].value)) {
        // An accepted value decays the bins off its path too.
        EXPECT_EQ(now, decayed) << "bin " << i;
      } else {
        // A skipped pair or a NaN must not even decay the history. Looking at the first entry is
        // enough because no batch mixes accepted and skipped values.
        EXPECT_EQ(now, before[size_t(i)]) << "bin " << i << " is untouched";
      }
    }
    EXPECT_EQ(grew, s.lit);
  }

  // A left click empties the history and keeps the value line.
  EXPECT_TRUE(m->onMouseLeftPress(UI::Point(3, 3), 0));
  EXPECT_EQ(m->getHistory(), std::vector<float>(150, 0.0f));
  EXPECT_EQ(m->getLastCorrelation(), -1.0002f);
  EXPECT_TRUE(m->onMouseRightPress(UI::Point(3, 3), 0));
  EXPECT_TRUE(m->onMouseRightDoubleClick(UI::Point(3, 3), 0));
  EXPECT_EQ(rightClicks, 2);
}

TEST_F(VarnelCorrelationMeter, ASteadyValueGrowsOneBinTowardsItsSteadyStateAndTouchedBinsKeepAFloor) {
  CorrelationMeter* m = make();
  EXPECT_FLOAT_EQ(m->getDecay(), std::exp(-0.04f)) << "20 ms between values, time constant 0.5 s";
  send({{1.0f}});
  send({{1.0f}});
  // The bins of the first path see 601 decays after they were lit, and exp(-0.04 * 601) is about
  // 4e-11, well below the floor. Around 520 decays would be needed at least, so don't shorten this
  // much.
  std::vector<Value> steady(600, Value{1.0f});
  send(steady);
  // Bins at the floor are still above 0, so all 76 bins of the path from 75 to 0 count as lit.
  EXPECT_EQ(lit(m).size(), 76u);
  // The steady state solves x = k * x + 1. With k about 0.9608 that is about 25.5.
  EXPECT_NEAR(m->getHistory()[0], 1.0f / (1.0f - m->getDecay()), 1e-3f);
  // The bins of the first path have decayed to the floor, never to 0.
  for (int i = 1; i <= 75; ++i) EXPECT_EQ(m->getHistory()[size_t(i)], 1e-9f) << i;

  draw_test::RecordingDrawContext dc;
  m->draw(dc);
  unsigned rows = 0;
  for (const auto& f : dc.fills)
    if (f.style == 1) ++rows;
  // At the floor sqrt(1e-9) * 190 is about 0.006, which rounds to 0, so only bin 0 leaves a row.
  EXPECT_EQ(rows, 1u) << "a bin at the floor draws nothing";
}

TEST_F(VarnelCorrelationMeter, TheDecayPerValueDoesNotDependOnTheHostsBlockLength) {
  std::vector<std::vector<float>> histories;
  for (unsigned block : {64u, 1000u, 4096u}) {
    SCOPED_TRACE(block);
    // A new element and meter for each block length, so every run starts from an empty history and
    // the same signal phase. The meter is declared after the rig and so is destroyed before the
    // element it is subscribed to.
    PhaseRig r(2);
    auto m = std::make_unique<CorrelationMeter>(frame, root, "Correlation Meter", &r.host, nullptr, &r.element);
    // Identical channels for 0.5 s, then inverted for 0.5 s.
    r.Feed(Sine(0.5, 0.5), 24000, block);
    r.Feed(Sine(0.5, -0.5), 24000, block);
    EXPECT_NEAR(m->getLastCorrelation(), -1.0f, 1e-3f);
    histories.push_back(m->getHistory());
  }
  for (size_t h = 1; h < histories.size(); ++h)
    for (size_t i = 0; i < 150; ++i) EXPECT_NEAR(histories[h][i], histories[0][i], 1e-3f) << h << " bin " << i;
  // The recent -1 outweighs the +1 of half a second before.
  EXPECT_GT(histories[0][149], 5.0f);
  // Half a second is one time constant, so the older bin has been scaled by about exp(-1) = 0.37
  // by the end.
  EXPECT_GT(histories[0][149], histories[0][0]);
}

TEST_F(VarnelCorrelationMeter, DrawsRowsCentreLineValueLineAndBorderWhileTheHostProcesses) {
  CorrelationMeter* m = make();
  m->setBounds(0, 0, 14, 152);
  m->setAlpha(230);
  send({{-1.0f}});  // bins 75..149 at 1
  send({{-1.0f}});  // bin 149 at k + 1, 75..148 at k
  const float k = m->getDecay();
  draw_test::RecordingDrawContext dc;
  m->draw(dc);

  // Rows: e = round(sqrt(bin) * 190), at most 190; colour (0.75e, e, 0.5e),
  // alpha 0.5e; row i from round(2 + i * 147 / 150) to the next row's top - 1.
  const int eDecayed = int(std::sqrt(k) * 190.0f + 0.5f);
  std::vector<draw_test::RecordingDrawContext::Fill> rows;
  for (const auto& f : dc.fills)
    if (f.style == 1) rows.push_back(f);
  ASSERT_FALSE(rows.empty());
  const auto& lastRow = rows.back();
  // Bin 149 starts at round(2 + 146.02) = 148 and the next row would start at 149, which leaves a
  // single pixel row.
  EXPECT_EQ(lastRow.rect, UI::Rect(2, 11, 148, 148));
  // Bin 149 holds k + 1, and sqrt(1.96) * 190 is about 266, so the cap of 190 applies. The
  // channels truncate: 142.5 becomes 0x8E, 190 is 0xBE and 95 is 0x5F.
  EXPECT_EQ(lastRow.color, 0xFF8EBE5Fu) << "e = 190";
  EXPECT_EQ(lastRow.alpha, 95u);
  const auto& firstRow = rows.front();
  EXPECT_EQ(firstRow.rect.top, int(2 + 75 * 147.0 / 150 + 0.5));
  // For the decayed bins e is int(186.24 + 0.5) = 186, giving red 139, green 186, blue 93 and
  // alpha 93.
  EXPECT_EQ(firstRow.color, 0xFF000000u | unsigned(0.75 * eDecayed) << 16 | unsigned(eDecayed) << 8 |
                                unsigned(0.5 * eDecayed));
  EXPECT_EQ(firstRow.alpha, unsigned(eDecayed / 2));
  // There are more bins than pixel rows, so neighbouring bins can round to the same top. The rows
  // are translucent, and an overlap would blend a pixel twice.
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_GT(rows[i].rect.top, rows[i - 1].rect.bottom);

  ASSERT_EQ(dc.lines.size(), 2u);
  // The inner area runs from 2 to 149 with its middle at 75.5. The centre line lies on 76, while
  // the value line for 0 further down is expected on 75.
  EXPECT_EQ(dc.lines[0].from, UI::Point(2, 76));
  EXPECT_EQ(dc.lines[0].to, UI::Point(11, 76));
  EXPECT_EQ(dc.lines[0].color, CorrelationMeter::kCentreColor);
  EXPECT_EQ(dc.lines[0].alpha, 128u);
  EXPECT_FALSE(dc.lines[0].antialias);
  EXPECT_EQ(dc.lines[1].from, UI::Point(2, 149)) << "-1 at the inner bottom";
  EXPECT_EQ(dc.lines[1].color, CorrelationMeter::kValueColor);
  EXPECT_EQ(dc.lines[1].alpha, 230u);

  // The border comes last, over the rows.
  ASSERT_GE(dc.fills.size(), 2u);
  const auto& outer = dc.fills[dc.fills.size() - 2];
  const auto& innerBorder = dc.fills.back();
  EXPECT_EQ(outer.rect, UI::Rect(0, 13, 0, 151));
  EXPECT_EQ(outer.style, 0);
  EXPECT_EQ(outer.color, kFrameColor);
  EXPECT_EQ(outer.alpha, 25u);
  EXPECT_EQ(innerBorder.rect, UI::Rect(1, 12, 1, 150));
  EXPECT_EQ(innerBorder.alpha, 5u);

  // The value line for +1 and 0.
  const struct {
    float value;
    int y;
  } lines[] = {{1.0f, 2}, {0.0f, 75}};
  for (const auto& l : lines) {
    send({{l.value}});
    draw_test::RecordingDrawContext again;
    m->draw(again);
    EXPECT_EQ(again.lines.at(1).from.y, l.y) << l.value;
  }

  // Idle: nothing drawn, no refresh, and the layout does not invalidate;
  // the history stays.
  setProcessing(false);
  // Kept to show that going idle only stops the drawing and does not clear what was recorded.
  const std::vector<float> kept = m->getHistory();
  draw_test::RecordingDrawContext idle;
  m->draw(idle);
  EXPECT_TRUE(idle.fills.empty() && idle.lines.empty() && idle.blits.empty() && idle.texts.empty());
  // Painting clears the dirty rectangles left by the sends above, so any found afterwards would
  // come from refresh or layoutChildren.
  frame->paint(true);
  m->refresh();
  m->layoutChildren();
  EXPECT_TRUE(frame->getDirtyRects().empty());
  EXPECT_EQ(m->getHistory(), kept);
  setProcessing(true);
  // The same call does invalidate once the host processes again, which shows that the empty result
  // above came from the idle state.
  m->refresh();
  EXPECT_FALSE(frame->getDirtyRects().empty());
}

TEST_F(VarnelCorrelationMeter, AWidgetDestroyedWithResultsInFlightAndAMonoElement) {
  CorrelationMeter* m = make();
  rig.Feed(Sine(0.5, 0.5), 4800, 480);
  EXPECT_NEAR(m->getLastCorrelation(), 1.0f, 1e-3f);
  // Process leaves out the UI side, so these results are published but not delivered when the
  // meter is deleted. The Pump after that must not reach the deleted view.
  rig.Process(Sine(0.5, -0.5), 4800, 480);
  rig.element.Process(0, nullptr);
  delete m;
  rig.Pump();
  // The meter was the only subscriber, so its destruction also stops the stream.
  EXPECT_FALSE(rig.element.GetCorrelationDelegate().isRunning());

  PhaseRig mono(1);
  auto single = std::make_unique<CorrelationMeter>(frame, root, "Correlation Meter", &mono.host, nullptr, &mono.element);
  frame->paint(true);
  mono.Feed(Sine(0.5, 0.0), 48000, 1000);
  // A mono element has no second channel to pair with, and the meter skips pair (0, 0), so neither
  // the history nor the last value moves from 0.
  EXPECT_EQ(single->getHistory(), std::vector<float>(150, 0.0f)) << "only pair (0, 0) arrives";
  EXPECT_EQ(single->getLastCorrelation(), 0.0f);
}

TEST_F(VarnelCorrelationMeter, ReferenceImage) {
  CorrelationMeter* m = make();
  m->setBounds(0, 0, 14, 152);
  std::vector<Value> path;
  // Forty equal values build up one bright row near bin 30. The jump to -0.2 then sweeps down to
  // about bin 89, and the steps of 0.02 creep back up to about bin 76, so the image holds a peak,
  // a faint sweep and a fresh trail.
  for (int i = 0; i < 40; ++i) path.push_back(Value{0.6f});
  for (int i = 0; i < 10; ++i) path.push_back(Value{-0.2f + 0.02f * i});
  send(path);
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(m), "correlation-meter"));
}

}  // namespace
