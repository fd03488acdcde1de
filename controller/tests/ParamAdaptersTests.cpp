/*
 * Checks the adapters that present a bool or enum parameter as a parameter of another type. An
 * adapter holds no value of its own: reads convert the target's value, sets are converted and
 * passed to the target, and the target's change signal comes back translated. Grabs are forwarded
 * too, so a gesture on the adapter is a gesture on the target. The adapter listens to the target
 * and has to disconnect when it is destroyed first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "controller/GrabbedParamHandle.h"
#include "controller/ParamAdapters.h"
#include "controller/tests/ParamTestSupport.h"

using namespace Controller;
using namespace ControllerTest;

TEST(BoolToEnum, MapsBothValuesAndIgnoresOthers) {
  CallLog log;
  LoggedBool target(log, "t", true);
  BoolToEnum adapter(&target, 3, 1);
  Recorder<unsigned> rec;
  rec.listen(adapter.valueChanged);

  // 3 stands for true and 1 for false, yet the range is reported in ascending order.
  EXPECT_EQ(adapter.getRange(), value_range<unsigned>(1, 3));
  EXPECT_EQ(adapter.get(), 3u);
  EXPECT_EQ(adapter.getDefault(), 3u);
  EXPECT_TRUE(adapter.getItemName(3).IsEmpty());

  // 2 lies inside the reported range but stands for neither bool, so the target sees neither a
  // grab nor a set.
  adapter.set(2);
  EXPECT_TRUE(log.events.empty());
  adapter.set(1);
  EXPECT_EQ(log.events, (std::vector<std::string>{"t:begin*", "t:set=false*", "t:end*"}));
  EXPECT_FALSE(target.get());
  EXPECT_EQ(rec.values, std::vector<unsigned>{1});

  // A change made on the target directly is announced in the adapter's terms.
  target.set(true);
  EXPECT_EQ(rec.values, (std::vector<unsigned>{1, 3}));

  // Setting the value that maps to the target's current value emits nothing.
  adapter.set(3);
  EXPECT_EQ(rec.values.size(), 2u);
}

TEST(BoolToEnum, EqualValuesMeanTrue) {
  BoolParamMemory target(false);
  BoolToEnum adapter(&target, 2, 2);
  // With both values equal the test for true has to win, otherwise the target could not be
  // switched on through this adapter.
  adapter.set(2);
  EXPECT_TRUE(target.get());
}

TEST(EnumToBool, TrueAndOptionalFalseValue) {
  EnumParamMemory target(0, value_range<unsigned>(0, 4));
  // The empty checked_value means that no enum value stands for false, so set(false) has nothing
  // to write and is dropped.
  EnumToBool noFalse(&target, 2, checked_value<unsigned>());
  Recorder<bool> rec;
  rec.listen(noFalse.valueChanged);

  EXPECT_FALSE(noFalse.get());  // holds neither value
  noFalse.set(false);
  EXPECT_EQ(target.get(), 0u);
  EXPECT_TRUE(rec.values.empty());
  noFalse.set(true);
  EXPECT_EQ(target.get(), 2u);
  EXPECT_EQ(rec.values, std::vector<bool>{true});

  EnumToBool withFalse(&target, 2, checked_value<unsigned>(4u));
  withFalse.set(false);
  EXPECT_EQ(target.get(), 4u);
  // The target's default 0 is neither 2 nor 4, and a value that matches neither reads as false.
  EXPECT_FALSE(withFalse.getDefault());
}

TEST(EnumToFloat, RoundsHalvesAwayAndReportsRangeAsFloats) {
  EnumParamMemory target(1, value_range<unsigned>(0, 4));
  EnumToFloat adapter(&target);
  EXPECT_EQ(adapter.getRange(), value_range<float>(0.f, 4.f));
  EXPECT_EQ(adapter.getDefault(), 1.f);

  struct Case {
    float in;
    unsigned expected;
  };
  // 0.5 and 2.5 go up to 1 and 3, where rounding halves to even would give 0 and 2. -7 and 1e12
  // have to be limited before the conversion, because converting a float outside the range of
  // unsigned is undefined.
  const Case cases[] = {{2.5f, 3}, {2.49f, 2}, {0.5f, 1}, {-0.4f, 0}, {-7.f, 0}, {1e12f, 4}, {3.6f, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    target.set(1);
    adapter.set(c.in);
    EXPECT_EQ(target.get(), c.expected);
    EXPECT_EQ(adapter.get(), static_cast<float>(c.expected));
  }

  target.set(1);
  adapter.set(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(target.get(), 1u);
}

TEST(ParamAdapters, GrabReachesTargetOnceAndSetsArePlain) {
  CallLog log;
  LoggedEnum target(log, "t", 0u, value_range<unsigned>(0, 4));
  EnumToFloat adapter(&target);
  {
    auto h = GrabbedParamHandle<float>::create(&adapter);
    adapter.setInOneGesture(1.f);
    adapter.setInOneGesture(2.f);
    EXPECT_TRUE(target.grabbed);
  }
  EXPECT_FALSE(target.grabbed);
  EXPECT_EQ(log.events, (std::vector<std::string>{"t:begin*", "t:set=1*", "t:set=2*", "t:end*"}));
}

TEST(ParamAdapters, SecondBeginGrabReplacesTheHandle) {
  CallLog log;
  LoggedBool target(log, "t", false);
  BoolToEnum adapter(&target, 1, 0);
  adapter.beginGrab();
  adapter.beginGrab();
  // The new handle's begin comes before the old handle's end, which clears
  // the target's flag.
  EXPECT_EQ(log.events, (std::vector<std::string>{"t:begin*", "t:begin*", "t:end*"}));
  // The flag is already down here although the second handle is still held, which is why the last
  // end is logged without the star.
  EXPECT_FALSE(target.grabbed);
  adapter.endGrab();
  EXPECT_EQ(log.events.back(), "t:end");
  EXPECT_EQ(log.events.size(), 4u);
}

TEST(ParamAdapters, AdapterDestroyedBeforeTargetStopsListening) {
  BoolParamMemory target(false);
  int calls = 0;
  {
    BoolToEnum adapter(&target, 1, 0);
    adapter.valueChanged.connect([&](const unsigned&) { ++calls; });
    target.set(true);
    EXPECT_EQ(calls, 1);
  }
  target.set(false);  // must not reach the destroyed adapter
  EXPECT_EQ(calls, 1);
}
