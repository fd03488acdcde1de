#pragma once

// The subscription of a meter view to one result stream of a metering
// element: it starts the stream, takes every delivered batch on the UI
// thread, hands it to the view through four hooks, optionally keeps copies
// of the results and asks the view to redraw once per batch. Destroying it
// releases its hold on the stream (which stops with its last subscriber)
// and disconnects, so a batch still in flight never reaches a destroyed
// view.
//
// The suite's analysis views have a subscription of the same name; the
// inline namespace keeps the two apart.

#include <utility>
#include <vector>

#include <boost/function.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/Trackable.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/MeterResultTransport.h"
#include "ui/core/Window.h"

namespace UI {
inline namespace Varnel {

template <typename Spec>
class MeterUI {
 public:
  typedef typename Spec::Result R;
  typedef Ormelin::DSP::Meter::MeterResultDelegate<Spec> Delegate;
  // A batch (record pointers, valid only during the call) and the source id,
  // which is unset for the view's own element.
  typedef boost::function<void(std::vector<R*>, checked_value<unsigned>)> Hook;

  enum StorageMode : int {
    kStoreNothing = 0,
    kStoreNewest = 1,      // `stored` holds a copy of the newest record
    kStoreHistory = 2,     // up to kMaxStored copies, oldest first
    kStoreToStreamHook = 3  // the batch goes to the stream hook
  };
  static constexpr unsigned kMaxStored = 255;

  // Hooks passed empty call this object's virtual of the same role. The
  // shared metering-data bridge is not used on this platform: useDataMux is
  // kept for the callers and registers nothing.
  MeterUI(Window* owner, Delegate* delegate, int storageMode, int useDataMux, Hook resultsHook = Hook(),
          Hook streamHook = Hook(), Hook batchHook = Hook(), Hook dispatchHook = Hook())
      : delegate_(delegate),
        owner_(owner),
        storageMode_(storageMode),
        useDataMux_(useDataMux),
        resultsHook_(std::move(resultsHook)),
        streamHook_(std::move(streamHook)),
        batchHook_(std::move(batchHook)),
        dispatchHook_(std::move(dispatchHook)) {
    if (!resultsHook_) resultsHook_ = [this](std::vector<R*> b, checked_value<unsigned> id) { onResults(std::move(b), id); };
    if (!streamHook_)
      streamHook_ = [this](std::vector<R*> b, checked_value<unsigned> id) { onStreamResults(std::move(b), id); };
    if (!batchHook_)
      batchHook_ = [this](std::vector<R*> b, checked_value<unsigned> id) { onResultsBatch(std::move(b), id); };
    if (!dispatchHook_)
      dispatchHook_ = [this](std::vector<R*> b, checked_value<unsigned> id) { dispatchResults(std::move(b), id); };
    if (!delegate_) return;
    delegate_->subscribe();
    connection_ = delegate_->resultSignal.connect(
        &receiver_, [this](::DSP::ElementImpl* element, const std::vector<R*>& batch) {
          onDelegateResults(element, batch);
        });
  }

  virtual ~MeterUI() {
    if (delegate_) delegate_->unsubscribe();
    connection_.disconnect();
  }

  MeterUI(const MeterUI&) = delete;
  MeterUI& operator=(const MeterUI&) = delete;

  // Copies kept by the storage mode, newest last.
  const std::vector<R>& getStored() const { return stored_; }
  Delegate* getDelegate() const { return delegate_; }
  int getStorageMode() const { return storageMode_; }
  int getUseDataMux() const { return useDataMux_; }

  // Default targets of the hooks; views override onResults.
  virtual void onResultsBatch(std::vector<R*> /*batch*/, checked_value<unsigned> /*source*/) {}
  virtual void onStreamResults(std::vector<R*> /*batch*/, checked_value<unsigned> /*source*/) {}
  virtual void onResults(std::vector<R*> /*batch*/, checked_value<unsigned> /*source*/) {}
  // A batch of one or more records: the batch hook when it holds several,
  // the results hook, then the storage mode.
  virtual void dispatchResults(std::vector<R*> batch, checked_value<unsigned> source) {
    if (batch.empty()) return;
    if (batch.size() >= 2) batchHook_(batch, source);
    resultsHook_(batch, source);
    switch (storageMode_) {
      case kStoreNewest:
        stored_.clear();
        stored_.push_back(*batch.back());
        break;
      case kStoreHistory:
        for (R* r : batch) {
          if (stored_.size() >= kMaxStored) stored_.erase(stored_.begin());
          stored_.push_back(*r);
        }
        break;
      case kStoreToStreamHook:
        streamHook_(batch, source);
        break;
      default:
        break;
    }
  }
  // A source of another instance; none exist here.
  virtual void onSourceAdded(checked_value<unsigned> /*source*/) {}

 private:
  struct Receiver : Trackable {};

  void onDelegateResults(::DSP::ElementImpl* /*element*/, const std::vector<R*>& batch) {
    if (batch.empty()) return;
    dispatchHook_(std::vector<R*>(batch), checked_value<unsigned>());
    if (owner_) owner_->invalidate();
  }

  std::vector<R> stored_;
  Delegate* delegate_;
  SignalConnection connection_;
  Window* owner_;
  int storageMode_;
  int useDataMux_;
  Hook resultsHook_;
  Hook streamHook_;
  Hook batchHook_;
  Hook dispatchHook_;
  // Declared last, destroyed first: its connections end before the hooks go.
  Receiver receiver_;
};

}  // namespace Varnel
}  // namespace UI
