#pragma once

// Transport of meter results from the processing side to the UI side. All
// results of a stream are made in advance on the UI side as one pool; the two
// sides only exchange pointers, through commands that circulate in the
// element's command FIFOs. The processing side never allocates, frees or waits.
// Threads as for DSP::Element: "audio" entries run in an element's block or
// command pass, "UI" entries on the thread that owns the element.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include <boost/any.hpp>
#include <boost/variant.hpp>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/ElementImpl.h"
#include "dsp/element/StateChanges.h"

namespace DSP {
namespace Meter {

class MeterDSPHolder;
class MeterResultDelegateBase;

// Loosely typed description of a result, for listeners that do not know it.
struct ResultDictionary;
typedef boost::variant<int, float, String, boost::recursive_wrapper<ResultDictionary>> ResultValue;
struct ResultDictionary {
  std::map<String, ResultValue> entries;
};

// Base of every meter result: filled on the audio side, read on the UI side
// once delivered.
class ResultBase {
 public:
  ResultBase() = default;
  ResultBase(const ResultBase&) = default;
  ResultBase& operator=(const ResultBase&) = default;

  // UI: bytes of the object and of every array it owns.
  virtual unsigned GetMemorySize() const { return sizeof(ResultBase); }
  virtual ~ResultBase() = default;
  // UI: the result for listeners that do not know its type.
  virtual ResultValue GetValue() const { return ResultDictionary(); }
  virtual ResultDictionary GetDescription() const {
    ResultDictionary d;
    if (timeStamped) d.entries[String("Time")] = int(uint32_t(timeStamp & 0xFFFFFFFFu));
    d.entries[String("Value")] = GetValue();
    return d;
  }

  uint64_t timeStamp = 0;
  bool timeStamped = false;
  MeterDSPHolder* source = nullptr;
};

// Where results of one meter come from: name, host, activity and mailbox.
class MeterDSPHolder : private noncopyable {
 public:
  explicit MeterDSPHolder(const String& name) : name_(name) {}
  virtual ~MeterDSPHolder() = default;
  // Any.
  virtual ElementHost* GetHost() const = 0;
  // The thread named.
  virtual bool IsActive(ElementThreadID thread) const noexcept = 0;
  // UI: the element's mailbox, or the poster set below.
  virtual void PostCommand(DSPCommand* command) = 0;
  virtual void SetCommandPoster(std::function<void(DSPCommand*)> poster) = 0;
  // Any.
  virtual unsigned GetSampleRate() const = 0;
  virtual unsigned GetNumChannels() const = 0;
  virtual ChannelConfig GetChannelConfig() const = 0;
  // Audio: added to the time stamps of the results.
  virtual uint32_t GetTimeOffset() const = 0;
  // UI.
  virtual boost::any GetElement() const = 0;

  // Any.
  const String& GetName() const { return name_; }
  // Audio. Transport position of the element (valid and not zero), else 0.
  virtual uint64_t GetBasePosition() const = 0;

 private:
  String name_;
};

// The delegate tables of a meter element and the offset that its owner adds
// to the time stamps of its results.
//
// An element with these tables answers its GetMeterResultDelegates with
// GetMeterDelegates: the operation is pure here, so that a meter element
// cannot forget it.
class MeterDelegateTables {
 public:
  typedef MeterResultDelegateMap DelegateMap;
  typedef std::map<String, MeterResultDelegateBase*> DelegateBaseMap;

  virtual ~MeterDelegateTables() = default;
  // UI.
  virtual MeterResultDelegateMap GetMeterResultDelegates() const = 0;

  // UI: the tables, filled while the element is built.
  DelegateMap GetMeterDelegates() const { return delegates_; }
  DelegateMap& MeterDelegateTable() { return delegates_; }
  DelegateBaseMap& GetMeterDelegateBases() { return delegateBases_; }
  // Audio reads it for every result; the owner sets it on the UI side while
  // the element is built.
  uint32_t GetTimeOffset() const noexcept { return timeOffset_; }
  void SetTimeOffset(uint32_t offset) noexcept { timeOffset_ = offset; }

 private:
  DelegateMap delegates_;
  DelegateBaseMap delegateBases_;
  uint32_t timeOffset_ = 0;
};

template <typename T>
class MeterDSPHolderImpl : public MeterDSPHolder {
 public:
  MeterDSPHolderImpl(const String& name, T* element) : MeterDSPHolder(name), element_(element) {}

  ElementHost* GetHost() const override { return element_->GetHost(); }
  bool IsActive(ElementThreadID thread) const noexcept override { return element_->IsActive(thread); }
  void PostCommand(DSPCommand* command) override {
    if (poster_) poster_(command);
    else element_->PostCommand(command);
  }
  void SetCommandPoster(std::function<void(DSPCommand*)> poster) override { poster_ = std::move(poster); }
  unsigned GetSampleRate() const override { return unsigned(element_->GetSampleRate()); }
  unsigned GetNumChannels() const override { return element_->GetNumChannels(); }
  ChannelConfig GetChannelConfig() const override { return element_->GetChannelConfig(); }
  uint32_t GetTimeOffset() const override {
    if constexpr (std::is_base_of<MeterDelegateTables, T>::value)
      return element_->GetTimeOffset();
    else
      return 0;
  }
  boost::any GetElement() const override { return boost::any(element_); }
  uint64_t GetBasePosition() const override {
    TransportInfo info;
    element_->GetTransportInfo(info);
    if (info.valid && info.samplePosition > 0) return uint64_t(info.samplePosition);
    return 0;
  }

 private:
  T* element_;
  std::function<void(DSPCommand*)> poster_;
};

// UI: a view's subscription to a delegate; keeps the delegate's subscriber
// count balanced and forgets the delegate when it goes.
class MeterSubscriberSentry {
 public:
  explicit MeterSubscriberSentry(MeterResultDelegateBase* delegate);
  ~MeterSubscriberSentry();
  MeterSubscriberSentry(const MeterSubscriberSentry&) = delete;
  MeterSubscriberSentry& operator=(const MeterSubscriberSentry&) = delete;
  MeterResultDelegateBase* GetDelegate() const { return delegate_; }

 private:
  MeterResultDelegateBase* delegate_;
  ScopedConnection destroyedConnection_;
};

// UI: the untyped face of a result stream.
class MeterResultDelegateBase {
 public:
  virtual ~MeterResultDelegateBase() = default;
  // UI: the first subscriber starts the stream, the last one stops it.
  virtual void AddSubscriber() = 0;
  virtual void RemoveSubscriber() = 0;

  // UI: every delivered batch, and the delegate's end.
  Signal<const std::vector<ResultBase*>&>& GetBaseResultsSignal() { return baseResults_; }
  Signal<>& GetDestroyedSignal() { return destroyed_; }

 protected:
  Signal<const std::vector<ResultBase*>&> baseResults_;
  Signal<> destroyed_;
};

inline MeterSubscriberSentry::MeterSubscriberSentry(MeterResultDelegateBase* delegate) : delegate_(delegate) {
  if (!delegate_) return;
  delegate_->AddSubscriber();
  destroyedConnection_ = delegate_->GetDestroyedSignal().connect([this]() { delegate_ = nullptr; });
}

inline MeterSubscriberSentry::~MeterSubscriberSentry() {
  if (delegate_) delegate_->RemoveSubscriber();
}

// Result budget of one pool and its count limit.
constexpr unsigned kMeterPoolBytes = 512000;
constexpr unsigned kMeterPoolMaxResults = 4096;

inline unsigned MeterPoolSizeFor(unsigned resultBytes) {
  if (resultBytes == 0) return kMeterPoolMaxResults;
  return std::min(kMeterPoolBytes / resultBytes, kMeterPoolMaxResults);
}

template <typename R>
class MeterResultDelegate;

template <typename R>
class MeterResultManager {
 public:
  typedef std::function<void(R&)> Initialiser;

  MeterResultManager(MeterDSPHolder* holder, Initialiser initialiser, MeterResultDelegate<R>* delegate)
      : holder_(holder), initialiser_(std::move(initialiser)), delegate_(delegate) {}
  ~MeterResultManager() = default;
  MeterResultManager(const MeterResultManager&) = delete;
  MeterResultManager& operator=(const MeterResultManager&) = delete;

  // Hands a freshly initialised pool to the processing side in three passes,
  // so that no result is initialised while the processing side may still be
  // filling one: the first processing pass takes every result back (the lists
  // emptied; a meter holding one across blocks drops it at the new
  // generation), the UI pass initialises the pool, the second processing pass
  // swaps the fresh lists in. While any setup is in flight the processing
  // side takes no result, so the processing side never touches a result
  // between the first pass and the last setup's swap. The command keeps the
  // pool alive, and initialises nothing, should its stream go first.
  //
  // A setup ignores Cancel (a host cancels what is in flight when its editor
  // closes): stopped between its passes it would leave the lists empty and
  // the stream blocked for good. Should it be deleted unfinished all the
  // same, it gives back its place among the setups in flight.
  class SetupResultsCommand : public DSPCommand {
   public:
    explicit SetupResultsCommand(std::shared_ptr<MeterResultManager> manager) : manager_(std::move(manager)) {
      full_.reserve(manager_->poolSize_);
      empty_.reserve(manager_->poolSize_);
      manager_->setupsInFlight_.fetch_add(1, std::memory_order_acq_rel);
    }
    ~SetupResultsCommand() override {
      if (!swapped_) manager_->setupsInFlight_.fetch_sub(1, std::memory_order_acq_rel);
    }
    void Cancel() noexcept override {}
    bool ExecuteDSP() noexcept override {
      if (!released_) {
        manager_->available_.clear();
        manager_->filled_.clear();
        ++manager_->setupGeneration_;
        released_ = true;
        return true;
      }
      manager_->available_.swap(full_);
      manager_->filled_.swap(empty_);
      swapped_ = true;
      manager_->setupsInFlight_.fetch_sub(1, std::memory_order_acq_rel);
      return false;
    }
    bool ExecuteUI() override {
      if (manager_->orphaned_) return true;
      for (unsigned i = 0; i < manager_->poolSize_; ++i) {
        R& r = manager_->results_[i];
        if (manager_->initialiser_) manager_->initialiser_(r);
        r.source = manager_->holder_;
        full_.push_back(&r);
      }
      return true;
    }

   private:
    std::vector<R*> full_;
    std::vector<R*> empty_;
    std::shared_ptr<MeterResultManager> manager_;
    bool released_ = false;
    bool swapped_ = false;  // processing side; read by the UI side once the command is back
  };

  // UI side: makes the pool once.
  void AllocateResults() {
    if (results_) return;
    poolSize_ = delegate_->GetPoolSize();
    results_.reset(new R[poolSize_ ? poolSize_ : 1]);
    delegate_->OnResultsAllocated(results_.get(), poolSize_);
  }

  // Audio: an empty result to fill, or null.
  R* AcquireResult(bool reuseNewestFilled = false) noexcept {
    if (reuseNewestFilled && !filled_.empty()) {
      R* r = filled_.back();
      filled_.pop_back();
      return r;
    }
    if (!delegate_->IsPrimed() || delegate_->subscribers_.load(std::memory_order_acquire) <= 0) return nullptr;
    if (setupsInFlight_.load(std::memory_order_acquire) != 0) return nullptr;
    // Only the processing side counts: a relaxed load and store, no read-modify-write.
    const uint32_t counter = delegate_->opportunities_.load(std::memory_order_relaxed) + 1;
    delegate_->opportunities_.store(counter, std::memory_order_relaxed);
    const uint32_t interval = std::max(1u, delegate_->resultInterval_.load(std::memory_order_relaxed));
    if (counter % interval != 0) return nullptr;
    if (available_.empty()) return nullptr;
    R* r = available_.back();
    available_.pop_back();
    r->timeStamped = false;
    return r;
  }

  // Audio, for publishers that keep their own grid: the top of the free stack
  // without the result interval, or null while the stream is disabled,
  // unsubscribed, not yet set up or exhausted.
  R* TakeFreeResult() noexcept {
    if (!delegate_->IsPrimed() || !delegate_->IsEnabled() ||
        delegate_->subscribers_.load(std::memory_order_acquire) <= 0)
      return nullptr;
    if (setupsInFlight_.load(std::memory_order_acquire) != 0 || available_.empty()) return nullptr;
    R* r = available_.back();
    available_.pop_back();
    r->timeStamped = false;
    return r;
  }

  // Audio: stamps (unless stamped) and queues the result; the queue has room
  // for the whole pool.
  void Publish(R* result, checked_value<unsigned> offset = checked_value<unsigned>()) {
    if (!result) return;
    if (!result->timeStamped) {
      MeterDSPHolder* src = result->source ? result->source : holder_;
      ElementHost* host = src->GetHost();
      uint64_t stamp = src->GetBasePosition();
      stamp += src->GetTimeOffset();
      if (offset.valid()) stamp += offset.get();
      if (host) stamp += host->GetSampleOffset();
      result->timeStamp = stamp;
      result->timeStamped = true;
    }
    filled_.push_back(result);
  }

  // UI: the stream is gone; setups still in flight leave the pool alone.
  void Orphan() { orphaned_ = true; }
  // Any, once the pool is made.
  unsigned GetPoolSize() const { return poolSize_; }
  // Audio: advances each time a setup command takes the results back; a
  // meter that holds a result across blocks drops it then.
  uint32_t GetSetupGeneration() const noexcept { return setupGeneration_; }
  // UI.
  const Initialiser& GetInitialiser() const { return initialiser_; }
  // Audio: the free and the filled results.
  size_t AvailableCount() const noexcept { return available_.size(); }
  size_t FilledCount() const noexcept { return filled_.size(); }

 private:
  template <typename>
  friend class MeterDataShuttle;

  MeterDSPHolder* holder_;
  Initialiser initialiser_;
  MeterResultDelegate<R>* delegate_;
  unsigned poolSize_ = 0;
  std::vector<R*> available_;
  std::vector<R*> filled_;
  std::unique_ptr<R[]> results_;
  std::atomic<int> setupsInFlight_{0};
  uint32_t setupGeneration_ = 0;
  bool orphaned_ = false;  // UI
};

// Circulates between the two command FIFOs while its delegate has
// subscribers: takes the filled results on the processing side, returns the
// delivered ones, and delivers on the UI side.
template <typename R>
class MeterDataShuttle : public DSPCommand {
 public:
  // UI: room for the whole pool.
  MeterDataShuttle(MeterResultDelegate<R>* delegate, unsigned capacity) : delegate_(delegate) {
    items_.reserve(capacity);
  }
  // Audio: moves results within lists that have room for the whole pool.
  bool ExecuteDSP() override {
    if (delegate_->shuttle_.load(std::memory_order_acquire) == this) {
      MeterResultManager<R>& m = *delegate_->manager_;
      delegate_->primed_.store(true, std::memory_order_release);
      for (R* r : items_) m.available_.push_back(r);
      items_.clear();
      for (R* r : m.filled_) items_.push_back(r);
      m.filled_.clear();
    }
    return true;
  }
  // UI: delivers the batch.
  bool ExecuteUI() override {
    if (!items_.empty()) delegate_->DeliverResults(this, items_);
    return true;
  }
  // Only the delegate ends the shuttle.
  void Cancel() noexcept override {}

 private:
  MeterResultDelegate<R>* delegate_;
  std::vector<R*> items_;
};

// UI-side end of one result stream: owns the holder, shares the pool, counts
// subscribers and emits each delivered batch. Its entries are UI-side unless
// marked audio.
template <typename R>
class MeterResultDelegate : public MeterResultDelegateBase {
 public:
  typedef std::function<void(R&)> Initialiser;
  typedef Signal<MeterDSPHolder*, const std::vector<R*>&> ResultsSignal;

  template <typename T>
  MeterResultDelegate(T* element, const String& name, Initialiser initialiser = Initialiser())
      : initialiser_(initialiser), holder_(new MeterDSPHolderImpl<T>(name, element)), name_(name) {
    RegisterWithElement(element);
    manager_ = std::make_shared<MeterResultManager<R>>(holder_.get(), initialiser_, this);
  }

  ~MeterResultDelegate() override {
    RetireShuttle();
    manager_->Orphan();
    destroyed_();
  }

  // Elements without delegate tables keep their delegates themselves.
  template <typename T>
  void RegisterWithElement(T* element) {
    if constexpr (std::is_base_of<MeterDelegateTables, T>::value) {
      element->MeterDelegateTable()[name_] = boost::any(this);
      element->GetMeterDelegateBases()[name_] = this;
    }
  }

  void AddSubscriber() override {
    // Under way from the count until the shuttle runs: a block in between
    // asks again.
    StateChangeScope change;
    const bool first = subscribers_.fetch_add(1, std::memory_order_acq_rel) + 1 == 1;
    if (first) StartShuttle();
  }
  void RemoveSubscriber() override {
    StateChangeScope change;
    const bool last = subscribers_.fetch_sub(1, std::memory_order_acq_rel) - 1 == 0;
    if (!last) return;
    RetireShuttle();
    // Called from a subscriber's destructor, which must not throw: without
    // memory for the command the results stay as they are, unpublished
    // while nobody listens, and the next first subscriber sets them up.
    try {
      holder_->PostCommand(new typename MeterResultManager<R>::SetupResultsCommand(manager_));
    } catch (const std::bad_alloc&) {
    }
  }

  virtual unsigned GetPoolSize() {
    auto temp = std::make_shared<R>();
    if (initialiser_) initialiser_(*temp);
    temp->source = holder_.get();
    return MeterPoolSizeFor(temp->GetMemorySize());
  }
  virtual void OnResultsAllocated(R* /*results*/, unsigned /*count*/) {}
  virtual void DeliverResults(MeterDataShuttle<R>* /*shuttle*/, const std::vector<R*>& results) {
    if (!holder_->IsActive(kUIThread)) return;
    results_(holder_.get(), results);
    std::vector<ResultBase*> base(results.begin(), results.end());
    baseResults_(base);
  }
  virtual void PostShuttle() {
    if (MeterDataShuttle<R>* shuttle = shuttle_.load(std::memory_order_relaxed)) holder_->PostCommand(shuttle);
  }

  void StartShuttle() {
    if (shuttle_.load(std::memory_order_relaxed)) return;
    manager_->AllocateResults();
    shuttle_.store(new MeterDataShuttle<R>(this, manager_->GetPoolSize()), std::memory_order_release);
    holder_->PostCommand(new typename MeterResultManager<R>::SetupResultsCommand(manager_));
    PostShuttle();
  }

  ResultsSignal& GetResultsSignal() { return results_; }
  const String& GetName() const { return name_; }
  MeterDSPHolder* GetHolder() const { return holder_.get(); }
  MeterResultManager<R>& GetManager() { return *manager_; }
  int GetSubscriberCount() const { return subscribers_.load(); }
  // Any.
  bool IsPrimed() const noexcept { return primed_.load(std::memory_order_acquire); }
  void SetResultInterval(uint32_t interval) {
    resultInterval_.store(std::max(1u, interval), std::memory_order_relaxed);
  }
  uint32_t GetResultInterval() const { return resultInterval_.load(std::memory_order_relaxed); }
  uint32_t GetOpportunityCount() const { return opportunities_.load(std::memory_order_relaxed); }
  // Any. A disabled stream hands out no free results to grid publishers.
  bool IsEnabled() const noexcept { return enabled_.load(std::memory_order_relaxed); }
  void SetEnabled(bool enabled) noexcept { enabled_.store(enabled, std::memory_order_relaxed); }
  bool HasSubscribers() const noexcept { return subscribers_.load(std::memory_order_acquire) > 0; }
  // Audio: whether the stream would take a result now.
  bool IsPublishing() const noexcept { return IsPrimed() && IsEnabled() && HasSubscribers(); }

  // Audio. Running sample (or chunk) count of a publisher that posts on a grid.
  uint32_t sampleCounter = 0;

  // Audio shorthands.
  R* AcquireResult() noexcept { return manager_->AcquireResult(); }
  void Publish(R* r, checked_value<unsigned> offset = checked_value<unsigned>()) { manager_->Publish(r, offset); }

 private:
  friend class MeterResultManager<R>;
  friend class MeterDataShuttle<R>;

  // UI: the shuttle that is out comes back once more and is deleted.
  void RetireShuttle() noexcept {
    if (MeterDataShuttle<R>* shuttle = shuttle_.exchange(nullptr, std::memory_order_acq_rel)) shuttle->ClearPending();
  }

  ResultsSignal results_;
  std::shared_ptr<MeterResultManager<R>> manager_;
  // Replaced on the UI side; the processing side compares it with itself.
  std::atomic<MeterDataShuttle<R>*> shuttle_{nullptr};
  Initialiser initialiser_;
  std::unique_ptr<MeterDSPHolder> holder_;
  String name_;
  std::atomic<int> subscribers_{0};
  // Set on the UI side, read on the processing side.
  std::atomic<uint32_t> resultInterval_{1};
  // Counted on the processing side, read on the UI side.
  std::atomic<uint32_t> opportunities_{0};
  std::atomic<bool> enabled_{true};
  // Set by the shuttle's first processing pass, read on both sides.
  std::atomic<bool> primed_{false};
};

// One value standing for `count` sample frames, optionally of one channel.
class SingleValueResult : public ResultBase {
 public:
  unsigned GetMemorySize() const override { return sizeof(SingleValueResult); }
  ResultValue GetValue() const override { return value; }
  // "Time" (when stamped), "Value", "Sample Frames" and, when a channel is
  // given, "Channel".
  ResultDictionary GetDescription() const override {
    ResultDictionary d = ResultBase::GetDescription();
    d.entries[String("Sample Frames")] = int(count);
    if (hasChannel) d.entries[String("Channel")] = int(channel);
    return d;
  }
  void SetChannel(int32_t c) {
    channel = c;
    hasChannel = true;
  }
  void ClearChannel() {
    channel = 0;
    hasChannel = false;
  }

  float value = 0.0f;
  uint32_t count = 0;  // sample frames
  int32_t channel = 0;
  bool hasChannel = false;
};

// One point of a trace, covering `count` sample frames.
class TraceResult : public ResultBase {
 public:
  unsigned GetMemorySize() const override { return sizeof(TraceResult); }
  ResultValue GetValue() const override { return value; }
  float value = 0.0f;
  uint32_t count = 0;
};

}  // namespace Meter
}  // namespace DSP
