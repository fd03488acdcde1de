#pragma once

#include <functional>

#include "TsBase/Util/Trackable.h"
#include "controller/Param.h"

namespace DSP {
namespace Shared {
namespace DynamicEQ {

// Frequency rules of the automatic times, in ms.
float autoAttackTimeMs(float frequency);
float autoReleaseTimeMs(float frequency);

// The band's effective times: the manual values, or the rules times their
// scales while automatic; clamped to 0..100 ms (attack) and 0..1000 ms.
float effectiveAttackMs(bool automatic, float frequency, float scale, float manual);
float effectiveReleaseMs(bool automatic, float frequency, float scale, float manual);

// The effective attack (or release) time of a band as one parameter: the
// manual time while automatic is off, else the rule's time times the scale.
// Setting it while automatic moves the scale. Parameters are borrowed.
class AutoAttackReleaseController : public Controller::FloatParam {
 public:
  typedef std::function<float(float)> Rule;

  AutoAttackReleaseController(Controller::FloatParam* manual, Controller::FloatParam* frequency,
                              Controller::FloatParam* scale, Controller::BoolParam* automatic, Rule rule);
  ~AutoAttackReleaseController() override;

  void set(const float& value) override;
  float get() const override;
  void beginGrab() override;
  void endGrab() override;
  value_range<float> getRange() const override;
  float getDefault() const override;

 private:
  float clampToRange(float v) const;
  Controller::FloatParam* target() const;

  Controller::FloatParam* manual_;
  Controller::FloatParam* frequency_;
  Controller::FloatParam* scale_;
  Controller::BoolParam* automatic_;
  Rule rule_;
  Controller::FloatParam* grabbedTarget_ = nullptr;
};

}  // namespace DynamicEQ
}  // namespace Shared
}  // namespace DSP
