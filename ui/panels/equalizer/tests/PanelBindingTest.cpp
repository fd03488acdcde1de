/*
 * Checks how a dotted path such as "controller.Gain" becomes a typed pointer, and how a child
 * window is found by name. The path starts at an object registered with the canvas and is looked
 * up from a window. Each failed lookup adds to a failure log that outlives the call, so the test
 * clears it before counting and again at the end.
 */
#include "ui/panels/equalizer/PanelBinding.h"

#include <gtest/gtest.h>

#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

class PanelBindingTest : public widget_test::WidgetFixture {};

// A path that names nothing, or names another type or a null pointer, yields
// null and one log line each; the right type resolves.
TEST_F(PanelBindingTest, ResolvesOnlyTheExpectedTypeAndLogsTheRest) {
  Controller::FloatParamMemory gain(String("dB"), 0.0f, value_range<float>(-12.0f, 12.0f));
  Controller::KeyValueCodingMap controller;
  controller[String("Gain")] = static_cast<Controller::FloatParam*>(&gain);
  controller[String("Null")] = static_cast<Controller::FloatParam*>(nullptr);
  canvas->registerKeyValueObject("controller", static_cast<Controller::KeyValueCoding*>(&controller));

  UI::Panel::clearBindingFailures();
  EXPECT_EQ(&gain, UI::Panel::resolveKeyPath<Controller::FloatParam>(root, String("controller.Gain")));
  EXPECT_EQ(0u, UI::Panel::bindingFailureCount());
  EXPECT_EQ(nullptr, UI::Panel::resolveKeyPath<Controller::BoolParam>(root, String("controller.Gain")));
  EXPECT_EQ(nullptr, UI::Panel::resolveKeyPath<Controller::FloatParam>(root, String("controller.Missing")));
  EXPECT_EQ(nullptr, UI::Panel::resolveKeyPath<Controller::FloatParam>(root, String("controller.Null")));
  EXPECT_EQ(nullptr, UI::Panel::resolveKeyPath<Controller::FloatParam>(root, String("")));
  EXPECT_EQ(nullptr, UI::Panel::resolveKeyPath<Controller::FloatParam>(nullptr, String("controller.Gain")));
  // Five failures: wrong type, missing name, null entry, empty path and null window. The
  // successful lookup of Gain added none.
  EXPECT_EQ(5u, UI::Panel::bindingFailureCount());

  UI::Window* child = new UI::Window(frame, root, "Child");
  EXPECT_EQ(child, UI::Panel::findChildAs<UI::Window>(root, String("Child")));
  EXPECT_EQ(nullptr, UI::Panel::findChildWindow(root, String("Other")));
  EXPECT_EQ(6u, UI::Panel::bindingFailureCount());
  EXPECT_EQ(5u, UI::Panel::bindingFailures().size() - 1);
  // The map is a local, so the canvas must drop its pointer before the map is destroyed.
  canvas->unregisterKeyValueObject("controller");
  UI::Panel::clearBindingFailures();
}

}  // namespace
