#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/MultiLevelMeter.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/LevelMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/IOPanelGlyphText.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/IOReadoutPanel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/VarnelPalette.h"
#include "controller/Param.h"
#include "tests/support/TestElementHost.h"
#include "ui/graphics/DIBits.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using Ormelin::DSP::Meter::Level::Level;
using UI::Rect;
using UI::Varnel::MultiLevelMeter;

std::string str(const String& s) { return s.StdString(); }

TEST(VarnelMultiMeterLayout, BarsAndReadoutsFollowTheWidth) {
  const struct {
    int width, height;
    unsigned channels;
    int d, e, f, b, firstLeft, integratedLeft;
  } rows[] = {
      // Too narrow: the fixed sizes, bars start left of the window.
      {100, 300, 2, 12, 3, 5, 272, -66, 124},
      // r = 228: e = trunc(10 * 228 / 100 + 3), d = trunc(8 * 228 / 100 + 12), f = trunc(34.2 + 5).
      {500, 300, 2, 30, 25, 39, 496, 22, 338},
      // 5.1, r = 400: e = trunc(30 / 7 * 400 / 100 + 3) = 20, d = trunc(40 / 9 * 4 + 12) = 29.
      {732, 400, 6, 29, 20, 65, 724, 24, 581},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.width);
    const UI::Varnel::MultiMeterLayout L = UI::Varnel::layoutMultiMeter(r.width, r.height, r.channels);
    EXPECT_EQ(L.barWidth, r.d);
    EXPECT_EQ(L.gap, r.e);
    EXPECT_EQ(L.extra, r.f);
    EXPECT_EQ(L.needed, r.b);
    ASSERT_EQ(L.bars.size(), r.channels + 3);
    for (unsigned i = 0; i < r.channels + 3; ++i) {
      const int left = i < r.channels ? r.firstLeft + int(i) * (r.d + r.e)
                                      : r.integratedLeft + int(i - r.channels) * (r.d + r.e);
      EXPECT_EQ(L.bars[i], Rect(left, left + r.d - 1, 35, r.height - 21)) << i;
    }
    // The program readouts fill the gap after the last channel bar.
    const int t = L.bars[r.channels - 1].right + r.f;
    const int q = (r.height - 236) / 4;
    EXPECT_EQ(L.programArea, Rect(t + 21, t + 133, 3, r.height - 76));
    EXPECT_EQ(L.integrated, Rect(t + 21, t + 133, q + 10, q + 69));
    EXPECT_EQ(L.shortTerm, Rect(t + 21, t + 133, 2 * q + 75, 2 * q + 104));
    EXPECT_EQ(L.momentary, Rect(t + 21, t + 76, 3 * q + 130, 3 * q + 159));
    EXPECT_EQ(L.range, Rect(t + 77, t + 132, 3 * q + 130, 3 * q + 159));
    const int c = r.firstLeft + r.d / 2;
    EXPECT_EQ(L.peakReadouts.at(0), Rect(c - 15, c + 14, 3, 14));
    EXPECT_EQ(L.rmsReadouts.at(0), Rect(c - 15, c + 14, 19, 30));
  }
  // A meter shorter than 236 rows rounds q toward zero.
  EXPECT_EQ(UI::Varnel::layoutMultiMeter(100, 230, 1).integrated.top, 9);
}

TEST(VarnelMultiMeterLayout, ChannelOrderAndLabelsFollowTheDisplayFormat) {
  const struct {
    unsigned layout, format, bars;
    std::vector<unsigned> shown;
    std::vector<const char*> labels;
  } rows[] = {
      {0, 0, 1, {0}, {"M"}},
      {1, 2, 2, {0, 1}, {"L", "R"}},
      {2, 0, 3, {0, 1, 2}, {"L", "R", "C"}},
      {2, 1, 3, {0, 2, 1}, {"L", "C", "R"}},
      {3, 1, 4, {0, 1, 2, 3}, {"L", "R", "Ls", "Rs"}},
      {4, 0, 5, {0, 2, 1, 3, 4}, {"L", "C", "R", "Ls", "Rs"}},
      {4, 1, 5, {0, 1, 2, 3, 4}, {"L", "R", "C", "Ls", "Rs"}},
      {4, 2, 5, {0, 1, 3, 4, 2}, {"L", "R", "Ls", "Rs", "C"}},
      {5, 0, 6, {0, 2, 1, 4, 5, 3}, {"L", "C", "R", "Ls", "Rs", "Lfe"}},
      {5, 1, 6, {0, 1, 2, 3, 4, 5}, {"L", "R", "C", "Lfe", "Ls", "Rs"}},
      {5, 2, 6, {0, 1, 4, 5, 2, 3}, {"L", "R", "Ls", "Rs", "C", "Lfe"}},
      // No order applies: channel 0 everywhere; bars past the order too.
      {2, 2, 3, {0, 0, 0}, {"L", "L", "L"}},
      {7, 0, 2, {0, 0}, {"", ""}},
      {1, 0, 3, {0, 1, 0}, {"L", "R", "L"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.layout) + "/" + std::to_string(r.format));
    EXPECT_EQ(UI::Varnel::displayedChannels(r.layout, r.format, r.bars), r.shown);
    for (unsigned i = 0; i < r.bars; ++i) EXPECT_EQ(str(UI::Varnel::channelLabel(r.shown[i], r.layout)), r.labels[i]);
  }
  EXPECT_EQ(str(UI::Varnel::channelLabel(2, 1)), "");
  EXPECT_EQ(str(UI::Varnel::channelLabel(6, 5)), "");
  EXPECT_STREQ(UI::Varnel::displayFormatParameter(2), "LRC Display Surround Format");
  EXPECT_STREQ(UI::Varnel::displayFormatParameter(4), "5.0 Display Surround Format");
  EXPECT_STREQ(UI::Varnel::displayFormatParameter(5), "5.1 Display Surround Format");
}

TEST(VarnelMultiMeterLayout, RangeBracketClampsItsUpperEndToRowSeven) {
  const Rect meter(100, 119, 35, 279);  // 245 rows from the top edge to the bottom
  const struct {
    int high, low;
    Rect left;
    std::vector<UI::Point> ticks;
  } rows[] = {
      {20, 80, Rect(96, 97, 55, 115), {{98, 55}, {98, 115}, {121, 55}, {121, 115}}},
      // Above row 7: drawn from row 7, no upper ticks.
      {3, 80, Rect(96, 97, 42, 115), {{98, 115}, {121, 115}}},
      // Below the bottom: ends at the bottom.
      {20, 400, Rect(96, 97, 55, 279), {{98, 55}, {98, 279}, {121, 55}, {121, 279}}},
      // One row: one tick a side.
      {50, 50, Rect(96, 97, 85, 85), {{98, 85}, {121, 85}}},
      // Upside down: nothing but the (empty) columns.
      {60, 50, Rect(96, 97, 95, 85), {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.high);
    const UI::Varnel::RangeBracket b = UI::Varnel::rangeBracket(meter, r.high, r.low);
    EXPECT_EQ(b.left, r.left);
    EXPECT_EQ(b.right, Rect(122, 123, r.left.top, r.left.bottom));
    ASSERT_EQ(b.ticks.size(), r.ticks.size());
    for (size_t i = 0; i < r.ticks.size(); ++i) {
      EXPECT_EQ(b.ticks[i].x, r.ticks[i].x);
      EXPECT_EQ(b.ticks[i].y, r.ticks[i].y);
    }
  }
}

class VarnelMultiMeter : public widget_test::WidgetFixture {
 protected:
  VarnelMultiMeter() {
    useTestFonts();
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
  }
  ~VarnelMultiMeter() override {
    delete meter;
    meter = nullptr;
  }

  // config: the element's channel configuration (1 stereo, 6 5.1).
  MultiLevelMeter* open(::DSP::ChannelConfig config, int width = 700, int height = 300) {
    global = std::make_unique<DSP::Varnel::Varnel>(&host, config, 48000.0f);
    level = std::make_unique<Level>(&host, config, String("Input/Output Level"), 2, false, 48000.0f, -24.0f, 6,
                                    false, checked_value<bool>(true), checked_value<bool>(true),
                                    checked_value<bool>(true), checked_value<bool>(true));
    meter = new MultiLevelMeter(frame, root, String("Input MultiLevel Meter"), global.get(), level.get(), 0);
    meter->setBounds(0, 0, width, height);
    return meter;
  }
  Controller::ControllerSet& globals() { return *global->GetControllerSet(); }
  Controller::ControllerSet& levels() { return *level->GetControllerSet(); }
  std::vector<std::string> barLabelTexts() {
    std::vector<std::string> out;
    for (unsigned i = 0; i < meter->channelCount() + 3; ++i) out.push_back(str(meter->barLabel(i)->getText()));
    return out;
  }

  TestSupport::TestElementHost host{String("Multichannel meter test"), 1024};
  std::unique_ptr<DSP::Varnel::Varnel> global;
  std::unique_ptr<Level> level;
  MultiLevelMeter* meter = nullptr;
};

TEST_F(VarnelMultiMeter, SurroundLabelsFollowTheDisplayFormatWhileOpen) {
  open(6);
  ASSERT_EQ(meter->channelCount(), 6u);
  // Film is the default.
  EXPECT_EQ(barLabelTexts(), std::vector<std::string>({"L", "C", "R", "Ls", "Rs", "Lfe", "I", "S", "M"}));
  globals().getEnumController(String("5.1 Display Surround Format"))->set(2);
  EXPECT_EQ(barLabelTexts(), std::vector<std::string>({"L", "R", "Ls", "Rs", "C", "Lfe", "I", "S", "M"}));
  EXPECT_EQ(meter->channelMap(), std::vector<unsigned>({0, 1, 4, 5, 2, 3}));
  EXPECT_EQ(meter->levelMeter(0)->getBarCount(), 6u);
  // The other layouts' formats do not reach a 5.1 meter.
  globals().getEnumController(String("5.0 Display Surround Format"))->set(0);
  EXPECT_EQ(meter->channelMap(), std::vector<unsigned>({0, 1, 4, 5, 2, 3}));
}

// Audio through the element reaches every meter's bars and readouts, each
// through its own reader slot; the channel bars follow the display order.
TEST_F(VarnelMultiMeter, MeasuredAudioReachesBarsAndReadoutsInDisplayOrder) {
  host.forceProcessing = true;
  open(6, 500, 300);
  const unsigned n = 6, block = 480;
  std::vector<std::vector<float>> audio(n, std::vector<float>(block, 0.0f));
  std::vector<float*> ptrs(n);
  for (unsigned c = 0; c < n; ++c) ptrs[c] = audio[c].data();
  // Only the centre (channel 2) carries a half-scale 1 kHz sine.
  for (unsigned done = 0; done < 48000; done += block) {
    for (unsigned i = 0; i < block; ++i)
      audio[2][i] = 0.5f * std::sin(2.0f * float(M_PI) * 1000.0f * float(done + i) / 48000.0f);
    host.ProcessBlock(*level, block, ptrs.data());
  }
  // One pump hands the meters' commands to the processing side, which
  // copies the values at its next pass; the refresh delivers them.
  level->UpdateUI();
  host.ProcessBlock(*level, 0, ptrs.data());
  meter->refresh();
  UI::Varnel::IOLevelMeter* channels = meter->levelMeter(0);
  // Film order: L C R Ls Rs Lfe, so the centre is bar 1.
  for (unsigned bar = 0; bar < n; ++bar) {
    if (bar == 1)
      EXPECT_GT(channels->getBar(bar).lit, 0) << bar;
    else
      EXPECT_LT(channels->getBar(bar).lit, 1) << bar;
  }
  for (unsigned k = 1; k < 4; ++k) EXPECT_GT(meter->levelMeter(k)->getBar(0).lit, 0) << k;
  auto text = [&](unsigned record, unsigned index) {
    return str(meter->readoutPanel(record)->getReadout(index)->getText());
  };
  EXPECT_EQ(text(0, 1), "-6.0");
  for (unsigned record : {1u, 2u, 3u}) {
    EXPECT_NE(text(record, 24), "") << record;
    EXPECT_NE(text(record, 24), "-Inf") << record;
  }
}

TEST_F(VarnelMultiMeter, ProgramLabelsSwitchBetweenLufsAndLu) {
  open(1);
  auto texts = [&]() {
    std::vector<std::string> out;
    for (unsigned i = 0; i < 4; ++i) out.push_back(str(meter->programLabel(i)->getText()));
    return out;
  };
  const std::vector<std::string> absolute = {"Loudness\nrange (LU)", "Integrated (LUFS)", "Short-Term (LUFS)",
                                             "Momentary\nMax (LUFS)"};
  EXPECT_EQ(texts(), absolute);
  levels().getEnumController(String("LUFS Target Type"))->set(1);
  EXPECT_EQ(texts(), std::vector<std::string>(
                         {"Loudness\nrange (LU)", "Integrated (LU)", "Short-Term (LU)", "Momentary\nMax (LU)"}));
  levels().getEnumController(String("LUFS Target Type"))->set(0);
  EXPECT_EQ(texts(), absolute);
}

TEST_F(VarnelMultiMeter, WithThePlugInsPaletteOnlyTheIntegratedBarTurnsRedAboveTheTarget) {
  canvas->setPalette(new UI::VarnelPalette());
  open(1);
  // Loudness bars: the zone starts at the target with no blend, so the
  // gradient's top row is the over colour and its bottom row the base colour.
  const struct {
    unsigned record;
    unsigned over;
  } rows[] = {{1, 0xFFFF0000u}, {2, 0xFFC8C800u}, {3, 0xFFC8C800u}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.record);
    const std::vector<unsigned int>& column = meter->levelMeter(r.record)->colorColumn;
    ASSERT_FALSE(column.empty());
    EXPECT_EQ(column.back(), r.over);
    EXPECT_EQ(column.front(), 0xFF96C864u);
  }
}

TEST_F(VarnelMultiMeter, ReadoutsAndLabelsSitOnTheirBars) {
  open(1, 700, 300);
  const UI::Varnel::MultiMeterLayout L = UI::Varnel::layoutMultiMeter(700, 300, 2);
  EXPECT_EQ(meter->barRects(), L.bars);
  auto rectOf = [](UI::Window* w) { return w->getRect(); };
  // Readouts keep their glyph height: the bottom edge is theirs.
  auto placed = [](UI::Window* w) {
    const Rect r = w->getRect();
    return Rect(r.left, r.right, r.top, 0);
  };
  auto box = [](const Rect& r) { return Rect(r.left, r.right, r.top, 0); };
  UI::Varnel::IOReadoutPanel* channels = meter->readoutPanel(0);
  EXPECT_EQ(rectOf(channels), Rect(0, 699, 0, 299));
  for (unsigned j = 0; j < 2; ++j) {
    EXPECT_EQ(placed(channels->getReadout(j)), box(L.peakReadouts[j]));
    EXPECT_EQ(placed(channels->getReadout(j + 12)), box(L.rmsReadouts[j]));
  }
  // Readouts of channels the meter lacks take no room.
  for (unsigned j : {2u, 5u, 14u, 17u}) EXPECT_EQ(channels->getReadout(j)->getWidth(), 0) << j;
  EXPECT_EQ(placed(meter->readoutPanel(1)->getReadout(24)), box(L.integrated));
  EXPECT_EQ(placed(meter->readoutPanel(1)->getReadout(26)), box(L.range));
  EXPECT_EQ(placed(meter->readoutPanel(2)->getReadout(24)), box(L.shortTerm));
  EXPECT_EQ(placed(meter->readoutPanel(3)->getReadout(24)), box(L.momentary));

  // Bar labels centred below their bars; program labels just above their readouts.
  for (unsigned i = 0; i < 5; ++i) {
    UI::Text* label = meter->barLabel(i);
    const Rect& bar = L.bars[i];
    EXPECT_EQ(label->getRect().top, bar.bottom + 5) << i;
    EXPECT_LE(std::abs((label->getRect().left + label->getRect().right) - (bar.left + bar.right)), 1) << i;
  }
  const Rect* under[4] = {&L.range, &L.integrated, &L.shortTerm, &L.momentary};
  auto centred = [&](unsigned i) {
    const Rect r = meter->programLabel(i)->getRect();
    return std::abs((r.left + r.right) - (under[i]->left + under[i]->right)) <= 1;
  };
  for (unsigned i = 0; i < 4; ++i) {
    const Rect r = meter->programLabel(i)->getRect();
    EXPECT_EQ(r.bottom + 1, under[i]->top + (i == 1 ? 4 : 0)) << i;
  }
  EXPECT_TRUE(centred(1));
  EXPECT_TRUE(centred(2));
  // The momentary and range titles share a border: wider than their 56-pixel
  // columns they keep to their own sides, 2 pixels off the border.
  const Rect momentary = meter->programLabel(3)->getRect(), range = meter->programLabel(0)->getRect();
  ASSERT_GT(momentary.width(), L.momentary.width());
  ASSERT_GT(range.width(), L.range.width());
  EXPECT_EQ(momentary.right, L.momentary.right - 2);
  EXPECT_EQ(range.left, L.range.left + 2);
  // The parent sees the program area moved by the meter's position.
  meter->setBounds(30, 40, 700, 300);
  const Rect area = meter->programReadoutArea();
  EXPECT_EQ(area, Rect(L.programArea.left + 30, L.programArea.right + 30, 43, 300 - 76 + 40));
}

TEST_F(VarnelMultiMeter, RangeBracketDrawsOnlyWhileTheHostProcesses) {
  open(1, 700, 300);
  UI::Varnel::IOLevelMeter* integrated = meter->levelMeter(2 - 1);
  const Rect bar = integrated->getRect();
  EXPECT_EQ(bar, meter->barRects()[2]);
  auto bracketPixels = [&]() {
    integrated->loudnessRangeHighRow = 40;
    integrated->loudnessRangeLowRow = 120;
    const golden::Pixels px = render(meter, 0xFF000000u);
    int count = 0;
    for (int y = 0; y < px.height; ++y)
      for (int x = 0; x < px.width; ++x)
        if ((px.at(x, y) & 0xFFFFFFu) == (MultiLevelMeter::kBracketColor & 0xFFFFFFu)) ++count;
    return count;
  };
  host.forceProcessing = false;
  EXPECT_EQ(bracketPixels(), 0);
  host.forceProcessing = true;
  // Two columns of two pixels over 81 rows, and four ticks.
  EXPECT_EQ(bracketPixels(), 2 * 2 * 81 + 4);
  const golden::Pixels px = render(meter, 0xFF000000u);
  EXPECT_EQ(px.at(bar.left - 4, bar.top + 40) & 0xFFFFFFu, MultiLevelMeter::kBracketColor & 0xFFFFFFu);
  EXPECT_EQ(px.at(bar.left - 2, bar.top + 40) & 0xFFFFFFu, MultiLevelMeter::kBracketColor & 0xFFFFFFu);
  EXPECT_EQ(px.at(bar.left - 2, bar.top + 41) & 0xFFFFFFu, 0u);
  EXPECT_EQ(px.at(bar.right + 4, bar.top + 120) & 0xFFFFFFu, MultiLevelMeter::kBracketColor & 0xFFFFFFu);
}

// The marks one pass should give beside a level meter.
std::vector<UI::Varnel::ScaleMark> expectedMarks(UI::Varnel::ScaleMarkTable table, UI::Varnel::IOLevelMeter* g) {
  return UI::Varnel::scaleMarks(table, g->scaleTop(), g->getRect().bottom - g->getRect().top,
                                [g](float a) { return g->positionOfLevel(a); }, g->colorColumn);
}

void expectMarksBeside(const std::vector<std::shared_ptr<UI::Varnel::IOPanelGlyphText>>& marks,
                       const std::vector<UI::Varnel::ScaleMark>& expected, UI::Window* parent, int xa, int xb,
                       int bottom, const std::string& first, const std::string& second) {
  ASSERT_EQ(marks.size(), 2 * expected.size());
  for (size_t k = 0; k < expected.size(); ++k)
    for (int side = 0; side < 2; ++side) {
      UI::Varnel::IOPanelGlyphText* m = marks[2 * k + side].get();
      SCOPED_TRACE(str(m->getName()));
      EXPECT_EQ(m->getParent(), parent);
      EXPECT_EQ(str(m->getName()), (side ? second : first) + std::to_string(k));
      EXPECT_EQ(str(m->getText()), str(expected[k].text));
      EXPECT_EQ(m->getRect().left, side ? xb : xa);
      EXPECT_EQ(m->getRect().top, bottom - expected[k].row - 3);
      EXPECT_EQ(m->getWidth(), 25);
    }
}

TEST_F(VarnelMultiMeter, ScaleMarksAreGlyphTextsBesideBothGroupsOfBars) {
  open(1, 700, 300);
  using UI::Varnel::ScaleMarkTable;
  const std::vector<Rect>& bars = meter->barRects();
  UI::Varnel::IOLevelMeter* channels = meter->levelMeter(0);
  UI::Varnel::IOLevelMeter* momentary = meter->levelMeter(3);
  EXPECT_EQ(channels->getRect(), Rect(bars[0].left, bars[1].right, bars[0].top, bars[0].bottom));
  EXPECT_EQ(momentary->getRect(), bars[4]);

  levels().getEnumController(String("Peak/RMS Scale Type"))->set(0);
  std::vector<UI::Varnel::ScaleMark> linear = expectedMarks(ScaleMarkTable::LinearDb, channels);
  ASSERT_GE(linear.size(), 8u);
  EXPECT_EQ(str(linear.front().text), "-60");
  expectMarksBeside(meter->channelMarks(), linear, meter, bars[0].left - 25, bars[1].right, bars[0].bottom,
                    "Scale Mark ", "Scale Mark Loudness ");

  // "BS.1771" Absolute on the loudness side, beside the momentary meter's scale.
  levels().getEnumController(String("LUFS Scale Type"))->set(2);
  const std::vector<UI::Varnel::ScaleMark> bs = expectedMarks(ScaleMarkTable::Bs1771Absolute, momentary);
  ASSERT_GE(bs.size(), 4u);
  expectMarksBeside(meter->loudnessMarks(), bs, meter, bars[2].left - 25, bars[4].right, bars[4].bottom,
                    "Scale Mark LU 1 ", "Scale Mark LU 2 ");
  // Relative follows the target type.
  levels().getEnumController(String("LUFS Target Type"))->set(1);
  expectMarksBeside(meter->loudnessMarks(), expectedMarks(ScaleMarkTable::Bs1771Relative, momentary), meter,
                    bars[2].left - 25, bars[4].right, bars[4].bottom, "Scale Mark LU 1 ", "Scale Mark LU 2 ");

  // The K-system level type switches the channel side to the non-linear table.
  globals().getEnumController(String("Level Type"))->set(1);
  EXPECT_EQ(channels->getMeterKind(), UI::Varnel::IOLevelMeter::KSystem);
  expectMarksBeside(meter->channelMarks(), expectedMarks(ScaleMarkTable::NonLinearDb, channels), meter,
                    bars[0].left - 25, bars[1].right, bars[0].bottom, "Scale Mark ", "Scale Mark Loudness ");

  // A rebuild replaces the marks: the meter keeps one set as children.
  const unsigned children = meter->getChildCount();
  meter->rebuildScaleMarks();
  meter->rebuildScaleMarks();
  EXPECT_EQ(meter->getChildCount(), children);
}

}  // namespace
namespace {

// 5.1 in the Film order with the K-system scale, the bracket drawn: bars,
// marks on both sides, readout slots, labels under the bars.
TEST_F(VarnelMultiMeter, LooksAsDrawnFor51) {
  host.forceProcessing = true;
  open(6, 500, 300);
  globals().getEnumController(String("Level Type"))->set(1);
  meter->levelMeter(1)->loudnessRangeHighRow = 60;
  meter->levelMeter(1)->loudnessRangeLowRow = 140;
  EXPECT_TRUE(matchesGolden(render(meter, 0xFF000000u), "varnel-multichannel-meter-51"));
}

}  // namespace
