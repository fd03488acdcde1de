#include "dsp/modules/LimiterMetering.h"

#include <algorithm>
#include <cmath>

#include "dsp/element/ElementDispatcher.h"
#include "dsp/element/ElementHost.h"
#include "math/SimdScan.h"

namespace DSP {
namespace Shared {
namespace ZAV {

namespace {

// Whether x[0 .. n) are all exactly 1 (no gain reduction).
bool AllUnity(const float* x, unsigned n) {
  for (unsigned i = 0; i < n; ++i)
    if (x[i] != 1.0f) return false;
  return true;
}

}  // namespace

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

bool DefaultMeteringDelegate::MeteringWanted() {
  ElementHost* host = owner_ ? owner_->GetHost() : nullptr;
  bool wanted = host && host->IsMeteringEnabled();
  if (!wanted && owner_) {
    wanted = trace_->HasSubscribers();
    for (auto& v : values_) wanted = wanted || v->HasSubscribers();
  }
  // Read again after an unread stretch, the holds go on from what they held;
  // only the trace's running mean starts again.
  if (wanted && skipped_) {
    traceSum_ = 0.0f;
    traceCount_ = 0;
    minimumValid_ = false;
  }
  skipped_ = !wanted;
  return wanted;
}

void DefaultMeteringDelegate::OnInput(unsigned frames, float** channels) {
  // Only the first channel is metered.
  inputFrames_ = 0;
  if (!MeteringWanted()) return;
  if (channels_ == 0) return;
  inputFrames_ = std::min<unsigned>(frames, unsigned(input_[0].capacity()));
  input_[0].assign(channels[0], channels[0] + inputFrames_);
}

float DefaultMeteringDelegate::PeakHoldValue::Run(const float* x, unsigned n) {
  // Holding the largest values over a floor of +0, the value never falls
  // below +0, and there floor + (value - floor) c is value c to the bit: one
  // step of the serial release instead of three.
  if (!below_ && floor_ == 0.0f && !std::signbit(floor_) && coefficient_ >= 0.0f) return RunFrom<true>(x, n);
  return RunFrom<false>(x, n);
}

template <bool kZeroFloor>
float DefaultMeteringDelegate::PeakHoldValue::RunFrom(const float* x, unsigned n) {
  float value = value_;
  unsigned counter = counter_;
  const float floor = floor_, coefficient = coefficient_, epsilon = epsilon_;
  for (unsigned i = 0; i < n;) {
    // Held, or resting on the floor: the value stands until a capture, the
    // hold counting down (at the floor it stays 0). A zero of the other sign
    // is not at rest: a release step gives it the floor's sign.
    const bool resting = value == floor && std::signbit(value) == std::signbit(floor);
    if (counter > 0 || resting) {
      const unsigned span = counter > 0 ? std::min(counter, n - i) : n - i;
      const unsigned at = i + Simd::FirstBeyond(x + i, span, value, below_);
      if (counter > 0) counter -= at - i;
      i = at;
      if (i < n && (below_ ? (x[i] < value) : (x[i] > value))) {
        value = x[i++];
        counter = holdSamples_;
      }
      continue;
    }
    if (kZeroFloor) {
      // Releasing until a capture or the floor: the serial chain is one
      // product a sample, the two tests branch beside it.
      for (;;) {
        if (x[i] > value) {
          value = x[i++];
          counter = holdSamples_;
          break;
        }
        value *= coefficient;
        ++i;
        if (value < epsilon) {
          value = floor;
          break;
        }
        if (i == n) break;
      }
      continue;
    }
    const bool captures = below_ ? (x[i] < value) : (x[i] > value);
    if (captures) {
      value = x[i];
      counter = holdSamples_;
    } else {
      value = floor + (value - floor) * coefficient;
      if (std::fabs(value - floor) < epsilon) value = floor;
    }
    ++i;
  }
  value_ = value;
  counter_ = counter;
  return value;
}

template <typename R, typename Run, typename Sent>
void DefaultMeteringDelegate::Publish(Meter::MeterResultDelegate<R>& stream, unsigned n, Run&& run, Sent&& sent) {
  if (n == 0) return;
  if (!stream.IsPublishing()) {
    run(0u, n);
    return;
  }
  for (unsigned begin = 0; begin < n;) {
    // The sample on which the running count next reaches a multiple of the
    // decimation, or wraps to 0 (an unsigned 32-bit count).
    const uint32_t count = stream.sampleCounter + 1u, r = count % kDecimation;
    uint32_t ahead = r == 0 ? 0u : kDecimation - r;
    if (count != 0 && uint32_t(0u - count) < ahead) ahead = uint32_t(0u - count);
    const unsigned at = begin + ahead;
    if (at >= n) {
      stream.sampleCounter += n - begin;
      run(begin, n);
      return;
    }
    stream.sampleCounter += at + 1 - begin;
    const float value = run(begin, at + 1);
    R* result = stream.GetManager().TakeFreeResult();
    if (result) {
      result->value = value;
      result->count = kDecimation;
      stream.GetManager().Publish(result, checked_value<unsigned>(at));
    }
    sent(result != nullptr);
    begin = at + 1;
  }
}

void DefaultMeteringDelegate::OnGain(unsigned frames, GainBlock gains) {
  if (!MeteringWanted()) return;
  // Each stream walks its samples in runs that end where it sends a result.
  const unsigned g = gains.count != 0 ? std::min(frames, gains.count) : 0u;
  const float* x = gains.values;
  auto none = [](bool) {};
  // The trace: the mean of every gain since the last value sent.
  Publish(
      *trace_, g,
      [&](unsigned b, unsigned e) {
        float sum = traceSum_;
        const float n = float(e - b);
        // Gains of 1 onto a whole number that stays within 2^24: every
        // addition is exact, so the run is one addition.
        if (sum >= 0.0f && sum <= 16777216.0f - n && sum == std::floor(sum) && AllUnity(x + b, e - b))
          sum += n;
        else
          for (unsigned i = b; i < e; ++i) sum += x[i];
        traceSum_ = sum;
        traceCount_ += e - b;
        return traceSum_ / float(traceCount_);
      },
      [&](bool sent) {
        if (sent) {
          traceSum_ = 0.0f;
          traceCount_ = 0;
        }
      });
  // The gain reduction: the smallest gain since the last value sent.
  Publish(
      *values_[2], g,
      [&](unsigned b, unsigned e) {
        float m = minimum_;
        bool valid = minimumValid_;
        if (e > b && AllUnity(x + b, e - b)) {
          if (!valid || 1.0f < m) m = 1.0f;
          valid = true;
        } else {
          for (unsigned i = b; i < e; ++i) {
            if (!valid || x[i] < m) {
              m = x[i];
              valid = true;
            }
          }
        }
        minimum_ = m;
        minimumValid_ = valid;
        return m;
      },
      [&](bool sent) {
        if (sent) minimumValid_ = false;
      });
  Publish(
      *values_[3], g, [&](unsigned b, unsigned e) { return gainHold_.Run(x + b, e - b); }, none);
  const unsigned l = channels_ > 0 ? std::min(frames, inputFrames_) : 0u;
  const float* y = l ? input_[0].data() : nullptr;
  Publish(
      *values_[0], l, [&](unsigned, unsigned e) { return y[e - 1]; }, none);
  Publish(
      *values_[1], l, [&](unsigned b, unsigned e) { return levelHold_.Run(y + b, e - b); }, none);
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
