/*
 * Measures how alike the channels of each pair are and how the level splits between the first two,
 * and publishes both as results. The constructor lays the pairs out in lanes of four and sizes the
 * buffers that the block path reuses. ProcessDSP asks IsRead first, clears old smoothers after an
 * unread stretch, has bad samples replaced, then runs Correlate and Balance. Correlate leaves its
 * values in correlationOutputs_, hits_ per pair, and ProcessDSP publishes them in that same pair
 * order. The lane products and the decimation counter carry over between blocks, so the rate of
 * values does not depend on the block size.
 */
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/PhaseMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TsBase/Util/OneWriterCounter.h"

namespace Ormelin {
namespace DSP {
namespace Meter {
namespace Phase {

Phase::Phase(::DSP::ElementHost* host, ::DSP::ChannelConfig config, const String& name, float sampleRate)
    : ElementDispatcher(host, name, config, 0, 0, sampleRate, 1) {
  correlationDelegate_.reset(new MeterResultDelegate<CorrelationStreamSpec>(this, String("Correlation")));
  balanceDelegate_.reset(new MeterResultDelegate<BalanceStreamSpec>(this, String("Stereo Balance")));
  const unsigned n = GetNumChannels();
  // Lanes 0 to n - 1 pair each channel with itself, so products_[c] is the power of channel c;
  // Correlate relies on that index.
  for (unsigned c = 0; c < n; ++c) {
    laneFirst_.push_back(c);
    laneSecond_.push_back(c);
  }
  // Cross lanes start at index n, in the same i < j order in which Correlate counts them off. Two
  // channels give (0,0), (1,1), (0,1).
  for (unsigned i = 0; i < n; ++i)
    for (unsigned j = i + 1; j < n; ++j) {
      laneFirst_.push_back(i);
      laneSecond_.push_back(j);
    }
  // Fills the last group of four: three channels make 6 lanes, padded to 8. The padding lanes are
  // smoothed like the rest but no value reads them.
  while (laneFirst_.size() % 4) {
    laneFirst_.push_back(0);
    laneSecond_.push_back(0);
  }
  products_.assign(laneFirst_.size(), 0.0f);
  flushed_.assign(std::max(1u, n), 0.0f);
  sane_.Init(n, GetMaxBlockSize());
  registerBoolParam(kEnableBalance, String("PhaseMeter Enable Balance Meter"), true, &balanceEnabled_);
  registerBoolParam(kEnableCorrelation, String("PhaseMeter Enable Correlation Meter"), true, &correlationEnabled_);
  finishParamRegistration();
  const double fs = GetSampleRate();
  // One-pole coefficient for a 50 ms time constant: at 48000 Hz it is 1 - exp(-1 / 2400), about
  // 0.000417.
  smoothing_ = float(1.0 - std::exp(-1.0 / (0.05 * fs)));
  decimation_ = std::max<uint32_t>(1, uint32_t(std::lround(fs / 50.0)));
  // The counter carries at most decimation_ - 1 samples into a block, so F frames yield at most F
  // / decimation_ + 1 values. At 48000 Hz with blocks of 512 this is 512 / 960 + 2 = 2.
  hitCapacity_ = std::max(1u, GetMaxBlockSize()) / decimation_ + 2;
  // n (n + 1) / 2 counts the self pairs too: 3 pairs for two channels.
  correlationOutputs_.assign(size_t(n) * (n + 1) / 2 * hitCapacity_, 0.0f);
  levelAverages_.Init(2, 0.03f, float(fs), 0.0);
  // Overwrites the coefficient with one worked out wholly in double.
  for (auto& a : levelAverages_) a.coefficient = 1.0 - std::exp(-1.0 / (0.03 * fs));
}

Phase::~Phase() {
  levelAverages_.clear();
  correlationOutputs_.clear();
  balanceDelegate_.reset();
  correlationDelegate_.reset();
}

// Clears the balance side and raises the flag. The correlation lanes have their own
// ClearCorrelation.
void Phase::ResetDSP() {
  for (auto& a : levelAverages_) a.Reset();
  balance_ = 0;
  resetRaised.store(true, std::memory_order_release);
}

namespace {

typedef float Float4 __attribute__((vector_size(16)));
typedef int Int4 __attribute__((vector_size(16)));
typedef double Double2 __attribute__((vector_size(16)));
typedef long long Long2 __attribute__((vector_size(16)));

// p += (v - p) k, then 0 where |p| < 1e-20: the smoothing of every lane, as
// each pair's own smoothing stepped it (a power is never negative, so its
// test on p itself is the same).
// The test leaves the chain from one sample to the next to the branch.
inline void Smooth(Float4& p, const Float4& v, float k) {
  p += (v - p) * k;
  const Float4 magnitude = (Float4)((Int4)p & 0x7fffffff);
  // A vector comparison gives -1 in lanes where it holds and 0 elsewhere, so the OR below is
  // nonzero if one lane or more is tiny.
  const Int4 tiny = magnitude < 1e-20f;
  if (tiny[0] | tiny[1] | tiny[2] | tiny[3]) {
    const Float4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    p = tiny ? zero : p;
  }
}

}  // namespace

void Phase::ClearCorrelation() noexcept {
  std::fill(products_.begin(), products_.end(), 0.0f);
  counter_ = 0;
}

void Phase::Correlate(unsigned frames, float** channels) noexcept {
  hits_ = 0;
  const unsigned n = GetNumChannels();
  const unsigned groups = unsigned(products_.size() / 4);
  const uint32_t* first = laneFirst_.data();
  const uint32_t* second = laneSecond_.data();
  float* x = flushed_.data();
  const float k = smoothing_;
  // The value of pair q (i <= j) from the lanes.
  const auto value = [&](unsigned i, unsigned j, unsigned cross) {
    // A self pair uses its own power as the product, so it comes out near 1 whenever the channel
    // is loud enough.
    const float sxx = products_[i], syy = products_[j], sxy = i == j ? products_[i] : products_[cross];
    const float rx = std::sqrt(sxx), ry = std::sqrt(syy);
    // Powers 0.25 and 0.04 with product -0.1 give -0.1 / (0.5 * 0.2) = -1. A channel whose
    // smoothed RMS is 1e-4 or less reads as 0, which also avoids dividing by zero.
    return rx > 1e-4f && ry > 1e-4f ? sxy / (rx * ry) : 0.0f;
  };
  const auto hit = [&]() {
    if (hits_ >= hitCapacity_) return;
    // q numbers the pairs with self pairs included, cross the lanes without them. For two
    // channels, q = 1 is pair (0,1) and reads lane 2.
    unsigned q = 0, cross = n;
    for (unsigned i = 0; i < n; ++i)
      for (unsigned j = i; j < n; ++j) {
        correlationOutputs_[size_t(q++) * hitCapacity_ + hits_] = value(i, j, j == i ? 0 : cross++);
      }
    ++hits_;
  };
  if (groups == 1) {
    // Up to two channels: the lanes stay in a register through the block.
    Float4 p;
    std::memcpy(&p, products_.data(), sizeof p);
    for (unsigned f = 0; f < frames; ++f) {
      for (unsigned c = 0; c < n; ++c) {
        const float s = channels[c][f];
        x[c] = std::fabs(s) < 1e-12f ? 0.0f : s;
      }
      const Float4 v = {x[first[0]] * x[second[0]], x[first[1]] * x[second[1]], x[first[2]] * x[second[2]],
                        x[first[3]] * x[second[3]]};
      Smooth(p, v, k);
      if (++counter_ < decimation_) continue;
      counter_ = 0;
      // hit reads products_, not the register, so the lanes must be stored before it runs.
      std::memcpy(products_.data(), &p, sizeof p);
      hit();
    }
    // Keeps the lanes for the next block.
    std::memcpy(products_.data(), &p, sizeof p);
    return;
  }
  for (unsigned f = 0; f < frames; ++f) {
    for (unsigned c = 0; c < n; ++c) {
      const float s = channels[c][f];
      x[c] = std::fabs(s) < 1e-12f ? 0.0f : s;
    }
    for (unsigned g = 0; g < groups; ++g) {
      const unsigned l = 4 * g;
      const Float4 v = {x[first[l]] * x[second[l]], x[first[l + 1]] * x[second[l + 1]],
                        x[first[l + 2]] * x[second[l + 2]], x[first[l + 3]] * x[second[l + 3]]};
      Float4 p;
      std::memcpy(&p, products_.data() + l, sizeof p);
      Smooth(p, v, k);
      std::memcpy(products_.data() + l, &p, sizeof p);
    }
    if (++counter_ < decimation_) continue;
    counter_ = 0;
    hit();
  }
}

void Phase::Balance(unsigned frames, float** channels) noexcept {
  if (GetNumChannels() < 2) {
    balance_ = 0;
    return;
  }
  // Left and right in two lanes. The largest state in double rounds to the
  // largest of the states rounded to float: rounding keeps the order.
  RunningExp<double>& l = levelAverages_[0];
  RunningExp<double>& r = levelAverages_[1];
  const Double2 coefficient = {l.coefficient, r.coefficient}, zero = {0.0, 0.0};
  Double2 state = {l.state, r.state}, largest = zero;
  const float* left = channels[0];
  const float* right = channels[1];
  for (unsigned n = 0; n < frames; ++n) {
    const Double2 s = {double(left[n]), double(right[n])};
    state += (s * s - state) * coefficient;
    const Long2 tiny = state < 1e-30;
    if (tiny[0] | tiny[1]) state = tiny ? zero : state;
    // Keeps the highest smoothed power within the block, so a short peak still counts when the
    // level has fallen by the block's end.
    largest = largest < state ? state : largest;
  }
  l.state = state[0];
  r.state = state[1];
  const float a = std::sqrt(float(largest[0])), b = std::sqrt(float(largest[1]));
  // RMS 0.5 left and 0.25 right give -0.25 / 0.75, about -0.33. The small constant makes silence 0
  // instead of 0 / 0.
  balance_ = (b - a) / (std::fabs(b) + std::fabs(a) + 1e-5f);
  // Without a free result the value is not sent, but balance_ still holds it.
  if (BalanceResult* res = balanceDelegate_->takeFreeResult()) {
    res->value = balance_;
    balanceDelegate_->publish(res);
  }
}

bool Phase::IsRead() const {
  if (::DSP::ElementHost* host = GetHost())
    if (host->IsMeteringEnabled()) return true;
  return correlationDelegate_->isRunning() || balanceDelegate_->isRunning();
}

void Phase::ProcessDSP(unsigned frames, float** audio) {
  if (!IsRead()) {
    skippedUnread_ = true;
    return;
  }
  // The smoothers stood still while unread, so their state belongs to older audio and must go
  // before this block is measured. This path raises resetRaised as well, through ResetDSP.
  if (skippedUnread_) {
    skippedUnread_ = false;
    ClearCorrelation();
    ResetDSP();
  }
  Util::CountOne(measuredBlocks_);
  // The smoothed powers would keep a NaN, an infinity or the overflowed
  // square of an absurd sample for good: such samples are read as silence.
  float** channels = sane_.View(audio, frames);
  const unsigned n = GetNumChannels();
  if (correlationEnabled_ && n > 0 && frames > 0) {
    Correlate(frames, channels);
    // q must advance exactly as in Correlate's hit, since it selects the pair's run of
    // hitCapacity_ values.
    unsigned q = 0;
    for (unsigned i = 0; i < n; ++i) {
      for (unsigned j = i; j < n; ++j, ++q) {
        for (unsigned h = 0; h < hits_; ++h) {
          CorrelationResult* r = correlationDelegate_->takeFreeResult();
          // Ends this pair's values only; the next pair asks for a free result again.
          if (!r) break;
          r->value = correlationOutputs_[size_t(q) * hitCapacity_ + h];
          r->channelA = i;
          r->channelB = j;
          r->frames = frames;
          correlationDelegate_->publish(r);
        }
      }
    }
  }
  if (balanceEnabled_) Balance(frames, channels);
}

}  // namespace Phase
}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin
