#pragma once

#include <cstdint>
#include <vector>

#include "TsBase/Util/String.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {
namespace HudState {

// A fixed viewpoint of the 3D spectrogram.
struct CameraPreset {
  String name;
  float zoom = 0;
  float xTranslation = 0;
  float yTranslation = 0;
  float rotationAccum[4] = {};
  float rotationBase[4] = {};
};

// The metering UI's state ("State"): panels, partitions, the spectrogram's
// planes and view, the spectrum and loudness-history ranges, as parameters
// saved with the plug-in's state; the planes' source names as its extra
// state. Processes no audio.
class HudState : public ElementDispatcher {
 public:
  static constexpr unsigned kPanelCount = 5;
  static constexpr unsigned kPartitionCount = 4;
  static constexpr unsigned kPlaneCount = 8;
  static constexpr unsigned kSlotSize = 128;
  static constexpr unsigned kExtraStateSize = kPlaneCount * kSlotSize;

  enum ParamIndex : unsigned {
    kPanelVisible = 0,  // 0 to 4
    kIsPanelMaximized = 5,
    kIsVarnelMaximized = 6,
    kMaximizedPanel = 7,
    kOrientation = 8,
    kPartitionRatio = 9,      // 9 to 12
    kPlaneSourceType = 13,    // 13 to 20
    kPlaneIsVisible = 21,     // 21 to 28
    kPlaneIsFocus = 29,       // 29 to 36
    kSpectrogramIs2D = 37,
    kSpectrogram2DView = 38,
    kFreqScaleType = 39,
    kMagScaleType = 40,
    kXTranslation = 41,
    kYTranslation = 42,
    kShowingSondrels = 43,
    kRotationAccum = 44,  // 44 to 47
    kRotationBase = 48,   // 48 to 51
    kScrollSpeed = 52,
    kSpectrumFrequencyMin = 53,
    kSpectrumFrequencyMax = 54,
    kSpectrumMagnitudeMin = 55,
    kSpectrumMagnitudeMax = 56,
    kLoudnessHistoryMin = 57,
    kLoudnessHistoryMax = 58,
    kLoudnessTraceEnabled = 59,  // 59 to 61
    kColorScheme = 62,
    kRenderQuality = 63,
    kParamCount = 64
  };

  HudState(ElementHost* host, ChannelConfig config, float sampleRate);
  ~HudState() override;

  bool SupportsAudioConfigurationChange() const override { return true; }
  bool HasExtraBytes() override { return true; }
  unsigned GetExtraBytesSize() override { return kExtraStateSize; }
  unsigned GetDefaultExtraBytesSize() override { return kExtraStateSize; }
  void GetDefaultExtraBytes(uint8_t* buffer) override;
  void GetExtraBytes(uint8_t* buffer) override;
  // A buffer of any size but 1024 is ignored.
  void SetExtraBytes(const uint8_t* buffer, unsigned size) override;
  // The same with the buffer's size given (1024 or nothing is written).
  void WriteExtraState(uint8_t* buffer, unsigned size) const;

  // UI thread. A plane above 7 reads as empty; setting it does nothing.
  String GetPlaneSourceName(unsigned plane) const;
  void SetPlaneSourceName(unsigned plane, const String& name);

  // "Invalid" (with every number 0) outside the list.
  unsigned GetCameraPresetCount() const { return unsigned(cameraPresets_.size()); }
  String GetCameraPresetName(unsigned index) const;
  CameraPreset GetCameraPreset(unsigned index) const;

 private:
  String sourceNames_[kPlaneCount];
  std::vector<CameraPreset> cameraPresets_;
  float floats_[kParamCount] = {};
  bool bools_[kParamCount] = {};
  unsigned enums_[kParamCount] = {};
};

}  // namespace HudState
}  // namespace DSP
