/*
 * Checks how the preset window's button, frame and comment box draw, lay out and colour
 * themselves, without comparing pixels. The fixture puts known colours into the canvas palette,
 * each test builds its widgets under the shared frame and root, and button drawing goes into a
 * recording context whose fills and texts are compared. Cases about missing colours swap in an
 * empty palette before the widget is built.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/PresetWindow/PresetWidgets.h"

#include <gtest/gtest.h>

#include "ui/core/Palette.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using widget_test::RecordingDrawContext;

const unsigned kPrimary = 0x80BFFF80u;  // its alpha byte must not reach the drawing

// The constructor fills the palette, so the colours are in place before a test body creates a
// widget.
class PresetWidgets : public widget_test::WidgetFixture {
 protected:
  PresetWidgets() {
    useTestFonts();
    canvas->setPaletteColor(String("TouchscreenPrimaryColor"), kPrimary);
    canvas->setPaletteColor(String("TextColor"), 0xFF112233u);
  }
  // Placed at (10, 10), yet drawing and mouse points are checked in the button's own coordinates:
  // 80 by 20 gives 0 to 79 by 0 to 19, both edges included.
  UI::DialogButton* button(const char* caption) {
    auto* b = new UI::DialogButton(frame, root, String("Dialog Button"), String(caption));
    b->setBounds(10, 10, 80, 20);
    return b;
  }
};

// Outline, fill and caption in the opaque colour, each at its opacity times
// the window's alpha (rounded): pressed, released and disabled looks.
TEST_F(PresetWidgets, TheDialogButtonDrawsOneColourAtFixedOpacities) {
  UI::DialogButton* b = button("Add");
  const struct {
    bool pressed, enabled;
    unsigned outline, fill, caption;
  } rows[] = {{false, true, 128, 38, 191}, {true, true, 128, 102, 191},
              // Disabled: group alpha 90, so 128 * 90 / 255 = 45.2 and so on.
              {false, false, 45, 13, 67}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.pressed * 2 + r.enabled);
    b->setEnabled(r.enabled);
    b->setPressed(r.pressed);
    // A new context per row, since the same button is drawn three times and the counts below are
    // for one draw.
    RecordingDrawContext dc;
    b->draw(dc);
    ASSERT_EQ(dc.fills.size(), 2u);
    EXPECT_EQ(dc.fills[0].style, 0);
    EXPECT_EQ(dc.fills[0].rect, UI::Rect(0, 79, 0, 19));
    EXPECT_EQ(dc.fills[0].color, kPrimary | 0xFF000000u);
    EXPECT_EQ(dc.fills[0].alpha, r.outline);
    EXPECT_EQ(dc.fills[1].style, 1);
    EXPECT_EQ(dc.fills[1].alpha, r.fill);
    ASSERT_EQ(dc.alignedTexts.size(), 1u);
    EXPECT_EQ(dc.alignedTexts[0].text, "Add");
    EXPECT_EQ(dc.alignedTexts[0].color, kPrimary | 0xFF000000u);
    EXPECT_EQ(dc.alignedTexts[0].alpha, r.caption);
  }
  b->setEnabled(true);
  EXPECT_EQ(b->getGroupAlpha(), 255);
}

TEST_F(PresetWidgets, ADialogButtonWithoutCaptionOrPaletteColourDrawsBlackOutlineAndFillOnly) {
  canvas->setPalette(new UI::Palette());
  UI::DialogButton* b = button("");
  RecordingDrawContext dc;
  b->draw(dc);
  ASSERT_EQ(dc.fills.size(), 2u);
  // The missing colour reads as 0, yet the outline comes out opaque black because drawing replaces
  // the alpha byte with 0xFF.
  EXPECT_EQ(b->getColor(), 0u);
  EXPECT_EQ(dc.fills[0].color, 0xFF000000u);
  EXPECT_EQ(dc.fills[1].alpha, 38u);
  EXPECT_TRUE(dc.alignedTexts.empty());
}

TEST_F(PresetWidgets, ADialogButtonTakesTheNewColourAfterAPaletteChange) {
  UI::DialogButton* b = button("Close");
  canvas->setPaletteColor(String("TouchscreenPrimaryColor"), 0xFF204060u);
  b->onPaletteChanged();
  RecordingDrawContext dc;
  b->draw(dc);
  ASSERT_EQ(dc.fills.size(), 2u);
  EXPECT_EQ(dc.fills[1].color, 0xFF204060u);
  // A press that slides off the button and back.
  b->onMouseLeftPress(UI::Point(5, 5), 0);
  EXPECT_TRUE(b->isPressed());
  // x = 200 lies past the right edge at 79, so the pressed look is dropped; moving back restores
  // it because the mouse button is still down.
  b->onMouseMove(UI::Point(200, 5), 0);
  EXPECT_FALSE(b->isPressed());
  b->onMouseMove(UI::Point(5, 5), 0);
  EXPECT_TRUE(b->isPressed());
  b->onMouseLeftRelease(UI::Point(5, 5), 0);
}

TEST_F(PresetWidgets, TheFrameLaysItsContentInsideFixedMargins) {
  auto* content = new UI::Window(frame, root, String("Dialog"));
  auto* framed = new UI::PresetFrame(frame, root, String("Preset Frame"), content, 0);
  content->setParent(framed, frame);
  framed->setBounds(0, 0, 580, 320);
  // Hidden first, so that the visibility check depends on showContent().
  content->hide();
  framed->showContent();
  EXPECT_TRUE(content->isVisible());
  framed->layoutChildren();
  // In a 580 by 320 frame the content gets 529 by 253, leaving 26 left, 25 right, 17 above and 50
  // below.
  EXPECT_EQ(content->getRect(), UI::Rect(26, 26 + 529 - 1, 17, 17 + 253 - 1));
  EXPECT_EQ(framed->getPieceSize().value_or(UI::Size()), UI::Size(580, 320));

  // Without content only the border is laid out.
  auto* empty = new UI::PresetFrame(frame, root, String("Empty Frame"), nullptr, 0);
  empty->setBounds(0, 0, 300, 200);
  empty->showContent();
  empty->layoutChildren();
  EXPECT_EQ(empty->getPieceSize().value_or(UI::Size()), UI::Size(300, 200));
}

TEST_F(PresetWidgets, TheCommentBoxTakesItsColoursOnceFromThePalette) {
  const struct {
    bool withPrimary;
    unsigned border, background;
  } rows[] = {{true, kPrimary | 0xFF000000u, (kPrimary & 0x00FFFFFFu) | 0x12000000u}, {false, 0xFF000000u, 0x12000000u}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.withPrimary);
    // The first palette is not put back, so the row with the colour has to run first.
    if (!r.withPrimary) canvas->setPalette(new UI::Palette());
    auto* box = new UI::PresetCommentEditBox(frame, root, String("Comment Edit"), String());
    // The fallback 1 equals no expected colour, so an unset value fails the check.
    EXPECT_EQ(box->getBorderColor().value_or(1u), r.border);
    EXPECT_EQ(box->getBackgroundColorValue().value_or(1u), r.background);
    ASSERT_NE(box->getMultiTextWindow(), nullptr);
    EXPECT_EQ(box->getMultiTextWindow()->getFont().value_or(0u), 14u);
    if (r.withPrimary) { EXPECT_EQ(box->getMultiTextWindow()->getColor(), 0xFF112233u); }
    delete box;
  }
}

}  // namespace
