#pragma once

#include <cstdint>

#include "TsBase/Util/Signal.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {
namespace Varnel {

// The metering plug-in's root element of global settings ("Global"): look
// and feel, window size, level, vectorscope and phase-meter options, the
// surround channel orders and the spectrogram's mouse mode, as parameters;
// the custom colours of the spectrogram's eight planes as its extra state.
// Processes no audio.
class Varnel : public ElementDispatcher {
 public:
  enum ParamIndex : unsigned {
    kOpacity = 0,
    kFPS,
    kGamma,
    kDirtyFlag,
    kEnableToolTips,
    kEnableAnimation,
    kEnableAnimatedFocus,
    kLowLatencyBuffers,
    kKeyboardSupportMode,
    kWindowWidth,
    kWindowHeight,
    kLevelType,
    kLevelDetectTruePeaks,
    kLevelPause,
    kLevelManualResetOnly,
    kLevelForcedBufferSize,
    kSurroundMeterViewMode,
    kEnableVectorscope,
    kVectorscopeMode,
    kVectorscopeHistory,
    kVectorscopeAutoNormalize,
    kVectorscopeDetectionMethod,
    kCorrelationMeterHistory,
    kLRCInputFormat,
    kInput50Format,
    kInput51Format,
    kLRCDisplayFormat,
    kDisplay50Format,
    kDisplay51Format,
    kSpectrogramMouseMode,
    kParamCount
  };

  static constexpr unsigned kPlaneCount = 8;
  static constexpr unsigned kExtraStateSize = 64;

  struct PlaneColour {
    uint32_t colour = 0;  // 0xAARRGGBB
    bool custom = false;
  };

  Varnel(ElementHost* host, ChannelConfig config, float sampleRate);
  ~Varnel() override;

  bool SupportsAudioConfigurationChange() const override { return true; }
  bool HasExtraBytes() override { return true; }
  unsigned GetExtraBytesSize() override { return kExtraStateSize; }
  unsigned GetDefaultExtraBytesSize() override { return kExtraStateSize; }
  void GetDefaultExtraBytes(uint8_t* buffer) override;
  void GetExtraBytes(uint8_t* buffer) override;
  // A buffer of any size but 64 is ignored.
  void SetExtraBytes(const uint8_t* buffer, unsigned size) override;
  // The same with the buffer's size given (64 or nothing is written).
  void WriteExtraState(uint8_t* buffer, unsigned size) const;

  // UI thread. A plane above 7 reads as colour 0, not custom; setting it
  // does nothing.
  PlaneColour GetPlaneColour(unsigned plane) const;
  void SetPlaneColour(unsigned plane, uint32_t colour, bool custom);
  // Emitted (UI thread) after the plane colours were read from a state.
  Signal<void>& PlaneColoursRestored() { return restored_; }

  // The block sizes "Level Forced Buffer Size" stands for: 32 to 1024.
  static unsigned ForcedBufferFrames(unsigned item);

 private:
  Signal<void> restored_;
  PlaneColour planes_[kPlaneCount];
  float floats_[kParamCount] = {};
  bool bools_[kParamCount] = {};
  unsigned enums_[kParamCount] = {};
};

}  // namespace Varnel
}  // namespace DSP
