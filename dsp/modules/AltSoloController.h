#pragma once

#include <array>

#include "controller/Param.h"

namespace DSP {
class ElementDispatcher;
}

namespace Controller {

// What a curve editor needs to show and edit an alternate-solo region.
class AltSoloController {
 public:
  virtual ~AltSoloController();
  virtual BoolParam* getActiveParam() = 0;
  virtual FloatParam* getFreqParam() = 0;
  virtual FloatParam* getGainParam() = 0;
  virtual FloatParam* getQParam() = 0;
  // b0, b1, b2, a0, a1, a2 of the region's band-pass scaled by its gain.
  virtual std::array<double, 6> getFilterSection() = 0;
};

// The alternate-solo parameters of a module element (borrowed; it must
// outlive the controller).
class AltSoloElementController : public AltSoloController {
 public:
  explicit AltSoloElementController(DSP::ElementDispatcher* module) : module_(module) {}
  ~AltSoloElementController() override;

  BoolParam* getActiveParam() override;
  FloatParam* getFreqParam() override;
  FloatParam* getGainParam() override;
  FloatParam* getQParam() override;
  std::array<double, 6> getFilterSection() override;

 private:
  DSP::ElementDispatcher* module_;
};

}  // namespace Controller
