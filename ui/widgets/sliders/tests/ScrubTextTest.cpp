/*
 * Checks a text that shows a parameter and changes it by dragging, wheel, keys, typing, clicks and
 * menu commands. Input goes through the frame or straight to the handlers, and a counting
 * parameter records how changes are bracketed by gestures while the fixture collects the undo
 * texts. Much of it guards one rule: a gesture that begins must end once, however it is
 * interrupted. The later fixtures cover drawing and rebinding to another parameter.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "TsBase/Util/Pasteboard.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/sliders/ScrubText.h"
#include "ui/widgets/sliders/tests/SliderGroupFixture.h"

namespace {

using slider_test::CountingParam;

// These two are event flags, passed as an argument to the mouse and key handlers.
const unsigned kShift = 0x10, kCommand = 0x20;
// These describe the keyboard state and go to setModifierKeys, which stays in force until it is
// set again. Tests that use it therefore set it back to 0.
const unsigned kOptionKey = 0x40, kControlKey = 0x08, kShiftKey = 0x10;

class ScrubTexts : public widget_test::WidgetFixture {
 protected:
  ScrubTexts() {
    useTestFonts();
    Util::SetPasteboardBackend(nullptr);
  }
  // The editor and the pasteboard backend are set through free functions, not on the frame, so
  // they are reset here for the next test. The frame lets go of the menu before the menu is
  // deleted; without a menu the delete does nothing.
  ~ScrubTexts() override {
    UI::setInlineEditor(UI::InlineEditor());
    Util::SetPasteboardBackend(nullptr);
    frame->setActiveMenu(nullptr);
    delete menu;
  }
  // At (50, 50), with the undo prefix "Gain" and the units " dB".
  UI::ScrubText* make(Controller::FloatParam* p) {
    UI::ScrubText* s = new UI::ScrubText(frame, root, "Gain", p);
    s->setBounds(50, 50, 40, 14);
    s->setProperty<String>("UndoPrefix", String("Gain"));
    s->setProperty<String>("UndoUnits", String(" dB"));
    s->getUndoStepSignal().connect([this](const String& t) { undo.push_back(t.StdString()); });
    return s;
  }
  // Gathers the undo texts of all the texts made in a test and is not cleared between loop rounds,
  // so expected sizes add up.
  std::vector<std::string> undo;
  UI::Menu* menu = nullptr;
};

TEST_F(ScrubTexts, TheRangeChoosesDecimalsAndSensitivity) {
  // The wider the range, the bigger the step per pixel and the fewer the decimals. The last case
  // has its minimum above its maximum and falls back to 2 decimals and a step of 0.001.
  const struct {
    value_range<float> range;
    int decimals;
    float sensitivity;
  } cases[] = {{{-24, 24}, 1, 0.1f}, {{20, 20000}, 0, 10.0f}, {{0, 1}, 2, 0.01f}, {{0, 100}, 1, 1.0f}, {{1, 0}, 2, 0.001f}};
  for (const auto& c : cases) {
    CountingParam p(c.range.min, c.range);
    UI::ScrubText* s = make(&p);
    EXPECT_EQ(s->getDecimals(), c.decimals) << c.range.min << ".." << c.range.max;
    EXPECT_FLOAT_EQ(s->getDragSensitivity(), c.sensitivity);
    // The text goes before the parameter it is bound to leaves scope, and frees the spot where the
    // next one is placed.
    delete s;
  }
  CountingParam p(0.5f, {0, 1});
  UI::ScrubText* s = make(&p);
  // A wheel delta of 120 is one notch and adds one sensitivity step: 0.5 + 0.01.
  s->onMouseWheel(UI::Point(1, 1), 120, 0);
  EXPECT_FLOAT_EQ(p.get(), 0.51f);
  EXPECT_EQ(s->getDisplayText(), String("0.51"));
}

TEST_F(ScrubTexts, ReadoutsFollowLogScaleMagnitudeAndReciprocal) {
  CountingParam p(50, {20, 20000});
  UI::ScrubText* s = make(&p);
  // With the log scale on, decimals depend on the value shown: this range alone would give none,
  // yet 50 reads "50.0".
  s->setLogScale(true, value_range<float>(1, 0));
  const struct {
    float value;
    const char* text;
  } log[] = {{50, "50.0"}, {500, "500"}, {15000, "15000"}};
  for (const auto& c : log) {
    p.set(c.value);
    EXPECT_EQ(s->getDisplayText().StdString(), c.text);
  }
  CountingParam q(0.5f, {0, 1000});
  UI::ScrubText* m = make(&q);
  m->setMagnitudeDecimals(true);
  const struct {
    float value;
    const char* text;
  } magnitude[] = {{0.5f, "0.50"}, {50, "50.0"}, {500, "500"}};
  for (const auto& c : magnitude) {
    q.set(c.value);
    EXPECT_EQ(m->getDisplayText().StdString(), c.text);
  }
  CountingParam r(0.25f, {0, 4});
  UI::ScrubText* rec = make(&r);
  rec->reciprocalDisplay = true;
  rec->setDecimals(1);
  // 1 / 0.25 = 4, and the brackets mark the reciprocal. Zero falls back to the plain value.
  EXPECT_EQ(rec->getDisplayText(), String("(4.0)"));
  r.set(0.0f);
  EXPECT_EQ(rec->getDisplayText(), String("0.0")) << "no reciprocal of 0";
}

// Each move adds to the previous one; right and up both raise the value.
TEST_F(ScrubTexts, DragsMoveByTheSensitivityWithOneGestureAndOneUndo) {
  CountingParam p(0, {-24, 24});
  make(&p);
  mouse(UI::MouseLeftDown, 60, 55);
  // Ten pixels right and ten up make 20 steps of 0.1.
  mouse(UI::MouseMove, 70, 45);
  EXPECT_FLOAT_EQ(p.get(), 2.0f);
  // Shift makes a pixel worth ten times as much, 1.0 here, and Command a tenth, 0.01. The modifier
  // applies to the move it comes with and leaves the distance already covered alone.
  mouse(UI::MouseMove, 71, 45, kShift);
  EXPECT_FLOAT_EQ(p.get(), 3.0f);
  mouse(UI::MouseMove, 72, 45, kCommand);
  EXPECT_FLOAT_EQ(p.get(), 3.01f);
  // A hundred coarse pixels would add 100, so the value stops at 24. The pointer is far outside
  // the text by now; the capture keeps the moves coming.
  mouse(UI::MouseMove, 172, 45, kShift);
  EXPECT_FLOAT_EQ(p.get(), 24.0f);
  mouse(UI::MouseLeftUp, 172, 45);
  EXPECT_EQ(p.begins, 1);
  EXPECT_EQ(p.ends, 1);
  EXPECT_EQ(p.setsOutsideGestures, 0);
  EXPECT_EQ(undo, std::vector<std::string>{"Gain: 24.0 dB"});
  mouse(UI::MouseLeftDown, 60, 55);
  mouse(UI::MouseLeftUp, 60, 55);
  EXPECT_EQ(undo.size(), 1u) << "a press that changes nothing";
}

TEST_F(ScrubTexts, ALogDragOfAHundredPixelsMultipliesByTenToThePointThree) {
  CountingParam p(100, {20, 20000});
  UI::ScrubText* s = make(&p);
  s->setLogScale(true, value_range<float>(1, 0));
  mouse(UI::MouseLeftDown, 60, 55);
  // A pixel is worth 0.003 decades, so 100 pixels turn 100 into about 199.5.
  mouse(UI::MouseMove, 160, 55);
  mouse(UI::MouseLeftUp, 160, 55);
  EXPECT_NEAR(p.get() / 100.0f, std::pow(10.0f, 0.3f), 1e-3f);
}

TEST_F(ScrubTexts, TypedTextsTakeHertzAndKilo) {
  // A comma counts as a decimal point and blanks around the number are dropped, but a blank before
  // the suffix makes the text invalid. Invalid texts leave the value at 100, while a valid number
  // beyond the range is clamped.
  const struct {
    const char* typed;
    float expected;
  } cases[] = {{"2.5k", 2500}, {"1khz", 1000}, {"440Hz", 440}, {" 3,5 ", 3.5f}, {"50000", 20000},
               {"12 k", 100},  {"abc", 100},   {"nan", 100},   {"", 100}};
  for (const auto& c : cases) {
    CountingParam p(100, {0, 20000});
    UI::ScrubText* s = make(&p);
    s->applyEditedText(String(c.typed));
    EXPECT_FLOAT_EQ(p.get(), c.expected) << c.typed;
    delete s;
  }
  CountingParam p(100, {0, 20000});
  UI::ScrubText* s = make(&p);
  std::vector<std::string> started;
  UI::setInlineEditor([&started](UI::InlineEdit& e) {
    started.push_back(e.text.StdString());
    e.text = String("2.5k");
    return true;
  });
  s->onMouseLeftDoubleClick(UI::Point(1, 1), 0);
  EXPECT_EQ(started, std::vector<std::string>{"100"});
  EXPECT_FLOAT_EQ(p.get(), 2500.0f);
}

TEST_F(ScrubTexts, HomeAndEndReachTheEndsAndAHeldKeyIsOneGesture) {
  CountingParam p(0, {-24, 24});
  UI::ScrubText* s = make(&p);
  // Key 36 is Home, 35 End and 38 Up. The last argument marks an auto-repeat, which continues the
  // open gesture instead of beginning a new one.
  s->onKeyDown(36, 0, false);
  EXPECT_EQ(p.get(), -24.0f);
  s->onKeyDown(36, 0, true);
  s->onKeyUp(36, 0);
  EXPECT_EQ(p.begins, 1);
  EXPECT_EQ(p.ends, 1);
  EXPECT_EQ(undo.size(), 1u) << "also when the last step changed nothing";
  s->onKeyDown(35, 0, false);
  s->onKeyUp(35, 0);
  EXPECT_EQ(p.get(), 24.0f);
  // The value is already at 24, yet the key still sends an undo text, unlike a mouse press that
  // changes nothing.
  s->onKeyDown(38, kShift, false);
  s->onKeyUp(38, 0);
  EXPECT_EQ(undo.size(), 3u) << "an undo description even at the range's end";
  EXPECT_EQ(p.setsOutsideGestures, 0);
  setModifierKeys(kOptionKey);
  // With Option held the key is refused, so it can go on to another handler.
  EXPECT_FALSE(s->onKeyDown(38, 0, false));
  setModifierKeys(0);
}

TEST_F(ScrubTexts, AKeyGestureEndsWhenTheFocusMovesOrTheTextIsHiddenOrDisabled) {
  for (int ending = 0; ending < 3; ++ending) {
    CountingParam p(0, {-24, 24});
    UI::ScrubText* s = make(&p);
    UI::Window* other = new UI::Window(frame, root, "Other");
    // The text needs the focus first, or moving it away would not be a change.
    frame->setFocus(s);
    int ended = 0;
    s->keyGestureEnded.connect([&ended]() { ++ended; });
    s->onKeyDown(38, 0, false);
    if (ending == 0) frame->setFocus(other);
    if (ending == 1) s->hide();
    if (ending == 2) s->setEnabled(false);
    EXPECT_EQ(p.ends, 1) << ending;
    EXPECT_EQ(ended, 1) << ending;
    // The late key up finds no open gesture and must not end it a second time.
    s->onKeyUp(38, 0);
    EXPECT_EQ(ended, 1) << ending;
    EXPECT_EQ(p.begins, p.ends) << ending;
    delete s;
    delete other;
  }
}

TEST_F(ScrubTexts, ADragEndsOnceWhenTheCaptureIsTakenHiddenDisabledOrTheFocusMoves) {
  for (int ending = 0; ending < 4; ++ending) {
    CountingParam p(0, {-24, 24});
    UI::ScrubText* s = make(&p);
    int releases = 0;
    s->released.connect([&releases]() { ++releases; });
    mouse(UI::MouseLeftDown, 60, 55);
    mouse(UI::MouseMove, 70, 55);
    if (ending == 0) frame->setMouseCapture(root);
    if (ending == 1) s->hide();
    if (ending == 2) s->setEnabled(false);
    if (ending == 3) frame->setFocus(root);
    EXPECT_EQ(releases, 1) << ending;
    EXPECT_EQ(p.ends, 1) << ending;
    // The undo list lives in the fixture, so it grows by one per round: all four endings still
    // report the change made so far.
    EXPECT_EQ(undo.size(), static_cast<size_t>(ending + 1)) << ending;
    s->onMouseLeftRelease(UI::Point(0, 0), 0);
    EXPECT_EQ(releases, 1) << ending;
    // In the first round root holds the capture. Left in place, it would draw the next round's
    // press away from the new text.
    frame->clearMouseCapture();
    delete s;
  }
}

TEST_F(ScrubTexts, DestroyedInTheMiddleOfAGestureItEndsItOnce) {
  for (bool drag : {true, false}) {
    CountingParam p(0, {-24, 24});
    UI::ScrubText* s = make(&p);
    if (drag) {
      mouse(UI::MouseLeftDown, 60, 55);
      mouse(UI::MouseMove, 70, 55);
      ASSERT_EQ(s, frame->getCaptureWindow());
    } else {
      frame->setFocus(s);
      s->onKeyDown(38, 0, false);
    }
    ASSERT_EQ(p.begins, 1) << drag;
    ASSERT_TRUE(p.grabbed) << drag;
    // The parameter outlives the text, so its counters can show that the destructor closed the
    // gesture. The frame must drop its capture as well, or the events below would go to a deleted
    // window.
    delete s;
    EXPECT_EQ(p.ends, 1) << drag;
    EXPECT_FALSE(p.grabbed) << drag;
    EXPECT_EQ(nullptr, frame->getCaptureWindow()) << drag;
    // The rest of the gesture reaches nothing.
    mouse(UI::MouseMove, 80, 55);
    mouse(UI::MouseLeftUp, 80, 55);
    frame->handleKeyEvent(UI::KeyUp, 38, 0, 0, false);
    EXPECT_EQ(p.begins, 1) << drag;
    EXPECT_EQ(p.ends, 1) << drag;
  }
}

TEST_F(ScrubTexts, OptionClickResetsAndShiftClicksSwap) {
  // The value given at construction, -6, is also the default that a reset returns to.
  CountingParam p(-6, {-24, 24});
  UI::ScrubText* s = make(&p);
  int pressedCount = 0, changed = 0;
  s->pressed.connect([&pressedCount]() { ++pressedCount; });
  s->valueChangedByUser.connect([&changed]() { ++changed; });
  p.set(3.0f);
  setModifierKeys(kOptionKey);
  // The reset remembers the 3 it replaces, and the swaps below exchange the two values.
  s->onMouseLeftPress(UI::Point(1, 1), 0);
  setModifierKeys(0);
  EXPECT_EQ(p.get(), -6.0f);
  EXPECT_EQ(pressedCount, 1);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(undo, std::vector<std::string>{"Gain: -6.0 dB"});
  EXPECT_EQ(p.begins, 1) << "a reset that changes the value is one gesture";
  EXPECT_EQ(p.ends, 1);
  // Option+Shift without Control swaps with the remembered 3.
  setModifierKeys(kOptionKey | kShiftKey);
  s->onMouseLeftPress(UI::Point(1, 1), kShift);
  setModifierKeys(0);
  EXPECT_EQ(p.get(), 3.0f);
  s->onMouseLeftPress(UI::Point(1, 1), kShift);
  EXPECT_EQ(p.get(), -6.0f);
  EXPECT_EQ(undo.size(), 3u);
  // Two double-click swaps cancel out, so the value is -6 again and the remembered one still 3.
  s->onMouseLeftDoubleClick(UI::Point(1, 1), kShift);
  s->onMouseLeftDoubleClick(UI::Point(1, 1), kShift);
  EXPECT_EQ(p.get(), -6.0f);
  EXPECT_EQ(undo.size(), 3u) << "double-click swaps send none";
  setModifierKeys(kOptionKey | kShiftKey | kControlKey);
  p.set(1.0f);
  s->onMouseLeftPress(UI::Point(1, 1), kShift);
  setModifierKeys(0);
  // A swap would have brought back 3, so -6 shows that Control turns it into a reset.
  EXPECT_EQ(p.get(), -6.0f) << "Option, Shift and Control reset";
}

TEST_F(ScrubTexts, CopyAndPasteThroughTheMenu) {
  menu = new UI::Menu(frame, nullptr, "Menu", UI::MenuStyle::Plain);
  frame->setActiveMenu(menu);
  CountingParam a(1.25f, {-24, 24}), b(0, {-24, 24});
  UI::ScrubText* sa = make(&a);
  UI::ScrubText* sb = make(&b);
  EXPECT_TRUE(sa->onMouseRightPress(UI::Point(2, 2), 0));
  // The menu offers copying alone until the pasteboard holds a value; pasting is then command 1.
  ASSERT_EQ(menu->getItemCount(), 1u) << "nothing to paste yet";
  sa->onMenuCommand(0);
  // The copy carries five decimals, more than the readout, so the paste below gives exactly 1.25
  // although its undo text says 1.2.
  EXPECT_EQ(Util::GetPasteboardString(nullptr, 1000), String("1.25000"));
  menu->close();
  EXPECT_TRUE(sb->onMouseRightPress(UI::Point(2, 2), 0));
  EXPECT_EQ(menu->getItemCount(), 2u);
  sb->onMenuCommand(1);
  EXPECT_EQ(b.get(), 1.25f);
  EXPECT_EQ(undo.back(), "Gain: 1.2 dB");
  sb->onMenuCommand(1);
  EXPECT_EQ(undo.size(), 1u) << "pasting the present value changes nothing";
  std::vector<uint8_t> inf(4);
  const float infinity = INFINITY;
  std::memcpy(inf.data(), &infinity, 4);
  // Puts the raw bytes of an infinity on the pasteboard. Pasting must drop it rather than clamp
  // it, which would give 24.
  Util::SetPasteboardData(nullptr, 0x54734154u, inf, String(""));
  sb->onMenuCommand(1);
  EXPECT_EQ(b.get(), 1.25f);
  menu->close();
  menu->hide();
  // While another window holds the capture, the press is still consumed but opens no menu. The
  // menu was hidden first so that the check below can tell.
  frame->setMouseCapture(root);
  EXPECT_TRUE(sb->onMouseRightPress(UI::Point(2, 2), 0));
  EXPECT_FALSE(menu->isVisible());
  frame->clearMouseCapture();
}

}  // namespace

namespace {

class ScrubTextLooks : public widget_test::WidgetFixture {
 protected:
  ScrubTextLooks() { useTestFonts(); }
};

TEST_F(ScrubTextLooks, TheTextIsPlacedByTheAlignmentAndDimmedWhenDisabled) {
  Controller::FloatParamMemory p(String(""), 1.5f, value_range<float>(-24, 24));
  UI::ScrubText* s = new UI::ScrubText(frame, root, "Gain", &p);
  s->setBounds(20, 30, 80, 14);
  s->setProperty<unsigned int>("Color", 0xFF10E020u);
  const int w = s->getTextWidth();
  ASSERT_GT(w, 0);
  // Alignment 0, 1 and 2 put the text left, centred and right in the 80 pixels.
  const struct {
    int alignment;
    int x;
  } cases[] = {{0, 0}, {1, (80 - w) / 2}, {2, 80 - w}};
  for (const auto& c : cases) {
    s->alignment = c.alignment;
    widget_test::RecordingDrawContext dc;
    s->draw(dc);
    ASSERT_EQ(dc.texts.size(), 1u);
    EXPECT_EQ(dc.texts[0].at, UI::Point(c.x, 0));
    EXPECT_EQ(dc.texts[0].text, "1.5");
    EXPECT_EQ(dc.texts[0].color, 0xFF10E020u);
    // The focus rectangle is in the parent's coordinates, given as left, right, top and bottom
    // with both ends included. It hugs the text sideways and stays two pixels inside the bounds
    // above and below.
    EXPECT_EQ(s->getFocusRect(), UI::Rect(20 + c.x, 20 + c.x + w - 1, 32, 30 + 14 - 3)) << c.alignment;
  }
  // A fixed width replaces the measured one and starts at the left edge, though the alignment is
  // still 2 from the loop: 20 to 20 + 60 - 1 = 79.
  s->fixedWidth = 60;
  EXPECT_EQ(s->getFocusRect(), UI::Rect(20, 79, 32, 41));
  s->setEnabled(false);
  widget_test::RecordingDrawContext dim;
  s->draw(dim);
  ASSERT_EQ(dim.texts.size(), 1u);
  EXPECT_EQ(dim.texts[0].alpha, 136u);
  s->hideTextWhenDisabled = true;
  widget_test::RecordingDrawContext hidden;
  s->draw(hidden);
  EXPECT_TRUE(hidden.texts.empty());
}

TEST_F(ScrubTextLooks, APreRenderedTextIsCachedUntilTheTextChanges) {
  Controller::FloatParamMemory p(String(""), 1.5f, value_range<float>(-24, 24));
  UI::ScrubText* s = new UI::ScrubText(frame, root, "Gain", &p);
  s->setBounds(0, 0, 80, 14);
  s->setProperty<unsigned int>("Color", 0xFFFF0000u);
  s->setPreRendered(true);
  widget_test::RecordingDrawContext dc;
  // The first draw builds the image and copies it out, so the context records a blit and no text.
  s->draw(dc);
  EXPECT_TRUE(s->hasPreRenderedImage());
  EXPECT_TRUE(dc.texts.empty());
  ASSERT_EQ(dc.blits.size(), 1u);
  const golden::Pixels pixels = render(s, 0xFF000000u);
  // Smoothed glyph edges are darker than the colour asked for, so the test looks for one bright
  // pixel. On black, any green or blue would mean the image lost its colour.
  unsigned brightest = 0;
  for (uint32_t px : pixels.argb) brightest = std::max(brightest, (px >> 16) & 0xFFu);
  EXPECT_GT(brightest, 200u) << "the text in its colour";
  for (uint32_t px : pixels.argb) EXPECT_EQ(px & 0xFFFFu, 0u) << "red only";
  p.set(2.5f);
  // The new value alone drops the image, before any draw.
  EXPECT_FALSE(s->hasPreRenderedImage());
}

// Below 10^(n - 1) the decimals grow to the smallest k with v <= 10^(k + 1).
TEST_F(ScrubTextLooks, ValuesBelowTheMinimumDigitsGainDecimals) {
  Controller::FloatParamMemory p(String(""), 5.0f, value_range<float>(0, 20000));
  UI::ScrubText* s = new UI::ScrubText(frame, root, "Freq", &p);
  ASSERT_EQ(s->getDecimals(), 0);
  // With n = 3 the limit is 100. The value 5 needs k = 0 since 5 <= 10, and 50 needs k = 1 since
  // 50 <= 100. From 100 up the base of 0 decimals stands, so 150 stays "150".
  s->setMinDisplayedDigits(3);
  const struct {
    float value;
    const char* text;
  } cases[] = {{5, "5"}, {50, "50.0"}, {500, "500"}, {25, "25.0"}, {150, "150"}};
  for (const auto& c : cases) {
    p.set(c.value);
    EXPECT_EQ(s->getDisplayText().StdString(), c.text) << c.value;
  }
}

}  // namespace

namespace {

class ScrubTextBinding : public widget_test::WidgetFixture {};

TEST_F(ScrubTextBinding, ALaterBindingChoosesDecimalsAndSensitivityAnew) {
  // Starts without a parameter, so there is no range yet to choose decimals or sensitivity from;
  // setParam has to do it.
  UI::ScrubText* s = new UI::ScrubText(frame, root, "Freq", static_cast<Controller::FloatParam*>(nullptr));
  Controller::FloatParamMemory wide(String(""), 440.0f, value_range<float>(20, 20000));
  s->setParam(&wide);
  EXPECT_EQ(s->getDecimals(), 0);
  EXPECT_FLOAT_EQ(s->getDragSensitivity(), 10.0f);
  EXPECT_EQ(s->getDisplayText(), String("440"));
  // Decimals the owner chose stay; the sensitivity still follows the range.
  s->setDecimals(3);
  Controller::FloatParamMemory narrow(String(""), 0.5f, value_range<float>(0, 1));
  s->setParam(&narrow);
  EXPECT_EQ(s->getDecimals(), 3);
  EXPECT_FLOAT_EQ(s->getDragSensitivity(), 0.01f);
  EXPECT_EQ(s->getDisplayText(), String("0.500"));
  // Both parameters are locals declared after the text, so it is deleted while they still exist.
  delete s;
}

}  // namespace
