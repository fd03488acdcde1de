/*
 * Checks a group that ties a label, a slider with a readout and a units label to one float
 * parameter, and offers a context menu to copy, paste and edit the value. A change of the
 * parameter has to reach the readout and the slider's position by itself, while properties set on
 * the group are handed on to its parts. The tests delete their groups themselves, and the
 * parameters are declared first so that they outlive them. The decimal separator, the pasteboard
 * and the inline editor are shared beyond a single group, so they are set to a known state around
 * the tests.
 */
#include <string>
#include <vector>

#include "TsBase/Util/Pasteboard.h"
#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "ui/core/Frame.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroSlider.h"
#include "ui/widgets/product/TavroSliderGroup.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::TavroSliderGroup;

class TavroSliderGroups : public widget_test::WidgetFixture {
 protected:
  TavroSliderGroups() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    useTestFonts();
    canvas->setPalette(new UI::TavroPalette());
    // Pasteboard contents would otherwise carry over from one test to the next, and the menu's
    // items depend on whether there is something to paste.
    Util::SetPasteboardBackend(nullptr);
    Util::SetPasteboardData(nullptr, checked_value<unsigned int>(), {}, String(""));
  }
  // The separator outlasts the test that sets it. Restoring it in the destructor also covers a
  // test that a failed ASSERT ends early.
  ~TavroSliderGroups() override { String::SetDecimalSeparatorForTesting('.'); }
  TavroSliderGroup* make(Controller::FloatParam* param, UI::Orientation o = UI::OrientationHorizontal,
                         const char* label = "Gain") {
    auto* g = new TavroSliderGroup(frame, root, "Gain", label, o, param);
    g->setPosition(100, 80);
    return g;
  }
  static std::vector<std::string> items(UI::Menu* menu) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < menu->getItemCount(); ++i) out.push_back(menu->getItemText(i)->getText().StdString());
    return out;
  }
  // A choice takes a press and a release on the same item. The point is two pixels in from the
  // item's corner, so that it does not fall on the edge.
  static void choose(UI::Menu* menu, unsigned index) {
    const UI::Rect r = menu->getItemRect(index);
    menu->onMouseLeftPress(UI::Point(r.left + 2, r.top + 2), 0);
    menu->onMouseLeftRelease(UI::Point(r.left + 2, r.top + 2), 0);
  }
};

TEST_F(TavroSliderGroups, ALabelEndingInALineFeedKeepsAnEmptySecondLabelMovedByItsOffsets) {
  Controller::FloatParamMemory param(String("dB"), 0.0f, {-12.0f, 12.0f});
  struct Case {
    UI::Orientation o;
    int dx, dy;
  } cases[] = {{UI::OrientationVertical, 3, 4}, {UI::OrientationHorizontal, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.o);
    TavroSliderGroup* g = make(&param, c.o, "Low\n");
    ASSERT_NE(g->getSecondLabel(), nullptr);
    EXPECT_EQ(g->getSecondLabel()->getText(), String(""));
    const UI::Rect before = g->getSecondLabel()->getRect();
    // The two property names are spelled differently, "Second Label" here and "SecondLabel" for
    // the y offset, and have to be used exactly so.
    g->setProperty<int>("Second Label X Offset", 3);
    g->setProperty<int>("SecondLabel Y Offset", 4);
    EXPECT_EQ(g->getSecondLabel()->getRect().left, before.left + c.dx);
    EXPECT_EQ(g->getSecondLabel()->getRect().top, before.top + c.dy) << "a horizontal group ignores the y offset";
    delete g;
  }
}

TEST_F(TavroSliderGroups, FillFromTheCentreOnlyForAVerticalGroup) {
  // The value 6 lies away from 0, the middle of the range, so an origin taken from the current
  // value would fail the comparison.
  Controller::FloatParamMemory param(String("dB"), 6.0f, {-12.0f, 12.0f});
  for (UI::Orientation o : {UI::OrientationVertical, UI::OrientationHorizontal}) {
    SCOPED_TRACE(o);
    TavroSliderGroup* g = make(&param, o);
    EXPECT_FALSE(g->getOrigin().valid());
    g->setProperty<bool>("Fill From Center", true);
    if (o == UI::OrientationVertical) {
      // The origin is not simply 0 but the value found half a thumb length past the position of 0,
      // which is why the expected number goes to a position and back.
      const int half = g->getSlider()->getThumbLength() / 2;
      ASSERT_TRUE(g->getOrigin().valid());
      EXPECT_FLOAT_EQ(g->getOrigin().get(), g->positionToValue(g->valueToPosition(0.0f) + half));
      // A new length moves the position that belongs to 0, so the origin has to be worked out
      // again. The expected value is computed after the change and uses the new bounds too.
      g->setBounds(100, 80, 18, 160);
      EXPECT_FLOAT_EQ(g->getOrigin().get(), g->positionToValue(g->valueToPosition(0.0f) + half))
          << "a layout re-applies it";
    } else {
      EXPECT_FALSE(g->getOrigin().valid());
    }
    g->setProperty<bool>("Fill From Center", false);
    EXPECT_FALSE(g->getOrigin().valid());
    delete g;
  }
}

TEST_F(TavroSliderGroups, WheelsAreRefusedWhenAskedOrDisabledAndTheStepKeepsItsLastNonZeroValue) {
  Controller::FloatParamMemory param(String("dB"), 0.0f, {-12.0f, 12.0f});
  TavroSliderGroup* g = make(&param);
  g->setProperty<float>("Mouse Wheel Scroll Delta", 0.5f);
  // A step of 0 would leave the wheel without effect, so it is dropped and the 0.5 set before
  // stays.
  g->setProperty<float>("Mouse Wheel Scroll Delta", 0.0f);
  EXPECT_EQ(g->wheelMultiplier, checked_value<float>(0.5f));
  struct Case {
    bool refuse, enabled, handled;
  } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.refuse << c.enabled);
    // The value goes back to 0 in every pass, so that any difference afterwards comes from this
    // pass's wheel event. A refused event must also be reported as not handled.
    param.set(0.0f);
    g->setProperty<bool>("Refuse Mouse Wheels", c.refuse);
    g->setEnabled(c.enabled);
    EXPECT_EQ(g->onMouseWheel(UI::Point(5, 5), 120, 0), c.handled);
    if (c.handled)
      EXPECT_NE(param.get(), 0.0f);
    else
      EXPECT_EQ(param.get(), 0.0f);
  }
  delete g;
}

// With a comma locale the readout uses the comma; the ends drop their decimals.
TEST_F(TavroSliderGroups, TheEndsDropTheirDecimalsAndAnOverrideTextWins) {
  String::SetDecimalSeparatorForTesting(',');
  Controller::FloatParamMemory param(String("dB"), -12.0f, {-24.0f, 24.0f});
  TavroSliderGroup* g = make(&param);
  g->setProperty<unsigned int>("Num Decimal Places", 2u);
  g->setProperty<bool>("Ignore Decimal Digits on Min/Max", true);
  struct Case {
    float value;
    // Only the exact ends of the range, -24 and 24, lose their decimals. Values between them keep
    // both places, so -12.5 reads "-12,50".
    const char* text;
  } cases[] = {{-24.0f, "-24"}, {24.0f, "24"}, {-12.5f, "-12,50"}, {3.25f, "3,25"}};
  for (const Case& c : cases) {
    param.set(c.value);
    EXPECT_EQ(g->getSlider()->getReadoutText(), String(c.text)) << c.value;
    // The units label starts at the pixel right after the readout's last one, and this must hold
    // for short and long texts alike.
    EXPECT_EQ(g->getUnitLabel()->getRect().left, g->getSlider()->getReadout()->getRect().right + 1);
  }
  g->setReadoutOverrideText(String("Off"));
  EXPECT_EQ(g->getSlider()->getReadoutText(), String("Off"));
  param.set(1.0f);
  EXPECT_EQ(g->getSlider()->getReadoutText(), String("Off"));
  g->setReadoutOverrideText(String(""));
  // The parameter was set to 1 while the override was showing. That change must not be lost, so
  // the readout now shows it with its two decimals.
  EXPECT_EQ(g->getSlider()->getReadoutText(), String("1,00"));
  delete g;
}

TEST_F(TavroSliderGroups, DisablingDimsTheReadoutAndColoursTheUnitsLikeTheLabel) {
  Controller::FloatParamMemory param(String("dB"), 0.0f, {-12.0f, 12.0f});
  TavroSliderGroup* g = make(&param);
  g->setProperty<unsigned int>("Units Color", 0xFF102030u);
  g->setProperty<unsigned int>("LabelColor", 0xFF405060u);
  EXPECT_EQ(g->getUnitLabel()->getColor(), 0xFF102030u);
  EXPECT_EQ(g->getLabel()->getColor(), 0xFF405060u);
  g->setEnabled(false);
  EXPECT_FALSE(g->getSlider()->isEnabled());
  EXPECT_EQ(g->getSlider()->getReadout()->getOwnAlpha(), 120);
  // While disabled, the units take over the label's colour. Their own colour has to be kept
  // meanwhile, because enabling brings it back without the property being set again.
  EXPECT_EQ(g->getUnitLabel()->getColor(), 0xFF405060u);
  g->setEnabled(true);
  EXPECT_EQ(g->getSlider()->getReadout()->getOwnAlpha(), 255);
  EXPECT_EQ(g->getUnitLabel()->getColor(), 0xFF102030u);
  delete g;
}

// Copy and Paste go through the pasteboard with the locale's numbers; the
// menu is offered on the slider and on the label-sized corner only.
TEST_F(TavroSliderGroups, TheContextMenuCopiesPastesAndEdits) {
  String::SetDecimalSeparatorForTesting(',');
  // Two groups with two parameters are used so that a pasted value can only have come through the
  // pasteboard.
  Controller::FloatParamMemory a(String("dB"), -6.0f, {-12.0f, 12.0f}), b(String("dB"), 0.0f, {-12.0f, 12.0f});
  TavroSliderGroup* ga = make(&a);
  TavroSliderGroup* gb = make(&b);
  gb->setPosition(100, 150);
  UI::SaffronProperMenu* menu = ga->getContextMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->getName(), String("TavroSlider Context Menu"));
  EXPECT_EQ(menu->getParent(), nullptr);
  EXPECT_NE(menu, gb->getContextMenu()) << "each group has its own";

  // The slider covers the top 18 of the group's 30 rows. In the strip below it only the area of
  // the label's size offers the menu, so the point (60, 25) must lie to the right of it; the check
  // on the label's width makes sure of that.
  ga->setBounds(100, 80, 100, 30);
  ga->getSlider()->setBounds(0, 0, 100, 18);
  ASSERT_LT(ga->getLabel()->getWidth(), 60);
  EXPECT_FALSE(ga->onMouseRightPress(UI::Point(60, 25), 0)) << "below the slider, beside the label area";
  EXPECT_FALSE(menu->isVisible());
  EXPECT_TRUE(ga->onMouseRightPress(UI::Point(30, 9), 0));
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(items(menu), (std::vector<std::string>{"Copy", "Edit"})) << "nothing to paste";
  // The items are worked out at each opening, so an index depends on the pasteboard: "Edit" is
  // item 1 while there is nothing to paste and item 2 once "Paste" stands before it.
  choose(menu, 0);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(Util::GetPasteboardString(nullptr, 1000), String("-6,00000"));

  UI::Menu* menuB = gb->getContextMenu();
  EXPECT_TRUE(gb->onMouseRightPress(UI::Point(30, 9), 0));
  EXPECT_EQ(items(menuB), (std::vector<std::string>{"Copy", "Paste", "Edit"}));
  choose(menuB, 1);
  EXPECT_FLOAT_EQ(b.get(), -6.0f);
  // Plain text in the locale's form pastes too.
  Util::SetPasteboardData(nullptr, checked_value<unsigned int>(), {}, String("2,5"));
  // Choosing an item closes the menu, so it has to be opened again for each further choice.
  EXPECT_TRUE(gb->onMouseRightPress(UI::Point(30, 9), 0));
  choose(menuB, 1);
  EXPECT_FLOAT_EQ(b.get(), 2.5f);

  int edits = 0;
  gb->editRequested.connect(gb, [&edits]() { ++edits; });
  EXPECT_TRUE(gb->onMouseRightPress(UI::Point(30, 9), 0));
  choose(menuB, 2);
  EXPECT_EQ(edits, 1);
  EXPECT_FALSE(menuB->isVisible());

  frame->setMouseCapture(root);
  // The press counts as handled even though no menu appears, so a true result does not prove that
  // the menu is open.
  EXPECT_TRUE(ga->onMouseRightPress(UI::Point(30, 9), 0));
  EXPECT_FALSE(menu->isVisible()) << "another window holds the mouse";
  frame->clearMouseCapture();
  delete ga;
  delete gb;
}

TEST_F(TavroSliderGroups, FontsFillColourAndLabelPressesReachTheirTargets) {
  Controller::FloatParamMemory param(String("dB"), 0.0f, {-12.0f, 12.0f});
  TavroSliderGroup* g = make(&param);
  g->setProperty<UI::DefaultFont>("Readout Font", UI::DefaultFont(1));
  EXPECT_EQ(g->getSlider()->getReadout()->getFont(), checked_value<unsigned int>(1u));
  g->setProperty<UI::DefaultFont>("Units Font", UI::DefaultFont(1));
  EXPECT_EQ(g->getUnitLabel()->getFont(), checked_value<unsigned int>(1u));
  // The group takes the name of a palette entry, not a colour, and hands it to the slider under
  // the slider's own property name.
  g->setProperty<String>("Slider Fill Color", String("ThresholdColor"));
  EXPECT_EQ(g->getSlider()->getProperty<String>("Fill Color Palette ID"), checked_value<String>(String("ThresholdColor")));
  int presses = 0;
  g->labelPressed.connect(g, [&presses]() { ++presses; });
  // A press on the label does two things: it sends the group's signal and moves the keyboard focus
  // to the slider.
  g->getLabel()->pressed();
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(frame->getFocusWindow(), g->getSlider());
  delete g;
}

// The menu goes with its group, and reopening reuses it: no menu outlives
// its group to send a choice to it, and none pile up in the frame.
TEST_F(TavroSliderGroups, TheContextMenuDiesWithItsGroup) {
  Controller::FloatParamMemory param(String("dB"), 0.0f, {-12.0f, 12.0f});
  TavroSliderGroup* g = make(&param);
  UI::Menu* menu = g->getContextMenu();
  bool menuGone = false;
  // The signal is connected on behalf of the root, which outlives both menu and group. After the
  // group is deleted the menu pointer must not be used, so the test looks only at the flag.
  menu->getDestroyingSignal().connect(root, [&menuGone]() { menuGone = true; });
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(g->onMouseRightPress(UI::Point(30, 9), 0));
    EXPECT_EQ(g->getContextMenu(), menu);
    // The pasteboard is empty, which leaves "Copy" and "Edit". A count that stays at 2 shows that
    // reopening replaces the items instead of adding to them.
    EXPECT_EQ(menu->getItemCount(), 2u);
  }
  EXPECT_TRUE(menu->isVisible());
  delete g;
  EXPECT_TRUE(menuGone);
  // The group was deleted with its menu still open, so the menu must also have given up any hold
  // on the mouse.
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
}

// The menu is a top-level window of the frame, which may end it first (a
// frame closing its windows): the group then offers no menu and ends cleanly.
TEST_F(TavroSliderGroups, AMenuEndedFirstIsForgotten) {
  Controller::FloatParamMemory param(String("dB"), 0.0f, {-12.0f, 12.0f});
  TavroSliderGroup* g = make(&param);
  EXPECT_TRUE(g->onMouseRightPress(UI::Point(30, 9), 0));
  delete g->getContextMenu();
  // The group must drop its pointer when the menu goes, and it does not make another. A kept
  // pointer would be used by the next press and deleted a second time along with the group.
  EXPECT_EQ(g->getContextMenu(), nullptr);
  EXPECT_FALSE(g->onMouseRightPress(UI::Point(30, 9), 0));
  delete g;
}

// The key-path form binds the parameter and builds the same group.
TEST_F(TavroSliderGroups, TheKeyPathFormBindsItsParameter) {
  Controller::FloatParamMemory param(String("dB"), 3.0f, {-12.0f, 12.0f});
  Controller::KeyValueCodingMap set;
  set["Gain"] = static_cast<Controller::FloatParam*>(&param);
  // The map is registered before the group is made, because the constructor looks up "Set.Gain":
  // "Set" names the registered object and "Gain" the entry in it.
  canvas->registerKeyValueObject("Set", static_cast<Controller::KeyValueCoding*>(&set));
  auto* g = new TavroSliderGroup(frame, root, "Gain", "Low\nShelf", UI::OrientationVertical, String("Set.Gain"));
  EXPECT_EQ(g->getParam(), &param);
  EXPECT_EQ(g->getSize(), UI::Size(18, 100));
  ASSERT_NE(g->getSlider(), nullptr);
  // The slider's name is the group's name with "Slider" appended.
  EXPECT_EQ(g->getSlider()->getName(), String("GainSlider"));
  EXPECT_EQ(g->getLabel()->getText(), String("Low"));
  ASSERT_NE(g->getSecondLabel(), nullptr);
  EXPECT_EQ(g->getSecondLabel()->getText(), String("Shelf"));
  EXPECT_EQ(g->getSlider()->getReadoutText(), String("3"));
  // Only the parameter is touched here; the readout and the slider's position have to follow
  // through the binding.
  param.set(-7.0f);
  EXPECT_EQ(g->getSlider()->getReadoutText(), String("-7"));
  EXPECT_EQ(g->getSlider()->getPosition(), g->valueToPosition(-7.0f));
  EXPECT_NE(g->getContextMenu(), nullptr);
  delete g;
  // As the registry makes it: no label, horizontal, its own stand-alone value.
  auto* made = new TavroSliderGroup(frame, root, "Made", "", UI::OrientationHorizontal,
                                    static_cast<Controller::FloatParam*>(nullptr));
  // The group was given a null parameter, so it runs on a default controller of its own. A
  // horizontal group measures 100 by 18, the vertical size with its sides swapped.
  EXPECT_EQ(made->getSize(), UI::Size(100, 18));
  EXPECT_TRUE(made->hasDefaultController());
  EXPECT_EQ(made->getSecondLabel(), nullptr);
  delete made;
}

// The units label acts as the readout: a press holds a drag of the slider,
// a double click edits the value; neither while the group is disabled.
TEST_F(TavroSliderGroups, TheUnitsLabelDragsAndEditsLikeTheReadout) {
  Controller::FloatParamMemory param(String("dB"), 0.0f, {-12.0f, 12.0f});
  int edits = 0;
  // The editor set here holds a reference to the local counter, so it has to be replaced before
  // the test ends. It only counts the requests and returns false.
  UI::setInlineEditor([&edits](UI::InlineEdit&) {
    ++edits;
    return false;
  });
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    TavroSliderGroup* g = make(&param);
    g->setProperty<String>("Units", String("dB"));
    g->setEnabled(enabled);
    g->getUnitLabel()->pressed();
    // The slider itself must hold the mouse, not the units label that was pressed, so that later
    // moves and the release reach the slider.
    EXPECT_EQ(frame->getCaptureWindow() == g->getSlider(), enabled);
    EXPECT_EQ(g->getSlider()->getDragState() == UI::Slider::Dragging, enabled);
    // The release goes straight to the slider and ends the drag, so the double click below starts
    // with no window holding the mouse.
    g->getSlider()->onMouseLeftRelease(UI::Point(0, 0), 0);
    EXPECT_EQ(frame->getCaptureWindow(), nullptr);
    const int before = edits;
    g->getUnitLabel()->doubleClicked();
    EXPECT_EQ(edits - before, enabled ? 1 : 0);
    delete g;
  }
  // Takes the counting editor out again before the counter it refers to goes out of scope.
  UI::setInlineEditor(UI::InlineEditor());
}

}  // namespace
