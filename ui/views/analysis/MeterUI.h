#pragma once

// A meter view's subscription to the result delegates of the processing
// side: one subscriber sentry and two connections per listed delegate, every
// delivered batch handed to the view through four replaceable hooks on the UI
// thread, optional copies of results, and one " Result Delegate" key-path
// property per meter name through which a layout rebinds the view.
#include <functional>
#include <map>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

#include <boost/any.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "dsp/meters/MeterResultTransport.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"

namespace UI {

template <typename R>
class MeterUI {
 public:
  typedef DSP::Meter::MeterResultDelegate<R> Delegate;
  typedef std::vector<R*> Results;
  typedef std::function<void(const std::vector<R*>&, checked_value<unsigned int>)> Hook;

  // What is kept of each delivery, after its hooks have run.
  enum RetentionMode : unsigned int {
    KeepNone = 0,     // nothing
    KeepLatest = 1,   // one copy of the newest result
    KeepHistory = 2,  // a copy of every result, at most historyLimit, oldest dropped first
    KeepCustom = 3,   // the batch goes to keepResultsHook
  };
  static constexpr unsigned int kHistoryLimit = 255;

  // Single delegate, no name (a subscriber without properties).
  MeterUI(Window* owner, Delegate* delegate, unsigned int retention)
      : window_(owner), retentionMode_(retention) {
    if (delegate) delegates_.push_back(delegate);
    initMeterUI();
  }

  // Named delegate: recorded under meterName (also when null), listed when
  // not null.
  MeterUI(Window* owner, Delegate* delegate, unsigned int retention, const String& meterName,
          Hook onResultsHook = Hook(), Hook keepResultsHook = Hook(), Hook onMultipleResultsHook = Hook(),
          Hook handleResultsHook = Hook())
      : window_(owner),
        retentionMode_(retention),
        onResultsHook_(std::move(onResultsHook)),
        keepResultsHook_(std::move(keepResultsHook)),
        onMultipleResultsHook_(std::move(onMultipleResultsHook)),
        handleResultsHook_(std::move(handleResultsHook)) {
    delegatesByName_[meterName] = delegate;
    if (delegate) {
      positionsByName_[meterName] = 0;
      delegates_.push_back(delegate);
    }
    initMeterUI();
  }

  // Named delegates: each recorded under the name of the same index; the
  // list is taken as given, null entries included (kept, not subscribed).
  // Delegates beyond the names are listed without a name.
  MeterUI(Window* owner, const std::vector<Delegate*>& delegates, unsigned int retention,
          const std::vector<String>& meterNames, Hook onResultsHook = Hook(), Hook keepResultsHook = Hook(),
          Hook onMultipleResultsHook = Hook(), Hook handleResultsHook = Hook())
      : delegates_(delegates),
        window_(owner),
        retentionMode_(retention),
        onResultsHook_(std::move(onResultsHook)),
        keepResultsHook_(std::move(keepResultsHook)),
        onMultipleResultsHook_(std::move(onMultipleResultsHook)),
        handleResultsHook_(std::move(handleResultsHook)) {
    for (size_t i = 0; i < delegates.size() && i < meterNames.size(); ++i) {
      delegatesByName_[meterNames[i]] = delegates[i];
      positionsByName_[meterNames[i]] = i;
    }
    initMeterUI();
  }

  // Name only: a null delegate under meterName; the delegate comes later
  // through the property.
  MeterUI(Window* owner, unsigned int retention, const String& meterName, Hook onResultsHook = Hook(),
          Hook keepResultsHook = Hook(), Hook onMultipleResultsHook = Hook(), Hook handleResultsHook = Hook())
      : MeterUI(owner, static_cast<Delegate*>(nullptr), retention, meterName, std::move(onResultsHook),
                std::move(keepResultsHook), std::move(onMultipleResultsHook), std::move(handleResultsHook)) {}

  virtual ~MeterUI() { unsubscribeAll(); }

  MeterUI(const MeterUI&) = delete;
  MeterUI& operator=(const MeterUI&) = delete;

  // Rebinds: with a name, replaces the one entry listed for that name
  // (appending when there is none), then records the new delegate under the
  // name; without one, appends. The other names' entries, null or not, stay.
  // A null delegate is not appended.
  void setDelegate(Delegate* delegate, checked_value<String> meterName = checked_value<String>()) {
    unsubscribeAll();
    if (meterName.valid()) {
      const String& name = meterName.get();
      auto at = positionsByName_.find(name);
      if (at != positionsByName_.end() && at->second < delegates_.size()) {
        delegates_[at->second] = delegate;
      } else if (delegate) {
        positionsByName_[name] = delegates_.size();
        delegates_.push_back(delegate);
      }
      delegatesByName_[name] = delegate;
    } else if (delegate) {
      delegates_.push_back(delegate);
    }
    subscribeAll();
    onDelegatesChanged(std::vector<Delegate*>(delegates_));
  }
  // What a change of a " Result Delegate" property runs.
  void updateResultDelegate(Delegate* delegate, checked_value<String> meterName = checked_value<String>()) {
    setDelegate(delegate, std::move(meterName));
  }

  // The list becomes the one delegate given (which may be null).
  void setResultDelegate(Delegate* delegate, checked_value<String> meterName = checked_value<String>()) {
    unsubscribeAll();
    positionsByName_.clear();
    if (meterName.valid()) {
      delegatesByName_[meterName.get()] = delegate;
      positionsByName_[meterName.get()] = 0;
    }
    delegates_.assign(1, delegate);
    subscribeAll();
    onDelegatesChanged(std::vector<Delegate*>(delegates_));
  }

  // The list becomes a copy of the vector; names of the same count are
  // recorded index by index.
  void setResultDelegates(const std::vector<Delegate*>& delegates,
                          checked_value<std::vector<String>> meterNames = checked_value<std::vector<String>>()) {
    unsubscribeAll();
    positionsByName_.clear();
    if (meterNames.valid() && !meterNames.get().empty() && meterNames.get().size() == delegates.size()) {
      for (size_t i = 0; i < delegates.size(); ++i) {
        delegatesByName_[meterNames.get()[i]] = delegates[i];
        positionsByName_[meterNames.get()[i]] = i;
      }
    }
    delegates_ = delegates;
    subscribeAll();
    onDelegatesChanged(std::vector<Delegate*>(delegates_));
  }

  // Drops the entry at index with its subscription; out of range does
  // nothing.
  void removeDelegate(unsigned int index) {
    if (index >= delegates_.size()) return;
    if (index < subscriptions_.size()) {
      subscriptions_[index].end();
      subscriptions_.erase(subscriptions_.begin() + index);
    }
    delegates_.erase(delegates_.begin() + index);
    for (auto it = positionsByName_.begin(); it != positionsByName_.end();) {
      if (it->second == index) {
        it = positionsByName_.erase(it);
        continue;
      }
      if (it->second > index) --it->second;
      ++it;
    }
  }

  void subscribeAll() {
    subscriptions_.clear();
    subscriptions_.resize(delegates_.size());
    for (size_t i = 0; i < delegates_.size(); ++i) {
      Delegate* d = delegates_[i];
      if (!d) continue;
      Subscription& s = subscriptions_[i];
      s.results = d->GetResultsSignal().connect(
          &forwarder_, [f = &forwarder_](DSP::Meter::MeterDSPHolder*, const std::vector<R*>& results) {
            f->forwardResults(nullptr, results);
          });
      s.ended = d->GetDestroyedSignal().connect(&forwarder_,
                                                [f = &forwarder_, d]() { f->onDelegateDestroyed(d); });
      s.sentry = std::make_shared<DSP::Meter::MeterSubscriberSentry>(d);
    }
  }

  void unsubscribeAll() {
    for (auto& s : subscriptions_) {
      s.results.disconnect();
      s.ended.disconnect();
    }
    for (auto it = subscriptions_.rbegin(); it != subscriptions_.rend(); ++it) it->sentry.reset();
    subscriptions_.clear();
  }

  // The dispatch of one delivery.
  virtual void handleResults(const std::vector<R*>& results, checked_value<unsigned int> index) {
    if (results.empty()) return;
    if (results.size() > 1) onMultipleResultsHook_(results, index);
    onResultsHook_(results, index);
    retainResults(results, index);
  }

  // The delegates followed, in binding order (null entries only from the
  // list forms); the first non-null one.
  const std::vector<Delegate*>& getDelegates() const { return delegates_; }
  Delegate* getResultDelegate() const {
    for (Delegate* d : delegates_)
      if (d) return d;
    return nullptr;
  }
  // Meter name to delegate; a destroyed delegate reads as null.
  const std::map<String, Delegate*>& getDelegatesByName() const { return delegatesByName_; }
  Delegate* getNamedDelegate(const String& meterName) const {
    auto it = delegatesByName_.find(meterName);
    return it == delegatesByName_.end() ? nullptr : it->second;
  }
  // The first meter name, or empty.
  String getMeterName() const { return delegatesByName_.empty() ? String() : delegatesByName_.begin()->first; }
  static String propertyNameFor(const String& meterName) { return meterName + String(" Result Delegate"); }

  Window* getMeterOwner() const { return window_; }
  unsigned int getRetentionMode() const { return retentionMode_; }
  unsigned int getHistoryLimit() const { return historyLimit_; }
  const std::vector<R>& getKeptResults() const { return keptResults_; }
  // Subscribed (non-null) entries.
  size_t getSubscriptionCount() const {
    size_t n = 0;
    for (const auto& s : subscriptions_)
      if (s.sentry) ++n;
    return n;
  }

  // The virtual targets of the default hooks; views override onResults and,
  // to follow a rebinding, onDelegatesChanged.
  virtual void onDelegatesChanged(const std::vector<Delegate*>& /*delegates*/) {}
  virtual void onMultipleResults(const std::vector<R*>& /*results*/, checked_value<unsigned int> /*index*/) {}
  virtual void keepResults(const std::vector<R*>& /*results*/, checked_value<unsigned int> /*index*/) {}
  virtual void onResults(const std::vector<R*>& /*results*/, checked_value<unsigned int> /*index*/) {}

 private:
  struct Subscription {
    ScopedConnection results;
    ScopedConnection ended;
    std::shared_ptr<DSP::Meter::MeterSubscriberSentry> sentry;
    void end() {
      results.disconnect();
      ended.disconnect();
      sentry.reset();
    }
  };

  class SlotForwarder : public Trackable {
   public:
    explicit SlotForwarder(MeterUI* owner) : owner_(owner) {}
    void forwardResults(boost::any* /*context*/, const std::vector<R*>& results) {
      if (results.empty()) return;
      owner_->handleResultsHook_(results, checked_value<unsigned int>());
    }
    // Called while the delegate announces its end: every entry of it goes,
    // and the names that held it read null from now on.
    void onDelegateDestroyed(Delegate* delegate) {
      for (size_t i = owner_->delegates_.size(); i-- > 0;)
        if (owner_->delegates_[i] == delegate) owner_->removeDelegate(static_cast<unsigned int>(i));
      for (auto& entry : owner_->delegatesByName_)
        if (entry.second == delegate) entry.second = nullptr;
    }

   private:
    MeterUI* owner_;
  };

  void initMeterUI() {
    if (window_) {
      for (const auto& entry : delegatesByName_) {
        const String meterName = entry.first;
        const String defaultValue =
            (!delegates_.empty() && entry.second) ? entry.second->GetName() : String();
        const String propertyName = propertyNameFor(meterName);
        window_->template addStyledProperty<String>(propertyName, String("KeyPath"), defaultValue);
        window_->setPropertyBindingType(propertyName, String(typeid(Delegate*).name()));
        window_->getPropertyChangedSignal(propertyName)
            .connect(&forwarder_, [this, propertyName, meterName]() { onDelegateKeyPathChanged(propertyName, meterName); });
      }
    }
    if (!onResultsHook_)
      onResultsHook_ = [this](const std::vector<R*>& r, checked_value<unsigned int> i) { onResults(r, i); };
    if (!keepResultsHook_)
      keepResultsHook_ = [this](const std::vector<R*>& r, checked_value<unsigned int> i) { keepResults(r, i); };
    if (!onMultipleResultsHook_)
      onMultipleResultsHook_ = [this](const std::vector<R*>& r, checked_value<unsigned int> i) {
        onMultipleResults(r, i);
      };
    if (!handleResultsHook_)
      handleResultsHook_ = [this](const std::vector<R*>& r, checked_value<unsigned int> i) { handleResults(r, i); };
    subscribeAll();
  }

  void onDelegateKeyPathChanged(const String& propertyName, const String& meterName) {
    checked_value<String> keyPath = window_->template getProperty<String>(propertyName);
    if (!keyPath.valid() || keyPath.get() == String()) return;
    Frame* frame = window_->getFrame();
    if (!frame) return;
    boost::any found;
    try {
      found = static_cast<Controller::KeyValueCoding*>(frame)->getValueForKeyPath(keyPath.get());
    } catch (...) {
      return;
    }
    Delegate* const* delegate = boost::any_cast<Delegate*>(&found);
    if (!delegate || !*delegate) return;
    updateResultDelegate(*delegate, checked_value<String>(meterName));
  }

  void retainResults(const std::vector<R*>& results, checked_value<unsigned int> index) {
    switch (retentionMode_) {
      case KeepLatest:
        keptResults_.clear();
        keptResults_.push_back(*results.back());
        break;
      case KeepHistory:
        for (R* r : results) {
          if (keptResults_.size() + 1 > historyLimit_) keptResults_.erase(keptResults_.begin());
          keptResults_.push_back(*r);
        }
        break;
      case KeepCustom:
        keepResultsHook_(results, index);
        break;
      default:
        break;
    }
  }

  std::vector<R> keptResults_;
  std::vector<Delegate*> delegates_;
  std::vector<Subscription> subscriptions_;  // parallel to delegates_; empty for a null entry
  Window* window_;
  unsigned int retentionMode_;
  unsigned int historyLimit_ = kHistoryLimit;
  std::map<String, Delegate*> delegatesByName_;
  // The index in delegates_ of the entry each name rebinds.
  std::map<String, size_t> positionsByName_;
  Hook onResultsHook_;
  Hook keepResultsHook_;
  Hook onMultipleResultsHook_;
  Hook handleResultsHook_;
  SlotForwarder forwarder_{this};
};

}  // namespace UI
