/*
 * Computes second-order shelf coefficients in two stages: an analog prototype, plain or mirrored,
 * then its bilinear transform. The analog coefficients are stored in ascending powers of s. A gain
 * of exactly 0 dB takes a separate path in both stages and yields the identity.
 */
#include "dsp/blocks/ToneControl.h"

#include <algorithm>
#include <cmath>

namespace DSP {

namespace {

const double kPi = 3.14159265358979323846;

const AnalogBiquadCoeffs kIdentity{1, 0, 0, 1, 0, 0};

double Transform(BiquadCoeffs& out, const AnalogBiquadCoeffs& a, double sampleRate, double frequency,
                 double gainDb) {
  // The bilinear image of the identity would be (1 2 1)/(1 2 1): a double pole
  // on the unit circle cancelled by zeros. Write the plain identity instead.
  if (gainDb == 0) {
    out = BiquadCoeffs{1, 0, 0, 1, 0, 0};
    return 1.0;
  }
  const double analog[6] = {a.n0, a.n1, a.n2, a.d0, a.d1, a.d2};
  double d[6];
  const double divisor = BilinearTransform(d, analog, 2, FreqMatch(frequency, true), FreqMatch(), sampleRate);
  out = BiquadCoeffs{d[0], d[1], d[2], d[3], d[4], d[5]};
  return divisor;
}

}  // namespace

void ToneControlPrototype(AnalogBiquadCoeffs& out, double frequency, double gainDb, double shape) {
  if (gainDb == 0) {
    // At 0 dB the formulas give d = 1 and f = 0, so h and m vanish and all six coefficients would
    // be zero.
    out = kIdentity;
    return;
  }
  const double q = std::clamp(shape, 0.0, 1.0);
  const double d = std::exp(std::fabs(gainDb) * 0.11512925464970228);
  const double f = (d - 1) * 1000 * 10000 * 1.31e8 / ((d * 1000 * 10000 - 1.2e8 - 1e7 - 1e6) * 12000 * 10000);
  // The 1e-12 terms keep g off zero at shape 0; with g = 0 every coefficient would vanish.
  const double g = f > -0.999999999999 ? q * (-1e-12 - f) + 1e-12 : q * 0.999999999998 + 1e-12;
  const double h = -g * f;
  const double P = 4.4e-5 / frequency;
  const double L = P * 0.04545454545454545;
  const double m = L * P * h;
  const double t = 1.31e17 * m;
  const double u = 1e16 * m;
  AnalogBiquadCoeffs c;
  c.n0 = t * (1e7 - 1.2e8 * f + 1e9 * h);
  c.n1 = t * (-1e11 * P * f + 1e12 * L * g + 1.2e13 * L * h);
  c.n2 = t * u;
  c.d0 = 1e25 * g * g * f * f * P * L - 1.1e25 * f * g * g * P * L + 1.2e24 * f * f * g * P * L + 1.31e24 * m;
  c.d1 = u * (1.1e13 * P * h + 1.31e13 * L * g - 1.31e12 * P * f + 1.2e13 * L * h);
  c.d2 = t * u;
  // Since d comes from the gain's magnitude, swapping numerator and denominator makes a cut the
  // inverse of the equal boost. n2 and d2 are already equal.
  if (gainDb < 0) {
    std::swap(c.n0, c.d0);
    std::swap(c.n1, c.d1);
  }
  out = c;
}

void ToneControlPrototypeMirrored(AnalogBiquadCoeffs& out, double frequency, double gainDb, double shape) {
  if (gainDb == 0) {
    out = kIdentity;
    return;
  }
  AnalogBiquadCoeffs c;
  ToneControlPrototype(c, frequency, gainDb, shape);
  const double w = 2 * kPi * frequency;
  const double W = w * w;
  // Substitutes w * w / s for s and multiplies through by s squared, which reverses the
  // coefficient order and leaves the response magnitude at the corner as it was.
  out = AnalogBiquadCoeffs{c.n2 * W * W, c.n1 * W, c.n0, c.d2 * W * W, c.d1 * W, c.d0};
}

double ToneControlBiquad(BiquadCoeffs& out, double sampleRate, double frequency, double gainDb, double shape) {
  AnalogBiquadCoeffs a;
  ToneControlPrototype(a, frequency, gainDb, shape);
  return Transform(out, a, sampleRate, frequency, gainDb);
}

double ToneControlBiquadMirrored(BiquadCoeffs& out, double sampleRate, double frequency, double gainDb,
                                 double shape) {
  AnalogBiquadCoeffs a;
  ToneControlPrototypeMirrored(a, frequency, gainDb, shape);
  return Transform(out, a, sampleRate, frequency, gainDb);
}

}  // namespace DSP
