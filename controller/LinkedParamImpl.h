/*
 * Provides a parameter that keeps no value of its own. Reads go straight to one target, while sets
 * and grabs go out through three functions given at construction, so the owner decides which
 * targets they reach. Small specializations add the queries that only some parameter types have.
 */
#pragma once

// Internal to the link controllers: the proxy handed out for each target.

#include <functional>
#include <utility>

#include "controller/Param.h"

namespace Controller {
namespace LinkDetail {

// Reads come from the target; sets and grabs go to the owning controller.
template <typename T>
class LinkedParamBase : public T {
 public:
  typedef typename T::ValueType V;

  LinkedParamBase(T* target, std::function<void(const V&)> setFunction, std::function<void()> beginFunction,
                  std::function<void()> endFunction)
      : target_(target),
        setFunction_(std::move(setFunction)),
        beginFunction_(std::move(beginFunction)),
        endFunction_(std::move(endFunction)) {}

  // Nothing is stored here; a later get() shows the new value only once the function has changed
  // the target.
  void set(const V& value) override { setFunction_(value); }
  // The target is dereferenced without a null test, so it must be non-null and outlive the proxy.
  V get() const override { return target_->get(); }
  void beginGrab() override { beginFunction_(); }
  void endGrab() override { endFunction_(); }
  value_range<V> getRange() const override { return target_->getRange(); }
  V getDefault() const override { return target_->getDefault(); }

  T* getTarget() const { return target_; }

 protected:
  // Protected rather than private because the specializations below forward queries to it.
  T* target_;

 private:
  std::function<void(const V&)> setFunction_;
  std::function<void()> beginFunction_;
  std::function<void()> endFunction_;
};

// Left undefined, so using a parameter type without a specialization fails to compile.
template <typename T>
class LinkedParam;

template <>
class LinkedParam<FloatParam> : public LinkedParamBase<FloatParam> {
 public:
  using LinkedParamBase<FloatParam>::LinkedParamBase;
  // Units are not forwarded.
  bool isMinimumMinusInfinity() const override { return target_->isMinimumMinusInfinity(); }
};

template <>
class LinkedParam<EnumParam> : public LinkedParamBase<EnumParam> {
 public:
  using LinkedParamBase<EnumParam>::LinkedParamBase;
  String getItemName(unsigned int value) const override { return target_->getItemName(value); }
};

template <>
class LinkedParam<BoolParam> : public LinkedParamBase<BoolParam> {
 public:
  using LinkedParamBase<BoolParam>::LinkedParamBase;
};

}  // namespace LinkDetail
}  // namespace Controller
