/*
 * Solves the nonlinear equation of a tube stage in advance, then runs the stage from a table.
 * Discretize turns the circuit equations into per-sample matrices, and BuildTable uses them to
 * find the port currents on a grid of voltages with the Newton solver of KorenFunction. Step turns
 * state and input into a grid position, interpolates the currents and advances the state. Read
 * takes matrices and table from a stream instead and can share a table between stages through a
 * map of weak references. So a stage needs Discretize and then BuildTable, or Read, before Step
 * yields tube currents.
 */
#include "dsp/modules/Exciter/TubeModel.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "TsBase/Util/DataStream.h"
#include "TsBase/Util/FileStream.h"

namespace DSP {

namespace {
inline double MaxAbs(const Eigen::Vector2d& v) { return std::max(std::fabs(v[0]), std::fabs(v[1])); }
// Widened from the float literal, so it equals the limit in TubeDCBlocker exactly.
const double kFlushLimit = double(1e-18f);
}  // namespace

KorenFunction::KorenFunction(double mu, double ex, double kg1, double kp, double vct, double kvb, double vgamma,
                             double rgk, double w)
    : mu_(mu), ex_(ex), kg1_(kg1), kp_(kp), vct_(vct), kvb_(kvb), vgamma_(vgamma), rgk_(rgk), w_(w) {
  // Parabola joining zero current below lo_ to the line (vg - vgamma) / rgk above hi_, with equal
  // value and slope at both joints. With the defaults lo_ is -0.15 and hi_ is 0.85, where both
  // pieces give 0.5 / 1300. Neither w nor rgk may be zero.
  c2_ = 1.0 / (4.0 * w_ * rgk_);
  c1_ = (w_ - vgamma_) / (2.0 * w_ * rgk_);
  c0_ = -(vgamma_ - w_) * (vgamma_ - w_) * c2_ - c1_ * (vgamma_ - w_);
  lo_ = vgamma_ - w_;
  hi_ = vgamma_ + w_;
}

Eigen::Vector2d KorenFunction::Evaluate(const Eigen::Vector2d& v) const {
  const double vg = v[0], vp = v[1];
  double ig;
  if (vg < lo_) ig = 0.0;
  else if (vg > hi_) ig = (vg - vgamma_) / rgk_;
  else ig = c2_ * vg * vg + c1_ * vg + c0_;
  const double e1 = kp_ * ((vg + vct_) / std::sqrt(vp * vp + kvb_) + 1.0 / mu_);
  // Above 40, log(1 + exp(e1)) equals e1 to double precision, and the shortcut keeps exp from
  // overflowing.
  const double l = e1 > 40.0 ? e1 : std::log1p(std::exp(e1));
  const double e2 = (vp / kp_) * l;
  // A negative plate voltage makes e2 negative, and pow with a fractional exponent would then
  // return NaN.
  const double ip = e2 >= 0.0 ? 2.0 * std::pow(e2, ex_) / kg1_ : 0.0;
  return Eigen::Vector2d(ig, ip);
}

// Derivatives of Evaluate, with grid current in row 0 and plate current in row 1. Change the two
// together, or Newton steps go the wrong way. Grid current does not depend on vp, so (0, 1) stays
// zero.
Eigen::Matrix2d KorenFunction::Jacobian(const Eigen::Vector2d& v) const {
  const double vg = v[0], vp = v[1];
  Eigen::Matrix2d j = Eigen::Matrix2d::Zero();
  if (vg < lo_) j(0, 0) = 0.0;
  else if (vg > hi_) j(0, 0) = 1.0 / rgk_;
  else j(0, 0) = 2.0 * c2_ * vg + c1_;
  const double s = std::sqrt(vp * vp + kvb_);
  const double e1 = kp_ * ((vg + vct_) / s + 1.0 / mu_);
  double l, sigma;
  if (e1 < 40.0) {
    const double ee = std::exp(e1);
    l = std::log1p(ee);
    // Slope of log1p(exp(e1)), which tends to 1 for large e1.
    sigma = ee / (1.0 + ee);
  } else {
    l = e1;
    sigma = 1.0;
  }
  const double e2 = (vp / kp_) * l;
  // Plate current is constant zero here, and row 1 still holds its initial zeros.
  if (e2 < 0.0) return j;
  const double common = 2.0 * ex_ * std::pow(e2, ex_ - 1.0);
  j(1, 0) = common * vp * sigma / (s * kg1_);
  j(1, 1) = common * (l / kp_ - sigma * vp * vp * (vg + vct_) / (s * s * s)) / kg1_;
  return j;
}

// Newton iteration on f(K i + p) - i - (1 - lambda) r = 0. It changes i in place, even when it
// returns false.
bool KorenFunction::NewtonSolve(Eigen::Vector2d& i, double lambda, const Eigen::Vector2d& r,
                                const Eigen::Matrix2d& K, const Eigen::Vector2d& p) const {
  for (int it = 0; it < 512; ++it) {
    const Eigen::Vector2d v = K * i + p;
    const Eigen::Vector2d R = Evaluate(v) - i - (1.0 - lambda) * r;
    const Eigen::Matrix2d J = Jacobian(v) * K - Eigen::Matrix2d::Identity();
    const Eigen::Vector2d delta = J.fullPivLu().solve(R);
    // Leaving early takes a small step and a small residual. The final test asks for the residual
    // alone, so using up all 512 rounds can still count as success.
    if (MaxAbs(delta) < 1e-8 && MaxAbs(R) < 1e-4) break;
    i -= delta;
  }
  return MaxAbs(Evaluate(K * i + p) - i - (1.0 - lambda) * r) < 1e-4;
}

// At lambda = 0 the starting i solves the shifted equation, since r is its own error; raising
// lambda to 1 removes the shift. With h = 1 the solves are at 0 and 1, with h = 0.5 at 0, 0.5 and
// 1. A failure halves h and goes on from the i it left, down to h = 1 / 32768.
bool KorenFunction::Solve(Eigen::Vector2d& i, const Eigen::Matrix2d& K, const Eigen::Vector2d& p) const {
  double h = 1.0;
  for (int attempt = 0; attempt < 16; ++attempt) {
    double lambda = 0.0;
    Eigen::Vector2d r = Evaluate(K * i + p) - i;
    const int steps = int(std::ceil(1.0 / h)) + 1;
    for (int s = 0; s < steps; ++s) {
      if (!NewtonSolve(i, lambda, r, K, p)) {
        h *= 0.5;
        break;
      }
      if (lambda == 1.0) return true;
      lambda = std::min(1.0, lambda + h);
      r = Evaluate(K * i + p) - i;
    }
  }
  return false;
}

KState::KState(double sampleRate, const KorenFunction& koren) : fs_(sampleRate), koren_(koren) {}

void KState::Discretize(const M33& A, const M32& B, const M32& C, const M23& D, const M22& E, const M22& F) {
  A_ = A;
  B_ = B;
  C_ = C;
  D_ = D;
  E_ = E;
  F_ = F;
  // Trapezoidal rule with alpha = 2 / T, 96000 at 48000 Hz: (alpha I - A) x[n] = (alpha I + A)
  // x[n-1] + B (u[n] + u[n-1]) + C (i[n] + i[n-1]).
  const double alpha = 2.0 * fs_;
  const M33 I = M33::Identity();
  M_ = (alpha * I - A_).inverse();
  // Putting x[n] into v = D x + E u + F i splits v into K_ i[n] and a part p that is known
  // beforehand. G_, H_, Hp_ and Kp_ form p in Step.
  G_ = D_ * M_ * (alpha * I + A_);
  Hp_ = D_ * M_ * B_;
  H_ = Hp_ + E_;
  Kp_ = D_ * M_ * C_;
  Ad_ = M_ * (alpha * I + A_);
  Bd_ = M_ * B_;
  Cd_ = M_ * C_;
  K_ = Kp_ + F_;
}

void KState::BuildTable(double lo0, double hi0, double lo1, double hi1, unsigned n0, unsigned n1, double, double,
                        const std::atomic<bool>* stop) {
  lo0_ = lo0;
  hi0_ = hi0;
  lo1_ = lo1;
  hi1_ = hi1;
  n0_ = n0;
  n1_ = n1;
  const uint32_t n = n0 * n1;
  // The array deleter is given explicitly, since shared_ptr of a plain element type would call
  // delete, not delete[].
  std::shared_ptr<KTableEntry> table(new KTableEntry[n ? n : 1], std::default_delete<KTableEntry[]>());
  // Carried from point to point as the starting value, because neighbouring points tend to have
  // close solutions.
  Eigen::Vector2d i(0.0, 0.0);
  for (uint32_t k = 0; k < n; ++k) {
    if (stop && (k & 1023u) == 0 && stop->load()) return;
    // p1 runs fastest, the layout Step indexes: with n1 = 360, k = 361 is point (1, 1). A
    // single-point axis is handled apart to avoid dividing by zero.
    const double p0 = n0 == 1 ? lo0 : lo0 + (hi0 - lo0) * double((k / n1) % n0) / double(n0 - 1);
    const double p1 = n1 == 1 ? lo1 : lo1 + (hi1 - lo1) * double(k % n1) / double(n1 - 1);
    koren_.Solve(i, K_, Eigen::Vector2d(p0, p1));  // a failed solve keeps its last iterate
    table.get()[k] = KTableEntry{i[0], i[1]};
  }
  // Published after the loop, so a stopped build cannot leave a half-filled table in use.
  tableSize_ = n;
  table_ = table;
  ComputeLookup();
}

void KState::ComputeLookup() {
  // Maps lo to 0 and hi to n - 1. For -600 to 300 with 360 points, s0_ is about 0.3989 and o0_
  // about 239.33, so 0 V lies a third of the way from point 239 to 240.
  s0_ = (double(n0_) - 1.0) / (hi0_ - lo0_);
  o0_ = -lo0_ * s0_;
  s1_ = (double(n1_) - 1.0) / (hi1_ - lo1_);
  o1_ = -lo1_ * s1_;
}

void KState::Step(const Eigen::Vector2d& u) {
  // Needs x, uPrev and iPrev of the previous sample, which is why they are overwritten last.
  const Eigen::Vector2d p = G_ * x + H_ * u + Hp_ * uPrev + Kp_ * iPrev;
  Eigen::Vector2d i(0.0, 0.0);
  const KTableEntry* t = table_.get();
  // With no table or fewer than two points on an axis the currents stay zero. The test also keeps
  // n0_ - 2 from wrapping.
  if (t && n0_ >= 2 && n1_ >= 2) {
    const double c0 = s0_ * p[0] + o0_;
    const double c1 = s1_ * p[1] + o1_;
    // NaN and values beyond the grid land on an edge cell.
    double j0d = c0 >= 0.0 ? std::trunc(c0) : 0.0;
    double j1d = c1 >= 0.0 ? std::trunc(c1) : 0.0;
    j0d = std::min(j0d, double(n0_ - 2));
    j1d = std::min(j1d, double(n1_ - 2));
    // Converted after clamping, since an out-of-range double to unsigned conversion is undefined.
    const unsigned j0 = unsigned(j0d), j1 = unsigned(j1d);
    // The fractions are not clamped, so beyond the grid the edge cell is extended linearly: c0 =
    // -0.5 gives j0 = 0, f0 = -0.5 and weights 1.5 and -0.5 along that axis.
    const double f0 = c0 - j0d, f1 = c1 - j1d;
    const KTableEntry& a = t[size_t(j0) * n1_ + j1];
    const KTableEntry& b = t[size_t(j0 + 1) * n1_ + j1];
    const KTableEntry& c = t[size_t(j0) * n1_ + j1 + 1];
    const KTableEntry& d = t[size_t(j0 + 1) * n1_ + j1 + 1];
    const double wa = (1 - f0) * (1 - f1), wb = f0 * (1 - f1), wc = (1 - f0) * f1, wd = f0 * f1;
    i[0] = wa * a.ig + wb * b.ig + wc * c.ig + wd * d.ig;
    i[1] = wa * a.ip + wb * b.ip + wc * c.ip + wd * d.ip;
  }
  Eigen::Vector3d nx = Ad_ * x + Bd_ * (u + uPrev) + Cd_ * (i + iPrev);
  // Keeps decaying states out of the slow denormal range.
  for (int k = 0; k < 3; ++k)
    if (std::fabs(nx[k]) <= kFlushLimit) nx[k] = 0.0;
  x = nx;
  uPrev = u;
  iPrev = i;
}

template <typename Matrix>
void readMatrix(Util::DataStream& stream, Matrix& m) {
  const unsigned rows = stream.ReadUnsignedInt();
  const unsigned cols = stream.ReadUnsignedInt();
  // A wrong shape throws before m is touched.
  if (rows != unsigned(Matrix::RowsAtCompileTime) || cols != unsigned(Matrix::ColsAtCompileTime))
    throw Util::Exception::DataStreamIO(String("Expected to read a %1x%2 matrix")
                                            .Arg(int(Matrix::RowsAtCompileTime))
                                            .Arg(int(Matrix::ColsAtCompileTime)),
                                        String(), 0);
  for (int r = 0; r < Matrix::RowsAtCompileTime; ++r)
    for (int c = 0; c < Matrix::ColsAtCompileTime; ++c) m(r, c) = stream.ReadDouble();
}

template <typename Matrix>
void writeMatrix(Util::DataStream& stream, const Matrix& m) {
  stream.Write(unsigned(Matrix::RowsAtCompileTime));
  stream.Write(unsigned(Matrix::ColsAtCompileTime));
  for (int r = 0; r < Matrix::RowsAtCompileTime; ++r)
    for (int c = 0; c < Matrix::ColsAtCompileTime; ++c) stream.Write(double(m(r, c)));
}

// The template bodies are in this source file, so other sources can link only to the types listed
// here. A new matrix type needs its own pair of lines.
template void readMatrix(Util::DataStream&, Eigen::Matrix3d&);
template void readMatrix(Util::DataStream&, Eigen::Matrix<double, 3, 2>&);
template void readMatrix(Util::DataStream&, Eigen::Matrix<double, 2, 3>&);
template void readMatrix(Util::DataStream&, Eigen::Matrix2d&);
template void readMatrix(Util::DataStream&, Eigen::Vector3d&);
template void readMatrix(Util::DataStream&, Eigen::Vector2d&);
template void writeMatrix(Util::DataStream&, const Eigen::Matrix3d&);
template void writeMatrix(Util::DataStream&, const Eigen::Matrix<double, 3, 2>&);
template void writeMatrix(Util::DataStream&, const Eigen::Matrix<double, 2, 3>&);
template void writeMatrix(Util::DataStream&, const Eigen::Matrix2d&);
template void writeMatrix(Util::DataStream&, const Eigen::Vector3d&);
template void writeMatrix(Util::DataStream&, const Eigen::Vector2d&);

void KState::Read(Util::DataStream& stream, KTableMap* tableMap) {
  const double rate = stream.ReadDouble();
  if (rate != fs_)
    throw Util::Exception::DataStreamIO(String("Expected a sampling rate of %1").Arg(fs_),
                                        String("../src/Exciter/KState"), 251);
  readMatrix(stream, A_);
  readMatrix(stream, B_);
  readMatrix(stream, C_);
  readMatrix(stream, D_);
  readMatrix(stream, E_);
  readMatrix(stream, F_);
  readMatrix(stream, M_);
  readMatrix(stream, G_);
  readMatrix(stream, H_);
  readMatrix(stream, Hp_);
  readMatrix(stream, Kp_);
  readMatrix(stream, Ad_);
  readMatrix(stream, Bd_);
  readMatrix(stream, Cd_);
  // K_ is not stored: BuildTable needs it, but Step does not.
  lo0_ = stream.ReadDouble();
  hi0_ = stream.ReadDouble();
  lo1_ = stream.ReadDouble();
  hi1_ = stream.ReadDouble();
  n0_ = stream.ReadUnsignedInt();
  n1_ = stream.ReadUnsignedInt();
  const uint64_t n = stream.ReadUnsignedLongLong();
  // The lookup reads cells (j0 + 1, j1 + 1) of an n0 x n1 grid: the table must
  // hold exactly that grid, and the grid needs a positive finite extent.
  if (n0_ < 2 || n1_ < 2 || n != uint64_t(n0_) * uint64_t(n1_) || !std::isfinite(lo0_) || !std::isfinite(hi0_) ||
      !std::isfinite(lo1_) || !std::isfinite(hi1_) || !(hi0_ > lo0_) || !(hi1_ > lo1_))
    throw Util::Exception::DataStreamIO(String("Invalid lookup grid"), String(), 0);
  // Checked as a count, so that no product of the grid sizes can wrap.
  const uint64_t remaining = stream.GetRemaining();
  if (n > remaining / sizeof(KTableEntry))
    throw Util::Exception::DataStreamIO(String("Lookup table extends past the end of the data"), String(), 0);
  const uint64_t bytes = n * sizeof(KTableEntry);
  // Let go first, so that a table held by this stage alone counts as expired in the sweep below.
  table_.reset();
  std::string key;
  KTableCacheEntry* entry = nullptr;
  if (tableMap) {
    if (auto* file = dynamic_cast<Util::FileStream*>(&stream)) {
      for (auto it = tableMap->begin(); it != tableMap->end();)
        it = it->second.table.expired() ? tableMap->erase(it) : std::next(it);
      // The position is now the start of the table data, so two stages in one file get different
      // keys.
      key = (String("%1@%2").Arg(file->GetPath().GetPathString()).Arg(stream.GetPosition())).StdString();
      entry = &(*tableMap)[key];
      // Locking before the test keeps the table alive while it is checked and taken over.
      KTable held = entry->table.lock();
      if (held && entry->size == n) table_ = std::move(held);
    }
  }
  if (table_) {
    // A hit must still move past the table, since another stage may follow. A 360 x 360 table of
    // 16-byte entries takes 2073600 bytes.
    stream.Skip(int(bytes));
  } else {
    // Filled before it is shared: if ReadBytes throws, neither table_ nor the map refers to
    // partial data.
    std::shared_ptr<KTableEntry> table(new KTableEntry[size_t(n)], std::default_delete<KTableEntry[]>());
    stream.ReadBytes(unsigned(bytes), table.get());
    table_ = table;
    if (entry) {
      entry->table = table_;
      entry->size = n;
    }
  }
  tableSize_ = n;
  ComputeLookup();
}

// The order must match Read. The running state is left out; the models store their resting points
// themselves.
void KState::Write(Util::DataStream& stream) const {
  stream.Write(fs_);
  writeMatrix(stream, A_);
  writeMatrix(stream, B_);
  writeMatrix(stream, C_);
  writeMatrix(stream, D_);
  writeMatrix(stream, E_);
  writeMatrix(stream, F_);
  writeMatrix(stream, M_);
  writeMatrix(stream, G_);
  writeMatrix(stream, H_);
  writeMatrix(stream, Hp_);
  writeMatrix(stream, Kp_);
  writeMatrix(stream, Ad_);
  writeMatrix(stream, Bd_);
  writeMatrix(stream, Cd_);
  stream.Write(lo0_);
  stream.Write(hi0_);
  stream.Write(lo1_);
  stream.Write(hi1_);
  stream.Write(n0_);
  stream.Write(n1_);
  stream.Write((unsigned long long)tableSize_);
  // Entries are passed as they lie in memory, so the layout of KTableEntry is part of the format.
  if (tableSize_) stream.WriteBytes(unsigned(tableSize_ * sizeof(KTableEntry)), table_.get());
}

}  // namespace DSP
