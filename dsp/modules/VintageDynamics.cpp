#include "dsp/modules/VintageDynamics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "dsp/kernels/BiquadCoeffs.h"
#include "dsp/blocks/GlidingValue.h"
#include "dsp/element/ElementHost.h"
#include "math/ExpLog.h"
#include "math/Simd.h"

namespace DSP {
namespace Shared {
namespace VintageDynamics {

namespace {

const double kPi = 3.14159265358979323846;
// 10^(dB / 20) = exp(dB ln(10) / 20).
const double kLn10Over20 = 0.11512925464970229;

double TimeCoefficient(double ms, double fs) {
  const double t = ms / 1000.0 * fs;
  return t > 0.0 ? 1.0 - std::exp(-1.0 / t) : 1.0;
}

template <typename T>
using Smoother = GlidingValue<T>;

typedef int32_t Bits8 __attribute__((vector_size(32)));

// Simd::Store with the vector by value: a sanitised build's stack layout
// of this unit otherwise put the stored temporary at an address short of
// its alignment.
TAVRO_SIMD_INLINE void StoreFloat8(float* p, Simd::Float8 v) { *reinterpret_cast<Simd::Float8U*>(p) = v; }

// 0 when the next step is at most 1e-6, 1 from 0.001, linear between.
double Activity(const Smoother<double>& s) {
  const double step = std::fabs(s.target - s.current) * s.coefficient;
  if (step <= 1e-6) return 0.0;
  if (step >= 0.001) return 1.0;
  return (step - 1e-6) / 0.000999;
}

// out = gain * in + offset for the current sample.
struct Linear {
  double gain, offset;
};

// The gain computer's constants: u = a log(level) + b is the knee's argument
// (its sharpness times the level over the threshold in dB), and the gain is
// exp(c softplus(u)).
struct Curve {
  double a, b, c;
};
TAVRO_SIMD_INLINE Curve MakeCurve(double thresholdDb, double ratio, double knee) {
  return Curve{8.685889638065037 * knee, -knee * thresholdDb, (1.0 - ratio) / knee * kLn10Over20};
}

// The gain computer at a level, with where its slope in the level is read.
struct Evaluation {
  double V, u, g;
  ExpLog::TailPiece at;
};
TAVRO_SIMD_INLINE double EvaluateGain(double level, const Curve& k, Evaluation& e) {
  e.V = level;
  // Below 1e-20 the level counts as -400 dB.
  const double logLevel = level < 1e-20 ? -46.051701859880914 : ExpLog::LogPositive(level);
  const double u = k.a * logLevel + k.b;
  e.at = ExpLog::FindTailPiece(std::fabs(u));
  const double softplus = std::max(u, 0.0) + ExpLog::SoftplusTail(e.at);
  e.u = u;
  e.g = ExpLog::ExpNonPositive(k.c * softplus);
  return e.g;
}

// What the per-sample solve reads and writes: the parameters' smoothers and
// time coefficients, the side-chain filters' states, the detector and the
// level followers.
struct Loop {
  double attackFast = 1.0, attackSlow = 1.0, releaseFast = 1.0, releaseSlow = 1.0;
  Smoother<double> knee, thresholdS, ratioS, aHp, eShelf, cShelf, gBell, aBell, qBell;
  Smoother<float> makeup, listen;
  float inputLevel = 0.0f, outputLevel = 0.0f, levelCoefficient = 1.0f;
  double hpState = 0.0, shelfState = 0.0, bellState1 = 0.0, bellState2 = 0.0;
  double detectorFast = 0.0, detectorSlow = 0.0, drive = 0.0;
  uint64_t evaluations = 0, bisections = 0, fourAtOnce = 0, pastCrossing = 0, unconverged = 0;
};

// The gain computer in four lanes: lane for lane EvaluateGain's gain where
// both compile alike.
TAVRO_SIMD_INLINE void EvaluateGain4(const Simd::Double4& level, const Curve& k, Simd::Double4& gain) {
  const Simd::Double4 zero = {0.0, 0.0, 0.0, 0.0};
  const Simd::Double4 silent = {-46.051701859880914, -46.051701859880914, -46.051701859880914, -46.051701859880914};
  Simd::Double4 logLevel;
  ExpLog::LogPositive4(level, logLevel);
  logLevel = level < 1e-20 ? silent : logLevel;
  const Simd::Double4 u = k.a * logLevel + k.b;
  // ExpLog::FindTailPiece lane by lane: the piece int(2 |u|) below 40 (not
  // NaN), and the offset from its centre.
  const Simd::Double4 z = (Simd::Double4)((ExpLog::Bits4)u & 0x7fffffffffffffffULL);
  const ExpLog::Int64x4 inTable = z < 40.0;
  const ExpLog::Int32x4 piece = __builtin_convertvector(inTable ? z * 2.0 : zero, ExpLog::Int32x4);
  const Simd::Double4 offset = z - (__builtin_convertvector(piece, Simd::Double4) * 0.5 + 0.25);
  Simd::Double4 tail = zero;
  // Every piece the first one: the four lanes' comparisons as two 64-bit
  // words of set bits.
  typedef long long Int64x2 __attribute__((vector_size(16)));
  const Int64x2 same = (Int64x2)(piece == __builtin_shufflevector(piece, piece, 0, 0, 0, 0));
  if (ExpLog::AllOf(inTable) && (same[0] & same[1]) == -1) {
    ExpLog::Form::TailPolynomial(ExpLog::kSoftplusTail[piece[0]], offset, tail);
  } else if (ExpLog::AnyOf(inTable)) {
    for (int l = 0; l < 4; ++l)
      if (inTable[l]) tail[l] = ExpLog::SoftplusTail(ExpLog::TailPiece{piece[l], offset[l]});
  }
  // std::max(u, 0.0) lane by lane.
  const Simd::Double4 softplus = (u < 0.0 ? zero : u) + tail;
  ExpLog::ExpNonPositive4(k.c * softplus, gain);
}

// The per-sample solve over a block of kChannels channels (numChannels
// where kChannels is 0), on a copy of the loop's state that no store to the
// channels can reach, written back at the end. The block runs in chunks:
// the side-chain input of a chunk, its solves, then its outputs. Where the
// smoothers rest and the drive is 0, the rest of the chunk is solved in
// fours on the guess that the drive stays 0: the detector decays and the
// gain computer runs in lanes of four; each sample whose residual then ends
// the solve at its first evaluation, as the serial solve would, is taken,
// and the first that does not is solved alone. The four-lane steps are the
// serial ones; where the compiler contracts their multiply-adds differently
// the output moves by a float step at most.
template <unsigned kChannels>
TAVRO_SIMD_INLINE void RunBlockOf(Loop& state, float** channels, unsigned numChannels, unsigned frames,
                                  bool compensate, float* gains, bool fourAtOnce) {
  Loop s = state;
  // The states in locals of their own, so that they stay in registers.
  double hpState = s.hpState, shelfState = s.shelfState, bellState1 = s.bellState1, bellState2 = s.bellState2;
  double detectorFast = s.detectorFast, detectorSlow = s.detectorSlow, drive = s.drive;
  float inputLevel = s.inputLevel, outputLevel = s.outputLevel;
  uint64_t evaluations = s.evaluations, bisections = s.bisections, takenFourAtOnce = s.fourAtOnce;
  if (kChannels != 0) numChannels = kChannels;
  const double invChannels = numChannels ? 1.0 / numChannels : 0.0;
  // The smoothed values and what follows from them alone, derived per
  // sample while a smoother moves and once for a block where none does.
  struct Coefficients {
    double knee, threshold, ratio, aHp, e, cs, g, ab, q, alphaS, betaS;
    double hpDen, hpGain, shelfDen, shelfGain, shelfTilt, bellDen, bellP, bellK, bellGain, H, fastDen, slowDen, F;
    // The per-sample divisions as products.
    double hpStep, shelfOffset, shelfStep, bellInv, bellStep, fastInv, slowInv;
    double fastKeep, fastTake, slowKeep, slowTake;
    Curve curve;
    double slopeScale;  // c a F
  } co = {};
  const double alphaF = s.attackFast, betaF = s.releaseFast;
  const auto derive = [&]() __attribute__((always_inline)) {
    co.knee = s.knee.Advance();
    co.threshold = s.thresholdS.Advance();
    co.ratio = s.ratioS.Advance();
    co.aHp = s.aHp.Advance();
    co.e = s.eShelf.Advance();
    co.cs = s.cShelf.Advance();
    co.g = s.gBell.Advance();
    co.ab = s.aBell.Advance();
    co.q = s.qBell.Advance();
    const double r =
        1.0 - (1.0 - Activity(s.knee)) * (1.0 - Activity(s.ratioS)) * (1.0 - Activity(s.thresholdS));
    co.alphaS = s.attackSlow + r * (s.attackFast - s.attackSlow);
    co.betaS = s.releaseSlow + r * (s.releaseFast - s.releaseSlow);
    co.hpDen = 1.0 + co.aHp;
    co.hpGain = 1.0 / co.hpDen;
    co.shelfDen = 1.0 + co.e;
    co.shelfGain = (co.cs + co.e) / co.shelfDen;
    co.shelfTilt = 1.0 - co.cs;
    co.bellDen = 1.0 + co.g / co.q + co.g * co.g;
    co.bellP = 1.0 / co.q + co.g;
    co.bellK = (co.ab - 1.0) / co.q;
    // bp = g * hpBell + s1 with hpBell = (in - (1/q + g) s1 - s2) / bellDen.
    co.bellGain = 1.0 + co.bellK * (co.g / co.bellDen);
    co.H = co.bellGain * co.shelfGain * co.hpGain;
    co.fastDen = 1.0 + betaF;
    co.slowDen = 1.0 + co.betaS;
    co.F = alphaF / co.fastDen + co.alphaS / co.slowDen;
    co.hpStep = co.aHp / co.hpDen;
    co.shelfOffset = co.shelfTilt / co.shelfDen;
    co.shelfStep = co.e / co.shelfDen;
    co.bellInv = 1.0 / co.bellDen;
    co.bellStep = co.g / co.bellDen;
    co.fastInv = 1.0 / co.fastDen;
    co.slowInv = 1.0 / co.slowDen;
    co.fastKeep = 1.0 - 2.0 * betaF * co.fastInv;
    co.fastTake = 2.0 * alphaF * (1.0 - betaF * co.fastInv);
    co.slowKeep = 1.0 - 2.0 * co.betaS * co.slowInv;
    co.slowTake = 2.0 * co.alphaS * (1.0 - co.betaS * co.slowInv);
    co.curve = MakeCurve(co.threshold, co.ratio, co.knee);
    co.slopeScale = co.curve.c * co.curve.a * co.F;
  };
  bool settled = true;
  for (const Smoother<double>* m : {&s.knee, &s.thresholdS, &s.ratioS, &s.aHp, &s.eShelf, &s.cShelf, &s.gBell,
                                    &s.aBell, &s.qBell})
    settled = settled && m->current == m->target;
  if (settled && frames > 0) derive();
  // With the coefficients at rest, the cascade as one linear step of its
  // four states (high-pass, shelf, bell 1 and 2): output = C s + D in, next
  // s = A s + B in, read off the sectioned step, so that each state waits
  // for one sum of products instead of the chain through the sections.
  struct StateSpace {
    double A[4][4], B[4], C[4], D;
  } ss = {};
  const auto sectionStep = [&](const double* st, double in, double* next) {
    const double hpOut = co.hpGain * in - st[0] * co.hpGain;
    const double shelfOut = co.shelfGain * hpOut + co.shelfOffset * st[1];
    const double bpOffset = co.bellStep * (-co.bellP * st[2] - st[3]) + st[2];
    const double y = co.bellGain * shelfOut + co.bellK * bpOffset;
    const double vh = (in - st[0]) * co.hpStep;
    next[0] = vh + st[0] + vh;
    const double vs = (hpOut - st[1]) * co.shelfStep;
    next[1] = vs + st[1] + vs;
    const double hpB = (shelfOut - co.bellP * st[2] - st[3]) * co.bellInv;
    const double bp = co.g * hpB + st[2];
    next[2] = co.g * hpB + bp;
    next[3] = co.g * bp + (co.g * bp + st[3]);
    return y;
  };
  if (settled && frames > 0) {
    double zero[4] = {0.0, 0.0, 0.0, 0.0}, next[4];
    ss.D = sectionStep(zero, 1.0, ss.B);
    for (int j = 0; j < 4; ++j) {
      double e[4] = {0.0, 0.0, 0.0, 0.0};
      e[j] = 1.0;
      ss.C[j] = sectionStep(e, 0.0, next);
      for (int i = 0; i < 4; ++i) ss.A[i][j] = next[i];
    }
  }

  // The filter cascade as gain * input + offset at the current states:
  // high-pass, shelf, bell; O the output's offset.
  struct Cascade {
    Linear hp, shelf, bell;
    double O;
  };
  const auto cascade = [&]() __attribute__((always_inline)) {
    Cascade k;
    k.hp = Linear{co.hpGain, -hpState * co.hpGain};
    k.shelf = Linear{co.shelfGain, co.shelfOffset * shelfState};
    const double bpOffset = co.bellStep * (-co.bellP * bellState1 - bellState2) + bellState1;
    k.bell = Linear{co.bellGain, co.bellK * bpOffset};
    k.O = settled ? (ss.C[0] * hpState + ss.C[1] * shelfState) + (ss.C[2] * bellState1 + ss.C[3] * bellState2)
                  : k.bell.gain * (k.shelf.gain * k.hp.offset + k.shelf.offset) + k.bell.offset;
    return k;
  };
  // The detector's level at a drive of 0, rounded alike wherever it is
  // taken: the slow branch's share rounded before it is added.
  const auto detectorLevel = [&](double fast, double slow) __attribute__((always_inline)) {
    return fast * co.fastInv + Simd::RoundedProduct(slow, co.slowInv);
  };
  // The side-chain output of a solved sample; the states stepped for the
  // input x * gain and the drive M.
  // The settled cascade's step for the input filterIn: its output, the
  // states advanced.
  const auto stepFilters = [&](const Cascade& k, double filterIn) __attribute__((always_inline)) {
    const double h = hpState, sh = shelfState, b1 = bellState1, b2 = bellState2;
    hpState = (ss.B[0] * filterIn + ss.A[0][0] * h + ss.A[0][1] * sh) + (ss.A[0][2] * b1 + ss.A[0][3] * b2);
    shelfState = (ss.B[1] * filterIn + ss.A[1][0] * h + ss.A[1][1] * sh) + (ss.A[1][2] * b1 + ss.A[1][3] * b2);
    bellState1 = (ss.B[2] * filterIn + ss.A[2][0] * h + ss.A[2][1] * sh) + (ss.A[2][2] * b1 + ss.A[2][3] * b2);
    bellState2 = (ss.B[3] * filterIn + ss.A[3][0] * h + ss.A[3][1] * sh) + (ss.A[3][2] * b1 + ss.A[3][3] * b2);
    return ss.D * filterIn + k.O;
  };
  const auto commit = [&](const Cascade& k, double x, double gain, double M) __attribute__((always_inline)) {
    const double g = co.g;
    const double filterIn = x * gain;
    if (settled) {
      const double h = hpState, sh = shelfState, b1 = bellState1, b2 = bellState2;
      hpState = (ss.B[0] * filterIn + ss.A[0][0] * h + ss.A[0][1] * sh) + (ss.A[0][2] * b1 + ss.A[0][3] * b2);
      shelfState = (ss.B[1] * filterIn + ss.A[1][0] * h + ss.A[1][1] * sh) + (ss.A[1][2] * b1 + ss.A[1][3] * b2);
      bellState1 = (ss.B[2] * filterIn + ss.A[2][0] * h + ss.A[2][1] * sh) + (ss.A[2][2] * b1 + ss.A[2][3] * b2);
      bellState2 = (ss.B[3] * filterIn + ss.A[3][0] * h + ss.A[3][1] * sh) + (ss.A[3][2] * b1 + ss.A[3][3] * b2);
      detectorFast = detectorFast * co.fastKeep + M * co.fastTake;
      detectorSlow = detectorSlow * co.slowKeep + M * co.slowTake;
      drive = M;
      return ss.D * filterIn + k.O;
    }
    const double hpOut = k.hp.gain * filterIn + k.hp.offset;
    const double shelfOut = k.shelf.gain * hpOut + k.shelf.offset;
    const double y = k.bell.gain * shelfOut + k.bell.offset;
    // Trapezoidal state updates.
    {
      const double v = (filterIn - hpState) * co.hpStep;
      const double lp = v + hpState;
      hpState = lp + v;
    }
    {
      const double v = (hpOut - shelfState) * co.shelfStep;
      const double lp = v + shelfState;
      shelfState = lp + v;
    }
    {
      const double hpB = (shelfOut - co.bellP * bellState1 - bellState2) * co.bellInv;
      const double bp = g * hpB + bellState1;
      bellState1 = g * hpB + bp;
      const double lpB = g * bp + bellState2;
      bellState2 = g * bp + lpB;
    }
    // The detector's branches: d += 2 (alpha M - beta (d + alpha M) / (1 +
    // beta)), as d keep + M take, so that only one step waits for M.
    detectorFast = detectorFast * co.fastKeep + M * co.fastTake;
    detectorSlow = detectorSlow * co.slowKeep + M * co.slowTake;
    drive = M;
    return y;
  };

  // The listen crossfade and the makeup stay where they are for the block
  // when they rest at its start.
  const bool outputsRest = s.listen.current == s.listen.target && s.makeup.current == s.makeup.target;
  if (outputsRest && frames > 0) {
    s.listen.Advance();
    s.makeup.Advance();
  }
  const float listenAtRest = s.listen.current, makeupAtRest = s.makeup.current;
  // Which sum the output follower takes, as a mask the compiler cannot
  // resolve: the magnitudes of the wet samples stay read either way, which
  // keeps each wet sample rounded on its own where the crossfade takes it.
  int32_t wetBits = compensate ? -1 : 0;
  __asm__("" : "+r"(wetBits));

  constexpr unsigned kChunk = 64;
  double input[kChunk];
  float gainOf[kChunk], sideOf[kChunk];
  // With the outputs at rest, the level followers of a chunk step one sample
  // for each sample solved in the next chunk, beside its solves (the one
  // serial part of the outputs), and the chunk's makeup follows them.
  alignas(32) float inputSums[kChunk], outputSums[kChunk], inputLevels[kChunk], outputLevels[kChunk];
  unsigned followAt = 0, followCount = 0, followStart = 0;
  const auto follow = [&]() __attribute__((always_inline)) {
    if (followAt < followCount) {
      inputLevel += (inputSums[followAt] - inputLevel) * s.levelCoefficient;
      outputLevel += (outputSums[followAt] - outputLevel) * s.levelCoefficient;
      inputLevels[followAt] = inputLevel;
      outputLevels[followAt] = outputLevel;
      ++followAt;
    }
  };
  // The rest of the followed chunk's steps, then its makeup and compensation.
  const auto finishFollowed = [&]() __attribute__((always_inline)) {
    while (followAt < followCount) follow();
    unsigned i = 0;
    for (; i + 8 <= followCount; i += 8) {
      const unsigned n = followStart + i;
      const Simd::Float8 r = (Simd::Load(inputLevels + i) + 1e-9f) / (Simd::Load(outputLevels + i) + 1e-9f);
      // std::min(10, std::max(0.03, r)) lane by lane.
      const Simd::Float8 low = r > 0.03f ? r : Simd::Float8{} + 0.03f;
      const Simd::Float8 kk = makeupAtRest * (low < 10.0f ? low : Simd::Float8{} + 10.0f);
      for (unsigned c = 0; c < numChannels; ++c) StoreFloat8(channels[c] + n, Simd::Load(channels[c] + n) * kk);
    }
    for (; i < followCount; ++i) {
      const unsigned n = followStart + i;
      const float kk =
          makeupAtRest * std::min(10.0f, std::max(0.03f, (inputLevels[i] + 1e-9f) / (outputLevels[i] + 1e-9f)));
      for (unsigned c = 0; c < numChannels; ++c) channels[c][n] *= kk;
    }
    followAt = followCount = 0;
  };
  for (unsigned start = 0; start < frames; start += kChunk) {
    const unsigned count = std::min(kChunk, frames - start);
    for (unsigned j = 0; j < count; ++j) {
      double x = 0.0;
      for (unsigned c = 0; c < numChannels; ++c) x += channels[c][start + j];
      input[j] = x * invChannels;
    }

    unsigned j = 0;
    while (j < count) {
      if (fourAtOnce && settled && drive == 0.0 && count - j >= 4) {
        // The rest of the chunk in fours on the guess that the drive stays
        // 0. The detector's decay first: with no drive d keep + M take is d
        // keep to the bit. Then each sample's first step in turn, the gain
        // computer of the next four running alongside the steps of these.
        const unsigned lanes = (count - j) & ~3u;
        alignas(32) double level[kChunk], gain4[kChunk], fastAfter[kChunk], slowAfter[kChunk];
        {
          double fast = detectorFast, slow = detectorSlow;
          for (unsigned l = 0; l < lanes; ++l) {
            level[l] = detectorLevel(fast, slow);
            fast *= co.fastKeep;
            slow *= co.slowKeep;
            fastAfter[l] = fast;
            slowAfter[l] = slow;
          }
        }
        const auto gainsAt = [&](unsigned l) __attribute__((always_inline)) {
          const Simd::Double4 v = Simd::Load(level + l);
          Simd::Double4 g;
          EvaluateGain4(v, co.curve, g);
          Simd::Store(gain4 + l, g);
        };
        gainsAt(0);
        unsigned l = 0;
        for (; l < lanes; ++l) {
          if ((l & 3) == 0 && l + 4 < lanes) gainsAt(l + 4);
          // The serial solve's first step, ending it.
          const Cascade k = cascade();
          const double x = input[j];
          const double gain = gain4[l];
          const double y = co.H * x * gain + k.O;
          const double over = std::fabs(y) - level[l];
          const double f = over > 0.0 ? over : -0.0;
          if (!(std::fabs(f) < 1e-6)) break;
          gainOf[j] = float(gain);
          sideOf[j] = float(stepFilters(k, x * gain));
          ++j;
          follow();
        }
        evaluations += l;
        takenFourAtOnce += l;
        if (l > 0) {
          detectorFast = fastAfter[l - 1];
          detectorSlow = slowAfter[l - 1];
        }
        if (l == lanes) continue;
      }

      if (!settled) derive();
      const double x = input[j];
      const Cascade k = cascade();
      const double H = co.H;
      const double O = k.O;
      const double F = co.F;
      const double S = detectorLevel(detectorFast, detectorSlow);
      double M = drive, gain = 1.0;
      {
        const Curve& curve = co.curve;
        // The slope of the gain computer in V times F: g c a sigma(u) / V F,
        // with sigma(u) = 1 / (1 + e^-u) from the tail's slope magnitude
        // q = e^-|u| / (1 + e^-|u|): 1 - q for u >= 0, q below.
        auto slopeAt = [&](const Evaluation& e) __attribute__((always_inline)) {
          if (e.V < 1e-20) return 0.0;
          const double q = ExpLog::SoftplusTailSlope(e.at);
          return e.g * co.slopeScale * ((e.u >= 0.0 ? 1.0 - q : q) / e.V);
        };
        // Residual f(M) = max(|y| - V, 0) - M; its derivative from the same
        // evaluation, taken only where the solve goes on.
        struct Residual {
          Evaluation e;
          double y, over;
        };
        auto residual = [&](double M, Residual& r, double& gain) __attribute__((always_inline)) {
          const double V = S + F * M;
          ++evaluations;
          gain = EvaluateGain(V, curve, r.e);
          r.y = H * x * gain + O;
          r.over = std::fabs(r.y) - V;
          return r.over > 0.0 ? r.over - M : -M;
        };
        auto derivativeOf = [&](const Residual& r) __attribute__((always_inline)) {
          return r.over > 0.0 ? (r.y < 0.0 ? -1.0 : 1.0) * H * x * slopeAt(r.e) - F - 1.0 : -1.0;
        };

        double lo = 0.0, hi = std::numeric_limits<double>::infinity();
        bool loEvaluated = false;
        double evaluatedAt = -1.0;
        double steps[2] = {0.0, 0.0};
        unsigned taken = 0;
        // Where the filter's offset opposes the gained input, more drive
        // takes the side-chain output through 0 and then raises it again,
        // and the loop has further solutions past that crossing: the
        // detector charging itself through its own gain reduction. A
        // detector charged in time stops charging before the output gets
        // there (the drive is 0 where the output is), so the solution is
        // the one short of the crossing, and a drive whose output has the
        // offset's sign bounds it from above; unless the output has that
        // sign at no drive, when there is no crossing to keep short of.
        const double gainedInput = H * x;
        bool shortOfCrossing = true;
        unsigned it = 0;
        for (; it < 32; ++it) {
          Residual r;
          const double f = residual(M, r, gain);
          evaluatedAt = M;
          if (shortOfCrossing && r.y * gainedInput < 0.0 && M == 0.0) {
            // No crossing: the bound taken from the start is none.
            shortOfCrossing = false;
            hi = std::numeric_limits<double>::infinity();
          }
          if (shortOfCrossing && r.y * gainedInput < 0.0) {
            // Past the crossing: bisect toward the bound below, or look at no
            // drive first where no bound below was evaluated.
            ++s.pastCrossing;
            hi = std::min(hi, M);
            const double next = loEvaluated ? 0.5 * (lo + hi) : lo;
            steps[0] = steps[1];
            steps[1] = std::fabs(next - M);
            ++taken;
            M = next;
            continue;
          }
          // A drive where the rectifier is closed is no solution but 0, however
          // small: taken, it would charge the detector from nothing sample
          // after sample.
          if (std::fabs(f) < 1e-6 && (r.over > 0.0 || M == 0.0)) break;
          const double d = derivativeOf(r);
          if (f > 0.0) {
            lo = std::max(lo, M);
            loEvaluated = true;
          } else
            hi = std::min(hi, M);
          double next = d != 0.0 ? M - f / d : M + f;
          const double step = std::fabs(next - M);
          const bool tooLarge = taken >= 2 && step > 0.5 * steps[0];
          // The bracket is open where a residual was seen, closed at the bound
          // 0 until one was seen there: a step onto 0 is the solution of a
          // sample whose excess over the detector is gone, and bisecting toward
          // it instead would creep down by halves until the residual is small.
          const bool inBracket = (next > lo || (next == lo && !loEvaluated)) && next < hi;
          if (tooLarge || !inBracket || !std::isfinite(next)) {
            ++bisections;
            if (std::isfinite(hi))
              next = 0.5 * (lo + hi);
            else
              next = std::max(M + f, lo);  // |y| - V at M bounds the solution from above
          }
          const double taken_step = std::fabs(next - M);
          steps[0] = steps[1];
          steps[1] = taken_step;
          ++taken;
          M = next;
          if (taken_step < 1e-6 * std::fabs(M)) break;
        }
        if (it == 32) ++s.unconverged;
        M = std::max(M, 0.0);
        const double V = S + F * M;
        // The last evaluation's gain when the solve ended where it evaluated.
        if (!(M == evaluatedAt && std::signbit(M) == std::signbit(evaluatedAt)))
        {
          Evaluation e;
          gain = EvaluateGain(V, curve, e);
        }
      }
      gainOf[j] = float(gain);
      sideOf[j] = float(commit(k, x, gain, M));
      ++j;
      follow();
    }

    if (outputsRest) {
      // The listen crossfade and the makeup at rest: the previous chunk's
      // followers and makeup finished, then this chunk's sums and crossfades
      // eight samples at a time.
      finishFollowed();
      const Bits8 magnitude = Bits8{} + 0x7fffffff, wetMask = Bits8{} + wetBits;
      unsigned i = 0;
      for (; i + 8 <= count; i += 8) {
        const unsigned n = start + i;
        const Simd::Float8 gf = Simd::Load(gainOf + i), side = Simd::Load(sideOf + i);
        Simd::Float8 inputSum = {}, wetSum = {};
        for (unsigned c = 0; c < numChannels; ++c) {
          const Simd::Float8 v = Simd::Load(channels[c] + n);
          inputSum += (Simd::Float8)((Bits8)v & magnitude);
          const Simd::Float8 w = v * gf;
          wetSum += (Simd::Float8)((Bits8)w & magnitude);
          StoreFloat8(channels[c] + n, w + (side - w) * listenAtRest);
        }
        StoreFloat8(inputSums + i, inputSum);
        StoreFloat8(outputSums + i, (Simd::Float8)(((Bits8)wetSum & wetMask) | ((Bits8)inputSum & ~wetMask)));
        StoreFloat8(gains + n, gf);
      }
      for (; i < count; ++i) {
        const unsigned n = start + i;
        float inputSum = 0.0f, wetSum = 0.0f;
        const float gf = gainOf[i];
        for (unsigned c = 0; c < numChannels; ++c) {
          const float v = channels[c][n];
          inputSum += std::fabs(v);
          const float w = v * gf;
          wetSum += std::fabs(w);
          channels[c][n] = w + (sideOf[i] - w) * listenAtRest;
        }
        inputSums[i] = inputSum;
        int32_t wet, dry;
        std::memcpy(&wet, &wetSum, 4);
        std::memcpy(&dry, &inputSum, 4);
        const int32_t chosen = (wet & wetBits) | (dry & ~wetBits);
        std::memcpy(&outputSums[i], &chosen, 4);
        gains[n] = gf;
      }
      followStart = start;
      followCount = count;
      continue;
    }
    for (unsigned i = 0; i < count; ++i) {
      const unsigned n = start + i;
      float inputSum = 0.0f;
      for (unsigned c = 0; c < numChannels; ++c) inputSum += std::fabs(channels[c][n]);
      inputLevel += (inputSum - inputLevel) * s.levelCoefficient;
      const float listen = s.listen.Advance();
      float wetSum = 0.0f;
      const float gf = gainOf[i];
      for (unsigned c = 0; c < numChannels; ++c) {
        const float w = channels[c][n] * gf;
        wetSum += std::fabs(w);
        channels[c][n] = w + (sideOf[i] - w) * listen;
      }
      outputLevel += ((compensate ? wetSum : inputSum) - outputLevel) * s.levelCoefficient;
      gains[n] = gf;
      const float m = s.makeup.Advance();
      const float kk = m * std::min(10.0f, std::max(0.03f, (inputLevel + 1e-9f) / (outputLevel + 1e-9f)));
      for (unsigned c = 0; c < numChannels; ++c) channels[c][n] *= kk;
    }
  }
  finishFollowed();
  s.hpState = hpState;
  s.shelfState = shelfState;
  s.bellState1 = bellState1;
  s.bellState2 = bellState2;
  s.detectorFast = detectorFast;
  s.detectorSlow = detectorSlow;
  s.drive = drive;
  s.inputLevel = inputLevel;
  s.outputLevel = outputLevel;
  s.evaluations = evaluations;
  s.bisections = bisections;
  s.fourAtOnce = takenFourAtOnce;
  state = s;
}

// The anti-denormal signal and the per-sample solve over a block, compiled
// for each processor family as one piece, so that a block of any length
// takes the same arithmetic; mono and stereo with their channel loops
// unrolled.
TAVRO_SIMD_KERNEL void RunBlock(Loop& s, float** channels, unsigned numChannels, unsigned frames, bool compensate,
                                float* gains, bool fourAtOnce, uint8_t counter) {
  // The anti-denormal square wave: 256 samples a period, its sign from the
  // counter plus the sample's index read as a signed byte.
  for (unsigned c = 0; c < numChannels; ++c) {
    const float a = (c & 1) ? 2e-10f : 1e-10f;
    float* x = channels[c];
    for (unsigned n = 0; n < frames; ++n) x[n] += int8_t(uint8_t(counter + n)) < 0 ? -a : a;
  }
  switch (numChannels) {
    case 1:
      RunBlockOf<1>(s, channels, numChannels, frames, compensate, gains, fourAtOnce);
      break;
    case 2:
      RunBlockOf<2>(s, channels, numChannels, frames, compensate, gains, fourAtOnce);
      break;
    default:
      RunBlockOf<0>(s, channels, numChannels, frames, compensate, gains, fourAtOnce);
      break;
  }
}

}  // namespace

double VintageDynamics::ComputeGain(double level, double thresholdDb, double ratio, double knee) {
  Evaluation e;
  return EvaluateGain(level, MakeCurve(thresholdDb, ratio, knee), e);
}

struct VintageDynamics::State : Loop {
  float fs = 44100.0f;
  // Parameter values.
  float threshold = -10.0f, ratio = 3.0f, attack = 1.0f, release = 50.0f, longRelease = 5000.0f, softKnee = 50.0f;
  float hpFrequency = 20.0f, shelfFrequency = 8000.0f, shelfGain = 0.0f, bellFrequency = 6000.0f, bellGain = 0.0f,
        bellQ = 0.5f, makeupGain = 0.0f;
  bool soloSidechain = false, autoGainCompensation = false;

  uint8_t counter = 0;
  bool solveFourAtOnce = true;
  GainReductionCallback callback;
  std::vector<float> fallback;

  double Limit(double f) const { return std::min(f, 0.49 * double(fs)); }
  double Warp(double f) const { return std::tan(kPi * Limit(f) / double(fs)); }
  void UpdateShelf() {
    eShelf.Set(Warp(shelfFrequency) * std::pow(10.0, double(shelfGain) / 20.0));
    cShelf.Set(std::pow(10.0, double(shelfGain) / 10.0));
  }
};

VintageDynamics::VintageDynamics(ElementHost* host, float sampleRate, ChannelConfig config)
    : ElementDispatcher(host, String("VintageDynamics"), config, 0, 0, sampleRate, 1), state_(new State) {
  State& s = *state_;
  s.fs = sampleRate;
  s.knee.SetTime(0.1, sampleRate);
  s.thresholdS.SetTime(0.2, sampleRate);
  s.ratioS.SetTime(0.2, sampleRate);
  for (Smoother<double>* m : {&s.aHp, &s.eShelf, &s.cShelf, &s.gBell, &s.aBell, &s.qBell}) m->SetTime(0.05, sampleRate);
  s.makeup.SetTime(0.005, sampleRate);
  s.listen.SetTime(0.005, sampleRate);
  s.levelCoefficient = float(1.0 - std::exp(-1.0 / (0.5 * sampleRate)));
  if (!host) s.fallback.assign(GetMaxBlockSize(), 0.0f);

  registerFloatParam(kThreshold, String("Threshold"), value_range<float>(-120.0f, 20.0f), -10.0f, &s.threshold,
                     [this](float v) { state_->thresholdS.Set(v); })
      .SetUnits(String("dB"));
  registerFloatParam(kRatio, String("Ratio"), value_range<float>(1.0f, 20.0f), 3.0f, &s.ratio,
                     [this](float v) { state_->ratioS.Set(v); });
  registerFloatParam(kAttack, String("Attack"), value_range<float>(0.01f, 100.0f), 1.0f, &s.attack,
                     [this](float v) {
                       State& st = *state_;
                       st.attackFast = TimeCoefficient(v, st.fs);
                       st.attackSlow = TimeCoefficient(double(v) * 14.468085289001465, st.fs);
                     })
      .SetUnits(String("ms"));
  registerFloatParam(kRelease, String("Release"), value_range<float>(30.0f, 150.0f), 50.0f, &s.release,
                     [this](float v) { state_->releaseFast = TimeCoefficient(v, state_->fs); })
      .SetUnits(String("ms"));
  registerFloatParam(kLongRelease, String("Long Release"), value_range<float>(2000.0f, 12000.0f), 5000.0f,
                     &s.longRelease, [this](float v) { state_->releaseSlow = TimeCoefficient(v, state_->fs); })
      .SetUnits(String("ms"));
  registerFloatParam(kSoftKnee, String("Soft Knee"), value_range<float>(0.0f, 100.0f), 50.0f, &s.softKnee,
                     [this](float v) { state_->knee.Set(KneeFromSoftKnee(v)); });
  registerFloatParam(kSidechainHighpassFrequency, String("Sidechain Highpass Frequency"),
                     value_range<float>(10.0f, 400.0f), 20.0f, &s.hpFrequency,
                     [this](float v) {
                       State& st = *state_;
                       if (v <= 10.0f) {
                         st.aHp.target = st.aHp.current = 0.0;
                         st.hpState = 0.0;
                       } else {
                         st.aHp.Set(st.Warp(v));
                       }
                     })
      .SetUnits(String("Hz"));
  registerFloatParam(kSidechainHighShelfFrequency, String("Sidechain High Shelf Frequency"),
                     value_range<float>(2000.0f, 18000.0f), 8000.0f, &s.shelfFrequency,
                     [this](float) { state_->UpdateShelf(); })
      .SetUnits(String("Hz"));
  registerFloatParam(kSidechainHighShelfGain, String("Sidechain High Shelf Gain"), value_range<float>(-12.0f, 12.0f),
                     0.0f, &s.shelfGain, [this](float) { state_->UpdateShelf(); })
      .SetUnits(String("dB"));
  registerFloatParam(kSidechainBellFrequency, String("Sidechain Bell Frequency"), value_range<float>(800.0f, 12000.0f),
                     6000.0f, &s.bellFrequency, [this](float v) { state_->gBell.Set(state_->Warp(v)); })
      .SetUnits(String("Hz"));
  registerFloatParam(kSidechainBellGain, String("Sidechain Bell Gain"), value_range<float>(-12.0f, 12.0f), 0.0f,
                     &s.bellGain, [this](float v) { state_->aBell.Set(std::pow(10.0, double(v) / 40.0)); })
      .SetUnits(String("dB"));
  registerFloatParam(kSidechainBellQ, String("Sidechain Bell Q"), value_range<float>(0.1f, 3.0f), 0.5f, &s.bellQ,
                     [this](float v) { state_->qBell.Set(v); });
  registerFloatParam(kMakeupGain, String("Makeup Gain"), value_range<float>(-30.0f, 30.0f), 0.0f, &s.makeupGain,
                     [this](float v) {
                       state_->makeup.Set(v < -400.0f ? 0.0f : float(std::pow(10.0, double(v) / 20.0)));
                     })
      .SetUnits(String("dB"));
  registerBoolParam(kSoloSidechain, String("Solo Sidechain"), false, &s.soloSidechain,
                    [this](bool v) { state_->listen.Set(v ? 1.0f : 0.0f); });
  registerBoolParam(kAutoGainCompensation, String("Auto Gain Compensation"), false, &s.autoGainCompensation);
  finishParamRegistration();
}

VintageDynamics::~VintageDynamics() = default;

void VintageDynamics::SetGainReductionCallback(GainReductionCallback callback) {
  state_->callback = std::move(callback);
}

double VintageDynamics::GetHighpassCoefficient(bool target) const {
  return target ? state_->aHp.target : state_->aHp.current;
}
double VintageDynamics::GetCurrentThreshold() const { return state_->thresholdS.current; }
double VintageDynamics::GetCurrentRatio() const { return state_->ratioS.current; }
double VintageDynamics::GetCurrentKnee() const { return state_->knee.current; }
uint64_t VintageDynamics::GetSolveEvaluations() const { return state_->evaluations; }
uint64_t VintageDynamics::GetSolveBisections() const { return state_->bisections; }
void VintageDynamics::SetFourAtOnce(bool on) { state_->solveFourAtOnce = on; }
uint64_t VintageDynamics::GetFourAtOnceSamples() const { return state_->fourAtOnce; }
uint64_t VintageDynamics::GetSolvesPastCrossing() const { return state_->pastCrossing; }
uint64_t VintageDynamics::GetUnconvergedSolves() const { return state_->unconverged; }
float VintageDynamics::GetCompensation() const {
  const State& s = *state_;
  return std::min(10.0f, std::max(0.03f, (s.inputLevel + 1e-9f) / (s.outputLevel + 1e-9f)));
}

unsigned VintageDynamics::GetExtraPoolMemorySize() { return GetMaxBlockSize() * 4; }

void VintageDynamics::ResetDSP() {
  State& s = *state_;
  s.hpState = s.shelfState = s.bellState1 = s.bellState2 = 0.0;
  s.detectorFast = s.detectorSlow = s.drive = 0.0;
  for (Smoother<double>* m : {&s.knee, &s.thresholdS, &s.ratioS, &s.aHp, &s.eShelf, &s.cShelf, &s.gBell, &s.aBell,
                              &s.qBell})
    m->Snap();
  s.makeup.Snap();
  s.listen.Snap();
  s.inputLevel = s.outputLevel = 0.0f;
  s.counter = 0;
}

void VintageDynamics::ProcessDSP(unsigned frames, float** channels) {
  State& s = *state_;
  const bool compensate = s.autoGainCompensation;
  const unsigned numChannels = GetNumChannels();
  ElementHost* host = GetHost();
  const unsigned bytes = frames * 4;
  float* gains = nullptr;
  if (frames > 0) gains = host ? static_cast<float*>(host->Allocate(bytes)) : s.fallback.data();

  RunBlock(s, channels, numChannels, frames, compensate, gains, s.solveFourAtOnce, s.counter);
  s.counter = uint8_t(s.counter + frames);

  if (s.callback) s.callback(frames, gains);
  if (frames > 0 && host) host->Free(gains, bytes);
}

std::vector<double> MakeSidechainFilterChain(unsigned bandType, const SidechainFilterSettings& settings,
                                             double sampleRate) {
  std::vector<double> out;
  auto bell = [&]() {
    BiquadCoeffs c;
    ComputePeakingBiquad(c, sampleRate, settings.bellFrequency, settings.bellGain, settings.bellQ);
    out.insert(out.end(), {c.b0, c.b1, c.b2, c.a0, c.a1, c.a2});
  };
  auto highpass = [&]() {
    FirstOrderCoeffs c;
    ComputeHighPassFirstOrder(c, true, sampleRate, settings.highpassFrequency);
    out.insert(out.end(), {c.b0, c.b1, c.a0, c.a1});
  };
  auto shelf = [&]() {
    BiquadCoeffs c;
    ComputeHighShelfBiquad(c, sampleRate, settings.shelfFrequency, settings.shelfGain, 1.0);
    out.insert(out.end(), {c.b0, c.b1, c.b2, c.a0, c.a1, c.a2});
  };
  switch (bandType) {
    case 0:
      bell();
      break;
    case 1:
      highpass();
      break;
    case 2:
      shelf();
      break;
    case 3:
      bell();
      shelf();
      highpass();
      break;
    default:
      break;
  }
  return out;
}

}  // namespace VintageDynamics
}  // namespace Shared
}  // namespace DSP
