/*
 * Makes one label through createPlacedText and checks its parent, name, text, layout mode and
 * font, then that its width follows its text.
 */
#include "ui/views/curves/PlacedText.h"

#include <gtest/gtest.h>

#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

class PlacedTexts : public widget_test::WidgetFixture {};

TEST_F(PlacedTexts, AChildSizedToItsTextAndLeftOutOfSavedGeometry) {
  useTestFonts();
  UI::Text* text = UI::createPlacedText(frame, root, "Readout", "12345 Hz");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->getParent(), root);
  EXPECT_EQ(text->getName(), String("Readout"));
  EXPECT_EQ(text->getText(), String("12345 Hz"));
  EXPECT_EQ(text->getDynamicLayout(), UI::Window::LayoutCodeMadeNoGeometry);
  EXPECT_TRUE(text->isAutoSize());
  // The label is given no font of its own, so its font stays an empty checked value.
  EXPECT_FALSE(text->getFont().valid());
  // Auto-sized: a longer text makes a wider label.
  const int width = text->getWidth();
  text->setText("1234567890 Hz");
  EXPECT_GT(text->getWidth(), width);
}

}  // namespace
