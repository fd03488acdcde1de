#pragma once

#include <vector>

namespace DSP {
namespace Dynamics {

// Static input-to-output level curve (dB) of one band: compressor, limiter
// and gate in series with sine-shaped knees and make-up gain, for drawing.
// It matches the product of the band's gain tables.
void computeTransferCurve(const std::vector<float>& input, std::vector<float>& output, float gain,
                          float gateThreshold, float gateRatio, float gateKnee, float compThreshold, float compRatio,
                          float compKnee, float limThreshold, float limRatio, float limKnee, float gateFloor);

}  // namespace Dynamics
}  // namespace DSP
