/*
 * Measures correlation and balance from exponentially smoothed powers and cross products. A block
 * that nobody reads is skipped, and the next one read starts from cleared smoothers. Otherwise
 * ProcessPair runs for one channel pair at a time and leaves its values in blockCorrelations_,
 * which ProcessDSP publishes before the next pair overwrites them; trace and current values are
 * published from within the pair pass. Balance follows with at most one value per block.
 */
#include "dsp/meters/PhaseMeter.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/OneWriterCounter.h"

namespace DSP {
namespace Meter {
namespace Phase {

namespace {

// Keeps minute samples, denormals included, out of the correlation smoothers.
inline float FlushInput(float x) { return std::fabs(x) < 1e-12f ? 0.0f : x; }

}  // namespace

Phase::Phase(ElementHost* host, float sampleRate, ChannelConfig config, const String& name)
    : ElementDispatcher(host, name, config, 0, 0, sampleRate, 1) {
  correlationResults_.reset(new MeterResultDelegate<CorrelationResult>(this, String("Correlation")));
  balanceResults_.reset(new MeterResultDelegate<BalanceResult>(this, String("Stereo Balance")));
  balanceResults_->SetResultInterval(50);
  trace_.reset(new MeterResultDelegate<TraceResult>(this, String("Correlation Trace")));
  // The single-value delegates take the two names over in the delegate tables.
  correlation_.reset(new MeterResultDelegate<SingleValueResult>(this, String("Correlation")));
  balance_.reset(new MeterResultDelegate<SingleValueResult>(this, String("Stereo Balance")));

  const unsigned n = GetNumChannels();
  // Indexed [first][second]; only entries with second >= first are used.
  pairs_.assign(n, std::vector<PairState>(n));
  blockCorrelations_.reserve(std::max(1u, GetMaxBlockSize()));

  registerBoolParam(kEnableBalance, String("PhaseMeter Enable Balance Meter"), true, &balanceOn_);
  registerBoolParam(kEnableCorrelation, String("PhaseMeter Enable Correlation Meter"), true, &correlationOn_);
  registerBoolParam(kEnableCorrelationTrace, String("PhaseMeter Enable Correlation Trace Meter"), true, &traceOn_);
  finishParamRegistration();

  const double fs = double(GetSampleRate());
  // One-pole coefficient for a time constant of 50 ms: about 0.000417 at 48 kHz. Without a valid
  // rate it is 1, which means no smoothing.
  alpha_ = fs > 0 ? float(1.0 - std::exp(-1.0 / (0.05 * fs))) : 1.0f;
  // 960 frames at 48 kHz. The lower bound of 1 keeps the interval from becoming zero at very low
  // rates.
  interval_ = std::max<uint32_t>(1, uint32_t(std::lround(fs / 50.0)));

  balanceSmoothers_.Init(2, 0.03f, GetSampleRate(), 0.0);
  // Set directly in double for a time constant of 30 ms, replacing whatever coefficient Init left.
  const double c = fs > 0 ? 1.0 - std::exp(-1.0 / (0.03 * fs)) : 1.0;
  for (auto& s : balanceSmoothers_) s.coefficient = c;
}

Phase::~Phase() {
  balanceSmoothers_.clear();
  pairs_.clear();
  blockCorrelations_.clear();
  balance_.reset();
  correlation_.reset();
  trace_.reset();
  balanceResults_.reset();
  correlationResults_.reset();
}

void Phase::ResetDSP() {
  for (auto& s : balanceSmoothers_) s.Reset();
  balanceValue_ = 0.0f;
  resetRaised_.store(true, std::memory_order_release);
}

bool Phase::IsRead() const {
  if (ElementHost* host = GetHost())
    if (host->IsMeteringEnabled()) return true;
  // One subscriber to any delegate turns on the whole measurement, so a view of the balance alone
  // also keeps enabled correlations running.
  return correlationResults_->HasSubscribers() || balanceResults_->HasSubscribers() || trace_->HasSubscribers() ||
         correlation_->HasSubscribers() || balance_->HasSubscribers();
}

void Phase::ProcessDSP(unsigned frames, float** channels) {
  if (!IsRead()) {
    skippedUnread_ = true;
    return;
  }
  if (skippedUnread_) {
    // The smoothers over recent audio start again; no reset is raised, so a
    // view that follows the meter keeps what it drew.
    skippedUnread_ = false;
    for (auto& row : pairs_) std::fill(row.begin(), row.end(), PairState());
    for (auto& s : balanceSmoothers_) s.Reset();
    balanceValue_ = 0.0f;
  }
  // Counted before the enable flags are looked at, so a block with both meters off counts too.
  Util::CountOne(measuredBlocks_);
  const unsigned n = GetNumChannels();
  if (correlationOn_ && n > 0) {
    for (unsigned first = 0; first < n; ++first) {
      // Starts at first, so each channel is also paired with itself: two channels give the pairs
      // 0-0, 0-1 and 1-1.
      for (unsigned second = first; second < n; ++second) {
        ProcessPair(frames, channels, first, second);
        for (float value : blockCorrelations_) {
          // When no result can be acquired, this value is dropped and the loop goes on.
          if (CorrelationResult* r = correlationResults_->AcquireResult()) {
            r->value = value;
            r->first = first;
            r->second = second;
            r->count = interval_;
            correlationResults_->Publish(r);
          }
        }
      }
    }
  }
  if (balanceOn_) ProcessBalance(frames, channels);
}

void Phase::ProcessPair(unsigned frames, float** channels, unsigned first, unsigned second) {
  // Cleared before the early return, so that the caller cannot publish the previous pair's values
  // again.
  blockCorrelations_.clear();
  if (second < first || !correlationOn_ || frames == 0) return;
  const unsigned n = GetNumChannels();
  const float* xs = channels[n <= 1 ? 0 : first];
  const float* ys = channels[n <= 1 ? 0 : second];
  // Trace and current value exist only for mono, as the channel with itself, and for the stereo
  // pair; with more channels neither is published.
  const bool tracePair = n == 1 || (n == 2 && first == 0 && second == 1);
  PairState& s = pairs_[first][second];
  const float a = alpha_;
  for (unsigned k = 0; k < frames; ++k) {
    const float x = FlushInput(xs[k]);
    const float y = FlushInput(ys[k]);
    s.firstPower += (x * x - s.firstPower) * a;
    // The floor ends the decay in silence at zero before it reaches denormals. The cross term can
    // be negative and so is compared by magnitude.
    if (s.firstPower < 1e-20f) s.firstPower = 0.0f;
    s.secondPower += (y * y - s.secondPower) * a;
    if (s.secondPower < 1e-20f) s.secondPower = 0.0f;
    s.cross += (x * y - s.cross) * a;
    if (std::fabs(s.cross) < 1e-20f) s.cross = 0.0f;
    // The counter carries over between blocks: with an interval of 960 and blocks of 512, the
    // first value falls at k = 447 of the second block.
    if (++s.counter >= interval_) s.counter = 0;
    if (s.counter != 0) continue;

    const float rx = std::sqrt(s.firstPower);
    const float ry = std::sqrt(s.secondPower);
    // All three averages share one coefficient, so the quotient stays within -1 to 1 apart from
    // rounding: equal channels give 1, inverted ones -1. If either level is at or below 1e-4, the
    // value is 0 instead of a ratio of near-zero numbers.
    const float c = (rx > 1e-4f && ry > 1e-4f) ? s.cross / (rx * ry) : 0.0f;
    // Reserved to the largest block, which bounds the values of one pass.
    if (blockCorrelations_.size() < blockCorrelations_.capacity()) blockCorrelations_.push_back(c);
    if (!tracePair) continue;
    const checked_value<unsigned> offset(k + interval_);
    if (TraceResult* t = trace_->AcquireResult()) {
      t->value = c;
      t->count = interval_;
      trace_->Publish(t, offset);
    }
    if (SingleValueResult* v = correlation_->AcquireResult()) {
      v->value = c;
      v->count = interval_;
      correlation_->Publish(v, offset);
    }
  }
}

void Phase::ProcessBalance(unsigned frames, float** channels) {
  if (!balanceOn_) return;
  // Without a second channel the balance reads 0 and nothing is published.
  if (GetNumChannels() < 2) {
    balanceValue_ = 0.0f;
    return;
  }
  RunningExp<double>& left = balanceSmoothers_[0];
  RunningExp<double>& right = balanceSmoothers_[1];
  float lmax = 0.0f, rmax = 0.0f;
  for (unsigned k = 0; k < frames; ++k) {
    const double x1 = channels[0][k];
    const double x2 = channels[1][k];
    left.state += (x1 * x1 - left.state) * left.coefficient;
    if (left.state < 1e-30) left.state = 0.0;
    right.state += (x2 * x2 - right.state) * right.coefficient;
    if (right.state < 1e-30) right.state = 0.0;
    // The block's highest smoothed power counts, not its last, so a short peak early in a long
    // block still shows.
    lmax = std::max(lmax, float(left.state));
    rmax = std::max(rmax, float(right.state));
  }
  const float l = std::sqrt(lmax);
  const float r = std::sqrt(rmax);
  // Negative leans left, positive right: l = 0.1 and r = 0.3 give about 0.5. The small constant
  // avoids dividing zero by zero in silence, which then yields 0.
  balanceValue_ = (r - l) / (std::fabs(l) + std::fabs(r) + 1e-5f);

  if (BalanceResult* b = balanceResults_->AcquireResult()) {
    b->balance = balanceValue_;
    balanceResults_->Publish(b);
  }
  if (SingleValueResult* v = balance_->AcquireResult()) {
    v->value = balanceValue_;
    // The frames the value stands for: this block.
    v->count = frames;
    balance_->Publish(v);
  }
}

}  // namespace Phase
}  // namespace Meter
}  // namespace DSP
