/*
 * Splits audio into bands by filtering the lower ones and subtracting their sum from a delayed
 * copy of the input to get the top one. Configure designs the lower filters, loads them into the
 * convolvers of the chosen engine and sizes the delay to match. The streaming entry points mainly
 * differ in where the bands go: they hand Run a function that yields each destination, and Run
 * cuts the input into blocks for RunBlock. Init and then Configure must precede processing, and
 * Configure must follow a change of engine, since it loads only the current engine's convolvers.
 */
#include "dsp/kernels/FFTCrossover.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/kernels/Fir.h"
#include "dsp/kernels/PartConv.h"
#include "dsp/kernels/PartConvNoLock.h"

namespace {

// The clamp keeps log2 away from zero. A block of 480 gives log2 = 8.9 and so order 9, which is
// 512 samples.
unsigned RoundedLog2(int n) { return unsigned(std::lround(std::log2(double(std::max(n, 1))))); }

}  // namespace

Crossover::Crossover() : fir(std::make_shared<Fir>(std::vector<unsigned>{1024}, std::vector<unsigned>{})) {}

Crossover::~Crossover() = default;

Crossover& Crossover::operator=(const Crossover& other) {
  if (this == &other) return *this;
  // These convolvers are copied by value, not by pointer, so that the two objects do not run on
  // one shared filter state.
  noLockConvolvers.resize(other.noLockConvolvers.size());
  for (size_t b = 0; b < other.noLockConvolvers.size(); ++b) {
    if (!other.noLockConvolvers[b])
      noLockConvolvers[b].reset();
    else if (noLockConvolvers[b])
      *noLockConvolvers[b] = *other.noLockConvolvers[b];
    else
      noLockConvolvers[b] = std::make_shared<DSP::PartConvNoLock>(*other.noLockConvolvers[b]);
  }
  engine = other.engine;
  numBands = other.numBands;
  flag = other.flag;
  inputCopy = other.inputCopy;
  delay = other.delay;
  outputPointers = other.outputPointers;
  bandTables = other.bandTables;
  sourcePointers = other.sourcePointers;
  impulseResponses = other.impulseResponses;
  if (fir && other.fir)
    *fir = *other.fir;
  else if (other.fir)
    fir = std::make_shared<Fir>(*other.fir);
  return *this;
}

// Existing convolvers survive the resize, while the pointer tables go back to null until a block
// fills them. There is one response fewer than bands because the top band has no filter; the
// clamps stop a negative count from wrapping in size_t.
void Crossover::ResizeTables() {
  noLockConvolvers.resize(size_t(numBands));
  convolvers.resize(size_t(numBands));
  impulseResponses.resize(size_t(std::max(numBands - 1, 0)));
  bandTables.assign(size_t(numBands), nullptr);
  outputPointers.assign(size_t(numBands) * size_t(std::max(numChannels, 0)), nullptr);
  sourcePointers.assign(size_t(std::max(numChannels, 0)), nullptr);
}

void Crossover::Init(int channels, int sampleRate, int maxBlock) {
  DSP::AudioProcessor::Init(channels, sampleRate, maxBlock);
  inputCopy.Init(channels, sampleRate, maxBlock, 0, true);
  ResizeTables();
  // The delay always has room for the largest block.
  if (lastTaps > 0) {
    delay.Init(channels, sampleRate, maxBlock, (lastTaps - 1) / 2, true);
    delay.Reset(0.0f);
  }
}

void Crossover::SetMaxBlockSize(int frames) {
  Init(numChannels, subclassParam, frames);
  if (numBands > 1 && lastTaps > 0)
    Configure(numBands, lastTaps, lastCutoffs.data(), false, lastRate, lastWidth, lastShape);
}

// Builds a trapezoid over log frequency: 0 up to R, a raised-cosine rise to 1 at P, flat to V,
// then a fall to 0 at U. Each ramp is centred on a cutoff and limited by the log midpoints towards
// its neighbours, so the fall of one band and the rise of the next share their edges and add up to
// 1. With cutoffs 200 and 800 Hz and width 0, band 0 is 1 up to 100 Hz, 0.5 at 200 Hz and 0 from
// 400 Hz.
void Crossover::BandMagnitude(int bands, int N, const float* cutoffs, float fs, float width, int j, float* m) {
  std::vector<float> f(size_t(bands - 1));
  for (int i = 0; i < bands - 1; ++i) f[size_t(i)] = std::max(cutoffs[i], 0.001f);
  // A width of 1 or more makes s zero and the ramps empty. The first two tests in the bin loop
  // then catch every bin, so the divisions by P - R and U - V are not reached with zero.
  const float s = width > 1.0f ? 0.0f : 1.0f - width;
  const float nyquist = 0.5f * fs;
  const bool lastLower = j == bands - 2;
  float R, P;
  if (j == 0) {
    // The lowest band has no rise. Its start equals the -10 that the loop gives bin 0, so DC
    // passes.
    R = P = -10.0f;
  } else {
    const float a = std::log(f[size_t(j - 1)]);
    const float e = j == 1 ? std::log(f[0] / 2.0f) : (std::log(f[size_t(j - 2)]) + a) / 2.0f;
    const float g = (a + std::log(f[size_t(j)])) / 2.0f;
    const float K = s * std::min(a - e, g - a);
    R = a - K;
    P = a + K;
    // A first cutoff at the 0.001 floor empties band 0: its fall moves to -20, below bin 0's -10,
    // and band 1 starts there instead and takes over DC.
    if (j == 1 && f[0] <= 0.001f) R = P = -20.0f;
  }
  const float M = std::log(f[size_t(j)]);
  const float h = j == 0 ? std::log(f[0] / 2.0f) : (std::log(f[size_t(j - 1)]) + M) / 2.0f;
  const float q = lastLower ? (M + std::log(nyquist)) / 2.0f : (M + std::log(f[size_t(j + 1)])) / 2.0f;
  const float K2 = s * std::min(M - h, q - M);
  float V = M - K2, U = M + K2;
  if (j == 0 && f[0] <= 0.001f) V = U = -20.0f;
  const float pi = 3.14159265358979f;
  for (int k = 0; k <= N / 2; ++k) {
    const float l = k == 0 ? -10.0f : std::log(float(k) * fs / float(N));
    float v;
    if (P <= l && l <= V)
      v = 1.0f;
    else if (l <= R || l >= U)
      v = 0.0f;
    else if (R <= l && l < P)
      v = 0.5f - 0.5f * std::cos(pi * (l - R) / (P - R));
    else
      v = 0.5f + 0.5f * std::cos(pi * (l - V) / (U - V));
    m[k] = v;
  }
}

void Crossover::Configure(int bands, int N, const float* cutoffs, bool rebuild, float fs, float width, float shape) {
  if (N > 1000000) return;
  if (bands != numBands) {
    numBands = bands;
    ResizeTables();
  }
  if (bands <= 1) {
    latency = 0;
    return;
  }
  lastCutoffs.assign(cutoffs, cutoffs + bands - 1);
  lastTaps = N;
  lastRate = fs;
  lastWidth = width;
  lastShape = shape;
  const int rate = int(std::lround(fs));
  // SetChannels clears the histories, so it is skipped when a running bank only gets new taps.
  if (engine == kFilterBankEngine && (rebuild || multiConvolver.GetNumChannels() != unsigned(numChannels)))
    multiConvolver.SetChannels(unsigned(numChannels));
  std::vector<float> magnitude(static_cast<size_t>(N / 2 + 1)), ir(static_cast<size_t>(N));
  const unsigned order = RoundedLog2(maxBlockSize);
  for (int j = 0; j < bands - 1; ++j) {
    BandMagnitude(bands, N, cutoffs, fs, width, j, magnitude.data());
    // This has to come first: DesignFromMagnitude returns without writing when the transform for N
    // is not prepared.
    fir->PrepareRealPair(unsigned(N));
    fir->DesignFromMagnitude(magnitude.data(), unsigned(N), ir.data(), nullptr, 0, shape);
    if (rebuild) {
      if (noLockConvolvers[size_t(j)]) noLockConvolvers[size_t(j)]->Reset();
      if (convolvers[size_t(j)]) convolvers[size_t(j)]->Reset();
    }
    float* irs[1] = {ir.data()};
    if (engine == kFilterBankEngine) {
      multiConvolver.SetFilter(unsigned(j), ir.data(), unsigned(bands - 1), unsigned(N), rebuild);
    } else if (engine == kPartConvEngine) {
      auto& conv = convolvers[size_t(j)];
      // A convolver keeps its running state only while channels, rate and block size still match;
      // otherwise a new one takes its place.
      const bool reuse = !rebuild && conv &&
                         (numChannels == 0 || (conv->GetNumChannels() == numChannels &&
                                               conv->GetSubclassParam() == subclassParam &&
                                               conv->GetMaxBlockSize() == maxBlockSize));
      if (!reuse) {
        conv = std::make_shared<PartConv>();
        conv->Init(numChannels, rate, maxBlockSize);
      }
      if (numChannels > 0) conv->SetImpulseResponse(irs, N, 1);
      if (j == 0) {
        // Convolver 0 keeps its input spectra and the others read them through a plain pointer.
        // That pointer is set on each pass because convolver 0 may just have been replaced, and
        // RunBlock has to run band 0 first.
        conv->SetStoreInputSpectra(true);
      } else {
        conv->useSpectraSource = true;
        conv->spectraSource = convolvers[0].get();
      }
    } else {
      auto& conv = noLockConvolvers[size_t(j)];
      const bool reuse = !rebuild && conv &&
                         (numChannels == 0 || (conv->GetNumChannels() == unsigned(numChannels) &&
                                               rate == subclassParam && conv->GetMaxOrder() == order));
      if (!reuse)
        conv = std::make_shared<DSP::PartConvNoLock>(unsigned(N), unsigned(numChannels), 1u, order, order,
                                                     static_cast<DSP::ProcessingMemoryPool*>(nullptr),
                                                     static_cast<DSP::ProcessingFFTPool*>(nullptr), false);
      if (numChannels > 0) conv->SetImpulseResponse(unsigned(N), irs, !rebuild, false);
    }
    impulseResponses[size_t(j)] = ir;
  }
  // The filters are centred on tap (N - 1) / 2, and the delay must match that for the top band's
  // subtraction to line up. For N = 1024 both preroll and latency are 511.
  const int preroll = (N - 1) / 2;
  // An unchanged delay is left alone, so its stored signal carries on across a redesign.
  if (delay.capacity != maxBlockSize || delay.preroll != preroll || delay.numChannels != numChannels) {
    delay.Init(numChannels, subclassParam, maxBlockSize, preroll, true);
    delay.Reset(0.0f);
  }
  latency = N / 2 - 1;
}

void Crossover::Reset() {
  for (auto& c : noLockConvolvers)
    if (c) c->Reset();
  for (auto& c : convolvers)
    if (c) c->Reset();
  if (engine == kFilterBankEngine) multiConvolver.SetChannels(unsigned(numChannels));
  delay.Reset(0.0f);
}

void Crossover::RunBlock(float** source, unsigned frames, float** /*unused*/, bool /*inPlace*/) {
  const int C = numChannels;
  const int lower = numBands - 1;
  if (engine == kFilterBankEngine) {
    for (int b = 0; b < lower; ++b) bandTables[size_t(b)] = outputPointers.data() + size_t(b) * size_t(C);
    multiConvolver.Process(source, frames, bandTables.data(), 0, 0);
  } else {
    for (int b = 0; b < lower; ++b) {
      float** outs = outputPointers.data() + size_t(b) * size_t(C);
      if (engine == kPartConvEngine) {
        if (convolvers[size_t(b)]) convolvers[size_t(b)]->Process(source, frames, outs);
      } else if (noLockConvolvers[size_t(b)]) {
        noLockConvolvers[size_t(b)]->Process(frames, source, outs, false);
      }
    }
  }
  // Top band: the delayed input minus the lower bands.
  for (int c = 0; c < C; ++c) {
    const float* d = delay.channelPointers[size_t(c)];
    float* top = outputPointers[size_t(lower) * size_t(C) + size_t(c)];
    for (unsigned k = 0; k < frames; ++k) {
      float sum = 0.0f;
      for (int b = 0; b < lower; ++b) sum += outputPointers[size_t(b) * size_t(C) + size_t(c)][k];
      top[k] = d[k] - sum;
    }
  }
}

template <typename Dest>
void Crossover::Run(float** in, unsigned frames, Dest dest) {
  const int C = numChannels;
  // In-place use is recognised from band 0 of channel 0 alone, so callers must share the arrays of
  // all channels or of none.
  const bool inPlace = dest(0, 0, 0u) == (C > 0 ? in[0] : nullptr);
  const unsigned B = unsigned(std::max(maxBlockSize, 1));
  for (unsigned start = 0; start < frames; start += B) {
    const unsigned n = std::min(B, frames - start);
    float** source = sourcePointers.data();
    // Band 0 overwrites the input while other bands still need it, so the block is copied first.
    // Input of later blocks is still intact then, since band 0 writes only the current block's
    // range.
    if (inPlace) {
      for (int c = 0; c < C; ++c) sourcePointers[size_t(c)] = in[c] + start;
      inputCopy.Reset(0.0f);
      inputCopy.Write(sourcePointers.data(), n, 0);
      for (int c = 0; c < C; ++c) sourcePointers[size_t(c)] = inputCopy.channelPointers[size_t(c)];
    } else {
      for (int c = 0; c < C; ++c) sourcePointers[size_t(c)] = in[c] + start;
    }
    delay.Write(source, n, 0);
    for (int b = 0; b < numBands; ++b)
      for (int c = 0; c < C; ++c) outputPointers[size_t(b) * size_t(C) + size_t(c)] = dest(b, c, start);
    RunBlock(source, n, nullptr, inPlace);
    if (inPlace) inputCopy.Advance(int(n));
    // The delay advances only after RunBlock, which reads the delayed block through
    // delay.channelPointers.
    delay.Advance(int(n));
  }
}

void Crossover::Process(float** in, unsigned frames, float** out) {
  if (!out) out = in;
  if (numBands <= 1) {
    if (out != in)
      for (int c = 0; c < numChannels; ++c) std::memmove(out[c], in[c], frames * sizeof(float));
    return;
  }
  // Bands are spaced by the frames of the whole call, not of one block, so the pieces of a band
  // stay contiguous.
  Run(in, frames, [out, frames](int b, int c, unsigned start) { return out[c] + size_t(b) * frames + start; });
}

void Crossover::ProcessChannelMajor(float** in, unsigned frames, float*** out, int offset) {
  if (numBands <= 1) return;
  Run(in, frames, [out, offset](int b, int c, unsigned start) { return out[c][b] + offset + start; });
}

void Crossover::ProcessBandMajor(float** in, unsigned frames, float*** out, int offset) {
  if (numBands <= 1) return;
  Run(in, frames, [out, offset](int b, int c, unsigned start) { return out[b][c] + offset + start; });
}

void Crossover::ProcessFlat(float** in, unsigned frames, float** out, int offset) {
  if (numBands <= 1) return;
  const int C = numChannels;
  // For two channels, band 1 of channel 0 is out[2].
  Run(in, frames, [out, offset, C](int b, int c, unsigned start) { return out[c + b * C] + offset + start; });
}

void Crossover::ProcessToTails(float** in, unsigned frames, DSP::DataTail* bands, int offset) {
  if (numBands <= 1) return;
  Run(in, frames,
      [bands, offset](int b, int c, unsigned start) { return bands[b].channelPointers[size_t(c)] + offset + start; });
}

void Crossover::ProcessBuffer(float** in, int length, DSP::DataTail* bands) {
  const int B = maxBlockSize, C = numChannels;
  if (B <= 0 || C <= 0) return;
  DSP::DataTail input(C, B), output(C, numBands * B);
  // Rounds (length + latency) / B up, so that enough zeros follow to push the last samples out.
  // Length 1000, latency 511 and B = 512 give 2022 / 512 = 3 blocks.
  const int blocks = (length + B + latency - 1) / B;
  for (int i = 0; i < blocks; ++i) {
    for (int c = 0; c < C; ++c)
      for (int k = 0; k < B; ++k) {
        const int p = i * B + k;
        input.channelPointers[size_t(c)][k] = p < length ? in[c][p] : 0.0f;
      }
    Process(input.channelPointers.data(), unsigned(B), output.channelPointers.data());
    for (int b = 0; b < numBands; ++b)
      for (int c = 0; c < C; ++c)
        for (int k = 0; k < B; ++k) {
          const int p = i * B + k;
          // Every input sample gets its output, the last `latency` included.
          if (p >= latency && p - latency < length)
            bands[b].channelPointers[size_t(c)][p - latency] = output.channelPointers[size_t(c)][b * B + k];
        }
  }
}

// out keeps its old contents for a band without a stored response, such as the top one.
void Crossover::GetImpulseResponse(std::vector<float>& out, unsigned band) const {
  if (band < impulseResponses.size() && !impulseResponses[band].empty()) out = impulseResponses[band];
}
