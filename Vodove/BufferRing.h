#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace Vodove {

// An allocator that leaves new elements default-initialised: the large
// sample buffers of the rings are reserved at full size without writing
// them, so memory that a ring never fills is never touched.
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  DefaultInitAllocator() = default;
  template <typename U>
  DefaultInitAllocator(const DefaultInitAllocator<U>&) {}
  template <typename U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using SampleVector = std::vector<float, DefaultInitAllocator<float>>;

// Single-producer single-consumer ring of entries allocated before use. Empty
// when read == write, full when (write + 1) mod N == read, so at most N - 1
// entries are filled. The producer fills writeEntry() and publishes it; the
// consumer takes readEntry() and releases it. Neither side blocks or allocates.
template <typename Entry>
class BufferRing : private noncopyable {
 public:
  BufferRing(const String& name, unsigned count) : name_(name), entries_(count < 2 ? 2 : count) {}

  const String& getName() const { return name_; }
  unsigned getCount() const { return unsigned(entries_.size()); }
  Entry& at(unsigned index) { return entries_[index]; }
  const Entry& at(unsigned index) const { return entries_[index]; }

  uint32_t getWriteIndex() const { return write_.load(std::memory_order_acquire); }
  uint32_t getReadIndex() const { return read_.load(std::memory_order_acquire); }
  bool isEmpty() const { return getReadIndex() == getWriteIndex(); }
  bool isFull() const { return nextOf(getWriteIndex()) == getReadIndex(); }
  // Entries published and not yet released.
  unsigned getFilled() const {
    const uint32_t w = getWriteIndex(), r = getReadIndex();
    return unsigned((w + getCount() - r) % getCount());
  }

  // Producer: the entry to fill next, or null when the ring is full.
  Entry* writeEntry() { return isFull() ? nullptr : &entries_[write_.load(std::memory_order_relaxed)]; }
  // Producer: publishes the entry at the write index unless the ring is full.
  bool publish() {
    const uint32_t next = nextOf(write_.load(std::memory_order_relaxed));
    if (next == read_.load(std::memory_order_acquire)) return false;
    write_.store(next, std::memory_order_release);
    return true;
  }

  // Consumer: the oldest filled entry, or null when the ring is empty.
  Entry* readEntry() { return isEmpty() ? nullptr : &entries_[read_.load(std::memory_order_relaxed)]; }
  // Consumer: releases the entry at the read index unless the ring is empty.
  bool release() {
    const uint32_t r = read_.load(std::memory_order_relaxed);
    if (r == write_.load(std::memory_order_acquire)) return false;
    read_.store(nextOf(r), std::memory_order_release);
    return true;
  }
  // Consumer: releases every filled entry.
  void releaseAll() {
    while (release()) {
    }
  }

  unsigned nextOf(uint32_t index) const { return unsigned((index + 1) % entries_.size()); }

 private:
  String name_;
  std::vector<Entry> entries_;
  std::atomic<uint32_t> write_{0};
  std::atomic<uint32_t> read_{0};
};

}  // namespace Vodove
