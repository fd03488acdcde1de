/*
 * Holds parameter values in memory. A set clamps the value where there is a range, compares it
 * with the held one, stores it and only then emits valueChanged, so a listener calling get sees
 * the new value. Setting an equal value emits nothing, which lets two parameters that copy each
 * other come to rest.
 */
#include "controller/ParamMemory.h"

#include <cmath>

namespace Controller {

namespace {

// Minimum tested first, so an empty range yields its minimum for low values.
template <typename T>
T clampMinFirst(T v, const value_range<T>& r) {
  // In the empty range 1..0, the value 0 gives 1 and the value 5 gives 0.
  if (v < r.min) return r.min;
  if (v > r.max) return r.max;
  return v;
}

// Both ends count: 2..4 has three values and the empty range 1..0 has none.
unsigned int valueCount(const value_range<unsigned int>& r) { return r.max < r.min ? 0u : r.max - r.min + 1u; }

}  // namespace

// --- FloatParamMemory

FloatParamMemory::FloatParamMemory(String units, float initial, value_range<float> range)
    : default_(initial), range_(range), value_(initial), units_(std::move(units)) {}

FloatParamMemory::~FloatParamMemory() = default;

void FloatParamMemory::set(const float& value) {
  // An infinity is clamped to the range's end like any other value beyond it.
  // NaN is refused: it passes every comparison of the clamp, and held it would
  // reach every reader (a slider's pixel, a scale's factor) as NaN and compare
  // unequal to itself, so that setting it again would signal again. A range
  // with an infinite end does not let an infinity in either.
  if (std::isnan(value)) return;
  const float clamped = clampMinFirst(value, range_);
  // In the range 0..1 plus infinity has become 1 by now and is stored; with an infinite maximum it
  // is still infinite and is dropped here.
  if (!std::isfinite(clamped) || clamped == value_) return;
  value_ = clamped;
  valueChanged(value_);
}

float FloatParamMemory::get() const { return value_; }
value_range<float> FloatParamMemory::getRange() const { return range_; }
float FloatParamMemory::getDefault() const { return default_; }
String FloatParamMemory::getUnits() const { return units_; }

void FloatParamMemory::setRange(value_range<float> range) {
  // The held value is not clamped again, so it may lie outside the new range until the next set.
  range_ = range;
  rangeChanged(range_);
}

void FloatParamMemory::setDefault(float value) {
  if (!std::isfinite(value)) return;
  // Asks the virtual getRange, so a subclass that reports another range decides here. Both ends
  // are accepted, and an inverted range accepts nothing.
  const value_range<float> r = getRange();
  if (r.min <= value && value <= r.max) default_ = value;
}

// --- BoolParamMemory

BoolParamMemory::BoolParamMemory(bool initial) : default_(initial), value_(initial) {}
BoolParamMemory::~BoolParamMemory() = default;

void BoolParamMemory::set(const bool& value) {
  if (value == value_) return;
  value_ = value;
  valueChanged(value_);
}

bool BoolParamMemory::get() const { return value_; }
bool BoolParamMemory::getDefault() const { return default_; }

// --- EnumParamMemory

EnumParamMemory::EnumParamMemory(unsigned int initial, value_range<unsigned int> range,
                                 const std::vector<String>& names)
    : default_(initial), range_(range), value_(initial) {
  keepNamesIfMatching(std::vector<String>(names));
}

EnumParamMemory::EnumParamMemory(unsigned int initial, value_range<unsigned int> range, std::vector<String>&& names)
    : default_(initial), range_(range), value_(initial) {
  keepNamesIfMatching(std::move(names));
}

EnumParamMemory::EnumParamMemory(unsigned int initial, value_range<unsigned int> range)
    : default_(initial), range_(range), value_(initial) {}

EnumParamMemory::EnumParamMemory(unsigned int initial, const std::vector<String>& names)
    : EnumParamMemory(initial, std::vector<String>(names)) {}

// range_ is declared before names_ and so is initialised first, which means the size is read
// before the vector is moved from. Three names give 0..2; the empty case is separate because
// size() - 1 would wrap around.
EnumParamMemory::EnumParamMemory(unsigned int initial, std::vector<String>&& names)
    : default_(initial),
      range_(names.empty() ? value_range<unsigned int>(1u, 0u)
                           : value_range<unsigned int>(0u, static_cast<unsigned int>(names.size() - 1))),
      names_(std::move(names)),
      value_(initial) {}

EnumParamMemory::~EnumParamMemory() = default;

void EnumParamMemory::keepNamesIfMatching(std::vector<String>&& names) {
  // A list of the wrong length is dropped whole, and getItemName then returns empty text for every
  // value.
  if (names.size() == valueCount(range_)) names_ = std::move(names);
}

void EnumParamMemory::set(const unsigned int& value) {
  const unsigned int clamped = clampMinFirst(value, range_);
  if (clamped == value_) return;
  value_ = clamped;
  valueChanged(value_);
}

unsigned int EnumParamMemory::get() const { return value_; }
value_range<unsigned int> EnumParamMemory::getRange() const { return range_; }
unsigned int EnumParamMemory::getDefault() const { return default_; }

String EnumParamMemory::getItemName(unsigned int value) const {
  // Tested before the subtraction, which would wrap for a value below the minimum. In the range
  // 2..4 the value 3 has index 1, the second name; the check on the index covers a parameter
  // without names.
  if (value < range_.min || value > range_.max) return String();
  const unsigned int index = value - range_.min;
  return index < names_.size() ? names_[index] : String();
}

// --- CheckedUintParamMemory

CheckedUintParamMemory::CheckedUintParamMemory(checked_value<unsigned int> initial, value_range<unsigned int> range)
    : default_(initial), range_(range), value_(initial) {}

CheckedUintParamMemory::~CheckedUintParamMemory() = default;

void CheckedUintParamMemory::set(const checked_value<unsigned int>& value) {
  checked_value<unsigned int> next = value;
  if (value.valid()) next = clampMinFirst(value.get(), range_);
  // The numbers are compared only when both sides are valid. Going from none to 3 or from 3 to
  // none is a change, while none to none is not.
  const bool changed = next.valid() != value_.valid() || (next.valid() && next.get() != value_.get());
  if (!changed) return;
  value_ = next;
  valueChanged(value_);
}

checked_value<unsigned int> CheckedUintParamMemory::get() const { return value_; }

value_range<checked_value<unsigned int>> CheckedUintParamMemory::getRange() const {
  // The ends are always valid values; that none can be set as well does not show in the range.
  return value_range<checked_value<unsigned int>>(checked_value<unsigned int>(range_.min),
                                                  checked_value<unsigned int>(range_.max));
}

checked_value<unsigned int> CheckedUintParamMemory::getDefault() const { return default_; }

}  // namespace Controller
