#pragma once

// A meter's door to one stream of the shared metering-data registry. It
// registers as a sink, subscribes to the stream, and receives the stream's
// audio on the registry's delivery thread (never the UI thread). A delivery
// runs the commands queued for the processing side and hands the audio on in
// blocks of at most 8192 frames, all under the adaptor's mutex, which it only
// tries: a delivery that finds the mutex taken is dropped (and counted).
//
// While no delivery runs and none began within the last 2500 ms (or none
// has happened yet), the UI side takes the mutex and plays the processing
// side of the queued commands itself, so that commands neither pile up nor
// wait for audio that does not come.
//
// Unsubscribing and destruction wait until no delivery is inside; the gate,
// the queues and the registration are those of MeterDataSinkBase, and
// destruction frees whatever either queue holds.

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/ElementTypes.h"
#include "dsp/meters/MeterDataRegistry.h"
#include "dsp/meters/MeterDataSinkBase.h"
#include "math/FFTPool.h"

namespace Ormelin {
namespace DSP {
namespace Meter {

class MeterDataSinkAdaptorImpl : public ::DSP::Meter::MeterDataSinkBase {
 public:
  static constexpr uint32_t kMaxBlock = 8192;
  static constexpr uint64_t kIdleAfterMs = 2500;
  // Milliseconds, monotonic.
  typedef std::function<uint64_t()> Clock;

  // UI. Reads the stream's rate and channel count and registers as a sink.
  // The registry (not owned) may be null: the adaptor then stays inert.
  MeterDataSinkAdaptorImpl(::DSP::Meter::MeterDataRegistry* registry, unsigned source, Clock clock = Clock());
  ~MeterDataSinkAdaptorImpl() override;
  MeterDataSinkAdaptorImpl(const MeterDataSinkAdaptorImpl&) = delete;
  MeterDataSinkAdaptorImpl& operator=(const MeterDataSinkAdaptorImpl&) = delete;

  // UI. Takes the command: queues it for the processing side while
  // deliveries come; otherwise runs the queued commands and then this one
  // at once (processing side, then UI side). Deleted once no longer pending.
  void PostCommand(::DSP::DSPCommand* command);
  // UI, once per display tick: completes the commands that came back
  // (queueing those still pending again, deleting the others); then, while
  // deliveries have stopped, plays the processing side itself.
  void ServiceUI();
  // Any: the processing kind on the thread inside a delivery, the UI kind
  // on any other; the other kind too while deliveries have stopped.
  bool IsCurrentThread(::DSP::ElementThreadID thread) const;

  void PrepareFFTOrder(unsigned order) { GetFFTPool().Prepare(order); }
  IPP::FFTState_Float* GetFFTOrder(unsigned order) { return GetFFTPool().Get(order); }
  uint8_t* GetWorkBuffer() { return GetFFTPool().GetWorkBuffer(); }

  // Subscriber part; delivering thread.
  void OnData(unsigned source, checked_value<uint64_t> position, int channels, int frames, float** data) override;
  // The stream restarts: the next delivery resets first.
  void Reset(unsigned source) override;

  // Sink notifications and the remaining subscriber notifications: no effect.
  void OnSinkNotification0(unsigned) override {}
  void OnSinkNotification1(unsigned) override {}
  void OnSinkNotification2(unsigned) override {}
  void OnSubscriberNotification0(unsigned) override {}
  void OnSubscriberNotification1(unsigned) override {}
  void OnSubscriberNotification2(unsigned) override {}

 protected:
  // Delivering thread, under the mutex: one block of at most 8192 frames
  // with its stream position.
  virtual void ProcessBlock(checked_value<int64_t> position, uint32_t frames, float** channels) = 0;
  // Delivering thread, under the mutex, before the next block after the
  // stream restarted.
  virtual void ResetBlocks() = 0;

 private:
  bool IsIdle() const;
  // UI: while deliveries have stopped, the processing side of the queued
  // commands, then the UI side of those that came back.
  void RunWhileIdle();

  Clock clock_;
  std::vector<float*> pointers_;
  std::atomic<bool> resetPending_{false};
  std::atomic<bool> started_{false};
  std::atomic<uint64_t> lastStart_{0};
};

}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin
