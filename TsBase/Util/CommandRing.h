#pragma once

#include <atomic>
#include <cstdint>

#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/String.h"

namespace Atomic {

// Which end of a ring the owning side works: the ordinary (user-interface or
// posting) thread. The other end belongs to the real-time side.
enum class RingOwner { kPushes, kPops };

// A named FIFO of pointers between one pushing and one popping side, where
// the real-time side never waits, locks, allocates or frees.
//
// The ring is a chain of segments. Only the owner allocates and frees them:
// to grow, it makes a larger segment and hands it over. An owner that pushes
// moves onto the new segment itself; a real-time pusher takes the offered
// segment at its next push. The popping side follows the chain when it has
// emptied a segment and marks that one as left, and the owner frees the left
// segments later. Nothing is copied, so a growth while the other side pops
// neither loses nor repeats nor reorders a pointer.
//
// The owner's threads exclude each other through the ring's lock, named
// "%1 Write Lock" (owner pushes) or "%1 Read Lock" (owner pops). The
// real-time end is worked by one thread at a time; its callers serialise
// it (the processing mutex, the pipe mutex). The count may be read anywhere.
class PointerRing {
 public:
  PointerRing(const String& name, unsigned slots, bool growable, RingOwner owner);
  ~PointerRing();
  PointerRing(const PointerRing&) = delete;
  PointerRing& operator=(const PointerRing&) = delete;

  // Owner pushing: grows a full growable ring. Real-time pushing: never
  // grows. False (nothing stored) when full and not grown.
  bool Push(void* pointer);
  // Pushes without growing, from either kind of pusher.
  bool TryPush(void* pointer);
  // The oldest pointer; false when empty.
  bool Pop(void*& pointer);
  // Pushing side: whether a push would succeed now without growing.
  bool HasRoom();

  // Owner only: makes the newest segment hold at least `count` pointers,
  // handing over a larger one when it does not. True when it grew.
  bool Reserve(unsigned count);
  // Owner only: hands over a segment of twice the newest one's slots.
  void Grow();

  const String& GetName() const { return name_; }
  bool IsGrowable() const { return growable_; }
  RingOwner GetOwner() const { return owner_; }
  // Slots of the newest segment, the one pushes go to.
  unsigned GetCapacity() const { return capacity_.load(std::memory_order_acquire); }
  // Pointers queued (pushes begun minus pops).
  unsigned GetCount() const { return count_.load(std::memory_order_acquire); }
  // Owner only: segments allocated and not yet freed (1 when settled).
  unsigned GetSegmentCount() const;
  CriticalSection& GetLock() const { return lock_; }

 private:
  struct Segment;

  bool PushRaw(void* pointer);
  bool PopRaw(void*& pointer);
  void TakeOffer();
  void GrowLocked(unsigned minSlots);
  void CollectLocked();

  String name_;
  bool growable_;
  RingOwner owner_;
  mutable CriticalSection lock_;
  Segment* pushSegment_;                   // pushing side only
  Segment* popSegment_;                    // popping side only
  std::atomic<Segment*> offered_{nullptr};  // handed over, not yet taken
  Segment* oldest_;                        // owner only
  Segment* newest_;                        // owner only
  std::atomic<unsigned> capacity_;
  std::atomic<unsigned> count_{0};
};

// A ring of pointers to T.
template <typename T>
class CommandRing {
 public:
  CommandRing(const String& name, unsigned slots, bool growable, RingOwner owner = RingOwner::kPushes)
      : ring_(name, slots, growable, owner) {}

  bool Push(T* command) { return ring_.Push(command); }
  bool TryPush(T* command) { return ring_.TryPush(command); }
  bool Pop(T*& command) {
    void* p = nullptr;
    if (!ring_.Pop(p)) return false;
    command = static_cast<T*>(p);
    return true;
  }
  bool HasRoom() { return ring_.HasRoom(); }
  bool Reserve(unsigned count) { return ring_.Reserve(count); }
  void Grow() { ring_.Grow(); }

  const String& GetName() const { return ring_.GetName(); }
  bool IsGrowable() const { return ring_.IsGrowable(); }
  RingOwner GetOwner() const { return ring_.GetOwner(); }
  unsigned GetCapacity() const { return ring_.GetCapacity(); }
  unsigned GetSize() const { return ring_.GetCapacity(); }
  unsigned GetCount() const { return ring_.GetCount(); }
  bool IsEmpty() const { return ring_.GetCount() == 0; }
  unsigned GetSegmentCount() const { return ring_.GetSegmentCount(); }
  CriticalSection& GetLock() const { return ring_.GetLock(); }

 private:
  PointerRing ring_;
};

}  // namespace Atomic
