#pragma once

#include <map>
#include <memory>
#include <vector>

#include <boost/variant.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "dsp/element/ElementTypes.h"

namespace DSP {

class ElementDispatcher;
class DispatchTable;

// Interface of one element parameter as an object.
template <typename T>
class ElementParamImplBase {
 public:
  virtual ~ElementParamImplBase() = default;
  virtual T GetValue(ElementThreadID thread) const = 0;
  virtual bool SetValue(ElementThreadID thread, const T& value, ParamValueSource source) = 0;
  virtual value_range<T> GetRange() const = 0;
  virtual T GetDefault() const = 0;
  virtual ParamAttributes& GetAttributes() = 0;
  virtual void BeginGesture() = 0;
  virtual void EndGesture() = 0;
  virtual ElementDispatcher* GetElement() const = 0;
  virtual String GetName() const = 0;
};

class ElementParamEnumImplBase : public ElementParamImplBase<unsigned> {
 public:
  virtual String GetLabel(unsigned value) const = 0;
};

// The dispatcher's implementation over its parameter table.
template <typename T>
class ElementDispatcherParam : public ElementParamImplBase<T>, private noncopyable2 {
 public:
  ElementDispatcherParam(const String& name, ElementDispatcher* element, DispatchTable& table, unsigned index,
                         value_range<T> range, T defaultValue, const ParamAttributes& attributes);

  T GetValue(ElementThreadID thread) const override;
  bool SetValue(ElementThreadID thread, const T& value, ParamValueSource source) override;
  value_range<T> GetRange() const override { return range_; }
  T GetDefault() const override { return default_; }
  ParamAttributes& GetAttributes() override { return attributes_; }
  void BeginGesture() override;
  void EndGesture() override;
  ElementDispatcher* GetElement() const override { return element_; }
  String GetName() const override { return name_; }

  unsigned GetIndex() const { return index_; }

 private:
  String name_;
  ElementDispatcher* element_;
  DispatchTable& table_;
  unsigned index_;
  value_range<T> range_;
  T default_;
  ParamAttributes attributes_;
};

class ElementDispatcherParamEnum : public ElementParamEnumImplBase, private noncopyable2 {
 public:
  // labels, when given, holds one text per value from min to max.
  ElementDispatcherParamEnum(const String& name, ElementDispatcher* element, DispatchTable& table, unsigned index,
                             value_range<unsigned> range, unsigned defaultValue, const char* const* labels,
                             const ParamAttributes& attributes);

  unsigned GetValue(ElementThreadID thread) const override { return impl_.GetValue(thread); }
  bool SetValue(ElementThreadID thread, const unsigned& value, ParamValueSource source) override {
    return impl_.SetValue(thread, value, source);
  }
  value_range<unsigned> GetRange() const override { return impl_.GetRange(); }
  unsigned GetDefault() const override { return impl_.GetDefault(); }
  ParamAttributes& GetAttributes() override { return impl_.GetAttributes(); }
  void BeginGesture() override { impl_.BeginGesture(); }
  void EndGesture() override { impl_.EndGesture(); }
  ElementDispatcher* GetElement() const override { return impl_.GetElement(); }
  String GetName() const override { return impl_.GetName(); }
  String GetLabel(unsigned value) const override;

  unsigned GetIndex() const { return impl_.GetIndex(); }
  const std::vector<String>& GetLabels() const { return labels_; }

 private:
  ElementDispatcherParam<unsigned> impl_;
  std::vector<String> labels_;
};

// Value handle of an element parameter; safe to use when empty.
template <typename T>
class ElementParam {
 public:
  typedef ElementParamImplBase<T> Impl;

  ElementParam() = default;
  explicit ElementParam(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  virtual ~ElementParam() = default;

  T GetValue(ElementThreadID thread) const { return impl_ ? impl_->GetValue(thread) : T(); }
  void SetValue(ElementThreadID thread, const T& value, ParamValueSource source) const {
    if (impl_) impl_->SetValue(thread, value, source);
  }
  value_range<T> GetRange() const { return impl_ ? impl_->GetRange() : value_range<T>(T(1), T(0)); }
  T GetDefault() const { return impl_ ? impl_->GetDefault() : T(); }
  ParamAttributes& GetAttributes() const {
    if (impl_) return impl_->GetAttributes();
    static ParamAttributes empty;
    return empty;
  }
  void BeginGesture() const {
    if (impl_) impl_->BeginGesture();
  }
  void EndGesture() const {
    if (impl_) impl_->EndGesture();
  }
  ElementDispatcher* GetElement() const { return impl_ ? impl_->GetElement() : nullptr; }
  String GetName() const { return impl_ ? impl_->GetName() : String(); }
  bool IsParam(const ElementDispatcher* element, const String& name) const {
    return GetElement() == element && GetName() == name;
  }
  bool operator==(const ElementParam& o) const { return IsParam(o.GetElement(), o.GetName()); }
  bool operator!=(const ElementParam& o) const { return !(*this == o); }
  Impl* GetImpl() const { return impl_.get(); }
  const std::shared_ptr<Impl>& GetSharedImpl() const { return impl_; }
  explicit operator bool() const { return impl_ != nullptr; }

 private:
  std::shared_ptr<Impl> impl_;
};

class ElementParamEnum : public ElementParam<unsigned> {
 public:
  ElementParamEnum() = default;
  explicit ElementParamEnum(const std::shared_ptr<ElementParamEnumImplBase>& impl)
      : ElementParam<unsigned>(impl), enumImpl_(impl) {}

  String GetLabel(unsigned value) const { return enumImpl_ ? enumImpl_->GetLabel(value) : String(); }
  ElementParamEnumImplBase* GetEnumImpl() const { return enumImpl_.get(); }

 private:
  std::shared_ptr<ElementParamEnumImplBase> enumImpl_;
};

// One entry of an element's parameter map: float (0), bool (1) or enum (2).
typedef boost::variant<ElementParam<float>, ElementParam<bool>, ElementParamEnum> ElementParamHandle;
typedef std::map<String, ElementParamHandle> ElementParamMap;

// The attribute record of a map entry, whatever its type.
ParamAttributes& GetHandleAttributes(const ElementParamHandle& handle);

}  // namespace DSP
