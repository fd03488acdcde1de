#pragma once

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/ElementTypes.h"
#include "dsp/element/StateChanges.h"

namespace DSP {

namespace detail {

// The processing-side variable is written on the processing side and read by
// the UI-side poll; both go through relaxed atomic accesses.
template <typename T>
inline T LoadShared(const T* p) {
  T out;
  __atomic_load(p, &out, __ATOMIC_RELAXED);
  return out;
}
template <typename T>
inline void StoreShared(T* p, T v) {
  __atomic_store(p, &v, __ATOMIC_RELAXED);
}

template <typename T>
inline bool IsAcceptable(T) {
  return true;
}
inline bool IsAcceptable(float v) { return std::isfinite(v); }

template <typename T>
inline T Clamp(T v, const value_range<T>& r) {
  if (v < r.min) return r.min;
  if (v > r.max) return r.max;
  return v;
}

template <typename T>
struct ParamTypeOf;
template <>
struct ParamTypeOf<float> {
  static constexpr ParamType value = kParamFloat;
};
template <>
struct ParamTypeOf<bool> {
  static constexpr ParamType value = kParamBool;
};
template <>
struct ParamTypeOf<unsigned> {
  static constexpr ParamType value = kParamEnum;
};

}  // namespace detail

// Per-parameter record of the dispatch table.
class DispatchInfoBase {
 public:
  explicit DispatchInfoBase(ParamType type) : type_(type) {}
  DispatchInfoBase(const DispatchInfoBase&) = delete;
  DispatchInfoBase& operator=(const DispatchInfoBase&) = delete;
  virtual ~DispatchInfoBase() = default;

  // Copies the processing value into the UI copy when no command is in
  // flight and the two differ; true when it copied.
  virtual bool PullDSPValue() = 0;
  // Emits the change signal and notifies the host after a pull.
  virtual void NotifyChanged() = 0;
  // Runs the processing callback and the forwarders with the current value.
  virtual void ReapplyDSPValue() = 0;

  ParamType GetType() const { return type_; }

  // The element marks a change it made to this parameter itself (not a value
  // it was given) on the processing side; the element that binds to it takes
  // the mark on the UI side and follows the value.
  void MarkOwnChange() { ownChange_.store(true, std::memory_order_release); }
  bool TakeOwnChange() { return ownChange_.exchange(false, std::memory_order_acq_rel); }

  void AddPendingCommand() { pendingCommands_.fetch_add(1, std::memory_order_acq_rel); }
  void RemovePendingCommand() { pendingCommands_.fetch_sub(1, std::memory_order_acq_rel); }
  int32_t GetPendingCommands() const { return pendingCommands_.load(std::memory_order_acquire); }

 private:
  ParamType type_;
  std::atomic<int32_t> pendingCommands_{0};
  std::atomic<bool> ownChange_{false};
};

template <typename T>
class DispatchInfo : public DispatchInfoBase {
 public:
  typedef std::function<void(T, ParamValueSource)> Callback;
  typedef std::function<void(ElementThreadID, T, ParamValueSource)> Forwarder;
  typedef std::function<void(T)> HostNotifier;
  typedef Signal<const T&> ChangedSignal;

  DispatchInfo(T* variable, value_range<T> range, Callback dsp, Callback ui, DSPCommandMailbox* mailbox)
      : DispatchInfoBase(detail::ParamTypeOf<T>::value),
        dspValue_(variable),
        uiValue_(detail::LoadShared(variable)),
        range_(range),
        dspCallback_(std::move(dsp)),
        uiCallback_(std::move(ui)),
        mailbox_(mailbox),
        changedSignal_(std::make_shared<ChangedSignal>()) {}

  T GetDSPValue() const { return detail::LoadShared(dspValue_); }
  T GetUIValue() const { return uiValue_; }
  const value_range<T>& GetRange() const { return range_; }
  ChangedSignal* GetChangedSignal() const { return changedSignal_.get(); }
  const ParamValueSource& GetLastDSPSource() const { return lastDSPSource_; }

  void AddForwarder(Forwarder f) {
    if (f) forwarders_.push_back(std::move(f));
  }
  void SetHostNotifier(HostNotifier n) { hostNotifier_ = std::move(n); }

  // Clamps, runs the forwarders and stores the value on the given side. A
  // non-finite float is refused and changes nothing; the result says whether
  // the value was taken.
  bool SetValue(ElementThreadID thread, T value, ParamValueSource source);

  void SetUIValueQuietly(T value);
  void SetDSPValueQuietly(T value);

  bool PullDSPValue() override;
  void NotifyChanged() override;
  void ReapplyDSPValue() override;

 private:
  void RunForwarders(ElementThreadID thread, T v, const ParamValueSource& source);

  T* dspValue_;
  ParamValueSource lastDSPSource_;
  T uiValue_;
  value_range<T> range_;
  Callback dspCallback_;
  Callback uiCallback_;
  std::vector<Forwarder> forwarders_;
  HostNotifier hostNotifier_;
  DSPCommandMailbox* mailbox_;
  std::shared_ptr<ChangedSignal> changedSignal_;
  bool notifyPending_ = false;
  // Set while this record's forwarders run on that side, so that a binding
  // cycle that reaches the record again ends there.
  bool forwardingDSP_ = false;
  bool forwardingUI_ = false;
};

// Carries one UI-side change to the processing side.
template <typename T>
class DispatcherCommand : public DSPCommand {
 public:
  DispatcherCommand(DispatchInfo<T>* info, T value, ParamValueSource source)
      : info_(info), value_(value), source_(source) {}

  bool ExecuteDSP() override {
    info_->SetValue(kDSPThread, value_, source_);
    info_->RemovePendingCommand();
    return false;
  }
  bool ExecuteUI() override { return false; }

  DispatchInfo<T>* GetInfo() const { return info_; }
  T GetValue() const { return value_; }
  const ParamValueSource& GetSource() const { return source_; }

 private:
  DispatchInfo<T>* info_;
  T value_;
  ParamValueSource source_;
};

template <typename T>
void DispatchInfo<T>::RunForwarders(ElementThreadID thread, T v, const ParamValueSource& source) {
  bool& busy = IsDSPSide(thread) ? forwardingDSP_ : forwardingUI_;
  if (busy || forwarders_.empty()) return;
  busy = true;
  try {
    for (auto& f : forwarders_) f(thread, v, source);
  } catch (...) {
    busy = false;
    throw;
  }
  busy = false;
}

template <typename T>
bool DispatchInfo<T>::SetValue(ElementThreadID thread, T value, ParamValueSource source) {
  if (!detail::IsAcceptable(value)) return false;
  const T v = detail::Clamp(value, range_);
  RunForwarders(thread, v, source);
  if (IsDSPSide(thread)) {
    if (detail::LoadShared(dspValue_) == v) return true;
    // The callback's effects belong to the change as much as the value.
    StateChangeScope change;
    detail::StoreShared(dspValue_, v);
    lastDSPSource_ = source;
    if (dspCallback_) dspCallback_(v, source);
    return true;
  }
  if (uiValue_ == v) return true;
  {
    StateChangeScope change;
    uiValue_ = v;
    if (uiCallback_) {
      uiCallback_(v, source);
    } else {
      AddPendingCommand();
      mailbox_->PostCommand(new DispatcherCommand<T>(this, v, source));
    }
  }
  (*changedSignal_)(uiValue_);
  if (hostNotifier_ && source.kind != kSourceHost) hostNotifier_(uiValue_);
  return true;
}

template <typename T>
void DispatchInfo<T>::SetUIValueQuietly(T value) {
  if (!detail::IsAcceptable(value) || value == uiValue_) return;
  uiValue_ = value;
  (*changedSignal_)(uiValue_);
  if (hostNotifier_) hostNotifier_(uiValue_);
}

template <typename T>
void DispatchInfo<T>::SetDSPValueQuietly(T value) {
  if (!detail::IsAcceptable(value)) return;
  StateChangeScope change;
  detail::StoreShared(dspValue_, detail::Clamp(value, range_));
}

template <typename T>
bool DispatchInfo<T>::PullDSPValue() {
  if (GetPendingCommands() != 0) return false;
  const T dsp = detail::LoadShared(dspValue_);
  if (dsp == uiValue_) return false;
  uiValue_ = dsp;
  notifyPending_ = true;
  return true;
}

template <typename T>
void DispatchInfo<T>::NotifyChanged() {
  if (!notifyPending_) return;
  notifyPending_ = false;
  (*changedSignal_)(uiValue_);
  if (hostNotifier_ && lastDSPSource_.kind != kSourceHost) hostNotifier_(uiValue_);
}

template <typename T>
void DispatchInfo<T>::ReapplyDSPValue() {
  const T x = detail::LoadShared(dspValue_);
  const ParamValueSource source(0, 0);
  StateChangeScope change;
  if (dspCallback_) dspCallback_(x, source);
  RunForwarders(kDSPThread, x, source);
}

// The dispatcher's parameter table: one record per parameter index.
class DispatchTable {
 public:
  struct ChangeBatch {
    DispatchTable* table;
    bool anyChanged;
  };

  explicit DispatchTable(DSPCommandMailbox* mailbox) : mailbox_(mailbox) {}
  DispatchTable(const DispatchTable&) = delete;
  DispatchTable& operator=(const DispatchTable&) = delete;
  ~DispatchTable();

  template <typename T>
  unsigned AddParam(T* variable, value_range<T> range, typename DispatchInfo<T>::Callback dsp,
                    typename DispatchInfo<T>::Callback ui) {
    records_.emplace_back(new DispatchInfo<T>(variable, range, std::move(dsp), std::move(ui), mailbox_));
    return static_cast<unsigned>(records_.size() - 1);
  }

  unsigned GetNumParams() const { return static_cast<unsigned>(records_.size()); }
  DispatchInfoBase* GetRecord(unsigned index) const { return index < records_.size() ? records_[index].get() : nullptr; }
  template <typename T>
  DispatchInfo<T>* GetInfo(unsigned index) const {
    DispatchInfoBase* r = GetRecord(index);
    return r && r->GetType() == detail::ParamTypeOf<T>::value ? static_cast<DispatchInfo<T>*>(r) : nullptr;
  }

  ParamValue GetValue(ElementThreadID thread, unsigned index) const;
  bool SetValue(ElementThreadID thread, unsigned index, const ParamValue& value, ParamValueSource source);

  template <typename T>
  void AddForwarder(unsigned index, typename DispatchInfo<T>::Forwarder f) {
    if (auto* info = GetInfo<T>(index)) info->AddForwarder(std::move(f));
  }
  template <typename T>
  void SetHostNotifier(unsigned index, typename DispatchInfo<T>::HostNotifier n) {
    if (auto* info = GetInfo<T>(index)) info->SetHostNotifier(std::move(n));
  }
  template <typename T>
  Signal<const T&>* GetChangedSignal(unsigned index) const {
    auto* info = GetInfo<T>(index);
    return info ? info->GetChangedSignal() : nullptr;
  }

  template <typename T>
  void SetUIValueQuietly(unsigned index, T value) {
    if (auto* info = GetInfo<T>(index)) info->SetUIValueQuietly(value);
  }
  template <typename T>
  void SetDSPValueQuietly(unsigned index, T value) {
    if (auto* info = GetInfo<T>(index)) info->SetDSPValueQuietly(value);
  }
  void AddPendingCommand(unsigned index);
  void RemovePendingCommand(unsigned index);
  bool HasPendingCommands(unsigned index) const;

  ChangeBatch PullDSPValues();
  void NotifyChanges(const ChangeBatch& batch);
  void ReapplyDSPValues();

 private:
  DSPCommandMailbox* mailbox_;
  std::vector<std::unique_ptr<DispatchInfoBase>> records_;
};

}  // namespace DSP
