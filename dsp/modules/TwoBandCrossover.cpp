/*
 * Splits each channel into two bands by subtraction: the input enters a history line, two cascaded
 * second-order sections filter it into the low line, and the high band is the older input minus
 * that lowpass. Setup, directly or through DesignFromCutoff, supplies the coefficients and delays;
 * Process then appends each block behind the kept history, so lines and filter states carry over
 * between calls. The free functions design one section and evaluate its response, from which
 * DesignFromCutoff derives the delay that lines the subtraction up with the lowpass.
 */
#include "dsp/modules/TwoBandCrossover.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

#include "dsp/blocks/IIRFilter.h"

namespace DSP {

namespace {
// Evaluates both polynomials at z^-1 = e^-jw, so w = pi is Nyquist. The denominator's leading term
// is read from c[3], not assumed to be 1.
std::complex<double> SectionResponse(const double* c, double w) {
  const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
  return (c[0] + c[1] * z1 + c[2] * z2) / (c[3] + c[4] * z1 + c[5] * z2);
}
// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundHalfAway(double v) { return v < 0 ? -int(std::floor(-v + 0.5)) : int(std::floor(v + 0.5)); }
}  // namespace

void DesignSecondOrderSection(double* c, double& gain, bool highpass, double f) {
  // Closed form of the bilinear-transformed Butterworth pair (tan prewarp);
  // computes without allocating, so the audio side may design.
  const double k = std::tan(M_PI * f);
  const double a0 = 1.0 + std::sqrt(2.0) * k + k * k;
  c[0] = 1.0;
  c[1] = highpass ? -2.0 : 2.0;
  c[2] = 1.0;
  c[3] = 1.0;
  c[4] = 2.0 * (k * k - 1.0) / a0;
  c[5] = (1.0 - std::sqrt(2.0) * k + k * k) / a0;
  const double reference = highpass ? (1.0 - c[4] + c[5]) : (1.0 + c[4] + c[5]);
  const double h = 4.0 / reference;  // |H| at DC (lowpass) or Nyquist (highpass)
  // The numerator stays unscaled, and gain is the squared correction, enough for two cascaded
  // sections. For a lowpass at f = 0.25, k is 1, c[4] is 0, c[5] about 0.172, h about 3.414 and
  // gain about 0.0858.
  gain = 1.0 / (h * h);
}

double SectionPhase(const double* six, double w) { return std::arg(SectionResponse(six, w)); }
double SectionMagnitude(const double* six, double w) { return std::abs(SectionResponse(six, w)); }

Crossover2band::Crossover2band(unsigned channels, int maxBlockSize, float sampleRate)
    : channels_(channels), maxBlock_(maxBlockSize), sampleRate_(sampleRate), coefficients_(12, 0.0) {
  // Room for one block plus a tenth of a second and one sample: 512 frames at 48000 Hz give 5313.
  // Input lines get twice that because they hold the pre-delay and own delay together.
  capacity_ = maxBlockSize + int(std::ceil(0.1 * sampleRate)) + 1;
  // Each section starts as a pass-through, b0 = a0 = 1.
  for (int s = 0; s < 2; ++s) coefficients_[6 * s] = coefficients_[6 * s + 3] = 1.0;
  for (unsigned c = 0; c < channels; ++c) {
    filters_.push_back(std::make_shared<IIRFilter>(2, coefficients_.data(), 2, 1, 0));
    filters_.back()->ReserveScratch(unsigned(maxBlockSize));
  }
  input_.resize(channels);
  low_.resize(channels);
  high_.resize(channels);
  for (unsigned c = 0; c < channels; ++c) {
    input_[c].data.assign(size_t(capacity_) * 2, 0.0f);
    low_[c].data.assign(size_t(capacity_), 0.0f);
    high_[c].data.assign(size_t(capacity_), 0.0f);
  }
}

Crossover2band::~Crossover2band() = default;

void Crossover2band::InitLine(Line& line, int delay, bool reset) {
  const int limit = int(line.data.size()) - maxBlock_;
  delay = std::max(0, std::min(delay, limit));
  if (reset) {
    std::fill(line.data.begin(), line.data.end(), 0.0f);
  } else if (delay != line.delay) {
    // Keep the newest history samples at the front.
    std::vector<float> old(line.data.begin(), line.data.begin() + line.delay);
    std::fill(line.data.begin(), line.data.end(), 0.0f);
    // Growing from 2 to 5 puts the two old samples at indices 3 and 4 behind zeros; shrinking from
    // 5 to 2 keeps the last two.
    const int keep = std::min(delay, line.delay);
    std::copy(old.end() - keep, old.end(), line.data.begin() + (delay - keep));
  }
  line.delay = delay;
}

// The reset flag reaches only the delay lines; Reset also resets the filters.
void Crossover2band::Setup(const double* c12, int ownDelay, int alignmentDelay, int preDelay, bool reset) {
  std::copy(c12, c12 + 12, coefficients_.begin());
  for (auto& f : filters_) f->SetCoefficients(coefficients_.data(), false);
  ownDelay_ = std::max(0, ownDelay);
  preDelay_ = std::max(0, preDelay);
  alignment_ = std::max(0, alignmentDelay);
  for (unsigned c = 0; c < channels_; ++c) {
    InitLine(input_[c], preDelay_ + ownDelay_, reset);
    InitLine(low_[c], alignment_, reset);
    InitLine(high_[c], alignment_, reset);
  }
}

void Crossover2band::Reset() {
  for (auto& f : filters_) f->Reset();
  for (unsigned c = 0; c < channels_; ++c) {
    InitLine(input_[c], input_[c].delay, true);
    InitLine(low_[c], low_[c].delay, true);
    InitLine(high_[c], high_[c].delay, true);
  }
}

// Both bands must change together, or they would no longer sum to a plain delay of the input.
void Crossover2band::SetAlignmentDelay(int a, bool reset) {
  alignment_ = std::max(0, a);
  for (unsigned c = 0; c < channels_; ++c) {
    InitLine(low_[c], alignment_, reset);
    InitLine(high_[c], alignment_, reset);
  }
}

void Crossover2band::SetPreDelay(int p, bool reset) {
  preDelay_ = std::max(0, p);
  for (unsigned c = 0; c < channels_; ++c) InitLine(input_[c], preDelay_ + ownDelay_, reset);
}

void Crossover2band::DesignFromCutoff(bool reset, float cutoff, float fo) {
  double s[6], g;
  DesignSecondOrderSection(s, g, false, double(cutoff) / double(sampleRate_));
  const double root = std::sqrt(g);
  double c12[12];
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < 6; ++i) c12[6 * k + i] = s[i];
    // The root of the gain goes to each section's numerator, giving each unity gain at DC.
    for (int i = 0; i < 3; ++i) c12[6 * k + i] *= root;
  }
  const double nyquist = 0.5 * double(sampleRate_);
  const double D = fo <= 0 ? 0.0 : (fo >= nyquist ? 0.5 : double(fo) / nyquist * 0.5);
  const double w = 2.0 * M_PI * double(fo) / double(sampleRate_);
  // Group delay of both sections in samples, as a finite difference of phase at fo. With cutoff
  // 12000 at 48000 Hz and fo = 0, tau is about 1.41, and 0.95 times that rounds to an own delay of
  // 1.
  const double tau = 2.0 * (SectionPhase(s, w) - SectionPhase(s, w + 0.0001)) / 0.0001;
  Setup(c12, RoundHalfAway((0.95 - D) * tau), alignment_, preDelay_, reset);
}

// Delays do not affect the magnitude. After DesignFromCutoff each section gives 0.707 at the
// cutoff, so the product is 0.5.
double Crossover2band::GetLowMagnitude(float frequency) const {
  const double w = 2.0 * M_PI * double(frequency) / double(sampleRate_);
  return SectionMagnitude(coefficients_.data(), w) * SectionMagnitude(coefficients_.data() + 6, w);
}

double Crossover2band::GetHighMagnitude(float frequency) const {
  const double w = 2.0 * M_PI * double(frequency) / double(sampleRate_);
  const std::complex<double> lp = SectionResponse(coefficients_.data(), w) * SectionResponse(coefficients_.data() + 6, w);
  return std::abs(std::polar(1.0, -w * double(preDelay_ + ownDelay_)) - lp);
}

void Crossover2band::Process(float* const* input, unsigned frames, float* const* low, float* const* high,
                             float* const* highUndelayed) {
  if (frames == 0) return;
  // Frames beyond maxBlock_ are neither stored nor output, so callers must split longer blocks.
  const unsigned n = std::min<unsigned>(frames, unsigned(maxBlock_));
  const int a = alignment_;
  // The channels' lowpasses side by side, then each channel's bands.
  constexpr unsigned kLanes = 16;
  for (unsigned c0 = 0; c0 < channels_; c0 += kLanes) {
    const unsigned count = std::min(kLanes, channels_ - c0);
    IIRFilter* filters[kLanes];
    const float* from[kLanes];
    float* to[kLanes];
    for (unsigned k = 0; k < count; ++k) {
      const unsigned c = c0 + k;
      float* in = input_[c].data.data();
      std::memcpy(in + input_[c].delay, input[c], n * sizeof(float));
      filters[k] = filters_[c].get();
      // Skipping ownDelay_ samples leaves the filter only the pre-delay. With a pre-delay of 2 and
      // own delay of 3, new input lands at index 5, the filter reads from 3 and the subtraction
      // below from 0.
      from[k] = in + ownDelay_;
      to[k] = low_[c].data.data() + a;
    }
    IIRFilter::ProcessSideBySide(filters, count, n, from, to);
  }
  // Every channel's input has been copied by now, so an output may share a buffer with an input.
  for (unsigned c = 0; c < channels_; ++c) {
    float* in = input_[c].data.data();
    float* lo = low_[c].data.data();
    float* hi = high_[c].data.data();
    const int d = input_[c].delay;
    for (unsigned k = 0; k < n; ++k) hi[a + k] = in[k] - lo[a + k];
    if (highUndelayed && highUndelayed[c]) std::memcpy(highUndelayed[c], hi + a, n * sizeof(float));
    if (high && high[c]) std::memcpy(high[c], hi, n * sizeof(float));
    if (low && low[c]) std::memcpy(low[c], lo, n * sizeof(float));
    // The newest samples become the next call's history. Source and destination overlap when the
    // delay exceeds n, hence memmove.
    std::memmove(in, in + n, size_t(d) * sizeof(float));
    std::memmove(lo, lo + n, size_t(a) * sizeof(float));
    std::memmove(hi, hi + n, size_t(a) * sizeof(float));
  }
}

}  // namespace DSP
