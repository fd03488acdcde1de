#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/PhaseMeter.h"

#include <algorithm>
#include <cmath>

namespace Ormelin {
namespace DSP {
namespace Meter {
namespace Phase {

Phase::Phase(::DSP::ElementHost* host, ::DSP::ChannelConfig config, const String& name, float sampleRate)
    : ElementDispatcher(host, name, config, 0, 0, sampleRate, 1) {
  correlationDelegate_.reset(new MeterResultDelegate<CorrelationStreamSpec>(this, String("Correlation")));
  balanceDelegate_.reset(new MeterResultDelegate<BalanceStreamSpec>(this, String("Stereo Balance")));
  const unsigned n = GetNumChannels();
  cells_.assign(n, std::vector<PairState>(n));
  correlationOutputs_.reserve(std::max(1u, GetMaxBlockSize()));
  sane_.Init(n, GetMaxBlockSize());
  registerBoolParam(kEnableBalance, String("PhaseMeter Enable Balance Meter"), true, &balanceEnabled_);
  registerBoolParam(kEnableCorrelation, String("PhaseMeter Enable Correlation Meter"), true, &correlationEnabled_);
  finishParamRegistration();
  const double fs = GetSampleRate();
  smoothing_ = float(1.0 - std::exp(-1.0 / (0.05 * fs)));
  decimation_ = std::max<uint32_t>(1, uint32_t(std::lround(fs / 50.0)));
  levelAverages_.Init(2, 0.03f, float(fs), 0.0);
  for (auto& a : levelAverages_) a.coefficient = 1.0 - std::exp(-1.0 / (0.03 * fs));
}

Phase::~Phase() {
  levelAverages_.clear();
  cells_.clear();
  correlationOutputs_.clear();
  balanceDelegate_.reset();
  correlationDelegate_.reset();
}

void Phase::ResetDSP() {
  for (auto& a : levelAverages_) a.Reset();
  balance_ = 0;
  resetRaised.store(true, std::memory_order_release);
}

void Phase::Correlate(unsigned i, unsigned j, unsigned frames, float** channels) noexcept {
  correlationOutputs_.clear();
  PairState& p = cells_[i][j];
  const float* a = channels[i];
  const float* b = channels[j];
  const float k = smoothing_;
  for (unsigned n = 0; n < frames; ++n) {
    float x = a[n], y = b[n];
    if (std::fabs(x) < 1e-12f) x = 0;
    if (std::fabs(y) < 1e-12f) y = 0;
    p.sxx += (x * x - p.sxx) * k;
    if (p.sxx < 1e-20f) p.sxx = 0;
    p.syy += (y * y - p.syy) * k;
    if (p.syy < 1e-20f) p.syy = 0;
    p.sxy += (x * y - p.sxy) * k;
    if (std::fabs(p.sxy) < 1e-20f) p.sxy = 0;
    if (++p.counter < decimation_) continue;
    p.counter = 0;
    const float rx = std::sqrt(p.sxx), ry = std::sqrt(p.syy);
    const float v = rx > 1e-4f && ry > 1e-4f ? p.sxy / (rx * ry) : 0.0f;
    if (correlationOutputs_.size() < correlationOutputs_.capacity()) correlationOutputs_.push_back(v);
  }
}

void Phase::Balance(unsigned frames, float** channels) noexcept {
  if (GetNumChannels() < 2) {
    balance_ = 0;
    return;
  }
  float maxL = 0, maxR = 0;
  RunningExp<double>& l = levelAverages_[0];
  RunningExp<double>& r = levelAverages_[1];
  for (unsigned n = 0; n < frames; ++n) {
    const double sl = channels[0][n], sr = channels[1][n];
    l.state += (sl * sl - l.state) * l.coefficient;
    if (l.state < 1e-30) l.state = 0;
    r.state += (sr * sr - r.state) * r.coefficient;
    if (r.state < 1e-30) r.state = 0;
    maxL = std::max(maxL, float(l.state));
    maxR = std::max(maxR, float(r.state));
  }
  const float a = std::sqrt(maxL), b = std::sqrt(maxR);
  balance_ = (b - a) / (std::fabs(b) + std::fabs(a) + 1e-5f);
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
  if (skippedUnread_) {
    skippedUnread_ = false;
    for (auto& row : cells_) std::fill(row.begin(), row.end(), PairState());
    ResetDSP();
  }
  measuredBlocks_.store(measuredBlocks_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  // The smoothed powers would keep a NaN, an infinity or the overflowed
  // square of an absurd sample for good: such samples are read as silence.
  float** channels = sane_.View(audio, frames);
  const unsigned n = GetNumChannels();
  if (correlationEnabled_ && n > 0 && frames > 0) {
    for (unsigned i = 0; i < n; ++i) {
      for (unsigned j = i; j < n; ++j) {
        Correlate(i, j, frames, channels);
        for (float v : correlationOutputs_) {
          CorrelationResult* r = correlationDelegate_->takeFreeResult();
          if (!r) break;
          r->value = v;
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
