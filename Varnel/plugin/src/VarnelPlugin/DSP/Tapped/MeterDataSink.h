#pragma once

// A meter fed by one tapped source: the adaptor that receives the source's
// audio and the meter it drives. Made and destroyed on the UI thread.

#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "dsp/element/ChannelConfig.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Tapped/MeterDataSinkAdaptorImpl.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Tapped/MeterElementHost.h"

namespace Ormelin {
namespace DSP {
namespace Meter {

// What a meter needs of whoever feeds it.
template <typename T>
class MeterAdaptor {
 public:
  virtual void PostCommand(::DSP::DSPCommand* command) = 0;
  virtual float GetSampleRate() const = 0;
  virtual int GetNumChannels() const = 0;
  virtual bool IsCurrentThread(::DSP::ElementThreadID thread) const = 0;
  // Delivering thread: the position of the block in progress; invalid
  // between blocks.
  virtual checked_value<int64_t> GetBlockPosition() const = 0;
  virtual void PrepareFFT(unsigned order) = 0;
  virtual IPP::FFTState_Float* GetFFT(unsigned order) = 0;
  virtual uint8_t* GetFFTWorkBuffer() = 0;
  virtual ~MeterAdaptor() = default;
};

template <typename T>
class MeterDataSink;

template <typename T>
class MeterDataSinkAdaptor : public MeterAdaptor<T>, public MeterDataSinkAdaptorImpl {
 public:
  MeterDataSinkAdaptor(::DSP::Meter::MeterDataRegistry* registry, unsigned source, MeterDataSink<T>& sink,
                       Clock clock)
      : MeterDataSinkAdaptorImpl(registry, source, std::move(clock)), sink_(sink) {}
  // Before the meter goes: no delivery may reach it.
  ~MeterDataSinkAdaptor() override { Unsubscribe(); }

  void PostCommand(::DSP::DSPCommand* command) override { MeterDataSinkAdaptorImpl::PostCommand(command); }
  float GetSampleRate() const override { return GetStreamSampleRate(); }
  int GetNumChannels() const override { return GetStreamChannelCount(); }
  bool IsCurrentThread(::DSP::ElementThreadID thread) const override {
    return MeterDataSinkAdaptorImpl::IsCurrentThread(thread);
  }
  checked_value<int64_t> GetBlockPosition() const override { return blockPosition_; }
  void PrepareFFT(unsigned order) override { PrepareFFTOrder(order); }
  IPP::FFTState_Float* GetFFT(unsigned order) override { return GetFFTOrder(order); }
  uint8_t* GetFFTWorkBuffer() override { return GetWorkBuffer(); }

 protected:
  void ProcessBlock(checked_value<int64_t> position, uint32_t frames, float** channels) override {
    blockPosition_ = position;
    sink_.ProcessBlock(position, frames, channels);
    blockPosition_.reset();
  }
  void ResetBlocks() override { sink_.ResetMeter(); }

 private:
  checked_value<int64_t> blockPosition_;
  MeterDataSink<T>& sink_;
};

// T: a meter element made as (host, channel configuration, FFT pool, sample
// rate) with a writable positionOverride and Process, Reset and
// GetProcessingMutex through its host.
template <typename T>
class MeterDataSink {
 public:
  // UI. Registers the adaptor, makes the meter, then subscribes when the
  // registration succeeded.
  MeterDataSink(::DSP::Meter::MeterDataRegistry* registry, unsigned source, std::shared_ptr<MeterElementHost> host,
                float sampleRate, ::DSP::ChannelConfig config, std::shared_ptr<Util::FFTPool> pool,
                MeterDataSinkAdaptorImpl::Clock clock = MeterDataSinkAdaptorImpl::Clock())
      : host_(std::move(host)),
        pool_(std::move(pool)),
        adaptor_(registry, source, *this, std::move(clock)),
        meter_(host_.get(), config, pool_.get(), sampleRate) {
    if (adaptor_.GetSinkHandle().valid()) adaptor_.Subscribe();
  }
  // UI. Unsubscribes (waiting for a delivery inside), then the meter goes,
  // then the adaptor.
  virtual ~MeterDataSink() { adaptor_.Unsubscribe(); }
  MeterDataSink(const MeterDataSink&) = delete;
  MeterDataSink& operator=(const MeterDataSink&) = delete;

  T& GetMeter() { return meter_; }
  MeterDataSinkAdaptor<T>& GetAdaptor() { return adaptor_; }
  MeterElementHost& GetHost() { return *host_; }
  // Blocks the meter's host refused because its mutex was held elsewhere.
  unsigned GetBusyBlockCount() const { return busyBlocks_.load(std::memory_order_relaxed); }

  // Delivering thread, under the adaptor's mutex.
  void ProcessBlock(checked_value<int64_t> position, uint32_t frames, float** channels) {
    Atomic::CriticalSection* mutex = host_->GetProcessingMutex();
    if (!mutex->TryLock()) {
      busyBlocks_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    host_->BeginBlock();
    meter_.positionOverride = position;
    meter_.Process(frames, channels);
    meter_.positionOverride.reset();
    host_->EndBlock();
    mutex->Unlock();
  }
  void ResetMeter() {
    Atomic::CriticalSection* mutex = host_->GetProcessingMutex();
    if (!mutex->TryLock()) {
      busyBlocks_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    meter_.Reset();
    mutex->Unlock();
  }

 private:
  std::shared_ptr<MeterElementHost> host_;
  std::shared_ptr<Util::FFTPool> pool_;
  std::atomic<unsigned> busyBlocks_{0};
  MeterDataSinkAdaptor<T> adaptor_;
  T meter_;
};

// The meter's layout code for a stream's channel count: 1 to 6 channels
// 0 to 5, eight channels 6, 7 and 9 to 24 channels the count plus 4, any
// other count 29.
unsigned LayoutCodeForChannelCount(int count);

}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin
