#pragma once

// The metering plug-in's phase element: the correlation of every channel
// pair (one value per fs / 50 samples of a pair, carried across blocks) and
// the left/right balance of every block. The audio is only read. Results
// leave through the "Correlation" and "Stereo Balance" streams.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/MeterResultTransport.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/kernels/RunningSmoothers.h"
#include "dsp/kernels/SaneSamples.h"

namespace Ormelin {
namespace DSP {
namespace Meter {
namespace Phase {

class CorrelationResult : public ResultBase {
 public:
  float value = 0.0f;  // -1 .. +1
  uint32_t channelA = 0;
  uint32_t channelB = 0;  // >= channelA
  uint32_t frames = 0;    // length of the block that produced the value
};

class BalanceResult : public ResultBase {
 public:
  float value = 0.0f;  // -1 left only .. +1 right only
};

struct CorrelationStreamSpec {
  typedef CorrelationResult Result;
};
struct BalanceStreamSpec {
  typedef BalanceResult Result;
};

class Phase : public ::DSP::ElementDispatcher {
 public:
  enum Params : unsigned { kEnableBalance = 0, kEnableCorrelation = 1 };

  // UI.
  Phase(::DSP::ElementHost* host, ::DSP::ChannelConfig config, const String& name, float sampleRate);
  ~Phase() override;

  bool IsActive(::DSP::ElementThreadID) const noexcept override { return true; }
  bool ProducesOutput() const override { return false; }

  MeterResultDelegate<CorrelationStreamSpec>& GetCorrelationDelegate() { return *correlationDelegate_; }
  MeterResultDelegate<BalanceStreamSpec>& GetBalanceDelegate() { return *balanceDelegate_; }

  // Raised by every reset (processing side); the vectorscope lowers it on
  // the UI thread.
  std::atomic<bool> resetRaised{false};

  uint32_t GetDecimation() const { return decimation_; }
  // Processing side, or while no block runs.
  float GetBalance() const { return balance_; }

  // Any. The meter is read: the host shows meters (the editor is open) or
  // one of its streams runs. An unread meter measures nothing; read again,
  // it starts from cleared smoothers, so that its values are those of the
  // signal from then on.
  bool IsRead() const;
  // Any: the blocks measured so far.
  uint64_t GetMeasuredBlocks() const { return measuredBlocks_.load(std::memory_order_relaxed); }

 protected:
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  // The smoothed products of every pair run in lanes of four: first each
  // channel's power (a pair of a channel with itself), then the cross
  // product of each pair i < j; all share one decimation counter. Each
  // pair's values of a block are kept in pair order for publishing.
  void Correlate(unsigned frames, float** channels) noexcept;
  void ClearCorrelation() noexcept;
  void Balance(unsigned frames, float** channels) noexcept;

  std::unique_ptr<MeterResultDelegate<CorrelationStreamSpec>> correlationDelegate_;
  std::unique_ptr<MeterResultDelegate<BalanceStreamSpec>> balanceDelegate_;
  bool correlationEnabled_ = true;
  std::vector<float> products_;        // the lanes' smoothed products
  std::vector<uint32_t> laneFirst_, laneSecond_;  // the channels of each lane
  std::vector<float> flushed_;         // one frame of the channels, tiny samples as 0
  uint32_t counter_ = 0;
  // The values of a block: hitCapacity_ per pair, hits_ used.
  std::vector<float> correlationOutputs_;
  unsigned hits_ = 0, hitCapacity_ = 0;
  float smoothing_ = 0;
  uint32_t decimation_ = 1;
  bool balanceEnabled_ = true;
  float balance_ = 0;
  RunningExps<double> levelAverages_;
  ::DSP::SaneSamples sane_;
  bool skippedUnread_ = false;  // processing side
  std::atomic<uint64_t> measuredBlocks_{0};
};

}  // namespace Phase
}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin
