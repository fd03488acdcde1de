/*
 * Converts a whole source clip to a new sample rate offline and gives the host the rescaled number
 * of frames with the processing delay cut off. Parameter callbacks only raise flags, and
 * ProcessRegions turns them into a new filter and rate setup before it sizes buffers or measures
 * latency. Blocks then go from the host's source through the converter, through the limiter when
 * it is on, and back to the host. Separately, two point lists and a fraction are saved to and
 * restored from a byte block.
 */
#include "dsp/blocks/SampleRateConversionElement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/kernels/DataTail.h"

namespace DSP {
namespace SRC {

namespace {

double RoundHalfAway(double v) { return v < 0.0 ? std::ceil(v - 0.5) : std::floor(v + 0.5); }

// NaN, negative values and anything that rounds below 1 fail the test and give 1, so
// ProcessRegions can divide by the result. For example, 0.4 gives 1 and 44100.5 gives 44101.
unsigned RateOrOne(float rate) {
  const double r = RoundHalfAway(static_cast<double>(rate));
  return r >= 1.0 ? static_cast<unsigned>(r) : 1u;
}

std::vector<Resampler::Point> DefaultPoints() { return {{0.0f, 0.0f}, {100.0f, 0.0f}}; }

// Copies in the machine's byte order with no alignment requirement and advances the caller's
// pointer, so the order of the Put calls is the stored layout.
void PutU32(uint8_t*& p, uint32_t v) {
  std::memcpy(p, &v, 4);
  p += 4;
}
void PutF32(uint8_t*& p, float v) {
  std::memcpy(p, &v, 4);
  p += 4;
}
uint32_t GetU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
float GetF32(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

float Clamp(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;  // NaN becomes the lower bound
  return v > hi ? hi : v;
}

}  // namespace

Resampler::Resampler(ElementHost* host, unsigned sampleRate, ChannelConfig config, int noParameters)
    : ElementDispatcher(host, String("Resampler"), config, 0, 0, static_cast<float>(sampleRate), 1),
      converter(0, 1000, 1000, 1, true, 16, TsResampler::GetDefaultFilterParams()),
      limiter(0, false),
      firstPoints(DefaultPoints()),
      secondPoints(DefaultPoints()) {
  limiter.Init(GetNumChannels(), GetMaxBlockSize(), GetSampleRate());
  limiter.SetIntersamplePrevention(false);
  limiter.SetModeOption(false);
  limiter.SetLevelDb(0.0f);
  limiter.SetCharacter(0.5f);
  // With a non-zero noParameters nothing is registered and the fields keep their initial values.
  // The two switches need no callback because rendering reads them directly.
  if (noParameters == 0) {
    registerBoolParam(kLimiter, String("Resampler Limiter"), false, &limiterOn);
    registerBoolParam(kChangeTag, String("Resampler Change Tag"), false, &changeTagOnly);
    registerFloatParam(kSteepness, String("Resampler Steepness"), value_range<float>(0.0f, 2000.0f), 32.0f,
                       &steepness, &Resampler::OnFilterChanged);
    registerFloatParam(kPreringing, String("Resampler Preringing"), value_range<float>(0.0f, 1.0f), 1.0f,
                       &preringing, &Resampler::OnFilterChanged);
    registerFloatParam(kCutoff, String("Resampler Cutoff"), value_range<float>(0.7f, 1.4f), 1.0f, &cutoff,
                       &Resampler::OnFilterChanged);
    registerFloatParam(kSamplingRate, String("Resampler Samplingrate"), value_range<float>(6000.0f, 2000000.0f),
                       44100.0f, &targetRate, &Resampler::OnRateChanged);
  }
  finishParamRegistration();
}

Resampler::~Resampler() = default;

// The callbacks run on the processing side: they only mark the change; the
// filter design and buffer sizing happen in ApplyPendingChanges, before
// rendering.
void Resampler::OnFilterChanged(float) { filterPending = true; }

void Resampler::OnRateChanged(float) { ratePending = true; }

void Resampler::ApplyPendingChanges() {
  if (filterPending) RebuildFilter();
  if (ratePending) ApplyRate();
  filterPending = false;
  ratePending = false;
}

void Resampler::RebuildFilter() {
  TsResampler::FilterParams p;
  // The default steepness of 32 gives 64 zero crossings.
  p.zeroCrossings = static_cast<uint32_t>(RoundHalfAway(2.0 * steepness));
  p.maxCoefficients = 4000000;
  p.cutoff = cutoff;
  p.attenuationDb = 180.0f;
  p.preringing = preringing;
  converter.Init(p);
}

// The limiter works on converted audio, so it is set up at the target rate and for the converter's
// largest output block. GetMaxCount is therefore read after Reconfigure.
void Resampler::ApplyRate() {
  converter.Reconfigure(RateOrOne(GetSampleRate()), RateOrOne(targetRate), GetNumChannels(), true, GetMaxBlockSize());
  limiter.Init(GetNumChannels(), converter.GetMaxCount(), targetRate);
}

void Resampler::ResetDSP() {
  converter.Reset();
  limiter.Reset();
}

unsigned Resampler::GetRenderLatency() const {
  return converter.GetLatency() + (limiterOn ? limiter.GetLatency() : 0u);
}

bool Resampler::Fail(ElementOfflineHost& host) {
  host.SetSampleRate(GetSampleRate());
  return false;
}

bool Resampler::ProcessRegions(ElementOfflineHost& host) {
  // This has to come first: the output buffer size and the latency below both depend on the
  // converter's current setup.
  ApplyPendingChanges();

  const unsigned channels = GetNumChannels();
  const unsigned B = GetMaxBlockSize();
  DataTail input(static_cast<int>(channels), static_cast<int>(B));
  DataTail output(static_cast<int>(channels), static_cast<int>(converter.GetMaxCount()));
  input.Reset(0.0f);
  output.Reset(0.0f);

  const int64_t sourceLength = host.GetLength();
  const uint64_t length = sourceLength > 0 ? static_cast<uint64_t>(sourceLength) : 0u;
  // Exact lengths from the whole-number rates the converter runs at.
  const uint64_t sourceRate = RateOrOne(GetSampleRate());
  const uint64_t outRate = RateOrOne(targetRate);
  // The product is taken in 128 bits so that long clips cannot overflow it, and half the divisor
  // is added to round to nearest. 100 frames from 44100 to 48000 are 108.84, so outLen is 109.
  const unsigned __int128 scaled = static_cast<unsigned __int128>(length) * outRate;
  const uint64_t outLen = static_cast<uint64_t>((scaled + sourceRate / 2) / sourceRate);

  const uint64_t latency = GetRenderLatency();
  host.SetSampleRate(targetRate);
  // In this mode the host keeps the new rate and no audio is read or written.
  if (changeTagOnly) return true;

  host.SetProgressText(String("Resampling"));
  if (!host.PrepareRange(0, outLen)) return Fail(host);

  // The latency in input frames, rounded up so that enough silence follows the clip to push its
  // tail out. 100 output frames at 44100 to 48000 are 91.875 input frames, so 92.
  const uint64_t latencyIn = static_cast<uint64_t>(
      (static_cast<unsigned __int128>(latency) * sourceRate + outRate - 1) / outRate);
  const uint64_t blocks = B > 0 ? (length + latencyIn + B - 1) / B : 0;
  // A few more blocks of silence may be needed when rounding leaves the last
  // output sample short; they are bounded.
  const uint64_t maxBlocks = blocks + 4;
  uint64_t written = 0, produced = 0;
  float** in = input.channelPointers.data();
  float** out = output.channelPointers.data();
  for (uint64_t i = 0; i < maxBlocks && (i < blocks || written < outLen); ++i) {
    host.SetProgress(blocks > 0 ? static_cast<float>(static_cast<double>(std::min(i, blocks)) / blocks) : 0.0f);
    if (host.ShouldStop()) return Fail(host);
    const uint64_t start = i * B;
    const uint64_t w = start >= length ? 0 : std::min<uint64_t>(B, length - start);
    // The buffers are reused, so a short or empty block is cleared first. ReadSource then fills
    // only the first w frames and the rest stays silent.
    if (w < B)
      for (unsigned c = 0; c < channels; ++c) std::fill_n(in[c], B, 0.0f);
    if (w > 0 && !host.ReadSource(static_cast<int64_t>(start), static_cast<unsigned>(w), in)) return Fail(host);

    const unsigned n = converter.GetCount(0);
    converter.ProcessFloat(in, out);
    if (limiterOn) limiter.Process(out, n, out);

    produced += n;
    const uint64_t available = produced > latency ? produced - latency : 0;
    // Until the latency has passed nothing is written. With a latency of 100 and blocks of 64, the
    // first block gives k = 0, the second gives skip = 36 and k = 28, and later blocks are written
    // whole until outLen caps them.
    const uint64_t k = std::min<uint64_t>(std::min<uint64_t>(available, outLen - written), n);
    const uint64_t before = produced - n;
    const uint64_t skip = latency > before ? latency - before : 0;
    if (k > 0) {
      // Separate pointers carry the skip, so the buffer's own channel pointers stay at the start
      // for the next block.
      auto& shifted = output.offsetPointers;
      for (unsigned c = 0; c < channels; ++c) shifted[c] = out[c] + skip;
      if (!host.WriteOutput(static_cast<int64_t>(written), static_cast<unsigned>(k), shifted.data()))
        return Fail(host);
      written += k;
    }
  }
  if (written < outLen) return Fail(host);
  host.SetProgress(1.0f);

  host.SetRenderedRegion(Region::Rectangle(0, static_cast<int64_t>(outLen) - 1, 0.0, targetRate / 2.0));
  return true;
}

// Two counts and the fraction take 12 bytes and each point takes 8, so two lists of two points
// need 44. The caller's buffer must hold this many bytes for GetExtraBytes.
unsigned Resampler::GetExtraBytesSize() {
  return 12u + 8u * static_cast<unsigned>(firstPoints.size() + secondPoints.size());
}

void Resampler::GetDefaultExtraBytes(uint8_t* buffer) {
  uint8_t* p = buffer;
  PutU32(p, 2);
  PutF32(p, 0.0f);
  for (const Point& pt : DefaultPoints()) {
    PutF32(p, pt.x);
    PutF32(p, pt.y);
  }
  PutU32(p, 2);
  for (const Point& pt : DefaultPoints()) {
    PutF32(p, pt.x);
    PutF32(p, pt.y);
  }
}

void Resampler::GetExtraBytes(uint8_t* buffer) {
  uint8_t* p = buffer;
  PutU32(p, static_cast<uint32_t>(firstPoints.size()));
  PutF32(p, fraction);
  for (const Point& pt : firstPoints) {
    PutF32(p, pt.x);
    PutF32(p, pt.y);
  }
  PutU32(p, static_cast<uint32_t>(secondPoints.size()));
  for (const Point& pt : secondPoints) {
    PutF32(p, pt.x);
    PutF32(p, pt.y);
  }
}

void Resampler::SetExtraBytes(const uint8_t* buffer, unsigned size) {
  const uint64_t have = buffer ? size : 0u;
  const uint32_t p = have >= 4 ? GetU32(buffer) : 0u;
  // A null buffer counts as size 0. A bad first list resets both lists and the fraction, since the
  // second list's place depends on the first count. With p = 2, 24 bytes are needed here.
  if (p < 2 || p >= 100 || have < 8ull * p + 8ull) {
    firstPoints = DefaultPoints();
    secondPoints = DefaultPoints();
    fraction = 0.0f;
    return;
  }
  fraction = Clamp(GetF32(buffer + 4), 0.0f, 1.0f);
  firstPoints.assign(p, Point());
  const uint8_t* at = buffer + 8;
  for (Point& pt : firstPoints) {
    pt.x = Clamp(GetF32(at), 0.0f, 100.0f);
    pt.y = Clamp(GetF32(at + 4), -20.0f, 20.0f);
    at += 8;
  }
  const uint64_t used = 8ull * p + 8ull;
  const uint32_t q = have >= used + 4 ? GetU32(buffer + used) : 0u;
  // A missing or bad second list falls back to the defaults alone; the first list and the fraction
  // already read are kept.
  if (q < 2 || q > 99999 || have < used + 4 + 8ull * q) {
    secondPoints = DefaultPoints();
    return;
  }
  secondPoints.assign(q, Point());
  at = buffer + used + 4;
  for (Point& pt : secondPoints) {
    pt.x = Clamp(GetF32(at), 0.0f, 100.0f);
    pt.y = Clamp(GetF32(at + 4), -20.0f, 20.0f);
    at += 8;
  }
}

}  // namespace SRC
}  // namespace DSP
