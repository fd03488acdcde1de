/*
 * Tests the level area against a real level element and a real set of global parameters, all on a
 * test host. Parameters are changed and buttons clicked through the frame, and the effect is read
 * back from the element's flags, the area's children and the rendered pixels. The fixture makes
 * one area per test and logs its reset signal in events, together with whether the element had the
 * reset pending at that moment. The layout tests take the meter's program readout area as their
 * reference and derive the expected place of the other children from it.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/LevelArea.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/LevelMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/MultiLevelMeter.h"
#include "controller/Param.h"
#include "tests/support/TestElementHost.h"
#include "ui/core/Canvas.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/VarnelPalette.h"
#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/saffron/SaffronScrubText.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using Ormelin::DSP::Meter::Level::Level;
using UI::Rect;
using UI::Varnel::LevelArea;

std::string str(const String& s) { return s.StdString(); }

class VarnelLevelArea : public widget_test::WidgetFixture {
 protected:
  VarnelLevelArea() {
    useTestFonts();
    // Runs before the area is made below; the layout tests later insist that its pictures have a
    // real size.
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    area = new LevelArea(frame, root, String("Hud Level"), &global, &level);
    area->setBounds(0, 0, 400, 300);
    // The handler asks the element while the signal is going out, so the logged text proves the
    // order: plain "reset" would mean that the signal came before the mark. An area made later by
    // a test doesn't have this handler.
    area->reset.connect([this]() { events.push_back(level.IsResetPending(0) ? "reset, pending" : "reset"); });
  }
  // The destructor body runs before the members are destroyed, so the area goes while global and
  // level are still there.
  ~VarnelLevelArea() override { delete area; }

  Controller::BoolParam* globalBool(const char* n) { return global.GetControllerSet()->getBoolController(String(n)); }
  Controller::FloatParam* levelFloat(const char* n) { return level.GetControllerSet()->getFloatController(String(n)); }
  // The area needs its bounds before this is used, as the click goes to the button's centre as
  // laid out.
  void click(UI::Window* w) {
    const UI::Point p = w->getAbsolutePosition() + UI::Point(w->getWidth() / 2, w->getHeight() / 2);
    frame->handleMouseEvent(UI::MouseLeftDown, p, UI::EventFlagButton, 0);
    frame->handleMouseEvent(UI::MouseLeftUp, p, UI::EventFlagButton, 0);
  }

  // The order of these members matters: global and level are built with the host's address, and
  // the area gets the addresses of both.
  TestSupport::TestElementHost host{String("Level area test"), 1024};
  DSP::Varnel::Varnel global{&host, DSP::kChannelConfigStereo, 48000.0f};
  Level level{&host,  DSP::kChannelConfigStereo,   String("Input/Output Level"), 2,
              false,  48000.0f,                    -24.0f,
              6,      false,                       checked_value<bool>(true),
              checked_value<bool>(true), checked_value<bool>(true), checked_value<bool>(true)};
  LevelArea* area = nullptr;
  std::vector<std::string> events;
};

// The parameter is the source of truth; the element's flag and the button's tool tip follow it.
TEST_F(VarnelLevelArea, PauseAndManualResetFollowTheirParametersWithoutAClick) {
  Controller::BoolParam* pause = globalBool("Level Pause");
  Controller::BoolParam* manual = globalBool("Level Manual Reset Only");
  EXPECT_FALSE(level.IsPaused());
  EXPECT_EQ(str(area->getPauseButton()->getToolTipText()), "Pauses level measurement");
  pause->set(true);
  EXPECT_TRUE(level.IsPaused());
  EXPECT_EQ(str(area->getPauseButton()->getToolTipText()), "Continues level measurement");
  manual->set(true);
  EXPECT_TRUE(level.IsManualResetOnly());
  pause->set(false);
  manual->set(false);
  EXPECT_FALSE(level.IsPaused());
  EXPECT_FALSE(level.IsManualResetOnly());
  EXPECT_EQ(str(area->getPauseButton()->getToolTipText()), "Pauses level measurement");

  // A state set before the area opens reaches the element at construction.
  pause->set(true);
  manual->set(true);
  delete area;
  // Clears the element's flags behind the parameters' back, with no area there to follow. Both
  // parameters still say true, so the flags can come back only if the new area applies them when
  // it is made.
  level.SetPaused(false);
  level.SetManualResetOnly(false);
  area = new LevelArea(frame, root, String("Hud Level"), &global, &level);
  EXPECT_TRUE(level.IsPaused());
  EXPECT_TRUE(level.IsManualResetOnly());
  // The pause button writes the parameter, and so the flag.
  area->setBounds(0, 0, 400, 300);
  // Pause is on at this point, so one click has to turn it off.
  click(area->getPauseButton());
  EXPECT_FALSE(pause->get());
  EXPECT_FALSE(level.IsPaused());
}

TEST_F(VarnelLevelArea, ResetMarksTheStreamBeforeTheSignalsAndLeavesTheResetToProcessing) {
  // While the host processes, the reset waits for its next block.
  host.forceProcessing = true;
  UI::Varnel::MultiLevelMeter* meter = area->getMeter();
  // Lights a clip lamp on each of the four meters, so the reset has something to clear; if the
  // meters were reset after the signal, the handler below would count 4.
  for (unsigned k = 0; k < 4; ++k) meter->levelMeter(k)->setBarState(0, 10, 10, 10, -1, -1, true, 1);
  // Connected after the fixture's handler, so its entry is expected second in events.
  area->reset.connect([&]() {
    unsigned lit = 0;
    for (unsigned k = 0; k < 4; ++k) lit += meter->levelMeter(k)->getBar(0).clip;
    events.push_back("clip lamps lit: " + std::to_string(lit));
  });
  EXPECT_FALSE(level.IsResetPending(0));
  click(area->getResetButton());
  // The four level meters were reset before the signal went out.
  EXPECT_EQ(events, std::vector<std::string>({"reset, pending", "clip lamps lit: 0"}));
  // No block has been processed since the click, so the mark is still waiting. Stream 1 must stay
  // untouched, as the button concerns stream 0 here.
  EXPECT_TRUE(level.IsResetPending(0));
  EXPECT_FALSE(level.IsResetPending(1));
}

TEST_F(VarnelLevelArea, ChildrenComeInOrderWithTheirTipsAndLayoutCodes) {
  const std::string L =
      "Set the integrated loudness value that your audio needs to adhere to (in LUFS). This affects the display of "
      "readouts and meters when using relative scales.";
  const std::string P = "Adjustable clip indication threshold value, in dB";
  // The order is that of the child list. Each target's scrub, text and arrow share one tip, so
  // hovering any of them explains the same value.
  const struct {
    const char* name;
    std::string tip;
  } rows[] = {
      // The two plates were sent behind everything as they came.
      {"Button Background Bitmap", ""},
      {"Target Area Background Bitmap", ""},
      {"Input MultiLevel Meter", ""},
      {"Pause Button", "Pauses level measurement"},
      {"Follow Transport Button",
       "When enabled, holds loudness values when playback is stopped and resumes calculation when playback resumes"},
      {"Reset Button", "Clears levels and restarts the measurement"},
      {"Targets Caption Text", ""},
      {"Peak Target Units Text", ""},
      {"Loudness Target Units Text", ""},
      {"Loudness Target Scrub", L},
      {"Loudness Target Text", L},
      {"Right Arrow Bitmap", L},
      {"Peak Target Scrub", P},
      {"Peak Target Text", P},
      {"Left Arrow Bitmap", P},
  };
  // The scrub fields add their own labels beside them.
  std::vector<UI::Window*> made;
  // Leaves the labels out by name, so the rows list just the area's own children.
  for (UI::Window* w : area->getChildren())
    if (str(w->getName()).find("Auto Label") == std::string::npos) made.push_back(w);
  // Has to stop the test on a mismatch, because the loop indexes made by row number.
  ASSERT_EQ(made.size(), sizeof rows / sizeof rows[0]);
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    UI::Window* w = made[i];
    EXPECT_EQ(str(w->getName()), rows[i].name) << i;
    EXPECT_EQ(str(w->getToolTipText()), rows[i].tip) << rows[i].name;
    // Row 2, the meter, is the one child with a different layout code.
    EXPECT_EQ(w->getDynamicLayout(), i == 2 ? UI::Window::LayoutCodeMade : UI::Window::LayoutCodeMadeNoGeometry)
        << rows[i].name;
  }
  for (unsigned i = 0; i < 4; ++i) EXPECT_GT(area->getBitmap(i)->getWidth(), 1) << i;
}

TEST_F(VarnelLevelArea, TargetChangesRefreshTheMeter) {
  // Compared with a starting count, as making and sizing the area may already have refreshed the
  // meter. One change must then cause exactly one refresh.
  const unsigned before = area->getMeterRefreshCount();
  levelFloat("Loudness Target")->set(-16.0f);
  EXPECT_EQ(area->getMeterRefreshCount(), before + 1);
  levelFloat("Peak Target")->set(-1.0f);
  EXPECT_EQ(area->getMeterRefreshCount(), before + 2);
  // The scrub fields work on the element's own parameters and not on copies, so a drag and a set()
  // from elsewhere meet in the same place.
  EXPECT_EQ(area->getLoudnessTargetScrub()->getParam(), levelFloat("Loudness Target"));
  EXPECT_EQ(area->getPeakTargetScrub()->getParam(), levelFloat("Peak Target"));
}

TEST_F(VarnelLevelArea, PaletteChangesKeepTheFixedColours) {
  // The palette is swapped after the area is built, so colours set at construction have to survive
  // the change.
  canvas->setPalette(new UI::VarnelPalette());
  for (UI::Window* w : {static_cast<UI::Window*>(area->getLoudnessTargetScrub()),
                        static_cast<UI::Window*>(area->getPeakTargetScrub())})
    EXPECT_EQ(w->getColor(), 0xFFFFFFFFu) << str(w->getName());
  for (unsigned i = 0; i < 5; ++i) {
    UI::Text* t = area->getText(i);
    EXPECT_EQ(t->getColor(), LevelArea::kCaptionColor) << i;
    EXPECT_EQ(t->getOwnAlpha(), LevelArea::kCaptionAlpha) << i;
  }
}

TEST_F(VarnelLevelArea, TargetsAndButtonsSitUnderTheProgramReadouts) {
  // 60 is far narrower than the normal width; the same relations must hold there, even where
  // children come to overlap.
  for (int width : {400, 60}) {
    SCOPED_TRACE(width);
    area->setBounds(0, 0, width, 300);
    const int H = 300;
    const Rect pr = area->getMeter()->programReadoutArea();
    // Rectangles include their right and bottom edges, hence the + 1 for the width: edges 100 and
    // 199 give a width of 100 and a centre of 150.
    const int x1 = pr.left, x2 = pr.right, c = x1 + (x2 - x1 + 1) / 2;
    EXPECT_EQ(area->getMeter()->getRect(), Rect(0, width - 1, 0, H - 1));
    auto rect = [](UI::Window* w) { return w->getRect(); };
    UI::Text* caption = area->getText(0);
    EXPECT_EQ(rect(caption).left, c - caption->getWidth() / 2);
    EXPECT_EQ(rect(caption).top, H - 80);
    // The caption's bottom edge is the base line for the arrows, texts and scrubs, so a different
    // caption font moves them all together.
    const int m = rect(caption).bottom;
    UI::Bitmap* box = area->getBitmap(2);
    EXPECT_EQ(rect(box).left, c - box->getWidth() / 2);
    EXPECT_EQ(rect(box).top, H - 80);
    UI::Bitmap* left = area->getBitmap(0);
    UI::Bitmap* right = area->getBitmap(1);
    // The arrow's size goes into the sums below, and these would mean little for a bitmap without
    // its picture.
    ASSERT_GT(left->getWidth(), 1);
    EXPECT_EQ(rect(left).left, x1 + 2);
    EXPECT_EQ(rect(left).top, m + 25);
    EXPECT_EQ(rect(area->getText(2)).left, rect(left).right + 8);
    EXPECT_EQ(rect(area->getText(2)).top, m + 22);
    EXPECT_EQ(rect(area->getPeakTargetScrub()).left, x1 + 9);
    EXPECT_EQ(rect(area->getText(3)).left, rect(area->getPeakTargetScrub()).right + 4);
    // The right arrow is placed by the left arrow's width.
    EXPECT_EQ(rect(right).left, x2 - 2 - (rect(left).right - rect(left).left));
    EXPECT_EQ(rect(area->getText(1)).right, rect(right).left - 8);
    EXPECT_EQ(rect(area->getText(4)).right, x2 - 6 - 1);
    // The loudness side is built from the right edge inwards: units text first, then the scrub
    // that ends 4 before it. The peak side above runs from the left edge outwards.
    EXPECT_EQ(rect(area->getLoudnessTargetScrub()).right, rect(area->getText(4)).left - 4);
    EXPECT_EQ(rect(area->getLoudnessTargetScrub()).top, m + 5);

    UI::Window* reset = area->getResetButton();
    UI::Window* pause = area->getPauseButton();
    UI::Window* follow = area->getFollowTransportButton();
    ASSERT_GT(reset->getWidth(), 1);
    EXPECT_EQ(rect(reset).left, c - reset->getWidth() / 2);
    // With H at 300 the last button row is 294, which leaves five rows free below it.
    EXPECT_EQ(rect(reset).bottom, H - 6);
    // Pause, reset and follow touch without a gap. Reset is centred and the other two hang on its
    // edges, so a change to its width shifts both.
    EXPECT_EQ(rect(pause).right + 1, rect(reset).left);
    EXPECT_EQ(rect(follow).left, rect(reset).right + 1);
    EXPECT_EQ(rect(pause).top, rect(reset).top);
    EXPECT_EQ(rect(follow).top, rect(reset).top);
    // The plate is placed from the pause button, so it moves along with the row.
    EXPECT_EQ(rect(area->getBitmap(3)).left, rect(pause).left - 5);
    EXPECT_EQ(rect(area->getBitmap(3)).top, rect(pause).top - 2);
  }
  // The two plates lie behind everything else.
  EXPECT_EQ(area->getChildren()[0], area->getBitmap(3));
  EXPECT_EQ(area->getChildren()[1], area->getBitmap(2));
}

TEST_F(VarnelLevelArea, TargetsBoxIsARoundedPlateUnderTheReadouts) {
  const Rect pr = area->getMeter()->programReadoutArea();
  // Without the box picture over it: plate colour, rounded off at the corners.
  area->getBitmap(2)->hide();
  // The area fills the picture from (0, 0), so its coordinates are pixel positions. The opaque
  // black ground makes any partly covered pixel differ from both black and the plate colour.
  const golden::Pixels px = render(area, 0xFF000000u);
  EXPECT_EQ(px.at(pr.left, 300 - 60), LevelArea::kBoxColor);
  EXPECT_EQ(px.at(pr.right, 300 - 60), LevelArea::kBoxColor);
  // Two rows in from the top and, on the next line, from the bottom, the sides already have the
  // full colour, so the rounding stays within the outermost rows.
  EXPECT_EQ(px.at(pr.left, 300 - 78), LevelArea::kBoxColor);
  EXPECT_EQ(px.at(pr.right, 300 - 38), LevelArea::kBoxColor);
  // The plate spans rows 220 to 264. Its corner pixels must be a blend: neither full plate colour,
  // as a square corner would give, nor bare ground.
  for (const auto& corner : {std::make_pair(pr.left, 300 - 80), std::make_pair(pr.right, 300 - 36)}) {
    EXPECT_NE(px.at(corner.first, corner.second), LevelArea::kBoxColor);
    EXPECT_NE(px.at(corner.first, corner.second), 0xFF000000u);
  }
  // One pixel beyond each of the four sides must be untouched, which pins the plate's exact size.
  EXPECT_EQ(px.at(pr.left - 1, 300 - 60), 0xFF000000u);
  EXPECT_EQ(px.at(pr.right + 1, 300 - 60), 0xFF000000u);
  EXPECT_EQ(px.at(pr.left, 300 - 81), 0xFF000000u);
  EXPECT_EQ(px.at(pr.right, 300 - 35), 0xFF000000u);
}

}  // namespace
