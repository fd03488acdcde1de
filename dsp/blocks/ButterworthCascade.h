#pragma once

#include "dsp/kernels/BiquadCoeffs.h"
#include "dsp/blocks/IIRDesign.h"

// Butterworth low- and high-pass filters of any order as cascades of
// ceil(n/2) sections: analog, fitted by an IIR designer, or bilinear.
namespace DSP {

void ButterworthLowPassSections(unsigned n, AnalogBiquadCoeffs* out, double fc);
void ButterworthHighPassSections(unsigned n, AnalogBiquadCoeffs* out, double fc);
void DesignButterworthLowPass(IIRDesign& designer, unsigned n, BiquadCoeffs* out, double fc);
void DesignButterworthHighPass(IIRDesign& designer, unsigned n, BiquadCoeffs* out, double fc);
void ButterworthLowPassBilinear(unsigned n, BiquadCoeffs* out, double fs, double fc);
void ButterworthHighPassBilinear(unsigned n, BiquadCoeffs* out, double fs, double fc);

}  // namespace DSP
