/*
 * Checks parameters that stay in place for their listeners while the real parameter behind them,
 * the target, is exchanged or removed. Reads and sets go to the current target, or to an internal
 * fallback when there is none. Retargeting compares range and value before and after, and
 * announces just what differs. What a detached parameter shows depends on its kind: a bool takes
 * the last target's value, an enum keeps its fallback's own value, and a float shows the default.
 * The holder keeps such parameters by key and publishes them for key path lookups.
 */
#include <gtest/gtest.h>

#include <limits>

#include "controller/GrabbedParamHandle.h"
#include "controller/PersistentParam.h"
#include "controller/PersistentParamsHolder.h"
#include "controller/tests/ParamTestSupport.h"

using namespace Controller;
using namespace ControllerTest;

namespace {
const float kNaN = std::numeric_limits<float>::quiet_NaN();
}

TEST(PersistentBoolParam, AnnouncesOnlyValueChangesWhenRetargeted) {
  PersistentBoolParam p(true);
  EXPECT_TRUE(p.get());
  Recorder<bool> rec;
  rec.listen(p.valueChanged);

  BoolParamMemory a(false), b(false);
  p.setTarget(&a);
  p.setTarget(&b);
  // Going from the initial true to a's false is announced; going from a to b is not, since both
  // hold false.
  EXPECT_EQ(rec.values, std::vector<bool>{false});

  // Changes of the current target are announced; of a former one not.
  b.set(true);
  a.set(true);
  EXPECT_EQ(rec.values, (std::vector<bool>{false, true}));

  // Detaching carries the last target's value over, silently.
  p.setTarget(nullptr);
  EXPECT_TRUE(p.get());
  EXPECT_EQ(rec.values.size(), 2u);
  p.set(false);
  EXPECT_FALSE(p.get());
  EXPECT_TRUE(b.get());  // the fallback alone changed
}

TEST(PersistentBoolParam, DetachAlwaysTakesTheLastTargetsValue) {
  BoolParamMemory t(true);
  PersistentBoolParam p(&t);
  p.setTarget(nullptr);
  EXPECT_TRUE(p.get());
  EXPECT_TRUE(p.getDefault());  // fallback made from the target's default
  // Makes the fallback differ from the target, so that reading true after the next detach proves
  // the value was taken over again.
  p.set(false);
  p.setTarget(&t);
  p.setTarget(nullptr);  // reuses the fallback, but takes the value again
  EXPECT_TRUE(p.get());

  // The cast selects the constructor that takes a target. With no target to copy from, the
  // fallback starts at false.
  PersistentBoolParam orphan(static_cast<BoolParam*>(nullptr));
  EXPECT_FALSE(orphan.get());
  orphan.set(true);
  EXPECT_TRUE(orphan.get());
}

TEST(PersistentEnumParam, RangeAnnouncedBeforeValue) {
  EnumParamMemory r03(1, value_range<unsigned>(0, 3));
  EnumParamMemory r04(1, value_range<unsigned>(0, 4));
  EnumParamMemory r14(2, value_range<unsigned>(1, 4));
  EnumParamMemory r14same(2, value_range<unsigned>(1, 4));
  PersistentEnumParam p(&r03);
  // Both signals write into one vector, as two separate recorders could not show which came first.
  std::vector<std::string> events;
  p.rangeChanged.connect([&](const value_range<unsigned>& r) {
    events.push_back("range " + std::to_string(r.min) + ".." + std::to_string(r.max));
  });
  p.valueChanged.connect([&](const unsigned& v) { events.push_back("value " + std::to_string(v)); });

  p.setTarget(&r04);  // wider range, same value
  p.setTarget(&r14);  // same span, other low end; other value
  p.setTarget(&r14same);
  EXPECT_EQ(events, (std::vector<std::string>{"range 0..4", "range 1..4", "value 2"}));
}

TEST(PersistentEnumParam, FallbackCopiesTheFirstTargetAndThenKeepsItsOwnValue) {
  EnumParamMemory t(1, std::vector<String>{"A", "B", "C"});
  PersistentEnumParam p(&t);
  p.setTarget(nullptr);
  // The first detach builds the fallback from the target's value, names and range, so the
  // parameter looks the same as before.
  EXPECT_EQ(p.get(), 1u);
  EXPECT_EQ(p.getItemName(2), "C");
  EXPECT_EQ(p.getRange(), value_range<unsigned>(0, 2));

  p.set(0);
  EXPECT_EQ(t.get(), 1u);
  p.setTarget(&t);
  // Moves the target to 2 while the fallback still holds 0, so the next detach shows which of the
  // two values is used.
  t.set(2);
  p.setTarget(nullptr);
  EXPECT_EQ(p.get(), 0u);  // the fallback's own value, not the target's

  PersistentEnumParam orphan(static_cast<EnumParam*>(nullptr));
  EXPECT_EQ(orphan.getDefault(), 0u);
  EXPECT_TRUE(orphan.getItemName(0).IsEmpty());

  // A range too wide to list still gives a working fallback.
  EnumParamMemory wide(5, value_range<unsigned>(0, 0xFFFFFFFEu));
  PersistentEnumParam w(&wide);
  w.setTarget(nullptr);
  EXPECT_EQ(w.get(), 5u);
  EXPECT_EQ(w.getRange(), value_range<unsigned>(0, 0xFFFFFFFEu));
}

TEST(PersistentFloatParam, RetargetComparesRangeAndValue) {
  FloatParamMemory a(String("dB"), 1.f, value_range<float>(0.f, 2.f));
  FloatParamMemory same(String("Hz"), 1.f, value_range<float>(0.f, 2.f));
  // The constructor stores NaN as given, unlike set, which would refuse it.
  FloatParamMemory nanA(String(), kNaN, value_range<float>(0.f, 2.f));
  FloatParamMemory nanB(String(), kNaN, value_range<float>(0.f, 2.f));
  PersistentFloatParam p(&a);
  Recorder<float> values;
  Recorder<value_range<float>> ranges;
  values.listen(p.valueChanged);
  ranges.listen(p.rangeChanged);

  // Range and value agree, so nothing is announced although the units change from dB to Hz.
  // Listeners get no signal for new units.
  p.setTarget(&same);
  EXPECT_TRUE(values.values.empty());
  EXPECT_TRUE(ranges.values.empty());
  EXPECT_EQ(p.getUnits(), "Hz");

  p.setTarget(&nanA);
  p.setTarget(&nanB);
  // One change is from 1 to NaN and the other from NaN to NaN. The second counts because NaN
  // compares unequal to itself.
  EXPECT_EQ(values.values.size(), 2u);  // NaN after NaN still counts
  EXPECT_TRUE(ranges.values.empty());

  // A range change of the target is passed on.
  nanB.setRange(value_range<float>(-1.f, 1.f));
  ASSERT_EQ(ranges.values.size(), 1u);
  EXPECT_EQ(ranges.values[0], value_range<float>(-1.f, 1.f));
}

TEST(PersistentFloatParam, DetachShowsTheDefaultSilently) {
  FloatParamMemory t(String("dB"), -6.f, value_range<float>(-24.f, 24.f));
  // Moves the value away from the default, so that reading -6 after the detach can only be the
  // default and not the last value.
  t.set(3.f);
  PersistentFloatParam p(&t);
  Recorder<float> rec;
  rec.listen(p.valueChanged);
  p.setTarget(nullptr);
  EXPECT_EQ(p.get(), -6.f);
  EXPECT_EQ(p.getUnits(), "dB");
  EXPECT_EQ(p.getRange(), value_range<float>(-24.f, 24.f));
  // The visible value went from 3 to -6 without a signal; a listener that needs the new value has
  // to read it after detaching.
  EXPECT_TRUE(rec.values.empty());

  p.set(5.f);
  EXPECT_EQ(rec.values, std::vector<float>{5.f});
  EXPECT_EQ(t.get(), 3.f);

  PersistentFloatParam unit(String(), 0.25f, value_range<float>(0.f, 1.f));
  unit.set(kNaN);  // the fallback refuses it
  EXPECT_EQ(unit.get(), 0.25f);
}

// A gesture that spans a retarget must end where it began, or a would stay grabbed for good.
TEST(PersistentParam, GrabStaysOnTheParameterItBeganOn) {
  CallLog log;
  LoggedFloat a(log, "a", String(), 0.f, value_range<float>(0.f, 10.f));
  LoggedFloat b(log, "b", String(), 0.f, value_range<float>(0.f, 10.f));
  PersistentFloatParam p(&a);
  {
    auto h = GrabbedParamHandle<float>::create(&p);
    p.setTarget(&b);
    p.setInOneGesture(4.f);  // the persistent parameter is grabbed, b is not
    EXPECT_TRUE(a.grabbed);
  }
  // The grab remains on a, so b gets a short gesture of its own around the set, and the handle's
  // release then ends the grab on a.
  EXPECT_EQ(log.events, (std::vector<std::string>{"a:begin*", "b:begin*", "b:set=4*", "b:end*", "a:end*"}));
  EXPECT_FALSE(a.grabbed);
}

TEST(PersistentParamsHolder, EntersEachKeyOnceWithItsKind) {
  FloatParamMemory a(String(), 1.f, value_range<float>(0.f, 2.f));
  FloatParamMemory b(String(), 2.f, value_range<float>(0.f, 2.f));
  BoolParamMemory flag(true);
  PersistentParamsHolder h;

  h.setFloatParamTarget("Gain", &a);
  const boost::any first = h.getValueForKey("Gain");
  // A known key keeps its parameter object and changes the target behind it, so pointers handed
  // out earlier stay usable and now read b's 2.
  h.setFloatParamTarget("Gain", &b);
  const boost::any second = h.getValueForKey("Gain");
  ASSERT_NE(boost::any_cast<FloatParam*>(&first), nullptr);
  EXPECT_EQ(boost::any_cast<FloatParam*>(first), boost::any_cast<FloatParam*>(second));
  EXPECT_EQ(h.getFloatParam("Gain")->get(), 2.f);

  h.setBoolParamTarget("Gain", &flag);  // another kind: ignored
  EXPECT_TRUE(h.isFloatParam("Gain"));
  EXPECT_FALSE(h.isBoolParam("Gain"));
  // Asking with the wrong kind gives null, just as an unknown key does.
  EXPECT_EQ(h.getBoolParam("Gain"), nullptr);
  EXPECT_EQ(h.getFloatParam("Gain")->get(), 2.f);

  EXPECT_TRUE(h.getValueForKey("Nothing").empty());
  EXPECT_FALSE(h.isBoolParam("Nothing") || h.isEnumParam("Nothing") || h.isFloatParam("Nothing"));
  EXPECT_EQ(h.getEnumParam("Nothing"), nullptr);
}

TEST(PersistentParamsHolder, DetachedNewKeysGetDefaultFallbacks) {
  PersistentParamsHolder h;
  // A null target still enters the key, with a fallback in place of a real parameter, so that
  // callers can bind to it before the target exists.
  h.setEnumParamTarget("Mode", nullptr);
  h.setFloatParamTarget("Mix", nullptr);
  h.setBoolParamTarget("On", nullptr);

  EXPECT_EQ(h.getEnumParam("Mode")->getDefault(), 0u);
  EXPECT_TRUE(h.getEnumParam("Mode")->getItemName(0).IsEmpty());
  EXPECT_EQ(h.getFloatParam("Mix")->get(), 0.f);
  EXPECT_EQ(h.getFloatParam("Mix")->getRange(), value_range<float>(0.f, 1.f));
  EXPECT_TRUE(h.getFloatParam("Mix")->getUnits().IsEmpty());
  h.getBoolParam("On")->set(true);
  EXPECT_TRUE(h.getBoolParam("On")->get());
  EXPECT_EQ(h.getAllKeys(), (std::set<String>{"Mix", "Mode", "On"}));
  // This form of any_cast throws when the stored type differs, so the line checks the kind of the
  // entry as well as the pointer.
  EXPECT_NE(boost::any_cast<EnumParam*>(h.getValueForKey("Mode")), nullptr);
  EXPECT_NE(boost::any_cast<BoolParam*>(h.getValueForKey("On")), nullptr);
}

TEST(PersistentParamsHolder, EndsAnyKeyPathWalkWithTheWholeRest) {
  BoolParamMemory flag(false);
  PersistentParamsHolder h;
  h.setBoolParamTarget("Band 1.Enabled", &flag);
  // The dot is part of the key. The holder looks up the whole path at once, where splitting it
  // would search for a key named Band 1.
  EXPECT_NE(boost::any_cast<BoolParam*>(h.getValueForKeyPath("Band 1.Enabled")), nullptr);

  KeyValueCodingMap set;
  // The cast makes the stored pointer type the interface. The map then uses up Equalizer and
  // passes on Band 1.Enabled undivided.
  set["Equalizer"] = static_cast<KeyValueCoding*>(&h);
  const boost::any found = set.getValueForKeyPath("Equalizer.Band 1.Enabled");
  ASSERT_NE(boost::any_cast<BoolParam*>(&found), nullptr);
  EXPECT_EQ(boost::any_cast<BoolParam*>(found), h.getBoolParam("Band 1.Enabled"));

  // The element goes away and comes back: the bound parameter stays.
  h.setBoolParamTarget("Band 1.Enabled", nullptr);
  BoolParamMemory again(true);
  Recorder<bool> rec;
  rec.listen(boost::any_cast<BoolParam*>(found)->valueChanged);
  h.setBoolParamTarget("Band 1.Enabled", &again);
  // Detaching took over flag's false, so connecting a target that holds true is one change, and it
  // arrives through the pointer obtained before the detach.
  EXPECT_EQ(rec.values, std::vector<bool>{true});
}
