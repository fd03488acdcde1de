/*
 * Checks how the product list box turns palette colours, properties and style sheet values into
 * row colours. The fixture writes four palette entries before make() builds a list, because the
 * properties take their starting values at construction. After that, setting a property is what
 * changes the rows, both those present and those added later. A styled list box serves as the
 * contrast, since it does follow a later palette refresh.
 */
#include "ui/widgets/product/TavroListBox.h"

#include <vector>

#include "TsBase/Util/PropertyTypes.h"
#include "TsBase/Util/StyleSheet.h"
#include "ui/widgets/product/OstrelPalette.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::ListBoxItem;
using UI::SaffronProperListBox;
using UI::TavroListBox;

class TavroListBoxes : public widget_test::WidgetFixture {
 protected:
  // No entry for the unselected item text is written here, which is what sends "Text Color" to the
  // border colour in the first test. The four values differ, so a property that read the wrong
  // entry would show.
  TavroListBoxes() {
    useTestFonts();
    canvas->setPaletteColor("ListBoxBorderColor", 0xFF000011u);
    canvas->setPaletteColor("ListBoxItemSelectedTextColor", 0xFF000033u);
    canvas->setPaletteColor("ListBoxItemHighlightedFillColor", 0xFF000044u);
    canvas->setPaletteColor("ListBoxItemSelectedFillColor", 0xFF000055u);
  }
  TavroListBox* make() {
    // The four empty values leave the colours unset, so what the tests read comes from the palette
    // or from a property, not from the constructor call.
    auto* list = new TavroListBox(frame, root, "List", true, checked_value<unsigned int>(),
                                  checked_value<unsigned int>(), checked_value<unsigned int>(),
                                  checked_value<unsigned int>(), SaffronProperListBox::Normal);
    list->setBounds(10, 10, 120, 80);
    return list;
  }
  // The fallback equals none of the expected colours, so a property that is missing or has no
  // value fails the comparison instead of passing by chance.
  static unsigned property(TavroListBox* list, const char* name) {
    return list->getProperty<unsigned int>(name).value_or(0x12345678u);
  }
};

TEST_F(TavroListBoxes, ThePropertiesStartFromThePaletteOrTheBorderColour) {
  TavroListBox* list = make();
  EXPECT_EQ(property(list, "Selected Text Color"), 0xFF000033u);
  EXPECT_EQ(property(list, "Text Color"), 0xFF000011u) << "no item text name: the border colour";
  EXPECT_EQ(property(list, "Selected Fill Color"), 0xFF000055u);
  EXPECT_EQ(property(list, "Highlight Fill Color"), 0xFF000044u);
  EXPECT_FALSE(list->getItemTextColor().valid()) << "creating a property sets no colour";
  list->addItem("Row");
  EXPECT_EQ(list->getItem(0)->getFont(), 5u);
}

TEST_F(TavroListBoxes, EachPropertySetsItsColourInEveryRow) {
  TavroListBox* list = make();
  list->addItem("Zero");
  list->addItem("One");
  list->setSelectedIndex(1, false);
  // A member pointer ties a property name to the row getter it must reach, so a property that sets
  // a neighbouring colour is caught.
  const struct {
    const char* name;
    checked_value<unsigned int> (ListBoxItem::*read)() const;
  } cases[] = {{"Selected Text Color", &ListBoxItem::getSelectedTextColor},
               {"Text Color", &ListBoxItem::getTextColor},
               {"Selected Fill Color", &ListBoxItem::getSelectedFillColor},
               {"Highlight Fill Color", &ListBoxItem::getHighlightFillColor}};
  // A different value per property: the first pass writes 0xFF110101 and the second 0xFF120202.
  unsigned value = 0xFF100000u;
  for (const auto& c : cases) {
    value += 0x010101u;
    list->setProperty<unsigned int>(c.name, value);
    for (unsigned i = 0; i < 2; ++i) EXPECT_EQ((list->getItem(i)->*c.read)().value_or(0u), value) << c.name << i;
  }
  // A row added afterwards must pick up the colours already set. "Text Color" is the second case,
  // hence two steps above the start value.
  list->addItem("Two");
  EXPECT_EQ(list->getItem(2)->getTextColor().value_or(0u), 0xFF100000u + 2 * 0x010101u);
  EXPECT_EQ(list->getItem(2)->getFont(), 5u);
}

TEST_F(TavroListBoxes, APaletteChangeLeavesTheProductRowsAlone) {
  TavroListBox* product = make();
  auto* styled = new SaffronProperListBox(frame, root, "Styled", true, checked_value<unsigned int>(),
                                          checked_value<unsigned int>(), checked_value<unsigned int>(),
                                          checked_value<unsigned int>(), SaffronProperListBox::Normal);
  product->addItem("Row");
  styled->addItem("Row");
  // Gives the product row one colour set by hand. The highlight colour is left as it came from the
  // palette, so both kinds are checked after the refresh.
  product->setProperty<unsigned int>("Selected Fill Color", 0xFF0000AAu);
  canvas->setPaletteColor("ListBoxItemSelectedFillColor", 0xFF777777u);
  canvas->setPaletteColor("ListBoxBorderColor", 0xFF888888u);
  // The call on root reaches both lists. The styled one changing proves that the notice arrived,
  // so the product one staying the same is its own behaviour.
  root->notifyPaletteChanged(true);
  EXPECT_EQ(styled->getItem(0)->getSelectedFillColor().value_or(0u), 0xFF777777u);
  EXPECT_EQ(styled->getColor(), 0xFF888888u);
  EXPECT_EQ(product->getItem(0)->getSelectedFillColor().value_or(0u), 0xFF0000AAu);
  EXPECT_EQ(product->getItem(0)->getHighlightFillColor().value_or(0u), 0xFF000044u);
  EXPECT_EQ(product->getColor(), 0xFF000011u) << "the border colour stays too";
}

TEST_F(TavroListBoxes, StyleSheetValuesShowInThePropertiesOnly) {
  // The entry is written before the list is made and shows up in the property, yet
  // getItemTextColor() stays unset. As in the first test, a starting value is not applied to the
  // rows' colour setting.
  canvas->getStyleSheet()->setProperty("TavroListBox", "Text Color", Util::PropertyTypeName::Color(),
                                       boost::any(0xFF00FF00u));
  canvas->setPalette(new UI::OstrelPalette());
  auto* list = new TavroListBox(frame, root, "List", true, checked_value<unsigned int>(),
                                checked_value<unsigned int>(), checked_value<unsigned int>(),
                                checked_value<unsigned int>(), SaffronProperListBox::Alternate);
  EXPECT_EQ(list->getColor(), 0xFFA4A4A4u) << "the module palette's alternate border";
  EXPECT_EQ(property(list, "Text Color"), 0xFF00FF00u);
  EXPECT_FALSE(list->getItemTextColor().valid());
  EXPECT_EQ(property(list, "Selected Fill Color"), 0xFFA4A4A4u);
}

}  // namespace
