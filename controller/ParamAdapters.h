#pragma once

#include <memory>

#include "controller/GrabbedParamHandle.h"
#include "controller/Param.h"

namespace Controller {

// Adapters show a parameter of one type as another. They hold no value: reads
// convert the target's value, writes convert and set the target as one
// gesture, grabs grab the target, and every change of the target is announced
// as a change of the adapter. Targets are not owned and must outlive them.

// A bool shown as an enumeration of two values.
class BoolToEnum : public EnumParam {
 public:
  BoolToEnum(BoolParam* target, unsigned int trueValue, unsigned int falseValue);
  ~BoolToEnum() override;

  void set(const unsigned int& value) override;
  unsigned int get() const override;
  void beginGrab() override;
  void endGrab() override;
  value_range<unsigned int> getRange() const override;
  unsigned int getDefault() const override;
  String getItemName(unsigned int value) const override;

 private:
  BoolParam* target_;
  unsigned int trueValue_;
  unsigned int falseValue_;
  std::shared_ptr<GrabbedParamHandle<bool>> grab_;
};

// An enumeration shown as a bool: true is one value, false another (or none,
// in which case setting false does nothing).
class EnumToBool : public BoolParam {
 public:
  EnumToBool(EnumParam* target, unsigned int trueValue, checked_value<unsigned int> falseValue);
  ~EnumToBool() override;

  void set(const bool& value) override;
  bool get() const override;
  void beginGrab() override;
  void endGrab() override;
  bool getDefault() const override;

 private:
  EnumParam* target_;
  unsigned int trueValue_;
  checked_value<unsigned int> falseValue_;
  std::shared_ptr<GrabbedParamHandle<unsigned int>> grab_;
};

// An enumeration shown as a float: the index as a number. Set rounds to the
// nearest index (halves away from zero); negative values give 0, and NaN is
// ignored.
class EnumToFloat : public FloatParam {
 public:
  explicit EnumToFloat(EnumParam* target);
  ~EnumToFloat() override;

  void set(const float& value) override;
  float get() const override;
  void beginGrab() override;
  void endGrab() override;
  value_range<float> getRange() const override;
  float getDefault() const override;

 private:
  EnumParam* target_;
  std::shared_ptr<GrabbedParamHandle<unsigned int>> grab_;
};

}  // namespace Controller
