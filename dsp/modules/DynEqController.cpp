/*
 * Publishes a dynamic EQ module to a user interface as a tree of keys. A current-band node offers
 * fixed keys whose proxies are pointed at another band's parameters whenever the index changes, so
 * the views bound to them needn't rebind. The main controller owns that node along with the curve,
 * solo and metering objects, and forwards applied gains to the curve for the processor that the
 * selected mode names. The key maps store raw pointers, so the owners kept in members must outlive
 * their use.
 */
#include "dsp/modules/DynEqController.h"

#include <algorithm>

#include <boost/any.hpp>

#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/DynamicEQ.h"

namespace Controller {

// ---- CheckedUintParamToEnumParam ----

CheckedUintParamToEnumParam::CheckedUintParamToEnumParam(CheckedUintParamMemory* target, unsigned none)
    : target_(target), none_(none) {
  // Passes the change on through get(), so listeners see the substitute number, not an empty
  // value.
  target_->valueChanged.connect(this, [this](const checked_value<unsigned int>&) { valueChanged(get()); });
}

CheckedUintParamToEnumParam::~CheckedUintParamToEnumParam() = default;

unsigned int CheckedUintParamToEnumParam::get() const {
  // An empty selection reads as none_. With 8 bands and none_ = 8, no selection shows as 8, and
  // band indices 0 to 7 pass unchanged.
  const checked_value<unsigned int> v = target_->get();
  return v.valid() ? v.get() : none_;
}

void CheckedUintParamToEnumParam::set(const unsigned int& value) {
  // Mirror of get(): writing none_ clears the selection, so none_ must never be a real index.
  const checked_value<unsigned int> v = value == none_ ? checked_value<unsigned int>() : checked_value<unsigned int>(value);
  target_->setInOneGesture(v);
}

// The handle is kept until endGrab(), where dropping it is all that is done to end the gesture.
void CheckedUintParamToEnumParam::beginGrab() { grab_ = GrabbedParamHandle<checked_value<unsigned int>>::create(target_); }
void CheckedUintParamToEnumParam::endGrab() { grab_.reset(); }

value_range<unsigned int> CheckedUintParamToEnumParam::getRange() const {
  const value_range<checked_value<unsigned int>> r = target_->getRange();
  const unsigned lo = r.min.valid() ? r.min.get() : none_;
  const unsigned hi = r.max.valid() ? r.max.get() : none_;
  // Widens the target's range to take in none_: 0..7 with none_ = 8 becomes 0..8. For zero bands,
  // the reversed range 1..0 with none_ = 0 becomes 0..0.
  return value_range<unsigned int>(std::min(none_, lo), std::max(none_, hi));
}

unsigned int CheckedUintParamToEnumParam::getDefault() const {
  const checked_value<unsigned int> d = target_->getDefault();
  return d.valid() ? d.get() : none_;
}

String CheckedUintParamToEnumParam::getItemName(unsigned int value) const { return String::Number(value); }

// ---- CurrentBandController ----

namespace {
template <typename P>
P* lookUpBand(KeyValueCoding* selection, const String& format, unsigned band) {
  // The cast needs the exact pointer type stored under the key, so a P that is only a base or
  // derived class of it throws boost::bad_any_cast, as does an empty value.
  return boost::any_cast<P*>(selection->getValueForKey(format.Arg(band)));
}
}  // namespace

DynamicEQController::CurrentBandController::CurrentBandController(DSP::Element* processors,
                                                                  KeyValueCoding* selection)
    : selection_(selection) {
  const unsigned n = bandCountOf(processors);
  // Indices count from zero. With no bands the range is reversed, 1..0, so it contains no value.
  // The index must exist before the expose calls below, which read it through bandNumber().
  index_.reset(new CheckedUintParamMemory(checked_value<unsigned int>(0u),
                                          n ? value_range<unsigned int>(0, n - 1) : value_range<unsigned int>(1, 0)));
  (*this)[String("index")] = static_cast<SingleParam<checked_value<unsigned int>>*>(index_.get());
  // The band count, one past the last index, stands for no selection.
  alwaysValidIndex_.reset(new CheckedUintParamToEnumParam(index_.get(), n));
  (*this)[String("always_valid_index")] = static_cast<EnumParam*>(alwaysValidIndex_.get());

  // Keys on the left stay fixed; the names on the right take the band number. These entries must
  // be in place before attack_ and release_ look them up.
  exposeBandFloatParam(String("frequency"), String("Band %1 Frequency"));
  exposeBandFloatParam(String("gain"), String("Band %1 Gain"));
  exposeBandFloatParam(String("static gain"), String("Band %1 Static Gain"));
  exposeBandFloatParam(String("q"), String("Band %1 Q"));
  exposeBandFloatParam(String("threshold"), String("Band %1 Threshold"));
  exposeBandFloatParam(String("knee"), String("Band %1 Soft Knee"));
  exposeBandBoolParam(String("expansion_mode"), String("Band %1 Expansion Mode"));
  exposeBandFloatParam(String("raw_attack"), String("Band %1 Attack"));
  exposeBandFloatParam(String("raw_release"), String("Band %1 Release"));
  exposeBandBoolParam(String("auto_attack_release"), String("Band %1 Auto Attack/Release"));
  exposeBandEnumParam(String("shape"), String("Band %1 Shape"));
  exposeBandFloatParam(String("auto_attack_scale"), String("Band %1 Auto Attack Scale"));
  exposeBandFloatParam(String("auto_release_scale"), String("Band %1 Auto Release Scale"));

  auto floatKey = [this](const char* key) { return boost::any_cast<FloatParam*>(getValueForKey(String(key))); };
  BoolParam* automatic = boost::any_cast<BoolParam*>(getValueForKey(String("auto_attack_release")));
  // Built on the proxies rather than on one band's own parameters, so it follows a change of band
  // without a rebinder of its own.
  attack_.reset(new DSP::Shared::DynamicEQ::AutoAttackReleaseController(
      floatKey("raw_attack"), floatKey("frequency"), floatKey("auto_attack_scale"), automatic,
      DSP::Shared::DynamicEQ::autoAttackTimeMs));
  (*this)[String("attack")] = static_cast<FloatParam*>(attack_.get());
  release_.reset(new DSP::Shared::DynamicEQ::AutoAttackReleaseController(
      floatKey("raw_release"), floatKey("frequency"), floatKey("auto_release_scale"), automatic,
      DSP::Shared::DynamicEQ::autoReleaseTimeMs));
  (*this)[String("release")] = static_cast<FloatParam*>(release_.get());

  // Connected last, when the list of rebinders is complete.
  index_->valueChanged.connect(this, [this](const checked_value<unsigned int>& v) { onIndexChanged(v); });
}

DynamicEQController::CurrentBandController::~CurrentBandController() {
  // The rebinders capture raw pointers to the proxies, so they go before the lists that own them.
  rebinders_.clear();
  enums_.clear();
  bools_.clear();
  floats_.clear();
  release_.reset();
  attack_.reset();
  alwaysValidIndex_.reset();
  index_.reset();
}

unsigned DynamicEQController::CurrentBandController::bandNumber() const {
  const checked_value<unsigned int> v = index_->get();
  // Parameter names count bands from 1: index 3 gives band 4. An empty index falls back to band 1,
  // so that the proxies have a target at construction.
  return v.valid() ? v.get() + 1 : 1;
}

void DynamicEQController::CurrentBandController::exposeBandFloatParam(const String& key, const String& format) {
  floats_.emplace_back(new PersistentFloatParam(lookUpBand<FloatParam>(selection_, format, bandNumber())));
  // Points to the heap object, not to the list's slot, so it stays valid as the list grows.
  PersistentFloatParam* p = floats_.back().get();
  (*this)[key] = static_cast<FloatParam*>(p);
  KeyValueCoding* selection = selection_;
  // Looks the parameter up again for each new band. Format and selection are captured by value, so
  // the rebinder doesn't depend on this call's arguments.
  rebinders_.push_back(
      [p, selection, format](unsigned n) { p->setTarget(lookUpBand<FloatParam>(selection, format, n)); });
}

void DynamicEQController::CurrentBandController::exposeBandBoolParam(const String& key, const String& format) {
  bools_.emplace_back(new PersistentBoolParam(lookUpBand<BoolParam>(selection_, format, bandNumber())));
  PersistentBoolParam* p = bools_.back().get();
  (*this)[key] = static_cast<BoolParam*>(p);
  KeyValueCoding* selection = selection_;
  rebinders_.push_back(
      [p, selection, format](unsigned n) { p->setTarget(lookUpBand<BoolParam>(selection, format, n)); });
}

void DynamicEQController::CurrentBandController::exposeBandEnumParam(const String& key, const String& format) {
  enums_.emplace_back(new PersistentEnumParam(lookUpBand<EnumParam>(selection_, format, bandNumber())));
  PersistentEnumParam* p = enums_.back().get();
  (*this)[key] = static_cast<EnumParam*>(p);
  KeyValueCoding* selection = selection_;
  rebinders_.push_back(
      [p, selection, format](unsigned n) { p->setTarget(lookUpBand<EnumParam>(selection, format, n)); });
}

void DynamicEQController::CurrentBandController::onIndexChanged(const checked_value<unsigned int>& v) {
  // With no band selected the proxies stay on the last one, so the keys still lead to usable
  // parameters.
  if (!v.valid()) return;
  // Index 2 leads to the names of band 3, such as "Band 3 Frequency".
  for (auto& rebind : rebinders_) rebind(v.get() + 1);
}

// ---- DynamicEQController ----

DynamicEQController::DynamicEQController(std::shared_ptr<DSP::ElementDispatcher> module, DSP::Element* processors,
                                         DSP::Element* spectrum, KeyValueCoding* selection)
    : module_(std::move(module)), selection_(selection) {
  keys_[String("Solo")] = module_->GetBoolController(String("Solo"));
  // The spectrum element is optional; without it the curve gets a null parameter for musical
  // units.
  curve_.reset(new DynamicEQFilterCurveController(module_.get(), processors, selection_,
                                                  spectrum ? spectrum->GetBoolController(String("Musical Units"))
                                                           : nullptr));
  keys_[String("filter_curve_controller")] = static_cast<EQCurveController*>(curve_.get());
  altSolo_.reset(new AltSoloElementController(module_.get()));
  keys_[String("alt_solo_controller")] = static_cast<AltSoloController*>(altSolo_.get());
  currentBand_.reset(new CurrentBandController(processors, selection_));
  keys_[String("current_band")] = static_cast<KeyValueCoding*>(currentBand_.get());
  // Must follow the creation of curve_, whose pointer the metering connection captures.
  initMetering(processors);
}

DynamicEQController::~DynamicEQController() {
  // Users go before what they use: the key maps and interface delegates refer to streams of the
  // meter delegates, and the curve and solo objects were given the module's raw pointer, so
  // module_ is released last.
  keyMaps_.clear();
  meterUIDelegates_.clear();
  meterDelegates_.clear();
  currentBand_.reset();
  altSolo_.reset();
  curve_.reset();
  keys_.clear();
  module_.reset();
}

void DynamicEQController::initMetering(DSP::Element* processors) {
  bandCount_ = bandCountOf(processors);
  // Without its processors the module gets the key maps but no meters.
  for (unsigned p = 0; processors && p < 2; ++p) {
    // Attached elements 0 and 1 must both be dynamic EQ processors; otherwise construction stops
    // with an exception.
    auto* processor = dynamic_cast<DSP::Shared::DynamicEQ::DynamicEQ*>(processors->GetAttachedElement(p));
    if (!processor) throw boost::bad_any_cast();
    meterDelegates_.push_back(std::make_shared<DynamicEQMeterDelegate>(processor, String("Dynamic EQ Meter Delegate")));
    for (unsigned b = 0; b < bandCount_; ++b) {
      // One delegate for each band of each processor, stored processor by processor: with 8 bands,
      // band index 2 of processor 1 is entry 10.
      meterUIDelegates_.push_back(std::make_shared<MeterUIDelegate>(meterDelegates_.back()->gainStream(b)));
      meterUIDelegates_.back()->valueChanged.connect(this,
                                                     [this, p, b](float gain) { appliedGainChanged(p, b, gain); });
    }
  }
  EnumParam* mode = boost::any_cast<EnumParam*>(selection_->getValueForKeyPath(String("ui_selected_mode")));
  DynamicEQFilterCurveController* curve = curve_.get();
  // The mode is read at each gain change, not once here, so a switch takes effect with the next
  // value. Gains of the processor not selected are dropped.
  appliedGainChanged.connect(curve, [mode, curve](unsigned int p, unsigned int b, float gain) {
    if (mode->get() == p) curve->setBandAppliedGain(b, gain);
  });

  // The parent map holds only a raw pointer to each node; keyMaps_ is what keeps the nodes alive.
  auto meters = std::make_shared<KeyValueCodingMap>();
  keyMaps_.push_back(meters);
  keys_[String("meters")] = static_cast<KeyValueCoding*>(meters.get());
  const char* const names[2] = {"main", "aux"};
  for (unsigned p = 0; p < 2; ++p) {
    auto node = std::make_shared<KeyValueCodingMap>();
    keyMaps_.push_back(node);
    (*meters)[String(names[p])] = static_cast<KeyValueCoding*>(node.get());
    // Key names count from 1 and streams from 0, so "band1" under "main" shows stream 0 of the
    // first processor.
    for (unsigned b = 1; b <= bandCount_; ++b) {
      auto band = std::make_shared<KeyValueCodingMap>();
      keyMaps_.push_back(band);
      (*node)[String("band%1").Arg(b)] = static_cast<KeyValueCoding*>(band.get());
      (*band)[String("applied_gain")] = meterDelegates_[p]->gainStream(b - 1);
      (*band)[String("applied_gain_peak_hold")] = meterDelegates_[p]->peakHoldStream(b - 1);
      (*band)[String("detected_level")] = meterDelegates_[p]->levelStream(b - 1);
    }
  }
}

boost::any DynamicEQController::getValueForKey(const String& key) {
  auto it = keys_.find(key);
  // An unknown key gives an empty value instead of an exception; a caller that casts it by value
  // then gets boost::bad_any_cast.
  return it == keys_.end() ? boost::any() : it->second;
}

std::set<String> DynamicEQController::getAllKeys() {
  std::set<String> out;
  for (const auto& e : keys_) out.insert(e.first);
  return out;
}

float DynamicEQController::getSampleRate() const { return module_->GetSampleRate(); }

DSP::Shared::DynamicEQ::AppliedGainDelegate* DynamicEQController::getAppliedGainDelegate(unsigned processor) {
  // The index is 0 for main or 1 for aux and isn't checked, so the meters must exist. The
  // controller keeps ownership.
  return meterDelegates_[processor].get();
}

DSP::Shared::DynamicEQ::DetectedLevelDelegate* DynamicEQController::getDetectedLevelDelegate(unsigned processor) {
  // The same object as getAppliedGainDelegate returns, seen through its other interface.
  return meterDelegates_[processor].get();
}

}  // namespace Controller
