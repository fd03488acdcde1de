#pragma once

#include <cstdint>

#include "dsp/kernels/BiquadCoeffs.h"

// Analog prototypes of the equalizer band shapes that have no ready-made
// design among the filter blocks. Coefficients ascend in powers of s
// (n0 n1 n2 / d0 d1 d2), w = 2 pi f, gains in dB.
namespace DSP {
namespace EqualizerSections {

// The bass control circuit's section (BaxandallBassSection): a 100 kilo-ohm
// pot whose ends give the range's gains, set for the bass gain g (clamped to
// the range) at corner f; unity at 0 dB.
void baxandallBass(AnalogBiquadCoeffs& out, double f, double g, double gainMin, double gainMax);
// First-order treble shelf (n0 + n1 s) / (d0 + d1 s) with the plateau
// 10^(g/20) above f; unity at 0 dB.
void baxandallTreble(AnalogFirstOrderCoeffs& out, double f, double g);
// (e^2 + (e/r) s + s^2) / (a^2 + (a/r) s + s^2), d = 10^(g/20), e = w sqrt(d),
// a = w / sqrt(d): plateau 10^(g/10) below f with a resonance set by r.
void resonantLowShelf(AnalogBiquadCoeffs& out, double f, double g, double r);
// The mirror image: plateau 10^(g/10) above f.
void resonantHighShelf(AnalogBiquadCoeffs& out, double f, double g, double r);
// Two second-order shelves whose product lifts the band of `octaves` around
// f by g dB (a high shelf at the lower edge and its inverse at the upper).
void bandShelf(AnalogBiquadCoeffs out[2], double f, double g, double edgeQ, double octaves);
// Q * 10^(|g| / 40).
double proportionalQ(double q, double g);
// (2 / ln 2) asinh(1 / (2Q)) octaves.
double bandwidthFromQ(double q);
// Magnitude of a cascade of analog sections at f Hz.
double cascadeMagnitude(const AnalogBiquadCoeffs* sections, unsigned count, double f);

}  // namespace EqualizerSections
}  // namespace DSP
