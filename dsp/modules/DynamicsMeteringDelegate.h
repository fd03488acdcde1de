#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "TsBase/Util/String.h"
#include "dsp/blocks/HoldRelease.h"
#include "dsp/meters/AudioStreamer.h"
#include "dsp/meters/MeterResultTransport.h"

namespace DSP {

class ElementDispatcher;
class ElementImpl;

namespace Dynamics {

// Receives the gain a band kernel applies, sample by sample or as a block.
class AppliedGainDelegate {
 public:
  virtual void onAppliedGain(unsigned index, float gain) = 0;
  virtual void onAppliedGains(const float* gains, unsigned count) = 0;
  virtual ~AppliedGainDelegate() {}
};

// Receives the detector levels of a band kernel once per block.
class DetectedLevelsDelegate {
 public:
  virtual void onDetectedLevels(unsigned frames, const float* first, const float* second) = 0;
  virtual void onDetectedLevels(const float* levels) = 0;
  virtual ~DetectedLevelsDelegate() {}
};

// Turns what one band of the dynamics does into six meter streams: detected
// level and its peak hold, applied gain and its peak hold, a gain-reduction
// trace and, optionally, the input's per-chunk minimum and maximum. Value
// streams post on a grid of every N-th sample that runs on across blocks.
// Everything but construction and SetMinMaxBlockMs runs on the processing
// side without allocating.
class DynamicsMeteringDelegate : public AppliedGainDelegate, public DetectedLevelsDelegate {
 public:
  typedef Meter::MeterResultDelegate<Meter::SingleValueResult> ValueStream;
  typedef Meter::MeterResultDelegate<Meter::TraceResult> TraceStream;
  typedef Meter::MeterResultDelegate<Meter::AudioStreamer::MinMaxResult> MinMaxStream;

  struct Options {
    // Element whose "Global Compression Mix" scales the trace; may be none.
    ElementDispatcher* mixSource = nullptr;
    bool invertMix = false;
    bool useSecondLevels = false;
    bool minMaxStream = false;
    float minMaxBlockMs = 2.5f;
    float peakHoldMs = 0.0f;
    float peakReleaseMs = 300.0f;
    String name;
  };

  static constexpr unsigned kTraceDecimation = 500;
  static constexpr unsigned kValueDecimation = 50;

  // T is the element the streams register on (an element with meter tables).
  template <typename T>
  DynamicsMeteringDelegate(T* element, unsigned maxBlock, const Options& options)
      : options_(options), levels_(maxBlock, 0.0f), gains_(maxBlock, 0.0f), heldLevels_(maxBlock, 0.0f) {
    const float fs = element->GetSampleRate();
    initHolds(fs);
    trace_.reset(new TraceStream(element, String("Dynamics Gain Reduction Trace")));
    level_.reset(new ValueStream(element, String("Dynamics Level Value")));
    levelHold_.reset(new ValueStream(element, String("Dynamics Level Peak Hold Value")));
    gain_.reset(new ValueStream(element, String("Dynamics Gain Reduction Value")));
    gainHold_.reset(new ValueStream(element, String("Dynamics Gain Reduction Peak Hold Value")));
    initMix();
    channels_ = element->GetNumChannels();
    sampleRate_ = fs;
    SetMinMaxBlockMs(options_.minMaxBlockMs, fs);
    if (options_.minMaxStream) {
      const unsigned channels = channels_;
      minMax_.reset(new MinMaxStream(element, String("Dynamics Min/Max Audio Stream"),
                                     [channels](Meter::AudioStreamer::MinMaxResult& r) {
                                       r.minimums.assign(channels, 0.0f);
                                       r.maximums.assign(channels, 0.0f);
                                     }));
      buffers_.assign(channels_, std::vector<float>(maxBlock, 0.0f));
    }
    trace_->SetResultInterval(kTraceDecimation);
    for (ValueStream* s : {level_.get(), levelHold_.get(), gain_.get(), gainHold_.get()})
      s->SetResultInterval(kValueDecimation);
    Reset();
  }
  ~DynamicsMeteringDelegate() override;

  void onAppliedGain(unsigned index, float gain) override {
    if (index < gains_.size()) gains_[index] = gain;
  }
  void onAppliedGains(const float* gains, unsigned count) override;
  void onDetectedLevels(unsigned frames, const float* first, const float* second) override;
  void onDetectedLevels(const float* levels) override;

  // Before the band kernel: the previous block's levels and the input audio.
  // Their peak hold runs and posts with the block's PublishGains (without
  // one, with the next call, stamped then).
  void PublishLevels(unsigned frames, float** input);
  // After the band kernel: the gains it applied, and the peak holds of the
  // block's levels and gains.
  void PublishGains(unsigned frames, float** channels);
  void Reset();
  void SetMinMaxBlockMs(float ms, float sampleRate);
  // UI side: the level peak hold's current value.
  float GetLevelPeakHold() const { return heldLevel_.load(std::memory_order_relaxed); }

  const Options& GetOptions() const { return options_; }
  unsigned GetMinMaxBlockSamples() const { return minMaxBlock_; }

  TraceStream* GetGainReductionTrace() const { return trace_.get(); }
  ValueStream* GetLevelValue() const { return level_.get(); }
  ValueStream* GetLevelPeakHoldValue() const { return levelHold_.get(); }
  ValueStream* GetGainReductionValue() const { return gain_.get(); }
  ValueStream* GetGainReductionPeakHoldValue() const { return gainHold_.get(); }
  // Null unless the min/max stream option is set.
  MinMaxStream* GetMinMaxAudioStream() const { return minMax_.get(); }

 private:
  void initHolds(float fs);
  void initMix();
  float mixFactor() const;
  void streamMinMax(unsigned n, float** input);
  // The level hold's block, if one waits, on its own.
  void holdLevels();
  // Posts the held levels and puts them back into the level row where the
  // kernel has not written since.
  void publishHeldLevels();
  // Posts every N-th value of the stream's grid from the n values; f maps a
  // value before posting.
  template <typename R, typename F>
  static void publish(Meter::MeterResultDelegate<R>& stream, const float* values, unsigned n, F f);

  Options options_;
  std::vector<float> levels_;
  std::vector<float> gains_;
  // The levels of the block whose hold waits for the gains: the kernel
  // writes its own levels into levels_ meanwhile.
  std::vector<float> heldLevels_;
  unsigned pendingLevels_ = 0;
  // The leading levels the kernel rewrote since.
  unsigned levelsRewritten_ = 0;
  bool levelsPending_ = false;
  HoldRelease levelPeak_, gainPeak_;
  std::atomic<float> heldLevel_{0.0f};
  std::unique_ptr<MinMaxStream> minMax_;
  std::unique_ptr<ValueStream> gainHold_, gain_, levelHold_, level_;
  std::unique_ptr<TraceStream> trace_;
  ElementDispatcher* mixSource_ = nullptr;
  unsigned mixIndex_ = 0;
  bool hasMixIndex_ = false;
  bool invertMix_ = false, useSecondLevels_ = false;
  unsigned channels_ = 0;
  float sampleRate_ = 44100.0f;
  unsigned minMaxBlock_ = 1;
  std::vector<std::vector<float>> buffers_;
};

}  // namespace Dynamics
}  // namespace DSP
