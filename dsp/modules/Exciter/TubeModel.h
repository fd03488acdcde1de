#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include <eigen3/Eigen/Dense>

#include "TsBase/Util/String.h"

namespace Util {
class DataStream;
}

namespace DSP {

// Solved port currents (i_g, i_p) of one grid point.
struct KTableEntry {
  double ig;
  double ip;
};
typedef std::shared_ptr<const KTableEntry> KTable;
// Tables read from model files, keyed by "path@offset". The map only lends
// a table to the models that hold it: once none does (an exciter left that
// rate), it goes, and its entry with the next read.
struct KTableCacheEntry {
  std::weak_ptr<const KTableEntry> table;
  uint64_t size = 0;
};
typedef std::unordered_map<std::string, KTableCacheEntry> KTableMap;

// Triode grid and plate currents as functions of the port voltages.
class KorenFunction {
 public:
  KorenFunction(double mu = 106, double ex = 1.46, double kg1 = 1572, double kp = 464, double vct = 0.49,
                double kvb = 179, double vgamma = 0.35, double rgk = 1300, double w = 0.5);

  Eigen::Vector2d Evaluate(const Eigen::Vector2d& v) const;
  Eigen::Matrix2d Jacobian(const Eigen::Vector2d& v) const;
  // Solves f(K i + p) = i by continuation from the given i.
  bool Solve(Eigen::Vector2d& i, const Eigen::Matrix2d& K, const Eigen::Vector2d& p) const;
  bool NewtonSolve(Eigen::Vector2d& i, double lambda, const Eigen::Vector2d& r, const Eigen::Matrix2d& K,
                   const Eigen::Vector2d& p) const;

  double lo() const { return lo_; }
  double hi() const { return hi_; }

 private:
  double mu_, ex_, kg1_, kp_, vct_, kvb_, vgamma_, rgk_, w_;
  double c0_, c1_, c2_, lo_, hi_;
};

// One nonlinear stage: three states, two inputs (signal, supply), two
// nonlinear ports, discretised with the trapezoidal rule. The port equation
// is solved in advance on a grid and looked up bilinearly.
class KState {
 public:
  typedef Eigen::Matrix3d M33;
  typedef Eigen::Matrix<double, 3, 2> M32;
  typedef Eigen::Matrix<double, 2, 3> M23;
  typedef Eigen::Matrix2d M22;

  explicit KState(double sampleRate, const KorenFunction& koren = KorenFunction());

  void Discretize(const M33& A, const M32& B, const M32& C, const M23& D, const M22& E, const M22& F);
  // A set `stop` flag ends the build early and leaves no table.
  void BuildTable(double lo0, double hi0, double lo1, double hi1, unsigned n0, unsigned n1, double deltaTol = 1e-8,
                  double residualTol = 1e-4, const std::atomic<bool>* stop = nullptr);
  // One sample; allocates nothing.
  void Step(const Eigen::Vector2d& u);

  // Model file block. Read throws Util::Exception::DataStreamIO on a wrong
  // rate, matrix shape, grid or a table that the file cannot hold.
  void Read(Util::DataStream& stream, KTableMap* tableMap);
  void Write(Util::DataStream& stream) const;

  double SampleRate() const { return fs_; }
  bool HasTable() const { return table_ != nullptr; }
  const KTableEntry* TableData() const { return table_.get(); }
  uint64_t TableSize() const { return tableSize_; }
  long TableUseCount() const { return table_.use_count(); }
  unsigned GridSize0() const { return n0_; }
  unsigned GridSize1() const { return n1_; }

  // Running state.
  Eigen::Vector3d x = Eigen::Vector3d::Zero();
  Eigen::Vector2d uPrev = Eigen::Vector2d::Zero();
  Eigen::Vector2d iPrev = Eigen::Vector2d::Zero();

  const M23& D() const { return D_; }
  const M22& E() const { return E_; }
  const M22& F() const { return F_; }

 private:
  void ComputeLookup();

  double fs_;
  M33 A_ = M33::Zero();
  M32 B_ = M32::Zero();
  M32 C_ = M32::Zero();
  M23 D_ = M23::Zero();
  M22 E_ = M22::Zero();
  M22 F_ = M22::Zero();
  M33 M_ = M33::Zero();
  M23 G_ = M23::Zero();
  M22 H_ = M22::Zero();
  M22 Hp_ = M22::Zero();
  M22 Kp_ = M22::Zero();
  M33 Ad_ = M33::Zero();
  M32 Bd_ = M32::Zero();
  M32 Cd_ = M32::Zero();
  KorenFunction koren_;
  M22 K_ = M22::Zero();
  uint64_t tableSize_ = 0;
  KTable table_;
  double lo0_ = 1, hi0_ = 0, lo1_ = 1, hi1_ = 0;
  unsigned n0_ = 0, n1_ = 0;
  double s0_ = 0, o0_ = 0, s1_ = 0, o1_ = 0;
};

// Reads rows and columns, checks them, then the values row by row.
template <typename Matrix>
void readMatrix(Util::DataStream& stream, Matrix& m);
template <typename Matrix>
void writeMatrix(Util::DataStream& stream, const Matrix& m);

}  // namespace DSP
