#include "dsp/blocks/PsychoacousticModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "math/Simd.h"

namespace DSP {

namespace {

const double kPi = 3.14159265358979323846;
// Half the width of the tonality measure's smoothing of the powers, in bins.
const unsigned kPowerSmoothingWidth = 24;

// The window's k-th cosine and sine, from the table when it is for this size.
void WindowRotation(const SmoothHannTable* table, long k, long N, double& c, double& s) {
  if (table) {
    c = table->cosines[size_t(k)];
    s = table->sines[size_t(k)];
  } else {
    c = std::cos(2 * kPi * k / N);
    s = std::sin(2 * kPi * k / N);
  }
}

// The window's half-length j for n values: halfWidth, at most n / 2 - 1; 0
// (no window) when n <= 2 or halfWidth is 0.
unsigned HalfWindow(unsigned n, unsigned halfWidth) {
  return (n > 2 && halfWidth > 0) ? std::min(halfWidth, n / 2 - 1) : 0;
}

const SmoothHannTable* TableFor(const SmoothHannTable* table, unsigned n, unsigned halfWidth) {
  return table && table->n == n && table->halfWidth == halfWidth ? table : nullptr;
}

void SmoothHannImpl(const float* in, float* out, unsigned n, unsigned halfWidth, bool flush,
                    const SmoothHannTable* table) {
  const unsigned j = HalfWindow(n, halfWidth);
  if (j == 0) {
    // A one-value window would double the input: copy instead.
    if (in != out) std::copy(in, in + n, out);
    return;
  }
  const long N = 2 * static_cast<long>(j) + 1;
  const long last = static_cast<long>(n) - 1;
  auto at = [&](long q) -> double {
    if (q < 0) return in[-q];                  // x[-i] = x[i]
    if (q > last) return in[2 * last + 1 - q];  // x[n - 1 + i] = x[n - i]
    return in[q];
  };
  // Z = sum_k x[p - j + k] w^k with w = exp(2 pi i / N); the Hann sum is
  // S - Re(exp(i pi / N) Z). Sliding by one sample: Z <- (Z - x_old + x_new) / w.
  double zr = 0, zi = 0, s = 0;
  table = TableFor(table, n, halfWidth);
  for (long k = 0; k < N; ++k) {
    const double v = at(k - static_cast<long>(j));
    double c, sn;
    WindowRotation(table, k, N, c, sn);
    zr += v * c;
    zi += v * sn;
    s += v;
  }
  const double cr = std::cos(kPi / N), ci = std::sin(kPi / N);
  const double wr = std::cos(2 * kPi / N), wi = -std::sin(2 * kPi / N);
  const double invN = 1.0 / N;
  for (long p = 0; p <= last; ++p) {
    const double value = (s - (cr * zr - ci * zi)) * invN;
    const double old = at(p - static_cast<long>(j));
    const double nw = at(p + static_cast<long>(j) + 1);
    const double ar = zr - old + nw;
    zr = wr * ar - wi * zi;
    zi = wr * zi + wi * ar;
    s += nw - old;
    float v = static_cast<float>(value);
    if (flush && v < 1e-30f) v = 0.0f;
    out[p] = v;
  }
}

typedef double Double2 __attribute__((vector_size(16)));

// SmoothHannImpl of two rows in the lanes of one vector: each lane's values
// by the operations of one row alone.
void SmoothHannPairImpl(const float* const* in, float* const* out, unsigned n, unsigned halfWidth, bool flush,
                        const SmoothHannTable* table) {
  const unsigned j = HalfWindow(n, halfWidth);
  if (j == 0) {
    for (int l = 0; l < 2; ++l) SmoothHannImpl(in[l], out[l], n, halfWidth, flush, nullptr);
    return;
  }
  const long N = 2 * static_cast<long>(j) + 1;
  const long last = static_cast<long>(n) - 1;
  const float* in0 = in[0];
  const float* in1 = in[1];
  auto at = [&](long q) -> Double2 {
    const long i = q < 0 ? -q : (q > last ? 2 * last + 1 - q : q);
    return Double2{in0[i], in1[i]};
  };
  Double2 zr = {}, zi = {}, s = {};
  table = TableFor(table, n, halfWidth);
  for (long k = 0; k < N; ++k) {
    const Double2 v = at(k - static_cast<long>(j));
    double c, sn;
    WindowRotation(table, k, N, c, sn);
    zr += v * c;
    zi += v * sn;
    s += v;
  }
  const double cr = std::cos(kPi / N), ci = std::sin(kPi / N);
  const double wr = std::cos(2 * kPi / N), wi = -std::sin(2 * kPi / N);
  const double invN = 1.0 / N;
  float* out0 = out[0];
  float* out1 = out[1];
  for (long p = 0; p <= last; ++p) {
    const Double2 value = (s - (cr * zr - ci * zi)) * invN;
    const Double2 old = at(p - static_cast<long>(j));
    const Double2 nw = at(p + static_cast<long>(j) + 1);
    const Double2 ar = zr - old + nw;
    zr = wr * ar - wi * zi;
    zi = wr * zi + wi * ar;
    s += nw - old;
    float v0 = static_cast<float>(value[0]), v1 = static_cast<float>(value[1]);
    if (flush && v0 < 1e-30f) v0 = 0.0f;
    if (flush && v1 < 1e-30f) v1 = 0.0f;
    out0[p] = v0;
    out1[p] = v1;
  }
}

}  // namespace

void SmoothHannPair(const float* const* in, float* const* out, unsigned n, unsigned halfWidth,
                    const SmoothHannTable* table) {
  SmoothHannPairImpl(in, out, n, halfWidth, false, table);
}

void SmoothHannPairFlushed(const float* const* in, float* const* out, unsigned n, unsigned halfWidth,
                           const SmoothHannTable* table) {
  SmoothHannPairImpl(in, out, n, halfWidth, true, table);
}

void SmoothHann(const float* in, float* out, unsigned n, unsigned halfWidth, const SmoothHannTable* table) {
  SmoothHannImpl(in, out, n, halfWidth, false, table);
}

void SmoothHannFlushed(const float* in, float* out, unsigned n, unsigned halfWidth, const SmoothHannTable* table) {
  SmoothHannImpl(in, out, n, halfWidth, true, table);
}

void SmoothHannTable::Init(unsigned size, unsigned width) {
  n = size;
  halfWidth = width;
  const long N = 2 * static_cast<long>(HalfWindow(size, width)) + 1;
  cosines.resize(size_t(N));
  sines.resize(size_t(N));
  for (long k = 0; k < N; ++k) WindowRotation(nullptr, k, N, cosines[size_t(k)], sines[size_t(k)]);
}

unsigned Psychoacoust::NumBands(float sampleRate) {
  return static_cast<unsigned>(std::ceil(28.0 * std::asinh(0.5 * sampleRate * 0.001 / 0.65)));
}

void Psychoacoust::Init(unsigned channels, unsigned hop, unsigned fftSize, float sampleRate, float reference) {
  channels_ = channels;
  hop_ = hop;
  fftSize_ = fftSize;
  sampleRate_ = sampleRate;
  bins_ = fftSize / 2 + 1;
  bandsPerUnit_ = 4;
  const double fs = sampleRate;

  binWeight_.resize(bins_);
  for (unsigned i = 0; i < bins_; ++i) {
    double f = fs * (i * 0.001) / fftSize;
    f = std::min(20.0, std::max(0.02, f));
    const double a = 2.184 * std::pow(f, -0.8) - 6.5 * std::exp(-0.6000000238418579 * (f - 3.3) * (f - 3.3)) +
                     0.001 * std::pow(f, 3.6);
    binWeight_[i] = static_cast<float>((1584893192.4611108 / reference) * std::pow(10.0, -a / 10.0));
  }

  bands_ = NumBands(sampleRate);
  powerSmoothing_.Init(bins_, kPowerSmoothingWidth);
  bandSmoothing_.Init(bands_, 3 * bandsPerUnit_);
  const unsigned bands = bands_;
  scratch_.assign(std::max(bins_, bands), 0.0f);
  bandEdge_.resize(bands + 1);
  bandEdgeIndex_.resize(bands + 1);
  for (unsigned i = 0; i <= bands; ++i) {
    const float units = static_cast<float>(i) / 4.0f;
    const double hz = 650.0 * std::sinh(units / 7.0);
    const double bin = fftSize * hz / fs;
    bandEdge_[i] = bin < 0 ? 0.0f : static_cast<float>(std::min<double>(bins_ - 1, bin));
    bandEdgeIndex_[i] = static_cast<int>(bandEdge_[i]);
    if (i < bands) {
      const float centreUnits = (static_cast<float>(i) + 0.5f) / 4.0f;
      scratch_[i] = static_cast<float>(650.0 * std::sinh(centreUnits / 7.0));
    }
  }
  std::vector<float> centre(scratch_.begin(), scratch_.begin() + bands);

  binPosition_.resize(bins_);
  binBandIndex_.resize(bins_);
  for (unsigned j = 0; j < bins_; ++j) {
    const float hz = static_cast<float>(j) * sampleRate / static_cast<float>(fftSize);
    const double z = 28.0 * std::asinh(hz / 650.0) - 0.5 / 4.0;
    binPosition_[j] = z < 0 ? 0.0f : static_cast<float>(std::min<double>(bands - 0.75, z));
    binBandIndex_[j] = static_cast<int>(binPosition_[j]);
  }

  bandFloor_.resize(bands);
  for (unsigned b = 0; b < bands; ++b)
    bandFloor_[b] = static_cast<float>(std::pow(10.0, 0.1456 * std::pow(0.001 * centre[b], -0.8)));

  lowerSpread_.Init(static_cast<int>(bands), 0, static_cast<int>(bands), 0, true);
  upperSpread_.Init(static_cast<int>(bands), 0, static_cast<int>(bands), 0, true);
  for (unsigned j = 0; j < bands; ++j) {
    float* lower = lowerSpread_.channelPointers[j];
    float* upper = upperSpread_.channelPointers[j];
    const float q = 230.0f / centre[j] + 24.0f;
    for (unsigned k = 0; k < bands; ++k) {
      const float x = 2.0f * (static_cast<float>(k) - static_cast<float>(j)) / 4.0f;
      const float sLow = k < j ? 27.0f : -q;
      const float sHigh = k < j ? 27.0f : -(q - 2.0f);
      const float vLow = sLow * x, vHigh = sHigh * x;
      lower[k] = vLow > -200.0f ? std::exp(vLow * 0.115129254758358f) : 0.0f;
      upper[k] = vHigh > -200.0f ? std::exp(vHigh * 0.115129254758358f) : 0.0f;
    }
    double sumLow = 0, sumHigh = 0;
    for (unsigned k = 0; k < bands; ++k) {
      sumLow += lower[k];
      sumHigh += upper[k];
    }
    for (unsigned k = 0; k < bands; ++k) {
      lower[k] = static_cast<float>(lower[k] / sumLow);
      upper[k] = static_cast<float>(upper[k] / sumHigh);
    }
  }
  spreadNorm_.resize(bands);
  for (unsigned k = 0; k < bands; ++k) {
    double s = 0;
    for (unsigned j = 0; j < bands; ++j) s += std::pow(static_cast<double>(lowerSpread_.channelPointers[j][k]), 0.4);
    spreadNorm_[k] = static_cast<float>(std::pow(s, -2.5));
  }

  release_.resize(bands);
  for (unsigned b = 0; b < bands; ++b) {
    const float tau = (100.0f / centre[b]) * 0.022f + 0.008f;
    release_[b] = tau > 0 ? static_cast<float>(1.0 - std::exp(-1.0 / (tau * fs * 0.7 / hop))) : 1.0f;
  }

  spread_.assign(bands, 0.0f);
  spreadRows_.assign(SpreadRowsSize(bands), 0.0f);
  const int c = static_cast<int>(channels);
  const int b = static_cast<int>(bands);
  releaseState_.Init(c, 0, b, 0, true);
  output_.Init(c, 0, b, 0, true);
  gainThreshold_.Init(c, 0, b, 0, true);
  bandEnergy_.Init(c, 0, b, 0, true);
  compressedHistory_.Init(7 * c, 0, b, 0, true);
  smoothedHistory_.Init(7 * c, 0, b, 0, true);
  trendSmoothers_.Init(channels * bands, 6, 0.0f);
  tonalitySmoothers_.Init(channels * bands, 6, 0.0f);
  trendMean_.assign(static_cast<size_t>(channels) * bands, 0.0f);
  sqrtSums_.assign(size_t(std::max(1u, channels)) * bins_, 0.0);
  ratioSums_.assign(size_t(std::max(1u, channels)) * bins_, 0.0);
  smoothedPower_.assign(2 * size_t(bins_), 0.0f);
  tonalityLayout_.Init(bandEdgeIndex_.data(), bands, bandsPerUnit_);
  tonalityRoots_.assign(bands, 0.0f);

  maskOffset_.resize(bands);
  for (unsigned k = 0; k < bands; ++k) {
    const float b16 = 0.25f * static_cast<float>(k) / static_cast<float>(bandsPerUnit_);
    maskOffset_[k] = static_cast<float>(b16 < 3.0f ? std::pow(10.0, -0.3) : std::pow(10.0, -0.1 * b16));
  }
}

void Psychoacoust::Reset() {
  for (DataTail* t : {&compressedHistory_, &smoothedHistory_, &releaseState_, &output_, &gainThreshold_, &bandEnergy_})
    t->Reset(0.0f);
  for (auto& s : trendSmoothers_) s.Reset();
  for (auto& s : tonalitySmoothers_) s.Reset();
  std::fill(trendMean_.begin(), trendMean_.end(), 0.0f);
}

void Psychoacoust::Integrate(const float* x, float* out) const {
  for (unsigned b = 0; b < bands_; ++b) {
    const int i0 = bandEdgeIndex_[b], i1 = bandEdgeIndex_[b + 1];
    const float e0 = bandEdge_[b], e1 = bandEdge_[b + 1];
    if (i0 == i1) {
      // Both edges inside one bin: only the covered part of it.
      out[b] = (e1 - e0) * x[i0];
      continue;
    }
    float e = (e1 - static_cast<float>(i1)) * x[i1] + (static_cast<float>(i0) + 1.0f - e0) * x[i0];
    for (int j = i0 + 1; j < i1; ++j) e += x[j];
    out[b] = e;
  }
}

void Psychoacoust::BandEnergies(const float* power, float* out) const { Integrate(power, out); }

namespace {

// Integrate of eight interleaved spectra, lane k summed as one at a time.
TAVRO_SIMD_KERNEL void IntegrateLanes(const float* edge, const int* index, unsigned bands, const float* x,
                                      float* out) {
  typedef Simd::Float8 V;
  for (unsigned b = 0; b < bands; ++b) {
    const int i0 = index[b], i1 = index[b + 1];
    const float e0 = edge[b], e1 = edge[b + 1];
    if (i0 == i1) {
      Simd::Store(out + 8 * b, V((e1 - e0) * Simd::Load(x + 8 * i0)));
      continue;
    }
    V e = (e1 - static_cast<float>(i1)) * Simd::Load(x + 8 * i1) +
          (static_cast<float>(i0) + 1.0f - e0) * Simd::Load(x + 8 * i0);
    for (int j = i0 + 1; j < i1; ++j) e += Simd::Load(x + 8 * j);
    Simd::Store(out + 8 * b, e);
  }
}

}  // namespace

void Psychoacoust::BandEnergyLanes(const float* power, float* out) const {
  IntegrateLanes(bandEdge_.data(), bandEdgeIndex_.data(), bands_, power, out);
}

void Psychoacoust::WeightedBandEnergies(const float* power, float* out) {
  for (unsigned j = 0; j < bins_; ++j) scratch_[j] = power[j] * binWeight_[j];
  Integrate(scratch_.data(), out);
}

void Psychoacoust::RisingEnergyStage(unsigned ch, float* energy) {
  const unsigned bands = bands_;
  const float a = temporalFactor;
  auto row = [&](DataTail& t, unsigned k) { return t.channelPointers[ch + channels_ * k]; };
  for (unsigned k = 0; k < 6; ++k) {
    std::copy(row(compressedHistory_, k + 1), row(compressedHistory_, k + 1) + bands, row(compressedHistory_, k));
    std::copy(row(smoothedHistory_, k + 1), row(smoothedHistory_, k + 1) + bands, row(smoothedHistory_, k));
  }
  float* compressed = row(compressedHistory_, 6);
  float* smoothed = row(smoothedHistory_, 6);
  for (unsigned b = 0; b < bands; ++b) compressed[b] = std::pow(energy[b], 0.125f);
  SmoothHann(compressed, smoothed, bands, 3 * bandsPerUnit_, &bandSmoothing_);
  const float* oldSmoothed = row(smoothedHistory_, 0);
  const float* oldCompressed = row(compressedHistory_, 0);
  for (unsigned b = 0; b < bands; ++b) {
    const size_t idx = static_cast<size_t>(ch) * bands + b;
    const float mPrev = trendMean_[idx];
    const float mNew = trendSmoothers_[idx].Process(smoothed[b]);
    trendMean_[idx] = mNew;
    const float B = oldSmoothed[b];
    const float H = oldCompressed[b];
    float Y = B;
    if (mNew > mPrev) Y = std::max(B, (a + 1.0f) * B - a * mNew);
    energy[b] = std::pow((Y + 1e-12f) / (B + 1e-12f) * H, 8.0f);
  }
}

TAVRO_SIMD_KERNEL void TonalityRatios(const float* power, const float* S, unsigned n, double* ratio, double* root) {
  for (unsigned j = 0; j < n; ++j) {
    const double r = power[j] / std::max(S[j], 1e-12f);
    ratio[j] = r;
    root[j] = std::sqrt(r);
  }
}

void Psychoacoust::TonalitySums(float** power) {
  const unsigned bins = bins_;
  float* S[2];
  double *root[2], *ratio[2];
  for (unsigned ch = 0; ch < channels_; ch += 2) {
    // Two channels at a time share the smoothing's and the sums' passes.
    const unsigned m = std::min(2u, channels_ - ch);
    for (unsigned l = 0; l < m; ++l) {
      S[l] = smoothedPower_.data() + size_t(l) * bins;
      root[l] = sqrtSums_.data() + size_t(ch + l) * bins;
      ratio[l] = ratioSums_.data() + size_t(ch + l) * bins;
    }
    if (m == 2)
      SmoothHannPairFlushed(power + ch, S, bins, kPowerSmoothingWidth, &powerSmoothing_);
    else
      SmoothHannFlushed(power[ch], S[0], bins, kPowerSmoothingWidth, &powerSmoothing_);
    // The ratios and their roots by a vector pass, then the running sums in
    // order.
    for (unsigned l = 0; l < m; ++l) TonalityRatios(power[ch + l], S[l], bins, ratio[l], root[l]);
    if (m == 2) {
      double a1 = 0, a2 = 0, b1 = 0, b2 = 0;
      double *ra = root[0], *qa = ratio[0], *rb = root[1], *qb = ratio[1];
      for (unsigned j = 0; j < bins; ++j) {
        a1 += ra[j];
        a2 += qa[j];
        b1 += rb[j];
        b2 += qb[j];
        ra[j] = a1;
        qa[j] = a2;
        rb[j] = b1;
        qb[j] = b2;
      }
    } else {
      double r1 = 0, r2 = 0;
      for (unsigned j = 0; j < bins; ++j) {
        r1 += root[0][j];
        r2 += ratio[0][j];
        root[0][j] = r1;
        ratio[0][j] = r2;
      }
    }
  }
}

TAVRO_SIMD_KERNEL void TonalityRoots(const double* sqrtSums, const double* ratioSums, const TonalityLayout& layout,
                                     unsigned bands, float* roots) {
  typedef Simd::Double4 D;
  const int* starts = layout.starts.data();
  const int* ends = layout.ends.data();
  auto sums = [&](unsigned b, double& sum1, double& sum2) {
    sum1 = 0;
    sum2 = 0;
    for (int r = 0; r < 3; ++r) {
      const int s = starts[3 * b + r], e = ends[3 * b + r];
      sum1 += sqrtSums[e] - sqrtSums[s];
      sum2 += ratioSums[e] - ratioSums[s];
    }
  };
  unsigned b = 0;
  for (; b + 4 <= bands; b += 4) {
    D sum1, sum2;
    // The lanes through pointers to doubles: clang binds no reference to a
    // vector's element.
    double* lanes1 = reinterpret_cast<double*>(&sum1);
    double* lanes2 = reinterpret_cast<double*>(&sum2);
    for (int l = 0; l < 4; ++l) sums(b + l, lanes1[l], lanes2[l]);
    const D u = Simd::Load(layout.count.data() + b) * sum2 / (sum1 * sum1 + 1e-20);
    const D v = Simd::Load(layout.scale.data() + b) * u;
    const D zero = {};
    const D t = v <= 1.3 ? zero : (v >= 8.0 ? zero + 1.0 : (v - 1.3) / 6.7);
    for (int l = 0; l < 4; ++l) roots[b + l] = static_cast<float>(std::sqrt(t[l]));
  }
  for (; b < bands; ++b) {
    double sum1, sum2;
    sums(b, sum1, sum2);
    const double u = layout.count[b] * sum2 / (sum1 * sum1 + 1e-20);
    const double v = layout.scale[b] * u;
    const double t = v <= 1.3 ? 0.0 : (v >= 8 ? 1.0 : (v - 1.3) / 6.7);
    roots[b] = static_cast<float>(std::sqrt(t));
  }
}

void TonalityLayout::Init(const int* bandEdgeIndex, unsigned bands, unsigned bandsPerUnit) {
  starts.assign(3 * size_t(bands), 0);
  ends.assign(3 * size_t(bands), 0);
  count.assign(bands, 0.0);
  scale.assign(bands, 0.0);
  const float bpu = static_cast<float>(bandsPerUnit);
  for (unsigned b = 0; b < bands; ++b) {
    // Three ranges of bins around the band, widest first.
    const int lo = bandEdgeIndex[b >= 8 ? b - 8 : 0];
    const int hi = bandEdgeIndex[std::min(b + 8, bands - 1) + 1];
    const int w = hi - lo, q = w / 4, e = w / 8;
    const int s[3] = {lo, lo + q, lo + e}, t[3] = {hi, hi - q, hi - e};
    double c = 0;
    for (int r = 0; r < 3; ++r) {
      starts[3 * b + r] = s[r];
      ends[3 * b + r] = t[r];
      c += t[r] - s[r];
    }
    count[b] = c;
    float o;
    const float fb = static_cast<float>(b);
    if (fb <= 2 * bpu) {
      o = 0.0f;
    } else if (fb >= 6 * bpu) {
      o = 0.3f;
    } else {
      o = 0.3f * (fb - 8.0f) / 16.0f;
    }
    scale[b] = 1.3 - o;
  }
}

void Psychoacoust::TonalityStage(unsigned ch, float* energy) {
  const unsigned bands = bands_;
  float* roots = tonalityRoots_.data();
  TonalityRoots(sqrtSums_.data() + size_t(ch) * bins_, ratioSums_.data() + size_t(ch) * bins_, tonalityLayout_, bands,
                roots);
  for (unsigned b = 0; b < bands; ++b) {
    const float mean = tonalitySmoothers_[static_cast<size_t>(ch) * bands + b].Process(roots[b]);
    const float f = 1.5f - mean;
    energy[b] *= f * f * f * f;
  }
}

namespace {

// log2 x in double, for G groups of eight positive finite floats, group g's
// halves in l[2 g], l[2 g + 1]: x = 2^e m with m in [sqrt(1/2), sqrt(2))
// taken from the bits (subnormals scaled by 2^24 first), ln m = 2 atanh(s),
// s = (m - 1) / (m + 1), |s| < 0.172, by its series to s^11 (error under
// 3e-11). The groups go step by step side by side, so that their waits
// overlap.
template <int G>
TAVRO_SIMD_INLINE void Log2Groups(const Simd::Float8* x, Simd::Double4* l) {
  using Simd::Double4;
  using Simd::Float8;
  using Simd::Int8;
  // Widened through memory: GCC turns a vector conversion of half a Float8
  // into 128-bit pieces, a loop over the floats into one 256-bit one.
  alignas(32) float mf[8 * G];
  alignas(32) int ef[8 * G];
  for (int g = 0; g < G; ++g) {
    const Int8 tiny = x[g] < 1.17549435e-38f;
    const Float8 v = tiny ? x[g] * 16777216.0f : x[g];
    const Int8 bits = (Int8)v;
    Int8 e = ((bits >> 23) & 0xff) - 127 - (tiny & 24);
    Float8 m = (Float8)((bits & 0x7fffff) | 0x3f800000);
    const Int8 big = m > 1.41421354f;
    m = big ? m * 0.5f : m;
    e -= big;  // big is -1 where true
    Simd::Store(mf + 8 * g, m);
    std::memcpy(ef + 8 * g, &e, sizeof e);
  }
  Double4 md[2 * G], ed[2 * G], s[2 * G], s2[2 * G], s4[2 * G], p[2 * G];
  for (int q = 0; q < 2 * G; ++q)
    for (int k = 0; k < 4; ++k) {
      md[q][k] = mf[4 * q + k];
      ed[q][k] = ef[4 * q + k];
    }
  for (int q = 0; q < 2 * G; ++q) s[q] = (md[q] - 1.0) / (md[q] + 1.0);
  for (int q = 0; q < 2 * G; ++q) s2[q] = s[q] * s[q];
  for (int q = 0; q < 2 * G; ++q) s4[q] = s2[q] * s2[q];
  // 1 + s2 / 3 + ... + s2^5 / 11 in pairs (a short chain of waits).
  for (int q = 0; q < 2 * G; ++q) {
    const Double4 a0 = s2[q] * (1.0 / 3.0) + 1.0, a1 = s2[q] * (1.0 / 7.0) + 1.0 / 5.0,
                  a2 = s2[q] * (1.0 / 11.0) + 1.0 / 9.0;
    p[q] = (a2 * s4[q] + a1) * s4[q] + a0;
  }
  for (int q = 0; q < 2 * G; ++q) l[q] = ed[q] + (s[q] * p[q]) * 2.8853900817779268;  // 2 / ln 2
}

// 2^y of G groups of eight values given in halves as Log2Groups makes them,
// -126 < y < 126, rounded once to float: 2^n 2^f with n the nearest
// integer, 2^f = exp(f ln 2) by its series to the 9th power (error under
// 1e-11).
template <int G>
TAVRO_SIMD_INLINE void Exp2Groups(const Simd::Double4* y, Simd::Float8* out) {
  using Simd::Double4;
  using Simd::Float8;
  using Simd::Int8;
  const double shift = 6755399441055744.0;  // 1.5 * 2^52: the integer in the low bits
  Double4 t[2 * G], g[2 * G], g2[2 * G], g4[2 * G], p[2 * G];
  for (int q = 0; q < 2 * G; ++q) t[q] = y[q] + shift;
  for (int q = 0; q < 2 * G; ++q) g[q] = (y[q] - (t[q] - shift)) * 0.69314718055994531;
  for (int q = 0; q < 2 * G; ++q) g2[q] = g[q] * g[q];
  for (int q = 0; q < 2 * G; ++q) g4[q] = g2[q] * g2[q];
  // The series' terms in pairs, then pairs of pairs (a short chain of waits).
  for (int q = 0; q < 2 * G; ++q) {
    const Double4 a0 = g[q] + 1.0, a1 = g[q] * (1.0 / 6.0) + 0.5, a2 = g[q] * (1.0 / 120.0) + 1.0 / 24.0,
                  a3 = g[q] * (1.0 / 5040.0) + 1.0 / 720.0, a4 = g[q] * (1.0 / 362880.0) + 1.0 / 40320.0;
    const Double4 b0 = a1 * g2[q] + a0, b1 = a3 * g2[q] + a2;
    p[q] = (a4 * g4[q] + b1) * g4[q] + b0;
  }
  for (int h = 0; h < G; ++h) {
    const Simd::Float4 lo = __builtin_convertvector(p[2 * h], Simd::Float4),
                       hi = __builtin_convertvector(p[2 * h + 1], Simd::Float4);
    const Int8 whole =
        __builtin_shufflevector((Int8)t[2 * h], (Int8)t[2 * h + 1], 0, 2, 4, 6, 8, 10, 12, 14);
    const Float8 scale = (Float8)((whole + 127) << 23);
    out[h] = __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7) * scale;
  }
}

// x^p of G groups of eight floats.
template <int G>
TAVRO_SIMD_INLINE void PowerGroups(const float* x, double p, float* out) {
  using Simd::Double4;
  using Simd::Float8;
  const Float8 zero = {}, inf = zero + __builtin_inff(), nan = zero + __builtin_nanf("");
  Float8 v[G], r[G];
  Simd::Int8 regular[G];
  for (int g = 0; g < G; ++g) {
    v[g] = Simd::Load(x + 8 * g);
    regular[g] = (v[g] > 0.0f) & (v[g] < inf);
    r[g] = regular[g] ? v[g] : zero + 1.0f;
  }
  Double4 l[2 * G];
  Log2Groups<G>(r, l);
  for (int q = 0; q < 2 * G; ++q) l[q] = l[q] * p;
  Exp2Groups<G>(l, r);
  for (int g = 0; g < G; ++g) {
    const Float8 special = v[g] == 0.0f ? zero : (v[g] == inf || v[g] == -inf ? inf : nan);
    Simd::Store(out + 8 * g, regular[g] ? r[g] : special);
  }
}

// log10(max(1, x)) of G groups of eight floats.
template <int G>
TAVRO_SIMD_INLINE void Log10Groups(const float* x, float* out) {
  using Simd::Double4;
  using Simd::Float8;
  const Float8 zero = {}, inf = zero + __builtin_inff();
  Float8 v[G], r[G];
  Simd::Int8 above[G];
  for (int g = 0; g < G; ++g) {
    v[g] = Simd::Load(x + 8 * g);
    above[g] = (v[g] > 1.0f) & (v[g] < inf);
    r[g] = above[g] ? v[g] : zero + 1.0f;
  }
  Double4 l[2 * G];
  Log2Groups<G>(r, l);
  const double log10of2 = 0.30102999566398120;
  for (int g = 0; g < G; ++g) {
    const Simd::Float4 lo = __builtin_convertvector(l[2 * g] * log10of2, Simd::Float4),
                       hi = __builtin_convertvector(l[2 * g + 1] * log10of2, Simd::Float4);
    const Float8 w = __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
    Simd::Store(out + 8 * g, above[g] ? w : (v[g] == inf ? inf : zero));
  }
}

}  // namespace

// Two groups at a time, then one, then the rest through a padded group: the
// same operations on every value.
TAVRO_SIMD_KERNEL void PowerLanes(const float* x, float p, unsigned n, float* out) {
  const double pd = p;
  unsigned i = 0;
  for (; i + 16 <= n; i += 16) PowerGroups<2>(x + i, pd, out + i);
  for (; i + 8 <= n; i += 8) PowerGroups<1>(x + i, pd, out + i);
  if (i < n) {
    alignas(32) float v[8] = {}, r[8];
    for (unsigned k = 0; i + k < n; ++k) v[k] = x[i + k];
    PowerGroups<1>(v, pd, r);
    for (unsigned k = 0; i + k < n; ++k) out[i + k] = r[k];
  }
}

TAVRO_SIMD_KERNEL void Log10Lanes(const float* x, unsigned n, float* out) {
  unsigned i = 0;
  for (; i + 16 <= n; i += 16) Log10Groups<2>(x + i, out + i);
  for (; i + 8 <= n; i += 8) Log10Groups<1>(x + i, out + i);
  if (i < n) {
    alignas(32) float v[8] = {}, r[8];
    for (unsigned k = 0; i + k < n; ++k) v[k] = x[i + k];
    Log10Groups<1>(v, r);
    for (unsigned k = 0; i + k < n; ++k) out[i + k] = r[k];
  }
}

namespace {

// One run per lane, eight source bands k0..k0+7: rows[8 d + j] is lane j's
// term d steps from its diagonal (0 once the run has stopped or for a lane
// that is off). Returns the number of steps taken.
TAVRO_SIMD_KERNEL unsigned SpreadRuns(const float* start, const float* ratio, const int* on, bool down,
                                      unsigned steps, float* rows) {
  using Simd::Float8;
  using Simd::Int8;
  Float8 u = Simd::Load(start);
  const Float8 r = Simd::Load(ratio);
  Int8 live;
  for (int j = 0; j < 8; ++j) live[j] = on[j] ? -1 : 0;
  const Float8 zero = {};
  const Float8 limit = zero + 1e-20f;
  unsigned d = 0;
  if (down) Simd::Store(rows, zero);  // no term on the diagonal
  for (d = down ? 1u : 0u; d < steps; ++d) {
    if (down) u = u * r;
    live &= (u >= limit);
    Simd::Store(rows + 8 * size_t(d), live ? u : zero);
    if (!down) u = u * r;
    // Any lane still live: the halves, quarters and pairs OR-ed together.
    const Int8 h = live | __builtin_shufflevector(live, live, 4, 5, 6, 7, 0, 1, 2, 3);
    const Int8 q = h | __builtin_shufflevector(h, h, 2, 3, 0, 1, 6, 7, 4, 5);
    const Int8 p = q | __builtin_shufflevector(q, q, 1, 0, 3, 2, 5, 4, 7, 6);
    if (!p[0]) return d + 1;
  }
  return d;
}

// rows[8 d + j] for d < steps into lane-major form: lanes[j * width + d],
// width = steps rounded up to eight (the rows past steps are read and
// carried over, never used).
TAVRO_SIMD_KERNEL void LaneMajor(const float* rows, unsigned steps, unsigned width, float* lanes) {
  using Simd::Float8;
  for (unsigned d0 = 0; d0 < steps; d0 += 8) {
    Float8 r[8];
    for (int q = 0; q < 8; ++q) r[q] = Simd::Load(rows + 8 * size_t(d0 + q));
    // 8 x 8 transpose: pairs, then quadruples, then the halves.
    Float8 a[8], b[8];
    for (int q = 0; q < 8; q += 2) {
      a[q] = __builtin_shufflevector(r[q], r[q + 1], 0, 8, 1, 9, 4, 12, 5, 13);
      a[q + 1] = __builtin_shufflevector(r[q], r[q + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int q = 0; q < 8; q += 4)
      for (int h = 0; h < 2; ++h) {
        b[q + h] = __builtin_shufflevector(a[q + h], a[q + h + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        b[q + h + 2] = __builtin_shufflevector(a[q + h], a[q + h + 2], 2, 3, 10, 11, 6, 7, 14, 15);
      }
    // b[0] holds lanes 0 (low half) and 4 (high half) of rows q = 0..3,
    // b[4] the same of rows 4..7; b[2], b[6] lanes 1 and 5; b[1], b[5]
    // lanes 2 and 6; b[3], b[7] lanes 3 and 7.
    const int order[4] = {0, 2, 1, 3};
    for (int j = 0; j < 4; ++j) {
      const Float8 lo = b[order[j]], hi = b[order[j] + 4];
      Simd::Store(lanes + size_t(j) * width + d0, __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 8, 9, 10, 11));
      Simd::Store(lanes + size_t(j + 4) * width + d0, __builtin_shufflevector(lo, hi, 4, 5, 6, 7, 12, 13, 14, 15));
    }
  }
}

// to[d] += from[d] for d < n, and to[-d] += from[d] for 1 <= d < n: one add
// per value, so each band's sum keeps the order of the calls.
TAVRO_SIMD_KERNEL void AddUp(const float* from, unsigned n, float* to) {
  unsigned d = 0;
  for (; d + 8 <= n; d += 8) {
    const Simd::Float8 v = Simd::Load(to + d) + Simd::Load(from + d);
    Simd::Store(to + d, v);
  }
  for (; d < n; ++d) to[d] += from[d];
}
TAVRO_SIMD_KERNEL void AddDown(const float* from, unsigned n, float* to) {
  unsigned d = 1;
  for (; d + 8 <= n; d += 8) {
    // Bands to - d - 7 .. to - d take the terms d + 7 .. d.
    const Simd::Float8 f = Simd::Load(from + d);
    const Simd::Float8 v = Simd::Load(to - d - 7) + __builtin_shufflevector(f, f, 7, 6, 5, 4, 3, 2, 1, 0);
    Simd::Store(to - d - 7, v);
  }
  for (; d < n; ++d) *(to - d) += from[d];
}

}  // namespace

void SpreadBands(const float* Q, const float* const* lower, const float* const* upper, unsigned bands,
                 float* spread, float* rows) {
  std::fill(spread, spread + bands, 0.0f);
  // Every band's level, its row's values on and beside the diagonal and the
  // 0.4 powers of these and of Q, in rows of bands values after the runs'
  // scratch.
  float* L = rows + (size_t(bands) + 16) * 16;
  float* x = L + bands;          // 3 rows: the diagonal, below and above it
  float* power = x + 3 * size_t(bands);  // their powers
  float* powerQ = power + 3 * size_t(bands);
  Log10Lanes(Q, bands, L);
  for (unsigned k = 0; k < bands; ++k) {
    const float* lo = lower[k];
    const float* hi = upper[k];
    auto I = [&](unsigned m) { return lo[m] + (hi[m] - lo[m]) * L[k]; };
    x[k] = I(k);
    x[bands + k] = k > 0 ? std::max(0.0f, I(k - 1)) : 0.0f;
    x[2 * bands + k] = k + 1 < bands ? std::max(0.0f, I(k + 1)) : 0.0f;
  }
  PowerLanes(x, 0.4f, 3 * bands, power);
  PowerLanes(Q, 0.4f, bands, powerQ);
  for (unsigned k0 = 0; k0 < bands; k0 += 8) {
    alignas(32) float start[8] = {}, down[8] = {}, up[8] = {};
    int on[8] = {};
    for (unsigned j = 0; j < 8 && k0 + j < bands; ++j) {
      const unsigned k = k0 + j;
      if (!(x[k] > 0.0f)) continue;  // only at absurd levels, where the extrapolated row vanishes
      const float c = power[k];
      down[j] = k > 0 ? power[bands + k] / c : 0.0f;
      up[j] = k + 1 < bands ? power[2 * bands + k] / c : 0.0f;
      start[j] = c * powerQ[k];
      on[j] = 1;
    }
    // Upward runs, lane j's term d on band k0 + j + d; each band adds its
    // terms in the order of the source bands (j rising).
    // The terms go lane by lane from the lane-major copy, eight bands at a
    // time.
    float* lanes = rows + (size_t(bands) + 16) * 8;
    unsigned steps = SpreadRuns(start, up, on, false, bands - k0, rows);
    unsigned width = (steps + 7) & ~7u;
    LaneMajor(rows, steps, width, lanes);
    for (unsigned j = 0; j < 8 && k0 + j < bands; ++j)
      AddUp(lanes + size_t(j) * width, std::min(steps, bands - k0 - j), spread + k0 + j);
    // Then the downward runs of the same lanes: term d of lane j on band
    // k0 + j - d, after the upward terms of the lanes below it.
    steps = SpreadRuns(start, down, on, true, k0 + 8, rows);
    width = (steps + 7) & ~7u;
    LaneMajor(rows, steps, width, lanes);
    for (unsigned j = 0; j < 8 && k0 + j < bands; ++j)
      AddDown(lanes + size_t(j) * width, std::min(steps, k0 + j + 1), spread + k0 + j);
  }
}

void Psychoacoust::Spread(const float* Q) {
  SpreadBands(Q, lowerSpread_.channelPointers.data(), upperSpread_.channelPointers.data(), bands_, spread_.data(),
              spreadRows_.data());
}

void Psychoacoust::ChannelThresholds(unsigned ch, const float* power) {
  const unsigned bands = bands_;
  float* E = bandEnergy_.channelPointers[ch];
  WeightedBandEnergies(power, E);
  if (temporalFactor != 0.0f) RisingEnergyStage(ch, E);  // NaN also counts as set
  TonalityStage(ch, E);
  float* Q = scratch_.data();
  for (unsigned b = 0; b < bands; ++b) Q[b] = bandFloor_[b] + E[b];
  Spread(Q);
  float* state = releaseState_.channelPointers[ch];
  float* out = output_.channelPointers[ch];
  for (unsigned b = 0; b < bands; ++b) {
    const float s = spread_[b];
    const float x = (s + 1e-18f) * (s + 1e-18f) * std::sqrt(s) * spreadNorm_[b] + 1e-18f;
    const float p = state[b];
    float n = std::max(p + release_[b] * (x - p), x);
    if (n < 1e-20f) n = 0.0f;
    state[b] = n;
    const float prev = out[b];
    out[b] = (outputSmoothing && n > prev) ? prev + 0.1f * (n - prev) : n;
  }
}

void Psychoacoust::ComputeThresholds(float** power, float** out) {
  TonalitySums(power);
  for (unsigned ch = 0; ch < channels_; ++ch) {
    ChannelThresholds(ch, power[ch]);
    std::copy(output_.channelPointers[ch], output_.channelPointers[ch] + bands_, out[ch]);
  }
}

void Psychoacoust::ComputeMaskingThresholds(float** power, float** out) {
  ComputeThresholds(power, out);
  for (unsigned ch = 0; ch < channels_; ++ch)
    for (unsigned b = 0; b < bands_; ++b) out[ch][b] *= maskOffset_[b];
}

void Psychoacoust::ComputeMaskingGains(float** power, float** signal, float** gains) {
  TonalitySums(power);
  for (unsigned ch = 0; ch < channels_; ++ch) {
    ChannelThresholds(ch, power[ch]);
    float* thr = gainThreshold_.channelPointers[ch];
    const float* o = output_.channelPointers[ch];
    for (unsigned b = 0; b < bands_; ++b) thr[b] = o[b] * maskOffset_[b];
  }
  for (unsigned ch = 0; ch < channels_; ++ch) {
    float* g = gains[ch];
    for (unsigned j = 0; j < bins_; ++j) g[j] = signal[ch][j] * binWeight_[j];
    float* bandGain = spread_.data();
    Integrate(g, bandGain);
    const float* thr = gainThreshold_.channelPointers[ch];
    for (unsigned b = 0; b < bands_; ++b) bandGain[b] = std::min(1.0f, std::sqrt(thr[b] / (bandGain[b] + 1e-12f)));
    for (unsigned j = 0; j < bins_; ++j) g[j] = bandGain[static_cast<int>(std::nearbyint(binPosition_[j]))];
  }
}

}  // namespace DSP
