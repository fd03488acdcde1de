/*
 * Checks the threshold slider, its slider group and the pair of them inside a threshold group. A
 * parameter's value sets the slider's position; from that follow the handle image, the grab area
 * around it and the readout, with a unit text after it and a label on top. These texts are
 * children of the slider group's parent, so much of the code checks that they still follow the
 * slider when it moves, is hidden or disabled, or when they are deleted first. Properties are
 * mostly set on the slider group and looked up on the slider. Expected places are computed from
 * measured text widths, since these depend on the font.
 */
#include <string>
#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBits.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/views/meters/ThresholdMeter.h"
#include "ui/widgets/product/TavroThresholdGroup.h"
#include "ui/widgets/product/TavroThresholdSlider.h"
#include "ui/widgets/product/TavroThresholdSliderGroup.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::TavroThresholdSlider;
using UI::TavroThresholdSliderGroup;

// Holds the parameter that the groups are bound to. As a member it outlives the groups that a test
// makes and deletes, but its value carries over from one round of a loop to the next, so loops
// that depend on it set it first.
class TavroThresholdSliders : public widget_test::WidgetFixture {
 protected:
  TavroThresholdSliders() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    useTestFonts();
    canvas->setPalette(new UI::TavroPalette());
  }
  // The decimal separator is shared by the whole process. It is put back here, so that a test
  // which switches to the comma does not change the texts of later ones, even when it stops early.
  ~TavroThresholdSliders() override { String::SetDecimalSeparatorForTesting('.'); }
  Controller::FloatParamMemory level{String("dB"), -20.0f, {-60.0f, 0.0f}};
  // The empty last argument leaves the handle width unset. The group is placed at (20, 10) in
  // root, and the calling test deletes it.
  TavroThresholdSliderGroup* make(bool handleOnLeft) {
    auto* g = new TavroThresholdSliderGroup(frame, root, "Threshold", &level, handleOnLeft, true,
                                            checked_value<int>());
    g->setPosition(20, 10);
    return g;
  }
};

// The handle image follows the side and the enabled state, and is drawn
// with the slider's own alpha at the handle's row.
TEST_F(TavroThresholdSliders, TheHandleImageFollowsSideAndState) {
  for (bool left : {true, false}) {
    SCOPED_TRACE(left);
    TavroThresholdSliderGroup* g = make(left);
    TavroThresholdSlider* s = g->getTavroSlider();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getName(), String("Threshold Slider"));
    EXPECT_EQ(s->isHandleOnLeft(), left);
    EXPECT_EQ(s->getDynamicLayout(), UI::Window::LayoutFactoryMade);
    ASSERT_TRUE(s->getHandleImage());
    // Holding the pointer keeps the enabled image alive, so the later comparison cannot be misled
    // by a new image at the same address.
    const std::shared_ptr<UI::DIBits> enabledImage = s->getHandleImage();
    EXPECT_EQ(enabledImage->getWidth(), 40);
    widget_test::RecordingDrawContext dc;
    s->draw(dc);
    ASSERT_EQ(dc.blits.size(), 1u);
    EXPECT_EQ(dc.blits[0].at.y, s->getHandleImageRect().top);
    // The recorded picture is the one image and nothing else, so the handle does not fall back on
    // a filled shape or a threshold line.
    EXPECT_TRUE(dc.fills.empty()) << "no drawn handle or line";
    EXPECT_TRUE(dc.lines.empty());

    const unsigned disabled = canvas->getPaletteColor("DisabledButtonColor").value_or(1u);
    g->setEnabled(false);
    ASSERT_TRUE(s->getHandleImage());
    EXPECT_NE(s->getHandleImage(), enabledImage) << "the gray image of the same side";
    for (UI::Text* t : {s->getReadout(), s->getUnitText(), s->getLabelText()}) EXPECT_EQ(t->getColor(), disabled);
    g->setEnabled(true);
    // Enabling again takes the colours from the slider's own properties, not from the palette
    // entry used while disabled.
    EXPECT_EQ(s->getReadout()->getColor(), s->getProperty<unsigned int>("Readout Color").get());
    EXPECT_EQ(s->getLabelText()->getColor(), s->getProperty<unsigned int>("Label Color").get());

    // An image that cannot be found draws nothing, but the grab area still takes presses.
    s->setProperty<String>("Handle PNG Path", String("UI/png/NoSuchHandle.png"));
    EXPECT_FALSE(s->getHandleImage());
    widget_test::RecordingDrawContext none;
    s->draw(none);
    EXPECT_TRUE(none.blits.empty());
    // The grab area is worked out without the image, so a press 10 columns in and 3 rows above its
    // lower edge is still taken.
    const UI::Rect grab = s->getThumbRect();
    EXPECT_TRUE(s->onMouseLeftPress(UI::Point(grab.left + 10, grab.bottom - 3), 0));
    s->onMouseLeftRelease(UI::Point(0, 0), 0);
    delete g;
  }
}

// A handle image wider than the room right of the offset loses its left
// columns, never scaled; it is drawn with the slider's own alpha.
TEST_F(TavroThresholdSliders, AWideHandleImageIsCutOnItsLeftSide) {
  // The image has columns 0 to 39. On the right side a width of 30 leaves too little room, so the
  // copy starts at column 40 - 30 + 1 = 11; a width of 50 with offset 15 leaves 35 and starts at
  // 40 - 35 + 1 = 6. A width of 80 needs no cut. A left handle keeps the whole source and starts
  // at its offset, 4, whereas the right one is drawn at 0 even with an offset.
  struct Case {
    bool left;
    int width, offset;
    UI::Rect source;
    int drawnX, rectLeft, rectRight;
  } cases[] = {
      {false, 80, 0, UI::Rect(0, 39, 0, 0), 0, 0, 39},   {false, 30, 0, UI::Rect(11, 39, 0, 0), 0, 0, 18},
      {false, 50, 15, UI::Rect(6, 39, 0, 0), 0, 0, 39},  {true, 30, 4, UI::Rect(0, 39, 0, 0), 4, 4, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << " " << c.width << " " << c.offset);
    TavroThresholdSliderGroup* g = make(c.left);
    g->setBounds(20, 10, c.width, 150);
    TavroThresholdSlider* s = g->getTavroSlider();
    ASSERT_EQ(s->getWidth(), c.width);
    g->setProperty<int>("Slider Handle X Offset", c.offset);
    // The source columns in the table hold for an image 40 wide, so another size must stop the
    // test here.
    ASSERT_EQ(s->getHandleImage()->getWidth(), 40);
    // The group and the slider get different alphas to tell them apart: the blit must carry the
    // slider's 200, neither the group's 100 nor a product of the two.
    g->setAlpha(100);
    s->setAlpha(200);
    widget_test::RecordingDrawContext dc;
    s->draw(dc);
    ASSERT_EQ(dc.blits.size(), 1u);
    const UI::Rect image = s->getHandleImageRect();
    EXPECT_EQ(dc.blits[0].source.left, c.source.left);
    EXPECT_EQ(dc.blits[0].source.right, c.source.right);
    EXPECT_EQ(dc.blits[0].source.height(), s->getHandleImage()->getHeight()) << "the whole height";
    EXPECT_EQ(dc.blits[0].at, UI::Point(c.drawnX, image.top));
    EXPECT_EQ(dc.blits[0].alpha, 200u);
    EXPECT_EQ(image.left, c.rectLeft);
    EXPECT_EQ(image.right, c.rectRight);
    EXPECT_EQ(image.height(), s->getHandleImage()->getHeight());
    delete g;
  }
}

// With a label 15 high the grab area starts at image top - 1 + 14 - 25 - 14, which is 26 rows
// above the image. Its height is 14 + 25 + 7 = 46 and does not include the label's height. It
// spans the slider's full width, not just the image.
TEST_F(TavroThresholdSliders, TheGrabAreaReachesOverTheLabelAboveTheHandle) {
  TavroThresholdSliderGroup* g = make(true);
  TavroThresholdSlider* s = g->getTavroSlider();
  const UI::Rect grab = s->getThumbRect(), image = s->getHandleImageRect();
  const int labelHeight = s->getLabelText()->getHeight();
  EXPECT_EQ(grab.left, 0);
  EXPECT_EQ(grab.right, s->getWidth() - 1);
  EXPECT_EQ(grab.top, image.top - 1 + 14 - 25 - (labelHeight - 1));
  EXPECT_EQ(grab.height(), 14 + 25 + 7);
  // The offset takes the place of the 25 in the sum above, so 5 moves the top edge 20 rows down.
  s->setProperty<int>("Click Area Y Offset", 5);
  EXPECT_EQ(s->getThumbRect().top, image.top - 1 + 14 - 5 - (labelHeight - 1));
  delete g;
}

// The editor's width follows the readout's between the two limits: 34 gives 35, 120 stays 120 and
// 201 gives 200.
TEST_F(TavroThresholdSliders, TheInlineEditorIsBetween35And200PixelsWide) {
  TavroThresholdSliderGroup* g = make(true);
  TavroThresholdSlider* s = g->getTavroSlider();
  // Readout texts of a few, some dozens and some hundreds of pixels.
  const String texts[] = {String("1"), String("-20"), String("-20.000000000000000"),
                          String("-20.0000000000000000000000000000000000000000000000000000000000000")};
  for (const String& t : texts) {
    s->setReadoutText(t);
    const int w = s->getReadout()->getWidth();
    const int expected = w <= 34 ? 35 : w >= 201 ? 200 : w;
    EXPECT_EQ(s->getInlineEditorPlacement().first, expected) << t.StdString() << " " << w;
  }
  s->setReadoutText(texts[0]);
  EXPECT_EQ(s->getInlineEditorPlacement().first, 35);
  s->setReadoutText(texts[3]);
  // Makes sure that the long text really passes the limit in the test font; otherwise the check
  // after it would say nothing about the upper bound.
  ASSERT_GT(s->getReadout()->getWidth(), 200);
  EXPECT_EQ(s->getInlineEditorPlacement().first, 200);
  delete g;
}

// The editor is also as wide as its own text (the value at the group's edit
// precision) in the editor's font, canvas font 4, within the same limits.
TEST_F(TavroThresholdSliders, TheInlineEditorFitsItsTextInTheEditorFont) {
  // Font 4 is made much larger than the font of the readout, so that a width measured in the wrong
  // font cannot pass for the right one.
  canvas->createFont(4, widget_test::testFont("DejaVuSans.ttf", 30.0f));
  TavroThresholdSliderGroup* g = make(true);
  TavroThresholdSlider* s = g->getTavroSlider();
  g->setProperty<unsigned int>("Inline Edit Decimal Precision", 2u);
  // With two decimals set, -25 becomes the edit text "-25.00".
  level.set(-25.0f);
  // The readout alone would give no more than the minimum of 35, so a wider editor can come from
  // the edit text and nothing else.
  ASSERT_LE(s->getReadout()->getWidth(), 34);
  const int inEditorFont = UI::Text::measureText(frame, String("-25.00"), 4u).width;
  ASSERT_GT(inEditorFont, UI::Text::measureText(frame, String("-25.00"), 0u).width) << "font 4 is the larger one";
  // The measured text has to lie strictly between the limits, or clamping would hide which text
  // had been measured.
  ASSERT_GT(inEditorFont, 35);
  ASSERT_LT(inEditorFont, 200);
  EXPECT_EQ(s->getInlineEditorPlacement().first, inEditorFont) << "the group's edit text";
  struct Case {
    const char* text;
    int width;
  } cases[] = {{"1", 35}, {"-100000000000000000000000000", 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    s->setInlineEditText(String(c.text));
    EXPECT_EQ(s->getInlineEditorPlacement().first, c.width);
  }
  // A readout wider than the edit text keeps its own width.
  s->setInlineEditText(String("1"));
  s->setReadoutText(String("-20.0000000000000"));
  const int readoutWidth = s->getReadout()->getWidth();
  ASSERT_GT(readoutWidth, 35);
  EXPECT_EQ(s->getInlineEditorPlacement().first, readoutWidth);
  delete g;
}

// The group's properties reach the slider's, whose handlers place the texts.
TEST_F(TavroThresholdSliders, GroupPropertiesAreForwardedToTheSlider) {
  TavroThresholdSliderGroup* g = make(true);
  TavroThresholdSlider* s = g->getTavroSlider();
  g->setProperty<String>("Label Text", String("Threshold"));
  EXPECT_EQ(s->getLabelText()->getText(), String("Threshold"));
  // Edges are inclusive, so "stands on" means that the label's last row is the one just above the
  // readout's first.
  EXPECT_EQ(s->getLabelText()->getRect().bottom + 1, s->getReadout()->getRect().top)
      << "the label stands on the readout";
  g->setProperty<String>("Readout Unit Label Text", String("dB"));
  EXPECT_EQ(s->getUnitText()->getText(), String("dB"));
  g->setProperty<int>("Slider Handle X Offset", 6);
  EXPECT_EQ(s->getHandleXOffset(), 6);
  EXPECT_EQ(s->getHandleImageRect().left, 6);
  g->setProperty<UI::DefaultFont>("Readout Unit Label Font", UI::DefaultFont(1));
  EXPECT_EQ(s->getUnitText()->getFont(), checked_value<unsigned int>(1u));
  delete g;
}

// The unit text and the label belong to the readout's parent; when that
// window ends them first, the slider's handlers no longer reach them.
TEST_F(TavroThresholdSliders, TextsEndedByTheirParentAreForgotten) {
  // Once the texts are deleted the getters give null, and the calls that follow go through the
  // handlers that would place, colour or measure them. The thumb rectangle is asked for as well,
  // because its top depends on the label's height while there is one.
  TavroThresholdSliderGroup* g = make(true);
  TavroThresholdSlider* s = g->getTavroSlider();
  ASSERT_EQ(s->getUnitText()->getParent(), root);
  // Deleting the texts directly stands in for their parent doing so before the slider ends.
  delete s->getUnitText();
  delete s->getLabelText();
  EXPECT_EQ(s->getUnitText(), nullptr);
  EXPECT_EQ(s->getLabelText(), nullptr);
  g->setProperty<String>("Readout Unit Label Text", String("dB"));
  g->setProperty<String>("Label Text", String("Threshold"));
  s->setProperty<UI::DefaultFont>("Label Font", UI::DefaultFont(1));
  g->setEnabled(false);
  g->setEnabled(true);
  s->placeReadoutVertical();
  EXPECT_FALSE(s->getThumbRect().isEmpty());
  delete g;
}

// The readout stands at the gap column of the threshold group (right-aligned
// to it beside a left handle), whatever the slider group's left edge; it
// follows the handle up and down, with the unit text after it and the label
// on top of it.
TEST_F(TavroThresholdSliders, TheReadoutStandsAtTheGapColumnAndFollowsTheHandle) {
  // For a readout 30 wide, the left slider puts it at 100 - 30 = 70 and the unit text at 70 + 30 +
  // 4 = 104; the right one has them at 100 and 134.
  for (bool left : {true, false}) {
    SCOPED_TRACE(left);
    // The previous round leaves the value at -5, from which the later step up to -5 would not move
    // the handle.
    level.set(-20.0f);
    TavroThresholdSliderGroup* g = make(left);
    TavroThresholdSlider* s = g->getTavroSlider();
    g->setProperty<String>("Readout Unit Label Text", String("dB"));
    g->setProperty<String>("Label Text", String("Threshold"));
    // The offset is a column of the readout's parent, not of the slider, which is why moving the
    // slider group sideways leaves the readout where it is.
    s->setReadoutXOffset(100);
    UI::Text* readout = s->getReadout();
    UI::Text* unit = s->getUnitText();
    UI::Text* label = s->getLabelText();
    ASSERT_EQ(readout->getParent(), root);
    // The text's own width is measured here, because the places of the readout and the unit text
    // are counted from it.
    const int w = readout->measureTextWidth(readout->getText());
    ASSERT_GT(w, 0);
    EXPECT_EQ(readout->getRect().left, left ? 100 - w : 100);
    EXPECT_EQ(unit->getRect().left, readout->getRect().left + w + 4);
    EXPECT_EQ(unit->getRect().bottom, readout->getRect().bottom - 2);
    EXPECT_EQ(label->getRect().bottom + 1, readout->getRect().top);
    if (left)
      EXPECT_EQ(label->getRect().left, unit->getRect().right + 1 - label->measureTextWidth(label->getText()))
          << "the label's text ends with the unit text";
    else
      EXPECT_EQ(label->getRect().left, readout->getRect().left);
    const UI::Rect before = readout->getRect();
    // Goes from (20, 10) to (60, 30), so the readout has to come 20 rows down and keep its column.
    // layoutChildren() runs the placement before the rectangles are read.
    g->setPosition(60, 30);
    g->layoutChildren();
    EXPECT_EQ(readout->getRect().left, before.left) << "the slider group's left edge does not move it";
    EXPECT_EQ(readout->getRect().top, before.top + 20);
    const unsigned int p = s->getPosition();
    level.set(-5.0f);
    // A higher value means a greater position and a handle further up. Each step is one row, so
    // the readout's top drops by exactly the difference in position.
    ASSERT_GT(s->getPosition(), p);
    EXPECT_EQ(readout->getRect().top, before.top + 20 - static_cast<int>(s->getPosition() - p));
    // An offset left of the flag: a left handle's readout starts on its
    // flag, one column in, not left of it where its colour does not show.
    s->setReadoutXOffset(10);
    if (left) { EXPECT_EQ(readout->getRect().left, s->getAbsolutePosition().x + s->getHandleXOffset() + 1); }
    // Near the threshold group's left edge the label stops at 0.
    g->setPosition(0, 30);
    g->layoutChildren();
    EXPECT_EQ(label->getRect().left, left ? 0 : 10);
    delete g;
  }
}

// A readout taller than the handle stays inside the slider group at either
// end of the handle's travel, and follows the handle between them.
TEST_F(TavroThresholdSliders, ATallReadoutStaysInsideTheGroupAtTheEndsOfTravel) {
  canvas->createFont(4, widget_test::testFont("DejaVuSans.ttf", 30.0f));
  for (bool left : {true, false}) {
    SCOPED_TRACE(left);
    TavroThresholdSliderGroup* g = make(left);
    g->setBounds(20, 10, 44, 172);
    g->setProperty<UI::DefaultFont>("Readout Font", UI::DefaultFont(4));
    UI::Text* readout = g->getTavroSlider()->getReadout();
    // Without a readout taller than the thumb the limits would not come into play.
    ASSERT_GT(readout->getHeight(), g->getTavroSlider()->getThumbLength());
    for (float value : {0.0f, -60.0f}) {
      SCOPED_TRACE(value);
      level.set(value);
      const UI::Rect r = readout->getRect(), group = g->getRect();
      EXPECT_GE(r.top, group.top);
      EXPECT_LE(r.bottom, group.bottom);
    }
    // Both values lie well inside the range, where the limits should not hold the readout back;
    // the higher one must put it further up.
    level.set(-30.0f);
    const int middle = readout->getRect().top;
    level.set(-25.0f);
    EXPECT_LT(readout->getRect().top, middle) << "between the ends it follows the handle";
    delete g;
  }
}

// A new readout font re-places the readout by the width in that font.
TEST_F(TavroThresholdSliders, TheGroupsReadoutFontReplacesTheReadout) {
  TavroThresholdSliderGroup* g = make(true);
  TavroThresholdSlider* s = g->getTavroSlider();
  // The readout of a left handle ends at column 100, so a narrower font has to move its left edge
  // to the right. A readout that merely changed its font would keep the old edge.
  s->setReadoutXOffset(100);
  UI::Text* readout = s->getReadout();
  const int before = readout->measureTextWidth(readout->getText());
  EXPECT_EQ(readout->getRect().left, 100 - before);
  g->setProperty<UI::DefaultFont>("Readout Font", UI::DefaultFont(1));
  EXPECT_EQ(readout->getFont(), checked_value<unsigned int>(1u));
  const int after = readout->measureTextWidth(readout->getText());
  ASSERT_LT(after, before) << "font 1 is the smaller one";
  EXPECT_EQ(readout->getRect().left, 100 - after);
  delete g;
}

// The key-path form builds the same group: product slider, forwarded
// properties and the three-character integer budget.
TEST_F(TavroThresholdSliders, TheKeyPathFormBindsAndBuildsTheSameGroup) {
  // Declared before the group and outliving it, as is the map that the path leads through.
  Controller::FloatParamMemory wide(String("dB"), -100.0f, {-120.0f, 0.0f});
  Controller::KeyValueCodingMap set;
  // The casts hand over pointers of the interface types FloatParam and KeyValueCoding, not of the
  // concrete classes.
  set["Threshold"] = static_cast<Controller::FloatParam*>(&wide);
  canvas->registerKeyValueObject("Set", static_cast<Controller::KeyValueCoding*>(&set));
  // The first part of the path names the object registered on the canvas, the second the key in
  // that object's map.
  auto* g = new TavroThresholdSliderGroup(frame, root, "T", String("Set.Threshold"), false, true, checked_value<int>());
  EXPECT_EQ(g->getParam(), &wide);
  TavroThresholdSlider* s = g->getTavroSlider();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->isHandleOnLeft());
  EXPECT_EQ(g->getScaleType(), UI::ScaleMirroredLog);
  g->setDecimalPlaces(1);
  // The minus sign counts as a character: "-100" has four before the separator and loses its
  // decimal, while "-12" has three and keeps it.
  EXPECT_EQ(s->getReadoutText(), String("-100"));
  wide.set(-12.5f);
  EXPECT_EQ(s->getReadoutText(), String("-12.5"));
  g->setProperty<String>("Label Text", String("Knee"));
  EXPECT_EQ(s->getLabelText()->getText(), String("Knee"));
  delete g;
}

// At most three integer characters keep their decimals.
TEST_F(TavroThresholdSliders, LongIntegersDropTheirDecimals) {
  // Set before the group makes its first readout text. The comma shows that the integer part is
  // found by the separator in use, not by a fixed point.
  String::SetDecimalSeparatorForTesting(',');
  Controller::FloatParamMemory wide(String("dB"), -12.5f, {-120.0f, 0.0f});
  auto* g = new TavroThresholdSliderGroup(frame, root, "T", &wide, true, true, checked_value<int>());
  g->setDecimalPlaces(1);
  // -100 comes between values that keep their decimals, so the check also shows that they return
  // once the integer part is short again. A whole number such as -5 gets its zero: "-5,0".
  struct Case {
    float value;
    const char* text;
  } cases[] = {{-12.5f, "-12,5"}, {-100.0f, "-100"}, {-99.4f, "-99,4"}, {-5.0f, "-5,0"}};
  for (const Case& c : cases) {
    wide.set(c.value);
    EXPECT_EQ(g->getSlider()->getReadoutText(), String(c.text)) << c.value;
  }
  delete g;
}

class TavroThresholdGroups : public TavroThresholdSliders {};

TEST_F(TavroThresholdGroups, HidingTheRightSliderKeepsItsBinding) {
  Controller::FloatParamMemory right(String("dB"), -40.0f, {-60.0f, 0.0f});
  UI::ThresholdGroupConfig config;
  config.leftParam = &level;
  config.rightParam = &right;
  // Declared after the parameters, so it is destroyed before them and its sliders do not outlive
  // what they are bound to.
  UI::TavroThresholdGroup group(frame, root, "G", config);
  for (TavroThresholdSliderGroup* g : {group.getTavroLeftGroup(), group.getTavroRightGroup()}) {
    g->setProperty<String>("Readout Unit Label Text", String("dB"));
    g->setProperty<String>("Label Text", String("Threshold"));
  }
  // The slider's texts stand beside the slider group, in the threshold group.
  auto textsShown = [](TavroThresholdSliderGroup* g) {
    // Readout, unit text and label are asked separately, because they are children of the
    // threshold group and hiding the slider group as a window would not reach them.
    TavroThresholdSlider* s = g->getTavroSlider();
    return std::vector<bool>{s->getReadout()->isVisible(), s->getUnitText()->isVisible(),
                             s->getLabelText()->isVisible()};
  };
  const std::vector<bool> all{true, true, true}, none{false, false, false};
  EXPECT_EQ(textsShown(group.getTavroRightGroup()), all);
  group.setProperty<bool>("Show Right Slider", false);
  EXPECT_FALSE(group.getTavroRightGroup()->isVisible());
  EXPECT_TRUE(group.getTavroLeftGroup()->isVisible());
  EXPECT_EQ(textsShown(group.getTavroRightGroup()), none) << "no readout, unit or label of a hidden slider";
  EXPECT_EQ(textsShown(group.getTavroLeftGroup()), all);
  // The hidden slider group is kept, not deleted, so its parameter is still bound when it is shown
  // again.
  EXPECT_EQ(group.getTavroRightGroup()->getParam(), &right);
  group.setProperty<bool>("Show Right Slider", true);
  EXPECT_TRUE(group.getTavroRightGroup()->isVisible());
  EXPECT_EQ(textsShown(group.getTavroRightGroup()), all);
}

// The slider groups overlap; the one pressed last is drawn on top.
TEST_F(TavroThresholdGroups, TheSliderPressedLastComesToTheFront) {
  Controller::FloatParamMemory right(String("dB"), -40.0f, {-60.0f, 0.0f});
  UI::ThresholdGroupConfig config;
  config.leftParam = &level;
  config.rightParam = &right;
  UI::TavroThresholdGroup group(frame, root, "G", config);
  UI::Window* l = group.getTavroLeftGroup();
  UI::Window* r = group.getTavroRightGroup();
  // Presses at a point inside the grab area, in the slider's coordinates, and releases at once, so
  // that one slider's press has ended before the other's begins.
  auto press = [](TavroThresholdSlider* s) {
    const UI::Rect grab = s->getThumbRect();
    EXPECT_TRUE(s->onMouseLeftPress(UI::Point(grab.left + 10, grab.bottom - 3), 0));
    s->onMouseLeftRelease(UI::Point(0, 0), 0);
  };
  press(group.getTavroLeftGroup()->getTavroSlider());
  EXPECT_GT(l->getIndexInParent(), r->getIndexInParent());
  press(group.getTavroRightGroup()->getTavroSlider());
  EXPECT_GT(r->getIndexInParent(), l->getIndexInParent());
  // Coming to the front reorders the slider groups among themselves; the meter has to stay at
  // index 0, or it would cover one of them.
  EXPECT_EQ(group.getMeter()->getIndexInParent(), 0u) << "the meter stays under both";
  // The left one is pressed a second time to show that the order follows the latest press and is
  // not settled by the first.
  press(group.getTavroLeftGroup()->getTavroSlider());
  EXPECT_GT(l->getIndexInParent(), r->getIndexInParent());
}

// A layout or panel may delete one of the slider groups; the other still
// takes presses and the group ends cleanly.
TEST_F(TavroThresholdGroups, ASliderGroupDeletedByOthersIsForgotten) {
  Controller::FloatParamMemory right(String("dB"), -40.0f, {-60.0f, 0.0f});
  for (bool deleteRight : {true, false}) {
    SCOPED_TRACE(deleteRight);
    UI::ThresholdGroupConfig config;
    config.leftParam = &level;
    config.rightParam = &right;
    // Made on the heap so that it ends within the round, after one of its slider groups has
    // already been deleted.
    auto* group = new UI::TavroThresholdGroup(frame, root, "G", config);
    group->constrainSliders();
    delete (deleteRight ? group->getTavroRightGroup() : group->getTavroLeftGroup());
    // The getters must give null for the deleted side and still find the other one.
    EXPECT_EQ(group->getTavroRightGroup() == nullptr, deleteRight);
    EXPECT_EQ(group->getTavroLeftGroup() == nullptr, !deleteRight);
    TavroThresholdSliderGroup* kept = deleteRight ? group->getTavroLeftGroup() : group->getTavroRightGroup();
    TavroThresholdSlider* s = kept->getTavroSlider();
    const UI::Rect grab = s->getThumbRect();
    // A press brings a slider group in front of its sibling, so this runs that step with the
    // sibling gone.
    EXPECT_TRUE(s->onMouseLeftPress(UI::Point(grab.left + 10, grab.bottom - 3), 0));
    s->onMouseLeftRelease(UI::Point(0, 0), 0);
    // Set in both rounds: once the right group no longer exists, and once it is the one that is
    // left.
    group->setProperty<bool>("Show Right Slider", false);
    std::vector<UI::Window*> groups;
    group->appendSliderGroups(groups);
    // The deleted group is left out of the list, while a right group hidden by the property above
    // is still in it.
    EXPECT_EQ(groups, std::vector<UI::Window*>{kept});
    delete group;
  }
}

}  // namespace
