#pragma once

#include <array>
#include <cstddef>
#include <vector>

class Fir;

namespace UI {

// Frequency responses of filters evaluated at the columns of a plot. Every
// operation adds its values to `out` (one entry per column, in the order of
// columnFrequencies); callers pass a zeroed vector.
//
// Sections are 6 doubles (b0, b1, b2, a0, a1, a2) with
// H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2); a magnitude
// cascade may end in one first-order section of 4 doubles (b0, b1, a0, a1).
// Magnitudes below 1e-20 give -400 dB.
class FilterResponse {
 public:
  // (cos w, cos 2w, -sin w, -sin 2w) of a column, w = 2 pi f / sampleRate.
  typedef std::array<double, 4> Phasor;

  FilterResponse() = default;
  FilterResponse(const FilterResponse&) = delete;
  FilterResponse& operator=(const FilterResponse&) = delete;
  virtual ~FilterResponse();

  // Stores the column frequencies and computes their phasors at sampleRate.
  void setColumns(const std::vector<float>& frequencies);

  // dB of the cascade's magnitude; a count that is neither 0 nor 4 modulo 6
  // leaves out untouched.
  void addSectionsResponse(const std::vector<double>& coefficients, std::vector<float>& out) const;
  void addSectionsResponse(const double* coefficients, std::size_t count, std::vector<float>& out) const;
  // multiplier x the dB of one 6-coefficient section (the floor included).
  void addSectionResponse(const double* section, unsigned multiplier, std::vector<float>& out) const;

  // FIR taps through `fir` at four times their count; nothing without an
  // engine or taps. The delay and phase curves are taken relative to the
  // reference delay in samples.
  void addFirResponse(const std::vector<float>& taps, std::vector<float>& out) const;
  void addFirResponse(const float* taps, std::size_t count, std::vector<float>& out) const;
  void addFirGroupDelay(const std::vector<float>& taps, float referenceDelay, std::vector<float>& out) const;
  void addFirPhaseDelay(const std::vector<float>& taps, float referenceDelay, std::vector<float>& out) const;
  void addFirPhase(const std::vector<float>& taps, float referenceDelay, std::vector<float>& out) const;

  // Second-order sections only (a non-zero multiple of 6) and out of one
  // entry per column, else nothing. Group delay in ms, positive for a
  // delaying filter; with peak each column keeps the largest delay probed
  // across the hertz it spans. Phase in degrees is the sections' phase lag
  // (-arg H), unwrapped along the columns; phase delay in ms is its negated
  // delay.
  void addSectionsGroupDelay(const std::vector<double>& coefficients, bool peak, std::vector<float>& out) const;
  void addSectionsPhaseDelay(const std::vector<double>& coefficients, std::vector<float>& out) const;
  void addSectionsPhase(const std::vector<double>& coefficients, std::vector<float>& out) const;

  // Unwraps phases in place in sequence order: each step is brought within
  // (-3.1414928, 3.1414928] by at most 15 turns.
  static void unwrapPhases(std::vector<float>& phases);
  // 20 log10 m in float, -400 below 1e-20.
  static float magnitudeToDb(float magnitude);

  float sampleRate = 44100.0f;
  std::vector<float> columnFrequencies;
  std::vector<Phasor> columnPhasors;
  // FFT engine of the FIR evaluations; not owned.
  Fir* fir = nullptr;

 private:
  enum class FirCurve { GroupDelay, PhaseDelay, Phase };
  void addFirDelayCurve(const std::vector<float>& taps, float referenceDelay, FirCurve curve,
                        std::vector<float>& out) const;
  // Section phases (radians, -arg H) per column, unwrapped; false when the
  // preconditions fail.
  bool sectionPhases(const std::vector<double>& coefficients, const std::vector<float>& out,
                     std::vector<float>& phases) const;
  // Linear interpolation of bins at the FIR bin position of frequency f.
  float interpolateBins(const std::vector<float>& bins, unsigned M, float f) const;
};

}  // namespace UI
