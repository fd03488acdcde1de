#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "math/ExpLog.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The inline forms as this file compiles them and the row kernels as the
// processor's variant does, value by value.
struct Forms {
  std::vector<double> inlined, row;
};
Forms Exp(const std::vector<double>& x) {
  Forms f{std::vector<double>(x.size()), std::vector<double>(x.size())};
  for (size_t i = 0; i < x.size(); ++i) f.inlined[i] = ExpLog::ExpNonPositive(x[i]);
  ExpLog::ExpNonPositiveRow(x.data(), f.row.data(), unsigned(x.size()));
  return f;
}
Forms Log(const std::vector<double>& x) {
  Forms f{std::vector<double>(x.size()), std::vector<double>(x.size())};
  for (size_t i = 0; i < x.size(); ++i) f.inlined[i] = ExpLog::LogPositive(x[i]);
  ExpLog::LogPositiveRow(x.data(), f.row.data(), unsigned(x.size()));
  return f;
}

// The four-lane form's row against the scalar row, both compiled alike:
// the same bits in every lane, in range or out, whatever its neighbours.
void ExpectFourLanesAsScalar(std::vector<double> x, void (*scalar)(const double*, double*, unsigned),
                             void (*four)(const double*, double*, unsigned)) {
  // Each value also beside each kind of neighbour: shifted through the lanes.
  const size_t n = x.size();
  for (size_t k = 1; k < 4; ++k) x.push_back(x[k % n]);
  while (x.size() % 4) x.push_back(x[x.size() % n]);
  for (size_t shift = 0; shift < 4; ++shift) {
    std::vector<double> in(x.size());
    for (size_t i = 0; i < x.size(); ++i) in[i] = x[(i + shift) % x.size()];
    std::vector<double> a(in.size());
    scalar(in.data(), a.data(), unsigned(in.size()));
    // The rows read and write at each address a double may have, whatever
    // the vector's own alignment.
    std::vector<double> from(in.size() + 3), to(in.size() + 3);
    for (size_t offset = 0; offset < 4; ++offset) {
      std::copy(in.begin(), in.end(), from.begin() + offset);
      four(from.data() + offset, to.data() + offset, unsigned(in.size()));
      const double* b = to.data() + offset;
      for (size_t i = 0; i < in.size(); ++i) {
        if (std::isnan(a[i]) && std::isnan(b[i])) continue;
        uint64_t ba, bb;
        std::memcpy(&ba, &a[i], 8);
        std::memcpy(&bb, &b[i], 8);
        ASSERT_EQ(ba, bb) << in[i] << " in lane " << i % 4 << " at offset " << offset << ": " << b[i] << " against "
                          << a[i];
      }
    }
  }
}

// libm's value, or the same non-finite class and sign.
bool SameSpecial(double got, double want) {
  if (std::isnan(want)) return std::isnan(got);
  return got == want;
}

}  // namespace

// The exponential over its table's whole range [-708, 0] (every argument the
// compressor's knee and gain give it) within 2^-51 of libm relative, with
// the ends, numbers near 0 and the table's steps; beyond the range and for
// Inf and NaN, libm's value itself. The four-lane form gives the scalar
// form's bits, out-of-range lanes among in-range ones included.
TEST(ExpLog, ExpNonPositiveFollowsLibm) {
  std::vector<double> x = {0.0, -0.0, -DBL_TRUE_MIN, -DBL_MIN, -1e-300, -1e-17, -1e-10, -0.5, -1.0,
                           -0.0054152123481245725, -0.010830424696249145, -std::log(2.0), -10.0, -100.0,
                           -706.0, -707.999999, -708.0};
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> wide(-708.0, 0.0), narrow(-1.0, 0.0);
  for (int i = 0; i < 200000; ++i) x.push_back(wide(rng));
  for (int i = 0; i < 100000; ++i) x.push_back(narrow(rng));
  for (int k = 0; k <= 64 * 16; ++k) x.push_back(-k * std::log(2.0) / 64.0);
  const Forms f = Exp(x);
  double worst = 0.0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double want = std::exp(x[i]);
    for (double got : {f.inlined[i], f.row[i]}) {
      const double relative = std::fabs(got - want) / want;
      worst = std::max(worst, relative);
      ASSERT_LE(relative, 0x1p-51) << x[i] << ": " << got << " against " << want;
    }
  }
  RecordProperty("worst_relative", testing::PrintToString(worst));

  const std::vector<double> outside = {-708.0000001, -745.0, -745.2, -1e30, -kInf, DBL_TRUE_MIN, 1e-300, 1.0,
                                       700.0, 1e30, kInf, kNaN, -kNaN};
  const Forms g = Exp(outside);
  for (size_t i = 0; i < outside.size(); ++i) {
    EXPECT_TRUE(SameSpecial(g.inlined[i], std::exp(outside[i]))) << outside[i];
    EXPECT_TRUE(SameSpecial(g.row[i], std::exp(outside[i]))) << outside[i];
  }
  std::vector<double> mixed(x.begin(), x.begin() + 40000);
  for (size_t i = 0; i < outside.size(); ++i) mixed.insert(mixed.begin() + std::ptrdiff_t(i * 7), outside[i]);
  ExpectFourLanesAsScalar(mixed, &ExpLog::ExpNonPositiveRow, &ExpLog::ExpNonPositive4Row);
}

// The logarithm over every normal positive number within 2^-51 of libm
// absolute where |log| < 1 and 2^-51 relative beyond: every binade's ends,
// the table's seams at sqrt(1/2), 1 and sqrt(2) and their neighbours, and
// random mantissas and exponents; zero, denormals, Inf and NaN give libm's
// value. The four-lane form gives the scalar form's bits, as above.
TEST(ExpLog, LogPositiveFollowsLibm) {
  std::vector<double> x = {DBL_MIN, DBL_MAX, 1e-20, 1.0, std::sqrt(0.5), std::sqrt(2.0), 0.5, 2.0, 1e30, 0.7, 1.3};
  for (double v : {std::sqrt(0.5), 1.0, std::sqrt(2.0), 2.0, 0.5})
    for (double d = v, up = v; d > v * 0.999999999999; d = std::nextafter(d, 0.0), up = std::nextafter(up, kInf)) {
      x.push_back(d);
      x.push_back(up);
    }
  for (int e = -1022; e <= 1023; ++e) {
    x.push_back(std::ldexp(1.0, e));
    x.push_back(std::ldexp(1.9999999999999998, e));
  }
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0), nearOne(0.9, 1.1);
  std::uniform_int_distribution<int> exponent(-1022, 1023);
  for (int i = 0; i < 200000; ++i) x.push_back(std::ldexp(mantissa(rng), exponent(rng)));
  for (int i = 0; i < 100000; ++i) x.push_back(nearOne(rng));
  const Forms f = Log(x);
  double worst = 0.0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double want = std::log(x[i]);
    for (double got : {f.inlined[i], f.row[i]}) {
      const double scaled = std::fabs(got - want) / std::max(1.0, std::fabs(want));
      worst = std::max(worst, scaled);
      ASSERT_LE(scaled, 0x1p-51) << x[i] << ": " << got << " against " << want;
    }
  }
  RecordProperty("worst_scaled", testing::PrintToString(worst));

  const std::vector<double> outside = {0.0, -0.0, DBL_TRUE_MIN, DBL_MIN * 0.5, -1.0, -kInf, kInf, kNaN};
  const Forms g = Log(outside);
  for (size_t i = 0; i < outside.size(); ++i) {
    EXPECT_TRUE(SameSpecial(g.inlined[i], std::log(outside[i]))) << outside[i];
    EXPECT_TRUE(SameSpecial(g.row[i], std::log(outside[i]))) << outside[i];
  }
  std::vector<double> mixed(x.begin(), x.begin() + 40000);
  for (size_t i = 0; i < outside.size(); ++i) mixed.insert(mixed.begin() + std::ptrdiff_t(i * 7), outside[i]);
  ExpectFourLanesAsScalar(mixed, &ExpLog::LogPositiveRow, &ExpLog::LogPositive4Row);
}

// Softplus's tail and its slope over [0, 40) (every |u| the compressor's knee
// gives them) against log1p(exp(-z)) and exp(-z) / (1 + exp(-z)) in libm:
// within 2^-51 absolute and 2^-49 relative, at the pieces' ends and centres
// and between; from 40 on and for Inf and NaN, 0 (the tail is below 5e-18
// there).
TEST(ExpLog, SoftplusTailFollowsLibm) {
  std::vector<double> z = {0.0, DBL_TRUE_MIN, 1e-300, 1e-10, 39.999999999, std::nextafter(40.0, 0.0)};
  for (int k = 0; k <= 80; ++k)
    for (double at : {0.0, 0.25})
      for (double d : {0.0, 1e-12, -1e-12}) z.push_back(std::max(0.0, 0.5 * k + at + d));
  std::mt19937_64 rng(13);
  std::uniform_real_distribution<double> wide(0.0, 40.0), low(0.0, 3.0);
  for (int i = 0; i < 100000; ++i) z.push_back(wide(rng));
  for (int i = 0; i < 100000; ++i) z.push_back(low(rng));
  std::vector<double> tail(z.size()), slope(z.size());
  ExpLog::SoftplusTailRow(z.data(), tail.data(), slope.data(), unsigned(z.size()));
  double worstTail = 0.0, worstSlope = 0.0;
  for (size_t i = 0; i < z.size(); ++i) {
    if (z[i] >= 40.0) continue;
    const double t = std::exp(-z[i]), wantTail = std::log1p(t), wantSlope = t / (1.0 + t);
    const ExpLog::TailPiece at = ExpLog::FindTailPiece(z[i]);
    const double inlinedTail = ExpLog::SoftplusTail(at), inlinedSlope = ExpLog::SoftplusTailSlope(at);
    for (double got : {tail[i], inlinedTail}) {
      worstTail = std::max(worstTail, std::fabs(got - wantTail));
      ASSERT_LE(std::fabs(got - wantTail), 0x1p-51) << z[i];
    }
    for (double got : {slope[i], inlinedSlope}) {
      worstSlope = std::max(worstSlope, std::fabs(got - wantSlope) / wantSlope);
      ASSERT_LE(std::fabs(got - wantSlope), 0x1p-49 * wantSlope) << z[i];
    }
  }
  RecordProperty("worst_tail", testing::PrintToString(worstTail));
  RecordProperty("worst_slope", testing::PrintToString(worstSlope));

  const std::vector<double> beyond = {40.0, 40.5, 700.0, 1e300, kInf, kNaN};
  std::vector<double> t(beyond.size()), s(beyond.size());
  ExpLog::SoftplusTailRow(beyond.data(), t.data(), s.data(), unsigned(beyond.size()));
  for (size_t i = 0; i < beyond.size(); ++i) {
    EXPECT_EQ(t[i], 0.0) << beyond[i];
    EXPECT_EQ(s[i], 0.0) << beyond[i];
    if (!std::isnan(beyond[i])) {
      EXPECT_LT(std::log1p(std::exp(-beyond[i])), 5e-18) << beyond[i];
    }
  }
}
