#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"

#include <cstring>

namespace DSP {
namespace Varnel {

namespace {

const char* const kKeyboardItems[] = {"None", "Minimal", "Full"};
const char* const kLevelTypeItems[] = {"Peak + RMS", "K-System"};
const char* const kBufferItems[] = {"32", "64", "128", "256", "512", "1024"};
const char* const kViewModeItems[] = {"Surround", "Stereo"};
const char* const kVectorscopeModeItems[] = {"Liss.", "Polar S", "Polar L"};
const char* const kDetectionItems[] = {"Peak", "RMS", "Envelope"};
const char* const kLRCItems[] = {"[L R C]", "[L C R]"};
const char* const k50Items[] = {"Film [L C R Ls Rs]", "SMPTE/ITU [L R C Ls Rs]", "DTS [L R Ls Rs C]"};
const char* const k51Items[] = {"Film [L C R Ls Rs LFE]", "SMPTE/ITU [L R C LFE Ls Rs]", "DTS [L R Ls Rs C LFE]"};
const char* const kMouseItems[] = {"LMB Pan / RMB Rotate", "LMB Rotate / RMB Pan"};

void PutLittleEndian(uint8_t* at, uint32_t value) {
  for (unsigned i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

uint32_t GetLittleEndian(const uint8_t* at) {
  uint32_t value = 0;
  for (unsigned i = 0; i < 4; ++i) value |= uint32_t(at[i]) << (8 * i);
  return value;
}

}  // namespace

Varnel::Varnel(ElementHost* host, ChannelConfig config, float sampleRate)
    : ElementDispatcher(host, String("Varnel"), config, 0, 0, sampleRate, 1) {
  auto floatParam = [this](unsigned index, const char* name, float lo, float hi, float value) {
    return registerFloatParam(index, String(name), value_range<float>(lo, hi), value, &floats_[index]);
  };
  auto boolParam = [this](unsigned index, const char* name, bool value) {
    return registerBoolParam(index, String(name), value, &bools_[index]);
  };
  auto enumParam = [this](unsigned index, const char* name, unsigned count, unsigned value,
                          const char* const* items) {
    return registerEnumParam(index, String(name), value_range<unsigned>(0, count - 1), value, items, &enums_[index]);
  };
  floatParam(kOpacity, "Global Opacity", 20.0f, 100.0f, 100.0f).SerializeToConfig();
  floatParam(kFPS, "Global FPS", 5.0f, 60.0f, 30.0f).SerializeToConfig();
  floatParam(kGamma, "Global Gamma", -100.0f, 100.0f, 0.0f).SerializeToConfig();
  floatParam(kDirtyFlag, "Global Dirty Flag", 0.0f, 1.0f, 0.0f);
  floatParam(kWindowWidth, "Global Main Window Width", 698.0f, 3000.0f, 980.0f);
  floatParam(kWindowHeight, "Global Main Window Height", 530.0f, 2100.0f, 620.0f);
  boolParam(kEnableToolTips, "Global Enable ToolTips", true).SerializeToConfig();
  boolParam(kEnableAnimation, "Global Enable Animation", true).SerializeToConfig();
  boolParam(kEnableAnimatedFocus, "Global Enable Animated Focus", true).SerializeToConfig();
  boolParam(kLowLatencyBuffers, "Global Enable Low Latency Buffers", true).SerializeToConfig();
  boolParam(kLevelDetectTruePeaks, "Level Detect True Peaks", true);
  boolParam(kLevelPause, "Level Pause", false);
  boolParam(kLevelManualResetOnly, "Level Manual Reset Only", false);
  boolParam(kEnableVectorscope, "Enable Vectorscope", true);
  boolParam(kVectorscopeHistory, "Vectorscope History", true);
  boolParam(kVectorscopeAutoNormalize, "Vectorscope Auto-Normalize", true);
  boolParam(kCorrelationMeterHistory, "PhaseMeter Correlation Meter History", true);
  enumParam(kKeyboardSupportMode, "Global Keyboard Support Mode", 3, 1, kKeyboardItems).SerializeToConfig();
  enumParam(kSurroundMeterViewMode, "Surround Meter View Mode", 2, 1, kViewModeItems);
  enumParam(kVectorscopeMode, "Vectorscope Mode", 3, 1, kVectorscopeModeItems);
  enumParam(kVectorscopeDetectionMethod, "Vectorscope Detection Method", 3, 0, kDetectionItems);
  enumParam(kLevelType, "Level Type", 2, 0, kLevelTypeItems);
  enumParam(kLevelForcedBufferSize, "Level Forced Buffer Size", 6, 5, kBufferItems).SerializeToConfig();
  enumParam(kLRCInputFormat, "LRC Input Surround Format", 2, 0, kLRCItems);
  enumParam(kInput50Format, "5.0 Input Surround Format", 3, 0, k50Items);
  enumParam(kInput51Format, "5.1 Input Surround Format", 3, 0, k51Items);
  enumParam(kLRCDisplayFormat, "LRC Display Surround Format", 2, 0, kLRCItems);
  enumParam(kDisplay50Format, "5.0 Display Surround Format", 3, 0, k50Items);
  enumParam(kDisplay51Format, "5.1 Display Surround Format", 3, 0, k51Items);
  enumParam(kSpectrogramMouseMode, "Spectrogram Mouse Mode", 2, 0, kMouseItems).SerializeToConfig();
  finishParamRegistration();
}

Varnel::~Varnel() = default;

unsigned Varnel::ForcedBufferFrames(unsigned item) { return 32u << (item > 5 ? 5 : item); }

void Varnel::GetDefaultExtraBytes(uint8_t* buffer) {
  if (buffer) std::memset(buffer, 0, kExtraStateSize);
}

void Varnel::GetExtraBytes(uint8_t* buffer) { WriteExtraState(buffer, kExtraStateSize); }

void Varnel::WriteExtraState(uint8_t* buffer, unsigned size) const {
  if (!buffer || size != kExtraStateSize) return;
  std::memset(buffer, 0, kExtraStateSize);
  for (unsigned i = 0; i < kPlaneCount; ++i) {
    PutLittleEndian(buffer + 8 * i, planes_[i].colour);
    buffer[8 * i + 4] = planes_[i].custom ? 1 : 0;
  }
}

void Varnel::SetExtraBytes(const uint8_t* buffer, unsigned size) {
  if (!buffer || size != kExtraStateSize) return;
  for (unsigned i = 0; i < kPlaneCount; ++i) {
    planes_[i].colour = GetLittleEndian(buffer + 8 * i);
    planes_[i].custom = (buffer[8 * i + 4] & 1) != 0;
  }
  restored_();
}

Varnel::PlaneColour Varnel::GetPlaneColour(unsigned plane) const {
  return plane < kPlaneCount ? planes_[plane] : PlaneColour();
}

void Varnel::SetPlaneColour(unsigned plane, uint32_t colour, bool custom) {
  if (plane >= kPlaneCount) return;
  planes_[plane].colour = colour;
  planes_[plane].custom = custom;
}

}  // namespace Varnel
}  // namespace DSP
