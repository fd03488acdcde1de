#pragma once

// Level of each channel of a mono or stereo signal, as a decaying peak or a
// smoothed block energy, measured on a delayed copy of the input so that a
// meter before a module can line up with one after it. The audio passes
// unchanged; one stereo level result is posted per block.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/kernels/DelayLine.h"
#include "dsp/blocks/MultichannelBuffer.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/meters/MeterResultTransport.h"

namespace MeterResults {

// Linear levels of channels 1 and 2; a mono meter leaves the second at 0.
// The position is the stream position of the block measured: the frames the
// meter had processed before it, so that meters fed the same blocks (before
// and after a module) stamp a block alike.
class SimpleStereoLevelResult : public DSP::Meter::ResultBase {
 public:
  unsigned GetMemorySize() const override { return sizeof(SimpleStereoLevelResult); }
  float leftLevel() const { return levels[0]; }
  float rightLevel() const { return levels[1]; }

  float levels[2] = {0.0f, 0.0f};
  int64_t position = 0;
  bool hasPosition = false;
};

}  // namespace MeterResults

namespace DSP {
// Kept apart from other definitions of the name until they are retired.
inline namespace meters {

class SimpleLevelMeter : public ElementDispatcher, public Meter::MeterDelegateTables {
 public:
  MeterResultDelegateMap GetMeterResultDelegates() const override { return GetMeterDelegates(); }
  enum Param : unsigned { kBypass = 0, kDetectionMode = 1, kRMSTimeMS = 2 };
  enum DetectionMode : unsigned { kPeakDetection = 0, kRMSDetection = 1 };
  typedef Meter::MeterResultDelegate<MeterResults::SimpleStereoLevelResult> ResultDelegate;

  SimpleLevelMeter(ElementHost* host, float sampleRate, ChannelConfig config, const String& name,
                   unsigned maxDelaySamples);
  SimpleLevelMeter(ElementHost* host, ChannelConfig config, const String& name, unsigned maxDelaySamples,
                   float sampleRate)
      : SimpleLevelMeter(host, sampleRate, config, name, maxDelaySamples) {}
  ~SimpleLevelMeter() override;

  // One value per channel into out, when a block was processed since the
  // last read; RMS levels carry the factor sqrt(2).
  virtual bool ReadLevels(float* out);

  void SetDelaySamples(unsigned delay);
  unsigned GetDelaySamples() const;
  void SetMaxDelaySamples(unsigned maxDelay);

  bool IsBypassed() const { return bypass_; }
  // Any. The levels are read: the host shows meters or a view is subscribed.
  // An unread meter measures nothing and starts afresh (ResetDSP) when it is
  // read again.
  bool IsRead() const;
  // Any: the blocks measured so far.
  uint64_t GetMeasuredBlocks() const { return measuredBlocks_.load(std::memory_order_relaxed); }
  ResultDelegate* GetResultDelegate() const { return delegate_.get(); }
  const std::shared_ptr<ResultDelegate>& GetSharedResultDelegate() const { return delegate_; }

 protected:
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  // It never takes the short way, and its latency is none.
  bool IdleAnswersFollowNotedChanges() const override { return true; }

 private:
  void OnBypassChanged(bool on);
  void UpdatePeakDecay(float rmsTimeMs);

  unsigned mode_ = kPeakDetection;
  float rmsTime_ = 25.0f;
  float peakCoefficient_ = 1.0f;
  std::vector<float> levels_;
  bool fresh_ = false;
  bool bypass_ = false;
  std::shared_ptr<ResultDelegate> delegate_;
  std::vector<std::unique_ptr<DelayLine>> delays_;
  MultichannelBuffer scratch_;
  std::vector<float> readout_;
  int64_t streamPosition_ = 0;  // frames processed so far; audio thread
  bool skippedUnread_ = false;   // audio thread
  std::atomic<uint64_t> measuredBlocks_{0};
};

}  // namespace meters
}  // namespace DSP
