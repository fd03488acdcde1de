/*
 * Checks the text side of a slider group: how values become readouts, how typed or pasted text
 * becomes values, and how the context menu leads to copy, paste and the inline editor. The decimal
 * separator, the inline editor and the pasteboard are shared beyond a single group, so the fixture
 * puts them back after each test. Menu tests must call makeMenu() first, because the group opens
 * the menu that is active in the frame.
 */
#include <cstring>
#include <memory>

#include "TsBase/Util/Pasteboard.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/sliders/tests/SliderGroupFixture.h"

namespace {

using slider_test::CountingParam;
using slider_test::TestGroup;

class SliderGroupTexts : public slider_test::GroupFixture {
 protected:
  // Starts without a pasteboard left by an earlier test, since the menu offers Paste only when
  // there is something to paste.
  SliderGroupTexts() { Util::SetPasteboardBackend(nullptr); }
  ~SliderGroupTexts() override {
    String::SetDecimalSeparatorForTesting('.');
    // An editor installed by a test can hold references to that test's local variables, so it must
    // not outlive the test.
    UI::setInlineEditor(UI::InlineEditor());
    Util::SetPasteboardBackend(nullptr);
    // The frame has to let go of the menu before it is deleted, or it would keep a dangling
    // pointer.
    if (menu) frame->setActiveMenu(nullptr);
    delete menu;
  }
  // The frame's shared in-canvas menu.
  UI::Menu* makeMenu() {
    // Created without a parent window, so the fixture keeps the pointer and deletes the menu
    // itself.
    menu = new UI::Menu(frame, nullptr, "Menu", UI::MenuStyle::Plain);
    frame->setActiveMenu(menu);
    return menu;
  }
  std::vector<std::string> menuItems() const {
    std::vector<std::string> items;
    for (unsigned i = 0; i < menu->getItemCount(); ++i) items.push_back(menu->getItemText(i)->getText().StdString());
    return items;
  }
  // Aims two pixels inside the item's top left corner and sends both press and release, as a real
  // click would.
  void clickItem(unsigned index) {
    const UI::Rect r = menu->getItemRect(index);
    menu->onMouseLeftPress(UI::Point(r.left + 2, r.top + 2), 0);
    menu->onMouseLeftRelease(UI::Point(r.left + 2, r.top + 2), 0);
  }
  static std::vector<uint8_t> floatBytes(float v) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
  }
  UI::Menu* menu = nullptr;
};

TEST_F(SliderGroupTexts, ReadoutsFollowDecimalsBudgetsEndsAndRatios) {
  struct Case {
    value_range<float> range;
    UI::SliderScaleType type;
    int decimals;
    int digits, dropDigits;  // 0: unset
    bool automatic, plus;
    float value;
    const char* expected;
  };
  // Rounding -0.04 to one decimal drops the minus sign, but with two decimals "-0.00" keeps it.
  // Ratios below 1 show their reciprocal in brackets, so 0.25 reads "(4.0)", while 0 has none and
  // stays plain. In a budget of four digits the minus sign takes a place, so -123.456 loses its
  // decimals and 123.456 keeps one. Drop digits of 3 remove the decimals of 1234.56, which has
  // four digits before the point. Automatic decimals shrink as the number grows, and the plus sign
  // is left off zero.
  const Case cases[] = {
      {{-1, 1}, UI::ScaleLinear, 1, 0, 0, false, false, 0.04f, "0.0"},
      {{-1, 1}, UI::ScaleLinear, 1, 0, 0, false, false, -0.04f, "0.0"},
      {{-1, 1}, UI::ScaleLinear, 1, 0, 0, false, false, -0.06f, "-0.1"},
      {{-1, 1}, UI::ScaleLinear, 2, 0, 0, false, false, -0.004f, "-0.00"},
      {{0.25f, 4}, UI::ScaleRatioLog, 1, 0, 0, false, false, 4, "4.0"},
      {{0.25f, 4}, UI::ScaleRatioLog, 1, 0, 0, false, false, 1, "1.0"},
      {{0.25f, 4}, UI::ScaleRatioLinear, 1, 0, 0, false, false, 0.25f, "(4.0)"},
      {{0, 4}, UI::ScaleRatioLinear, 1, 0, 0, false, false, 0, "0.0"},
      {{-200, 200}, UI::ScaleLinear, 2, 4, 0, false, false, 123.456f, "123.5"},
      {{-200, 200}, UI::ScaleLinear, 2, 4, 0, false, false, -123.456f, "-123"},
      {{0, 2000}, UI::ScaleLinear, 2, 0, 3, false, false, 1234.56f, "1235"},
      {{-60, 0}, UI::ScaleLinear, 1, 0, 0, true, false, -5, "-5.00"},
      {{-60, 0}, UI::ScaleLinear, 1, 0, 0, true, false, -50, "-50.0"},
      {{-60, 0}, UI::ScaleLinear, 1, 0, 0, true, false, -0.5f, "-0.50"},
      {{-60, 0}, UI::ScaleLinear, 1, 0, 0, true, false, -0.000001f, "-0"},
      {{-10, 10}, UI::ScaleLinear, 1, 0, 0, false, true, 2.5f, "+2.5"},
      {{-10, 10}, UI::ScaleLinear, 1, 0, 0, false, true, 0, "0.0"},
  };
  for (const Case& c : cases) {
    CountingParam p(c.value, c.range);
    TestGroup* g = group(&p);
    g->setScaleType(c.type);
    g->automaticDecimals = c.automatic;
    g->showPlusSign = c.plus;
    if (c.digits) g->setMaxDigits(c.digits);
    if (c.dropDigits) g->setDecimalsDropDigits(c.dropDigits);
    g->setDecimalPlaces(c.decimals);
    EXPECT_EQ(g->getSlider()->getReadoutText().StdString(), c.expected) << c.value;
    delete g;
  }
}

// The end text replaces the number whatever the decimal places are. With 26 places no new readout
// is made: the parameter moves to -7 while the slider goes on showing the previous text.
TEST_F(SliderGroupTexts, EndTextsAndTooManyDecimals) {
  CountingParam p(-100, {-100, 0});
  TestGroup* g = group(&p);
  g->setLowEnd(-100.0f, String("-Inf"));
  g->setDecimalPlaces(3);
  EXPECT_EQ(g->getSlider()->getReadoutText(), String("-Inf"));
  p.set(-6.0f);
  EXPECT_EQ(g->getSlider()->getReadoutText(), String("-6.000"));
  g->setDecimalPlaces(26);
  p.set(-7.0f);
  EXPECT_EQ(g->getSlider()->getReadoutText(), String("-6.000")) << "kept";
}

// The sign is dropped from a rounded zero with a comma too. Typed text may use either separator,
// but the readout and the undo description follow the locale.
TEST_F(SliderGroupTexts, ACommaLocaleShowsACommaAndReadsBoth) {
  String::SetDecimalSeparatorForTesting(',');
  CountingParam p(-0.06f, {-60, 0});
  TestGroup* g = group(&p);
  EXPECT_EQ(g->getSlider()->getReadoutText(), String("-0,1"));
  p.set(-0.04f);
  EXPECT_EQ(g->getSlider()->getReadoutText(), String("0,0"));
  g->setValueFromText(String("-1,5"));
  EXPECT_FLOAT_EQ(p.get(), -1.5f);
  g->setValueFromText(String("-2.5"));
  EXPECT_FLOAT_EQ(p.get(), -2.5f);
  EXPECT_EQ(undo.back(), "Gain: -2,5 dB");
}

TEST_F(SliderGroupTexts, TypedTextsBecomeValues) {
  struct Case {
    value_range<float> range;
    UI::SliderScaleType type;
    const char* typed;
    float start, expected;
  };
  // In a ratio scale "(4)" and "-4" both mean one to four, 0.25, and "(0)", which has no
  // reciprocal, ends at the low end. Where the range has no positive values, a plain "12" is taken
  // as -12. Text that is not wholly a number, such as "12 dB", and "nan" leave the value alone.
  const Case cases[] = {
      {{0.25f, 4}, UI::ScaleRatioLog, "(4)", 1, 0.25f},
      {{0.25f, 4}, UI::ScaleRatioLog, "-4", 1, 0.25f},
      {{0.25f, 4}, UI::ScaleRatioLog, "4", 1, 4},
      {{0.25f, 4}, UI::ScaleRatioLog, "(0)", 1, 0.25f},
      {{-60, 0}, UI::ScaleLinear, "12", 0, -12},
      {{-60, 0}, UI::ScaleLinear, "-12", 0, -12},
      {{-60, 0}, UI::ScaleLinear, "12 dB", -3, -3},
      {{-60, 0}, UI::ScaleLinear, "", -3, -3},
      {{0, 10}, UI::ScaleLinear, "1,5", 0, 1.5f},
      {{-60, 0}, UI::ScaleLinear, "-Inf", -3, -60},
      {{-60, 0}, UI::ScaleLinear, "nan", -3, -3},
  };
  for (const Case& c : cases) {
    CountingParam p(c.start, c.range);
    TestGroup* g = group(&p);
    g->setScaleType(c.type);
    undo.clear();
    g->setValueFromText(String(c.typed));
    EXPECT_FLOAT_EQ(p.get(), c.expected) << c.typed;
    EXPECT_EQ(p.begins, p.ends);
    delete g;
  }
  CountingParam p(-3, {-100, 0});
  TestGroup* g = group(&p);
  // With an end text set, typing it selects the end value, and the undo description shows the text
  // instead of a number. The value held before, -3, becomes the remembered one.
  g->setLowEnd(-100.0f, String("-Inf"));
  g->setValueFromText(String("  -INF "));
  EXPECT_EQ(p.get(), -100.0f);
  EXPECT_EQ(g->getRememberedValue(), -3.0f);
  EXPECT_EQ(undo.back(), "Gain: -Inf dB");
}

TEST_F(SliderGroupTexts, CopyPutsTheFloatAndFiveDecimalsAndPastePrefersTheFloat) {
  CountingParam a(0.1f, {-1, 1}), b(0, {-1, 1});
  TestGroup* ga = group(&a);
  TestGroup* gb = group(&b);
  // The menu commands are numbered 0 for copy, 1 for paste and 2 for edit, whichever items the
  // menu currently shows.
  ga->onContextMenuCommand(0);
  EXPECT_EQ(Util::GetPasteboardString(nullptr, 1000), String("0.10000"));
  std::vector<uint8_t> bytes;
  Util::GetPasteboardData(nullptr, 0x54734153u, bytes, 10000);
  EXPECT_EQ(bytes, floatBytes(0.1f));
  gb->onContextMenuCommand(1);
  EXPECT_EQ(b.get(), 0.1f) << "the float itself, not the rounded text";
  EXPECT_EQ(b.begins, 1);
  EXPECT_EQ(undo.size(), 1u);

  // Text only; then typed data too short, a NaN and an infinity.
  Util::SetPasteboardBackend(nullptr);
  Util::SetPasteboardData(nullptr, checked_value<unsigned int>(), {}, String("0,5"));
  gb->onContextMenuCommand(1);
  EXPECT_EQ(b.get(), 0.5f);
  Util::SetPasteboardData(nullptr, 0x54734153u, {1, 2}, String(""));
  gb->onContextMenuCommand(1);
  EXPECT_EQ(b.get(), 0.5f);
  for (std::vector<uint8_t> pattern : {std::vector<uint8_t>{0, 0, 0xC0, 0x7F}, std::vector<uint8_t>{0, 0, 0x80, 0x7F}}) {
    Util::SetPasteboardData(nullptr, 0x54734153u, pattern, String(""));
    gb->onContextMenuCommand(1);
    EXPECT_EQ(b.get(), 0.5f);
  }
  // Two pastes wrote a value, 0.1 and 0.5. The refused ones in between and after must not add
  // descriptions.
  EXPECT_EQ(undo.size(), 2u);
}

TEST_F(SliderGroupTexts, RightClicksOnTheSliderOrTheLabelAreaOpenTheMenu) {
  makeMenu();
  CountingParam p(-6, {-60, 0});
  TestGroup* g = group(&p);
  g->setBounds(20, 40, 215, 20);
  g->getLabel()->setBounds(0, 0, 10, 8);
  EXPECT_TRUE(g->onMouseRightPress(UI::Point(100, 10), 0));
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(menuItems(), (std::vector<std::string>{"Copy", "Edit"})) << "nothing to paste";
  // The menu opens at the press point in frame coordinates: the group's corner at (20, 40) plus
  // (100, 10).
  EXPECT_EQ(menu->getRect().left, 120);
  EXPECT_EQ(menu->getRect().top, 50);
  clickItem(0);
  EXPECT_EQ(Util::GetPasteboardString(nullptr, 1000), String("-6.00000"));

  menu->close();
  menu->hide();
  EXPECT_TRUE(g->onMouseRightPress(UI::Point(3, 3), 0));
  EXPECT_EQ(menuItems(), (std::vector<std::string>{"Copy", "Paste", "Edit"}));
  menu->close();
  menu->hide();

  // Outside the slider's track: 215 wide, so x 215 and beyond; under the label area only.
  g->setBounds(20, 40, 215, 30);
  // The group's layout stretches the slider over the whole group, so the smaller bounds must be
  // set after the group's own. The press at y 25 then falls below the slider and is not handled.
  g->getSlider()->setBounds(0, 0, 215, 20);
  EXPECT_FALSE(g->onMouseRightPress(UI::Point(100, 25), 0));

  // While another window holds the mouse, the press is still reported as handled but opens no
  // menu. The same holds further down, where both options are off and the menu would be empty.
  frame->setMouseCapture(root);
  EXPECT_TRUE(g->onMouseRightPress(UI::Point(100, 10), 0));
  EXPECT_FALSE(menu->isVisible());
  frame->clearMouseCapture();

  g->clipboardEnabled = false;
  g->editEnabled = false;
  EXPECT_TRUE(g->onMouseRightPress(UI::Point(100, 10), 0));
  EXPECT_EQ(menu->getItemCount(), 0u);
  EXPECT_FALSE(menu->isVisible());
}

// The press lands at (380, 295) in a frame of 400 by 300, so the menu is pushed left and up until
// its far edges touch the frame's. The popup offset records how far the press point lies from the
// menu's moved corner.
TEST_F(SliderGroupTexts, AMenuThatWouldLeaveTheFrameMovesInside) {
  makeMenu();
  CountingParam p(-6, {-60, 0});
  TestGroup* g = group(&p);
  g->setBounds(180, 280, 215, 20);
  EXPECT_TRUE(g->onMouseRightPress(UI::Point(200, 15), 0));
  const int w = menu->getWidth(), h = menu->getHeight();
  EXPECT_EQ(menu->getRect().left, 400 - w);
  EXPECT_EQ(menu->getRect().top, 300 - h);
  EXPECT_EQ(menu->getPopupOffset().get().x, 380 - (400 - w));
  EXPECT_EQ(menu->getPopupOffset().get().y, 295 - (300 - h));
}

TEST_F(SliderGroupTexts, EditHidesTheMenuAndOpensTheInlineEditor) {
  makeMenu();
  CountingParam p(-6, {-60, 0});
  TestGroup* g = group(&p);
  std::vector<std::string> started;
  // The editor receives the readout text, replaces it and returns true. The group then treats the
  // new text like typed input, so "12" becomes -12 in this range.
  UI::setInlineEditor([&started](UI::InlineEdit& e) {
    started.push_back(e.text.StdString());
    e.text = String("12");
    return true;
  });
  g->onMouseRightPress(UI::Point(100, 10), 0);
  // Edit is the second item here because nothing can be pasted, although its command number is 2.
  clickItem(1);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(started, std::vector<std::string>{"-6.0"});
  EXPECT_FLOAT_EQ(p.get(), -12.0f);
  EXPECT_EQ(undo, std::vector<std::string>{"Gain: -12.0 dB"});

  frame->setActiveMenu(nullptr);
  g->onContextMenuCommand(2);
  EXPECT_EQ(started.size(), 1u) << "no menu, no editor";
  frame->setActiveMenu(menu);
}

}  // namespace
