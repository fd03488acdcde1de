/*
 * Evaluates filter responses at the plot columns and adds the results to the caller's vector.
 * setColumns has to run first: it stores the frequencies and the cosines and sines that section
 * magnitudes are computed from. Section delay and phase come from the DSP cascade functions, FIR
 * curves from the fir engine, whose evenly spaced bins interpolateBins maps to the columns.
 * addFirDelayCurve obtains FIR phase by summing group delay, while section phases pass through
 * unwrapPhases.
 */
#include "ui/views/curves/FilterResponse.h"

#include <algorithm>
#include <cmath>

#include "dsp/blocks/IIRFilter.h"
#include "dsp/kernels/Fir.h"
#include "math/IPPFFT.h"

namespace UI {

namespace {

const double kTwoPi = 6.283185307179586;
const float kDegreesPerRadian = 57.29578f;
const double kUnwrapLimit = 3.1414928;
const double kTurn = 6.2831855;
const int kUnwrapBudget = 15;

// FIR transform size: four times the taps, as a power of two so that the
// transform covers exactly the padded taps.
unsigned firTransformSize(std::size_t taps) {
  return 1u << IPP::FFTOrderForLength(uint32_t(4 * taps));
}

}  // namespace

FilterResponse::~FilterResponse() = default;

// 8.685889 is 20 / ln 10, so 0.5 gives about -6.02 dB. The floor joins on without a jump, since
// 1e-20 is -400 dB, and the negated test sends NaN there too.
float FilterResponse::magnitudeToDb(float magnitude) {
  if (!(magnitude >= 1e-20f)) return -400.0f;
  return 8.685889f * std::log(magnitude);
}

void FilterResponse::setColumns(const std::vector<float>& frequencies) {
  columnFrequencies = frequencies;
  columnPhasors.resize(frequencies.size());
  for (std::size_t i = 0; i < frequencies.size(); ++i) {
    // The phasors hold the sample rate of this moment, while the FIR, delay and phase curves read
    // sampleRate when called; after changing it, call setColumns again.
    const double w = double(frequencies[i]) * kTwoPi / double(sampleRate);
    columnPhasors[i] = {std::cos(w), std::cos(-2.0 * w), std::sin(-w), std::sin(-2.0 * w)};
  }
}

namespace {

// |H| of one full section at a column's phasor, in double.
double sectionMagnitude(const double* s, const FilterResponse::Phasor& p) {
  const double nr = s[0] + s[1] * p[0] + s[2] * p[1], ni = s[1] * p[2] + s[2] * p[3];
  const double dr = s[3] + s[4] * p[0] + s[5] * p[1], di = s[4] * p[2] + s[5] * p[3];
  const double d2 = dr * dr + di * di;
  // The inverse of D is conj(D) / |D|^2. Where |D| is below 1e-12, as with a pole on the unit
  // circle at this column, the inverse is held at 1e12, its size at that limit, instead of
  // dividing by zero.
  double ir = 1e12, ii = 0.0;
  if (!(d2 < 1e-24)) {
    ir = dr / d2;
    ii = -di / d2;
  }
  const double hr = nr * ir - ni * ii, hi = nr * ii + ni * ir;
  return std::sqrt(hr * hr + hi * hi);
}

}  // namespace

void FilterResponse::addSectionsResponse(const std::vector<double>& coefficients, std::vector<float>& out) const {
  addSectionsResponse(coefficients.data(), coefficients.size(), out);
}

void FilterResponse::addSectionsResponse(const double* coefficients, std::size_t count,
                                         std::vector<float>& out) const {
  if (count == 0 || (count % 6 != 0 && count % 6 != 4)) return;
  const std::size_t columns = std::min(out.size(), columnPhasors.size());
  // dB values add where magnitudes multiply, so each section is added to out separately, with its
  // own -400 dB floor. With 16 coefficients this loop takes the sections at 0 and 6, and the last
  // four are left for the first-order one.
  for (std::size_t s = 0; s + 6 <= count; s += 6)
    for (std::size_t k = 0; k < columns; ++k)
      out[k] += magnitudeToDb(float(sectionMagnitude(coefficients + s, columnPhasors[k])));
  if (count % 6 == 4) {
    const double* c = coefficients + count - 4;
    // Zeros for b2 and a2 turn the first-order section into a full one with the same response.
    const double full[6] = {c[0], c[1], 0.0, c[2], c[3], 0.0};
    for (std::size_t k = 0; k < columns; ++k)
      out[k] += magnitudeToDb(float(sectionMagnitude(full, columnPhasors[k])));
  }
}

void FilterResponse::addSectionResponse(const double* section, unsigned multiplier, std::vector<float>& out) const {
  const std::size_t columns = std::min(out.size(), columnPhasors.size());
  for (std::size_t k = 0; k < columns; ++k)
    out[k] += float(multiplier) * magnitudeToDb(float(sectionMagnitude(section, columnPhasors[k])));
}

// Maps f to a fractional bin and blends its two neighbours. At 44100 Hz and M = 4096, 1000 Hz is
// bin 92.88, so bin 92 weighs 0.12 and bin 93 weighs 0.88. The index is clamped so that i + 1
// stays within the M / 2 + 1 bins; frequencies above half the sample rate extend the line through
// the last two.
float FilterResponse::interpolateBins(const std::vector<float>& bins, unsigned M, float f) const {
  const float p = f / sampleRate * float(M);
  long i = long(p);
  i = std::max(0L, std::min(i, long(M / 2) - 1));
  const float fi = float(i);
  return (fi + 1.0f - p) * bins[std::size_t(i)] + (p - fi) * bins[std::size_t(i) + 1];
}

void FilterResponse::addFirResponse(const std::vector<float>& taps, std::vector<float>& out) const {
  addFirResponse(taps.data(), taps.size(), out);
}

void FilterResponse::addFirResponse(const float* taps, std::size_t count, std::vector<float>& out) const {
  if (!fir || count == 0) return;
  const unsigned M = firTransformSize(count);
  fir->PrepareRealPair(M);
  std::vector<float> X(M / 2 + 1, 0.0f);
  fir->AnalyseResponse(taps, int(count), M, X.data(), nullptr, false, nullptr);
  const std::size_t columns = std::min(out.size(), columnFrequencies.size());
  for (std::size_t k = 0; k < columns; ++k) out[k] += magnitudeToDb(interpolateBins(X, M, columnFrequencies[k]));
}

void FilterResponse::addFirDelayCurve(const std::vector<float>& taps, float referenceDelay, FirCurve curve,
                                      std::vector<float>& out) const {
  if (!fir || taps.empty()) return;
  const unsigned M = firTransformSize(taps.size());
  fir->PrepareRealPair(M);
  std::vector<float> tau(M / 2 + 1, 0.0f);
  fir->GroupDelay(taps.data(), unsigned(taps.size()), M, tau.data(), referenceDelay);
  const float msPerSample = 1000.0f / sampleRate;
  std::vector<float> values(tau.size(), 0.0f);
  if (curve == FirCurve::GroupDelay) {
    for (std::size_t k = 0; k < tau.size(); ++k) values[k] = tau[k] * msPerSample;
  } else {
    // Phase is minus the integral of group delay, taken by the trapezoid rule; step is half the
    // bin spacing 2 pi / M. A constant delay of 10 samples with M = 64 lowers phi by 20 * 0.0491 =
    // 0.982 a bin. The sum starts from 0 at bin 0 and needs no unwrapping.
    const double step = kTwoPi / double(M) * 0.5;
    double phi = 0.0;
    for (std::size_t k = 1; k < tau.size(); ++k) {
      phi -= (double(tau[k - 1]) + double(tau[k])) * step;
      values[k] = float(phi);
    }
  }
  const std::size_t columns = std::min(out.size(), columnFrequencies.size());
  for (std::size_t k = 0; k < columns; ++k) {
    const float f = columnFrequencies[k];
    const float v = interpolateBins(values, M, f);
    if (curve == FirCurve::GroupDelay) {
      out[k] += v;
    } else if (curve == FirCurve::Phase) {
      out[k] += v * kDegreesPerRadian;
    } else {
      const float w = f * (float(kTwoPi) / sampleRate);
      // Phase delay is -phase / w; at 0 Hz that has no value, so the column is left as it was.
      if (w != 0.0f) out[k] += -(msPerSample * v) / w;
    }
  }
}

void FilterResponse::addFirGroupDelay(const std::vector<float>& taps, float referenceDelay,
                                      std::vector<float>& out) const {
  addFirDelayCurve(taps, referenceDelay, FirCurve::GroupDelay, out);
}

void FilterResponse::addFirPhaseDelay(const std::vector<float>& taps, float referenceDelay,
                                      std::vector<float>& out) const {
  addFirDelayCurve(taps, referenceDelay, FirCurve::PhaseDelay, out);
}

void FilterResponse::addFirPhase(const std::vector<float>& taps, float referenceDelay, std::vector<float>& out) const {
  addFirDelayCurve(taps, referenceDelay, FirCurve::Phase, out);
}

void FilterResponse::addSectionsGroupDelay(const std::vector<double>& coefficients, bool peak,
                                           std::vector<float>& out) const {
  const std::size_t count = coefficients.size();
  if (count == 0 || count % 6 != 0 || out.size() != columnFrequencies.size()) return;
  const unsigned K = unsigned(count / 6);
  const double* c = coefficients.data();
  const std::size_t n = columnFrequencies.size();
  std::vector<double> w(n);
  for (std::size_t i = 0; i < n; ++i) w[i] = kTwoPi * double(columnFrequencies[i]) / double(sampleRate);
  const auto tau = [&](double omega) { return DSP::CascadeGroupDelay(c, 2, K, float(omega)); };
  const float msPerSample = 1000.0f / sampleRate;
  for (std::size_t i = 0; i < n; ++i) {
    float v = tau(w[i]);
    if (peak) {
      // The span reaches halfway to the neighbouring columns, and its size in hertz is the number
      // of probes per side: between columns at 100 and 120 Hz, one at 110 Hz spans 10 Hz and gets
      // 10 probes on each side. Without them a narrow peak between columns would be missed; the
      // cost grows with the plotted range in hertz.
      const double lo = i == 0 ? w[i] : (w[i - 1] + w[i]) / 2.0;
      const double hi = i + 1 == n ? w[i] : (w[i] + w[i + 1]) / 2.0;
      const double hz = std::max(0.0, double(sampleRate) * (hi - lo) * 0.15915494);
      const long probes = long(std::round(hz));
      for (long j = 0; j < probes; ++j) {
        const double u = double(j + 1) / double(probes + 1);
        for (const double omega : {lo + (w[i] - lo) * u, w[i] + (hi - w[i]) * u}) {
          const float probe = tau(omega);
          // Compared by size but kept with its sign, so a large negative delay wins over a small
          // positive one.
          if (std::fabs(v) < std::fabs(probe)) v = probe;
        }
      }
    }
    out[i] += v * msPerSample;
  }
}

void FilterResponse::unwrapPhases(std::vector<float>& phases) {
  // The offset gathers the turns added so far and carries on to later phases. For 3.0 then -3.0
  // the step is -6.0, so one turn is added and the second phase becomes about 3.283.
  double offset = 0.0, previous = 0.0;
  for (float& phase : phases) {
    double d = offset + double(phase) - previous;
    int budget = kUnwrapBudget;
    for (; d > kUnwrapLimit && budget > 0; --budget) {
      offset -= kTurn;
      d -= kTurn;
    }
    for (; d < -kUnwrapLimit && budget > 0; --budget) {
      offset += kTurn;
      d += kTurn;
    }
    phase = float(double(phase) + offset);
    previous = double(phase);
  }
}

bool FilterResponse::sectionPhases(const std::vector<double>& coefficients, const std::vector<float>& out,
                                   std::vector<float>& phases) const {
  const std::size_t count = coefficients.size();
  // Here out is read for its size alone; on false the callers return without touching it.
  if (count == 0 || count % 6 != 0 || out.size() != columnFrequencies.size()) return false;
  phases.resize(columnFrequencies.size());
  for (std::size_t i = 0; i < phases.size(); ++i)
    phases[i] = DSP::CascadePhase(coefficients.data(), 2, unsigned(count / 6),
                                  columnFrequencies[i] * (float(kTwoPi) / sampleRate));
  // Works along the columns, so neighbouring columns need phases less than half a turn apart for
  // the turns to be counted right.
  unwrapPhases(phases);
  return true;
}

void FilterResponse::addSectionsPhase(const std::vector<double>& coefficients, std::vector<float>& out) const {
  std::vector<float> phases;
  if (!sectionPhases(coefficients, out, phases)) return;
  for (std::size_t i = 0; i < phases.size(); ++i) out[i] += phases[i] * kDegreesPerRadian;
}

void FilterResponse::addSectionsPhaseDelay(const std::vector<double>& coefficients, std::vector<float>& out) const {
  std::vector<float> phases;
  if (!sectionPhases(coefficients, out, phases)) return;
  for (std::size_t i = 0; i < phases.size(); ++i) {
    const float w = columnFrequencies[i] * (float(kTwoPi) / sampleRate);
    if (w != 0.0f) out[i] += -(1000.0f / sampleRate * phases[i]) / w;
  }
}

}  // namespace UI
