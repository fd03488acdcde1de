/*
 * Drives SaffronThumbScrubText with mouse events, property changes and recorded draws, checking
 * that the wheel, readout, caption and arrows are drawn where presses on them are understood.
 * Tests build the widget under root, act on it, then read the parameter, the wheel frame or what a
 * RecordingDrawContext collected. Mouse positions are the frame's, so the widget's origin of 100,
 * 50 is added to positions inside it. Rect takes left, right, top, bottom, the right and bottom
 * being the last pixel inside. Inline editing is answered by lambdas installed through
 * UI::setInlineEditor, which the fixture removes again at the end.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "controller/ParamMemory.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronPalette.h"
#include "ui/widgets/saffron/SaffronThumbScrubText.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::SaffronThumbScrubText;

// Shares one parameter, starting at 50 in the range 0 to 100, between the widgets a test makes.
// Tests that need another value or range set it themselves or bring a parameter of their own.
class ThumbScrubTexts : public widget_test::WidgetFixture {
 protected:
  ThumbScrubTexts() : param(String(""), 50.0f, {0.0f, 100.0f}) {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    useTestFonts();
    canvas->setPalette(new UI::SaffronPalette());
    // The default differs from the starting 50, so a reset to 20 cannot be mistaken for a value
    // that was left alone.
    param.setDefault(20.0f);
  }
  // The editor lambdas capture locals of the test body by reference, so the hook must not outlive
  // the test; an empty editor replaces it here.
  ~ThumbScrubTexts() override { UI::setInlineEditor(UI::InlineEditor()); }
  // The bounds are 80 by 25 pixels, so the last column inside is 79 and the last row 24. The
  // numbers expected in the tests are derived from these.
  SaffronThumbScrubText* make(SaffronThumbScrubText::Traits traits = SaffronThumbScrubText::Traits()) {
    auto* s = new SaffronThumbScrubText(frame, root, "Ratio", &param, traits);
    s->setBounds(100, 50, 80, 25);
    return s;
  }
  static SaffronThumbScrubText::Traits withArrows() {
    SaffronThumbScrubText::Traits t;
    t.showArrows = true;
    return t;
  }
  // A press, moves and a release in widget coordinates (the widget at 100, 50).
  void drag(const UI::Point& from, const std::vector<UI::Point>& to) {
    mouse(UI::MouseLeftDown, 100 + from.x, 50 + from.y);
    for (const UI::Point& p : to) mouse(UI::MouseMove, 100 + p.x, 50 + p.y);
    // The release happens at the last point moved to, or at the press when there were no moves, so
    // it adds no movement of its own.
    const UI::Point end = to.empty() ? from : to.back();
    mouse(UI::MouseLeftUp, 100 + end.x, 50 + end.y);
  }
  // Gives the parameter a default that a test can choose, which is what a reset of the widget goes
  // back to.
  class Param : public Controller::FloatParamMemory {
   public:
    using FloatParamMemory::FloatParamMemory;
    float getDefault() const override { return m_fDefault; }
    void setDefault(float v) { m_fDefault = v; }

   private:
    float m_fDefault = 0.0f;
  } param;
};

TEST_F(ThumbScrubTexts, OnTheWheelOnlyVerticalMovesCountElsewhereBoth) {
  SaffronThumbScrubText* s = make(withArrows());
  // The wheel takes presses in columns 0 to 12, so x = 5 below starts on it and x = 50 starts off
  // it, with the arrows shown as well.
  ASSERT_EQ(s->getWheelPressRect(), UI::Rect(0, 12, 0, 25));
  // One value step per pixel for a range 101 wide.
  struct Case {
    UI::Point from;
    std::vector<UI::Point> to;
    float expected;
  } cases[] = {
      {UI::Point(5, 10), {UI::Point(5, 6)}, 54.0f},                   // up on the wheel
      {UI::Point(5, 10), {UI::Point(12, 10)}, 50.0f},                 // across the wheel: nothing
      {UI::Point(5, 10), {UI::Point(9, 12)}, 48.0f},                  // only the vertical part
      {UI::Point(50, 10), {UI::Point(53, 10), UI::Point(53, 8)}, 55.0f},  // off the wheel: both
  };
  for (const Case& c : cases) {
    // Start and end column make a number that names the failing case, for example 5 * 100 + 12 =
    // 512 for the move across the wheel.
    SCOPED_TRACE(c.from.x * 100 + c.to.back().x);
    // Set back for each case, because the expected values count from 50: up 4 pixels gives 54, and
    // 3 to the right followed by 2 up gives 55.
    param.set(50.0f);
    drag(c.from, c.to);
    EXPECT_FLOAT_EQ(param.get(), c.expected);
    EXPECT_FALSE(s->isDragOnWheel());
  }
}

TEST_F(ThumbScrubTexts, EveryStepTurnsTheWheelAtLeastOneFrameItsWay) {
  SaffronThumbScrubText* s = make();
  // The cases run in order on one widget, each starting from the frame the last one left. A step
  // of -0.3 is less than a whole one but still turns the wheel back from 2 to 1, and 2.6 then
  // takes it on to 5. After the reset, -0.3 goes backwards from 0 and wraps to 5, and a step of 0
  // leaves it there.
  struct Case {
    bool resetFirst;
    float delta;
    unsigned after;
  } cases[] = {{false, 1.0f, 2},  {false, -0.3f, 1}, {false, 2.6f, 5}, {false, -1.0f, 3},
               {true, -0.3f, 5},  {false, 0.0f, 5},  {false, 6.0f, 0}, {false, -100.0f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    if (c.resetFirst) {
      s->resetToDefault();
      ASSERT_EQ(s->getFrameIndex(), 0u);
    }
    s->changeValueBy(c.delta);
    EXPECT_EQ(s->getFrameIndex(), c.after);
  }
}

TEST_F(ThumbScrubTexts, ADoubleClickOffTheReadoutResetsAndOnItEdits) {
  SaffronThumbScrubText* s = make();
  s->setProperty<String>("UndoPrefix", String("Ratio"));
  std::vector<std::string> undo;
  s->getUndoStepSignal().connect(s, [&](const String& t) { undo.push_back(t.StdString()); });
  widget_test::RecordingDrawContext dc;
  s->draw(dc);
  const UI::Rect readout = s->getReadoutRect();
  EXPECT_EQ(readout.left, 1 + 11 + 4) << "beside the wheel";
  EXPECT_EQ(readout.right, 80 - 1);
  // Moves both value and wheel away from their reset state first, so that the double click has
  // something to undo. This step leaves no entry in undo, which holds just the one from the reset.
  s->changeValueBy(3.0f);
  ASSERT_NE(s->getFrameIndex(), 0u);
  ASSERT_TRUE(mouse(UI::MouseLeftDoubleClick, 100 + 5, 50 + 10));
  EXPECT_EQ(param.get(), 20.0f);
  EXPECT_EQ(s->getFrameIndex(), 0u);
  EXPECT_EQ(undo, std::vector<std::string>{"Ratio: 20.0"});

  UI::InlineEdit seen;
  UI::setInlineEditor([&](UI::InlineEdit& e) {
    // Copied before the text is replaced, so seen keeps what the widget offered, "20.0", while
    // "75" goes back as the typed answer. Returning true accepts it.
    seen = e;
    e.text = String("75");
    return true;
  });
  ASSERT_TRUE(mouse(UI::MouseLeftDoubleClick, 100 + 40, 50 + readout.top + 1));
  EXPECT_EQ(param.get(), 75.0f);
  EXPECT_EQ(seen.text, String("20.0"));
  // The centre is given in frame coordinates: 100 for the widget, 16 for the left edge of the
  // readout and 14 more to the middle.
  EXPECT_EQ(seen.centre, UI::Point(100 + 16 + 14, 50 + readout.top + 6));
  EXPECT_EQ(seen.width.get(), 33);
  EXPECT_EQ(seen.alignment, 2);
}

// The layout's default thumb (40 wide, with arrows): in each alignment the
// readout is drawn right of the wheel and the arrows, and its edit area lies
// inside the widget, where a double click edits instead of resetting.
TEST_F(ThumbScrubTexts, TheReadoutAndItsEditAreaStandBesideTheWheelInsideTheWidth) {
  auto* s = new SaffronThumbScrubText(frame, root, "Default", &param, withArrows());
  s->setBounds(100, 50, 40, 25);
  for (int alignment : {0, 1, 2}) {
    SCOPED_TRACE(alignment);
    s->alignment = alignment;
    widget_test::RecordingDrawContext dc;
    s->draw(dc);
    ASSERT_EQ(dc.blits.size(), 2u) << "wheel and arrows";
    int right = 0;
    // Adding the width gives the first column after each image, so a readout starting exactly at
    // right touches the images without covering them.
    for (const auto& blit : dc.blits) right = std::max(right, blit.at.x + blit.source.width());
    ASSERT_FALSE(dc.texts.empty());
    EXPECT_GE(dc.texts[0].at.x, right) << "over the wheel or its arrows";
    const UI::Rect edit = s->getReadoutRect();
    EXPECT_GE(edit.left, right);
    EXPECT_LT(edit.right, 40);
    EXPECT_LE(edit.left, edit.right);
    int edits = 0;
    // Returning false turns the edit down; the test only needs to know that the editor was asked
    // for once in each alignment.
    UI::setInlineEditor([&](UI::InlineEdit&) {
      ++edits;
      return false;
    });
    // Clicks the leftmost column of the edit area, the place nearest to the wheel, where a wrong
    // boundary would reset instead.
    mouse(UI::MouseLeftDoubleClick, 100 + edit.left, 50 + edit.top + 1);
    EXPECT_EQ(edits, 1);
  }
}

TEST_F(ThumbScrubTexts, AnEditorOpenedOnAbbreviatedThousandsAndAcceptedKeepsTheValue) {
  Controller::FloatParamMemory freq(String("Hz"), 2500.0f, {20.0f, 20000.0f});
  auto* s = new SaffronThumbScrubText(frame, root, "Freq", &freq, SaffronThumbScrubText::Traits());
  s->setProperty<bool>("Abbreviate Thousands", true);
  ASSERT_EQ(s->getDisplayText(), String("2.50"));
  std::string opened;
  UI::setInlineEditor([&](UI::InlineEdit& e) {
    opened = e.text.StdString();
    return true;
  });
  s->editInline();
  // The readout shows "2.50" but the editor opens with a "k" added. Without it, accepting the
  // unchanged text would mean 2.5, which is below the range's lower end of 20, rather than 2500.
  EXPECT_EQ(opened, "2.50k");
  EXPECT_EQ(freq.get(), 2500.0f);
  String::SetDecimalSeparatorForTesting(',');
  freq.set(4560.0f);
  s->editInline();
  // The separator is set by a static call and would carry over into later tests, so the point is
  // put back as soon as the edit is done.
  String::SetDecimalSeparatorForTesting('.');
  EXPECT_EQ(opened, "4,56k");
  EXPECT_EQ(freq.get(), 4560.0f);
  // The widget was given a pointer to the local freq, so it has to go before freq leaves scope.
  delete s;
}

TEST_F(ThumbScrubTexts, MirroredTheWheelAndReadoutAreasFollowTheDrawing) {
  SaffronThumbScrubText* s = make();
  s->setMirrored(true);
  widget_test::RecordingDrawContext dc;
  s->draw(dc);
  ASSERT_FALSE(dc.blits.empty());
  const int wheelX = dc.blits[0].at.x;
  EXPECT_EQ(wheelX, 80 - 1 - 11);
  // With the wheel at 80 - 1 - 11 = 68 the press area is columns 67 to 79, the same 13 columns as
  // the unmirrored 0 to 12 seen from the other edge.
  EXPECT_EQ(s->getWheelPressRect(), UI::Rect(wheelX - 1, wheelX + 11, 0, 25));
  ASSERT_FALSE(dc.texts.empty());
  EXPECT_EQ(dc.texts[0].at.x, 4);
  EXPECT_EQ(s->getReadoutRect().left, 4);
  EXPECT_EQ(s->getReadoutRect().right, 36);

  // A vertical drag on the drawn wheel rolls it; one on the left side scrubs both ways.
  param.set(50.0f);
  // Moves 4 to the right and 3 up from the wheel, and only the 3 count: 50 becomes 53. The same
  // movement from column 45 below counts both ways, 4 + 3 = 7, and gives 57.
  drag(UI::Point(wheelX + 4, 10), {UI::Point(wheelX + 8, 7)});
  EXPECT_FLOAT_EQ(param.get(), 53.0f);
  param.set(50.0f);
  drag(UI::Point(45, 10), {UI::Point(49, 7)});
  EXPECT_FLOAT_EQ(param.get(), 57.0f);
  // A double click on the drawn readout edits; on the wheel it resets.
  int edits = 0;
  UI::setInlineEditor([&](UI::InlineEdit&) {
    ++edits;
    return false;
  });
  mouse(UI::MouseLeftDoubleClick, 100 + 10, 50 + s->getReadoutRect().top + 1);
  EXPECT_EQ(edits, 1);
  mouse(UI::MouseLeftDoubleClick, 100 + wheelX + 4, 50 + 10);
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(param.get(), 20.0f);
}

TEST_F(ThumbScrubTexts, TheThumbKeepsItsWidthAsTheReadoutChanges) {
  SaffronThumbScrubText* s = make();
  EXPECT_EQ(s->getSize(), UI::Size(80, 25));
  s->setProperty<String>("Units", String(":1"));
  // The values differ in the number of digits, so a width taken from the text would change between
  // them.
  for (float v : {1.0f, 100.0f, 33.3f}) {
    param.set(v);
    EXPECT_EQ(s->getSize(), UI::Size(80, 25)) << v;
  }
  auto* fresh = new SaffronThumbScrubText(frame, root, "Fresh", &param, SaffronThumbScrubText::Traits());
  EXPECT_EQ(fresh->getSize(), UI::Size(40, 25));
  EXPECT_TRUE(fresh->isFixedHeight());
}

TEST_F(ThumbScrubTexts, CaptionUnitsColoursAndTheDisabledAlpha) {
  SaffronThumbScrubText::Traits traits;
  traits.labelText = String("Amount");
  traits.unitsText = String(":1");
  SaffronThumbScrubText* s = make(traits);
  UI::Text* caption = s->getThumbLabel();
  UI::Text* units = s->getThumbUnits();
  ASSERT_TRUE(caption && units);
  EXPECT_EQ(caption->getName(), String("Thumb Scrub Ratio Label Text"));
  // The caption is a sibling of the widget under root while the units are its child. Caption
  // positions below therefore include the widget's 100, 50, and those of the units do not.
  EXPECT_EQ(caption->getParent(), root);
  EXPECT_TRUE(caption->isEnabled());
  EXPECT_EQ(units->getName(), String("Unit Text"));
  EXPECT_EQ(units->getParent(), s);
  EXPECT_EQ(caption->getColor(), canvas->getPalette()->getColor("ScrubTextLabelTextColor").get());
  EXPECT_EQ(units->getColor(), canvas->getPalette()->getColor("ScrubTextTextColor").get());
  EXPECT_EQ(s->getAccessibilityText(), String("Amount")) << "the caption, not the window name";
  // Under the readout line, right of the wheel.
  EXPECT_EQ(caption->getRect().left, 100 + 11 + 4);
  EXPECT_EQ(caption->getRect().top, 50 + caption->getHeight() + 1);
  s->setLabelOnLeft(true);
  // On the left the caption ends 5 pixels before the widget: its last column is 100 - 5 - 1 = 94.
  EXPECT_EQ(caption->getRect().right, 100 - 5 - 1);
  EXPECT_EQ(units->getRect().right, 79);

  const unsigned readoutColor = s->getReadoutColor();
  s->setEnabled(false);
  EXPECT_EQ(s->getGroupAlpha(), 135);
  // As a sibling the caption is no part of the widget's group, so it has to be given the same
  // alpha for the two to dim together.
  EXPECT_EQ(caption->getGroupAlpha(), 135);
  EXPECT_EQ(s->getReadoutColor(), readoutColor);
  widget_test::RecordingDrawContext dc;
  s->draw(dc);
  ASSERT_FALSE(dc.texts.empty());
  EXPECT_EQ(dc.texts[0].color, readoutColor) << "dimmed by the alpha only";
  s->setEnabled(true);
  EXPECT_EQ(s->getGroupAlpha(), 255);

  // Pressing the caption focuses the widget.
  int focused = 0;
  s->focusGained.connect(s, [&]() { ++focused; });
  const UI::Rect c = caption->getRect();
  mouse(UI::MouseLeftDown, c.left + 1, c.top + 1);
  mouse(UI::MouseLeftUp, c.left + 1, c.top + 1);
  EXPECT_GE(focused, 1);
  EXPECT_EQ(frame->getFocusWindow(), s);
}

TEST_F(ThumbScrubTexts, LabelTextMakesACaptionAndTextOnlySingleLineCentresTheReadout) {
  SaffronThumbScrubText::Traits traits;
  traits.textOnly = true;
  traits.singleLine = true;
  SaffronThumbScrubText* s = make(traits);
  EXPECT_EQ(s->getThumbLabel(), nullptr);
  widget_test::RecordingDrawContext dc;
  s->draw(dc);
  EXPECT_TRUE(dc.blits.empty()) << "no wheel";
  ASSERT_EQ(dc.texts.size(), 1u);
  const int w = canvas->getFont(checked_value<unsigned int>(1u), false)->getTextWidth(String("50.0"));
  // The text is centred on the middle of the full width, 40, and moved 2 to the right; no room is
  // kept for a wheel.
  EXPECT_EQ(dc.texts[0].at.x, 80 / 2 - w / 2 + 2);

  s->setProperty<String>("Label Text", String("Mix"));
  ASSERT_NE(s->getThumbLabel(), nullptr);
  EXPECT_EQ(s->getThumbLabel()->getText(), String("Mix"));
  EXPECT_EQ(s->getThumbLabel()->getParent(), root);

  // A caption made later for a hidden or disabled thumb takes its state.
  struct Case {
    bool visible, enabled;
  } cases[] = {{false, true}, {true, false}, {false, false}};
  for (const Case& c : cases) {
    // Gives 1, 10 and 0 for the three cases.
    SCOPED_TRACE(c.visible * 10 + c.enabled);
    SaffronThumbScrubText* t = make();
    t->setVisible(c.visible);
    t->setEnabled(c.enabled);
    t->setProperty<String>("Label Text", String("Mix"));
    ASSERT_NE(t->getThumbLabel(), nullptr);
    EXPECT_EQ(t->getThumbLabel()->isVisible(), c.visible);
    EXPECT_EQ(t->getThumbLabel()->getGroupAlpha(), c.enabled ? 255 : 135);
    delete t;
  }
}

TEST_F(ThumbScrubTexts, TheArrowsAreDrawnWhiteFromAPrivateCopy) {
  SaffronThumbScrubText* s = make(withArrows());
  // At the origin, widget coordinates are also pixel coordinates in the rendered image.
  s->setPosition(0, 0);
  const golden::Pixels px = render(s, 0xFF000000u);
  // The up arrow's tip: image (3, 3) at (11 + 4 + 3, 3).
  EXPECT_EQ(px.at(18, 3), 0xFFFFFFFFu);
  const std::shared_ptr<UI::DIBits> cached = UI::loadEmbeddedImage(String("UI/png/SaffronThumbScrubText_Arrows.png"));
  ASSERT_NE(cached, nullptr);
  // The alpha byte is masked off so that only the colour is compared. Had the widget recoloured
  // the cached image itself, this pixel would now be white.
  EXPECT_EQ(cached->getPixel(3, 3) & 0x00FFFFFFu, 0x808080u) << "the shared image keeps its mask colour";
}

}  // namespace
