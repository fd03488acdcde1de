#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Command.h"
#include "TsBase/Util/CommandQueue.h"
#include "TsBase/Util/String.h"

namespace Atomic {

class ConditionVariable;
class CriticalSection;

// Names the thread that is running one of a pipe's loops at the moment, so
// that the owner can tell whether the calling thread is that one.
struct ThreadMarker {
  std::atomic<pthread_t> thread{pthread_t()};
  std::atomic<bool> active{false};
};

// The interface handed to the high-priority side.
class CommandPipeHigh {
 public:
  virtual void ConsumerAlive() = 0;
  virtual void PostDirect(Command* command) = 0;
  virtual void DrainLocked() = 0;
  virtual void SetHighQueueCondition(ConditionVariable* condition) = 0;
  virtual ~CommandPipeHigh() = default;
};

// The interface handed to the low-priority side.
class CommandPipeLow {
 public:
  virtual void Poll() = 0;
  virtual void Post(Command* command) = 0;
  virtual void SetLowQueueCondition(ConditionVariable* condition) = 0;
  virtual ~CommandPipeLow() = default;
};

// Carries commands from a low-priority thread to a high-priority one and back.
//
// The high-priority side (ConsumerAlive, PostDirect) never allocates, frees,
// locks or waits: it works the real-time ends of both queues (it pops the
// high queue and pushes the low queue). Both queues are grown and freed only
// by the low-priority side, which keeps room in the low queue for every
// command it has posted; should a push from the high-priority side still find
// it full (direct posts beyond that room), the command goes onto an
// intrusive overflow list (a link inside the command, so nothing allocates)
// that the next poll collects in order, and that poll doubles the queue.
//
// A watchdog lets Poll execute queued commands itself, under the pipe mutex,
// once the high-priority side has not called in for the watchdog time.
class CommandPipe : public CommandPipeHigh, public CommandPipeLow {
 public:
  // capacity: slots of each queue; watchdogMs unset: no watchdog. The pipe
  // mutex, conditions and markers are not owned and must outlive the pipe.
  CommandPipe(const String& name, void* context, unsigned capacity, const checked_value<unsigned>& watchdogMs,
              CriticalSection* pipeMutex, ThreadMarker* producerMarker = nullptr,
              ThreadMarker* consumerMarker = nullptr);
  // Deletes the commands still queued without running them.
  ~CommandPipe() override;
  CommandPipe(const CommandPipe&) = delete;
  CommandPipe& operator=(const CommandPipe&) = delete;

  // High-priority side, once per cycle while it holds the pipe mutex.
  void ConsumerAlive() override;
  // High-priority side: hands a command to the low-priority side for
  // completion only.
  void PostDirect(Command* command) override;
  // The high-priority side's owner, when that side stops.
  void DrainLocked() override;
  void SetHighQueueCondition(ConditionVariable* condition) override;

  // Low-priority side, regularly: completes returned commands, then runs the
  // watchdog.
  void Poll() override;
  // Low-priority side: hands a command to the high-priority side.
  void Post(Command* command) override;
  void SetLowQueueCondition(ConditionVariable* condition) override;

  const String& GetName() const { return name_; }
  bool IsConsumerActive() const { return consumerActive_.load(std::memory_order_acquire); }
  // Commands the pipe owns now (queued, in a loop or on the overflow list).
  int GetCommandsInFlight() const { return inFlight_.load(std::memory_order_acquire); }
  // Commands that found the low queue full and took the overflow list.
  unsigned GetOverflowCount() const { return overflows_.load(std::memory_order_relaxed); }
  const CommandQueue& GetHighQueue() const { return highQueue_; }
  const CommandQueue& GetLowQueue() const { return lowQueue_; }

  // Whether timeoutMs have passed from lastCall to now on the 32-bit
  // millisecond clock, across its wrap too.
  static bool WatchdogExpired(uint32_t now, uint32_t lastCall, uint32_t timeoutMs) {
    return now - lastCall >= timeoutMs;
  }

 private:
  void Drain();
  void CollectCompleted();
  void Complete(Command* command);
  void PushToLow(Command* command);
  void Discard(Command* command);
  void EnsureLowRoom();

  String name_;
  void* context_;
  std::atomic<ConditionVariable*> highCondition_{nullptr};
  std::atomic<ConditionVariable*> lowCondition_{nullptr};
  CommandQueue highQueue_;
  CommandQueue lowQueue_;
  uint32_t watchdogMs_;
  bool watchdogOn_;
  CriticalSection* pipeMutex_;
  std::atomic<bool> consumerActive_;
  std::atomic<uint32_t> lastCall_{0};
  ThreadMarker* producerMarker_;
  ThreadMarker* consumerMarker_;
  std::atomic<Command*> overflow_{nullptr};  // newest first
  std::atomic<bool> lowQueueWasFull_{false};
  std::atomic<int> inFlight_{0};
  std::atomic<unsigned> overflows_{0};
};

}  // namespace Atomic
