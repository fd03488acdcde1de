/*
 * Draws the product combo box into a recorder and checks the shapes, arrow, text, label and popup
 * that result. The fixture installs fonts, palette and popup creator first, and make() then builds
 * a 100 by 20 box showing "High", so the pixel positions in the tests follow from that one size.
 * Tests that compare two drawings use a new recorder for the second, because the recorded calls
 * are checked by count and index. The label tests read positions relative to the box's left edge
 * at 100.
 */
#include "ui/widgets/product/TavroComboBox.h"

#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/PropertyTypes.h"
#include "TsBase/Util/StyleSheet.h"
#include "ui/core/CreationHooks.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/tests/SaffronTestSupport.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::TavroComboBox;
using saffron_test::AlignedTextRecorder;
using saffron_test::texts;

class TavroComboBoxes : public widget_test::HostedFixture {
 protected:
  TavroComboBoxes() {
    useTestFonts();
    saffron_test::setComboPalette(*canvas);
    // The popup comes from the canvas's record, so the creator has to be in place before a press
    // opens a list. The press test relies on it when it expects getPopup() to be non-null.
    canvas->getCreationHooks()->setComboBoxPopupCreator([](UI::Native::HostWindow* host, UI::ComboBox* owner) {
      return new UI::SaffronProperComboBoxPopup(host, owner);
    });
  }
  // Index 1 selects the second item, so the drawn text is "High". Without a label argument the box
  // has no label window at all, and getLabel() returns null.
  TavroComboBox* make(const char* label = "") {
    auto* b = new TavroComboBox(frame, root, "Box", String(label), nullptr);
    b->setBounds(100, 50, 100, 20);
    b->setItems(texts({"Low", "High"}));
    b->setSelection(checked_value<unsigned int>(1u));
    return b;
  }
};

TEST_F(TavroComboBoxes, TheBoxDrawsRoundedShapesTheOffsetArrowAndItsText) {
  TavroComboBox* b = make();
  AlignedTextRecorder dc;
  b->draw(dc);
  EXPECT_TRUE(dc.fills.empty()) << "no flat boxes, no step buttons";
  ASSERT_EQ(dc.roundRects.size(), 3u);
  // The rectangles read left, right, top, bottom with inclusive edges, so a 100 by 20 box is 0..99
  // by 0..19. In drawing order they are the outer outline, the fill one pixel inside it, and the
  // button area at the right. The alpha column agrees with the top byte of the colour, 0x80 being
  // 128.
  const struct {
    Rect rect;
    int style;
    unsigned color, alpha;
  } expected[] = {{Rect(0, 99, 0, 19), 0, 0x80303030u, 128},
                  {Rect(1, 98, 1, 18), 1, 0xFF404040u, 255},
                  {Rect(88, 99, 0, 17), 0, 0x80303030u, 128}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(dc.roundRects[i].rect, expected[i].rect) << i;
    EXPECT_EQ(dc.roundRects[i].style, expected[i].style) << i;
    EXPECT_EQ(dc.roundRects[i].color, expected[i].color) << i;
    EXPECT_EQ(dc.roundRects[i].alpha, expected[i].alpha) << i;
  }
  EXPECT_EQ(dc.radii, std::vector<int>({2, 2, 2}));
  // The 8 x 4 arrow, centred in the button area (89..98, 1..16), then moved by (-6, 1).
  ASSERT_EQ(dc.blits.size(), 1u);
  // This comes to (84, 8). With the offset set to (0, 0) below, the same sum without the last
  // terms gives (90, 7).
  EXPECT_EQ(dc.blits[0].at, Point(89 + 5 - 4 - 6, 1 + 8 - 2 + 1));
  EXPECT_EQ(dc.blits[0].alpha, 200u);
  b->setProperty<Point>("Button Offset", Point(0, 0));
  AlignedTextRecorder centred;
  b->draw(centred);
  EXPECT_EQ(centred.blits[0].at, Point(90, 7));
  ASSERT_EQ(centred.aligned.size(), 1u);
  EXPECT_EQ(centred.aligned[0].text, "High");

  // Disabled, the product box still shows its text.
  b->setEnabled(false);
  AlignedTextRecorder disabled;
  b->draw(disabled);
  ASSERT_EQ(disabled.aligned.size(), 1u);
  EXPECT_EQ(disabled.aligned[0].text, "High");
  // Being disabled shows in the fill, whose alpha drops from 255 to 135, and not in a missing
  // text.
  EXPECT_EQ(disabled.roundRects[1].alpha, 135u);
}

// An editable box opens its list under a press anywhere on its drawn arrow
// or its button area; only a press on the text starts an edit.
TEST_F(TavroComboBoxes, APressOnTheArrowOfAnEditableBoxOpensTheList) {
  std::vector<std::string> edits;
  // The replacement editor records the text it is offered and returns false. It captures edits by
  // reference, so the previous editor has to be put back before this test's locals end.
  const UI::InlineEditor previous = UI::setInlineEditor([&](UI::InlineEdit& edit) {
    edits.push_back(edit.text.StdString());
    return false;
  });
  TavroComboBox* b = make();
  b->setEditable(true);
  AlignedTextRecorder dc;
  b->draw(dc);
  ASSERT_EQ(dc.blits.size(), 1u);
  // With the default offset the arrow starts at 84, left of the button area that starts at 88. The
  // loop therefore also covers presses on the part of the arrow that lies over the text field.
  const int arrowLeft = dc.blits[0].at.x;
  for (int x = arrowLeft; x < b->getWidth(); ++x) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(b->onMouseLeftPress(Point(x, b->getHeight() / 2), 0));
    EXPECT_TRUE(edits.empty()) << "a press on the arrow started an edit";
    ASSERT_NE(b->getPopup(), nullptr);
    EXPECT_TRUE(b->getPopup()->isShown());
    // Closing the list and clearing the record gives the next position the same start, so an open
    // popup from the last press cannot satisfy its check.
    b->getPopup()->closePopup();
    edits.clear();
  }
  b->onMouseLeftPress(Point(10, b->getHeight() / 2), 0);
  EXPECT_EQ(edits, std::vector<std::string>{"High"}) << "the text still edits";
  UI::setInlineEditor(previous);
}

TEST_F(TavroComboBoxes, TheArrowIsThisBoxsOwnTintedCopy) {
  TavroComboBox* green = make();
  TavroComboBox* blue = make();
  blue->setProperty("Button marking color enabled", checked_value<unsigned int>(0xFF0000FFu));
  AlignedTextRecorder dc;
  green->draw(dc);
  blue->draw(dc);
  // The mask drops the alpha byte, leaving the tint alone to be compared.
  const auto colourOf = [](UI::DIBits* image) { return image->getPixel(0, 0) & 0x00FFFFFFu; };
  ASSERT_EQ(green->getButtonArrowImage()->getWidth(), 8);
  EXPECT_EQ(colourOf(green->getButtonArrowImage()), 0x00FF00u);
  EXPECT_EQ(colourOf(blue->getButtonArrowImage()), 0x0000FFu);
  EXPECT_EQ(colourOf(UI::loadEmbeddedImage("UI/png/Dialog/options_dropdown_arrow.png").get()), 0xFFFFFFu)
      << "the cached image stays the white mask";
}

TEST_F(TavroComboBoxes, TheLabelFollowsItsPropertiesAndThePalette) {
  TavroComboBox* b = make("Rate");
  UI::Text* label = b->getLabel();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getProperty<unsigned int>("Color").get(), 0xFF202020u);
  EXPECT_EQ(b->getProperty<unsigned int>("Label Color").get(), 0xFF202020u);
  // The label's right side is placed 13 pixels left of the box and then moved by the offset.
  // Measuring the width here keeps the sum independent of the font: an x offset of -5 and then -1
  // shifts the label right by 4.
  const int lw = label->getWidth();
  EXPECT_EQ(label->getRect().left, 100 - 13 - lw - 5) << "the label offset (-5, 0)";
  b->setProperty<Point>("Label Offset", Point(-1, 2));
  EXPECT_EQ(label->getRect().left, 100 - 13 - lw - 1);
  b->setProperty<unsigned int>("Label Color", 0xFFABCDEFu);
  EXPECT_EQ(label->getProperty<unsigned int>("Color").get(), 0xFFABCDEFu);
  // A palette refresh gives the label the palette's colour again; the property keeps its value.
  b->notifyPaletteChanged(false);
  EXPECT_EQ(label->getProperty<unsigned int>("Color").get(), 0xFF202020u);
  EXPECT_EQ(b->getProperty<unsigned int>("Label Color").get(), 0xFFABCDEFu);

  TavroComboBox* unlabelled = make();
  EXPECT_EQ(unlabelled->getLabel(), nullptr);
  unlabelled->setProperty<unsigned int>("Label Color", 0xFF00FF00u);
  EXPECT_EQ(unlabelled->getLabel(), nullptr) << "no label text: nothing to colour";
}

TEST_F(TavroComboBoxes, AStyleSheetRadiusShowsInThePropertyButNotInTheDrawing) {
  // The style sheet entry is written before the box is made, and the box then starts with 7 in its
  // property while getCornerRadius() still gives 2.
  canvas->getStyleSheet()->setProperty("TavroComboBox", "Corner Radius", Util::PropertyTypeName::UInt(),
                                       boost::any(7u));
  TavroComboBox* b = make();
  EXPECT_EQ(b->getProperty<unsigned int>("Corner Radius").get(), 7u);
  EXPECT_EQ(b->getCornerRadius(), 2u);
  AlignedTextRecorder before;
  b->draw(before);
  EXPECT_EQ(before.radii, std::vector<int>({2, 2, 2}));
  // Setting the property on the box itself does reach the drawing. The fill and the button area
  // take 5.
  b->setProperty<unsigned int>("Corner Radius", 5u);
  AlignedTextRecorder after;
  b->draw(after);
  EXPECT_EQ(after.radii, std::vector<int>({2, 5, 5})) << "the outer outline keeps radius 2";
}

}  // namespace
