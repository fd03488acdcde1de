/*
 * Loads a memory parameter from a store key during construction and saves it during destruction.
 * Loading goes through setInOneGesture, so a stored value passes the same checks and raises the
 * same signal as a user's change. Without a store, loading and saving do nothing.
 */
#include "controller/ParamConfigFile.h"

namespace Controller {

// --- BoolParamConfigFile

BoolParamConfigFile::BoolParamConfigFile(bool initial, Util::ConfigFile* store, String key, bool writeOnChange)
    : BoolParamMemory(initial), store_(store), key_(std::move(key)), writeOnChange_(writeOnChange) {
  // Connected before the first reload, so with writeOnChange a loaded value that differs from the
  // initial one is written back at once.
  connection_ = valueChanged.connect(this, [this](const bool&) { onValueChanged(); });
  reload();
}

BoolParamConfigFile::~BoolParamConfigFile() {
  // valueChanged belongs to a base class and outlives store_ and key_, which the handler reads, so
  // the handler is cut off first.
  connection_.disconnect();
  save();
}

void BoolParamConfigFile::onValueChanged() {
  if (!writeOnChange_) return;
  const bool value = get();
  if (store_) store_->SetBool(key_, value);
}

void BoolParamConfigFile::reload() {
  if (store_) setInOneGesture(store_->GetBool(key_, getDefault()));
}

void BoolParamConfigFile::save() {
  if (store_) store_->SetBool(key_, get());
}

// --- EnumParamConfigFile

EnumParamConfigFile::EnumParamConfigFile(unsigned int initial, value_range<unsigned int> range,
                                         const std::vector<String>& names, Util::ConfigFile* store, String key)
    : EnumParamMemory(initial, range, names), store_(store), key_(std::move(key)) {
  // An initial value outside the range is corrected here when there is a store: with 5 in the
  // range 0..3 and 5 coming back as the fallback, set makes it 3.
  reload();
}

EnumParamConfigFile::~EnumParamConfigFile() { save(); }

// Indices travel through the store's int operations with their bit pattern.
void EnumParamConfigFile::reload() {
  if (store_)
    setInOneGesture(static_cast<unsigned int>(store_->GetInt(key_, static_cast<int>(getDefault()))));
}

void EnumParamConfigFile::save() {
  // 0xFFFFFFFF is stored as -1, and the cast in reload turns it back.
  if (store_) store_->SetInt(key_, static_cast<int>(get()));
}

// --- FloatParamConfigFile

FloatParamConfigFile::FloatParamConfigFile(Util::ConfigFile* store, String key, float initial,
                                           value_range<float> range)
    : FloatParamMemory(String(), initial, range), store_(store), key_(std::move(key)) {
  reload();
}

FloatParamConfigFile::~FloatParamConfigFile() { save(); }

// A stored NaN or infinity is refused by set, so the value stays.
void FloatParamConfigFile::reload() {
  if (store_) setInOneGesture(store_->GetFloat(key_, getDefault()));
}

void FloatParamConfigFile::save() {
  if (store_) store_->SetFloat(key_, get());
}

}  // namespace Controller
