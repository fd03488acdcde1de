/*
 * Computes a band's attack and release times and lets a control edit them as one parameter. The
 * free functions turn a frequency into milliseconds and clamp the result; the controller combines
 * such a rule with borrowed manual, frequency, scale and automatic parameters. Reads are computed
 * on demand, while writes go to the manual time or the scale, whichever the automatic switch
 * selects.
 */
#include "dsp/modules/DynEqAutoAttackRelease.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace DSP {
namespace Shared {
namespace DynamicEQ {

float autoAttackTimeMs(float f) {
  const double x = 1.0 / f;
  if (f <= 100) return 2.0f;
  // Linear in the period 1/f, so the pieces meet: 2 ms at 100 Hz and 10 ms at 540 Hz. At 200 Hz,
  // (0.005 - 0.01) / -0.008148148 * 8 + 2 is about 6.9 ms.
  if (f <= 540) return float((x - 0.01) / -0.008148148 * 8.0 + 2.0);
  if (f <= 2700) return 10.0f;
  if (f <= 10000) return float((x - 0.00037037037) / -0.00027037036 * 10.0 + 10.0);
  return 20.0f;
}

float autoReleaseTimeMs(float f) {
  // At 1000 Hz this is about 0.1788 * 125.654 + 14 = 36.5 ms; the 120 ms limit takes hold just
  // above 10 kHz.
  const double ms = (std::exp(-1721.61 / f) * 0.125654 + 0.014) * 1000.0;
  return float(std::min(std::max(ms, 14.0), 120.0));
}

float effectiveAttackMs(bool automatic, float frequency, float scale, float manual) {
  const float ms = automatic ? autoAttackTimeMs(frequency) * scale : manual;
  return std::min(std::max(ms, 0.0f), 100.0f);
}

float effectiveReleaseMs(bool automatic, float frequency, float scale, float manual) {
  const float ms = automatic ? autoReleaseTimeMs(frequency) * scale : manual;
  return std::min(std::max(ms, 0.0f), 1000.0f);
}

AutoAttackReleaseController::AutoAttackReleaseController(Controller::FloatParam* manual,
                                                         Controller::FloatParam* frequency,
                                                         Controller::FloatParam* scale,
                                                         Controller::BoolParam* automatic, Rule rule)
    : manual_(manual), frequency_(frequency), scale_(scale), automatic_(automatic), rule_(std::move(rule)) {
  // Listeners get the combined value, not that of the parameter that moved.
  auto reannounce = [this](const auto&) { valueChanged(get()); };
  manual_->valueChanged.connect(this, reannounce);
  frequency_->valueChanged.connect(this, reannounce);
  scale_->valueChanged.connect(this, reannounce);
  automatic_->valueChanged.connect(this, reannounce);
}

AutoAttackReleaseController::~AutoAttackReleaseController() = default;

float AutoAttackReleaseController::clampToRange(float v) const {
  const value_range<float> r = getRange();
  return std::min(std::max(v, r.min), r.max);
}

Controller::FloatParam* AutoAttackReleaseController::target() const {
  return automatic_->get() ? scale_ : manual_;
}

float AutoAttackReleaseController::get() const {
  if (!automatic_->get()) return manual_->get();
  if (!rule_) throw std::bad_function_call();
  return clampToRange(rule_(frequency_->get()) * scale_->get());
}

void AutoAttackReleaseController::set(const float& value) {
  if (!automatic_->get()) {
    manual_->setInOneGesture(value);
    return;
  }
  if (!rule_) throw std::bad_function_call();
  // Inverse of get(): with a rule time of 10 ms, setting 25 ms stores a scale of 2.5.
  scale_->setInOneGesture(clampToRange(value) / rule_(frequency_->get()));
}

void AutoAttackReleaseController::beginGrab() {
  // Remembered so that endGrab() releases this same parameter even if automatic is switched during
  // the gesture.
  grabbedTarget_ = target();
  grabbedTarget_->grabbed = true;
  grabbedTarget_->beginGrab();
}

void AutoAttackReleaseController::endGrab() {
  if (!grabbedTarget_) return;
  grabbedTarget_->endGrab();
  grabbedTarget_->grabbed = false;
  grabbedTarget_ = nullptr;
}

value_range<float> AutoAttackReleaseController::getRange() const { return manual_->getRange(); }

float AutoAttackReleaseController::getDefault() const {
  if (!automatic_->get()) return manual_->getDefault();
  if (!rule_) throw std::bad_function_call();
  return clampToRange(rule_(frequency_->get()) * scale_->getDefault());
}

}  // namespace DynamicEQ
}  // namespace Shared
}  // namespace DSP
