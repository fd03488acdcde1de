#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "controller/GrabbedParamHandle.h"
#include "controller/Param.h"
#include "dsp/element/ElementDispatcherControllerSet.h"

namespace DSP {
class ElementDispatcher;
}

namespace Controller {

namespace Equalizer {

// The five values of one band as one record; q in the Q controller's units.
struct BandParams {
  float frequency = 0, gain = 0, q = 0;
  unsigned shape = 0;
  bool enabled = false;
  bool operator==(const BandParams& o) const {
    return frequency == o.frequency && gain == o.gain && q == o.q && shape == o.shape && enabled == o.enabled;
  }
  bool operator!=(const BandParams& o) const { return !(*this == o); }
};

// Change record of a band: shape, frequency, gain and q, each with a flag.
struct BandChange {
  unsigned shape = 0;
  bool shapeChanged = false;
  float frequency = 0;
  bool frequencyChanged = false;
  float gain = 0;
  bool gainChanged = false;
  float q = 0;
  bool qChanged = false;
};

// The three cut slopes "12", "24" and "48" over a band's Q.
class FlatSlopeController : public EnumParam {
 public:
  explicit FlatSlopeController(FloatParam* q);
  void set(const unsigned& index) override;
  unsigned get() const override;
  void beginGrab() override;
  void endGrab() override;
  value_range<unsigned> getRange() const override { return value_range<unsigned>(0, 2); }
  unsigned getDefault() const override;
  String getItemName(unsigned index) const override;

 private:
  static unsigned indexOf(float q);
  FloatParam* q_;
  GrabbedParamHandle<float>::Ptr grab_;
  ScopedConnection connection_;
};

// A band's Q in the units its shape shows; the conversion is chosen by the
// subclass from the current shape (and mode).
class ShapedQController : public FloatParam {
 public:
  ShapedQController(FloatParam* q, EnumParam* shape);
  void set(const float& display) override;
  float get() const override;
  void beginGrab() override;
  void endGrab() override;
  value_range<float> getRange() const override;
  float getDefault() const override;
  FloatParam* getQParam() const { return q_; }

 protected:
  virtual float toDisplay(float q) const = 0;
  virtual float fromDisplay(float d) const = 0;
  FloatParam* q_;
  EnumParam* shape_;

 private:
  GrabbedParamHandle<float>::Ptr grab_;
  ScopedConnection qConnection_, shapeConnection_;
};

// Converts with the IIR engine's rules by engine shape id.
class QController : public ShapedQController {
 public:
  QController(FloatParam* q, EnumParam* shape) : ShapedQController(q, shape) {}

 protected:
  float toDisplay(float q) const override;
  float fromDisplay(float d) const override;
};

// One band as one compound value, written in one step and announced once.
class BandController : public Param<BandParams> {
 public:
  BandController(FloatParam* frequency, FloatParam* gain, FloatParam* q, EnumParam* shape, BoolParam* enable);
  ~BandController() override;
  void set(const BandParams& p) override;
  BandParams get() const override;
  void beginGrab() override;
  void endGrab() override;
  void applyChange(const BandChange& change);

  FloatParam* getFrequency() const { return frequency_; }
  FloatParam* getGain() const { return gain_; }
  ShapedQController* getQController() const { return qController_.get(); }
  FloatParam* getRawQ() const { return qController_->getQParam(); }
  FlatSlopeController* getSlopeController() const { return slope_.get(); }
  EnumParam* getShape() const { return shape_; }
  BoolParam* getEnable() const { return enable_; }
  bool isPassFilter() const;
  bool hasFixedQ() const;
  bool hasSlope() const;

 protected:
  BandController(FloatParam* frequency, FloatParam* gain, std::unique_ptr<ShapedQController> q, EnumParam* shape,
                 BoolParam* enable);
  // Shape queries on the IIR engine's ids.
  virtual unsigned engineShape() const;

 private:
  void connectParts();
  void emitValueChanged() { notifyValueChanged(); }

  FloatParam* frequency_;
  FloatParam* gain_;
  std::unique_ptr<ShapedQController> qController_;
  std::unique_ptr<FlatSlopeController> slope_;
  EnumParam* shape_;
  BoolParam* enable_;
  ScopedConnection connections_[5];
  GrabbedParamHandle<float>::Ptr grabFrequency_, grabGain_, grabQ_;
  GrabbedParamHandle<unsigned>::Ptr grabShape_;
  GrabbedParamHandle<bool>::Ptr grabEnable_;
};

// The IIR engine's controller set: the per-parameter controllers plus one
// band controller per band.
class ControllerSet : public ElementDispatcherControllerSet {
 public:
  ControllerSet(DSP::ElementDispatcher* element, bool aux);
  ControllerSet(DSP::ElementDispatcher* element, unsigned bands, bool aux);
  ~ControllerSet() override;
  BandController* getBandController(unsigned index) const;
  unsigned getBandCount() const { return unsigned(bands_.size()); }

 private:
  std::vector<std::shared_ptr<BandController>> bands_;
};

}  // namespace Equalizer

namespace EQCanopy {

typedef Equalizer::BandParams BandParams;
typedef Equalizer::BandChange BandChange;

// Q in the units of the band's module shape and the module's "EQ Mode".
class QController : public Equalizer::ShapedQController {
 public:
  QController(FloatParam* q, EnumParam* shape, EnumParam* mode);

 protected:
  float toDisplay(float q) const override;
  float fromDisplay(float d) const override;

 private:
  void onModeChanged();
  EnumParam* mode_;
  ScopedConnection modeConnection_;
};

class BandController : public Equalizer::BandController {
 public:
  BandController(FloatParam* frequency, FloatParam* gain, FloatParam* q, EnumParam* shape, BoolParam* enable,
                 EnumParam* mode, FloatParam* phase);
  FloatParam* getPhase() const { return phase_; }
  EnumParam* getMode() const { return mode_; }

 protected:
  unsigned engineShape() const override;

 private:
  EnumParam* mode_;
  FloatParam* phase_;
};

// The equalizer module's controller set.
class ControllerSet : public ElementDispatcherControllerSet {
 public:
  ControllerSet(DSP::ElementDispatcher* element, bool aux);
  ControllerSet(DSP::ElementDispatcher* element, unsigned bands, bool aux);
  ~ControllerSet() override;
  BandController* getBandController(unsigned index) const;
  unsigned getBandCount() const { return unsigned(bands_.size()); }

 private:
  std::vector<std::shared_ptr<BandController>> bands_;
};

}  // namespace EQCanopy
}  // namespace Controller
