#include "dsp/modules/CurveControllers.h"

#include <cmath>

#include <boost/any.hpp>

#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/DynEqBandFilters.h"
#include "dsp/modules/DynEqFIRMode.h"
#include "dsp/modules/EqualizerElement.h"

namespace Controller {

namespace {
template <typename P>
P* lookUp(KeyValueCoding* kvc, const char* format, unsigned band) {
  return boost::any_cast<P*>(kvc->getValueForKey(String(format).Arg(band + 1)));
}
}  // namespace

EQCurveController::~EQCurveController() = default;

String formatQText(float q) { return String("Q: %1").Arg(q, q <= 1.0f ? 2 : 1); }

unsigned bandCountOf(DSP::Element* element) {
  if (!element) return 0;
  if (auto* m = dynamic_cast<DSP::MultibandParamMapper*>(element)) return m->GetNumBands();
  if (element->GetNumAttachedElements() > 0)
    if (auto* m = dynamic_cast<DSP::MultibandParamMapper*>(element->GetAttachedElement(0))) return m->GetNumBands();
  return 0;
}

// ---- Band ----

DynamicEQFilterCurveBandController::DynamicEQFilterCurveBandController(DSP::ElementDispatcher* module,
                                                                       unsigned index, KeyValueCoding* kvc)
    : module_(module) {
  frequency_ = lookUp<FloatParam>(kvc, "Band %1 Frequency", index);
  gain_ = lookUp<FloatParam>(kvc, "Band %1 Gain", index);
  q_ = lookUp<FloatParam>(kvc, "Band %1 Q", index);
  staticGain_ = lookUp<FloatParam>(kvc, "Band %1 Static Gain", index);
  threshold_ = lookUp<FloatParam>(kvc, "Band %1 Threshold", index);
  knee_ = lookUp<FloatParam>(kvc, "Band %1 Soft Knee", index);
  attack_ = lookUp<FloatParam>(kvc, "Band %1 Attack", index);
  release_ = lookUp<FloatParam>(kvc, "Band %1 Release", index);
  attackScale_ = lookUp<FloatParam>(kvc, "Band %1 Auto Attack Scale", index);
  releaseScale_ = lookUp<FloatParam>(kvc, "Band %1 Auto Release Scale", index);
  enable_ = lookUp<BoolParam>(kvc, "Band %1 Enable", index);
  expansion_ = lookUp<BoolParam>(kvc, "Band %1 Expansion Mode", index);
  autoAttackRelease_ = lookUp<BoolParam>(kvc, "Band %1 Auto Attack/Release", index);
  shape_ = lookUp<EnumParam>(kvc, "Band %1 Shape", index);
  dynamicsMode_.reset(new BoolToEnum(expansion_, 1, 0));
}

DynamicEQFilterCurveBandController::~DynamicEQFilterCurveBandController() = default;

void DynamicEQFilterCurveBandController::resetToDefaults() {
  for (FloatParam* p : {frequency_, gain_, q_, staticGain_, threshold_, knee_, attack_, release_, attackScale_,
                        releaseScale_})
    resetParamToDefault(p);
  resetParamToDefault(expansion_);
  resetParamToDefault(autoAttackRelease_);
}

FilterCurveDescription DynamicEQFilterCurveBandController::describeWithGain(double gainDb) {
  FilterCurveDescription d;
  d.iir = DSP::Shared::DynamicEQ::designBandFilter(shape_->get(), module_->GetSampleRate(), frequency_->get(), gainDb,
                                                   q_->get());
  d.mode = FilterCurveDescription::IIR;
  return d;
}

FilterCurveDescription DynamicEQFilterCurveBandController::getFilterDescription() {
  return describeWithGain(gain_->get());
}

// ---- Curve ----

DynamicEQFilterCurveController::DynamicEQFilterCurveController(DSP::ElementDispatcher* module,
                                                               DSP::Element* processors, KeyValueCoding* kvc,
                                                               BoolParam* musicalUnits)
    : module_(module), musicalUnits_(musicalUnits) {
  const unsigned n = bandCountOf(processors);
  appliedGainsDb_.assign(n, 0.0f);
  for (unsigned i = 0; i < n; ++i) bands_.emplace_back(new DynamicEQFilterCurveBandController(module, i, kvc));
}

DynamicEQFilterCurveController::~DynamicEQFilterCurveController() = default;

BoolParam* DynamicEQFilterCurveController::getBypassParam() { return module_->GetBoolController(String("Bypass")); }

FilterCurveDescription DynamicEQFilterCurveController::getCurveDescription() {
  std::vector<DSP::IIRCoefficients> parts;
  for (unsigned i = 0; i < bands_.size(); ++i) {
    DynamicEQFilterCurveBandController& band = *bands_[i];
    if (!band.getEnableParam()->get()) continue;
    parts.push_back(band.describeWithGain(appliedGainsDb_[i]).iir);
  }
  FilterCurveDescription out;
  out.iir = DSP::IIRCoefficients::join(parts);
  out.mode = FilterCurveDescription::IIR;
  return out;
}

String DynamicEQFilterCurveController::getShapeAbbreviation(unsigned shape) {
  static const char* const kNames[] = {"B", "PQ", "BS", "BB", "BT"};
  return shape < 5 ? String(kNames[shape]) : String();
}

bool DynamicEQFilterCurveController::isBandNeutral(unsigned band) { return bands_[band]->getGainParam()->get() == 0; }

bool DynamicEQFilterCurveController::shapeHasNoQ(unsigned shape) {
  return DSP::Shared::DynamicEQ::shapeIgnoresQ(shape);
}

void DynamicEQFilterCurveController::setBandAppliedGain(unsigned band, float g) {
  appliedGainsDb_[band] = g < 1e-20f ? -400.0f : float(8.685889638065035 * std::log(double(g)));
  curveChanged();
}

// ---- Equalizer ----

EqualizerFilterCurveBandController::EqualizerFilterCurveBandController(
    DSP::EqualizerCanopy* equalizer, unsigned index, std::shared_ptr<EQCanopy::BandController> band,
    EQCurveController* curve)
    : equalizer_(equalizer), index_(index), band_(std::move(band)), curve_(curve) {}

EqualizerFilterCurveBandController::~EqualizerFilterCurveBandController() = default;

String EqualizerFilterCurveBandController::getQText(float q) {
  return curve_->getQTextForShape(band_->getShape()->get(), q);
}

FilterCurveDescription EqualizerFilterCurveBandController::getFilterDescription() {
  FilterCurveDescription d;
  if (!equalizer_) return d;
  if (equalizer_->getEQMode(DSP::kUIThread) == 1) {
    d.firTaps = equalizer_->fir().getBandDisplayTaps(index_);
    d.mode = FilterCurveDescription::FIR;
  } else {
    d.iir = DSP::IIRCoefficients(equalizer_->iir().getBandDisplayCoefficients(index_));
    d.mode = FilterCurveDescription::IIR;
  }
  return d;
}

EqualizerFilterCurveController::EqualizerFilterCurveController(DSP::Element* module, BoolParam* musicalUnits,
                                                               KeyValueCoding* kvc, unsigned path)
    : musicalUnits_(musicalUnits) {
  bypass_ = module->GetBoolController(String(path == 1 ? "Bypass Aux" : "Bypass Main"));
  if (DSP::Element* paths = module->GetAttachedElement(1))
    equalizer_ = dynamic_cast<DSP::EqualizerCanopy*>(paths->GetAttachedElement(path));
  const String name = module->GetName();
  const String aux = path == 1 ? String("Aux: ") : String();
  for (unsigned i = 0; i < kBands; ++i) {
    auto linked = [&](const char* what) {
      return kvc->getValueForKeyPath(
          String("controller.%1-Linked.%2Band %3 %4").Arg(name).Arg(aux).Arg(i + 1).Arg(String(what)));
    };
    FloatParam* frequency = boost::any_cast<FloatParam*>(linked("Frequency"));
    FloatParam* gain = boost::any_cast<FloatParam*>(linked("Gain"));
    FloatParam* q = boost::any_cast<FloatParam*>(linked("Q"));
    EnumParam* shape = boost::any_cast<EnumParam*>(linked("Shape"));
    BoolParam* enable = boost::any_cast<BoolParam*>(linked("Enable"));
    EnumParam* mode = boost::any_cast<EnumParam*>(kvc->getValueForKeyPath(String("dsp.%1.EQ Mode").Arg(name)));
    FloatParam* phase = boost::any_cast<FloatParam*>(linked("Phase"));
    auto band = std::make_shared<EQCanopy::BandController>(frequency, gain, q, shape, enable, mode, phase);
    bands_.emplace_back(new EqualizerFilterCurveBandController(equalizer_, i, band, this));
  }
}

EqualizerFilterCurveController::~EqualizerFilterCurveController() = default;

FilterCurveDescription EqualizerFilterCurveController::getCurveDescription() {
  if (!equalizer_) return FilterCurveController::getCurveDescription();
  const bool digital = equalizer_->getEQMode(DSP::kUIThread) == 1;
  const bool matching = equalizer_->GetBoolParam(DSP::kUIThread, DSP::EqualizerCanopy::kMatching);
  if (digital) {
    FilterCurveDescription d;
    d.firTaps = equalizer_->fir().getDisplayFilter();
    d.mode = FilterCurveDescription::FIR;
    return d;
  }
  FilterCurveDescription d = FilterCurveController::getCurveDescription();
  if (matching) {
    d.firTaps = equalizer_->fir().getDisplayFilter();
    d.mode = FilterCurveDescription::Both;
  }
  return d;
}

void EqualizerFilterCurveController::beginBandWrites() {
  if (equalizer_) equalizer_->BeginParamChanges();
}

void EqualizerFilterCurveController::endBandWrites() {
  if (equalizer_) equalizer_->EndParamChanges();
}

float EqualizerFilterCurveController::convertQForShape(unsigned shape, float q) {
  return DSP::EqualizerCanopy::qToDisplay(shape, q);
}

bool EqualizerFilterCurveController::isBandNeutral(unsigned band) {
  return equalizer_ ? equalizer_->isBandNeutral(DSP::kUIThread, band) : true;
}

unsigned EqualizerFilterCurveController::getFIRDelay() {
  return equalizer_ ? equalizer_->fir().getFilterDelay(DSP::kUIThread) : 0;
}

String EqualizerFilterCurveController::qTextForShape(unsigned shape, float q) {
  switch (shape) {
    case 1:
    case 2:
      return String("Slope: %1").Arg(q, 2);
    case 5:
    case 6:
      return String("Slope: %1").Arg(q, 0);
    case 9:
    case 10:
      return String("Cut: %1").Arg(q, 2);
    default:
      return formatQText(q);
  }
}

String EqualizerFilterCurveController::shapeAbbreviation(unsigned shape) {
  static const char* const kNames[] = {"B",   "LSA", "HSA", "LPR", "HPR", "LPF", "HPF", "LPB", "HPB",
                                       "LSV", "HSV", "BXB", "BXT", "LSR", "HSR", "PQ",  "BS"};
  return shape < 17 ? String(kNames[shape]) : String();
}

}  // namespace Controller
