#include "dsp/modules/LimiterMetering.h"

#include <algorithm>
#include <cmath>

#include "dsp/element/ElementDispatcher.h"
#include "dsp/element/ElementHost.h"

namespace DSP {
namespace Shared {
namespace ZAV {

void DefaultMeteringDelegate::PeakHoldValue::Init(float holdMs, float releaseMs, bool below, float floor,
                                                  float epsilon, float fs) {
  below_ = below;
  floor_ = floor;
  epsilon_ = epsilon;
  holdSamples_ = static_cast<unsigned>(std::lround(std::round(holdMs) * 0.001 * fs));
  const double release = std::round(releaseMs) * 0.001 * fs;
  coefficient_ = release > 0.0 ? float(std::exp(-1.0 / release)) : 0.0f;
  Reset();
}

void DefaultMeteringDelegate::PeakHoldValue::Reset() {
  value_ = floor_;
  counter_ = 0;
}

float DefaultMeteringDelegate::PeakHoldValue::Process(float x) {
  const bool captures = below_ ? (x < value_) : (x > value_);
  if (captures) {
    value_ = x;
    counter_ = holdSamples_;
  } else if (counter_ > 0) {
    --counter_;
  } else {
    value_ = floor_ + (value_ - floor_) * coefficient_;
    if (std::fabs(value_ - floor_) < epsilon_) value_ = floor_;
  }
  return value_;
}

DefaultMeteringDelegate::~DefaultMeteringDelegate() = default;

void DefaultMeteringDelegate::init(ElementDispatcher* owner, unsigned maxBlock, const Config& config,
                                   Meter::MeterDelegateTables* tables) {
  if (owner_ || !owner) return;
  owner_ = owner;
  channels_ = owner->GetNumChannels();
  input_.assign(channels_, std::vector<float>());
  for (auto& c : input_) c.reserve(maxBlock);
  const float fs = owner->GetSampleRate();
  gainHold_.Init(config.gainReductionPeakHoldMs, config.gainReductionPeakReleaseMs, true, 1.0f, 0.001f, fs);
  levelHold_.Init(config.levelPeakHoldMs, config.levelPeakReleaseMs, false, 0.0f, 0.001f, fs);
  trace_.reset(new LimiterTraceStream(owner, String("%1 Gain Reduction Trace Stream").Arg(config.name)));
  static const char* const kValueNames[4] = {"%1 Level Value Stream", "%1 Level Peak Hold Value Stream",
                                             "%1 Gain Reduction Value Stream",
                                             "%1 Gain Reduction Peak Hold Value Stream"};
  for (unsigned i = 0; i < 4; ++i) values_[i].reset(new LimiterValueStream(owner, String(kValueNames[i]).Arg(config.name)));
  auto list = [tables](Meter::MeterResultDelegateBase* d, const String& name, boost::any any) {
    if (!tables) return;
    tables->MeterDelegateTable()[name] = any;
    tables->GetMeterDelegateBases()[name] = d;
  };
  list(trace_.get(), trace_->GetName(), boost::any(trace_.get()));
  for (auto& v : values_) list(v.get(), v->GetName(), boost::any(v.get()));
}

bool DefaultMeteringDelegate::MeteringWanted() const {
  ElementHost* host = owner_ ? owner_->GetHost() : nullptr;
  return host && host->IsMeteringEnabled();
}

void DefaultMeteringDelegate::OnInput(unsigned frames, float** channels) {
  if (!MeteringWanted()) return;
  inputFrames_ = 0;
  for (unsigned c = 0; c < channels_; ++c) {
    const unsigned n = std::min<unsigned>(frames, unsigned(input_[c].capacity()));
    input_[c].assign(channels[c], channels[c] + n);
    inputFrames_ = c == 0 ? n : inputFrames_;
  }
}

template <typename R>
bool DefaultMeteringDelegate::Emit(Meter::MeterResultDelegate<R>& stream, float value, unsigned i) {
  if (!stream.IsPublishing()) return false;
  if (++stream.sampleCounter % kDecimation != 0) return false;
  R* r = stream.GetManager().TakeFreeResult();
  if (!r) return false;
  r->value = value;
  r->count = kDecimation;
  stream.GetManager().Publish(r, checked_value<unsigned>(i));
  return true;
}

void DefaultMeteringDelegate::OnGain(unsigned frames, GainBlock gains) {
  if (!MeteringWanted()) return;
  LimiterValueStream& level = *values_[0];
  LimiterValueStream& levelHold = *values_[1];
  LimiterValueStream& gr = *values_[2];
  LimiterValueStream& grHold = *values_[3];
  for (unsigned i = 0; i < frames; ++i) {
    if (gains.count != 0 && i < gains.count) {
      const float x = gains.values[i];
      traceSum_ += x;
      ++traceCount_;
      if (!minimumValid_ || x < minimum_) {
        minimum_ = x;
        minimumValid_ = true;
      }
      // A trace value covers every gain since the last one sent.
      if (Emit(*trace_, traceSum_ / float(traceCount_), i)) {
        traceSum_ = 0.0f;
        traceCount_ = 0;
      }
      if (Emit(gr, minimum_, i)) minimumValid_ = false;
      Emit(grHold, gainHold_.Process(x), i);
    }
    if (channels_ > 0 && i < inputFrames_) {
      const float y = input_[0][i];
      Emit(level, y, i);
      Emit(levelHold, levelHold_.Process(y), i);
    }
  }
}

void DefaultMeteringDelegate::Reset() {
  if (!owner_) return;
  gainHold_.Reset();
  levelHold_.Reset();
  traceSum_ = 0.0f;
  traceCount_ = 0;
}

}  // namespace ZAV
}  // namespace Shared
}  // namespace DSP
