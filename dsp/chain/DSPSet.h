#pragma once

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <boost/any.hpp>

#include "TsBase/Util/Dictionary.h"
#include "TsBase/Util/Signal.h"
#include "controller/KeyValueCoding.h"
#include "controller/PersistentParamsHolder.h"
#include "dsp/element/Element.h"
#include "dsp/element/ElementHost.h"
#include "dsp/meters/MeterSet.h"

namespace Preset {
class PresetMetadataBase;
class PresetDSPInterfaceBase;
}  // namespace Preset

namespace DSP {
namespace Meter {
class MeterDataRegistry;
class SondrelDSPSet;
}  // namespace Meter

typedef std::map<String, std::shared_ptr<Element>> ElementMap;

// What the rest of the system holds of a DSP set.
class DSPSetBase : public Controller::KeyValueCoding {
 public:
  DSPSetBase() = default;
  virtual ~DSPSetBase() = default;
  DSPSetBase(const DSPSetBase&) = delete;
  DSPSetBase& operator=(const DSPSetBase&) = delete;

  virtual void SetAudioConfiguration(float sampleRate, ChannelConfig config) = 0;
  virtual void Idle() = 0;
  virtual void FlushParamChanges() = 0;
  virtual Preset::PresetMetadataBase* GetPresetMetadata() { return nullptr; }
  virtual const Preset::PresetMetadataBase* GetPresetMetadataConst() const { return nullptr; }
  virtual Preset::PresetDSPInterfaceBase* GetPresetDSPInterface() { return nullptr; }
  virtual std::shared_ptr<Element> GetElement(const String& key) = 0;
  virtual ElementMap& GetElements() = 0;
};

// Common implementation: elements by key, the UI pump, the "DSP Elements"
// state of all elements, and persistent parameter holders that keep widget
// bindings across the replacement of an element.
class DSPSetImpl : public DSPSetBase {
 public:
  typedef Signal<const String&, const std::shared_ptr<Element>&> ElementSignal;

  explicit DSPSetImpl(ElementHost* host);
  ~DSPSetImpl() override;

  boost::any getValueForKey(const String& key) override;
  std::set<String> getAllKeys() override;

  void Idle() override;
  void FlushParamChanges() override;
  std::shared_ptr<Element> GetElement(const String& key) override;
  ElementMap& GetElements() override { return elements_; }
  // UI thread. Views reach a meter as "element name.meter name".
  virtual Meter::MeterSet* GetMeterSet() { return meterSet_.get(); }
  // UI thread. The set's taps of published sources, made on the first
  // request with the set's host as their parent; the idle pump then enters
  // new sources. The registry is not owned.
  Meter::SondrelDSPSet* CreateTapSet(Meter::MeterDataRegistry* registry);
  Meter::SondrelDSPSet* GetTapSet() const { return tapSet_.get(); }
  virtual void OnIdleBegin() {}
  virtual void OnIdleEnd() {}

  void WriteState(Util::DictionaryWriter& writer);
  void WriteDefaultState(Util::DictionaryWriter& writer);
  // Loads every record it can; the first error of an element (a damaged
  // chain order) is rethrown after the others were loaded.
  void ReadState(Util::DictionaryReader& reader, const std::vector<uint8_t>& text);
  // (equal, valid)
  std::pair<bool, bool> CompareState(Util::DictionaryReader& reader, const std::vector<uint8_t>& text,
                                     float tolerance);

  void RegisterPersistentParams(const String& key, const std::shared_ptr<Element>& element);
  // The element leaves: its parameters are unbound and its meters dropped.
  void UnregisterPersistentParams(const String& key, const std::shared_ptr<Element>& element);
  std::shared_ptr<Controller::PersistentParamsHolder> GetHolder(const String& key) const;

  ElementSignal& ElementRemoved() { return elementRemoved_; }
  ElementSignal& ElementAdded() { return elementAdded_; }
  ElementSignal& ElementRegistered() { return elementRegistered_; }
  ElementHost* GetHost() const { return host_; }

 private:
  std::vector<class ElementParamData> ReadRecords(Util::DictionaryReader& reader, const std::vector<uint8_t>& text);
  void Register(const String& key, const std::shared_ptr<Element>& element, bool bind);

  ElementSignal elementRemoved_;
  ElementSignal elementAdded_;
  ElementSignal elementRegistered_;
  ElementMap elements_;
  ElementHost* host_;
  std::map<String, std::shared_ptr<Controller::PersistentParamsHolder>> holders_;
  std::shared_ptr<Meter::MeterSet> meterSet_;
  std::unique_ptr<Meter::SondrelDSPSet> tapSet_;
};

}  // namespace DSP
