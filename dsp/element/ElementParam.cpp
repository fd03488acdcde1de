#include "dsp/element/ElementParam.h"

#include "dsp/element/DispatchTable.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {

template <typename T>
ElementDispatcherParam<T>::ElementDispatcherParam(const String& name, ElementDispatcher* element,
                                                  DispatchTable& table, unsigned index, value_range<T> range,
                                                  T defaultValue, const ParamAttributes& attributes)
    : name_(name),
      element_(element),
      table_(table),
      index_(index),
      range_(range),
      default_(defaultValue),
      attributes_(attributes) {}

template <typename T>
T ElementDispatcherParam<T>::GetValue(ElementThreadID thread) const {
  const ParamValue v = table_.GetValue(thread, index_);
  if (v.which() != detail::ParamTypeOf<T>::value) return default_;
  return boost::get<T>(v);
}

template <typename T>
bool ElementDispatcherParam<T>::SetValue(ElementThreadID thread, const T& value, ParamValueSource source) {
  return table_.SetValue(thread, index_, ParamValue(value), source);
}

template <typename T>
void ElementDispatcherParam<T>::BeginGesture() {
  if (ElementHost* host = element_ ? element_->GetHost() : nullptr) host->BeginParamGesture(element_, name_);
}

template <typename T>
void ElementDispatcherParam<T>::EndGesture() {
  if (ElementHost* host = element_ ? element_->GetHost() : nullptr) host->EndParamGesture(element_, name_);
}

template class ElementDispatcherParam<float>;
template class ElementDispatcherParam<bool>;
template class ElementDispatcherParam<unsigned>;

ElementDispatcherParamEnum::ElementDispatcherParamEnum(const String& name, ElementDispatcher* element,
                                                       DispatchTable& table, unsigned index,
                                                       value_range<unsigned> range, unsigned defaultValue,
                                                       const char* const* labels, const ParamAttributes& attributes)
    : impl_(name, element, table, index, range, defaultValue, attributes) {
  if (labels && range.max >= range.min) {
    for (unsigned v = range.min;; ++v) {
      labels_.push_back(String(labels[v - range.min]));
      if (v == range.max) break;
    }
  }
}

String ElementDispatcherParamEnum::GetLabel(unsigned value) const {
  const value_range<unsigned> r = impl_.GetRange();
  if (labels_.empty() || value < r.min || value > r.max) return String();
  if (value - r.min < labels_.size()) return labels_[value - r.min];
  return String();
}

namespace {

class AttributesVisitor : public boost::static_visitor<ParamAttributes&> {
 public:
  ParamAttributes& operator()(const ElementParam<float>& p) const { return p.GetAttributes(); }
  ParamAttributes& operator()(const ElementParam<bool>& p) const { return p.GetAttributes(); }
  ParamAttributes& operator()(const ElementParamEnum& p) const { return p.GetAttributes(); }
};

}  // namespace

ParamAttributes& GetHandleAttributes(const ElementParamHandle& handle) {
  return boost::apply_visitor(AttributesVisitor(), handle);
}

}  // namespace DSP
