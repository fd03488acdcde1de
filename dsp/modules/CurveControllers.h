#pragma once

#include <memory>
#include <vector>

#include "controller/KeyValueCoding.h"
#include "controller/ParamAdapters.h"
#include "dsp/modules/EqualizerControllers.h"
#include "dsp/modules/FilterCurveController.h"

namespace DSP {
class Element;
class ElementDispatcher;
class EqualizerCanopy;
}  // namespace DSP

namespace Controller {

// The queries an EQ curve editor adds to a filter curve: shape-dependent Q
// handles and texts, band creation, soloing and musical units.
class EQCurveController : public FilterCurveController {
 public:
  ~EQCurveController() override;

  virtual BoolParam* getMusicalUnitsParam() = 0;
  virtual BoolParam* getBypassParam() = 0;
  virtual String getQTextForShape(unsigned shape, float q) = 0;
  virtual float convertQForShape(unsigned shape, float q) = 0;
  virtual String getShapeAbbreviation(unsigned shape) = 0;
  virtual bool isBandNeutral(unsigned band) = 0;
  virtual unsigned getNewBandShape() = 0;
  virtual float getQStepFactor(unsigned shape) = 0;
  virtual unsigned getFIRDelay() { return 0; }
  virtual bool shapeHasNoQ(unsigned shape) = 0;
  virtual bool shapeHasNoGain(unsigned shape) = 0;
};

// "Q: %1" with two decimals up to 1, one above.
String formatQText(float q);

class DynamicEQFilterCurveBandController : public FilterCurveBandController {
 public:
  // Looks the band's parameters up by name ("Band %1 ..." with index + 1);
  // a missing or mistyped one throws boost::bad_any_cast.
  DynamicEQFilterCurveBandController(DSP::ElementDispatcher* module, unsigned index, KeyValueCoding* parameters);
  ~DynamicEQFilterCurveBandController() override;

  FloatParam* getFrequencyParam() override { return frequency_; }
  FloatParam* getGainParam() override { return gain_; }
  FloatParam* getQParam() override { return q_; }
  BoolParam* getEnableParam() override { return enable_; }
  EnumParam* getShapeParam() override { return shape_; }
  FloatParam* getThresholdParam() override { return threshold_; }
  EnumParam* getDynamicsModeParam() override { return dynamicsMode_.get(); }
  bool hasNode() override { return true; }
  void resetToDefaults() override;
  String getQText(float q) override { return formatQText(q); }
  FilterCurveDescription getFilterDescription() override;

  // The band's response at a gain in dB.
  FilterCurveDescription describeWithGain(double gainDb);

 private:
  DSP::ElementDispatcher* module_;
  FloatParam *frequency_, *gain_, *q_, *staticGain_, *threshold_, *knee_, *attack_, *release_, *attackScale_,
      *releaseScale_;
  BoolParam *enable_, *expansion_, *autoAttackRelease_;
  EnumParam* shape_;
  std::unique_ptr<BoolToEnum> dynamicsMode_;
};

// The dynamic EQ curve: the composite is drawn with the gains the processor
// applies right now (delivered through setBandAppliedGain), a band's own
// curve with its gain setting.
class DynamicEQFilterCurveController : public EQCurveController {
 public:
  // module: the dynamic EQ module element (sample rate, "Bypass");
  // processors: its inner "Dynamic EQ" element (band count); parameters: the
  // band parameters by name.
  DynamicEQFilterCurveController(DSP::ElementDispatcher* module, DSP::Element* processors,
                                 KeyValueCoding* parameters, BoolParam* musicalUnits);
  ~DynamicEQFilterCurveController() override;

  unsigned getBandCount() override { return unsigned(bands_.size()); }
  FilterCurveBandController* getBandController(unsigned index) override { return bands_[index].get(); }
  FilterCurveDescription getCurveDescription() override;

  BoolParam* getMusicalUnitsParam() override { return musicalUnits_; }
  BoolParam* getBypassParam() override;
  String getQTextForShape(unsigned, float q) override { return formatQText(q); }
  float convertQForShape(unsigned, float q) override { return q; }
  String getShapeAbbreviation(unsigned shape) override;
  bool isBandNeutral(unsigned band) override;
  unsigned getNewBandShape() override { return 0; }
  float getQStepFactor(unsigned) override { return 1.0f; }
  bool shapeHasNoQ(unsigned shape) override;
  bool shapeHasNoGain(unsigned) override { return false; }

  // Stores the band's applied gain (linear) in dB and emits curveChanged.
  void setBandAppliedGain(unsigned band, float linearGain);
  float getBandAppliedGainDb(unsigned band) const { return appliedGainsDb_[band]; }

 private:
  DSP::ElementDispatcher* module_;
  BoolParam* musicalUnits_;
  std::vector<std::unique_ptr<DynamicEQFilterCurveBandController>> bands_;
  std::vector<float> appliedGainsDb_;
};

// One band of an equalizer path. Its parameters are the module's linked
// parameters of the band; the description comes from the engine in use.
class EqualizerFilterCurveBandController : public FilterCurveBandController {
 public:
  EqualizerFilterCurveBandController(DSP::EqualizerCanopy* equalizer, unsigned index,
                                     std::shared_ptr<EQCanopy::BandController> band, EQCurveController* curve);
  ~EqualizerFilterCurveBandController() override;

  FloatParam* getFrequencyParam() override { return band_->getFrequency(); }
  FloatParam* getGainParam() override { return band_->getGain(); }
  // The Q in the units of the band's shape and the module's mode.
  FloatParam* getQParam() override { return band_->getQController(); }
  FloatParam* getPhaseParam() override { return band_->getPhase(); }
  BoolParam* getEnableParam() override { return band_->getEnable(); }
  EnumParam* getShapeParam() override { return band_->getShape(); }
  bool hasNode() override { return true; }
  String getQText(float q) override;
  FilterCurveDescription getFilterDescription() override;
  EQCanopy::BandController* getBand() const { return band_.get(); }

 private:
  DSP::EqualizerCanopy* equalizer_;
  unsigned index_;
  std::shared_ptr<EQCanopy::BandController> band_;
  EQCurveController* curve_;
};

// The eight bands of one path (0 main, 1 aux) of the equalizer module,
// following its "EQ Mode" and "Matching".
class EqualizerFilterCurveController : public EQCurveController {
 public:
  static const unsigned kBands = 8;

  // module: the equalizer module element (its attached element 1 holds the
  // paths' equalizers); parameters: the panel's key-value tree.
  EqualizerFilterCurveController(DSP::Element* module, BoolParam* musicalUnits, KeyValueCoding* parameters,
                                 unsigned path);
  ~EqualizerFilterCurveController() override;

  unsigned getBandCount() override { return kBands; }
  FilterCurveBandController* getBandController(unsigned index) override { return bands_[index].get(); }
  FilterCurveDescription getCurveDescription() override;
  // A change bracket on the equalizer: its FIR engine designs once, when
  // the bracket closes.
  void beginBandWrites() override;
  void endBandWrites() override;

  BoolParam* getMusicalUnitsParam() override { return musicalUnits_; }
  BoolParam* getBypassParam() override { return bypass_; }
  String getQTextForShape(unsigned shape, float q) override { return qTextForShape(shape, q); }
  float convertQForShape(unsigned shape, float q) override;
  String getShapeAbbreviation(unsigned shape) override { return shapeAbbreviation(shape); }
  bool isBandNeutral(unsigned band) override;
  unsigned getNewBandShape() override { return 0; }
  float getQStepFactor(unsigned shape) override { return shape == 5 || shape == 6 ? 20.0f : 1.0f; }
  unsigned getFIRDelay() override;
  bool shapeHasNoQ(unsigned shape) override { return shapeWithoutQ(shape); }
  bool shapeHasNoGain(unsigned shape) override { return shapeWithoutGain(shape); }
  // The same tests without a controller: the brickwall and Baxandall shapes
  // have no Q, the pass shapes no gain.
  static bool shapeWithoutQ(unsigned shape) { return shape == 7 || shape == 8 || shape == 11 || shape == 12; }
  static bool shapeWithoutGain(unsigned shape) { return shape >= 3 && shape <= 8; }

  // The equalizer's shape tables (module shape ids 0 .. 16).
  static String qTextForShape(unsigned shape, float q);
  static String shapeAbbreviation(unsigned shape);

 private:
  DSP::EqualizerCanopy* equalizer_ = nullptr;
  BoolParam* musicalUnits_;
  BoolParam* bypass_ = nullptr;
  std::vector<std::unique_ptr<EqualizerFilterCurveBandController>> bands_;
};

// The band count of a multiband element (its own, or that of its first
// attached element); 0 when it has none.
unsigned bandCountOf(DSP::Element* element);

}  // namespace Controller
