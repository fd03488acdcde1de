/*
 * Checks what the parameter interfaces provide by themselves, beneath the concrete kinds. Two
 * minimal classes implement the pure operations and nothing more, so what else they show comes
 * from the interface. The other tests use memory parameters to pin down the order of events in
 * setInOneGesture and during destruction.
 */
#include <gtest/gtest.h>

#include <memory>

#include "controller/Param.h"
#include "controller/tests/ParamTestSupport.h"

using namespace Controller;
using namespace ControllerTest;

namespace {

// Interfaces with only the pure operations filled in.
class BareFloat : public FloatParam {
 public:
  // Stores without clamping or signalling, so a value that a listener receives must come from an
  // explicit notify call.
  void set(const float& v) override { value = v; }
  float get() const override { return value; }
  value_range<float> getRange() const override { return range; }
  float getDefault() const override { return 0.f; }
  float value = 0.f;
  value_range<float> range{0.f, 1.f};
};

class BareBool : public BoolParam {
 public:
  void set(const bool& v) override { value = v; }
  bool get() const override { return value; }
  bool getDefault() const override { return false; }
  bool value = false;
};

}  // namespace

TEST(ParamCore, InterfaceDefaults) {
  BareFloat f;
  EXPECT_EQ(f.getName(), "Param");
  EXPECT_FALSE(f.grabbed);
  // The default grab hooks leave the flag alone; raising and lowering it is up to the caller, as
  // setInOneGesture does.
  f.beginGrab();
  f.endGrab();
  EXPECT_FALSE(f.grabbed);
  EXPECT_TRUE(f.getUnits().IsEmpty());
  EXPECT_FALSE(f.isMinimumMinusInfinity());

  BareBool b;
  EXPECT_EQ(b.getRange(), value_range<bool>(false, true));
}

TEST(ParamCore, SetInOneGestureBracketsUnlessAlreadyGrabbed) {
  CallLog log;
  LoggedFloat p(log, "p", String(), 0.f, value_range<float>(0.f, 10.f));

  p.setInOneGesture(3.f);
  // The star on begin and end shows that the flag goes up before beginGrab and comes down after
  // endGrab.
  EXPECT_EQ(log.events, (std::vector<std::string>{"p:begin*", "p:set=3*", "p:end*"}));
  EXPECT_FALSE(p.grabbed);
  EXPECT_EQ(p.get(), 3.f);

  log.clear();
  // Stands in for a gesture already in progress, which setInOneGesture must neither restart nor
  // end.
  p.grabbed = true;
  p.setInOneGesture(4.f);
  EXPECT_EQ(log.events, (std::vector<std::string>{"p:set=4*"}));
  EXPECT_TRUE(p.grabbed);
}

TEST(ParamCore, NotifyEmitsCurrentStateEvenWithoutChange) {
  BareFloat f;
  f.value = 0.25f;
  f.range = value_range<float>(-2.f, 2.f);
  Recorder<float> values;
  Recorder<value_range<float>> ranges;
  values.listen(f.valueChanged);
  ranges.listen(f.rangeChanged);

  f.notifyValueChanged();
  f.notifyValueChanged();
  f.notifyRangeChanged();
  EXPECT_EQ(values.values, (std::vector<float>{0.25f, 0.25f}));
  ASSERT_EQ(ranges.values.size(), 1u);
  EXPECT_EQ(ranges.values[0], value_range<float>(-2.f, 2.f));
}

TEST(ParamCore, DestructionEndsValueSignalsBeforeAnnouncingDestroyed) {
  auto p = std::make_unique<FloatParamMemory>(String(), 0.f, value_range<float>(0.f, 1.f));
  int valueCalls = 0;
  SignalConnection valueConnection = p->valueChanged.connect([&](const float&) { ++valueCalls; });
  SignalConnection rangeConnection = p->rangeChanged.connect([&](const value_range<float>&) {});
  int destroyedCalls = 0;
  bool signalsGoneWhenDestroyed = false;
  p->getDestroyedSignal().connect([&]() {
    ++destroyedCalls;
    // Evaluated inside the handler, because after the reset both connections would be gone
    // whatever the order had been.
    signalsGoneWhenDestroyed = !valueConnection.connected() && !rangeConnection.connected();
  });
  p->set(0.5f);
  EXPECT_EQ(valueCalls, 1);

  p.reset();
  EXPECT_EQ(destroyedCalls, 1);
  EXPECT_TRUE(signalsGoneWhenDestroyed);
  EXPECT_EQ(valueCalls, 1);
}
