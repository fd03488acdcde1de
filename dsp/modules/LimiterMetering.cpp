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

void DefaultMeteringDelegate::init(ElementDispatcher* owner, unsigned maxBlock, const Config& config) {
  if (owner_ || !owner) return;
  owner_ = owner;
  channels_ = owner->GetNumChannels();
  input_.assign(channels_, std::vector<float>());
  for (auto& c : input_) c.reserve(maxBlock);
  const float fs = owner->GetSampleRate();
  gainHold_.Init(config.gainReductionPeakHoldMs, config.gainReductionPeakReleaseMs, true, 1.0f, 0.001f, fs);
  levelHold_.Init(config.levelPeakHoldMs, config.levelPeakReleaseMs, false, 0.0f, 0.001f, fs);
  static const char* const kNames[5] = {"%1 Gain Reduction Trace Stream", "%1 Level Value Stream",
                                        "%1 Level Peak Hold Value Stream", "%1 Gain Reduction Value Stream",
                                        "%1 Gain Reduction Peak Hold Value Stream"};
  for (unsigned i = 0; i < 5; ++i) {
    streams_[i].reset(new LimiterMeterStream(String(kNames[i]).Arg(config.name)));
    streams_[i]->decimation = 50;
  }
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

void DefaultMeteringDelegate::OnGain(unsigned frames, GainBlock gains) {
  if (!MeteringWanted()) return;
  LimiterMeterStream& trace = *streams_[0];
  LimiterMeterStream& level = *streams_[1];
  LimiterMeterStream& levelHold = *streams_[2];
  LimiterMeterStream& gr = *streams_[3];
  LimiterMeterStream& grHold = *streams_[4];
  for (unsigned i = 0; i < frames; ++i) {
    if (gains.count != 0 && i < gains.count) {
      const float x = gains.values[i];
      traceSum_ += x;
      ++traceCount_;
      if (!minimumValid_ || x < minimum_) {
        minimum_ = x;
        minimumValid_ = true;
      }
      if (trace.Count() && trace.IsReady()) {
        trace.Post(traceSum_ / float(traceCount_));
        traceSum_ = 0.0f;
        traceCount_ = 0;
      }
      if (gr.Count() && gr.IsReady()) {
        gr.Post(minimum_);
        minimumValid_ = false;
      }
      const float h = gainHold_.Process(x);
      if (grHold.Count() && grHold.IsReady()) grHold.Post(h);
    }
    if (channels_ > 0 && i < inputFrames_) {
      const float y = input_[0][i];
      if (level.Count() && level.IsReady()) level.Post(y);
      const float h = levelHold_.Process(y);
      if (levelHold.Count() && levelHold.IsReady()) levelHold.Post(h);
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
