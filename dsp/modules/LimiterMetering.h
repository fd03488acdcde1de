#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "TsBase/Util/String.h"

namespace DSP {

class ElementDispatcher;

namespace Shared {
namespace ZAV {

// One scalar meter stream: the audio side posts one value per `decimation`
// samples; the UI side reads the latest value and how many were posted.
// Lock-free and allocation-free on both sides.
class LimiterMeterStream {
 public:
  explicit LimiterMeterStream(const String& name) : name_(name) {}
  const String& GetName() const { return name_; }
  // UI side: subscribers make the stream post; without any it stays silent.
  void Subscribe() { subscribers_.fetch_add(1); }
  void Unsubscribe() { subscribers_.fetch_sub(1); }
  bool IsReady() const { return subscribers_.load(std::memory_order_relaxed) > 0; }
  float GetLatest() const { return latest_.load(); }
  unsigned GetPostedCount() const { return posted_.load(); }

  // Audio side: counts one sample; true when this sample is a posting one.
  bool Count() { return ++counter_ % decimation == 0; }
  void Post(float value) {
    latest_.store(value);
    posted_.fetch_add(1);
  }

  unsigned decimation = 50;

 private:
  String name_;
  std::atomic<int> subscribers_{0};
  std::atomic<float> latest_{0.0f};
  std::atomic<unsigned> posted_{0};
  unsigned counter_ = 0;
};

// What a limiter element feeds with its input and applied gains.
class MaximizerMeteringDelegate {
 public:
  struct GainBlock {
    const float* values = nullptr;
    unsigned count = 0;
  };
  virtual ~MaximizerMeteringDelegate() {}
  virtual LimiterMeterStream* GetGainReductionTraceStream() = 0;
  virtual LimiterMeterStream* GetLevelValueStream() = 0;
  virtual LimiterMeterStream* GetLevelPeakHoldValueStream() = 0;
  virtual LimiterMeterStream* GetGainReductionValueStream() = 0;
  virtual LimiterMeterStream* GetGainReductionPeakHoldValueStream() = 0;
  virtual void OnInput(unsigned frames, float** channels) = 0;
  virtual void OnGain(unsigned frames, GainBlock gains) = 0;
  virtual void Reset() = 0;
};

class DefaultMeteringDelegate : public MaximizerMeteringDelegate {
 public:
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
    float Process(float x);
    void Reset();
    float Get() const { return value_; }

   private:
    bool below_ = false;
    float floor_ = 0.0f, epsilon_ = 0.001f, value_ = 0.0f, coefficient_ = 1.0f;
    unsigned holdSamples_ = 0, counter_ = 0;
  };

  DefaultMeteringDelegate() {}
  void init(ElementDispatcher* owner, unsigned maxBlock, const Config& config);
  bool IsInitialised() const { return owner_ != nullptr; }

  LimiterMeterStream* GetGainReductionTraceStream() override { return streams_[0].get(); }
  LimiterMeterStream* GetLevelValueStream() override { return streams_[1].get(); }
  LimiterMeterStream* GetLevelPeakHoldValueStream() override { return streams_[2].get(); }
  LimiterMeterStream* GetGainReductionValueStream() override { return streams_[3].get(); }
  LimiterMeterStream* GetGainReductionPeakHoldValueStream() override { return streams_[4].get(); }
  void OnInput(unsigned frames, float** channels) override;
  void OnGain(unsigned frames, GainBlock gains) override;
  void Reset() override;

 private:
  bool MeteringWanted() const;

  ElementDispatcher* owner_ = nullptr;
  unsigned channels_ = 0;
  std::vector<std::vector<float>> input_;
  unsigned inputFrames_ = 0;
  PeakHoldValue levelHold_, gainHold_;
  std::unique_ptr<LimiterMeterStream> streams_[5];
  unsigned traceCount_ = 0;
  float traceSum_ = 0.0f;
  float minimum_ = 1.0f;
  bool minimumValid_ = false;
};

}  // namespace ZAV
}  // namespace Shared
}  // namespace DSP
