/*
 * Filters interleaved audio in place with one of nine band shapes, with gain and shape value
 * supplied for each sample. The shapes share a few cores: a state-variable filter, a fourth-order
 * band structure, a one-pole and a separate bass filter, each with its own stored states. Callers
 * derive the shape value with shapeValue and hand it to process, which must read it the same way
 * for that shape. Peaking and proportional-Q bands can also run as a series, where bands at unity
 * gain only advance their states and the others overlap in time. States carry over between blocks
 * until clear.
 */
#include "dsp/modules/DynEqBandFilters.h"

#include <algorithm>
#include <cmath>

namespace DSP {
namespace Shared {
namespace DynamicEQ {

namespace {
const double kPi = 3.14159265358979323846;
const double kSqrt2 = 1.4142135623730951;
// A amplitude floor that keeps 1/A finite.
const double kMinAmp = 1e-10;

// One trapezoidal one-pole low-pass step; returns the low-pass output.
inline double onePole(double x, double G, double& s) {
  // The step is implicit, hence the division by 1 + G. With x = 1, s = 0 and G = 1, v is 0.5, the
  // output 0.5 and the new state 1; the next step then gives v = 0 and output 1, the settled
  // value.
  const double v = (x - s) * G / (1.0 + G);
  const double lp = v + s;
  s = lp + v;
  return lp;
}
}  // namespace

const double kBaxandallMinGain = 0.031622776601683794;  // -30 dB
const double kBaxandallMaxGain = 5.623413251903491;     // +15 dB

bool shapeIgnoresQ(unsigned shape) {
  return shape == kBaxandallBass || shape == kBaxandallTreble || shape == kHighPass || shape == kLowPass;
}

// Near zero the quotient is close to w itself. The denominator goes to zero at pi/2, so callers
// must keep w below it; the filters here do so by capping their frequency under half the sample
// rate.
double tanApprox(double w) {
  const double w2 = w * w, w3 = w2 * w;
  return (0.06984410699721913 * w3 + 0.26028726871465285 * w2 - 1.570761257796212 * w) /
         (-0.07463401635898298 * w3 + 0.5874359341671258 * w2 + 0.26140984646484844 * w - 1.5707963267948966);
}

// A Q of 1.414 gives asinh(0.3536) = 0.3466, which is one octave. Q must not be zero.
double octavesFromQ(double q) { return (2.0 / std::log(2.0)) * std::asinh(1.0 / (2.0 * q)); }

double shelfSlopeFromBandQ(double q) { return 0.323 + (1.0 - 0.323) * (q - 0.1) / (40.0 - 0.1); }

double shelfQFromLinear(double S, double b) {
  // The floor keeps 1/b finite for a fully closed gain. At b = 1 the result is sqrt(S / 2), and a
  // slope of 1 gives 0.7071 at every gain.
  b = std::max(b, 1e-20);
  return 1.0 / std::sqrt((1.0 / S - 1.0) * (b + 1.0 / b) + 2.0);
}

double baxandallTrebleCorner(double f, double g, double fs) {
  g = std::min(std::max(g, kBaxandallMinGain), kBaxandallMaxGain);
  // With the corner at f * sqrt(g), the shelf's zero falls at f / sqrt(g), so the two lie evenly
  // around f on a log scale. A gain of 4 at 1000 Hz puts the corner at 2000 Hz. The cap keeps
  // tanApprox away from its pole.
  return std::min(f * std::sqrt(g), 0.49 * fs);
}

BandFilterStates::BandFilterStates(unsigned channels, double sampleRate)
    : channels_(channels),
      sampleRate_(sampleRate),
      piOverFs_(kPi / sampleRate),
      peaking_(2 * channels),
      proportional_(2 * channels),
      highShelf_(2 * channels),
      lowShelf_(2 * channels),
      highPass_(2 * channels),
      lowPass_(2 * channels),
      bandShelf_(4 * channels),
      treble_(channels),
      bass_(channels, sampleRate) {
  clear();
}

// Clears the states of all shapes, not just the one in use: process touches a single shape's
// states, so the others keep what their last run left.
void BandFilterStates::clear() {
  for (auto* v : {&peaking_, &proportional_, &highShelf_, &lowShelf_, &highPass_, &lowPass_, &bandShelf_, &treble_})
    std::fill(v->begin(), v->end(), 0.0);
  bass_.reset();
}

// The meaning of the result depends on the shape: a Q, a width in octaves or a linear gain. Any
// change here needs the matching case of process changed as well.
float BandFilterStates::shapeValue(unsigned shape, float q, float a) {
  const double b = double(a) * double(a);
  switch (shape) {
    case kPeaking:
    case kProportionalQ:
      return q;
    case kBandShelf:
      return float(octavesFromQ(q));
    case kBaxandallBass:
    case kBaxandallTreble:
      return float(b);
    case kHighShelf:
    case kLowShelf:
      return float(shelfQFromLinear(shelfSlopeFromBandQ(q), b));
    case kHighPass:
    case kLowPass:
      // For the pass filters the band gain sets the resonance, not a level: process uses the
      // reciprocal as damping, so a = 1 gives a Q of 0.7071 and a * a = 2 gives 1.414.
      return float(b * 0.70710677);
    default:
      return q;
  }
}

namespace {

// A band whose amplitude is 1 on every frame of the block and whose Q is
// settled: it adds 0 times its band-pass to the signal, so only its states
// move.
bool IsNeutral(const BandFilterStates::PeakingBand& b, unsigned frames) {
  // A gliding Q would need a new damping for each sample, while the neutral path computes its
  // coefficients once a block. The comparisons are exact on purpose, as only an amplitude of
  // exactly 1 makes the boost exactly zero.
  if (*b.qCurrent != b.qTarget) return false;
  for (unsigned i = 0; i < frames; ++i)
    if (b.amps[i] != 1.0f) return false;
  return true;
}

// Two doubles handled as one value, with arithmetic applied to each lane separately.
typedef double Lanes2 __attribute__((vector_size(16)));

// V vectors of two lanes: coefficients, states and the channel each lane
// reads; a lane past the bands' has zero coefficients and reads channel 0.
struct NeutralLanes {
  // Gives 32 lanes, which a full series of 16 two-channel bands fills exactly.
  static constexpr unsigned kMaxVectors = 16;
  // inverse: 1 / (1 + g (g + k)), as the series multiplies by it.
  Lanes2 gk[kMaxVectors], inverse[kMaxVectors], g[kMaxVectors], g2[kMaxVectors], s1[kMaxVectors], s2[kMaxVectors];
  unsigned channel[2 * kMaxVectors];
};

template <unsigned V>
void RunNeutralLanes(NeutralLanes& n, unsigned C, const float* data, unsigned frames) {
  // The states live in locals during the loop and are written back once at the end. V is a
  // template argument so that the inner loop has a fixed length.
  Lanes2 s1[V], s2[V];
  for (unsigned v = 0; v < V; ++v) {
    s1[v] = n.s1[v];
    s2[v] = n.s2[v];
  }
  // Two channels: every vector holds a band's two channels.
  const bool pairs = C == 2;
  for (unsigned i = 0; i < frames; ++i) {
    const float* x = data + size_t(i) * C;
    // The test on C keeps a mono stream from reading past its frame.
    const Lanes2 both = {x[0], C > 1 ? x[1] : 0.0};
    for (unsigned v = 0; v < V; ++v) {
      const unsigned* ch = n.channel + 2 * v;
      const Lanes2 in = pairs ? both : Lanes2{x[ch[0]], x[ch[1]]};
      // Same recursion as svfTick without the low-pass output, which the state updates don't need.
      // Both hp and bp must be taken before s1 and s2 change.
      const Lanes2 hp = (in - n.gk[v] * s1[v] - s2[v]) * n.inverse[v];
      const Lanes2 bp = n.g[v] * hp + s1[v];
      s1[v] += n.g2[v] * hp;
      s2[v] += n.g2[v] * bp;
    }
  }
  for (unsigned v = 0; v < V; ++v) {
    n.s1[v] = s1[v];
    n.s2[v] = s2[v];
  }
}

// The states of neutral bands on the same interleaved frames, with the
// operations of the series below for an amplitude of 1, every band and
// channel a lane of its own.
void RunNeutralStates(const BandFilterStates::PeakingBand* bands, const double* g, double* const* states,
                      unsigned count, unsigned C, const float* data, unsigned frames) {
  constexpr unsigned kLanes = 2 * NeutralLanes::kMaxVectors;
  NeutralLanes n;
  double* s1At[kLanes];
  double* s2At[kLanes];
  unsigned L = 0;
  // Views an array of vectors as plain doubles, so lane l is element l % 2 of vector l / 2.
  const auto lane = [](Lanes2* v, unsigned l) -> double& { return reinterpret_cast<double*>(v)[l]; };
  const auto run = [&] {
    // Rounds the lanes up to whole vectors; 13 to 15 vectors run as 16. Three lanes use 2 vectors
    // with one lane padded, and 26 lanes need 13, so they run as 16 with six padded.
    const unsigned used = (L + 1) / 2, V = used <= 12 ? used : 16;
    // With g and g2 zero, a padding lane adds nothing to its zero states, and the copy back below
    // stops at L, so its content never reaches a band.
    for (unsigned l = L; l < 2 * V; ++l) {
      for (Lanes2* v : {n.gk, n.g, n.g2, n.s1, n.s2}) lane(v, l) = 0.0;
      lane(n.inverse, l) = 1.0;
      n.channel[l] = 0;
    }
    switch (V) {
      case 1: RunNeutralLanes<1>(n, C, data, frames); break;
      case 2: RunNeutralLanes<2>(n, C, data, frames); break;
      case 3: RunNeutralLanes<3>(n, C, data, frames); break;
      case 4: RunNeutralLanes<4>(n, C, data, frames); break;
      case 5: RunNeutralLanes<5>(n, C, data, frames); break;
      case 6: RunNeutralLanes<6>(n, C, data, frames); break;
      case 7: RunNeutralLanes<7>(n, C, data, frames); break;
      case 8: RunNeutralLanes<8>(n, C, data, frames); break;
      case 9: RunNeutralLanes<9>(n, C, data, frames); break;
      case 10: RunNeutralLanes<10>(n, C, data, frames); break;
      case 11: RunNeutralLanes<11>(n, C, data, frames); break;
      case 12: RunNeutralLanes<12>(n, C, data, frames); break;
      default: RunNeutralLanes<16>(n, C, data, frames); break;
    }
    for (unsigned l = 0; l < L; ++l) {
      *s1At[l] = lane(n.s1, l);
      *s2At[l] = lane(n.s2, l);
    }
    L = 0;
  };
  for (unsigned j = 0; j < count; ++j) {
    const double m = *bands[j].qCurrent;
    // At an amplitude of 1 the peaking and proportional-Q dampings both reduce to 1 / Q, so the
    // shape matters only for which states are used.
    const double k = 1.0 / (m * 1.0);
    for (unsigned c = 0; c < C; ++c) {
      // A full set is run and the filling starts again. Splitting the work is harmless because
      // neutral bands don't alter the frames, so each batch reads the same input.
      if (L == kLanes) run();
      lane(n.g, L) = g[j];
      lane(n.gk, L) = g[j] + k;
      lane(n.inverse, L) = 1.0 / (1.0 + g[j] * (g[j] + k));
      lane(n.g2, L) = 2.0 * g[j];
      n.channel[L] = c;
      s1At[L] = states[j] + 2 * c;
      s2At[L] = states[j] + 2 * c + 1;
      lane(n.s1, L) = *s1At[L];
      lane(n.s2, L) = *s2At[L];
      ++L;
    }
  }
  if (L > 0) run();
}

}  // namespace

void BandFilterStates::processPeakingSeries(const PeakingBand* bands, unsigned count, float* data,
                                            unsigned frames) {
  constexpr unsigned kMaxSeries = 16;
  if (frames == 0) return;
  // Neutral bands leave the frames as they are: each run of them moves its
  // states on the frames as they stand, and the bands between run in series.
  if (count <= kMaxSeries) {
    bool neutral[kMaxSeries];
    unsigned neutralCount = 0;
    // All flags are set before any band runs, since a band's run may finish its Q glide.
    for (unsigned j = 0; j < count; ++j) neutralCount += (neutral[j] = IsNeutral(bands[j], frames));
    if (neutralCount > 0) {
      for (unsigned j = 0; j < count;) {
        // Groups neighbours of the same kind: flags yes, yes, no, yes give the runs 0-1, 2 and 3.
        // Order must be kept, as a neutral band's states have to see the output of the bands
        // before it.
        unsigned end = j + 1;
        while (end < count && neutral[end] == neutral[j]) ++end;
        if (neutral[j]) {
          double g[kMaxSeries];
          double* states[kMaxSeries];
          for (unsigned r = j; r < end; ++r) {
            BandFilterStates& f = *bands[r].filters;
            g[r - j] = tanApprox(f.piOverFs_ * std::min(bands[r].frequency, 0.99 * f.sampleRate_ / 2.0));
            states[r - j] = bands[r].shape == kPeaking ? f.peaking_.data() : f.proportional_.data();
          }
          RunNeutralStates(bands + j, g, states, end - j, bands[0].filters->channels_, data, frames);
        } else {
          // No band in this run is neutral, so the call goes straight to the series loop below and
          // doesn't split again.
          processPeakingSeries(bands + j, end - j, data, frames);
        }
        j = end;
      }
      return;
    }
  }
  // Longer series run as series of series, which gives the same frames.
  for (; count > kMaxSeries; bands += kMaxSeries, count -= kMaxSeries)
    processPeakingSeries(bands, kMaxSeries, data, frames);
  if (count == 0) return;
  double g[kMaxSeries];
  double* states[kMaxSeries];
  for (unsigned j = 0; j < count; ++j) {
    const PeakingBand& b = bands[j];
    BandFilterStates& f = *b.filters;
    g[j] = tanApprox(f.piOverFs_ * std::min(b.frequency, 0.99 * f.sampleRate_ / 2.0));
    states[j] = b.shape == kPeaking ? f.peaking_.data() : f.proportional_.data();
  }
  const unsigned C = bands[0].filters->channels_;
  // Each step t moves every active band one frame, with band j one frame behind band j - 1, so it
  // reads a frame its predecessor has finished. With 4 frames and 3 bands t runs from 0 to 5; at t
  // = 3 the bands work on frames 3, 2 and 1.
  for (unsigned t = 0; t + 1 < frames + count; ++t) {
    for (unsigned j = 0; j < count; ++j) {
      const unsigned i = t - j;  // wraps past frames until band j starts
      if (i >= frames) continue;
      const PeakingBand& b = bands[j];
      float& qc = *b.qCurrent;
      if (qc != b.qTarget) {
        const float q = qc + (b.qTarget - qc) * b.qGlide;
        // Once a step is too small to change the float, the Q jumps to its target. Without this
        // the glide could stall just short of it, and the band would never count as neutral.
        qc = q == qc ? b.qTarget : q;
      }
      const double A = std::max(double(b.amps[i]), kMinAmp);
      const double m = qc;
      // For a Q of 1 and A = 2, peaking gives 0.5 and proportional Q 0.25; for A = 0.5 they give 2
      // and 1. The further the gain is from unity, the narrower proportional Q is than peaking.
      const double k = b.shape == kPeaking ? 1.0 / (m * A) : std::min(A, 1.0 / A) / (m * A);
      // At the centre frequency the band-pass output is x / k, so adding boost times it yields A *
      // A times the input.
      const double boost = (A * A - 1.0) * k;
      float* x = data + size_t(i) * C;
      double* s = states[j];
      unsigned c = 0;
      for (; c + 2 <= C; c += 2) {
        // svfTick on two channels at once, rounded as it rounds.
        typedef double Pair __attribute__((vector_size(16)));
        const double gj = g[j];
        const Pair in = {double(x[c]), double(x[c + 1])};
        Pair s1 = {s[2 * c], s[2 * c + 2]}, s2 = {s[2 * c + 1], s[2 * c + 3]};
        const Pair hp = (in - (gj + k) * s1 - s2) * (1.0 / (1.0 + gj * (gj + k)));
        const Pair bp = gj * hp + s1;
        s1 += 2.0 * gj * hp;
        s2 += 2.0 * gj * bp;
        s[2 * c] = s1[0];
        s[2 * c + 2] = s1[1];
        s[2 * c + 1] = s2[0];
        s[2 * c + 3] = s2[1];
        x[c] = float(in[0] + boost * bp[0]);
        x[c + 1] = float(in[1] + boost * bp[1]);
      }
      // Takes the last channel when the count is odd.
      for (; c < C; ++c) {
        const SvfOutputs o = svfTick(x[c], g[j], k, s[2 * c], s[2 * c + 1]);
        x[c] = float(x[c] + boost * o.bp);
      }
    }
  }
}

void BandFilterStates::process(unsigned shape, float* data, unsigned frames, const float* amps, const float* values,
                               double frequency) {
  const unsigned C = channels_;
  // Stays 1 percent below half the sample rate, 23760 Hz at 48 kHz, to keep tanApprox off its
  // pole.
  const double f = std::min(frequency, 0.99 * sampleRate_ / 2.0);
  const double g0 = tanApprox(piOverFs_ * f);
  switch (shape) {
    case kPeaking:
    case kProportionalQ: {
      double* st = shape == kPeaking ? peaking_.data() : proportional_.data();
      for (unsigned i = 0; i < frames; ++i) {
        const double A = std::max(double(amps[i]), kMinAmp);
        const double m = values[i];
        const double k = shape == kPeaking ? 1.0 / (m * A) : std::min(A, 1.0 / A) / (m * A);
        const double boost = (A * A - 1.0) * k;
        float* x = data + size_t(i) * C;
        for (unsigned c = 0; c < C; ++c) {
          const SvfOutputs o = svfTick(x[c], g0, k, st[2 * c], st[2 * c + 1]);
          x[c] = float(x[c] + boost * o.bp);
        }
      }
      break;
    }
    case kBandShelf: {
      double* st = bandShelf_.data();
      for (unsigned i = 0; i < frames; ++i) {
        const double A = std::max(double(amps[i]), kMinAmp);
        const double p = values[i] / std::sqrt(A);
        const double wBand = A * A, wMid = A * kSqrt2;
        float* x = data + size_t(i) * C;
        for (unsigned c = 0; c < C; ++c) {
          const BandOutputs o = bandTick(x[c], g0, p, kSqrt2, st + 4 * c);
          // At A = 1 the weights are 1 and sqrt(2), the latter also the damping passed in, so the
          // sum rebuilds the input by the definition of rest.
          x[c] = float(wBand * o.band + wMid * o.mid + o.rest);
        }
      }
      break;
    }
    case kBaxandallBass:
      bass_.process(frames, data, data, values, f, kBaxandallMinGain, kBaxandallMaxGain);
      break;
    case kBaxandallTreble: {
      double* st = treble_.data();
      for (unsigned i = 0; i < frames; ++i) {
        const double g = std::min(std::max(double(values[i]), kBaxandallMinGain), kBaxandallMaxGain);
        // Recomputed for each sample because the corner moves with the gain.
        const double G = tanApprox(piOverFs_ * baxandallTrebleCorner(f, g, sampleRate_));
        float* x = data + size_t(i) * C;
        for (unsigned c = 0; c < C; ++c) {
          const double in = x[c];
          const double lp = onePole(in, G, st[c]);
          // Adds the high-pass part g - 1 times: lows stay as they are, highs approach gain g, and
          // g = 1 leaves the signal unchanged.
          x[c] = float(in + (g - 1.0) * (in - lp));
        }
      }
      break;
    }
    case kHighShelf:
    case kLowShelf: {
      const bool high = shape == kHighShelf;
      double* st = high ? highShelf_.data() : lowShelf_.data();
      for (unsigned i = 0; i < frames; ++i) {
        const double A = std::max(double(amps[i]), kMinAmp);
        const double B = A * A;
        const double g = high ? g0 * A : g0 / A;
        const double k = 1.0 / double(values[i]);
        float* x = data + size_t(i) * C;
        for (unsigned c = 0; c < C; ++c) {
          const SvfOutputs o = svfTick(x[c], g, k, st[2 * c], st[2 * c + 1]);
          x[c] = float(high ? B * B * o.hp + k * B * o.bp + o.lp : o.hp + k * B * o.bp + B * B * o.lp);
        }
      }
      break;
    }
    case kHighPass:
    case kLowPass: {
      const bool high = shape == kHighPass;
      double* st = high ? highPass_.data() : lowPass_.data();
      for (unsigned i = 0; i < frames; ++i) {
        // The value is proportional to the band's gain and can reach zero; the floor limits the
        // damping to 1e6.
        const double k = 1.0 / std::max(double(values[i]), 1e-6);
        float* x = data + size_t(i) * C;
        for (unsigned c = 0; c < C; ++c) {
          const SvfOutputs o = svfTick(x[c], g0, k, st[2 * c], st[2 * c + 1]);
          x[c] = float(high ? o.hp : o.lp);
        }
      }
      break;
    }
    default:
      // An unknown shape leaves the audio untouched.
      break;
  }
}

}  // namespace DynamicEQ
}  // namespace Shared
}  // namespace DSP
