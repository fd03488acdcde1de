#include "TsBase/Util/CommandRing.h"

namespace Atomic {

// One ring of slots. It holds size - 1 pointers: empty when the indexes are
// equal, full when the slot after the write index is the read index.
struct PointerRing::Segment {
  explicit Segment(uint32_t n) : size(n), slots(new void*[n]()) {}
  ~Segment() { delete[] slots; }
  Segment(const Segment&) = delete;
  Segment& operator=(const Segment&) = delete;

  const uint32_t size;
  void** const slots;
  alignas(64) std::atomic<uint32_t> read{0};
  alignas(64) std::atomic<uint32_t> write{0};
  std::atomic<Segment*> next{nullptr};  // set once, by the pusher, when it moves on
  std::atomic<bool> left{false};        // the popper has moved on; the owner may free it
};

namespace {
String LockName(const String& name, RingOwner owner) {
  return String(owner == RingOwner::kPushes ? "%1 Write Lock" : "%1 Read Lock").Arg(name);
}
}  // namespace

PointerRing::PointerRing(const String& name, unsigned slots, bool growable, RingOwner owner)
    : name_(name), growable_(growable), owner_(owner), lock_(LockName(name, owner)) {
  Segment* s = new Segment(slots ? slots : 1);
  pushSegment_ = popSegment_ = oldest_ = newest_ = s;
  capacity_.store(s->size, std::memory_order_release);
}

PointerRing::~PointerRing() {
  for (Segment* s = oldest_; s;) {
    Segment* next = s->next.load(std::memory_order_acquire);
    delete s;
    s = next;
  }
  delete offered_.exchange(nullptr, std::memory_order_acquire);
}

void PointerRing::TakeOffer() {
  if (!offered_.load(std::memory_order_relaxed)) return;
  Segment* s = offered_.exchange(nullptr, std::memory_order_acq_rel);
  if (!s) return;
  // Everything pushed so far is published before the link.
  pushSegment_->next.store(s, std::memory_order_release);
  pushSegment_ = s;
}

bool PointerRing::PushRaw(void* pointer) {
  TakeOffer();
  Segment* s = pushSegment_;
  const uint32_t w = s->write.load(std::memory_order_relaxed);
  const uint32_t next = w + 1 == s->size ? 0 : w + 1;
  if (next == s->read.load(std::memory_order_acquire)) return false;
  s->slots[w] = pointer;
  count_.fetch_add(1, std::memory_order_relaxed);  // before the pop can see it
  s->write.store(next, std::memory_order_release);
  return true;
}

bool PointerRing::PopRaw(void*& pointer) {
  Segment* s = popSegment_;
  for (;;) {
    const uint32_t r = s->read.load(std::memory_order_relaxed);
    if (r != s->write.load(std::memory_order_acquire)) {
      pointer = s->slots[r];
      s->read.store(r + 1 == s->size ? 0 : r + 1, std::memory_order_release);
      count_.fetch_sub(1, std::memory_order_relaxed);
      return true;
    }
    Segment* next = s->next.load(std::memory_order_acquire);
    if (!next) return false;
    // The pusher has moved on; what it pushed here before the link is visible now.
    if (s->write.load(std::memory_order_acquire) != r) continue;
    popSegment_ = next;
    s->left.store(true, std::memory_order_release);  // not touched again
    s = next;
  }
}

void PointerRing::GrowLocked(unsigned minSlots) {
  uint32_t n = newest_->size;
  do {
    n = n < 0x80000000u ? n * 2 : n;
  } while (n < minSlots && n < 0x80000000u);
  Segment* s = new Segment(n);
  // An earlier offer the pusher has not taken yet is never taken now.
  delete offered_.exchange(s, std::memory_order_acq_rel);
  newest_ = s;
  capacity_.store(n, std::memory_order_release);
}

void PointerRing::CollectLocked() {
  while (oldest_->left.load(std::memory_order_acquire)) {
    Segment* next = oldest_->next.load(std::memory_order_acquire);
    delete oldest_;
    oldest_ = next;
  }
}

bool PointerRing::Push(void* pointer) {
  if (owner_ == RingOwner::kPops) return PushRaw(pointer);
  ScopedLock hold(lock_);
  CollectLocked();
  if (PushRaw(pointer)) return true;
  if (!growable_) return false;
  GrowLocked(newest_->size * 2);
  return PushRaw(pointer);
}

bool PointerRing::TryPush(void* pointer) {
  if (owner_ == RingOwner::kPops) return PushRaw(pointer);
  ScopedLock hold(lock_);
  return PushRaw(pointer);
}

bool PointerRing::Pop(void*& pointer) {
  if (owner_ == RingOwner::kPushes) return PopRaw(pointer);
  ScopedLock hold(lock_);
  const bool popped = PopRaw(pointer);
  CollectLocked();
  return popped;
}

bool PointerRing::HasRoom() {
  ScopedLock hold(owner_ == RingOwner::kPushes ? &lock_ : nullptr);
  TakeOffer();
  const Segment* s = pushSegment_;
  const uint32_t w = s->write.load(std::memory_order_relaxed);
  return (w + 1 == s->size ? 0 : w + 1) != s->read.load(std::memory_order_acquire);
}

bool PointerRing::Reserve(unsigned count) {
  ScopedLock hold(lock_);
  CollectLocked();
  if (newest_->size - 1 >= count) return false;
  GrowLocked(count + 1);
  return true;
}

void PointerRing::Grow() {
  ScopedLock hold(lock_);
  CollectLocked();
  GrowLocked(newest_->size * 2);
}

unsigned PointerRing::GetSegmentCount() const {
  ScopedLock hold(lock_);
  unsigned n = offered_.load(std::memory_order_acquire) ? 1 : 0;
  for (const Segment* s = oldest_; s; s = s->next.load(std::memory_order_acquire)) ++n;
  return n;
}

}  // namespace Atomic
