#pragma once

#include <memory>

#include "TsBase/Util/Trackable.h"
#include "controller/Param.h"

namespace Controller {

// Keeps a parameter grabbed from its creation until its last shared owner
// lets go. The parameter's grabbed flag is set by every handle and cleared by
// every release; it is not counted. A parameter destroyed first is forgotten.
template <typename T>
class GrabbedParamHandle : public Trackable {
 public:
  typedef std::shared_ptr<GrabbedParamHandle> Ptr;

  // Begins the grab. Should making the shared owner fail, the handle is
  // destroyed at once and ends the grab again.
  static Ptr create(Param<T>* param) { return Ptr(new GrabbedParamHandle(param)); }

  ~GrabbedParamHandle() { end(); }

  GrabbedParamHandle(const GrabbedParamHandle&) = delete;
  GrabbedParamHandle& operator=(const GrabbedParamHandle&) = delete;

  Param<T>* getParam() const { return active_ ? param_ : nullptr; }
  bool isActive() const { return active_; }

 private:
  explicit GrabbedParamHandle(Param<T>* param) : param_(param), active_(param != nullptr) {
    if (!active_) return;
    param_->grabbed = true;
    try {
      param_->beginGrab();
      param_->getDestroyedSignal().connect(this, [this]() { active_ = false; });
    } catch (...) {
      end();
      throw;
    }
  }

  void end() {
    if (!active_) return;
    active_ = false;
    param_->endGrab();
    param_->grabbed = false;
  }

  Param<T>* param_;
  bool active_;
};

}  // namespace Controller
