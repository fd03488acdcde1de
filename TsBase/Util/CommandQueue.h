#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "TsBase/Util/String.h"

namespace Atomic {

class Command;

// One direction of a command pipe: a named ring of pointer slots. A ring of n
// slots holds n - 1 pointers. Pushers exclude each other through a write flag
// and poppers through a read flag; growth holds both. The Try forms never
// block and never allocate, so a real-time thread can use them; the plain
// forms wait for the flag (yielding) and Push grows a full growable ring.
class CommandQueue {
 public:
  enum class TryResult { Pushed, Full, Busy };

  CommandQueue(const String& name, unsigned capacity, bool growable);
  CommandQueue(const CommandQueue&) = delete;
  CommandQueue& operator=(const CommandQueue&) = delete;

  // True when queued; false only when full and not growable.
  bool Push(Command* command);
  // Pushes without blocking or allocating.
  TryResult TryPush(Command* command);
  // True and the oldest pointer when one was queued.
  bool Pop(Command*& command);
  // False also when another thread holds the read flag.
  bool TryPop(Command*& command);
  // Doubles the slots, keeping the queued pointers in order from slot 0.
  void Grow();

  unsigned GetCapacity() const { return capacity_.load(std::memory_order_acquire); }
  unsigned GetCount() const;
  bool IsGrowable() const { return growable_; }
  const String& GetName() const { return name_; }

 private:
  class Flag {
   public:
    bool TryLock() { return !held_.exchange(true, std::memory_order_acquire); }
    void Lock();
    void Unlock() { held_.store(false, std::memory_order_release); }

   private:
    std::atomic<bool> held_{false};
  };

  bool PushLocked(Command* command);
  bool PopLocked(Command*& command);
  void GrowLocked();

  String name_;
  bool growable_;
  std::atomic<uint32_t> readIndex_{0};
  std::atomic<uint32_t> writeIndex_{0};
  std::atomic<unsigned> capacity_;
  std::vector<Command*> slots_;
  Flag readFlag_;
  Flag writeFlag_;
};

}  // namespace Atomic
