#include "dsp/modules/TubeLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <boost/math/policies/policy.hpp>
#include <boost/math/tools/roots.hpp>
#include <boost/math/tools/toms748_solve.hpp>

#include "dsp/blocks/ZAVLimiter.h"
#include "dsp/element/ElementHost.h"
#include "math/Simd.h"

namespace DSP {
namespace Shared {
namespace TubeLimiter {

namespace {

double SoftPlus(double z) { return z > 35.0 ? z : std::log1p(std::exp(z)); }
double Logistic(double z) { return 1.0 / (1.0 + std::exp(-z)); }
float SoftPlusF(float z) { return z > 17.0f ? z : std::log1p(std::exp(z)); }

// 10^(db / 20) as exp(db ln(10) / 20) in double precision, rounded once.
float DbToGain(float db) { return db < -400.0f ? 0.0f : float(std::exp(double(db) * 0.11512925464970228420)); }
float GainToDb(double x) { return x < 1e-20 ? -400.0f : float(8.685889638065037 * std::log(x)); }

using Simd::Long4;

// exp of four values in [-708, 709] or NaN: 2^k exp(r) with k the nearest
// integer to x / ln 2, r = x - k ln 2 in two parts (the first exact), and
// exp(r) for |r| <= ln(2) / 2 by its series to r^13 (truncation 4e-18).
TAVRO_SIMD_INLINE void Exp4(const Simd::Double4& x, Simd::Double4& out) {
  using Simd::Double4;
  const double shifter = 0x1.8p52;
  const Double4 kf = x * 1.4426950408889634 + shifter;
  const Double4 k = kf - shifter;
  const Double4 r = (x - k * 0x1.62e42fee00000p-1) - k * 0x1.a39ef35793c76p-33;
  Double4 p = r * (1.0 / 6227020800.0) + 1.0 / 479001600.0;
  p = p * r + 1.0 / 39916800.0;
  p = p * r + 1.0 / 3628800.0;
  p = p * r + 1.0 / 362880.0;
  p = p * r + 1.0 / 40320.0;
  p = p * r + 1.0 / 5040.0;
  p = p * r + 1.0 / 720.0;
  p = p * r + 1.0 / 120.0;
  p = p * r + 1.0 / 24.0;
  p = p * r + 1.0 / 6.0;
  p = p * r + 0.5;
  p = p * r + 1.0;
  p = p * r + 1.0;
  // kf holds k in the low bits of its significand.
  const Long4 exponent = ((Long4)kf - 0x4338000000000000LL + 1023) << 52;
  out = p * (Double4)exponent;
}

double Coefficient(double ms, double fs) {
  const double t = ms / 1000.0 * fs;
  return t > 0.0 ? 1.0 - std::exp(-1.0 / t) : 1.0;
}

const double kA = -88.65248226950355;
const double kF[4][2] = {{-352.5, -352.5}, {-385.5, -352.5}, {-352.5, -352.5}, {-352.5, -385.5}};
const double kE[4][4] = {{1, 0, -1, 0}, {0, 0, -1, 1}, {0, 1, -1, 0}, {0, 0, -1, 1}};

// Currents (i1, i2) of the stage at rest for a grid bias, with the
// derivatives of each side current by its port voltages.
struct OperatingPoint {
  double i[2] = {0.0, 0.0};
  double da[2] = {0.0, 0.0};
  double db[2] = {0.0, 0.0};
};

void SolveOperatingPoint(double bias, OperatingPoint& op) {
  const double u[4] = {bias, bias, -3.1, 240.0};
  for (int it = 0; it < 100; ++it) {
    double v[4];
    for (int r = 0; r < 4; ++r) {
      v[r] = kF[r][0] * op.i[0] + kF[r][1] * op.i[1];
      for (int k = 0; k < 4; ++k) v[r] += kE[r][k] * u[k];
    }
    double q[2];
    for (int side = 0; side < 2; ++side) {
      q[side] = 2.0 * TubeStage::Current(v[2 * side], v[2 * side + 1], &op.da[side], &op.db[side]);
      op.da[side] *= 2.0;
      op.db[side] *= 2.0;
    }
    const double r0 = q[0] - op.i[0], r1 = q[1] - op.i[1];
    const double j00 = op.da[0] * kF[0][0] + op.db[0] * kF[1][0] - 1.0;
    const double j01 = op.da[0] * kF[0][1] + op.db[0] * kF[1][1];
    const double j10 = op.da[1] * kF[2][0] + op.db[1] * kF[3][0];
    const double j11 = op.da[1] * kF[2][1] + op.db[1] * kF[3][1] - 1.0;
    const double det = j00 * j11 - j01 * j10;
    if (det == 0.0) break;
    const double d0 = (j11 * r0 - j01 * r1) / det, d1 = (-j10 * r0 + j00 * r1) / det;
    op.i[0] -= d0;
    op.i[1] -= d1;
    if (std::max(std::fabs(d0), std::fabs(d1)) < 1e-16) break;
  }
}

// Small-signal differential gain 33 (di2 - di1) / dx with the cathode
// capacitor treated as a short (its corner lies near 14 Hz).
double SmallSignalGainDb(double voltage, OperatingPoint& op) {
  SolveOperatingPoint(voltage - 7.2, op);
  const double du[4] = {-1.0, 1.0, 0.0, 0.0};
  double edu[4];
  for (int r = 0; r < 4; ++r) {
    edu[r] = 0.0;
    for (int k = 0; k < 4; ++k) edu[r] += kE[r][k] * du[k];
  }
  // Jq: side 0 reads ports 0 and 1, side 1 ports 2 and 3.
  double m[2][2], rhs[2];
  for (int a = 0; a < 2; ++a) {
    const int p = 2 * a;
    rhs[a] = op.da[a] * edu[p] + op.db[a] * edu[p + 1];
    for (int b = 0; b < 2; ++b) m[a][b] = (a == b ? 1.0 : 0.0) - (op.da[a] * kF[p][b] + op.db[a] * kF[p + 1][b]);
  }
  const double det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  if (det == 0.0) return -400.0;
  const double di0 = (m[1][1] * rhs[0] - m[0][1] * rhs[1]) / det;
  const double di1 = (-m[1][0] * rhs[0] + m[0][0] * rhs[1]) / det;
  const double g = std::fabs(33.0 * (di1 - di0));
  return g < 1e-20 ? -400.0 : 20.0 * std::log10(g);
}

// Measured points of the stage's gain curve; the table follows the
// linearised stage between them.
struct Knot {
  double voltage, db;
};
const Knot kKnots[] = {{-80.0 + 393 * 0.048828125, -99.85},
                       {-60.0, -91.54},
                       {-55.0, -73.50},
                       {-50.0, -56.63},
                       {-45.0, -43.47},
                       {-40.0, -36.08},
                       {-35.0, -32.69},
                       {-30.0, -31.00},
                       {-25.0, -29.98},
                       {-20.0, -29.19},
                       {-15.0, -28.27},
                       {-10.0, -26.69},
                       {-5.0, -23.88},
                       {0.0, -20.261155},
                       {5.0, -16.84},
                       {10.0, -14.06},
                       {15.0, -11.86},
                       {20.0, -10.12}};

}  // namespace

// Four gains from four levels in dB.
TAVRO_SIMD_INLINE void DbToGains4(const Simd::Double4& d, Simd::Double4& out) {
  Simd::Double4 x = d * 0.11512925464970228420;
  x = x < -708.0 ? -708.0 : x;
  x = x > 709.0 ? 709.0 : x;
  Exp4(x, out);
  out = d < -400.0 ? 0.0 : out;
}

TAVRO_SIMD_KERNEL void DbToGains(unsigned n, const float* db, float* dst) {
  using Simd::Double4;
  typedef float Float4U __attribute__((vector_size(16), aligned(4), may_alias));
  typedef int Int8U __attribute__((vector_size(32), aligned(4), may_alias));
  // Levels repeat in long runs (a voltage resting or releasing slowly reads
  // one table entry): eight alike that the last eight alike matched take
  // its converted gain.
  int lastBits = 0;
  float lastGain = 0.0f;
  bool haveLast = false;
  unsigned i = 0;
  for (; i + 8 <= n; i += 8) {
    const Simd::Int8 bits = *reinterpret_cast<const Int8U*>(db + i);
    const Simd::Int8 same = bits == bits[0];
    const bool alike = same[0] & same[1] & same[2] & same[3] & same[4] & same[5] & same[6] & same[7];
    if (alike && haveLast && bits[0] == lastBits) {
      const float g = lastGain;
      *reinterpret_cast<Simd::Float8U*>(dst + i) = Simd::Float8{g, g, g, g, g, g, g, g};
      continue;
    }
    const Double4 d0 = __builtin_convertvector(*reinterpret_cast<const Float4U*>(db + i), Double4);
    const Double4 d1 = __builtin_convertvector(*reinterpret_cast<const Float4U*>(db + i + 4), Double4);
    Double4 g0, g1;
    DbToGains4(d0, g0);
    DbToGains4(d1, g1);
    *reinterpret_cast<Float4U*>(dst + i) = __builtin_convertvector(g0, Simd::Float4);
    *reinterpret_cast<Float4U*>(dst + i + 4) = __builtin_convertvector(g1, Simd::Float4);
    if (alike) {
      lastBits = bits[0];
      lastGain = dst[i];
      haveLast = true;
    }
  }
  for (; i < n; i += 4) {
    const unsigned m = n - i < 4 ? n - i : 4;
    double v[4] = {0.0, 0.0, 0.0, 0.0};
    for (unsigned k = 0; k < m; ++k) v[k] = db[i + k];
    Double4 g;
    DbToGains4(Simd::Load(v), g);
    double w[4];
    Simd::Store(w, g);
    for (unsigned k = 0; k < m; ++k) dst[i + k] = float(w[k]);
  }
}


// ---------------------------------------------------------------------------
// Gain table

TubeGainTable::TubeGainTable() {
  const unsigned knots = sizeof(kKnots) / sizeof(kKnots[0]);
  OperatingPoint op;
  double corrections[sizeof(kKnots) / sizeof(kKnots[0])];
  for (unsigned k = 0; k < knots; ++k) {
    OperatingPoint local;
    corrections[k] = kKnots[k].db - SmallSignalGainDb(kKnots[k].voltage, local);
  }
  for (unsigned i = 0; i < kSize; ++i) {
    if (i < kFirstAboveFloor) {
      db_[i] = kFloorDb;
      continue;
    }
    const double v = kMinVoltage + double(i) * kStep;
    const double raw = SmallSignalGainDb(v, op);
    unsigned k = 0;
    while (k + 2 < knots && v > kKnots[k + 1].voltage) ++k;
    const double t = std::min(1.0, std::max(0.0, (v - kKnots[k].voltage) /
                                                     (kKnots[k + 1].voltage - kKnots[k].voltage)));
    double value = raw + corrections[k] + t * (corrections[k + 1] - corrections[k]);
    if (i > kFirstAboveFloor) value = std::max(value, double(db_[i - 1]));
    db_[i] = float(value);
  }
  for (unsigned i = 0; i < kSize; ++i) linear_[i] = DbToGain(db_[i]);
  for (unsigned i = 0; i + 1 < kSize; ++i) slope_[i] = (linear_[i + 1] - linear_[i]) / kStep;
  slope_[kSize - 1] = 0.0f;
}

const TubeGainTable& TubeGainTable::Get() {
  static const TubeGainTable table;
  return table;
}

void TubeGainTable::DbRow(unsigned n, const float* voltage, float* db) const {
  using Simd::Float4;
  typedef int Int4 __attribute__((vector_size(16)));
  // A voltage resting or releasing slowly keeps its index for long runs:
  // four at the last four's last index take its value.
  float lastIndex = -1.0f, lastDb = 0.0f;
  unsigned i = 0;
  for (; i + 4 <= n; i += 4) {
    const Float4 v = Simd::LoadFour(voltage + i);
    Float4 index = (v - kMinVoltage) / kStep;
    index = index > 0.0f ? index : 0.0f;
    index = index > float(kSize - 1) ? float(kSize - 1) : index;
    if (index[0] == lastIndex && index[1] == lastIndex && index[2] == lastIndex && index[3] == lastIndex) {
      const float d = lastDb;
      Simd::StoreFour(db + i, Float4{d, d, d, d});
      continue;
    }
    const Int4 j = __builtin_convertvector(index, Int4);
    const Float4 f = index - __builtin_convertvector(j, Float4);
    // At the last entry f is 0, and the entry itself is both ends.
    Float4 lo, hi;
    for (int k = 0; k < 4; ++k) {
      const unsigned at = unsigned(j[k]);
      lo[k] = db_[at];
      hi[k] = db_[at + 1 < kSize ? at + 1 : at];
    }
    const Float4 row = lo + f * (hi - lo);
    Simd::StoreFour(db + i, row);
    lastIndex = index[3];
    lastDb = row[3];
  }
  for (; i < n; ++i) db[i] = Db(voltage[i]);
}

float TubeGainTable::LinearSlope(float voltage) const {
  float index = (voltage - kMinVoltage) / kStep;
  if (!(index > 0.0f)) index = 0.0f;
  if (index > float(kSize - 1)) return 0.0f;
  return slope_[unsigned(index)];
}

// ---------------------------------------------------------------------------
// Tube stage

double TubeStage::Current(double a, double b, double* dIda, double* dIdb) {
  static const double c1 = 6.88865945402527e-5, k1 = 3.2012761375879295, s1 = 0.31237542686757147,
                      m1 = 0.19980838280873756, e1 = 1.3532050854769313;
  static const double c2 = 1.910304209058822e-4, k2 = 5.027045476116292, s2 = 0.1989240011356656,
                      m2 = 0.05886817708718024, e2 = 2.0936998841367562;
  const double z1 = s1 * (a + m1 * b), z2 = s2 * (a + m2 * b);
  const double b1 = k1 * SoftPlus(z1), b2 = k2 * SoftPlus(z2);
  const double p1 = b1 > 0.0 ? std::pow(b1, e1 - 1.0) : 0.0;
  const double p2 = b2 > 0.0 ? std::pow(b2, e2 - 1.0) : 0.0;
  const double current = c1 * p1 * b1 + c2 * p2 * b2;
  // d/da of k sp(s (a + m b)) is k s sigma = sigma, as k = 1 / s.
  const double g1 = c1 * e1 * p1 * Logistic(z1), g2 = c2 * e2 * p2 * Logistic(z2);
  if (dIda) *dIda = g1 + g2;
  if (dIdb) *dIdb = g1 * m1 + g2 * m2;
  return current;
}

TubeStage::TubeStage(double sampleRate) {
  const double T = 1.0 / sampleRate;
  const double Q = 1.0 / (2.0 / T - kA);
  ad_ = (2.0 / T + kA) * Q;
  Eigen::Matrix<double, 1, 4> B = Eigen::Matrix<double, 1, 4>::Zero();
  Eigen::Matrix<double, 1, 2> C;
  C << 62500.0, -62500.0;
  Vec4 D;
  D << -0.5, -0.5, 0.5, 0.5;
  Eigen::Matrix<double, 4, 2> F;
  for (int r = 0; r < 4; ++r) {
    F(r, 0) = kF[r][0];
    F(r, 1) = kF[r][1];
    for (int k = 0; k < 4; ++k) e_(r, k) = kE[r][k];
  }
  bd_ = Q * B;
  cd_ = Q * C;
  dAd_ = D * ad_;
  dQB_ = D * (Q * B);
  dQC_ = D * (Q * C);
  kd_ = dQC_ + F;
}

void TubeStage::FlushDenormals() {
  if (std::fabs(s_) < 1e-200) s_ = 0.0;
}

void TubeStage::Reset() {
  s_ = 0.0;
  uPrev_.setZero();
  iPrev_.setZero();
}

double TubeStage::Process(double controlVoltage, double x) {
  const double bias = controlVoltage - 7.2;
  Vec4 u;
  u << bias - x, bias + x, -3.1, 240.0;
  const Vec4 uSum = u + uPrev_;
  const Vec4 p = dAd_ * s_ + dQB_ * uSum + dQC_ * iPrev_ + e_ * u;
  Vec2 i = Vec2::Zero();
  for (int it = 0; it < 32; ++it) {
    const Vec4 v = p + kd_ * i;
    double da1, db1, da2, db2;
    const double q1 = 2.0 * Current(v(0), v(1), &da1, &db1);
    const double q2 = 2.0 * Current(v(2), v(3), &da2, &db2);
    Eigen::Matrix<double, 2, 4> dq = Eigen::Matrix<double, 2, 4>::Zero();
    dq(0, 0) = 2.0 * da1;
    dq(0, 1) = 2.0 * db1;
    dq(1, 2) = 2.0 * da2;
    dq(1, 3) = 2.0 * db2;
    const Vec2 r(q1 - i(0), q2 - i(1));
    const Eigen::Matrix2d J = dq * kd_ - Eigen::Matrix2d::Identity();
    const Vec2 delta = J.partialPivLu().solve(r);
    if (delta.cwiseAbs().maxCoeff() < 1e-6 && r.cwiseAbs().maxCoeff() < 1e-6) break;
    i -= delta;
  }
  s_ = ad_ * s_ + bd_.dot(uSum) + cd_.dot(i + iPrev_);
  uPrev_ = u;
  iPrev_ = i;
  return 33.0 * (i(1) - i(0));
}

// ---------------------------------------------------------------------------
// Detector and feedback solve

namespace {

// log1p(e) to single precision: a short series where e is small (its first
// dropped term below 1e-8 of the value); above, the logarithm of 1 + e in
// double precision (exact to far below a float's rounding once e >= 0.01).
float Log1pSmall(float e) {
  if (e < 0.01f) return e * (1.0f - e * (0.5f - e * (1.0f / 3.0f - e * 0.25f)));
  return float(std::log(1.0 + double(e)));
}

// exp(-26.84) = exp(z1) exp(z2) for the detector's two arguments.
const float kDetectorProduct = float(std::exp(-26.84));

}  // namespace

namespace {

// The detector voltage and its slope, inlined into the feedback solve.
inline __attribute__((always_inline)) float Detector(float v, float* slope) {
  if (v >= 4.084639f) {
    *slope = 0.0f;
    return -100.0f;
  }
  if (v <= 0.0f) {
    // At 0 exactly 0; below, not an amplitude: the plain formula.
    const float z1 = 6.2f * v - 13.42f, z2 = -6.2f * v - 13.42f;
    *slope = -8.4f * 6.2f * (1.0f / (1.0f + std::exp(-z1)) + 1.0f / (1.0f + std::exp(-z2)));
    return -8.4f * (SoftPlusF(z1) - SoftPlusF(z2));
  }
  // Below the cut-off both softplus arguments stay under 17, where the
  // softplus is log1p(exp(z)); exp(z2) is exp(-26.84) / exp(z1), and the
  // exponentials give the logistic slopes too.
  const float e1 = std::exp(6.2f * v - 13.42f), e2 = kDetectorProduct / e1;
  *slope = -8.4f * 6.2f * (e1 / (1.0f + e1) + e2 / (1.0f + e2));
  return -8.4f * (Log1pSmall(e1) - Log1pSmall(e2));
}

// The detector voltage of an amplitude v > 0 alone, by the same operations
// as Detector's value; slope() then gives Detector's slope from the same
// exponentials.
struct DetectorValueAt {
  float value, e1 = 0.0f, e2 = 0.0f;
  bool beyond;
  explicit DetectorValueAt(float v) : beyond(v >= 4.084639f) {
    if (beyond) {
      value = -100.0f;
      return;
    }
    e1 = std::exp(6.2f * v - 13.42f);
    e2 = kDetectorProduct / e1;
    value = -8.4f * (Log1pSmall(e1) - Log1pSmall(e2));
  }
  float slope() const { return beyond ? 0.0f : -8.4f * 6.2f * (e1 / (1.0f + e1) + e2 / (1.0f + e2)); }
};

}  // namespace

float DetectorVoltage(float v) {
  float slope;
  return Detector(v, &slope);
}

float DetectorVoltage(float v, float* slope) { return Detector(v, slope); }

namespace {

// The detector at rest: DetectorVoltage(0), to the bit.
constexpr float kRestDetector = -0.0f;

struct Residual {
  float x, attack, release, voltage;
  const TubeGainTable* table;
  float operator()(float y) const {
    const float v = ControlVoltageStep(voltage, DetectorVoltage(std::fabs(y)), attack, release);
    return x * table->Linear(v) - y;
  }
};

typedef boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>>
    QuietPolicy;

int Sign(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }

}  // namespace

float SolveFeedbackOutput(float x, float attack, float release, float previousVoltage) {
  const Residual f{x, attack, release, previousVoltage, &TubeGainTable::Get()};
  float lo = x >= 0.0f ? 0.0f : -4.0f;
  float hi = x >= 0.0f ? 4.0f : 0.0f;
  float flo = f(lo), fhi = f(hi);
  while (Sign(flo) * Sign(fhi) > 0 && fhi != 0.0f) {
    if (lo != 0.0f) {
      if (lo < -1e12f) break;
      lo *= 10.0f;
      flo = f(lo);
    } else {
      if (hi > 1e12f) break;
      hi *= 10.0f;
      fhi = f(hi);
    }
  }
  if (flo == 0.0f) return lo;
  if (fhi == 0.0f) return hi;

  float c;
  const float m = 0.0963227f * x;
  if (m < 1e-20f) {
    c = x;
  } else {
    const float L = 20.0f * std::log10(m);
    if (L <= 3.0f) {
      c = x;
    } else {
      const float N = L <= 20.0f ? (L - 3.0f) / 17.0f * 5.84472f + 3.0f
                                 : std::min(10.0f, (L - 20.0f) / 30.0f * 1.1077003f + 8.84472f);
      c = std::pow(10.0f, N / 20.0f);
    }
  }
  float d = 0.0f, fd = 0.0f;
  boost::math::tools::detail::bracket(f, lo, hi, c, flo, fhi, d, fd);
  if (Sign(flo) * Sign(fhi) > 0) return std::fabs(flo) < std::fabs(fhi) ? lo : hi;
  boost::uintmax_t maxIter = 50;
  const std::pair<float, float> r = boost::math::tools::toms748_solve(
      f, lo, hi, flo, fhi, boost::math::tools::eps_tolerance<float>(16), maxIter, QuietPolicy());
  return r.first + (r.second - r.first) * 0.5f;
}

namespace {

// The solve where the detector at the bound X gain(V'(0)) pulls the control
// voltage below V: Newton steps from the start inside [0, top].
float SolveBelowBound(const TubeGainTable& table, float x, float X, float top, const DetectorValueAt& atTop,
                      float attack, float release, float V, float start, float* detector) {
  const float rest = kRestDetector;
  float vd = rest, at = 0.0f;  // the detector at the last Y evaluated
  // h at Y with the detector's voltage and slope there.
  const auto hWith = [&](float Y, float detectorY, float dv, float* dh) {
    vd = detectorY;
    at = Y;
    const float v = ControlVoltageStep(V, vd, attack, release);
    const float acting = vd - V < 0.0f ? attack * dv : 0.0f;
    float slope = 0.0f;
    const float gain = table.LinearWithSlope(v, &slope);
    *dh = X * slope * acting - 1.0f;
    return X * gain - Y;
  };
  const auto h = [&](float Y, float* dh) {
    float dv = 0.0f;
    const float detectorY = Detector(Y, &dv);
    return hWith(Y, detectorY, dv, dh);
  };
  float lo = 0.0f, hi = top;
  float dh = 0.0f;
  if (hWith(top, atTop.value, atTop.slope(), &dh) >= 0.0f) {
    *detector = vd;
    return std::copysign(top, x);
  }
  float Y = std::min(std::max(std::fabs(start), lo), hi);
  for (int it = 0; it < 60; ++it) {
    const float r = h(Y, &dh);
    if (r == 0.0f) break;
    if (r > 0.0f)
      lo = Y;
    else
      hi = Y;
    const float step = dh < 0.0f ? r / dh : 0.0f;
    // A Newton step within a float's rounding of Y: Y is the root, and the
    // detector at Y is known.
    if (dh < 0.0f && std::fabs(step) <= 0x1p-24f * Y) break;
    float next = dh < 0.0f ? Y - step : 0.5f * (lo + hi);
    if (!(next > lo && next < hi)) next = 0.5f * (lo + hi);
    const bool done = std::fabs(next - Y) <= 0x1p-20f * next || !(hi - lo > 0x1p-20f * hi);
    Y = next;
    if (done) break;
  }
  *detector = Y == at ? vd : DetectorVoltage(Y);
  return std::copysign(Y, x);
}

// SolveFeedbackOutputFrom with the table in hand, inlined where the engine
// solves a sample: the answer at the bound, where the detector does not act,
// takes one look-up and one exponential; `start()` gives the start of the
// Newton steps only where they are taken.
template <typename Start>
inline __attribute__((always_inline)) float SolveFrom(const TubeGainTable& table, float x, float attack,
                                                      float release, float V, const Start& start, float* detector) {
  const float rest = kRestDetector;
  if (x == 0.0f || !std::isfinite(x)) {
    const float y = x == 0.0f ? 0.0f : SolveFeedbackOutput(x, attack, release, V);
    *detector = x == 0.0f ? rest : DetectorVoltage(std::fabs(y));
    return y;
  }
  const float X = std::fabs(x);
  // h(Y) = X gain(V'(Y)) - Y over the output magnitude Y falls from h(0) > 0.
  // With the detector silent at 0, V'(0) is the release step alone and
  // X gain(V'(0)) bounds the root from above.
  const float top = X * table.Linear(ControlVoltageStep(V, rest, attack, release));
  if (!(top > 0.0f)) {
    *detector = rest;
    return 0.0f;
  }
  // Where the detector at the bound does not pull the control voltage below
  // V, V'(top) is the release step alone, h(top) is 0 and the bound is the
  // root: no slope and no second look-up needed (top > 0 here).
  const DetectorValueAt atTop(top);
  if (!(atTop.value - V < 0.0f)) {
    *detector = atTop.value;
    return std::copysign(top, x);
  }
  return SolveBelowBound(table, x, X, top, atTop, attack, release, V, start(), detector);
}

}  // namespace

float SolveFeedbackOutputFrom(float x, float attack, float release, float V, float start, float* detector) {
  return SolveFrom(TubeGainTable::Get(), x, attack, release, V, [start] { return start; }, detector);
}

float ReleaseBound(float voltage) {
  // The detector's float form lies within 2e-6 (|its value| + 1e-5) of the
  // exact one on its float constants (its argument's roundings, the
  // exponential, the logarithm): w raises the voltage by far more.
  const double w = double(voltage) * (1.0 - 1e-4) + 1e-9;
  if (!(w < 0.0)) return 0.0f;
  // The exact detector reaches w where g(z) = log1p(e^z) - log1p(K e^-z) - c
  // is 0, z = 6.2 t - 13.42; without the second softplus, at z0, at or below
  // that. Newton steps from z0 find the root; z0 serves where they fail.
  const double c = -w / double(8.4f), K = double(kDetectorProduct);
  const double z0 = std::log(std::expm1(c));
  double z = z0;
  if (z0 < 20.0) {
    for (int it = 0; it < 100; ++it) {
      const double e = std::exp(z), e2 = K / e;
      const double g = std::log1p(e) - std::log1p(e2) - c;
      const double step = g / (e / (1.0 + e) + e2 / (1.0 + e2));
      if (!std::isfinite(step)) {
        z = z0;
        break;
      }
      z -= step;
      if (std::fabs(step) <= 1e-13 * std::max(1.0, std::fabs(z))) break;
      if (it == 99) z = z0;
    }
    z = std::max(z0, z - 1e-10 * std::max(1.0, std::fabs(z)));
  }
  const double t = (z + double(13.42f)) / double(6.2f);
  if (!(t > 0.0)) return 0.0f;
  // Below the detector's cut-off, rounded down.
  return std::nextafter(float(std::min(t * (1.0 - 1e-9), 4.0)), 0.0f);
}

float ReferenceLevelDb() {
  static const float value = [] {
    const float x0 = 10.305225f * float(std::pow(10.0, 5.0 / 20.0));
    return GainToDb(SolveFeedbackOutput(x0, 1.0f, 1.0f, 0.0f));
  }();
  return value;
}

// ---------------------------------------------------------------------------
// Element

struct TubeLimiter::State {
  State() : limiter(0, false), safety(1, false) {}
  float threshold = 0.0f, margin = 0.0f, wetAmount = 100.0f, dryAmount = 0.0f;
  bool digitalGain = false, postLimiter = true, truePeak = false;
  bool lastDigitalGain = false, lastPostLimiter = true;
  ZAV::ZAVLimiter limiter;
  // With true peaks on, a second true-peak stage just under the post
  // limiter's ceiling: the post limiter's gain moves within the span that
  // forms each peak between the samples (fastest where a louder passage
  // starts), so its output can pass what it detected; this stage reads that
  // output and its gain hardly moves.
  ZAV::ZAVLimiter safety;
  std::vector<TubeStage> stages;
  GainReductionCallback gainReductionCallback;
  std::vector<float> controlVoltage;
  // Per channel, |y / x| of the last solve that had an input: the next solve
  // starts from its input times this gain, which moves little from sample to
  // sample where the output itself follows the programme.
  std::vector<float> lastGain;
  float attackCoeff = 1.0f, releaseCoeff = 1.0f;
  float attackMs = 1.0f, releaseMs = 1.0f;
  float drive = 1.0f;
  float outputNormalisation = 1.0f;
  float postLimiterCharacter = 2.0f;
  float meterOffset = 0.0f;
  std::vector<float> fallback;  // gain rows when there is no host
};

TubeLimiter::TubeLimiter(ElementHost* host, float sampleRate, ChannelConfig config)
    : ElementDispatcher(host, String("TubeLimiter"), config, 0, 0, sampleRate, 1), state_(new State) {
  State& s = *state_;
  const unsigned channels = GetNumChannels();
  const float reference = ReferenceLevelDb();
  s.limiter.init(channels, GetMaxBlockSize(), sampleRate);
  s.limiter.setTransientMode(false);
  s.limiter.setPsychoacoustic(false);
  s.limiter.setTransientShaping(false);
  s.limiter.setStereoLink(100.0f);
  s.limiter.setCeiling(-0.01f);
  s.limiter.setMaxCharacter(kMaxPostLimiterCharacter);
  s.safety.init(channels, GetMaxBlockSize(), sampleRate);
  s.safety.setCharacter(0.5f);
  s.safety.setStereoLink(100.0f);
  // Its reductions are fractions of a dB: the short look-ahead of the
  // low-latency release serves.
  s.safety.setLowLatency(true);
  s.safety.setTruePeak(true);
  s.safety.setCeiling(kSafetyCeilingDb);
  s.stages.assign(channels, TubeStage(sampleRate));
  s.controlVoltage.assign(channels, 0.0f);
  s.lastGain.assign(channels, 1.0f);
  s.outputNormalisation = DbToGain(-reference);
  if (!host) s.fallback.assign(size_t(GetMaxBlockSize()) * channels, 0.0f);

  registerFloatParam(kThreshold, String("Threshold"), value_range<float>(-50.0f, 0.0f), 0.0f, &s.threshold,
                     [this, reference](float v) {
                       State& st = *state_;
                       st.drive = float(10.305225 * std::pow(10.0, (5.0 - double(v)) / 20.0));
                       st.meterOffset = GainToDb(st.drive) - reference + v;
                     })
      .SetUnits(String("dB"));
  registerFloatParam(kMargin, String("Margin"), value_range<float>(-20.0f, 0.0f), 0.0f, &s.margin)
      .SetUnits(String("dB"));
  registerBoolParam(kDigitalGain, String("Digital Gain"), false, &s.digitalGain, [this](bool v) {
    State& st = *state_;
    if (v && !st.lastDigitalGain)
      for (auto& stage : st.stages) stage.Reset();
    st.lastDigitalGain = v;
  });
  registerBoolParam(kPostLimiter, String("Post Limiter"), true, &s.postLimiter, [this](bool v) {
    State& st = *state_;
    if (v == st.lastPostLimiter) return;
    if (v) {
      st.limiter.reset();
      st.safety.reset();
    }
    st.lastPostLimiter = v;
    if (ElementHost* h = GetHost()) h->NotifyProcessingSideChange();
  });
  registerBoolParam(kTruePeak, String("True Peak"), false, &s.truePeak, [this](bool v) {
    state_->limiter.setTruePeak(v);
    if (v) state_->safety.reset();
    if (ElementHost* h = GetHost()) h->NotifyProcessingSideChange();
  });
  registerFloatParam(kWetAmount, String("Wet Amount"), value_range<float>(0.0f, 100.0f), 100.0f, &s.wetAmount)
      .SetUnits(String("%"));
  registerFloatParam(kDryAmount, String("Dry Amount"), value_range<float>(0.0f, 100.0f), 0.0f, &s.dryAmount)
      .SetUnits(String("%"));
  registerFloatParam(kAttack, String("Compressor Attack [ms]"), value_range<float>(0.1f, 1000.0f), 1.0f, &s.attackMs,
                     [this](float v) { state_->attackCoeff = float(Coefficient(v, GetSampleRate())); })
      .SetUnits(String("ms"));
  registerFloatParam(kRelease, String("Compressor Release [ms]"), value_range<float>(1.0f, 5000.0f), 1.0f,
                     &s.releaseMs,
                     [this](float v) { state_->releaseCoeff = float(Coefficient(v, GetSampleRate())); })
      .SetUnits(String("ms"));
  registerFloatParam(kPostLimiterCharacter, String("Post Limiter Character"), value_range<float>(1.0f, 10.0f), 2.0f,
                     &s.postLimiterCharacter, [this](float v) { state_->limiter.setCharacter(v * 0.15f); });
  finishParamRegistration();
}

TubeLimiter::~TubeLimiter() = default;

void TubeLimiter::SetGainReductionCallback(GainReductionCallback callback) {
  state_->gainReductionCallback = std::move(callback);
}

float TubeLimiter::GetAttackCoeff() const { return state_->attackCoeff; }
float TubeLimiter::GetReleaseCoeff() const { return state_->releaseCoeff; }
float TubeLimiter::GetDrive() const { return state_->drive; }
float TubeLimiter::GetMeterOffset() const { return state_->meterOffset; }
uint64_t TubeLimiter::GetPostLimiterClipCount() const {
  return state_->limiter.clipCount() + state_->safety.clipCount();
}

float TubeLimiter::GetControlVoltage(unsigned channel) const {
  return channel < state_->controlVoltage.size() ? state_->controlVoltage[channel] : 0.0f;
}

namespace {

// The post limiter's latency, and with true peaks the safety stage's.
unsigned PostLimiterLatency(bool truePeak, float fs) {
  const unsigned main =
      ZAV::ZAVLimiter::latencyFor(truePeak, false, false, false, false, false, fs, kMaxPostLimiterCharacter, false);
  if (!truePeak) return main;
  return main + ZAV::ZAVLimiter::latencyFor(true, true, false, false, false, false, fs, 0.5f, true);
}

}  // namespace

unsigned TubeLimiter::ComputeLatency(ElementThreadID thread) {
  if (!GetBoolParam(thread, kPostLimiter)) return 0;
  return PostLimiterLatency(GetBoolParam(thread, kTruePeak), GetSampleRate());
}

unsigned TubeLimiter::ComputeMaxLatency() { return PostLimiterLatency(true, GetSampleRate()); }

unsigned TubeLimiter::GetExtraPoolMemorySize() { return (GetMaxBlockSize() * 4 + 8) * GetNumChannels(); }

void TubeLimiter::ResetDSP() {
  State& s = *state_;
  s.limiter.reset();
  for (auto& stage : s.stages) stage.Reset();
  std::fill(s.controlVoltage.begin(), s.controlVoltage.end(), 0.0f);
  std::fill(s.lastGain.begin(), s.lastGain.end(), 1.0f);
}

void TubeLimiter::ProcessDSP(unsigned frames, float** channels) {
  State& s = *state_;
  const unsigned numChannels = std::min<unsigned>(GetNumChannels(), unsigned(s.stages.size()));
  if (frames == 0 || numChannels == 0) return;
  ElementHost* host = GetHost();
  const unsigned bytes = (frames * 4 + 8) * numChannels;
  void* memory = nullptr;
  float* rows = nullptr;
  if (host) {
    memory = host->Allocate(bytes);
    rows = reinterpret_cast<float*>(static_cast<uint8_t*>(memory) + 8 * numChannels);
  } else {
    rows = s.fallback.data();
  }

  // Non-finite samples to 0, without a branch per sample.
  for (unsigned c = 0; c < numChannels; ++c) {
    float* const x = channels[c];
    for (unsigned n = 0; n < frames; ++n) x[n] = std::fabs(x[n]) <= std::numeric_limits<float>::max() ? x[n] : 0.0f;
  }

  const float dryGain = DbToGain(-s.threshold) * 0.01f * s.dryAmount;
  const float wetGain = s.outputNormalisation * s.wetAmount * 0.01f;
  const TubeGainTable& table = TubeGainTable::Get();
  // A channel's compressor over a block in two passes: the feedback solves,
  // each waiting for the previous sample's control voltage, leave the control
  // voltages in the channel's gain row; the gains and outputs then follow
  // from them sample by sample without that wait. Two channels' solves run
  // side by side in one loop, where the processor overlaps them.
  // A lane's gain |y / x| of its last solve with an input is kept as that
  // output and input, divided only where a solve takes Newton steps.
  struct Lane {
    float* x;
    float* r;
    float v, lastOutput, lastInput;
    float boundVoltage, bound;  // ReleaseBound(boundVoltage)
    float Gain() const { return std::fabs(lastOutput / lastInput); }
  };
  const float attack = s.attackCoeff, release = s.releaseCoeff, drive = s.drive;
  constexpr unsigned kSolveRun = 16;
  const auto solve = [&](Lane& l, unsigned n) {
    const float driven = l.x[n] * drive;
    float detector = 0.0f;
    const float y = SolveFrom(
        table, driven, attack, release, l.v, [&] { return std::fabs(driven) * l.Gain(); }, &detector);
    if (driven != 0.0f) {
      l.lastOutput = y;
      l.lastInput = driven;
    }
    l.v = ControlVoltageStep(l.v, detector, attack, release);
    l.r[n] = l.v;
  };
  const auto lane = [&](unsigned c) {
    return Lane{channels[c], rows + size_t(c) * frames, s.controlVoltage[c], s.lastGain[c], 1.0f, -INFINITY, 0.0f};
  };
  // A lane goes through its block in runs of up to kSolveRun samples. The release
  // step alone (where the detector does not act, and the input does not
  // matter) raises the voltage by at most a factor 1 - m (release + 2^-23)
  // over m samples, so `highest` bounds every voltage of the run and its gain
  // bounds every gain; the samples from the run's start whose input times
  // that gain stays under the release bound for `highest` take the release
  // step, and the first sample past them is solved.
  const float attackAtRest = attack * 0.0f;
  const double rise = 1.0 - double(kSolveRun) * (double(release) + 0x1p-23) - 1e-5;
  const auto step = [&](Lane& l, unsigned& at) {
    const unsigned end = std::min(at + kSolveRun, frames);
    unsigned n = at;
    float v = l.v;
    if (!(v > 0.0f)) {
      const float highest = rise > 0.0 ? float(double(v) * rise) : 0.0f;
      if (highest > l.boundVoltage) {
        // A bound for a voltage a little higher serves the runs that follow.
        float above = highest * 0.99f;
        if (!(above >= highest)) above = highest;
        l.boundVoltage = above;
        l.bound = ReleaseBound(above);
      }
      const float gain = table.Linear(highest) * (1.0f + 0x1p-16f), bound = l.bound;
      while (n < end && std::fabs(l.x[n]) * drive * gain <= bound) ++n;
      if (n > at) {
        for (unsigned m = at; m < n; ++m) {
          v = v + attackAtRest - release * v;
          l.r[m] = v;
        }
        l.v = v;
        // The last solve's output and input, as the solve gives them.
        for (unsigned m = n; m-- > at;) {
          const float driven = l.x[m] * drive;
          if (driven == 0.0f) continue;
          const float top = std::fabs(driven) * table.Linear(l.r[m]);
          l.lastOutput = top > 0.0f ? std::copysign(top, driven) : 0.0f;
          l.lastInput = driven;
          break;
        }
      }
    }
    if (n < end) solve(l, n++);
    at = n;
  };
  const auto finish = [&](const Lane& l, unsigned c) {
    // Long releases would otherwise decay into denormals during silence.
    s.controlVoltage[c] = std::fabs(l.v) < 1e-20f ? 0.0f : l.v;
    s.lastGain[c] = l.Gain();
    TubeStage& stage = s.stages[c];
    if (s.digitalGain) {
      // The gains of the table in runs, converted together.
      constexpr unsigned kRun = 64;
      float g[kRun], linear[kRun];
      const float meterOffset = s.meterOffset;
      for (unsigned at = 0; at < frames; at += kRun) {
        const unsigned m = std::min(kRun, frames - at);
        table.DbRow(m, l.r + at, g);
        DbToGains(m, g, linear);
        float* const x = l.x + at;
        float* const r = l.r + at;
        for (unsigned k = 0; k < m; ++k) {
          const float in = x[k];
          const float driven = in * drive;
          r[k] = meterOffset + g[k];
          x[k] = in * dryGain + (driven * linear[k]) * wetGain;
        }
      }
    } else {
      for (unsigned n = 0; n < frames; ++n) {
        const float in = l.x[n];
        const float driven = in * s.drive;
        const float v = l.r[n];
        const float g = table.Db(v);
        l.r[n] = s.meterOffset + g;
        const float w = float(stage.Process(v, driven));
        l.x[n] = in * dryGain + w * wetGain;
      }
    }
    stage.FlushDenormals();
  };
  unsigned c = 0;
  for (; c + 2 <= numChannels; c += 2) {
    Lane a = lane(c), b = lane(c + 1);
    unsigned na = 0, nb = 0;
    while (na < frames || nb < frames) {
      if (na < frames) step(a, na);
      if (nb < frames) step(b, nb);
    }
    finish(a, c);
    finish(b, c + 1);
  }
  if (c < numChannels) {
    Lane a = lane(c);
    for (unsigned n = 0; n < frames;) step(a, n);
    finish(a, c);
  }

  if (s.postLimiter) {
    s.limiter.process(channels, frames, channels);
    if (s.limiter.isTruePeak()) s.safety.process(channels, frames, channels);
    const float trim = DbToGain(s.margin);
    for (unsigned c = 0; c < numChannels; ++c)
      for (unsigned n = 0; n < frames; ++n) channels[c][n] *= trim;
  }

  if (s.gainReductionCallback) {
    DbToGains(frames, rows, rows);
    s.gainReductionCallback(frames, rows);
  }
  if (host) host->Free(memory, bytes);
}

}  // namespace TubeLimiter
}  // namespace Shared
}  // namespace DSP
