#pragma once

#include <vector>

#include "controller/Param.h"

namespace Controller {

// Parameters that keep their value in the object itself. Constructors store
// the initial value as given, even outside the range; the first set clamps.

// A float with units, range and default. set clamps (minimum tested first)
// and refuses NaN and infinite values, which leave the value as it was.
class FloatParamMemory : public FloatParam {
 public:
  FloatParamMemory(String units, float initial, value_range<float> range);
  ~FloatParamMemory() override;

  void set(const float& value) override;
  float get() const override;
  value_range<float> getRange() const override;
  float getDefault() const override;
  String getUnits() const override;

  // Replaces the range and emits rangeChanged; value and default stay.
  virtual void setRange(value_range<float> range);
  // Takes the default only when it lies inside getRange().
  virtual void setDefault(float value);

 private:
  float default_;
  value_range<float> range_;
  float value_;
  String units_;
};

class BoolParamMemory : public BoolParam {
 public:
  explicit BoolParamMemory(bool initial);
  ~BoolParamMemory() override;

  void set(const bool& value) override;
  bool get() const override;
  bool getDefault() const override;

 private:
  bool default_;
  bool value_;
};

// An index with range, default and, optionally, one name per value of the
// range (the first for the range's minimum).
class EnumParamMemory : public EnumParam {
 public:
  // Names are kept only when there is exactly one per value of the range.
  EnumParamMemory(unsigned int initial, value_range<unsigned int> range, const std::vector<String>& names);
  EnumParamMemory(unsigned int initial, value_range<unsigned int> range, std::vector<String>&& names);
  EnumParamMemory(unsigned int initial, value_range<unsigned int> range);
  // Range 0..names-1; with no names the empty range 1..0.
  EnumParamMemory(unsigned int initial, const std::vector<String>& names);
  EnumParamMemory(unsigned int initial, std::vector<String>&& names);
  ~EnumParamMemory() override;

  void set(const unsigned int& value) override;
  unsigned int get() const override;
  value_range<unsigned int> getRange() const override;
  unsigned int getDefault() const override;
  String getItemName(unsigned int value) const override;

 private:
  void keepNamesIfMatching(std::vector<String>&& names);

  unsigned int default_;
  value_range<unsigned int> range_;
  std::vector<String> names_;
  unsigned int value_;
};

// An index or none. Valid values are clamped into the range; two invalid
// values are equal whatever their numbers.
class CheckedUintParamMemory : public SingleParam<checked_value<unsigned int>> {
 public:
  CheckedUintParamMemory(checked_value<unsigned int> initial, value_range<unsigned int> range);
  ~CheckedUintParamMemory() override;

  void set(const checked_value<unsigned int>& value) override;
  checked_value<unsigned int> get() const override;
  value_range<checked_value<unsigned int>> getRange() const override;
  checked_value<unsigned int> getDefault() const override;

 private:
  checked_value<unsigned int> default_;
  value_range<unsigned int> range_;
  checked_value<unsigned int> value_;
};

}  // namespace Controller
