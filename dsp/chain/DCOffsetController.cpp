/*
 * Joins the DC offset switches of up to two elements into one. Changes travel both ways: an
 * element's change updates the joint switch, and a change of the joint switch is written to the
 * element that comes later in the processing order, which is asked for anew at each write. These
 * writes can set off further signals, so they go through setAsGesture, which copes with being
 * re-entered.
 */
#include "dsp/chain/DCOffsetController.h"

#include <algorithm>

namespace Controller {

namespace {
const char* const kEnable = "DCOffset Enable";
}

DCOffsetController::DCOffsetController(std::shared_ptr<DSP::ElementDispatcher> first,
                                       std::shared_ptr<DSP::ElementDispatcher> second, OrderedNames orderedNames)
    : orderedNames_(std::move(orderedNames)), first_(std::move(first)), second_(std::move(second)) {
  if (!first_) return;
  firstEnable_ = first_->GetBoolController(String(kEnable));
  if (!firstEnable_) return;
  bool initial = firstEnable_->get();
  if (second_) {
    secondEnable_ = second_->GetBoolController(String(kEnable));
    if (!secondEnable_) {
      // With this cleared onSwitch does nothing, and the early return leaves the joint switch
      // null.
      firstEnable_ = nullptr;
      return;
    }
    BoolParam* a = firstEnable_;
    BoolParam* b = secondEnable_;
    a->valueChanged.connect(this, [this, a, b](const bool& on) {
      if (on) setAsGesture(b, false);
      setAsGesture(enableParam_.get(), a->get() || b->get());
    });
    b->valueChanged.connect(this, [this, a, b](const bool& on) {
      if (on) setAsGesture(a, false);
      setAsGesture(enableParam_.get(), a->get() || b->get());
    });
    initial = a->get() || b->get();
  } else {
    firstEnable_->valueChanged.connect(this, [this](const bool& on) { setAsGesture(enableParam_.get(), on); });
  }
  enableParam_.reset(new PersistentBoolParam(initial));
  enableParam_->valueChanged.connect(this, [this](const bool& on) { onSwitch(on); });
}

DCOffsetController::~DCOffsetController() {
  enableParam_.reset();
  second_.reset();
  first_.reset();
  orderedNames_ = nullptr;
}

void DCOffsetController::setAsGesture(BoolParam* param, bool value) {
  if (!param) return;
  // A write that comes back to a parameter still being set opens no second grab, so begin and end
  // stay paired.
  if (inGesture_.count(param)) {
    param->set(value);
    return;
  }
  inGesture_.insert(param);
  param->beginGrab();
  param->set(value);
  param->endGrab();
  inGesture_.erase(param);
}

void DCOffsetController::onSwitch(bool value) {
  if (!firstEnable_ || !orderedNames_) return;
  const std::vector<String> names = orderedNames_();
  auto position = [&names](const std::shared_ptr<DSP::ElementDispatcher>& e) {
    return e ? size_t(std::find(names.begin(), names.end(), e->GetName()) - names.begin()) : names.size();
  };
  const size_t a = position(first_);
  const size_t b = position(second_);
  if (a == names.size() && b == names.size()) return;
  // A missing or unlisted element has position names.size(). With the first at 3 and the second at
  // 1, the first is later and is the target; with the second unlisted, the first is the target
  // wherever it stands.
  const bool firstIsTarget = (a != names.size() && b < a) || b == names.size();
  setAsGesture(firstIsTarget ? firstEnable_ : secondEnable_, value);
}

void DCOffsetController::reapply() {
  if (enableParam_) onSwitch(enableParam_->get());
}

}  // namespace Controller
