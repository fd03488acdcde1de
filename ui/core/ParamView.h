#pragma once

#include <memory>

#include <boost/function.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "controller/GrabbedParamHandle.h"
#include "controller/Param.h"

namespace UI {

class Window;

namespace param_view_detail {

template <typename T>
struct ParamTraits;
template <>
struct ParamTraits<float> {
  using Param = Controller::FloatParam;
};
template <>
struct ParamTraits<bool> {
  using Param = Controller::BoolParam;
};
template <>
struct ParamTraits<unsigned int> {
  using Param = Controller::EnumParam;
};

// The trackable receiver of the bound parameter's change signal: the
// connection ends when the delegate goes.
template <typename T>
class ParamViewSlotDelegate : public Trackable {
 public:
  explicit ParamViewSlotDelegate(boost::function<void(T)> handler) : m_handler(std::move(handler)) {}
  void onValue(T value) { m_handler(value); }

 private:
  boost::function<void(T)> m_handler;
};

}  // namespace param_view_detail

// Binds its owner window to one parameter (float: FloatParam, bool:
// BoolParam, unsigned int: EnumParam), given by code or by the key path in
// the owner's property "Controller Key Path". Without a parameter the view
// binds one of its own. A bound parameter that ends is forgotten: the view
// takes a stand-alone parameter of its own without telling the widget, so the
// widget keeps what it shows. Widgets derive from Window and from one ParamView.
template <typename T>
class ParamView {
 public:
  using ParamType = typename param_view_detail::ParamTraits<T>::Param;

  // Unbound; with the flag, the owner gets the key-path property.
  ParamView(Window* owner, bool createKeyPathProperty);
  // Bound to the parameter (a null one gives the view its own).
  ParamView(Window* owner, ParamType* param);
  // Bound by key path; a path that does not resolve gives the view its own
  // parameter and clears the property.
  ParamView(Window* owner, const String& keyPath);
  ParamView(Window* owner, const char* keyPath) : ParamView(owner, String(keyPath)) {}
  ParamView(const ParamView&) = delete;
  ParamView& operator=(const ParamView&) = delete;

  virtual ~ParamView();
  // Binds the parameter found at the key path; anything else keeps the binding.
  virtual void bindToKeyPath(const String& keyPath);
  // Binds the parameter and clears the key-path property.
  virtual void setParam(ParamType* param);
  virtual ParamType* getParam();
  virtual Controller::Param<T>* getParamBase();
  // The key-path property becomes "<prefix>Controller Key Path".
  virtual void setControllerPropertyPrefix(const String& prefix);
  // Called after every bind; widgets re-read range and labels here.
  virtual void onParamBound();
  // Called with every value of the bound parameter.
  virtual void onParamChanged(T value);

  void createControllerProperty(const String& defaultKeyPath);
  void bindParam(ParamType* param);
  // onParamBound, then onParamChanged with the current value.
  void updateFromParam();
  // Opens a gesture on the parameter, ending one opened before.
  void beginGrab();
  void endGrab();
  bool isGrabbing() const { return m_grabHandle != nullptr; }

  Window* getOwner() const { return m_pOwner; }
  String getControllerPropertyName() const;
  bool hasDefaultController() const { return m_pDefaultController != nullptr; }
  // The mangled name of the parameter pointer type the key path must hold.
  static const char* getValueTypeHint();

 protected:
  Window* m_pOwner;
  ParamType* m_pParam = nullptr;
  std::unique_ptr<ParamType> m_pDefaultController;
  SignalConnection m_connection;
  std::shared_ptr<Controller::GrabbedParamHandle<T>> m_grabHandle;
  std::unique_ptr<param_view_detail::ParamViewSlotDelegate<T>> m_pSlotDelegate;
  checked_value<String> m_propertyPrefix;

 private:
  void forgetEndedParam();

  SignalConnection m_paramGone;
};

extern template class ParamView<float>;
extern template class ParamView<bool>;
extern template class ParamView<unsigned int>;

}  // namespace UI
