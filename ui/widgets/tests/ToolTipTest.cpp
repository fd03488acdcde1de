/*
 * Checks how a tooltip splits its text into lines, with and without wrapping. A test subclass
 * replaces fitting and drawing, so the tests see only the line splitting and the number of fits
 * requested. Each test sets the wrap flag and maximum width first, then the text, and reads the
 * lines back. Limits are measured from sample strings, which keeps them valid for the test font in
 * use.
 */
#include "ui/widgets/ToolTip.h"

#include <string>
#include <vector>

#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

// Records how often it was fitted.
class TestToolTip : public UI::ToolTip {
 public:
  TestToolTip(UI::Frame* frame, UI::Window* parent) : ToolTip(frame, parent) {}
  // Counts the request without resizing anything, so a test can tell whether a new text was
  // processed or ignored.
  void fitToText() override { ++fits; }
  void draw(UI::DrawContext&) override {}
  using ToolTip::maxWidth;
  using ToolTip::wrap;
  int fits = 0;
};

class ToolTips : public widget_test::WidgetFixture {
 protected:
  ToolTips() { useTestFonts(); }
  // Both settings are in place before a test sets any text, so the first split already uses them.
  TestToolTip* make(bool wrap, int maxWidth) {
    TestToolTip* t = new TestToolTip(frame, root);
    t->wrap = wrap;
    t->maxWidth = maxWidth;
    return t;
  }
  int width(const std::string& s) { return canvas->getFont()->measureText(String(s.c_str()), 1.0f); }
  static std::vector<std::string> lines(const UI::ToolTip* t) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < t->getLineCount(); ++i) out.push_back(t->getLine(i).StdString());
    return out;
  }
};

TEST_F(ToolTips, WithoutWrappingTheTextIsSplitAtLineFeedsOnly) {
  // The limit of 10 must have no effect while wrapping is off.
  TestToolTip* t = make(false, 10);
  t->setText("Input\nGain");
  EXPECT_EQ(t->getText(), String("Input\nGain"));
  EXPECT_EQ(lines(t), std::vector<std::string>({"Input", "Gain"}));
  // An index past the last line gives an empty string.
  EXPECT_EQ(t->getLine(2), String(""));
  EXPECT_EQ(t->getMaxLineWidth(), std::max(width("Input"), width("Gain")));
  EXPECT_EQ(t->fits, 1);
  t->setText("Input\nGain");
  EXPECT_EQ(t->fits, 1) << "the same text changes nothing";
  EXPECT_EQ(t->getName(), String("ToolTip"));
}

TEST_F(ToolTips, WrappingBreaksAfterTheLastSpaceOrHyphenThatFits) {
  const std::string text = "Sets the output ceiling of the limiter";
  // A line exactly as wide as the limit still fits and is not broken.
  TestToolTip* fits = make(true, width(text));
  fits->setText(text.c_str());
  EXPECT_EQ(lines(fits), std::vector<std::string>({text}));

  const int limit = width("Sets the output ");
  TestToolTip* t = make(true, limit);
  t->setText(text.c_str());
  const std::vector<std::string> l = lines(t);
  ASSERT_GE(l.size(), 2u);
  std::string joined;
  for (const std::string& line : l) {
    EXPECT_LE(width(line), limit) << line;
    // Joining the lines without a separator must rebuild the source, because the space or hyphen
    // at a break stays with the line before it.
    joined += line;
  }
  EXPECT_EQ(joined, text) << "breaks are inserted, nothing is lost";
  EXPECT_EQ(l[0], "Sets the output ") << "the space stays at the end of its line";

  TestToolTip* hyphen = make(true, width("Mid-side-"));
  hyphen->setText("Mid-side-processing");
  EXPECT_EQ(lines(hyphen)[0], "Mid-side-");
}

TEST_F(ToolTips, ExistingLineFeedsStartNewMeasuredLines) {
  // The limit includes the trailing space, so "short line two " just fits and "words" moves on.
  // The first line ends at its own line feed although there is room left.
  TestToolTip* t = make(true, width("short line two "));
  t->setText("short\nshort line two words");
  const std::vector<std::string> l = lines(t);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], "short");
  EXPECT_EQ(l[1], "short line two ");
  EXPECT_EQ(l[2], "words");
}

TEST_F(ToolTips, AWordWithoutBreaksIsCutOneCharacterBeforeTheOverflow) {
  // Seven characters fit this limit, yet the first line is expected to hold six.
  const int limit = width("Oversam");
  TestToolTip* t = make(true, limit);
  t->setText("Oversampling");
  const std::vector<std::string> l = lines(t);
  ASSERT_GE(l.size(), 2u);
  // "Oversamp" overflows at "p": the break goes one character earlier.
  EXPECT_EQ(l[0], "Oversa");
}

TEST_F(ToolTips, ANarrowWidthStillKeepsOneCharacterPerLine) {
  TestToolTip* t = make(true, 1);  // not even one character fits
  t->setText("W\xC3\xA9ight");
  const std::vector<std::string> l = lines(t);
  // At least one character goes on each line even if it is too wide, so splitting always advances.
  // The two-byte character stays whole.
  EXPECT_EQ(l, std::vector<std::string>({"W", "\xC3\xA9", "i", "g", "h", "t"}));
}

}  // namespace
