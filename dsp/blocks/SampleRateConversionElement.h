#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/blocks/ResamplerEngine.h"
#include "dsp/blocks/ZAVLimiter.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/element/ElementOffline.h"

namespace DSP {
namespace SRC {

// Renders a whole clip offline at another sample rate through the
// converter, optionally limited, without the converter's latency.
class Resampler : public ElementDispatcher {
 public:
  enum Param : unsigned {
    kSteepness = 0,
    kPreringing = 1,
    kCutoff = 2,
    kSamplingRate = 3,
    kLimiter = 4,
    kChangeTag = 5,
  };

  Resampler(ElementHost* host, unsigned sampleRate, ChannelConfig config, int noParameters);
  ~Resampler() override;

  bool IsRealtimeCapable() const override { return false; }
  bool IsRenderCapable() const override { return true; }
  unsigned GetParamVersion() const override { return 4; }

  unsigned PrepareDefaultExtraBytes() override { return 1; }
  unsigned GetExtraBytesSize() override;
  void GetDefaultExtraBytes(uint8_t* buffer) override;
  unsigned GetDefaultExtraBytesSize() override { return 44; }
  void GetExtraBytes(uint8_t* buffer) override;
  void SetExtraBytes(const uint8_t* buffer, unsigned size) override;

  // Renders the host's source at the target rate; false on a refused range,
  // a failed read or write, a cancel, or a host that cannot size its output. On
  // every false return the host's rate is set back to the source rate.
  bool ProcessRegions(ElementOfflineHost& host) override;

  // Applies filter and rate changes made since the last call (allocates).
  void ApplyPendingChanges();

  const TsResampler::TsResamplerImpl& GetConverter() const { return converter; }
  const Shared::ZAV::ZAVLimiter& GetLimiter() const { return limiter; }
  // Converter latency, plus the limiter's when it is on.
  unsigned GetRenderLatency() const;

  struct Point {
    float x = 0.0f;
    float y = 0.0f;
  };
  const std::vector<Point>& GetFirstPoints() const { return firstPoints; }
  const std::vector<Point>& GetSecondPoints() const { return secondPoints; }
  float GetFraction() const { return fraction; }

 protected:
  void ResetDSP() override;

 private:
  void OnFilterChanged(float);
  void OnRateChanged(float);
  void RebuildFilter();
  void ApplyRate();
  bool Fail(ElementOfflineHost& host);

  bool limiterOn = false;
  bool changeTagOnly = false;
  float steepness = 32.0f;
  float cutoff = 1.0f;
  float preringing = 1.0f;
  float targetRate = 44100.0f;

  TsResampler::TsResamplerImpl converter;
  Shared::ZAV::ZAVLimiter limiter;

  std::vector<Point> firstPoints;
  std::vector<Point> secondPoints;
  float fraction = 0.0f;

  bool filterPending = false;
  // Set from the start, so that a rendering without a rate change still runs
  // at the parameter's rate rather than through the placeholder.
  bool ratePending = true;
};

}  // namespace SRC
}  // namespace DSP
