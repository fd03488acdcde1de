/*
 * Checks a group that binds a float parameter to a slider and places a label, an optional second
 * label line and a unit label around it. The slider is a child of the group, while the texts are
 * children of root, so the group itself has to move, hide and colour them. Values travel both
 * ways: setValue and mouse drags write the parameter, and the parameter's range gives the slider
 * its position, origin and readout. Expected places are counted from the group's position (100,
 * 80) and the height of the label, which depends on the font.
 */
#include <limits>
#include <string>
#include <vector>

#include "controller/ParamMemory.h"
#include "ui/core/Frame.h"
#include "ui/widgets/saffron/SaffronLabel.h"
#include "ui/widgets/saffron/SaffronPalette.h"
#include "ui/widgets/saffron/SaffronProperSlider.h"
#include "ui/widgets/saffron/SaffronProperSliderGroup.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::SaffronProperSliderGroup;
using UI::Text;

// A level whose minimum may stand for minus infinity.
class LevelParam : public Controller::FloatParamMemory {
 public:
  // The default range is -60 to 0. The flag changes no value; it alters just the answer of
  // isMinimumMinusInfinity, so two parameters with equal numbers can be compared.
  LevelParam(float initial, bool minusInfinity, value_range<float> range = {-60.0f, 0.0f})
      : FloatParamMemory(String("dB"), initial, range), m_bMinusInfinity(minusInfinity) {}
  bool isMinimumMinusInfinity() const override { return m_bMinusInfinity; }

 private:
  bool m_bMinusInfinity;
};

class SaffronSliderGroups : public widget_test::WidgetFixture {
 protected:
  SaffronSliderGroups() {
    useTestFonts();
    canvas->setPalette(new UI::SaffronPalette());
  }
  // The separator is set through a static function and outlives the fixture. Resetting it here
  // also covers a test that stops early at a failed ASSERT while the comma is set.
  ~SaffronSliderGroups() override { String::SetDecimalSeparatorForTesting('.'); }
  // The group is moved to (100, 80) after construction, so the texts, which lie outside it in
  // root, have to follow the move. The parameter may be null; the group is then unbound.
  SaffronProperSliderGroup* make(Controller::FloatParam* param, const char* label = "Gain",
                                 UI::Orientation o = UI::OrientationHorizontal, bool withoutSlider = false) {
    auto* g = new SaffronProperSliderGroup(frame, root, "Gain", label, o, param, withoutSlider);
    g->setPosition(100, 80);
    return g;
  }
  std::vector<std::string> undoSteps;
  // The signal is connected after the group is made, so nothing from its construction is recorded.
  // The lambda appends to the fixture's list, which groups made in one test share.
  void recordUndo(SaffronProperSliderGroup* g) {
    g->setProperty<String>("UndoPrefix", String("Gain"));
    g->getUndoStepSignal().connect(g, [this](const String& s) { undoSteps.push_back(s.StdString()); });
  }
};

TEST_F(SaffronSliderGroups, ConstructionMakesStyledTextsBesideTheGroupAndAStyledSliderInIt) {
  struct Case {
    UI::Orientation orientation;
    UI::Size size;
  } cases[] = {{UI::OrientationHorizontal, UI::Size(100, 21)}, {UI::OrientationVertical, UI::Size(41, 100)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    SaffronProperSliderGroup* g = make(nullptr, "", c.orientation);
    EXPECT_EQ(g->getSize(), c.size);
    EXPECT_EQ(g->getRect().left, 100);
    auto* slider = dynamic_cast<UI::SaffronProperSlider*>(g->getSlider());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getName(), String("Gain Slider"));
    EXPECT_EQ(slider->getParent(), g);
    // The slider fills the group exactly, in coordinates local to the group: 100 by 21 gives
    // columns 0 to 99 and rows 0 to 20.
    EXPECT_EQ(slider->getRect(), UI::Rect(0, c.size.width - 1, 0, c.size.height - 1));
    // The readout lies in root beside the texts, not inside the slider or the group.
    EXPECT_EQ(slider->getReadout()->getParent(), root);
    EXPECT_EQ(g->getSecondLabel(), nullptr);
    for (Text* t : {g->getLabel(), g->getUnitLabel()}) {
      ASSERT_NE(dynamic_cast<UI::SaffronLabel*>(t), nullptr);
      EXPECT_EQ(t->getParent(), root);
      EXPECT_FALSE(t->isDeleteWithParent());
      EXPECT_EQ(t->getDynamicLayout(), UI::Window::LayoutCodeMadeNoGeometry);
      EXPECT_EQ(t->getToolTipOwner(), g);
      EXPECT_EQ(t->getText(), String(""));
    }
    EXPECT_EQ(g->getLabel()->getName(), String("Gain Label"));
    EXPECT_EQ(g->getUnitLabel()->getName(), String("Gain Unit Label"));
    // A horizontal group lifts its label by one label height and two rows; a vertical one starts
    // with no offset.
    const int lh = g->getLabel()->getHeight();
    EXPECT_EQ(g->getProperty<int>("Label Y Offset").get(),
              c.orientation == UI::OrientationHorizontal ? -(lh + 2) : 0);
    delete g;
  }
  // Without a slider nothing is placed until a subclass supplies one.
  SaffronProperSliderGroup* bare = make(nullptr, "Gain", UI::OrientationHorizontal, true);
  EXPECT_EQ(bare->getSlider(), nullptr);
  const UI::Rect before = bare->getLabel()->getRect();
  // Both the move and the explicit layout must leave the label alone while there is no slider.
  bare->setBounds(10, 10, 100, 21);
  bare->layoutChildren();
  EXPECT_EQ(bare->getLabel()->getRect(), before);
}

TEST_F(SaffronSliderGroups, ALineFeedSplitsTheLabelAndTheTextsArePlacedAroundTheGroup) {
  LevelParam param(-12.0f, false);
  SaffronProperSliderGroup* g = make(&param, "Gain");
  g->setUnitText(String("dB"));
  Text* label = g->getLabel();
  Text* unit = g->getUnitLabel();
  // Row 80 + 10 is the middle of the 21 rows. With a label height of 12, for example, ly is -14
  // and the label's top is 90 - 14 - 6 = 70.
  const int lh = label->getHeight(), ly = -(lh + 2);
  EXPECT_EQ(label->getRect().left, 100);
  EXPECT_EQ(label->getRect().top, 80 + 10 + ly - lh / 2);
  // The group covers columns 100 to 199, so the unit starts on the first column after it.
  EXPECT_EQ(unit->getRect().left, 100 + 100);
  EXPECT_EQ(unit->getRect().top, 80 + 10 - unit->getHeight() / 2);

  // The split is at the first line feed; later ones stay in the second text. The row without a
  // line feed comes last, so it also shows that an existing second label is removed.
  struct Case {
    const char* text;
    const char* first;
    const char* second;
  } cases[] = {{"Low\nShelf", "Low", "Shelf"}, {"A\nB\nC", "A", "B\nC"}, {"Plain", "Plain", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    g->setLabel(String(c.text));
    EXPECT_EQ(label->getText(), String(c.first));
    if (!c.second) {
      EXPECT_EQ(g->getSecondLabel(), nullptr);
      continue;
    }
    // Fetched again for each text, since a label without a line feed leaves the group with no
    // second label. The first label's pointer stays in use throughout.
    Text* second = g->getSecondLabel();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getName(), String("Gain Second Label"));
    EXPECT_EQ(second->getParent(), root);
    EXPECT_EQ(second->getText(), String(c.second));
    // Raised by half a line less two; the second line centred under it.
    EXPECT_EQ(label->getRect().top, 80 + 10 + ly - lh / 2 - (lh / 2 - 2));
    // With a height of 12 the first line rises by 4, from row 70 to 66, and the second starts at
    // 90 - 14 = 76.
    EXPECT_EQ(second->getRect().top, 80 + 10 + ly);
    EXPECT_EQ(second->getRect().left, 100 + label->getWidth() / 2 - second->getWidth() / 2);
  }

  // Vertical: label over the centre, the second line two rows over its bottom, unit under.
  SaffronProperSliderGroup* v = new SaffronProperSliderGroup(frame, root, "Depth", "Wet\nMix",
                                                             UI::OrientationVertical, &param, false);
  v->setPosition(200, 50);
  v->setProperty<int>("Unit Label Y Offset", 3);
  Text* vl = v->getLabel();
  Text* vs = v->getSecondLabel();
  ASSERT_NE(vs, nullptr);
  // The vertical group is 41 pixels wide, so its middle column is 20.
  EXPECT_EQ(vl->getRect().left, 200 + 20 - vl->getWidth() / 2);
  EXPECT_EQ(vl->getRect().top, 50);
  EXPECT_EQ(vs->getRect().top, vl->getRect().bottom - 2);
  EXPECT_EQ(vs->getRect().left, 200 + 20 - vs->getWidth() / 2);
  EXPECT_EQ(v->getUnitLabel()->getRect().top, 50 + 100 + 3);

  // A second label made while the group is hidden stays hidden with it.
  g->setLabel(String("Plain"));
  // The label was set to Plain first, so the second label is really made anew while the group is
  // hidden.
  g->hide();
  g->setLabel(String("Low\nShelf"));
  ASSERT_NE(g->getSecondLabel(), nullptr);
  EXPECT_FALSE(g->getSecondLabel()->isVisible());
  g->show();
  EXPECT_TRUE(g->getSecondLabel()->isVisible());
}

TEST_F(SaffronSliderGroups, AValueSetFromCodeIsReadAsTypedTextInEitherLocale) {
  for (char separator : {'.', ','}) {
    SCOPED_TRACE(separator);
    String::SetDecimalSeparatorForTesting(separator);
    LevelParam param(0.0f, false, {0.0f, 10.0f});
    SaffronProperSliderGroup* g = make(&param);
    recordUndo(g);
    // The list belongs to the fixture and still holds the step counted in the first pass.
    undoSteps.clear();
    g->setValue(2.345678f);
    // The narrow tolerance means that the value must not be shortened to the digits a readout
    // shows on its way through text. The writing and the reading of that text must also agree on
    // the separator.
    EXPECT_NEAR(param.get(), 2.345678f, 1e-6f);
    // As typed: clamped, remembered for the Shift toggle, one undo step.
    EXPECT_EQ(undoSteps.size(), 1u);
    // What is remembered is the value before the change, here the initial 0.
    EXPECT_EQ(g->getRememberedValue(), 0.0f);
    g->setValue(25.0f);
    EXPECT_EQ(param.get(), 10.0f);
    // Infinite values stand for the range's ends; not-a-number changes nothing.
    g->setValue(-std::numeric_limits<float>::infinity());
    // The values alternate between 10, 0 and 10, so each infinity has to cause a change to pass.
    EXPECT_EQ(param.get(), 0.0f);
    g->setValue(std::numeric_limits<float>::infinity());
    EXPECT_EQ(param.get(), 10.0f);
    g->setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(param.get(), 10.0f);
    // The group goes while the parameter it is bound to still exists; param ends with this pass of
    // the loop.
    delete g;
  }
}

TEST_F(SaffronSliderGroups, DragsWriteTheParameterDirectlyWithOneUndoStepAtTheRelease) {
  // The range of 75 equals the travel, 100 - 25 = 75 pixels, so one pixel is one unit and a drag
  // of 30 pixels gives exactly 30.
  LevelParam param(0.0f, false, {0.0f, 75.0f});
  SaffronProperSliderGroup* g = make(&param);
  recordUndo(g);
  ASSERT_EQ(g->getSlider()->getTrackLength(), 75u);
  // Thumb centre at column 12: press it, drag 30 pixels in three steps.
  mouse(UI::MouseLeftDown, 100 + 12, 90);
  for (int x : {10, 20, 30}) mouse(UI::MouseMove, 100 + 12 + x, 90);
  mouse(UI::MouseLeftUp, 100 + 42, 90);
  EXPECT_EQ(param.get(), 30.0f);
  EXPECT_EQ(undoSteps.size(), 1u) << "not one per drag step";
}

TEST_F(SaffronSliderGroups, TheGroupsOriginReachesTheSliderAndFollowsItsTravel) {
  LevelParam param(0.0f, false, {0.0f, 75.0f});
  SaffronProperSliderGroup* g = make(&param);
  UI::Slider* s = g->getSlider();
  ASSERT_EQ(s->getTrackLength(), 75u);
  // Without an origin the slider's position is unset, which is different from position 0.
  EXPECT_FALSE(s->originPosition.valid());
  g->setOrigin(30.0f);
  ASSERT_TRUE(s->originPosition.valid());
  EXPECT_EQ(s->originPosition.get(), 30u);
  // Twice the travel after a resize: the origin's position doubles with it.
  g->setBounds(g->getRect().left, g->getRect().top, 175, 21);
  // The width of 175 less the 25 pixel thumb gives 150, so origin 30 in a range of 75 lands on 30
  // x 150 / 75 = 60.
  ASSERT_EQ(s->getTrackLength(), 150u);
  ASSERT_TRUE(s->originPosition.valid());
  EXPECT_EQ(s->originPosition.get(), 60u);
  g->setOrigin(checked_value<float>());
  EXPECT_FALSE(s->originPosition.valid());
}

TEST_F(SaffronSliderGroups, AMinusInfinityMinimumShowsInfAtTheLowEndUntilRebound) {
  LevelParam level(-60.0f, true);
  SaffronProperSliderGroup* g = make(&level);
  EXPECT_EQ(g->getSlider()->getReadoutText(), String("-Inf"));
  EXPECT_EQ(g->getSlider()->getPosition(), 0u);
  // Inverting swaps the ends: the minimum moves from position 0 to the last one, 75. It is
  // switched back before the readout checks that follow.
  g->setInverted(true);
  EXPECT_EQ(g->positionToValue(75), -60.0f);
  EXPECT_EQ(g->valueToPosition(-60.0f), 75u);
  g->setInverted(false);

  LevelParam plain(-60.0f, false);
  // Both parameters hold -60, so the readout can differ only through the flag of the one now
  // bound.
  g->setParam(&plain);
  EXPECT_EQ(g->getSlider()->getReadoutText(), String("-60.0"));
  g->setParam(&level);
  EXPECT_EQ(g->getSlider()->getReadoutText(), String("-Inf"));
  g->setParam(&plain);
  delete g;
}

TEST_F(SaffronSliderGroups, PressingTheLabelFocusesTheSliderAndTheSecondLabelDoesNothing) {
  LevelParam param(-12.0f, false);
  SaffronProperSliderGroup* g = make(&param, "Low\nShelf");
  int labelPresses = 0, readoutPresses = 0;
  g->labelPressed.connect(g, [&]() { ++labelPresses; });
  g->sliderReadoutPressed.connect(g, [&]() { ++readoutPresses; });
  // The two label lines overlap. With a height of 12 the first covers rows 66 to 77 and the second
  // starts at 76, so the presses go near the second's bottom and the first's top, where just one
  // of them lies.
  const UI::Rect second = g->getSecondLabel()->getRect();
  mouse(UI::MouseLeftDown, second.left + 1, second.bottom - 1);
  mouse(UI::MouseLeftUp, second.left + 1, second.bottom - 1);
  EXPECT_EQ(labelPresses, 0);
  // Checked before the first label is pressed, because that press gives the slider the focus.
  EXPECT_EQ(frame->getFocusWindow(), nullptr);
  const UI::Rect label = g->getLabel()->getRect();
  mouse(UI::MouseLeftDown, label.left + 1, label.top + 1);
  mouse(UI::MouseLeftUp, label.left + 1, label.top + 1);
  EXPECT_EQ(labelPresses, 1);
  EXPECT_EQ(frame->getFocusWindow(), g->getSlider());

  // Raises the slider's signal directly, without a mouse event, to see that the group passes it on
  // as its own sliderReadoutPressed.
  static_cast<UI::SaffronProperSlider*>(g->getSlider())->readoutPressed();
  EXPECT_EQ(readoutPresses, 1);
}

TEST_F(SaffronSliderGroups, LabelsKeepThePaletteColourThroughDisablingOrFollowTheGroupsColour) {
  LevelParam param(-12.0f, false);
  // Set before the group is made, since the group takes the flag from the palette at construction;
  // a later change needs onPaletteChanged.
  canvas->getPalette()->setBool("SliderAutoLabelColorBool", false);
  SaffronProperSliderGroup* g = make(&param, "Low\nShelf");
  EXPECT_FALSE(g->isAutoLabelColor());
  for (Text* t : {g->getLabel(), g->getSecondLabel(), g->getUnitLabel()}) EXPECT_EQ(t->getColor(), 0xFFBFEAFFu);
  g->setEnabled(false);
  g->setEnabled(true);
  for (Text* t : {g->getLabel(), g->getSecondLabel(), g->getUnitLabel()})
    EXPECT_EQ(t->getColor(), 0xFFBFEAFFu) << t->getName().StdString();
  g->setProperty<unsigned int>("Color", 0xFF112233u);
  EXPECT_EQ(g->getLabel()->getColor(), 0xFFBFEAFFu) << "no auto colour";
  // The group's colour still reaches the slider when the labels do not follow it.
  EXPECT_EQ(g->getSlider()->getColor(), 0xFF112233u);

  // The look's own palette asks the labels to follow the group's colour.
  canvas->getPalette()->setBool("SliderAutoLabelColorBool", true);
  g->onPaletteChanged();
  g->setProperty<unsigned int>("Color", 0xFF445566u);
  EXPECT_EQ(g->getLabel()->getColor(), 0xFF445566u);
  EXPECT_EQ(g->getSecondLabel()->getColor(), 0xFF445566u);
  EXPECT_EQ(g->getUnitLabel()->getColor(), 0xFFBFEAFFu) << "the unit label keeps the label colour";
  // The accessibility text is the whole label as given, line feed included, not just the first
  // line.
  EXPECT_EQ(g->getAccessibilityText(), String("Low\nShelf"));
}

}  // namespace
