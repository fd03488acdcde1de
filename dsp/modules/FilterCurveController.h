#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "controller/Param.h"
#include "dsp/modules/IIRCoefficients.h"

namespace Controller {

// A filter response handed to a curve editor: IIR sections, FIR taps or both.
struct FilterCurveDescription {
  enum Mode : int32_t { IIR = 0, FIR = 1, Both = 2 };
  DSP::IIRCoefficients iir;
  std::vector<float> firTaps;
  Mode mode = IIR;
};

// One node of a curve: the parameters it edits, its Q handle mapping, its
// texts and its own response. Parameters are borrowed from the module.
class FilterCurveBandController {
 public:
  // (near, far): handle distance in pixels at the largest and smallest Q.
  typedef std::pair<int, int> HandleRange;

  virtual ~FilterCurveBandController();

  virtual FloatParam* getFrequencyParam() = 0;
  virtual FloatParam* getGainParam() = 0;
  virtual FloatParam* getQParam() = 0;
  virtual FloatParam* getPhaseParam() { return nullptr; }
  virtual BoolParam* getEnableParam() = 0;
  virtual EnumParam* getShapeParam() = 0;
  virtual FloatParam* getThresholdParam() { return nullptr; }
  virtual int qToHandleDistance(HandleRange handleRange, value_range<float> qRange, float q);
  virtual float handleDistanceToQ(int distance, HandleRange handleRange, value_range<float> qRange);
  virtual BoolParam* getStaticModeParam() { return nullptr; }
  virtual EnumParam* getDynamicsModeParam() { return nullptr; }
  virtual bool hasNode() = 0;
  // Frequency, gain, Q and phase back to their defaults, each in a gesture of
  // its own unless one is already open on it.
  virtual void resetToDefaults();
  virtual String getQText(float q) = 0;
  virtual String getFrequencyText(float /*frequency*/) { return String(); }
  virtual String getUndoText(float /*frequency*/, float /*gain*/, float /*qPosition*/) { return String(); }
  virtual FilterCurveDescription getFilterDescription() = 0;
};

// The model of a curve editor: its bands and the composite response.
class FilterCurveController : public Trackable {
 public:
  // The editor rebuilds its nodes on every emission.
  Signal<> curveChanged;

  virtual ~FilterCurveController();

  virtual unsigned getBandCount() = 0;
  // index must be below getBandCount.
  virtual FilterCurveBandController* getBandController(unsigned index) = 0;
  // The enabled bands' IIR parts joined in band order.
  virtual FilterCurveDescription getCurveDescription();
  // Bracket the writes of one edit step (a node moved writes its frequency
  // and gain), so that a module that designs on every write designs once.
  virtual void beginBandWrites() {}
  virtual void endBandWrites() {}
};

// Sets a parameter to its default as one gesture (or directly inside an open one).
template <typename T>
void resetParamToDefault(SingleParam<T>* p) {
  if (p) p->setInOneGesture(p->getDefault());
}

}  // namespace Controller
