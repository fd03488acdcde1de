/*
 * Checks the threshold group as a container: it makes a left and a right slider group around a
 * meter, plus a caption of its own. The tests build it from a ThresholdGroupConfig, set its
 * properties by name and look for the result on the caption, the margins or the slider groups. The
 * last test goes through the canvas's property serializer instead, which learns the caption's font
 * type when a group is made.
 */
#include <vector>

#include "TsBase/Util/PropertyHolder.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/views/meters/ThresholdMeter.h"
#include "ui/widgets/product/TavroThresholdGroup.h"
#include "ui/widgets/product/TavroThresholdSlider.h"
#include "ui/widgets/product/TavroThresholdSliderGroup.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

class TavroThresholdGroupTest : public widget_test::WidgetFixture {};

TEST_F(TavroThresholdGroupTest, TheGroupMakesTwoProductSliderGroupsAroundTheMeterAndItsCaption) {
  canvas->setPalette(new UI::TavroPalette());
  UI::ThresholdGroupConfig config;
  EXPECT_TRUE(config.createSliders);
  EXPECT_FALSE(config.compact);
  EXPECT_FALSE(config.handleWidth.valid());
  struct Case {
    bool compact;
    bool rightHandleOnLeft;
  } cases[] = {{false, false}, {true, true}};
  // The right handle stands on the left side in the compact form alone, while the left slider has
  // its handle on the left in both. The group is local to the round, so the second one is built
  // under the same name after the first has gone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compact);
    config.compact = c.compact;
    config.handleWidth = 20;
    UI::TavroThresholdGroup group(frame, root, "Band 1 Threshold Group", config);
    EXPECT_FALSE(group.getConfig().createSliders) << "the product group makes its own slider groups";
    EXPECT_EQ(group.isCompact(), c.compact);
    std::vector<UI::Window*> groups;
    group.appendSliderGroups(groups);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], group.getTavroLeftGroup());
    EXPECT_EQ(groups[1], group.getTavroRightGroup());
    ASSERT_NE(group.getTavroLeftGroup(), nullptr);
    ASSERT_NE(group.getTavroRightGroup(), nullptr);
    EXPECT_EQ(groups[0]->getName(), String("Band 1 Threshold Group Left Slider"));
    EXPECT_EQ(groups[1]->getName(), String("Band 1 Threshold Group Right Slider"));
    EXPECT_EQ(group.getSecondLeftGroup(), nullptr);
    ASSERT_NE(group.getMeter(), nullptr);
    // Index 0 puts the meter beneath its siblings, so the sliders are drawn over it.
    EXPECT_EQ(group.getMeter()->getIndexInParent(), 0u);
    EXPECT_TRUE(group.getTavroLeftGroup()->getTavroSlider()->isHandleOnLeft());
    EXPECT_EQ(group.getTavroRightGroup()->getTavroSlider()->isHandleOnLeft(), c.rightHandleOnLeft);
    for (UI::Window* g : groups)
      EXPECT_EQ(g->getProperty<unsigned int>("Inline Edit Decimal Precision"), checked_value<unsigned int>(5u));

    UI::Text* caption = group.getLabelText();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getParent(), &group);
    EXPECT_EQ(caption->getName(), String("Band 1 Threshold Group Text Label"));
    // A missing entry would give 0 and fail the next check, instead of matching a caption that has
    // no colour either.
    const unsigned labelColour = canvas->getPaletteColor("SliderLabelColor").value_or(0u);
    EXPECT_NE(labelColour, 0u);
    EXPECT_EQ(caption->getColor(), labelColour);
  }
  UI::TavroThresholdGroup group(frame, root, "G", UI::ThresholdGroupConfig());
  canvas->setPaletteColor("SliderLabelColor", 0xFF112233u);
  // The caption keeps a colour of its own, so a changed palette entry has to be carried to it by a
  // palette notification.
  group.notifyPaletteChanged(false);
  EXPECT_EQ(group.getLabelText()->getColor(), 0xFF112233u);
}

TEST_F(TavroThresholdGroupTest, StylePropertiesReachTheCaptionAndTheMargins) {
  UI::TavroThresholdGroup group(frame, root, "G", UI::ThresholdGroupConfig());
  EXPECT_EQ(group.getBottomMargin(), 3);
  EXPECT_EQ(group.getTopMargin(), 0u);
  group.setProperty<String>("Label Text", String("Threshold"));
  EXPECT_EQ(group.getLabelText()->getText(), String("Threshold"));
  group.setProperty<UI::DefaultFont>("Label Font", UI::DefaultFont(1));
  EXPECT_EQ(group.getLabelText()->getFont(), checked_value<unsigned int>(1u));
  // The bottom margin is signed and takes -2 as it stands; the top margin is unsigned.
  group.setProperty<int>("Bottom Margin", -2);
  group.setProperty<unsigned>("Top Margin", 7u);
  EXPECT_EQ(group.getBottomMargin(), -2);
  EXPECT_EQ(group.getTopMargin(), 7u);
  group.setProperty<bool>("Show Right Slider", false);
  // Taken after the text and font are set, as both can change the caption's size. The new bounds
  // of 200 by 100 must then leave the rectangle alone.
  const UI::Rect before = group.getLabelText()->getRect();
  group.setBounds(0, 0, 200, 100);
  EXPECT_EQ(group.getLabelText()->getRect(), before) << "the group never places its children";
}

// Layouts name the caption's font by value name under the type "Label
// Font", which the group registers on its canvas; the writer saves it so.
TEST_F(TavroThresholdGroupTest, LayoutsReadTheLabelFontByName) {
  Util::PropertySerializer& serializer = canvas->getPropertySerializer();
  // Has to be checked before the group exists; otherwise the lookup below would not show that the
  // group brought the deserializer along.
  ASSERT_FALSE(serializer.hasDeserializer("Label Font"));
  UI::TavroThresholdGroup group(frame, root, "G", UI::ThresholdGroupConfig());
  const Util::PropertyRecord* record = group.findProperty("Label Font");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->typeName, checked_value<String>(String("Label Font")));
  Util::PendingPropertyNotification pending =
      serializer.deserializeProperty(group, "Label Font", "Label Font", "DEFAULTFONT_SMALL");
  ASSERT_TRUE(pending.isValid()) << "the layout's value is read";
  // Reading the value gives back a notification that the caller fires; the test does so before it
  // looks at the caption.
  pending.fire();
  EXPECT_EQ(group.getLabelText()->getFont(), checked_value<unsigned int>(1u));
  // The way back: the enum value, held in a boost::any, is written as its name.
  EXPECT_EQ(serializer.serialize("Label Font", boost::any(UI::DEFAULTFONT_LARGE)).get(), String("DEFAULTFONT_LARGE"));
}

}  // namespace
