#pragma once

// The least form of a view's meter subscription: one result delegate, its
// subscriber count kept balanced while the view holds it, and every batch
// the delegate delivers handed to the view's onResults on the UI thread.
// The pooled results and the shuttle are the delegate's.
#include <functional>
#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "dsp/meters/MeterResultTransport.h"

namespace UI {

class Window;

template <typename R>
class MeterUI {
 public:
  typedef DSP::Meter::MeterResultDelegate<R> Delegate;
  typedef std::function<void()> Hook;

  // owner: the view; delegate may be null (nothing is delivered then). The
  // two numbers and the hooks are kept for the views that use them.
  MeterUI(Window* owner, Delegate* delegate, unsigned first, const String& meterName, unsigned second,
          Hook onStart = Hook(), Hook onStop = Hook(), Hook onReset = Hook(), Hook onClear = Hook())
      : owner_(owner),
        meterName_(meterName),
        first_(first),
        second_(second),
        hooks_{std::move(onStart), std::move(onStop), std::move(onReset), std::move(onClear)} {
    subscribe(delegate);
  }
  virtual ~MeterUI() { unsubscribe(); }

  MeterUI(const MeterUI&) = delete;
  MeterUI& operator=(const MeterUI&) = delete;

  // One delivered batch.
  virtual void onResults(const std::vector<R*>& /*results*/) {}

  // Leaves the current delegate and subscribes to this one (null: none).
  void setResultDelegate(Delegate* delegate) {
    unsubscribe();
    subscribe(delegate);
  }
  // Null when none was given or the delegate has gone.
  Delegate* getResultDelegate() const {
    return sentry_ && sentry_->GetDelegate() ? delegate_ : nullptr;
  }
  Window* getMeterOwner() const { return owner_; }
  const String& getMeterName() const { return meterName_; }
  unsigned getFirstMeterNumber() const { return first_; }
  unsigned getSecondMeterNumber() const { return second_; }

 private:
  void subscribe(Delegate* delegate) {
    if (!delegate) return;
    delegate_ = delegate;
    sentry_ = std::make_unique<DSP::Meter::MeterSubscriberSentry>(delegate);
    connection_ = delegate->GetResultsSignal().connect(
        [this](DSP::Meter::MeterDSPHolder*, const std::vector<R*>& results) { onResults(results); });
  }
  void unsubscribe() {
    connection_.disconnect();
    sentry_.reset();
    delegate_ = nullptr;
  }

  Window* owner_;
  String meterName_;
  unsigned first_, second_;
  Hook hooks_[4];
  Delegate* delegate_ = nullptr;
  std::unique_ptr<DSP::Meter::MeterSubscriberSentry> sentry_;
  ScopedConnection connection_;
};

}  // namespace UI
