/*
 * Rounds float audio to the step size of a lower word length, adding random noise and feeding
 * earlier rounding errors back through a filter so that the error is spectrally shaped. The
 * constructor builds a few fixed filters and a table of designed ones, and the setters pick one
 * and adapt it to the dither amount. Process takes a plain path for a filter of order zero;
 * otherwise ProcessShaped packs settings and channel state into structs for RunShaping. Both paths
 * work on copies of the generator state and write them back, so the next channel or block carries
 * on from there. Init has to run first, as it sizes the per-channel state and stores the rate that
 * selects a table row.
 */
#include "dsp/modules/DitherEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "math/Simd.h"
#include "math/SimdFir.h"

#if TAVRO_SIMD_HAS_WIDE
#include <immintrin.h>
#endif

namespace DSP {

// A count below 1 is treated as 1, and h_ keeps at least one element even at order zero. Non-null
// coefficients must hold order_ + 1 values, which are copied; null gives the polynomial 1, 0, 0
// and so on.
NoiseShapingFilter::NoiseShapingFilter(int coefficientCount, bool adaptive, const float* coefficients,
                                       float peakBound)
    : order_(std::max(coefficientCount, 1) - 1),
      r_(size_t(order_ + 1), 0.0f),
      m_(size_t(order_ + 1), 0.0f),
      h_(size_t(std::max(order_, 1)), 0.0f),
      adaptive_(adaptive),
      peakBound_(peakBound) {
  if (coefficients)
    std::copy(coefficients, coefficients + order_ + 1, r_.begin());
  else
    r_[0] = 1.0f;
  m_ = r_;
  SetAmount(1.0f);
}

// Adapting multiplies the polynomial by (1 - (c/3) z^-1), cut off at the same order. At a = 1 the
// polynomial is unchanged; at a = 0.5 each term loses a sixth of its predecessor. It starts from
// r_ each time, so repeated calls do not accumulate.
void NoiseShapingFilter::SetAmount(float a) {
  if (order_ == 0) return;
  if (adaptive_) {
    const float c = 1.0f - a;
    m_[0] = r_[0];
    for (int k = 1; k <= order_; ++k) m_[k] = r_[k] - (c / 3.0f) * r_[k - 1];
  } else {
    m_ = r_;
  }
  // Dividing by -m[0] removes the table's scale and sign. For {1, -1} this gives h[0] = -1 / -1 =
  // 1: the whole last error is fed back and the noise becomes a first difference. The first
  // coefficient must not be zero.
  for (int k = 0; k < order_; ++k) h_[k] = m_[k + 1] / (-m_[0]);
}

namespace {

// These tables may start with 1, -1 or another non-zero value, because SetAmount normalises by the
// first term.
const float kSimple[] = {1.0f, -1.0f};
const float kClear[] = {-1.0f,      1.47933f,  -1.59032f,    1.64436f,     -1.36613f, 0.926704f, -0.557931f,
                        0.267859f, -0.106726f, 0.0285161f, 0.00123066f, -0.00616555f, 0.003067f};
const float kPsych5[] = {-1.0f, 2.033f, -2.165f, 1.959f, -1.590f, 0.6149f};
const float kPsych9[] = {-1.0f, 2.412f, -3.370f, 3.937f, -4.174f, 3.353f, -2.205f, 1.281f, -0.569f, 0.0847f};
const float kRow0Lightest[] = {0.24564f,     -0.113948f,  -0.106459f,    -0.0107835f,   0.0426476f,   0.0415108f,
                               0.0130285f,   -0.0110114f, -0.0170312f,   -0.00973863f,  -0.000220252f, 0.0044306f,
                               0.00384447f,  0.0012929f,  -0.000367187f, -0.000493021f};

// Threshold of hearing in dB for a frequency in Hz.
double HearingThreshold(double f) {
  // The 20 Hz lower limit keeps the negative power finite for bin 0, where f is zero.
  const double k = std::max(f, 20.0) / 1000.0;
  return 3.64 * std::pow(k, -0.8) - 6.5 * std::exp(-0.6 * (k - 3.3) * (k - 3.3)) + 1e-3 * k * k * k * k;
}

// Minimum-phase noise transfer polynomial of `count` terms whose magnitude
// follows the hearing threshold, capped `depth` dB above its minimum.
std::vector<float> DesignShapingCurve(int count, double sampleRate, double depth) {
  // The curve is sampled on a 512-point circle, so count must not exceed 512. The plain transforms
  // below take about M * M steps each, which is acceptable because ExtendedCoefficients runs the
  // designs only once.
  const int M = 512;
  std::vector<double> cosTable(M), sinTable(M);
  for (int i = 0; i < M; ++i) {
    cosTable[i] = std::cos(2.0 * M_PI * i / M);
    sinTable[i] = std::sin(2.0 * M_PI * i / M);
  }
  std::vector<double> logMag(M);
  double floor = 1e9;
  for (int k = 0; k <= M / 2; ++k) floor = std::min(floor, HearingThreshold(k * sampleRate / M));
  for (int k = 0; k <= M / 2; ++k) {
    // The cap limits the spread between loudest and quietest bin to depth dB. With depth 20 the
    // shaped noise magnitude varies by at most a factor of 10 before truncation.
    const double db = std::min(HearingThreshold(k * sampleRate / M), floor + depth);
    logMag[k] = db * std::log(10.0) / 20.0;
    // Mirroring the bins makes the log spectrum even, which is why the inverse transform below
    // needs cosines only.
    if (k > 0 && k < M / 2) logMag[M - k] = logMag[k];
  }
  std::vector<double> cep(M, 0.0);
  for (int n = 0; n < M; ++n) {
    double s = 0.0;
    for (int k = 0; k < M; ++k) s += logMag[k] * cosTable[(k * n) % M];
    cep[n] = s / M;
  }
  // Folding the cepstrum doubles the positive times and drops the negative ones. The log magnitude
  // stays the same while the phase becomes the minimum phase. Entries 0 and M / 2 are their own
  // mirror images and so count once.
  std::vector<double> folded(M, 0.0);
  folded[0] = cep[0];
  for (int n = 1; n < M / 2; ++n) folded[n] = 2.0 * cep[n];
  folded[M / 2] = cep[M / 2];
  std::vector<double> re(M), im(M);
  for (int k = 0; k < M; ++k) {
    double a = 0.0, b = 0.0;
    for (int n = 0; n <= M / 2; ++n) {
      a += folded[n] * cosTable[(k * n) % M];
      b -= folded[n] * sinTable[(k * n) % M];
    }
    // The transform of the folded cepstrum is log magnitude a plus i times phase b; its complex
    // exponential is the spectrum itself.
    const double mag = std::exp(a);
    re[k] = mag * std::cos(b);
    im[k] = mag * std::sin(b);
  }
  std::vector<float> out(size_t(count), 0.0f);
  double first = 1.0;
  for (int n = 0; n < count; ++n) {
    double s = 0.0;
    for (int k = 0; k < M; ++k) s += re[k] * cosTable[(k * n) % M] - im[k] * sinTable[(k * n) % M];
    s /= M;
    // All terms are divided by term 0, so the polynomial starts with exactly 1.
    if (n == 0) first = s;
    const int taperStart = count - count / 4;
    double w = 1.0;
    // A half cosine fades the last quarter so that truncation does not end abruptly. With count 40
    // the fade covers terms 30 to 39, with weights from about 0.98 down to 0.02.
    if (n >= taperStart) w = 0.5 + 0.5 * std::cos(M_PI * (n - taperStart + 1) / (count - taperStart + 1));
    out[size_t(n)] = float(s / first * w);
  }
  return out;
}

// A cell with sameAs >= 0 ignores its other members. sameAs must name a column further left in the
// same row, because the engine's constructor fills the columns from left to right.
struct ExtendedCell {
  int count;  // 1: the zero-order filter
  float peakBound;
  double depth;
  int sameAs;  // column whose filter this cell shares, or -1
};

// One design rate per row, in the order RateRow returns. A stream at 88200 Hz falls into row 1 and
// uses the 96000 Hz curve.
const double kDesignRates[SelvarEngine::kRateRows] = {192000.0, 96000.0, 48000.0, 44100.0, 32000.0, 11025.0};

// {40, 2, 11, -1} means 40 coefficients (order 39), peak bound 2 and depth 11 dB. No count may
// exceed kMaxOrder + 1, since the history and tap buffers hold kMaxOrder values; the longest here
// is 61.
const ExtendedCell kExtendedCells[SelvarEngine::kRateRows][SelvarEngine::kAmountColumns] = {
    {{1, 1, 0, -1}, {16, 1, 0, -1}, {24, 2, 10, -1}, {24, 4, 15, -1}, {32, 15, 25, -1}, {0, 0, 0, 4}, {0, 0, 0, 4}},
    {{1, 1, 0, -1}, {16, 1, 6, -1}, {16, 2, 10, -1}, {24, 4, 15, -1}, {24, 9, 20, -1}, {0, 0, 0, 4}, {0, 0, 0, 4}},
    {{1, 1, 0, -1}, {40, 1, 6, -1}, {40, 1, 8, -1}, {40, 2, 11, -1}, {40, 2, 13, -1}, {50, 8, 20, -1}, {60, 30, 30, -1}},
    {{1, 1, 0, -1}, {40, 1, 6, -1}, {40, 1, 8, -1}, {40, 2, 11, -1}, {40, 2, 13, -1}, {50, 8, 20, -1}, {60, 30, 30, -1}},
    {{1, 1, 0, -1}, {61, 33, 30, -1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}},
    {{1, 1, 0, -1}, {61, 33, 30, -1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}},
};

// Read-only coefficient tables of the extended type, designed once.
const std::vector<float>& ExtendedCoefficients(int row, int column) {
  // The static is built on the first call and shared by all engines. Cells that share a filter or
  // have order zero keep an empty vector, and the constructor does not ask for those.
  static const std::vector<std::vector<float>> tables = [] {
    std::vector<std::vector<float>> t(SelvarEngine::kRateRows * SelvarEngine::kAmountColumns);
    for (int r = 0; r < SelvarEngine::kRateRows; ++r)
      for (int c = 0; c < SelvarEngine::kAmountColumns; ++c) {
        const ExtendedCell& cell = kExtendedCells[r][c];
        if (cell.sameAs >= 0 || cell.count <= 1) continue;
        if (r == 0 && c == 1)
          t[r * SelvarEngine::kAmountColumns + c].assign(std::begin(kRow0Lightest), std::end(kRow0Lightest));
        else
          t[r * SelvarEngine::kAmountColumns + c] = DesignShapingCurve(cell.count, kDesignRates[r], cell.depth);
      }
    return t;
  }();
  return tables[size_t(row * SelvarEngine::kAmountColumns + column)];
}

// Pattern length for each sixth of a step, indexed by k in Noise.
const int kHarmonicPeriod[7] = {2, 6, 3, 2, 3, 6, 2};

}  // namespace

// Each engine makes its own filters because SetAmount rewrites the taps in place.
SelvarEngine::SelvarEngine() {
  auto make = [this](int count, bool adaptive, const float* r, float g) {
    owned_.push_back(new NoiseShapingFilter(count, adaptive, r, g));
    return owned_.back();
  };
  shapes_[kShapeNone] = make(1, false, nullptr, 1.0f);
  shapes_[kShapeSimple] = make(2, false, kSimple, 2.0f);
  shapes_[kShapeClear] = make(13, false, kClear, 6.0f);
  shapes_[kShapePsych5] = make(6, false, kPsych5, 9.0f);
  shapes_[kShapePsych9] = make(10, false, kPsych9, 20.0f);
  for (int r = 0; r < kRateRows; ++r)
    for (int c = 0; c < kAmountColumns; ++c) {
      const ExtendedCell& cell = kExtendedCells[r][c];
      if (cell.sameAs >= 0)
        extended_[r][c] = extended_[r][cell.sameAs];
      else if (cell.count <= 1)
        extended_[r][c] = shapes_[kShapeNone];
      else
        extended_[r][c] = make(cell.count, true, ExtendedCoefficients(r, c).data(), cell.peakBound);
    }
  current_ = shapes_[kShapeNone];
}

// owned_ holds each filter once, while extended_ repeats pointers, so deletion has to go through
// owned_.
SelvarEngine::~SelvarEngine() {
  for (NoiseShapingFilter* f : owned_) delete f;
}

// The limits are exclusive: 46000 gives row 3 and 46001 gives row 2.
int SelvarEngine::RateRow(int sampleRate) {
  if (sampleRate > 140000) return 0;
  if (sampleRate > 65000) return 1;
  if (sampleRate > 46000) return 2;
  if (sampleRate > 35000) return 3;
  if (sampleRate > 15000) return 4;
  return 5;
}

// The silence threshold is 0.7 seconds in samples, about 33600 at 48000 Hz. Init does not reselect
// the filter, so SetShapingAmount must follow for a new rate to take effect in the table choice.
void SelvarEngine::Init(int channels, int sampleRate, int maxBlock) {
  numChannels = std::max(channels, 0);
  subclassParam = sampleRate;
  maxBlockSize = maxBlock;
  const size_t n = size_t(numChannels);
  previousRandom_.assign(n, 0);
  blanked_.assign(n, 0);
  silentCount_.assign(n, 0);
  cycle_.assign(n, 0);
  silenceThreshold_ = int(0.7 * sampleRate);
  history_.assign(n * kMaxOrder, 0.0f);
  Reset();
}

// Channels start out blanked, so with auto-blanking on, leading silence comes out as zero at once.
// The generator is left alone; SeedNoise is what makes the noise repeat.
void SelvarEngine::Reset() {
  std::fill(history_.begin(), history_.end(), 0.0f);
  for (size_t c = 0; c < previousRandom_.size(); ++c) {
    // This is the middle of the 31-bit range, so the first difference against it is centred on
    // zero.
    previousRandom_[c] = (1 << 30) - 1;
    silentCount_[c] = int(0.7 * subclassParam);
    blanked_[c] = 1;
    cycle_[c] = 0;
  }
}

// Errors made under another filter would be weighted by the wrong taps, so a change clears them;
// reselecting the current filter keeps them. The amount is applied again because the new filter
// may hold taps for an older one. Only the pointer is stored, so the filter must outlive its use.
void SelvarEngine::SetNoiseShapingFilter(NoiseShapingFilter& filter) {
  if (&filter != current_ && filter.GetOrder() >= 1) std::fill(history_.begin(), history_.end(), 0.0f);
  current_ = &filter;
  current_->SetAmount(amount_);
}

void SelvarEngine::SetDitherAmount(float a) {
  amount_ = a;
  current_->SetAmount(a);
}

void SelvarEngine::SetShapingAmount(int column) {
  shapingAmount_ = std::min(std::max(column, 0), kAmountColumns - 1);
  SetNoiseShapingFilter(*extended_[RateRow(subclassParam)][shapingAmount_]);
}

void SelvarEngine::SetDitherAmountLevel(int level, int column) {
  static const float kNormal[kAmountColumns] = {0.9f, 0.93f, 0.85f, 0.82f, 0.8f, 0.75f, 0.65f};
  switch (level) {
    case 0: amount_ = 0.0f; break;
    case 1: amount_ = 0.5f; break;
    case 3: amount_ = 1.0f; break;
    default: amount_ = kNormal[std::min(std::max(column, 0), kAmountColumns - 1)]; break;
  }
  current_->SetAmount(amount_);
}

// Uses the same P as ProcessShaped. At 16 bits with peak bound 2 the result is 2.499 / 32768 with
// peak limiting and 5.499 / 32768 without.
float SelvarEngine::GetPeakHeadroom() const {
  const float L = 1.0f / float(std::pow(2.0, bits_ - 1));
  if (current_->GetOrder() == 0) return L;
  const float P = (current_->GetPeakBound() + 0.499f) * L;
  return minimizePeaks_ ? P : P + 3.0f * L;
}

namespace {

// What a block's noise reads of the engine's settings, computed once.
struct NoiseSettings {
  float B, L;
  float scale;  // amount * L / 2^31, rounded product by product
  float amount;
  bool harmonics, adaptive, triangular;
};

// One channel's noise: the generator it draws from, its previous draw and
// the phase of its harmonic offset.
struct NoiseState {
  // A copy of the engine's generator, so the caller must store it back after the run.
  DitherRandom random;
  int32_t previous;
  int cycle;
};

NoiseSettings MakeNoiseSettings(float B, float L, float amount, bool harmonics, bool adaptive, bool triangular) {
  NoiseSettings s;
  s.B = B;
  s.L = L;
  // The largest base is 2^31 - 1, so the noise stays within about amount steps either way: one
  // step at amount 1, half a step at 0.5.
  s.scale = amount * L * 4.656613e-10f;
  s.amount = amount;
  s.harmonics = harmonics;
  s.adaptive = adaptive;
  s.triangular = triangular;
  return s;
}

// Numbers a sample draws from its generator.
int DrawsPerSample(const NoiseSettings& s) { return (s.adaptive ? 0 : 1) + 1 + (s.triangular ? 0 : 1); }

// Advances the channel's state by one sample. v matters only to the harmonic offset, which depends
// on where v lies between two grid steps.
TAVRO_SIMD_INLINE float Noise(const NoiseSettings& s, NoiseState& n, float v) {
  float offset = 0.0f;
  if (s.harmonics) {
    const float bv = s.B * v;
    // Subtracting 1 before truncating keeps the fraction p non-negative for negative input: bv =
    // -0.25 gives t = -1 and p = 0.75.
    const float t = std::trunc(v < 0.0f ? bv - 1.0f : bv);
    const float p = bv - t;
    // k is the fraction in sixths. The pattern makes plain rounding average out to that fraction:
    // with amount 0 and p = 1/3, k is 2 with period 3, so one sample in three gets +half and
    // rounds up while the other two get -half and round down.
    int k = int(6.0f * p + 0.499f);
    const float half = s.L * 0.5f;
    if (k > 6) {
      k = 6;
    } else {
      k = std::max(k, 0);
      if (k == 4 || k == 5)
        offset = n.cycle ? half : -half;
      else if (k >= 1 && k <= 3)
        offset = n.cycle ? -half : half;
    }
    // If k changes to a shorter period while the cycle is already past its end, this comparison
    // restarts the pattern at 0.
    n.cycle = n.cycle + 1 < kHarmonicPeriod[k] ? n.cycle + 1 : 0;
  }
  // Adaptive filters reuse the channel's previous draw, so successive triangular values share a
  // number and lean towards high frequencies; otherwise both draws are new. The count of Next
  // calls in this function must agree with DrawsPerSample, or the second channel of a pair would
  // start at the wrong place in the sequence.
  const int32_t p0 = s.adaptive ? n.previous : n.random.Next();
  const int32_t p1 = n.random.Next();
  n.previous = p1;
  int32_t base;
  if (s.triangular)
    base = p1 - p0;
  else
    base = int32_t(2 * int64_t(n.random.Next()) - 2147483647);
  float result = float(base) * s.scale;
  // The offset fades out as dither grows and vanishes at amount 1.
  if (s.harmonics) result += offset * (1.0f - s.amount);
  return result;
}

// A shaped block's settings: the noise's, the peak bounds, the silence
// threshold and the feedback taps reversed (the oldest error's tap first).
struct ShapedSettings {
  // reversed points into the caller's stack array, so these settings are valid only during that
  // call.
  NoiseSettings noise;
  float P, T, lo, hi;
  int N;
  const float* reversed;
  bool minimizePeaks;
  int silenceThreshold;
};

enum RunKind { kRunOne, kRunPair, kRunBlanking };

// One channel through a shaped block.
struct ShapedChannel {
  // x and y may be the same buffer: each input sample is read before its output is written, and
  // blanking rewrites earlier positions only.
  const float* x;
  float* y;
  float* history;  // SelvarEngine::kMaxOrder errors, [0] the latest
  NoiseState noise;
  int* blanked;
  int* silentCount;
};

// K channels' error feedback side by side, each with the operations of one
// channel alone. The error history runs forward through a work row per
// channel, oldest first, in chunks: the N latest errors sit just below `top`,
// the latest at top - 1, against the reversed taps. kBlank (K = 1 only)
// blanks silence. dot(a, b, n) sums the feedback.
template <int K, bool kBlank, class Dot>
TAVRO_SIMD_INLINE void ShapeChannels(const ShapedSettings& s, ShapedChannel* ch, unsigned frames, Dot dot) {
  // A row holds N old errors plus one new error per sample. With N up to 64 and 256 samples per
  // chunk, it fits exactly.
  constexpr unsigned kChunk = 256;
  float work[K][SelvarEngine::kMaxOrder + kChunk];
  const int N = s.N;
  const float B = s.noise.B, L = s.noise.L, P = s.P;
  for (int c = 0; c < K; ++c)
    for (int k = 0; k < N; ++k) work[c][N - 1 - k] = ch[c].history[k];
  for (unsigned start = 0; start < frames; start += kChunk) {
    const unsigned end = std::min(frames, start + kChunk);
    unsigned top = unsigned(N);
    for (unsigned i = start; i < end; ++i) {
#pragma GCC unroll 2
      for (int c = 0; c < K; ++c) {
        const float xi = ch[c].x[i];
        float* y = ch[c].y;
        if (kBlank) {
          // Samples below the threshold are still shaped normally until the silence has lasted
          // long enough.
          if (std::fabs(xi) < s.T) {
            // Blanked silence is written as exact zero so that the output
            // stays on the target grid.
            if (*ch[c].blanked) {
              y[i] = 0.0f;
              continue;
            }
            const int before = (*ch[c].silentCount)++;
            // Requiring i >= 5 leaves some output of this block to search backwards through, since
            // y does not reach into the previous block.
            if (before >= s.silenceThreshold && i >= 5) {
              *ch[c].silentCount = s.silenceThreshold + 1;
              // Looks back at most 16 samples for the quietest output and zeroes everything after
              // it, so the cut to zero falls where the step is smallest. At i = 20 the search
              // covers 4 to 19; on a tie the earliest wins.
              const unsigned first = i >= 16 ? i - 16 : 0;
              unsigned quietest = first;
              for (unsigned j = first + 1; j < i; ++j)
                if (std::fabs(y[j]) < std::fabs(y[quietest])) quietest = j;
              for (unsigned j = quietest + 1; j < i; ++j) y[j] = 0.0f;
              *ch[c].blanked = 1;
              y[i] = 0.0f;
              continue;
            }
          } else {
            *ch[c].blanked = 0;
            *ch[c].silentCount = 0;
          }
        }
        float* e = work[c] + top;
        // The reversed taps line up with memory order: the last tap meets the oldest error and
        // h[0] meets the latest at e[-1].
        float f = dot(s.reversed, e - N, N);
        if (s.minimizePeaks) f = std::min(std::max(f, s.lo), s.hi);
        const float v = xi + f;
        float w = v + Noise(s.noise, ch[c].noise, v);
        // Holds the value within P of the input before rounding. The 0.499 in P keeps it under the
        // next half step: with bound 2 and an input on the grid, the output lies at most 2 steps
        // away.
        if (s.minimizePeaks) w = std::min(std::max(w, xi - P), xi + P);
        // The error stored next is measured from v, before noise was added, so the dither and any
        // peak limiting are shaped along with the rounding error.
        const float q = std::nearbyint(w * B);
        *e = v - q * L;
        y[i] = q * L;
        // A blanked sample leaves the history where it was.
        if (kBlank) ++top;
      }
      // The channels of a pair share top, so it moves once both have stored their error. With
      // blanking it moves inside the loop instead, where the early continue skips it.
      if (!kBlank) ++top;
    }
    // The N latest errors move to the front for the next chunk.
    for (int c = 0; c < K; ++c) std::memmove(work[c], work[c] + top - N, sizeof(float) * size_t(N));
  }
  for (int c = 0; c < K; ++c)
    for (int k = 0; k < N; ++k) ch[c].history[k] = work[c][N - 1 - k];
}

template <class Dot>
TAVRO_SIMD_INLINE void ShapeBlock(const ShapedSettings& s, ShapedChannel* ch, int kind, unsigned frames, Dot dot) {
  // Choosing the template here, once per block, keeps the mode tests out of the sample loop.
  switch (kind) {
    case kRunBlanking: ShapeChannels<1, true>(s, ch, frames, dot); break;
    case kRunPair: ShapeChannels<2, false>(s, ch, frames, dot); break;
    default: ShapeChannels<1, false>(s, ch, frames, dot); break;
  }
}

#if TAVRO_SIMD_HAS_WIDE
// The feedback sums of Simd::DotFloat, inlined, in each of its processor
// variants: two interleaved 8-lane partial sums, then a vector of 8, the
// lanes added pairwise, then the single values. The baseline rounds every
// product; the AVX2 variant fuses each product with its sum.
struct RoundedDot {
  TAVRO_SIMD_INLINE float operator()(const float* a, const float* b, int n) const {
    Simd::Float8 s0 = {}, s1 = {};
    int j = 0;
    for (; j + 16 <= n; j += 16) {
      s0 += Simd::Load(a + j) * Simd::Load(b + j);
      s1 += Simd::Load(a + j + 8) * Simd::Load(b + j + 8);
    }
    // At most one group of eight is left over here. Order 12 takes one such group and then four
    // single values.
    if (j + 8 <= n) {
      s0 += Simd::Load(a + j) * Simd::Load(b + j);
      j += 8;
    }
    const Simd::Float8 v = s0 + s1;
    // Adds the lanes in the same order as FusedDot, so the variants differ only in how products
    // are rounded.
    float sum = ((v[0] + v[4]) + (v[1] + v[5])) + ((v[2] + v[6]) + (v[3] + v[7]));
    for (; j < n; ++j) sum += a[j] * b[j];
    return sum;
  }
};

struct FusedDot {
  // Inlined by the flattened kernel below, which has the same target.
  __attribute__((target("arch=x86-64-v3"))) float operator()(const float* a, const float* b, int n) const {
    __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps();
    int j = 0;
    for (; j + 16 <= n; j += 16) {
      s0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + j), _mm256_loadu_ps(b + j), s0);
      s1 = _mm256_fmadd_ps(_mm256_loadu_ps(a + j + 8), _mm256_loadu_ps(b + j + 8), s1);
    }
    if (j + 8 <= n) {
      s0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + j), _mm256_loadu_ps(b + j), s0);
      j += 8;
    }
    const __m256 v = _mm256_add_ps(s0, s1);
    const __m128 pairs = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    float sum = (pairs[0] + pairs[1]) + (pairs[2] + pairs[3]);
    for (; j < n; ++j) sum = _mm_cvtss_f32(_mm_fmadd_ss(_mm_set_ss(a[j]), _mm_set_ss(b[j]), _mm_set_ss(sum)));
    return sum;
  }
};

// One body per variant, picked at load time as Simd::DotFloat's is.
__attribute__((target("default"), flatten)) void RunShaping(const ShapedSettings& s, ShapedChannel* ch, int kind,
                                                       unsigned frames) {
  ShapeBlock(s, ch, kind, frames, RoundedDot());
}
__attribute__((target("arch=x86-64-v3"), flatten)) void RunShaping(const ShapedSettings& s, ShapedChannel* ch, int kind,
                                                              unsigned frames) {
  ShapeBlock(s, ch, kind, frames, FusedDot());
}
#else
struct LibraryDot {
  TAVRO_SIMD_INLINE float operator()(const float* a, const float* b, int n) const { return Simd::DotFloat(a, b, n); }
};

void RunShaping(const ShapedSettings& s, ShapedChannel* ch, int kind, unsigned frames) {
  ShapeBlock(s, ch, kind, frames, LibraryDot());
}
#endif

}  // namespace

// Draws one noise value outside the block loops, yet advances the same generator and channel state
// that Process uses.
float SelvarEngine::GenerateNoise(int c, float v, float B, float L) {
  NoiseState n{random_, previousRandom_[c], cycle_[c]};
  const NoiseSettings s =
      MakeNoiseSettings(B, L, amount_, silenceHarmonics_ != 0, current_->IsAdaptive(), triangular_ != 0);
  const float result = Noise(s, n, v);
  random_ = n.random;
  previousRandom_[c] = n.previous;
  cycle_[c] = n.cycle;
  return result;
}

// A null out means processing in place.
void SelvarEngine::Process(float** in, unsigned frames, float** out) {
  if (!out) out = in;
  if (current_->GetOrder() == 0)
    ProcessZeroOrder(in, frames, out);
  else
    ProcessShaped(in, frames, out);
}

// Peak limiting and auto-blanking are not applied on this path, and the error history is neither
// read nor written.
void SelvarEngine::ProcessZeroOrder(float** in, unsigned frames, float** out) {
  const float B = float(std::pow(2.0, bits_ - 1));
  const float L = 1.0f / B;
  const NoiseSettings s =
      MakeNoiseSettings(B, L, amount_, silenceHarmonics_ != 0, current_->IsAdaptive(), triangular_ != 0);
  for (int c = 0; c < numChannels; ++c) {
    const float* x = in[c];
    float* y = out[c];
    NoiseState n{random_, previousRandom_[c], cycle_[c]};
    for (unsigned i = 0; i < frames; ++i) {
      // At 8 bits B is 128, so 0.3 without noise becomes 38.4, rounds to 38 and is written as
      // 0.296875.
      const float q = std::nearbyint(B * (x[i] + Noise(s, n, x[i])));
      y[i] = q * L;
    }
    random_ = n.random;
    previousRandom_[c] = n.previous;
    cycle_[c] = n.cycle;
  }
}

void SelvarEngine::ProcessShaped(float** in, unsigned frames, float** out) {
  const float B = float(std::pow(2.0, bits_ - 1));
  const float L = 1.0f / B;
  ShapedSettings s;
  s.noise = MakeNoiseSettings(B, L, amount_, silenceHarmonics_ != 0, current_->IsAdaptive(), triangular_ != 0);
  s.P = (current_->GetPeakBound() + 0.499f) * L;
  // A thousandth of half a step, about 1.5e-8 at 16 bits.
  s.T = (1.0f / float(std::pow(2.0, bits_))) / 1000.0f;
  // The feedback limits are one step wider than P on each side.
  s.lo = -(s.P + L);
  s.hi = s.P + L;
  s.N = current_->GetOrder();
  float reversed[kMaxOrder];
  const float* h = current_->GetTaps();
  for (int k = 0; k < s.N; ++k) reversed[k] = h[s.N - 1 - k];
  s.reversed = reversed;
  s.minimizePeaks = minimizePeaks_ != 0;
  s.silenceThreshold = silenceThreshold_;
  const auto channel = [&](int c) {
    // Captures random_ as it stands now, so a channel must be built after the previous one has
    // been kept.
    return ShapedChannel{in[c],          out[c],       history_.data() + size_t(c) * kMaxOrder,
                         NoiseState{random_, previousRandom_[c], cycle_[c]},
                         &blanked_[c], &silentCount_[c]};
  };
  const auto keep = [&](int c, const ShapedChannel& sc) {
    previousRandom_[c] = sc.noise.previous;
    cycle_[c] = sc.noise.cycle;
    random_ = sc.noise.random;
  };
  int c = 0;
  // Channels draw their noise one after another from the engine's generator:
  // the second of a pair starts where the first's draws of the block end.
  // Blanking skips draws by the signal, so those channels run one by one.
  if (!autoBlank_)
    for (; c + 1 < numChannels; c += 2) {
      ShapedChannel pair[2] = {channel(c), channel(c + 1)};
      // For 512 frames of non-adaptive triangular noise this skips 1024 numbers, giving the pair
      // the same noise as two single runs.
      pair[1].noise.random.Discard(uint64_t(frames) * uint64_t(DrawsPerSample(s.noise)));
      RunShaping(s, pair, kRunPair, frames);
      // The order matters: the second keep must write random_ last, because its generator is the
      // one that has passed both channels' draws.
      keep(c, pair[0]);
      keep(c + 1, pair[1]);
    }
  // Handles the odd channel left after the pairs, or all channels when blanking is on.
  for (; c < numChannels; ++c) {
    ShapedChannel one = channel(c);
    RunShaping(s, &one, autoBlank_ ? kRunBlanking : kRunOne, frames);
    keep(c, one);
  }
}

}  // namespace DSP
