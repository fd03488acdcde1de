/*
 * Checks how an edit box chooses its colours, shapes and size, and how it passes mouse positions
 * on to its text child. Drawing goes into a recorder that lists rounded rectangles, with the fill
 * before the border. Colours come from the palette unless a property overrides them, and the
 * alternate style looks up names of its own. The fixture swaps the global inline editor for a stub
 * that logs its calls, so a press can be followed without opening an editor.
 */
#include "ui/widgets/saffron/SaffronEditBox.h"

#include <string>
#include <vector>

#include "TsBase/Util/PropertyTypes.h"
#include "TsBase/Util/StyleSheet.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/saffron/SaffronPalette.h"
#include "ui/widgets/saffron/tests/SaffronTestSupport.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::SaffronEditBox;
using saffron_test::AlignedTextRecorder;

class SaffronEditBoxes : public widget_test::WidgetFixture {
 protected:
  SaffronEditBoxes() {
    useTestFonts();
    canvas->setPalette(new UI::SaffronPalette());
    // The stub logs the call and returns false. The editor it replaces is kept so that it can be
    // put back.
    previous = UI::setInlineEditor([this](UI::InlineEdit&) {
      events.push_back("editor");
      return false;
    });
  }
  // The stub captures this and is installed globally, so leaving it in place would give later
  // tests a dangling pointer.
  ~SaffronEditBoxes() override { UI::setInlineEditor(previous); }
  SaffronEditBox* make(const char* text = "Take 1", SaffronEditBox::Style style = SaffronEditBox::Normal,
                       bool multiLine = false) {
    auto* e = new SaffronEditBox(frame, root, "Field", String(text), style, multiLine);
    // Moves the box but keeps the size it chose for itself, which the size test depends on.
    e->setBounds(40, 30, e->getWidth(), e->getHeight());
    return e;
  }
  // A box has either a single-line or a multi-line text child, so the second is used when the
  // first is null. The fallback colour is one that no test expects, so a child without a colour
  // fails the comparison.
  static unsigned textColorOf(SaffronEditBox* e) {
    UI::Window* child = e->getTextWindow() ? static_cast<UI::Window*>(e->getTextWindow())
                                           : static_cast<UI::Window*>(e->getMultiTextWindow());
    return child->getProperty<unsigned int>("Color").value_or(0x12345678u);
  }
  UI::InlineEditor previous;
  std::vector<std::string> events;
};

TEST_F(SaffronEditBoxes, NewBoxesAre150WideAndFitTheirText) {
  SaffronEditBox* single = make();
  EXPECT_EQ(single->getWidth(), 150);
  // The single-line height follows the font through its child plus 6, while the multi-line box
  // below has a fixed 20.
  EXPECT_EQ(single->getHeight(), single->getTextWindow()->getHeight() + 6);
  SaffronEditBox* multi = make("Line one", SaffronEditBox::Normal, true);
  EXPECT_EQ(multi->getWidth(), 150);
  EXPECT_EQ(multi->getHeight(), 20);
}

TEST_F(SaffronEditBoxes, TheStandardLookUnderTheStyledPalette) {
  SaffronEditBox* e = make();
  e->setProperty<bool>("Draw Fill", true);
  EXPECT_EQ(textColorOf(e), 0xFFBFEAFFu);
  AlignedTextRecorder dc;
  e->draw(dc);
  // Last column and row, since rectangle edges are inclusive. The fill is inset by one pixel on
  // each side and so stays inside the border.
  const int X = e->getWidth() - 1, Y = e->getHeight() - 1;
  ASSERT_EQ(dc.roundRects.size(), 2u);
  EXPECT_EQ(dc.roundRects[0].rect, Rect(1, X - 1, 1, Y - 1));
  EXPECT_EQ(dc.roundRects[0].style, 1);
  EXPECT_EQ(dc.roundRects[0].color, 0x5F7FD4FFu);
  // The alpha is the colour's top byte: 0x5F is 95.
  EXPECT_EQ(dc.roundRects[0].alpha, 95u);
  EXPECT_EQ(dc.roundRects[1].rect, Rect(0, X, 0, Y));
  EXPECT_EQ(dc.roundRects[1].style, 0);
  EXPECT_EQ(dc.roundRects[1].color, 0xFF7FD4FFu);
  EXPECT_EQ(dc.roundRects[1].alpha, 255u);
  EXPECT_EQ(dc.radii, std::vector<int>({0, 0})) << "square unless given a radius";
  // Half opacity: each colour's alpha byte scaled and rounded.
  e->setGroupAlpha(128);
  AlignedTextRecorder half;
  e->draw(half);
  EXPECT_EQ(half.roundRects[0].alpha, 48u);  // 95 x 128 / 255 = 47.7
  EXPECT_EQ(half.roundRects[1].alpha, 128u);
}

TEST_F(SaffronEditBoxes, OverridesAndFlagsWinOverThePalette) {
  SaffronEditBox* e = make();
  e->setProperty<bool>("Draw Fill", true);
  e->setBorderColor(0xFF112233u);
  e->setProperty<unsigned int>("Background Color", 0x80445566u);
  e->setProperty<unsigned int>("Text Color", 0xFF778899u);
  // A refresh reads the palette's text colour again, the moment at which an override could be
  // lost.
  e->notifyPaletteChanged(false);
  EXPECT_EQ(textColorOf(e), 0xFF778899u) << "the text override survives a palette refresh";
  AlignedTextRecorder dc;
  e->draw(dc);
  ASSERT_EQ(dc.roundRects.size(), 2u);
  EXPECT_EQ(dc.roundRects[0].color, 0x80445566u);
  EXPECT_EQ(dc.roundRects[0].alpha, 128u);
  EXPECT_EQ(dc.roundRects[1].color, 0xFF112233u);
  // With both flags off nothing at all is recorded, even though the override colours are still
  // set.
  e->setProperty<bool>("Draw Fill", false);
  e->setProperty<bool>("Draw Border", false);
  AlignedTextRecorder none;
  e->draw(none);
  EXPECT_TRUE(none.roundRects.empty());
}

TEST_F(SaffronEditBoxes, TheAlternateStyleReadsItsOwnNames) {
  SaffronEditBox* e = make("x", SaffronEditBox::Alternate);
  // This box was made before the alternate names exist in the palette, so its colours are 0. The
  // second box is made after they are added and picks them up at construction.
  EXPECT_EQ(e->getPaletteBorderColor(), 0u) << "the styled table has no alternate names";
  EXPECT_EQ(e->getPaletteBackgroundColor(), 0u);
  EXPECT_EQ(textColorOf(e), 0u);
  canvas->setPaletteColor("EditBoxAlternateBorderColor", 0xFF010203u);
  canvas->setPaletteColor("EditBoxAlternateBackgroundColor", 0xFF040506u);
  canvas->setPaletteColor("EditBoxAlternateTextColor", 0xFF070809u);
  SaffronEditBox* multi = make("x", SaffronEditBox::Alternate, true);
  EXPECT_EQ(multi->getPaletteBorderColor(), 0xFF010203u);
  EXPECT_EQ(multi->getPaletteBackgroundColor(), 0xFF040506u);
  EXPECT_EQ(textColorOf(multi), 0xFF070809u) << "the multi-line text child takes the colour";
}

TEST_F(SaffronEditBoxes, TheCornerRadiusComesFromTheStyleSheetOrTheProperty) {
  // The style sheet is filled before the box is made, so the new box starts with 4. The literal
  // must be unsigned, because boost::any keeps the exact type.
  canvas->getStyleSheet()->setProperty("SaffronEditBox", "Corner Radius", Util::PropertyTypeName::UInt(),
                                       boost::any(4u));
  SaffronEditBox* e = make();
  EXPECT_EQ(e->getProperty<unsigned int>("Corner Radius").get(), 4u);
  // A value set on the box itself replaces the one from the style sheet.
  e->setProperty<unsigned int>("Corner Radius", 6u);
  EXPECT_EQ(e->getCornerRadius(), 6u);
  AlignedTextRecorder dc;
  e->draw(dc);
  ASSERT_FALSE(dc.radii.empty());
  EXPECT_EQ(dc.radii.back(), 6);
}

TEST_F(SaffronEditBoxes, CharacterIndicesAndThePressSignal) {
  SaffronEditBox* e = make("abcdef");
  UI::Text* text = e->getTextWindow();
  // With the child at column 0, moved and unmoved points would be the same and the loop below
  // would prove nothing.
  ASSERT_GT(text->getRect().left, 0);
  // Every column of the box maps to the text child's column left of it by the child's offset.
  int differing = 0;
  // With a child starting at column 3, for example, column 10 of the box has to give the child's
  // index for column 7. Columns where the child has no index must have none in the box either.
  for (int x = 0; x < e->getWidth(); ++x) {
    const checked_value<unsigned int> got = e->getCharacterIndexAt(Point(x, 5));
    const checked_value<unsigned int> want = text->getCharacterIndexAt(Point(x - text->getRect().left, 5));
    ASSERT_EQ(got.valid(), want.valid()) << x;
    if (got.valid()) { EXPECT_EQ(got.get(), want.get()) << x; }
    const checked_value<unsigned int> unmoved = text->getCharacterIndexAt(Point(x, 5));
    if (want.valid() && unmoved.valid() && unmoved.get() != want.get()) ++differing;
  }
  EXPECT_GT(differing, 0) << "the fixture tells a moved point from an unmoved one";
  // A multi-line box reports no character index, wherever the point is.
  SaffronEditBox* multi = make("abc", SaffronEditBox::Normal, true);
  for (const Point& p : {Point(0, 0), Point(5, 5), Point(100, 10)}) EXPECT_FALSE(multi->getCharacterIndexAt(p).valid());

  e->mousePressed.connect(e, [this]() { events.push_back("pressed"); });
  EXPECT_TRUE(e->onMouseLeftPress(Point(5, 5), 0));
  // The signal comes before the editor, and each happens once. The press counts as handled
  // although the stub editor returned false.
  EXPECT_EQ(events, std::vector<std::string>({"pressed", "editor"}));
}

}  // namespace
