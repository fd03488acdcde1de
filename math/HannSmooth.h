#pragma once

namespace Math {

// Hann-window moving average of count floats into destination (distinct from
// source), in time proportional to count whatever the window length. The
// half-width is held at count / 2 - 1; the window of L = 2h + 1 samples has
// the weights 1 - cos(pi (2k + 1) / L), divided by L. Before the start the
// signal is mirrored about its first sample, past the end about the point
// half a sample beyond its last one. Fewer than 3 samples, or a half-width
// of 0, are copied.
void hannSmooth(const float* source, float* destination, unsigned int count, unsigned int halfWidth);

// The same in double precision throughout, but for the scale 1/L, which is
// rounded to single precision as in the float form.
void hannSmooth(const double* source, double* destination, unsigned int count, unsigned int halfWidth);

}  // namespace Math
