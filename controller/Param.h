#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/DestructorObserver.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"

namespace Controller {

// One typed value of the user-interface side with a change signal and a
// grab bracket for user gestures. Where the value lives is up to the
// implementation. Not thread-safe: parameters belong to the UI thread.
template <typename T>
class Param : public Object, private noncopyable2, public DestructorObserver {
 public:
  typedef T ValueType;

  // Emitted with the stored value when it changed (and by notifyValueChanged).
  Signal<const T&> valueChanged;
  // True while a gesture holds the parameter; a flag, not a count.
  bool grabbed = false;

  Param() : Object(String("Param")) {}
  ~Param() override = default;

  virtual void set(const T& value) = 0;
  virtual T get() const = 0;
  virtual void beginGrab() {}
  virtual void endGrab() {}

  // Emits valueChanged with the current value, changed or not.
  void notifyValueChanged() { valueChanged(get()); }

  // Sets the value as one complete gesture, unless a gesture is already in
  // progress, in which case only the value is set.
  void setInOneGesture(const T& value) {
    if (grabbed) {
      set(value);
      return;
    }
    grabbed = true;
    try {
      beginGrab();
      set(value);
      endGrab();
    } catch (...) {
      grabbed = false;
      throw;
    }
    grabbed = false;
  }
};

// A parameter with a closed range and a default.
template <typename T>
class SingleParam : public Param<T> {
 public:
  // Emitted with the new range; destroyed before valueChanged.
  Signal<const value_range<T>&> rangeChanged;

  ~SingleParam() override = default;

  virtual value_range<T> getRange() const = 0;
  virtual T getDefault() const = 0;
};

class FloatParam : public SingleParam<float> {
 public:
  ~FloatParam() override;

  // Unit text shown after the value ("dB", "%"); empty without a unit.
  virtual String getUnits() const;
  // True when the range's minimum stands for minus infinity.
  virtual bool isMinimumMinusInfinity() const;

  // Emits rangeChanged with the current range, changed or not.
  void notifyRangeChanged() { rangeChanged(getRange()); }
};

class BoolParam : public SingleParam<bool> {
 public:
  ~BoolParam() override;

  value_range<bool> getRange() const override;
};

class EnumParam : public SingleParam<unsigned int> {
 public:
  ~EnumParam() override;

  // Display text of one value; empty when the value has no name.
  virtual String getItemName(unsigned int value) const = 0;

  void notifyRangeChanged() { rangeChanged(getRange()); }
};

// Hands out an owner's parameters by name. The set keeps ownership of what
// it returns.
class ControllerSet : private noncopyable {
 public:
  virtual FloatParam* getFloatController(const String& name) = 0;
  virtual BoolParam* getBoolController(const String& name) = 0;
  virtual EnumParam* getEnumController(const String& name) = 0;
  virtual ~ControllerSet();
};

}  // namespace Controller
