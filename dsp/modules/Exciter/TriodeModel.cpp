/*
 * Simulates one or two tube gain stages, one sample at a time. A model either fills its KState
 * stages with circuit matrices, builds their lookup tables and runs a long stretch of silence, or
 * reads the finished result from a stream. Both ways end with a stored resting point that Reset
 * copies into the running state. Process steps the stages with the input and a fixed supply
 * voltage, forms the output voltage from their states and sends it through a DC blocker. Process
 * and Reset change the same state without locking, so one object must not be used by two threads
 * at once.
 */
#include "dsp/modules/Exciter/TriodeModel.h"

#include <cmath>

#include "TsBase/Util/DataStream.h"

namespace DSP {
namespace Shared {
namespace Exciter {

// The leading :: is needed: in this scope plain Exception finds the local namespace, which has no
// Base.
String Exception::InvalidFormat::getDescription() const {
  return ::Exception::Base::getDescription() + String("\nInvalidFormat\n");
}

// First-order high-pass: out[n] = coefficient * out[n-1] + y[n] - y[n-1]. With 0.999 a step from 0
// to 1 gives 1, 0.999, 0.998001 and so on, so a constant input fades away.
float TubeDCBlocker::Process(float y) {
  float out = coefficient * prevOut + (y - prevIn);
  // Cut the tail before it is fed back, or it would decay into denormal floats, which are slow on
  // many processors.
  if (std::fabs(out) <= 1e-18f) out = 0.0f;
  prevOut = out;
  prevIn = y;
  return out;
}

namespace {

typedef KState::M33 M33;
typedef KState::M32 M32;
typedef KState::M23 M23;
typedef KState::M22 M22;

// Ten seconds of samples, for example 441000 at 44100 Hz.
unsigned WarmupSamples(float fs) { return unsigned(std::lround(fs * 10.0f)); }

// Looked at every 4096 samples of a warm-up (and before the first).
bool Stopped(const std::atomic<bool>* stop, unsigned k) { return stop && (k & 4095u) == 0 && stop->load(); }

// Circuit in continuous time: x' = A x + B u + C i, with port voltages v = D x + E u + F i. Here u
// is (input, supply) and i is (grid, plate) current. Eigen fills each matrix row by row from its
// list. The sample rate enters in Discretize.
void TriodeCircuit(KState& s) {
  M33 A;
  A << -146.43304130162707, 125.1564455569462, 0, 2352941.1764705884, -2352941.1764705884, 0, 0, 0,
      -26.666666666666664;
  M32 B;
  B << 146.43304130162707, -125.1564455569462, -2352941.1764705884, 2352941.1764705884, 0, 0;
  M32 C;
  C << 12515644.55569462, 12515644.55569462, 164705882352.94122, -235294117647.05887, 40000, 40000;
  M23 D;
  D << -0.5882352941176471, -0.411764705882353, -1, -0.5882352941176471, 0.5882352941176471, -1;
  M22 E;
  E << 0.5882352941176471, 0.411764705882353, 0.5882352941176471, 0.411764705882353;
  M22 F;
  F << -41176.470588235294, -41176.470588235294, -41176.470588235294, -41176.470588235294;
  s.Discretize(A, B, C, D, E, F);
}

void DualTriodeCircuit(KState& s, bool second) {
  M33 A;
  A << -4400000.000000001, 0, 400000.00000000006, 0, second ? -30.3030303030303 : -0.04538646575591159, 0,
      21.27659574468085, 0, -21.27659574468085;
  M32 B;
  B << -4400000, 4000000, 0, 0, 21.27659574468085, 0;
  M32 C;
  if (second) C << 0, -400000000000, 45454.545454545456, 45454.545454545456, 0, 0;
  else C << 0, -400000000000, 68.0796986338674, 68.0796986338674, 0, 0;
  M23 D;
  D << 0, -1, 0, 1, -1, 0;
  M22 E;
  E << 1, 0, 1, 0;
  M22 F = M22::Zero();
  s.Discretize(A, B, C, D, E, F);
}

// A template because each model has its own private OperatingPoint type, which can be deduced here
// but not named. The field order must match WriteOperatingPoint.
template <typename OP>
void ReadOperatingPoint(Util::DataStream& stream, OP& op) {
  readMatrix(stream, op.x);
  readMatrix(stream, op.uPrev);
  readMatrix(stream, op.iPrev);
}

template <typename OP>
void WriteOperatingPoint(Util::DataStream& stream, const OP& op) {
  writeMatrix(stream, op.x);
  writeMatrix(stream, op.uPrev);
  writeMatrix(stream, op.iPrev);
}

// These three vectors are all that a stage remembers from one sample to the next.
template <typename OP>
void Store(const KState& s, OP& op) {
  op.x = s.x;
  op.uPrev = s.uPrev;
  op.iPrev = s.iPrev;
}

template <typename OP>
void Restore(KState& s, const OP& op) {
  s.x = op.x;
  s.uPrev = op.uPrev;
  s.iPrev = op.iPrev;
}

String Hex(uint32_t v) { return String("%1").Arg(unsigned(v), 16); }

}  // namespace

// ---- Triode ----

Triode::Triode(float sampleRate, unsigned gridSize, const std::atomic<bool>* stop)
    : sampleRate_(sampleRate), stage_(std::make_shared<KState>(double(sampleRate))) {
  // Must come before BuildTable, which solves with the matrix K_ derived here.
  TriodeCircuit(*stage_);
  stage_->BuildTable(-600, 300, 240, 303, gridSize, gridSize, 1e-8, 1e-4, stop);
  const unsigned n = WarmupSamples(sampleRate);
  for (unsigned k = 0; k < n; ++k) {
    // The check at k = 0 also catches a stop during BuildTable, provided the flag stays set.
    if (Stopped(stop, k)) {
      abandoned_ = true;
      return;
    }
    Process(0.0f);
  }
  // Silence has taken the stage from all zeros towards rest. Starting from here spares later
  // playback the turn-on transient.
  Store(*stage_, op_);
  // The blocker's memory belongs to the resting point; from zero it would see the constant output
  // voltage as a step.
  dc_.opIn = dc_.prevIn;
  dc_.opOut = dc_.prevOut;
  Reset();
}

Triode::Triode(Util::DataStream& stream, KTableMap* tableMap, float expectedRate) : sampleRate_(expectedRate) {
  const uint32_t magic = stream.ReadUnsignedInt();
  const uint32_t version = stream.ReadUnsignedInt();
  const String source("Exciter/src/Exciter/Triode");
  if (magic != kMagic)
    throw Exception::InvalidFormat(String("Triode magic number 0x%1 is incorrect").Arg(Hex(magic)), source, 99);
  if (version != kVersion)
    throw Exception::InvalidFormat(String("Cannot load triode version %1").Arg(unsigned(version)), source, 100);
  const float rate = stream.ReadFloat();
  // A negated equality, so that a NaN rate is refused too.
  if (!(rate == expectedRate))
    throw Exception::InvalidFormat(
        String("Triode sampling rate %1 is wrong, expected %2").Arg(rate).Arg(expectedRate), source, 105);
  dc_.opIn = stream.ReadFloat();
  dc_.opOut = stream.ReadFloat();
  ReadOperatingPoint(stream, op_);
  stage_ = std::make_shared<KState>(double(expectedRate));
  stage_->Read(stream, tableMap);
  // The stream holds a resting point but no running state, so the stage gets its state here.
  Reset();
}

// Copying the KState and DC blocker takes their running state along, so the copy goes on from the
// same sample until it is Reset.
Triode::Triode(const Triode& other)
    : sampleRate_(other.sampleRate_), stage_(std::make_shared<KState>(*other.stage_)), op_(other.op_),
      dc_(other.dc_) {}

Triode& Triode::operator=(const Triode& other) {
  if (this != &other) {
    sampleRate_ = other.sampleRate_;
    stage_ = std::make_shared<KState>(*other.stage_);
    op_ = other.op_;
    dc_ = other.dc_;
  }
  return *this;
}

float Triode::Process(float in) {
  KState& s = *stage_;
  const Eigen::Vector2d u(double(in), 300.0);
  s.Step(u);
  // Step has left this sample's state in x and its currents in iPrev, so this is v = D x + E u + F
  // i for the plate port. That row of D has -1 for x[2]; adding x[2] below cancels it.
  const double vp = s.D().row(1).dot(s.x) + s.E().row(1).dot(u) + s.F().row(1).dot(s.iPrev);
  // Scaled by half the supply and inverted: 75 becomes -0.5.
  const float y = float(float(vp + s.x[2]) * (-1.0 / 150.0));
  return dc_.Process(y);
}

// Stage and blocker go back together; restoring just one would send a jump through the blocker.
void Triode::Reset() {
  Restore(*stage_, op_);
  dc_.prevIn = dc_.opIn;
  dc_.prevOut = dc_.opOut;
}

// Keep the order of the stream constructor. Data written before a stream error is not taken back,
// and other exception types pass through.
bool Triode::Write(Util::DataStream& stream) const {
  try {
    stream.Write(unsigned(kMagic));
    stream.Write(unsigned(kVersion));
    stream.Write(sampleRate_);
    stream.Write(dc_.opIn);
    stream.Write(dc_.opOut);
    WriteOperatingPoint(stream, op_);
    stage_->Write(stream);
  } catch (const Util::Exception::DataStreamIO&) {
    return false;
  }
  return true;
}

// ---- Dual triode ----

DualTriode::DualTriode(float sampleRate, unsigned gridSize, const std::atomic<bool>* stop)
    : sampleRate_(sampleRate),
      first_(std::make_shared<KState>(double(sampleRate))),
      second_(std::make_shared<KState>(double(sampleRate))) {
  DualTriodeCircuit(*first_, false);
  DualTriodeCircuit(*second_, true);
  first_->BuildTable(-314.6, 143.0, 228.8, 288.86, gridSize, gridSize, 1e-8, 1e-4, stop);
  second_->BuildTable(-314.6, 143.0, 228.8, 288.86, gridSize, gridSize, 1e-8, 1e-4, stop);
  const unsigned n = WarmupSamples(sampleRate);
  // The second stage is fed by the first, so the first runs ten seconds alone and then ten more
  // with the second behind it.
  for (unsigned k = 0; k < n; ++k) {
    if (Stopped(stop, k)) {
      abandoned_ = true;
      return;
    }
    first_->Step(Eigen::Vector2d(0.0, 286.0));
  }
  for (unsigned k = 0; k < n; ++k) {
    if (Stopped(stop, k)) {
      abandoned_ = true;
      return;
    }
    Process(0.0f);
  }
  Store(*first_, op1_);
  Store(*second_, op2_);
  dc_.opIn = dc_.prevIn;
  dc_.opOut = dc_.prevOut;
  Reset();
}

DualTriode::DualTriode(Util::DataStream& stream, KTableMap* tableMap, float expectedRate)
    : sampleRate_(expectedRate) {
  const uint32_t magic = stream.ReadUnsignedInt();
  const uint32_t version = stream.ReadUnsignedInt();
  const String source("Exciter/src/Exciter/DualTriode");
  if (magic != kMagic)
    throw Exception::InvalidFormat(String("Dual triode magic number 0x%1 is incorrect").Arg(Hex(magic)), source,
                                   107);
  if (version != kVersion)
    throw Exception::InvalidFormat(String("Cannot load dual triode version %1").Arg(unsigned(version)), source,
                                   108);
  const float rate = stream.ReadFloat();
  if (!(rate == expectedRate))
    throw Exception::InvalidFormat(
        String("Dual triode sampling rate %1 is wrong, expected %2").Arg(rate).Arg(expectedRate), source, 113);
  dc_.opIn = stream.ReadFloat();
  dc_.opOut = stream.ReadFloat();
  // Both resting points come before both stage blocks, as in Write.
  ReadOperatingPoint(stream, op1_);
  ReadOperatingPoint(stream, op2_);
  first_ = std::make_shared<KState>(double(expectedRate));
  first_->Read(stream, tableMap);
  second_ = std::make_shared<KState>(double(expectedRate));
  second_->Read(stream, tableMap);
  Reset();
}

DualTriode::DualTriode(const DualTriode& other)
    : sampleRate_(other.sampleRate_),
      first_(std::make_shared<KState>(*other.first_)),
      second_(std::make_shared<KState>(*other.second_)),
      op1_(other.op1_),
      op2_(other.op2_),
      dc_(other.dc_) {}

DualTriode& DualTriode::operator=(const DualTriode& other) {
  if (this != &other) {
    sampleRate_ = other.sampleRate_;
    first_ = std::make_shared<KState>(*other.first_);
    second_ = std::make_shared<KState>(*other.second_);
    op1_ = other.op1_;
    op2_ = other.op2_;
    dc_ = other.dc_;
  }
  return *this;
}

float DualTriode::Process(float in) {
  KState& a = *first_;
  KState& b = *second_;
  a.Step(Eigen::Vector2d(double(in), 286.0));
  // After Step, uPrev[0] is the input of this very sample, so the second stage gets the first
  // one's output without a sample of delay.
  const double s = a.uPrev[0] + a.x[0] - a.x[2];
  b.Step(Eigen::Vector2d(s, 286.0));
  // The factor is 1 / 143, half the supply of 286, so 71.5 becomes 0.5. Unlike in Triode, the sign
  // is kept.
  const float y = float(float(b.uPrev[0] + b.x[0] - b.x[2]) * 0.006993006993006993);
  return dc_.Process(y);
}

void DualTriode::Reset() {
  Restore(*first_, op1_);
  Restore(*second_, op2_);
  dc_.prevIn = dc_.opIn;
  dc_.prevOut = dc_.opOut;
}

bool DualTriode::Write(Util::DataStream& stream) const {
  try {
    stream.Write(unsigned(kMagic));
    stream.Write(unsigned(kVersion));
    stream.Write(sampleRate_);
    stream.Write(dc_.opIn);
    stream.Write(dc_.opOut);
    WriteOperatingPoint(stream, op1_);
    WriteOperatingPoint(stream, op2_);
    first_->Write(stream);
    second_->Write(stream);
  } catch (const Util::Exception::DataStreamIO&) {
    return false;
  }
  return true;
}

}  // namespace Exciter
}  // namespace Shared
}  // namespace DSP
