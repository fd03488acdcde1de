/*
 * Maps a band's Q to the pixel distance of its handle and back, resets bands, and joins the
 * responses of enabled bands into one IIR description.
 */
#include "dsp/modules/FilterCurveController.h"

#include <algorithm>
#include <cmath>

namespace Controller {

FilterCurveBandController::~FilterCurveBandController() = default;

int FilterCurveBandController::qToHandleDistance(HandleRange range, value_range<float> q, float value) {
  // The square root makes handle travel finer at low Q. With handles (20, 100) and Q from 0 to 10,
  // a Q of 2.5 gives 100 - 0.5 * 80 = 60; handleDistanceToQ squares that 0.5 to recover 2.5.
  // Casting to int drops fractions, so other values return only approximately.
  const float span = q.max - q.min;
  float t = span > 0 ? (value - q.min) / span : 0.0f;
  t = std::min(std::max(t, 0.0f), 1.0f);
  return int(float(range.second) + std::sqrt(t) * float(range.first - range.second));
}

float FilterCurveBandController::handleDistanceToQ(int distance, HandleRange range, value_range<float> q) {
  const int span = range.first - range.second;
  float t = span != 0 ? float(distance - range.second) / float(span) : 0.0f;
  // A distance beyond the far end stands for the smallest Q, not a mirrored one.
  t = std::max(t, 0.0f);
  const float value = q.min + t * t * (q.max - q.min);
  return std::min(std::max(value, q.min), q.max);
}

void FilterCurveBandController::resetToDefaults() {
  resetParamToDefault(getFrequencyParam());
  resetParamToDefault(getGainParam());
  resetParamToDefault(getQParam());
  // The phase param may be null, which resetParamToDefault skips.
  resetParamToDefault(getPhaseParam());
}

FilterCurveController::~FilterCurveController() = default;

FilterCurveDescription FilterCurveController::getCurveDescription() {
  std::vector<DSP::IIRCoefficients> parts;
  const unsigned n = getBandCount();
  for (unsigned i = 0; i < n; ++i) {
    FilterCurveBandController* band = getBandController(i);
    // A band without an enable param counts as enabled; bands with just FIR taps add nothing.
    if (BoolParam* enable = band->getEnableParam())
      if (!enable->get()) continue;
    FilterCurveDescription d = band->getFilterDescription();
    if (d.mode == FilterCurveDescription::IIR || d.mode == FilterCurveDescription::Both)
      parts.push_back(std::move(d.iir));
  }
  FilterCurveDescription out;
  out.iir = DSP::IIRCoefficients::join(parts);
  out.mode = FilterCurveDescription::IIR;
  return out;
}

}  // namespace Controller
