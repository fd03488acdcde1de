/*
 * Gives the metering UI's parameters their defaults, ranges and labels, and turns the plane source
 * names into a fixed block of bytes and back. The constructor ties each parameter to a slot in one
 * of three member arrays, chosen by its type and indexed by the parameter's own number, then fills
 * the camera preset list. Saving goes through WriteExtraState and loading through SetExtraBytes,
 * which must agree on the slot layout. The getters check their index and answer with an empty or
 * "Invalid" value instead of reading past the end.
 */
#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"

#include <cstring>

namespace DSP {
namespace HudState {

namespace {

// In these label tables an entry's position is the enum's stored value, so reordering one changes
// what a saved state selects. The counts passed to enumParam are written by hand and must match
// the table lengths.
const char* const kPanelItems[] = {"Spectrogram", "Stereo", "Spectrum", "Level", "Loudness History"};
const char* const kOrientationItems[] = {"Horizontal", "Vertical"};
const char* const kSourceItems[] = {"Empty", "Sondrel", "Internal"};
const char* const k2DViewItems[] = {"Overlay", "Tile", "Stack"};
const char* const kFreqScaleItems[] = {"Decibel", "90", "120"};
const char* const kMagScaleItems[] = {"Linear", "Mel", "Bark", "Log", "Ext. Log", "Flat Log"};
const char* const kScrollItems[] = {"Extra Fast", "Fast", "Normal", "Slow", "Extra Slow", "Max Info"};
const char* const kSchemeItems[] = {"Tavro", "Pellam", "Blue to Pink", "Black & White",
                                    "Multicolor 1", "Multicolor 2", "Orvin"};
const char* const kQualityItems[] = {"High", "Medium", "Low"};

const float kPartitionDefaults[HudState::kPartitionCount] = {0.5f, 0.25f, 0.5f, 0.73f};
const float kRotationBaseDefaults[4] = {-0.7853982f, 1.0f, 0.0f, 0.0f};
const bool kTraceDefaults[3] = {false, true, true};

struct PresetRow {
  const char* name;
  float x, y;
  float base[4];
};

const PresetRow kCameraPresets[] = {
    {"Front High", 0.0f, 0.0f, {0.5f, -0.99f, 0.0f, 0.0f}},
    {"Front Low", 0.0f, 0.0f, {1.1f, -0.99f, 0.0f, 0.0f}},
    {"Diagonal", -0.465f, 0.234f, {1.364465f, -0.769502f, -0.384637f, -0.509824f}},
    {"Side High", -0.15f, 0.393f, {1.772942f, -0.484142f, -0.377684f, -0.789278f}},
    {"Side Low", 0.096f, 0.45f, {1.919229f, -0.494558f, -0.504954f, -0.707413f}},
};

// Fills %1 with a number counted from zero, so the first panel becomes "Panel 0 Visible".
String Numbered(const char* pattern, unsigned n) { return String(pattern).Arg(n); }

}  // namespace

HudState::HudState(ElementHost* host, ChannelConfig config, float sampleRate)
    : ElementDispatcher(host, String("HudState"), config, 0, 0, sampleRate, 1) {
  // Each of the three arrays has kParamCount entries, so a parameter's index works in any of them
  // and just the one of its type is used. The registration receives the member's address, which
  // ties it to this object.
  auto floatParam = [this](unsigned index, const String& name, float lo, float hi, float value) {
    registerFloatParam(index, name, value_range<float>(lo, hi), value, &floats_[index]);
  };
  auto boolParam = [this](unsigned index, const String& name, bool value) {
    registerBoolParam(index, name, value, &bools_[index]);
  };
  // The range is inclusive, hence count - 1: five panel items give 0 to 4. A count of 0 would wrap
  // to the largest unsigned value.
  auto enumParam = [this](unsigned index, const String& name, unsigned count, unsigned value,
                          const char* const* items) {
    registerEnumParam(index, name, value_range<unsigned>(0, count - 1), value, items, &enums_[index]);
  };
  for (unsigned p = 0; p < kPanelCount; ++p) boolParam(kPanelVisible + p, Numbered("Panel %1 Visible", p), true);
  boolParam(kIsPanelMaximized, String("Is Panel Maximized"), false);
  boolParam(kIsVarnelMaximized, String("Is Varnel Maximized"), false);
  enumParam(kMaximizedPanel, String("Maximized Panel"), 5, 0, kPanelItems);
  enumParam(kOrientation, String("Orientation"), 2, 0, kOrientationItems);
  for (unsigned p = 0; p < kPartitionCount; ++p)
    floatParam(kPartitionRatio + p, Numbered("Partition %1 Ratio", p), 0.0f, 1.0f, kPartitionDefaults[p]);
  for (unsigned p = 0; p < kPlaneCount; ++p) {
    // Plane 0 starts on item 2, "Internal"; the other seven start on item 0, "Empty".
    enumParam(kPlaneSourceType + p, Numbered("Plane %1 Source Type", p), 3, p == 0 ? 2 : 0, kSourceItems);
    boolParam(kPlaneIsVisible + p, Numbered("Plane %1 Is Visible", p), false);
    boolParam(kPlaneIsFocus + p, Numbered("Plane %1 Is Focus", p), false);
  }
  boolParam(kSpectrogramIs2D, String("Spectrogram Is 2D"), false);
  enumParam(kSpectrogram2DView, String("Spectrogram 2D View"), 3, 0, k2DViewItems);
  enumParam(kFreqScaleType, String("Spectrogram Freq Scale Type"), 3, 2, kFreqScaleItems);
  enumParam(kMagScaleType, String("Spectrogram Mag Scale Type"), 6, 1, kMagScaleItems);
  floatParam(kXTranslation, String("Spectrogram X Translation"), -1.0f, 1.0f, 0.0f);
  floatParam(kYTranslation, String("Spectrogram Y Translation"), -1.0f, 1.0f, 0.0f);
  boolParam(kShowingSondrels, String("Spectrogram Showing Sondrels"), false);
  // Parameters are identified by the index passed in, not by the order of these calls: this one is
  // 63 although it is registered before 44.
  enumParam(kRenderQuality, String("Spectrogram 3D Render Quality"), 3, 1, kQualityItems);
  for (unsigned a = 0; a < 4; ++a) {
    floatParam(kRotationAccum + a, Numbered("Spectrogram Rotation Accum %1", a), -100.0f, 100.0f, 0.0f);
    floatParam(kRotationBase + a, Numbered("Spectrogram Rotation Base %1", a), -100.0f, 100.0f,
               kRotationBaseDefaults[a]);
  }
  // The default 5 is the last item, "Max Info".
  enumParam(kScrollSpeed, String("Spectrogram Scroll Speed"), 6, 5, kScrollItems);
  enumParam(kColorScheme, String("Spectrogram Color Scheme"), 7, 0, kSchemeItems);
  floatParam(kSpectrumFrequencyMin, String("Spectrum Frequency Range Minimum"), 20.0f, 20000.0f, 20.0f);
  floatParam(kSpectrumFrequencyMax, String("Spectrum Frequency Range Maximum"), 20.0f, 20000.0f, 20000.0f);
  floatParam(kSpectrumMagnitudeMin, String("Spectrum Magnitude Range Minimum"), -180.0f, 0.0f, -130.0f);
  floatParam(kSpectrumMagnitudeMax, String("Spectrum Magnitude Range Maximum"), -180.0f, 0.0f, 0.0f);
  floatParam(kLoudnessHistoryMin, String("LoudnessHistory Magnitude Range Minimum"), -100.0f, 0.0f, -50.0f);
  floatParam(kLoudnessHistoryMax, String("LoudnessHistory Magnitude Range Maximum"), -100.0f, 0.0f, 0.0f);
  for (unsigned t = 0; t < 3; ++t)
    boolParam(kLoudnessTraceEnabled + t, Numbered("LoudnessHistory Trace %1 Enabled", t), kTraceDefaults[t]);
  // Comes after the last register call, when the whole set of parameters is known.
  finishParamRegistration();

  // The presets share one zoom and differ in translation and base rotation. rotationAccum keeps
  // its zeros from the struct.
  for (const PresetRow& row : kCameraPresets) {
    CameraPreset preset;
    preset.name = String(row.name);
    preset.zoom = 2.4f;
    preset.xTranslation = row.x;
    preset.yTranslation = row.y;
    for (unsigned a = 0; a < 4; ++a) preset.rotationBase[a] = row.base[a];
    cameraPresets_.push_back(preset);
  }
}

HudState::~HudState() = default;

void HudState::GetDefaultExtraBytes(uint8_t* buffer) {
  // All zeros is a valid state: SetExtraBytes reads it as eight empty names.
  if (buffer) std::memset(buffer, 0, kExtraStateSize);
}

// The size is assumed here, not checked: the caller's buffer must hold kExtraStateSize bytes.
void HudState::GetExtraBytes(uint8_t* buffer) { WriteExtraState(buffer, kExtraStateSize); }

void HudState::WriteExtraState(uint8_t* buffer, unsigned size) const {
  if (!buffer || size != kExtraStateSize) return;
  // Clearing first provides the zero after each name and keeps stale buffer contents out of the
  // saved state.
  std::memset(buffer, 0, kExtraStateSize);
  for (unsigned p = 0; p < kPlaneCount; ++p) {
    // At most 127 bytes are copied, so the slot's last byte stays zero. A name of 200 bytes is cut
    // to its first 127.
    const unsigned n = sourceNames_[p].Length() < kSlotSize - 1 ? sourceNames_[p].Length() : kSlotSize - 1;
    std::memcpy(buffer + kSlotSize * p, sourceNames_[p].CStr(), n);
  }
}

void HudState::SetExtraBytes(const uint8_t* buffer, unsigned size) {
  // A rejected buffer leaves the present names as they are.
  if (!buffer || size != kExtraStateSize) return;
  for (unsigned p = 0; p < kPlaneCount; ++p) {
    const uint8_t* slot = buffer + kSlotSize * p;
    // The scan is bounded by the slot, so a slot without a zero byte cannot run into the next one.
    // Plane 3, for instance, reads from byte 384 and takes at most 127 bytes.
    unsigned n = 0;
    while (n < kSlotSize - 1 && slot[n] != 0) ++n;
    sourceNames_[p] = String(reinterpret_cast<const char*>(slot), n);
  }
}

String HudState::GetPlaneSourceName(unsigned plane) const {
  return plane < kPlaneCount ? sourceNames_[plane] : String();
}

void HudState::SetPlaneSourceName(unsigned plane, const String& name) {
  if (plane < kPlaneCount) sourceNames_[plane] = name;
}

String HudState::GetCameraPresetName(unsigned index) const {
  return index < cameraPresets_.size() ? cameraPresets_[index].name : String("Invalid");
}

CameraPreset HudState::GetCameraPreset(unsigned index) const {
  if (index < cameraPresets_.size()) return cameraPresets_[index];
  // Its numbers stay at the struct's zero defaults, including the zoom.
  CameraPreset invalid;
  invalid.name = String("Invalid");
  return invalid;
}

}  // namespace HudState
}  // namespace DSP
