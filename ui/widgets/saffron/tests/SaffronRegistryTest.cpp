/*
 * Checks that the names registered by registerSaffronWindowTypes work in both directions: a name
 * creates a window of its class, and the factory finds the name again from the window. The table
 * kRows pairs a name with a predicate on the runtime type, and the first test runs through that
 * table. The other tests take up cases the table can't express: defaults of a fresh label, names
 * registered beforehand, sliders told apart by orientation, casts across two bases, and windows
 * built without the factory. A test has to register the types itself before it calls create,
 * because the fixture supplies an empty factory.
 */
#include <string>
#include <typeinfo>
#include <vector>

#include "ui/core/WindowFactory.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/ButtonGroupBool.h"
#include "ui/widgets/saffron/ButtonGroupEnum.h"
#include "ui/widgets/saffron/ContainerVisibleOnBool.h"
#include "ui/widgets/saffron/ContainerVisibleOnEnum.h"
#include "ui/widgets/saffron/SaffronDivider.h"
#include "ui/widgets/saffron/SaffronEditBox.h"
#include "ui/widgets/saffron/SaffronLabel.h"
#include "ui/widgets/saffron/SaffronProperCheckBox.h"
#include "ui/widgets/saffron/SaffronProperComboBox.h"
#include "ui/widgets/saffron/SaffronProperComboButton.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"
#include "ui/widgets/saffron/SaffronProperSliderGroup.h"
#include "ui/widgets/saffron/SaffronRadioButtonView.h"
#include "ui/widgets/saffron/SaffronScrubText.h"
#include "ui/widgets/saffron/SaffronThumbScrubText.h"
#include "ui/widgets/saffron/SaffronRegistry.h"
#include "ui/widgets/sliders/ScrubText.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

// GoogleTest builds a new fixture object for each test, so the factory starts without names and a
// registration in one test can't leak into the next.
class SaffronRegistry : public widget_test::WidgetFixture {
 protected:
  UI::WindowFactory factory;
};

// Whether a window is of the class its row makes.
using Check = bool (*)(UI::Window*);
// Compares runtime types, so an instance of a subclass of W fails where a dynamic_cast would
// accept it. The pointer must not be null: typeid on a dereferenced null pointer throws
// std::bad_typeid, which is why the table test asserts on the pointer before it calls the check.
template <typename W>
bool isExactly(UI::Window* w) {
  return typeid(*w) == typeid(W);
}
// The two slider names make two classes that are both styled slider groups.
template <UI::Orientation O>
bool isSliderGroup(UI::Window* w) {
  // A null or unrelated window gives a null group and the check returns false before the later
  // operands are evaluated.
  auto* group = dynamic_cast<UI::SaffronProperSliderGroup*>(w);
  // The type must differ from the plain slider group because the factory tells its classes apart
  // by runtime type. A plain group would look right here but could not be named back.
  return group && typeid(*w) != typeid(UI::SaffronProperSliderGroup) && group->getOrientation() == O;
}

// One registered name with the predicate its window must satisfy. The predicate is a plain
// function pointer, so a template instance such as isExactly<UI::SaffronLabel> fits without a
// wrapper.
struct Row {
  const char* type;
  Check made;
};
// A newly registered type needs a row here and a higher count in the first test. Without the row
// its name would change the factory's count but its class would stay untested.
const Row kRows[] = {
    {"Container visible on bool", isExactly<UI::ContainerVisibleOnBool>},
    {"Container visible on enum", isExactly<UI::ContainerVisibleOnEnum>},
    {"Label", isExactly<UI::SaffronLabel>},
    {"Thumb Scrub", isExactly<UI::SaffronThumbScrubText>},
    {"Saffron Scrub Text", isExactly<UI::SaffronScrubText>},
    {"Scrub Text", isExactly<UI::ScrubText>},
    {"Button Group bool", isExactly<UI::ButtonGroupBool>},
    {"Button Group enum", isExactly<UI::ButtonGroupEnum>},
    {"On Off Button", isExactly<UI::SaffronProperOnOffButton>},
    {"Slider (Horizontal)", isSliderGroup<UI::OrientationHorizontal>},
    {"Slider (Vertical)", isSliderGroup<UI::OrientationVertical>},
    {"Check Box", isExactly<UI::SaffronProperCheckBox>},
    {"Combo Box", isExactly<UI::SaffronProperComboBox>},
    {"Combo Button", isExactly<UI::SaffronProperComboButton>},
    {"Edit Box", isExactly<UI::SaffronEditBox>},
    {"Push Button", isExactly<UI::SaffronProperPushButton>},
    {"Saffron Radio Button", isExactly<UI::SaffronProperRadioButton>},
    {"Radio Button View", isExactly<UI::SaffronRadioButtonView>},
    {"Divider", isExactly<UI::SaffronDivider>},
    {"Menu", isExactly<UI::SaffronProperMenu>},
};

TEST_F(SaffronRegistry, EachNameMakesItsClassUnderTheParentAndIsNamedBack) {
  UI::registerSaffronWindowTypes(factory);
  // The literal count guards the table itself, and the next check compares the factory with it.
  // Together they catch a type registered without a row as well as a row lost from the table.
  ASSERT_EQ(std::size(kRows), 20u);
  EXPECT_EQ(factory.getTypeNames().size(), 20u);
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.type);
    UI::Window* w = factory.create(r.type, frame, root, "Made");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(r.made(w)) << typeid(*w).name();
    EXPECT_EQ(w->getName(), String("Made"));
    EXPECT_EQ(w->getParent(), root);
    // The way back takes only the window, whose own name is "Made", so the answer has to come from
    // its class.
    EXPECT_EQ(factory.getTypeName(w).get(), String(r.type));
  }
}

TEST_F(SaffronRegistry, LabelsAreEmptyFittedAndWrittenWithoutGeometry) {
  UI::registerSaffronWindowTypes(factory);
  auto* label = static_cast<UI::SaffronLabel*>(factory.create("Label", frame, root, "L"));
  EXPECT_EQ(label->getText(), String(""));
  EXPECT_TRUE(label->isAutoSize());
  // An invalid font value means that none was set on the label itself.
  EXPECT_FALSE(label->getFont().valid());
  // A layout's label shows its enabled look without the layout enabling it.
  EXPECT_EQ(label->getProperty<unsigned int>("Color").get(), 0xFFFFFFFFu);
  EXPECT_EQ(label->getOwnAlpha(), 255);
}

// Registration is first come, first served. The count stays at 20 because "Label" is already taken
// and the call adds the 19 others.
TEST_F(SaffronRegistry, AnEarlierNameKeepsItsCreatorAndASecondCallChangesNothing) {
  ASSERT_TRUE(factory.registerType<UI::Window>("Label"));
  UI::registerSaffronWindowTypes(factory);
  UI::Window* w = factory.create("Label", frame, root, "Plain");
  EXPECT_TRUE(typeid(*w) == typeid(UI::Window));
  EXPECT_EQ(factory.getTypeNames().size(), std::size(kRows));
  // Since the name went to UI::Window, SaffronLabel never gets a name of its own, and looking it
  // up yields an invalid value instead of "Label".
  EXPECT_FALSE(factory.getTypeName(new UI::SaffronLabel(frame, root, "Own", "", checked_value<unsigned int>(),
                                                        UI::Window::LayoutCodeMade, checked_value<UI::Point>(),
                                                        checked_value<unsigned int>(), checked_value<String>()))
                   .valid())
      << "the label's class stays unnamed";
  UI::registerSaffronWindowTypes(factory);
  EXPECT_EQ(factory.getTypeNames().size(), std::size(kRows));
}

TEST_F(SaffronRegistry, EachSliderNameIsWrittenBackForItsOwnOrientationOnly) {
  UI::registerSaffronWindowTypes(factory);
  UI::Window* h = factory.create("Slider (Horizontal)", frame, root, "H");
  UI::Window* v = factory.create("Slider (Vertical)", frame, root, "V");
  ASSERT_TRUE(h && v);
  // Two distinct classes are what make the way back unambiguous. With a single class for both
  // names, the factory could return only one of them for either orientation.
  EXPECT_NE(typeid(*h), typeid(*v));
  EXPECT_EQ(factory.getTypeName(h).get(), String("Slider (Horizontal)"));
  EXPECT_EQ(factory.getTypeName(v).get(), String("Slider (Vertical)"));
  EXPECT_EQ(static_cast<UI::SliderGroup*>(h)->getLabelText(), String(""));
  EXPECT_NE(static_cast<UI::SliderGroup*>(h)->getSlider(), nullptr) << "made with its slider";
  // A group made by code has neither name.
  auto* own = new UI::SaffronProperSliderGroup(frame, root, "Own", "", UI::OrientationHorizontal,
                                               static_cast<Controller::FloatParam*>(nullptr));
  // The group is horizontal like h, yet it has no name. The lookup goes by class and not by
  // orientation, so only the classes the factory creates are known.
  EXPECT_FALSE(factory.getTypeName(own).valid());
}

TEST_F(SaffronRegistry, ButtonGroupsAreAnsweredByTheirWindowPart) {
  UI::registerSaffronWindowTypes(factory);
  UI::Window* b = factory.create("Button Group bool", frame, root, "B");
  UI::Window* e = factory.create("Button Group enum", frame, root, "E");
  ASSERT_TRUE(b && e);
  // The window part is the second base: the pointer is adjusted, not reused.
  EXPECT_EQ(static_cast<UI::Window*>(dynamic_cast<UI::ButtonGroupBool*>(b)), b);
  // The cast goes down to the group and back up to its window base. Getting the same address again
  // shows that create returned a properly converted pointer; reinterpreting the group's address as
  // a window would break here and in the name and parent checks that follow.
  EXPECT_EQ(static_cast<UI::Window*>(dynamic_cast<UI::ButtonGroupEnum*>(e)), e);
  EXPECT_EQ(b->getName(), String("B"));
  EXPECT_EQ(e->getParent(), root);
}

// Unlike the slider groups, a scrub text built in code shares its class with the one the factory
// makes. It is therefore named although the factory never created it.
TEST_F(SaffronRegistry, EveryScrubTextIsNamedScrubText) {
  UI::registerSaffronWindowTypes(factory);
  UI::ScrubText* own = new UI::ScrubText(frame, root, "Own", static_cast<Controller::FloatParam*>(nullptr));
  EXPECT_EQ(factory.getTypeName(own).get(), String("Scrub Text"));
}

}  // namespace
