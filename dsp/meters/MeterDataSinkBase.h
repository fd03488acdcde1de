#pragma once

// What every receiving end of one source of the shared metering-data
// registry has in common, however it hands the audio on: the source's rate
// and channel count, read once; the registration as a sink for the
// adaptor's lifetime and the subscription; the two command queues, to the
// processing side and back; an FFT pool; and the gate a delivery passes.
//
// A delivery is counted in for its whole length. It is refused once the
// sink is closed (Unsubscribe, destruction), ignored (and counted) for a
// channel count other than the source's or missing buffers, and dropped
// (and counted) when it finds the adaptor's mutex taken: it only tries the
// mutex, never waits for it. Unsubscribe and destruction close the sink and
// return once no delivery is inside.
//
// A class that hands the audio on must call Unsubscribe in its own
// destructor, before its members go: a delivery may still be inside them.

#include <atomic>
#include <cstdint>
#include <thread>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/String.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/DSPCommandFIFO.h"
#include "dsp/element/ElementTypes.h"
#include "dsp/meters/MeterDataRegistry.h"
#include "math/FFTPool.h"

namespace DSP {
namespace Meter {

class MeterDataSinkBase : public MeterDataSinkEvents, public MeterDataSubscriber {
 public:
  static constexpr unsigned kQueueSize = 512;

  // What destruction does with a command that is still pending: free it
  // (the adaptor owns every command posted to it), or leave it to whoever
  // remembers it and ends it. Commands no longer pending, and cancelled
  // ones, are freed either way.
  enum class PendingAtEnd { kFree, kLeaveToHolder };

  // UI. Reads the source's rate and channel count and registers as a sink.
  // The registry (not owned) may be null: the adaptor then stays inert.
  MeterDataSinkBase(MeterDataRegistry* registry, unsigned source, const String& processQueueName,
                    const String& returnQueueName, PendingAtEnd pendingAtEnd);
  ~MeterDataSinkBase() override;
  MeterDataSinkBase(const MeterDataSinkBase&) = delete;
  MeterDataSinkBase& operator=(const MeterDataSinkBase&) = delete;

  // Whether a source with this rate and channel count can be measured at
  // all: a finite positive rate and at least one channel. Nothing is
  // attached to any other.
  static bool IsMeasurable(float sampleRate, int channels);

  // UI. Subscribing needs a valid sink handle and opens the sink again.
  bool Subscribe();
  // UI. Closes the sink, unsubscribes when subscribed, and returns once no
  // delivery is inside.
  void Unsubscribe();

  MeterDataRegistry* GetRegistry() const { return registry_; }
  unsigned GetSource() const { return source_; }
  float GetStreamSampleRate() const { return sampleRate_; }
  int GetStreamChannelCount() const { return channels_; }
  const checked_value<uint32_t>& GetSinkHandle() const { return sinkHandle_; }
  bool IsSubscribed() const { return subscribed_.load(std::memory_order_acquire); }
  Util::FFTPool& GetFFTPool() { return fftPool_; }

  // Any.
  unsigned GetQueuedCommandCount() const { return processFIFO_.GetCount(); }
  unsigned GetReturnedCommandCount() const { return returnFIFO_.GetCount(); }
  // Deliveries dropped because the mutex was taken, and those ignored for
  // their channel count or buffers.
  unsigned GetBusyDeliveryCount() const { return busyDeliveries_.load(std::memory_order_relaxed); }
  unsigned GetIgnoredDeliveryCount() const { return ignoredDeliveries_.load(std::memory_order_relaxed); }

 protected:
  // Delivering thread: a delivery's pass through the gate, held for the
  // whole delivery. While admitted it holds the mutex and marks its thread
  // as the processing side.
  class Delivery {
   public:
    Delivery(MeterDataSinkBase& sink, int channels, int frames, float** data) noexcept;
    ~Delivery();
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;
    bool Admitted() const { return admitted_; }

   private:
    MeterDataSinkBase& sink_;
    bool admitted_ = false;
  };

  // UI: into the processing queue, with a return slot kept for it; false
  // when refused (the command stays the caller's).
  bool PostToProcessing(DSPCommand* command);
  // Under the mutex (an admitted delivery, or RunQueuedCommandsOnUI): the
  // processing side of every queued command, each then returned.
  void RunQueuedCommands() noexcept;
  // UI: the UI side of every command that came back; those still pending
  // are queued again, the others freed.
  void CompleteReturnedCommands();
  // UI: runs the queued commands under the mutex when no delivery is
  // underway; false when one is.
  bool RunQueuedCommandsOnUI();

  // Any: a delivery holds the mutex on the calling thread.
  bool IsOnDeliveryThread() const;
  // Any: the processing kind on the thread inside a delivery, the UI kind
  // on any other.
  bool IsDeliverySide(ElementThreadID thread) const;
  // Any: a delivery is inside or holds the mutex.
  bool IsDeliveryUnderway() const;

 private:
  // UI: the processing queue; a return slot kept for every command in flight.
  bool Queue(DSPCommand* command);
  void FreeQueuedCommands();

  MeterDataRegistry* registry_;
  unsigned source_;
  float sampleRate_ = 0.0f;
  int channels_ = 0;
  checked_value<uint32_t> sinkHandle_;
  PendingAtEnd pendingAtEnd_;
  Util::FFTPool fftPool_;
  DSPCommandFIFO processFIFO_;
  DSPCommandFIFO returnFIFO_;
  Atomic::CriticalSection mutex_;

  std::atomic<bool> subscribed_{false};
  std::atomic<bool> closed_{false};
  std::atomic<unsigned> inside_{0};      // deliveries entered and not left
  std::atomic<bool> delivering_{false};  // a delivery holds the mutex
  std::atomic<std::thread::id> deliveryThread_{};
  std::atomic<unsigned> inFlight_{0};    // posted and not yet freed
  std::atomic<unsigned> busyDeliveries_{0};
  std::atomic<unsigned> ignoredDeliveries_{0};
};

}  // namespace Meter
}  // namespace DSP
