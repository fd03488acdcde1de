#pragma once

#include <vector>

#include "dsp/kernels/BiquadCoeffs.h"

namespace DSP {

// The bass half of the feedback tone control: an inverting amplifier whose
// input arm is R1 in series with the input side Pa of a potentiometer P,
// bypassed by C1, and whose feedback arm is R2 in series with the output side
// Pb, bypassed by C2; the wiper sits at the amplifier's virtual earth. With
// the wiper at position p (0 at the input end, full cut; 1 at the output end,
// full boost) Pa = (1 - p) P and Pb = p P, and nodal analysis gives
//   Vout / Vin = -(R2 + Zb) / (R1 + Za),  Za = Pa || 1/(s C1),  Zb = Pb || 1/(s C2).
// Taken relative to its treble gain R2 / R1 (the capacitors short the pot at
// high frequencies) and without its polarity, the response factors into a
// feedback-arm boost and an input-arm cut:
//   H(s) = (1 + Pb/R2 + s Pb C2) / (1 + s Pb C2)
//        * (1 + s Pa C1) / (1 + Pa/R1 + s Pa C1).
// The component values follow from the corner frequency and the gain limits:
// R1 and R2 put the bass gain at the pot's ends on the lower and upper limit;
// R1 C1 = R2 C2, so the response is flat where the bass gain is 0 dB; and
// C2 = 1 / (2 pi P f), the full boost's pole at the corner frequency f (its
// zero lies at the upper limit's gain times f).
class BaxandallBassCircuit {
 public:
  static constexpr double kPot = 100e3;  // ohms

  // Corner f in Hz, linear gain limits. Limits that do not straddle unity
  // are widened to 0.1 dB either side of it.
  BaxandallBassCircuit(double f, double lowest, double highest);
  static BaxandallBassCircuit FromDecibels(double f, double gainMinDb, double gainMaxDb);

  double R1() const { return r1_; }
  double R2() const { return r2_; }
  double C1() const { return c1_; }
  double C2() const { return c2_; }
  // Linear bass gains at the pot's ends.
  double LowestGain() const { return lowest_; }
  double HighestGain() const { return highest_; }

  // Bass gain (linear, relative to the treble) at wiper position p.
  double BassGain(double p) const;
  // The wiper position whose bass gain is g (linear, clamped to the ends).
  double PotPosition(double g) const;
  // H(s) above at wiper position p, ascending powers of s.
  AnalogBiquadCoeffs Section(double p) const;

  // The two factors as x + w * lowpass(x) with the low-pass 1 / (1 + s tau):
  // the boost (w >= 0) and the cut (-1 < w <= 0).
  struct Factor {
    double w, tau;
  };
  void Factors(double p, Factor& boost, Factor& cut) const;

 private:
  double r1_, r2_, c1_, c2_;
  double lowest_, highest_;
  double a_, b_;    // P / R1, P / R2
  double t1_, t2_;  // P C1, P C2 (seconds)
};

// The analog section of the bass control for corner f, bass gain g and the
// gain limits, all gains in dB; g is clamped to the limits, and 0 dB gives the
// unit section.
AnalogBiquadCoeffs BaxandallBassSection(double f, double g, double gainMinDb, double gainMaxDb);

// The digital bass control: the circuit's two factors mapped by the bilinear
// transform pre-warped at the corner frequency (kept below 0.99 of Nyquist),
// with the linear gain clamped to the limits; pass-through at gain 1.
void ComputeBaxandallBassBiquad(BiquadCoeffs& out, double fs, double f, double gain, double lowest, double highest);

// The same mapping run sample by sample in trapezoidal one-pole form, with the
// pot position recomputed for every sample's gain. At a constant gain its
// response is that of ComputeBaxandallBassBiquad. Double-precision state per
// channel; nothing is allocated while processing.
class BaxandallBassFilter {
 public:
  BaxandallBassFilter(unsigned channels, double sampleRate);

  // Interleaved frames; src may equal dst. gains: linear bass gain per frame.
  void process(unsigned frames, const float* src, float* dst, const float* gains, double frequency, double lowest,
               double highest);
  void reset();

 private:
  unsigned channels_;
  double sampleRate_;
  std::vector<double> state_;  // two per channel: boost, cut
};

}  // namespace DSP
