#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/Trackable.h"
#include "controller/GrabbedParamHandle.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "controller/PersistentParam.h"
#include "dsp/modules/AltSoloController.h"
#include "dsp/modules/CurveControllers.h"
#include "dsp/modules/DynEqAutoAttackRelease.h"
#include "dsp/modules/DynEqMeterDelegates.h"

namespace DSP {
class Element;
class ElementDispatcher;
}  // namespace DSP

namespace Controller {

// An index-or-none parameter seen as an enumeration whose extra item N
// stands for none.
class CheckedUintParamToEnumParam : public EnumParam {
 public:
  CheckedUintParamToEnumParam(CheckedUintParamMemory* target, unsigned none);
  ~CheckedUintParamToEnumParam() override;

  void set(const unsigned int& value) override;
  unsigned int get() const override;
  void beginGrab() override;
  void endGrab() override;
  value_range<unsigned int> getRange() const override;
  unsigned int getDefault() const override;
  String getItemName(unsigned int value) const override;

 private:
  CheckedUintParamMemory* target_;
  unsigned none_;
  std::shared_ptr<GrabbedParamHandle<checked_value<unsigned int>>> grab_;
};

// The UI-side object behind the dynamic EQ panel, reached by key path.
class DynamicEQController final : public KeyValueCoding, public Trackable {
 public:
  // The parameters of the selected band under fixed keys that follow the
  // selection ("frequency", "gain", ..., "attack", "release").
  class CurrentBandController final : public KeyValueCodingMap, public Trackable {
   public:
    CurrentBandController(DSP::Element* processors, KeyValueCoding* selection);
    ~CurrentBandController();

    void exposeBandFloatParam(const String& key, const String& nameFormat);
    void exposeBandBoolParam(const String& key, const String& nameFormat);
    void exposeBandEnumParam(const String& key, const String& nameFormat);

    CheckedUintParamMemory& index() { return *index_; }

   private:
    unsigned bandNumber() const;
    void onIndexChanged(const checked_value<unsigned int>& value);

    KeyValueCoding* selection_;
    std::unique_ptr<CheckedUintParamMemory> index_;
    std::unique_ptr<CheckedUintParamToEnumParam> alwaysValidIndex_;
    std::unique_ptr<DSP::Shared::DynamicEQ::AutoAttackReleaseController> attack_;
    std::unique_ptr<DSP::Shared::DynamicEQ::AutoAttackReleaseController> release_;
    std::vector<std::unique_ptr<PersistentFloatParam>> floats_;
    std::vector<std::unique_ptr<PersistentBoolParam>> bools_;
    std::vector<std::unique_ptr<PersistentEnumParam>> enums_;
    std::vector<std::function<void(unsigned)>> rebinders_;
  };

  // (processor index, band index, linear gain)
  Signal<unsigned int, unsigned int, float> appliedGainChanged;

  // module: the dynamic EQ module element; processors: its inner "Dynamic
  // EQ" element, whose attached elements 0 and 1 are the main and aux
  // processors; spectrum: the element holding "Musical Units"; selection:
  // the DSP set's aux-selection map ("ui_selected_mode" and the band
  // parameters by name).
  DynamicEQController(std::shared_ptr<DSP::ElementDispatcher> module, DSP::Element* processors,
                      DSP::Element* spectrum, KeyValueCoding* selection);
  ~DynamicEQController();

  boost::any getValueForKey(const String& key) override;
  std::set<String> getAllKeys() override;

  float getSampleRate() const;
  DSP::Shared::DynamicEQ::AppliedGainDelegate* getAppliedGainDelegate(unsigned processor);
  DSP::Shared::DynamicEQ::DetectedLevelDelegate* getDetectedLevelDelegate(unsigned processor);
  DynamicEQFilterCurveController* getFilterCurveController() { return curve_.get(); }
  CurrentBandController* getCurrentBand() { return currentBand_.get(); }
  MeterUIDelegate* getMeterUIDelegate(unsigned processor, unsigned band) {
    return meterUIDelegates_[processor * bandCount_ + band].get();
  }

 private:
  void initMetering(DSP::Element* processors);

  std::shared_ptr<DSP::ElementDispatcher> module_;
  KeyValueCoding* selection_;
  std::map<String, boost::any> keys_;
  std::unique_ptr<DynamicEQFilterCurveController> curve_;
  std::unique_ptr<AltSoloElementController> altSolo_;
  std::unique_ptr<CurrentBandController> currentBand_;
  std::vector<std::shared_ptr<DynamicEQMeterDelegate>> meterDelegates_;
  std::vector<std::shared_ptr<MeterUIDelegate>> meterUIDelegates_;
  std::vector<std::shared_ptr<KeyValueCodingMap>> keyMaps_;
  unsigned bandCount_ = 0;
};

}  // namespace Controller
