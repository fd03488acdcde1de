/*
 * Builds readout panels in a test window and checks which readouts exist, how they are coloured
 * and labelled, and how clicks on them turn into reset requests. The fixture's panel() makes and
 * places a panel and connects its two signals to resets and rightClicks, which the tests then
 * read. A readout is addressed by index: 0 to 23 are four groups of six channels, and 24 to 27 are
 * four single readouts, each with a group flag of its own. Colours are judged by the pixels of the
 * prepared glyph strips or of a rendered panel, not just by stored values.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/IOReadoutPanel.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/graphics/DIBits.h"
#include "ui/widgets/controls/GlyphText.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Varnel::IOReadoutPanel;

// One flag per group: flags 0 to 3 switch six readouts each, flags 4 to 7 one each, so all true
// gives 4 * 6 + 4 = 28 readouts.
const bool kAllGroups[8] = {true, true, true, true, true, true, true, true};

class VarnelReadoutPanels : public widget_test::WidgetFixture {
 protected:
  VarnelReadoutPanels() { useTestFonts(); }
  // An empty override leaves the panel its own colour table. The panel sits at (10, 20) and not at
  // the origin, so a mix-up of frame and panel coordinates shows in the mouse test.
  IOReadoutPanel* panel(const bool (&groups)[8] = kAllGroups, bool boxes = false,
                        checked_value<unsigned int> override = checked_value<unsigned int>(), int glyphSize = 1) {
    auto* p = new IOReadoutPanel(frame, root, "Readouts", glyphSize, boxes, override, groups);
    p->setBounds(10, 20, 200, 60);
    p->resetRequested.connect([this](unsigned side) { resets.push_back(side); });
    p->rightClicked.connect([this]() { ++rightClicks; });
    return p;
  }
  // The one colour of a strip's drawn pixels; 1 when they differ, 0 when none.
  static unsigned inkOf(const UI::DIBits& strip) {
    // Black ink would also give 0, the answer for an empty strip, so the expected colours must not
    // be black.
    unsigned ink = 0;
    for (int y = 0; y < strip.getHeight(); ++y)
      for (int x = 0; x < strip.getWidth(); ++x) {
        const unsigned px = strip.getPixel(x, y);
        // The top byte is alpha; pixels with none were not drawn and don't count.
        if (!(px >> 24)) continue;
        if (ink && ink != (px & 0xFFFFFFu)) return 1;
        ink = px & 0xFFFFFFu;
      }
    return ink;
  }
  // Picks the strip by the glyph text's own colour index, which shows what would really be drawn
  // and not what the panel has stored.
  static unsigned inkOfReadout(IOReadoutPanel* p, unsigned index) {
    UI::GlyphText* r = p->getReadout(index);
    return inkOf(*r->getStrips().at(r->getColorIndex()));
  }
  static int glyphHeight(IOReadoutPanel* p, unsigned index) { return p->getReadout(index)->getStrips().at(0)->getHeight(); }
  // Sides in the order their reset was requested. Tests clear it before each check, since it
  // collects over all panels of a test.
  std::vector<unsigned> resets;
  int rightClicks = 0;
};

TEST_F(VarnelReadoutPanels, GroupFlagsDecideWhichReadoutsExist) {
  const bool groups[8] = {true, false, true, false, true, true, true, false};
  IOReadoutPanel* p = panel(groups);
  std::vector<unsigned> present;
  // Runs past the last index, 27, so 28 and 29 must give null as well.
  for (unsigned i = 0; i < 30; ++i) {
    UI::GlyphText* r = p->getReadout(i);
    if (!r) continue;
    present.push_back(i);
    EXPECT_EQ("I/O Readout " + std::to_string(i), r->getName().StdString());
    EXPECT_EQ(p, r->getParent());
    EXPECT_TRUE(r->clickable);
    EXPECT_EQ("", r->getText().StdString());
  }
  // Flags 0 and 2 give 0 to 5 and 12 to 17, flags 4 to 6 give 24 to 26; the flags that are off
  // leave gaps, and later indices don't move up.
  const std::vector<unsigned> expected = {0, 1, 2, 3, 4, 5, 12, 13, 14, 15, 16, 17, 24, 25, 26};
  EXPECT_EQ(expected, present);
  EXPECT_EQ(expected.size(), p->getChildCount());

  // Missing readouts ignore every operation.
  p->setReadout(7, "-3.0", 1);
  // Index 7 belongs to the switched-off group 1, while 28 below lies past the end; neither may
  // create a child.
  p->placeReadout(7, UI::Rect(0, 9, 0, 9));
  p->recreateReadout(7, 0);
  p->recreateReadout(28, 0);
  EXPECT_EQ(nullptr, p->getReadout(7));
  EXPECT_EQ(0u, p->readoutColorIndex(7));
  EXPECT_EQ(expected.size(), p->getChildCount());
}

TEST_F(VarnelReadoutPanels, ClicksRequestTheResetOfTheirSide) {
  IOReadoutPanel* p = panel();
  // Up to 23 the side is the group number modulo 2: 11 / 6 = 1 gives side 1, 12 / 6 = 2 gives side
  // 0. From 24 on it is the index modulo 2.
  const struct {
    unsigned index;
    unsigned side;
  } cases[] = {{0, 0}, {5, 0}, {6, 1}, {11, 1}, {12, 0}, {17, 0}, {18, 1}, {23, 1}, {24, 0}, {25, 1}, {26, 0}, {27, 1}};
  for (const auto& c : cases) {
    resets.clear();
    p->onReadoutClicked(c.index);
    EXPECT_EQ(std::vector<unsigned>{c.side}, resets) << c.index;
  }
  resets.clear();
  p->onReadoutClicked(28);
  EXPECT_TRUE(resets.empty());

  // A press through the frame reaches the readout's own click; a double
  // click resets too.
  p->placeReadout(25, UI::Rect(40, 79, 10, 19));
  EXPECT_EQ(40, p->getReadout(25)->getRect().left);
  EXPECT_EQ(40, p->getReadout(25)->getWidth());
  EXPECT_EQ(10, p->getReadout(25)->getRect().top);  // the glyph text keeps its own height
  resets.clear();
  // Minus the panel's origin this is (50, 15), inside readout 25's rectangle of 40 to 79 by 10 to
  // 19.
  mouse(UI::MouseLeftDown, 10 + 50, 20 + 15, UI::EventFlagButton);
  mouse(UI::MouseLeftUp, 10 + 50, 20 + 15);
  p->getReadout(25)->doubleClicked();
  EXPECT_EQ((std::vector<unsigned>{1, 1}), resets);

  // The panel's own press: the first readout whose inclusive rectangle holds
  // the point, else unhandled.
  p->placeReadout(26, UI::Rect(100, 119, 0, 9));
  resets.clear();
  // (119, 9) is the last pixel inside readout 26 and (120, 9) the first one outside. These calls
  // take panel coordinates, without the frame's offset.
  EXPECT_TRUE(p->onMouseLeftPress(UI::Point(119, 9), 0));
  EXPECT_FALSE(p->onMouseLeftPress(UI::Point(120, 9), 0));
  EXPECT_EQ(std::vector<unsigned>{0}, resets);
  EXPECT_TRUE(p->onMouseRightPress(UI::Point(0, 0), 0));
  EXPECT_EQ(1, rightClicks);
}

TEST_F(VarnelReadoutPanels, ColourTableAndOverride) {
  IOReadoutPanel* plain = panel();
  IOReadoutPanel* tinted = panel(kAllGroups, true, checked_value<unsigned int>(0xFF10E020u));
  // The override replaces entry 0 and leaves the other colours alone; 4 and 9 both give the red
  // fallback.
  const struct {
    unsigned colorIndex;
    unsigned int plainColor;
    unsigned int tintedColor;
  } cases[] = {{0, 0xFF4A90C2u, 0xFF10E020u}, {1, 0xFFFFFF00u, 0xFFFFFF00u}, {2, 0xFFFF0000u, 0xFFFF0000u},
               {3, 0xFFC8C8C8u, 0xFFC8C8C8u}, {4, 0xFFFF0000u, 0xFFFF0000u}, {9, 0xFFFF0000u, 0xFFFF0000u}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.plainColor, plain->readoutColor(c.colorIndex)) << c.colorIndex;
    EXPECT_EQ(c.tintedColor, tinted->readoutColor(c.colorIndex)) << c.colorIndex;
  }
  // An index past the table keeps its value and draws red.
  tinted->setReadout(3, "-1.0", 9);
  EXPECT_EQ(9u, tinted->readoutColorIndex(3));
  EXPECT_EQ(0xFF0000u, inkOfReadout(tinted, 3));
  tinted->setReadout(4, "-2.0", 0);
  EXPECT_EQ(0x10E020u, inkOfReadout(tinted, 4));
  plain->setReadout(4, "-2.0", 0);
  EXPECT_EQ(0x4A90C2u, inkOfReadout(plain, 4));
  plain->setReadout(4, "-2.0", 3);
  EXPECT_EQ(0xC8C8C8u, inkOfReadout(plain, 4));
}

TEST_F(VarnelReadoutPanels, BackgroundBoxesSitBehindNonEmptyReadoutsInTheirColour) {
  for (bool boxes : {false, true}) {
    IOReadoutPanel* p = panel(kAllGroups, boxes, checked_value<unsigned int>(0xFF00FF00u));
    p->setBounds(0, 0, 60, 20);
    p->placeReadout(0, UI::Rect(0, 19, 0, 9));
    p->placeReadout(1, UI::Rect(30, 49, 0, 9));
    p->placeReadout(2, UI::Rect(0, 19, 10, 19));
    // Index 0 takes the green override, and index 2 below stays red.
    p->setReadout(0, " ", 0);  // a blank glyph: only the box shows
    p->setReadout(1, " ", 2);
    // (5, 5) and (35, 5) fall inside readouts 0 and 1, (5, 15) inside the empty readout 2, and
    // (25, 5) in the gap between the first two. A full channel of 255 at alpha 32 becomes 32, or
    // 0x20. Setting the alpha bits on each pixel leaves just the colour to compare.
    const golden::Pixels px = render(p, 0xFF000000u);
    // Green and red at alpha 32 over black; the empty readout 2 has no box.
    EXPECT_EQ(boxes ? 0xFF002000u : 0xFF000000u, px.at(5, 5) | 0xFF000000u) << boxes;
    EXPECT_EQ(boxes ? 0xFF200000u : 0xFF000000u, px.at(35, 5) | 0xFF000000u) << boxes;
    EXPECT_EQ(0xFF000000u, px.at(5, 15) | 0xFF000000u) << boxes;
    EXPECT_EQ(0xFF000000u, px.at(25, 5) | 0xFF000000u) << boxes;
    delete p;
  }
}

TEST_F(VarnelReadoutPanels, ToolTipsFollowTheDisplayMode) {
  IOReadoutPanel* p = panel();
  // The order is input loudness, output loudness, input range, output range. An empty value keeps
  // the built-in text, as the input rows below show.
  p->setLoudnessToolTipTexts(checked_value<String>(), checked_value<String>(String("Out")), checked_value<String>(),
                             checked_value<String>(String("Out range")));
  // Channel numbers are the index modulo 6 plus 1, so 17 is channel 6. All rows run on one panel,
  // so the order matters: the last row finds readout 24 empty after an earlier mode gave it a tip.
  const struct {
    bool loudness, integrated;
    unsigned index;
    const char* tip;
  } cases[] = {
      {false, false, 3, "Peak input: ch 4"},  {false, false, 6, "Peak output: ch 1"},
      {false, false, 17, "RMS input: ch 6"},  {false, false, 18, "RMS output: ch 1"},
      {false, false, 24, ""},                 {false, false, 25, ""},
      {false, false, 26, ""},                 {false, false, 27, ""},
      {true, false, 3, ""},                   {true, false, 24, "Input loudness [LUFS]"},
      {true, false, 25, "Out"},               {true, false, 26, ""},
      {false, true, 26, "Input loudness range [LU]"}, {false, true, 27, "Out range"},
      {false, true, 24, ""},
  };
  for (const auto& c : cases) {
    p->applyToolTips(c.loudness, c.integrated);
    EXPECT_EQ(c.tip, p->getReadout(c.index)->getToolTipText().StdString())
        << c.loudness << c.integrated << " " << c.index;
  }
}

TEST_F(VarnelReadoutPanels, RecreatedReadoutTakesTheNewGlyphSizeAndStillClicks) {
  IOReadoutPanel* p = panel(kAllGroups, false, checked_value<unsigned int>(), 0);
  p->setReadout(24, "-23.0", 1);
  const int normal = glyphHeight(p, 24);
  p->recreateReadout(24, 1);
  // Font 1 is the smaller one here. The new readout starts without text and with colour index 0,
  // so a caller has to set its value again.
  EXPECT_LT(glyphHeight(p, 24), normal);
  EXPECT_EQ("", p->getReadout(24)->getText().StdString());
  EXPECT_EQ(0u, p->readoutColorIndex(24));
  // Still 28 children, so the old readout is gone and not left behind the new one.
  EXPECT_EQ(28u, p->getChildCount());
  // A glyph size past the canvas's fonts falls back to font 0.
  p->recreateReadout(24, 7);
  EXPECT_EQ(normal, glyphHeight(p, 24));
  resets.clear();
  p->getReadout(24)->clicked();
  // The replacement must be connected to the reset request again; readout 24 belongs to side 0.
  EXPECT_EQ(std::vector<unsigned>{0}, resets);
}

}  // namespace
