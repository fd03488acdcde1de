#include "ui/widgets/product/FilterCurveController.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

using UIControllers::FilterCurveController;

struct Receiver : Trackable {
  std::vector<std::vector<float>> curves;
};

// The points keep their values across a resize; the compute function here
// writes only while `fill` is set.
TEST(FilterCurveController, ResizesKeepTheHeadAndZeroTheNewTail) {
  Signal<> trigger;
  bool fill = true;
  auto compute = [&fill](std::vector<float>& points) {
    if (!fill) return;
    for (size_t i = 0; i < points.size(); ++i) points[i] = float(i + 1);
  };
  FilterCurveController c(trigger, compute, 1024);
  ASSERT_EQ(c.points.size(), 1024u);
  EXPECT_EQ(c.points[1023], 0.0f) << "zeros before the first run";
  Receiver r;
  c.curveChanged.connect(&r, [&r](const std::vector<float>& v) { r.curves.push_back(v); });
  trigger();
  ASSERT_EQ(r.curves.size(), 1u);
  EXPECT_EQ(r.curves[0].size(), 1024u);
  EXPECT_EQ(r.curves[0][1023], 1024.0f);

  fill = false;
  c.SetNumPoints(300);
  c.SetNumPoints(1024);
  std::vector<float> out(5000, -1.0f);
  c.GetCurve(out);
  ASSERT_EQ(out.size(), 1024u) << "a longer vector is cut to the points";
  EXPECT_EQ(out[299], 300.0f);
  EXPECT_EQ(out[300], 0.0f);
  EXPECT_EQ(out[1023], 0.0f);
  std::vector<float> shorter(10, -1.0f);
  c.GetCurve(shorter);
  EXPECT_EQ(shorter.size(), 1024u);

  // A copy goes out: changing it leaves the points alone.
  r.curves[0][0] = 99.0f;
  EXPECT_EQ(c.points[0], 1.0f);
}

// The trigger's connection ends with the controller; an empty function
// makes the trigger do nothing and GetCurve fail.
TEST(FilterCurveController, TheTriggerLetsGoWithTheControllerAndAnEmptyFunctionIsNoUpdate) {
  Signal<> trigger;
  int runs = 0;
  {
    FilterCurveController c(trigger, [&runs](std::vector<float>&) { ++runs; }, 8);
    trigger();
    EXPECT_EQ(runs, 1);
  }
  trigger();
  EXPECT_EQ(runs, 1);

  FilterCurveController bare(trigger, FilterCurveController::ComputeFunction(), 8);
  Receiver r;
  bare.curveChanged.connect(&r, [&r](const std::vector<float>& v) { r.curves.push_back(v); });
  EXPECT_NO_THROW(trigger());
  EXPECT_TRUE(r.curves.empty());
  std::vector<float> out;
  EXPECT_THROW(bare.GetCurve(out), boost::bad_function_call);
}

}  // namespace
