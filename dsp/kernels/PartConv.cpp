#include "dsp/kernels/PartConv.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "math/IPPVector.h"
#include "math/SimdFir.h"

namespace {

using Cplx = IPP::Complex_Float;

Cplx* AsComplex(float* p) { return reinterpret_cast<Cplx*>(p); }
const Cplx* AsComplex(const float* p) { return reinterpret_cast<const Cplx*>(p); }

// acc += a * b, or acc = a * b, over `bins` interleaved complex values.
void ComplexMulAdd(size_t bins, const float* a, const float* b, float* acc) {
  IPP::AddProduct(uint32_t(bins), AsComplex(a), AsComplex(b), AsComplex(acc));
}
void ComplexMul(size_t bins, const float* a, const float* b, float* dst) {
  IPP::Mul(uint32_t(bins), AsComplex(a), AsComplex(b), AsComplex(dst));
}

int PowerOfTwoAtLeast(int n) {
  int p = 2;
  while (p < n) p *= 2;
  return p;
}

int Log2(int n) {
  int o = 0;
  while ((1 << o) < n) ++o;
  return o;
}

void ZeroAll(std::vector<std::vector<float>>& arrays) {
  for (auto& a : arrays) std::fill(a.begin(), a.end(), 0.0f);
}

// Floats on 64-byte boundaries, so that transforms run in place of the
// caller's arrays; zero-filled.
class AlignedFloats {
 public:
  AlignedFloats() = default;
  explicit AlignedFloats(size_t n) : size_(n) {
    const size_t bytes = std::max<size_t>(64, (n * sizeof(float) + 63) / 64 * 64);
    data_ = static_cast<float*>(std::aligned_alloc(64, bytes));
    if (!data_) throw std::bad_alloc();
    Zero();
  }
  ~AlignedFloats() { std::free(data_); }
  AlignedFloats(AlignedFloats&& o) noexcept : data_(o.data_), size_(o.size_) { o.data_ = nullptr, o.size_ = 0; }
  AlignedFloats& operator=(AlignedFloats&& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    return *this;
  }
  float* get() const { return data_; }
  void Zero() {
    if (data_) std::fill(data_, data_ + size_, 0.0f);
  }

 private:
  float* data_ = nullptr;
  size_t size_ = 0;
};

// Floats per spectrum of a transform of n points, padded to 64 bytes.
size_t Stride(int n) { return (size_t(n) + 2 + 15) / 16 * 16; }

// Estimated cost of the work of a step per channel, in arbitrary units
// (about nanoseconds); only the proportions matter.
double TransformCost(int n) { return 0.15 * n * Log2(n) + 40; }
double ProductCost(int bins) { return 0.9 * bins; }
double PassCost(int samples) { return 0.4 * samples; }

// Estimated work of one block of a level (per channel).
double JobCost(int fftSize, int partitions) {
  return 2.15 * TransformCost(fftSize) + partitions * ProductCost(fftSize / 2 + 1) + 2 * PassCost(fftSize);
}

}  // namespace

// One level beyond the head: blocks of b samples, transforms of N = 2b
// points (the power of two at or above it), P partitions of the response from 2b on. A block's job (forward
// transform into the delay line, products with the partitions, inverse
// transform, overlap-add into the output ring) runs over the `period`
// top-level blocks after the block completes.
struct PartConv::Level {
  int block = 0, fftSize = 0, offset = 0, partitions = 0, period = 1;
  bool split = false;
  int slot = 0;  // newest spectrum of the delay line
  size_t stride = 0, halfStride = 0;
  std::unique_ptr<DSP::FFTImpl<float>> fft;  // of N, or of N / 2 when split
  AlignedFloats delayLine;                   // C x P spectra
  AlignedFloats responseSpectra;             // R x P spectra
  AlignedFloats sum;                         // C spectra
  AlignedFloats time;                        // C x N samples
  AlignedFloats evenSpectrum, oddSpectrum;   // C half spectra each (split)
  AlignedFloats halfTime;                    // C x N/2 samples (split)
  // Scratch of the response spectra, apart from a job in flight.
  AlignedFloats scratchTime, scratchHalf, scratchEven, scratchOdd;
  std::vector<float> twiddles;  // cos, -sin of 2 pi k / N, k = 0 .. N/4

  float* Spectrum(const AlignedFloats& a, int index, int p) const {
    return a.get() + (size_t(index) * size_t(partitions) + size_t(p)) * stride;
  }
  float* Channel(const AlignedFloats& a, int c, size_t floats) const { return a.get() + size_t(c) * floats; }
  size_t Bins() const { return size_t(fftSize) / 2 + 1; }
  int NewestSlot() const { return (slot + partitions - 1) % partitions; }

  // Even (parity 0) or odd samples of `samples` input values, zero-padded
  // to N / 2, transformed into `half`.
  void HalfForward(const float* x, int samples, int parity, float* buffer, float* half) {
    const int h = fftSize / 2;
    int n = 0;
    for (int i = parity; i < samples; i += 2) buffer[n++] = x[i];
    std::fill(buffer + n, buffer + h, 0.0f);
    fft->Forward(buffer, half);
  }
  // X[k] = E[k] + W^k O[k], X[N/2 - k] = conj(E[k] - W^k O[k]), W = e^(-2 pi i / N).
  void Combine(const float* even, const float* odd, float* out) const {
    const int quarter = fftSize / 4;
    for (int k = 0; k <= quarter; ++k) {
      const float wr = twiddles[2 * size_t(k)], wi = twiddles[2 * size_t(k) + 1];
      const float er = even[2 * k], ei = even[2 * k + 1], orr = odd[2 * k], oi = odd[2 * k + 1];
      const float tr = wr * orr - wi * oi, ti = wr * oi + wi * orr;
      out[2 * k] = er + tr;
      out[2 * k + 1] = ei + ti;
      const int m = fftSize / 2 - k;
      out[2 * m] = er - tr;
      out[2 * m + 1] = ti - ei;
    }
  }
  // The inverse of Combine: E[k] = (X[k] + conj X[N/2 - k]) / 2,
  // O[k] = (X[k] - conj X[N/2 - k]) / 2 * W^-k.
  void Separate(const float* x, float* even, float* odd) const {
    const int quarter = fftSize / 4;
    for (int k = 0; k <= quarter; ++k) {
      const int m = fftSize / 2 - k;
      const float ar = x[2 * k], ai = x[2 * k + 1], br = x[2 * m], bi = -x[2 * m + 1];
      even[2 * k] = 0.5f * (ar + br);
      even[2 * k + 1] = 0.5f * (ai + bi);
      const float dr = 0.5f * (ar - br), di = 0.5f * (ai - bi);
      const float wr = twiddles[2 * size_t(k)], wi = -twiddles[2 * size_t(k) + 1];
      odd[2 * k] = dr * wr - di * wi;
      odd[2 * k + 1] = dr * wi + di * wr;
    }
  }
  // Interleaves the inverse of a half spectrum into every other sample of out.
  void HalfInverse(const float* half, int parity, float* buffer, float* out) {
    const int h = fftSize / 2;
    fft->Inverse(half, buffer);
    for (int i = 0; i < h; ++i) out[2 * i + parity] = buffer[i];
  }
  // The spectrum of `samples` values zero-padded to N, with the level's own
  // transforms.
  void Transform(const float* x, int samples, float* time, float* half, float* even, float* odd, float* out) {
    if (!split) {
      std::memcpy(time, x, size_t(samples) * sizeof(float));
      std::fill(time + samples, time + fftSize, 0.0f);
      fft->Forward(time, out);
      return;
    }
    HalfForward(x, samples, 0, half, even);
    HalfForward(x, samples, 1, half, odd);
    Combine(even, odd, out);
  }
};

enum StepKind : uint8_t {
  kOlderProducts,
  kForward,
  kForwardEven,
  kForwardOdd,
  kForwardCombine,
  kNewestProduct,
  kInverse,
  kInverseSeparate,
  kInverseEven,
  kInverseOdd,
  kOverlapAdd
};

struct PartConv::Step {
  uint16_t level;
  uint8_t kind;
  bool first;  // the job's first product: it sets the sum
  uint16_t from, to;
  double cost;
};

PartConv::PartConv() { maxBlockSize = 4096; }

PartConv::~PartConv() = default;

void PartConv::Release() {
  fft.reset();
  timeBuffer.clear();
  spectrumSum.clear();
  inputSpectra.clear();
  irSpectra.clear();
  overlap.clear();
  blockInput.clear();
  olderSum.clear();
  olderTime.clear();
  headDirect.clear();
  headPadded.clear();
  blockHalves.clear();
  headHalfPadded.clear();
  halfSums.clear();
  halfRounded = 0;
  parityHead = false;
  inputSplit.clear();
  irSplit.clear();
  productInputs.clear();
  productResponses.clear();
  splitStride = 0;
  levels.clear();
  steps.clear();
  phaseStarts.clear();
  inputRing.clear();
  outputRing.clear();
  ringMask = 0;
  cycleLength = 1;
  schedulePeakToMean = 1;
}

void PartConv::Init(int channels, int param, int blockSize) {
  if (channels == numChannels && param == subclassParam && blockSize == maxBlockSize && fft) {
    Reset();
    return;
  }
  Release();
  numChannels = channels;
  subclassParam = param;
  maxBlockSize = blockSize;
  Configure();
}

int PartConv::GetLevelBlockSize(int level) const { return levels[size_t(level)]->block; }
int PartConv::GetLevelOffset(int level) const { return levels[size_t(level)]->offset; }
int PartConv::GetLevelPartitions(int level) const { return levels[size_t(level)]->partitions; }

void PartConv::Configure() {
  Release();
  const int B = maxBlockSize;
  const int C = std::max(numChannels, 0);
  if (B <= 0) return;
  const int R = std::max(numIRs, 1);

  chunkIn.assign(size_t(C), nullptr);
  chunkOut.assign(size_t(C), nullptr);

  // Levels of block b from 2b on while the block may nest (4 b_parent within
  // the limit) and the response goes on; the head takes the first 4B.
  headLength = irLength;
  if (4 * B <= nestLimit && irLength > 4 * B) {
    headLength = 4 * B;
    for (int b = 2 * B;; b *= 2) {
      const int start = 2 * b;
      const bool deepest = 4 * b > nestLimit || irLength <= 4 * b;
      const int end = deepest ? irLength : 4 * b;
      std::unique_ptr<Level> level(new Level());
      level->block = b;
      level->fftSize = PowerOfTwoAtLeast(2 * b);  // 2b when B is a power of two
      level->offset = start;
      level->partitions = (end - start + b - 1) / b;
      level->period = b / B;
      levels.push_back(std::move(level));
      if (deepest) break;
    }
    // A transform costlier than the mean work of a top-level block is done
    // as two halves, so that no block's share of the schedule holds it whole.
    double mean = JobCost(2 * B, 4);
    for (const auto& level : levels) mean += JobCost(level->fftSize, level->partitions) / level->period;
    for (auto& level : levels) {
      level->split = level->fftSize >= 64 && TransformCost(level->fftSize) > mean;
      const int N = level->fftSize;
      level->stride = Stride(N);
      level->halfStride = Stride(N / 2);
      level->fft.reset(new DSP::FFTImpl<float>(uint32_t(level->split ? N / 2 : N)));
      level->delayLine = AlignedFloats(size_t(C) * size_t(level->partitions) * level->stride);
      level->responseSpectra = AlignedFloats(size_t(R) * size_t(level->partitions) * level->stride);
      level->sum = AlignedFloats(size_t(C) * level->stride);
      level->time = AlignedFloats(size_t(C) * size_t(N));
      level->scratchTime = AlignedFloats(size_t(N));
      if (level->split) {
        level->evenSpectrum = AlignedFloats(size_t(C) * level->halfStride);
        level->oddSpectrum = AlignedFloats(size_t(C) * level->halfStride);
        level->halfTime = AlignedFloats(size_t(C) * size_t(N / 2));
        level->scratchHalf = AlignedFloats(size_t(N / 2));
        level->scratchEven = AlignedFloats(level->halfStride);
        level->scratchOdd = AlignedFloats(level->halfStride);
        level->twiddles.resize(size_t(N / 4 + 1) * 2);
        for (int k = 0; k <= N / 4; ++k) {
          const double a = 2 * 3.14159265358979323846 * k / N;
          level->twiddles[2 * size_t(k)] = float(std::cos(a));
          level->twiddles[2 * size_t(k) + 1] = float(-std::sin(a));
        }
      }
    }
    cycleLength = levels.back()->period;
    // Input kept for the deepest job's transform (2b back) and its output
    // ahead of the overlap-add (3b - B).
    const int ring = PowerOfTwoAtLeast(3 * levels.back()->block + 2 * B);
    ringMask = uint32_t(ring - 1);
    inputRing.assign(size_t(C), std::vector<float>(size_t(ring), 0.0f));
    outputRing.assign(size_t(C), std::vector<float>(size_t(ring), 0.0f));
  }

  if (B < headLength) {
    uniform = true;
    partitionLength = B;
    fftSize = PowerOfTwoAtLeast(2 * B);
    numPartitions = (headLength + B - 1) / B;
    overlapLength = fftSize - B;
  } else {
    uniform = false;
    partitionLength = headLength;
    fftSize = PowerOfTwoAtLeast(2 * headLength);
    numPartitions = 1;
    overlapLength = headLength + B;
  }

  fft.reset(new DSP::FFTImpl<float>(uint32_t(fftSize)));
  const size_t S = spectrumSize();
  timeBuffer.assign(S, 0.0f);
  spectrumSum.assign(S, 0.0f);
  overlap.assign(size_t(C), std::vector<float>(size_t(overlapLength), 0.0f));
  inputSpectra.assign(size_t(C), std::vector<float>(S * size_t(numPartitions), 0.0f));
  irSpectra.assign(size_t(R), std::vector<float>(S * size_t(numPartitions), 0.0f));
  if (uniform) {
    // Rounded up to the direct sums' groups, zeros past the block.
    const size_t rounded = size_t(B + Simd::kCausalGroup - 1) / Simd::kCausalGroup * Simd::kCausalGroup;
    blockInput.assign(size_t(C), std::vector<float>(rounded, 0.0f));
    olderSum.assign(size_t(C), std::vector<float>(S, 0.0f));
    olderTime.assign(size_t(C), std::vector<float>(S, 0.0f));
    headDirect.assign(size_t(C), std::vector<float>(size_t(B), 0.0f));
    headPadded.assign(size_t(R), std::vector<float>(Simd::kCausalPadding + rounded, 0.0f));
    if (B % 2 == 0) {
      halfRounded = size_t(B / 2 + Simd::kCausalGroup - 1) / Simd::kCausalGroup * Simd::kCausalGroup;
      blockHalves.assign(size_t(C), std::vector<float>(2 * halfRounded, 0.0f));
      headHalfPadded.assign(size_t(R), std::vector<float>(Simd::kCausalPadding + halfRounded, 0.0f));
      halfSums.assign(2 * halfRounded, 0.0f);
    }
    if (fftSize == 2 * B) {
      splitStride = uint32_t(fftSize / 2 + 1 + 7) / 8 * 8;
      const size_t floats = size_t(numPartitions) * 2 * splitStride;
      inputSplit.assign(size_t(C), std::vector<float>(floats, 0.0f));
      irSplit.assign(size_t(R), std::vector<float>(floats, 0.0f));
      productInputs.assign(size_t(numPartitions), nullptr);
      productResponses.assign(size_t(numPartitions), nullptr);
    }
  }
  BuildSchedule();
  if (!irs.empty()) ComputeSpectra();
  SizeSpectraStore();
  Reset();
}

// Each level's job is spread over its window of `period` top-level blocks:
// its steps keep their order, each placed near where its share of the job's
// work falls due, at the position whose phases of the cycle carry the least
// work so far. Levels are placed from the shallowest, whose windows are the
// shortest, to the deepest, which fills what is left.
void PartConv::BuildSchedule() {
  steps.clear();
  phaseStarts.clear();
  if (levels.empty()) return;
  const int K = cycleLength;
  const int C = std::max(numChannels, 1);
  std::vector<double> load(size_t(K), 0.0);
  std::vector<std::vector<Step>> byPhase(static_cast<size_t>(K));
  for (size_t li = 0; li < levels.size(); ++li) {
    const Level& L = *levels[li];
    const int bins = int(L.Bins());
    const int N = L.fftSize;
    std::vector<Step> job;
    auto add = [&](uint8_t kind, int from, int to, double cost) {
      job.push_back(Step{uint16_t(li), kind, false, uint16_t(from), uint16_t(to), cost * C});
    };
    // The forward transform first (its input is complete when the window
    // opens), the products, then the inverse and the overlap-add; older
    // products in groups no larger than one of the level's transforms.
    if (L.split) {
      add(kForwardEven, 0, 0, TransformCost(N / 2) + PassCost(N / 2));
      add(kForwardOdd, 0, 0, TransformCost(N / 2) + PassCost(N / 2));
      add(kForwardCombine, 0, 0, 2 * ProductCost(bins));
    } else {
      add(kForward, 0, 0, TransformCost(N) + PassCost(N));
    }
    add(kNewestProduct, 0, 1, ProductCost(bins));
    const double productCap = std::max(ProductCost(bins), TransformCost(L.split ? N / 2 : N));
    for (int j = 1; j < L.partitions;) {
      int to = j;
      double cost = 0;
      while (to < L.partitions && (to == j || cost + ProductCost(bins) <= productCap)) {
        cost += ProductCost(bins);
        ++to;
      }
      add(kOlderProducts, j, to, cost);
      j = to;
    }
    if (L.split) {
      add(kInverseSeparate, 0, 0, 2 * ProductCost(bins));
      add(kInverseEven, 0, 0, 1.15 * TransformCost(N / 2) + PassCost(N / 2));
      add(kInverseOdd, 0, 0, 1.15 * TransformCost(N / 2) + PassCost(N / 2));
    } else {
      add(kInverse, 0, 0, 1.15 * TransformCost(N));
    }
    add(kOverlapAdd, 0, 0, PassCost(N));
    for (Step& s : job) {
      if (s.kind == kOlderProducts || s.kind == kNewestProduct) {
        s.first = true;
        break;
      }
    }

    const int Q = L.period;
    double total = 0;
    for (const Step& s : job) total += s.cost;
    const int reach = std::max(1, Q / 4);
    double done = 0;
    int previous = 0;
    for (Step& s : job) {
      // From where the step's start falls due, less the reach, to where its
      // end does: no step runs ahead of its share and crowds the window's end.
      const int ideal = std::min(Q - 1, int(Q * done / total));
      const int due = std::min(Q - 1, int(Q * (done + s.cost) / total) + 1);
      const int lo = std::max(previous, ideal - reach), hi = std::max(lo, due);
      int best = lo;
      double bestPeak = 0;
      for (int j = lo; j <= hi; ++j) {
        double peak = 0;
        for (int p = j; p < K; p += Q) peak = std::max(peak, load[size_t(p)]);
        if (j == lo || peak < bestPeak - 1e-9 ||
            (std::fabs(peak - bestPeak) <= 1e-9 && std::abs(j - ideal) < std::abs(best - ideal))) {
          best = j;
          bestPeak = peak;
        }
      }
      for (int p = best; p < K; p += Q) {
        load[size_t(p)] += s.cost;
        byPhase[size_t(p)].push_back(s);
      }
      previous = best;
      done += s.cost;
    }
  }
  phaseStarts.assign(size_t(K) + 1, 0);
  for (int p = 0; p < K; ++p) {
    phaseStarts[size_t(p) + 1] = phaseStarts[size_t(p)] + uint32_t(byPhase[size_t(p)].size());
    steps.insert(steps.end(), byPhase[size_t(p)].begin(), byPhase[size_t(p)].end());
  }
  // The head's own work is the same on every block.
  const double head = C * (TransformCost(fftSize) * 2.15 + numPartitions * ProductCost(fftSize / 2 + 1));
  double peak = 0, mean = 0;
  for (double l : load) {
    peak = std::max(peak, l + head);
    mean += (l + head) / K;
  }
  schedulePeakToMean = mean > 0 ? peak / mean : 1.0;
}

void PartConv::ComputeSpectra() {
  if (!fft) return;
  const int R = int(irs.size());
  if (uniform)
    for (int r = 0; r < R && size_t(r) < headPadded.size(); ++r)
      std::memcpy(headPadded[size_t(r)].data() + Simd::kCausalPadding, irs[size_t(r)].data(),
                  size_t(partitionLength) * sizeof(float));
  UpdateParity();
  for (int r = 0; r < R; ++r) {
    for (int j = 0; j < numPartitions; ++j) {
      std::fill(timeBuffer.begin(), timeBuffer.end(), 0.0f);
      const int start = j * partitionLength;
      const int count = std::max(0, std::min(partitionLength, headLength - start));
      std::memcpy(timeBuffer.data(), irs[size_t(r)].data() + start, size_t(count) * sizeof(float));
      fft->Forward(timeBuffer.data(), IRSpectrum(r, j));
      if (size_t(r) < irSplit.size())
        IPP::SplitSpectrum(uint32_t(fftSize / 2 + 1), splitStride, AsComplex(IRSpectrum(r, j)), IRSplit(r, j));
    }
  }
  for (auto& level : levels) {
    Level& L = *level;
    for (int r = 0; r < R; ++r) {
      for (int j = 0; j < L.partitions; ++j) {
        const int start = L.offset + j * L.block;
        const int count = std::max(0, std::min(L.block, irLength - start));
        L.Transform(irs[size_t(r)].data() + start, count, L.scratchTime.get(), L.scratchHalf.get(), L.scratchEven.get(),
                    L.scratchOdd.get(), L.Spectrum(L.responseSpectra, r, j));
      }
    }
  }
}

void PartConv::SetImpulseResponse(float** responses, int length, int count) {
  if (length <= 0 || count <= 0 || !responses) return;
  if (length != irLength || count != numIRs || irs.empty()) {
    irLength = length;
    numIRs = count;
    irs.assign(size_t(count), std::vector<float>(size_t(length)));
    for (int r = 0; r < count; ++r) std::memcpy(irs[size_t(r)].data(), responses[r], size_t(length) * sizeof(float));
    Configure();
    return;
  }
  for (int r = 0; r < count; ++r) std::memcpy(irs[size_t(r)].data(), responses[r], size_t(length) * sizeof(float));
  ComputeSpectra();
}

void PartConv::UpdateParity() {
  parityHead = false;
  if (!uniform || headHalfPadded.empty() || !parityAllowed) return;
  const int half = partitionLength / 2;
  for (int r = 0; r < int(irs.size()); ++r) {
    const float* h = irs[size_t(r)].data();
    for (int i = 0; i < half; ++i)
      if (h[2 * i + 1] != 0.0f) return;
  }
  for (int r = 0; r < int(irs.size()) && size_t(r) < headHalfPadded.size(); ++r) {
    float* even = headHalfPadded[size_t(r)].data() + Simd::kCausalPadding;
    for (int i = 0; i < half; ++i) even[i] = irs[size_t(r)][2 * size_t(i)];
  }
  parityHead = true;
}

void PartConv::SetParitySplit(bool allowed) {
  parityAllowed = allowed;
  if (fft && !irs.empty()) UpdateParity();
}

void PartConv::SetNestingLimit(int samples) {
  samples = std::max(samples, 1);
  if (samples == nestLimit) return;
  nestLimit = samples;
  if (fft) Configure();
}

void PartConv::SetStoreInputSpectra(bool store) {
  storeInputSpectra = store;
  SizeSpectraStore();
}

void PartConv::SizeSpectraStore() {
  if (uniform || numChannels <= 0 || !fft || !storeInputSpectra) return;
  const int hop = fftSize - headLength;
  const int slots = (maxBlockSize + hop - 1) / hop;
  const size_t room = size_t(slots) * spectrumSize();
  if (spectraStore.size() != size_t(numChannels) || spectraStore[0].size() < room)
    spectraStore.assign(size_t(numChannels), std::vector<float>(room, 0.0f));
  storeSlots = slots;
}

void PartConv::Reset() {
  ZeroAll(overlap);
  ZeroAll(inputSpectra);
  ZeroAll(blockInput);
  ZeroAll(olderSum);
  ZeroAll(olderTime);
  ZeroAll(headDirect);
  ZeroAll(blockHalves);
  ZeroAll(inputSplit);
  ZeroAll(inputRing);
  ZeroAll(outputRing);
  for (auto& level : levels) {
    level->delayLine.Zero();
    level->sum.Zero();
    level->time.Zero();
    level->slot = 0;
  }
  slot = 0;
  blockFill = 0;
  olderDone = 1;
  frameCount = 0;
  tickCount = 0;
}

void PartConv::Process(float** in, unsigned frames, float** out) {
  if (!out) out = in;
  if (!fft || numChannels <= 0) {
    if (out != in)
      for (int c = 0; c < numChannels; ++c) std::memmove(out[c], in[c], frames * sizeof(float));
    return;
  }
  const unsigned B = unsigned(maxBlockSize);
  unsigned done = 0;
  while (done < frames) {
    unsigned n = std::min(frames - done, uniform ? B - unsigned(blockFill) : B);
    for (int c = 0; c < numChannels; ++c) {
      chunkIn[size_t(c)] = in[c] + done;
      chunkOut[size_t(c)] = out[c] + done;
    }
    if (uniform)
      ProcessUniform(chunkIn.data(), n, chunkOut.data());
    else
      ProcessSingle(chunkIn.data(), n, chunkOut.data());
    done += n;
  }
}

void PartConv::AccumulateOlder(int limit) {
  const int end = std::min(limit, numPartitions);
  if (olderDone >= end) return;
  const size_t bins = size_t(fftSize) / 2 + 1;
  for (int c = 0; c < numChannels; ++c) {
    const int r = std::min(c, numIRs - 1);
    for (int j = olderDone; j < end; ++j)
      ComplexMulAdd(bins, InputSpectrum(c, (slot + j) % numPartitions), IRSpectrum(r, j), olderSum[size_t(c)].data());
  }
  olderDone = end;
}

void PartConv::ProcessUniform(float** in, unsigned n, float** out) {
  const int B = maxBlockSize;
  const int N = fftSize;
  const size_t bins = size_t(N) / 2 + 1;
  const bool nested = !levels.empty();
  // Take the input first: out may be in.
  for (int c = 0; c < numChannels; ++c) {
    std::memcpy(blockInput[size_t(c)].data() + blockFill, in[c], n * sizeof(float));
    if (!blockHalves.empty()) {
      float* even = blockHalves[size_t(c)].data();
      float* odd = even + halfRounded;
      const float* x = in[c];
      unsigned p = unsigned(blockFill), i = 0;
      if (p & 1u) odd[p / 2] = x[i++], ++p;
      for (; i + 1 < n; i += 2, p += 2) {
        even[p / 2] = x[i];
        odd[p / 2] = x[i + 1];
      }
      if (i < n) even[p / 2] = x[i];
    }
    if (nested) {
      float* ring = inputRing[size_t(c)].data();
      for (unsigned i = 0; i < n; ++i) ring[(frameCount + i) & ringMask] = in[c][i];
    }
  }
  // With transforms of two blocks, the older partitions' share of the next
  // block is transformed back with the block's own first partition, shifted
  // by a block (bin m times (-1)^m): one inverse transform a block.
  const bool shared = N == 2 * B;
  const bool starting = blockFill == 0;
  if (!shared) AccumulateOlder(numPartitions);
  const bool complete = blockFill + int(n) == B;
  for (int c = 0; c < numChannels; ++c) {
    const int r = std::min(c, numIRs - 1);
    float* olderOut = olderTime[size_t(c)].data();
    if (shared) {
      ProcessSharedInverse(c, r, n, out[c], complete);
    } else if (starting) {
      const float* older = olderSum[size_t(c)].data();
      // The older partitions' share of this block and of the next, known
      // before its first sample.
      std::copy(older, older + 2 * bins, spectrumSum.begin());
      fft->Inverse(spectrumSum.data(), olderOut);
    }
    if (!shared) ProcessSeparateInverses(c, r, n, out[c], complete, olderOut);
    if (nested) {
      float* o = out[c];
      float* ring = outputRing[size_t(c)].data();
      for (unsigned i = 0; i < n; ++i) {
        float& v = ring[(frameCount + i) & ringMask];
        o[i] += v;
        v = 0.0f;
      }
    }
  }
  frameCount += n;
  if (complete) {
    blockFill = 0;
    slot = slot == 0 ? numPartitions - 1 : slot - 1;
    olderDone = 1;
    if (!shared) ZeroAll(olderSum);
    if (nested) RunTick();
  } else {
    blockFill += int(n);
  }
}

// The first partition's share of the block so far is summed directly, each
// sample from the block's samples up to it in one order, so that the output's
// bits do not depend on how the calls cut the block (a transform of the part
// of the block that has come rounds by what is missing).
const float* PartConv::DirectSums(int c, int r, unsigned n) {
  float* direct = headDirect[size_t(c)].data();
  if (parityHead) {
    // Output p meets only the samples of its own parity: p = 2q (or 2q + 1)
    // sums x[2i] (or x[2i + 1]) times h[2q - 2i] over i, in increasing i as
    // the whole sums do; the zero products they add leave each sum as it is.
    const int from = blockFill, to = blockFill + int(n);
    const float* h = headHalfPadded[size_t(r)].data();
    const float* halves = blockHalves[size_t(c)].data();
    float* even = halfSums.data();
    float* odd = even + halfRounded;
    if ((from + 1) / 2 < (to + 1) / 2) Simd::CausalBlockSums(h, halves, (from + 1) / 2, (to + 1) / 2, even);
    if (from / 2 < to / 2) Simd::CausalBlockSums(h, halves + halfRounded, from / 2, to / 2, odd);
    int p = from;
    if (p & 1) direct[p] = odd[p / 2], ++p;
    for (; p + 1 < to; p += 2) {
      direct[p] = even[p / 2];
      direct[p + 1] = odd[p / 2];
    }
    if (p < to) direct[p] = even[p / 2];
    return direct;
  }
  Simd::CausalBlockSums(headPadded[size_t(r)].data(), blockInput[size_t(c)].data(), blockFill, blockFill + int(n),
                        direct);
  return direct;
}

// The completed block's spectrum into the delay line's newest slot; the
// block's input is cleared, as the next block's samples come in over zeros.
const float* PartConv::ForwardBlock(int c) {
  float* x = blockInput[size_t(c)].data();
  std::memcpy(timeBuffer.data(), x, size_t(maxBlockSize) * sizeof(float));
  std::fill(timeBuffer.begin() + maxBlockSize, timeBuffer.end(), 0.0f);
  std::fill(x, x + maxBlockSize, 0.0f);
  if (!blockHalves.empty()) std::fill(blockHalves[size_t(c)].begin(), blockHalves[size_t(c)].end(), 0.0f);
  float* current = InputSpectrum(c, slot);
  fft->Forward(timeBuffer.data(), current);
  if (!inputSplit.empty())
    IPP::SplitSpectrum(uint32_t(fftSize / 2 + 1), splitStride, AsComplex(current), InputSplit(c, slot));
  return current;
}

void PartConv::ProcessSeparateInverses(int c, int r, unsigned n, float* o, bool complete, const float* olderOut) {
  const int B = maxBlockSize;
  const size_t bins = size_t(fftSize) / 2 + 1;
  const float* direct = DirectSums(c, r, n);
  float* ov = overlap[size_t(c)].data();
  for (unsigned i = 0; i < n; ++i) {
    const size_t at = size_t(blockFill) + i;
    o[i] = ov[at] + olderOut[at] + direct[at];
  }
  if (!complete) return;
  // The block's share of the next, from the whole block.
  ComplexMul(bins, ForwardBlock(c), IRSpectrum(r, 0), spectrumSum.data());
  fft->Inverse(spectrumSum.data(), timeBuffer.data());
  const int V = overlapLength;
  std::memmove(ov, ov + B, size_t(std::max(0, V - B)) * sizeof(float));
  std::fill(ov + std::max(0, V - B), ov + V, 0.0f);
  for (int k = 0; k < V; ++k) ov[k] += timeBuffer[size_t(B + k)] + olderOut[size_t(B + k)];
}

// The overlap holds all of this block's output but the first partition's
// direct sums. At the block's end, the inverse of X H_0 + (-1)^m O, O the
// older partitions' spectra for the next block, gives in its second half the
// next block's share of both, and in its first half the direct sums' part
// (X H_0 over this block) plus O's share of the block after next (its second
// half, shifted round): that share is the first half less the direct sums.
void PartConv::ProcessSharedInverse(int c, int r, unsigned n, float* o, bool complete) {
  const int B = maxBlockSize;
  const int P = numPartitions;
  const size_t bins = size_t(fftSize) / 2 + 1;
  const float* direct = DirectSums(c, r, n);
  float* ov = overlap[size_t(c)].data();
  for (unsigned i = 0; i < n; ++i) {
    const size_t at = size_t(blockFill) + i;
    o[i] = ov[at] + direct[at];
  }
  if (!complete) return;
  float* sum = spectrumSum.data();
  ForwardBlock(c);
  // The block's own product, then the older ones: the next block's slot is
  // slot - 1, and partition j meets the spectrum j slots after it.
  const int next = slot == 0 ? P - 1 : slot - 1;
  productInputs[0] = InputSplit(c, slot);
  productResponses[0] = IRSplit(r, 0);
  for (int j = 1; j < P; ++j) {
    productInputs[size_t(j)] = InputSplit(c, (next + j) % P);
    productResponses[size_t(j)] = IRSplit(r, j);
  }
  IPP::AlternatingProductSum(uint32_t(bins), splitStride, productInputs.data(), productResponses.data(), uint32_t(P),
                             AsComplex(sum));
  fft->Inverse(sum, timeBuffer.data());
  float* spill = olderTime[size_t(c)].data();
  for (int k = 0; k < B; ++k) {
    ov[k] = timeBuffer[size_t(B + k)] + spill[k];
    spill[k] = timeBuffer[size_t(k)] - direct[k];
  }
}

void PartConv::RunTick() {
  const uint32_t phase = uint32_t(tickCount % uint64_t(cycleLength));
  for (uint32_t i = phaseStarts[phase]; i < phaseStarts[phase + 1]; ++i) RunStep(steps[i]);
  ++tickCount;
}

void PartConv::RunStep(const Step& step) {
  Level& L = *levels[step.level];
  const int C = numChannels;
  const int N = L.fftSize, b = L.block, P = L.partitions;
  const size_t bins = L.Bins();
  // The job of this window is for the level's block that completed last.
  const int64_t block = int64_t(tickCount / uint64_t(L.period)) - 1;
  const int newest = L.NewestSlot();
  for (int c = 0; c < C; ++c) {
    const int r = std::min(c, numIRs - 1);
    float* sum = L.Channel(L.sum, c, L.stride);
    float* time = L.Channel(L.time, c, size_t(N));
    switch (step.kind) {
      case kOlderProducts:
        for (int j = step.from; j < step.to; ++j) {
          const float* x = L.Spectrum(L.delayLine, c, (L.slot + j - 1) % P);
          const float* h = L.Spectrum(L.responseSpectra, r, j);
          if (step.first && j == step.from)
            ComplexMul(bins, x, h, sum);
          else
            ComplexMulAdd(bins, x, h, sum);
        }
        break;
      case kForward:
      case kForwardEven:
      case kForwardOdd: {
        // The block's input from the ring, in the time buffer (free until the
        // inverse).
        const float* ring = inputRing[size_t(c)].data();
        const size_t at = size_t(uint64_t(block * b) & ringMask),
                     first = std::min(size_t(b), size_t(ringMask) + 1 - at);
        std::memcpy(time, ring + at, first * sizeof(float));
        std::memcpy(time + first, ring, (size_t(b) - first) * sizeof(float));
        if (step.kind == kForward) {
          std::fill(time + b, time + N, 0.0f);
          L.fft->Forward(time, L.Spectrum(L.delayLine, c, newest));
        } else {
          const int parity = step.kind == kForwardOdd ? 1 : 0;
          float* half = parity ? L.Channel(L.oddSpectrum, c, L.halfStride) : L.Channel(L.evenSpectrum, c, L.halfStride);
          L.HalfForward(time, b, parity, L.Channel(L.halfTime, c, size_t(N / 2)), half);
        }
        break;
      }
      case kForwardCombine:
        L.Combine(L.Channel(L.evenSpectrum, c, L.halfStride), L.Channel(L.oddSpectrum, c, L.halfStride),
                  L.Spectrum(L.delayLine, c, newest));
        break;
      case kNewestProduct: {
        const float* x = L.Spectrum(L.delayLine, c, newest);
        const float* h = L.Spectrum(L.responseSpectra, r, 0);
        if (step.first)
          ComplexMul(bins, x, h, sum);
        else
          ComplexMulAdd(bins, x, h, sum);
        break;
      }
      case kInverse:
        L.fft->Inverse(sum, time);
        break;
      case kInverseSeparate:
        L.Separate(sum, L.Channel(L.evenSpectrum, c, L.halfStride), L.Channel(L.oddSpectrum, c, L.halfStride));
        break;
      case kInverseEven:
        L.HalfInverse(L.Channel(L.evenSpectrum, c, L.halfStride), 0, L.Channel(L.halfTime, c, size_t(N / 2)), time);
        break;
      case kInverseOdd:
        L.HalfInverse(L.Channel(L.oddSpectrum, c, L.halfStride), 1, L.Channel(L.halfTime, c, size_t(N / 2)), time);
        break;
      case kOverlapAdd: {
        float* ring = outputRing[size_t(c)].data();
        const size_t at = size_t(uint64_t(block * b + L.offset) & ringMask);
        // The block's convolution with a partition spans 2b samples; past
        // them a longer transform holds only its rounding.
        const size_t span = size_t(2 * b), first = std::min(span, size_t(ringMask) + 1 - at);
        for (size_t i = 0; i < first; ++i) ring[at + i] += time[i];
        for (size_t i = first; i < span; ++i) ring[i - first] += time[i];
        break;
      }
    }
  }
  if (step.kind == kOverlapAdd) L.slot = newest;
}

void PartConv::ProcessSingle(float** in, unsigned n, float** out) {
  const int Lh = headLength;
  const int N = fftSize;
  const int D = N - Lh;
  const size_t bins = size_t(N) / 2 + 1;
  const size_t S = spectrumSize();
  const bool fromSource = useSpectraSource && spectraSource && spectraSource != this &&
                          spectraSource->storeInputSpectra && spectraSource->fftSize == N &&
                          spectraSource->headLength == Lh && !spectraSource->uniform &&
                          spectraSource->numChannels == numChannels;
  const bool store = storeInputSpectra && !spectraStore.empty();
  for (int c = 0; c < numChannels; ++c) {
    const int r = std::min(c, numIRs - 1);
    float* ov = overlap[size_t(c)].data();
    for (int j = 0; j * D < int(n); ++j) {
      const int pos = j * D;
      const int count = std::min(D, int(n) - pos);
      const float* spectrum;
      if (fromSource) {
        spectrum = spectraSource->spectraStore[size_t(c)].data() + size_t(j) * S;
      } else {
        std::fill(timeBuffer.begin(), timeBuffer.end(), 0.0f);
        std::memcpy(timeBuffer.data(), in[c] + pos, size_t(count) * sizeof(float));
        float* dst = store ? spectraStore[size_t(c)].data() + size_t(j) * S : InputSpectrum(c, 0);
        fft->Forward(timeBuffer.data(), dst);
        spectrum = dst;
      }
      ComplexMul(bins, spectrum, IRSpectrum(r, 0), spectrumSum.data());
      fft->Inverse(spectrumSum.data(), timeBuffer.data());
      for (int k = 0; k < Lh; ++k) ov[pos + k] += timeBuffer[size_t(k)];
      std::memcpy(ov + pos + Lh, timeBuffer.data() + Lh, size_t(count) * sizeof(float));
    }
    std::memcpy(out[c], ov, n * sizeof(float));
    std::memmove(ov, ov + n, size_t(Lh) * sizeof(float));
    std::fill(ov + Lh, ov + overlapLength, 0.0f);
  }
}
