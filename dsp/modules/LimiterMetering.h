#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/String.h"
#include "dsp/meters/MeterResultTransport.h"

namespace DSP {

class ElementDispatcher;

namespace Shared {
namespace ZAV {

// The result streams of a limiter's metering: a trace of the gain and
// single values of level and gain, each a delegate of the meter transport.
typedef Meter::MeterResultDelegate<Meter::TraceResult> LimiterTraceStream;
typedef Meter::MeterResultDelegate<Meter::SingleValueResult> LimiterValueStream;

// What a limiter element feeds with its input and applied gains.
class MaximizerMeteringDelegate {
 public:
  struct GainBlock {
    const float* values = nullptr;
    unsigned count = 0;
  };
  virtual ~MaximizerMeteringDelegate() {}
  virtual LimiterTraceStream* GetGainReductionTraceStream() = 0;
  virtual LimiterValueStream* GetLevelValueStream() = 0;
  virtual LimiterValueStream* GetLevelPeakHoldValueStream() = 0;
  virtual LimiterValueStream* GetGainReductionValueStream() = 0;
  virtual LimiterValueStream* GetGainReductionPeakHoldValueStream() = 0;
  virtual void OnInput(unsigned frames, float** channels) = 0;
  virtual void OnGain(unsigned frames, GainBlock gains) = 0;
  virtual void Reset() = 0;
};

// Five streams from a limiter's gains and input: the gain-reduction trace
// (mean gain), the level (channel 0's sample), the level peak hold, the gain
// reduction (smallest gain) and the gain-reduction peak hold, one result per
// 50 samples each while subscribed.
class DefaultMeteringDelegate : public MaximizerMeteringDelegate {
 public:
  static constexpr unsigned kDecimation = 50;

  struct Config {
    float levelPeakHoldMs = 700.0f;
    float gainReductionPeakHoldMs = 300.0f;
    float levelPeakReleaseMs = 300.0f;
    float maxCharacter = 10.0f;
    bool reducedOversampling = false;
    bool fixedMaxCharacter = true;
    std::shared_ptr<MaximizerMeteringDelegate> meteringDelegate;
    String name;
    float gainReductionPeakReleaseMs = 100.0f;
  };

  // Holds the largest (or, inverted, the smallest) value for the hold time,
  // then releases exponentially towards the floor, snapping within epsilon.
  class PeakHoldValue {
   public:
    void Init(float holdMs, float releaseMs, bool below, float floor, float epsilon, float fs);
    float Process(float x) { return Run(&x, 1); }
    // Takes n values in order; returns the value after the last.
    float Run(const float* x, unsigned n);
    void Reset();
    float Get() const { return value_; }

   private:
    template <bool kZeroFloor>
    float RunFrom(const float* x, unsigned n);

    bool below_ = false;
    float floor_ = 0.0f, epsilon_ = 0.001f, value_ = 0.0f, coefficient_ = 1.0f;
    unsigned holdSamples_ = 0, counter_ = 0;
  };

  DefaultMeteringDelegate() {}
  ~DefaultMeteringDelegate() override;
  // The streams post through the owner's command mailbox; with tables they
  // are also listed there under their names.
  void init(ElementDispatcher* owner, unsigned maxBlock, const Config& config,
            Meter::MeterDelegateTables* tables = nullptr);
  bool IsInitialised() const { return owner_ != nullptr; }

  LimiterTraceStream* GetGainReductionTraceStream() override { return trace_.get(); }
  LimiterValueStream* GetLevelValueStream() override { return values_[0].get(); }
  LimiterValueStream* GetLevelPeakHoldValueStream() override { return values_[1].get(); }
  LimiterValueStream* GetGainReductionValueStream() override { return values_[2].get(); }
  LimiterValueStream* GetGainReductionPeakHoldValueStream() override { return values_[3].get(); }
  void OnInput(unsigned frames, float** channels) override;
  void OnGain(unsigned frames, GainBlock gains) override;
  void Reset() override;

 private:
  // Audio: the host shows meters or a stream is subscribed.
  bool MeteringWanted();
  // Counts n samples on a publishing stream (none on another). The samples
  // go to run(begin, end) in order, in runs that end on every 50th counted
  // one; there the value run returned goes out in a free result at that
  // sample's offset, and sent(bool) says whether one was free.
  template <typename R, typename Run, typename Sent>
  static void Publish(Meter::MeterResultDelegate<R>& stream, unsigned n, Run&& run, Sent&& sent);

  ElementDispatcher* owner_ = nullptr;
  unsigned channels_ = 0;
  std::vector<std::vector<float>> input_;
  unsigned inputFrames_ = 0;
  PeakHoldValue levelHold_, gainHold_;
  std::unique_ptr<LimiterTraceStream> trace_;
  std::unique_ptr<LimiterValueStream> values_[4];
  unsigned traceCount_ = 0;
  float traceSum_ = 0.0f;
  float minimum_ = 1.0f;
  bool minimumValid_ = false;
  bool skipped_ = false;
};

}  // namespace ZAV
}  // namespace Shared
}  // namespace DSP
