#pragma once

// Correlation of every channel pair, a correlation trace and current value
// for the first pair, and the stereo balance of the first two channels. The
// audio passes unchanged.

#include <atomic>
#include <memory>
#include <vector>

#include "dsp/kernels/RunningSmoothers.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/meters/MeterResultTransport.h"

namespace DSP {
namespace Meter {
namespace Phase {

class CorrelationResult : public ResultBase {
 public:
  unsigned GetMemorySize() const override { return sizeof(CorrelationResult); }
  float value = 0.0f;
  uint32_t first = 0;
  uint32_t second = 0;
  uint32_t count = 0;
};

class BalanceResult : public ResultBase {
 public:
  unsigned GetMemorySize() const override { return sizeof(BalanceResult); }
  float balance = 0.0f;
};

class Phase : public ElementDispatcher, public MeterDelegateTables {
 public:
  MeterResultDelegateMap GetMeterResultDelegates() const override { return GetMeterDelegates(); }
  enum Param : unsigned { kEnableBalance = 0, kEnableCorrelation = 1, kEnableCorrelationTrace = 2 };

  Phase(ElementHost* host, float sampleRate, ChannelConfig config, const String& name);
  Phase(ElementHost* host, ChannelConfig config, const String& name, float sampleRate)
      : Phase(host, sampleRate, config, name) {}
  ~Phase() override;

  bool IsActive(ElementThreadID) const noexcept override { return true; }

  MeterResultDelegate<CorrelationResult>* GetCorrelationResultDelegate() const { return correlationResults_.get(); }
  MeterResultDelegate<BalanceResult>* GetBalanceResultDelegate() const { return balanceResults_.get(); }
  MeterResultDelegate<TraceResult>* GetTraceDelegate() const { return trace_.get(); }
  MeterResultDelegate<SingleValueResult>* GetCorrelationDelegate() const { return correlation_.get(); }
  MeterResultDelegate<SingleValueResult>* GetBalanceDelegate() const { return balance_.get(); }

  // Frames per correlation value: fs / 50, rounded.
  uint32_t GetUpdateInterval() const { return interval_; }
  float GetBalance() const { return balanceValue_; }

  // Any. The meter is read: the host shows meters or a view is subscribed.
  // An unread meter measures nothing; read again, it starts from cleared
  // smoothers, so that its values are those of the signal from then on, and
  // raises no reset (a following view keeps what it drew).
  bool IsRead() const;
  // Any: the blocks measured so far.
  uint64_t GetMeasuredBlocks() const { return measuredBlocks_.load(std::memory_order_relaxed); }

  // Raised by every processing reset; a view that follows the meter lowers
  // it and learns in the same step whether it was raised, so that a reset
  // landing in between is never lost.
  bool IsResetRaised() const noexcept { return resetRaised_.load(std::memory_order_acquire); }
  bool LowerResetFlag() noexcept { return resetRaised_.exchange(false, std::memory_order_acq_rel); }

 protected:
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  struct PairState {
    float firstPower = 0.0f;
    float secondPower = 0.0f;
    float cross = 0.0f;
    uint32_t counter = 0;
  };

  void ProcessPair(unsigned frames, float** channels, unsigned first, unsigned second);
  void ProcessBalance(unsigned frames, float** channels);

  std::unique_ptr<MeterResultDelegate<CorrelationResult>> correlationResults_;
  std::unique_ptr<MeterResultDelegate<BalanceResult>> balanceResults_;
  std::unique_ptr<MeterResultDelegate<TraceResult>> trace_;
  std::unique_ptr<MeterResultDelegate<SingleValueResult>> correlation_;
  std::unique_ptr<MeterResultDelegate<SingleValueResult>> balance_;
  bool correlationOn_ = true;
  std::vector<float> blockCorrelations_;
  std::vector<std::vector<PairState>> pairs_;
  float alpha_ = 1.0f;
  uint32_t interval_ = 1;
  bool balanceOn_ = true;
  float balanceValue_ = 0.0f;
  RunningExps<double> balanceSmoothers_;
  bool traceOn_ = true;
  std::atomic<bool> resetRaised_{false};
  bool skippedUnread_ = false;  // audio thread
  std::atomic<uint64_t> measuredBlocks_{0};
};

}  // namespace Phase
}  // namespace Meter
}  // namespace DSP
