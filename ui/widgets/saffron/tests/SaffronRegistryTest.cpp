#include <string>
#include <typeinfo>
#include <vector>

#include "ui/core/WindowFactory.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronDivider.h"
#include "ui/widgets/saffron/SaffronEditBox.h"
#include "ui/widgets/saffron/SaffronLabel.h"
#include "ui/widgets/saffron/SaffronProperComboBox.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"
#include "ui/widgets/saffron/SaffronRadioButtonView.h"
#include "ui/widgets/saffron/SaffronRegistry.h"
#include "ui/widgets/sliders/ScrubText.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

class SaffronRegistry : public widget_test::WidgetFixture {
 protected:
  UI::WindowFactory factory;
};

struct Row {
  const char* type;
  const std::type_info& made;
};
const Row kRows[] = {
    {"Label", typeid(UI::SaffronLabel)},
    {"Scrub Text", typeid(UI::ScrubText)},
    {"Combo Box", typeid(UI::SaffronProperComboBox)},
    {"Edit Box", typeid(UI::SaffronEditBox)},
    {"Push Button", typeid(UI::SaffronProperPushButton)},
    {"Saffron Radio Button", typeid(UI::SaffronProperRadioButton)},
    {"Radio Button View", typeid(UI::SaffronRadioButtonView)},
    {"Divider", typeid(UI::SaffronDivider)},
};

TEST_F(SaffronRegistry, EachNameMakesItsClassUnderTheParentAndIsNamedBack) {
  UI::registerSaffronWindowTypes(factory);
  EXPECT_EQ(factory.getTypeNames().size(), std::size(kRows));
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.type);
    UI::Window* w = factory.create(r.type, frame, root, "Made");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(typeid(*w) == r.made) << typeid(*w).name();
    EXPECT_EQ(w->getName(), String("Made"));
    EXPECT_EQ(w->getParent(), root);
    EXPECT_EQ(factory.getTypeName(w).get(), String(r.type));
  }
}

TEST_F(SaffronRegistry, LabelsAreEmptyFittedAndWrittenWithoutGeometry) {
  UI::registerSaffronWindowTypes(factory);
  auto* label = static_cast<UI::SaffronLabel*>(factory.create("Label", frame, root, "L"));
  EXPECT_EQ(label->getText(), String(""));
  EXPECT_TRUE(label->isAutoSize());
  EXPECT_FALSE(label->getFont().valid());
}

TEST_F(SaffronRegistry, AnEarlierNameKeepsItsCreatorAndASecondCallChangesNothing) {
  ASSERT_TRUE(factory.registerType<UI::Window>("Label"));
  UI::registerSaffronWindowTypes(factory);
  UI::Window* w = factory.create("Label", frame, root, "Plain");
  EXPECT_TRUE(typeid(*w) == typeid(UI::Window));
  EXPECT_EQ(factory.getTypeNames().size(), std::size(kRows));
  EXPECT_FALSE(factory.getTypeName(new UI::SaffronLabel(frame, root, "Own", "", checked_value<unsigned int>(),
                                                        UI::Window::LayoutCodeMade, checked_value<UI::Point>(),
                                                        checked_value<unsigned int>(), checked_value<String>()))
                   .valid())
      << "the label's class stays unnamed";
  UI::registerSaffronWindowTypes(factory);
  EXPECT_EQ(factory.getTypeNames().size(), std::size(kRows));
}

TEST_F(SaffronRegistry, EveryScrubTextIsNamedScrubText) {
  UI::registerSaffronWindowTypes(factory);
  UI::ScrubText* own = new UI::ScrubText(frame, root, "Own", static_cast<Controller::FloatParam*>(nullptr));
  EXPECT_EQ(factory.getTypeName(own).get(), String("Scrub Text"));
}

}  // namespace
