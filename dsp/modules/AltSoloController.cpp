/*
 * Looks up the alternate-solo parameters by name on the borrowed module and turns their current
 * values into a filter section for a curve display. Nothing is cached, so each call reflects the
 * present settings.
 */
#include "dsp/modules/AltSoloController.h"

#include <cmath>

#include "dsp/kernels/BiquadCoeffs.h"
#include "dsp/element/ElementDispatcher.h"

namespace Controller {

AltSoloController::~AltSoloController() = default;
AltSoloElementController::~AltSoloElementController() = default;

BoolParam* AltSoloElementController::getActiveParam() { return module_->GetBoolController(String("Alt Solo Active")); }
FloatParam* AltSoloElementController::getFreqParam() { return module_->GetFloatController(String("Alt Solo Freq")); }
FloatParam* AltSoloElementController::getGainParam() { return module_->GetFloatController(String("Alt Solo Gain")); }
FloatParam* AltSoloElementController::getQParam() { return module_->GetFloatController(String("Alt Solo Q")); }

std::array<double, 6> AltSoloElementController::getFilterSection() {
  const double fs = module_->GetSampleRate();
  const double f = getFreqParam()->get();
  const double q = getQParam()->get();
  const float g = getGainParam()->get();
  DSP::BiquadCoeffs band;
  DSP::ComputeBandPassBiquad(band, fs, f, q);
  // Decibels to a linear factor: -20 gives 0.1. Below -400 the factor is exactly 0.
  const double k = g < -400.0f ? 0.0 : double(std::pow(10.0f, g / 20.0f));
  // Scaling only the b terms scales the whole response; a0 is passed on undivided.
  return {band.b0 * k, band.b1 * k, band.b2 * k, band.a0, band.a1, band.a2};
}

}  // namespace Controller
