// The suite set that the module page tests build their pages on.
#include <gtest/gtest.h>

#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using eq_panel_test::FakeProductOptions;
using eq_panel_test::FakeProductSet;

// Adds nothing of its own; the fixture supplies the canvas that the set is built on.
class ModuleSet : public widget_test::WidgetFixture {};

TEST_F(ModuleSet, TheSuiteSetHoldsEveryModuleThePagesServe) {
  FakeProductOptions options;
  options.modules = {String("*")};
  options.suite = true;
  FakeProductSet set(canvas.get(), options);
  // Must stop the test on null, because the pointer is dereferenced at the end.
  ASSERT_NE(set.suiteSet(), nullptr);
  // EXPECT lets the loop go on after a miss, and the streamed name tells which modules are absent.
  for (const char* name : {"Global", "Dynamics", "Exciter", "Stereo Imager", "Maximizer", "Dither", "Vintage EQ",
                           "Vintage Limiter", "Vintage Compressor", "Vintage Tape", "Codec Preview"})
    EXPECT_NE(set.element(name), nullptr) << name;
  EXPECT_TRUE(set.suiteSet()->dynamicsLinkedMap);
  EXPECT_TRUE(set.suiteSet()->dynamicsCrossoverConstraint);
}

}  // namespace
