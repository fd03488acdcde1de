#include "dsp/blocks/ResamplerEngine.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "dsp/blocks/ConverterPrototype.h"
#include "math/IPPMemory.h"
#include "math/IPPVector.h"
#include "math/SimdFir.h"

namespace TsResampler {

namespace {

float RoundHalfAway(float v) { return v < 0.0f ? std::ceil(v - 0.5f) : std::floor(v + 0.5f); }

unsigned Gcd(unsigned a, unsigned b) {
  while (b != 0) {
    const unsigned t = a % b;
    a = b;
    b = t;
  }
  return a;
}

bool Within(float v, float lo, float hi) { return v >= lo && v <= hi; }

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

int64_t PositiveMod(int64_t a, int64_t b) {
  const int64_t r = a % b;
  return r < 0 ? r + b : r;
}

unsigned CeilDiv(uint64_t a, uint64_t b) { return static_cast<unsigned>((a + b - 1) / b); }

std::atomic<bool> prefilterAllowed{true};

// Rounding in a float sum grows with the terms summed: of rows whose largest
// tap values (of any row) are `peak`, the middle taps whose values sum to
// more than `share` stay in double precision, the rest (whole vectors of 8 at both
// ends, and the taps past the last whole vector) run in single precision.
// [*from, *to) are the taps kept in double.
void DoubleSpan(const std::vector<double>& peak, double share, unsigned* from, unsigned* to) {
  unsigned a = 0, b = static_cast<unsigned>(peak.size()) / 8 * 8;
  for (double left = share; a < b;) {
    double first = 0.0, last = 0.0;
    for (unsigned j = 0; j < 8; ++j) {
      first += peak[a + j];
      last += peak[b - 8 + j];
    }
    const double smaller = std::min(first, last);
    if (smaller > left) break;
    left -= smaller;
    if (first <= last)
      a += 8;
    else
      b -= 8;
  }
  *from = a;
  *to = b;
}

// Outputs in groups of the widest vector of 4 to 8 lanes whose width divides
// the period of the phases (0: none), where the groups' tables (8 lanes a
// row, about n + 16 rows a group) stay within the coefficient budget.
unsigned GroupWidthFor(unsigned period, unsigned n, uint32_t budget) {
  for (unsigned w = 8; w >= 4; --w)
    if (period % w == 0) return uint64_t(period / w) * (n + 16) * 8 <= budget ? w : 0;
  return 0;
}

}  // namespace

ResamplerEngine::~ResamplerEngine() = default;

void ResamplerEngine::Create(unsigned reserved, ResamplerEngine** out, unsigned inRate, unsigned outRate,
                             unsigned channels, BufferingMode mode, unsigned blockSize, const FilterParams& p) {
  if (!out) return;
  *out = nullptr;
  if (inRate == 0 || outRate == 0) return;
  if (p.zeroCrossings > 4000 || p.maxCoefficients < 10000 || p.maxCoefficients > 2000000) return;
  if (!Within(p.cutoff, 0.5f, 2.0f) || !Within(p.attenuationDb, 50.0f, 200.0f) || !Within(p.preringing, 0.0f, 1.0f))
    return;
  *out = new TsResamplerImpl(reserved, inRate, outRate, channels, mode == FixedInput, blockSize, p);
}

void ResamplerEngine::Destroy(ResamplerEngine* engine) { delete engine; }

FilterParams GetDefaultFilterParams() { return FilterParams{60, 500000, 1.0f, 175.0f, 1.0f}; }

FilterParams ComputeFilterParams(float quality) {
  const float q = std::min(1.0f, std::max(0.0f, quality));
  FilterParams p = GetDefaultFilterParams();
  p.zeroCrossings = static_cast<uint32_t>(RoundHalfAway((300.0f * q) * std::sqrt(q)));
  p.attenuationDb = 100.0f * q + 100.0f;
  return p;
}

TsResamplerImpl::TsResamplerImpl(unsigned r, unsigned in, unsigned out, unsigned channels, bool fixedIn,
                                 unsigned block, const FilterParams& p)
    : TsResamplerImpl(r, in, out, channels, fixedIn, block, p, 0.0f) {}

TsResamplerImpl::TsResamplerImpl(unsigned r, unsigned in, unsigned out, unsigned channels, bool fixedIn,
                                 unsigned block, const FilterParams& p, float delay)
    : reserved(r),
      inRate(in),
      outRate(out),
      numChannels(channels),
      blockSize(block),
      fixedInput(fixedIn),
      params(p),
      extraDelay(delay) {
  Init(p);
}

TsResamplerImpl::~TsResamplerImpl() = default;

void TsResamplerImpl::Reconfigure(unsigned in, unsigned out, unsigned channels, bool fixedIn, unsigned block) {
  inRate = in;
  outRate = out;
  numChannels = channels;
  fixedInput = fixedIn;
  blockSize = block;
  Init(params);
}

void TsResamplerImpl::Init(const FilterParams& p) {
  params = p;
  const unsigned g = Gcd(std::max(inRate, 1u), std::max(outRate, 1u));
  L = std::max(outRate, 1u) / g;
  M = std::max(inRate, 1u) / g;
  twoStage = false;
  prefiltered = false;
  prefilterDelay = 0;
  keepsFloatHistory = false;
  groupWidth = 0;
  compositeTaps = 0;
  second.reset();
  reduced = false;
  ratioPL = 1.0f;
  lookahead = 0;
  rows.clear();
  counts.clear();
  if (L == 1 && M == 1) {
    T = 4;
    P = 1;
    centroid = 3.0f;
    latency = static_cast<unsigned>(std::max(0.0f, RoundHalfAway(extraDelay)));
    initialPhase = 0;
    initialPosition = 0;
    Reset();
    return;
  }
  const float ratio = std::max(1.0f, static_cast<float>(M) / static_cast<float>(L));
  const unsigned f = 2u * static_cast<unsigned>(std::floor(ratio * static_cast<float>(params.zeroCrossings) + 0.5f)) + 4u;
  T = (f + 3u) / 4u * 4u;
  if (PrefilterFits())
    InitPrefiltered();
  else if (params.zeroCrossings >= 32 && fixedInput)
    InitTwoStage();
  else
    InitSingleStage();
  Reset();
}

void TsResamplerImpl::InitSingleStage() {
  const float ratio = std::max(1.0f, static_cast<float>(M) / static_cast<float>(L));
  const unsigned f = 2u * static_cast<unsigned>(std::floor(ratio * static_cast<float>(params.zeroCrossings) + 0.5f)) + 4u;

  // Number of phases within the coefficient budget.
  const uint64_t b0 = static_cast<uint64_t>(T) * L;
  double d = static_cast<double>(b0);
  const bool hybrid = params.preringing > 0.0f && params.preringing < 1.0f;
  if (hybrid) d = std::nearbyint((2.0 + 2.0 * std::sqrt(static_cast<double>(params.preringing))) * b0);
  const float r = static_cast<float>(d / (static_cast<double>(L) * T));
  if (static_cast<float>(b0) * r > static_cast<float>(params.maxCoefficients)) {
    const float tr = static_cast<float>(T) * r;
    P = static_cast<unsigned>(std::max(1.0f, RoundHalfAway((static_cast<float>(params.maxCoefficients) + tr - 1.0f) / tr)));
    P = std::min(P, L);
  } else {
    P = L;
  }
  reduced = P < L;
  ratioPL = static_cast<float>(P) / static_cast<float>(L);

  std::vector<double> v(static_cast<size_t>(T) * P, 0.0);
  const float x = static_cast<float>(std::nearbyint(static_cast<double>(M) * P / L));
  DesignPrototype(v, f * P, params, P, 4 * P, x);
  BuildSingleStage(v, true);
}

void TsResamplerImpl::BuildSingleStage(std::vector<double>& v, bool floatRows) {
  T = static_cast<unsigned>(v.size() / P);
  rows.assign(P, std::vector<double>(T, 0.0));
  for (unsigned i = 0; i < P; ++i)
    for (unsigned j = 0; j < T; ++j) rows[i][j] = v[(P - 1 - i) + static_cast<size_t>(j) * P];
  double num = 0.0, den = 0.0;
  for (size_t j = 0; j < v.size(); ++j) {
    num += static_cast<double>(j) * v[j];
    den += v[j];
  }
  centroid = den != 0.0 ? static_cast<float>(num / den) : 0.0f;

  advance.resize(L);
  next.resize(L);
  phaseRows.resize(L);
  for (unsigned i = 0; i < L; ++i) {
    advance[i] = (M + i) / L;
    next[i] = (M + i) % L;
    phaseRows[i] = rows[RowFor(i)].data();
  }
  ComputeLatency();
  BuildCountTable();

  const unsigned B = blockSize;
  const unsigned historyCapacity = fixedInput ? B : CeilDiv(static_cast<uint64_t>(M) * B, L);
  history.Init(static_cast<int>(numChannels), static_cast<int>(inRate), static_cast<int>(historyCapacity),
               static_cast<int>(T - 1 + lookahead), true);
  inputConversion.Init(static_cast<int>(numChannels), static_cast<int>(inRate),
                       static_cast<int>(fixedInput ? B : GetMaxCount()), 0, true);
  outputConversion.Init(static_cast<int>(numChannels), static_cast<int>(outRate),
                        static_cast<int>(fixedInput ? std::max(GetMaxCount(), CeilDiv(static_cast<uint64_t>(L) * B, M))
                                                    : B),
                        0, true);
  unsigned outputs = fixedInput ? std::max(GetMaxCount(), CeilDiv(static_cast<uint64_t>(L) * B, M)) : B;
  for (unsigned c : counts) outputs = std::max(outputs, c);
  plannedRows.assign(outputs, nullptr);
  plannedRowsFloat.assign(outputs, nullptr);
  plannedAt.assign(outputs, 0);
  if (!floatRows) {
    phaseRowsFloat.assign(L, nullptr);
    return;
  }
  // The rows again in single precision for float blocks, each on a cache
  // line, and an input history in single precision beside the double one;
  // the middle taps of float blocks run on the double rows and history.
  const size_t stride = (T + 15) / 16 * 16;
  rowsFloat.assign(P * stride + 16, 0.0f);
  float* table = rowsFloat.data();
  while (reinterpret_cast<uintptr_t>(table) % 64 != 0) ++table;
  std::vector<double> peak(T, 0.0);
  for (unsigned i = 0; i < P; ++i)
    for (unsigned j = 0; j < T; ++j) {
      table[i * stride + j] = static_cast<float>(rows[i][j]);
      peak[j] = std::max(peak[j], std::fabs(rows[i][j]));
    }
  // A share of 0.1 keeps the stop band of float blocks at or above that of
  // double blocks rounded to float: measured (30 kHz tone), 187 against
  // 187 dB at 96 -> 44.1 kHz, where a share of 1 leaves 177 dB.
  DoubleSpan(peak, 0.1, &singleDoubleFrom, &singleDoubleTo);
  phaseRowsFloat.resize(L);
  for (unsigned i = 0; i < L; ++i) phaseRowsFloat[i] = table + RowFor(i) * stride;
  // Groups of consecutive outputs where a group width divides the period.
  groupPeriod = L;
  groupWidth = reduced ? 0 : GroupWidthFor(L, T, params.maxCoefficients);
  if (groupWidth > 0) {
    std::vector<PeriodOutput> period(L + 1);
    uint64_t pos = initialPosition;
    for (unsigned c = 0, ph = initialPhase; c <= L; ++c) {
      const int64_t at = static_cast<int64_t>(pos - initialPosition);
      period[c] = PeriodOutput{phaseRows[ph], 0, T, singleDoubleFrom, singleDoubleTo, at, ph, at};
      pos += advance[ph];
      ph = next[ph];
    }
    BuildGroups(period);
  }
  keepsFloatHistory = true;
  historyFloat.Init(static_cast<int>(numChannels), static_cast<int>(inRate), static_cast<int>(historyCapacity),
                    static_cast<int>(T - 1 + lookahead), true);
}

void TsResamplerImpl::AllowPrefilter(bool allowed) { prefilterAllowed = allowed; }

bool TsResamplerImpl::PrefilterFits() const {
  // Long linear-phase filters at most as wide as the lower Nyquist band,
  // lowering the rate by more than half (not to a whole fraction of it),
  // whose one-stage table would be whole.
  if (!prefilterAllowed || params.zeroCrossings < 32 || params.preringing < 1.0f || params.cutoff > 1.0f) return false;
  if (L < 2 || M < 2 * L) return false;
  return uint64_t(T) * L <= params.maxCoefficients;
}

void TsResamplerImpl::InitPrefiltered() {
  // The one-stage prototype (at L times the input rate, centred on tap
  // `middle`); its taps on the input grid through the centre are the sharp
  // filter: the same kernel, its band up to about 1.1 times the lower
  // Nyquist frequency.
  const float ratio = static_cast<float>(M) / static_cast<float>(L);
  const unsigned f = 2u * static_cast<unsigned>(std::floor(ratio * static_cast<float>(params.zeroCrossings) + 0.5f)) + 4u;
  std::vector<double> v(static_cast<size_t>(T) * L, 0.0);
  DesignPrototype(v, f * L, params, L, 4 * L, static_cast<float>(M));
  const unsigned middle = (f * L - 1) / 2, J = middle / L, r = middle % L;
  std::vector<double> sharp(2 * size_t(J) + 1);
  for (size_t j = 0; j < sharp.size(); ++j) sharp[j] = v[r + L * j];

  // The second stage passes that band and rejects its first image: a Kaiser
  // window for 200 dB over the transition from the lower Nyquist frequency
  // to its image, of the usual estimate of its length to the nearest whole
  // vectors of 4 (25 taps, 24 at 96 -> 44.1 kHz). Measured there: the images
  // of tones up to 19 kHz 205 dB or more down and the outputs within 6e-8 of
  // the one-stage form's; with 20 taps, 122 dB at 19 kHz and 4.6e-6. Its
  // centre falls r steps past a whole input sample, as the prototype's does.
  const double band = 0.5 * outRate * std::max(0.5f, params.cutoff);
  const double transition = (static_cast<double>(inRate) - 2.0 * band) / inRate;
  const unsigned taps = static_cast<unsigned>(std::ceil(192.0 / (2.285 * 2.0 * M_PI * transition)));
  const unsigned T2 = std::max(8u, (taps + 2) / 4 * 4);
  const unsigned k = (T2 * L - 2 - 2 * r) / (2 * L);
  FilterParams p2 = params;
  p2.cutoff = 1.0f;
  p2.attenuationDb = 200.0f;
  p2.preringing = 1.0f;
  std::vector<double> v2(static_cast<size_t>(T2) * L, 0.0);
  DesignPrototype(v2, 2 * (r + k * L) + 1, p2, L, 4 * L, static_cast<float>(L));

  // The FFT's hop at least twice the sharp filter's length; its outputs a
  // hop late, so that every input gives its output at once.
  const unsigned length = static_cast<unsigned>(sharp.size());
  unsigned fftSize = 1;
  while (fftSize < 3 * (length - 1) + 1) fftSize *= 2;
  prefilter.Init(sharp, numChannels, fftSize);
  prefilterDelay = J + prefilter.GetHop();
  historyAt.assign(numChannels, nullptr);
  P = L;
  reduced = false;
  ratioPL = 1.0f;
  BuildSingleStage(v2, false);
  prefiltered = true;
  // Float blocks sum groups of consecutive outputs, every tap in double
  // precision.
  groupPeriod = L;
  groupWidth = GroupWidthFor(L, T, params.maxCoefficients);
  if (groupWidth > 0) {
    std::vector<PeriodOutput> period(L + 1);
    uint64_t pos = initialPosition;
    for (unsigned c = 0, ph = initialPhase; c <= L; ++c) {
      const int64_t at = static_cast<int64_t>(pos - initialPosition);
      period[c] = PeriodOutput{phaseRows[ph], 0, T, 0, T, at, ph, at};
      pos += advance[ph];
      ph = next[ph];
    }
    BuildGroups(period);
    for (Simd::TapGroup& g : groups) {
      g.skipFrom = 0;
      g.skipTo = g.length;
    }
  }
}

template <typename S>
void TsResamplerImpl::FeedHistory(const S* const* in, unsigned n) {
  for (unsigned c = 0; c < numChannels; ++c) historyAt[c] = history.channelPointers[c] + history.fill;
  prefilter.Process(in, n, historyAt.data());
  history.fill += static_cast<int>(n);
}

void TsResamplerImpl::BuildGroups(const std::vector<PeriodOutput>& period) {
  const unsigned W = groupWidth;
  const unsigned count = static_cast<unsigned>(period.size() - 1) / W;
  groups.assign(count, Simd::TapGroup{});
  groupStarts.assign(size_t(count) * W, 0);
  groupEnds.assign(size_t(count) * W, 0);
  periodAt.clear();
  periodStage.clear();
  periodPhase.clear();
  for (const PeriodOutput& o : period) {
    periodAt.push_back(o.at);
    periodStage.push_back(o.stage);
    periodPhase.push_back(o.phase);
  }
  size_t floats = 0, doubles = 0;
  for (unsigned q = 0; q < count; ++q) {
    int* start = &groupStarts[size_t(q) * W];
    int* end = &groupEnds[size_t(q) * W];
    Simd::TapGroup& g = groups[q];
    int wideLo = 1 << 30, wideHi = 0, allWideLo = 0, allWideHi = 1 << 30;
    for (unsigned i = 0; i < W; ++i) {
      const PeriodOutput& o = period[q * W + i];
      start[i] = static_cast<int>(o.at - period[q * W].at);
      end[i] = start[i] + static_cast<int>(o.to - o.from);
      g.length = std::max(g.length, end[i]);
      const int a = start[i] + static_cast<int>(o.wideFrom - o.from);
      const int b = start[i] + static_cast<int>(o.wideTo - o.from);
      if (a < b) {
        wideLo = std::min(wideLo, a);
        wideHi = std::max(wideHi, b);
      }
      allWideLo = std::max(allWideLo, a);
      allWideHi = std::min(allWideHi, b);
    }
    g.start = start;
    g.end = end;
    g.lanes = static_cast<int>(W);
    g.wideFrom = wideLo < wideHi ? wideLo : 0;
    g.wideLength = wideLo < wideHi ? wideHi - wideLo : 0;
    // The rows where every lane's taps are in double precision.
    g.skipFrom = allWideLo < allWideHi ? allWideLo : 0;
    g.skipTo = allWideLo < allWideHi ? allWideHi : 0;
    floats += size_t(g.length) * 8;
    doubles += size_t(g.wideLength) * 8;
  }
  // Every group's rows start on a cache line.
  groupTaps.assign(floats + 16 * size_t(count) + 16, 0.0f);
  groupWideTaps.assign(doubles + 8 * size_t(count) + 8, 0.0);
  float* f = groupTaps.data();
  double* d = groupWideTaps.data();
  for (unsigned q = 0; q < count; ++q) {
    while (reinterpret_cast<uintptr_t>(f) % 64 != 0) ++f;
    while (reinterpret_cast<uintptr_t>(d) % 64 != 0) ++d;
    Simd::TapGroup& g = groups[q];
    for (unsigned i = 0; i < W; ++i) {
      const PeriodOutput& o = period[q * W + i];
      for (unsigned j = o.from; j < o.to; ++j) {
        const size_t m = size_t(g.start[i]) + (j - o.from);
        if (j >= o.wideFrom && j < o.wideTo)
          d[(m - size_t(g.wideFrom)) * 8 + i] = o.row[j];
        else
          f[m * 8 + i] = static_cast<float>(o.row[j]);
      }
    }
    g.taps = f;
    g.wideTaps = d;
    f += size_t(g.length) * 8;
    d += size_t(g.wideLength) * 8;
  }
  groupOut.assign(numChannels, nullptr);
}

void TsResamplerImpl::ComputeLatency() {
  const float c = centroid;
  const float e = extraDelay + static_cast<float>(prefilterDelay);
  int64_t Q = static_cast<int64_t>(e);
  if ((e - static_cast<float>(Q)) * static_cast<float>(L) > c) Q += 1;
  const int64_t U = static_cast<int64_t>(RoundHalfAway(c - (e - static_cast<float>(Q)) * static_cast<float>(L)));
  const int64_t Q2 = static_cast<int64_t>(T) + Q - 1 - FloorDiv(U, L);
  const int64_t R = Q2 * static_cast<int64_t>(L) + (static_cast<int64_t>(L) - 1 - PositiveMod(U, L));
  const int64_t Rc = std::max<int64_t>(R, 0);
  latency = static_cast<unsigned>(Rc / M);
  const int64_t rho = Rc % M;
  initialPhase = static_cast<unsigned>(rho % L);
  initialPosition = static_cast<unsigned>(rho / L);
}

void TsResamplerImpl::BuildCountTable() {
  const uint64_t B = blockSize;
  if (fixedInput) {
    counts.assign(M, 0);
    uint64_t ph = initialPhase, pos = initialPosition, fill = T - 1;
    const uint64_t base = static_cast<uint64_t>(L) * B / M;
    for (unsigned k = 0; k < M; ++k) {
      fill += B;
      const uint64_t p = static_cast<uint64_t>(M) * base + ph;
      pos += p / L;
      ph = p % L;
      uint64_t count = base;
      while (pos + T <= fill) {
        pos += advance[ph];
        ph = next[ph];
        ++count;
      }
      counts[k] = static_cast<unsigned>(count);
      fill -= B;
      pos -= B;
    }
    return;
  }
  counts.assign(L, 0);
  uint64_t ph = initialPhase;
  unsigned need = 0;
  for (unsigned k = 0; k < L; ++k) {
    const uint64_t total = static_cast<uint64_t>(M) * B + ph;
    counts[k] = static_cast<unsigned>(total / L);
    // The block's last output sits one advance before the block's end; its
    // newest tap must lie among the samples supplied so far.
    if (B > 0) {
      const uint64_t lastPhase = (ph + static_cast<uint64_t>(M) * (B - 1)) % L;
      const unsigned lastAdvance = static_cast<unsigned>((M + lastPhase) / L);
      if (initialPosition + 1 > lastAdvance) need = std::max(need, initialPosition + 1 - lastAdvance);
    }
    ph = total % L;
  }
  lookahead = need;
}

void TsResamplerImpl::InitTwoStage() {
  twoStage = true;
  const float ratio = std::max(1.0f, static_cast<float>(M) / static_cast<float>(L));
  const unsigned f = 2u * static_cast<unsigned>(std::floor(ratio * static_cast<float>(params.zeroCrossings) + 0.5f)) + 4u;
  std::vector<double> v(2 * static_cast<size_t>(T), 0.0);
  DesignPrototype(v, 2 * f, params, 2, 4, 2.0f * static_cast<float>(inRate) / static_cast<float>(outRate));
  std::reverse(v.begin(), v.end());
  double num = 0.0, den = 0.0;
  for (size_t j = 0; j < v.size(); ++j) {
    num += static_cast<double>(j) * v[j];
    den += v[j];
  }
  const float delay = den != 0.0 ? static_cast<float>(num / den) : 0.0f;
  // The zero-stuffed input's even outputs are the even taps over the input,
  // its odd outputs the odd taps: two filters of half the length at the
  // input rate, sharing one transform of the input.
  const unsigned half = static_cast<unsigned>(v.size() / 2);
  // Zero taps up to a block's length make the transform long enough to take
  // a whole block in one hop.
  const unsigned length = std::max(half, blockSize);
  std::vector<double> even(length, 0.0), odd(length, 0.0);
  for (unsigned j = 0; j < half; ++j) {
    even[j] = v[2 * j];
    odd[j] = v[2 * j + 1];
  }
  conv.SetChannels(numChannels);
  conv.SetFilter(0, even.data(), 2, length, true);
  conv.SetFilter(1, odd.data(), 2, length, true);
  phases[0].Init(static_cast<int>(numChannels), static_cast<int>(inRate), static_cast<int>(blockSize), 0, true);
  phases[1].Init(static_cast<int>(numChannels), static_cast<int>(inRate), static_cast<int>(blockSize), 0, true);

  FilterParams p2 = params;
  p2.zeroCrossings = 16;
  p2.cutoff = std::min(2.0f, std::max(1.0f, 2.0f * static_cast<float>(inRate) / static_cast<float>(outRate)));
  p2.attenuationDb = 200.0f;
  p2.preringing = 1.0f;
  second.reset(new TsResamplerImpl(reserved, 2 * inRate, outRate, numChannels, true, 2 * blockSize, p2, delay));
  // Its history is written here, in double precision only; it takes no
  // float blocks.
  second->keepsFloatHistory = false;
  second->groupWidth = 0;
  second->groups.clear();
  second->groupTaps.clear();
  second->groupWideTaps.clear();
  centroid = second->centroid;
  InitComposite(v);
  inputConversion.Init(static_cast<int>(numChannels), static_cast<int>(inRate), static_cast<int>(blockSize), 0, true);
  outputConversion.Init(static_cast<int>(numChannels), static_cast<int>(outRate),
                        static_cast<int>(second->GetMaxCount()), 0, true);
}

void TsResamplerImpl::InitComposite(const std::vector<double>& v) {
  composite.clear();
  compositeRows.clear();
  compositeTaps = 0;
  const TsResamplerImpl& s = *second;
  const unsigned T1 = static_cast<unsigned>(v.size() / 2), T2 = s.T;
  const uint64_t taps = T1 + T2 / 2;
  const uint64_t size = 2 * static_cast<uint64_t>(s.rows.size()) * taps;
  // Only where the second stage resamples, the table stays within the
  // coefficient budget and the taps it adds to an output cost less than the
  // transform: measured, about 350 multiply-adds per input sample.
  const double added = (static_cast<double>(taps) - T2) * L / M;
  if ((s.L == 1 && s.M == 1) || T2 % 2 != 0 || size > params.maxCoefficients || added > 350.0) return;
  compositeTaps = static_cast<unsigned>(taps);
  // An output of the second stage whose first tap sits at r = position -
  // (T2 - 1) of the stuffed and filtered stream, r = 2 e + parity, is
  // sum over j of row[j] * x[e + 1 - T1 + j], with
  // row[j] = sum over t of g[t] * v[parity + t + 2 T1 - 2 - 2 j].
  // Rows are stored in the order the outputs first use them (the rest
  // after), so that a block reads the table from front to back; with an even
  // M a phase keeps the parity of its first tap and half the rows go unused.
  const size_t keys = 2 * s.rows.size();
  std::vector<size_t> slot(keys, keys);
  // Per row in the table, where its first product's input starts within a
  // vector.
  std::vector<unsigned> misalignment(keys, 0);
  std::vector<int64_t> firstAt(keys, 0);
  size_t used = 0;
  {
    uint64_t position = s.initialPosition;
    unsigned ph = s.initialPhase;
    for (unsigned k = 0; k < 2 * s.L; ++k) {
      const int64_t r = int64_t(position) - int64_t(T2 - 1);
      const size_t key = 2 * size_t(s.RowFor(ph)) + size_t(r & 1);
      if (slot[key] == keys) {
        slot[key] = used++;
        firstAt[key] = (r - (r & 1)) / 2;
      }
      position += s.advance[ph];
      ph = s.next[ph];
    }
  }
  for (size_t& e : slot)
    if (e == keys) e = used++;
  std::vector<double> full(keys * taps, 0.0);
  for (size_t r = 0; r < s.rows.size(); ++r) {
    const std::vector<double>& g = s.rows[r];
    for (unsigned parity = 0; parity < 2; ++parity) {
      double* row = &full[slot[2 * r + parity] * taps];
      for (uint64_t j = 0; j < taps; ++j) {
        double sum = 0.0;
        for (unsigned t = 0; t < T2; ++t) {
          const int64_t i = int64_t(parity) + int64_t(t) + 2 * int64_t(T1) - 2 - 2 * int64_t(j);
          if (i >= 0 && i < int64_t(v.size())) sum += g[t] * v[size_t(i)];
        }
        row[j] = sum;
      }
    }
  }
  // Both windows' tails meet at the ends of the rows: the taps there are left
  // out while, summed, they stay below 1e-13 (260 dB below a row's unit gain).
  std::vector<double> largest(taps, 0.0);
  for (size_t k = 0; k < keys; ++k)
    for (uint64_t j = 0; j < taps; ++j) largest[j] = std::max(largest[j], std::fabs(full[k * taps + j]));
  const double budget = 1e-13;
  uint64_t lead = 0, trail = 0;
  for (double left = budget; lead + trail + 1 < taps;) {
    const double a = largest[lead], b = largest[taps - 1 - trail];
    const double smaller = std::min(a, b);
    if (smaller > left) break;
    left -= smaller;
    if (a <= b)
      ++lead;
    else
      ++trail;
  }
  compositeLead = static_cast<unsigned>(lead);
  const unsigned kept = static_cast<unsigned>(taps - lead - trail);
  // The first tap of an output lies at least T1 + T2 / 2 - 1 samples back,
  // with kAlign - 1 more for the leading zeros below; the last one may fall
  // one past the block, where the row is zero, and the padding up to kAlign
  // past that.
  constexpr unsigned kAlign = 4;
  compositePreroll = T1 + T2 / 2 + kAlign;
  history.Init(static_cast<int>(numChannels), static_cast<int>(inRate), static_cast<int>(blockSize + 2 * kAlign),
               static_cast<int>(compositePreroll), true);
  // A row's inputs start at the same place within a vector in every block
  // (when the block is a whole number of vectors): the row is stored that
  // many zeros late and read from the vector's start, so that no input load
  // straddles two vectors, and padded with zeros to whole vectors.
  const int64_t base = int64_t(compositePreroll) + 1 - int64_t(taps - T2 / 2) + int64_t(lead);
  const uintptr_t origin = reinterpret_cast<uintptr_t>(history.channelPointers.empty() ? nullptr
                                                                                       : history.channelPointers[0]) /
                           sizeof(double);
  for (size_t k = 0; k < keys; ++k)
    misalignment[slot[k]] = static_cast<unsigned>((origin + uint64_t(base + firstAt[k])) % kAlign);
  compositeLength = (kept + kAlign - 1 + kAlign - 1) / kAlign * kAlign;
  // Each row starts on a cache line, so that no vector load of the taps
  // straddles two lines.
  const size_t stride = (compositeLength + 7) / 8 * 8;
  composite.assign(keys * stride + 8, 0.0);
  double* table = composite.data();
  while (reinterpret_cast<uintptr_t>(table) % 64 != 0) ++table;
  for (size_t k = 0; k < keys; ++k)
    std::copy(full.begin() + ptrdiff_t(k * taps + lead), full.begin() + ptrdiff_t(k * taps + lead + kept),
              table + k * stride + misalignment[k]);
  compositeTable = table;
  // Single-precision rows for float blocks, the middle taps in double
  // (DoubleSpan). Measured at
  // 96 -> 44.1 kHz (30 kHz tone): 157 dB of stop band with whole rows in
  // float, 189 dB with this split (24 of 312 taps in double), 186 dB in
  // double.
  compositeFloat.assign(keys * stride + 16, 0.0f);
  float* tableFloat = compositeFloat.data();
  while (reinterpret_cast<uintptr_t>(tableFloat) % 64 != 0) ++tableFloat;
  std::vector<double> peak(compositeLength, 0.0);
  for (size_t k = 0; k < keys; ++k)
    for (size_t j = 0; j < compositeLength; ++j) {
      tableFloat[k * stride + j] = static_cast<float>(table[k * stride + j]);
      peak[j] = std::max(peak[j], std::fabs(table[k * stride + j]));
    }
  DoubleSpan(peak, 1.0, &compositeDoubleFrom, &compositeDoubleTo);
  compositeFloatTable = tableFloat;
  historyFloat.Init(static_cast<int>(numChannels), static_cast<int>(inRate), static_cast<int>(blockSize + 2 * kAlign),
                    static_cast<int>(compositePreroll), true);
  compositeRows.resize(2 * static_cast<size_t>(s.L));
  compositeShift.resize(2 * static_cast<size_t>(s.L));
  for (unsigned ph = 0; ph < s.L; ++ph)
    for (unsigned parity = 0; parity < 2; ++parity) {
      const size_t key = 2 * size_t(s.RowFor(ph)) + parity;
      compositeRows[2 * ph + parity] = table + slot[key] * stride;
      compositeShift[2 * ph + parity] = misalignment[slot[key]];
    }
  // Groups of consecutive outputs over a period of the second stage's
  // phases and of the parity of their first taps, in whole vectors of 8 only:
  // groups of 7 measured slower than DotSplitOutputs at 96 -> 44.1 kHz (0.52
  // against 0.59 times libsoxr's throughput), for the double taps the
  // narrower share below adds.
  groupPeriod = s.M % 2 != 0 ? 2 * s.L : s.L;
  groupWidth = GroupWidthFor(groupPeriod, compositeLength, params.maxCoefficients) == 8 ? 8 : 0;
  if (groupWidth > 0) {
    // A lane sums its single-precision taps in four partial sums, not in
    // sixteen as DotSplitOutputs does: measured at 44.1 -> 48 kHz on noise,
    // float blocks differ from rounded double blocks by -162 dB re the
    // signal with a share of 0.1, by -155 dB with 1 (DotSplitOutputs: -156).
    unsigned wideFrom = 0, wideTo = 0;
    DoubleSpan(peak, 0.1, &wideFrom, &wideTo);
    std::vector<PeriodOutput> period(groupPeriod + 1);
    uint64_t position = s.initialPosition;
    int64_t firstAt = 0;
    for (unsigned c = 0, ph = s.initialPhase; c <= groupPeriod; ++c) {
      // The row is stored `shift` zeros late (see misalignment above).
      const int64_t r = int64_t(position) - int64_t(T2 - 1);
      const size_t key = 2 * size_t(ph) + size_t(r & 1);
      const unsigned shift = compositeShift[key];
      const int64_t at = (r - (r & 1)) / 2;
      if (c == 0) firstAt = at;
      period[c] = PeriodOutput{compositeRows[key],      shift, compositeLength, std::max(shift, wideFrom),
                               std::max(shift, wideTo), at - firstAt, ph, int64_t(position - s.initialPosition)};
      position += s.advance[ph];
      ph = s.next[ph];
    }
    BuildGroups(period);
  }
  unsigned outputs = s.GetMaxCount();
  for (unsigned c : s.counts) outputs = std::max(outputs, c);
  plannedRows.assign(outputs, nullptr);
  plannedRowsFloat.assign(outputs, nullptr);
  plannedAt.assign(outputs, 0);
}

unsigned TsResamplerImpl::PlanComposite() {
  const unsigned B = blockSize;
  TsResamplerImpl& s = *second;
  const uint64_t fill = uint64_t(s.T) - 1 + 2 * uint64_t(B);
  const int64_t base = int64_t(compositePreroll) + 1 - int64_t(compositeTaps - s.T / 2) + int64_t(compositeLead);
  unsigned produced = 0;
  while (s.position + s.T <= fill) {
    cycle = cycle + 1 >= groupPeriod ? 0 : cycle + 1;
    const int64_t r = int64_t(s.position) - int64_t(s.T - 1);
    const int64_t parity = r & 1;
    const size_t key = 2 * size_t(s.phase) + size_t(parity);
    plannedRows[produced] = compositeRows[key];
    plannedRowsFloat[produced] = compositeFloatTable + (compositeRows[key] - compositeTable);
    plannedAt[produced] = uint64_t(base + (r - parity) / 2 - int64_t(compositeShift[key]));
    ++produced;
    s.position += s.advance[s.phase];
    s.phase = s.next[s.phase];
  }
  return produced;
}

void TsResamplerImpl::FinishComposite() {
  const unsigned B = blockSize;
  TsResamplerImpl& s = *second;
  history.Advance(static_cast<int>(B));
  historyFloat.Advance(static_cast<int>(B));
  s.position -= 2 * uint64_t(B);
  s.counter = (s.counter + 1) % s.M;
}

void TsResamplerImpl::ProduceComposite(const double* const* in, double* const* out) {
  const unsigned B = blockSize;
  for (unsigned c = 0; c < numChannels; ++c) {
    float* to = historyFloat.channelPointers[c] + historyFloat.fill;
    for (unsigned i = 0; i < B; ++i) to[i] = static_cast<float>(in[c][i]);
  }
  historyFloat.fill += static_cast<int>(B);
  history.Write(in, B, 0);
  const unsigned produced = PlanComposite();
  // The parity of a phase's outputs alternates when M is odd.
  const int period = int(second->M % 2 != 0 ? 2 * second->L : second->L);
  Simd::DotDoubleOutputs(plannedRows.data(), plannedAt.data(), int(produced), period, int(compositeLength),
                         history.channelPointers.data(), int(numChannels), out);
  FinishComposite();
}

void TsResamplerImpl::ProduceCompositeFloat(const float* const* in, float* const* out) {
  const unsigned B = blockSize;
  for (unsigned c = 0; c < numChannels; ++c)
    IPP::Convert_32f64f(static_cast<int>(B), in[c], history.channelPointers[c] + history.fill);
  history.fill += static_cast<int>(B);
  historyFloat.Write(in, B, 0);
  if (groupWidth > 0) {
    TsResamplerImpl& s = *second;
    const unsigned produced = s.GetCount(0);
    const int64_t base = int64_t(compositePreroll) + 1 - int64_t(compositeTaps - s.T / 2) + int64_t(compositeLead);
    ProduceGroupedFloat(out, produced, base + FloorDiv(int64_t(s.position) - int64_t(s.T - 1), 2));
    StepGroups(produced, &s.position, &s.phase);
    FinishComposite();
    return;
  }
  const unsigned produced = PlanComposite();
  const int period = int(second->M % 2 != 0 ? 2 * second->L : second->L);
  Simd::DotSplitOutputs(plannedRowsFloat.data(), plannedRows.data(), int(compositeDoubleFrom), int(compositeDoubleTo),
                        plannedAt.data(), int(produced), period, int(compositeLength),
                        historyFloat.channelPointers.data(), history.channelPointers.data(), int(numChannels), out);
  FinishComposite();
}

bool TsResamplerImpl::IsApproximate() const { return reduced || (twoStage && second && second->IsApproximate()); }

void TsResamplerImpl::Reset() {
  counter = 0;
  cycle = 0;
  phase = initialPhase;
  position = initialPosition;
  lookaheadPending = lookahead > 0;
  if (L == 1 && M == 1) return;
  if (twoStage) {
    conv.SetChannels(numChannels);
    if (second) second->Reset();
    if (compositeTaps > 0) {
      history.Reset(0.0);
      history.fill = static_cast<int>(compositePreroll);
      historyFloat.Reset(0.0f);
      historyFloat.fill = static_cast<int>(compositePreroll);
    }
    return;
  }
  if (prefiltered) prefilter.Reset();
  history.Reset(0.0);
  history.fill = static_cast<int>(T - 1);
  if (keepsFloatHistory) {
    historyFloat.Reset(0.0f);
    historyFloat.fill = static_cast<int>(T - 1);
  }
}

unsigned TsResamplerImpl::GetLatency() const {
  // Equal rates store the extra delay (0 unless this is a second stage).
  if (twoStage) return second->GetLatency();
  return latency;
}

unsigned TsResamplerImpl::GetMaxCount() const {
  if (L == 1 && M == 1) return blockSize;
  if (twoStage) return second->GetMaxCount();
  const uint64_t B = blockSize;
  if (fixedInput) return static_cast<unsigned>(B * L / M + 1);
  return static_cast<unsigned>(B * M / L + 1 + lookahead);
}

unsigned TsResamplerImpl::GetCount(unsigned blocksAhead) const {
  if (L == 1 && M == 1) return blockSize;
  if (twoStage) return second->GetCount(blocksAhead);
  if (counts.empty()) return 0;
  const size_t n = counts.size();
  const unsigned value = counts[(counter + static_cast<uint64_t>(blocksAhead)) % n];
  return blocksAhead == 0 && lookaheadPending ? value + lookahead : value;
}

unsigned TsResamplerImpl::RowFor(unsigned ph) const {
  if (!reduced) return ph;
  const unsigned r = static_cast<unsigned>(std::nearbyint(static_cast<float>(ph) * ratioPL));
  return std::min(P - 1, r);
}

void TsResamplerImpl::PlanOutput(unsigned index) {
  cycle = cycle + 1 >= L ? 0 : cycle + 1;
  plannedRows[index] = phaseRows[phase];
  plannedRowsFloat[index] = phaseRowsFloat[phase];
  plannedAt[index] = position;
  position += advance[phase];
  phase = next[phase];
}

void TsResamplerImpl::ProducePlanned(double* const* out, unsigned outputs) {
  // Channels in pairs that share the loads of each row, all outputs in one
  // call of the kernel; the phases repeat every L outputs, so outputs L apart
  // share their row.
  Simd::DotDoubleOutputs(plannedRows.data(), plannedAt.data(), int(outputs), int(L), int(T),
                         history.channelPointers.data(), int(numChannels), out);
}

void TsResamplerImpl::ProduceFixedInput(double* const* out) {
  const unsigned produced = PlanFixedInput();
  ProducePlanned(out, produced);
  FinishBlock(blockSize);
}

unsigned TsResamplerImpl::PlanFixedInput() {
  unsigned produced = 0;
  const uint64_t fill = static_cast<uint64_t>(history.fill);
  while (position + T <= fill) PlanOutput(produced++);
  return produced;
}

void TsResamplerImpl::FinishBlock(unsigned consumed) {
  history.Advance(static_cast<int>(consumed));
  if (keepsFloatHistory) historyFloat.Advance(static_cast<int>(consumed));
  position -= consumed;
  if (fixedInput) {
    counter = (counter + 1) % M;
  } else {
    lookaheadPending = false;
    counter = (counter + 1) % L;
  }
}

void TsResamplerImpl::ProducePlannedFloat(float* const* out, unsigned outputs) {
  Simd::DotSplitOutputs(plannedRowsFloat.data(), plannedRows.data(), int(singleDoubleFrom), int(singleDoubleTo),
                        plannedAt.data(), int(outputs), int(L), int(T), historyFloat.channelPointers.data(),
                        history.channelPointers.data(), int(numChannels), out);
}

void TsResamplerImpl::ProduceGroupedFloat(float* const* out, unsigned outputs, int64_t at) {
  const unsigned W = groupWidth, period = groupPeriod;
  const int64_t drift = periodAt[period];
  at -= periodAt[cycle];
  // Outputs a period apart share their group: each group's occurrences in
  // the call run one after another, so that its taps are read from the cache
  // again.
  for (unsigned first = 0; first < outputs && first < period;) {
    const unsigned c = (cycle + first) % period;
    const unsigned lane = c % W;
    const Simd::TapGroup& g = groups[c / W];
    for (unsigned k = first; k < outputs; k += period) {
      const unsigned run = std::min(W - lane, outputs - k);
      const int64_t laneAt = at + periodAt[c] + int64_t((cycle + k) / period) * drift;
      for (unsigned ch = 0; ch < numChannels; ++ch) groupOut[ch] = out[ch] + k;
      if (prefiltered)
        Simd::GroupOutputsDouble(g, static_cast<int>(lane), static_cast<int>(lane + run), laneAt - g.start[lane],
                                 history.channelPointers.data(), static_cast<int>(numChannels), groupOut.data());
      else
        Simd::GroupOutputs(g, static_cast<int>(lane), static_cast<int>(lane + run), laneAt - g.start[lane],
                           historyFloat.channelPointers.data(), history.channelPointers.data(),
                           static_cast<int>(numChannels), groupOut.data());
    }
    first += W - lane;
  }
}

void TsResamplerImpl::StepGroups(unsigned outputs, uint64_t* stagePosition, unsigned* stagePhase) {
  const unsigned period = groupPeriod;
  const uint64_t t = uint64_t(cycle) + outputs;
  const unsigned to = static_cast<unsigned>(t % period);
  *stagePosition = static_cast<uint64_t>(int64_t(*stagePosition) + periodStage[to] - periodStage[cycle] +
                                         int64_t(t / period) * periodStage[period]);
  *stagePhase = periodPhase[to];
  cycle = to;
}

void TsResamplerImpl::WriteFloatHistory(const double* const* in, unsigned n) {
  if (!keepsFloatHistory) return;
  for (unsigned c = 0; c < numChannels; ++c) {
    float* to = historyFloat.channelPointers[c] + historyFloat.fill;
    for (unsigned i = 0; i < n; ++i) to[i] = static_cast<float>(in[c][i]);
  }
  historyFloat.fill += static_cast<int>(n);
}

void TsResamplerImpl::ProcessDouble(const double* const* in, double* const* out) {
  const unsigned B = blockSize;
  if (L == 1 && M == 1) {
    for (unsigned c = 0; c < numChannels; ++c) std::copy(in[c], in[c] + B, out[c]);
    return;
  }
  if (twoStage && compositeTaps > 0) {
    ProduceComposite(in, out);
    return;
  }
  if (twoStage) {
    double** filtered[2] = {phases[0].channelPointers.data(), phases[1].channelPointers.data()};
    // The convolution only reads its input.
    conv.Process(const_cast<double**>(in), B, filtered, 0, 0);
    // Interleaved straight into the second stage's history (into the output
    // when the second stage only copies).
    const bool copies = second->L == 1 && second->M == 1;
    DSP::DataTailT<double>& h = second->history;
    for (unsigned c = 0; c < numChannels; ++c) {
      double* z = copies ? out[c] : h.channelPointers[c] + h.fill;
      const double* e = filtered[0][c];
      const double* o = filtered[1][c];
      for (unsigned k = 0; k < B; ++k) {
        z[2 * k] = e[k];
        z[2 * k + 1] = o[k];
      }
    }
    if (copies) return;
    h.fill += static_cast<int>(2 * B);
    second->ProduceFixedInput(out);
    return;
  }
  if (fixedInput) {
    if (prefiltered) {
      FeedHistory(in, B);
    } else {
      history.Write(in, B, 0);
      WriteFloatHistory(in, B);
    }
    ProduceFixedInput(out);
    return;
  }
  const unsigned consumed = counts[counter];
  const unsigned supplied = GetCount(0);
  if (prefiltered) {
    FeedHistory(in, supplied);
  } else {
    history.Write(in, supplied, 0);
    WriteFloatHistory(in, supplied);
  }
  for (unsigned k = 0; k < B; ++k) PlanOutput(k);
  ProducePlanned(out, B);
  FinishBlock(consumed);
}

void TsResamplerImpl::ProcessFloat(const float* const* in, float* const* out) {
  const unsigned B = blockSize;
  if (L == 1 && M == 1) {
    for (unsigned c = 0; c < numChannels; ++c) std::copy(in[c], in[c] + B, out[c]);
    return;
  }
  if (twoStage && compositeTaps > 0) {
    ProduceCompositeFloat(in, out);
    return;
  }
  if (prefiltered) {
    // Double precision from the prefilter on.
    const unsigned consumed = fixedInput ? B : counts[counter];
    FeedHistory(in, fixedInput ? B : GetCount(0));
    if (groupWidth > 0) {
      const unsigned produced = fixedInput ? counts[counter] : B;
      ProduceGroupedFloat(out, produced, static_cast<int64_t>(position));
      StepGroups(produced, &position, &phase);
      FinishBlock(consumed);
      return;
    }
    unsigned produced = B;
    if (fixedInput)
      produced = PlanFixedInput();
    else
      for (unsigned k = 0; k < B; ++k) PlanOutput(k);
    ProducePlanned(outputConversion.channelPointers.data(), produced);
    for (unsigned c = 0; c < numChannels; ++c)
      IPP::Convert_64f32f(static_cast<int>(produced), outputConversion.channelPointers[c], out[c]);
    FinishBlock(consumed);
    return;
  }
  if (!twoStage && keepsFloatHistory) {
    // Both histories take the block; most taps run on the float one.
    const unsigned consumed = fixedInput ? B : counts[counter];
    const unsigned supplied = fixedInput ? B : GetCount(0);
    for (unsigned c = 0; c < numChannels; ++c)
      IPP::Convert_32f64f(static_cast<int>(supplied), in[c], history.channelPointers[c] + history.fill);
    history.fill += static_cast<int>(supplied);
    historyFloat.Write(in, supplied, 0);
    if (groupWidth > 0) {
      // The outputs' places follow from the period; nothing to plan.
      const unsigned produced = fixedInput ? counts[counter] : B;
      ProduceGroupedFloat(out, produced, static_cast<int64_t>(position));
      StepGroups(produced, &position, &phase);
    } else {
      unsigned produced = B;
      if (fixedInput)
        produced = PlanFixedInput();
      else
        for (unsigned k = 0; k < B; ++k) PlanOutput(k);
      ProducePlannedFloat(out, produced);
    }
    FinishBlock(consumed);
    return;
  }
  const unsigned n = GetCount(0);
  const unsigned inCount = fixedInput ? B : n;
  const unsigned outCount = fixedInput ? n : B;
  for (unsigned c = 0; c < numChannels; ++c) IPP::Convert_32f64f(inCount, in[c], inputConversion.channelPointers[c]);
  ProcessDouble(inputConversion.channelPointers.data(), outputConversion.channelPointers.data());
  for (unsigned c = 0; c < numChannels; ++c)
    IPP::Convert_64f32f(outCount, outputConversion.channelPointers[c], out[c]);
}

}  // namespace TsResampler
