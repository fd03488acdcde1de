/*
 * Keeps named property records and feeds new defaults into them from direct calls, from style
 * classes and from serialized text. These paths meet in PropertyRecord::setDefault, which emits
 * nothing itself; its result tells the caller whether a change signal is due. A direct call emits
 * at once, a style class emits after its walk over the map, and the serializer returns a
 * notification that fires later. Style entries reach existing properties only if the style sheet
 * is set before the class is added.
 */
#include "TsBase/Util/PropertyHolder.h"

#include "TsBase/Util/DemangledTypeName.h"
#include "TsBase/Util/PropertyDiagnostic.h"

namespace Util {

// ---------------------------------------------------------------------------
// Record

PropertyRecord::DefaultResult PropertyRecord::setDefault(const boost::any& newDefault) {
  // The held type never changes here: an int record refuses a float, and also an empty any, and
  // keeps both its fields as they were.
  if (defaultValue.type() != newDefault.type()) return NotStored;
  defaultValue = newDefault;
  // Once setProperty has cleared the flag only the default moves: with default 5 and value 7 set
  // by code, a new default 9 leaves the value at 7.
  if (!followsDefault) return DefaultStored;
  if (value.type() == newDefault.type()) value = newDefault;
  // Old and new values are not compared, so storing an equal default also gives ValueReplaced and
  // leads to a signal.
  return ValueReplaced;
}

bool PropertyRecord::storeRawValue(const boost::any& newValue) {
  if (value.type() != newValue.type()) return false;
  value = newValue;
  return true;
}

bool PropertyHolder::PropertyHandle::setDefault(const boost::any& newDefault) const {
  // Uses property_ unchecked, so the caller must rule out a null handle first.
  if (property_->setDefault(newDefault) != PropertyRecord::ValueReplaced) return false;
  property_->changed();
  return true;
}

// ---------------------------------------------------------------------------
// Holder

PropertyRecord* PropertyHolder::findProperty(const String& name) {
  auto it = properties_.find(name);
  return it == properties_.end() ? nullptr : &it->second;
}

const PropertyRecord* PropertyHolder::findProperty(const String& name) const {
  auto it = properties_.find(name);
  return it == properties_.end() ? nullptr : &it->second;
}

const PropertyHolder::PropertyEntry* PropertyHolder::findPropertyEntry(const String& name) const {
  auto it = properties_.find(name);
  // Points at the map's own node, which stays put when later insertions rehash the table.
  return it == properties_.end() ? nullptr : &*it;
}

Signal<void>& PropertyHolder::getPropertyChangedSignal(const String& name) {
  PropertyRecord* record = findProperty(name);
  // A handler connected to the spare signal for a missing name is not carried over when a property
  // of that name is added later.
  return record ? record->changed : spareSignal_;
}

bool PropertyHolder::setPropertyDefault(const String& name, const boost::any& newDefault) {
  PropertyRecord* record = findProperty(name);
  if (!record) return false;
  return PropertyHandle(this, record).setDefault(newDefault);
}

bool PropertyHolder::setPropertyPersistent(const String& name, bool persistent) {
  PropertyRecord* record = findProperty(name);
  if (!record) return false;
  record->persistent = persistent;
  return true;
}

bool PropertyHolder::setPropertyOption(const String&, bool) { return true; }

checked_value<String> PropertyHolder::getPropertyBindingType(const String& name) const {
  const PropertyRecord* record = findProperty(name);
  // A present empty text means there is no such property; an unset result means the property
  // exists but has no binding type yet.
  if (!record) return checked_value<String>(String(""));
  return record->bindingType;
}

bool PropertyHolder::setPropertyBindingType(const String& name, const String& bindingType) {
  PropertyRecord* record = findProperty(name);
  if (!record || record->bindingType.valid()) return false;
  record->bindingType = bindingType;
  return true;
}

void PropertyHolder::setStyleSheet(const std::shared_ptr<StyleSheet>& styleSheet) {
  // A null argument leaves the slot open, so a later call can still install a sheet.
  if (!styleSheet_) styleSheet_ = styleSheet;
}

void PropertyHolder::addStyleClass(const String& className) {
  // Checked before anything is applied, so adding a class again cannot put its entries back over
  // those of a class added after it.
  for (const String& existing : styleClasses_)
    if (existing == className) return;
  // Signals are emitted after the walk, so that a handler that adds a
  // property cannot invalidate it; records keep their address.
  std::vector<PropertyRecord*> replaced;
  if (styleSheet_) {
    for (auto& item : properties_) {
      checked_value<boost::any> entry = styleSheet_->findProperty(className, item.first);
      if (!entry.valid()) continue;
      PropertyRecord& record = item.second;
      if (entry.get().type() != record.value.type()) {
        reportPropertyDiagnostic(String("For property %1 style sheet has type %2 but your type is %3")
                                     .Arg(item.first)
                                     .Arg(demangledTypeName(entry.get().type()))
                                     .Arg(demangledTypeName(record.value.type())));
        break;
      }
      // A record whose value was set by code still takes the new default but is not queued, since
      // its value did not change.
      if (record.setDefault(entry.get()) == PropertyRecord::ValueReplaced) replaced.push_back(&record);
    }
  }
  // Remembered even without a style sheet, and before the signals go out, so handlers already see
  // the class as added. addStyledProperty walks this list from the back, which lets the latest
  // class win.
  styleClasses_.push_back(className);
  for (PropertyRecord* record : replaced) record->changed();
}

// ---------------------------------------------------------------------------
// Holder operations of the serializer

PendingPropertyNotification PropertySerializer::deserializeProperty(PropertyHolder& holder, const String& name,
                                                                    const String& typeName,
                                                                    const String& text) const {
  // The text is converted before the property is looked up, so a bad text is reported as such even
  // if the name is missing too. An empty any is the sign of failure.
  boost::any value = deserialize(typeName, text);
  if (value.empty()) {
    reportPropertyDiagnostic(String("Deserializing property \"%1\" of type \"%2\" and value \"%3\" failed.")
                                 .Arg(name)
                                 .Arg(typeName)
                                 .Arg(text));
    return PendingPropertyNotification();
  }
  PropertyRecord* record = holder.findProperty(name);
  if (!record) {
    reportPropertyDiagnostic(String("Could not find property \"%1\" to serialize").Arg(name));
    return PendingPropertyNotification();
  }
  // Names are compared, not just held types: text given as "Image" is refused for a "KeyPath"
  // property although both hold a String.
  if (!record->typeName.valid() || record->typeName.get() != typeName) {
    reportPropertyDiagnostic(
        String("Deserializing property \"%1\" failed because type \"%2\" does not match specified type \"%3\" .")
            .Arg(name)
            .Arg(record->typeName.get())
            .Arg(typeName));
    return PendingPropertyNotification();
  }
  if (record->setDefault(value) == PropertyRecord::NotStored) return PendingPropertyNotification();
  // Makes serializeProperties write this property out again.
  record->persistent = true;
  // The notification points into the holder's record and fires at the latest on destruction, so
  // the holder must outlive it. The order number lets a caller sort several notifications into the
  // order in which the properties were added.
  return PendingPropertyNotification(&record->changed, record->order);
}

bool PropertySerializer::serializeProperty(const std::pair<const String, PropertyRecord>& entry, String& name,
                                           String& typeName, String& text) const {
  const PropertyRecord& record = entry.second;
  // The default is written, not the current value: default 5 with value 7 set by code gives "5".
  checked_value<String> written = serialize(record.typeName.get(), record.defaultValue);
  if (!written.valid()) return false;
  name = entry.first;
  typeName = record.typeName.get();
  text = written.get();
  return record.persistent;
}

bool PropertySerializer::serializeProperties(const PropertyHolder& holder,
                                             std::vector<SerializedProperty>& out) const {
  // The triples come out in hash map order, not in the order of adding.
  for (const auto& entry : holder.getProperties()) {
    if (!entry.second.persistent) continue;
    String name, typeName, text;
    if (serializeProperty(entry, name, typeName, text)) out.emplace_back(name, typeName, text);
  }
  return true;
}

}  // namespace Util
