/*
 * Ties a widget to one parameter and keeps that tie usable while parameters come and go. A binding
 * is made in bindParam or, when a parameter ends, in forgetEndedParam; both leave m_pParam
 * non-null, on the view's own parameter if need be. Value changes reach onParamChanged through the
 * delegate, which has to exist before anything is connected. A change of the key-path property
 * leads to bindToKeyPath, which looks the path up in the owner's frame.
 */
#include "ui/core/ParamView.h"

#include <cmath>
#include <typeinfo>

#include <boost/any.hpp>

#include "TsBase/Util/PropertySerializer.h"
#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"

namespace UI {

namespace {

const char* const kKeyPathProperty = "Controller Key Path";

// The stand-alone parameters that a view binds while nothing else is bound.
class DefaultFloatController : public Controller::FloatParam {
 public:
  void set(const float& value) override {
    // Compared before clamping; NaN counts as different.
    if (value == m_fValue) return;
    // NaN becomes the minimum, so the held value stays within 0 to 1. Setting 1.5 while 1 is held
    // passes the test above, clamps to 1 and signals 1 again.
    const value_range<float> range = getRange();
    m_fValue = std::isnan(value) ? range.min : range.Clamp(value);
    valueChanged(m_fValue);
  }
  float get() const override { return m_fValue; }
  value_range<float> getRange() const override { return value_range<float>(0.0f, 1.0f); }
  float getDefault() const override { return 0.0f; }

 private:
  float m_fValue = 0.0f;
};

class DefaultBoolController : public Controller::BoolParam {
 public:
  void set(const bool& value) override {
    if (value == m_bValue) return;
    m_bValue = value;
    valueChanged(m_bValue);
  }
  bool get() const override { return m_bValue; }
  bool getDefault() const override { return false; }

 private:
  bool m_bValue = false;
};

class DefaultEnumController : public Controller::EnumParam {
 public:
  // The range is not enforced.
  void set(const unsigned int& value) override {
    if (value == m_uValue) return;
    m_uValue = value;
    valueChanged(m_uValue);
  }
  unsigned int get() const override { return m_uValue; }
  value_range<unsigned int> getRange() const override { return value_range<unsigned int>(0u, 0u); }
  unsigned int getDefault() const override { return 0u; }
  String getItemName(unsigned int value) const override { return String::Number(value); }

 private:
  unsigned int m_uValue = 0u;
};

template <typename T>
struct DefaultControllerOf;
template <>
struct DefaultControllerOf<float> {
  using type = DefaultFloatController;
};
template <>
struct DefaultControllerOf<bool> {
  using type = DefaultBoolController;
};
template <>
struct DefaultControllerOf<unsigned int> {
  using type = DefaultEnumController;
};

}  // namespace

template <typename T>
const char* ParamView<T>::getValueTypeHint() {
  return typeid(ParamType*).name();
}

template <typename T>
ParamView<T>::ParamView(Window* owner, bool createKeyPathProperty) : m_pOwner(owner) {
  // Made first, since both the property and the parameter connect through it. During construction
  // the virtual calls in bindParam reach this class's empty versions, so a derived widget has to
  // call updateFromParam itself to show the first value.
  m_pSlotDelegate.reset(new param_view_detail::ParamViewSlotDelegate<T>([this](T v) { onParamChanged(v); }));
  if (createKeyPathProperty) createControllerProperty(String(""));
  bindParam(nullptr);
}

template <typename T>
ParamView<T>::ParamView(Window* owner, ParamType* param) : m_pOwner(owner) {
  m_pSlotDelegate.reset(new param_view_detail::ParamViewSlotDelegate<T>([this](T v) { onParamChanged(v); }));
  createControllerProperty(String(""));
  bindParam(param);
}

template <typename T>
ParamView<T>::ParamView(Window* owner, const String& keyPath) : m_pOwner(owner) {
  m_pSlotDelegate.reset(new param_view_detail::ParamViewSlotDelegate<T>([this](T v) { onParamChanged(v); }));
  createControllerProperty(keyPath);
  bindToKeyPath(keyPath);
  // Still null when the path was empty, the owner has no frame yet or the lookup found nothing
  // fitting.
  if (!m_pParam) setParam(nullptr);
}

template <typename T>
ParamView<T>::~ParamView() {
  m_propertyPrefix.reset();
  // Ends the parameter's and the key-path property's connections to this view.
  m_pSlotDelegate.reset();
  // An open gesture ends while the view's own parameter, which it may be on, still exists.
  m_grabHandle.reset();
  m_connection.disconnect();
  m_paramGone.disconnect();
  m_pDefaultController.reset();
}

template <typename T>
String ParamView<T>::getControllerPropertyName() const {
  if (!m_propertyPrefix.valid()) return String(kKeyPathProperty);
  String name = m_propertyPrefix.get();
  name += String(kKeyPathProperty);
  return name;
}

template <typename T>
void ParamView<T>::createControllerProperty(const String& defaultKeyPath) {
  const String name = getControllerPropertyName();
  Util::PropertyRecord* record = m_pOwner->findProperty(name);
  // An existing String property keeps its value and gets no further connection, so a second call
  // under the same name does not connect twice.
  if (record && Util::anyHoldsType<String>(record->value)) return;
  if (!record) m_pOwner->addStyledProperty<String>(name, Util::PropertyTypeName::KeyPath(), defaultKeyPath);
  m_pOwner->setPropertyBindingType(name, String(getValueTypeHint()));
  // Tracked by the delegate, which goes first when the view is destroyed and
  // never outlives the owner window.
  m_pOwner->getPropertyChangedSignal(name).connect(m_pSlotDelegate.get(), [this]() {
    const String path = m_pOwner->getProperty<String>(getControllerPropertyName()).value_or(String());
    bindToKeyPath(path);
  });
}

template <typename T>
void ParamView<T>::bindToKeyPath(const String& keyPath) {
  if (keyPath.IsEmpty()) return;
  Frame* frame = m_pOwner->getFrame();
  if (!frame) return;
  boost::any value;
  try {
    value = frame->getValueForKeyPath(keyPath);
  } catch (const std::exception&) {
    return;
  }
  // The type has to match exactly, as boost::any does not convert: a pointer stored as
  // Param<float>* is refused by a float view. A null pointer of the right type passes and gives
  // the view its own parameter.
  if (value.empty() || value.type() != typeid(ParamType*)) return;
  bindParam(boost::any_cast<ParamType*>(value));
}

template <typename T>
void ParamView<T>::setParam(ParamType* param) {
  // Binding comes first and the property is emptied after it: should that write run the change
  // handler, bindToKeyPath gets an empty path and returns, so the new binding stays.
  bindParam(param);
  const String name = getControllerPropertyName();
  if (Util::PropertyRecord* record = m_pOwner->findProperty(name)) {
    record->followsDefault = false;
    Util::PropertyHandle(m_pOwner, record).setValue<String>(String(""));
  }
}

template <typename T>
typename ParamView<T>::ParamType* ParamView<T>::getParam() {
  return m_pParam;
}

template <typename T>
Controller::Param<T>* ParamView<T>::getParamBase() {
  return m_pParam;
}

template <typename T>
void ParamView<T>::setControllerPropertyPrefix(const String& prefix) {
  m_propertyPrefix = prefix;
  createControllerProperty(String(""));
}

template <typename T>
void ParamView<T>::onParamBound() {}

template <typename T>
void ParamView<T>::onParamChanged(T) {}

template <typename T>
void ParamView<T>::bindParam(ParamType* param) {
  // The old parameter is let go before the new one is taken: its signals are cut and its gesture
  // ended while it still exists, because replacing the view's own parameter below destroys it.
  m_connection.disconnect();
  m_paramGone.disconnect();
  m_grabHandle.reset();
  if (!param) {
    std::unique_ptr<ParamType> fresh(new typename DefaultControllerOf<T>::type());
    m_pDefaultController = std::move(fresh);
    m_pParam = m_pDefaultController.get();
  } else {
    m_pParam = param;
    // The view's own parameter goes once another is bound, but stays when it is itself the one
    // passed in.
    if (m_pDefaultController && m_pDefaultController.get() != param) m_pDefaultController.reset();
  }
  param_view_detail::ParamViewSlotDelegate<T>* delegate = m_pSlotDelegate.get();
  m_connection = m_pParam->valueChanged.connect(delegate, [delegate](const T& v) { delegate->onValue(v); });
  // Only a foreign parameter can end by itself; the view's own is replaced or destroyed by the
  // view.
  if (!m_pDefaultController)
    m_paramGone = m_pParam->getDestroyedSignal().connect(delegate, [this]() { forgetEndedParam(); });
  onParamBound();
  onParamChanged(getParam()->get());
}

template <typename T>
void ParamView<T>::forgetEndedParam() {
  // Runs from the parameter's destructor: nothing of it may be touched. Its
  // change signal is already gone, and an open gesture's handle forgets it by
  // itself, so the gesture stays open until the widget ends it.
  m_connection.disconnect();
  m_paramGone.disconnect();
  m_pDefaultController.reset(new typename DefaultControllerOf<T>::type());
  m_pParam = m_pDefaultController.get();
  param_view_detail::ParamViewSlotDelegate<T>* delegate = m_pSlotDelegate.get();
  m_connection = m_pParam->valueChanged.connect(delegate, [delegate](const T& v) { delegate->onValue(v); });
}

template <typename T>
void ParamView<T>::updateFromParam() {
  onParamBound();
  onParamChanged(getParam()->get());
}

template <typename T>
void ParamView<T>::beginGrab() {
  // The new gesture begins before the earlier one ends.
  std::shared_ptr<Controller::GrabbedParamHandle<T>> handle = Controller::GrabbedParamHandle<T>::create(getParam());
  // The swap leaves the earlier handle in the local, which lets go of it at the end of the
  // function.
  m_grabHandle.swap(handle);
}

template <typename T>
void ParamView<T>::endGrab() {
  m_grabHandle.reset();
}

// The member definitions live in this file, so another value type needs its traits, its default
// parameter and a line here.
template class ParamView<float>;
template class ParamView<bool>;
template class ParamView<unsigned int>;

}  // namespace UI
