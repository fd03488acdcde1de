/*
 * Checks which concrete window classes come out of the product's creation hooks and out of its
 * window type registry. For the hooks, one table pairs a call with the class expected, and the
 * application and plug-in tests run that same table against the canvas's record after installing
 * into it. For the registry, a second table pairs layout names with classes, and a factory owned
 * by the fixture is filled and asked in both directions, from name to window and from window to
 * name. Classes are compared by typeid, so a derived or base class in place of the expected one
 * fails.
 */
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "ui/core/CreationHooks.h"
#include "ui/core/FocusIndicator.h"
#include "ui/core/ScrollBar.h"
#include "ui/core/Splitter.h"
#include "ui/core/WindowFactory.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/ToolTip.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/product/TavroCheckBox.h"
#include "ui/widgets/product/TavroComboBox.h"
#include "ui/widgets/product/TavroComboButton.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/product/TavroCreationHooks.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/product/TavroRegistry.h"
#include "ui/widgets/product/TavroScrollBar.h"
#include "ui/widgets/product/TavroSlider.h"
#include "ui/widgets/product/TavroSliderGroup.h"
#include "ui/widgets/product/TavroThresholdGroup.h"
#include "ui/widgets/saffron/SaffronRegistry.h"
#include "ui/widgets/saffron/SaffronEditBox.h"
#include "ui/widgets/saffron/SaffronProperComboBox.h"
#include "ui/widgets/saffron/SaffronProperFocusIndicator.h"
#include "ui/widgets/saffron/SaffronSplitter.h"
#include "ui/widgets/saffron/SaffronToolTip.h"
#include "ui/widgets/sliders/SliderGroup.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

// One hook asked through a record; the window it made, or null.
struct Hook {
  const char* name;
  // Takes the record to ask, then the frame and parent for the new window. A null result is
  // allowed, and the plug-in test records it as "makes nothing".
  std::function<UI::Window*(const UI::CreationHooks&, UI::Frame*, UI::Window*)> make;
  // A type_info object lives until the program ends, so keeping a reference in a static table is
  // sound.
  const std::type_info& product;
};

// The table is built on the first call and shared by the tests. Its order matters within a test:
// the plug-in test stores its earlier results by index and matches them to the same rows later.
const std::vector<Hook>& hooks() {
  static const std::vector<Hook> table = {
      {"focus indicator", [](const UI::CreationHooks& h, UI::Frame* f, UI::Window* p) -> UI::Window* {
         return h.createFocusIndicator(f, p);
       }, typeid(UI::SaffronProperFocusIndicator)},
      {"tool tip", [](const UI::CreationHooks& h, UI::Frame* f, UI::Window* p) -> UI::Window* {
         return h.createToolTip(f, p);
       }, typeid(UI::SaffronToolTip)},
      {"push button", [](const UI::CreationHooks& h, UI::Frame* f, UI::Window* p) -> UI::Window* {
         return h.createPushButton(f, p, "Push", "Caption", "Label");
       }, typeid(UI::TavroPushButton)},
      {"scroll bar", [](const UI::CreationHooks& h, UI::Frame* f, UI::Window* p) -> UI::Window* {
         return h.createScrollBar(f, p, "Bar", UI::OrientationVertical);
       }, typeid(UI::TavroScrollBar)},
      {"combo box", [](const UI::CreationHooks& h, UI::Frame* f, UI::Window* p) -> UI::Window* {
         return h.createComboBox(f, p, "Combo", "Mode", nullptr);
       }, typeid(UI::SaffronProperComboBox)},
      // The popup is made by a combo box through its canvas's record.
      {"combo box popup", [](const UI::CreationHooks&, UI::Frame* f, UI::Window* p) -> UI::Window* {
         // The cast gives the null a type, which settles the constructor meant. The record passed
         // in is unused, so this row sees a hook only if it was installed in the canvas's own
         // record, as both table tests do.
         UI::ComboBox* box = new UI::ComboBox(f, p, "Owner", "", static_cast<Controller::EnumParam*>(nullptr));
         return box->getPopup();
       }, typeid(UI::SaffronProperComboBoxPopup)},
      {"check box", [](const UI::CreationHooks& h, UI::Frame* f, UI::Window* p) -> UI::Window* {
         return h.createCheckBox(f, p, "Box", "Bypass");
       }, typeid(UI::TavroCheckBox)},
      {"edit", [](const UI::CreationHooks& h, UI::Frame* f, UI::Window* p) -> UI::Window* {
         return h.createEdit(f, p, "Edit", "Text");
       }, typeid(UI::SaffronEditBox)},
      {"splitter", [](const UI::CreationHooks& h, UI::Frame* f, UI::Window* p) -> UI::Window* {
         return h.createSplitter(f, p, "Split", UI::OrientationHorizontal, true);
       }, typeid(UI::SaffronSplitter)},
      {"slider group", [](const UI::CreationHooks& h, UI::Frame* f, UI::Window* p) -> UI::Window* {
         return h.createSliderGroup(f, p, "Group", "Gain", UI::OrientationVertical, nullptr);
       }, typeid(UI::TavroSliderGroup)},
  };
  return table;
}

// These strings must match names in the hook table exactly. A misspelt one would put its row in
// the unchanged branch, and the count of 3 at the end of the plug-in test would fail.
const char* const kPluginHooks[] = {"focus indicator", "scroll bar", "combo box popup"};

bool isPluginHook(const char* name) {
  // Building a std::string compares the characters; comparing the two pointers would depend on
  // whether the literals share storage.
  for (const char* p : kPluginHooks)
    if (std::string(p) == name) return true;
  return false;
}

class ProductHooks : public widget_test::WidgetFixture {};

TEST_F(ProductHooks, TheApplicationTakesEveryHookOfTheProduct) {
  UI::installTavroApplicationCreationHooks(*canvas->getCreationHooks());
  for (const Hook& h : hooks()) {
    SCOPED_TRACE(h.name);
    UI::Window* w = h.make(*canvas->getCreationHooks(), frame, root);
    ASSERT_NE(w, nullptr);
    // Dereferencing inside typeid gives the class of the object itself, not the declared
    // UI::Window.
    EXPECT_TRUE(typeid(*w) == h.product) << typeid(*w).name();
  }
  // The loop can only check rows that exist, so the count catches a row dropped from the table.
  EXPECT_EQ(hooks().size(), 10u);
}

TEST_F(ProductHooks, APlugInTakesOnlyTheFocusIndicatorScrollBarAndPopupHooks) {
  // What the canvas made before: the framework's creators (some empty).
  std::vector<const std::type_info*> before;
  // This pass has to come before the install call, since both write to or read from the same
  // record. A hook that makes nothing is stored as null.
  for (const Hook& h : hooks()) {
    UI::Window* w = h.make(*canvas->getCreationHooks(), frame, root);
    before.push_back(w ? &typeid(*w) : nullptr);
  }
  UI::installTavroPluginCreationHooks(*canvas->getCreationHooks());
  int products = 0;
  for (size_t i = 0; i < hooks().size(); ++i) {
    const Hook& h = hooks()[i];
    SCOPED_TRACE(h.name);
    UI::Window* w = h.make(*canvas->getCreationHooks(), frame, root);
    const std::type_info* made = w ? &typeid(*w) : nullptr;
    if (isPluginHook(h.name)) {
      ASSERT_NE(made, nullptr);
      EXPECT_TRUE(*made == h.product) << made->name();
      ++products;
    } else {
      // For the other rows the outcome must be the same as before, in two steps: a window is made
      // now exactly if one was made then, and it is of the same class. The last check adds that
      // this class is not the product's.
      EXPECT_EQ(made == nullptr, before[i] == nullptr);
      if (made && before[i]) { EXPECT_TRUE(*made == *before[i]) << made->name(); }
      if (made) { EXPECT_FALSE(*made == h.product); }
    }
  }
  // Counts the rows that took the product branch, so the loop cannot pass without having met the
  // three names.
  EXPECT_EQ(products, 3);
}

TEST_F(ProductHooks, ThePushButtonIgnoresTheLabelAndTheToolTipHasNoParent) {
  // This is the product's own record, used directly, so nothing has to be installed in the canvas
  // first.
  const UI::CreationHooks& product = UI::getTavroCreationHooks();
  auto* button = dynamic_cast<UI::TavroPushButton*>(product.createPushButton(frame, root, "Push", "Apply", "Label"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->getParent(), root);
  EXPECT_EQ(button->getName(), String("Push"));
  EXPECT_EQ(button->getCaptionText(), String("Apply"));
  UI::ToolTip* tip = product.createToolTip(frame, root);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->getParent(), nullptr);
  // The tip was made without a parent, so no window tree will delete it and the test has to.
  delete tip;
}

TEST_F(ProductHooks, CreatorsPassTheirArgumentsOn) {
  const UI::CreationHooks& product = UI::getTavroCreationHooks();
  // The dynamic_cast serves as the class check and gives access to getters the base lacks. It
  // yields null for another class, which the assertion stops on before the pointer is used.
  auto* button = dynamic_cast<UI::TavroPushButton*>(product.createPushButton(frame, root, "Push", "Apply", "L"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->getButtonOption(), UI::ButtonOptionNone);
  auto* box = dynamic_cast<UI::TavroCheckBox*>(product.createCheckBox(frame, root, "Box", "Bypass"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->getCheckBoxColor(), UI::TavroCheckBox::TavroCheckBoxColorDefault);
  EXPECT_EQ(box->getName(), String("Box"));
  auto* edit = dynamic_cast<UI::SaffronEditBox*>(product.createEdit(frame, root, "Edit", "Text"));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->getStyle(), UI::SaffronEditBox::Normal);
  EXPECT_EQ(edit->getText(), String("Text"));
  // The caption argument is expected back as the label text, and the orientation is vertical so
  // that it differs from the horizontal one the registry gives the same class.
  auto* group = dynamic_cast<UI::TavroSliderGroup*>(
      product.createSliderGroup(frame, root, "Group", "Gain", UI::OrientationVertical, nullptr));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->getLabelText(), String("Gain"));
  EXPECT_EQ(group->getOrientation(), UI::OrientationVertical);
  auto* bar = dynamic_cast<UI::TavroScrollBar*>(product.createScrollBar(frame, root, "Bar", UI::OrientationVertical));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->getOrientation(), UI::OrientationVertical);
}

class ProductRegistry : public widget_test::WidgetFixture {
 protected:
  // A fresh factory for each test, separate from the canvas's, so name counts start from what the
  // test itself registers.
  UI::WindowFactory factory;
};

struct Row {
  const char* type;
  const std::type_info& made;
};
// The first column is the spelling used in layouts. "TavroPushButon", with one t before the o, is
// the registered key, and changing it here or in the registry breaks lookups by that name.
const Row kRows[] = {
    {"TavroCheckBox", typeid(UI::TavroCheckBox)},
    {"TavroComboBox", typeid(UI::TavroComboBox)},
    {"TavroComboButton", typeid(UI::TavroComboButton)},
    {"TavroPushButon", typeid(UI::TavroPushButton)},
    {"TavroSlider", typeid(UI::TavroSlider)},
    {"TavroSliderGroup", typeid(UI::TavroSliderGroup)},
    {"TavroThresholdGroup", typeid(UI::TavroThresholdGroup)},
    {"TavroOnOffButton", typeid(UI::TavroOnOffButton)},
};

TEST_F(ProductRegistry, EachNameMakesItsClassAndIsNamedBack) {
  UI::registerTavroWindowTypes(factory);
  ASSERT_EQ(std::size(kRows), 8u);
  // Together with the loop this shows the registry holds the eight rows and nothing else.
  EXPECT_EQ(factory.getTypeNames().size(), 8u);
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.type);
    UI::Window* w = factory.create(r.type, frame, root, "Made");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(typeid(*w) == r.made) << typeid(*w).name();
    EXPECT_EQ(w->getName(), String("Made"));
    EXPECT_EQ(w->getParent(), root);
    // The reverse lookup goes from the object's class back to its name, so a class must map to one
    // registered spelling.
    EXPECT_EQ(factory.getTypeName(w).get(), String(r.type));
  }
  // The class name spelled with two t's is not a key. Creating by an unknown name gives null and
  // no fallback window.
  EXPECT_FALSE(factory.isRegistered("TavroPushButton"));
  EXPECT_EQ(factory.create("TavroPushButton", frame, root, "None"), nullptr);
  auto* button = static_cast<UI::TavroPushButton*>(factory.create("TavroPushButon", frame, root, "Push"));
  EXPECT_EQ(button->getCaptionText(), String(""));
  auto* onOff = factory.create("TavroOnOffButton", frame, root, "Power");
  // value_or(false) makes a missing property fail in the same way as one that is off.
  EXPECT_TRUE(onOff->getProperty<bool>("Draw Color Overlay").value_or(false));
  EXPECT_EQ(button->getButtonOption(), UI::ButtonOptionNone);
  EXPECT_EQ(static_cast<UI::TavroOnOffButton*>(onOff)->getButtonOption(), UI::ONOFF_BUTTON::BUTTON_OPTION_NONE);
  // A layout name carries no constructor arguments, so these checks pin the defaults the registry
  // fills in: empty captions and labels, horizontal orientation, no button option and the default
  // box colour.
  EXPECT_EQ(static_cast<UI::TavroSlider*>(factory.create("TavroSlider", frame, root, "S"))->getOrientation(),
            UI::OrientationHorizontal);
  auto* group = static_cast<UI::TavroSliderGroup*>(factory.create("TavroSliderGroup", frame, root, "G"));
  EXPECT_EQ(group->getOrientation(), UI::OrientationHorizontal);
  EXPECT_EQ(group->getLabelText(), String(""));
  EXPECT_EQ(static_cast<UI::TavroCheckBox*>(factory.create("TavroCheckBox", frame, root, "C"))->getCheckBoxColor(),
            UI::TavroCheckBox::TavroCheckBoxColorDefault);
  // A push button made by code is written back under the layout spelling.
  auto* own = new UI::TavroPushButton(frame, root, "Own", "Caption", UI::ButtonOptionNone);
  EXPECT_EQ(factory.getTypeName(own).get(), String("TavroPushButon"));
}

TEST_F(ProductRegistry, EarlierNamesStayAndASecondCallChangesNothing) {
  // A plain UI::Window claims one of the eight names first. The product call then adds the other
  // seven, giving eight, and the second call finds every name taken and adds none.
  ASSERT_TRUE(factory.registerType<UI::Window>("TavroComboBox"));
  UI::registerTavroWindowTypes(factory);
  UI::registerTavroWindowTypes(factory);
  EXPECT_EQ(factory.getTypeNames().size(), std::size(kRows));
  UI::Window* w = factory.create("TavroComboBox", frame, root, "Plain");
  // The first registration still decides what the name makes.
  EXPECT_TRUE(typeid(*w) == typeid(UI::Window));
}

// The main windows' order: the framework's registry, the styled one, then
// the product's. No class is claimed twice, so no row is refused.
TEST_F(ProductRegistry, AllThreeRegistriesTogetherKeepEveryName) {
  UI::registerSimpleWindowTypes(factory);
  // Measured rather than written as a number, so the sum below depends on the sizes of the styled
  // and product registries alone.
  const size_t framework = factory.getTypeNames().size();
  UI::registerSaffronWindowTypes(factory);
  UI::registerTavroWindowTypes(factory);
  // A name refused by one of the later calls would leave the total short of the sum.
  EXPECT_EQ(factory.getTypeNames().size(), framework + 20 + 8);
  for (const Row& r : kRows) EXPECT_TRUE(factory.isRegistered(r.type)) << r.type;
}

}  // namespace
