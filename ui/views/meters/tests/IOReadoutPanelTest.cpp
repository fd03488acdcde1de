/*
 * Checks the readout panel at its three surfaces: the texts and colours that written values give,
 * the indices and signals by which its owner addresses it, and the pixels it draws. Values enter
 * through writeChannel with a side, a channel and settings, or directly through SetReadout, and
 * are read back from the GlyphText children. Most expectations rest on one numbering: four groups
 * with a readout per channel, then four groups with a single readout. Each test makes its own
 * panels on the widget fixture's frame and canvas, so no state passes from one test to the next.
 */
#include "ui/views/meters/IOReadoutPanel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/StyleSheet.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/widgets/controls/GlyphText.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::IOReadoutPanel;

// One switch per group. Groups 0 to 3 hold one readout per channel and groups 4 to 7 one each, so
// n channels give 4n + 4 readouts: 12 for stereo, 28 for six channels.
const bool kAllGroups[8] = {true, true, true, true, true, true, true, true};

// The helpers read a readout by its index and give a marker value where a group is switched off,
// so a missing readout fails a comparison instead of crashing the test.
class IOReadoutPanels : public widget_test::WidgetFixture {
 protected:
  // The fonts are set before any panel exists, because readouts take theirs from the canvas when
  // they are made.
  IOReadoutPanels() { useTestFonts(); }
  // The panel sits at (3, 18) in the frame, an offset that mouse tests must add to panel
  // coordinates. The groups come as a reference to an array of exactly eight, so a list of another
  // length does not compile.
  IOReadoutPanel* panel(int channels, const bool (&groups)[8] = kAllGroups, bool backgrounds = false) {
    auto* p = new IOReadoutPanel(frame, root, "I/O Readout Panel", 1, backgrounds, groups, channels);
    p->setBounds(3, 18, 134, 32);
    return p;
  }
  static std::string text(IOReadoutPanel* p, unsigned index) {
    UI::GlyphText* r = p->getReadout(index);
    return r ? r->getText().StdString() : std::string("<none>");
  }
  // 99 lies outside the panel's colour list, so it cannot be mistaken for the colour of a readout
  // that exists.
  static unsigned color(IOReadoutPanel* p, unsigned index) {
    UI::GlyphText* r = p->getReadout(index);
    return r ? r->getColorIndex() : 99u;
  }
  // The colour of the drawn pixels of a strip; 1 when they differ, 0 when none is drawn.
  static unsigned inkOf(const UI::DIBits& strip) {
    // Zero means that no ink has been seen yet, so the result tells only colours other than 0 and
    // 1 apart from the two marks.
    unsigned ink = 0;
    for (int y = 0; y < strip.getHeight(); ++y)
      for (int x = 0; x < strip.getWidth(); ++x) {
        const unsigned px = strip.getPixel(x, y);
        // The top byte is alpha; fully transparent pixels are ground and their colour bits do not
        // count.
        if (!(px >> 24)) continue;
        if (ink && ink != (px & 0xFFFFFFu)) return 1;
        ink = px & 0xFFFFFFu;
      }
    return ink;
  }
  // Reads without a null check, so the index must belong to a group that is switched on.
  static std::string tip(IOReadoutPanel* p, unsigned index) {
    return p->getReadout(index)->getToolTipText().StdString();
  }
};

// Six channels give 4 * 6 + 4 = 28 readouts, indices 0 to 27, and the first index past them gives
// null.
TEST_F(IOReadoutPanels, SixChannelsMakeTwentyEightNamedClickableReadouts) {
  IOReadoutPanel* p = panel(6);
  ASSERT_EQ(28u, p->GetReadoutCount());
  EXPECT_EQ(28u, p->getChildCount());
  for (unsigned i = 0; i < 28; ++i) {
    UI::GlyphText* r = p->getReadout(i);
    ASSERT_NE(nullptr, r) << i;
    EXPECT_EQ("I/O Readout " + std::to_string(i), r->getName().StdString());
    EXPECT_EQ(p, r->getParent());
    EXPECT_TRUE(r->clickable);
    EXPECT_EQ(UI::Window::LayoutFactoryMade, r->getDynamicLayout());
    EXPECT_EQ("", r->getText().StdString());
    EXPECT_EQ(0u, r->getColorIndex());
  }
  EXPECT_EQ(nullptr, p->getReadout(28));
  EXPECT_EQ(UI::Window::LayoutFactoryMade, p->getDynamicLayout());
}

// A switched-off group keeps its indices, so the others are not renumbered. With two channels,
// group 1 is 2 and 3, group 4 is 8 and group 7 is 11; these four stay null and 12 - 4 = 8 children
// remain.
TEST_F(IOReadoutPanels, SwitchedOffGroupsHaveNoReadoutsAndIgnoreWrites) {
  const bool groups[8] = {true, false, true, true, false, true, true, false};
  IOReadoutPanel* p = panel(2, groups);
  const unsigned expectedMissing[] = {2, 3, 8, 11};
  for (unsigned i = 0; i < p->GetReadoutCount(); ++i) {
    bool missing = false;
    for (unsigned m : expectedMissing) missing |= m == i;
    EXPECT_EQ(missing, p->getReadout(i) == nullptr) << i;
  }
  // Writes to a missing readout must return without creating one; the null check and the child
  // count below show that.
  p->SetReadout(2, "+1.0", 2);
  p->SetReadoutRect(2, UI::Rect(0, 9, 0, 9));
  p->SetReadoutFont(2, 0);
  EXPECT_EQ(nullptr, p->getReadout(2));
  EXPECT_EQ(8u, p->getChildCount());
}

TEST_F(IOReadoutPanels, IndicesAndRangesFollowTheGroupTable) {
  IOReadoutPanel* p = panel(2);
  struct Case {
    int group;
    unsigned channel, index;
  };
  // For two channels, a group g below 4 starts at 2g, so group 3, channel 1 is 3 * 2 + 1 = 7.
  // Groups from 4 on ignore the channel, which is why group 5 gives 9 for channel 1 too. A bad
  // channel in a per-channel group or a bad group gives 0, which is also a valid index, so callers
  // cannot tell an error from the first readout.
  const Case cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 1, 3}, {2, 0, 4}, {3, 1, 7}, {4, 0, 8},
                        {5, 0, 9}, {7, 0, 11}, {0, 2, 0}, {5, 1, 9}, {8, 0, 0}, {-1, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(c.index, p->GetReadoutIndex(c.group, c.channel)) << c.group << "/" << c.channel;
  // A range is first and last index, both included: a single-readout group gives the same number
  // twice.
  EXPECT_EQ(std::make_pair(6u, 7u), p->GetReadoutRange(3));
  EXPECT_EQ(std::make_pair(10u, 10u), p->GetReadoutRange(6));
  EXPECT_EQ(std::make_pair(0u, 0u), p->GetReadoutRange(8)) << "an index past the end becomes 0";

  // Without channels only the four single readouts remain, and group 5 then gives 0 for both its
  // range and its index.
  IOReadoutPanel* none = panel(0);
  EXPECT_EQ(4u, none->GetReadoutCount());
  EXPECT_EQ(std::make_pair(0u, 0u), none->GetReadoutRange(5));
  EXPECT_EQ(0u, none->GetReadoutIndex(5, 0));
}

TEST_F(IOReadoutPanels, NumberAndRangeTexts) {
  struct Case {
    float x;
    const char* number;
  };
  // The floor is -120 itself, and anything below it, or NaN, reads "-Inf". Only exact zero goes
  // without a sign: 0.04 rounds to "+0.0" and -0.04 to "-0.0". The decimal is dropped once the
  // rounded number has three digits, so -99.96 becomes "-100" and not "-100.0".
  const Case cases[] = {{-120.0f, "-120"}, {-120.5f, "-Inf"}, {-400.0f, "-Inf"}, {0.0f, "0.0"},  {0.04f, "+0.0"},
                        {-0.04f, "-0.0"},  {12.34f, "+12.3"}, {99.94f, "+99.9"}, {100.0f, "+100"}, {-99.96f, "-100"},
                        {-6.0f, "-6.0"},   {std::numeric_limits<float>::quiet_NaN(), "-Inf"}};
  for (const Case& c : cases) EXPECT_EQ(c.number, IOReadoutPanel::numberText(c.x).StdString()) << c.x;
  // Range texts follow the same digit rule but carry no plus sign.
  EXPECT_EQ("7.3", IOReadoutPanel::rangeText(7.3f).StdString());
  EXPECT_EQ("120", IOReadoutPanel::rangeText(120.0f).StdString());
  EXPECT_EQ("99.9", IOReadoutPanel::rangeText(99.94f).StdString());
}

TEST_F(IOReadoutPanels, APeakAtItsThresholdIsRed) {
  IOReadoutPanel* p = panel(2);
  struct Case {
    int type, lufsTargetType;
    float peakTarget, loudnessTarget, peak;
    unsigned color;
  };
  // For types 0 and 2 the threshold lies a hair above the peak target. A peak of exactly -1.0
  // therefore stays colour 1, t0 itself is red, and the next float below t0 is not.
  const float t0 = -1.0f + 0.00000868f;
  const Case cases[] = {
      {0, 0, -1.0f, -23.0f, t0, 2},           {2, 0, -1.0f, -23.0f, std::nextafter(t0, -2.0f), 1},
      {2, 0, -1.0f, -23.0f, -1.0f, 1},        {3, 0, -14.0f, -23.0f, -10.0f, 2},
      {3, 0, -14.0f, -23.0f, -10.01f, 1},     {4, 0, -1.0f, -23.0f, -23.0f, 2},
      {5, 0, -1.0f, -23.0f, -23.1f, 1},       {6, 1, -1.0f, -23.0f, 0.0f, 2},
      {6, 1, -1.0f, -23.0f, -0.1f, 1},
  };
  // The type picks the threshold. Type 3 with a peak target of -14 turns red at -10.0 and not at
  // -10.01; types 4 and 5 go by the loudness target, so -23.0 is red and -23.1 is not; type 6 with
  // target type 1 turns red at 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " peak " << c.peak);
    IOReadoutPanel::ReadoutSettings s;
    s.displayType = c.type;
    s.lufsTargetType = c.lufsTargetType;
    s.peakTarget = c.peakTarget;
    s.loudnessTarget = c.loudnessTarget;
    IOReadoutPanel::ChannelValues v;
    v.peak = c.peak;
    v.level = -30.0f;
    // Side 1, channel 1 is group 1, so the peak lands in readout 1 * 2 + 1 = 3.
    p->writeChannel(1, 1, v, s);
    EXPECT_EQ(c.color, color(p, 3));
    EXPECT_EQ(IOReadoutPanel::numberText(c.peak).StdString(), text(p, 3));
  }
}

TEST_F(IOReadoutPanels, LevelAndLoudnessTypesFillTheirReadouts) {
  IOReadoutPanel* p = panel(2);
  struct Case {
    int type;
    float level;
    bool tolerance;
    float toleranceValue;
    const char *rms, *loudness;
    unsigned loudnessColor;
    const char* range;
  };
  // Target -23 LUFS absolute; input side, channel 1: RMS 5, loudness 8, range 10.
  const Case cases[] = {
      {2, -18.25f, false, 0.0f, "-18.2", "", 3, ""},     {3, -18.25f, false, 0.0f, "-18.2", "", 3, ""},
      {4, -23.0f, false, 0.0f, "", "-23.0", 0, ""},      {4, -22.9f, false, 0.0f, "", "-22.9", 1, ""},
      {5, -22.0f, true, 1.0f, "", "-22.0", 0, ""},       {5, -24.1f, true, 1.0f, "", "-24.1", 1, ""},
      {5, -22.9f, true, 0.0f, "", "-22.9", 1, ""},       {5, -22.5f, false, 1.0f, "", "-22.5", 1, ""},
      {6, -23.0f, false, 0.0f, "", "-23.0", 0, "7.3"},
  };
  // All cases write to one panel, so their order matters: the first type 4 case also shows that
  // the RMS text left by type 3 is blanked.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " level " << c.level);
    IOReadoutPanel::ReadoutSettings s;
    s.displayType = c.type;
    s.loudnessTarget = -23.0f;
    s.showLoudnessTolerance = c.tolerance;
    s.loudnessTolerance = c.toleranceValue;
    IOReadoutPanel::ChannelValues v;
    v.level = c.level;
    v.peak = -3.0f;
    v.range = 7.3f;
    p->writeChannel(0, 1, v, s);
    EXPECT_EQ(c.rms, text(p, 5));
    EXPECT_EQ(3u, color(p, 5));
    EXPECT_EQ(c.loudness, text(p, 8));
    EXPECT_EQ(c.loudnessColor, color(p, 8));
    EXPECT_EQ(c.range, text(p, 10));
    EXPECT_EQ(0u, color(p, 10));
    EXPECT_EQ("-3.0", text(p, 1));
    for (unsigned other : {0u, 2u, 3u, 4u, 6u, 7u, 9u, 11u}) EXPECT_EQ("", text(p, other)) << other;
  }
}

// GetReadoutIndex turns a bad channel into 0, so writeChannel has to reject such a channel itself;
// otherwise the -50 written here would replace the -1.0 in readout 0.
TEST_F(IOReadoutPanels, AChannelBeyondThePanelWritesNothing) {
  IOReadoutPanel* p = panel(2);
  IOReadoutPanel::ReadoutSettings s;
  IOReadoutPanel::ChannelValues v;
  v.level = -10.0f;
  v.peak = -1.0f;
  p->writeChannel(0, 0, v, s);
  ASSERT_EQ("-1.0", text(p, 0));
  v.peak = -50.0f;
  v.level = -60.0f;
  for (unsigned channel : {2u, 3u, 100u}) {
    p->writeChannel(0, channel, v, s);
    p->writeChannel(1, channel, v, s);
  }
  // Only sides 0 and 1 exist; side 2 must write nothing either.
  p->writeChannel(2, 0, v, s);
  EXPECT_EQ("-1.0", text(p, 0));
  EXPECT_EQ("-10.0", text(p, 4));
  for (unsigned i = 0; i < p->GetReadoutCount(); ++i)
    if (i != 0 && i != 4) { EXPECT_EQ("", text(p, i)) << i; }
}

TEST_F(IOReadoutPanels, SetReadoutRepaintsOnlyOnAChange) {
  IOReadoutPanel* p = panel(2);
  p->SetReadoutRect(0, UI::Rect(0, 29, 0, 9));
  // Painting into a recording context consumes the dirty rectangles.
  widget_test::RecordingDrawContext dc;
  // The view is detached and attached again to swap in the recording context, which gives paint
  // something to draw into.
  frame->attachNativeView(nullptr, nullptr);
  frame->attachNativeView(&view, &dc);
  frame->setDrawEnabled(true);
  frame->paint(true);
  ASSERT_TRUE(frame->getDirtyRects().empty());
  p->SetReadout(0, "-3.0", 1);
  EXPECT_FALSE(frame->getDirtyRects().empty());
  // The dirty list is emptied between steps, since a rectangle left over from the previous write
  // would hide what the next call does.
  frame->paint(true);
  ASSERT_TRUE(frame->getDirtyRects().empty());
  p->SetReadout(0, "-3.0", 1);
  EXPECT_TRUE(frame->getDirtyRects().empty()) << "same text and colour";
  p->SetReadout(0, "-3.0", 2);
  EXPECT_FALSE(frame->getDirtyRects().empty()) << "a new colour index";
  EXPECT_EQ(2u, color(p, 0));
  p->SetReadout(0, "-3.0", 7);
  EXPECT_EQ(0u, color(p, 0)) << "a colour index outside the list becomes 0";
  // Index 40 is past the last readout, 11; the call only has to return.
  p->SetReadout(40, "-3.0", 1);
  // The recording context is local to this test, so the frame must let go of it before it is
  // destroyed.
  frame->attachNativeView(nullptr, nullptr);
  frame->attachNativeView(&view, nullptr);
}

// The first flag selects loudness mode, which empties the 24 channel tips and fills the loudness
// ones; the second adds the range tips. Only channel 0 of a group is called L, and every later
// channel reads R.
TEST_F(IOReadoutPanels, ToolTipsFollowModeAndReplacements) {
  IOReadoutPanel* p = panel(6);
  p->UpdateToolTips(false, false);
  EXPECT_EQ("Peak Input: L", tip(p, 0));
  for (unsigned i = 1; i < 6; ++i) EXPECT_EQ("Peak Input: R", tip(p, i)) << i;
  EXPECT_EQ("Peak Output: L", tip(p, 6));
  EXPECT_EQ("RMS Input: L", tip(p, 12));
  EXPECT_EQ("RMS Output: R", tip(p, 23));
  for (unsigned i = 24; i < 28; ++i) EXPECT_EQ("", tip(p, i)) << i;

  p->UpdateToolTips(true, false);
  for (unsigned i = 0; i < 24; ++i) EXPECT_EQ("", tip(p, i)) << i;
  EXPECT_EQ("Input loudness [LUFS]", tip(p, 24));
  EXPECT_EQ("Output loudness [LUFS]", tip(p, 25));
  EXPECT_EQ("", tip(p, 26));
  EXPECT_EQ("", tip(p, 27));

  // The replacements come in index order, 24 to 27. An empty checked_value leaves the built-in
  // text in place, so readouts 25 and 27 keep theirs.
  p->SetLoudnessToolTips(checked_value<String>(String("In")), checked_value<String>(),
                         checked_value<String>(String("In range")), checked_value<String>());
  EXPECT_EQ("Input loudness [LUFS]", tip(p, 24)) << "replacements wait for the next update";
  p->UpdateToolTips(true, true);
  EXPECT_EQ("In", tip(p, 24));
  EXPECT_EQ("Output loudness [LUFS]", tip(p, 25));
  EXPECT_EQ("In range", tip(p, 26));
  EXPECT_EQ("Output loudness range [LU]", tip(p, 27));
  p->UpdateToolTips(false, false);
  EXPECT_EQ("", tip(p, 24)) << "a replacement never takes the place of an empty tool tip";
  EXPECT_EQ("", tip(p, 26));
}

// A colour change makes new readouts. Text, colour index and rectangle are carried over, tool tips
// are not, and the owner must call UpdateToolTips again. Pointers from getReadout do not survive
// the change.
TEST_F(IOReadoutPanels, ColoursComeFromTheirPropertiesAndAChangeRebuildsTheReadouts) {
  IOReadoutPanel* p = panel(2);
  EXPECT_EQ(0xFFFFFFFFu, p->GetReadoutColor(0));
  EXPECT_EQ(0xFF7F5500u, p->GetReadoutColor(1));
  EXPECT_EQ(0xFFF71F20u, p->GetReadoutColor(2));
  EXPECT_EQ(0xFF646464u, p->GetReadoutColor(3));
  EXPECT_EQ(0xFFFF0000u, p->GetReadoutColor(4));
  EXPECT_EQ("Color", p->findProperty("IOReadout Text Red")->typeName.get().StdString());

  p->SetReadoutRect(1, UI::Rect(40, 69, 2, 13));
  p->SetReadout(1, "-6.5", 2);
  p->UpdateToolTips(false, false);
  UI::GlyphText* before = p->getReadout(1);
  // Copied by value, because the readout it comes from is gone by the time of the comparison.
  const UI::Rect placed = before->getRect();
  ASSERT_EQ(40, placed.left);
  ASSERT_EQ("Peak Input: R", tip(p, 1));
  // The old readout's end tells the rebuild (a new one may take its address).
  bool beforeGone = false;
  ScopedConnection watch(before->getDestroyingSignal().connect([&beforeGone]() { beforeGone = true; }));

  ASSERT_TRUE(p->setProperty<unsigned int>("IOReadout Text Red", 0xFF00C000u));
  EXPECT_TRUE(beforeGone);
  watch.disconnect();
  UI::GlyphText* after = p->getReadout(1);
  ASSERT_NE(nullptr, after);
  // Still 12 children, so the old readouts were removed and not merely covered by new ones.
  EXPECT_EQ(12u, p->getChildCount());
  EXPECT_EQ("-6.5", after->getText().StdString());
  EXPECT_EQ(2u, after->getColorIndex());
  EXPECT_EQ(placed, after->getRect());
  EXPECT_EQ("", tip(p, 1)) << "tool tips come back with the next update";
  EXPECT_EQ("I/O Readout 1", after->getName().StdString());
  // The red strip is drawn in the new colour.
  EXPECT_EQ(0x00C000u, inkOf(*after->getStrips().at(2)));

  // The rebuilt readout is connected to the panel like the first.
  std::vector<unsigned> sides;
  p->readoutClicked.connect([&](unsigned side) { sides.push_back(side); });
  after->clicked();
  EXPECT_EQ(std::vector<unsigned>({0u}), sides);
}

// The sheet is filled before the panel is made, so its values serve as the defaults. An entry
// whose value is not a colour number falls back to the built-in default for that colour alone.
TEST_F(IOReadoutPanels, TheStyleSheetGivesTheColourDefaults) {
  ASSERT_TRUE(canvas->getStyleSheet());
  canvas->getStyleSheet()->setProperty("IOReadoutPanel", "IOReadout Text Yellow", "Color", 0xFFEEDD00u);
  canvas->getStyleSheet()->setProperty("IOReadoutPanel", "IOReadout Text Gray", "Color", String("grey"));
  IOReadoutPanel* p = panel(1);
  EXPECT_EQ(0xFFEEDD00u, p->GetReadoutColor(1));
  EXPECT_EQ(0xFF646464u, p->GetReadoutColor(3)) << "a value of another type is not a colour";
  EXPECT_EQ(0xFFFFFFFFu, p->GetReadoutColor(0));
  EXPECT_EQ(0xEEDD00u, inkOf(*p->getReadout(0)->getStrips().at(1)));
}

TEST_F(IOReadoutPanels, ClicksNameTheSide) {
  IOReadoutPanel* p = panel(2);
  std::vector<unsigned> sides;
  int rights = 0;
  p->readoutClicked.connect([&](unsigned side) { sides.push_back(side); });
  p->rightClicked.connect([&]() { ++rights; });

  // Thirteen indices give twelve sides: index 12 is past the last readout and emits nothing. Even
  // groups belong to side 0 and odd groups to side 1, as with readout 9, the single one of group
  // 5.
  for (unsigned i = 0; i < 13; ++i) p->OnReadoutClicked(i);
  EXPECT_EQ(std::vector<unsigned>({0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 1}), sides);
  sides.clear();

  // Readout 1 at (10..19, 0..9) of the panel; readout 11 by its own window.
  p->SetReadoutRect(1, UI::Rect(10, 19, 0, 9));
  p->SetReadoutRect(11, UI::Rect(100, 119, 20, 29));
  // Rectangles include their right and bottom edges, so (19, 9) is a hit and (20, 9) is not.
  EXPECT_TRUE(p->onMouseLeftPress(UI::Point(19, 9), 0));
  EXPECT_FALSE(p->onMouseLeftPress(UI::Point(20, 9), 0));
  EXPECT_FALSE(p->onMouseLeftPress(UI::Point(105, 25), 0)) << "only readouts 0 to 3 are tested";
  EXPECT_EQ(std::vector<unsigned>({0u}), sides);
  sides.clear();
  // Sent through the frame, so the panel's origin (3, 18) is added. The press and release reach
  // readout 11's own window and must give one signal, not a second one from the panel's own test.
  mouse(UI::MouseLeftDown, 3 + 105, 18 + 25);
  mouse(UI::MouseLeftUp, 3 + 105, 18 + 25);
  EXPECT_EQ(std::vector<unsigned>({1u}), sides);
  p->getReadout(11)->doubleClicked();
  EXPECT_EQ(std::vector<unsigned>({1u, 1u}), sides);

  EXPECT_TRUE(p->onMouseRightPress(UI::Point(60, 30), 0));
  EXPECT_EQ(1, rights);
}

// Unlike a colour change, a font change starts the readout empty: text and colour index are lost
// and must be written again.
TEST_F(IOReadoutPanels, SetReadoutFontMakesAFreshReadout) {
  IOReadoutPanel* p = panel(2);
  p->SetReadoutRect(4, UI::Rect(0, 29, 0, 9));
  p->SetReadout(4, "-20.0", 3);
  p->SetReadoutFont(4, 0);
  UI::GlyphText* r = p->getReadout(4);
  ASSERT_NE(nullptr, r);
  EXPECT_EQ("", r->getText().StdString());
  EXPECT_EQ(0u, r->getColorIndex());
  EXPECT_EQ(12u, p->getChildCount());
  // Font 0 is DejaVu Sans 12, taller than font 1.
  EXPECT_GT(r->getStrips().at(0)->getHeight(), p->getReadout(5)->getStrips().at(0)->getHeight());
  // An index the canvas has no font for gives font 0.
  p->SetReadoutFont(5, 17);
  EXPECT_EQ(r->getStrips().at(0)->getHeight(), p->getReadout(5)->getStrips().at(0)->getHeight());
}

TEST_F(IOReadoutPanels, AReadoutGlyphIsTheFontsOwnDrawingOfIt) {
  // Each glyph of a readout, drawn alone, against the font drawing the same
  // character on the same ground: the ink, cropped to its box, must match.
  IOReadoutPanel* p = panel(2);
  p->setBounds(0, 0, 20, 16);
  p->SetReadoutRect(0, UI::Rect(0, 19, 0, 15));
  // Font 1 is the one the fixture's panels are made with, so both drawings use the same glyphs.
  UI::Font* font = canvas->getFont(checked_value<unsigned int>(1u), false);
  ASSERT_NE(nullptr, font);
  const unsigned ground = 0xFF3C3C3Cu;
  // Returns the width of the ink's bounding box and its green values row by row. Cropping removes
  // any difference in placement. White ink on a grey ground has equal channels, so green alone is
  // enough to compare.
  auto ink = [ground](UI::MemoryDrawContext& dc) {
    const std::shared_ptr<UI::Native::DIBSection> b = dc.getDIBSection();
    int left = b->getWidth(), right = -1, top = b->getHeight(), bottom = -1;
    for (int y = 0; y < b->getHeight(); ++y)
      for (int x = 0; x < b->getWidth(); ++x)
        if ((b->row(y)[x] & 0xFFFFFFu) != (ground & 0xFFFFFFu)) {
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    std::vector<int> green;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) green.push_back((b->row(y)[x] >> 8) & 0xFF);
    return std::make_pair(right - left + 1, green);
  };
  // Both contexts need the same ground, because the blended edge pixels depend on what lies
  // beneath them.
  auto canvasOf = [ground](UI::MemoryDrawContext& dc) {
    dc.setSize(UI::Size(20, 16), 1.0f);
    dc.setOrigin(UI::Point(0, 0));
    dc.setClip(UI::Rect(0, 19, 0, 15));
    dc.fillRect(UI::Rect(0, 19, 0, 15), 1, ground, 255);
  };
  for (const char* c : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "+"}) {
    SCOPED_TRACE(c);
    p->SetReadout(0, c, 0);
    UI::MemoryDrawContext readout("Readout");
    canvasOf(readout);
    p->draw(readout);
    UI::MemoryDrawContext direct("Direct");
    canvasOf(direct);
    direct.drawTextAligned(font, UI::Rect(0, 19, 0, 15), UI::Point(0, 0), String(c), 0xFFFFFFFFu, 255, 0, 0);
    const std::pair<int, std::vector<int>> drawn = ink(readout), expected = ink(direct);
    // Equal widths and equal pixel counts together mean equal heights, and they keep the indexing
    // below within both lists. The two levels of slack allow for rounding in the blending.
    ASSERT_EQ(expected.first, drawn.first);
    ASSERT_EQ(expected.second.size(), drawn.second.size());
    for (size_t i = 0; i < drawn.second.size(); ++i)
      EXPECT_NEAR(expected.second[i], drawn.second[i], 2) << "ink pixel " << i;
  }
}

// A box takes the colour at its readout's colour index, drawn at alpha 32 of 255, and appears only
// where there is text: readout 2 has a rectangle and a colour but an empty string, so two fills
// remain.
TEST_F(IOReadoutPanels, BackgroundsAreTranslucentBoxesInTheTextColour) {
  IOReadoutPanel* p = panel(2, kAllGroups, true);
  p->setBounds(0, 0, 64, 16);
  p->SetReadoutRect(0, UI::Rect(1, 30, 1, 14));
  p->SetReadoutRect(1, UI::Rect(33, 62, 1, 14));
  p->SetReadoutRect(2, UI::Rect(0, 5, 0, 5));
  p->SetReadout(0, "-6.0", 2);
  p->SetReadout(1, "+1.5", 0);
  p->SetReadout(2, "", 1);
  widget_test::RecordingDrawContext dc;
  p->draw(dc);
  ASSERT_EQ(2u, dc.fills.size()) << "readouts without text get no box";
  EXPECT_EQ(UI::Rect(1, 30, 1, 14), dc.fills[0].rect);
  EXPECT_EQ(0xFFF71F20u, dc.fills[0].color);
  EXPECT_EQ(32u, dc.fills[0].alpha);
  EXPECT_EQ(1, dc.fills[0].style);
  EXPECT_EQ(0xFFFFFFFFu, dc.fills[1].color);
  EXPECT_TRUE(matchesGolden(render(p), "IOReadoutPanel_backgrounds"));
}

}  // namespace
