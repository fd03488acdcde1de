#include <gtest/gtest.h>

#include "ElementTestSupport.h"

using namespace ElementTest;

namespace {

// A child whose parameters other elements bind to.
class Child : public DSP::ElementDispatcher {
 public:
  explicit Child(DSP::ElementHost* host)
      : DSP::ElementDispatcher(host, String("Child"), DSP::kChannelConfigStereo, 0, 0, 44100.0f, 1) {
    static const char* const labels[] = {"A", "B", "C", "D"};
    registerFloatParam(0, "Level", value_range<float>(0, 20000), 0, &level, [this](float v) {
      levelCalls.push_back(v);
      sourceInCallback = GetCurrentValueSource(DSP::kDSPThread);
    });
    registerBoolParam(1, "On", false, &on);
    registerEnumParam(2, "Kind", value_range<unsigned>(0, 3), 1, labels, &kind)
        .DontSerialize();
    registerFloatParam(3, "Narrow", value_range<float>(0, 1), 0.25f, &narrow);
    finishParamRegistration();
  }
  float level = 0, narrow = 0;
  bool on = false;
  unsigned kind = 0;
  std::vector<float> levelCalls;
  checked_value<DSP::ParamValueSource> sourceInCallback;
};

class Parent : public DSP::ElementDispatcher {
 public:
  Parent(DSP::ElementHost* host, Child* child, bool seal = true)
      : DSP::ElementDispatcher(host, String("Parent"), DSP::kChannelConfigStereo, 0, 0, 44100.0f, 1) {
    registerFloatParam(0, "Amount", value_range<float>(0, 1), 0.25f, &amount).Bind(child, 0);
    registerBoolParam(1, "Off", false, &off).BindInverted(child, 1);
    registerFloatParam(2, "Sweep", value_range<float>(0, 1), 0, &sweep)
        .Bind(child, 0, value_range<float>(20, 20000))
        .Bind(child, 3, [](float v) { return v * 0.5f; });
    if (seal) finishParamRegistration();
  }
  float amount = 0, sweep = 0;
  bool off = false;
};

}  // namespace

TEST(Bindings, SealingPushesInitialValuesIntoTargets) {
  TestHost host;
  Child child(&host);
  Parent parent(&host, &child);
  // Forwarders run in binding order: Amount, then Sweep's linear map, then Sweep's mapping.
  EXPECT_EQ(child.level, 20.0f);
  EXPECT_TRUE(child.on);  // inverted default
  EXPECT_EQ(child.narrow, 0.0f);
}

TEST(Bindings, UIChangeIsForwardedOnceOnTheUISide) {
  TestHost host;
  Child child(&host);
  Parent parent(&host, &child);
  Buffers b(2, 16);
  host.ProcessBlock(child, 16, b.get());  // host processing: commands queue
  child.levelCalls.clear();
  EXPECT_TRUE(parent.SetFloatParam(DSP::kUIThread, 0, 0.5f));
  EXPECT_EQ(child.GetFloatParam(DSP::kUIThread, 0), 0.5f);
  host.ProcessBlock(parent, 16, b.get());
  host.ProcessBlock(child, 16, b.get());
  EXPECT_EQ(parent.amount, 0.5f);
  EXPECT_EQ(child.level, 0.5f);
  EXPECT_EQ(child.levelCalls, std::vector<float>{0.5f});
  parent.UpdateUI();
  child.UpdateUI();
}

TEST(Bindings, ProcessingSideSetIsForwardedWithItsSource) {
  TestHost host;
  Child child(&host);
  Parent parent(&host, &child);
  parent.GetDispatchTable().SetValue(DSP::kDSPThread, 2, DSP::ParamValue(0.5f), DSP::ParamValueSource(0, 0));
  EXPECT_EQ(child.level, 10010.0f);
  EXPECT_EQ(child.narrow, 0.25f);
  EXPECT_EQ(child.sourceInCallback.get(), DSP::ParamValueSource(0, 0));
  EXPECT_FALSE(child.GetCurrentValueSource(DSP::kDSPThread).valid());
  // A generic UI command applying its value on the processing side forwards nothing.
  const float before = child.level;
  parent.GetDispatchTable().SetValue(DSP::kDSPThread, 2, DSP::ParamValue(0.75f), DSP::ParamValueSource(0, 1));
  EXPECT_EQ(child.level, before);
}

TEST(Bindings, LinearMapWithEqualEndsGivesTheTargetMinimum) {
  TestHost host;
  Child child(&host);
  struct Flat : DSP::ElementDispatcher {
    Flat(DSP::ElementHost* h, Child* c)
        : DSP::ElementDispatcher(h, String("Flat"), DSP::kChannelConfigStereo, 0, 0, 44100.0f, 1) {
      registerFloatParam(0, "X", value_range<float>(3, 3), 3, &x).Bind(c, 0, 20.0f, 20000.0f);
      finishParamRegistration();
      registerFloatParam(1, "Late", value_range<float>(0, 1), 0, &y).Bind(c, 3);
    }
    float x = 0, y = 0;
  };
  EXPECT_THROW(Flat(&host, &child), DSP::ParamRegistrationError);
  // Without the late registration the binding of X gives the minimum.
  struct Flat2 : DSP::ElementDispatcher {
    Flat2(DSP::ElementHost* h, Child* c)
        : DSP::ElementDispatcher(h, String("Flat2"), DSP::kChannelConfigStereo, 0, 0, 44100.0f, 1) {
      registerFloatParam(0, "X", value_range<float>(3, 3), 3, &x).Bind(c, 0, 20.0f, 20000.0f);
      finishParamRegistration();
    }
    float x = 0;
  } flat(&host, &child);
  EXPECT_EQ(child.level, 20.0f);
}

TEST(Bindings, CycleEndsInsteadOfRecursingForever) {
  TestHost host;
  struct Loop : DSP::ElementDispatcher {
    explicit Loop(DSP::ElementHost* h)
        : DSP::ElementDispatcher(h, String("Loop"), DSP::kChannelConfigMono, 0, 0, 44100.0f, 1) {
      registerFloatParam(0, "A", value_range<float>(0, 10), 1, &a).Bind(this, 1);
      registerFloatParam(1, "B", value_range<float>(0, 10), 1, &b).Bind(this, 0, [](float v) { return v + 1; });
      finishParamRegistration();
    }
    float a = 0, b = 0;
  } loop(&host);
  loop.GetDispatchTable().SetValue(DSP::kDSPThread, 0, DSP::ParamValue(4.0f), DSP::ParamValueSource(0, 0));
  EXPECT_EQ(loop.b, 4.0f);
  EXPECT_EQ(loop.a, 4.0f);
  loop.SetFloatParam(DSP::kUIThread, 1, 7.0f);
  EXPECT_EQ(loop.GetFloatParam(DSP::kUIThread, 0), 8.0f);
  EXPECT_EQ(loop.GetFloatParam(DSP::kUIThread, 1), 7.0f);
}

TEST(ForwardedParams, PlainFormCopiesTypeRangeLabelsAndAttributes) {
  TestHost host;
  Child child(&host);
  struct Wrapper : DSP::ElementDispatcher {
    Wrapper(DSP::ElementHost* h, Child* c)
        : DSP::ElementDispatcher(h, String("Wrapper"), DSP::kChannelConfigStereo, 0, 0, 44100.0f, 1) {
      registerForwardedParam(0, "Kind", c, "Kind");
      registerForwardedParam(1, "Level", c, "Level", value_range<float>(0, 10), checked_value<float>(3.0f));
      registerForwardedParam(2, "Missing", c, "Nothing");
      registerForwardedParam(3, "Narrow", c, "Narrow", value_range<float>(1, 0), checked_value<float>());
    }
  } w(&host, &child);
  EXPECT_EQ(child.level, 3.0f);  // pushed at registration
  EXPECT_EQ(child.GetFloatParam(DSP::kUIThread, 0), 3.0f);
  EXPECT_THROW(w.finishParamRegistration(), DSP::ParamRegistrationError);  // index 2 left out
}

TEST(ForwardedParams, ForwardedValuesReachTheTarget) {
  TestHost host;
  Child child(&host);
  child.SetFloatParam(DSP::kUIThread, 3, 0.9f);
  struct Wrapper : DSP::ElementDispatcher {
    Wrapper(DSP::ElementHost* h, Child* c)
        : DSP::ElementDispatcher(h, String("Wrapper"), DSP::kChannelConfigStereo, 0, 0, 44100.0f, 1) {
      registerForwardedParam(0, "Kind", c, "Kind");
      registerForwardedParam(1, "Level", c, "Level", value_range<float>(0, 30000), checked_value<float>());
      registerForwardedParam(2, "Narrow", c, "Narrow", value_range<float>(1, 0), checked_value<float>());
      registerForwardedParam(3, "On", c, "On", checked_value<bool>(true));
      finishParamRegistration();
    }
  } w(&host, &child);
  EXPECT_EQ(child.narrow, 0.25f);  // back at its default
  EXPECT_TRUE(child.on);
  const DSP::ElementDispatcherParamEnum* kind = w.GetEnumDispatcherParam("Kind");
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->GetRange().max, 3u);
  EXPECT_EQ(kind->GetDefault(), 1u);
  EXPECT_EQ(kind->GetLabel(2), String("C"));
  EXPECT_EQ(w.GetParamInfo("Kind").GetSerializeMode(), DSP::ParamAttributes::kDontSave);
  EXPECT_EQ(w.GetFloatDispatcherParam("Narrow")->GetRange().max, 1.0f);
  w.SetEnumParam(DSP::kUIThread, 0, 2);
  EXPECT_EQ(child.GetEnumParam(DSP::kUIThread, 2), 2u);
  w.SetFloatParam(DSP::kUIThread, 1, 25000.0f);
  EXPECT_EQ(child.GetFloatParam(DSP::kUIThread, 0), 20000.0f);  // target clamps
}

TEST(Bindings, HandlesAreUsableOnlyUntilSealing) {
  TestHost host;
  Child child(&host);
  Parent parent(&host, &child, false);
  float late = 0;
  auto handle = parent.registerFloatParam(3, "Late", value_range<float>(0, 1), 0.5f, &late);
  parent.finishParamRegistration();
  handle.Bind(&child, 3);  // after sealing: no effect
  parent.SetFloatParam(DSP::kUIThread, 3, 1.0f);
  EXPECT_EQ(child.GetFloatParam(DSP::kUIThread, 3), 0.25f);
  EXPECT_THROW(handle.SetUnits("dB"), DSP::ParamRegistrationError);
}
