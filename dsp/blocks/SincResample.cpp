/*
 * Resamples audio with Kaiser-windowed sinc tables, in four classes that trade table size against
 * freedom of ratio. Each class first builds its table, scaled so that a constant input keeps its
 * level, and then computes an output frame as a weighted sum of the input frames around a
 * fractional position. Table building therefore has to precede reading; without a table the
 * readers write nothing or return 0. ResampleBuffer and ResampleChannels wrap the fixed polyphase
 * class for whole buffers. When input is consumed faster than one frame per output, the sinc is
 * stretched to lower its cutoff.
 */
#include "dsp/blocks/SincResample.h"

#include <algorithm>
#include <cmath>

#include "dsp/kernels/Windows.h"

namespace DSP {

namespace {

double RoundHalfAway(double v) { return v < 0.0 ? std::ceil(v - 0.5) : std::floor(v + 0.5); }

// The remainder takes the sign of i in C++, so negative results are moved up: Wrap(-1, 10) is 9.
// The length must be positive, which the callers check.
int Wrap(int64_t i, int length) {
  const int64_t r = i % length;
  return static_cast<int>(r < 0 ? r + length : r);
}

// Windowed sinc with its first zero `spacing` samples from the centre c of
// n samples, by the sine recurrence.
void SincBySineRecurrence(std::vector<float>& v, int n, double spacing) {
  // Each new sine is twoCos * cur - prev, so only the starting values call sin. The loop stops
  // before the centre, where the angle would be 0, and the centre is set to 1 directly. Mirroring
  // needs an odd n, which the callers ensure.
  v.assign(static_cast<size_t>(n), 0.0f);
  const int c = n / 2;
  const double delta = M_PI / spacing;
  const double twoCos = 2.0 * std::cos(delta);
  double prev = std::sin(-(c + 1) * delta);
  double cur = std::sin(-c * delta);
  for (int k = 0; k < c; ++k) {
    const double angle = (k - c) * delta;
    const float value = static_cast<float>(cur / angle);
    v[k] = value;
    v[n - 1 - k] = value;
    const double nextValue = twoCos * cur - prev;
    prev = cur;
    cur = nextValue;
  }
  v[c] = 1.0f;
}

void ScaleToSum(std::vector<float>& v, double target) {
  double sum = 0.0;
  for (float e : v) sum += e;
  // A table that sums to zero is left as it is, since no gain could reach the target.
  if (sum == 0.0) return;
  const float g = static_cast<float>(target / sum);
  for (float& e : v) e *= g;
}

float HalfWidthFor(checked_value<float> quality) {
  if (!quality.valid()) return 16.0f;
  const float q = quality.get();
  if (q < 0.0f) return 4.0f;
  if (q > 1.0f) return 28.0f;
  return 24.0f * q + 4.0f;
}

}  // namespace

// ---- Resampler ----

Resampler::Resampler() = default;
Resampler::~Resampler() = default;

// Builds one long sinc and deals it out to the phases, phase u taking every P-th sample. Bad
// arguments return early and leave any earlier table in place. Evaluate indexes with the current
// numPhases, so a change to that field needs a new Design before the next read.
void Resampler::Design(float halfWidth, float inRate, float outRate) {
  if (!(halfWidth > 0.0f) || !(inRate > 0.0f) || !(outRate > 0.0f)) return;
  const int P = numPhases;
  // When the output rate is lower, the sinc is stretched by the rate ratio so that its cutoff
  // follows the output rate. Upsampling keeps e at 1.
  const double e = std::max(1.0, static_cast<double>(inRate) / outRate);
  int n = static_cast<int>(RoundHalfAway(P * static_cast<double>(halfWidth) * 2.0 * e));
  // An odd length gives a true centre sample. A half-width of 16 with e = 1 gives 262144, made
  // 262145, with the centre at 131072.
  if (n % 2 == 0) ++n;
  const int c = n / 2;
  std::vector<float> proto;
  SincBySineRecurrence(proto, n, e * P);
  ApplyKaiserWindow(proto.data(), n, 1, 12.0);
  // Each phase picks one sample in P, so a total of P leaves every phase with a sum near 1.
  ScaleToSum(proto, P);

  // Each phase's taps start at a multiple of 4 floats.
  std::vector<int> starts(static_cast<size_t>(P) + 1), counts(static_cast<size_t>(P) + 1), delays(starts.size());
  size_t total = 0;
  // The extra phase P serves fractions that round up to a whole frame; it holds the same taps as
  // phase 0 with a delay one smaller.
  for (int u = 0; u <= P; ++u) {
    const int d = c - u;
    // Division rounded down, also for negative d, so that start stays within 0 .. P - 1. With the
    // centre at 131072, phase 0 gets delay 16 and start 0, and phase 1 gets delay 15 and start
    // 8191.
    const int delay = d >= 0 ? d / P : -((-d + P - 1) / P);
    const int start = d - delay * P;
    delays[u] = delay;
    starts[u] = start;
    counts[u] = (n - start) / P + 1;
    total += (static_cast<size_t>(counts[u]) + 3) / 4 * 4;
  }
  taps.assign(total, 0.0f);
  phases.assign(static_cast<size_t>(P) + 1, Phase());
  size_t at = 0;
  minDelay = delays[0];
  maxCount = 0;
  for (int u = 0; u <= P; ++u) {
    Phase& ph = phases[u];
    ph.delay = delays[u];
    ph.count = counts[u];
    // The pointer refers into taps, which was given its full size above. Resizing taps after this
    // would leave the phases dangling.
    ph.taps = taps.data() + at;
    for (int j = 0; j < ph.count; ++j) {
      const int idx = starts[u] + j * P;
      // The count can include one index equal to n, just past the prototype; that tap is zero.
      taps[at + j] = idx < n ? proto[idx] : 0.0f;
    }
    at += (static_cast<size_t>(ph.count) + 3) / 4 * 4;
    minDelay = std::min(minDelay, ph.delay);
    maxCount = std::max(maxCount, ph.count);
  }
}

int Resampler::Latency() const { return phases.empty() ? 0 : phases[0].count / 2 + 2; }

// Uses the nearest phase with no blending between phases. For p = 10.25 with 8192 phases, u is
// 2048; with the centre at 131072 that phase has delay 15, so the window starts at frame -5.
float Resampler::Evaluate(const float* in, int inLength, double p) const {
  const double base = std::floor(p);
  const int u = static_cast<int>(std::lround((p - base) * numPhases));
  const Phase& ph = phases[static_cast<size_t>(std::min(std::max(u, 0), numPhases))];
  const int64_t first = static_cast<int64_t>(base) - ph.delay;
  float y = 0.0f;
  // The direct sum is used only if the whole window lies inside the input; otherwise each frame
  // index is wrapped around the ring. The two paths add in a different order, so their last bits
  // can differ.
  if (first >= 0 && first + ph.count <= inLength) {
    const float* x = in + first;
    float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int j = 0;
    for (; j + 4 <= ph.count; j += 4)
      for (int l = 0; l < 4; ++l) acc[l] += ph.taps[j + l] * x[j + l];
    for (; j < ph.count; ++j) acc[0] += ph.taps[j] * x[j];
    y = (acc[0] + acc[1]) + (acc[2] + acc[3]);
  } else {
    for (int j = 0; j < ph.count; ++j) y += ph.taps[j] * in[Wrap(first + j, inLength)];
  }
  return y;
}

void Resampler::Process(float** in, unsigned channels, int inLength, float** out, unsigned outOffset,
                        double position, double step, int count, bool allowCopy) {
  if (inLength <= 0 || count <= 0) return;
  // The copy rounds the position to a whole frame, so 3.4 reads from frame 3. Callers that need
  // the fraction at step 1 must pass allowCopy as false.
  if (step == 1.0 && allowCopy) {
    int start = Wrap(static_cast<int64_t>(std::llround(position)), inLength);
    for (unsigned c = 0; c < channels; ++c)
      for (int i = 0; i < count; ++i) out[c][outOffset + i] = in[c][(start + i) % inLength];
    return;
  }
  if (phases.empty()) return;
  // Each position is computed from i rather than accumulated, so rounding errors do not build up
  // over a long run.
  for (unsigned c = 0; c < channels; ++c)
    for (int i = 0; i < count; ++i) out[c][outOffset + i] = Evaluate(in[c], inLength, position + i * step);
}

float Resampler::Sample(const float* in, int inLength, double position) const {
  if (phases.empty() || inLength <= 0) return 0.0f;
  return Evaluate(in, inLength, position);
}

// Repeats the length calculation of Design and gives the tap count of phase 0, so the two must
// change together. 8192 phases, half-width 16 and no downsampling give 33. Both phases and outRate
// must be non-zero.
int TapsPerPhase(int phases, float halfWidth, float inRate, float outRate) {
  const double e = std::max(1.0, static_cast<double>(inRate) / outRate);
  int n = static_cast<int>(RoundHalfAway(phases * static_cast<double>(halfWidth) * 2.0 * e));
  if (n % 2 == 0) ++n;
  return (n - (n / 2) % phases) / phases + 1;
}

void ResampleBuffer(unsigned inRate, unsigned outRate, unsigned length, const float* in, std::vector<float>& out,
                    checked_value<float> quality) {
  if (inRate == outRate) {
    out.assign(in, in + length);
    return;
  }
  if (inRate == 0 || outRate == 0) {
    out.clear();
    return;
  }
  Resampler r;
  r.Design(HalfWidthFor(quality), static_cast<float>(inRate), static_cast<float>(outRate));
  // The length is rounded to nearest: 1000 frames from 44100 to 48000 are 1088.4, so 1088. If
  // Design refuses its arguments, the output stays at these zeros.
  out.assign(static_cast<size_t>(RoundHalfAway(static_cast<double>(outRate) * length / inRate)), 0.0f);
  float* src = const_cast<float*>(in);
  float* dst = out.data();
  r.Process(&src, 1, static_cast<int>(length), &dst, 0, 0.0, static_cast<double>(inRate) / outRate,
            static_cast<int>(out.size()), true);
}

void ResampleChannels(int inRate, int outRate, int length, unsigned channels, float** in,
                      std::vector<std::vector<float>>& out, checked_value<float> quality) {
  out.assign(channels, std::vector<float>());
  if (inRate == outRate) {
    for (unsigned c = 0; c < channels; ++c) out[c].assign(in[c], in[c] + std::max(length, 0));
    return;
  }
  // Every channel is already an empty vector here, so invalid rates or lengths give the right
  // number of channels with no frames.
  if (inRate <= 0 || outRate <= 0 || length <= 0) return;
  Resampler r;
  r.Design(HalfWidthFor(quality), static_cast<float>(inRate), static_cast<float>(outRate));
  const size_t n = static_cast<size_t>(RoundHalfAway(static_cast<double>(outRate) * length / inRate));
  for (unsigned c = 0; c < channels; ++c) {
    out[c].assign(n, 0.0f);
    float* dst = out[c].data();
    r.Process(&in[c], 1, length, &dst, 0, 0.0, static_cast<double>(inRate) / outRate, static_cast<int>(n), true);
  }
}

// ---- ResamplerVar ----

ResamplerVar::ResamplerVar() = default;
ResamplerVar::~ResamplerVar() = default;

// Width sets both the number of zero crossings and the table resolution. Width 4 gives F = 6912, g
// = 15 and h = 216 table samples per crossing, so the sinc reaches 16 crossings on each side in a
// table of 7344.
void ResamplerVar::Init(unsigned width, checked_value<float> quality, float cutoffShift) {
  const int a = static_cast<int>(width);
  const int E = a * std::min(a, 8) * 384;
  const int F = E + 768;
  const int g = std::max(0, 4 * a - 1);
  const double h = static_cast<double>(F) / (2.0 * g + 2.0);
  const int length = 2 * static_cast<int>(std::ceil(h)) + F;
  table.assign(static_cast<size_t>(length), 0.0f);
  center = length / 2;
  table[center] = 1.0f;
  for (int i = 1; i < F / 2; ++i) {
    const double x = M_PI * i / h;
    const float v = static_cast<float>(std::sin(x) / x);
    table[center + i] = v;
    table[center - i] = v;
  }
  // A set quality is used as the Kaiser beta itself; unset, beta grows with the width up to 15, so
  // width 4 gives 11.
  const double beta = quality.valid() ? quality.get() : std::min(a + 7, 15);
  // A shift of 0 gives t = 1. A positive shift makes t and the table step smaller, which widens
  // the sinc in input frames and lowers the cutoff.
  const double t = std::exp(std::sqrt(0.234 * beta) * (-0.01 * cutoffShift) * 2.2 / (g + 2.5));
  // The window spans exactly the filled part of the table, F / 2 - 1 samples on each side of the
  // centre; the margin beyond it stays zero.
  const int windowLength = std::min(E + 767, length);
  if (windowLength >= 2) ApplyKaiserWindow(table.data() + (center - windowLength / 2), windowLength, 1, beta);
  ScaleToSum(table, h * t);
  tableStep = static_cast<float>(h * t);
}

void ResamplerVar::Process(float** ring, unsigned channels, unsigned ringLength, float** out, unsigned outOffset,
                           double position, double step, unsigned count) {
  if (table.empty() || ringLength == 0) return;
  // The accumulator holds two channels, so further channels are left unwritten.
  channels = std::min(channels, 2u);
  const double d = std::max(step, 1.0);
  const double q = tableStep / d;
  // Frames on each side of the base frame. The -1 leaves room for the fraction, so start does not
  // fall below 0. With q = 216 and centre 3672, G is 16.
  const int G = static_cast<int>(std::floor(center / q)) - 1;
  const int last = static_cast<int>(table.size()) - 1;
  for (unsigned i = 0; i < count; ++i) {
    const double p = position + i * step;
    const double base = std::floor(p);
    const double frac = p - base;
    const int64_t first = static_cast<int64_t>(base) - G;
    sums[0] = sums[1] = 0.0;
    const double start = center - (frac + G) * q;
    for (int k = 0; k <= 2 * G; ++k) {
      const double at = start + k * q;
      const int idx = static_cast<int>(at);
      if (idx < 0 || idx >= last) continue;
      const double f = at - idx;
      const double w = table[idx] + (table[idx + 1] - table[idx]) * f;
      const int frame = Wrap(first + k, static_cast<int>(ringLength));
      for (unsigned c = 0; c < channels; ++c) sums[c] += w * ring[c][frame];
    }
    // Taps lie d times closer in the table at steps above 1, so their sum grows to about d;
    // dividing by it restores the level.
    for (unsigned c = 0; c < channels; ++c) out[c][outOffset + i] = static_cast<float>(sums[c] / d);
  }
}

// ---- PhaseTableResampler ----

void PhaseTableResampler::BuildPrototype(float a, float b, float beta) {
  oversampling = a;
  const int n = static_cast<int>(std::ceil((2.0 * b + 2.0) * a));
  prototype.assign(static_cast<size_t>(std::max(n, 1)), 0.0f);
  prototypeCentre = n / 2;
  for (int i = 0; i < n; ++i) {
    const double x = M_PI * (i - prototypeCentre) / a;
    prototype[i] = x == 0.0 ? 1.0f : static_cast<float>(std::sin(x) / x);
  }
  if (n - 1 >= 2) ApplyKaiserWindow(prototype.data() + 1, n - 1, 1, beta);
  prototype[0] = 0.0f;
  ScaleToSum(prototype, a);
}

float PhaseTableResampler::Interpolate(double at) const {
  const int n = static_cast<int>(prototype.size());
  if (at < 0.0 || at > n - 1) return 0.0f;
  const int i = static_cast<int>(at);
  const float f = static_cast<float>(at - i);
  if (i >= n - 1) return prototype[n - 1];
  // The cubic needs a neighbour on both sides, so the outermost intervals are interpolated
  // linearly. The cubic passes through p1 at f = 0 and p2 at f = 1.
  if (i < 1 || i + 2 > n - 1) return prototype[i] + (prototype[i + 1] - prototype[i]) * f;
  const float p0 = prototype[i - 1], p1 = prototype[i], p2 = prototype[i + 1], p3 = prototype[i + 2];
  return p1 + 0.5f * f * (p2 - p0 + f * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3 + f * (3.0f * (p1 - p2) + p3 - p0)));
}

// Ratios of 1 or more share the unstretched filter. With oversampling 32, 576 prototype samples
// and ratio 0.5, b is 16, giving 16 phases, 38 taps and a latency of 18. A ratio that is not
// positive keeps the earlier rows.
void PhaseTableResampler::SetRatio(float ratio) {
  if (prototype.empty() || !(ratio > 0.0f)) return;
  const float r = std::min(ratio, 1.0f);
  const double b = oversampling * r;
  numPhases = std::max(8, static_cast<int>(std::lround(b)));
  int taps = static_cast<int>(std::ceil(prototype.size() / b + 1.0));
  if (taps % 2) ++taps;
  tapsPerPhase = taps;
  latency = static_cast<int>(std::lround((prototypeCentre - std::fmod(prototypeCentre, b)) / b));
  rows.assign(static_cast<size_t>(numPhases + 1) * taps, 0.0f);
  // All rows share one offset. Process relies on this when it applies rows k and k + 1 to the same
  // input frames.
  startOffsets.assign(static_cast<size_t>(numPhases + 1), static_cast<int16_t>(-latency));
  for (int k = 0; k <= numPhases; ++k) {
    const double phi = static_cast<double>(k) / numPhases;
    float* row = rows.data() + static_cast<size_t>(k) * taps;
    for (int j = 0; j < taps; ++j) {
      // Tap j weighs input frame floor(p) - latency + j, (j - latency - phi) frames from p.
      const double at = prototypeCentre + (j - latency - phi) * b;
      // Rows sample the prototype every b values, so their sum is near 1 / r; the factor r brings
      // it back to 1.
      row[j] = Interpolate(at) * r;
    }
  }
}

int PhaseTableResampler::MaxTaps() const { return std::max(latency, tapsPerPhase - latency); }

// Does not wrap: the return value tells the caller how many outputs the available input allowed,
// so the rest can be requested once more input is there.
int PhaseTableResampler::Process(const float* in, int inLength, float* out, double position, double step,
                                 int count) const {
  if (rows.empty()) return 0;
  if (step == 1.0 && position == std::floor(position)) {
    const int64_t start = static_cast<int64_t>(position);
    int i = 0;
    for (; i < count && start + i >= 0 && start + i < inLength; ++i) out[i] = in[start + i];
    return i;
  }
  for (int i = 0; i < count; ++i) {
    const double p = position + i * step;
    const double base = std::floor(p);
    const double x = (p - base) * numPhases;
    // The cap keeps row k + 1 in range if the product rounds up to numPhases. With 16 phases and a
    // fraction of 0.3, x is 4.8, so row 4 counts 0.2 and row 5 counts 0.8.
    const int k = std::min(static_cast<int>(x), numPhases - 1);
    const float f = static_cast<float>(x - k);
    const int64_t first = static_cast<int64_t>(base) + startOffsets[k];
    if (first < 0 || first + tapsPerPhase > inLength) return i;
    const float* r0 = rows.data() + static_cast<size_t>(k) * tapsPerPhase;
    const float* r1 = r0 + tapsPerPhase;
    const float* xs = in + first;
    float y0 = 0.0f, y1 = 0.0f;
    for (int j = 0; j < tapsPerPhase; ++j) {
      y0 += r0[j] * xs[j];
      y1 += r1[j] * xs[j];
    }
    out[i] = y0 + (y1 - y0) * f;
  }
  return count;
}

// ---- OctaveTableReader ----

OctaveTableReader::OctaveTableReader() = default;

// Table t covers rates from 2^t up to twice that. Half-width 8 and oversampling 16 give table 3 a
// spacing of 128 and 2049 samples.
void OctaveTableReader::BuildOctaveTables(int a, int x) {
  halfWidth = std::max(1, a);
  const int over = std::max(1, x);
  tables.assign(10, Table());
  for (int t = 0; t < 10; ++t) {
    const int factor = 1 << t;
    // Zero crossings every `over * factor` table samples, read at 0.945 * over
    // table samples per input frame (at rate factor): a low-pass at 0.945 of
    // the Nyquist frequency of the rate. The sum makes the gain the rate.
    const double spacing = static_cast<double>(over) * factor;
    const int n = 2 * static_cast<int>(std::ceil(halfWidth * spacing)) + 1;
    Table& table = tables[t];
    SincBySineRecurrence(table.values, n, spacing);
    ApplyKaiserWindow(table.values.data(), n, 1, 12.0);
    table.step = static_cast<float>(0.945 * over);
    ScaleToSum(table.values, table.step * factor);
    table.centre = n / 2;
  }
}

int OctaveTableReader::MaxTaps() const {
  // Widest window: the last table at twice its rate.
  return 2 * static_cast<int>(std::ceil(2.0 * 512.0 * halfWidth / 0.945)) + 2;
}

// The rate comes from the distance to the previous position, so each call changes the reader's
// state. One reader should follow one stream, in reading order, with ResetReader before an
// unrelated position. The first read after a reset assumes a rate of 1.
float OctaveTableReader::ReadOne(const float* ring, unsigned ringLength, double position) {
  if (tables.empty() || ringLength == 0) return 0.0f;
  const double last = hasPrevious ? previous : position - 1.0;
  double rate = position - last;
  // A step longer than half the ring is taken as a wrap. In a ring of 1000, going from 998 to 3 is
  // -995, which becomes 5.
  const double half = ringLength / 2.0;
  while (rate > half) rate -= ringLength;
  while (rate < -half) rate += ringLength;
  // Backward reading uses the same filter as forward. The floor of 1 keeps slow or repeated
  // positions at full bandwidth and the final division away from zero.
  rate = std::max(std::fabs(rate), 1.0);
  double local = rate;
  int t = 0;
  // Halves the rate until it fits one octave: 6 becomes 1.5 with table 2. Rates of 1024 and more
  // stay on table 9 and widen its window instead.
  while (local >= 2.0 && t < 9) {
    local *= 0.5;
    ++t;
  }
  hasPrevious = true;
  previous = position;

  const Table& table = tables[t];
  const double perFrame = table.step / local;  // table samples per input frame
  const int reach = static_cast<int>(std::floor(table.centre / perFrame));
  const double base = std::floor(position);
  const double frac = position - base;
  const int size = static_cast<int>(table.values.size());
  double sum = 0.0;
  // The fraction shifts the window to the right by up to one frame, hence the extra step; indices
  // that fall outside the table are skipped.
  for (int k = -reach; k <= reach + 1; ++k) {
    const double at = table.centre + (k - frac) * perFrame;
    const int idx = static_cast<int>(std::floor(at));
    if (idx < 0 || idx + 1 >= size) continue;
    const double f = at - idx;
    const double w = table.values[idx] + (table.values[idx + 1] - table.values[idx]) * f;
    sum += w * ring[Wrap(static_cast<int64_t>(base) + k, static_cast<int>(ringLength))];
  }
  // The weights add up to about the rate, so this division gives unit gain.
  return static_cast<float>(sum / rate);
}

// The rate carries over from one call to the next, so consecutive blocks join without a jump in
// the filter.
void OctaveTableReader::ReadBlock(const float* ring, unsigned ringLength, float* out, unsigned count,
                                  const double* positions) {
  for (unsigned i = 0; i < count; ++i) out[i] = ReadOne(ring, ringLength, positions[i]);
}

}  // namespace DSP
