#pragma once

// The streaming spectrogram element: the channel average of the audio
// passing through it, cut into overlapping windowed frames, each turned into
// a column of N/2 + 1 magnitudes in dB stamped with the sample position of
// the frame's first sample. A finished column changes hands with a record by
// exchanging vectors. The element also keeps the view's display settings.

#include <cstdint>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/MeterBase.h"

namespace Util {
class FFTPool;
}

namespace Ormelin {
namespace DSP {
namespace Meter {
namespace StreamingSpectrogram {

struct StreamingSpectrogramMeterResult {
  std::vector<float> column;  // dB, bin 0 first
  int64_t position = 0;       // sample position of the frame's first sample
  bool positionValid = false;
  int32_t samplesPerColumn = 0;
  int32_t resetCount = 0;
};

struct StreamingSpectrogramMess {
  typedef StreamingSpectrogramMeterResult Result;
};

class StreamingSpectrogram : public Meter<StreamingSpectrogramMess> {
 public:
  enum Params : unsigned {
    kBypass = 0,
    kFFTSize = 1,
    kFFTOverlap = 2,
    kFFTWindow = 3,
    kZoom = 4,
    kHeight = 5,
    kHistoryLength = 6,
    kSaturation = 7,
    kHue = 8,
  };
  static const unsigned kFFTSizes[5];
  static const float kOverlaps[6];

  // UI. pool: the FFT states to use; null takes the element host's.
  StreamingSpectrogram(::DSP::ElementHost* host, ::DSP::ChannelConfig config, Util::FFTPool* pool, float sampleRate);
  ~StreamingSpectrogram() override;

  bool ProducesOutput() const override { return false; }

  void PrepareResults(StreamingSpectrogramMeterResult* results, unsigned count) override;
  int GetSamplesPerResult(::DSP::ElementThreadID thread) override;
  void DeliverResults(MeterCommand<StreamingSpectrogramMess>* command,
                      std::vector<StreamingSpectrogramMeterResult*>& batch) override;
  checked_value<int64_t> GetSamplePosition() override;

  // Written by an owner that feeds a tapped source, before each block.
  checked_value<int64_t> positionOverride;

  // Processing side, or while no block runs.
  unsigned GetFFTSize() const { return unsigned(frame_.size()); }
  unsigned GetOverlapCount() const { return overlapCount_; }
  int32_t GetResetCount() const { return resetCount_; }

  Signal<StreamingSpectrogram*, const std::vector<StreamingSpectrogramMeterResult*>&> resultSignal;

 protected:
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  void Resize(unsigned);
  void AnalyseFrame() noexcept;

  int32_t resetCount_ = 0;
  bool bypass_ = false;
  unsigned sizeIndex_ = 3, overlapIndex_ = 3, windowIndex_ = 4;
  float zoom_ = 2.4f, height_ = 0.333f, history_ = 8.0f, saturation_ = 0.05f, hue_ = 0.333333f;
  Util::FFTPool* pool_ = nullptr;
  uint8_t inputNoisePhase_ = 0, spectrumNoisePhase_ = 0;
  std::vector<float> frame_, fft_, overlap_, magnitudes_, window_;
  int cachedWindow_ = 5;
  unsigned overlapCount_ = 0, fill_ = 0;
};

}  // namespace StreamingSpectrogram
}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin
