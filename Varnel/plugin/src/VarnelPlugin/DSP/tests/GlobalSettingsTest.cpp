#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "tests/support/TestElementHost.h"

using DSP::Varnel::Varnel;

namespace {

struct Fixture {
  TestSupport::TestElementHost host{String("Global test"), 1024};
  Varnel global{&host, DSP::kChannelConfigStereo, 48000.0f};
};

float AsFloat(const DSP::ParamValue& v) {
  if (const float* f = boost::get<float>(&v)) return *f;
  if (const bool* b = boost::get<bool>(&v)) return *b ? 1.0f : 0.0f;
  return float(boost::get<unsigned>(v));
}

}  // namespace

// Names, defaults and storage are what presets, host state and the shared
// preferences store hold: a changed one loses the user's settings.
TEST(GlobalSettings, EveryParameterHasItsNameDefaultAndStorage) {
  Fixture f;
  const int P = DSP::ParamAttributes::kSaveToConfig;
  const int S = DSP::ParamAttributes::kSaveWithState;
  struct Row {
    const char* name;
    float value;
    int storage;
  };
  const Row rows[] = {
      {"Global Opacity", 100, P},
      {"Global FPS", 30, P},
      {"Global Gamma", 0, P},
      {"Global Dirty Flag", 0, S},
      {"Global Enable ToolTips", 1, P},
      {"Global Enable Animation", 1, P},
      {"Global Enable Animated Focus", 1, P},
      {"Global Enable Low Latency Buffers", 1, P},
      {"Global Keyboard Support Mode", 1, P},
      {"Global Main Window Width", 980, S},
      {"Global Main Window Height", 620, S},
      {"Level Type", 0, S},
      {"Level Detect True Peaks", 1, S},
      {"Level Pause", 0, S},
      {"Level Manual Reset Only", 0, S},
      {"Level Forced Buffer Size", 5, P},
      {"Surround Meter View Mode", 1, S},
      {"Enable Vectorscope", 1, S},
      {"Vectorscope Mode", 1, S},
      {"Vectorscope History", 1, S},
      {"Vectorscope Auto-Normalize", 1, S},
      {"Vectorscope Detection Method", 0, S},
      {"PhaseMeter Correlation Meter History", 1, S},
      {"LRC Input Surround Format", 0, S},
      {"5.0 Input Surround Format", 0, S},
      {"5.1 Input Surround Format", 0, S},
      {"LRC Display Surround Format", 0, S},
      {"5.0 Display Surround Format", 0, S},
      {"5.1 Display Surround Format", 0, S},
      {"Spectrogram Mouse Mode", 0, P},
  };
  ASSERT_EQ(f.global.GetNumParams(), sizeof rows / sizeof rows[0]);
  for (unsigned i = 0; i < f.global.GetNumParams(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(f.global.GetParamName(i), String(rows[i].name));
    EXPECT_EQ(AsFloat(f.global.GetParamValue(DSP::kUIThread, String(rows[i].name))), rows[i].value);
    EXPECT_EQ(f.global.GetParamInfo(String(rows[i].name)).GetSerializeMode(), rows[i].storage);
  }
}

TEST(GlobalSettings, RangesHoldValuesInsideAndClampOutside) {
  Fixture f;
  struct Row {
    unsigned index;
    float set, stored;
  };
  const Row rows[] = {
      {Varnel::kWindowWidth, 5000, 3000}, {Varnel::kWindowWidth, 100, 698},   {Varnel::kWindowWidth, 1234.5f, 1234.5f},
      {Varnel::kWindowHeight, 9000, 2100}, {Varnel::kWindowHeight, 0, 530},   {Varnel::kOpacity, 10, 20},
      {Varnel::kFPS, 61, 60},              {Varnel::kGamma, -150, -100},      {Varnel::kGamma, 12.25f, 12.25f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << f.global.GetParamName(r.index).CStr() << " <- " << r.set);
    f.global.SetFloatParam(DSP::kUIThread, r.index, r.set);
    EXPECT_EQ(f.global.GetFloatParam(DSP::kUIThread, r.index), r.stored);
  }
}

TEST(GlobalSettings, ForcedBufferItemsStandFor32To1024Frames) {
  const unsigned frames[] = {32, 64, 128, 256, 512, 1024};
  for (unsigned item = 0; item < 6; ++item) EXPECT_EQ(Varnel::ForcedBufferFrames(item), frames[item]);
}

TEST(GlobalSettings, PlaneColoursAreEightLittleEndianRecordsOfTheExtraState) {
  Fixture f;
  unsigned signals = 0;
  auto connection = f.global.PlaneColoursRestored().connect([&] { ++signals; });
  EXPECT_EQ(f.global.GetExtraBytesSize(), 64u);

  f.global.SetPlaneColour(3, 0xFF112233u, true);
  std::vector<uint8_t> bytes(64, 0xEE);
  f.global.GetExtraBytes(bytes.data());
  std::vector<uint8_t> expected(64, 0);
  const uint8_t record[8] = {0x33, 0x22, 0x11, 0xFF, 0x01, 0, 0, 0};
  std::memcpy(expected.data() + 24, record, 8);
  EXPECT_EQ(bytes, expected);

  // Only the flag byte's lowest bit counts; a restore signals once.
  Fixture other;
  auto otherConnection = other.global.PlaneColoursRestored().connect([&] { ++signals; });
  bytes[8 * 5] = 0x78;
  bytes[8 * 5 + 4] = 0xFE;
  other.global.SetExtraBytes(bytes.data(), 64);
  EXPECT_EQ(signals, 1u);
  EXPECT_EQ(other.global.GetPlaneColour(3).colour, 0xFF112233u);
  EXPECT_TRUE(other.global.GetPlaneColour(3).custom);
  EXPECT_EQ(other.global.GetPlaneColour(5).colour, 0x78u);
  EXPECT_FALSE(other.global.GetPlaneColour(5).custom);
  EXPECT_FALSE(other.global.GetPlaneColour(0).custom);
}

TEST(GlobalSettings, ExtraStateOfAnotherSizeOrPlaneIsIgnored) {
  Fixture f;
  unsigned signals = 0;
  auto connection = f.global.PlaneColoursRestored().connect([&] { ++signals; });
  f.global.SetPlaneColour(2, 0x80FFFFFFu, true);
  std::vector<uint8_t> bytes(64, 0x01);
  f.global.SetExtraBytes(bytes.data(), 63);
  f.global.SetExtraBytes(bytes.data(), 65);
  EXPECT_EQ(signals, 0u);
  EXPECT_EQ(f.global.GetPlaneColour(2).colour, 0x80FFFFFFu);

  std::vector<uint8_t> out(63, 0xAB);
  f.global.WriteExtraState(out.data(), 63);
  EXPECT_EQ(out, std::vector<uint8_t>(63, 0xAB));

  f.global.SetPlaneColour(8, 0xFFFFFFFFu, true);
  EXPECT_EQ(f.global.GetPlaneColour(8).colour, 0u);
  EXPECT_FALSE(f.global.GetPlaneColour(8).custom);
  for (unsigned p = 0; p < 8; ++p)
    if (p != 2) { EXPECT_EQ(f.global.GetPlaneColour(p).colour, 0u) << p; }

  std::vector<uint8_t> defaults(64, 0xAB);
  f.global.GetDefaultExtraBytes(defaults.data());
  EXPECT_EQ(defaults, std::vector<uint8_t>(64, 0));
}
