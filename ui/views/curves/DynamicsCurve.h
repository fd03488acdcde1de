#pragma once

#include <memory>

#include "TsBase/Util/Signal.h"
#include "ui/views/curves/TavroDynamicsCurveBase.h"

namespace Controller {
class EnumParam;
class FloatParam;
class OrderingConstraint;
}  // namespace Controller

namespace DSP {
namespace Dynamics {
class Dynamics;
}
}  // namespace DSP

namespace UI {

// The transfer-curve editor of one band of the dynamics module: a
// compressor followed by a limiter and a makeup gain. Joint 0 is the low
// end, joint 1 the compressor node, joint 2 the limiter node, joint 3 the
// high end; joints 1 and 2 have knees. The parameters are bound by key-path
// properties; the curve never owns them. A step whose parameter is unbound
// is left out, and no non-finite value is ever written.
class DynamicsCurve : public TavroDynamicsCurveBase {
 public:
  DynamicsCurve(Frame* frame, Window* parent, const String& name);
  ~DynamicsCurve() override;

  // Binds the element's "Mode" parameter and clears the level marker.
  void setDynamicsElement(DSP::Dynamics::Dynamics* element);
  // Keeps the two thresholds from crossing; built over the parameters that
  // the key paths bound, also when called again.
  void constrainThresholds();

  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  unsigned getJointCount() override { return 4; }
  void finishInit() override { createChildren(); }
  bool isJointActive(unsigned joint) override;
  float getBandValue(unsigned band) override;
  void getJointLevels(std::vector<float>& inputDb, std::vector<float>& outputDb) override;
  void computeCurve(const std::vector<float>& inputDb, std::vector<float>& outputDb) override;
  bool computeSecondaryCurve(const std::vector<float>&, std::vector<float>&) override { return false; }
  void dragJoint(unsigned joint, const Point& pointer) override;
  void dragCurve(const Point& pointer) override;
  unsigned getJointCursor(unsigned joint) override;
  float beginCurveDrag() override;
  void endDrag() override;
  Controller::FloatParam* getKneeParam(unsigned joint) override;
  String getKneeParamName(unsigned joint) override;
  Window* getJointWindow(unsigned joint) override;
  bool hasKnee(unsigned joint) override { return joint == 1 || joint == 2; }
  String getSelectedJointImage(unsigned joint) override;
  String getAvailableJointImage(unsigned joint) override;
  bool resetJoint(unsigned joint) override;
  bool resetCurve() override;
  String getResetUndoText(std::optional<unsigned> joint) override;

  DSP::Dynamics::Dynamics* dynamicsElement = nullptr;
  Controller::EnumParam* modeParam = nullptr;
  Controller::FloatParam* gainParam = nullptr;
  Controller::FloatParam* compRatioParam = nullptr;
  Controller::FloatParam* compThresholdParam = nullptr;
  Controller::FloatParam* compKneeParam = nullptr;
  Controller::FloatParam* limRatioParam = nullptr;
  Controller::FloatParam* limThresholdParam = nullptr;
  Controller::FloatParam* limKneeParam = nullptr;
  unsigned int numberOfJoints = 1;
  String limiterNodeAvailableImage, limiterNodeSelectedImage, compressorNodeAvailableImage,
      compressorNodeSelectedImage;
  std::unique_ptr<Controller::OrderingConstraint> thresholdConstraint;

 private:
  enum Binding { kMode, kGain, kCompRatio, kCompThreshold, kCompKnee, kLimRatio, kLimThreshold, kLimKnee, kBindings };
  void bind(Binding which, const String& property);
  Controller::FloatParam** floatSlot(Binding which);
  bool curveControllersBound() const;

  // The thresholds as the key paths bound them, under any constraint.
  Controller::FloatParam* boundCompThreshold_ = nullptr;
  Controller::FloatParam* boundLimThreshold_ = nullptr;
  ScopedConnection connections_[kBindings];
  ScopedConnection modeConnection_;
};

}  // namespace UI
