/*
 * Designs elliptic low- and high-pass filters as digital second-order sections. Landen steps
 * reduce the elliptic functions to plain sines and cosines at a tiny modulus, and their arguments
 * are measured in quarter periods. EllipticDesign turns the ripples into a modulus through the
 * degree equation, places zeros and poles with the elliptic functions and passes each analog
 * section on to BilinearTransform. The order functions use the same ripple and modulus helpers to
 * find how many poles a specification needs.
 */
#include "dsp/blocks/Elliptic.h"

#include <algorithm>
#include <cmath>

#include <boost/math/complex/asin.hpp>

#include "dsp/kernels/BiquadCoeffs.h"

namespace DSP {

namespace {

using cd = std::complex<double>;
const double kPi = 3.14159265358979323846;
const int kLandenSteps = 5;

// Descending Landen moduli nu1..nu5 of k.
void LandenModuli(double k, double nu[kLandenSteps]) {
  const double kp = std::sqrt(1 - k * k);
  // Equal to (k / (1 + kp))^2, the same step as in the loop. k = 0.8 gives kp = 0.6 and nu[0] =
  // 0.25, then about 0.0161; the fast fall is why a few steps are enough.
  nu[0] = (1 - kp) / (1 + kp);
  for (int n = 1; n < kLandenSteps; ++n) {
    const double v = nu[n - 1] / (1 + std::sqrt(1 - nu[n - 1] * nu[n - 1]));
    nu[n] = v * v;
  }
}

cd Ascend(cd w, double k) {
  double nu[kLandenSteps];
  LandenModuli(k, nu);
  // Runs from the smallest modulus back to the largest, since w starts as a sine or cosine, which
  // belongs to modulus 0.
  for (int n = kLandenSteps - 1; n >= 0; --n) w = (1.0 + nu[n]) * w / (1.0 + nu[n] * w * w);
  return w;
}

// The period must be positive, or the loops would not end.
double Reduce(double x, double period, double lo, double hi) {
  while (x < lo) x += period;
  while (x > hi) x -= period;
  return x;
}

// Inverse of sne: u with sne(u, k) = w, real part in [0, 2] and imaginary part
// within one period of the imaginary axis.
cd EllipticAsne(cd w, double k) {
  double nu = k;
  for (int n = 0; n < kLandenSteps; ++n) {
    double next = nu / (1 + std::sqrt(1 - nu * nu));
    next *= next;
    // The square root takes the old modulus, the scale the new one.
    w = (2.0 * w / (1.0 + next)) / (1.0 + std::sqrt(1.0 - nu * nu * w * w));
    nu = next;
  }
  // Undoes the pi / 2 scaling in EllipticSne, so u is again in quarter periods.
  cd u = (2.0 / kPi) * boost::math::asin(w);
  const double ratio = EllipticK(std::sqrt(1 - k * k)) / EllipticK(k);
  return cd(Reduce(u.real(), 2.0, 0.0, 2.0), Reduce(u.imag(), 2 * ratio, -ratio, ratio));
}

}  // namespace

// Expects a gain of at most 0 dB: -3 gives about 0.998, while a positive gain makes the root NaN.
double EllipticEpsilon(double gainDb) { return std::sqrt(std::pow(10.0, -gainDb / 10) - 1); }

EllipticRipplePair EllipticRipples(double passDb, double stopDb) {
  const double es = EllipticEpsilon(stopDb);
  return EllipticRipplePair{EllipticEpsilon(passDb) / es, es};
}

double EllipticK(double k) {
  if (k <= 0.9999999999995) {
    double K = kPi / 2, nu = k;
    for (int i = 0; i < kLandenSteps; ++i) {
      const double v = nu / (1 + std::sqrt(1 - nu * nu));
      nu = v * v;
      // K is pi / 2 times the product of (1 + nu). For k = 0.8 the factors 1.25 and 1.0161 already
      // give about 1.995.
      K *= 1 + nu;
      if (std::fabs(nu) < 1e-30) break;
    }
    return K;
  }
  const double kp = std::sqrt(1 - k * k);
  const double L = std::fabs(kp / 4) <= 1e-36 ? 1e35 : std::log(4 / kp);
  return L + (L - 1) * kp * kp / 2;
}

cd EllipticSne(cd u, double k) { return Ascend(std::sin(u * (kPi / 2)), k); }
cd EllipticCde(cd u, double k) { return Ascend(std::cos(u * (kPi / 2)), k); }

double EllipticDegreeComplement(unsigned N, double q) {
  double p = std::pow(q, static_cast<double>(N));
  for (unsigned i = 1; i <= N / 2; ++i) {
    const double s = EllipticSne(cd((2.0 * i - 1) / N, 0), q).real();
    p *= s * s * s * s;
  }
  return p;
}

EllipticModulus EllipticDegree(unsigned N, double k1) {
  // The degree equation is solved for the complementary modulus. For N = 1 the product is empty,
  // so k comes out equal to k1.
  const double kp = EllipticDegreeComplement(N, std::sqrt(1 - k1 * k1));
  return EllipticModulus{std::sqrt(1 - kp * kp), kp * kp};
}

EllipticOrderRealResult EllipticOrderReal(double wp, double passDb, double ws, double stopDb) {
  const double k = wp / ws;
  const double k1 = EllipticRipples(passDb, stopDb).k1;
  const double den = EllipticK(std::sqrt(1 - k * k)) * EllipticK(k1);
  return EllipticOrderRealResult{EllipticK(k) * EllipticK(std::sqrt(1 - k1 * k1)) / den, den};
}

EllipticOrderResult EllipticOrder(double wp, double passDb, double ws, double stopDb) {
  // Rounding the order up leaves a surplus, which goes into a stopband edge wp / kN no farther out
  // than ws.
  const unsigned N = static_cast<unsigned>(std::ceil(EllipticOrderReal(wp, passDb, ws, stopDb).order));
  const double kN = EllipticDegree(N, EllipticRipples(passDb, stopDb).k1).k;
  return EllipticOrderResult{N, wp / kN};
}

double EllipticSelectivity(double a, double b) { return a / b; }
double EllipticSelectivityInverse(double a, double b) { return a / b; }

double EllipticDesign(int type, std::vector<double>& sections, unsigned N, double sampleRate, double fp,
                      double passDb, double fsMin, double stopDb) {
  const double ep = EllipticEpsilon(passDb);
  const double k1 = ep / EllipticEpsilon(stopDb);
  const double k = EllipticDegree(N, k1).k;
  // The stopband edge may be pushed out but not pulled in: fp = 1000 and k = 0.8 give 1250, and
  // fsMin = 2000 raises it to 2000, so kw = 0.5.
  const double edge = std::max(fsMin, fp / k);
  const double kw = fp / edge;
  sections.assign(6 * ((N + 1) / 2), 0.0);

  // v0 moves the poles off the imaginary axis, where the zeros stay.
  const double v0 = EllipticAsne(cd(0, 1 / ep), k1).imag() / N;
  const bool highPass = type == 1;
  // A high-pass is designed as a low-pass in 1 / s, hence the reciprocal frequency; add then swaps
  // the constant and s^2 coefficients to return to s.
  const double omega = highPass ? 1 / (2 * kPi * fp) : 2 * kPi * fp;
  const cd j(0, 1);

  // Each analog section (n0 n1 n2 d0 d1 d2) goes through the bilinear
  // transform as soon as it is known, so the design allocates nothing once
  // sections holds its records.
  double divisor = 1;
  auto add = [&](unsigned s, double n0, double n1, double n2, double d0, double d1, double d2) {
    double a[6] = {n0, n1, n2, d0, d1, d2};
    if (highPass) {
      std::swap(a[0], a[2]);
      std::swap(a[3], a[5]);
    }
    divisor = BilinearTransform(&sections[6 * s], a, 2, FreqMatch(fp, true), FreqMatch(), sampleRate);
  };
  for (unsigned i = 1; i <= N / 2; ++i) {
    const double ui = (2.0 * i - 1) / N;
    const cd z = j * omega / (kw * EllipticCde(cd(ui, 0), kw));
    const cd p = j * omega * EllipticCde(cd(ui, 0) - j * v0, kw);
    const cd iz = 1.0 / z, ip = 1.0 / p;
    // Multiplies the factors (1 - s / z) of a root and its conjugate, giving 1 - 2 Re(1 / z) s +
    // |1 / z|^2 s^2, so numerator and denominator are both 1 at s = 0.
    add(i - 1, 1, -2 * iz.real(), std::norm(iz), 1, -2 * ip.real(), std::norm(ip));
  }
  if (N % 2) {
    // j sne(j v0) is real and negative: the odd pole lies on the real axis.
    const double sigma = -(j * EllipticSne(j * v0, kw)).real();
    // The single pole at -omega * sigma fills the last section: N = 5 has pairs in sections 0 and
    // 1 and this one in section 2.
    add(N / 2, 1, 0, 0, 1, 1 / (omega * sigma), 0);
  }
  return divisor;
}

}  // namespace DSP
