/*
 * Turns the cutoff parameters into filters for three kinds of crossover and computes their display
 * curves in decibels. The analog design gives each band its own cascade of second-order sections,
 * the hybrid design peels bands off with lowpass splits and matching delays, and the FIR design
 * draws a magnitude per bin and transforms it into a windowed kernel. Each response method takes
 * the output of its design method, so the layout of six coefficients per section has to stay the
 * same on both sides.
 */
#include <algorithm>
#include <cmath>
#include <complex>

#include "dsp/modules/MultibandCrossoverElement.h"
#include "dsp/modules/TwoBandCrossover.h"

namespace DSP {
namespace CrossOver {

namespace {
typedef std::complex<double> cd;

// Evaluates one section at w radians per sample: c[0] to c[2] are the numerator and c[3] to c[5]
// the denominator, in rising powers of the delay. At w = 0 this is the ratio of the two sums.
cd Section(const double* c, double w) {
  const cd z1 = std::polar(1.0, -w), z2 = z1 * z1;
  return (c[0] + c[1] * z1 + c[2] * z2) / (c[3] + c[4] * z1 + c[5] * z2);
}

// Writes the same section twice in a row. The scale lands on both copies, so the cascade is scaled
// by its square; a caller that wants g in total passes sqrt(g).
void Twice(const double* s, double* out12, double numeratorScale) {
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 6; ++i) out12[6 * k + i] = s[i] * (i < 3 ? numeratorScale : 1.0);
}

// The floor joins the curve without a step, since 20 * log10(1e-20) is -400, and it keeps the
// logarithm away from zero.
float ToCurve(double c) { return c < 1e-20 ? -400.0f : float(20.0 * std::log10(c)); }

int RoundHalfAway(double v) { return v < 0 ? -int(std::floor(-v + 0.5)) : int(std::floor(v + 0.5)); }

double SafeLog(double v) { return std::fabs(v) < 1e-36 ? -1e35 : std::log(v); }
}  // namespace

void CrossOver::DesignAnalogBands(std::vector<std::vector<double>>& coefficients, std::vector<float>& gainA,
                                  std::vector<float>& gainB, ElementThreadID thread) const {
  coefficients.resize(4);
  gainA.resize(4);
  gainB.resize(4);
  // An empty list marks a band that is not in use. Its gains are not rewritten, so the list has to
  // be checked first.
  for (auto& c : coefficients) c.clear();
  const unsigned n = GetEnumParam(thread, kBandCount);
  const double fs = GetSampleRate();
  if (n <= 1 || !AreCutoffsValid(thread)) {
    static const double identity[12] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0};
    coefficients[0].assign(identity, identity + 12);
    gainA[0] = gainB[0] = 1.0f;
    return;
  }
  float f[4];
  for (unsigned i = 0; i < 3; ++i) f[i + 1] = GetFloatParam(thread, kCutoff1 + i);
  bool designed = false;
  // Works down from the top band, where f[i] is the lower and f[i + 1] the upper edge of band i.
  // The highest band with a usable cutoff gets just a highpass, and those below it add a lowpass
  // at the upper edge. At 44.1 kHz with cutoffs 200, 3000 and 23000 Hz, band 3 is skipped, band 2
  // is a highpass at 3000, and band 1 spans 200 to 3000.
  for (unsigned i = n - 1; i >= 1; --i) {
    const double fl = f[i];
    if (fl >= fs / 2) continue;
    double hp[6], gh, twelve[12];
    DesignSecondOrderSection(hp, gh, true, fl / fs);
    std::vector<double>& c = coefficients[i];
    if (!designed) {
      Twice(hp, twelve, 1.0);
      c.assign(twelve, twelve + 12);
      gainA[i] = gainB[i] = float(gh);
    } else {
      const double fu = f[i + 1];
      double lp[6], gl;
      DesignSecondOrderSection(lp, gl, false, fu / fs);
      Twice(lp, twelve, 1.0);
      c.assign(twelve, twelve + 12);
      Twice(hp, twelve, 1.0);
      c.insert(c.end(), twelve, twelve + 12);
      gainA[i] = float(gl * gh);
      // The second gain grows with the narrowness of the band: edges at 1000 and 2000 Hz give r =
      // 0.5 and a factor of 1.75.
      const double r = fl / fu;
      gainB[i] = float(gl * gh * (1.0 + 6.0 * r * r * r));
    }
    designed = true;
  }
  if (designed) {
    double lp[6], gl, twelve[12];
    DesignSecondOrderSection(lp, gl, false, double(f[1]) / fs);
    Twice(lp, twelve, 1.0);
    coefficients[0].assign(twelve, twelve + 12);
    gainA[0] = gainB[0] = float(gl);
  }
}

void CrossOver::ComputeAnalogBandResponse(const std::vector<double>& c, unsigned, float gain,
                                          std::vector<float>& curve) const {
  if (c.empty()) return;
  const double fs = GetSampleRate();
  curve.resize(std::max(curve.size(), displayFrequencies_.size()));
  for (size_t k = 0; k < displayFrequencies_.size(); ++k) {
    const double w = 2.0 * M_PI * displayFrequencies_[k] / fs;
    // The squared magnitude of one section equals the magnitude of its two identical copies in
    // series, so the second copy is not evaluated. That makes p an amplitude, which fits the
    // factor 20 in ToCurve.
    double p = std::norm(Section(c.data(), w));
    if (c.size() >= 24) p *= std::norm(Section(c.data() + 12, w));
    curve[k] = ToCurve(p * gain);
  }
  const_cast<CrossOver*>(this)->designChanged_();
}

void CrossOver::DesignHybridSplits(unsigned A, std::vector<std::vector<double>>& coefficients,
                                   std::vector<unsigned>& own, std::vector<unsigned>& alignment,
                                   std::vector<unsigned>& pre, ElementThreadID thread) const {
  if (IsHybridUnavailable()) return;
  coefficients.resize(3);
  own.assign(3, 0);
  alignment.assign(3, 0);
  pre.assign(3, 0);
  const double fs = GetSampleRate();
  for (unsigned e = 0; e + 1 < A; ++e) {
    const double h = GetFloatParam(thread, kCutoff1 + e);
    double lp[6], g, twelve[12];
    DesignSecondOrderSection(lp, g, false, h / fs);
    Twice(lp, twelve, std::sqrt(g));
    coefficients[e].assign(twelve, twelve + 12);
    // The delay is measured at the geometric mean of this cutoff and the one below, 200 Hz for 100
    // and 400; the first split uses half its cutoff.
    const double fo = e >= 1 ? std::sqrt(double(GetFloatParam(thread, kCutoff1 + e - 1)) * h) : h / 2;
    const double D = fo <= 0 ? 0.0 : (fo >= fs / 2 ? 0.5 : 0.5 * fo / (fs / 2));
    const double w = 2.0 * M_PI * fo / fs;
    // Group delay in samples of a single section, from the phase drop over a small frequency step.
    // The next line doubles it for the two copies.
    const double tau = (std::arg(Section(lp, w)) - std::arg(Section(lp, w + 0.0001))) / 0.0001;
    own[e] = unsigned(std::max(0, RoundHalfAway(2.0 * tau * (0.95 - D))));
  }
  if (A >= 2) {
    // Each split waits for the delays of the splits after it. With own = 30, 20, 10 the alignment
    // is 30, 10, 0, and at 48 kHz pre[0] is 384 - 30 - 30 = 324. The clamp keeps pre[0] at 0 when
    // the delays already exceed 8 ms.
    alignment[A - 2] = 0;
    for (int e = int(A) - 3; e >= 0; --e) alignment[e] = alignment[e + 1] + own[e + 1];
    const int p = RoundHalfAway(0.008 * fs) - int(own[0]) - int(alignment[0]);
    pre[0] = p > 0 ? unsigned(p) : 0u;
  }
  CrossOver* self = const_cast<CrossOver*>(this);
  self->Announce(self->designChanged_, self->designPending_, thread);
}

void CrossOver::ComputeHybridBandResponses(unsigned A, const std::vector<std::vector<double>>& coefficients,
                                           const std::vector<unsigned>& own,
                                           std::vector<std::vector<float>>& curves) const {
  const double fs = GetSampleRate();
  for (unsigned i = 0; i < A && i < curves.size(); ++i) {
    curves[i].resize(std::max(curves[i].size(), displayFrequencies_.size()));
    for (size_t k = 0; k < displayFrequencies_.size(); ++k) {
      const double w = 2.0 * M_PI * displayFrequencies_[k] / fs;
      double c = 1.0;
      // Band i is what the earlier splits leave over, each one its delayed input minus its
      // lowpass, followed by its own lowpass unless it is the last band.
      for (unsigned j = 0; j < i; ++j) {
        const cd l = Section(coefficients[j].data(), w) * Section(coefficients[j].data() + 6, w);
        c *= std::abs(std::polar(1.0, -w * own[j]) - l);
      }
      if (i + 1 < A) c *= std::abs(Section(coefficients[i].data(), w) * Section(coefficients[i].data() + 6, w));
      curves[i][k] = ToCurve(c);
    }
  }
  const_cast<CrossOver*>(this)->designChanged_();
}

void CrossOver::DesignFirMagnitudes(float* m, unsigned b, ElementThreadID thread) const {
  // Two to four bands have crossovers; a single band passes everything.
  const unsigned n = std::min(GetEnumParam(thread, kBandCount), 4u);
  if (n < 2) {
    std::fill(m, m + kBins, 1.0f);
    return;
  }
  const double fs = GetSampleRate(), nyq = fs / 2;
  double F[3];
  for (unsigned i = 0; i + 1 < n; ++i) {
    F[i] = std::min(double(GetFloatParam(thread, kCutoff1 + i)), nyq);
    if (i > 0 && F[i] <= F[i - 1]) F[i] = F[i - 1] + 1.0;
  }
  double C[4];
  C[0] = SafeLog(F[0] / 2);
  for (unsigned k = 1; k + 1 < n; ++k) C[k] = (SafeLog(F[k - 1]) + SafeLog(F[k])) / 2;
  C[n - 1] = (SafeLog(F[n - 2]) + SafeLog(nyq)) / 2;
  const double root = std::sqrt(GetFloatParam(thread, kQ) / 40.0);
  const double I = root > 1 ? 0.0 : 1.0 - root;
  // The outermost edges have zero width, so their slope branches are not reached. Bin 0 is placed
  // at -10 to meet the lowest band's edge exactly.
  double xl = -10, hl = 0, xu = SafeLog(nyq), hu = 0;
  if (b > 0) {
    xl = SafeLog(F[b - 1]);
    hl = std::max(I * std::min(xl - C[b - 1], C[b] - xl), std::log(1.0 + fs / (1024.0 * F[b - 1])));
  }
  if (b + 1 < n) {
    xu = SafeLog(F[b]);
    hu = std::max(I * std::min(xu - C[b], C[b + 1] - xu), std::log(1.0 + fs / (1024.0 * F[b])));
  }
  for (unsigned k = 0; k < kBins; ++k) {
    const double E = k == 0 ? -10.0 : std::log(k * fs / 1024.0);
    double v;
    if (E >= xl + hl && E <= xu - hu) v = 1;
    else if (E <= xl - hl || E >= xu + hu) v = 0;
    else if (E < xl + hl) v = 0.5 - 0.5 * std::cos(M_PI * (E - (xl - hl)) / (2 * hl));
    else v = 0.5 + 0.5 * std::cos(M_PI * (E - (xu - hu)) / (2 * hu));
    m[k] = float(v);
  }
}

void CrossOver::KernelFromMagnitudes(const float* m, float* kernel) const {
  const unsigned N = kKernelLength;
  // Zero-phase response r[k] = (1/N) sum over the full spectrum; r is even.
  for (unsigned k = 0; k < N / 2; ++k) {
    double r = m[0] + ((k & 1) ? -1.0 : 1.0) * m[N / 2];
    for (unsigned j = 1; j < N / 2; ++j) r += 2.0 * m[j] * cosTable_[(size_t(j) * k) % N];
    r /= N;
    // Mirrors r around index N / 2 - 1, which leaves the last tap without a partner; it is set to
    // zero below. With all magnitudes at 1 the centre is 1 before windowing.
    kernel[N / 2 - 1 + k] = float(r);
    kernel[N / 2 - 1 - k] = float(r);
  }
  kernel[N - 1] = 0.0f;
  for (unsigned i = 0; i + 1 < N; ++i) kernel[i] *= kaiser_[i];
}

bool CrossOver::DesignFirBand(std::vector<float>& kernel, unsigned b, ElementThreadID thread) const {
  if (convolvers_.empty()) return false;
  kernel.resize(kKernelLength);
  const unsigned n = GetEnumParam(thread, kBandCount);
  if (n <= 1 || !AreCutoffsValid(thread) || b >= n) {
    // A pass-through with the designed kernels' delay (their centre), so
    // that the latency reported for the digital type holds here too.
    std::fill(kernel.begin(), kernel.end(), 0.0f);
    kernel[kKernelLength / 2 - 1] = 1.0f;
    return true;
  }
  float m[kBins];
  DesignFirMagnitudes(m, b, thread);
  KernelFromMagnitudes(m, kernel.data());
  if (thread == kUIThread) const_cast<CrossOver*>(this)->kernelsChanged_();
  return true;
}

void CrossOver::ComputeFirBandResponse(const std::vector<float>& kernel, std::vector<float>& curve) const {
  if (convolvers_.empty() || kernel.size() < kKernelLength) return;
  const unsigned N = kKernelLength;
  std::vector<double> mag(kBins);
  for (unsigned k = 0; k < kBins; ++k) {
    double re = 0, im = 0;
    for (unsigned i = 0; i < N; ++i) {
      const size_t idx = (size_t(k) * i) % N;
      re += kernel[i] * cosTable_[idx];
      // Three quarters of a turn further on, the cosine table reads as a sine, so one table serves
      // both parts.
      im -= kernel[i] * cosTable_[(idx + 3 * N / 4) % N];
    }
    mag[k] = std::sqrt(re * re + im * im);
  }
  const double fs = GetSampleRate();
  curve.resize(std::max(curve.size(), displayFrequencies_.size()));
  for (size_t k = 0; k < displayFrequencies_.size(); ++k) {
    const double p = displayFrequencies_[k] / fs * N;
    // The clamp keeps i + 1 within the last bin. At half the sample rate p is 512 and i is 511, so
    // the weights become 1 for mag[512] and 0 for mag[511].
    const unsigned i = unsigned(std::max(0.0, std::min(511.0, std::floor(p))));
    curve[k] = ToCurve((p - i) * mag[i + 1] + (i + 1 - p) * mag[i]);
  }
  const_cast<CrossOver*>(this)->kernelsChanged_();
}

}  // namespace CrossOver
}  // namespace DSP
