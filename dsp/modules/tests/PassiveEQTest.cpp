/*
 * Checks passive equaliser models from their circuit equations up to the complete effect. The
 * lowest tests turn a model and its control positions into a state space and evaluate the transfer
 * function directly, without running audio. The solver tests feed signals through such a filter in
 * place and watch controls glide and switch changes fade out, rebuild and fade back in. The engine
 * and curve tests set the whole effect against the computed response, and the last test holds a
 * kernel stepping four samples at once against the single-sample one. Order matters in the solver
 * tests: a control set before the first block applies at once, a later one glides.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "ModulesTestSupport.h"
#include "dsp/modules/EQPModel.h"
#include "dsp/modules/MEQModel.h"
#include "dsp/modules/PassiveEQ.h"
#include "dsp/modules/PassiveEQResponseCurve.h"

using namespace DSP;
using namespace DSP::Shared::PassiveEQ;
using ModulesTest::Buffers;
using ModulesTest::HeapCounter;
using ModulesTest::TestHost;

namespace {

// The rate the filters really run at for 44.1 kHz audio, since that input is oversampled twice.
const double kRate = 88200.0;

// |D + C (zI - A)^-1 B| straight from the state space.
template <int N>
double DirectMagnitude(const VirtualAnalog::StateSpace<N>& s, double f, double rate) {
  typedef Eigen::Matrix<std::complex<double>, N, N> CM;
  const std::complex<double> z = std::polar(1.0, 2.0 * M_PI * f / rate);
  // m becomes zI - A in two steps: the negated A first, then z added along the diagonal. It is
  // singular only if z is a pole, which a stable filter does not have on the unit circle.
  CM m = -s.A.template cast<std::complex<double>>();
  m.diagonal().array() += z;
  // Solving for x = (zI - A)^-1 B with a pivoted LU avoids forming the inverse; D + C x is then
  // the complex response at f.
  const Eigen::Matrix<std::complex<double>, N, 1> x = m.partialPivLu().solve(s.B.template cast<std::complex<double>>());
  return std::abs(s.D + (s.C.template cast<std::complex<double>>() * x)(0, 0));
}

// Gain in dB of one model at f, with the circuit discretised at kRate. The switch positions p go
// into the matrices and the controls only into the port resistances, so the two can be varied
// separately. No signal is run, so neither glides nor settling time affect the result.
template <class Model>
double SectionDb(const typename Model::Params& p, const Eigen::Matrix<double, Model::M, 1>& controls, double f) {
  VirtualAnalog::StateSpace<Model::N> s;
  VirtualAnalog::ComputeStateSpace<Model::N, Model::P>(Model(kRate).BuildMatrices(kRate, p),
                                                       Model::PortResistances(controls), s);
  return 20.0 * std::log10(DirectMagnitude<Model::N>(s, f, kRate));
}

// The arguments are switch positions counted from 0, not frequencies in Hz.
EQPModel::Params EQP(unsigned a, unsigned b, unsigned c) {
  EQPModel::Params p;
  p.lowFrequency = a;
  p.highBoostFrequency = b;
  p.highAttenFrequency = c;
  return p;
}
MEQModel::Params MEQ(unsigned a, unsigned b, unsigned c) {
  MEQModel::Params p;
  p.lowFrequency = a;
  p.midFrequency = b;
  p.highFrequency = c;
  return p;
}

// controls: low boost, low atten, high boost, bandwidth, high atten
Eigen::Matrix<double, 5, 1> EQPControls(double lb, double la, double hb, double bw, double ha) {
  // The order has to follow the model's own control numbering, because PortResistances takes the
  // vector by position.
  Eigen::Matrix<double, 5, 1> c;
  c << lb, la, hb, bw, ha;
  return c;
}
// controls: low boost, mid cut, high boost, mid bandwidth
Eigen::Matrix<double, 4, 1> MEQControls(double lb, double mc, double hb, double bw) {
  Eigen::Matrix<double, 4, 1> c;
  c << lb, mc, hb, bw;
  return c;
}

}  // namespace

// With every control at zero some ports still keep a fixed resistance, so the expected tables are
// not all zeros. The tapers must map 0 and 1 exactly onto themselves, or the ends of the travel
// would not reach the ends of the resistance range.
TEST(PassiveEQModelTest, PotentiometerLaws) {
  const auto r = EQPModel::PortResistances(EQPControls(0, 0, 0, 0, 0));
  const double eqp[7] = {0, 10000, 0, 1000, 0, 0, 0};
  for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(r(i), eqp[i]) << i;
  const auto m = MEQModel::PortResistances(MEQControls(0, 0, 0, 0));
  const double meq[7] = {0, 2500, 0, 2500, 0, 10000, 0};
  for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(m(i), meq[i]) << i;
  EXPECT_EQ(EQPModel::LowBoostTaper(0.0), 0.0);
  EXPECT_EQ(EQPModel::LowBoostTaper(1.0), 1.0);
  EXPECT_EQ(MEQModel::MidCutTaper(0.0), 0.0);
  EXPECT_EQ(MEQModel::MidCutTaper(1.0), 1.0);
  // Each step compares a position with the one 0.05 below it, so a taper with a flat or falling
  // stretch of that width fails. Rounding in the running sum decides whether the final step at 1
  // is included.
  for (double x = 0.05; x <= 1.0; x += 0.05) {
    EXPECT_GT(MEQModel::MidCutTaper(x), MEQModel::MidCutTaper(x - 0.05));
    EXPECT_GT(EQPModel::LowBoostTaper(x), EQPModel::LowBoostTaper(x - 0.05));
  }
}

// With boosts and cuts at zero the switches and the bandwidth control must have no audible effect,
// so they are swept while the gain has to stay at 0 dB. The first half covers 5 * 3 * 3 * 2 * 5 =
// 450 cases; ASSERT ends the test at the first bad one instead of printing hundreds.
TEST(PassiveEQModelTest, FlatWithBoostsAndCutsAtZero) {
  const double freqs[] = {20.0, 100.0, 1000.0, 5000.0, 20000.0};
  for (unsigned a = 0; a < 5; ++a)
    for (unsigned b : {0u, 3u, 6u})
      for (unsigned c = 0; c < 3; ++c)
        for (double bw : {0.0, 1.0})
          for (double f : freqs)
            ASSERT_NEAR(SectionDb<EQPModel>(EQP(a, b, c), EQPControls(0, 0, 0, bw, 0), f), 0.0, 3e-7)
                << a << b << c << " " << f;
  for (unsigned a : {0u, 4u})
    for (unsigned b : {0u, 5u, 10u})
      for (unsigned c : {0u, 4u})
        for (double bw : {0.0, 1.0})
          for (double f : freqs)
            ASSERT_NEAR(SectionDb<MEQModel>(MEQ(a, b, c), MEQControls(0, 0, 0, bw), f), 0.0, 2e-7)
                << a << b << c << " " << f;
}

// Spot checks of the gain at chosen settings, with 0.3 dB of tolerance. Low boost and low
// attenuation do not cancel: alone they give 11.9 and -15.4 dB at 20 Hz, which would add up to
// -3.5 dB, but together they give 10.9 dB there.
TEST(PassiveEQModelTest, ReferenceResponses) {
  struct Row {
    EQPModel::Params p;
    Eigen::Matrix<double, 5, 1> c;
    double f, db;
  } eqp[] = {
      {EQP(0, 0, 0), EQPControls(1, 0, 0, 0.5, 0), 20.0, 11.9},
      {EQP(0, 0, 0), EQPControls(0, 1, 0, 0.5, 0), 20.0, -15.4},
      {EQP(0, 0, 0), EQPControls(0, 0, 0, 0.5, 1), 20000.0, -20.5},
      {EQP(0, 2, 0), EQPControls(0, 0, 1, 0.5, 0), 5000.0, 15.0},
      {EQP(0, 0, 0), EQPControls(1, 1, 0, 0.5, 0), 20.0, 10.9},
  };
  for (const Row& r : eqp) EXPECT_NEAR(SectionDb<EQPModel>(r.p, r.c, r.f), r.db, 0.3) << r.f << " " << r.db;
  // The same combined setting dips below 0 dB further up, so checking 20 Hz alone would miss half
  // of the shape.
  const double dip = SectionDb<EQPModel>(EQP(0, 0, 0), EQPControls(1, 1, 0, 0.5, 0), 100.0);
  EXPECT_NEAR(dip, -4.0, 0.5);

  struct MRow {
    Eigen::Matrix<double, 4, 1> c;
    double f, db;
  } meq[] = {
      {MEQControls(1, 0, 0, 0.5), 500.0, 12.9},
      {MEQControls(0, 1, 0, 0.5), 1500.0, -16.1},
      {MEQControls(0, 1, 0, 0.0), 1000.0, -4.7},
      {MEQControls(0, 1, 0, 1.0), 1000.0, -5.7},
  };
  for (const MRow& r : meq) EXPECT_NEAR(SectionDb<MEQModel>(MEQ(2, 5, 2), r.c, r.f), r.db, 0.3) << r.f << " " << r.db;
}

// Follows one control through its three ways of changing: at once before any audio, gliding
// afterwards, and finally resting exactly on its target.
TEST(NodalSolverTest, ControlsGlideSnapAndStep) {
  typedef VirtualAnalog::NodalDK<EQPModel> Solver;
  VirtualAnalog::NodalDKBase::Options options;
  Solver s(1, kRate, EQPModel(kRate), EQP(0, 0, 0), options);
  // Before processing a value applies without a glide.
  s.SetControl(EQPModel::kLowBoost, 0.5);
  EXPECT_FLOAT_EQ(s.GetSmoother(0).current, 0.5f);
  std::vector<float> x(441, 0.0f);
  float* ch[1] = {x.data()};
  s.Process(441, ch, nullptr);
  EXPECT_DOUBLE_EQ(s.GetControlPositions()(0), 0.5);
  s.SetControl(EQPModel::kLowBoost, 2.0);  // clamped to 1, now glides
  EXPECT_FLOAT_EQ(s.GetSmoother(0).target, 1.0f);
  // After 5 ms a one-pole glide has covered 1 - exp(-0.05), about 4.9 percent of the way, so from
  // 0.5 towards 1 it reads about 0.524. The bounds below reject both a jump and a control that
  // does not move.
  s.Process(441, ch, nullptr);  // 5 ms of a 100 ms time constant
  const double early = s.GetControlPositions()(0);
  EXPECT_GT(early, 0.5);
  EXPECT_LT(early, 0.6);
  // 600 blocks of 5 ms are 3 s, or 30 time constants. An exponential alone would only approach 1,
  // so the exact comparison requires the glide to end on the target.
  for (int k = 0; k < 600; ++k) s.Process(441, ch, nullptr);
  EXPECT_EQ(s.GetControlPositions()(0), 1.0);
  // A zero-length block changes nothing.
  const unsigned rebuilds = s.GetRebuildCount();
  s.Process(0, ch, nullptr);
  EXPECT_EQ(s.GetRebuildCount(), rebuilds);
}

// Compares the measured gain of a processed sine with the response of the solver's own state
// space. Both controls are set before the first block, so the filter is at its final setting from
// the first sample on.
TEST(NodalSolverTest, OutputIsTheStateSpaceFilter) {
  typedef VirtualAnalog::NodalDK<MEQModel> Solver;
  VirtualAnalog::NodalDKBase::Options options;
  Solver s(1, kRate, MEQModel(kRate), MEQ(2, 5, 2), options);
  s.SetControl(MEQModel::kMidCut, 1.0);
  s.SetControl(MEQModel::kMidBandwidth, 0.5);
  std::vector<float> x(8820);
  for (size_t n = 0; n < x.size(); ++n) x[n] = float(std::sin(2.0 * M_PI * 1500.0 * n / kRate));
  float* ch[1] = {x.data()};
  s.Process(unsigned(x.size()), ch, nullptr);
  float peak = 0.0f;
  // The first 50 ms are skipped to leave out the filter's start-up transient. At 58.8 samples per
  // period the samples fall on many different phases, so the largest one lies very close to the
  // true crest.
  for (size_t n = 4410; n < x.size(); ++n) peak = std::max(peak, std::fabs(x[n]));
  const double expected = 20.0 * std::log10(DirectMagnitude<6>(s.GetStateSpace(), 1500.0, kRate));
  EXPECT_NEAR(20.0 * std::log10(peak), expected, 0.05);
  // Without this bound a solver that ignored its controls could pass, since measurement and
  // expectation would both be near 0 dB.
  EXPECT_LT(expected, -10.0);
}

// Follows a switch change through fade-out, rebuild, hold and fade-in. At 88200 Hz the 10 ms fade
// is 882 samples and the 5 ms hold 441, so the block lengths below place each check inside a known
// phase.
TEST(NodalSolverTest, SteppedChangesCrossfadeOnceAndOnlyOnChange) {
  typedef VirtualAnalog::NodalDK<EQPModel> Solver;
  VirtualAnalog::NodalDKBase::Options options;
  options.SetFadeMs(10.0f).SetHoldMs(5.0f).SetInputGainDb(-3.5f);
  Solver s(1, kRate, EQPModel(kRate), EQP(0, 0, 0), options);
  std::vector<float> x(882, 0.5f);
  float* ch[1] = {x.data()};
  s.Process(882, ch, nullptr);
  const unsigned before = s.GetRebuildCount();
  // Setting the positions already in effect must not start a fade, otherwise a host resending its
  // parameters would cause needless dropouts.
  s.SetParams(EQP(0, 0, 0));
  EXPECT_EQ(s.crossfade.GetState(), unsigned(DSP::CrossfadeBypass::kIdle));
  s.SetParams(EQP(3, 0, 0));
  s.SetParams(EQP(3, 5, 0));  // within the same fade-out
  EXPECT_EQ(s.crossfade.GetState(), unsigned(DSP::CrossfadeBypass::kFadingOut));
  // 10 ms fade-out, then the hold carries the input at the bypass gain.
  std::fill(x.begin(), x.end(), 0.5f);
  s.Process(882, ch, nullptr);
  // Two changes during one fade-out share a single rebuild, which takes the latest positions.
  EXPECT_EQ(s.GetRebuildCount(), before + 1);
  // Process overwrites its buffer, so the constant input has to be restored before each block.
  std::fill(x.begin(), x.end(), 0.5f);
  // 220 samples stay inside the 441 of the hold, so every output must be the plain input times
  // 10^(-3.5/20), about 0.334 for an input of 0.5.
  s.Process(220, ch, nullptr);
  for (unsigned n = 0; n < 220; ++n) ASSERT_NEAR(x[n], 0.5f * std::pow(10.0f, -3.5f / 20.0f), 1e-6f) << n;
  // 8820 further samples outlast the remaining 221 of the hold and the 882 of the fade-in, after
  // which the crossfade must be idle without another rebuild.
  for (int k = 0; k < 10; ++k) {
    std::fill(x.begin(), x.end(), 0.5f);
    s.Process(882, ch, nullptr);
  }
  EXPECT_EQ(s.GetRebuildCount(), before + 1);
  EXPECT_EQ(s.GetParams().highBoostFrequency, 5u);
  EXPECT_EQ(s.crossfade.GetState(), unsigned(DSP::CrossfadeBypass::kIdle));
}

// The expected factors are the smallest whole ones that bring the rate to at least 88200 Hz,
// limited to 16. For example 32000 needs 2.76 and gets 3, 8000 needs 11.03 and gets 12, while 5000
// would need 18 and stops at 16.
TEST(PassiveEQEngineTest, OversamplingFactors) {
  struct Row {
    float rate;
    unsigned factor;
  } rows[] = {{44100, 2}, {48000, 2}, {32000, 3}, {22050, 4}, {88200, 1}, {96000, 1},
              // Low rates stop at 16 phases: 1 Hz would ask for 88200.
              {5512.5f, 16}, {5000, 16}, {8000, 12}, {1, 16}, {768000, 1}};
  for (const Row& r : rows) EXPECT_EQ(OversamplingFactor(r.rate), r.factor) << r.rate;
}

// Runs sines through the whole effect and compares their level with the response curve for the
// same settings. Parameters not set here must have equal defaults in the engine and in the curve's
// settings, or the two would describe different filters.
TEST(PassiveEQEngineTest, ResponseMatchesTheCurve) {
  const float rate = 44100.0f;
  TestHost host(1024);
  PassiveEQ eq(&host, rate, ChannelConfig(1));
  EXPECT_EQ(eq.GetFactor(), 2u);
  eq.SetEnumParam(kDSPThread, PassiveEQ::kEQPHighBoostFrequency, 2);
  eq.SetFloatParam(kDSPThread, PassiveEQ::kEQPHighBoost, 1.0f);
  eq.SetFloatParam(kDSPThread, PassiveEQ::kMEQMidCut, 0.6f);
  eq.SetFloatParam(kDSPThread, PassiveEQ::kEQPLowBoost, 0.7f);

  ResponseCurve curve;
  // The curve is created at the oversampled rate because the filters run there, and their
  // discretised response depends on it.
  curve.Create(rate * 2.0f);
  EQPSettings e;
  e.highBoostFrequency = 2;
  e.highBoost = 1.0f;
  e.lowBoost = 0.7f;
  MEQSettings m;
  m.midCut = 0.6f;
  curve.SetEQP(e);
  curve.SetMEQ(m);

  for (float f : {60.0f, 1500.0f, 5000.0f}) {
    Buffers b(2, 22050);
    for (auto& c : b.data)
      for (size_t n = 0; n < c.size(); ++n) c[n] = 0.1f * float(std::sin(2.0 * M_PI * f * n / rate));
    // Clears what the previous frequency left in the filters, so that each sine is measured from
    // rest.
    eq.Reset();
    for (unsigned at = 0; at < 22050; at += 441) {
      float* p[2] = {b.data[0].data() + at, b.data[1].data() + at};
      host.ProcessBlock(eq, 441, p);
    }
    float peak = 0.0f;
    // Only the second 0.25 s is measured, after the filters have settled.
    for (size_t n = 11025; n < 22050; ++n) peak = std::max(peak, std::fabs(b.data[0][n]));
    float expected;
    curve.ComputeMagnitudes(&f, 1, &expected);
    EXPECT_NEAR(20.0 * std::log10(peak / 0.1), 20.0 * std::log10(expected), 0.15) << f;
  }
}

// A switch change must affect only the equaliser it belongs to, and the whole change, rebuild
// included, must run without touching the heap.
TEST(PassiveEQEngineTest, SwitchesIgnoreRepeatsAndProcessingDoesNotAllocate) {
  TestHost host(512);
  PassiveEQ eq(&host, 48000.0f, ChannelConfig(1));
  Buffers b(2, 480);
  for (auto& c : b.data) std::fill(c.begin(), c.end(), 0.25f);
  // One block first, so that the count taken next already includes the initial build.
  host.ProcessBlock(eq, 480, b.get());
  const unsigned rebuilds = eq.GetMEQSolver().GetRebuildCount();
  eq.SetEnumParam(kDSPThread, PassiveEQ::kMEQMidFrequency, 5);  // already in effect
  EXPECT_EQ(eq.GetMEQSolver().crossfade.GetState(), unsigned(CrossfadeBypass::kIdle));
  eq.SetEnumParam(kDSPThread, PassiveEQ::kMEQMidFrequency, 7);
  EXPECT_EQ(eq.GetMEQSolver().crossfade.GetState(), unsigned(CrossfadeBypass::kFadingOut));
  EXPECT_EQ(eq.GetEQPSolver().crossfade.GetState(), unsigned(CrossfadeBypass::kIdle));
  // Counting starts after the parameter calls, so only processing is held to zero allocations. The
  // 20 blocks span 200 ms, and the rebuild count below confirms that the pending change was
  // carried out within them.
  HeapCounter::Begin();
  for (int k = 0; k < 20; ++k) host.ProcessBlock(eq, 480, b.get());
  EXPECT_EQ(HeapCounter::End(), 0u);
  EXPECT_EQ(eq.GetMEQSolver().GetRebuildCount(), rebuilds + 1);
  EXPECT_EQ(host.heapFallbacks, 0);
  for (float x : b.data[0]) ASSERT_TRUE(std::isfinite(x));
}

// The curve caches at two levels. A frequency switch invalidates the model and needs a new build,
// whereas a control position invalidates only the poles. Setting values just marks what is stale;
// the work is done in the next ComputeMagnitudes.
TEST(PassiveEQCurveTest, RecomputesOnlyWhatChanged) {
  ResponseCurve curve;
  curve.Create(88200.0f);
  const float f[3] = {100.0f, 1000.0f, 10000.0f};
  float out[3];
  curve.ComputeMagnitudes(f, 3, out);
  for (float v : out) EXPECT_NEAR(v, 1.0f, 1e-5f);
  const auto* s = curve.GetEQPSection();
  EXPECT_EQ(s->GetBuildCount(), 1u);
  EXPECT_EQ(s->GetPoleCount(), 1u);
  curve.ComputeMagnitudes(f, 3, out);
  EXPECT_EQ(s->GetPoleCount(), 1u);
  EQPSettings e;
  // Without this line the default bandwidth would count as a changed control and the poles would
  // no longer be current.
  e.highBoostBandwidth = 0.0f;  // the curve's controls start at 0
  e.lowFrequency = 9;           // out of range: ignored
  curve.SetEQP(e);
  EXPECT_TRUE(s->IsModelBuilt());
  EXPECT_TRUE(s->ArePolesCurrent());
  e.lowFrequency = 0;
  e.lowBoost = 1.0f;
  curve.SetEQP(e);
  EXPECT_TRUE(s->IsModelBuilt());
  EXPECT_FALSE(s->ArePolesCurrent());
  curve.ComputeMagnitudes(f, 3, out);
  EXPECT_EQ(s->GetBuildCount(), 1u);
  EXPECT_EQ(s->GetPoleCount(), 2u);
  // 1.3 is about 2.3 dB at 100 Hz, proof that the new poles reached the output and not just the
  // counters.
  EXPECT_GT(out[0], 1.3f);
  e.lowFrequency = 4;
  curve.SetEQP(e);
  EXPECT_FALSE(s->IsModelBuilt());
}

namespace {

// Tones, noise, a hot programme (peaks near +3 dBFS with bursts) and silence.
std::vector<float> BlockTestSignal(unsigned kind, unsigned frames, double rate) {
  std::vector<float> x(frames, 0.0f);
  // A fixed seed for each kind makes every run, and both kernels, see the same samples.
  uint32_t seed = 99u + kind;
  auto noise = [&seed] {
    // The upper 24 bits of the generator give 0 to 2^24 - 1, which a float holds exactly; dividing
    // by 2^23 and subtracting 1 maps them to [-1, 1).
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / 8388608.0f - 1.0f;
  };
  for (unsigned n = 0; n < frames; ++n) {
    const double t = n / rate;
    // Kind 2 adds noise in the first 30 ms of every 90 ms, reaching at most 0.8 + 0.4 + 0.2 = 1.4.
    // Kind 3 matches no branch and keeps the zeros.
    if (kind == 0)
      x[n] = float(0.5 * std::sin(2.0 * M_PI * 997.0 * t) + 0.3 * std::sin(2.0 * M_PI * 41.0 * t));
    else if (kind == 1)
      x[n] = 0.7f * noise();
    else if (kind == 2)
      x[n] = float(0.8 * std::sin(2.0 * M_PI * 80.0 * t) + 0.4 * std::sin(2.0 * M_PI * 7000.0 * t)) +
             ((n / unsigned(rate * 0.03)) % 3 == 0 ? 0.2f * noise() : 0.0f);
  }
  return x;
}

// The state space of a model on two channels, taken sample by sample and
// four samples at a time; the largest difference of the outputs, and of the
// states relative to the largest state.
template <class Model>
void CompareBlockSteps(const typename Model::Params& p, const Eigen::Matrix<double, Model::M, 1>& controls,
                      double rate, double* worstOutput, double* worstState) {
  constexpr int N = Model::N;
  VirtualAnalog::StateSpace<N> s;
  VirtualAnalog::ComputeStateSpace<N, Model::P>(Model(rate).BuildMatrices(rate, p), Model::PortResistances(controls),
                                                s);
  VirtualAnalog::StateSpaceBlockProducts<N> b;
  VirtualAnalog::ComputeBlockProducts(s, b);
  const VirtualAnalog::StateSpaceBlocks m{s.A.data(), s.B.data(), s.C.data(), s.D, b.AK, b.BK, b.CK, b.CBK};
  const unsigned frames = unsigned(rate / 2);
  for (unsigned kind = 0; kind < 4; ++kind) {
    // The second channel gets the next kind, so the channels always differ and a kernel that mixed
    // up their states would show.
    std::vector<float> single[2] = {BlockTestSignal(kind, frames, rate), BlockTestSignal((kind + 1) % 4, frames, rate)};
    std::vector<float> blocks[2] = {single[0], single[1]};
    // Each kind starts from rest, but the states carry over from run to run, so differences can
    // build up over the half second.
    double xs[2][N] = {}, xp[2][N] = {};
    double* statesSingle[2] = {xs[0], xs[1]};
    double* statesBlocks[2] = {xp[0], xp[1]};
    // Blocks of odd and even lengths, as runs between control updates.
    for (unsigned at = 0, k = 0; at < frames; ++k) {
      // Lengths go 1, 38, 11, 48 and so on. As 37 is odd, all lengths from 1 to 64 occur once in
      // 64 runs, including those that leave one to three samples after the steps of four. The
      // minimum cuts the last run to fit.
      const unsigned run = std::min(frames - at, 1u + (k * 37u) % 64u);
      float* rs[2] = {single[0].data() + at, single[1].data() + at};
      float* rp[2] = {blocks[0].data() + at, blocks[1].data() + at};
      VirtualAnalog::StateSpaceKernel<N>::Run(s.A.data(), s.B.data(), s.C.data(), s.D, statesSingle, rs, 2, run);
      VirtualAnalog::StateSpaceKernel<N>::RunBlocks(m, statesBlocks, rp, 2, run);
      at += run;
      double largest = 1e-300, diff = 0.0;
      for (unsigned c = 0; c < 2; ++c)
        for (int r = 0; r < N; ++r) {
          largest = std::max(largest, std::fabs(xs[c][r]));
          diff = std::max(diff, std::fabs(xs[c][r] - xp[c][r]));
        }
      // Skips runs in which all states are still practically zero, where a ratio means nothing.
      // This happens in the first run of kind 3: it is one sample long, and both channels start
      // with a zero.
      if (largest > 1e-12) *worstState = std::max(*worstState, diff / largest);
    }
    for (unsigned c = 0; c < 2; ++c)
      for (unsigned n = 0; n < frames; ++n) {
        // Checked before taking the maximum because std::max with a NaN as its second argument
        // keeps the old value, which would hide the failure. ASSERT leaves only this function, so
        // the caller goes on with its next model.
        ASSERT_TRUE(std::isfinite(blocks[c][n]));
        *worstOutput = std::max(*worstOutput, double(std::fabs(blocks[c][n] - single[c][n])));
      }
  }
}

}  // namespace

// Four samples at a time against one at a time, for both models at the
// rates they run at for 44.1 and 96 kHz, flat, boosted and cut: outputs
// within 2^-21 of full scale (-126 dB), states within 1e-12 of their size.
TEST(NodalSolverTest, BlockStepsStayWithinRoundingOfSingleSteps) {
  double worstOutput = 0.0, worstState = 0.0;
  for (double rate : {88200.0, 96000.0}) {
    CompareBlockSteps<EQPModel>(EQP(0, 0, 0), EQPControls(0, 0, 0, 0.5, 0), rate, &worstOutput, &worstState);
    CompareBlockSteps<EQPModel>(EQP(4, 6, 2), EQPControls(1, 0.3, 0.8, 0.2, 0.6), rate, &worstOutput, &worstState);
    CompareBlockSteps<MEQModel>(MEQ(0, 0, 0), MEQControls(0, 0, 0, 0.5), rate, &worstOutput, &worstState);
    CompareBlockSteps<MEQModel>(MEQ(3, 7, 4), MEQControls(0.9, 1, 0.7, 0.1), rate, &worstOutput, &worstState);
  }
  // Stores the measured margins in the test report, so a slow drift towards the limits can be seen
  // while the test still passes.
  RecordProperty("worst_output_difference", testing::PrintToString(worstOutput));
  RecordProperty("worst_state_difference", testing::PrintToString(worstState));
  EXPECT_LE(worstOutput, 0x1p-21);
  EXPECT_LE(worstState, 1e-12);
}
