/*
 * Breaks text into lines, first through the static breakLines alone, then through real widgets
 * whose lines are child Text windows. The breaking cases use a made-up measure, so their widths
 * are exact; the widget tests take their expected widths and heights from the canvas's font 0. A
 * change of text or size rebuilds the lines, so a pointer from getLine has to be fetched again
 * after it.
 */
#include "ui/widgets/controls/MultiText.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "ui/core/WindowFactory.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::MultiText;

// 10 pixels per character (not per byte), so that UTF-8 text measures as it reads.
int tenPerCharacter(const String& s) {
  int n = 0;
  // UTF-8 continuation bytes have the top bits 10, so counting the other bytes counts characters:
  // the two bytes C3 A9 give one character, 10 pixels.
  for (unsigned i = 0; i < s.Length(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++n;
  return 10 * n;
}

// One row of input to breakLines with the segments it must return; the offset is the left indent
// of a segment in pixels.
struct BreakCase {
  const char* what;
  const char* text;
  int width;
  bool autoSize;
  std::vector<std::pair<std::string, int>> segments;  // text, offset
};

TEST(MultiTextBreaking, SegmentsAndIndents) {
  // With 10 pixels a character, "abc def" is 70 wide and does not fit in 50, so it breaks at the
  // space, which belongs to neither line. In the tab row "Key:one" takes 70 of 100 and " two"
  // would make it 110, so the rest wraps. It hangs at 40, the width of the four characters before
  // the tab; the tab itself disappears, and the line feed ends the indent.
  const BreakCase cases[] = {
      {"narrower than a pixel: all of it", " a\nb ", 0, false, {{" a\nb ", 0}}},
      {"empty", "", 100, false, {{"", 0}}},
      {"line feeds, trimmed", " a \n\n b ", 100, false, {{"a", 0}, {"", 0}, {"b", 0}}},
      {"breaks at the space", "abc def", 50, false, {{"abc", 0}, {"def", 0}}},
      {"a long word is cut before the overflow", "abcdefgh", 30, false, {{"abc", 0}, {"def", 0}, {"gh", 0}}},
      {"the last line wraps too", "aaaa bbb", 70, false, {{"aaaa", 0}, {"bbb", 0}}},
      {"a tab sets the hanging indent", "Key:\tone two three\nnext", 100, false,
       {{"Key:one", 0}, {"two three", 40}, {"next", 0}}},
      {"auto size breaks at line feeds only", "a long line\nb", 20, true, {{"a long line", 0}, {"b", 0}}},
      {"characters are never split", "\xC3\xA9\xC3\xA9\xC3\xA9", 25, false,
       {{"\xC3\xA9\xC3\xA9", 0}, {"\xC3\xA9", 0}}},
      {"a character wider than the window gets its own line", "abc", 5, false, {{"a", 0}, {"b", 0}, {"c", 0}}},
      {"so does wide white space", "a b", 5, false, {{"a", 0}, {"", 0}, {"b", 0}}},
  };
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.what);
    int calls = 0;
    const auto measure = [&calls](const String& s) {
      // A scan that makes no progress would measure for ever.
      if (++calls > 10000) throw std::runtime_error("no progress");
      return tenPerCharacter(s);
    };
    std::vector<MultiText::Segment> segments;
    // The exception from the measure is the way out of a loop inside breakLines. ASSERT_NO_THROW
    // turns it into a failure and leaves the test, so the rows after it do not run.
    ASSERT_NO_THROW(segments = MultiText::breakLines(String(c.text), c.width, c.autoSize, measure));
    // Plain pairs can be compared as a whole vector, which checks the number of segments along
    // with their contents.
    std::vector<std::pair<std::string, int>> got;
    for (const auto& p : segments) got.emplace_back(p.text.StdString(), p.offset);
    EXPECT_EQ(c.segments, got);
  }
}

class MultiTexts : public widget_test::WidgetFixture {
 protected:
  MultiTexts() { useTestFonts(); }
  // The widget is created under root, and the tests of this fixture never delete it. Sizes are
  // left to the caller, because without auto size the width decides where the text breaks.
  MultiText* make(const char* text, bool autoSize, UI::Justification j = UI::JustificationLeft, bool lazy = false) {
    return new MultiText(frame, root, "Multi", String(text), checked_value<unsigned int>(), autoSize, j,
                         UI::Window::LayoutCodeMade, checked_value<unsigned int>(0xFF102030u), lazy);
  }
  int lineHeight() const { return canvas->getFont(checked_value<unsigned int>(0u))->getLineHeight(); }
  int width(const char* s) const { return canvas->getFont(checked_value<unsigned int>(0u))->getTextWidth(String(s)); }
};

TEST_F(MultiTexts, AutoSizeFitsTheLinesAndNamesThem) {
  MultiText* m = make("First line\nSecond, longer line", true);
  m->setLineSpacing(-3);
  ASSERT_EQ(2u, m->getLineCount());
  EXPECT_EQ(String("Text 0"), m->getLine(0)->getName());
  EXPECT_EQ(String("Text 1"), m->getLine(1)->getName());
  EXPECT_EQ(String("Second, longer line"), m->getLine(1)->getText());
  // Without an index the widest line sets the width, here the second. The spacing counts between
  // lines and not after the last, so two lines with -3 take 2 x line height - 3.
  m->fitWidthToText();
  m->fitHeightToLines();
  EXPECT_EQ(m->getLine(1)->getWidth(), m->getWidth());
  EXPECT_EQ(2 * lineHeight() - 3, m->getHeight());
  EXPECT_EQ(lineHeight() - 3, m->getLine(1)->getRect().top);
  m->fitWidthToText(checked_value<unsigned int>(0u));
  EXPECT_EQ(m->getLine(0)->getWidth(), m->getWidth());
  EXPECT_FALSE(m->isEnabled());
  EXPECT_EQ(0xFF102030u, m->getLine(0)->getColor());

  // A new auto-size widget already has the size of its text, with no call to the fit methods.
  MultiText* fresh = make("One\nTwo\nThree", true);
  EXPECT_EQ(3 * lineHeight(), fresh->getHeight());
  EXPECT_EQ(width("Three"), fresh->getWidth());
}

TEST_F(MultiTexts, JustificationPlacesTheLinesAndTheIndentHangsOnlyWhenNotCentred) {
  const String text("Key:\tvalue that wraps");
  MultiText* m = make("", false);
  // One pixel more than the first line needs, so "wraps" is the word that moves down. The measured
  // string has no tab, since the tab takes no room in the line. The text is set after the bounds,
  // when the width is known.
  m->setBounds(0, 0, width("Key:value that") + 1, 100);
  m->setText(text);
  ASSERT_EQ(2u, m->getLineCount());
  UI::Text* second = m->getLine(1);
  EXPECT_EQ(String("wraps"), second->getText());
  const int W = m->getWidth(), indent = width("Key:");
  EXPECT_EQ(indent, second->getRect().left);
  m->setJustification(UI::JustificationRight);
  second = m->getLine(1);
  // The indent is added for right justification too; centring is the case that drops it.
  EXPECT_EQ(W - second->getWidth() + indent, second->getRect().left);
  // The link goes one way: setJustification leaves the property at its old value, while setting
  // the property also changes what getJustification returns.
  EXPECT_EQ(UI::JustificationLeft, m->getProperty<UI::Justification>("Justification").get());
  m->setProperty<UI::Justification>("Justification", UI::JustificationCenter);
  EXPECT_EQ(UI::JustificationCenter, m->getJustification());
  second = m->getLine(1);
  // The two halves are rounded separately. For a width of 100 and a line of 51 that gives 50 - 25
  // = 25, where (100 - 51) / 2 would give 24.
  EXPECT_EQ(W / 2 - second->getWidth() / 2, second->getRect().left);
}

// A rebuild destroys the old lines: a line's end tells it, not a new line's
// address (the allocator may hand out the same one).
TEST_F(MultiTexts, RebuildsOnlyForAChange) {
  MultiText* m = make("Same", false);
  bool lineGone = false;
  // Clears the flag and connects to the line that is first now. The connection is of no use once
  // that line is destroyed, so it has to be called again after a rebuild.
  const auto watchFirstLine = [&]() {
    lineGone = false;
    return ScopedConnection(m->getLine(0)->getDestroyingSignal().connect([&lineGone]() { lineGone = true; }));
  };
  {
    ScopedConnection watch = watchFirstLine();
    // These four calls pass the values the widget already has, and the first line must survive
    // them.
    m->setText("Same");
    m->setLineSpacing(0);
    m->setFont(checked_value<unsigned int>());
    m->setBounds(m->getRect().left, m->getRect().top, m->getWidth(), m->getHeight());
    EXPECT_FALSE(lineGone) << "nothing changed";
    m->setBounds(0, 0, 50, 30);
    EXPECT_TRUE(lineGone) << "a new size rebuilds";
  }
  ASSERT_EQ(1u, m->getLineCount());
  ScopedConnection watch = watchFirstLine();
  m->setText("Other");
  EXPECT_TRUE(lineGone) << "a new text rebuilds";
  EXPECT_EQ(String("Other"), m->getLine(0)->getText());
}

TEST_F(MultiTexts, ColourAndAlphaReachEveryLine) {
  MultiText* m = make("a\nb", false);
  m->setProperty<unsigned int>("Color", 0xFF00FF00u);
  m->setAlpha(90);
  for (unsigned i = 0; i < 2; ++i) {
    EXPECT_EQ(0xFF00FF00u, m->getLine(i)->getColor());
    EXPECT_EQ(90, m->getLine(i)->getOwnAlpha());
  }
}

TEST_F(MultiTexts, LazyLayoutBuildsNoLinesWhileHidden) {
  MultiText* m = make("one", false, UI::JustificationLeft, true);
  m->hide();
  m->setText("one\ntwo");
  // The count is zero, not one: a line made from the old text must not remain while the new text
  // waits for a paint.
  EXPECT_EQ(0u, m->getLineCount());
  m->show();
  widget_test::RecordingDrawContext dc;
  m->draw(dc);
  EXPECT_EQ(2u, m->getLineCount());
  m->hide();
  // Pre-rendering is switched on while the widget is hidden, and this must not drop the lines the
  // draw has built.
  m->setPreRendered(true);
  EXPECT_EQ(2u, m->getLineCount());  // hiding alone keeps them
}

TEST_F(MultiTexts, ClicksOnceEnabledAndLayoutsMakeIt) {
  MultiText* m = make("x", false);
  // The widget starts disabled, as the auto size test checks, so it has to be enabled before it
  // takes the mouse.
  m->setEnabled(true);
  m->setBounds(10, 10, 50, 20);
  int clicks = 0, doubles = 0;
  m->clicked.connect([&clicks]() { ++clicks; });
  m->doubleClicked.connect([&doubles]() { ++doubles; });
  EXPECT_TRUE(mouse(UI::MouseLeftDown, 20, 15));
  mouse(UI::MouseLeftUp, 20, 15);
  // Called directly, past the mouse routing. The single-click count stays at 1 afterwards, so a
  // double click does not also count as a click.
  EXPECT_TRUE(m->onMouseLeftDoubleClick(UI::Point(1, 1), 0));
  EXPECT_EQ(1, clicks);
  EXPECT_EQ(1, doubles);

  UI::WindowFactory factory;
  UI::registerSimpleWindowTypes(factory);
  UI::Window* made = factory.create("MultiText", frame, root, "Made");
  auto* multi = dynamic_cast<MultiText*>(made);
  ASSERT_NE(nullptr, multi);
  EXPECT_FALSE(multi->isAutoSize());
  EXPECT_EQ(UI::Window::LayoutFactoryMade, multi->getDynamicLayout());
  EXPECT_EQ(String(""), multi->getText());
}

}  // namespace
