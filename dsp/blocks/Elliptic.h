#pragma once

#include <complex>
#include <vector>

// Elliptic (Cauer) low- and high-pass design as cascades of digital biquads,
// with the Jacobi elliptic functions in normalised form: sne(u, k) = sn(u K, k),
// cde(u, k) = cd(u K, k). Gains are in dB (negative).
namespace DSP {

struct EllipticRipplePair {
  double k1;       // discrimination eps_p / eps_s
  double epsStop;  // eps_s
};

struct EllipticModulus {
  double k;
  double kPrimeSquared;
};

struct EllipticOrderResult {
  unsigned order;
  double stopEdge;  // the stop-band edge the order achieves, wp / k
};

struct EllipticOrderRealResult {
  double order;        // before rounding up
  double denominator;  // K'(k) K(k1)
};

double EllipticEpsilon(double gainDb);
EllipticRipplePair EllipticRipples(double passDb, double stopDb);
double EllipticK(double k);
EllipticModulus EllipticDegree(unsigned N, double k1);
double EllipticDegreeComplement(unsigned N, double q);
EllipticOrderResult EllipticOrder(double wp, double passDb, double ws, double stopDb);
EllipticOrderRealResult EllipticOrderReal(double wp, double passDb, double ws, double stopDb);
std::complex<double> EllipticSne(std::complex<double> u, double k);
std::complex<double> EllipticCde(std::complex<double> u, double k);

// Fills ceil(N/2) six-double records (b0 b1 b2 a0 a1 a2); type 1 is high-pass,
// anything else low-pass. Returns the a0 divisor of the last bilinear transform.
// Allocates nothing when sections already has the capacity for the records.
double EllipticDesign(int type, std::vector<double>& sections, unsigned N, double sampleRate, double fp,
                      double passDb, double fsMin, double stopDb);

double EllipticSelectivity(double a, double b);
double EllipticSelectivityInverse(double a, double b);

}  // namespace DSP
