/*
 * Drives a whole I/O panel through its properties, buttons, bound parameters and mouse input, and
 * checks what its children, the preference store and the owner's callbacks then hold. Most tests
 * call make() from the shared fixture, change one input and read the result back from the panel.
 * Zoom, scale type, meter source and display type are shared between the panel and its meters, so
 * many checks ask whether both sides still agree. Later tests record or read back drawn pixels,
 * and the last counts heap allocations while levels are delivered.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/FakeMeterDelegates.h"
#include "tests/support/HeapCounter.h"
#include "ui/core/LayoutFile.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/views/meters/IOPanelGlyphText.h"
#include "ui/views/meters/IOReadoutPanel.h"
#include "ui/views/meters/tests/IOPanelTestSupport.h"
#include "ui/widgets/Box.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/controls/PixmapButton.h"

namespace {

using UI::IOPanel;
using UI::Rect;
// Holds the command number, two indices and a flag. Numbers 0 to 2 come from the input meter and 3
// to 5 from the output meter, in the order channel reset, reset all, clip reset.
typedef std::tuple<unsigned int, unsigned int, unsigned int, bool> Command;

class IOPanels : public io_panel_test::PanelFixture {};

// A window without the property gives an empty string, so a missing tooltip shows up as a failed
// comparison.
std::string toolTip(UI::Window* w) { return w->getProperty<String>(String("ToolTip")).value_or(String("")).StdString(); }

TEST_F(IOPanels, BuildsItsChildrenWhereTheLayoutExpectsThem) {
  make();
  EXPECT_EQ(panel->getName().StdString(), "I/O Panel");
  EXPECT_EQ(panel->getSize(), UI::Size(119, 300));
  EXPECT_EQ(panel->getDynamicLayout(), UI::Window::LayoutFactoryMade);
  const char* sliders[4][2] = {{"Left Input Gain Slider", "Input Gain L"},
                               {"Right Input Gain Slider", "Input Gain R"},
                               {"Left Output Gain Slider", "Output Gain L"},
                               {"Right Output Gain Slider", "Output Gain R"}};
  // Left edges in panel coordinates. The first is negative and the last slider ends at 128, so the
  // sliders reach past both sides of the 119 wide panel.
  const int x[4] = {-7, 37, 71, 115};
  for (unsigned int i = 0; i < 4; ++i) {
    UI::IOSlider* s = panel->getSlider(static_cast<IOPanel::SliderId>(i));
    EXPECT_EQ(s->getName().StdString(), sliders[i][0]);
    EXPECT_EQ(toolTip(s), sliders[i][1]);
    EXPECT_EQ(s->getRect(), Rect(x[i], x[i] + 13, 26, 309)) << "widened by the thumb image";
    EXPECT_FALSE(s->takesFocusOnPress);
    EXPECT_EQ(panel->getGainReadout(static_cast<IOPanel::SliderId>(i))->getName().StdString(),
              "Gain Readout " + std::to_string(i));
    EXPECT_EQ(panel->getClipRegion(i)->getName().StdString(),
              "Signal " + std::to_string(i) + " Clip Region Click Area");
  }
  EXPECT_EQ(panel->getReadoutPanel()->getRect(), Rect(3, 136, 18, 49));
  EXPECT_EQ(panel->getReadoutPanel()->getChannelCount(), 6);
  EXPECT_EQ(panel->getInputMeter()->getRect(), Rect(18, 42, 54, 327));
  EXPECT_EQ(panel->getOutputMeter()->getRect(), Rect(97, 121, 54, 327));
  // The click area is wider than the meter it covers: the input meter spans 18 to 42 and starts at
  // row 54, and three pixels more on the left, right and top give 15, 45 and 51.
  EXPECT_EQ(panel->getClipRegion(0)->getRect(), Rect(15, 45, 51, 60));
  EXPECT_EQ(panel->getClipRegion(3)->getRect(), Rect(94, 124, 51, 60));
  const char* labels[4] = {"L", "R", "L", "R"};
  for (unsigned int i = 0; i < 4; ++i) EXPECT_EQ(panel->getChannelLabel(i)->getText().StdString(), labels[i]);
  EXPECT_EQ(panel->getPeakLabel()->getOwnAlpha(), 145);
  // The property is a full unsigned int but alpha is one byte, so 0x1234 must end as 0x34 and not
  // be held at 255.
  panel->setProperty<unsigned int>(String("Peak/RMS/LUFS Text Alpha"), 0x1234u);
  EXPECT_EQ(panel->getRMSLabel()->getOwnAlpha(), 0x34) << "the low byte";

  UI::Window* buttons = panel->getButtonsWindow();
  // Since these windows are not children of the panel, moving or hiding the panel's own children
  // does not reach them.
  EXPECT_EQ(buttons->getParent(), root) << "the buttons belong to the panel's parent";
  EXPECT_EQ(buttons->getName().StdString(), "I/O Buttons Window");
  EXPECT_EQ(panel->getZoomInButton()->getParent(), buttons);
  EXPECT_EQ(panel->getLockButton(true)->getParent(), buttons);
  EXPECT_EQ(panel->getZoomInButton()->getSize(), UI::Size(16, 14)) << "a quarter row of one sprite column";
  EXPECT_EQ(panel->getLockButton(false)->getSize(), UI::Size(14, 14));
  EXPECT_EQ(toolTip(panel->getZoomOutButton()), "Decreases the resolution of the Input/Output Meters");
  EXPECT_EQ(toolTip(panel->getLockButton(true)), "Allows for independent adjustment of Left and Right Output Gain");
  EXPECT_FALSE(panel->getZoomInButton()->takeFocusOnClick);
  EXPECT_TRUE(panel->getZoomInButton()->emitMouseDownUp);
  EXPECT_EQ(panel->getMidSideButton()->getParent(), root);
  // The button exists from the start, but stays hidden and silent until the property switches it
  // on.
  EXPECT_FALSE(panel->getMidSideButton()->isVisible()) << "without its pictures until \"Show MidSide Button\"";
  EXPECT_FALSE(panel->getMidSideButton()->emitMouseDownUp);
  ASSERT_TRUE(panel->getScanlinesImage());
  EXPECT_EQ(panel->getScanlinesImage()->getSize(), UI::Size(11, 267));
}

TEST_F(IOPanels, TheButtonSpritesCutIntoFourRows) {
  make();
  // Zoom In takes the right column, rows on, on pressed, off, off pressed = 0, 3, 2, 1.
  const std::shared_ptr<UI::DIBits> sprite = UI::loadEmbeddedImage(String("UI/png/Hardware_Zoom_Buttons.png"));
  ASSERT_TRUE(sprite);
  ASSERT_EQ(sprite->getSize(), UI::Size(32, 56));
  UI::OnOffButton* in = panel->getZoomInButton();
  // Pressing without releasing leaves the on state alone, so the face drawn is off pressed.
  in->setPressed(true);
  const golden::Pixels pressedOff = widget_test::renderAlone(in, 0u);
  EXPECT_FALSE(in->isOn());
  // The off-pressed face is row 1 of the right column: its centre pixel.
  EXPECT_EQ(pressedOff.at(8, 7), sprite->getPixel(16 + 8, 14 + 7));
}

TEST_F(IOPanels, ZoomStepsStoreTheLevelAndTellTheOwner) {
  make();
  EXPECT_EQ(panel->getInputMeter()->getRangeIndex(), 1u) << "the default level";
  EXPECT_TRUE(panel->getZoomInButton()->isEnabled());
  struct Step {
    bool in;
    unsigned int level;
    bool inEnabled, outEnabled;
  };
  // Starting from level 1, the steps push once past each end of the range 0 to 2. At an end the
  // level stays and the button for that direction is disabled.
  const Step steps[] = {{true, 2, false, true}, {true, 2, false, true}, {false, 1, true, true},
                        {false, 0, true, false}, {false, 0, true, false}};
  // Starts at zero and is compared with the owner's count, so building the panel must not have
  // reported a zoom change.
  int changes = 0;
  for (const Step& s : steps) {
    panel->zoom(s.in);
    ++changes;
    EXPECT_EQ(panel->getInputMeter()->getRangeIndex(), s.level);
    EXPECT_EQ(panel->getOutputMeter()->getRangeIndex(), s.level);
    EXPECT_EQ(preferences.ints["IOLevelMeter.ZoomScale"], int(s.level)) << "stored at every step";
    EXPECT_EQ(zoomChanges, changes) << "also when the level stays";
    EXPECT_EQ(panel->getZoomInButton()->isEnabled(), s.inEnabled);
    EXPECT_EQ(panel->getZoomOutButton()->isEnabled(), s.outEnabled);
  }
  // The steps ended at level 0, so one click must arrive at 1.
  panel->getZoomInButton()->click();
  EXPECT_EQ(panel->getInputMeter()->getRangeIndex(), 1u) << "the button zooms in";
  // Steps against an end are not counted as clamps; that count is for stored levels out of range.
  EXPECT_EQ(panel->getZoomScaleClampCount(), 0u);
}

TEST_F(IOPanels, AStoredZoomLevelOutsideTheTablesIsHeldInRange) {
  struct Case {
    int stored;
    unsigned int level;
  };
  for (const Case& c : {Case{-1, 0}, Case{7, 2}, Case{2, 2}}) {
    // The level is taken from the preferences while the panel is set up, so a new panel is needed
    // for every stored value.
    delete panel;
    panel = nullptr;
    preferences.ints["IOLevelMeter.ZoomScale"] = c.stored;
    make();
    EXPECT_EQ(panel->getInputMeter()->getRangeIndex(), c.level) << c.stored;
    EXPECT_EQ(panel->getOutputMeter()->getRangeIndex(), c.level) << c.stored;
    // The panel itself limits the level before handing it on: 7 becomes 2 and -1 becomes 0, each
    // counted once by the panel and not at all by the meters.
    EXPECT_EQ(panel->getInputMeter()->getRangeIndexClampCount(), 0u) << "nothing out of range reaches the meters";
    EXPECT_EQ(panel->getZoomScaleClampCount(), c.stored == 2 ? 0u : 1u) << c.stored;
    EXPECT_EQ(panel->getZoomOutButton()->isEnabled(), c.level != 0);
  }
}

TEST_F(IOPanels, ALayoutLoadKeepsTheStoredZoomOverTheMetersOwnReset) {
  // The loader reports a window loaded after its subtree, so the meters bring
  // back their level 1 before the panel sets the stored one.
  preferences.ints["IOLevelMeter.ZoomScale"] = 0;
  Options o;
  // Nothing is bound in advance, so the bindings, and the reset of the meters that comes with
  // loading, come from the layout written below.
  o.bindGains = o.bindMeters = o.layoutLoaded = false;
  make(o);
  std::string body;
  for (const io_panel_test::PanelBinding& b : io_panel_test::kPanelBindings)
    body += std::string("<Property Name=\"") + b.property + "\" Type=\"KeyPath\" Value=\"" + b.key + "\"/>";
  body += "<Property Name=\"Scale Mark Font\" Type=\"IO Panel Font\" Value=\"Smaller\"/>";
  for (const char* meter : {"Input IOLevelMeter", "Output IOLevelMeter"}) {
    body += std::string("<Child Name=\"") + meter + "\">";
    // The meters' bindings sit inside their own Child elements and use keys under "Meter.", while
    // the panel's bindings are written on the panel.
    for (const io_meter_test::Binding& b : io_meter_test::kBindings)
      body += std::string("<Property Name=\"") + b.property + "\" Type=\"KeyPath\" Value=\"Meter." + b.key + "\"/>";
    body += "</Child>";
  }
  const std::string path = ::testing::TempDir() + "io-panel.layout";
  // The stream is a temporary that closes at the end of this statement, so the text is fully on
  // disk before the loader opens it.
  std::ofstream(path) << "<?xml version=\"1.0\" standalone=\"yes\" ?>\n<TsCanvasLayout-1><Child Name=\"I/O Panel\">"
                      << body << "</Child></TsCanvasLayout-1>\n";
  gains.inputLeft.set(0.0f);
  // The right output readout is expected to show this locked gain, so the lock counts as on here.
  // Both gains are set before the load, which leaves the load to bring them to the readouts.
  gains.outputLocked.set(-2.5f);
  ASSERT_TRUE(UI::LayoutFile::loadLayoutFileAndNotify(String(path.c_str()), frame, root));
  std::remove(path.c_str());
  EXPECT_EQ(panel->getInputMeter()->getRangeIndex(), 0u);
  EXPECT_EQ(panel->getOutputMeter()->getRangeIndex(), 0u);
  EXPECT_FALSE(panel->getZoomOutButton()->isEnabled());
  EXPECT_EQ(readout(IOPanel::OutputRight), "-2.5") << "the first refresh after the layout";
  meterParams.peakRMSScale.set(1u);
  // Guards the index below. With scale type 1 the lowest mark is "-Inf", so the second one tells
  // the zoom levels apart: "-90", "-50" or "-30".
  ASSERT_GE(markTexts().size(), 2u);
  EXPECT_EQ(markTexts()[1], "-90") << "the marks of level 0";
  EXPECT_FALSE(panel->getScaleMarks().front()->getStrips().empty()) << "\"Smaller\" draws from its glyph sheet";
}

TEST_F(IOPanels, ScaleMarksFollowZoomAndScaleType) {
  make();
  struct Case {
    unsigned int zoom, scaleType;
    std::vector<std::string> first, last;
  };
  // Only both ends of each list are compared, from the lowest mark up to 0 dB. With scale type 0
  // the list starts at a number, with type 1 at "-Inf".
  const Case cases[] = {
      {0, 1, {"-Inf", "-90"}, {"-12", "-6", "0"}},
      {1, 1, {"-Inf", "-50"}, {"-6", "-3", "0"}},
      {2, 1, {"-Inf", "-30"}, {"-6", "-3", "0"}},
      {1, 0, {"-60", "-54"}, {"-12", "-6", "0"}},
  };
  for (const Case& c : cases) {
    meterParams.peakRMSScale.set(c.scaleType);
    while (panel->getInputMeter()->getRangeIndex() > c.zoom) panel->zoom(false);
    while (panel->getInputMeter()->getRangeIndex() < c.zoom) panel->zoom(true);
    const std::vector<std::string> texts = markTexts();
    // Without enough marks the two slices below would reach outside the vector.
    ASSERT_GE(texts.size(), c.first.size() + c.last.size()) << c.zoom;
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + c.first.size()), c.first) << c.zoom;
    EXPECT_EQ(std::vector<std::string>(texts.end() - c.last.size(), texts.end()), c.last) << c.zoom;
    const auto& marks = panel->getScaleMarks();
    // Marks are numbered from the lowest level upwards and share one column, 55 to 79, in the gap
    // between the input meter (up to 42) and the output meter (from 97).
    for (unsigned int i = 0; i < marks.size(); ++i) {
      EXPECT_EQ(marks[i]->getName().StdString(), "Scale Mark " + std::to_string(i));
      // Mark 0 differs because it is the one whose place carries over when the marks are rebuilt,
      // as the end of this test shows.
      EXPECT_EQ(marks[i]->getDynamicLayout(),
                i == 0 ? UI::Window::LayoutFactoryMade : UI::Window::LayoutCodeMadeNoGeometry);
      EXPECT_EQ(marks[i]->getRect().left, 55);
      EXPECT_EQ(marks[i]->getWidth(), 25);
    }
    // The 0 dB mark stands at the top row of the pixel law: 327 - 261 - 6.
    EXPECT_EQ(marks.back()->getRect().top, 60) << c.zoom;
  }
  // Marks are the panel's bottom children, under the meters.
  EXPECT_EQ(panel->getChildren().front(), panel->getScaleMarks().back().get());

  // Moved marks keep their column; without a LUFS scale type there is one empty mark.
  panel->getScaleMarks().front()->setBounds(60, 0, 30, 0);
  panel->setProperty<String>(String("LUFS Scale Type Controller"), String(""));
  panel->setProperty<unsigned int>(String("Scale Marks Color"), 0xFF00FF00u);
  ASSERT_EQ(panel->getScaleMarks().size(), 1u);
  EXPECT_EQ(markTexts(), std::vector<std::string>{""});
  const Rect moved = panel->getScaleMarks().front()->getRect();
  EXPECT_EQ(moved.left, 60);
  // Left 60 and width 30 give an inclusive right edge of 60 + 30 - 1 = 89.
  EXPECT_EQ(moved.right, 89);
  EXPECT_EQ(moved.top, 0);
}

TEST_F(IOPanels, MeterRequestsReachTheOwnerAsCommands) {
  make();
  UI::IOLevelMeter* in = panel->getInputMeter();
  UI::IOLevelMeter* out = panel->getOutputMeter();
  // Calls the meters' requests directly, with different arguments each time, so swapped indices or
  // a mix-up of the two meters would show.
  in->channelResetRequested(0u, 1u, true);
  in->resetAllRequested(false);
  in->clipResetRequested(0u, 1u);
  out->channelResetRequested(1u, 0u, false);
  out->resetAllRequested(true);
  out->clipResetRequested(1u, 0u);
  // A reset of all has no channel and passes 0, 0 with its own flag; a clip reset has no flag of
  // its own and is sent with true.
  EXPECT_EQ(commands, (std::vector<Command>{Command(0, 0, 1, true), Command(1, 0, 0, false), Command(2, 0, 1, true),
                                            Command(3, 1, 0, false), Command(4, 0, 0, true),
                                            Command(5, 1, 0, true)}));
  // Drops the six commands above, so that the next comparison holds only what the mouse caused.
  commands.clear();
  // A click over the output meter's clip lights clears both its channels.
  const UI::Point p = panel->getClipRegion(2)->localToFrame(UI::Point(5, 2));
  mouse(UI::MouseLeftDown, p.x, p.y);
  mouse(UI::MouseLeftUp, p.x, p.y);
  EXPECT_EQ(commands, (std::vector<Command>{Command(5, 1, 0, true), Command(5, 1, 1, true)}));
}

TEST_F(IOPanels, TheMidSideButtonSwitchesBothMeters) {
  make();
  UI::OnOffButton* ms = panel->getMidSideButton();
  EXPECT_FALSE(ms->isVisible());
  panel->setProperty<bool>(String("Show MidSide Button"), true);
  EXPECT_TRUE(ms->isVisible());
  EXPECT_TRUE(ms->emitMouseDownUp);
  EXPECT_EQ(ms->getSize(), UI::Size(22, 11)) << "sized by its images";
  // Taken after the button was shown, so only the click counts. The check asks for more than
  // before and not for exactly one change.
  const int before = midSideChanges;
  ms->click();
  // The click must reach the shared source parameter, which is what both meters follow, and not
  // just flip the button.
  EXPECT_EQ(meterParams.meterSource.get(), 1u);
  EXPECT_GT(midSideChanges, before);
  // A source changed elsewhere moves the button.
  meterParams.meterSource.set(0u);
  EXPECT_FALSE(ms->isOn());
  panel->setProperty<bool>(String("Show MidSide Button"), false);
  EXPECT_FALSE(ms->isVisible());
  EXPECT_FALSE(ms->emitMouseDownUp);
  meterParams.meterSource.set(1u);
  // While hidden, the button may differ from the source: the source is 1 here and the button still
  // reads off.
  EXPECT_FALSE(ms->isOn()) << "a hidden button is left alone";
}

TEST_F(IOPanels, LoudnessDisplaysShowTheLUFSLabel) {
  make();
  // Type 5 counts as a loudness type and type 3 does not. The labels must swap on the change
  // itself, with no call to the panel in between.
  meterParams.displayType.set(5);
  EXPECT_FALSE(panel->getRMSLabel()->isVisible());
  EXPECT_TRUE(panel->getLUFSLabel()->isVisible());
  meterParams.displayType.set(3);
  EXPECT_TRUE(panel->getRMSLabel()->isVisible());
  EXPECT_FALSE(panel->getLUFSLabel()->isVisible());
}

// "RMS" and "LUFS" share one place: a new panel shows only the label of its
// input meter's type, also while no layout has bound the meters (then no
// change of type ever comes).
TEST_F(IOPanels, ANewPanelShowsOnlyTheLabelOfItsMetersType) {
  const struct {
    bool bound;
    unsigned int type;
  } cases[] = {{false, 0u}, {true, 3u}, {true, 5u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bound) + " " + std::to_string(c.type));
    meterParams.displayType.set(c.type);
    Options o;
    o.bindMeters = c.bound;
    make(o);
    // An unbound meter keeps its own type, so the expected label comes from the meter; the
    // parameter's type is compared only when it is bound.
    const bool loudness = UI::IOLevelMeter::isLoudnessType(panel->getInputMeter()->getDisplayType());
    if (c.bound) { EXPECT_EQ(loudness, UI::IOLevelMeter::isLoudnessType(c.type)); }
    // Exactly one of the two is visible; both shown would overlap, and both hidden would leave the
    // place empty.
    EXPECT_NE(panel->getRMSLabel()->isVisible(), panel->getLUFSLabel()->isVisible());
    EXPECT_EQ(panel->getLUFSLabel()->isVisible(), loudness);
  }
}

// A left press or double click returns false and is left for others, whereas a right press is
// consumed even when there is no menu to open. A move returns true as well.
TEST_F(IOPanels, OnlyRightPressesAreTaken) {
  make();
  EXPECT_FALSE(panel->onMouseLeftPress(UI::Point(5, 5), 0));
  EXPECT_FALSE(panel->onMouseLeftDoubleClick(UI::Point(5, 5), 0));
  EXPECT_TRUE(panel->onMouseMove(UI::Point(5, 5), 0));
  EXPECT_TRUE(panel->onMouseRightPress(UI::Point(5, 5), 0)) << "consumed without a menu";
}

// The menu's place needs the mouse's, which only a hosted frame reports.
class IOPanelMenus : public widget_test::HostedFixture {};

TEST_F(IOPanelMenus, TheOptionsMenuOpensAtTheMouseAndEndsAtThePanelsEdge) {
  useTestFonts();
  int optionsOpened = 0;
  auto* panel = new IOPanel(frame, root, String(""), [&optionsOpened]() { ++optionsOpened; }, nullptr,
                            DSP::kChannelConfigStereo);
  panel->setBounds(20, 0, 119, 300);
  // Made without a parent and deleted by the test at the end.
  auto* menu = new UI::Menu(frame, nullptr, String("Menu"), UI::MenuStyle::Plain);
  menu->hide();
  frame->setActiveMenu(menu);
  for (int x : {10, 100}) {  // the mouse's x in the panel
    // Puts the frame's origin at (100, 200) on the screen, so the platform's mouse position and
    // the point passed to the panel name the same place.
    platform().setMouseScreenPosition(UI::Point(100, 200) + panel->localToFrame(UI::Point(x, 40)));
    // Ends the previous round, so the second press has to open the menu again. The count of one
    // item then also shows that items don't pile up.
    menu->close();
    EXPECT_TRUE(panel->onMouseRightPress(UI::Point(x, 40), 0));
    ASSERT_EQ(menu->getItemCount(), 1u);
    EXPECT_EQ(menu->getItemText(0)->getText().StdString(), "I/O Options");
    EXPECT_TRUE(menu->isVisible());
    const int w = menu->getWidth();
    // The two cases only differ if the menu's width lets it fit beside x 10 but not beside x 100,
    // so the width is checked first.
    ASSERT_LT(10 + w, 119) << "the menu must fit beside the mouse for the first case";
    ASSERT_GT(100 + w, 119);
    // The offset is how far the menu would pass the panel's 119 columns. For a menu 60 wide, x 10
    // needs none, while x 100 gives 100 + 60 - 119 = 41; the menu then covers columns 59 to 118,
    // the panel's last.
    const int offset = x + w >= 119 ? x + w - 119 : 0;
    ASSERT_TRUE(menu->getPopupOffset().valid());
    EXPECT_EQ(menu->getPopupOffset().get(), UI::Point(offset, 0)) << x;
    EXPECT_EQ(menu->getFrameRect().left, panel->localToFrame(UI::Point(x - offset, 0)).x) << x;
    EXPECT_EQ(menu->getFrameRect().top, 40) << x;
    if (x == 100) { EXPECT_EQ(menu->getFrameRect().right, panel->getFrameRect().right) << "ends at the panel's edge"; }
  }
  const Rect item = menu->getItemRect(0);
  // The item's rectangle is relative to the menu, but the frame takes mouse events in its own
  // coordinates.
  const UI::Point at = menu->localToFrame(UI::Point((item.left + item.right) / 2, (item.top + item.bottom) / 2));
  frame->handleMouseEvent(UI::MouseLeftDown, at, 0, 0);
  frame->handleMouseEvent(UI::MouseLeftUp, at, 0, 0);
  EXPECT_EQ(optionsOpened, 1);
  // Detaches the menu from the frame before it is deleted, so the frame is not left with a pointer
  // to it.
  frame->setActiveMenu(nullptr);
  delete menu;
  delete panel;
}

// Every bitmap copy, with the source rectangle and the bitmap's size.
class CopyRecorder : public UI::MemoryDrawContext {
 public:
  CopyRecorder() : MemoryDrawContext("Copies") {}
  struct Copy {
    Rect source;
    UI::Point at;
    UI::Size image;
    unsigned char alpha;
  };
  void drawDIBits(UI::DIBits* bitmap, const Rect& source, const UI::Point& at, unsigned char alpha) override {
    // The scanline image is 11 pixels wide, and that width picks its copies out of everything the
    // panel draws. The call is still passed on below, so drawing goes on as usual.
    if (bitmap && bitmap->getWidth() == 11) copies.push_back({source, at, bitmap->getSize(), alpha});
    MemoryDrawContext::drawDIBits(bitmap, source, at, alpha);
  }
  std::vector<Copy> copies;
};

TEST_F(IOPanels, ScanlinesAreCopiedFromInsideTheirImage) {
  make();
  // Meters taller than the strip image.
  for (UI::IOLevelMeter* m : {panel->getInputMeter(), panel->getOutputMeter()}) {
    const Rect& r = m->getRect();
    // The top moves from 54 to 14 and the height grows to 320, more than the image's 267 rows.
    // Copying the full height would read past the image's end.
    m->setBounds(r.left, r.top - 40, r.width(), 320);
  }
  CopyRecorder dc;
  dc.setSize(UI::Size(119, 400), 1.0f);
  dc.setOrigin(UI::Point(0, 0));
  dc.setClip(Rect(0, 118, 0, 399));
  panel->draw(dc);
  // Two strips for each of the two meters; the loop below indexes all four.
  ASSERT_EQ(dc.copies.size(), 4u);
  // The second strip of a meter starts 14 pixels after the first: 18 and 32, 97 and 111.
  const int xs[4] = {18, 32, 97, 111};
  for (unsigned int i = 0; i < 4; ++i) {
    const CopyRecorder::Copy& c = dc.copies[i];
    EXPECT_EQ(c.source, Rect(0, 10, 0, 266)) << "cut to the image's 267 rows";
    // Strips start 7 rows below the meter's top, so the moved meters give row 21.
    EXPECT_EQ(c.at, UI::Point(xs[i], 14 + 7));
    EXPECT_EQ(c.alpha, 255 / 4);
  }
  dc.copies.clear();
  // The same context and meters are drawn again with only this property changed, so the missing
  // copies are due to it alone.
  panel->setProperty<bool>(String("Draw Scanlines"), false);
  panel->draw(dc);
  EXPECT_TRUE(dc.copies.empty());
}

TEST_F(IOPanels, ScanlinesDarkenEverySecondRowAtAQuarterOfThePanelsAlpha) {
  Options o;
  o.bindMeters = false;  // meters without an enable controller draw nothing
  make(o);
  // The meters reach past the panel's 119 x 300: a larger buffer.
  UI::MemoryDrawContext dc("Render");
  dc.setSize(UI::Size(140, 400), 1.0f);
  dc.setOrigin(UI::Point(0, 0));
  dc.setClip(Rect(0, 139, 0, 399));
  // An even, opaque grey of 128 lets the darkening be worked out exactly and shows up a pixel
  // touched where none should be.
  dc.fillRect(Rect(0, 139, 0, 399), 1, 0xFF808080u, 255);
  panel->draw(dc);
  const std::shared_ptr<UI::Native::DIBSection> buffer = dc.getDIBSection();
  const golden::Pixels px = golden::copyPixels(buffer->getPixels(), buffer->getWidth(), buffer->getHeight(),
                                               static_cast<int>(buffer->getStride()));
  // The strip's first row is dark at alpha 255 / 4 = 63: 128 * (255 - 63) / 255.
  const int dark = 128 * (255 - 63) / 255;
  // Edge columns of the strips: 18 to 28 and 32 to 42 on the input meter, then the first column at
  // 97 and the last at 121 on the output meter.
  for (int x : {18, 28, 32, 42, 97, 121}) {
    const uint32_t p = px.at(x, 54 + 7);
    EXPECT_NEAR(int(p & 0xFF), dark, 1) << x;
    EXPECT_EQ(px.at(x, 54 + 8), 0xFF808080u) << "the rows between stay clear, " << x;
    // Offset 266 is even and so a dark row. It lies on row 327, the meter's last, which means the
    // image's 267 rows exactly fill a meter of normal height below the 7 rows left free.
    EXPECT_NEAR(int(px.at(x, 54 + 7 + 266) & 0xFF), dark, 1) << "the strip's last row, " << x;
    EXPECT_EQ(px.at(x, 54 + 6), 0xFF808080u) << "nothing above the strip, " << x;
  }
  EXPECT_EQ(px.at(29, 54 + 7), 0xFF808080u) << "between the two strips";
}

TEST_F(IOPanels, RecreatedGainReadoutsKeepShowingTheGains) {
  make();
  // With the lock off, the right output readout follows its own gain, which is set next.
  gains.outputLock.set(false);
  gains.outputRight.set(-2.5f);
  panel->getGainReadout(IOPanel::InputLeft)->setBounds(4, 360, 25, 0);
  // The old addresses are kept only for comparison and are not followed after the property change,
  // as the objects behind them have been replaced.
  UI::GlyphText* old = panel->getGainReadout(IOPanel::OutputRight);
  UI::ClickRegion* oldRegion = panel->getClipRegion(0);
  // A new colour makes the panel build its readouts and clip regions anew. What the old ones held,
  // such as text, place and clickability, has to be carried over or set again.
  panel->setProperty<unsigned int>(String("Gain Readout Color"), 0xFFFF8000u);
  EXPECT_NE(panel->getGainReadout(IOPanel::OutputRight), old);
  EXPECT_NE(panel->getClipRegion(0), oldRegion);
  EXPECT_EQ(readout(IOPanel::OutputRight), "-2.5");
  EXPECT_EQ(readout(IOPanel::InputLeft), "0.0");
  const Rect kept = panel->getGainReadout(IOPanel::InputLeft)->getRect();
  EXPECT_EQ(kept.left, 4);
  // Left 4 with width 25 ends at 4 + 25 - 1 = 28, so the place set by hand survived.
  EXPECT_EQ(kept.right, 28);
  EXPECT_EQ(kept.top, 360);
  EXPECT_TRUE(panel->getGainReadout(IOPanel::InputLeft)->clickable);
  // Still the edit's way in.
  int edits = 0;
  UI::setInlineEditor([&edits](UI::InlineEdit&) {
    ++edits;
    return false;
  });
  // Double-clicks a new readout, which shows that the rebuilt ones are connected to the editor
  // again.
  panel->getGainReadout(IOPanel::OutputLeft)->onMouseLeftDoubleClick(UI::Point(1, 0), 0);
  EXPECT_EQ(edits, 1);
}

TEST_F(IOPanels, DeliveryAndUpdateAllocateNothing) {
  TestSupport::FakeMeterDelegate<DSP::Meter::Level::LevelResult> input("Level Meter Input"),
      output("Level Meter Output");
  make();
  panel->getInputMeter()->setDelegate(input.get());
  panel->getOutputMeter()->setDelegate(output.get());
  // If the counter were not active, it would report zero whatever happened and the checks below
  // would mean nothing.
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  DSP::Meter::Level::ChannelLevels levels;
  levels.peak = levels.heldPeak = levels.maxPeak = io_meter_test::amplitude(-6.0f);
  levels.rms = levels.heldRMS = levels.maxRMS = io_meter_test::amplitude(-12.0f);
  // The batches hold pointers into these vectors, so they must stay alive and unmoved through both
  // rounds. They are built before counting starts, which keeps their own allocations out of the
  // result.
  std::vector<DSP::Meter::Level::LevelResult> a{io_meter_test::resultOf(levels, 2)},
      b{io_meter_test::resultOf(levels, 2)};
  const std::vector<DSP::Meter::Level::LevelResult*> batchA{&a[0]}, batchB{&b[0]};
  // An uncounted first round, so that whatever is set up on first use is already there when
  // counting begins.
  input.deliver(batchA);
  output.deliver(batchB);
  panel->updateMeters();
  TestSupport::HeapCounter::Begin();
  input.deliver(batchA);
  output.deliver(batchB);
  // End() is called before the result is judged, and delivery and update are counted apart, so a
  // failure tells which of them allocated.
  EXPECT_EQ(TestSupport::HeapCounter::End(), 0u) << "delivery";
  TestSupport::HeapCounter::Begin();
  panel->updateMeters();
  EXPECT_EQ(TestSupport::HeapCounter::End(), 0u) << "update";
  // Shows that the counted calls did real work: with no levels arriving, zero allocations would
  // prove little. The readout gives the -6 dB peak back as "-6.0".
  EXPECT_GT(panel->getInputMeter()->getLevelPixel(0), 0) << "the delivery reached the bars";
  EXPECT_EQ(panel->getReadoutPanel()->getReadout(0)->getText().StdString(), "-6.0");
}

}  // namespace
