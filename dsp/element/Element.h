#pragma once

#include <map>
#include <memory>

#include <boost/any.hpp>
#include <boost/optional.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "dsp/element/ChannelConfig.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/ElementParam.h"
#include "dsp/element/ElementTypes.h"

namespace Controller {
class ControllerSet;
class FloatParam;
class BoolParam;
class EnumParam;
}  // namespace Controller

namespace DSP {

class ElementImpl;
class ElementOfflineHost;
class ElementParamData;

// Record filled by FillInfo; elements put whatever describes them.
struct ElementInfo {
  std::map<String, boost::any> values;
};

typedef std::map<String, boost::any> ElementPropertyMap;
typedef std::map<String, std::shared_ptr<void>> ElementSharedObjectMap;
typedef std::map<String, float> HumanReadableFloatMap;
typedef std::map<String, bool> HumanReadableBoolMap;
typedef std::map<String, String> HumanReadableTextMap;
// Meter name to the result delegate the element publishes under it (a typed
// delegate pointer).
typedef std::map<String, boost::any> MeterResultDelegateMap;

// The processing element interface.
//
// Threads: "UI" is the thread that owns the element and edits it; "audio" is
// the processing thread, or a thread that holds the host's processing mutex
// while the host does not process (an idle host runs commands and resets
// there). An audio-side call allocates nothing, frees nothing and never waits
// on a lock; what module code throws there reaches the caller, which answers
// it (no exception leaves a C entry point). "Any" means either thread, reading
// what does not change after construction or an atomic value.
class Element : private noncopyable {
 public:
  // UI: walks the parameters by name.
  class ParamVisitor {
   public:
    virtual ~ParamVisitor() = default;
    virtual void VisitFloat(const String& /*name*/, const ElementParam<float>& /*param*/) {}
    virtual void VisitBool(const String& /*name*/, const ElementParam<bool>& /*param*/) {}
    virtual void VisitEnum(const String& /*name*/, const ElementParamEnum& /*param*/) {}
  };

  Element() = default;
  // UI, once no block runs the element any more.
  virtual ~Element();

  // Any.
  virtual String GetName() const = 0;
  // Any: the element core this element is, or null (a per-block cast
  // without the type walk).
  virtual ElementImpl* AsElementImpl() noexcept { return nullptr; }
  // UI. False for elements that cannot run in a live chain (the rate converter).
  virtual bool IsRealtimeCapable() const { return true; }
  // UI. False for elements whose output is not meant to be rendered (analysis).
  virtual bool IsRenderCapable() const { return true; }
  // UI, periodically: returns the commands that came back, runs the queued
  // ones at once while the host is idle; may allocate and free.
  virtual void UpdateUI() = 0;
  // UI: applies the UI side's pending parameter changes.
  virtual void PollParamChanges() = 0;
  // Any: the attached elements, fixed after construction.
  virtual unsigned GetNumAttachedElements() const = 0;
  virtual Element* GetAttachedElement(unsigned index) const = 0;
  virtual Element* GetAttachedElementAt(unsigned index) const = 0;
  // UI.
  virtual bool SupportsAudioConfigurationChange() const = 0;
  // UI, with no block running (the caller holds the processing mutex or
  // processing has stopped): rebuilds what depends on the configuration;
  // allocates.
  virtual void SetAudioConfiguration(ChannelConfig config, float rate) = 0;
  // Any; audio side between configuration changes.
  virtual float GetSampleRate() const noexcept = 0;
  virtual ChannelConfig GetChannelConfig() const noexcept = 0;
  virtual unsigned GetNumChannels() const noexcept = 0;
  // The thread named: the processing side's latency is read on the audio
  // thread (allocation- and lock-free there), the UI side's on the UI thread.
  virtual unsigned GetLatency(ElementThreadID thread) = 0;
  // Any: the largest latency, for sizing delays at construction.
  virtual unsigned GetMaxLatency() = 0;
  // The rendering thread (offline rendering hands whole blocks to an element
  // that answers other than 0).
  virtual unsigned GetStatus() = 0;
  // UI.
  virtual void SetStoredValue(unsigned value) = 0;
  virtual unsigned GetStoredValue() const = 0;
  // Any.
  virtual unsigned GetNumBuses() const noexcept = 0;
  virtual unsigned GetNumParams() const = 0;
  // UI: the state version and the upgrade of an older saved state.
  virtual unsigned GetParamVersion() const { return 0; }
  virtual void UpgradeParamData(ElementParamData& /*data*/) {}
  // The thread named. On the audio side a set runs the processing-side
  // callback at once and must not allocate; on the UI side it stores the
  // value and posts it to the processing side.
  virtual ParamValue GetParamValue(ElementThreadID thread, const String& name) const = 0;
  virtual void SetParamValue(ElementThreadID thread, const String& name, const ParamValue& value) = 0;
  // As SetParamValue, for a value that a stored state puts back (a saved
  // state, a preset, a history step): its source says so (kSourceStateBlock),
  // so that an element can tell it from a choice made now.
  virtual void SetStoredParamValue(ElementThreadID thread, const String& name, const ParamValue& value) {
    SetParamValue(thread, name, value);
  }
  // UI: the parameter tables, built at construction.
  virtual const ElementParamMap& GetParamMap() const = 0;
  virtual const ElementParamMap& GetParamMapConst() const = 0;
  virtual ParamAttributes& GetParamInfo(const String& name) = 0;
  virtual Controller::ControllerSet* GetControllerSet() = 0;
  // UI: a nestable bracket around a batch of parameter changes.
  virtual void BeginParamChanges() = 0;
  virtual void EndParamChanges() = 0;
  // UI: the element's extra state bytes (saving, loading, defaults).
  // HasExtraBytes: their size varies with the state (true) or is fixed.
  virtual bool HasExtraBytes() { return false; }
  virtual unsigned PrepareDefaultExtraBytes() { return 0; }
  virtual unsigned GetExtraBytesSize() { return 0; }
  virtual void GetDefaultExtraBytes(uint8_t* /*buffer*/) {}
  virtual unsigned GetDefaultExtraBytesSize() {
    PrepareDefaultExtraBytes();
    return GetExtraBytesSize();
  }
  virtual void GetExtraBytes(uint8_t* /*buffer*/) {}
  virtual void SetExtraBytes(const uint8_t* /*buffer*/, unsigned /*size*/) {}
  // Any: names of the band count and crossover parameters, if the element
  // has them.
  virtual boost::optional<String> GetNumBandsParamName() const { return boost::none; }
  virtual boost::optional<String> GetCrossoverParamName(unsigned /*index*/) const { return boost::none; }
  // Any: takes the processing mutex (the UI side waits for it) and clears
  // the processing state; the state is cleared without allocating.
  virtual void Reset() = 0;
  // Audio: one block in place, at most the host's maximum block size; no
  // allocation, no waiting lock.
  virtual void Process(unsigned frames, float** channels) = 0;
  virtual void ProcessBus(unsigned bus, unsigned frames, float** channels) = 0;
  // A rendering thread, not the audio thread: waits for the processing mutex
  // and renders the host's selection; may allocate.
  virtual bool ProcessOffline(ElementOfflineHost& host) = 0;
  // UI: queues a command for the processing side; the element owns it.
  virtual void PostCommand(DSPCommand* command) = 0;
  // UI.
  virtual void FillInfo(ElementInfo& info) = 0;
  // The thread named; the audio side asks it for every block: reads
  // parameter values only.
  virtual bool IsActive(ElementThreadID /*thread*/) const noexcept { return true; }
  // UI. A copy of the element's published meters; none by default.
  virtual MeterResultDelegateMap GetMeterResultDelegates() const { return MeterResultDelegateMap(); }
  // UI.
  virtual ElementPropertyMap GetProperties() const { return properties_; }
  virtual ElementSharedObjectMap& GetSharedObjects() { return sharedObjects_; }
  // UI: switches the bypass crossfade and reserves its scratch memory.
  virtual void SetBypassCrossfadeEnabled(bool enabled) = 0;
  // Audio, inside Process while the bypass crossfade is on: before the
  // processed and the dry signals are mixed. No allocation, no waiting lock.
  virtual uintptr_t OnBeforeBypassMix(unsigned /*frames*/, float** /*channels*/) { return 0; }
  virtual void OnDryPathReady(unsigned /*frames*/, float** /*dry*/, uintptr_t /*word*/) {}
  // Any, like Reset, even when nothing was processed since the last one.
  virtual void ResetAll() = 0;
  // UI: the scratch bytes a block of this element and its attached elements
  // takes from the host at the most.
  virtual unsigned GetPoolMemorySize() = 0;
  // Any, like Reset: clears the buffers between offline regions.
  virtual void ResetBuffers() = 0;
  // UI.
  virtual void GetHumanReadableParams(HumanReadableFloatMap& floats, HumanReadableBoolMap& bools,
                                      HumanReadableTextMap& texts);

  // UI: parameter walks and look-ups by name.
  void VisitParams(ParamVisitor& visitor) const;
  float GetFloatParamValue(ElementThreadID thread, const String& name) const;
  bool GetBoolParamValue(ElementThreadID thread, const String& name) const;
  unsigned GetEnumParamValue(ElementThreadID thread, const String& name) const;
  // The handle's which() is the kind: 0 float, 1 bool, 2 enum; an unknown
  // name gives an empty float handle.
  ElementParamHandle GetElementParam(const String& name) const;
  ElementParamHandle GetElementParamConst(const String& name) const;
  Controller::FloatParam* GetFloatController(const String& name);
  Controller::BoolParam* GetBoolController(const String& name);
  Controller::EnumParam* GetEnumController(const String& name);

  // UI. Emitted once while the element is destroyed.
  Signal<void>& GetDestroyedSignal() { return destroyed_; }

 protected:
  ElementPropertyMap& Properties() { return properties_; }

 private:
  Signal<void> destroyed_;
  ElementPropertyMap properties_;
  ElementSharedObjectMap sharedObjects_;
};

// Where the per-band parameters of a multiband element lie in its flat
// parameter index space: from firstBandParam on, ordered by template first
// and band second. A template is the index a per-band parameter has when the
// element has one band. Unsigned arithmetic wraps; arguments are not checked.
class MultibandParamMapper {
 public:
  MultibandParamMapper() = default;
  MultibandParamMapper(unsigned numBands, unsigned firstBandParam, unsigned numParamsPerBand)
      : numBands_(numBands), firstBandParam_(firstBandParam), numParamsPerBand_(numParamsPerBand) {}

  unsigned GetNumBands() const { return numBands_; }
  unsigned GetFirstBandParamIndex() const { return firstBandParam_; }
  unsigned GetNumParamsPerBand() const { return numParamsPerBand_; }
  // The index just past the per-band block.
  unsigned GetBandParamEndIndex() const { return numParamsPerBand_ * numBands_ + firstBandParam_; }
  unsigned GetBandParamIndex(unsigned band, unsigned paramTemplate) const {
    return firstBandParam_ + (paramTemplate - firstBandParam_) * numBands_ + band;
  }
  unsigned GetBandParamTemplate(unsigned band, unsigned index) const {
    return firstBandParam_ + (index - band - firstBandParam_) / numBands_;
  }
  unsigned GetBandForParamIndex(unsigned index) const { return (index - firstBandParam_) % numBands_; }

 private:
  unsigned numBands_ = 0;
  unsigned firstBandParam_ = 0;
  unsigned numParamsPerBand_ = 0;
};

}  // namespace DSP
