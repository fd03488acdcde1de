/*
 * Checks how a text label sizes, draws, shortens, hit-tests and caches its text. Most tests create
 * an auto-sizing label, change it through setters or named properties, then compare its geometry
 * with a direct font measurement or its output with the calls kept by a recording draw context.
 * The last fixture runs inside a host window, because it also changes the backing scale. Expected
 * widths are computed from the same test fonts at run time, so few pixel widths are written down.
 */
#include "ui/widgets/Text.h"

#include <functional>
#include <string>
#include <vector>

#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/core/Frame.h"
#include "ui/core/Palette.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::EllipsisMode;
using UI::Point;
using UI::Text;

class Texts : public widget_test::WidgetFixture {
 protected:
  Texts() { useTestFonts(); }
  // The unset optional values leave font, position and colour at the label's defaults, so a test
  // that needs one of them sets it afterwards or calls the constructor itself.
  Text* make(const char* text, bool autoSize = true) {
    return new Text(frame, root, "Label", String(text), checked_value<unsigned int>(),
                    UI::Window::LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                    checked_value<String>(), autoSize);
  }
  // Measures at scale 1 with the canvas's default font, so it matches a label only while that
  // label uses the default font.
  int width(const char* text) { return canvas->getFont()->measureText(String(text), 1.0f); }
};

TEST_F(Texts, AnEmptyLabelLocksOnlyItsHeightUntilItHasText) {
  Text* t = make("");
  EXPECT_TRUE(t->isFixedHeight());
  EXPECT_FALSE(t->isFixedWidth());
  EXPECT_EQ(t->getHeight(), canvas->getFont()->getLineHeight());
  // The width of 77 is accepted because an empty label leaves it free, while the height of 3 is
  // overridden by the line height. Once there is text, the width is locked as well.
  t->setBounds(5, 6, 77, 3);
  EXPECT_EQ(t->getWidth(), 77);
  EXPECT_EQ(t->getHeight(), canvas->getFont()->getLineHeight());
  t->setText("Gain");
  EXPECT_TRUE(t->isFixedWidth());
  EXPECT_EQ(t->getWidth(), width("Gain"));
  EXPECT_FALSE(t->isEnabled());
  EXPECT_EQ(t->getColor(), 0xFFFFFFFFu);
}

TEST_F(Texts, AutoSizeKeepsTheAlignmentAnchor) {
  struct Case {
    UI::HAlignment alignment;
    int expectedShift;  // of the left edge, in parts of the growth: 0, 1/2 or 1
  };
  const int from = width("ab"), to = width("abcdefgh");
  // The growth must be large enough for no shift, half a shift and a full shift to be clearly
  // different results.
  ASSERT_GT(to - from, 10);
  for (const Case& c : {Case{UI::HAlignmentLeft, 0}, Case{UI::HAlignmentCenter, 1}, Case{UI::HAlignmentRight, 2}}) {
    SCOPED_TRACE(c.alignment);
    Text* t = make("ab");
    t->setProperty<UI::HAlignment>("HAlignment", c.alignment);
    // Keeps the measured size and moves only the left edge to 200, the position from which the
    // shifts are counted.
    t->setBounds(200, 10, t->getWidth(), t->getHeight());
    t->setText("abcdefgh");
    const int growth = to - from;
    // The field counts halves of the growth. With a growth of 31, a centred label moves left by 31
    // / 2 = 15, from 200 to 185, and a right-aligned one by 31, to 169, which keeps its right edge
    // in place.
    const int shift = c.expectedShift == 0 ? 0 : (c.expectedShift == 1 ? growth / 2 : growth);
    EXPECT_EQ(t->getRect().left, 200 - shift);
    EXPECT_EQ(t->getWidth(), to);
    delete t;
  }
}

TEST_F(Texts, ADropShadowWidensTheLabelAndShiftsTheTextForNegativeOffsets) {
  Text* t = make("Level");
  const int w = width("Level"), h = canvas->getFont()->getLineHeight();
  t->setProperty<unsigned int>("Color", 0xFF102030u);
  // The label grows by the absolute offset on each axis. A negative x offset would put the shadow
  // outside the left edge, so the text itself moves right by 2 and the shadow lands at 0.
  t->setDropShadow(checked_value<unsigned int>(0xFF000000u), Point(-2, 3));
  EXPECT_EQ(t->getWidth(), w + 2);
  EXPECT_EQ(t->getHeight(), h + 3);
  t->setAlpha(200);
  widget_test::RecordingDrawContext dc;
  t->draw(dc);
  ASSERT_EQ(dc.texts.size(), 2u);
  EXPECT_EQ(dc.texts[0].at, Point(0, 3));  // shadow: text position plus the offset
  EXPECT_EQ(dc.texts[0].color, 0xFF000000u);
  // The shadow is drawn first, underneath, at three quarters of the label's alpha: 200 * 3 >> 2 =
  // 150.
  EXPECT_EQ(dc.texts[0].alpha, (200u * 3) >> 2);
  EXPECT_EQ(dc.texts[1].at, Point(2, 0));
  EXPECT_EQ(dc.texts[1].color, 0xFF102030u);
  EXPECT_EQ(dc.texts[1].alpha, 200u);

  // Removing the shadow leaves the property alone but stops drawing it.
  t->setDropShadow(checked_value<unsigned int>(), Point(0, 0));
  EXPECT_EQ(t->getProperty<unsigned int>("Drop Shadow Color").get(), 0xFF000000u);
  widget_test::RecordingDrawContext plain;
  t->draw(plain);
  EXPECT_EQ(plain.texts.size(), 1u);
}

TEST_F(Texts, TheFeatheredBackgroundFadesInRingByRing) {
  // Auto-sizing is off so that the 20 by 10 bounds stay as set and the ring rectangles can be
  // written as constants.
  Text* t = make("x", false);
  t->setBounds(0, 0, 20, 10);
  t->setAlpha(100);  // the background ignores the window's alpha
  t->setBackground(checked_value<unsigned int>(0xFF336699u), 3);
  widget_test::RecordingDrawContext dc;
  t->draw(dc);
  ASSERT_GE(dc.fills.size(), 4u);
  // Before rounding the three values are 42.5, 127.5 and 212.5. Each ring takes the alpha at its
  // own middle, so the outermost is faint but not fully transparent.
  const unsigned expected[3] = {43, 128, 213};  // round(255 * (i + 0.5) / 3)
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(dc.fills[i].rect, UI::Rect(i, 19 - i, i, 9 - i));
    EXPECT_EQ(dc.fills[i].style, 0) << "rings are outlines at scale 1";
    EXPECT_EQ(dc.fills[i].alpha, expected[i]);
  }
  // After three rings the remaining interior starts 3 pixels in on each side and is filled solid
  // at full alpha.
  EXPECT_EQ(dc.fills[3].rect, UI::Rect(3, 16, 3, 6));
  EXPECT_EQ(dc.fills[3].style, 1);
  EXPECT_EQ(dc.fills[3].alpha, 255u);

  // With no feathering there are no rings: the first fill covers the whole label and takes its
  // alpha from the top byte of the colour.
  t->setBackground(checked_value<unsigned int>(0x80336699u), 0);
  widget_test::RecordingDrawContext single;
  t->draw(single);
  ASSERT_GE(single.fills.size(), 1u);
  EXPECT_EQ(single.fills[0].rect, UI::Rect(0, 19, 0, 9));
  EXPECT_EQ(single.fills[0].alpha, 0x80u);
}

TEST_F(Texts, EllipsizeFitsTheLongestHeadAndTailWithoutSplittingCharacters) {
  Text* t = make("");
  const String ellipsis("\xE2\x80\xA6");
  // The second source mixes characters of one, two, three and four bytes. Its literal is split
  // before the "e" because a hex escape takes in as many hex digits as follow, and "e" is one.
  const std::vector<std::string> sources = {"Frequency Response", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\xE2\x82\xAC "
                                            "\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5 Ende"};
  for (const std::string& s : sources) {
    const String source(s.c_str());
    const int full = t->measureTextWidth(source);
    for (EllipsisMode mode : {EllipsisMode::End, EllipsisMode::Middle, EllipsisMode::Start}) {
      SCOPED_TRACE(testing::Message() << s << " mode " << static_cast<int>(mode));
      // A limit equal to the full width still fits, so the text comes back unchanged and without
      // an ellipsis.
      EXPECT_EQ(t->ellipsize(source, full, mode), source);
      // Starts one pixel too narrow and shrinks in steps of 7, stopping before the ellipsis alone
      // no longer fits. That lower case is checked separately at the end.
      for (int limit = full - 1; limit >= t->measureTextWidth(ellipsis); limit -= 7) {
        const String r = t->ellipsize(source, limit, mode);
        EXPECT_LE(t->measureTextWidth(r), limit);
        const std::string text = r.StdString();
        const size_t at = text.find("\xE2\x80\xA6");
        ASSERT_NE(at, std::string::npos);
        // The ellipsis takes three bytes in UTF-8, so the tail begins at + 3. Head and tail must
        // then be a prefix and a suffix of the source.
        const std::string head = text.substr(0, at), tail = text.substr(at + 3);
        EXPECT_EQ(s.compare(0, head.size(), head), 0);
        EXPECT_EQ(s.compare(s.size() - tail.size(), tail.size(), tail), 0);
        // Whole characters only: the cut never leaves a continuation byte.
        if (!tail.empty()) {
          EXPECT_NE(static_cast<unsigned char>(tail[0]) & 0xC0, 0x80u);
        }
        if (head.size() < s.size()) {
          // Looks at the first source byte that was dropped after the head. If it were a
          // continuation byte (10xxxxxx), the head would end in the middle of a character.
          EXPECT_NE(static_cast<unsigned char>(s[head.size()]) & 0xC0, 0x80u);
        }
        const String headText(head.c_str()), tailText(tail.c_str());
        const auto characters = [](const std::string& x) {
          int n = 0;
          // Counts the bytes that are not continuation bytes, which gives one per character: a
          // two-byte letter adds 1, not 2.
          for (unsigned char c : x) n += (c & 0xC0) != 0x80;
          return n;
        };
        if (mode == EllipsisMode::End) {
          EXPECT_TRUE(tail.empty());
          // One more character would not fit.
          size_t next = head.size() + 1;
          while (next < s.size() && (static_cast<unsigned char>(s[next]) & 0xC0) == 0x80) ++next;
          // Extends the head by one whole character, skipping its continuation bytes. If that
          // still fitted, the result would not have been the longest possible.
          EXPECT_GT(t->measureTextWidth(String(s.substr(0, next).c_str()) + ellipsis), limit);
        } else if (mode == EllipsisMode::Start) {
          EXPECT_TRUE(head.empty());
        } else {
          const int h = characters(head), k = characters(tail);
          // The middle mode keeps both sides balanced, and the head gets the odd character: five
          // kept characters split into 3 and 2.
          EXPECT_TRUE(h == k || h == k + 1) << h << " / " << k;
        }
      }
    }
  }
  // One pixel less than the ellipsis needs gives an empty string, not an ellipsis that is too
  // wide.
  EXPECT_EQ(t->ellipsize(String("Frequency"), t->measureTextWidth(ellipsis) - 1, EllipsisMode::End), String(""));
}

// The index changes at the middle of a character, not at its edge. If "a" ends at 10 and "ab" at
// 20, x = 14 still gives 1 and x = 15 gives 2. A point past the end gives the last gap, and an
// empty text gives no index at all.
TEST_F(Texts, TheCaretIndexIsTheFirstGapRightOfThePoint) {
  Text* t = make("abc");
  const int a = width("a"), ab = width("ab"), abc = width("abc");
  EXPECT_EQ(t->getCharacterIndexAt(Point(0, 0)).get(), 0u);
  EXPECT_EQ(t->getCharacterIndexAt(Point(a / 2, 0)).get(), 1u);
  EXPECT_EQ(t->getCharacterIndexAt(Point((a + ab) / 2 - 1, 0)).get(), 1u);
  EXPECT_EQ(t->getCharacterIndexAt(Point((a + ab) / 2, 0)).get(), 2u);
  EXPECT_EQ(t->getCharacterIndexAt(Point(abc + 5, 0)).get(), 3u);
  EXPECT_FALSE(make("")->getCharacterIndexAt(Point(0, 0)).valid());
}

TEST_F(Texts, PreRenderedTextLooksLikeDirectDrawingAndFollowsChanges) {
  Text* direct = make("Threshold");
  Text* cached = make("Threshold");
  // Both labels get the same colour and shadow, so the way of drawing is the only difference
  // between the two renderings.
  for (Text* t : {direct, cached}) {
    t->setProperty<unsigned int>("Color", 0xFFE0C040u);
    t->setDropShadow(checked_value<unsigned int>(0xFF000000u), Point(1, 1));
  }
  cached->setPreRendered(true);
  const golden::Pixels a = render(direct), b = render(cached);
  EXPECT_TRUE(cached->hasCachedPicture());
  // The loop below indexes both buffers with one counter, so a difference in size has to stop the
  // test here.
  ASSERT_EQ(a.argb.size(), b.argb.size());
  int worst = 0;
  for (size_t i = 0; i < a.argb.size(); ++i) worst = std::max(worst, golden::channelDifference(a.argb[i], b.argb[i]));
  // Drawing through an intermediate picture may round blended edge pixels differently, so a small
  // difference per channel is tolerated instead of demanding equality.
  EXPECT_LE(worst, 8) << "the picture's text differs from direct drawing";

  widget_test::RecordingDrawContext dc;
  cached->setAlpha(90);
  // A new alpha drops the picture. The next draw rebuilds it and puts it out as a single blit that
  // carries the alpha, with no text call reaching the target.
  EXPECT_FALSE(cached->hasCachedPicture());
  cached->draw(dc);
  EXPECT_TRUE(dc.texts.empty());
  ASSERT_EQ(dc.blits.size(), 1u);
  EXPECT_EQ(dc.blits[0].alpha, 90u);
  // Each change needs a picture to invalidate, so the loop draws first, checks that the picture
  // exists, then applies the change and expects it gone.
  for (const auto& change : std::vector<std::function<void()>>{
           [cached]() { cached->setText("Ratio"); },
           [cached]() { cached->setProperty<unsigned int>("Color", 0xFF00FF00u); },
           [cached]() { cached->setFont(checked_value<unsigned int>(1u)); },
           [cached]() { cached->setDropShadow(checked_value<unsigned int>(0xFF000000u), Point(2, 2)); }}) {
    widget_test::RecordingDrawContext again;
    cached->draw(again);
    ASSERT_TRUE(cached->hasCachedPicture());
    change();
    EXPECT_FALSE(cached->hasCachedPicture());
  }
}

TEST_F(Texts, APaletteNameWithoutEntryMakesTheLabelInvisible) {
  // The entry must exist before the label is built, since the label is given its palette name in
  // the constructor.
  canvas->setPaletteColor("LabelColor", 0x80A0B0C0u);
  Text* named = new Text(frame, root, "Named", String("a"), checked_value<unsigned int>(),
                         UI::Window::LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                         checked_value<String>(String("LabelColor")), true);
  EXPECT_EQ(named->getColor(), 0x80A0B0C0u);
  // The label's own alpha comes from the top byte of its colour: 0x80A0B0C0 gives 0x80. A name
  // with no entry yields colour 0 and therefore alpha 0, which hides the text instead of falling
  // back to white.
  EXPECT_EQ(named->getOwnAlpha(), 0x80);
  Text* missing = new Text(frame, root, "Missing", String("a"), checked_value<unsigned int>(),
                           UI::Window::LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                           checked_value<String>(String("NoSuchColor")), true);
  EXPECT_EQ(missing->getColor(), 0u);
  EXPECT_EQ(missing->getOwnAlpha(), 0);
  Text* colored = new Text(frame, root, "Colored", String("a"), checked_value<unsigned int>(),
                           UI::Window::LayoutCodeMadeNoGeometry, checked_value<Point>(Point(7, 8)),
                           checked_value<unsigned int>(0x40FF0000u), checked_value<String>(), true);
  EXPECT_EQ(colored->getColor(), 0x40FF0000u);
  EXPECT_EQ(colored->getOwnAlpha(), 0x40);
  EXPECT_EQ(colored->getRect().left, 7);
  EXPECT_EQ(colored->getRect().top, 8);
}

TEST_F(Texts, MousePressesAreReportedThroughSignals) {
  Text* t = make("x");
  t->setBounds(100, 50, 20, 10);
  int presses = 0, doubles = 0;
  std::vector<std::pair<Point, unsigned>> right;
  t->pressed.connect(t, [&presses]() { ++presses; });
  t->doubleClicked.connect(t, [&doubles]() { ++doubles; });
  t->rightPressed.connect(t, [&right](const Point& p, unsigned m) { right.emplace_back(p, m); });
  // Calling the handlers directly bypasses the frame's check for enabled windows, so the signals
  // fire although the label is still disabled. The release is reported as unhandled.
  EXPECT_TRUE(t->onMouseLeftPress(Point(1, 1), 0));
  EXPECT_FALSE(t->onMouseLeftRelease(Point(1, 1), 0));
  EXPECT_TRUE(t->onMouseLeftDoubleClick(Point(1, 1), 0));
  EXPECT_TRUE(t->onMouseRightPress(Point(3, 4), 0x10));
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(doubles, 1);
  ASSERT_EQ(right.size(), 1u);
  // The handler receives label coordinates and the signal reports them moved by the label's
  // origin: (3, 4) + (100, 50) = (103, 54). The modifiers pass through unchanged.
  EXPECT_EQ(right[0].first, Point(103, 54));
  EXPECT_EQ(right[0].second, 0x10u);
  // Disabled at first: the frame delivers nothing.
  EXPECT_FALSE(mouse(UI::MouseLeftDown, 105, 55));
  t->setEnabled(true);
  EXPECT_TRUE(mouse(UI::MouseLeftDown, 105, 55));
  EXPECT_EQ(presses, 2);
}

TEST_F(Texts, TheFontPropertyAndSetFontResizeTheLabel) {
  Text* t = make("Makeup");
  const int big = t->getWidth();
  t->setProperty<unsigned int>("Font", 1u);
  // Relies on the test fonts giving index 1 a smaller font than the default.
  EXPECT_LT(t->getWidth(), big);
  EXPECT_EQ(t->getHeight(), canvas->getFont(checked_value<unsigned int>(1u))->getLineHeight());
  // An unset index returns the label to the default font, so the first width must come back
  // exactly.
  t->setFont(checked_value<unsigned int>());
  EXPECT_EQ(t->getWidth(), big);
  EXPECT_TRUE(canvas->getPropertySerializer().hasDeserializer(String("TextHAlignment")));
}


// A right-aligned label places its text by the width it measured: after each
// change of text, font, canvas font or backing scale the drawn text must sit
// where a fresh measurement puts it.
class HostedTexts : public widget_test::HostedFixture {
 protected:
  HostedTexts() { useTestFonts(); }
  // Has to return void because it uses ASSERT_NE. A failed assertion leaves only this function, so
  // the calling step carries on with the old scale and the test is marked as failed.
  void setScale(double scale) {
    auto* platformHost = dynamic_cast<UI::Native::PlatformHostWindow*>(host.get());
    auto* peer = platformHost ? dynamic_cast<UI::Native::HeadlessWindowPeer*>(platformHost->getPeer()) : nullptr;
    ASSERT_NE(peer, nullptr);
    peer->setBackingScale(scale);
  }
};

TEST_F(HostedTexts, TheKeptTextWidthFollowsTextFontAndScale) {
  // Auto-sizing is off, so the label stays 300 wide and only the measured text width decides where
  // right-aligned text starts.
  Text* t = new Text(frame, root, "Label", String("Threshold"), checked_value<unsigned int>(),
                     UI::Window::LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                     checked_value<String>(), false);
  t->setBounds(0, 0, 300, 20);
  t->setProperty<UI::HAlignment>("HAlignment", UI::HAlignmentRight);
  const auto drawnAt = [t]() {
    widget_test::RecordingDrawContext dc;
    t->draw(dc);
    // The label must draw exactly one text. Otherwise -1000 is returned, which cannot equal 300
    // minus the width of these short texts.
    return dc.texts.size() == 1 ? dc.texts[0].at.x : -1000;
  };
  // Measures afresh on each call with the given font and the frame's present scale, so it shows
  // what the label should have noticed.
  const auto expectedAt = [&](unsigned fontIndex) {
    UI::Font* f = canvas->getFont(checked_value<unsigned int>(fontIndex), false);
    return 300 - f->measureText(t->getText(), frame->getBackingScaleFactor());
  };
  // One change to apply, with the index of the font that is in effect after it.
  struct Step {
    const char* what;
    std::function<void()> change;
    unsigned font;
  };
  // The steps build on each other and their order matters: the replaced canvas font stays for the
  // scale 2 step, and scale 2 stays until the last one. The second entry repeats a draw without a
  // change, where a kept width must still be right.
  const std::vector<Step> steps = {
      {"first draw", [] {}, 0},
      {"again", [] {}, 0},
      {"text", [t] { t->setText("Makeup Gain"); }, 0},
      {"font index", [t] { t->setFont(checked_value<unsigned int>(1u)); }, 1},
      {"canvas font replaced", [this] { canvas->createFont(1, widget_test::testFont("DejaVuSans-Bold.ttf", 16.0f)); },
       1},
      {"scale 2", [this] { setScale(2.0); }, 1},
      {"font property", [t] { t->setProperty<unsigned int>("Font", 0u); }, 0},
      {"scale 1", [this] { setScale(1.0); }, 0},
  };
  int previous = drawnAt();
  bool moved = false;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const int at = drawnAt();
    EXPECT_EQ(at, expectedAt(step.font));
    moved = moved || at != previous;
    previous = at;
  }
  // Guards against an empty success: if no step had moved the text, a width that was never
  // refreshed could have passed as well.
  EXPECT_TRUE(moved);
}

}  // namespace
