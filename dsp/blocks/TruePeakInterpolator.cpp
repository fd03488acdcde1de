#include "dsp/blocks/TruePeakInterpolator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "math/Simd.h"
#include "math/SimdFir.h"

namespace DSP {

namespace {

// Taps and window of the doublings after the first.
constexpr unsigned kLaterTaps = 16;
constexpr double kLaterBeta = 8.0;
// From this many taps a doubling with taps that are not symmetric runs
// through the lane-form kernel.
constexpr unsigned kLongTaps = 64;
// A symmetric first doubling of this many taps or more (a multiple of the
// frame, at least three frames) runs in two parts, the nearest taps of a
// frame directly, the rest by a fast convolution.
constexpr unsigned kSplitTaps = 1024;
constexpr unsigned kSplitBlock = 128;
// Blocks of inputs the first doubling's line holds by phase.
constexpr unsigned kPhaseBlocks = 8;

double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 64; ++k) {
    term *= (x / 2) / k;
    sum += term * term;
    if (term * term < 1e-20 * sum) break;
  }
  return sum;
}

// Kaiser-windowed sinc at distance d (samples) for a window of half-width
// `half` samples.
double WindowedSinc(double d, double half, double beta) {
  const double pi = 3.14159265358979323846;
  const double r = d / half;
  const double w = std::fabs(r) >= 1.0 ? 0.0 : BesselI0(beta * std::sqrt(1.0 - r * r)) / BesselI0(beta);
  return (d == 0.0 ? 1.0 : std::sin(pi * d) / (pi * d)) * w;
}

unsigned Log2(unsigned f) {
  unsigned s = 0;
  while ((1u << s) < f) ++s;
  return s;
}

#if TAVRO_SIMD_HAS_WIDE
typedef float Float16 __attribute__((vector_size(64)));

// Sixteen values a step where the processor has 512-bit vectors, each the
// same operations; returns how many values.
__attribute__((target("arch=x86-64-v4"), noinline)) unsigned MultiplyAddWide(const float* const* x, const float* hRe,
                                                                            const float* hIm, unsigned parts,
                                                                            unsigned floats, float* acc) {
  unsigned i = 0;
  for (; i + 16 <= floats; i += 16) {
    Float16 sum = {};
    for (unsigned p = 0; p < parts; ++p) {
      Float16 a, re, im;
      std::memcpy(&a, x[p] + i, sizeof a);
      std::memcpy(&re, hRe + size_t(p) * floats + i, sizeof re);
      std::memcpy(&im, hIm + size_t(p) * floats + i, sizeof im);
      const Float16 swapped = __builtin_shufflevector(a, a, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
      const Float16 product = a * re + swapped * im;
      sum = p == 0 ? product : sum + product;
    }
    std::memcpy(acc + i, &sum, sizeof sum);
  }
  return i;
}
#endif

// acc = the sum over p < parts, in increasing p, of x[p] h[p] over the
// complex values of `floats` interleaved values (a multiple of eight), h[p]
// given at p floats as its real parts twice, (re, re), and its imaginary
// parts signed, (-im, im). Each vector of acc is summed in registers.
TAVRO_SIMD_KERNEL
void MultiplyAdd(const float* const* x, const float* hRe, const float* hIm, unsigned parts, unsigned floats,
                 float* acc) {
  unsigned i = 0;
#if TAVRO_SIMD_HAS_WIDE
  if (Simd::WideVectorsInUse()) i = MultiplyAddWide(x, hRe, hIm, parts, floats, acc);
#endif
  for (; i < floats; i += 8) {
    Simd::Float8 sum = {};
    for (unsigned p = 0; p < parts; ++p) {
      const Simd::Float8 a = Simd::Load(x[p] + i);
      const Simd::Float8 swapped = __builtin_shufflevector(a, a, 1, 0, 3, 2, 5, 4, 7, 6);
      const Simd::Float8 product =
          a * Simd::Load(hRe + size_t(p) * floats + i) + swapped * Simd::Load(hIm + size_t(p) * floats + i);
      sum = p == 0 ? product : sum + product;
    }
    Simd::Store(acc + i, sum);
  }
}

// out[i] += add[i] for i < n.
TAVRO_SIMD_KERNEL
void AddRow(const float* add, unsigned n, float* out) {
  unsigned i = 0;
  for (; i + 8 <= n; i += 8) Simd::Store(out + i, Simd::Load(out + i) + Simd::Load(add + i));
  for (; i < n; ++i) out[i] += add[i];
}

// The later two doublings of eight points by phase from the first one's
// values x: a value between x[v] and x[v + 1] is their linear interpolation
// plus at most 0.3254 times the largest |x[i - 1] - 2 x[i] + x[i + 1]| for
// i from v - 10 to v + 11 (the sum of the magnitudes of the remaining
// weights on those second differences), and the second difference of three
// neighbouring values there at most 0.1745 times it. A Catmull-Rom
// refinement between the magnitudes y1 and y2 (t in [0, 1]) adds at most
// 2/27 (max(0, -d1) + max(0, -d2)) to the larger, d1 and d2 the magnitudes'
// second differences about y1 and y2, and only their concave part counts:
// -(|a| - 2 |b| + |c|) <= |a - 2 b + c| (the triangle inequality). So
// kCurvature >= 0.3254 + 2 * 2/27 * 0.1745 = 0.3513, rounded up. The bound's
// own roundings are covered by kRounding.
constexpr float kCurvature = TruePeakInterpolator::kCurvature;
constexpr float kRounding = 1.0001f;

TAVRO_SIMD_INLINE void Magnitude(const Simd::Float8& v, Simd::Float8& out) {
  out = (Simd::Float8)((Simd::Int8)v & 0x7FFFFFFF);
}

// e[q] for from <= q < k: the larger magnitude of the second differences
// about the first doubling's values 2 q - 1 and 2 q, a its inputs and b its
// half-way values by column, read from column from - 1.
TAVRO_SIMD_KERNEL
void SecondDifferences(const float* a, const float* b, unsigned from, unsigned k, float* e) {
  typedef Simd::Float8 V;
  unsigned q = from;
  for (; q + 8 <= k; q += 8) {
    const V a0 = Simd::Load(a + q - 1), b0 = Simd::Load(b + q - 1), a1 = Simd::Load(a + q), b1 = Simd::Load(b + q);
    V before, at;
    Magnitude(a0 - 2.0f * b0 + a1, before);
    Magnitude(b0 - 2.0f * a1 + b1, at);
    Simd::Store(e + q, before < at ? at : before);
  }
  for (; q < k; ++q) {
    const float* x = a + q;
    const float* y = b + q;
    e[q] = std::max(std::fabs(x[-1] - 2.0f * y[-1] + x[0]), std::fabs(y[-1] - 2.0f * x[0] + y[0]));
  }
}

// Window m's values lie between the first doubling's values 2 m - 14 and
// 2 m - 10 (columns m - 7 .. m - 5, counted from this call's first input),
// and the second differences they take lie about values 2 m - 25 .. 2 m
// (columns m - 12 .. m of e, read from e[-12]): for the windows 8 g .. 8 g
// + 7 (g < groups, the last ones up to k), columns 8 g - 7 .. 8 g + 2 and
// 8 g - 12 .. 8 g + 7. Reads e up to e[8 g + 7] and a, b up to column
// 8 g + 2 of the last group g. A value that is not finite anywhere makes
// every bound a NaN.
TAVRO_SIMD_KERNEL
void BoundsOf(const float* a, const float* b, const float* e, unsigned k, float* bounds) {
  typedef Simd::Float8 V;
  // The sum only carries a value that is not finite into the bounds (as a
  // NaN), which the maxima would pass over.
  V sum = {};
  unsigned g = 0;
  for (; 8 * g < k; ++g) {
    const unsigned m = 8 * g;
    const V e0 = Simd::Load(e + m - 12), e1 = Simd::Load(e + m - 4), e2 = Simd::Load(e + m);
    V curve = e0 < e1 ? e1 : e0;
    curve = curve < e2 ? e2 : curve;
    const V x0 = Simd::Load(a + m - 7), x1 = Simd::Load(a + m - 5), y0 = Simd::Load(b + m - 7),
            y1 = Simd::Load(b + m - 5);
    V a0, a1, b0, b1;
    Magnitude(x0, a0);
    Magnitude(x1, a1);
    Magnitude(y0, b0);
    Magnitude(y1, b1);
    V near = a0 < a1 ? a1 : a0;
    near = near < b0 ? b0 : near;
    near = near < b1 ? b1 : near;
    sum += curve + near;
    // Both largest values at once: the curvature's in lanes 0 .. 3, the
    // magnitude's in lanes 4 .. 7.
    const V lo = __builtin_shufflevector(curve, near, 0, 1, 2, 3, 8, 9, 10, 11);
    const V hi = __builtin_shufflevector(curve, near, 4, 5, 6, 7, 12, 13, 14, 15);
    V both = lo < hi ? hi : lo;
    V swapped = __builtin_shufflevector(both, both, 2, 3, 0, 1, 6, 7, 4, 5);
    both = both < swapped ? swapped : both;
    swapped = __builtin_shufflevector(both, both, 1, 0, 3, 2, 5, 4, 7, 6);
    both = both < swapped ? swapped : both;
    bounds[g] = kRounding * (both[4] + kCurvature * both[0]);
  }
  float total = 0.0f;
  for (int l = 0; l < 8; ++l) total += sum[l];
  if (!(total < std::numeric_limits<float>::infinity()))
    std::fill(bounds, bounds + g, std::numeric_limits<float>::quiet_NaN());
}

}  // namespace

// Up to 16 points, where every doubling delays by whole input samples.
bool TruePeakInterpolator::Doubles(unsigned factor) {
  return factor == 2 || factor == 4 || factor == 8 || factor == 16;
}

unsigned TruePeakInterpolator::DelayFor(unsigned factor, unsigned taps) {
  factor = std::max(1u, factor);
  taps = std::max(2u, taps & ~1u);
  if (!Doubles(factor)) return taps / 2;
  // Doubling s delays by taps / 2 of its own samples, 2^s to an input sample.
  unsigned delay = taps / 2;
  for (unsigned s = 1; s < Log2(factor); ++s) delay += (kLaterTaps / 2) >> s;
  return delay;
}

void TruePeakInterpolator::Init(unsigned channels, unsigned factor, unsigned taps, float beta, unsigned maxBlock) {
  F_ = std::max(1u, factor);
  T_ = std::max(2u, taps & ~1u);
  delay_ = DelayFor(F_, T_);
  maxBlock_ = std::max(1u, maxBlock);
  rows_.clear();
  doublings_.clear();
  history_.assign(channels, {});
  interleaved_.assign(size_t(maxBlock_) * F_, 0.0f);
  if (Doubles(F_)) {
    const unsigned stages = Log2(F_);
    for (unsigned s = 0; s < stages; ++s) {
      Doubling d;
      d.taps = s == 0 ? T_ : kLaterTaps;
      const double b = s == 0 ? double(beta) : kLaterBeta;
      // Input i of the window lies T/2 - 1/2 - i before the point; the
      // filter is symmetric about the middle and has unity gain at DC.
      std::vector<double> h(d.taps);
      double sum = 0.0;
      for (unsigned i = 0; i < d.taps; ++i) {
        h[i] = WindowedSinc(d.taps / 2.0 - 0.5 - double(i), d.taps / 2.0, b);
        sum += h[i];
      }
      d.h.resize(d.taps);
      for (unsigned i = 0; i < d.taps; ++i) d.h[i] = float(h[i] / sum);
      d.symmetric = true;
      for (unsigned i = 0; i < d.taps; ++i) d.symmetric = d.symmetric && d.h[i] == d.h[d.taps - 1 - i];
      doublings_.push_back(d);
    }
    // By phase the first stage's line holds kPhaseBlocks blocks, so that its
    // last taps - 1 inputs move to the front once every few calls.
    bool phases = F_ == 8;
    for (const Doubling& d : doublings_) phases = phases && d.symmetric;
    for (auto& ch : history_)
      for (unsigned s = 0; s < stages; ++s)
        ch.push_back(std::vector<float>(
            doublings_[s].taps - 1 + ((s == 0 && phases ? kPhaseBlocks : 1u) * maxBlock_ << s) + Simd::kReadAhead,
            0.0f));
    phaseStart_.assign(phases ? channels : 0u, 0u);
    curvature_.assign(phases ? channels : 0u, std::vector<float>(kBoundHistory + maxBlock_ + 8, 0.0f));
    halfway_.assign(size_t(maxBlock_) << (stages - 1), 0.0f);
    // Eight points by phase: a symmetric first doubling, then two of 16
    // taps in rows of 2 and 4 (each row its head, a block, the kernel's
    // read-ahead).
    phaseRows_.clear();
    if (phases)
      for (unsigned c = 0; c < channels; ++c) {
        phaseRows_.emplace_back();
        for (unsigned P : {2u, 2u, 4u, 4u, 4u, 4u})
          phaseRows_.back().push_back(std::vector<float>(kLaterTaps / P + maxBlock_ + 32, 0.0f));
      }
    int scratch = 0;
    for (unsigned s = 0; s < stages; ++s)
      if (doublings_[s].symmetric || doublings_[s].taps >= kLongTaps)
        scratch = std::max(scratch, Simd::FirScratch(int(doublings_[s].taps), int(maxBlock_ << s)));
    split_ = SplitDoubling();
    splitState_.clear();
    const Doubling& d0 = doublings_[0];
    const unsigned B = kSplitBlock;
    if (d0.symmetric && d0.taps >= kSplitTaps && d0.taps % B == 0) {
      // Input n - d weighs h[T - 1 - d]: the head is d < B, partition p
      // covers d in [(p + 1) B, (p + 2) B).
      SplitDoubling& sp = split_;
      const unsigned T = d0.taps;
      sp.block = B;
      sp.parts = T / B - 1;
      sp.floats = (2 * B + 2 + 7) / 8 * 8;
      sp.head.assign(d0.h.end() - B, d0.h.end());
      sp.fft.reset(new RealFFT(2 * B));
      sp.time.assign(2 * B, 0.0f);
      sp.spectrum.assign(sp.floats, 0.0f);
      sp.rows.assign(sp.parts, nullptr);
      sp.re.assign(size_t(sp.parts) * sp.floats, 0.0f);
      sp.im.assign(size_t(sp.parts) * sp.floats, 0.0f);
      for (unsigned p = 0; p < sp.parts; ++p) {
        std::fill(sp.time.begin(), sp.time.end(), 0.0f);
        for (unsigned i = 0; i < B; ++i) sp.time[i] = d0.h[T - 1 - ((p + 1) * B + i)];
        sp.fft->Forward(sp.time.data(), sp.spectrum.data());
        float* re = sp.re.data() + size_t(p) * sp.floats;
        float* im = sp.im.data() + size_t(p) * sp.floats;
        for (unsigned b = 0; b <= B; ++b) {
          re[2 * b] = re[2 * b + 1] = sp.spectrum[2 * b];
          im[2 * b] = -sp.spectrum[2 * b + 1];
          im[2 * b + 1] = sp.spectrum[2 * b + 1];
        }
      }
      splitState_.resize(channels);
      for (SplitState& st : splitState_) {
        st.spectra.assign(size_t(sp.parts) * sp.floats, 0.0f);
        st.time.assign(2 * B, 0.0f);
      }
      scratch = std::max(scratch, Simd::FirScratch(int(B), int(maxBlock_)));
    }
    firLanes_.assign(size_t(scratch), 0.0f);
    return;
  }
  const double half = T_ / 2.0;
  rows_.assign(size_t(T_) * F_, 0.0f);
  for (unsigned p = 0; p < F_; ++p) {
    // Input m - T + 1 + i sits at distance d = T/2 - 1 - i + p/F before the
    // interpolated point.
    double sum = 0.0;
    std::vector<double> h(T_);
    for (unsigned i = 0; i < T_; ++i) {
      h[i] = WindowedSinc(half - 1.0 - double(i) + double(p) / F_, half, beta);
      sum += h[i];
    }
    // Unity gain at DC for every phase.
    for (unsigned i = 0; i < T_; ++i) rows_[size_t(p) * T_ + i] = float(h[i] / sum);
  }
  for (auto& ch : history_) ch.push_back(std::vector<float>(T_ - 1 + maxBlock_ + Simd::kReadAhead, 0.0f));
}

void TruePeakInterpolator::Reset() {
  for (auto& ch : history_)
    for (auto& h : ch) std::fill(h.begin(), h.end(), 0.0f);
  std::fill(phaseStart_.begin(), phaseStart_.end(), 0u);
  for (auto& r : curvature_) std::fill(r.begin(), r.end(), 0.0f);
  for (auto& ch : phaseRows_)
    for (auto& r : ch) std::fill(r.begin(), r.end(), 0.0f);
  for (SplitState& s : splitState_) {
    std::fill(s.spectra.begin(), s.spectra.end(), 0.0f);
    std::fill(s.time.begin(), s.time.end(), 0.0f);
    s.phase = 0;
    s.slot = 0;
  }
}

void TruePeakInterpolator::FirstHalfway(unsigned c, const float* x, unsigned k, float* out) {
  const Doubling& d0 = doublings_[0];
  if (!split_.block) {
    Simd::FirSymmetric(d0.h.data(), int(d0.taps), x, int(k), out, firLanes_.data());
    return;
  }
  const unsigned B = split_.block, T = d0.taps;
  Simd::Fir(split_.head.data(), int(B), x + (T - B), int(k), out, firLanes_.data());
  SplitState& s = splitState_[c];
  for (unsigned m = 0; m < k;) {
    const unsigned run = std::min(k - m, B - s.phase);
    AddRow(s.time.data() + B + s.phase, run, out + m);
    m += run;
    s.phase += run;
    if (s.phase == B) {
      // The newest input is x[m + T - 2].
      s.phase = 0;
      NextTail(s, x + (m + T - 1 - 2 * B));
    }
  }
}

void TruePeakInterpolator::NextTail(SplitState& s, const float* frame) {
  SplitDoubling& sp = split_;
  const unsigned floats = sp.floats;
  sp.fft->Forward(frame, s.spectra.data() + size_t(s.slot) * floats);
  // Partition p weighs the frame pair p frames before the newest.
  const float** rows = sp.rows.data();
  for (unsigned p = 0; p < sp.parts; ++p)
    rows[p] = s.spectra.data() + size_t((s.slot + sp.parts - p) % sp.parts) * floats;
  MultiplyAdd(rows, sp.re.data(), sp.im.data(), sp.parts, floats, sp.spectrum.data());
  sp.fft->Inverse(sp.spectrum.data(), s.time.data());
  s.slot = s.slot + 1 == sp.parts ? 0 : s.slot + 1;
}

void TruePeakInterpolator::Process(unsigned c, const float* in, unsigned n, float* out) {
  if (c >= history_.size()) return;
  for (unsigned start = 0; start < n; start += maxBlock_) {
    const unsigned k = std::min(maxBlock_, n - start);
    if (doublings_.empty())
      ProcessDirect(history_[c][0], in + start, k, out + size_t(start) * F_);
    else
      ProcessDoublings(c, history_[c], in + start, k, out + size_t(start) * F_);
  }
}

void TruePeakInterpolator::ProcessRows(unsigned c, const float* in, unsigned n, float* rows, unsigned stride) {
  if (c >= history_.size()) return;
  for (unsigned start = 0; start < n; start += maxBlock_) {
    const unsigned k = std::min(maxBlock_, n - start);
    if (!phaseRows_.empty()) {
      ProcessPhases(c, in + start, k, rows + start, stride);
      continue;
    }
    // Other forms through the interleaved values.
    float* out = interleaved_.data();
    if (doublings_.empty())
      ProcessDirect(history_[c][0], in + start, k, out);
    else
      ProcessDoublings(c, history_[c], in + start, k, out);
    for (unsigned m = 0; m < k; ++m)
      for (unsigned p = 0; p < F_; ++p) rows[size_t(p) * stride + start + m] = out[size_t(m) * F_ + p];
  }
}

void TruePeakInterpolator::ProcessRowsOver(unsigned c, const float* in, unsigned n, float limit, float* rows,
                                           unsigned stride, float* bounds) {
  if (c >= history_.size()) return;
  const unsigned step = maxBlock_ / 8 * 8;
  if (phaseRows_.empty() || step == 0) {
    ProcessRows(c, in, n, rows, stride);
    std::fill(bounds, bounds + (n + 7) / 8, std::numeric_limits<float>::infinity());
    return;
  }
  for (unsigned start = 0; start < n; start += step) {
    const unsigned k = std::min(step, n - start);
    ProcessPhases(c, in + start, k, rows + start, stride, limit, bounds + start / 8);
  }
}

void TruePeakInterpolator::Curvature(unsigned c, const float* a, const float* b, unsigned from, unsigned k) {
  SecondDifferences(a, b, from, k, curvature_[c].data() + kBoundHistory);
}

void TruePeakInterpolator::KeepCurvature(unsigned c, unsigned k) {
  float* e = curvature_[c].data() + kBoundHistory;
  std::copy(e + int(k) - int(kBoundHistory), e + k, e - kBoundHistory);
}

void TruePeakInterpolator::WindowBounds(unsigned c, const float* a, const float* b, unsigned k, float* bounds) {
  Curvature(c, a, b, 0, k);
  BoundsOf(a, b, curvature_[c].data() + kBoundHistory, k, bounds);
  KeepCurvature(c, k);
}

// The first doubling over the inputs as they lie; its output and the later
// ones' by phase, stage s's input 2^s values to a column: value t of its
// window line (the last taps - 1 inputs first) in row (t + 1) mod 2^s,
// column (t + 1) / 2^s, so that a call's values begin on a column.
void TruePeakInterpolator::ProcessPhases(unsigned c, const float* in, unsigned k, float* rows, unsigned stride,
                                         float limit, float* bounds) {
  const Doubling& d0 = doublings_[0];
  std::vector<float>& line0 = history_[c][0];
  const unsigned keep = d0.taps - 1;
  // The window line from phaseStart_[c] on: its last keep inputs, then k new.
  unsigned& start = phaseStart_[c];
  if (start + keep + k + Simd::kReadAhead > line0.size()) {
    std::copy(line0.begin() + start, line0.begin() + start + keep, line0.begin());
    start = 0;
  }
  float* own = line0.data() + start;
  std::copy(in, in + k, own + keep);
  std::vector<std::vector<float>>& line = phaseRows_[c];
  const unsigned head2 = kLaterTaps / 2, head4 = kLaterTaps / 4;
  float* r2[2] = {line[0].data(), line[1].data()};
  float* r4[4] = {line[2].data(), line[3].data(), line[4].data(), line[5].data()};
  FirstHalfway(c, own, k, r2[1] + head2);
  std::copy(own + (d0.taps / 2 - 1), own + (d0.taps / 2 - 1 + k), r2[0] + head2);
  start += k;
  float* to4[4] = {r4[0] + head4, r4[1] + head4, r4[2] + head4, r4[3] + head4};
  float* to8[8];
  for (unsigned p = 0; p < 8; ++p) to8[p] = rows + size_t(p) * stride;
  const float* h2 = doublings_[1].h.data();
  const float* h3 = doublings_[2].h.data();
  if (!(bounds && limit > 0.0f)) {
    // The second differences the next call's bounds read.
    Curvature(c, r2[0] + head2, r2[1] + head2, k > kBoundHistory ? k - kBoundHistory : 0u, k);
    KeepCurvature(c, k);
    Simd::FirSymmetricDoublingPhases(h2, int(kLaterTaps), r2, 2, 1, int(k), to4);
    for (float* r : r2) std::copy(r + k, r + k + head2, r);
    Simd::FirSymmetricDoublingPhases(h3, int(kLaterTaps), r4, 4, 1, int(k), to8);
    for (float* r : r4) std::copy(r + k, r + k + head4, r);
    return;
  }
  WindowBounds(c, r2[0] + head2, r2[1] + head2, k, bounds);
  // Each group of eight windows with one over the limit takes its columns
  // of eight points and the one before (window m reads columns m - 1 and
  // m), those take their columns of four points and the four before
  // (column q reads q - 4 .. q); the last column, which the next call
  // reads, and its columns of four points always. Runs of such groups as
  // the whole call computes their columns: the kernels give every column
  // the same operations wherever it lies.
  const auto doublings = [&](unsigned a8, unsigned b8) {
    const unsigned a4 = a8 > head4 ? a8 - head4 : 0u;
    const float* in2[2] = {r2[0] + a4, r2[1] + a4};
    float* out4[4] = {to4[0] + a4, to4[1] + a4, to4[2] + a4, to4[3] + a4};
    Simd::FirSymmetricDoublingPhases(h2, int(kLaterTaps), in2, 2, 1, int(b8 - a4), out4);
    const float* in4[4] = {r4[0] + a8, r4[1] + a8, r4[2] + a8, r4[3] + a8};
    float* out8[8];
    for (unsigned p = 0; p < 8; ++p) out8[p] = to8[p] + a8;
    Simd::FirSymmetricDoublingPhases(h3, int(kLaterTaps), in4, 4, 1, int(b8 - a8), out8);
  };
  unsigned runStart = 0, runEnd = 0;  // the pending run of columns
  bool pending = false;
  for (unsigned g = 0; 8 * g < k; ++g) {
    const unsigned first = 8 * g, end = std::min(k, first + 8);
    const bool over = !(bounds[g] < limit);
    if (!over && end < k) continue;
    // Of a last group under the limit, only the last column.
    const unsigned from = !over ? k - 1 : first > 0 ? first - 1 : 0u;
    // A group under the limit between two runs runs with them: the longer
    // call costs less than another one.
    if (pending && from <= runEnd + 8) {
      runEnd = end;
      continue;
    }
    if (pending) doublings(runStart, runEnd);
    runStart = from;
    runEnd = end;
    pending = true;
  }
  if (pending) doublings(runStart, runEnd);
  for (float* r : r2) std::copy(r + k, r + k + head2, r);
  for (float* r : r4) std::copy(r + k, r + k + head4, r);
}

void TruePeakInterpolator::ProcessDirect(std::vector<float>& hist, const float* in, unsigned k, float* out) {
  const unsigned keep = T_ - 1;
  std::copy(in, in + k, hist.begin() + keep);
  if (F_ <= unsigned(Simd::kMaxPhases)) {
    Simd::InterpolatePhases(rows_.data(), int(F_), int(T_), hist.data(), 0, int(k * F_), out);
  } else {
    for (unsigned m = 0; m < k; ++m)
      for (unsigned p = 0; p < F_; ++p) {
        float y = 0.0f;
        for (unsigned i = 0; i < T_; ++i) y += rows_[size_t(p) * T_ + i] * hist[m + i];
        out[size_t(m) * F_ + p] = y;
      }
  }
  std::copy(hist.begin() + k, hist.begin() + k + keep, hist.begin());
}

void TruePeakInterpolator::ProcessDoublings(unsigned c, std::vector<std::vector<float>>& hist, const float* in,
                                            unsigned k, float* out) {
  const unsigned stages = unsigned(doublings_.size());
  std::copy(in, in + k, hist[0].begin() + (doublings_[0].taps - 1));
  unsigned count = k;  // inputs of stage s
  for (unsigned s = 0; s < stages; ++s) {
    const Doubling& d = doublings_[s];
    const unsigned T = d.taps, keep = T - 1;
    const float* h = d.h.data();
    std::vector<float>& own = hist[s];
    float* y = s + 1 < stages ? hist[s + 1].data() + (doublings_[s + 1].taps - 1) : out;
    // The input itself, then the point half-way to the next one (a sum over
    // the taps, or over the pairs of inputs they share, in increasing order).
    float* mid = halfway_.data();
    if (s == 0 && split_.block) {
      FirstHalfway(c, own.data(), count, mid);
      Simd::Interleave2(own.data() + (T / 2 - 1), mid, int(count), y);
    } else if (d.symmetric) {
      Simd::FirSymmetricDoubling(h, int(T), own.data(), int(count), y, firLanes_.data());
    } else {
      if (T >= kLongTaps)
        Simd::Fir(h, int(T), own.data(), int(count), mid, firLanes_.data());
      else
        Simd::Decimate(h, int(T), 1, own.data(), int(count), mid, nullptr);
      Simd::Interleave2(own.data() + (T / 2 - 1), mid, int(count), y);
    }
    std::copy(own.begin() + count, own.begin() + count + keep, own.begin());
    count *= 2;
  }
}

}  // namespace DSP
