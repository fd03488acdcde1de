/*
 * Checks how an OrderingConstraint keeps a row of float parameters in ascending order, with an
 * optional minimum distance, through the proxies that getController hands out. A set on a proxy is
 * clamped to the room its parameter has and then pushes the neighbours that are in the way. The
 * parameters write their grabs and sets into one shared log, so the tests can compare the order of
 * events across parameters. The constraint works on parameters that belong to the caller and have
 * to outlive it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "controller/GrabbedParamHandle.h"
#include "controller/OrderingConstraint.h"
#include "controller/tests/ParamTestSupport.h"

using namespace Controller;
using namespace ControllerTest;

namespace {

// Three parameters over 0..10 that start at 3, 5 and 5, so p1 and p2 touch from the beginning and
// raising p1 has to push p2. The log comes first because the parameters keep a reference to it and
// members are built in order.
struct Three : testing::Test {
  CallLog log;
  LoggedFloat p0{log, "p0", String(), 3.f, value_range<float>(0.f, 10.f)};
  LoggedFloat p1{log, "p1", String(), 5.f, value_range<float>(0.f, 10.f)};
  LoggedFloat p2{log, "p2", String(), 5.f, value_range<float>(0.f, 10.f)};
  FloatParam* params[3] = {&p0, &p1, &p2};
};

}  // namespace

TEST_F(Three, SettingAProxyPushesOnlyNeighboursInTheWay) {
  OrderingConstraint c(params, 3);
  Recorder<float> rec;
  rec.listen(c.getController(1)->valueChanged);

  c.getController(1)->set(7.f);
  EXPECT_EQ(p0.get(), 3.f);
  EXPECT_EQ(p1.get(), 7.f);
  EXPECT_EQ(p2.get(), 7.f);
  EXPECT_EQ(rec.values, std::vector<float>{7.f});
  // A push outside a gesture keeps the pushed neighbour grabbed until a
  // release; the neighbour that did not move is not grabbed.
  EXPECT_EQ(log.events, (std::vector<std::string>{"p1:begin*", "p1:set=7*", "p1:end*", "p2:begin*", "p2:set=7*"}));
  EXPECT_TRUE(p2.grabbed);
  EXPECT_FALSE(p0.grabbed);

  // The next push that does not need p2 releases it.
  log.clear();
  // p2 stands at 7 and 6 does not reach it, so p2 is let go where it is and not pulled back to its
  // old 5.
  c.getController(1)->set(6.f);
  EXPECT_EQ(log.events, (std::vector<std::string>{"p1:begin*", "p1:set=6*", "p1:end*", "p2:end*"}));
  EXPECT_FALSE(p2.grabbed);
  EXPECT_EQ(p2.get(), 7.f);
}

TEST_F(Three, MinimumDistanceNarrowsTheRooms) {
  OrderingConstraint c(params, 3, [](float x) { return x; }, [](float x) { return x; }, 1.f);
  // Each room leaves one distance per parameter still to fit on that side: index 0 ends at 10 - 2
  // * 1 = 8, index 1 spans 0 + 1 to 10 - 1, and index 2 begins at 0 + 2.
  EXPECT_EQ(c.clampToAllowed(0, 100.f), 8.f);
  EXPECT_EQ(c.clampToAllowed(1, -100.f), 1.f);
  EXPECT_EQ(c.clampToAllowed(1, 100.f), 9.f);
  EXPECT_EQ(c.clampToAllowed(2, -100.f), 2.f);

  c.getController(0)->set(9.5f);
  EXPECT_EQ(p0.get(), 8.f);
  EXPECT_EQ(p1.get(), 9.f);
  EXPECT_EQ(p2.get(), 10.f);

  // Pushing down from the top keeps the distance as well.
  c.getController(2)->set(2.f);
  EXPECT_EQ(p2.get(), 2.f);
  EXPECT_EQ(p1.get(), 1.f);
  EXPECT_EQ(p0.get(), 0.f);
}

TEST(OrderingConstraint, DistanceIsMeasuredInTheWorkingDomain) {
  FloatParamMemory lo(String(), 50.f, value_range<float>(1.f, 1000.f));
  FloatParamMemory hi(String(), 500.f, value_range<float>(1.f, 1000.f));
  FloatParam* params[] = {&lo, &hi};
  // One decade apart.
  OrderingConstraint c(params, 2, [](float x) { return std::log10(x); }, [](float x) { return std::pow(10.f, x); },
                       1.f);
  // In log10 the top is 3, less a distance of 1 gives 2, and 10^2 is 100. The comparison is
  // approximate because the value goes through log10 and pow in float.
  EXPECT_NEAR(c.clampToAllowed(0, 1000.f), 100.f, 1e-3);
  EXPECT_NEAR(c.clampToAllowed(1, 1.f), 10.f, 1e-4);

  c.getController(1)->set(20.f);
  EXPECT_NEAR(hi.get(), 20.f, 1e-4);
  EXPECT_NEAR(lo.get(), 2.f, 1e-4);
}

TEST(OrderingConstraint, EmptyTransformsActAsIdentity) {
  FloatParamMemory a(String(), 0.f, value_range<float>(0.f, 10.f));
  FloatParamMemory b(String(), 0.f, value_range<float>(0.f, 10.f));
  FloatParam* params[] = {&a, &b};
  OrderingConstraint c(params, 2, OrderingConstraint::Transform(), OrderingConstraint::Transform(), 2.f);
  c.getController(0)->set(4.f);
  EXPECT_EQ(b.get(), 6.f);
}

TEST_F(Three, PublishesProxiesByIndex) {
  OrderingConstraint c(params, 3);
  EXPECT_EQ(c.getController(3), nullptr);
  const boost::any first = c.getValueForKey("Param 0");
  // The pointer form of any_cast yields null on a type mismatch, so this proves the entry is
  // stored as exactly FloatParam*.
  ASSERT_NE(boost::any_cast<FloatParam*>(&first), nullptr);
  EXPECT_EQ(boost::any_cast<FloatParam*>(first), c.getController(0));
  EXPECT_TRUE(c.getValueForKey("Param 3").empty());
  EXPECT_EQ(c.getAllKeys(), (std::set<String>{"Param 0", "Param 1", "Param 2"}));

  KeyValueCodingMap outer;
  outer["Crossover"] = static_cast<KeyValueCoding*>(&c);
  EXPECT_EQ(boost::any_cast<FloatParam*>(outer.getValueForKeyPath("Crossover.Param 2")), c.getController(2));
}

TEST_F(Three, PushedNeighboursStayGrabbedUntilTheGestureEnds) {
  OrderingConstraint c(params, 3);
  FloatParam* proxy = c.getController(0);
  {
    auto h = GrabbedParamHandle<float>::create(proxy);
    // The handle has already grabbed the proxy, so this is a plain set within the running gesture.
    // 6 passes both neighbours at 5 and moves them to 6.
    proxy->setInOneGesture(6.f);
    EXPECT_TRUE(p0.grabbed);
    EXPECT_TRUE(p1.grabbed);
    EXPECT_TRUE(p2.grabbed);
    log.clear();
  }
  EXPECT_EQ(log.events, (std::vector<std::string>{"p0:end*", "p1:end*", "p2:end*"}));
  EXPECT_FALSE(p1.grabbed);
  EXPECT_FALSE(p2.grabbed);
  EXPECT_EQ(p1.get(), 6.f);
  EXPECT_EQ(p2.get(), 6.f);
}

TEST_F(Three, ProxyForwardsReadsButOnlyItsOwnSetsAreConstrained) {
  p1.setRange(value_range<float>(-5.f, 20.f));
  OrderingConstraint c(params, 3);
  FloatParam* proxy = c.getController(1);
  // The proxy reports the parameter's own range, not the narrower room that its sets are clamped
  // to.
  EXPECT_EQ(proxy->getRange(), value_range<float>(-5.f, 20.f));
  EXPECT_EQ(proxy->getDefault(), 5.f);
  EXPECT_TRUE(proxy->getUnits().IsEmpty());

  proxy->set(15.f);  // room of p1 ends at p2's maximum
  EXPECT_EQ(p1.get(), 10.f);
  p1.set(15.f);  // directly: no constraint
  EXPECT_EQ(p1.get(), 15.f);
  EXPECT_EQ(proxy->get(), 15.f);
}

TEST(OrderingConstraint, SingleParameterClampsToItsRange) {
  FloatParamMemory only(String(), 1.f, value_range<float>(0.f, 2.f));
  FloatParam* params[] = {&only};
  OrderingConstraint c(params, 1);
  c.getController(0)->set(5.f);
  EXPECT_EQ(only.get(), 2.f);
  EXPECT_FALSE(only.grabbed);
}

TEST_F(Three, NonFiniteValuesThroughAProxyChangeNothing) {
  OrderingConstraint c(params, 3);
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    // Infinity is ignored here rather than clamped to the room's end, and the empty log shows that
    // not even a grab begins.
    c.getController(1)->set(bad);
    EXPECT_EQ(p1.get(), 5.f);
    EXPECT_EQ(p2.get(), 5.f);
  }
  EXPECT_TRUE(log.events.empty());
}

TEST_F(Three, DestroyingTheConstraintEndsPushGrabs) {
  auto c = std::make_unique<OrderingConstraint>(params, 3);
  // Pushes p2 from 5 to 8 and leaves it grabbed, which gives the destructor a grab to end.
  c->getController(1)->set(8.f);
  EXPECT_TRUE(p2.grabbed);
  Recorder<float> rec;
  rec.listen(c->getController(2)->valueChanged);
  c.reset();
  EXPECT_FALSE(p2.grabbed);
  p2.set(9.f);  // the destroyed proxy no longer listens
  EXPECT_TRUE(rec.values.empty());
}
