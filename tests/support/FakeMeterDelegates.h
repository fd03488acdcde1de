#pragma once

// A meter element for view tests: it owns result delegates of any result
// type and delivers hand-made batches through them on the calling (UI)
// thread, as a delegate's poll does. Subscribing posts the transport's
// commands to the element's mailbox, where they wait unrun.
#include <memory>
#include <vector>

#include "dsp/element/ElementDispatcher.h"
#include "dsp/meters/MeterResultTransport.h"
#include "tests/support/TestElementHost.h"

namespace TestSupport {

class FakeMeterElement : public DSP::ElementDispatcher {
 public:
  explicit FakeMeterElement(DSP::ElementHost* host, const char* name = "Fake Meter", float sampleRate = 48000.0f)
      : ElementDispatcher(host, String(name), DSP::kChannelConfigStereo, 0, 0, sampleRate, 1) {
    finishParamRegistration();
  }
};

// One delegate of result type R on its own element and host.
template <typename R>
class FakeMeterDelegate {
 public:
  typedef DSP::Meter::MeterResultDelegate<R> Delegate;

  explicit FakeMeterDelegate(const char* name = "Fake Stream", float sampleRate = 48000.0f)
      : host_(String(name), 8192), element_(&host_, name, sampleRate) {
    delegate_ = std::make_unique<Delegate>(&element_, String(name));
  }

  Delegate* get() const { return delegate_.get(); }
  Delegate* operator->() const { return delegate_.get(); }
  int subscribers() const { return delegate_ ? delegate_->GetSubscriberCount() : 0; }
  // Ends the delegate as its meter's destruction does.
  void destroy() { delegate_.reset(); }

  // Emits one batch; results belong to the caller and live past the call.
  void deliver(const std::vector<R*>& batch) { delegate_->GetResultsSignal()(delegate_->GetHolder(), batch); }
  void deliver(std::vector<R>& results) {
    std::vector<R*> batch;
    for (R& r : results) batch.push_back(&r);
    deliver(batch);
  }

 private:
  TestElementHost host_;
  FakeMeterElement element_;
  std::unique_ptr<Delegate> delegate_;
};

}  // namespace TestSupport
