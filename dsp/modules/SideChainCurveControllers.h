/*
 * Adapts three kinds of filter to one curve interface, in which each band offers its parameters,
 * texts and a filter description. The exciter and dynamics bands find their processor once, at
 * construction, and read its coefficients on each getFilterDescription call, so the curve follows
 * the running filter. The compressor bands ask the module for a design from the current parameter
 * values instead. Controllers own their bands, but parameters, modules and processors are held as
 * plain pointers and must outlive them.
 */
#pragma once

// Curve controllers of the small side-chain and post-filter curves. They
// describe what the module runs: the exciter's own post-filter coefficients,
// and the dynamics and vintage compressor side-chain designs. They are
// templates over the processor types, which provide:
//   Exciter:    GetPostFilterCoefficients() -> six doubles (one section)
//   Dynamics:   getSidechainFilterCoefficients() -> 6 x n doubles
//   Compressor: getSidechainFilterDescription(type, rate, f, gain dB, q)
//               -> Controller::FilterCurveDescription

#include <memory>
#include <vector>

#include <boost/any.hpp>

#include "controller/KeyValueCoding.h"
#include "controller/ParamAdapters.h"
#include "dsp/element/Element.h"
#include "dsp/modules/FilterCurveController.h"

namespace Controller {

// "Aux: " for any path but the main one (0).
inline String pathPrefix(unsigned path) { return path ? String("Aux: ") : String(); }

// The processor of a path inside a wrapped module element: its attached
// element 0 holds the main and aux processors.
template <typename P>
P* processorOfPath(DSP::Element* wrapped, unsigned path) {
  if (!wrapped) return nullptr;
  DSP::Element* pair = wrapped->GetAttachedElement(0);
  // Any nonzero path selects element 1, so path 2 reads the same aux processor as path 1. The cast
  // also turns an absent element, or one of another type, into null, which the bands accept.
  return pair ? dynamic_cast<P*>(pair->GetAttachedElement(path ? 1 : 0)) : nullptr;
}

// ---- Exciter post filter ----

template <typename Exciter>
class ExciterFilterCurveBandController : public FilterCurveBandController {
 public:
  // module: the module element whose controller set names the parameters;
  // wrapped: the exciter wrapper's wrapped element.
  ExciterFilterCurveBandController(DSP::Element* module, DSP::Element* wrapped, unsigned path)
      : processor_(processorOfPath<Exciter>(wrapped, path)) {
    // Path 0 looks up "Post-Filter Q", a nonzero path "Aux: Post-Filter Q".
    const String p = pathPrefix(path);
    frequency_ = module->GetFloatController(p + String("Post-Filter Frequency"));
    gain_ = module->GetFloatController(p + String("Post-Filter Gain"));
    q_ = module->GetFloatController(p + String("Post-Filter Q"));
  }
  FloatParam* getFrequencyParam() override { return frequency_; }
  FloatParam* getGainParam() override { return gain_; }
  FloatParam* getQParam() override { return q_; }
  BoolParam* getEnableParam() override { return nullptr; }
  EnumParam* getShapeParam() override { return nullptr; }
  bool hasNode() override { return true; }
  // The Q as a slope from 1 to 24 over the Q range.
  String getQText(float q) override {
    const value_range<float> r = q_->getRange();
    // With a range of 0 to 2, q = 0.5 shows 1 + 23 * 0.25 = 6.75. An empty range would divide by
    // zero and shows 1 instead. q is not clamped, so a value outside the range leaves the 1 to 24
    // scale.
    const float shown = r.max > r.min ? 1.0f + 23.0f * (q - r.min) / (r.max - r.min) : 1.0f;
    return String("Slope: %1").Arg(shown, 2);
  }
  FilterCurveDescription getFilterDescription() override {
    FilterCurveDescription d;
    // Without a processor the description stays as default-constructed, so a path with no such
    // processor still gets an answer.
    if (processor_) d.iir = DSP::IIRCoefficients(processor_->GetPostFilterCoefficients());
    return d;
  }

 private:
  Exciter* processor_;
  FloatParam *frequency_, *gain_, *q_;
};

template <typename Exciter>
class ExciterFilterCurveController : public FilterCurveController {
 public:
  ExciterFilterCurveController(DSP::Element* module, DSP::Element* wrapped, unsigned path)
      : band_(module, wrapped, path) {}
  unsigned getBandCount() override { return 1; }
  // The index is ignored because there is a single band. The pointer refers to a member and is
  // valid as long as the controller.
  FilterCurveBandController* getBandController(unsigned) override { return &band_; }

 private:
  ExciterFilterCurveBandController<Exciter> band_;
};

// ---- Dynamics side chain ----

template <typename Dynamics>
class DynamicsFilterCurveBandController : public FilterCurveBandController {
 public:
  DynamicsFilterCurveBandController(DSP::Element* module, DSP::Element* wrapped, unsigned path)
      : processor_(processorOfPath<Dynamics>(wrapped, path)) {
    const String p = pathPrefix(path);
    frequency_ = module->GetFloatController(p + String("Sidechain HPF"));
    mode_ = module->GetEnumController(p + String("Sidechain Filter Mode"));
    slopeEnum_ = module->GetEnumController(p + String("Sidechain Slope"));
    // getQParam has to return a FloatParam, but the slope is an enum, so this adapter stands
    // between them. It needs slopeEnum_ to be set first.
    slope_.reset(new EnumToFloat(slopeEnum_));
  }
  FloatParam* getFrequencyParam() override { return frequency_; }
  FloatParam* getGainParam() override { return nullptr; }
  FloatParam* getQParam() override { return slope_.get(); }
  BoolParam* getEnableParam() override { return nullptr; }
  EnumParam* getShapeParam() override { return mode_; }
  bool hasNode() override {
    // The test goes by item name, not index: reordering the modes is harmless, but renaming "None"
    // or "Tilt" would give those modes a node.
    const String name = mode_->getItemName(mode_->get());
    return !(name == String("None") || name == String("Tilt"));
  }
  String getQText(float q) override {
    // q carries an enum index as a float. The cast drops the fraction, so 2.9 picks item 2. Zero,
    // negative and NaN values all give 0, since converting a negative float to unsigned would be
    // undefined.
    const unsigned index = q > 0 ? unsigned(q) : 0u;
    return String("Slope: %1").Arg(slopeEnum_->getItemName(index));
  }
  FilterCurveDescription getFilterDescription() override {
    FilterCurveDescription d;
    if (processor_) d.iir = DSP::IIRCoefficients(processor_->getSidechainFilterCoefficients());
    return d;
  }

 private:
  Dynamics* processor_;
  FloatParam* frequency_;
  EnumParam* mode_;
  EnumParam* slopeEnum_;
  // Owned by the band, unlike the pointers above. getQParam hands out a plain pointer to it that
  // must not outlive the band.
  std::unique_ptr<EnumToFloat> slope_;
};

template <typename Dynamics>
class DynamicsFilterCurveController : public FilterCurveController {
 public:
  DynamicsFilterCurveController(DSP::Element* module, DSP::Element* wrapped, unsigned path)
      : band_(module, wrapped, path) {}
  unsigned getBandCount() override { return 1; }
  FilterCurveBandController* getBandController(unsigned) override { return &band_; }

 private:
  DynamicsFilterCurveBandController<Dynamics> band_;
};

// ---- Vintage compressor side chain ----

template <typename Compressor>
class VintageCompressorFilterCurveBandController : public FilterCurveBandController {
 public:
  // Here the module itself is the compressor, with no wrapped element to search. A module of
  // another type leaves compressor_ null, and getFilterDescription then returns an empty
  // description.
  VintageCompressorFilterCurveBandController(DSP::Element* module, FloatParam* frequency, FloatParam* gain)
      : module_(module), compressor_(dynamic_cast<Compressor*>(module)), frequency_(frequency), gain_(gain) {}

  // 0 high pass, 1 bell, 2 high shelf.
  virtual unsigned getBandType() = 0;

  FloatParam* getFrequencyParam() override { return frequency_; }
  FloatParam* getGainParam() override { return gain_; }
  FloatParam* getQParam() override { return nullptr; }
  BoolParam* getEnableParam() override { return nullptr; }
  EnumParam* getShapeParam() override { return nullptr; }
  bool hasNode() override { return true; }
  String getQText(float) override { return String(); }
  String getFrequencyText(float f) override {
    String digits = String("%1").Arg(f, 3);
    // Six characters of a five-digit frequency could end in a bare decimal point, so from 10000 up
    // five are kept: 12345.678 becomes 12345, while 1234.567 becomes 1234.5.
    digits.Truncate(f >= 10000.0f ? 5 : 6);
    String text = String("%1 Hz").Arg(digits);
    // The separator makes room for a gain text after the frequency; the high pass has no gain
    // parameter and goes without it.
    if (gain_) text += String(" | ");
    return text;
  }
  FilterCurveDescription getFilterDescription() override {
    if (!frequency_ || !compressor_) return FilterCurveDescription();
    // Rate, frequency and gain are read anew on each call, so nothing here has to be told of a
    // change. A band without gain is designed at 0 dB, and q is fixed at 1.
    return compressor_->getSidechainFilterDescription(getBandType(), module_->GetSampleRate(), frequency_->get(),
                                                      gain_ ? gain_->get() : 0.0f, 1.0f);
  }

 protected:
  DSP::Element* module_;
  Compressor* compressor_;
  FloatParam* frequency_;
  // Null for the high pass, so test it before use.
  FloatParam* gain_;
};

namespace vintage_detail {

template <typename C>
class BandControllerHighPass : public VintageCompressorFilterCurveBandController<C> {
 public:
  using VintageCompressorFilterCurveBandController<C>::VintageCompressorFilterCurveBandController;
  unsigned getBandType() override { return 0; }
  String getUndoText(float f, float, float) override { return String("HP %1").Arg(f, 0); }
};

template <typename C>
class BandControllerBell : public VintageCompressorFilterCurveBandController<C> {
 public:
  using VintageCompressorFilterCurveBandController<C>::VintageCompressorFilterCurveBandController;
  unsigned getBandType() override { return 1; }
  String getUndoText(float f, float g, float) override { return String("Bell [%1 / %2]").Arg(f, 0).Arg(g, 1); }
};

template <typename C>
class BandControllerHighShelf : public VintageCompressorFilterCurveBandController<C> {
 public:
  using VintageCompressorFilterCurveBandController<C>::VintageCompressorFilterCurveBandController;
  unsigned getBandType() override { return 2; }
  String getUndoText(float f, float g, float) override {
    return String("High Shelf [%1 / %2]").Arg(f, 0).Arg(g, 1);
  }
};

}  // namespace vintage_detail

template <typename Compressor>
class VintageCompressorFilterCurveController : public FilterCurveController {
 public:
  // Parameters are found at "controller.VintageCompressor-Linked.<prefix><name>";
  // a missing or mistyped one throws boost::bad_any_cast.
  VintageCompressorFilterCurveController(DSP::Element* module, unsigned path, KeyValueCoding* kvc) {
    // For an aux path the bell gain key is "controller.VintageCompressor-Linked.Aux: Sidechain
    // Bell Gain". The any_cast needs exactly a FloatParam* inside; a pointer to a derived type
    // would throw as well. If it throws midway, bands_ frees the bands already added.
    auto param = [&](const char* name) {
      return boost::any_cast<FloatParam*>(kvc->getValueForKeyPath(
          String("controller.VintageCompressor-Linked.%1%2").Arg(pathPrefix(path)).Arg(String(name))));
    };
    FloatParam* hp = param("Sidechain Highpass Frequency");
    // Bands are added in the order of their getBandType values, so index 0 is the high pass, 1 the
    // bell and 2 the high shelf.
    bands_.emplace_back(new vintage_detail::BandControllerHighPass<Compressor>(module, hp, nullptr));
    FloatParam* bellF = param("Sidechain Bell Frequency");
    FloatParam* bellG = param("Sidechain Bell Gain");
    bands_.emplace_back(new vintage_detail::BandControllerBell<Compressor>(module, bellF, bellG));
    FloatParam* shelfF = param("Sidechain High Shelf Frequency");
    FloatParam* shelfG = param("Sidechain High Shelf Gain");
    bands_.emplace_back(new vintage_detail::BandControllerHighShelf<Compressor>(module, shelfF, shelfG));
  }
  unsigned getBandCount() override { return 3; }
  // The index is not checked and must be below getBandCount().
  FilterCurveBandController* getBandController(unsigned index) override { return bands_[index].get(); }

 private:
  std::vector<std::unique_ptr<VintageCompressorFilterCurveBandController<Compressor>>> bands_;
};

}  // namespace Controller
