/*
 * Builds a correction curve in dB that moves a source spectrum towards a reference, and applies it
 * to a filter's magnitudes. Both spectra are averaged per FFT bin, brought to equal energy,
 * divided, limited and smoothed. Context 0 belongs to the DSP side and context 1 to the UI.
 * Spectra given to setMatching are worked out in the UI context and swapped into the DSP one by a
 * command; those given to setMatchingSpectrumDSP are used there at once, and
 * SetMatchingSpectrumCommand carries a dB copy to the UI.
 */
#include <algorithm>
#include <cmath>

#include "dsp/modules/FIREqualizer.h"

namespace DSP {
namespace Shared {
namespace EqualizerFIR {

namespace {
// The factor is ln(10) / 20, so 20 dB gives 10. Below -400 dB the result is exactly zero.
float DbToLinear(float dB) { return dB < -400.0f ? 0.0f : std::exp(dB * 0.115129255f); }
}  // namespace

// Fixes the slot order used throughout: 0 source frequencies, 1 source levels, 2 reference
// frequencies, 3 reference levels. Levels become linear here, so callers must pass dB.
MatchingInput EqualizerFIR::makeMatchingInput(const std::vector<float>& sourceFrequencies,
                                              const std::vector<float>& sourceDb,
                                              const std::vector<float>& referenceFrequencies,
                                              const std::vector<float>& referenceDb) {
  MatchingInput in;
  in.v[0] = sourceFrequencies;
  in.v[2] = referenceFrequencies;
  in.v[1].resize(sourceDb.size());
  in.v[3].resize(referenceDb.size());
  std::transform(sourceDb.begin(), sourceDb.end(), in.v[1].begin(), DbToLinear);
  std::transform(referenceDb.begin(), referenceDb.end(), in.v[3].begin(), DbToLinear);
  return in;
}

// Frequencies must ascend. With points at 0, 100, 200 and 300, the band 150 to 260 takes the RMS
// of the points at 100 and 200. The band 120 to 180 holds no point, so the value is interpolated
// at its centre, 150. Empty or mismatched input gives 1.
float EqualizerFIR::bandAverage(const std::vector<float>& fr, const std::vector<float>& m, float lower, float upper) {
  const size_t n = fr.size();
  if (n == 0 || m.size() != n) return 1.0f;
  if (n == 1) return m[0];
  size_t i = 0;
  while (i < n && !(fr[i] > lower)) ++i;
  size_t j = i;
  while (j < n && !(fr[j] > upper)) ++j;
  // Steps back to the last point at or below each edge; the test for 0 keeps the unsigned index
  // from wrapping.
  size_t a = i == 0 ? 0 : i - 1, b = j == 0 ? 0 : j - 1;
  a = std::min(a, n - 1);
  b = std::min(b, n - 1);
  if (a < b) {
    double sum = 0;
    for (size_t k = a; k <= b; ++k) sum += double(m[k]) * m[k];
    return float(std::sqrt(sum / double(b - a + 1)));
  }
  // Keeps p + 1 inside the array. Past the ends the nearest line is extended.
  const size_t p = std::min(a, n - 2);
  const float centre = 0.5f * (lower + upper), span = fr[p + 1] - fr[p];
  const float x = span != 0.0f ? (centre - fr[p]) / span : 0.0f;
  return m[p] + (m[p + 1] - m[p]) * x;
}

void EqualizerFIR::computeMatchingCurve(const MatchingInput& in, MatchingState& st, unsigned N, float r, float s) {
  const unsigned K = N / 2;
  for (int i = 0; i < 3; ++i) st.v[i].resize(K + 1);
  st.v[3].resize(N);
  std::vector<float>& curve = st.v[0];
  // Without both spectra the curve is flat at 0 dB, which leaves magnitudes unchanged.
  if (in.v[1].empty() || in.v[3].empty()) {
    std::fill(curve.begin(), curve.end(), 0.0f);
    return;
  }
  std::vector<float>& source = st.v[1];
  std::vector<float>& reference = st.v[2];
  double sourceSum = 0, referenceSum = 0;
  for (unsigned i = 0; i <= K; ++i) {
    // A bin reaches half a bin width to each side: at 48000 Hz and N = 4096, bin 10 covers about
    // 111.3 to 123.0 Hz.
    const float lo = (float(i) - 0.5f) * r / float(N), hi = (float(i) + 0.5f) * r / float(N);
    source[i] = bandAverage(in.v[0], in.v[1], lo, hi);
    reference[i] = bandAverage(in.v[2], in.v[3], lo, hi);
    sourceSum += double(source[i]) * source[i];
    referenceSum += double(reference[i]) * reference[i];
  }
  // Levels the source to the reference's total energy, so loudness drops out: a reference of the
  // same shape at twice the level gives 0 dB.
  const float w = sourceSum == 0 ? 1000000.0f : float(std::sqrt(referenceSum / sourceSum));
  for (unsigned i = 0; i <= K; ++i) {
    source[i] *= w;
    float ratio;
    if (source[i] > 0)
      ratio = reference[i] / source[i];
    else
      ratio = reference[i] <= 0 ? 1.0f : 1000000.0f;
    // The factor is 20 / ln(10), so a ratio of 2 gives about 6 dB. Tiny ratios are caught first
    // because the logarithm of zero is infinite.
    const float dB = ratio < 1e-20f ? -30.0f : std::log(ratio) * 8.685889f;
    curve[i] = std::min(std::max(dB, -30.0f), 30.0f);
  }
  std::vector<float>& coef = st.v[3];
  const float c = s * 0.99f;
  for (unsigned l = 0; l <= K; ++l) {
    // Zero smoothing must be handled apart: base would otherwise equal d, which is positive above
    // 1 kHz, and the curve would still be smoothed.
    if (c == 0.0f) {
      coef[l] = 0.0f;
      continue;
    }
    // d is 0 at 1 kHz, 0.5 at 4 kHz and -1 at 250 Hz, so smoothing grows with frequency. With c =
    // 0.25 these give a base of 0.5, 0.75 and 0. Bin 0 would divide by zero.
    const float d = l > 0 ? 1.0f - 1.0f / std::sqrt(float(l) * r / float(N) * 0.001f) : 0.0f;
    const float base = std::min(std::max(1.0f - (1.0f - d) * (1.0f - std::sqrt(c)), 0.0f), 0.99f);
    // The exponent follows the bin width: at twice the N each step uses the square root, so two
    // steps smooth as much as one did.
    coef[l] = std::pow(base, r / float(N) * 0.023219954f);
  }
  if (N >= 2) {
    // The upward pass drags features towards higher bins, and the downward pass evens this out.
    // The second loop starts at K - 1 and ends after bin 0, as its test comes before the
    // decrement.
    for (unsigned l = 1; l <= K; ++l) curve[l] += (curve[l - 1] - curve[l]) * coef[l];
    for (unsigned l = K; l-- > 0;) curve[l] += (curve[l + 1] - curve[l]) * coef[l];
  }
}

void EqualizerFIR::applyMatchingCurve(ElementThreadID t, float* magnitude) {
  const unsigned K = fftSizeFor(t) / 2;
  const std::vector<float>& curve = context(t).state.v[0];
  // A curve not yet computed for this FFT size leaves the magnitudes alone.
  if (curve.size() < K + 1) return;
  float scale = GetFloatParam(t, kMatchingAmount) * 0.01f;
  // Scaling happens in dB, and the two amounts multiply: 50 and 50 turn 12 dB into 3 dB.
  if (IsDSPSide(t) && GetEnumParam(t, kAmountConfig) == kAmountBoostFlatten)
    scale *= GetFloatParam(t, kAmountPercent) * 0.01f;
  for (unsigned k = 0; k <= K; ++k) magnitude[k] *= DbToLinear(curve[k] * scale);
}

void EqualizerFIR::updateMatchingCurveUI() {
  if (IsInParamChanges()) return;
  computeMatchingCurve(ctx_[1].input, ctx_[1].state, fftSizeFor(kUIThread), GetSampleRate(),
                       GetFloatParam(kUIThread, kSmoothing));
}

void EqualizerFIR::onMatchingParamChangedDSP() {
  // With matching off the curve is not recomputed, but the reload and the layout update still run.
  if (GetBoolParam(kDSPThread, kMatching))
    computeMatchingCurve(ctx_[0].input, ctx_[0].state, fftSizeFor(kDSPThread), GetSampleRate(),
                         GetFloatParam(kDSPThread, kSmoothing));
  reloadFilterDSP();
  updateProcessingLayout();
}

void EqualizerFIR::setMatching(const std::vector<float>& referenceFrequencies, const std::vector<float>& referenceDb,
                               const std::vector<float>& sourceFrequencies, const std::vector<float>& sourceDb) {
  // The argument order changes here from reference first to source first. All four share one type,
  // so the compiler would not notice a mix-up.
  MatchingInput in = makeMatchingInput(sourceFrequencies, sourceDb, referenceFrequencies, referenceDb);
  PostCommand(new SetMatchingCommand(this, in));
}

void EqualizerFIR::setMatchingSpectrumDSP(std::vector<float>& referenceFrequencies, std::vector<float>& referenceDb,
                                          std::vector<float>& sourceFrequencies, std::vector<float>& sourceDb) {
  MatchingInput& in = ctx_[0].input;
  // Swapping avoids copying; the caller's vectors come back holding the previous input.
  in.v[0].swap(sourceFrequencies);
  in.v[1].swap(sourceDb);
  in.v[2].swap(referenceFrequencies);
  in.v[3].swap(referenceDb);
  for (int i = 0; i < 4; ++i) {
    // Limited to the reserved capacity so that assign does not allocate; a longer spectrum is cut.
    const size_t n = std::min(in.v[i].size(), spectrumBuffers_.v[i].capacity());
    spectrumBuffers_.v[i].assign(in.v[i].begin(), in.v[i].begin() + long(n));
  }
  newSpectrum_ = true;
  // Must follow the copy above: the UI receives dB and converts it itself in makeMatchingInput.
  for (int i : {1, 3})
    for (float& x : in.v[i]) x = DbToLinear(x);
  onMatchingParamChangedDSP();
}

void EqualizerFIR::takeMatchingSpectrum(MatchingInputDB& into) {
  newSpectrum_ = false;
  // The caller's buffers become the next spectrumBuffers_, so they need capacity of their own,
  // which the command's constructor reserves.
  for (int i = 0; i < 4; ++i) into.v[i].swap(spectrumBuffers_.v[i]);
}

void EqualizerFIR::onMatchingSpectrumUI(const std::vector<float>& referenceFrequencies,
                                        const std::vector<float>& referenceDb,
                                        const std::vector<float>& sourceFrequencies,
                                        const std::vector<float>& sourceDb) {
  ctx_[1].input = makeMatchingInput(sourceFrequencies, sourceDb, referenceFrequencies, referenceDb);
  updateMatchingCurveUI();
  designFilter(kUIThread, displayUI_, true);
}

SetMatchingSpectrumCommand::SetMatchingSpectrumCommand(EqualizerFIR* engine, unsigned capacity) : engine_(engine) {
  for (auto& v : spectra_.v) v.reserve(capacity);
}

bool SetMatchingSpectrumCommand::ExecuteDSP() {
  if (engine_->hasNewMatchingSpectrum()) {
    engine_->takeMatchingSpectrum(spectra_);
    carrying_ = true;
  }
  return true;
}

bool SetMatchingSpectrumCommand::ExecuteUI() {
  // The flag keeps an old spectrum from being delivered twice.
  if (carrying_) {
    engine_->onMatchingSpectrumUI(spectra_.v[2], spectra_.v[3], spectra_.v[0], spectra_.v[1]);
    carrying_ = false;
  }
  return true;
}

SetMatchingCommand::SetMatchingCommand(EqualizerFIR* engine, MatchingInput& input) : engine_(engine) {
  // Empties the caller's input; the next loop leaves a copy in the UI context, since ExecuteDSP
  // gives this one away.
  for (int i = 0; i < 4; ++i) input_.v[i].swap(input.v[i]);
  EqualizerFIR& e = *engine_;
  for (int i = 0; i < 4; ++i) e.ctx_[1].input.v[i] = input_.v[i];
  e.updateMatchingCurveUI();
  // With matching off the designs do not depend on the curve: they stay as
  // they are, and switching matching on designs with the curve kept here.
  if (e.GetBoolParam(kUIThread, EqualizerFIR::kMatching)) {
    e.designFilter(kUIThread, e.displayUI_, true);
    // The taps that are heard carry the module amount, as every other design.
    e.designFilter(kUIThread, e.tapsUI_, false);
    taps_ = e.tapsUI_;
  }
  const unsigned nMax = e.maxFFTSize();
  for (int i = 0; i < 4; ++i) {
    // Reserving for the largest FFT lets the DSP context resize these buffers later without
    // allocating, once they are swapped in.
    state_.v[i].reserve(nMax + 1);
    state_.v[i] = e.ctx_[1].state.v[i];
  }
}

bool SetMatchingCommand::ExecuteDSP() {
  EqualizerFIR& e = *engine_;
  for (int i = 0; i < 4; ++i) {
    // Swapping hands over the finished data without copying, and the old buffers stay with the
    // command.
    e.ctx_[0].input.v[i].swap(input_.v[i]);
    e.ctx_[0].state.v[i].swap(state_.v[i]);
  }
  e.loadTaps(taps_, true);
  return false;
}

}  // namespace EqualizerFIR
}  // namespace Shared
}  // namespace DSP
