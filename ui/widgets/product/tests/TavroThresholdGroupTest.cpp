#include <vector>

#include "TsBase/Util/PropertyHolder.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroThresholdGroup.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

class TavroThresholdGroupTest : public widget_test::WidgetFixture {};

TEST_F(TavroThresholdGroupTest, TheLeastGroupKeepsItsConfigurationAndItsCaption) {
  canvas->setPalette(new UI::TavroPalette());
  UI::ThresholdGroupConfig config;
  EXPECT_TRUE(config.createSliders);
  EXPECT_FALSE(config.compact);
  EXPECT_FALSE(config.handleWidth.valid());
  config.compact = true;
  config.handleWidth = 20;
  UI::TavroThresholdGroup group(frame, root, "Band 1 Threshold Group", config);

  EXPECT_FALSE(group.getConfig().createSliders) << "the product group makes its own slider groups";
  EXPECT_TRUE(group.isCompact());
  EXPECT_EQ(group.getConfig().handleWidth, checked_value<int>(20));
  std::vector<UI::Window*> groups;
  group.appendSliderGroups(groups);
  EXPECT_TRUE(groups.empty());

  UI::Text* caption = group.getLabelText();
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->getParent(), &group);
  EXPECT_EQ(caption->getName(), String("Band 1 Threshold Group Text Label"));
  const unsigned labelColour = canvas->getPaletteColor("SliderLabelColor").value_or(0u);
  EXPECT_NE(labelColour, 0u);
  EXPECT_EQ(caption->getColor(), labelColour);
  canvas->setPaletteColor("SliderLabelColor", 0xFF112233u);
  group.notifyPaletteChanged(false);
  EXPECT_EQ(caption->getColor(), 0xFF112233u);
}

TEST_F(TavroThresholdGroupTest, StylePropertiesReachTheCaptionAndTheMargins) {
  UI::TavroThresholdGroup group(frame, root, "G", UI::ThresholdGroupConfig());
  EXPECT_EQ(group.getBottomMargin(), 3);
  EXPECT_EQ(group.getTopMargin(), 0u);
  group.setProperty<String>("Label Text", String("Threshold"));
  EXPECT_EQ(group.getLabelText()->getText(), String("Threshold"));
  group.setProperty<UI::DefaultFont>("Label Font", UI::DefaultFont(1));
  EXPECT_EQ(group.getLabelText()->getFont(), checked_value<unsigned int>(1u));
  group.setProperty<int>("Bottom Margin", -2);
  group.setProperty<unsigned>("Top Margin", 7u);
  EXPECT_EQ(group.getBottomMargin(), -2);
  EXPECT_EQ(group.getTopMargin(), 7u);
  group.setProperty<bool>("Show Right Slider", false);
  const UI::Rect before = group.getLabelText()->getRect();
  group.setBounds(0, 0, 200, 100);
  EXPECT_EQ(group.getLabelText()->getRect(), before) << "the group never places its children";
}

// Layouts name the caption's font by value name under the type "Label
// Font", which the group registers on its canvas; the writer saves it so.
TEST_F(TavroThresholdGroupTest, LayoutsReadTheLabelFontByName) {
  Util::PropertySerializer& serializer = canvas->getPropertySerializer();
  ASSERT_FALSE(serializer.hasDeserializer("Label Font"));
  UI::TavroThresholdGroup group(frame, root, "G", UI::ThresholdGroupConfig());
  const Util::PropertyRecord* record = group.findProperty("Label Font");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->typeName, checked_value<String>(String("Label Font")));
  Util::PendingPropertyNotification pending =
      serializer.deserializeProperty(group, "Label Font", "Label Font", "DEFAULTFONT_SMALL");
  ASSERT_TRUE(pending.isValid()) << "the layout's value is read";
  pending.fire();
  EXPECT_EQ(group.getLabelText()->getFont(), checked_value<unsigned int>(1u));
  EXPECT_EQ(serializer.serialize("Label Font", boost::any(UI::DEFAULTFONT_LARGE)).get(), String("DEFAULTFONT_LARGE"));
}

}  // namespace
