/*
 * Chooses, hop by hop, how slowly the limiter's gain recovers by trying eight envelopes and
 * comparing what each does to the signal. processHop runs the candidates, applies their gains to
 * the input, transforms input and outputs, level-matches them and scores the differences in bands
 * against masking thresholds; chooseIndex turns the scores into a fractional index that blends two
 * delayed gain rows. Rings indexed by grPos_, hopIndex_ and slot_ tie the hops together, so init
 * must come first and hops must arrive in order.
 */
#include "dsp/blocks/LimEnvelopePsycho.h"

#include <algorithm>
#include <cmath>

#include "math/Simd.h"

namespace DSP {
namespace Shared {
namespace ZAV {

namespace {
// candidateTimes gives l = 1.5 for k = 7 and so 0.002 * 1.5 * sqrt(1.5) = 0.0036742 s. init
// reserves the envelopes with this maximum and latencyFor computes with it, so it has to follow a
// change in candidateTimes.
const float kMaxHold = 0.0036742347f;  // the hold of the slowest candidate
const float kMaxSmooth = 0.006f;
// Eight slots put the oldest spectrum 7 hops back, the same 7 that processHop subtracts to find
// oldSlot. The two must move together, or candidates are compared with a different stretch of
// input.
const unsigned kSlots = 8;  // hops of input spectra kept; the reference is the oldest
// Hops of candidate output kept: the frame of four hops that ends 7 hops back
// and this hop's output.
const unsigned kOutSlots = 16;
}  // namespace

// This file is compiled without contraction, so that the kernels round as
// the plain loops do.
namespace PsychoKernels {

typedef Simd::Float8 V;
typedef Simd::Double4 D;

TAVRO_SIMD_KERNEL
void MaskedProducts(const float* x, const float* gain, const float* gr, unsigned n, float* dst) {
  unsigned i = 0;
  const V zero = {};
  for (; i + 8 <= n; i += 8) {
    const V v = Simd::Load(x + i) * Simd::Load(gain + i);
    Simd::Store(dst + i, Simd::Load(gr + i) > 400.0f ? zero : v);
  }
  for (; i < n; ++i) dst[i] = gr[i] > 400.0f ? 0.0f : x[i] * gain[i];
}

TAVRO_SIMD_KERNEL
void Windowed(const float* x, const float* w, unsigned n, float* dst) {
  unsigned i = 0;
  for (; i + 8 <= n; i += 8) Simd::Store(dst + i, Simd::Load(x + i) * Simd::Load(w + i));
  for (; i < n; ++i) dst[i] = x[i] * w[i];
}

TAVRO_SIMD_INLINE void Split(const float* s, V& re, V& im) {
  const V a = Simd::Load(s), b = Simd::Load(s + 8);
  re = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
  im = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
}

TAVRO_SIMD_KERNEL
void Powers(const float* s, unsigned bins, float* p) {
  unsigned b = 0;
  for (; b + 8 <= bins; b += 8) {
    V re, im;
    Split(s + 2 * b, re, im);
    Simd::Store(p + b, re * re + im * im);
  }
  for (; b < bins; ++b) p[b] = s[2 * b] * s[2 * b] + s[2 * b + 1] * s[2 * b + 1];
}

TAVRO_SIMD_KERNEL
void DifferencePowers(const float* ref, const float* s, float g, unsigned bins, float* diff) {
  unsigned b = 0;
  for (; b + 8 <= bins; b += 8) {
    V rr, ri, sr, si;
    Split(ref + 2 * b, rr, ri);
    Split(s + 2 * b, sr, si);
    const V re = rr - g * sr, im = ri - g * si;
    Simd::Store(diff + b, re * re + im * im);
  }
  for (; b < bins; ++b) {
    const float re = ref[2 * b] - g * s[2 * b], im = ref[2 * b + 1] - g * s[2 * b + 1];
    diff[b] = re * re + im * im;
  }
}

// The two halves of v in double precision. Built lane by lane: GCC turns a
// vector conversion of half a V into 128-bit pieces through the stack, but
// this form into one 256-bit conversion per half.
TAVRO_SIMD_INLINE void Widen(const V& v, D& low, D& high) {
  const V upper = __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3);
  low = D{v[0], v[1], v[2], v[3]};
  high = D{upper[0], upper[1], upper[2], upper[3]};
}

// Adds to squares instead of setting it, so a frame that wraps around its ring can be passed in
// two calls.
TAVRO_SIMD_KERNEL
void WindowedPair(const float* a, const float* b, const float* w, unsigned n, float* dst, double* squares) {
  D sa0 = {}, sa1 = {}, sb0 = {}, sb1 = {};
  unsigned i = 0;
  // The squares in float lanes over runs of at most 128 values, each run's
  // sums then added in double precision.
  while (i + 16 <= n) {
    V fa0 = {}, fa1 = {}, fb0 = {}, fb1 = {};
    // A run of 128 samples over 16 float lanes gives each lane at most 8 squares before the sums
    // move to double, which limits float rounding. n & ~15u stops the run at the last full block
    // of 16.
    const unsigned stop = std::min(n & ~15u, i + 128);
    for (; i < stop; i += 16) {
      const V w0 = Simd::Load(w + i), w1 = Simd::Load(w + i + 8);
      const V a0 = Simd::Load(a + i) * w0, b0 = Simd::Load(b + i) * w0;
      const V a1 = Simd::Load(a + i + 8) * w1, b1 = Simd::Load(b + i + 8) * w1;
      Simd::Store(dst + 2 * i, __builtin_shufflevector(a0, b0, 0, 8, 1, 9, 2, 10, 3, 11));
      Simd::Store(dst + 2 * i + 8, __builtin_shufflevector(a0, b0, 4, 12, 5, 13, 6, 14, 7, 15));
      Simd::Store(dst + 2 * i + 16, __builtin_shufflevector(a1, b1, 0, 8, 1, 9, 2, 10, 3, 11));
      Simd::Store(dst + 2 * i + 24, __builtin_shufflevector(a1, b1, 4, 12, 5, 13, 6, 14, 7, 15));
      fa0 += a0 * a0;
      fb0 += b0 * b0;
      fa1 += a1 * a1;
      fb1 += b1 * b1;
    }
    D l, h;
    Widen(fa0 + fa1, l, h);
    sa0 += l;
    sa1 += h;
    Widen(fb0 + fb1, l, h);
    sb0 += l;
    sb1 += h;
  }
  const D ta = sa0 + sa1, tb = sb0 + sb1;
  double qa = (ta[0] + ta[1]) + (ta[2] + ta[3]), qb = (tb[0] + tb[1]) + (tb[2] + tb[3]);
  for (; i < n; ++i) {
    const float wa = a[i] * w[i], wb = b[i] * w[i];
    dst[2 * i] = wa;
    dst[2 * i + 1] = wb;
    qa += double(wa) * wa;
    qb += double(wb) * wb;
  }
  squares[0] += qa;
  squares[1] += qb;
}

TAVRO_SIMD_KERNEL
double Sum(const float* x, unsigned n) {
  D s0 = {}, s1 = {};
  unsigned i = 0;
  for (; i + 8 <= n; i += 8) {
    D l, h;
    Widen(Simd::Load(x + i), l, h);
    s0 += l;
    s1 += h;
  }
  const D t = s0 + s1;
  double sum = (t[0] + t[1]) + (t[2] + t[3]);
  for (; i < n; ++i) sum += x[i];
  return sum;
}

TAVRO_SIMD_KERNEL
void CandidateEnergies(const float* const* s, const float* reference, unsigned bins, double* energy,
                       double& referenceSum) {
  D e0 = Simd::Load(energy), e1 = Simd::Load(energy + 4);
  double r = referenceSum;
  unsigned b = 0;
  // Four bins of the eight spectra per pass, turned into vectors of the
  // eight candidates.
  for (; b + 4 <= bins; b += 4) {
    V rows[8], c[8];
    for (int k = 0; k < 8; ++k) rows[k] = Simd::Load(s[k] + 2 * b);
    Simd::Transpose8(rows, c);
    // After the transpose c[2 * m] holds the real parts of bin b + m for the eight candidates and
    // c[2 * m + 1] the imaginary parts. Taking m in order adds the bins in the plain loop's
    // sequence.
    for (int m = 0; m < 4; ++m) {
      r += reference[b + m];
      D re0, im0, re1, im1;
      Widen(c[2 * m], re0, re1);
      Widen(c[2 * m + 1], im0, im1);
      e0 += re0 * re0 + im0 * im0;
      e1 += re1 * re1 + im1 * im1;
    }
  }
  for (; b < bins; ++b) {
    r += reference[b];
    D re0, im0, re1, im1;
    for (int k = 0; k < 4; ++k) {
      re0[k] = s[k][2 * b];
      im0[k] = s[k][2 * b + 1];
      re1[k] = s[k + 4][2 * b];
      im1[k] = s[k + 4][2 * b + 1];
    }
    e0 += re0 * re0 + im0 * im0;
    e1 += re1 * re1 + im1 * im1;
  }
  Simd::Store(energy, e0);
  Simd::Store(energy + 4, e1);
  referenceSum = r;
}

// Split without crossing the vector's halves: lane p holds bin kSplitBin[p].
TAVRO_SIMD_INLINE void SplitInHalves(const float* s, V& re, V& im) {
  const V a = Simd::Load(s), b = Simd::Load(s + 8);
  Simd::DeinterleaveInHalves(a, b, re, im);
}
// Maps a lane of SplitInHalves back to its bin offset. Lane 2 holds bin 4, so after the transpose
// c[2] is stored in row b + 4; storing in lane order would swap bins 2 and 3 with 4 and 5.
constexpr int kSplitBin[8] = {0, 1, 4, 5, 2, 3, 6, 7};

TAVRO_SIMD_KERNEL
void DifferencePowerLanes(const float* ref, const float* const* s, const float* g, unsigned bins, float* lanes) {
  unsigned b = 0;
  for (; b + 8 <= bins; b += 8) {
    V rr, ri, d[8], c[8];
    SplitInHalves(ref + 2 * b, rr, ri);
    for (int k = 0; k < 8; ++k) {
      V sr, si;
      SplitInHalves(s[k] + 2 * b, sr, si);
      const V re = rr - g[k] * sr, im = ri - g[k] * si;
      d[k] = re * re + im * im;
    }
    Simd::Transpose8(d, c);
    for (int i = 0; i < 8; ++i) Simd::Store(lanes + 8 * (b + kSplitBin[i]), c[i]);
  }
  for (; b < bins; ++b)
    for (int k = 0; k < 8; ++k) {
      const float re = ref[2 * b] - g[k] * s[k][2 * b], im = ref[2 * b + 1] - g[k] * s[k][2 * b + 1];
      lanes[8 * b + k] = re * re + im * im;
    }
}

// Bins f .. f + 3 of z against their partners n - f .. n - f - 3, the
// partners brought into the same order (one permutation across the halves).
TAVRO_SIMD_INLINE void Partners(const float* z, unsigned n, unsigned f, V& x, V& y) {
  x = Simd::Load(z + 2 * f);
  // For f = 0 this load covers bins n - 3 to n, so z must hold n + 1 values with bin 0 repeated at
  // the end. The shuffle then reverses the four complex values and keeps re before im.
  const V r = Simd::Load(z + 2 * (n - f - 3));
  y = __builtin_shufflevector(r, r, 6, 7, 4, 5, 2, 3, 0, 1);
}

TAVRO_SIMD_KERNEL
void DifferencePowerPairLanes(const float* ref, const float* const* z, const float* g, unsigned n, float* lanes) {
  const unsigned bins = n / 2 + 1;
  unsigned b = 0;
  for (; b + 8 <= bins; b += 8) {
    V rr, ri, d[8], c[8];
    SplitInHalves(ref + 2 * b, rr, ri);
    for (int j = 0; j < 4; ++j) {
      V x0, y0, x1, y1;
      Partners(z[j], n, b, x0, y0);
      Partners(z[j], n, b + 4, x1, y1);
      // In split-halves order: 2A = (re of the sums, minus im of the
      // differences), 2B = (im of the sums, re of the differences).
      V ar, br, bi, ai;
      Simd::DeinterleaveInHalves(x0 + y0, x1 + y1, ar, br);
      // Taking y - x makes the real lanes 2 Im B directly, while the imaginary lanes become minus
      // 2 Im A; that is why aim adds its term and the other three subtract theirs.
      Simd::DeinterleaveInHalves(y0 - x0, y1 - x1, bi, ai);
      const float ga = g[2 * j], gb = g[2 * j + 1];
      const V are = rr - ga * ar, aim = ri + ga * ai;
      const V bre = rr - gb * br, bim = ri - gb * bi;
      d[2 * j] = are * are + aim * aim;
      d[2 * j + 1] = bre * bre + bim * bim;
    }
    Simd::Transpose8(d, c);
    for (int i = 0; i < 8; ++i) Simd::Store(lanes + 8 * (b + kSplitBin[i]), c[i]);
  }
  for (; b < bins; ++b) {
    // Bin 0 is its own partner. With n = 2048 the loop above covers bins 0 to 1023 and this one
    // only bin 1024, whose partner n - b is again 1024.
    const unsigned q = b == 0 ? 0 : n - b;
    for (int j = 0; j < 4; ++j) {
      const float xr = z[j][2 * b], xi = z[j][2 * b + 1], yr = z[j][2 * q], yi = z[j][2 * q + 1];
      const float ga = g[2 * j], gb = g[2 * j + 1];
      const float are = ref[2 * b] - ga * (xr + yr), aim = ref[2 * b + 1] + ga * (yi - xi);
      const float bre = ref[2 * b] - gb * (xi + yi), bim = ref[2 * b + 1] - gb * (yr - xr);
      lanes[8 * b + 2 * j] = are * are + aim * aim;
      lanes[8 * b + 2 * j + 1] = bre * bre + bim * bim;
    }
  }
}

TAVRO_SIMD_KERNEL
void AddSquaredRatioLanes(const float* e, const float* t, unsigned n, double* score) {
  D s0 = Simd::Load(score), s1 = Simd::Load(score + 4);
  for (unsigned i = 0; i < n; ++i) {
    // The small constants keep the ratio finite where a threshold is zero. A band with no
    // difference and no threshold gives q = 1e-13 / 1e-12 = 0.1 and adds just 0.01 to the score.
    const double den = double(t[i]) + 1e-12;
    const float* v = e + 8 * i;
    const D q0 = (D{double(v[0]), double(v[1]), double(v[2]), double(v[3])} + 1e-13) / den;
    const D q1 = (D{double(v[4]), double(v[5]), double(v[6]), double(v[7])} + 1e-13) / den;
    s0 += q0 * q0;
    s1 += q1 * q1;
  }
  Simd::Store(score, s0);
  Simd::Store(score + 4, s1);
}

TAVRO_SIMD_KERNEL
void SquaredRatios(const float* e, const float* t, unsigned n, double* q2) {
  unsigned i = 0;
  for (; i + 4 <= n; i += 4) {
    const D num = D{double(e[i]), double(e[i + 1]), double(e[i + 2]), double(e[i + 3])} + 1e-13;
    const D den = D{double(t[i]), double(t[i + 1]), double(t[i + 2]), double(t[i + 3])} + 1e-12;
    const D q = num / den;
    Simd::Store(q2 + i, q * q);
  }
  for (; i < n; ++i) {
    const double q = (double(e[i]) + 1e-13) / (double(t[i]) + 1e-12);
    q2[i] = q * q;
  }
}

}  // namespace PsychoKernels

LimEnvelopePsycho::LimEnvelopePsycho() = default;

// The smallest power of two, at least 8, that spans 0.035 * fs samples. At 44100 Hz the target is
// 1543.5, so n = 2048 and the hop is 512.
unsigned LimEnvelopePsycho::analysisSize(float fs) {
  unsigned n = 8;
  while (double(n) < 0.7 * 0.05 * double(fs)) n <<= 1;
  return n;
}

unsigned LimEnvelopePsycho::hopFor(float fs) { return analysisSize(fs) / 4; }

// Half a frame and ten hops make 12 hops, 6144 samples at 44100 Hz, before the envelopes' own
// delay is added. init derives extraLatency_ from the same terms, so the two have to change
// together.
unsigned LimEnvelopePsycho::latencyFor(float fs) {
  const unsigned a = analysisSize(fs);
  return a / 2 + 10 * (a / 4) + LimEnvelope::latencyFor(false, fs, kMaxHold, kMaxSmooth);
}

// l grows from 0 at k = 0 to 1.5 at k = 7, and the power 1.7 crowds the candidates at the fast
// end. The hold runs from 0 to about 3.67 ms, the release from 30 ms to about 61.6 ms.
void LimEnvelopePsycho::candidateTimes(unsigned k, float& hold, float& release, float& x) {
  const float l = 1.5f * std::pow(float(k) / 7.0f, 1.7f);
  hold = 0.002f * l * std::sqrt(l);
  release = 0.02f * std::sqrt(l / 0.6f) + 0.03f;
  x = l;
}

// The order matters: N_ and h_ are needed by the banks, and the model must be initialised before
// B_ is read from it. Zero channels become 1, and a rate that isn't positive becomes 44100.
void LimEnvelopePsycho::init(unsigned channels, unsigned /*maxBlock*/, float fs) {
  LevelTables::Prepare();
  channels_ = std::max(1u, channels);
  fs_ = fs > 0.0f ? fs : 44100.0f;
  N_ = analysisSize(fs_);
  h_ = N_ / 4;
  bins_ = N_ / 2 + 1;
  extraLatency_ = N_ / 2 + 10 * h_;

  inputBank_.Init(int(channels_), int(fs_), int(h_));
  inputBank_.ConfigureSizes(int(N_), int(h_), -1, -1.0f);
  candidateBank_.Init(int(kCandidates * channels_), int(fs_), int(h_));
  candidateBank_.ConfigureSizes(int(N_), int(h_), -1, -1.0f);
  model_.Init(channels_, h_, N_, fs_, float(N_) * float(N_));
  B_ = model_.GetNumBands();

  candidates_.assign(kCandidates * channels_, LimEnvelope());
  for (unsigned k = 0; k < kCandidates; ++k)
    for (unsigned c = 0; c < channels_; ++c) {
      LimEnvelope& e = candidates_[k * channels_ + c];
      float hold, release, x;
      candidateTimes(k, hold, release, x);
      e.reserve(h_, false, fs_, kMaxHold, kMaxSmooth);
      e.setSampleRate(h_, fs_);
      e.setTimes(hold, release, kMaxSmooth);
      e.setMaxTimes(kMaxHold, kMaxSmooth);
      e.character = x;
      e.configure();
    }
  candidateLatency_ = candidates_[0].latency();
  lanes_.assign(channels_, LimEnvelopeLanes());
  for (unsigned c = 0; c < channels_; ++c) {
    // The lanes keep pointers to the envelopes, so candidates_ must not be resized after this. If
    // one channel's lanes fail to initialise, they are dropped for every channel and processHop
    // runs the envelopes one after another.
    LimEnvelope* row[kCandidates];
    for (unsigned k = 0; k < kCandidates; ++k) row[k] = &candidates_[k * channels_ + c];
    if (!lanes_[c].init(row, kCandidates, h_)) {
      lanes_.clear();
      break;
    }
  }
  hopGr_.assign(size_t(kCandidates) * channels_ * h_, 0.0f);

  // Reads lie extraLatency_ = 12 hops behind the writes, so the ring must hold more than that; a
  // power of two lets grMask_ replace a modulo. With h_ = 512 the loop needs 7169 and stops at
  // 8192.
  unsigned ring = 1;
  while (ring < extraLatency_ + 2 * h_ + 1) ring <<= 1;
  grMask_ = ring - 1;
  grRing_.assign(kCandidates * channels_, std::vector<float>(ring, 0.0f));
  candidateOut_.assign(kCandidates * channels_, std::vector<float>(kOutSlots * h_, 0.0f));
  candidateHop_.assign(kCandidates * channels_, nullptr);
  spectrumRing_.assign(kSlots * channels_, std::vector<float>(N_ + 2, 0.0f));
  powerRing_.assign(kSlots * channels_, std::vector<float>(bins_, 0.0f));
  spectrumPtrs_.assign(channels_, nullptr);
  powerPtrs_.assign(channels_, nullptr);
  thresholds_.assign(channels_, std::vector<float>(B_, 0.0f));
  thresholdPtrs_.clear();
  for (auto& t : thresholds_) thresholdPtrs_.push_back(t.data());
  candidateSpectra_.assign(kCandidates * channels_, std::vector<float>(N_ + 2, 0.0f));
  candidateSpectrumPtrs_.clear();
  for (auto& s : candidateSpectra_) candidateSpectrumPtrs_.push_back(s.data());
  if (!pairFft_ || pairFft_->Length() != N_)
    pairFft_.reset(new IPP::FFTImpl<IPP::FFTState_Complex_Float_Interleaved, IPP::Complex_Float>(N_));
  pairFrame_.assign(2 * size_t(N_), 0.0f);
  // A transform fills 2 * N_ floats and processHop appends a copy of bin 0 behind them, so a row
  // needs at least 2 * N_ + 2.
  pairStride_ = 2 * size_t(N_) + 8;
  pairSpectra_.assign(pairStride_ * channels_ * (kCandidates / 2), 0.0f);
  difference_.assign(bins_, 0.0f);
  differenceLanes_.assign(size_t(kCandidates) * bins_, 0.0f);
  energyLanes_.assign(size_t(kCandidates) * B_, 0.0f);
  energies_.assign(B_, 0.0f);
  ratios_.assign(B_, 0.0);
  score_.assign(kCandidates, 0.0);
  maxHistory_.assign(kCandidates * 3, 0.0f);
  avgHistory_.assign(kCandidates * 3, 0.0f);
  v_.assign(kCandidates, 0.0f);
  decision_.Init(h_, 0.0f);
  decided_.assign(h_, 0.0f);
  hopGains_.assign(size_t(channels_) * h_, 0.0f);
  // Set before the call, since reset returns at once while ready_ is false.
  ready_ = true;
  reset();
}

// Clears the signal state without changing sizes. hopGr_, hopGains_ and the pair buffers keep
// their contents because each hop writes them before reading. After this the first hops compare
// against silence.
void LimEnvelopePsycho::reset() {
  if (!ready_) return;
  inputBank_.Reset();
  candidateBank_.Reset();
  for (auto& e : candidates_) e.configure();
  for (auto& l : lanes_) l.reset();
  for (auto* rows : {&grRing_, &candidateOut_, &spectrumRing_, &powerRing_, &thresholds_, &candidateSpectra_})
    for (auto& r : *rows) std::fill(r.begin(), r.end(), 0.0f);
  grPos_ = 0;
  hopIndex_ = 0;
  slot_ = 0;
  model_.Reset();
  std::fill(score_.begin(), score_.end(), 0.0);
  std::fill(maxHistory_.begin(), maxHistory_.end(), 0.0f);
  std::fill(avgHistory_.begin(), avgHistory_.end(), 0.0f);
  decision_.Reset();
  lastF_ = 0.0f;
}

void LimEnvelopePsycho::process(float** input, float** overshoot, float** out, unsigned n, float* maskOut,
                                const float* maskIn) {
  // Handles whole hops only: with h_ = 512 and n = 1300, two hops run and the last 276 samples are
  // not processed. Each hop gets the same mask pointers, so maskOut ends up with the last hop's
  // thresholds.
  if (!ready_ || h_ == 0) return;
  for (unsigned offset = 0; offset + h_ <= n; offset += h_) processHop(input, overshoot, out, offset, maskOut, maskIn);
}

// Reads v_, which must be filled for this hop first. A higher character lowers the limit C and so
// demands a lower v_: the factor is 1 at character 0.6 and 0.8^4 = 0.4096 at 1.
float LimEnvelopePsycho::chooseIndex() {
  const float C = float(B_) * 0.0025f * std::pow(1.6f / (character + 1.0f), 4.0f);
  float F = -1.0f;
  for (unsigned k = 0; k < kCandidates; ++k)
    if (v_[k] < C) {
      // The earlier candidates failed the test, so v_[k - 1] >= C > v_[k]: the denominator isn't
      // zero and the fraction lies between 0 and 1. With v_ = 5, 3 and C = 4, k = 1 gives 0 + (4 -
      // 5) / (3 - 5) = 0.5.
      F = k == 0 ? 0.0f : float(k - 1) + (C - v_[k - 1]) / (v_[k] - v_[k - 1]);
      break;
    }
  if (F < 0.0f) {
    unsigned m = 0;
    for (unsigned k = 1; k < kCandidates; ++k)
      if (v_[k] < v_[m]) m = k;
    F = float(m);
    // Vertex of the parabola through the minimum and its neighbours, kept within half a step.
    // Values 3, 1, 2 give D = 2 - 2 - 3 = -3 and an offset of (2 - 3) / -6 = 0.17, toward the
    // lower neighbour. At either end one neighbour is absent, so m stands as it is.
    if (m > 0 && m < kCandidates - 1) {
      const float D = 2.0f * v_[m] - v_[m + 1] - v_[m - 1];
      if (D != 0.0f)
        F = std::min(float(m) + 0.5f, std::max(float(m) - 0.5f, float(m) + (v_[m + 1] - v_[m - 1]) / (2.0f * D)));
    }
  }
  // Raises small indices to 0.3, then flattens those above upperIndex: with upperIndex = 4, F = 6
  // becomes 4.5. The default of 100 is beyond the largest index, 7, and so changes nothing.
  F = std::max(0.3f, F);
  if (F > upperIndex) F = upperIndex + 0.25f * (F - upperIndex);
  return F;
}

void LimEnvelopePsycho::processHop(float** input, float** overshoot, float** out, unsigned offset, float* maskOut,
                                   const float* maskIn) {
  // Rows are spaced by C even when linked; then only channel 0's row is computed per candidate,
  // and the other channels take their gain from it.
  const unsigned C = channels_, h = h_, curves = linked ? 1u : C;
  const unsigned hopSlot = hopIndex_ % kOutSlots;
  // 1. Candidates and their outputs.
  for (unsigned c = 0; c < curves; ++c) {
    if (sideBySide && !lanes_.empty()) {
      float* gr[kCandidates];
      for (unsigned k = 0; k < kCandidates; ++k) gr[k] = hopGr_.data() + size_t(k * C + c) * h;
      lanes_[c].processShared(overshoot[c] + offset, gr, h);
    } else {
      for (unsigned k = 0; k < kCandidates; ++k)
        candidates_[k * C + c].process(overshoot[c] + offset, hopGr_.data() + size_t(k * C + c) * h, h, nullptr);
    }
  }
  // hopGains_ has room for one candidate only, so the outputs for k must be computed before the
  // next k overwrites it.
  for (unsigned k = 0; k < kCandidates; ++k) {
    for (unsigned c = 0; c < curves; ++c) {
      std::vector<float>& ring = grRing_[k * C + c];
      const float* gr = hopGr_.data() + size_t(k * C + c) * h;
      for (unsigned j = 0; j < h;) {
        const unsigned at = (grPos_ + j) & grMask_;
        const unsigned run = std::min(h - j, grMask_ + 1 - at);
        std::copy(gr + j, gr + j + run, ring.begin() + at);
        j += run;
      }
      // The curve's gains of this hop, which the ring now holds.
      LevelTables::FromNegatedDbRow(gr, hopGains_.data() + size_t(c) * h, h);
    }
    for (unsigned c = 0; c < C; ++c) {
      const float* ring = grRing_[k * C + (linked ? 0 : c)].data();
      const float* __restrict gain = hopGains_.data() + size_t(linked ? 0 : c) * h;
      float* __restrict dst = candidateOut_[k * C + c].data() + size_t(hopSlot) * h;
      const float* __restrict x = input[c] + offset;
      // The hop's reduction in the ring, in at most two contiguous runs.
      for (unsigned j = 0; j < h;) {
        const unsigned at = (grPos_ + j) & grMask_;
        const unsigned run = std::min(h - j, grMask_ + 1 - at);
        const float* __restrict gr = ring + at;
        float* __restrict d = dst + j;
        const float* __restrict xs = x + j;
        const float* __restrict gs = gain + j;
        PsychoKernels::MaskedProducts(xs, gs, gr, run, d);
        j += run;
      }
    }
  }
  // 2. Input analysis into this hop's slot; thresholds.
  for (unsigned c = 0; c < C; ++c) {
    spectrumPtrs_[c] = spectrumRing_[slot_ * C + c].data();
    powerPtrs_[c] = powerRing_[slot_ * C + c].data();
  }
  inputBank_.Process(input, h, spectrumPtrs_.data(), int(offset), 0);
  for (unsigned c = 0; c < C; ++c) PsychoKernels::Powers(spectrumPtrs_[c], bins_, powerPtrs_[c]);
  if (maskIn) {
    for (unsigned c = 0; c < C; ++c) std::copy(maskIn + c * B_, maskIn + (c + 1) * B_, thresholds_[c].begin());
  } else {
    model_.ComputeMaskingThresholds(powerPtrs_.data(), thresholdPtrs_.data());
  }
  if (maskOut)
    for (unsigned c = 0; c < C; ++c) std::copy(thresholds_[c].begin(), thresholds_[c].end(), maskOut + c * B_);
  // Advancing first makes slot_ point at the oldest entry, which the next hop will overwrite.
  // After slot 2 is written, slot 3 holds the spectrum of 7 hops ago.
  slot_ = (slot_ + 1) % kSlots;
  const unsigned reference = slot_;  // the oldest slot, 7 hops back

  // 3. Reference energy: with paired transforms summed in vector lanes,
  // otherwise in the order of its channels and bins beside the candidates'
  // energies below.
  double c0 = 1e-12;
  const bool paired = sideBySide && pairedTransforms;
  double pairedEnergy[kCandidates];

  // 4. Candidate outputs of 7 hops ago, level-matched against the reference.
  const unsigned oldSlot = (hopIndex_ + kOutSlots - 7) % kOutSlots;
  if (sideBySide) {
    // The bank's frames straight from the rows, which hold the four hops
    // that its history would: hops 10 to 7 back, in at most two runs.
    const unsigned first = (oldSlot + kOutSlots - 3) % kOutSlots;
    // With hopIndex_ = 8, oldSlot is 17 % 16 = 1 and first is 14, so head spans slots 14 and 15
    // and the remaining N_ - head samples come from slots 0 and 1. Slots not yet written are still
    // zero from reset.
    const unsigned head = std::min(4u, kOutSlots - first) * h;
    const float* window = candidateBank_.analysisWindow.data();
    if (paired) {
      // Candidates k and k + 1 of each channel as one complex frame, whose
      // transform the difference powers below read in place of the two real
      // ones (the bins at f and N - f together). Their energies (the
      // one-sided sums of their bins' powers) come from the frames by
      // Parseval: (N * sum of squares + DC^2 + Nyquist^2) / 2.
      float* pair = pairFrame_.data();
      for (unsigned k = 0; k < kCandidates; ++k) pairedEnergy[k] = 1e-12;
      for (unsigned k = 0; k + 1 < kCandidates; k += 2)
        for (unsigned c = 0; c < C; ++c) {
          const unsigned ra = k * C + c, rb = ra + C;
          const float* a = candidateOut_[ra].data();
          const float* b = candidateOut_[rb].data();
          double squares[2] = {0.0, 0.0};
          PsychoKernels::WindowedPair(a + size_t(first) * h, b + size_t(first) * h, window, head, pair, squares);
          if (head < N_)
            PsychoKernels::WindowedPair(a, b, window + head, N_ - head, pair + 2 * size_t(head), squares);
          float* z = pairSpectrum(c, k / 2);
          pairFft_->Forward(reinterpret_cast<const IPP::Complex_Float*>(pair), reinterpret_cast<IPP::Complex_Float*>(z));
          z[2 * N_] = z[0];  // bin N, the partner of bin 0
          z[2 * N_ + 1] = z[1];
          // A = (z + conj z') / 2, B = (z - conj z') / 2i with z' the bin at
          // N - f: at 0 and N / 2 the real and imaginary parts of z.
          const double n = double(N_), a0 = z[0], an = z[N_], b0 = z[1], bn = z[N_ + 1];
          pairedEnergy[k] += 0.5 * (n * squares[0] + a0 * a0 + an * an);
          pairedEnergy[k + 1] += 0.5 * (n * squares[1] + b0 * b0 + bn * bn);
        }
    } else {
      // Borrows the bank's window, frame and transform but bypasses its Process call, so its
      // history does not advance. Switching sideBySide in mid-stream would leave the other branch
      // with an outdated history.
      float* frame = candidateBank_.frame.data();
      for (unsigned r = 0; r < kCandidates * C; ++r) {
        const float* row = candidateOut_[r].data();
        PsychoKernels::Windowed(row + size_t(first) * h, window, head, frame);
        if (head < N_) PsychoKernels::Windowed(row, window + head, N_ - head, frame + head);
        candidateBank_.fft.Forward(frame, candidateSpectrumPtrs_[r]);
      }
    }
  } else {
    // Here the bank keeps the frame history itself, so it gets just one hop, the one from 7 hops
    // ago, and its frame ends where the reference frame does.
    for (unsigned r = 0; r < kCandidates * C; ++r) candidateHop_[r] = candidateOut_[r].data() + size_t(oldSlot) * h;
    candidateBank_.Process(candidateHop_.data(), h, candidateSpectrumPtrs_.data(), 0, 0);
  }
  // The candidates' energies: from the paired frames, or side by side, each
  // summed in the order of its channels and bins.
  double energy[kCandidates];
  if (paired) {
    for (unsigned k = 0; k < kCandidates; ++k) energy[k] = pairedEnergy[k];
    for (unsigned c = 0; c < C; ++c) c0 += PsychoKernels::Sum(powerRing_[reference * C + c].data(), bins_);
  } else {
    for (unsigned k = 0; k < kCandidates; ++k) energy[k] = 1e-12;
    for (unsigned c = 0; c < C; ++c) {
      const float* s[kCandidates];
      for (unsigned k = 0; k < kCandidates; ++k) s[k] = candidateSpectra_[k * C + c].data();
      PsychoKernels::CandidateEnergies(s, powerRing_[reference * C + c].data(), bins_, energy, c0);
    }
  }
  // Matches each candidate's energy, summed over the channels, to the reference, so that a plain
  // level change isn't scored as distortion: a quarter of the energy gives gain 2. The 1e-12 start
  // values give gain 1 when both sides are silent and keep the division finite.
  float gains[kCandidates];
  for (unsigned k = 0; k < kCandidates; ++k) gains[k] = float(std::sqrt(c0 / energy[k]));
  // 5. Scores of the differences against the masking thresholds, each summed
  // over its channels and bands in order.
  double scores[kCandidates] = {};
  if (sideBySide) {
    // The eight candidates side by side in vector lanes. Paired transforms
    // give twice each spectrum: half the gains give the same products.
    float half[kCandidates];
    if (paired)
      for (unsigned k = 0; k < kCandidates; ++k) half[k] = 0.5f * gains[k];
    for (unsigned c = 0; c < C; ++c) {
      if (paired) {
        const float* z[kCandidates / 2];
        for (unsigned j = 0; j < kCandidates / 2; ++j) z[j] = pairSpectrum(c, j);
        PsychoKernels::DifferencePowerPairLanes(spectrumRing_[reference * C + c].data(), z, half, N_,
                                                differenceLanes_.data());
      } else {
        const float* s[kCandidates];
        for (unsigned k = 0; k < kCandidates; ++k) s[k] = candidateSpectra_[k * C + c].data();
        PsychoKernels::DifferencePowerLanes(spectrumRing_[reference * C + c].data(), s, gains, bins_,
                                            differenceLanes_.data());
      }
      model_.BandEnergyLanes(differenceLanes_.data(), energyLanes_.data());
      PsychoKernels::AddSquaredRatioLanes(energyLanes_.data(), thresholds_[c].data(), B_, scores);
    }
  } else {
    for (unsigned k = 0; k < kCandidates; ++k)
      for (unsigned c = 0; c < C; ++c) {
        PsychoKernels::DifferencePowers(spectrumRing_[reference * C + c].data(), candidateSpectra_[k * C + c].data(),
                                        gains[k], bins_, difference_.data());
        model_.BandEnergies(difference_.data(), energies_.data());
        PsychoKernels::SquaredRatios(energies_.data(), thresholds_[c].data(), B_, ratios_.data());
        for (unsigned band = 0; band < B_; ++band) scores[k] += ratios_[band];
      }
  }
  for (unsigned k = 0; k < kCandidates; ++k) {
    const double score = scores[k];
    score_[k] = score;
    // The score sums squared energy ratios, so the fourth root brings it back to an amplitude
    // scale. Dividing by C keeps it independent of the channel count: two channels with a sum of
    // 16 give 16^0.25 = 2.
    const float sk = float(std::pow(2.0 * score / double(C), 0.25));
    // 6. Maximum over 3 hops, then their Hann average (1/6, 2/3, 1/6).
    float* mh = &maxHistory_[3 * k];
    mh[0] = mh[1];
    mh[1] = mh[2];
    mh[2] = sk;
    const float m = std::max(mh[0], std::max(mh[1], mh[2]));
    float* ah = &avgHistory_[3 * k];
    ah[0] = ah[1];
    ah[1] = ah[2];
    ah[2] = m;
    // The weights sum to 1, so a steady value passes unchanged. The factor below rises from 0.7 at
    // k = 0 to about 2.0 at k = 7, so a slower candidate has to score lower to get under the same
    // limit.
    const float s = ah[0] / 6.0f + ah[1] * (2.0f / 3.0f) + ah[2] / 6.0f;
    // 7. Weighting.
    v_[k] = 0.7f * std::exp(0.15f * float(k)) * s * s;
  }
  // 8-10. The fractional index.
  const float F = chooseIndex();
  lastF_ = F;
  // 11. Interpolated output from the rows delayed by L.
  const unsigned L = extraLatency_;
  float* decided = decided_.data();
  // The index is constant within the hop; decision_ then smooths it in place, carrying its state
  // over from the previous hop so that the blend does not jump at hop borders.
  std::fill(decided, decided + h, F);
  decision_.ProcessBlock(decided, decided, h);
  for (unsigned j = 0; j < h; ++j) {
    const float f = decided[j];
    unsigned P = f <= 0.0f ? 0u : unsigned(f);
    // Capped at 6 so that row P + 1 exists: f = 7 gives P = 6 and t = 1, which yields candidate
    // 7's value.
    P = std::min(P, kCandidates - 2);
    const float t = f - float(P);
    // grPos_ still marks the start of this hop. The unsigned difference may wrap, and the mask
    // brings it back into the ring: with L = 6144 and a ring of 8192, position 0 reads index 2048.
    const unsigned at = (grPos_ + j - L) & grMask_;
    for (unsigned c = 0; c < curves; ++c) {
      const float a = grRing_[P * C + c][at], b = grRing_[(P + 1) * C + c][at];
      out[c][offset + j] = a + t * (b - a);
    }
  }
  // 12.
  grPos_ = (grPos_ + h) & grMask_;
  // Overflow of the counter keeps the slots in sequence, as kOutSlots is a power of two.
  ++hopIndex_;
}

}  // namespace ZAV
}  // namespace Shared
}  // namespace DSP
