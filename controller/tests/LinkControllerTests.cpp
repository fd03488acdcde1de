#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include <boost/function.hpp>

#include "controller/AbsoluteLinkController.h"
#include "controller/GrabbedParamHandle.h"
#include "controller/RelativeLinkController.h"
#include "controller/tests/ParamTestSupport.h"

using namespace Controller;
using namespace ControllerTest;

namespace {

struct AbsoluteFloats : testing::Test {
  CallLog log;
  BoolParamMemory link{false};
  LoggedFloat t0{log, "t0", String("dB"), 1.f, value_range<float>(0.f, 10.f)};
  LoggedFloat t1{log, "t1", String("dB"), 2.f, value_range<float>(0.f, 5.f)};
  FloatParam* targets[2] = {&t0, &t1};
  AbsoluteLinkController<FloatParam> c{targets, 2, &link};
  Recorder<float> rec0, rec1;
  void SetUp() override {
    rec0.listen(c.getLinkedParam(0)->valueChanged);
    rec1.listen(c.getLinkedParam(1)->valueChanged);
  }
};

}  // namespace

TEST_F(AbsoluteFloats, SwitchOffActsOnOwnTargetOnly) {
  c.getLinkedParam(1)->set(4.f);
  EXPECT_EQ(t0.get(), 1.f);
  EXPECT_EQ(t1.get(), 4.f);
  EXPECT_TRUE(rec0.values.empty());
  EXPECT_EQ(rec1.values, std::vector<float>{4.f});
}

TEST_F(AbsoluteFloats, SwitchOnSetsEveryTargetInOrderWithItsOwnClamp) {
  link.set(true);
  c.getLinkedParam(1)->set(7.f);
  EXPECT_EQ(log.events, (std::vector<std::string>{"t0:begin*", "t0:set=7*", "t0:end*", "t1:begin*", "t1:set=7*",
                                                  "t1:end*"}));
  EXPECT_EQ(t0.get(), 7.f);
  EXPECT_EQ(t1.get(), 5.f);
  EXPECT_EQ(rec0.values, std::vector<float>{7.f});
  EXPECT_EQ(rec1.values, std::vector<float>{5.f});
}

TEST_F(AbsoluteFloats, GestureThroughAProxyGrabsAllTargetsOnce) {
  link.set(true);
  {
    auto h = GrabbedParamHandle<float>::create(c.getLinkedParam(0));
    c.getLinkedParam(0)->setInOneGesture(3.f);
    c.getLinkedParam(0)->setInOneGesture(4.f);
  }
  EXPECT_EQ(log.events, (std::vector<std::string>{"t0:begin*", "t1:begin*", "t0:set=3*", "t1:set=3*", "t0:set=4*",
                                                  "t1:set=4*", "t1:end*", "t0:end*"}));
  EXPECT_FALSE(t0.grabbed);
  EXPECT_FALSE(t1.grabbed);
}

TEST_F(AbsoluteFloats, SetWhileTargetGrabbedIsPlain) {
  t1.grabbed = true;
  c.getLinkedParam(1)->set(2.5f);
  EXPECT_EQ(log.events, std::vector<std::string>{"t1:set=2.5*"});
}

TEST_F(AbsoluteFloats, RepeatedBeginGrabsEndTogether) {
  c.endLinkedGrab(&t0);  // nothing grabbed: nothing happens
  EXPECT_TRUE(log.events.empty());

  link.set(true);
  c.getLinkedParam(0)->beginGrab();
  c.getLinkedParam(1)->beginGrab();
  c.getLinkedParam(0)->endGrab();
  EXPECT_FALSE(t0.grabbed);
  EXPECT_FALSE(t1.grabbed);
  const auto count = [&](const std::string& prefix) {
    return std::count_if(log.events.begin(), log.events.end(),
                         [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(count("t0:begin"), 2);
  EXPECT_EQ(count("t0:end"), 2);
  EXPECT_EQ(count("t1:begin"), 2);
  EXPECT_EQ(count("t1:end"), 2);
}

TEST_F(AbsoluteFloats, ProxiesForwardReadsButNotUnits) {
  EXPECT_EQ(c.getLinkedParam(1)->getRange(), value_range<float>(0.f, 5.f));
  EXPECT_EQ(c.getLinkedParam(1)->getDefault(), 2.f);
  EXPECT_TRUE(c.getLinkedParam(1)->getUnits().IsEmpty());
  EXPECT_EQ(c.getLinkedParam(2), nullptr);
  EXPECT_EQ(c.getLinkedParams(), (std::vector<FloatParam*>{c.getLinkedParam(0), c.getLinkedParam(1)}));
  EXPECT_EQ(c.getName(), "AbsoluteLinkController");
  EXPECT_EQ(c.getLinkedParam(0)->getName(), "Param");

  // A direct change of a target is announced by its proxy alone.
  t0.set(9.f);
  EXPECT_EQ(rec0.values, std::vector<float>{9.f});
  EXPECT_TRUE(rec1.values.empty());
}

TEST(AbsoluteLinkController, BoolTargetsEndInReverseOrder) {
  CallLog log;
  BoolParamMemory link(true);
  LoggedBool a(log, "a", false), b(log, "b", false);
  BoolParam* targets[] = {&a, &b};
  AbsoluteLinkController<BoolParam> c(targets, 2, &link);
  BoolParam* proxy = c.getLinkedParam(0);
  proxy->setInOneGesture(!proxy->get());
  EXPECT_EQ(log.events, (std::vector<std::string>{"a:begin*", "b:begin*", "a:set=true*", "b:set=true*", "b:end*",
                                                  "a:end*"}));
  EXPECT_TRUE(a.get());
  EXPECT_TRUE(b.get());
  EXPECT_FALSE(proxy->grabbed);
}

TEST(AbsoluteLinkController, EnumProxiesAndEmptyLists) {
  BoolParamMemory link(false);
  EnumParamMemory e(1, std::vector<String>{"Off", "On", "Auto"});
  EnumParam* targets[] = {&e};
  AbsoluteLinkController<EnumParam> c(targets, 1, &link);
  EXPECT_EQ(c.getLinkedParam(0)->getItemName(2), "Auto");
  EXPECT_EQ(c.getLinkedParam(0)->getRange(), value_range<unsigned>(0, 2));
  c.getLinkedParam(0)->set(2);
  EXPECT_EQ(e.get(), 2u);

  AbsoluteLinkController<EnumParam> none(nullptr, 0, &link);
  EXPECT_TRUE(none.getLinkedParams().empty());
  EXPECT_EQ(none.getLinkedParam(0), nullptr);
}

TEST(AbsoluteLinkController, DestroyedDuringAGrabEndsItOnEveryTarget) {
  CallLog log;
  BoolParamMemory link(true);
  LoggedFloat a(log, "a", String(), 0.f, value_range<float>(0.f, 1.f));
  LoggedFloat b(log, "b", String(), 0.f, value_range<float>(0.f, 1.f));
  FloatParam* targets[] = {&a, &b};
  auto c = std::make_unique<AbsoluteLinkController<FloatParam>>(targets, 2, &link);
  c->getLinkedParam(1)->beginGrab();
  c.reset();
  EXPECT_EQ(log.events, (std::vector<std::string>{"a:begin*", "b:begin*", "b:end*", "a:end*"}));
  EXPECT_FALSE(a.grabbed);
  a.set(0.5f);  // the destroyed proxies no longer listen (ASan watches)
}

namespace {

struct Relative : testing::Test {
  BoolParamMemory link{true};
  FloatParamMemory t0{String(), 1.f, value_range<float>(-100.f, 100.f)};
  FloatParamMemory t1{String(), 3.f, value_range<float>(-100.f, 100.f)};
  FloatParam* targets[2] = {&t0, &t1};
};

}  // namespace

TEST_F(Relative, DragMovesAllByTheSameDeltaFromTheAnchors) {
  RelativeLinkController c(targets, 2, &link);
  FloatParam* proxy = c.getLinkedParam(0);
  auto h = GrabbedParamHandle<float>::create(proxy);
  proxy->set(1.5f);
  EXPECT_EQ(t0.get(), 1.5f);
  EXPECT_EQ(t1.get(), 3.5f);
  proxy->set(0.5f);
  EXPECT_EQ(t0.get(), 0.5f);
  EXPECT_EQ(t1.get(), 2.5f);
  EXPECT_TRUE(t0.grabbed);
  EXPECT_TRUE(t1.grabbed);
  h.reset();
  EXPECT_FALSE(t0.grabbed);
  EXPECT_FALSE(t1.grabbed);
}

TEST_F(Relative, ClampedTargetReturnsToItsOffset) {
  t1.setRange(value_range<float>(-100.f, 3.2f));
  RelativeLinkController c(targets, 2, &link);
  FloatParam* proxy = c.getLinkedParam(0);
  auto h = GrabbedParamHandle<float>::create(proxy);
  proxy->set(1.5f);
  EXPECT_FLOAT_EQ(t1.get(), 3.2f);
  proxy->set(1.1f);
  EXPECT_FLOAT_EQ(t1.get(), 3.1f);
}

TEST_F(Relative, SwitchOnWithoutALinkedGrabChangesNothing) {
  RelativeLinkController c(targets, 2, &link);
  Recorder<float> rec;
  rec.listen(t0.valueChanged);
  rec.listen(t1.valueChanged);
  c.getLinkedParam(0)->set(5.f);
  EXPECT_TRUE(rec.values.empty());

  // A grab begun with the switch off records no anchors: switching on then
  // leaves sets ignored until the next grab.
  link.set(false);
  auto h = GrabbedParamHandle<float>::create(c.getLinkedParam(0));
  link.set(true);
  c.getLinkedParam(0)->set(5.f);
  EXPECT_TRUE(rec.values.empty());
}

TEST_F(Relative, OneGestureSetMovesAllTargets) {
  RelativeLinkController c(targets, 2, &link);
  c.getLinkedParam(1)->setInOneGesture(4.f);
  EXPECT_EQ(t0.get(), 2.f);
  EXPECT_EQ(t1.get(), 4.f);
  EXPECT_FALSE(t0.grabbed);
}

TEST_F(Relative, TwoGrabsAtOnceBlockSetsUntilTheEnd) {
  RelativeLinkController c(targets, 2, &link);
  c.getLinkedParam(0)->beginGrab();
  c.getLinkedParam(1)->beginGrab();
  c.getLinkedParam(0)->set(10.f);
  EXPECT_EQ(t0.get(), 1.f);
  c.getLinkedParam(1)->endGrab();
  EXPECT_FALSE(t0.grabbed);
  EXPECT_FALSE(t1.grabbed);
  c.getLinkedParam(0)->setInOneGesture(2.f);  // fresh anchors work again
  EXPECT_EQ(t1.get(), 4.f);
}

TEST_F(Relative, SwitchOffActsOnOwnTargetOnly) {
  link.set(false);
  RelativeLinkController c(targets, 2, &link);
  c.getLinkedParam(1)->set(7.f);
  auto h = GrabbedParamHandle<float>::create(c.getLinkedParam(0));
  c.getLinkedParam(0)->set(-2.f);
  EXPECT_EQ(t0.get(), -2.f);
  EXPECT_EQ(t1.get(), 7.f);
}

TEST_F(Relative, DeltaIsTakenInTheWorkingDomain) {
  FloatParamMemory f0(String(), 100.f, value_range<float>(20.f, 20000.f));
  FloatParamMemory f1(String(), 200.f, value_range<float>(20.f, 20000.f));
  FloatParam* freqs[] = {&f0, &f1};
  RelativeLinkController c(freqs, 2, &link, [](float x) { return std::log2(x); },
                           [](float x) { return std::exp2(x); });
  c.getLinkedParam(0)->setInOneGesture(400.f);  // two octaves up
  EXPECT_NEAR(f1.get(), 800.f, 1e-2);
}

TEST_F(Relative, EmptyTransformThrowsAndNonFiniteValuesAreRefused) {
  RelativeLinkController broken(targets, 2, &link, RelativeLinkController::Transform(), [](float x) { return x; });
  EXPECT_THROW(broken.getLinkedParam(0)->beginGrab(), boost::bad_function_call);
  broken.getLinkedParam(0)->endGrab();
  EXPECT_FALSE(t0.grabbed);

  RelativeLinkController c(targets, 2, &link);
  auto h = GrabbedParamHandle<float>::create(c.getLinkedParam(0));
  c.getLinkedParam(0)->set(std::numeric_limits<float>::quiet_NaN());
  c.getLinkedParam(0)->set(std::numeric_limits<float>::infinity());
  EXPECT_EQ(t0.get(), 1.f);
  EXPECT_EQ(t1.get(), 3.f);
}

// A description without its link switch gives a null switch: the proxies
// act on their own targets, as with the switch off.
TEST_F(Relative, WithoutASwitchActsOnOwnTargetOnly) {
  RelativeLinkController c(targets, 2, nullptr);
  c.getLinkedParam(0)->setInOneGesture(-2.f);
  EXPECT_EQ(t0.get(), -2.f);
  EXPECT_EQ(t1.get(), 3.f);
}

TEST(AbsoluteLinkController, WithoutASwitchActsOnOwnTargetOnly) {
  FloatParamMemory a{String(), 1.f, value_range<float>(-10.f, 10.f)};
  FloatParamMemory b{String(), 2.f, value_range<float>(-10.f, 10.f)};
  FloatParam* targets[] = {&a, &b};
  AbsoluteLinkController<FloatParam> c(targets, 2, nullptr);
  c.getLinkedParam(1)->setInOneGesture(5.f);
  EXPECT_EQ(a.get(), 1.f);
  EXPECT_EQ(b.get(), 5.f);
}
