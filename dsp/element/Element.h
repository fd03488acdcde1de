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
class Element : private noncopyable {
 public:
  class ParamVisitor {
   public:
    virtual ~ParamVisitor() = default;
    virtual void VisitFloat(const String& /*name*/, const ElementParam<float>& /*param*/) {}
    virtual void VisitBool(const String& /*name*/, const ElementParam<bool>& /*param*/) {}
    virtual void VisitEnum(const String& /*name*/, const ElementParamEnum& /*param*/) {}
  };

  Element() = default;
  virtual ~Element();

  virtual String GetName() const = 0;
  // False for elements that cannot run in a live chain (the rate converter).
  virtual bool IsRealtimeCapable() const { return true; }
  // False for elements whose output is not meant to be rendered (analysis).
  virtual bool IsRenderCapable() const { return true; }
  virtual void UpdateUI() = 0;
  virtual void PollParamChanges() = 0;
  virtual unsigned GetNumAttachedElements() const = 0;
  virtual Element* GetAttachedElement(unsigned index) const = 0;
  virtual Element* GetAttachedElementAt(unsigned index) const = 0;
  virtual bool SupportsAudioConfigurationChange() const = 0;
  virtual void SetAudioConfiguration(ChannelConfig config, float rate) = 0;
  virtual float GetSampleRate() const = 0;
  virtual ChannelConfig GetChannelConfig() const = 0;
  virtual unsigned GetNumChannels() const = 0;
  virtual unsigned GetLatency(ElementThreadID thread) = 0;
  virtual unsigned GetMaxLatency() = 0;
  virtual unsigned GetStatus() = 0;
  virtual void SetStoredValue(unsigned value) = 0;
  virtual unsigned GetStoredValue() const = 0;
  virtual unsigned GetNumBuses() const = 0;
  virtual unsigned GetNumParams() const = 0;
  virtual unsigned GetParamVersion() const { return 0; }
  virtual void UpgradeParamData(ElementParamData& /*data*/) {}
  virtual ParamValue GetParamValue(ElementThreadID thread, const String& name) const = 0;
  virtual void SetParamValue(ElementThreadID thread, const String& name, const ParamValue& value) = 0;
  virtual const ElementParamMap& GetParamMap() const = 0;
  virtual const ElementParamMap& GetParamMapConst() const = 0;
  virtual ParamAttributes& GetParamInfo(const String& name) = 0;
  virtual Controller::ControllerSet* GetControllerSet() = 0;
  virtual void BeginParamChanges() = 0;
  virtual void EndParamChanges() = 0;
  virtual unsigned PrepareDefaultExtraBytes() { return 0; }
  virtual unsigned GetExtraBytesSize() { return 0; }
  virtual void GetDefaultExtraBytes(uint8_t* /*buffer*/) {}
  virtual unsigned GetDefaultExtraBytesSize() {
    PrepareDefaultExtraBytes();
    return GetExtraBytesSize();
  }
  virtual void GetExtraBytes(uint8_t* /*buffer*/) {}
  virtual void SetExtraBytes(const uint8_t* /*buffer*/, unsigned /*size*/) {}
  virtual boost::optional<String> GetNumBandsParamName() const { return boost::none; }
  virtual boost::optional<String> GetCrossoverParamName(unsigned /*index*/) const { return boost::none; }
  virtual void Reset() = 0;
  virtual void Process(unsigned frames, float** channels) = 0;
  virtual void ProcessBus(unsigned bus, unsigned frames, float** channels) = 0;
  virtual bool ProcessOffline(ElementOfflineHost& host) = 0;
  virtual void PostCommand(DSPCommand* command) = 0;
  virtual void FillInfo(ElementInfo& info) = 0;
  virtual bool IsActive(ElementThreadID /*thread*/) const { return true; }
  // UI thread. A copy of the element's published meters; none by default.
  virtual MeterResultDelegateMap GetMeterResultDelegates() const { return MeterResultDelegateMap(); }
  virtual ElementPropertyMap GetProperties() const { return properties_; }
  virtual ElementSharedObjectMap& GetSharedObjects() { return sharedObjects_; }
  virtual void SetBypassCrossfadeEnabled(bool enabled) = 0;
  virtual uintptr_t OnBeforeBypassMix(unsigned /*frames*/, float** /*channels*/) { return 0; }
  virtual void OnDryPathReady(unsigned /*frames*/, float** /*dry*/, uintptr_t /*word*/) {}
  virtual void ResetAll() = 0;
  virtual unsigned GetPoolMemorySize() = 0;
  virtual void ResetBuffers() = 0;
  virtual void GetHumanReadableParams(HumanReadableFloatMap& floats, HumanReadableBoolMap& bools,
                                      HumanReadableTextMap& texts);

  // Parameter walks and look-ups by name.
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

  // Emitted once while the element is destroyed.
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
