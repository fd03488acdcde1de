/*
 * Checks how an element's parameters are registered, sealed and then reached by name, index,
 * handle or controller. Registration faults throw, and finishParamRegistration closes the set and
 * writes the defaults through the callbacks. The controller tests then follow values from a
 * controller to the element and back to the controller's listeners.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "ElementTestSupport.h"
#include "ProbeElement.h"
#include "controller/Param.h"
#include "dsp/element/ElementDispatcherControllerSet.h"

using namespace ElementTest;

namespace {

// Registers nothing itself and stays unsealed, so each test chooses its own parameters. The arrays
// are the variables those parameters write to, and as members they live as long as the element's
// own code can use them.
class OpenElement : public DSP::ElementDispatcher {
 public:
  explicit OpenElement(DSP::ElementHost* host, const char* name = "Open")
      : DSP::ElementDispatcher(host, String(name), DSP::kChannelConfigStereo, 0, 0, 44100.0f, 1) {}
  float f[8] = {};
  bool b[8] = {};
  unsigned u[8] = {};
  int begins = 0, ends = 0;
  std::vector<std::string> log;

 protected:
  void OnBeginParamChanges() override {
    ++begins;
    log.push_back("begin");
  }
  void OnEndParamChanges() override {
    ++ends;
    log.push_back("end");
  }
};

}  // namespace

TEST(Registration, FaultsFailLoudly) {
  TestHost host;
  {
    OpenElement e(&host);
    e.registerFloatParam(0, "A", value_range<float>(0, 1), 0, &e.f[0]);
    e.registerFloatParam(1, "B", value_range<float>(0, 1), 0, &e.f[1]);
    // Index 2 is left out. The gap is found at sealing, not here, and leaves the element with no
    // parameters.
    e.registerFloatParam(3, "D", value_range<float>(0, 1), 0, &e.f[3]);
    EXPECT_THROW(e.finishParamRegistration(), DSP::ParamRegistrationError);
    EXPECT_EQ(e.GetNumParams(), 0u);
  }
  {
    OpenElement e(&host);
    e.registerFloatParam(0, "A", value_range<float>(0, 1), 0, &e.f[0]);
    EXPECT_THROW(e.registerFloatParam(0, "Other", value_range<float>(0, 1), 0, &e.f[1]),
                 DSP::ParamRegistrationError);
    // Index 1 is free; the clash is the name A, which must be unique even across parameter types.
    EXPECT_THROW(e.registerBoolParam(1, "A", false, &e.b[1]), DSP::ParamRegistrationError);
    // The refused registrations leave the first parameter intact, so sealing works and counts one.
    e.finishParamRegistration();
    EXPECT_THROW(e.registerFloatParam(1, "Late", value_range<float>(0, 1), 0, &e.f[1]),
                 DSP::ParamRegistrationError);
    EXPECT_EQ(e.GetNumParams(), 1u);
  }
}

TEST(Registration, SealingAppliesEveryDefaultThroughItsCallbackInsideOneBracket) {
  TestHost host;
  OpenElement e(&host);
  std::vector<std::string> seen;
  // Only this callback writes to the element's log, so a single cb between begin and end shows
  // that the default was applied inside the bracket.
  e.registerFloatParam(0, "Freq", value_range<float>(20, 20000), 1000, &e.f[0], [&](float v) {
    seen.push_back("Freq " + std::to_string(static_cast<int>(v)));
    e.log.push_back("cb");
  });
  e.registerBoolParam(1, "On", true, &e.b[0], [&](bool v) { seen.push_back(v ? "On 1" : "On 0"); });
  e.registerEnumParam(2, "Shape", value_range<unsigned>(0, 2), 2, nullptr, &e.u[0],
                      [&](unsigned v) { seen.push_back("Shape " + std::to_string(v)); });
  e.f[0] = 5;  // the variable is written again at sealing
  EXPECT_EQ(e.GetNumParams(), 0u);
  e.finishParamRegistration();
  EXPECT_EQ(seen, (std::vector<std::string>{"Freq 1000", "On 1", "Shape 2"}));
  EXPECT_EQ(e.log, (std::vector<std::string>{"begin", "cb", "end"}));
  EXPECT_EQ(e.f[0], 1000.0f);
  EXPECT_EQ(e.GetNumParams(), 3u);
  e.finishParamRegistration();  // a second call changes nothing
  EXPECT_EQ(seen.size(), 3u);
}

TEST(Registration, LookupsByNameAndIndex) {
  TestHost host;
  OpenElement e(&host);
  e.registerFloatParam(0, "Gain", value_range<float>(-24, 24), 0, &e.f[0]);
  e.registerEnumParam(1, "Mode", value_range<unsigned>(0, 1), 0, nullptr, &e.u[0]);
  e.GetParamInfo("Gain").SetSerializeMode(DSP::ParamAttributes::kDontSave);
  e.finishParamRegistration();
  EXPECT_EQ(e.GetParamIndexForID("Mode"), 1u);
  EXPECT_EQ(e.GetParamName(1), String("Mode"));
  EXPECT_TRUE(e.GetParamName(5).IsEmpty());
  EXPECT_EQ(e.GetParamInfo("Gain").GetSerializeMode(), DSP::ParamAttributes::kDontSave);
  // An unknown name does not throw; it yields attributes that can still be read.
  DSP::ParamAttributes& unknown = e.GetParamInfo("Unknown");
  EXPECT_EQ(unknown.GetSerializeMode(), 0);
  EXPECT_EQ(unknown.GetUnitKind(), 25);
  EXPECT_NE(e.GetFloatDispatcherParam("Gain"), nullptr);
  EXPECT_EQ(e.GetBoolDispatcherParam("Gain"), nullptr);
  EXPECT_NE(e.GetEnumDispatcherParam("Mode"), nullptr);
}

TEST(Registration, HandlesSetAttributes) {
  TestHost host;
  OpenElement e(&host);
  // The setters chain on the returned handle. Reading the results back through the element shows
  // that they changed the stored parameter, not a copy.
  e.registerFloatParam(0, "Threshold", value_range<float>(-60, 0), 0, &e.f[0])
      .SetUnits("dB")
      .SetFlag()
      .SetUnitKind(3)
      .SerializeToConfig();
  e.finishParamRegistration();
  const DSP::ParamAttributes& a = e.GetParamInfo("Threshold");
  EXPECT_EQ(a.GetUnits(), String("dB"));
  EXPECT_TRUE(a.GetFlag());
  EXPECT_EQ(a.GetUnitKind(), 3);
  EXPECT_EQ(a.GetSerializeMode(), DSP::ParamAttributes::kSaveToConfig);
}

TEST(ControllerSet, RecursiveCreationRaisesALogicError) {
  TestHost host;
  struct Recursive : OpenElement {
    using OpenElement::OpenElement;
    Controller::ControllerSet* CreateControllerSet() override {
      // Asks for the set while the outer call is still creating it. The inner call throws instead
      // of recursing without end, and the error passes out through the outer call.
      GetControllerSet();
      return nullptr;
    }
  } e(&host);
  e.finishParamRegistration();
  EXPECT_THROW(e.GetControllerSet(), std::logic_error);
}

TEST(ControllerSet, ControllersAreCachedTypedAndChained) {
  TestHost host;
  OpenElement e(&host);
  static const char* const labels[] = {"Low", "Mid", "High"};
  e.registerFloatParam(0, "Gain", value_range<float>(-24, 24), 0, &e.f[0]).SetUnits("dB");
  // Labels count from the lower end of the range, not from zero: value 4 takes label 4 - 2 = 2,
  // High. Values 1 and 5 fall outside and give a null name.
  e.registerEnumParam(1, "Band", value_range<unsigned>(2, 4), 2, labels, &e.u[0]);
  e.finishParamRegistration();
  Controller::ControllerSet* set = e.GetControllerSet();
  EXPECT_EQ(set, e.GetControllerSet());
  // The wrong type is asked for before and after the float controller exists; both requests give
  // null and do not disturb the float one.
  EXPECT_EQ(e.GetBoolController("Gain"), nullptr);
  Controller::FloatParam* gain = e.GetFloatController("Gain");
  ASSERT_NE(gain, nullptr);
  EXPECT_EQ(gain, e.GetFloatController("Gain"));
  EXPECT_EQ(e.GetBoolController("Gain"), nullptr);
  EXPECT_EQ(e.GetFloatController("Missing"), nullptr);
  EXPECT_EQ(gain->getUnits(), String("dB"));

  std::vector<float> heard;
  gain->valueChanged.connect([&](const float& v) { heard.push_back(v); });
  gain->set(30.0f);
  EXPECT_EQ(e.GetFloatParam(DSP::kUIThread, 0), 24.0f);
  EXPECT_EQ(e.f[0], 24.0f);  // idle host: applied at once
  // A change on the processing side is not heard at once; the listener gets -3 only through the
  // poll.
  e.SetFloatParam(DSP::kDSPThread, 0, -3.0f);
  EXPECT_EQ(heard.size(), 1u);
  e.PollParamChanges();
  EXPECT_EQ(heard, (std::vector<float>{24.0f, -3.0f}));

  // Brackets its change with a begin and an end for the host. The plain set above recorded
  // neither.
  gain->setInOneGesture(1.0f);
  EXPECT_EQ(host.gestures, (std::vector<std::string>{"begin Gain", "end Gain"}));

  Controller::EnumParam* band = e.GetEnumController("Band");
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->getItemName(4), String("High"));
  EXPECT_TRUE(band->getItemName(5).IsNull());
  EXPECT_TRUE(band->getItemName(1).IsNull());
}

TEST(ParamObjects, HandlesAreValuesComparedByIdentity) {
  TestHost host;
  OpenElement a(&host, "A"), b(&host, "B");
  // Both elements use the same name, range and default, so only identity can tell their handles
  // apart.
  a.registerFloatParam(0, "Gain", value_range<float>(0, 1), 0.5f, &a.f[0]);
  b.registerFloatParam(0, "Gain", value_range<float>(0, 1), 0.5f, &b.f[0]);
  a.registerEnumParam(1, "NoLabels", value_range<unsigned>(0, 3), 0, nullptr, &a.u[0]);
  static const char* const labels[] = {"x", "y"};
  // A minimum of 3 above a maximum of 1 leaves no values, so the label list is empty although
  // labels are passed.
  a.registerEnumParam(2, "Empty", value_range<unsigned>(3, 1), 0, labels, &a.u[1]);
  a.finishParamRegistration();
  b.finishParamRegistration();
  const auto h1 = boost::get<DSP::ElementParam<float>>(a.GetElementParam("Gain"));
  const auto h2 = boost::get<DSP::ElementParam<float>>(a.GetElementParamConst("Gain"));
  const auto other = boost::get<DSP::ElementParam<float>>(b.GetElementParam("Gain"));
  EXPECT_TRUE(h1 == h2);
  EXPECT_FALSE(h1 == other);
  // A handle bound to no parameter reports the range 1 to 0, which no value fits, and equals
  // another such handle.
  DSP::ElementParam<float> empty;
  EXPECT_EQ(empty.GetRange().min, 1.0f);
  EXPECT_EQ(empty.GetRange().max, 0.0f);
  EXPECT_EQ(empty.GetAttributes().GetSerializeMode(), 0);
  EXPECT_TRUE(empty == DSP::ElementParam<float>());
  // which() gives the position of the type held by the variant; a missing name yields the first
  // one.
  EXPECT_EQ(a.GetElementParam("Missing").which(), 0);
  const auto noLabels = boost::get<DSP::ElementParamEnum>(a.GetElementParam("NoLabels"));
  EXPECT_TRUE(noLabels.GetLabel(0).IsNull());
  EXPECT_TRUE(a.GetEnumDispatcherParam("Empty")->GetLabels().empty());
}
