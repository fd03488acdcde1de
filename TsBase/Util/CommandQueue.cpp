#include "TsBase/Util/CommandQueue.h"

#include <sched.h>

namespace Atomic {

void CommandQueue::Flag::Lock() {
  while (!TryLock()) sched_yield();
}

namespace {
template <typename F>
struct Hold {
  explicit Hold(F& flag) : flag(flag) { flag.Lock(); }
  ~Hold() { flag.Unlock(); }
  F& flag;
};
}  // namespace

CommandQueue::CommandQueue(const String& name, unsigned capacity, bool growable)
    : name_(name), growable_(growable), capacity_(capacity ? capacity : 1), slots_(capacity ? capacity : 1, nullptr) {}

unsigned CommandQueue::GetCount() const {
  const uint32_t w = writeIndex_.load(std::memory_order_acquire);
  const uint32_t r = readIndex_.load(std::memory_order_acquire);
  const unsigned capacity = GetCapacity();
  return w >= r ? w - r : capacity - r + w;
}

bool CommandQueue::PushLocked(Command* command) {
  const uint32_t w = writeIndex_.load(std::memory_order_relaxed);
  const uint32_t r = readIndex_.load(std::memory_order_acquire);
  const uint32_t next = w + 1 < slots_.size() ? w + 1 : 0;
  if (next == r) return false;
  slots_[w] = command;
  writeIndex_.store(next, std::memory_order_release);
  return true;
}

bool CommandQueue::PopLocked(Command*& command) {
  const uint32_t r = readIndex_.load(std::memory_order_relaxed);
  const uint32_t w = writeIndex_.load(std::memory_order_acquire);
  if (r == w) return false;
  command = slots_[r];
  readIndex_.store(r + 1 < slots_.size() ? r + 1 : 0, std::memory_order_release);
  return true;
}

void CommandQueue::GrowLocked() {
  const uint32_t r = readIndex_.load(std::memory_order_relaxed);
  const uint32_t w = writeIndex_.load(std::memory_order_relaxed);
  const size_t old = slots_.size();
  std::vector<Command*> grown(old * 2, nullptr);
  size_t n = 0;
  for (uint32_t i = r; i != w; i = (i + 1 < old) ? i + 1 : 0) grown[n++] = slots_[i];
  slots_.swap(grown);
  readIndex_.store(0, std::memory_order_relaxed);
  writeIndex_.store(uint32_t(n), std::memory_order_relaxed);
  capacity_.store(unsigned(old * 2), std::memory_order_release);
}

bool CommandQueue::Push(Command* command) {
  Hold<Flag> write(writeFlag_);
  bool pushed = PushLocked(command);
  while (!pushed && growable_) {
    {
      Hold<Flag> read(readFlag_);
      GrowLocked();  // an allocation failure leaves the ring as it was
    }
    pushed = PushLocked(command);
  }
  return pushed;
}

CommandQueue::TryResult CommandQueue::TryPush(Command* command) {
  if (!writeFlag_.TryLock()) return TryResult::Busy;
  const bool pushed = PushLocked(command);
  writeFlag_.Unlock();
  return pushed ? TryResult::Pushed : TryResult::Full;
}

bool CommandQueue::Pop(Command*& command) {
  Hold<Flag> read(readFlag_);
  return PopLocked(command);
}

bool CommandQueue::TryPop(Command*& command) {
  if (!readFlag_.TryLock()) return false;
  const bool popped = PopLocked(command);
  readFlag_.Unlock();
  return popped;
}

void CommandQueue::Grow() {
  Hold<Flag> write(writeFlag_);
  Hold<Flag> read(readFlag_);
  GrowLocked();
}

}  // namespace Atomic
