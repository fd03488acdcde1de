/*
 * Draws the plain-skin check box, combo box and edit field into a recording context and compares
 * the recorded fills, lines, texts and clips with exact numbers. The check box is drawn directly,
 * so its rectangles are local, while the edit field is drawn through its parent and shows the
 * parent's coordinates and clipping. Rectangles are written left, right, top, bottom with both
 * ends included: a field 80 wide at 10 covers 10 to 89. In the recorded fills, style 1 is a filled
 * area and style 0 an outline.
 */
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/simple/SimpleCheckBox.h"
#include "ui/widgets/simple/SimpleComboBox.h"
#include "ui/widgets/simple/SimpleEdit.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Rect;

class SimpleFields : public widget_test::WidgetFixture {
 protected:
  SimpleFields() { useTestFonts(); }
};

TEST_F(SimpleFields, TheCheckBoxSquareFollowsHeightStateAndOpacity) {
  struct Case {
    const char* what;
    bool checked, enabled;
    unsigned char groupAlpha;  // of the parent
    unsigned outlineAlpha;
    unsigned innerAlpha;       // 0: no inner square
  };
  // Disabling takes the box's own opacity to 135, yet the outline is expected at 215, so it stays
  // clearer than the label. The inner square is stronger than the outline: 200 against 100 under a
  // faded parent, and 255 against 215 when disabled.
  const Case cases[] = {
      {"unchecked", false, true, 255, 255, 0},
      {"checked", true, true, 255, 255, 255},
      {"checked under a faded parent", true, true, 100, 100, 200},
      {"disabled: the box is dimmed less than the label", false, false, 255, 215, 0},
      {"disabled and checked", true, false, 255, 215, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set in every round, because root outlives the box and would otherwise keep the faded value
    // of an earlier case.
    root->setGroupAlpha(c.groupAlpha);
    auto* box = new UI::SimpleCheckBox(frame, root, "Box", "Solo");
    box->setBounds(20, 30, 40, 12);
    box->setProperty<unsigned int>("Color", 0xFF102030u);
    box->setChecked(c.checked);
    box->setEnabled(c.enabled);
    widget_test::RecordingDrawContext dc;
    box->draw(dc);
    ASSERT_EQ(dc.fills.size(), c.innerAlpha ? 2u : 1u);
    // The square takes its side from the height alone: bounds of 40 by 12 give 0 to 11 both ways,
    // at the left edge. The bounds' origin of 20, 30 does not appear because draw is called
    // without the parent.
    EXPECT_EQ(dc.fills[0].rect, Rect(0, 11, 0, 11));
    EXPECT_EQ(dc.fills[0].style, 0);
    EXPECT_EQ(dc.fills[0].color, 0xFF102030u);
    EXPECT_EQ(dc.fills[0].alpha, c.outlineAlpha);
    if (c.innerAlpha) {
      // The inner square leaves a one-pixel ring on each side, so 0 to 11 becomes 1 to 10.
      EXPECT_EQ(dc.fills[1].rect, Rect(1, 10, 1, 10));
      EXPECT_EQ(dc.fills[1].style, 1);
      EXPECT_EQ(dc.fills[1].color, 0xFF102030u);
      EXPECT_EQ(dc.fills[1].alpha, c.innerAlpha);
    }
    EXPECT_EQ(box->getGroupAlpha(), c.enabled ? 255 : 135);
    EXPECT_EQ(box->getLabelWindow()->isEnabled(), c.enabled);
    // Removed before the next case, so that root does not collect one box per round.
    delete box;
  }
}

TEST_F(SimpleFields, TheCheckBoxTakesClicksButNoKeysAndShowsNoFocusFrame) {
  auto* box = new UI::SimpleCheckBox(frame, root, "Box", "Solo");
  box->setBounds(20, 30, 12, 12);
  EXPECT_TRUE(box->getFocusRect().isEmpty());
  EXPECT_EQ(box->getTypeName(), String("CheckBox"));
  // The box can hold the focus even though its focus rectangle is empty, so the keys below really
  // are routed to it.
  frame->setFocus(box);
  ASSERT_EQ(frame->getFocusWindow(), box);
  // Each key goes through the full sequence of down, character and up, since a toggle could hang
  // on any of the three.
  for (unsigned key : {static_cast<unsigned>(UI::KEY_NUMPAD_ENTER), static_cast<unsigned>(UI::KEY_RETURN), 32u}) {
    frame->handleKeyEvent(UI::KeyDown, key, static_cast<signed char>(key), 0, false);
    frame->handleKeyEvent(UI::KeyCharacter, key, static_cast<signed char>(key), 0, false);
    frame->handleKeyEvent(UI::KeyUp, key, static_cast<signed char>(key), 0, false);
    EXPECT_FALSE(box->isChecked()) << key;
  }
  // Called directly, the handlers must also return false, which reports the key as not handled.
  EXPECT_FALSE(box->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false));
  EXPECT_FALSE(box->onKeyUp(UI::KEY_NUMPAD_ENTER, 0));
  EXPECT_FALSE(box->onCharacter(32, 0, false));

  box->click();
  EXPECT_TRUE(box->isChecked());
  // Its own parameter defaults to off: Option-click returns there.
  setModifierKeys(0x40);
  box->click();
  EXPECT_FALSE(box->isChecked());
  // A second click with the modifier still held tells a reset from a toggle: a toggle would turn
  // the box on again.
  box->click();
  EXPECT_FALSE(box->isChecked());
}

TEST_F(SimpleFields, TheComboBoxIsThePlainOneUnderItsOwnType) {
  auto* withPopup = new UI::SimpleComboBox(frame, root, "Mode", "", UI::ComboBox::CreatePopup);
  auto* without = new UI::SimpleComboBox(frame, root, "Other", "", UI::ComboBox::NoPopup);
  EXPECT_EQ(withPopup->getTypeName(), String("ComboBox"));
  ASSERT_NE(withPopup->getPopup(), nullptr);
  // Comparing typeid asks for exactly this class; a derived popup would fail, where a dynamic_cast
  // would let it through.
  EXPECT_TRUE(typeid(*withPopup->getPopup()) == typeid(UI::ComboBoxPopup)) << "the default hook's list";
  // The parameter panel's way: no list of its own, then a plain-skin list.
  EXPECT_EQ(without->getPopup(), nullptr);
  // The host exists even without a list, and the list made next needs it as its parent.
  ASSERT_NE(without->getPopupHost(), nullptr);
  auto* list = new UI::SimpleComboBoxPopup(without->getPopupHost(), without);
  // The list knows its combo box from its constructor, but the combo box knows the list only after
  // this call, so both directions are checked.
  without->setPopup(list);
  EXPECT_EQ(without->getPopup(), list);
  EXPECT_EQ(list->getComboBox(), without);
  EXPECT_EQ(list->getTypeName(), String(""));
}

// Fills its whole area in a colour of its own, to show the clip its parent gives it.
class ClipProbe : public UI::Window {
 public:
  using UI::Window::Window;
  void draw(UI::DrawContext& dc) override { dc.fillRect(getLocalRect(), 1, kColor, 255); }
  // Differs from the colours the edit tests use, so a recorded fill can be traced to the probe by
  // colour alone.
  static constexpr unsigned kColor = 0x12345678u;
};

class SimpleEdits : public SimpleFields {
 protected:
  UI::SimpleEdit* make() {
    auto* edit = new UI::SimpleEdit(frame, root, "Field", "12.5");
    edit->setBounds(10, 20, 80, 20);
    return edit;
  }
  // Draws the edit as its parent would, with its origin and clip.
  static void drawAsChild(UI::Window* parent, UI::Window* child, widget_test::RecordingDrawContext& dc) {
    // The clip has to be set before drawChild, which narrows it for the child; this area is large
    // enough to leave the field at 10 to 89 by 20 to 39 uncut.
    dc.setClip(Rect(0, 399, 0, 299));
    parent->drawChild(dc, child);
  }
};

TEST_F(SimpleEdits, DefaultsToBlackTextAndFrameOnWhite) {
  UI::SimpleEdit* edit = make();
  EXPECT_EQ(edit->getTypeName(), String("Edit"));
  EXPECT_EQ(edit->getProperty<unsigned int>("Border Color").get(), 0xFF000000u);
  EXPECT_EQ(edit->getProperty<unsigned int>("Background Color").get(), 0xFFFFFFFFu);
  EXPECT_EQ(edit->getProperty<int>("Border Type").get(), 1);
  EXPECT_EQ(edit->getColor(), 0xFF000000u);
  EXPECT_EQ(edit->getTextWindow()->getBackgroundColor().get(), 0xFFFFFFFFu);
  EXPECT_EQ(edit->getTextInset(), 0);

  widget_test::RecordingDrawContext dc;
  drawAsChild(root, edit, dc);
  // Fills are kept in drawing order, so the frame at index 2 lies over both backgrounds.
  ASSERT_EQ(dc.fills.size(), 3u) << "background, the text's background, frame";
  EXPECT_EQ(dc.fills[0].rect, Rect(10, 89, 20, 39));
  EXPECT_EQ(dc.fills[0].style, 1);
  EXPECT_EQ(dc.fills[0].color, 0xFFFFFFFFu);
  EXPECT_EQ(dc.fills[0].alpha, 255u);
  ASSERT_EQ(dc.texts.size(), 1u);
  EXPECT_EQ(dc.texts[0].text, "12.5");
  // The text is clipped to its own window and to the field, whichever is smaller on each side.
  EXPECT_EQ(dc.texts[0].clip, Rect::intersect(edit->getTextWindow()->getContextRect(), Rect(10, 89, 20, 39)));
  EXPECT_EQ(dc.fills[2].rect, Rect(10, 89, 20, 39));
  EXPECT_EQ(dc.fills[2].style, 0);
  EXPECT_EQ(dc.fills[2].color, 0xFF000000u);
  EXPECT_EQ(dc.fills[2].clip, Rect(10, 89, 20, 39));
  edit->setBounds(0, 0, 80, 20);  // rendering draws the children at their frame positions
  EXPECT_TRUE(matchesGolden(render(edit), "simple-edit"));
}

TEST_F(SimpleEdits, TheFrameFollowsBorderColourAndTypeAndTheShadowStyleInsetsTheText) {
  UI::SimpleEdit* edit = make();
  auto* probe = new ClipProbe(frame, edit, "Probe");
  probe->setBounds(0, 0, 80, 20);
  // Counts outline fills only; the shadow style draws its frame with lines and so adds nothing
  // here.
  const auto frameFills = [&](widget_test::RecordingDrawContext& dc) {
    int n = 0;
    for (const auto& f : dc.fills) n += f.style == 0 ? 1 : 0;
    return n;
  };
  // Returns the clip in force when the probe painted, which is the clip the field hands to its
  // children.
  const auto probeClip = [&](widget_test::RecordingDrawContext& dc) {
    for (const auto& f : dc.fills)
      if (f.color == ClipProbe::kColor) return f.clip;
    return Rect();
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    int inset;
    bool frameLines;  // shadow style draws lines
    int outlines;
  };
  // The cases run in order on one field, and each starts from what the last one left. Giving a
  // colour again brings back the shadow with its inset of 2 because the border type was still 2
  // while the colour was absent.
  const Case cases[] = {
      {"shadow from top", [&] { edit->setBorderType(UI::Borders::ShadowFromTop); }, 2, true, 0},
      {"back to outline", [&] { edit->setBorderType(UI::Borders::Outline); }, 0, false, 1},
      {"shadow by the property", [&] { edit->setProperty<int>("Border Type", 2); }, 2, true, 0},
      {"no border colour: no frame and no inset", [&] { edit->setBorderColor(checked_value<unsigned int>()); }, 0,
       false, 0},
      {"a colour again", [&] { edit->setBorderColor(checked_value<unsigned int>(0xFF00FF00u)); }, 2, true, 0},
      {"style none", [&] { edit->setBorderType(UI::Borders::None); }, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_EQ(edit->getTextInset(), c.inset);
    widget_test::RecordingDrawContext dc;
    drawAsChild(root, edit, dc);
    ASSERT_EQ(dc.texts.size(), 1u);
    const Rect own(10, 89, 20, 39);
    // With an inset of 2 the children are clipped to 12 to 87 by 22 to 37. The outline style has
    // inset 0, so its clip equals the field's own.
    const bool framed = c.frameLines || c.outlines;
    // Without a frame the children keep the clip its parent gave the field.
    EXPECT_EQ(probeClip(dc), framed ? Rect(10 + c.inset, 89 - c.inset, 20 + c.inset, 39 - c.inset) : own);
    EXPECT_EQ(!dc.lines.empty(), c.frameLines);
    EXPECT_EQ(frameFills(dc), c.outlines);
    for (const auto& line : dc.lines) EXPECT_EQ(line.clip, own) << "the frame draws outside the text's clip";
  }
}

TEST_F(SimpleEdits, NothingIsDrawnWhileTheInlineEditorIsOpen) {
  UI::SimpleEdit* edit = make();
  widget_test::RecordingDrawContext during;
  const UI::InlineEditor previous = UI::setInlineEditor([&](UI::InlineEdit&) {
    drawAsChild(root, edit, during);
    return false;
  });
  edit->beginInlineEdit();
  // The editor hook outlives this test while the lambda refers to local variables, so the previous
  // one has to be put back before they go out of scope.
  UI::setInlineEditor(previous);
  EXPECT_TRUE(during.fills.empty());
  EXPECT_TRUE(during.texts.empty());
  widget_test::RecordingDrawContext after;
  drawAsChild(root, edit, after);
  EXPECT_FALSE(after.fills.empty());
}

TEST_F(SimpleEdits, TextColoursReachTheTextWindow) {
  UI::SimpleEdit* edit = make();
  edit->setTextColor(0xFF336699u);
  EXPECT_EQ(edit->getTextWindow()->getColor(), 0xFF336699u);
  edit->setTextBackgroundColor(0xFFEEDDCCu);
  EXPECT_EQ(edit->getTextWindow()->getBackgroundColor().get(), 0xFFEEDDCCu);
  // The property leads to the same text window as the setter and replaces the colour set just
  // before.
  edit->setProperty<unsigned int>("Background Color", 0xFF101010u);
  EXPECT_EQ(edit->getTextWindow()->getBackgroundColor().get(), 0xFF101010u);
}

}  // namespace
