#pragma once

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/any.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/PropertySerializer.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/StyleSheet.h"

namespace Util {

// One named property: a current value, a default that the value follows
// until code sets the value itself, and a change signal.
class PropertyRecord {
 public:
  enum DefaultResult { NotStored = 0, DefaultStored = 1, ValueReplaced = 2 };

  checked_value<String> typeName;
  boost::any value;
  boost::any defaultValue;
  bool followsDefault = true;
  bool persistent = false;
  Signal<void> changed;
  checked_value<String> bindingType;
  int order = 0;

  // Stores a new default of the same value type; the value follows it while
  // followsDefault is set. No signal.
  DefaultResult setDefault(const boost::any& newDefault);
  // Replaces the value with one of the same held type; no flag changes, no
  // signal.
  bool storeRawValue(const boost::any& newValue);
};

// A deferred emission of one property's change signal: fired explicitly or
// when destroyed while armed. Move-only; moving disarms the source.
class PendingPropertyNotification {
 public:
  PendingPropertyNotification() = default;
  PendingPropertyNotification(Signal<void>* signal, int order) : signal_(signal), order_(order) {}
  PendingPropertyNotification(PendingPropertyNotification&& other) noexcept { swap(other); }
  PendingPropertyNotification& operator=(PendingPropertyNotification&& other) noexcept {
    if (this != &other) {
      // The replaced notification ends as if destroyed: it fires when armed.
      fire();
      order_ = -1;
      swap(other);
    }
    return *this;
  }
  PendingPropertyNotification(const PendingPropertyNotification&) = delete;
  PendingPropertyNotification& operator=(const PendingPropertyNotification&) = delete;
  ~PendingPropertyNotification() { fire(); }

  bool isValid() const { return order_ != -1; }
  int order() const { return order_; }
  bool isArmed() const { return signal_ != nullptr; }
  bool operator<(const PendingPropertyNotification& o) const { return order_ < o.order_; }
  // Emits the signal once; later calls do nothing.
  void fire() {
    Signal<void>* s = signal_;
    signal_ = nullptr;
    if (s) (*s)();
  }
  void swap(PendingPropertyNotification& o) noexcept {
    std::swap(signal_, o.signal_);
    std::swap(order_, o.order_);
  }

 private:
  Signal<void>* signal_ = nullptr;
  int order_ = -1;
};

inline void swap(PendingPropertyNotification& a, PendingPropertyNotification& b) noexcept { a.swap(b); }

// A set of named, loosely typed properties with change signals and
// defaults taken from a style sheet. Belongs to the UI thread.
class PropertyHolder {
 public:
  using Property = PropertyRecord;
  using PropertyMap = std::unordered_map<String, PropertyRecord, StringBytesHash>;
  using PropertyEntry = PropertyMap::value_type;

  // The result of adding a property; null when the name was taken.
  class PropertyHandle {
   public:
    PropertyHandle() = default;
    PropertyHandle(PropertyHolder* holder, PropertyRecord* property) : holder_(holder), property_(property) {}
    bool isNull() const { return property_ == nullptr; }
    explicit operator bool() const { return property_ != nullptr; }
    PropertyHolder* holder() const { return holder_; }
    PropertyRecord* property() const { return property_; }

    Signal<void>& changedSignal() const { return property_->changed; }
    // Stores the value when it has the property's type and emits the change
    // signal; the value still follows later defaults.
    template <typename T>
    bool setValue(const T& v) const {
      return PropertyHolder::storeAndEmit(*property_, v);
    }
    // True when the value changed (the signal was emitted).
    bool setDefault(const boost::any& newDefault) const;

   private:
    PropertyHolder* holder_ = nullptr;
    PropertyRecord* property_ = nullptr;
  };

  PropertyHolder() = default;
  PropertyHolder(const PropertyHolder&) = delete;
  PropertyHolder& operator=(const PropertyHolder&) = delete;
  virtual ~PropertyHolder() = default;

  template <typename T>
  PropertyHandle addProperty(const String& name, const String& typeName, const T& defaultValue) {
    if (properties_.count(name)) return PropertyHandle();
    PropertyRecord& record = properties_[name];
    record.typeName = typeName;
    record.value = defaultValue;
    record.defaultValue = defaultValue;
    record.order = static_cast<int>(properties_.size());
    return PropertyHandle(this, &record);
  }

  // As addProperty, with the default of the most derived style class whose
  // entry holds a T.
  template <typename T>
  PropertyHandle addStyledProperty(const String& name, const String& typeName, const T& defaultValue) {
    if (styleSheet_) {
      for (auto it = styleClasses_.rbegin(); it != styleClasses_.rend(); ++it) {
        checked_value<T> styled = styleSheet_->getProperty<T>(*it, name);
        if (styled.valid()) return addProperty<T>(name, typeName, styled.get());
      }
    }
    return addProperty<T>(name, typeName, defaultValue);
  }

  // The value; unset when missing or holding another type.
  template <typename T>
  checked_value<T> getProperty(const String& name) const {
    const PropertyRecord* record = findProperty(name);
    if (!record || !anyHoldsType<T>(record->value)) return checked_value<T>();
    return checked_value<T>(anyValue<T>(record->value));
  }

  // Stores the value and emits the change signal. From now on the value no
  // longer follows defaults, even when the type did not match.
  template <typename T>
  bool setProperty(const String& name, const T& v) {
    PropertyRecord* record = findProperty(name);
    if (!record) return false;
    record->followsDefault = false;
    return storeAndEmit(*record, v);
  }

  // The property's change signal, or a spare signal that is never emitted.
  Signal<void>& getPropertyChangedSignal(const String& name);
  // True when the value changed (and the signal was emitted).
  bool setPropertyDefault(const String& name, const boost::any& newDefault);
  bool setPropertyPersistent(const String& name, bool persistent);
  bool setPropertyOption(const String& name, bool option);
  // The kind of parameter the property is bound to; an empty present text
  // for a missing property.
  checked_value<String> getPropertyBindingType(const String& name) const;
  // Records the binding type once; false when missing or already recorded.
  bool setPropertyBindingType(const String& name, const String& bindingType);

  PropertyRecord* findProperty(const String& name);
  const PropertyRecord* findProperty(const String& name) const;
  const PropertyEntry* findPropertyEntry(const String& name) const;
  const PropertyMap& getProperties() const { return properties_; }

  // Only the first call has an effect.
  void setStyleSheet(const std::shared_ptr<StyleSheet>& styleSheet);
  const std::shared_ptr<StyleSheet>& getStyleSheet() const { return styleSheet_; }
  // Applies the class's entries to the existing properties' defaults and
  // remembers the class; a class already added does nothing.
  void addStyleClass(const String& className);
  const std::vector<String>& getStyleClasses() const { return styleClasses_; }

 private:
  template <typename T>
  static bool storeAndEmit(PropertyRecord& record, const T& v) {
    if (!anyHoldsType<T>(record.value)) return false;
    record.value = v;
    record.changed();
    return true;
  }

  PropertyMap properties_;
  Signal<void> spareSignal_;
  std::shared_ptr<StyleSheet> styleSheet_;
  std::vector<String> styleClasses_;
};

using PropertyHandle = PropertyHolder::PropertyHandle;

}  // namespace Util
