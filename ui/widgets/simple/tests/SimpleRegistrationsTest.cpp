/*
 * Checks which window types the plain skin registers in a factory, under which names, and what the
 * creation hooks build. The fixture fills its factory before each test body runs; the test about
 * registration order uses a separate empty factory so that it can register a type first. Types are
 * mostly compared by typeid, which accepts the exact class only.
 */
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "ui/core/Canvas.h"
#include "ui/core/CreationHooks.h"
#include "ui/core/WindowFactory.h"
#include "ui/widgets/simple/SimpleCheckBox.h"
#include "ui/widgets/simple/SimpleComboBox.h"
#include "ui/widgets/simple/SimpleEdit.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

class SimpleRegistrations : public widget_test::WidgetFixture {
 protected:
  // Members are constructed before the constructor body runs, so the factory is ready here
  // although it is declared below.
  SimpleRegistrations() { UI::registerSimpleWindowTypes(factory); }
  UI::WindowFactory factory;
};

TEST_F(SimpleRegistrations, LayoutsMakeThePlainSkinByTypeName) {
  struct Case {
    const char* type;
    // Held by reference because std::type_info cannot be copied; the objects live until the
    // program ends.
    const std::type_info& made;
    std::function<void(UI::Window*)> check;
  };
  const Case cases[] = {
      {"SimpleEdit", typeid(UI::SimpleEdit),
       [](UI::Window* w) { EXPECT_EQ(static_cast<UI::SimpleEdit*>(w)->getText(), String("")); }},
      {"SimpleComboBox", typeid(UI::SimpleComboBox),
       [](UI::Window* w) { EXPECT_NE(static_cast<UI::ComboBox*>(w)->getPopup(), nullptr) << "makes its list"; }},
      {"SimpleCheckBox", typeid(UI::SimpleCheckBox),
       [](UI::Window* w) { EXPECT_EQ(static_cast<UI::CheckBox*>(w)->getLabel(), String("")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    UI::Window* w = factory.create(c.type, frame, root, "Made");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(typeid(*w) == c.made);
    EXPECT_EQ(factory.getTypeName(w).get(), String(c.type));
    EXPECT_EQ(w->getName(), String("Made"));
    EXPECT_EQ(w->getDynamicLayout(), UI::Window::LayoutFactoryMade);
    // Runs what is particular to the type; its casts rely on the window being of the class named
    // in the same row.
    c.check(w);
  }
}

TEST_F(SimpleRegistrations, AnEmptyFactoryGetsTheSixteenPlainTypesEachMakingAWindowOfItsName) {
  std::vector<std::string> names;
  for (const auto& entry : factory.getTypeNames()) names.push_back(entry.first.StdString());
  // The comparison covers order as well as content, and the factory lists its names sorted, so a
  // newly registered type belongs at its sorted place here.
  const std::vector<std::string> expected = {
      "Bitmap",       "CanvasSimpleSlider_Horizontal", "MouseOverPixmapButton", "MultiText",
      "OnOffButton",  "PixmapButton",                  "PushButton",            "RadioButton",
      "SimpleBannerBG", "SimpleCheckBox",              "SimpleComboBox",        "SimpleEdit",
      "SimplePushButton", "SimpleSliderGroup Horizontal", "Text",              "Window"};
  EXPECT_EQ(names, expected);
  for (const std::string& name : expected) {
    UI::Window* w = factory.create(String(name.c_str()), frame, root, "Made");
    ASSERT_NE(w, nullptr) << name;
    EXPECT_EQ(factory.getTypeName(w).get(), String(name.c_str())) << "a layout writes it back under its name";
    delete w;
  }
}

TEST_F(SimpleRegistrations, AnEarlierRegistryKeepsThePlainSkinNames) {
  UI::WindowFactory product;
  // This name is taken before the skin registers its own types. The first registration wins, so a
  // program can put its own class under a plain-skin name.
  product.registerType<UI::Window>("SimpleCheckBox");
  UI::registerSimpleWindowTypes(product);
  UI::Window* w = product.create("SimpleCheckBox", frame, root, "Box");
  ASSERT_NE(w, nullptr);
  // Must be exactly Window: a check box is a Window too, so a looser test could not tell the two
  // apart.
  EXPECT_TRUE(typeid(*w) == typeid(UI::Window));
}

TEST_F(SimpleRegistrations, TheCheckBoxHookMakesThePlainCheckBox) {
  UI::CheckBox* box = canvas->getCreationHooks()->createCheckBox(frame, root, "Bypass", "Bypass");
  // The cast also gives null when the hook returns null, so this one check covers both failures.
  ASSERT_NE(dynamic_cast<UI::SimpleCheckBox*>(box), nullptr);
  EXPECT_EQ(box->getName(), String("Bypass"));
  EXPECT_EQ(box->getLabel(), String("Bypass"));
  // The combo box hooks stay with the plain base classes.
  UI::ComboBox* combo = UI::getDefaultCreationHooks().createComboBox(frame, root, "Mode", "", nullptr);
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(typeid(*combo) == typeid(UI::ComboBox));
}

}  // namespace
