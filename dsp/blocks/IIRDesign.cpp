/*
 * Turns analog second-order shapes into digital biquads. The Design and Fit entry points pick a
 * fit rate and give a magnitude function to SampleTarget, which fills target_; FitMagnitude has to
 * run next, because it derives the phase, the least-squares fit and the move to the design rate
 * from that array. The scratch buffers and work_ belong to the object and are overwritten from
 * design to design, so two designs on one object must not overlap. DesignPeak also blends in a
 * bilinear design, and IIRDesignSet hands out one shared designer per sample rate.
 */
#include "dsp/blocks/IIRDesign.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include <Eigen/Dense>

#include "math/IPPMemory.h"

namespace DSP {

namespace {

using cd = std::complex<double>;
const double kPi = 3.14159265358979323846;
const double kTwoPiSingle = 6.2831854820251465;  // 2 pi rounded to single precision
// Floor for natural logarithms: exp(-50) is about 2e-22. A target of zero, as a high-pass has at 0
// Hz, then gives -50 instead of minus infinity, which would spread through both transforms.
const float kLogFloor = -50.0f;
const float kFlatness = 1e-9f;
const double kPoleLimit = 0.999999;


cd EvalAnalog(const AnalogBiquadCoeffs& c, double omega) {
  const cd s(0, omega);
  return (c.n0 + c.n1 * s + c.n2 * s * s) / (c.d0 + c.d1 * s + c.d2 * s * s);
}

void Identity(BiquadCoeffs& out) { out = BiquadCoeffs{1, 0, 0, 1, 0, 0}; }

}  // namespace

// Kept behind a pointer so that the header needs no Eigen types. The matrices have fixed sizes, so
// one allocation in the constructor holds them for the life of the designer.
struct IIRDesign::Workspace {
  Eigen::Matrix<double, IIRDesign::kPoints, 6> fit;  // column 0 right-hand side, 1..5 a1 a2 b0 b1 b2
  Eigen::Matrix<double, 5, 1> solution;
  Eigen::LDLT<Eigen::Matrix<double, 5, 5>> ldlt5;
  Eigen::LDLT<Eigen::Matrix<double, 3, 3>> ldlt3;
};

// cepstrum_ has kFFTLength + 2 floats because it holds 129 complex bins as real and imaginary
// pairs; after the inverse transform the same buffer holds 256 real values.
IIRDesign::IIRDesign(float sampleRate)
    : sampleRate_(sampleRate),
      sampleRateD_(sampleRate),
      target_(IPP::Malloc_32f(kPoints)),
      logTarget_(IPP::Malloc_32f(kPoints)),
      cepstrum_(IPP::Malloc_32f(kFFTLength + 2)),
      phase_(IPP::Malloc_32f(kPoints)),
      fft_(kFFTLength),
      work_(new Workspace) {
  std::fill(cepstrum_, cepstrum_ + kFFTLength + 2, 0.0f);
}

IIRDesign::~IIRDesign() {
  delete work_;
  IPP::Free(phase_);
  IPP::Free(cepstrum_);
  IPP::Free(logTarget_);
  IPP::Free(target_);
}

// Fills target_ at 129 points from 0 to r/2 on the fit rate's frequency axis. Each point is warped
// to the analog frequency that it will stand for after FitMagnitude's two bilinear steps, so the
// magnitudes land in the right place at the design rate. With r equal to fs the warp cancels and
// omega is 2 pi fi; for other rates the last point still reaches pi * fs, the design rate's
// Nyquist frequency.
template <typename Magnitude>
void IIRDesign::SampleTarget(double r, Magnitude magnitude) {
  const double fs = sampleRateD_;
  for (unsigned i = 0; i < kPoints; ++i) {
    const double fi = i * r / kFFTLength;
    const double omega = 2 * fs * std::atan((r / fs) * std::tan(kPi * fi / r));
    target_[i] = static_cast<float>(magnitude(omega));
  }
}

// Expects target_ to be filled with the same r; another rate here would shift the whole response
// along the frequency axis.
void IIRDesign::FitMagnitude(BiquadCoeffs& out, float r) {
  // A flat target is a pure gain.
  float mean = 0;
  for (unsigned i = 0; i < kPoints; ++i) mean += target_[i];
  mean /= static_cast<float>(kPoints);
  float var = 0;
  for (unsigned i = 0; i < kPoints; ++i) var += (target_[i] - mean) * (target_[i] - mean);
  const float sigma = std::sqrt(var / static_cast<float>(kPoints));
  // A NaN or infinite sample makes sigma or the ratio NaN, so this test fails and the finite test
  // below turns the result into unity gain.
  if (sigma / std::fabs(mean) < kFlatness) {
    out = BiquadCoeffs{mean, 0, 0, 1, 0, 0};
    return;
  }
  if (!std::isfinite(mean)) {
    Identity(out);
    return;
  }

  // Minimum phase by the folded real cepstrum.
  for (unsigned i = 0; i < kPoints; ++i) {
    logTarget_[i] = std::max(std::log(target_[i]), kLogFloor);
    cepstrum_[2 * i] = logTarget_[i];
    cepstrum_[2 * i + 1] = 0;
  }
  fft_.Inverse(cepstrum_, cepstrum_);
  // Folds the even cepstrum onto its causal half: entries 1 to 127 double, 0 and 128 stay, 129 to
  // 255 become zero. The forward transform then returns the log magnitude as its real part and the
  // matching minimum phase in radians as its imaginary part.
  for (unsigned i = 1; i < kFFTLength / 2; ++i) cepstrum_[i] *= 2;
  for (unsigned i = kFFTLength / 2 + 1; i < kFFTLength; ++i) cepstrum_[i] = 0;
  fft_.Forward(cepstrum_, cepstrum_);
  for (unsigned i = 0; i < kPoints; ++i) phase_[i] = cepstrum_[2 * i + 1];

  // Real part of the equation error b(W) - M e^(j phi) a(W), one row per grid point.
  auto& X = work_->fit;
  for (unsigned i = 0; i < kPoints; ++i) {
    // The rate cancels out, leaving W = 2 pi i / 256 radians per sample, so i = 64 gives pi/2
    // whatever r is.
    const float W = static_cast<float>(i * r / kFFTLength) * 6.2831855f / r;
    const float M = target_[i], phi = phase_[i];
    X(i, 0) = M * std::cos(phi);
    X(i, 1) = -M * std::cos(phi - W);
    X(i, 2) = -M * std::cos(phi - 2 * W);
    X(i, 3) = 1.0f;
    X(i, 4) = std::cos(W);
    X(i, 5) = std::cos(2 * W);
  }
  // A and y are views into X, not copies, so work_->fit must stay unchanged until the last solve
  // that uses them.
  const auto A = X.rightCols<5>();
  const auto y = X.col(0);
  // Normal equations: the 129 rows shrink to a 5 by 5 symmetric system, which LDLT factors without
  // iteration.
  work_->ldlt5.compute(A.transpose() * A);
  work_->solution = work_->ldlt5.solve(A.transpose() * y);
  double a1 = work_->solution(0), a2 = work_->solution(1);
  double b0 = work_->solution(2), b1 = work_->solution(3), b2 = work_->solution(4);
  // If the five-unknown solve is not finite, retry as a first-order section with a1, b0 and b1
  // only; if that fails too, fall back to the mean gain.
  if (!work_->solution.allFinite()) {
    Eigen::Matrix<double, kPoints, 3> F;
    F.col(0) = X.col(1);
    F.col(1) = X.col(3);
    F.col(2) = X.col(4);
    work_->ldlt3.compute(F.transpose() * F);
    Eigen::Matrix<double, 3, 1> s = work_->ldlt3.solve(F.transpose() * y);
    a1 = s(0), b0 = s(1), b1 = s(2);
    a2 = b2 = 0;
    if (!s.allFinite()) {
      out = BiquadCoeffs{mean, 0, 0, 1, 0, 0};
      return;
    }
  }

  // From the fit rate through the analog domain to the design rate.
  const double K = static_cast<double>(2.0f * r);
  const double Kd = static_cast<double>(2.0f * sampleRate_);
  const double n0 = K * K * (b0 + b1 + b2), n1 = 2 * K * (b0 - b2), n2 = b0 - b1 + b2;
  const double d0 = K * K * (1 + a1 + a2), d1 = 2 * K * (1 - a2), d2 = 1 - a1 + a2;
  const double B0 = n0 + Kd * n1 + Kd * Kd * n2, B1 = 2 * n0 - 2 * Kd * Kd * n2, B2 = n0 - Kd * n1 + Kd * Kd * n2;
  const double A0 = d0 + Kd * d1 + Kd * Kd * d2, A1 = 2 * d0 - 2 * Kd * Kd * d2, A2 = d0 - Kd * d1 + Kd * Kd * d2;
  out = BiquadCoeffs{B0 / A0, B1 / A0, B2 / A0, 1, A1 / A0, A2 / A0};
  ReflectPoles(out);
  ReflectZeros(out);
  if (out.b0 == 0 && out.b1 == 0 && out.b2 == 0) out = BiquadCoeffs{0, 0, 0, 1, 0, 0};
}

// Moves poles outside the unit circle to their reciprocal radius and scales the numerator so that
// the magnitude response stays as it was. A complex pair at radius 2 goes to 0.5 with k = 1/4; a
// real pole at 2 goes to 0.5 with k = 1/2. Requires a0 = 1, since a1 and a2 are read as the sum
// and product of the roots.
void IIRDesign::ReflectPoles(BiquadCoeffs& c) {
  double k = 1;
  const double d = c.a1 * c.a1 - 4 * c.a2;
  if (d < 0) {
    cd p(-c.a1 / 2, std::sqrt(-d) / 2);
    double rho = std::abs(p);
    if (rho > 1) {
      k = 1 / (rho * rho);
      p /= rho * rho;
      rho = 1 / rho;
    }
    // Also catches poles that were inside the circle but too close to it, including those just
    // reflected from barely outside.
    if (rho > kPoleLimit) {
      const double s = kPoleLimit / rho;
      p *= s;
      k *= s;
      rho = kPoleLimit;
    }
    c.a1 = -2 * p.real();
    c.a2 = rho * rho;
  } else {
    double p[2] = {(-c.a1 + std::sqrt(d)) / 2, (-c.a1 - std::sqrt(d)) / 2};
    for (double& q : p) {
      if (std::fabs(q) > 1) {
        k /= q;
        q = 1 / q;
      }
      if (q > kPoleLimit) {
        k *= kPoleLimit / q;
        q = kPoleLimit;
      } else if (q < -kPoleLimit) {
        k *= -kPoleLimit / q;
        q = -kPoleLimit;
      }
    }
    c.a1 = -(p[0] + p[1]);
    c.a2 = p[0] * p[1];
  }
  c.b0 *= k;
  c.b1 *= k;
  c.b2 *= k;
}

// The same reflection for zeros, but the gain is divided by k because the roots are in the
// numerator. For b = 1, -2.5, 1 the zeros are 2 and 0.5; both end at 0.5, k is 1/2 and the result
// is 2, -2, 0.5, with magnitude 0.5 at DC before and after. Zeros get no radius limit, as one on
// the unit circle does not endanger stability.
void IIRDesign::ReflectZeros(BiquadCoeffs& c) {
  if (c.b0 == 0) return;  // no quadratic to solve (a silent or degenerate numerator)
  double k = 1;
  const double d = c.b1 * c.b1 - 4 * c.b0 * c.b2;
  if (d < 0) {
    cd z(-c.b1 / (2 * c.b0), std::sqrt(-d) / (2 * c.b0));
    double rho = std::abs(z);
    if (rho > 1) {
      k = 1 / (rho * rho);
      z /= rho * rho;
      rho = 1 / rho;
    }
    c.b1 = -2 * c.b0 * z.real();
    c.b2 = c.b0 * rho * rho;
  } else {
    double z[2] = {(-c.b1 + std::sqrt(d)) / (2 * c.b0), (-c.b1 - std::sqrt(d)) / (2 * c.b0)};
    for (double& q : z) {
      if (std::fabs(q) > 1) {
        k /= q;
        q = 1 / q;
      }
    }
    c.b1 = -c.b0 * (z[0] + z[1]);
    c.b2 = c.b0 * z[0] * z[1];
  }
  c.b0 /= k;
  c.b1 /= k;
  c.b2 /= k;
}

namespace {
// The floor joins the curve without a jump, since 20 log10(1e-20) is -400.
double LevelDb(double x) { return x < 1e-20 ? -400.0 : 20 * std::log10(x); }
}  // namespace

// The bilinear transform places infinite analog frequency at Nyquist, so v measures in dB how far
// the prototype at Nyquist is from its value at infinity. The arctangent saturates fast: with bias
// 0, a gap of 0.001 dB already gives B of about 0.94. B = 0 keeps the bilinear design and B = 1
// the fitted one.
void IIRDesign::BlendDesigns(BiquadCoeffs& out, const AnalogBiquadCoeffs& proto, const BiquadCoeffs& bilinear,
                             const BiquadCoeffs& fitted, float bias, double sampleRate) {
  const double v = LevelDb(std::abs(EvalAnalog(proto, kPi * sampleRate)) + 1e-100) -
                   LevelDb(std::fabs(proto.n2 / proto.d2) + 1e-100);
  const double B = std::clamp(bias + (2 / kPi) * std::atan(10000 * std::fabs(v)), 0.0, 1.0);
  // Reads each struct as six consecutive doubles, so the member order b0, b1, b2, a0, a1, a2 must
  // hold.
  const double* bl = &bilinear.b0;
  const double* ft = &fitted.b0;
  double r[6];
  for (int i = 0; i < 6; ++i) r[i] = bl[i] + (ft[i] - bl[i]) * B;
  out = BiquadCoeffs{r[0], r[1], r[2], r[3], r[4], r[5]};
}

void IIRDesign::FitProto(BiquadCoeffs& out, const AnalogBiquadCoeffs& proto, double r) {
  const AnalogBiquadCoeffs p = proto;  // out may alias proto
  // Six zeros would make the samples 0/0, so the answer is unity gain without a fit.
  if (p.n0 == 0 && p.n1 == 0 && p.n2 == 0 && p.d0 == 0 && p.d1 == 0 && p.d2 == 0) {
    Identity(out);
    return;
  }
  SampleTarget(r, [&p](double omega) { return std::abs(EvalAnalog(p, omega)); });
  FitMagnitude(out, static_cast<float>(r));
}

// An invalid rate is replaced by the design rate, and the caller sees that because rate is a
// reference.
void IIRDesign::FitAnalog(BiquadCoeffs& out, const AnalogBiquadCoeffs& proto, checked_value<double>& rate) {
  if (!rate.valid()) rate = sampleRateD_;
  FitProto(out, proto, rate.get());
}

// The fit rate is rounded to float first, so that the sampling grid and FitMagnitude, which takes
// a float, agree exactly. For x far below the sample rate, the frequency x lands near grid point
// 82 of 128.
void IIRDesign::FitSection(BiquadCoeffs& out, const AnalogBiquadCoeffs& proto, double x) {
  checked_value<double> r(static_cast<double>(static_cast<float>(2 * x)));
  FitAnalog(out, proto, r);
}

namespace {
// Scales the numerator so that the gain at z = 1, sum of b over sum of a, is exactly one up to
// rounding. Needs a nonzero numerator sum.
void NormaliseDc(BiquadCoeffs& c) {
  const double s = (c.a0 + c.a1 + c.a2) / (c.b0 + c.b1 + c.b2);
  c.b0 *= s;
  c.b1 *= s;
  c.b2 *= s;
}
}  // namespace

// At 8x the frequency x lands near grid point 30 when it is far below the sample rate, leaving
// most points for the slope above it.
void IIRDesign::FitLowPassSection(BiquadCoeffs& out, const AnalogBiquadCoeffs& proto, double x) {
  checked_value<double> r(static_cast<double>(static_cast<float>(8 * x)));
  FitAnalog(out, proto, r);
  NormaliseDc(out);
}

// At x/3 the frequency x lands near grid point 119, so most points cover the range below it. There
// is no DC correction, since a high-pass numerator sums to about zero.
void IIRDesign::FitHighPassSection(BiquadCoeffs& out, const AnalogBiquadCoeffs& proto, double x) {
  checked_value<double> r(static_cast<double>(static_cast<float>(x / 3)));
  FitAnalog(out, proto, r);
}

// The target is 1 at W = 0 and Q at W = w0.
void IIRDesign::DesignLowPass(BiquadCoeffs& out, double f, double Q) {
  const double w0 = kTwoPiSingle * f, r = 8 * f;
  SampleTarget(r, [w0, Q](double W) {
    const double x = W / (Q * w0), y = 1 - W * W / (w0 * w0);
    return 1 / std::sqrt(x * x + y * y);
  });
  FitMagnitude(out, static_cast<float>(r));
  NormaliseDc(out);
}

void IIRDesign::DesignHighPass(BiquadCoeffs& out, double f, double Q) {
  const double w0 = kTwoPiSingle * f, r = f / 3;
  SampleTarget(r, [w0, Q](double W) {
    const cd s(0, W);
    return std::abs(s * s / (s * s + (w0 / Q) * s + w0 * w0));
  });
  FitMagnitude(out, static_cast<float>(r));
}

namespace {
// A slope of 1 removes the first term and leaves invQ at the square root of 2 for any g. The
// expression treats A and 1/A alike, so the target for -g is the reciprocal of the one for g.
void SlopeShelfParams(double g, double slope, double& A, double& invQ) {
  const double S = std::clamp(slope, 0.0, 1.0);
  A = std::pow(10.0, g / 20);
  invQ = std::sqrt((1 / S - 1) * (A + 1 / A) + 2);
}
}  // namespace

// The target is A squared at W = 0 and tends to 1 far above w0. With g = 0 both polynomials
// coincide, and FitMagnitude's flat test returns a plain gain.
void IIRDesign::DesignLowShelf(BiquadCoeffs& out, double f, double g, double slope) {
  double A, iq;
  SlopeShelfParams(g, slope, A, iq);
  const double w0 = kTwoPiSingle * f, r = 2 * f, sA = std::sqrt(A);
  SampleTarget(r, [=](double W) {
    const cd s(0, W);
    return std::abs(A * (s * s + sA * (w0 * iq) * s + A * w0 * w0) / (A * s * s + sA * (w0 * iq) * s + w0 * w0));
  });
  FitMagnitude(out, static_cast<float>(r));
}

// Mirrors DesignLowShelf: A moves to the other end of each polynomial, so the target is 1 at W = 0
// and tends to A squared above w0.
void IIRDesign::DesignShelf(BiquadCoeffs& out, double f, double g, double slope) {
  double A, iq;
  SlopeShelfParams(g, slope, A, iq);
  const double w0 = kTwoPiSingle * f, r = 2 * f, sA = std::sqrt(A);
  SampleTarget(r, [=](double W) {
    const cd s(0, W);
    return std::abs(A * (A * s * s + sA * (w0 * iq) * s + w0 * w0) / (s * s + sA * (w0 * iq) * s + A * w0 * w0));
  });
  FitMagnitude(out, static_cast<float>(r));
}

void IIRDesign::DesignPeak(BiquadCoeffs& out, double f, double g, double Q) {
  AnalogBiquadCoeffs proto;
  AnalogPeaking(proto, f, g, Q);
  BiquadCoeffs fitted, bilinear;
  checked_value<double> r(4 * f);
  FitAnalog(fitted, proto, r);
  ComputePeakingBiquad(bilinear, sampleRateD_, f, g, Q);
  // Narrow peaks lean towards the bilinear design: Q = 20 gives a bias of -0.7, so B stays below
  // 0.3, and from about Q = 24.3 on B is zero.
  const float bias = Q < 10 ? 0.0f : -0.07f * static_cast<float>(Q - 10);
  BlendDesigns(out, proto, bilinear, fitted, bias, sampleRateD_);
}

void IIRDesign::DesignLowShelfQ(BiquadCoeffs& out, double f, double g, double Q) {
  AnalogBiquadCoeffs proto;
  AnalogLowShelfQ(proto, f, g, Q);
  checked_value<double> r(static_cast<double>(static_cast<float>(2 * f)));
  FitAnalog(out, proto, r);
}

void IIRDesign::DesignHighShelfQ(BiquadCoeffs& out, double f, double g, double Q) {
  AnalogBiquadCoeffs proto;
  AnalogHighShelfQ(proto, f, g, Q);
  checked_value<double> r(static_cast<double>(static_cast<float>(2 * f)));
  FitAnalog(out, proto, r);
}

IIRDesignSet::~IIRDesignSet() {
  second_.clear();
  first_.clear();
}

// Keys match by exact float value. The lower_bound position doubles as the insertion hint, and the
// designer is built before the insertion, so a throwing constructor leaves the cache unchanged.
// The returned reference stays valid as other rates are added, because map nodes do not move.
std::shared_ptr<IIRDesign>& IIRDesignSet::FindOrCreate(Cache& cache, float sampleRate) {
  auto it = cache.lower_bound(sampleRate);
  if (it != cache.end() && !(sampleRate < it->first)) return it->second;
  auto design = std::make_shared<IIRDesign>(sampleRate);
  return cache.emplace_hint(it, sampleRate, std::move(design))->second;
}

}  // namespace DSP
