/*
 * Multiplies audio by fade gains tied to the transport's sample position and silences blocks that
 * lie wholly before the fade-in or after the fade-out. Edits to the two range params are posted as
 * SetFadeParamCommand objects, whose ExecuteDSP writes fadeIn_ and fadeOut_ for ProcessDSP to
 * read. Saved state goes through the params, not through those two fields.
 */
#include "dsp/modules/FadeElement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace DSP {
namespace FadeInOut {

namespace {
// Indexed by the Curve value, so the order here must match that enum.
const char* const kCurveLabels[] = {"Log", "Linear", "Cosine", "Equal power"};

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void PutI64(uint8_t* p, long long v) {
  // Shifting the unsigned form keeps negative positions well defined: -1 becomes eight 0xFF bytes,
  // which GetI64 turns back into -1.
  const uint64_t u = uint64_t(v);
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(u >> (8 * i));
}
uint32_t GetU32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}
long long GetI64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t(p[i]) << (8 * i);
  return (long long)v;
}
// Little-endian layout: a 32-bit zero, then four 64-bit bounds at offsets 4, 12, 20 and 28, 36
// bytes in total. SetExtraBytes ignores a buffer whose first word is not zero.
void WriteState(uint8_t* b, const SampleRange& in, const SampleRange& out) {
  PutU32(b, 0);
  PutI64(b + 4, in.min);
  PutI64(b + 12, in.max);
  PutI64(b + 20, out.min);
  PutI64(b + 28, out.max);
}
}  // namespace

FadeInOut::FadeInOut(ElementHost* host, ChannelConfig config, float sampleRate)
    : ElementDispatcher(host, String("Fade In Out"), config, 0, 0, sampleRate, 1),
      gains_(host ? host->GetMaxBlockSize() : GetMaxBlockSize(), 0.0f),
      fadeInParam_(new FadeRangeParam),
      fadeOutParam_(new FadeRangeParam) {
  fadeInParam_->valueChanged.connect(this, [this](const SampleRange& r) {
    // The unset second value makes ExecuteDSP leave the fade-out range alone, so editing one range
    // cannot overwrite the other.
    PostCommand(new SetFadeParamCommand(this, checked_value<SampleRange>(r), checked_value<SampleRange>()));
  });
  fadeOutParam_->valueChanged.connect(this, [this](const SampleRange& r) {
    PostCommand(new SetFadeParamCommand(this, checked_value<SampleRange>(), checked_value<SampleRange>(r)));
  });
  registerEnumParam(kFadeInType, String("Fade In Type"), value_range<unsigned>(0, 3), kEqualPower, kCurveLabels,
                    &fadeInType_);
  registerEnumParam(kFadeOutType, String("Fade Out Type"), value_range<unsigned>(0, 3), kEqualPower, kCurveLabels,
                    &fadeOutType_);
  finishParamRegistration();
}

FadeInOut::~FadeInOut() = default;

bool SetFadeParamCommand::ExecuteDSP() {
  if (element_) {
    if (fadeOut_.valid()) element_->fadeOut_ = fadeOut_.get();
    if (fadeIn_.valid()) element_->fadeIn_ = fadeIn_.get();
  }
  return false;
}

// The four curves run from 0 at x = 0 to 1 at x = 1 and differ in between: at 0.5, kLog gives
// about 0.28, kLinear and kCosine 0.5, and kEqualPower, handled by the default branch, about 0.68.
double FadeInOut::CurveGain(unsigned type, double x) {
  switch (type) {
    case kLog:
      return 0.5 - 0.5 * std::cos(M_PI * std::pow(x, 1.5));
    case kLinear:
      return x;
    case kCosine:
      return 0.5 - 0.5 * std::cos(M_PI * x);
    default:
      return 0.5 - 0.5 * std::cos(M_PI * std::pow(x, 0.7));
  }
}

void FadeInOut::FillGains(unsigned n, long long first, const SampleRange& r, bool fadeOut, unsigned type) {
  const double length = double(r.max - r.min) + 1.0;
  for (unsigned i = 0; i < n; ++i) {
    // Samples are taken at their centres: the range 0 to 3 has length 4 and yields x = 0.125,
    // 0.375, 0.625, 0.875. Clamping x gives samples outside the range a gain of 0 or 1, so a block
    // may straddle either edge.
    double x = (double(first + (long long)i - r.min) + 0.5) / length;
    x = std::max(0.0, std::min(1.0, x));
    gains_[i] = float(CurveGain(type, fadeOut ? 1.0 - x : x));
  }
}

void FadeInOut::ProcessDSP(unsigned n, float** channels) {
  TransportInfo info;
  GetTransportInfo(info);
  if (!info.valid) return;
  n = std::min<unsigned>(n, unsigned(gains_.size()));
  // While stopped, the position runs on from the last block instead of following the host: after
  // 512 samples from 1000, the next block starts at 1512. After a reset the host's position is
  // taken once more.
  const long long s = (info.playing || !positionValid_) ? info.samplePosition : position_;
  const long long first = n ? s : s + 1;
  const long long last = s + (long long)n - 1;
  const unsigned C = GetNumChannels();
  auto zero = [&]() {
    for (unsigned c = 0; c < C; ++c) std::memset(channels[c], 0, n * sizeof(float));
  };
  auto apply = [&]() {
    for (unsigned c = 0; c < C; ++c)
      for (unsigned i = 0; i < n; ++i) channels[c][i] *= gains_[i];
  };
  const SampleRange in = fadeIn_, out = fadeOut_;
  // A range with min above max turns its fade off. The two fades are applied in turn, so their
  // gains multiply where they overlap.
  if (in.min <= in.max) {
    if (in.min > last) zero();
    else if (std::max(first, in.min) <= std::min(last, in.max)) {
      FillGains(n, first, in, false, fadeInType_);
      apply();
    }
  }
  if (out.min <= out.max) {
    if (out.max < first) zero();
    else if (std::max(first, out.min) <= std::min(last, out.max)) {
      FillGains(n, first, out, true, fadeOutType_);
      apply();
    }
  }
  if (s + (long long)n != std::numeric_limits<long long>::max()) {
    position_ = s + (long long)n;
    positionValid_ = true;
  }
}

void FadeInOut::GetDefaultExtraBytes(uint8_t* buffer) { WriteState(buffer, SampleRange(1, 0), SampleRange(1, 0)); }

void FadeInOut::GetExtraBytes(uint8_t* buffer) { WriteState(buffer, fadeInParam_->get(), fadeOutParam_->get()); }

void FadeInOut::SetExtraBytes(const uint8_t* buffer, unsigned size) {
  if (!buffer || size < kExtraStateSize || GetU32(buffer) != 0) return;
  const SampleRange in(GetI64(buffer + 4), GetI64(buffer + 12));
  const SampleRange out(GetI64(buffer + 20), GetI64(buffer + 28));
  fadeInParam_->setInOneGesture(in);
  fadeOutParam_->setInOneGesture(out);
}

}  // namespace FadeInOut
}  // namespace DSP
