/*
 * Gives users one lasting parameter object whose backing parameter can be exchanged underneath.
 * Calls are forwarded to current_, which is either a target owned elsewhere or fallback_, a memory
 * parameter owned here that is made when first needed and then reused. setTarget drops the old
 * connections, switches, announces what differs between two targets, and connects to the new one.
 * It still reads the parameter being left, so that one must be alive when setTarget is called.
 */
#include "controller/PersistentParam.h"

#include <algorithm>

namespace Controller {

namespace {

// Ranges differ when their spans or their low ends differ; a NaN differs.
template <typename T>
bool rangeDiffers(const value_range<T>& a, const value_range<T>& b) {
  // An inverted range counts as span 0, which also keeps the unsigned subtraction from wrapping.
  // 0..10 and 5..15 have equal spans but differ in their low ends.
  const T spanA = a.max < a.min ? T(0) : T(a.max - a.min);
  const T spanB = b.max < b.min ? T(0) : T(b.max - b.min);
  const T lowA = std::min(a.min, a.max);
  const T lowB = std::min(b.min, b.max);
  return !(spanA == spanB) || !(lowA == lowB);
}

// Limits how many names are copied when a fallback takes over an enumeration's range.
const unsigned int kMaxListedNames = 65536;

template <typename T>
void replaceGrab(std::shared_ptr<GrabbedParamHandle<T>>& grab, Param<T>* on) {
  std::shared_ptr<GrabbedParamHandle<T>> fresh = GrabbedParamHandle<T>::create(on);
  std::swap(grab, fresh);
}

}  // namespace

// --- PersistentBoolParam

PersistentBoolParam::PersistentBoolParam(bool defaultValue)
    : fallback_(std::make_unique<BoolParamMemory>(defaultValue)) {
  // The fallback already exists, so this only makes it current and connects to it.
  setTarget(nullptr);
}

PersistentBoolParam::PersistentBoolParam(BoolParam* target) { setTarget(target); }

PersistentBoolParam::~PersistentBoolParam() = default;

void PersistentBoolParam::setTarget(BoolParam* target) {
  // Disconnected first, so nothing the old parameter or the fallback emits during the switch is
  // passed on.
  valueConnection_.disconnect();
  if (target) {
    // The first target has no predecessor to compare with, so nothing is announced.
    if (!current_) {
      current_ = target;
    } else {
      const bool oldValue = current_->get();
      current_ = target;
      // current_ is already switched, because notifyValueChanged reads the value through get.
      if (target->get() != oldValue) notifyValueChanged();
    }
  } else {
    // Made without any target at all, the fallback starts false.
    if (!fallback_) fallback_ = std::make_unique<BoolParamMemory>(current_ ? current_->getDefault() : false);
    // The value is carried over on each switch to the fallback, so readers see the same value as
    // before and no signal is needed.
    if (current_) fallback_->setInOneGesture(current_->get());
    current_ = fallback_.get();
  }
  // Both branches end here. Passing the current target again just renews the connection, since its
  // value equals the old one.
  valueConnection_ = current_->valueChanged.connect(this, [this](const bool&) { notifyValueChanged(); });
}

// Emits nothing itself; a change comes back from current_ through the handler connected in
// setTarget.
void PersistentBoolParam::set(const bool& value) { current_->setInOneGesture(value); }
bool PersistentBoolParam::get() const { return current_->get(); }
void PersistentBoolParam::beginGrab() { replaceGrab<bool>(grab_, current_); }
void PersistentBoolParam::endGrab() { grab_.reset(); }
bool PersistentBoolParam::getDefault() const { return current_->getDefault(); }

// --- PersistentEnumParam

PersistentEnumParam::PersistentEnumParam(unsigned int defaultValue, const std::vector<String>& names)
    : fallback_(std::make_unique<EnumParamMemory>(defaultValue, names)) {
  setTarget(nullptr);
}

PersistentEnumParam::PersistentEnumParam(EnumParam* target) { setTarget(target); }

PersistentEnumParam::~PersistentEnumParam() {
  // The handlers go before the grab, so whatever the target signals while the grab ends no longer
  // reaches this object.
  rangeConnection_.disconnect();
  valueConnection_.disconnect();
  grab_.reset();
}

void PersistentEnumParam::setTarget(EnumParam* target) {
  valueConnection_.disconnect();
  rangeConnection_.disconnect();
  if (target) {
    if (!current_) {
      current_ = target;
    } else {
      const unsigned int oldValue = current_->get();
      const value_range<unsigned int> oldRange = current_->getRange();
      current_ = target;
      // The range is announced before the value, so listeners that place the value within the
      // range already know the new one.
      if (rangeDiffers(oldRange, target->getRange())) notifyRangeChanged();
      if (target->get() != oldValue) notifyValueChanged();
    }
  } else {
    if (!fallback_) {
      if (current_) {
        const value_range<unsigned int> r = current_->getRange();
        // One name per value; a range too wide to list gets none.
        std::vector<String> names;
        // The range 2..4 gives 3 names, for 2, 3 and 4. The full unsigned range wraps to 0 and,
        // like one that is too wide, gets no names.
        const unsigned int count = r.max < r.min ? 0u : r.max - r.min + 1u;
        if (count > 0 && count <= kMaxListedNames) {
          names.reserve(count);
          // Counting from 0 ends even when r.max is the largest unsigned number, where a loop over
          // the values up to r.max would not.
          for (unsigned int i = 0; i < count; ++i) names.push_back(current_->getItemName(r.min + i));
        }
        fallback_ = std::make_unique<EnumParamMemory>(current_->getDefault(), r, std::move(names));
        // The constructor starts at the default, so the current value is set separately. The
        // connections are still down, so this is not announced.
        fallback_->setInOneGesture(current_->get());
      } else {
        // Without names the range is the empty 1..0 and the value starts at 0.
        fallback_ = std::make_unique<EnumParamMemory>(0u, std::vector<String>());
      }
    }
    current_ = fallback_.get();
  }
  valueConnection_ = current_->valueChanged.connect(this, [this](const unsigned int&) { notifyValueChanged(); });
  rangeConnection_ =
      current_->rangeChanged.connect(this, [this](const value_range<unsigned int>&) { notifyRangeChanged(); });
}

void PersistentEnumParam::set(const unsigned int& value) { current_->setInOneGesture(value); }
unsigned int PersistentEnumParam::get() const { return current_->get(); }
void PersistentEnumParam::beginGrab() { replaceGrab<unsigned int>(grab_, current_); }
void PersistentEnumParam::endGrab() { grab_.reset(); }
value_range<unsigned int> PersistentEnumParam::getRange() const { return current_->getRange(); }
unsigned int PersistentEnumParam::getDefault() const { return current_->getDefault(); }
String PersistentEnumParam::getItemName(unsigned int value) const { return current_->getItemName(value); }

// --- PersistentFloatParam

PersistentFloatParam::PersistentFloatParam(String units, float defaultValue, value_range<float> range)
    : fallback_(std::make_unique<FloatParamMemory>(std::move(units), defaultValue, range)) {
  setTarget(nullptr);
}

PersistentFloatParam::PersistentFloatParam(FloatParam* target) { setTarget(target); }

PersistentFloatParam::~PersistentFloatParam() = default;

void PersistentFloatParam::setTarget(FloatParam* target) {
  valueConnection_.disconnect();
  rangeConnection_.disconnect();
  if (target) {
    if (!current_) {
      current_ = target;
    } else {
      const float oldValue = current_->get();
      const value_range<float> oldRange = current_->getRange();
      current_ = target;
      if (rangeDiffers(oldRange, target->getRange())) notifyRangeChanged();
      // Written as a negated equality so that a NaN on either side counts as a change.
      if (!(target->get() == oldValue)) notifyValueChanged();
    }
  } else {
    if (!fallback_) {
      // Units, default and range are copied from the parameter being left. With none to copy from,
      // the fallback is 0 in the range 0..1, without units.
      fallback_ = current_ ? std::make_unique<FloatParamMemory>(current_->getUnits(), current_->getDefault(),
                                                                current_->getRange())
                           : std::make_unique<FloatParamMemory>(String(), 0.f, value_range<float>(0.f, 1.f));
    }
    current_ = fallback_.get();
  }
  // Connected only after the switch, so the handlers always listen to the parameter that get and
  // getRange read.
  valueConnection_ = current_->valueChanged.connect(this, [this](const float&) { notifyValueChanged(); });
  rangeConnection_ =
      current_->rangeChanged.connect(this, [this](const value_range<float>&) { notifyRangeChanged(); });
}

void PersistentFloatParam::set(const float& value) { current_->setInOneGesture(value); }
float PersistentFloatParam::get() const { return current_->get(); }
void PersistentFloatParam::beginGrab() { replaceGrab<float>(grab_, current_); }
void PersistentFloatParam::endGrab() { grab_.reset(); }
value_range<float> PersistentFloatParam::getRange() const { return current_->getRange(); }
float PersistentFloatParam::getDefault() const { return current_->getDefault(); }
String PersistentFloatParam::getUnits() const { return current_->getUnits(); }
bool PersistentFloatParam::isMinimumMinusInfinity() const { return current_->isMinimumMinusInfinity(); }

}  // namespace Controller
