#include <gtest/gtest.h>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/views/curves/tests/ControlCurveTestSupport.h"
#include "ui/widgets/Text.h"

namespace {

using curve_test::CurveFixture;
using curve_test::makePoint;
using curve_test::RecordingCurve;
using UI::Point;
using UI::Rect;

constexpr unsigned kShift = 0x10, kCommand = 0x20, kOption = 0x40;

TEST_F(CurveFixture, ConstructionMakesTheStylePropertiesHiddenReadoutsAndThePlotRect) {
  struct Prop {
    const char* name;
    int value;
  };
  for (const Prop& p : {Prop{"Click Margin", 12}, Prop{"Target Click Margin", 12}, Prop{"Top Margin", 10},
                        Prop{"Bottom Margin", 10}, Prop{"Left Margin", 0}, Prop{"Right Margin", 0}})
    EXPECT_EQ(curve->getProperty<int>(p.name).value_or(-1), p.value) << p.name;
  EXPECT_TRUE(curve->getProperty<bool>("Enable Rubber Band Drag").value_or(false));
  EXPECT_FALSE(curve->getProperty<bool>("Auto-size Readouts").value_or(true));
  EXPECT_TRUE(curve->getProperty<checked_value<unsigned>>("Readout Color").valid());
  EXPECT_EQ(curve->getPlotRect(), Rect(0, 199, 10, 89));
  EXPECT_EQ(curve->getPlotWidth(), 200);
  EXPECT_EQ(curve->getPlotHeight(), 80);

  const char* names[] = {"X-Axis Readout", "Y-Axis Readout", "X-Handle Readout", "Y-Handle Readout"};
  ASSERT_EQ(curve->getReadouts().size(), 4u);
  for (unsigned i = 0; i < 4; ++i) {
    UI::Text* r = curve->getReadouts()[i];
    EXPECT_EQ(r->getName(), String(names[i]));
    EXPECT_EQ(r->getParent(), curve);
    EXPECT_FALSE(r->isVisible()) << names[i];
    EXPECT_TRUE(r->getText().IsEmpty());
    EXPECT_FALSE(r->isAutoSize());
  }
  std::vector<bool> active;
  curve->getReadoutActiveFlags(active);
  EXPECT_EQ(active, (std::vector<bool>{true, true, false, false}));
  EXPECT_FALSE(curve->getSelection().valid());
  EXPECT_FALSE(curve->getLevelLine().valid());
  EXPECT_TRUE(curve->tracksMouseEnterLeave()) << "hover moves must arrive without a button";

  curve->setProperty<int>("Top Margin", 20);
  curve->setProperty<int>("Right Margin", 5);
  EXPECT_EQ(curve->getPlotRect(), Rect(0, 194, 20, 89));
  curve->setProperty<bool>("Enable Rubber Band Drag", false);
  EXPECT_FALSE(curve->rubberBandEnabled);
}

}  // namespace
