#pragma once

#include "dsp/kernels/BiquadCoeffs.h"

namespace DSP {

// Second-order shelf from a passive tone-control network: a low shelf whose
// shape value (0..1) adds a dip just beyond the corner. Cuts invert boosts.
void ToneControlPrototype(AnalogBiquadCoeffs& out, double frequency, double gainDb, double shape);
// The high-shelf counterpart: the low shelf mirrored about the corner.
void ToneControlPrototypeMirrored(AnalogBiquadCoeffs& out, double frequency, double gainDb, double shape);
// Bilinear forms prewarped at the corner; return the transform's a0 divisor.
double ToneControlBiquad(BiquadCoeffs& out, double sampleRate, double frequency, double gainDb, double shape);
double ToneControlBiquadMirrored(BiquadCoeffs& out, double sampleRate, double frequency, double gainDb,
                                 double shape);

}  // namespace DSP
