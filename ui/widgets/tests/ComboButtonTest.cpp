/*
 * Steps a ComboButton through an enum parameter by clicks, right clicks and keys, and compares the
 * parameter's value, the gesture count, the undo strings and the caption. The fixture builds the
 * button and collects its undo strings in one list, which a test clears or measures before the
 * part it checks. CountingEnum shows whether a change opened a gesture, which the value alone
 * cannot tell when a step lands where it began. The last tests cover the order of command and
 * step, and the tinting and placing of the cycle overlays.
 */
#include "ui/widgets/ComboButton.h"

#include <string>
#include <vector>

#include "controller/ParamMemory.h"
#include "ui/core/KeyCodes.h"
#include "ui/graphics/DIBits.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::ComboButton;
using UI::Point;

class CountingEnum : public Controller::EnumParamMemory {
 public:
  using EnumParamMemory::EnumParamMemory;
  void beginGrab() override { ++grabs; }
  int grabs = 0;
};

// Both ends are included and the first name belongs to the lowest value, not to zero: names(2, 4)
// gives Mode 2, Mode 3 and Mode 4.
std::vector<String> names(unsigned from, unsigned to) {
  std::vector<String> out;
  for (unsigned v = from; v <= to; ++v) out.push_back(String("Mode %1").Arg(v));
  return out;
}

class ComboButtons : public widget_test::WidgetFixture {
 protected:
  // The prefix and units frame the value's name in the undo string, so a step to 2 reads "Mode:
  // Mode 2 x". The space before x comes from the units themselves.
  ComboButton* make(Controller::EnumParam* p) {
    ComboButton* b = new ComboButton(frame, root, "Mode", p);
    b->setProperty<String>("UndoPrefix", String("Mode"));
    b->setProperty<String>("UndoUnits", String(" x"));
    b->getUndoStepSignal().connect(b, [this](const String& s) { undo.push_back(s.StdString()); });
    return b;
  }
  // Press and release go as a pair at one point, so callers need not know which half makes the
  // step.
  void rightClick(ComboButton* b) {
    b->onMouseRightPress(Point(5, 5), 0);
    b->onMouseRightRelease(Point(5, 5), 0);
  }
  std::vector<std::string> undo;
};

TEST_F(ComboButtons, StepsWrapAtBothEndsAndNameTheirSteps) {
  struct Case {
    unsigned from, to, start;
    bool forward;
    unsigned expected;
  };
  // The ranges from 2 to 4 prove that wrapping uses the range's own ends: up from 4 gives 2, not
  // 0, and down from 2 gives 4.
  const Case cases[] = {{0, 3, 3, true, 0}, {0, 3, 0, false, 3}, {2, 4, 2, false, 4},
                        {2, 4, 4, true, 2}, {2, 4, 3, true, 4},  {0, 3, 1, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << " from " << c.start << (c.forward ? " +" : " -"));
    CountingEnum param(c.start, value_range<unsigned int>(c.from, c.to), names(c.from, c.to));
    ComboButton* b = make(&param);
    // The list is shared by all passes of the loop; without this the second case would find two
    // strings.
    undo.clear();
    if (c.forward)
      b->click();
    else
      rightClick(b);
    EXPECT_EQ(param.get(), c.expected);
    EXPECT_EQ(param.grabs, 1);
    EXPECT_FALSE(param.grabbed);
    ASSERT_EQ(undo.size(), 1u);
    EXPECT_EQ(undo[0], "Mode: Mode " + std::to_string(c.expected) + " x");
    EXPECT_EQ(b->getCaptionText(), String("Mode %1").Arg(c.expected));
    // The parameter is a local of this pass and the button was given its address, so the button
    // must go first.
    delete b;
  }
  // One value: both steps land on the value it holds and open no gesture.
  CountingEnum single(2, value_range<unsigned int>(2, 2), names(2, 2));
  ComboButton* b = make(&single);
  undo.clear();
  b->click();
  rightClick(b);
  EXPECT_EQ(single.get(), 2u);
  EXPECT_EQ(single.grabs, 0);
  EXPECT_TRUE(undo.empty());
}

TEST_F(ComboButtons, OptionClickAtTheDefaultChangesNothing) {
  CountingEnum param(1, value_range<unsigned int>(0, 3), names(0, 3));
  ComboButton* b = make(&param);
  setModifierKeys(0x40);
  b->onMouseLeftPress(Point(5, 5), 0);
  EXPECT_EQ(param.get(), 1u);
  EXPECT_EQ(param.grabs, 0) << "the value it holds opens no gesture";
  EXPECT_TRUE(undo.empty());
  // With the modifier cleared the click is a plain step from 1 to 2, which gives the next Option
  // press something to reset.
  setModifierKeys(0);
  b->click();
  setModifierKeys(0x40);
  b->onMouseLeftPress(Point(5, 5), 0);
  EXPECT_EQ(param.get(), 1u);
  EXPECT_EQ(param.grabs, 2) << "the step and the reset";
  EXPECT_EQ(undo, std::vector<std::string>({"Mode: Mode 2 x", "Mode: Mode 1 x"}));
}

TEST_F(ComboButtons, KeysStepAndOutsideChangesOnlyRecaption) {
  CountingEnum param(1, value_range<unsigned int>(0, 3), names(0, 3));
  ComboButton* b = make(&param);
  EXPECT_EQ(b->getWidth(), 62);
  EXPECT_EQ(b->getHeight(), 16);
  EXPECT_EQ(b->getCaptionText(), String("Mode 1"));
  b->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false);
  EXPECT_EQ(param.get(), 2u);
  // Shift turns the key's step round, from 2 back to 1.
  b->onKeyDown(UI::KEY_NUMPAD_ENTER, UI::EventFlagShift, false);
  EXPECT_EQ(param.get(), 1u);
  b->onKeyDown(UI::KEY_RETURN, 0, false);
  EXPECT_EQ(param.get(), 1u);
  b->returnKeyActivates = true;
  b->onKeyDown(UI::KEY_RETURN, 0, false);
  EXPECT_EQ(param.get(), 2u);
  // The key steps above have already been reported, so the outside change is measured against this
  // count rather than zero.
  const size_t steps = undo.size();
  param.set(0);
  EXPECT_EQ(b->getCaptionText(), String("Mode 0"));
  EXPECT_EQ(undo.size(), steps);
  EXPECT_EQ(b->getTypeName(), String("PushButton"));
}

TEST_F(ComboButtons, TheCommandRunsBeforeTheStep) {
  CountingEnum param(0, value_range<unsigned int>(0, 3), names(0, 3));
  // Records the command and the value the parameter had when it ran.
  class Recording : public ComboButton {
   public:
    using ComboButton::ComboButton;
    bool executeCommand(const String& id, void*) override {
      seen.push_back(id.StdString() + " at " + std::to_string(getParam()->get()));
      // Returning true does not hold back the step: the parameter still goes from 0 to 1 after the
      // click.
      return true;
    }
    using ComboButton::executeCommand;
    std::vector<std::string> seen;
  };
  Recording* b = new Recording(frame, root, "Mode", &param);
  b->setProperty<String>("CommandID", String("Cycle"));
  b->click();
  EXPECT_EQ(b->seen, std::vector<std::string>({"Cycle at 0"}));
  EXPECT_EQ(param.get(), 1u);
}

TEST_F(ComboButtons, CycleOverlaysAreOwnCopiesTintedWithTheCaptionColourAtTheEnds) {
  CountingEnum param(0, value_range<unsigned int>(0, 2), names(0, 2));
  ComboButton* b = make(&param);
  b->setBounds(0, 0, 62, 16);
  std::shared_ptr<UI::DIBits> shared = UI::DIBits::create(UI::Size(4, 7), checked_value<unsigned>(0x80FFFFFFu));
  b->setCycleOverlays(shared, shared);
  // The white overlay takes the green and keeps its own alpha: 0x80FFFFFF becomes 0x8000FF00.
  b->setProperty<unsigned>("Caption Color", 0xFF00FF00u);
  b->notifyPaletteChanged(false);
  ASSERT_TRUE(b->getLeftCycleOverlay() && b->getRightCycleOverlay());
  EXPECT_EQ(b->getLeftCycleOverlay()->getPixel(1, 1), 0x8000FF00u);
  EXPECT_EQ(b->getRightCycleOverlay()->getPixel(1, 1), 0x8000FF00u);
  EXPECT_EQ(shared->getPixel(1, 1), 0x80FFFFFFu) << "the given image keeps its colour";

  struct Case {
    bool enabled;
    unsigned char group;
    unsigned alpha;
  };
  // An enabled button passes its group alpha on, 200 here; a disabled one draws at 68 even with
  // the group at 255.
  for (const Case& c : {Case{true, 200, 200}, Case{false, 255, 68}}) {
    b->setEnabled(c.enabled);
    b->setGroupAlpha(c.group);
    widget_test::RecordingDrawContext dc;
    b->drawCycleOverlays(dc);
    ASSERT_EQ(dc.blits.size(), 2u);
    EXPECT_EQ(dc.blits[0].at, Point(3, 4));
    // The right overlay mirrors the left one's margin of 3: width 62 less 3 less the image's 4
    // puts it at x 55.
    EXPECT_EQ(dc.blits[1].at, Point(62 - 3 - 4, 4));
    EXPECT_EQ(dc.blits[0].alpha, c.alpha);
    EXPECT_EQ(dc.blits[1].alpha, c.alpha);
  }
  // The plain drawing shows no arrows.
  b->setEnabled(true);
  widget_test::RecordingDrawContext plain;
  b->draw(plain);
  EXPECT_TRUE(plain.blits.empty());
}

}  // namespace
