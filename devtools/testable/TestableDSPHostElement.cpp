/*
 * Runs an outside TestableDSP as an element of the host, using two objects: one for the processing
 * side and one for the UI side. Bool, float and unsigned parameters are registered with the
 * dispatcher and backed by shared slots; string parameters travel together as one serialized blob.
 * UI changes reach the processing object through posted commands, while values that object changes
 * itself are polled after processing. Generation numbers keep old strings from overwriting newer
 * ones set on the UI side.
 */
#include "devtools/testable/TestableDSPHostElement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <map>

#include "devtools/testable/TestablePreset.h"

namespace DSP {

namespace {

// Goes through memcpy because blob fields follow strings of any length and need not be aligned.
// The byte order is the machine's own.
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint32_t Get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Sets a bool, float or unsigned parameter of the outside object.
void SetOnObject(TestableDSP& object, unsigned index, bool value) { object.SetBoolParameter(index, value, nullptr); }
void SetOnObject(TestableDSP& object, unsigned index, float value) { object.SetFloatParameter(index, value, nullptr); }
void SetOnObject(TestableDSP& object, unsigned index, unsigned value) {
  object.SetUIntParameter(index, value, nullptr);
}

// Stops at the first zero or at the end of the buffer, so a name filled in without a terminator is
// not read past its end.
std::string ZeroTerminated(const std::vector<char>& buffer) {
  if (buffer.empty()) return std::string();
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

// The reported size includes the terminating zero: "Gain" reports 5, fills 5 bytes and comes back
// as 4 characters. Size 0 gives an empty name without a second call.
std::string ParameterName(TestableDSP& object, unsigned index) {
  const unsigned size = object.GetParameterNameLength(index, nullptr);
  std::vector<char> buffer(size, 0);
  if (size) object.GetParameterName(index, buffer.data(), size, nullptr);
  return ZeroTerminated(buffer);
}

template <typename T>
bool Differs(T a, T b) {
  return a != b;
}
// A NaN counts as different from everything, itself included.
template <>
bool Differs<float>(float a, float b) {
  return a != b || std::isnan(a) || std::isnan(b);
}

// Stores the processing side's value of the next shared slot when it differs
// from the stored one, and moves on to the following slot; a parameter past
// the last slot is skipped.
template <typename T, typename Get>
void PollSlot(std::list<T>& slots, typename std::list<T>::iterator& slot, Get get, bool& changed) {
  if (slot == slots.end()) return;
  if (const T v = get(); Differs(v, detail::LoadShared(&*slot))) {
    detail::StoreShared(&*slot, v);
    changed = true;
  }
  ++slot;
}

}  // namespace

struct TestableDSPHostElement::Impl {
  std::shared_ptr<TestableDSP> dsp;
  std::shared_ptr<TestableDSP> ui;
  // Lists, because the address of each slot is handed to the parameter registration and must stay
  // valid while further slots are added. A std::vector<bool> could not give out such addresses at
  // all.
  std::list<bool> bools;
  std::list<float> floats;
  std::list<unsigned> uints;
  // Object indices of the string parameters. dspStrings and defaultStrings run parallel to this,
  // entry by entry.
  std::vector<unsigned> stringIndices;
  std::vector<std::vector<uint8_t>> dspStrings;
  std::vector<std::vector<uint8_t>> defaultStrings;
  // From element index to object index. The two drift apart because strings and unknown types get
  // no element index: for an object with bool, string, float the map is 0 to 0 and 1 to 2.
  std::map<unsigned, unsigned> objectIndex;
  // Belongs to the processing side once the element is set up; currentBlob is the UI side's
  // counterpart.
  std::vector<uint8_t> dspBlob;
  // Blobs the UI side sent, and the last one the processing side applied:
  // string values coming back count only once the processing side has seen
  // the UI side's latest blob.
  uint32_t uiGeneration = 0;
  uint32_t dspGeneration = 0;
  std::vector<uint8_t> currentBlob;
  std::vector<uint8_t> defaultBlob;
};

// Hands the value to the outside object on the processing side before the base command does its
// own part. The object takes its own index, which may differ from the element index.
template <typename T>
bool TestableDSPParamCommand<T>::ExecuteDSP() {
  SetOnObject(*dsp_, objectIndex_, this->value_);
  this->dispatcher_->GetHost()->NotifyParamChange(kDSPThread);
  return SetParamWithoutCallbacksCommand<T>::ExecuteDSP();
}

// The member is defined in this source file, so the types in use are instantiated here. They match
// the SetOnObject() overloads; a new type needs both.
template class TestableDSPParamCommand<bool>;
template class TestableDSPParamCommand<float>;
template class TestableDSPParamCommand<unsigned>;

// Circulates for the element's lifetime, carrying the DSP-side string values
// to the UI side.
class TestableDSPHostElement::SyncCommand : public DSPCommand {
 public:
  explicit SyncCommand(TestableDSPHostElement* element) : element_(element) {}

  // Serializes from dspStrings instead of reusing dspBlob as it stands, since a blob sent by the
  // UI side may have been swapped in there. The generation is taken in the same step, so it
  // describes exactly these strings.
  bool ExecuteDSP() override {
    Impl& impl = *element_->impl_;
    serializeExtraBytes(impl.dspStrings, impl.stringIndices, impl.dspBlob);
    payload_.assign(impl.dspBlob.begin(), impl.dspBlob.end());
    generation_ = impl.dspGeneration;
    return true;
  }
  // If the UI side has sent blob 3 but this payload was made after blob 2, it is dropped; applying
  // it would undo the newer strings. The comparison with currentBlob avoids setting unchanged
  // strings on the UI object again.
  bool ExecuteUI() override {
    Impl& impl = *element_->impl_;
    if (generation_ == impl.uiGeneration && payload_ != impl.currentBlob) {
      impl.currentBlob = payload_;
      applyExtraBytes(impl.currentBlob, *impl.ui);
    }
    return true;
  }

  std::vector<uint8_t>& payload() { return payload_; }

 private:
  TestableDSPHostElement* element_;
  std::vector<uint8_t> payload_;
  uint32_t generation_ = 0;
};

// Asks the processing object for its parameters and registers each bool, float and unsigned one
// under the next free element index. The UI object is not queried, so it must have the same
// parameters at the same indices. Slots start with the default values; the first poll replaces any
// that differ from the object's current ones.
TestableDSPHostElement::TestableDSPHostElement(ElementHost* host, ChannelConfig config,
                                               std::shared_ptr<TestableDSP> dspObject,
                                               std::shared_ptr<TestableDSP> uiObject, float sampleRate)
    : ElementDispatcher(host, "TestableDSPHostElement", config, 0, 0, sampleRate, 1), impl_(new Impl) {
  Impl& impl = *impl_;
  impl.dsp = std::move(dspObject);
  impl.ui = std::move(uiObject);
  TestableDSP& dsp = *impl.dsp;

  // Labels are copied when the registrations are sealed.
  struct Labels {
    std::vector<std::string> texts;
    std::vector<const char*> pointers;
  };
  // Declared outside the loop so that the label pointers passed to registerEnumParam() stay valid
  // until finishParamRegistration() below.
  std::list<Labels> labelStore;
  unsigned elementIndex = 0;
  // The processing side sets the DSP-side object; the UI side sets the UI-side
  // object and sends the value on to the processing side.
  auto dspSide = [this](unsigned i) { return [this, i](auto v) { SetOnObject(*impl_->dsp, i, v); }; };
  // Takes both indices: `e` addresses the element's parameter, `i` the one in the outside object.
  // The type of `v` selects both the command and the SetOnObject() overload, so it has to be
  // exactly bool, float or unsigned.
  auto uiSide = [this](unsigned e, unsigned i) {
    return [this, e, i](auto v) {
      auto* command = new TestableDSPParamCommand<decltype(v)>(this, e, v, impl_->dsp, i);
      SetOnObject(*impl_->ui, i, v);
      GetHost()->NotifyParamChange(kUIThread);
      PostCommand(command);
    };
  };
  const unsigned count = dsp.GetNumParameters();
  for (unsigned i = 0; i < count; ++i) {
    const unsigned type = dsp.GetParameterType(i, nullptr);
    const String name(ParameterName(dsp, i));
    switch (type) {
      case TestableDSP::kParameterBool: {
        const bool def = dsp.GetBoolParameterDefault(i, nullptr);
        // The slot must exist before the registration, which is given its address.
        impl.bools.push_back(def);
        const unsigned e = elementIndex;
        registerBoolParam(e, name, def, &impl.bools.back(), dspSide(i), uiSide(e, i));
        break;
      }
      case TestableDSP::kParameterFloat: {
        const float min = dsp.GetFloatParameterMin(i, nullptr);
        const float max = dsp.GetFloatParameterMax(i, nullptr);
        const float def = dsp.GetFloatParameterDefault(i, nullptr);
        impl.floats.push_back(def);
        const unsigned e = elementIndex;
        registerFloatParam(e, name, value_range<float>(min, max), def, &impl.floats.back(), dspSide(i),
                           uiSide(e, i));
        break;
      }
      case TestableDSP::kParameterUInt: {
        const unsigned min = dsp.GetUIntParameterMin(i, nullptr);
        const unsigned max = dsp.GetUIntParameterMax(i, nullptr);
        const unsigned def = dsp.GetUIntParameterDefault(i, nullptr);
        labelStore.emplace_back();
        std::vector<std::string>& labels = labelStore.back().texts;
        std::vector<const char*>& labelPointers = labelStore.back().pointers;
        // Every value of a wide range would be asked for and held as a label.
        if (min <= max && uint64_t(max) - min < kMaxValueLabels) {
          // The counter is 64 bits wide because `max` may be the largest unsigned value; a 32-bit
          // counter would wrap to 0 there and the loop would not end.
          for (uint64_t v = min; v <= max; ++v) {
            TestableDSP::StatusCode status = TestableDSP::kStatusOK;
            const unsigned size = dsp.GetUIntValueNameLength(i, unsigned(v), &status);
            std::vector<char> buffer(size, 0);
            if (size) dsp.GetUIntValueName(i, unsigned(v), buffer.data(), size, nullptr);
            // A value without a name still adds an empty label, so that label k belongs to value
            // min + k. A range of 2 to 4 gives three labels.
            labels.push_back(ZeroTerminated(buffer));
          }
          // Pointers are collected only after the last push_back, since a growing vector moves its
          // strings.
          for (const std::string& l : labels) labelPointers.push_back(l.c_str());
        }
        impl.uints.push_back(def);
        const unsigned e = elementIndex;
        registerEnumParam(
            e, name, value_range<unsigned>(min, max), def, labelPointers.empty() ? nullptr : labelPointers.data(),
            &impl.uints.back(), dspSide(i), uiSide(e, i));
        break;
      }
      // Strings are captured here but not registered. The `continue` skips the index bookkeeping
      // after the switch, so they use up no element index.
      case TestableDSP::kParameterString: {
        impl.stringIndices.push_back(i);
        std::vector<uint8_t> current(dsp.GetStringParameterLength(i, nullptr));
        if (!current.empty())
          dsp.GetStringParameter(i, reinterpret_cast<char*>(current.data()), unsigned(current.size()), nullptr);
        impl.dspStrings.push_back(std::move(current));
        std::vector<uint8_t> def(dsp.GetStringParameterDefaultLength(i, nullptr));
        if (!def.empty())
          dsp.GetStringParameterDefault(i, reinterpret_cast<char*>(def.data()), unsigned(def.size()), nullptr);
        impl.defaultStrings.push_back(std::move(def));
        continue;
      }
      default:
        continue;
    }
    impl.objectIndex[elementIndex] = i;
    ++elementIndex;
  }

  serializeExtraBytes(impl.defaultStrings, impl.stringIndices, impl.defaultBlob);
  // The buffers the processing side writes to get their capacity now, so polling strings of up to
  // kStringReserve bytes does not allocate there.
  scratch_.reserve(kStringReserve);
  for (auto& value : impl.dspStrings) value.reserve(std::max(value.size(), kStringReserve));
  impl.dspBlob.reserve(blobReserve());
  finishParamRegistration();
  startExtraBytesSyncCommand();
}

// Defined here, where Impl is a complete type.
TestableDSPHostElement::~TestableDSPHostElement() = default;

TestableDSP* TestableDSPHostElement::GetDSPObject() const { return impl_->dsp.get(); }
TestableDSP* TestableDSPHostElement::GetUIObject() const { return impl_->ui.get(); }
const std::vector<uint8_t>& TestableDSPHostElement::GetCurrentBlob() const { return impl_->currentBlob; }

// Returns an empty value for an index that was not registered. String parameters cannot be found
// this way.
checked_value<unsigned> TestableDSPHostElement::GetObjectIndex(unsigned elementIndex) const {
  auto it = impl_->objectIndex.find(elementIndex);
  if (it == impl_->objectIndex.end()) return checked_value<unsigned>();
  return checked_value<unsigned>(it->second);
}

// Layout: a 12-byte header of magic, version and count, then for each value its object index, its
// size and its bytes. One value of 5 bytes takes 12 + 8 + 5 = 25 bytes. Equal values give equal
// bytes, which lets blobs be compared directly. If the two inputs differ in length, `out` is left
// untouched.
void TestableDSPHostElement::serializeExtraBytes(const std::vector<std::vector<uint8_t>>& values,
                                                 const std::vector<unsigned>& indices, std::vector<uint8_t>& out) {
  if (values.size() != indices.size()) return;
  size_t size = 12 + 8 * values.size();
  for (const auto& v : values) size += v.size();
  out.resize(size);
  uint8_t* p = out.data();
  Put32(p, kExtraBytesMagic);
  Put32(p + 4, kExtraBytesVersion);
  Put32(p + 8, uint32_t(values.size()));
  p += 12;
  for (size_t k = 0; k < values.size(); ++k) {
    Put32(p, indices[k]);
    Put32(p + 4, uint32_t(values[k].size()));
    if (!values[k].empty()) std::memcpy(p + 8, values[k].data(), values[k].size());
    p += 8 + values[k].size();
  }
}

// Sets the strings of a blob on `target`. A short blob or a wrong header changes nothing; a blob
// cut off in the middle stops the loop, with the values before the cut already applied.
void TestableDSPHostElement::applyExtraBytes(const std::vector<uint8_t>& blob, TestableDSP& target) {
  if (blob.size() < 12) return;
  const uint8_t* p = blob.data();
  if (Get32(p) != kExtraBytesMagic || Get32(p + 4) != kExtraBytesVersion) return;
  const uint32_t count = Get32(p + 8);
  size_t offset = 12;
  for (uint32_t k = 0; k < count; ++k) {
    // `offset` never passes the end, so the subtractions cannot wrap, and `n` is compared with the
    // bytes left instead of being added first. For one 5-byte value in 25 bytes, 13 are left at
    // offset 12, 5 after the entry's header, and offset ends at 25.
    if (blob.size() - offset < 8) return;
    const uint32_t index = Get32(p + offset);
    const uint32_t n = Get32(p + offset + 4);
    if (blob.size() - offset - 8 < n) return;
    // The status is not looked at, so a value the object refuses does not keep the following ones
    // from being set.
    TestableDSP::StatusCode status = TestableDSP::kStatusOK;
    target.SetStringParameter(index, n ? reinterpret_cast<const char*>(p + offset + 8) : nullptr, n, &status);
    offset += 8 + size_t(n);
  }
}

// Size of a blob in which every string has kStringReserve bytes. Longer strings still work but
// make the buffers grow.
size_t TestableDSPHostElement::blobReserve() const {
  const size_t count = impl_->stringIndices.size();
  return count ? 12 + count * (8 + kStringReserve) : 12;
}

unsigned TestableDSPHostElement::GetParamVersion() const { return impl_->dsp->GetVersion(); }

bool TestableDSPHostElement::HasExtraBytes() { return !impl_->stringIndices.empty(); }

// Reports the UI side's blob. The buffer given to GetExtraBytes() must hold at least this many
// bytes, and the blob must not change between the two calls.
unsigned TestableDSPHostElement::GetExtraBytesSize() { return unsigned(impl_->currentBlob.size()); }

void TestableDSPHostElement::GetExtraBytes(uint8_t* buffer) {
  if (!impl_->currentBlob.empty()) std::memcpy(buffer, impl_->currentBlob.data(), impl_->currentBlob.size());
}

unsigned TestableDSPHostElement::GetDefaultExtraBytesSize() { return unsigned(impl_->defaultBlob.size()); }

void TestableDSPHostElement::GetDefaultExtraBytes(uint8_t* buffer) {
  if (!impl_->defaultBlob.empty()) std::memcpy(buffer, impl_->defaultBlob.data(), impl_->defaultBlob.size());
}

// The blob must be replaced first: both following steps work from currentBlob, one for the UI
// object and one for the processing object.
void TestableDSPHostElement::SetExtraBytes(const uint8_t* buffer, unsigned size) {
  impl_->currentBlob.assign(buffer, buffer + size);
  applyExtraBytes(impl_->currentBlob, *impl_->ui);
  extraBytesDidChangeUI();
}

void TestableDSPHostElement::extraBytesDidChangeUI() {
  // The blob is swapped in on the processing side, so nothing is allocated or
  // freed there; the replaced blob leaves with the command.
  auto blob = std::make_shared<std::vector<uint8_t>>();
  // After the swap this vector is dspBlob, which polling and SyncCommand serialize into. It
  // therefore needs the full reserve even when the present strings are short.
  blob->reserve(std::max(impl_->currentBlob.size(), blobReserve()));
  blob->assign(impl_->currentBlob.begin(), impl_->currentBlob.end());
  // Raised before the command is posted, so from here on SyncCommand ignores payloads made from
  // earlier strings.
  const uint32_t generation = ++impl_->uiGeneration;
  PostCommand(new FunctionObjectCommand([this, blob, generation]() {
    impl_->dspBlob.swap(*blob);
    applyExtraBytes(impl_->dspBlob, *impl_->dsp);
    // Set in the same command that applies the strings and polls them back, so the new number is
    // not paired with the old values.
    impl_->dspGeneration = generation;
    // The processing side's string values follow at once, also when no block
    // is processed to read them back.
    pollDSPValues();
  }));
}

// Both sides start with the same blob and with generation 0, so the first round trip changes
// nothing unless the processing object has changed a string meanwhile. The payload gets its
// reserve before it is posted, while allocating does no harm.
void TestableDSPHostElement::startExtraBytesSyncCommand() {
  auto* command = new SyncCommand(this);
  serializeExtraBytes(impl_->dspStrings, impl_->stringIndices, impl_->dspBlob);
  impl_->currentBlob = impl_->dspBlob;
  command->payload().reserve(blobReserve());
  command->payload() = impl_->dspBlob;
  PostCommand(command);
}

// Each side asks its own object, so neither calls into the one the other side is using.
unsigned TestableDSPHostElement::ComputeLatency(ElementThreadID thread) {
  return thread == kUIThread ? impl_->ui->GetLatency() : impl_->dsp->GetLatency();
}

void TestableDSPHostElement::ResetDSP() { impl_->dsp->Reset(nullptr); }

// The object may change its own parameters while processing, so its values are read back after
// each block.
void TestableDSPHostElement::ProcessDSP(unsigned frames, float** channels) {
  impl_->dsp->Process(frames, channels, nullptr);
  pollDSPValues();
}

// Copies the processing object's values into the shared slots and dspStrings. One iterator per
// type walks in the order used by the constructor, so the second float goes to the second float
// slot; the object must keep reporting its types in that order.
void TestableDSPHostElement::pollDSPValues() {
  Impl& impl = *impl_;
  TestableDSP& dsp = *impl.dsp;
  auto b = impl.bools.begin();
  auto f = impl.floats.begin();
  auto u = impl.uints.begin();
  size_t s = 0;
  bool changed = false, stringChanged = false;
  const unsigned count = dsp.GetNumParameters();
  for (unsigned i = 0; i < count; ++i) {
    switch (dsp.GetParameterType(i, nullptr)) {
      case TestableDSP::kParameterBool:
        PollSlot(impl.bools, b, [&] { return dsp.GetBoolParameter(i, nullptr); }, changed);
        break;
      case TestableDSP::kParameterFloat:
        PollSlot(impl.floats, f, [&] { return dsp.GetFloatParameter(i, nullptr); }, changed);
        break;
      case TestableDSP::kParameterUInt:
        PollSlot(impl.uints, u, [&] { return dsp.GetUIntParameter(i, nullptr); }, changed);
        break;
      case TestableDSP::kParameterString: {
        if (s == impl.dspStrings.size()) break;
        const unsigned n = dsp.GetStringParameterLength(i, nullptr);
        // Shrinking and growing within the reserve keeps the memory, so scratch_ is reused for
        // each string without allocating.
        scratch_.resize(n);
        if (n) dsp.GetStringParameter(i, reinterpret_cast<char*>(scratch_.data()), n, nullptr);
        std::vector<uint8_t>& known = impl.dspStrings[s];
        if (known != scratch_) {
          // assign() copies into the memory `known` already has, keeping its reserve.
          known.assign(scratch_.begin(), scratch_.end());
          stringChanged = changed = true;
        }
        ++s;
        break;
      }
      default:
        break;
    }
  }
  // The host is flagged only on a real change, and the blob is rebuilt only when a string is among
  // the changes.
  if (!changed) return;
  if (stringChanged) serializeExtraBytes(impl.dspStrings, impl.stringIndices, impl.dspBlob);
  GetHost()->FlagDSPSideChange();
}

// Brings the UI object in line with the element's UI-side values. It calls the object's setters
// directly, which posts no command; the strings come from currentBlob, as they are not element
// parameters.
void TestableDSPHostElement::OnParamsChanged(bool changed) {
  if (!changed) return;
  Impl& impl = *impl_;
  TestableDSP& ui = *impl.ui;
  const unsigned params = GetNumParams();
  for (unsigned e = 0; e < params; ++e) {
    auto it = impl.objectIndex.find(e);
    if (it == impl.objectIndex.end()) continue;
    const unsigned i = it->second;
    switch (ui.GetParameterType(i, nullptr)) {
      case TestableDSP::kParameterUInt:
        ui.SetUIntParameter(i, GetEnumParam(kUIThread, e), nullptr);
        break;
      case TestableDSP::kParameterFloat:
        ui.SetFloatParameter(i, GetFloatParam(kUIThread, e), nullptr);
        break;
      case TestableDSP::kParameterBool:
        ui.SetBoolParameter(i, GetBoolParam(kUIThread, e), nullptr);
        break;
      default:
        break;
    }
  }
  applyExtraBytes(impl.currentBlob, ui);
  GetHost()->NotifyParamChange(kUIThread);
}

// Values come out in the order of stringIndices, as serializeExtraBytes() needs them.
void TestableDSPHostElement::readStrings(TestableDSP& object, std::vector<std::vector<uint8_t>>& out) {
  out.clear();
  for (unsigned i : impl_->stringIndices) {
    std::vector<uint8_t> value(object.GetStringParameterLength(i, nullptr));
    if (!value.empty())
      object.GetStringParameter(i, reinterpret_cast<char*>(value.data()), unsigned(value.size()), nullptr);
    out.push_back(std::move(value));
  }
}

// Applies the preset to the UI object first, then copies the resulting values into the element.
// Reading them back from the object picks up what it really accepted and also covers parameters
// the preset does not mention.
void TestableDSPHostElement::loadPreset(const Util::FilePath& path) {
  Impl& impl = *impl_;
  TestableDSP& ui = *impl.ui;
  const TestablePreset::Preset preset = TestablePreset::readPresetFile(path.GetPathString(), ui.GetVersion());
  try {
    // A failure here leaves before the element's own values are touched. It is rethrown as
    // LoadError, so callers handle one type for an unreadable and an unsuitable preset.
    TestablePreset::applyPreset(preset, ui);
  } catch (const TestablePreset::Preset::InvalidPresetError& e) {
    throw TestablePreset::Preset::LoadError(e.what());
  }
  const unsigned params = GetNumParams();
  for (unsigned e = 0; e < params; ++e) {
    auto it = impl.objectIndex.find(e);
    if (it == impl.objectIndex.end()) continue;
    const unsigned i = it->second;
    switch (ui.GetParameterType(i, nullptr)) {
      case TestableDSP::kParameterFloat:
        SetFloatParam(kUIThread, e, ui.GetFloatParameter(i, nullptr));
        break;
      case TestableDSP::kParameterUInt:
        SetEnumParam(kUIThread, e, ui.GetUIntParameter(i, nullptr));
        break;
      case TestableDSP::kParameterBool:
        SetBoolParam(kUIThread, e, ui.GetBoolParameter(i, nullptr));
        break;
      default:
        break;
    }
  }
  // The UI object already holds the new strings, so unlike SetExtraBytes() this only rebuilds
  // currentBlob and sends it to the processing side.
  std::vector<std::vector<uint8_t>> strings;
  readStrings(ui, strings);
  serializeExtraBytes(strings, impl.stringIndices, impl.currentBlob);
  extraBytesDidChangeUI();
}

// Saves the element's UI-side values under their registered IDs. String parameters are not
// registered and so do not appear, and the preset is written without a seed or streams.
void TestableDSPHostElement::savePreset(const Util::FilePath& path) {
  TestablePreset::Preset::Parameters parameters;
  for (const auto& entry : GetParamMap()) {
    const unsigned e = GetParamIndexForID(entry.first);
    if (e == 0xFFFFFFFFu) continue;
    const std::string name = entry.first.StdString();
    // The typed lookups tell which kind of parameter the ID names; the stored value keeps that
    // type, so the file writer can format it accordingly.
    if (GetFloatDispatcherParam(entry.first))
      parameters.emplace_back(name, GetFloatParam(kUIThread, e));
    else if (GetBoolDispatcherParam(entry.first))
      parameters.emplace_back(name, GetBoolParam(kUIThread, e));
    else if (GetEnumDispatcherParam(entry.first))
      parameters.emplace_back(name, uint32_t(GetEnumParam(kUIThread, e)));
  }
  const TestablePreset::Preset preset(false, 0, std::move(parameters), {});
  TestableDSP& ui = *impl_->ui;
  // GetDSPName() writes exactly this many bytes and no terminating zero, so the string is sized to
  // the length without an extra byte.
  std::string name(ui.GetDSPNameLength(), '\0');
  if (!name.empty()) ui.GetDSPName(&name[0], unsigned(name.size()));
  TestablePreset::writePresetFile(preset, String(name), path.GetPathString());
}

}  // namespace DSP
