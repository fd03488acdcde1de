/*
 * Checks how an equalizer panel controller reacts when parameters of its element change. A fixture
 * builds a set of elements, attaches a controller to the one called "Equalizer" and counts its
 * settingsChanged signals. Tests load bands with known values, call record() to clear the log and
 * counter, flip a switch or setting, then compare band values, signal count and the ordered log of
 * gestures. Main and aux bands share the same helpers and differ only in a name prefix.
 */
#include "ui/panels/equalizer/EqualizerController.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controller/Param.h"
#include "ui/panels/equalizer/tests/EqualizerElementsSupport.h"

namespace {

using UI::Panel::EqualizerController;

// Initialised by position in the tables below, so the field order is part of their meaning: shape,
// frequency, gain, Q.
struct BandValues {
  unsigned shape;
  float hz, dB, q;
};

class EqualizerControllerTest : public ::testing::Test {
 protected:
  EqualizerControllerTest() {
    controller.reset(new EqualizerController(elements.set.get(), String("Equalizer"), String("EQ")));
    // The signal is written into the same log as the gesture events, which lets a test check where
    // it falls between a begin and an end. It is logged whether or not recording is on.
    controller->settingsChanged.connect([this]() {
      ++notifications;
      elements.host.log.push_back("settingsChanged");
    });
  }

  DSP::ElementDispatcher* eq() { return elements.element("Equalizer"); }
  Controller::FloatParam* floatParam(const std::string& name) { return eq()->GetFloatController(String(name)); }
  // Bands count from 1 and the prefix is empty or "Aux: ", so ("Aux: ", 3) looks up "Aux: Band 3
  // Shape".
  Controller::EnumParam* shapeParam(const std::string& prefix, unsigned band) {
    return eq()->GetEnumController(String(prefix + "Band %1 Shape").Arg(band));
  }
  void setBand(const std::string& prefix, unsigned band, const BandValues& v) {
    shapeParam(prefix, band)->set(v.shape);
    floatParam(prefix + "Band " + std::to_string(band) + " Frequency")->set(v.hz);
    floatParam(prefix + "Band " + std::to_string(band) + " Gain")->set(v.dB);
    floatParam(prefix + "Band " + std::to_string(band) + " Q")->set(v.q);
  }
  void expectBand(const std::string& prefix, unsigned band, const BandValues& v) {
    SCOPED_TRACE(prefix + "band " + std::to_string(band));
    EXPECT_EQ(shapeParam(prefix, band)->get(), v.shape);
    // The tolerance scales with the expected frequency: 0.001 at 1000 Hz, 0.000025 at 25 Hz.
    EXPECT_NEAR(floatParam(prefix + "Band " + std::to_string(band) + " Frequency")->get(), v.hz, v.hz * 1e-6f);
    EXPECT_FLOAT_EQ(floatParam(prefix + "Band " + std::to_string(band) + " Gain")->get(), v.dB);
    EXPECT_FLOAT_EQ(floatParam(prefix + "Band " + std::to_string(band) + " Q")->get(), v.q);
  }
  Controller::BoolParam* boolParam(const char* name) { return eq()->GetBoolController(String(name)); }
  // Call this after the setup and right before the action under test, or events from the setup
  // would be counted too.
  void record() {
    elements.host.log.clear();
    elements.host.recording = true;
    notifications = 0;
  }

  // Declared before the controller so that it is destroyed after it; the controller points to an
  // element in this set.
  eq_panel_test::EqualizerElements elements;
  std::unique_ptr<EqualizerController> controller;
  int notifications = 0;
};

// Eight bands whose conversion changes every quantity's last step, so the
// values seen at the notification show that all 32 sets came first.
const BandValues kBefore[8] = {{9, 100, 6, 1},     {10, 5700, -12, 3}, {11, 200, 5, 4},   {12, 8000, -5, 4},
                               {7, 12000, -2, 1},  {8, 25, 0, 0.5f},   {5, 5000, 3, 2.2f}, {6, 40, 0, 8.1f}};
// Row n is the expected result of converting row n of kBefore. Shape 9 becomes 1 with 100 Hz times
// 5.7 = 570 and 6 dB halved to 3; shape 10 becomes 2 with 5700 / 5.7 = 1000. Shape 11 also becomes
// 1 but keeps its 200 Hz and 5 dB.
const BandValues kAfter[8] = {{1, 570, 3, 0.75f},  {2, 1000, -6, 0.75f}, {1, 200, 5, 0.75f}, {2, 8000, -5, 0.75f},
                              {3, 12000, -2, 12},  {4, 25, 0, 12},       {3, 5000, 3, 3},    {4, 40, 0, 4}};

TEST_F(EqualizerControllerTest, SurgicalModeConvertsEveryBandInOneGestureEachThenNotifiesOnce) {
  ASSERT_EQ(controller->element, eq());
  EXPECT_EQ(controller->elementName, String("Equalizer"));
  EXPECT_EQ(controller->shortName, String("EQ"));
  for (unsigned b = 1; b <= 8; ++b) setBand("", b, kBefore[b - 1]);
  for (unsigned b = 1; b <= 8; ++b) setBand("Aux: ", b, kBefore[b - 1]);
  std::vector<float> seenAtNotification;
  controller->settingsChanged.connect([&]() { seenAtNotification.push_back(floatParam("Band 8 Q")->get()); });
  record();
  boolParam("Surgical Enable")->setInOneGesture(true);

  for (unsigned b = 1; b <= 8; ++b) expectBand("", b, kAfter[b - 1]);
  for (unsigned b = 1; b <= 8; ++b) expectBand("Aux: ", b, kBefore[b - 1]);
  EXPECT_EQ(notifications, 1);
  // Band 8's Q is the last value converted, from 8.1 to 4. A signal sent any earlier would have
  // captured 8.1, and a second signal would add another entry.
  EXPECT_EQ(seenAtNotification, std::vector<float>{4.0f});
  // The switch's own gesture brackets the band gestures, shape first, and
  // the notification follows the last set.
  std::vector<std::string> expected{"begin Surgical Enable"};
  // Each parameter is expected to get its own begin and end even where the value stays the same,
  // as with band 3's 200 Hz.
  for (unsigned b = 1; b <= 8; ++b)
    for (const char* kind : {"Shape", "Frequency", "Gain", "Q"}) {
      const std::string name = "Band " + std::to_string(b) + " " + kind;
      expected.push_back("begin " + name);
      expected.push_back("end " + name);
    }
  expected.push_back("settingsChanged");
  expected.push_back("end Surgical Enable");
  EXPECT_EQ(elements.host.log, expected);
}

// The aux switch converts the aux bands, not the main ones.
TEST_F(EqualizerControllerTest, AuxSurgicalModeConvertsOnlyTheAuxBands) {
  for (unsigned b = 1; b <= 8; ++b) setBand("", b, kBefore[b - 1]);
  for (unsigned b = 1; b <= 8; ++b) setBand("Aux: ", b, kBefore[b - 1]);
  record();
  boolParam("Aux: Surgical Enable")->setInOneGesture(true);
  for (unsigned b = 1; b <= 8; ++b) expectBand("Aux: ", b, kAfter[b - 1]);
  for (unsigned b = 1; b <= 8; ++b) expectBand("", b, kBefore[b - 1]);
  EXPECT_EQ(notifications, 1);
  // Two entries for the switch's own gesture, 8 bands x 4 parameters x 2 = 64 for the bands, and
  // one for the signal.
  EXPECT_EQ(elements.host.log.size(), 2u + 64u + 1u);
  EXPECT_EQ(elements.host.log[1], "begin Aux: Band 1 Shape");
  EXPECT_FALSE(boolParam("Surgical Enable")->get());
}

TEST_F(EqualizerControllerTest, SwitchingOffOrToTheSameValueConvertsNothing) {
  boolParam("Surgical Enable")->set(true);
  // Loaded after the switch is already on, so these values are unconverted. Shape 9 would turn
  // into 1 if either of the next two sets ran the conversion.
  setBand("", 1, kBefore[0]);
  record();
  boolParam("Surgical Enable")->set(true);  // no change, no signal
  EXPECT_EQ(notifications, 0);
  boolParam("Surgical Enable")->set(false);
  EXPECT_EQ(notifications, 1);
  expectBand("", 1, kBefore[0]);
  EXPECT_EQ(elements.host.log, std::vector<std::string>{"settingsChanged"});
}

TEST_F(EqualizerControllerTest, MatchingSettingsNotifyOnceAndTouchNoBand) {
  setBand("", 1, kBefore[0]);
  struct Case {
    const char* name;
    float value;  // bools: non-zero is true
  };
  const Case cases[] = {{"Matching", 1},
                        {"EQ: Matching Amount", 42},
                        {"EQ: Smoothing Amount", 7},
                        {"Aux: EQ: Matching Amount", 55},
                        {"Aux: EQ: Smoothing Amount", 93}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record();
    // The lookup by type picks the branch: a name with no bool parameter gives null and is then
    // treated as a float.
    if (Controller::BoolParam* b = boolParam(c.name)) {
      b->set(c.value != 0);
    } else {
      ASSERT_NE(floatParam(c.name), nullptr);
      floatParam(c.name)->set(c.value);
    }
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(elements.host.log, std::vector<std::string>{"settingsChanged"});
  }
  expectBand("", 1, kBefore[0]);
  // Parameters it does not watch say nothing.
  record();
  // Band 1's gain is 6 here, so this is a real change and the silence shows that it is not
  // watched. It has to follow the band check above, which expects the 6.
  floatParam("Band 1 Gain")->set(-1.0f);
  boolParam("Bypass")->set(true);
  EXPECT_EQ(notifications, 0);
}

// A gesture in progress on a band's Q (a drag) is not closed by the
// conversion, and no second gesture opens on it.
TEST_F(EqualizerControllerTest, AGrabbedBandOnlyTakesTheValue) {
  setBand("", 3, kBefore[0]);
  Controller::FloatParam* q = floatParam("Band 3 Q");
  // The drag is opened before record(), so its own begin entry is not in the log that gets counted
  // below.
  q->grabbed = true;
  q->beginGrab();
  record();
  boolParam("Surgical Enable")->setInOneGesture(true);
  EXPECT_TRUE(q->grabbed);
  EXPECT_FLOAT_EQ(q->get(), 0.75f);
  int qGestures = 0;
  // Matches both begin and end entries, so a count of zero rules out a second gesture as well as
  // an early close.
  for (const std::string& e : elements.host.log) qGestures += e.find("Band 3 Q") != std::string::npos;
  EXPECT_EQ(qGestures, 0);
  q->endGrab();
  q->grabbed = false;
}

TEST_F(EqualizerControllerTest, WithoutItsElementItStaysInertAndItsConnectionsEndWithIt) {
  EqualizerController missing(elements.set.get(), String("No Such Equalizer"), String("NONE"));
  EXPECT_EQ(missing.element, nullptr);
  // Converting without an element must simply return.
  missing.convertBandsForSurgicalMode(0);
  EqualizerController noSet(nullptr, String("Equalizer"), String("EQ"));
  EXPECT_EQ(noSet.element, nullptr);

  setBand("", 1, kBefore[0]);
  // The parameters belong to the element set and outlive the controller, so the sets below would
  // reach a destroyed object if its connections had remained.
  controller.reset();
  boolParam("Surgical Enable")->setInOneGesture(true);
  floatParam("EQ: Matching Amount")->set(3.0f);
  expectBand("", 1, kBefore[0]);
  EXPECT_EQ(notifications, 0);
}

TEST_F(EqualizerControllerTest, ThePostEqualizerControllerEditsItsOwnElement) {
  EqualizerController post(elements.set.get(), String("Post Equalizer"), String("POST EQ"));
  ASSERT_EQ(post.element, elements.element("Post Equalizer"));
  ASSERT_NE(post.element, eq());
  int postNotifications = 0;
  post.settingsChanged.connect([&]() { ++postNotifications; });
  // Shape 16 converts to 0, which shows that this element's own switch ran the conversion, while
  // the fixture's controller on "Equalizer" hears nothing.
  post.element->GetEnumController(String("Band 2 Shape"))->set(16);
  post.element->GetBoolController(String("Surgical Enable"))->set(true);
  EXPECT_EQ(post.element->GetEnumController(String("Band 2 Shape"))->get(), 0u);
  EXPECT_EQ(postNotifications, 1);
  EXPECT_EQ(notifications, 0);
}

}  // namespace
