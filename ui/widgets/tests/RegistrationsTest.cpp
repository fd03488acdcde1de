/*
 * Checks what the basic widgets register with the rest of the UI: type names for layouts, the tool
 * tip a canvas creates, and the controls a dialog fades. Concrete types are told apart by
 * dynamic_cast, since the factory and the hooks return base pointers.
 */
#include <memory>

#include "ui/core/Canvas.h"
#include "ui/core/CreationHooks.h"
#include "ui/core/Dialog.h"
#include "ui/core/WindowFactory.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/SimpleBannerBG.h"
#include "ui/widgets/Tab.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/simple/SimpleToolTip.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

class Registrations : public widget_test::WidgetFixture {};

TEST_F(Registrations, LayoutsMakeTheBasicWidgetsByTypeName) {
  UI::WindowFactory factory;
  UI::registerSimpleWindowTypes(factory);
  EXPECT_TRUE(factory.isRegistered("Window"));
  UI::Window* text = factory.create("Text", frame, root, "Caption");
  ASSERT_NE(dynamic_cast<UI::Text*>(text), nullptr);
  EXPECT_EQ(factory.getTypeName(text).get(), String("Text"));
  // Text made by the factory sizes itself and is marked as factory made, without the caller
  // setting either.
  EXPECT_TRUE(static_cast<UI::Text*>(text)->isAutoSize());
  EXPECT_EQ(text->getDynamicLayout(), UI::Window::LayoutFactoryMade);
  UI::Window* bitmap = factory.create("Bitmap", frame, root, "Logo");
  ASSERT_NE(dynamic_cast<UI::Bitmap*>(bitmap), nullptr);
  EXPECT_EQ(static_cast<UI::Bitmap*>(bitmap)->getImage(), nullptr);
  UI::Window* banner = factory.create("SimpleBannerBG", frame, root, "Banner");
  ASSERT_NE(dynamic_cast<UI::SimpleBannerBG*>(banner), nullptr);
  EXPECT_EQ(factory.getTypeName(banner).get(), String("SimpleBannerBG"));
}

TEST_F(Registrations, AnEarlierRegistryKeepsItsName) {
  UI::WindowFactory factory;
  factory.registerType<UI::Window>("Text");  // a product look took the name first
  // The order matters: the first registration of a name wins, so this call must leave "Text"
  // alone. The widget created below exists but is no UI::Text.
  UI::registerSimpleWindowTypes(factory);
  UI::Window* w = factory.create("Text", frame, root, "Caption");
  EXPECT_EQ(dynamic_cast<UI::Text*>(w), nullptr);
  EXPECT_NE(w, nullptr);
}

TEST_F(Registrations, CanvasesGetThePlainSkinToolTip) {
  UI::ToolTip* tip = canvas->getCreationHooks()->createToolTip(frame, root);
  ASSERT_NE(dynamic_cast<UI::SimpleToolTip*>(tip), nullptr);
  // The default hooks make no edit of their own and answer null, so callers must be ready for
  // that.
  EXPECT_EQ(UI::getDefaultCreationHooks().createEdit(frame, root, "Edit", ""), nullptr);
}

TEST_F(Registrations, DialogsFadeTheBasicControls) {
  // The box is bound to no parameter, as fading is judged by the control itself.
  Controller::BoolParam* none = nullptr;
  UI::CheckBox* box = new UI::CheckBox(frame, root, "Box", "", none);
  UI::Tab* tab = new UI::Tab(frame, root, "Tab", "Tab", checked_value<unsigned int>());
  EXPECT_TRUE(UI::Dialog::Base::isFadedControl(box));
  EXPECT_TRUE(UI::Dialog::Base::isFadedControl(tab));
  // The plain root window is the counterexample: not every window counts as a faded control.
  EXPECT_FALSE(UI::Dialog::Base::isFadedControl(root));
}

}  // namespace
