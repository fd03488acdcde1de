#include <gtest/gtest.h>

#include <memory>

#include "controller/GrabbedParamHandle.h"
#include "controller/tests/ParamTestSupport.h"

using namespace Controller;
using namespace ControllerTest;

namespace {
struct GrabbedParamHandleTest : testing::Test {
  CallLog log;
  LoggedFloat p{log, "p", String(), 0.f, value_range<float>(0.f, 10.f)};
};
}  // namespace

TEST_F(GrabbedParamHandleTest, LastOwnerEndsTheGrabOnce) {
  auto h = GrabbedParamHandle<float>::create(&p);
  EXPECT_EQ(log.events, std::vector<std::string>{"p:begin*"});
  EXPECT_TRUE(p.grabbed);

  auto copy = h;
  h.reset();
  EXPECT_TRUE(p.grabbed);
  EXPECT_EQ(log.events.size(), 1u);

  copy.reset();
  EXPECT_EQ(log.events, (std::vector<std::string>{"p:begin*", "p:end*"}));
  EXPECT_FALSE(p.grabbed);
}

TEST_F(GrabbedParamHandleTest, SetWhileHeldIsAPlainSet) {
  auto h = GrabbedParamHandle<float>::create(&p);
  p.setInOneGesture(2.f);
  h.reset();
  EXPECT_EQ(log.events, (std::vector<std::string>{"p:begin*", "p:set=2*", "p:end*"}));
}

TEST_F(GrabbedParamHandleTest, TwoHandlesShareOneUncountedFlag) {
  auto first = GrabbedParamHandle<float>::create(&p);
  auto second = GrabbedParamHandle<float>::create(&p);
  first.reset();
  EXPECT_FALSE(p.grabbed);
  second.reset();
  EXPECT_EQ(log.events, (std::vector<std::string>{"p:begin*", "p:begin*", "p:end*", "p:end"}));
}

TEST(GrabbedParamHandle, ParameterDestroyedFirstIsForgotten) {
  CallLog log;
  auto param = std::make_unique<LoggedBool>(log, "b", true);
  auto h = GrabbedParamHandle<bool>::create(param.get());
  EXPECT_TRUE(h->isActive());
  param.reset();
  EXPECT_FALSE(h->isActive());
  EXPECT_EQ(h->getParam(), nullptr);
  h.reset();  // must not touch the destroyed parameter (ASan watches)
  EXPECT_EQ(log.events, std::vector<std::string>{"b:begin*"});
}

TEST(GrabbedParamHandle, BeginGrabFailureLeavesNothingGrabbed) {
  struct Throwing : BoolParamMemory {
    Throwing() : BoolParamMemory(false) {}
    void beginGrab() override { throw std::runtime_error("refused"); }
    void endGrab() override { ++ends; }
    int ends = 0;
  } p;
  EXPECT_THROW(GrabbedParamHandle<bool>::create(&p), std::runtime_error);
  EXPECT_FALSE(p.grabbed);
  EXPECT_EQ(p.ends, 1);
}

TEST(GrabbedParamHandle, WorksForEveryValueType) {
  CheckedUintParamMemory index(checked_value<unsigned>(), value_range<unsigned>(0, 3));
  EnumParamMemory mode(0, value_range<unsigned>(0, 3));
  {
    auto a = GrabbedParamHandle<checked_value<unsigned>>::create(&index);
    auto b = GrabbedParamHandle<unsigned>::create(&mode);
    index.setInOneGesture(checked_value<unsigned>(2u));
    EXPECT_TRUE(index.grabbed);
    EXPECT_TRUE(mode.grabbed);
  }
  EXPECT_FALSE(index.grabbed);
  EXPECT_FALSE(mode.grabbed);
  EXPECT_EQ(index.get(), checked_value<unsigned>(2u));
}
