#include "TsBase/Util/CommandPipe.h"

#include "TsBase/Util/Clock.h"
#include "TsBase/Util/ConditionVariable.h"
#include "TsBase/Util/CriticalSection.h"

namespace Atomic {

namespace {

// Sets a marker to the calling thread for a scope and puts back what it held.
class MarkerScope {
 public:
  explicit MarkerScope(ThreadMarker* marker) : marker_(marker) {
    if (!marker_) return;
    thread_ = marker_->thread.load(std::memory_order_relaxed);
    active_ = marker_->active.load(std::memory_order_relaxed);
    marker_->thread.store(pthread_self(), std::memory_order_relaxed);
    marker_->active.store(true, std::memory_order_release);
  }
  ~MarkerScope() {
    if (!marker_) return;
    marker_->thread.store(thread_, std::memory_order_relaxed);
    marker_->active.store(active_, std::memory_order_release);
  }
  MarkerScope(const MarkerScope&) = delete;
  MarkerScope& operator=(const MarkerScope&) = delete;

 private:
  ThreadMarker* marker_;
  pthread_t thread_{};
  bool active_ = false;
};

void BroadcastIfSet(const std::atomic<ConditionVariable*>& condition) {
  if (ConditionVariable* c = condition.load(std::memory_order_acquire)) c->Broadcast();
}

}  // namespace

CommandPipe::CommandPipe(const String& name, void* context, unsigned capacity,
                         const checked_value<unsigned>& watchdogMs, CriticalSection* pipeMutex,
                         ThreadMarker* producerMarker, ThreadMarker* consumerMarker)
    : name_(name),
      context_(context),
      highQueue_(String("%1 High-Priority Queue").Arg(name), capacity, true, RingOwner::kPushes),
      lowQueue_(String("%1 Low-Priority Queue").Arg(name), capacity, true, RingOwner::kPops),
      watchdogMs_(watchdogMs.get()),
      watchdogOn_(watchdogMs.valid()),
      pipeMutex_(pipeMutex),
      consumerActive_(!watchdogMs.valid()),
      producerMarker_(producerMarker),
      consumerMarker_(consumerMarker) {}

CommandPipe::~CommandPipe() {
  Command* c = nullptr;
  while (lowQueue_.Pop(c)) delete c;
  for (Command* o = overflow_.exchange(nullptr, std::memory_order_acquire); o;) {
    Command* next = o->overflowNext_;
    delete o;
    o = next;
  }
  while (highQueue_.Pop(c)) delete c;
}

void CommandPipe::SetHighQueueCondition(ConditionVariable* condition) {
  highCondition_.store(condition, std::memory_order_release);
}

void CommandPipe::SetLowQueueCondition(ConditionVariable* condition) {
  lowCondition_.store(condition, std::memory_order_release);
}

void CommandPipe::PushToLow(Command* command) {
  // Once the overflow list holds commands, later ones follow them there so
  // that the low-priority side sees every command in order.
  if (!overflow_.load(std::memory_order_acquire)) {
    if (lowQueue_.Push(command)) return;  // the high-priority end never grows
    lowQueueWasFull_.store(true, std::memory_order_relaxed);
  }
  overflows_.fetch_add(1, std::memory_order_relaxed);
  Command* head = overflow_.load(std::memory_order_relaxed);
  do {
    command->overflowNext_ = head;
  } while (!overflow_.compare_exchange_weak(head, command, std::memory_order_release, std::memory_order_relaxed));
}

void CommandPipe::Drain() {
  MarkerScope marker(consumerMarker_);
  Command* c = nullptr;
  while (highQueue_.Pop(c)) {
    if (c->pending_ && !c->Execute()) c->pending_ = false;
    PushToLow(c);
    BroadcastIfSet(lowCondition_);
  }
}

void CommandPipe::ConsumerAlive() {
  lastCall_.store(uint32_t(Util::GetTimeMs()), std::memory_order_release);
  consumerActive_.store(true, std::memory_order_release);
  Drain();
}

void CommandPipe::DrainLocked() {
  ScopedLock hold(pipeMutex_);
  consumerActive_.store(false, std::memory_order_release);
  Drain();
}

void CommandPipe::PostDirect(Command* command) {
  command->context_ = context_;
  command->OnPostDirect();
  inFlight_.fetch_add(1, std::memory_order_relaxed);
  PushToLow(command);
  BroadcastIfSet(lowCondition_);
}

void CommandPipe::EnsureLowRoom() {
  // Every command the pipe holds may come back at once; keep a free slot for
  // each in the segment the high-priority side pushes to.
  const int inFlight = inFlight_.load(std::memory_order_acquire);
  lowQueue_.Reserve(inFlight > 0 ? unsigned(inFlight) : 0u);
}

void CommandPipe::Post(Command* command) {
  command->context_ = context_;
  command->OnPost();
  inFlight_.fetch_add(1, std::memory_order_relaxed);
  EnsureLowRoom();
  highQueue_.Push(command);
  BroadcastIfSet(highCondition_);
}

void CommandPipe::Discard(Command* command) {
  delete command;
  inFlight_.fetch_sub(1, std::memory_order_release);
}

void CommandPipe::Complete(Command* command) {
  if (!command->pending_) return Discard(command);
  bool again = false;
  try {
    again = command->Complete();
  } catch (...) {
    // A completion that throws ends its command; the pipe stays usable.
    Discard(command);
    throw;
  }
  if (!again) {
    command->pending_ = false;
    return Discard(command);
  }
  if (!command->pending_) return Discard(command);
  EnsureLowRoom();
  highQueue_.Push(command);
  BroadcastIfSet(highCondition_);
}

void CommandPipe::CollectCompleted() {
  MarkerScope marker(producerMarker_);
  for (;;) {
    Command* c = nullptr;
    while (lowQueue_.Pop(c)) Complete(c);
    Command* batch = overflow_.exchange(nullptr, std::memory_order_acquire);
    if (!batch) break;
    Command* oldestFirst = nullptr;
    while (batch) {
      Command* next = batch->overflowNext_;
      batch->overflowNext_ = oldestFirst;
      oldestFirst = batch;
      batch = next;
    }
    while (oldestFirst) {
      Command* next = oldestFirst->overflowNext_;
      oldestFirst->overflowNext_ = nullptr;
      Complete(oldestFirst);
      oldestFirst = next;
    }
  }
  if (lowQueueWasFull_.exchange(false, std::memory_order_relaxed)) lowQueue_.Grow();
}

void CommandPipe::Poll() {
  CollectCompleted();
  if (watchdogOn_ && consumerActive_.load(std::memory_order_acquire)) {
    const uint32_t now = uint32_t(Util::GetTimeMs());
    if (WatchdogExpired(now, lastCall_.load(std::memory_order_acquire), watchdogMs_))
      consumerActive_.store(false, std::memory_order_release);
  }
  if (!consumerActive_.load(std::memory_order_acquire)) {
    ScopedTryLock attempt(pipeMutex_);
    if (attempt.IsLocked()) Drain();
  }
}

}  // namespace Atomic
