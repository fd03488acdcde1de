/*
 * Turns blocks of audio into overlapping windowed spectra and back, and wraps a pair of integer
 * resamplers for work at a multiple of the sample rate. Init supplies channels and rate, and
 * Configure or ConfigureSizes then fixes the sizes, buffers and windows that Process and
 * Synthesize share. Process carries the last windowLength - hop input samples from call to call,
 * while Synthesize carries the part of its frames that reaches past the block. The two window
 * tables are scaled as a pair, so changing one alone alters the gain of the round trip.
 */
#include "dsp/kernels/OversampledFilterbank.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/kernels/Windows.h"
#include "math/Simd.h"

namespace DSP {

namespace {

// out[i] = x[i] * w[i]. This file is compiled without contraction, so that
// every variant rounds as the plain loop.
TAVRO_SIMD_KERNEL void Windowed(const float* x, const float* w, int n, float* out) {
  int i = 0;
  // Eight samples a step, then a plain tail: n = 19 takes two vector steps and three single ones.
  // n = 0 writes nothing.
  for (; i + 8 <= n; i += 8) Simd::Store(out + i, Simd::Load(x + i) * Simd::Load(w + i));
  for (; i < n; ++i) out[i] = x[i] * w[i];
}

// dst[i] += x[i] * w[i].
TAVRO_SIMD_KERNEL void AddWindowed(const float* x, const float* w, int n, float* dst) {
  int i = 0;
  for (; i + 8 <= n; i += 8) Simd::Store(dst + i, Simd::Load(dst + i) + Simd::Load(x + i) * Simd::Load(w + i));
  for (; i < n; ++i) dst[i] += x[i] * w[i];
}

}  // namespace

// Each half is the square root of a running sum of a symmetric kernel of h + 1 points, so w[i]^2 +
// w[i + h]^2 = 1. With n = 4 and alpha = 0 the three terms are all 1, and the squares are 1/3,
// 2/3, 2/3, 1/3. For n < 2, w is left untouched.
void KaiserBesselDerivedWindow(double* w, int n, double alpha) {
  if (n < 2) return;
  const double a = M_PI * alpha;
  const int h = n / 2;
  auto term = [&](int i) {
    const double e = 4.0 * i / n - 1.0;
    return BesselI0(a * std::sqrt(std::max(0.0, 1.0 - e * e)));
  };
  double sum = 0.0;
  for (int i = 0; i < h; ++i) {
    sum += term(i);
    w[i] = sum;
  }
  // The kernel's last point counts in the total but not in the running sums; without it the
  // squares of the two halves would not add to 1.
  const double total = sum + term(h);
  for (int i = 0; i < h; ++i) {
    const double v = std::sqrt(w[i] / total);
    w[i] = v;
    w[n - 1 - i] = v;
  }
}

void BlackmanWindow(float* w, unsigned n) {
  for (unsigned i = 0; i < n; ++i) {
    const double phi = (i + 0.5) / n;
    w[i] = static_cast<float>(0.42 - 0.5 * std::cos(2.0 * M_PI * phi) + 0.08 * std::cos(4.0 * M_PI * phi));
  }
}

OversampledFilterbank::OversampledFilterbank() = default;
OversampledFilterbank::~OversampledFilterbank() = default;

void OversampledFilterbank::Init(int channels, int rate, int blockSize) {
  numChannels = channels;
  sampleRate = rate;
  maxBlockSize = blockSize;
  // Sizes set earlier stay as they are, but buffers and bin edges depend on the channel count and
  // rate. The transform length is not derived again from a new rate; that takes another Configure.
  if (overlap != 0 || fftLength != 0) Allocate();
  Reset();
}

int OversampledFilterbank::FFTLengthFor(float rate, float seconds) {
  // 0.02 s at 48000 Hz gives a limit of about 672, so n doubles from 8 to 1024.
  const float limit = seconds * 0.7f * rate;
  int n = 8;
  while (static_cast<float>(n) < limit) n *= 2;
  return n;
}

void OversampledFilterbank::Configure(unsigned oversampling, int window, float seconds, float shape) {
  const int n = FFTLengthFor(static_cast<float>(sampleRate), seconds);
  ConfigureSizes(n, n / static_cast<int>(std::max(1u, oversampling)), window, shape);
}

// Repeats the arithmetic of Configure without an instance: n = 1024, oversampling 4 and window -1
// give 1024 - 256 = 768.
int OversampledFilterbank::GetLatencyFor(unsigned oversampling, int window, float rate, float seconds) {
  const int n = FFTLengthFor(rate, seconds);
  const int w = window == -1 ? n : window;
  return w - n / static_cast<int>(std::max(1u, oversampling));
}

int OversampledFilterbank::GetHopFor(unsigned oversampling, float rate, float seconds) {
  return FFTLengthFor(rate, seconds) / static_cast<int>(std::max(1u, oversampling));
}

// The sizes must be set before Allocate and BuildWindows, which read them. windowLength may not
// exceed n, since frame holds n samples. With no channels yet, allocation waits for Init.
void OversampledFilterbank::ConfigureSizes(int n, int h, int window, float shape) {
  fftLength = n;
  hop = h;
  windowLength = window == -1 ? n : window;
  overlap = windowLength - hop;
  fft.Resize(static_cast<unsigned>(n));
  frame.assign(static_cast<size_t>(n), 0.0f);
  analysisWindow.assign(static_cast<size_t>(windowLength), 0.0f);
  synthesisWindow.assign(static_cast<size_t>(windowLength), 0.0f);
  if (numChannels > 0) Allocate();
  BuildWindows(shape);
  latency = windowLength - hop;
}

void OversampledFilterbank::Allocate() {
  inputHistory.Init(numChannels, 0, overlap, 0, true);
  outputOverlap.Init(numChannels, 0, overlap, 0, true);
  const int bins = fftLength / 2 + 1;
  binLow.assign(static_cast<size_t>(bins), 0.0f);
  binHigh.assign(static_cast<size_t>(bins), 0.0f);
  const float step = static_cast<float>(sampleRate) / static_cast<float>(fftLength);
  for (int k = 0; k < bins; ++k) {
    // Bin k is centred on k * step and reaches half a step to each side; the outer two are then
    // cut at 0 and half the sample rate.
    binLow[k] = (static_cast<float>(k) - 0.5f) * step;
    binHigh[k] = (static_cast<float>(k) + 0.5f) * step;
  }
  if (bins > 0) {
    binLow[0] = 0.0f;
    binHigh[bins - 1] = static_cast<float>(sampleRate) / 2.0f;
  }
}

void OversampledFilterbank::BuildWindows(float shape) {
  const int w = windowLength;
  if (w <= 0) return;
  float* a = analysisWindow.data();
  float* s = synthesisWindow.data();
  const float W = static_cast<float>(w);
  const float twoPi = 6.28318530717958647692f;
  if (shape == -1.0f) {
    for (int i = 0; i < w; ++i) a[i] = s[i] = 0.5f - 0.5f * std::cos(twoPi * (i + 0.5f) / W);
  } else if (shape == -2.0f) {
    BlackmanWindow(a, static_cast<unsigned>(w));
    std::copy(a, a + w, s);
  } else if (shape >= 0.0f) {
    std::vector<double> kbd(static_cast<size_t>(w));
    KaiserBesselDerivedWindow(kbd.data(), w, shape);
    for (int i = 0; i < w; ++i) a[i] = s[i] = static_cast<float>(kbd[i]);
  } else {
    const float centre = (W - 1.0f) / 2.0f;
    for (int i = 0; i < w; ++i) {
      const float phi = i + 0.5f;
      const float hann = 0.5f - 0.5f * std::cos(twoPi * phi / W);
      const float x = 2.0f * twoPi * (phi - centre) / W;
      // For even w the argument is 0 at i = w / 2 - 1, where sin(x) / x would be 0 / 0; its limit
      // is 1.
      a[i] = hann * (x == 0.0f ? 1.0f : std::sin(x) / x);
      s[i] = 1.0f;
    }
    if (w >= 2) ApplyKaiserWindow(s, w, 1, 14.0);
    const float g = static_cast<float>(hop) / (W / 2.0f);
    for (int i = 0; i < w; ++i) s[i] *= g;
  }
  double sum = 0.0;
  for (int i = 0; i < w; ++i) sum += static_cast<double>(a[i]) * s[i];
  // ga brings the sum of a * s to W / 2 and gs then brings it to hop, so products overlapped every
  // hop average 1. For W = 8 and hop = 2 the sum goes to 4, then to 2. A zero sum gives a zero
  // analysis window instead of a division by zero.
  const float ga = sum != 0.0 ? static_cast<float>((W / 2.0f) / sum) : 0.0f;
  const float gs = static_cast<float>(hop) / (W / 2.0f);
  for (int i = 0; i < w; ++i) {
    a[i] *= ga;
    s[i] *= gs;
  }
}

void OversampledFilterbank::Reset() {
  for (int c = 0; c < inputHistory.numChannels; ++c) {
    if (inputHistory.channelPointers[c]) std::fill_n(inputHistory.channelPointers[c], overlap, 0.0f);
    if (outputOverlap.channelPointers[c]) std::fill_n(outputOverlap.channelPointers[c], overlap, 0.0f);
  }
}

void OversampledFilterbank::Process(float** in, unsigned frames, float** spectra, int inOffset, int spectraOffset) {
  if (frames == 0 || numChannels <= 0 || hop <= 0) return;
  const int B = static_cast<int>(frames);
  const int F = B / hop;
  const int W = windowLength, N = fftLength, o = overlap;
  for (int c = 0; c < numChannels; ++c) {
    float* history = inputHistory.channelPointers[c];
    const float* x = in[c] + inOffset;
    for (int f = 0; f < F; ++f) {
      // Frame f ends at sample (f + 1) * hop of the block, so p is negative while it starts in the
      // history. With W = 8 and hop = 2, frame 0 takes 6 history samples and 2 new ones, and frame
      // 3 lies wholly in the block.
      const int p = (f + 1) * hop - W;
      const int m = std::max(0, -p);
      const int before = std::min(m, W);
      if (before > 0) Windowed(history + (o - m), analysisWindow.data(), before, frame.data());
      Windowed(x + p + before, analysisWindow.data() + before, W - before, frame.data() + before);
      std::fill(frame.begin() + W, frame.end(), 0.0f);
      fft.Forward(frame.data(), spectra[c] + spectraOffset + static_cast<size_t>(f) * (N + 2));
    }
    if (o <= 0) continue;
    // Runs after the channel's frames, which still need the old history. With o = 6 and B = 4, the
    // last 2 old samples move to the front and the 4 new ones follow.
    if (o > B) {
      std::memmove(history, history + B, sizeof(float) * static_cast<size_t>(o - B));
      std::copy(x, x + B, history + (o - B));
    } else {
      std::copy(x + (B - o), x + B, history);
    }
  }
}

void OversampledFilterbank::Synthesize(float** out, unsigned frames, float** spectra, int outOffset,
                                       int spectraOffset) {
  if (frames == 0 || numChannels <= 0 || hop <= 0) return;
  const int B = static_cast<int>(frames);
  const int F = B / hop;
  const int W = windowLength, N = fftLength, o = overlap;
  for (int c = 0; c < numChannels; ++c) {
    float* y = out[c] + outOffset;
    float* pending = o > 0 ? outputOverlap.channelPointers[c] : nullptr;
    const int d = std::min(B, std::max(o, 0));
    // The output is overwritten with what earlier calls left pending, and the frames below add to
    // it.
    if (d > 0) std::copy(pending, pending + d, y);
    std::fill(y + d, y + B, 0.0f);
    if (pending) {
      // Shifting first makes pending[0] the sample just after this block, which is where the
      // frames' spill is added.
      if (B < o) std::memmove(pending, pending + B, sizeof(float) * static_cast<size_t>(o - B));
      std::fill(pending + (o - d), pending + o, 0.0f);
    }
    for (int f = 0; f < F; ++f) {
      fft.Inverse(spectra[c] + spectraOffset + static_cast<size_t>(f) * (N + 2), frame.data());
      // g samples of the frame fit in the block and the rest spill: W = 8, hop = 2, B = 4 and f =
      // 1 put 2 in y and 6 in pending.
      const int g = std::min(W, B - f * hop);
      float* dst = y + f * hop;
      AddWindowed(frame.data(), synthesisWindow.data(), std::max(0, g), dst);
      if (g < W) AddWindowed(frame.data() + g, synthesisWindow.data() + g, W - g, pending);
    }
  }
}

OversampleInt::OversampleInt(int channels, int maxBlockSize, unsigned f, unsigned t, float sampleRate,
                             float kaiserShape)
    : up(new ResampleInt), down(new ResampleInt), factor(std::max(1u, f)) {
  // Makes taps - 2 a multiple of factor, so that GetLatency divides exactly: factor 4 raises 33
  // taps to 34, a delay of 8. A count below factor becomes factor + 2.
  taps = t < factor ? factor + 2 : t + ((factor + 2 - t % factor) % factor);
  up->SetChannels(channels, static_cast<int>(sampleRate), maxBlockSize);
  up->Design(static_cast<int>(factor), 1, static_cast<int>(taps), kaiserShape);
  // The decimator's input is at the high rate, so its rate and block size are both multiplied by
  // factor.
  down->SetChannels(channels, static_cast<int>(static_cast<float>(factor) * sampleRate),
                    maxBlockSize * static_cast<int>(factor));
  down->Design(1, static_cast<int>(factor), static_cast<int>(taps), kaiserShape);
}

OversampleInt::~OversampleInt() = default;

void OversampleInt::Upsample(unsigned frames, float** in, float** out) { up->Process(in, frames, out, 0); }

void OversampleInt::Downsample(unsigned frames, float** in, float** out) { down->Process(in, frames, out, 0); }

void OversampleInt::Reset() {
  up->Reset();
  down->Reset();
}

}  // namespace DSP
