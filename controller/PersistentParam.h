#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "controller/GrabbedParamHandle.h"
#include "controller/ParamMemory.h"

namespace Controller {

// Parameters that user-interface code binds to once while the parameter they
// stand for is replaced or removed underneath. Reads, sets and grabs go to the
// current target; without one, to a fallback memory parameter of their own.
// Re-targeting announces a different range (enum, float) and then a different
// value; detaching announces nothing. Targets are not owned: detach or
// replace a target before it is destroyed.

class PersistentBoolParam : public BoolParam {
 public:
  explicit PersistentBoolParam(bool defaultValue);
  explicit PersistentBoolParam(BoolParam* target);
  ~PersistentBoolParam() override;

  // A null target detaches; the fallback then takes the last target's value.
  void setTarget(BoolParam* target);

  void set(const bool& value) override;
  bool get() const override;
  void beginGrab() override;
  void endGrab() override;
  bool getDefault() const override;

 private:
  std::unique_ptr<BoolParamMemory> fallback_;
  BoolParam* current_ = nullptr;
  std::shared_ptr<GrabbedParamHandle<bool>> grab_;
  ScopedConnection valueConnection_;
};

class PersistentEnumParam : public EnumParam {
 public:
  // The fallback has the range 0..names-1.
  PersistentEnumParam(unsigned int defaultValue, const std::vector<String>& names);
  explicit PersistentEnumParam(EnumParam* target);
  ~PersistentEnumParam() override;

  // A null target detaches; a fallback made at that moment copies the last
  // target (default, range, names, value), an older one keeps its own value.
  void setTarget(EnumParam* target);

  void set(const unsigned int& value) override;
  unsigned int get() const override;
  void beginGrab() override;
  void endGrab() override;
  value_range<unsigned int> getRange() const override;
  unsigned int getDefault() const override;
  String getItemName(unsigned int value) const override;

 private:
  EnumParam* current_ = nullptr;
  std::shared_ptr<GrabbedParamHandle<unsigned int>> grab_;
  std::unique_ptr<EnumParamMemory> fallback_;
  ScopedConnection valueConnection_;
  ScopedConnection rangeConnection_;
};

class PersistentFloatParam : public FloatParam {
 public:
  PersistentFloatParam(String units, float defaultValue, value_range<float> range);
  explicit PersistentFloatParam(FloatParam* target);
  ~PersistentFloatParam() override;

  // A null target detaches; a fallback made at that moment copies the last
  // target's units, default and range and starts at the default.
  void setTarget(FloatParam* target);

  void set(const float& value) override;
  float get() const override;
  void beginGrab() override;
  void endGrab() override;
  value_range<float> getRange() const override;
  float getDefault() const override;
  String getUnits() const override;
  bool isMinimumMinusInfinity() const override;

 private:
  std::unique_ptr<FloatParamMemory> fallback_;
  FloatParam* current_ = nullptr;
  std::shared_ptr<GrabbedParamHandle<float>> grab_;
  ScopedConnection valueConnection_;
  ScopedConnection rangeConnection_;
};

}  // namespace Controller
