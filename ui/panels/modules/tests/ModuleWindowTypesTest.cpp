/*
 * Checks that the module window types can be made by name through a window factory, and that
 * registering them neither replaces an existing creator nor adds a name twice. The fixture's
 * helper creates a window from a type name, tests its class and deletes it again, so the cases can
 * work on a factory of their own. The last case asks the canvas's factory instead, without calling
 * the module registration itself.
 */
#include <memory>
#include <string>

#include "ui/core/WindowFactory.h"
#include "ui/panels/modules/ModuleWindowTypes.h"
#include "ui/panels/multiband/BandEnableView.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/views/analysis/SingleValueMeter.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/curves/DynamicEQTransferCurve.h"
#include "ui/views/curves/DynamicsCurve.h"
#include "ui/views/curves/ThresholdGroup.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

class ModuleWindowTypes : public widget_test::WidgetFixture {
 protected:
  // The test is a dynamic_cast, so a class derived from W passes too. The type name also serves as
  // the window's name.
  template <typename W>
  ::testing::AssertionResult makes(const UI::WindowFactory& factory, const char* type) {
    UI::Window* window = factory.create(String(type), frame, root, String(type));
    if (!window) return ::testing::AssertionFailure() << type << " made nothing";
    // The answer is kept in a bool because the window is deleted before the result is reported.
    const bool right = dynamic_cast<W*>(window) != nullptr;
    delete window;
    if (!right) return ::testing::AssertionFailure() << type << " made another class";
    return ::testing::AssertionSuccess();
  }
};

// An earlier registry's "Spectrum" keeps its creator, also over a second
// registration; the other six names get the module classes.
TEST_F(ModuleWindowTypes, EachNameIsRegisteredOnceAndAnEarlierCreatorIsKept) {
  UI::WindowFactory factory;
  factory.registerType(String("Spectrum"),
                       UI::WindowFactory::Creator([](UI::Frame* f, UI::Window* p, const String& n) -> UI::Window* {
                         // A plain window can be told apart from a SpectrumUI, which shows whose
                         // creator was used.
                         return new UI::Window(f, p, n);
                       }),
                       typeid(UI::Window));
  UI::registerModuleWindowTypes(&factory);
  UI::registerModuleWindowTypes(&factory);
  // A null factory must be accepted and do nothing.
  UI::registerModuleWindowTypes(nullptr);
  // This line proves that the earlier creator was kept. The next one alone would not, since a
  // SpectrumUI is a UI::Window as well.
  EXPECT_FALSE(makes<UI::SpectrumUI>(factory, "Spectrum"));
  EXPECT_TRUE(makes<UI::Window>(factory, "Spectrum"));
  EXPECT_TRUE(makes<UI::ThresholdGroup>(factory, "Threshold Slider"));
  EXPECT_TRUE(makes<UI::SingleValueMeter>(factory, "Single Value Meter"));
  EXPECT_TRUE(makes<UI::DynamicsCurve>(factory, "Dynamics Curve"));
  EXPECT_TRUE(makes<UI::DynamicEQTransferCurve>(factory, "Dynamic EQ Transfer Curve"));
  EXPECT_TRUE(makes<UI::ProcessingModeView>(factory, "Processing Mode View"));
  EXPECT_TRUE(makes<UI::BandEnableView>(factory, "Band Enable View"));
  // One name registered by the test plus six new ones make seven; the repeated call adds none.
  EXPECT_EQ(factory.getTypeNames().size(), 7u);
}

TEST_F(ModuleWindowTypes, AFreshSpectrumWorksAt44100HzWithNothingBound) {
  UI::WindowFactory factory;
  UI::registerModuleWindowTypes(&factory);
  UI::Window* window = factory.create(String("Spectrum"), frame, root, String("Spectrum"));
  auto* spectrum = dynamic_cast<UI::SpectrumUI*>(window);
  ASSERT_NE(spectrum, nullptr);
  EXPECT_EQ(spectrum->sampleRate, 44100.0f);
  delete window;
}

// The program's canvases get the seven types without a call.
TEST_F(ModuleWindowTypes, TheCanvasFactoryHasThemAtStartUp) {
  // Registers only the simple types; the seven names below must be there without it being asked
  // for them.
  UI::registerSimpleWindowTypes(*canvas->getWindowFactory());
  for (const char* type : {"Spectrum", "Threshold Slider", "Single Value Meter", "Dynamics Curve",
                           "Dynamic EQ Transfer Curve", "Processing Mode View", "Band Enable View"})
    EXPECT_TRUE(canvas->getWindowFactory()->isRegistered(String(type))) << type;
}

}  // namespace
