#include <gtest/gtest.h>

#include "ModulesTestSupport.h"
#include "dsp/modules/TavroChainElement.h"

using namespace DSP;
using Block = ModulesTest::Buffers;
using ModulesTest::TestHost;

namespace {

// A product chain element with seven own parameters; parameter 0 is its
// latency in samples (up to 1024).
class SevenParamModule : public TavroChainElement {
 public:
  SevenParamModule(ElementHost* host, const String& name)
      : TavroChainElement(host, name, kChannelConfigStereo, 7, 0, 0, 1, 44100.0f) {
    registerFloatParam(0, "Latency", value_range<float>(0.0f, 2048.0f), 0.0f, &latency_);
    for (unsigned i = 1; i < 7; ++i)
      registerFloatParam(i, String("P%1").Arg(String::Number(i)), value_range<float>(0.0f, 1.0f), 0.0f, &other_[i]);
    finishParamRegistration();
    ReservePreMeterDelay();
  }

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override {
    return static_cast<unsigned>(GetFloatParam(thread, 0));
  }
  unsigned ComputeMaxLatency() override { return 1024; }
  void ProcessDSP(unsigned frames, float** channels) override {
    ProcessPreElementMeter(frames, channels);
    ProcessPostElementMeter(frames, channels);
  }

 private:
  float latency_ = 0.0f;
  float other_[7] = {};
};

}  // namespace

TEST(ProductChainElement, LayoutAndMeterNames) {
  TestHost host;
  SevenParamModule m(&host, String("Vintage Tape"));
  const char* names[] = {"Solo", "Solo Mute", "Auto Gain Enable", "Bypass", "Global Bypass", "Preset Changing Bypass"};
  for (unsigned i = 0; i < 6; ++i) {
    EXPECT_EQ(m.GetParamName(7 + i), String(names[i]));
    EXPECT_EQ(m.GetChainParamIndex(i), 7 + i);
  }
  EXPECT_EQ(m.GetPreElementMeter()->GetName(), String("Vintage Tape Pre Element Level Meter"));
  EXPECT_EQ(m.GetPostElementMeter()->GetName(), String("Vintage Tape Post Element Level Meter"));
  EXPECT_EQ(m.GetAttachedElement(0), static_cast<Element*>(m.GetAutoGainElement()));
  EXPECT_TRUE(m.IsActive(kUIThread));
  m.SetParamValue(kUIThread, String("Solo Mute"), ParamValue(true));
  EXPECT_FALSE(m.IsActive(kUIThread));
}

// Meters stop exactly while bypassed without auto gain.
TEST(ProductChainElement, MeterBypassFollowsBypassAndAutoGain) {
  TestHost host;
  SevenParamModule m(&host, String("M"));
  struct Step {
    const char* param;
    bool value;
    bool metersBypassed;
  } steps[] = {{"Bypass", true, true}, {"Auto Gain Enable", true, false}, {"Auto Gain Enable", false, true},
               {"Bypass", false, false}};
  for (const Step& s : steps) {
    m.SetParamValue(kUIThread, String(s.param), ParamValue(s.value));
    Block io(2, 16);
    host.ProcessBlock(m, 16, io.get());
    EXPECT_EQ(m.GetPreElementMeter()->IsBypassed(), s.metersBypassed) << s.param << s.value;
    EXPECT_EQ(m.GetPostElementMeter()->IsBypassed(), s.metersBypassed) << s.param << s.value;
  }
}

TEST(ProductChainElement, PreMeterDelayFollowsTheLatency) {
  TestHost host;
  SevenParamModule m(&host, String("M"));
  for (float latency : {512.0f, 0.0f, 2000.0f}) {
    m.SetParamValue(kUIThread, String("Latency"), ParamValue(latency));
    Block io(2, 16);
    host.ProcessBlock(m, 16, io.get());
    EXPECT_EQ(m.GetPreElementMeter()->GetDelaySamples(), std::min(1024u, unsigned(latency)));
  }
  // Outside the processing thread the meter is left alone.
  m.SetParamValue(kUIThread, String("Latency"), ParamValue(100.0f));
  Block io(2, 16);
  m.ProcessPreElementMeter(16, io.get());
  EXPECT_EQ(m.GetPreElementMeter()->GetDelaySamples(), 1024u);
}

TEST(ProductChainElement, ModuleIdentifiers) {
  const char* table[][2] = {{"EQ2", "Post Equalizer"}, {"Meters", ""},     {"eq", ""},
                            {"", ""},                  {"Plugin", "Element Plugin"}, {"DynamicEQ", "Dynamic EQ"},
                            {"VintageTape", "Vintage Tape"}};
  for (const auto& row : table) EXPECT_EQ(ElementNameForModuleID(String(row[0])), String(row[1])) << row[0];
}
