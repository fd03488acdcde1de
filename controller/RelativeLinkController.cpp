#include "controller/RelativeLinkController.h"

#include <cmath>

#include "controller/LinkedParamImpl.h"

namespace Controller {

namespace {
float identity(float x) { return x; }
}  // namespace

RelativeLinkController::RelativeLinkController(FloatParam* const* targets, unsigned int count,
                                               BoolParam* linkSwitch)
    : RelativeLinkController(targets, count, linkSwitch, &identity, &identity) {}

RelativeLinkController::RelativeLinkController(FloatParam* const* targets, unsigned int count,
                                               BoolParam* linkSwitch, Transform forward, Transform inverse)
    : Object(String("RelativeLinkController")),
      targets_(targets ? std::vector<FloatParam*>(targets, targets + count) : std::vector<FloatParam*>()),
      linkSwitch_(linkSwitch),
      forward_(std::move(forward)),
      inverse_(std::move(inverse)) {
  build();
}

void RelativeLinkController::build() {
  proxies_.reserve(targets_.size());
  for (unsigned int i = 0; i < targets_.size(); ++i) {
    FloatParam* target = targets_[i];
    auto proxy = std::make_shared<LinkDetail::LinkedParam<FloatParam>>(
        target, [this, i](const float& v) { setLinked(i, v); }, [this, target]() { beginLinkedGrab(target); },
        [this, target]() { endLinkedGrab(target); });
    LinkDetail::LinkedParam<FloatParam>* raw = proxy.get();
    proxies_.push_back(proxy);
    target->valueChanged.connect(raw, [raw](const float&) { raw->notifyValueChanged(); });
  }
  anchors_.reserve(targets_.size());
}

RelativeLinkController::~RelativeLinkController() {
  forward_.clear();
  inverse_.clear();
  anchors_.clear();
  while (!grabs_.empty()) grabs_.pop_back();
  while (!proxies_.empty()) proxies_.pop_back();
}

FloatParam* RelativeLinkController::getLinkedParam(unsigned int index) const {
  return index < proxies_.size() ? proxies_[index].get() : nullptr;
}

std::vector<FloatParam*> RelativeLinkController::getLinkedParams() const {
  std::vector<FloatParam*> out;
  out.reserve(proxies_.size());
  for (const auto& p : proxies_) out.push_back(p.get());
  return out;
}

void RelativeLinkController::beginLinkedGrab(FloatParam* target) {
  if (!linkSwitch_ || !linkSwitch_->get()) {
    grabs_.push_back(GrabbedParamHandle<float>::create(target));
    return;
  }
  for (FloatParam* t : targets_) {
    grabs_.push_back(GrabbedParamHandle<float>::create(t));
    anchors_.push_back(forward_(t->get()));
  }
}

void RelativeLinkController::setLinked(unsigned int index, float value) {
  // NaN and infinities would travel through the deltas to every target.
  if (!std::isfinite(value) || index >= targets_.size()) return;
  if (!linkSwitch_ || !linkSwitch_->get()) {
    targets_[index]->setInOneGesture(value);
    return;
  }
  if (anchors_.size() != targets_.size()) return;
  const float delta = forward_(value) - anchors_[index];
  for (size_t j = 0; j < targets_.size(); ++j) {
    const float v = inverse_(anchors_[j] + delta);
    if (std::isfinite(v)) targets_[j]->setInOneGesture(v);
  }
}

void RelativeLinkController::endLinkedGrab(FloatParam*) {
  while (!grabs_.empty()) grabs_.pop_back();
  anchors_.clear();
}

}  // namespace Controller
