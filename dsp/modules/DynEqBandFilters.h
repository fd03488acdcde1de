#pragma once

#include <algorithm>
#include <vector>

#include "dsp/blocks/BaxandallBass.h"

namespace DSP {
namespace Shared {
namespace DynamicEQ {

// The dynamic EQ's own band shapes (the "Band %1 Shape" items).
enum Shape : unsigned {
  kPeaking = 0,
  kProportionalQ = 1,
  kBandShelf = 2,
  kBaxandallBass = 3,
  kBaxandallTreble = 4,
  kHighShelf = 5,
  kLowShelf = 6,
  kHighPass = 7,
  kLowPass = 8,
  kShapeCount = 9
};

// Shapes whose response does not use the band's Q.
bool shapeIgnoresQ(unsigned shape);

// Rational approximation of tan on 0 .. pi/2.
double tanApprox(double w);
// Bandwidth in octaves of a Q: (2 / ln 2) asinh(1 / (2Q)).
double octavesFromQ(double q);
// Shelf slope of a band Q: 0.323 at Q 0.1 rising linearly to 1 at Q 40.
double shelfSlopeFromBandQ(double q);
// Shelf Q of slope S at the linear plateau gain b (1 / sqrt((1/S - 1)(b + 1/b) + 2)).
double shelfQFromLinear(double S, double b);

// Baxandall gain limits (linear).
extern const double kBaxandallMinGain;
extern const double kBaxandallMaxGain;
// Corner of the one-pole inside the Baxandall treble shelf of linear gain g
// at f (Hz), kept below 0.49 fs.
double baxandallTrebleCorner(double f, double g, double fs);

// Trapezoidal state-variable core, one sample. The denominator's reciprocal,
// not a division, is in the recursion (in a loop over samples with fixed g
// and k it is taken once).
struct SvfOutputs {
  double hp, bp, lp;
};
inline SvfOutputs svfTick(double x, double g, double k, double& s1, double& s2) {
  SvfOutputs o;
  o.hp = (x - (g + k) * s1 - s2) * (1.0 / (1.0 + g * (g + k)));
  o.bp = g * o.hp + s1;
  o.lp = g * o.bp + s2;
  s1 += 2.0 * g * o.hp;
  s2 += 2.0 * g * o.bp;
  return o;
}

// Fourth-order band structure (the band shelf's core), one sample: states
// s[0..3] are s1..s4, coupling p, damping c.
struct BandOutputs {
  double band, mid, rest;
};
inline BandOutputs bandTick(double x, double g, double p, double c, double* s) {
  const double G = g * p;
  const double g2 = g * g;
  BandOutputs o;
  o.mid = ((x * G + s[2]) * (1.0 + g2) - g * (1.0 + g2) * s[3] - G * s[0] + g2 * p * s[1]) /
          ((c * G + 1.0) * g2 + G * G + c * G + g2 * g2 + 1.0 + g2);
  o.band = (s[0] + G * o.mid - g * s[1]) / (1.0 + g2);
  o.rest = x - c * o.mid - o.band;
  s[2] += 2.0 * g * (p * o.rest - (g * o.mid + s[3]));
  s[0] += 2.0 * g * (p * o.mid - (g * o.band + s[1]));
  s[3] += 2.0 * g * o.mid;
  s[1] += 2.0 * g * o.band;
  return o;
}

// The per-sample band filters of one band, one state set per structure, for
// a fixed channel count. Runs on interleaved frames in place.
class BandFilterStates {
 public:
  BandFilterStates(unsigned channels, double sampleRate);

  void clear();
  // amps: the band's amplitude A per sample (the square root of its linear
  // gain); values: the shape's m per sample (see shapeValue).
  void process(unsigned shape, float* interleaved, unsigned frames, const float* amps, const float* values,
               double frequency);

  // The shape's per-sample value m for the band's current Q and amplitude A.
  static float shapeValue(unsigned shape, float q, float a);

  // One band of a series of peaking or proportional-Q bands: its states, its
  // shape, amplitudes and frequency, and its Q gliding per sample from
  // *qCurrent toward qTarget (m is the Q, as shapeValue gives).
  struct PeakingBand {
    BandFilterStates* filters;
    unsigned shape;
    const float* amps;
    double frequency;
    float* qCurrent;
    float qTarget, qGlide;
  };
  // The bands one after another on the same interleaved frames, with the
  // bits of process() called band by band; band j works on frame i - j
  // while band 0 works on frame i, so that the bands' recursions overlap.
  // All bands have the same channel count.
  static void processPeakingSeries(const PeakingBand* bands, unsigned count, float* interleaved, unsigned frames);

  unsigned channels() const { return channels_; }
  // The states of a peaking or proportional-Q band (two a channel) and the
  // coefficient g of its filter at a frequency, as process uses them.
  double* peakingStates(unsigned shape) { return shape == kPeaking ? peaking_.data() : proportional_.data(); }
  double peakingG(double frequency) const {
    return tanApprox(piOverFs_ * std::min(frequency, 0.99 * sampleRate_ / 2.0));
  }

 private:
  unsigned channels_;
  double sampleRate_;
  double piOverFs_;
  // Two states per channel for each second-order structure, four for the
  // band shelf, one for the treble one-pole; the bass filter keeps its own.
  std::vector<double> peaking_, proportional_, highShelf_, lowShelf_, highPass_, lowPass_;
  std::vector<double> bandShelf_;
  std::vector<double> treble_;
  BaxandallBassFilter bass_;
};

}  // namespace DynamicEQ
}  // namespace Shared
}  // namespace DSP
