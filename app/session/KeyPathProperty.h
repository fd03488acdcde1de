#pragma once

#include <utility>

#include <boost/any.hpp>
#include <boost/function.hpp>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "controller/KeyValueCoding.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"

namespace UI {

// A window property of type "KeyPath" that names a parameter of class P, and
// the connection of the owner's callback to that parameter's value-change
// signal. Every change of the property rebinds: the old connection ends
// first, then the callback is connected to the parameter the new path names,
// if any. getParam resolves the path afresh each time, from the owner's frame.
//
// Both connections are tracked by the owner; the owner creates its key-path
// properties in its constructor and deletes them in its destructor.
template <typename P>
class KeyPathProperty {
 public:
  typedef typename P::ValueType Value;
  typedef boost::function<void(const Value&)> Callback;

  KeyPathProperty(String name, Window* owner, const Callback& callback)
      : propertyName(std::move(name)), owner(owner), onChanged(callback) {
    init();
  }
  KeyPathProperty(const KeyPathProperty&) = delete;
  KeyPathProperty& operator=(const KeyPathProperty&) = delete;
  // Leaves the parameter connection alone: it is tracked by the owner.
  virtual ~KeyPathProperty() = default;

  // The parameter the property's current key path names, held exactly as a
  // P pointer; null otherwise.
  P* getParam() const {
    const checked_value<String> path = owner->getProperty<String>(propertyName);
    Frame* frame = owner->getFrame();
    if (!frame) return nullptr;
    const boost::any found =
        static_cast<Controller::KeyValueCoding*>(frame)->getValueForKeyPath(path.valid() ? path.get() : String());
    P* const* param = boost::any_cast<P*>(&found);
    return param ? *param : nullptr;
  }

  const String& getPropertyName() const { return propertyName; }
  // True while connected to a parameter's value-change signal.
  bool isBound() const { return paramConnection.connected(); }

 private:
  void init() {
    owner->addStyledProperty<String>(propertyName, String("KeyPath"), String());
    owner->getPropertyChangedSignal(propertyName).connect(owner, [this]() { rebind(); });
  }

  void rebind() {
    paramConnection.disconnect();
    P* param = getParam();
    if (!param) return;
    paramConnection = param->valueChanged.connect(owner, onChanged);
  }

  String propertyName;
  Window* owner;
  SignalConnection paramConnection;
  Callback onChanged;
};

}  // namespace UI
