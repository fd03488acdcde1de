/*
 * Checks HudState through its public calls against a stand-alone TestElementHost: default
 * parameter values, clamping, plane source names as stored bytes, and camera presets. Each test
 * builds its own Fixture, so nothing set in one test reaches another. Default values are looked up
 * by display name through Value, while the clamping test goes by parameter index. The byte test
 * writes names with the setter and reads raw bytes, then feeds raw bytes to a second state and
 * reads names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "tests/support/TestElementHost.h"

using DSP::HudState::HudState;

namespace {

// The state is built with the host's address, so host has to stay declared first: members are
// constructed in order and destroyed in reverse.
struct Fixture {
  TestSupport::TestElementHost host{String("State test"), 1024};
  HudState state{&host, DSP::kChannelConfigStereo, 44100.0f};
};

// Folds the held type into one float so that a single table can cover them all: a bool becomes 1
// or 0, an unsigned is converted. Any other held type makes the last boost::get throw, which fails
// the test.
float Value(const HudState& s, const char* name) {
  const DSP::ParamValue v = s.GetParamValue(DSP::kUIThread, String(name));
  if (const float* f = boost::get<float>(&v)) return *f;
  if (const bool* b = boost::get<bool>(&v)) return *b ? 1.0f : 0.0f;
  return float(boost::get<unsigned>(v));
}

}  // namespace

TEST(UIState, AFreshElementHoldsTheDefaultLayoutAndViews) {
  Fixture f;
  EXPECT_EQ(f.state.GetNumParams(), 64u);
  struct Row {
    const char* name;
    float value;
  };
  const Row rows[] = {
      {"Panel 0 Visible", 1}, {"Panel 4 Visible", 1}, {"Is Panel Maximized", 0}, {"Is Varnel Maximized", 0},
      {"Maximized Panel", 0}, {"Orientation", 0}, {"Partition 0 Ratio", 0.5f}, {"Partition 1 Ratio", 0.25f},
      {"Partition 2 Ratio", 0.5f}, {"Partition 3 Ratio", 0.73f}, {"Plane 0 Source Type", 2},
      {"Plane 1 Source Type", 0}, {"Plane 7 Source Type", 0}, {"Plane 7 Is Visible", 0}, {"Plane 7 Is Focus", 0},
      {"Spectrogram Is 2D", 0}, {"Spectrogram Freq Scale Type", 2}, {"Spectrogram Mag Scale Type", 1},
      {"Spectrogram Rotation Base 0", -0.7853982f}, {"Spectrogram Rotation Base 1", 1},
      {"Spectrogram Rotation Accum 3", 0}, {"Spectrogram Scroll Speed", 5}, {"Spectrogram Color Scheme", 0},
      {"Spectrogram 3D Render Quality", 1}, {"Spectrum Frequency Range Minimum", 20},
      {"Spectrum Frequency Range Maximum", 20000}, {"Spectrum Magnitude Range Minimum", -130},
      {"Spectrum Magnitude Range Maximum", 0}, {"LoudnessHistory Magnitude Range Minimum", -50},
      {"LoudnessHistory Magnitude Range Maximum", 0}, {"LoudnessHistory Trace 0 Enabled", 0},
      {"LoudnessHistory Trace 1 Enabled", 1}, {"LoudnessHistory Trace 2 Enabled", 1},
  };
  for (const Row& r : rows) EXPECT_FLOAT_EQ(Value(f.state, r.name), r.value) << r.name;
  // Numbered as the element model numbers them, none kept in preferences.
  EXPECT_EQ(f.state.GetParamName(HudState::kPlaneIsFocus + 7), String("Plane 7 Is Focus"));
  EXPECT_EQ(f.state.GetParamName(HudState::kRenderQuality), String("Spectrogram 3D Render Quality"));
  // Goes from index to name and from name to info, so this also needs every name to find its own
  // parameter.
  for (unsigned i = 0; i < f.state.GetNumParams(); ++i)
    EXPECT_EQ(f.state.GetParamInfo(f.state.GetParamName(i)).GetSerializeMode(), DSP::ParamAttributes::kSaveWithState)
        << f.state.GetParamName(i).CStr();
}

TEST(UIState, RangesClampWhatIsSet) {
  Fixture f;
  f.state.SetFloatParam(DSP::kUIThread, HudState::kPartitionRatio, 1.5f);
  EXPECT_EQ(f.state.GetFloatParam(DSP::kUIThread, HudState::kPartitionRatio), 1.0f);
  // The lower limit is -180, below the default of -130, so -200 stops at the limit and not at the
  // default.
  f.state.SetFloatParam(DSP::kUIThread, HudState::kSpectrumMagnitudeMin, -200.0f);
  EXPECT_EQ(f.state.GetFloatParam(DSP::kUIThread, HudState::kSpectrumMagnitudeMin), -180.0f);
  f.state.SetFloatParam(DSP::kUIThread, HudState::kRotationBase + 2, 42.5f);
  EXPECT_EQ(f.state.GetFloatParam(DSP::kUIThread, HudState::kRotationBase + 2), 42.5f);
}

TEST(UIState, SourceNamesFillSlotsOf127BytesAndAZero) {
  Fixture f;
  // 200 is well past the limit; 128 is the nearest length that no longer fits beside its
  // terminator.
  const std::string long200(200, 'a'), exact128(128, 'b');
  f.state.SetPlaneSourceName(0, String("Internal"));
  f.state.SetPlaneSourceName(1, String(long200.c_str()));
  f.state.SetPlaneSourceName(7, String(exact128.c_str()));
  // Slots run from 0 to 7, so index 8 must be dropped without touching a neighbour; the full
  // comparison below would show it.
  f.state.SetPlaneSourceName(8, String("nowhere"));
  EXPECT_EQ(f.state.GetExtraBytesSize(), 1024u);
  // The 0xEE filling shows that GetExtraBytes writes all 1024 bytes, the zeros behind each name
  // included.
  std::vector<uint8_t> bytes(1024, 0xEE);
  f.state.GetExtraBytes(bytes.data());
  std::vector<uint8_t> expected(1024, 0);
  std::memcpy(expected.data(), "Internal", 8);
  std::memset(expected.data() + 128, 'a', 127);
  // Slot 7 starts at 7 * 128 = 896; 127 letters end at byte 1022 and leave byte 1023 as the zero.
  std::memset(expected.data() + 7 * 128, 'b', 127);
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(f.state.GetPlaneSourceName(8), String());

  // A slot without a zero gives its first 127 bytes.
  std::vector<uint8_t> full(1024, 0);
  // Fills bytes 384 to 511 completely. Slot 4 begins right behind with text, so a read that ran on
  // would pick up "Mix Bus" too.
  std::memset(full.data() + 3 * 128, 'c', 128);
  std::memcpy(full.data() + 4 * 128, "Mix Bus", 7);
  Fixture other;
  other.state.SetExtraBytes(full.data(), 1024);
  EXPECT_EQ(other.state.GetPlaneSourceName(3), String(std::string(127, 'c').c_str()));
  EXPECT_EQ(other.state.GetPlaneSourceName(4), String("Mix Bus"));
  EXPECT_EQ(other.state.GetPlaneSourceName(0), String());

  // Other sizes change nothing.
  other.state.SetExtraBytes(bytes.data(), 1023);
  // The rejected buffer has zeros in slot 4, so the name would have become empty had the 1023
  // bytes been taken.
  EXPECT_EQ(other.state.GetPlaneSourceName(4), String("Mix Bus"));
  std::vector<uint8_t> small(1023, 0xAB);
  other.state.WriteExtraState(small.data(), 1023);
  EXPECT_EQ(small, std::vector<uint8_t>(1023, 0xAB));
}

TEST(UIState, FiveCameraPresetsAndInvalidOutside) {
  Fixture f;
  // An assertion that stops the test, because the loop and the indexes below rest on this count.
  ASSERT_EQ(f.state.GetCameraPresetCount(), 5u);
  const char* names[] = {"Front High", "Front Low", "Diagonal", "Side High", "Side Low"};
  for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(f.state.GetCameraPresetName(i), String(names[i]));
  EXPECT_EQ(f.state.GetCameraPresetName(5), String("Invalid"));

  const DSP::HudState::CameraPreset diagonal = f.state.GetCameraPreset(2);
  EXPECT_EQ(diagonal.name, String("Diagonal"));
  EXPECT_FLOAT_EQ(diagonal.zoom, 2.4f);
  EXPECT_FLOAT_EQ(diagonal.xTranslation, -0.465f);
  EXPECT_FLOAT_EQ(diagonal.yTranslation, 0.234f);
  const float base[4] = {1.364465f, -0.769502f, -0.384637f, -0.509824f};
  for (unsigned a = 0; a < 4; ++a) {
    EXPECT_FLOAT_EQ(diagonal.rotationBase[a], base[a]);
    EXPECT_EQ(diagonal.rotationAccum[a], 0.0f);
  }

  // Index 5 equals the count, the first one outside. It gives a zeroed preset named "Invalid", not
  // the last real one.
  const DSP::HudState::CameraPreset invalid = f.state.GetCameraPreset(5);
  EXPECT_EQ(invalid.name, String("Invalid"));
  EXPECT_EQ(invalid.zoom, 0.0f);
  EXPECT_EQ(invalid.xTranslation, 0.0f);
  for (unsigned a = 0; a < 4; ++a) EXPECT_EQ(invalid.rotationBase[a], 0.0f);
}
