/*
 * Converts between bool, index and float views of one parameter. A write emits nothing by itself:
 * it goes to the target, and when the target signals a change, the handler connected in the
 * constructor emits the adapter's own signal with the converted value. A grab on the target is
 * held in grab_ from beginGrab to endGrab.
 */
#include "controller/ParamAdapters.h"

#include <algorithm>
#include <cmath>

namespace Controller {

namespace {

// The new handle is made before the old one goes.
template <typename T>
void replaceGrab(std::shared_ptr<GrabbedParamHandle<T>>& grab, Param<T>* target) {
  std::shared_ptr<GrabbedParamHandle<T>> fresh = GrabbedParamHandle<T>::create(target);
  // After the swap fresh owns the old handle and drops it on return. If create throws, grab is
  // left as it was.
  std::swap(grab, fresh);
}

}  // namespace

// --- BoolToEnum

BoolToEnum::BoolToEnum(BoolParam* target, unsigned int trueValue, unsigned int falseValue)
    : target_(target), trueValue_(trueValue), falseValue_(falseValue) {
  target_->valueChanged.connect(this, [this](const bool&) { notifyValueChanged(); });
}

BoolToEnum::~BoolToEnum() = default;

void BoolToEnum::set(const unsigned int& value) {
  // Other numbers are ignored, even those inside getRange: with 3 for true and 1 for false the
  // range is 1..3, but setting 2 does nothing.
  if (value == trueValue_)
    target_->setInOneGesture(true);
  else if (value == falseValue_)
    target_->setInOneGesture(false);
}

unsigned int BoolToEnum::get() const { return target_->get() ? trueValue_ : falseValue_; }
void BoolToEnum::beginGrab() { replaceGrab<bool>(grab_, target_); }
void BoolToEnum::endGrab() { grab_.reset(); }

value_range<unsigned int> BoolToEnum::getRange() const {
  return value_range<unsigned int>(std::min(trueValue_, falseValue_), std::max(trueValue_, falseValue_));
}

unsigned int BoolToEnum::getDefault() const { return target_->getDefault() ? trueValue_ : falseValue_; }
String BoolToEnum::getItemName(unsigned int) const { return String(); }

// --- EnumToBool

EnumToBool::EnumToBool(EnumParam* target, unsigned int trueValue, checked_value<unsigned int> falseValue)
    : target_(target), trueValue_(trueValue), falseValue_(falseValue) {
  // A move between two indices that both read as false still emits: with 2 as the true value,
  // going from 0 to 1 announces false again.
  target_->valueChanged.connect(this, [this](const unsigned int&) { notifyValueChanged(); });
}

EnumToBool::~EnumToBool() = default;

void EnumToBool::set(const bool& value) {
  if (value)
    target_->setInOneGesture(trueValue_);
  else if (falseValue_.valid())
    target_->setInOneGesture(falseValue_.get());
}

bool EnumToBool::get() const { return target_->get() == trueValue_; }
void EnumToBool::beginGrab() { replaceGrab<unsigned int>(grab_, target_); }
void EnumToBool::endGrab() { grab_.reset(); }
bool EnumToBool::getDefault() const { return target_->getDefault() == trueValue_; }

// --- EnumToFloat

EnumToFloat::EnumToFloat(EnumParam* target) : target_(target) {
  target_->valueChanged.connect(this, [this](const unsigned int&) { notifyValueChanged(); });
}

EnumToFloat::~EnumToFloat() = default;

void EnumToFloat::set(const float& value) {
  // NaN fails both comparisons below and would otherwise select index 0.
  if (std::isnan(value)) return;
  const double rounded = std::round(static_cast<double>(value));
  unsigned int index = 0;
  // Converting a double beyond the unsigned range is undefined, so large values and plus infinity
  // are capped first. 2.5 becomes 3 and -0.4 becomes 0; fitting the index into the target's range
  // is left to the target.
  if (rounded >= 4294967295.0)
    index = 0xFFFFFFFFu;
  else if (rounded > 0.0)
    index = static_cast<unsigned int>(rounded);
  target_->setInOneGesture(index);
}

// A float holds whole numbers exactly only up to 16777216, so larger indices may read back
// rounded.
float EnumToFloat::get() const { return static_cast<float>(target_->get()); }
void EnumToFloat::beginGrab() { replaceGrab<unsigned int>(grab_, target_); }
void EnumToFloat::endGrab() { grab_.reset(); }

value_range<float> EnumToFloat::getRange() const {
  const value_range<unsigned int> r = target_->getRange();
  return value_range<float>(static_cast<float>(r.min), static_cast<float>(r.max));
}

float EnumToFloat::getDefault() const { return static_cast<float>(target_->getDefault()); }

}  // namespace Controller
