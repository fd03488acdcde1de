/*
 * Changes the sample rate of several channels by an integer factor, with one low-pass design
 * shared by a separate FIR state per channel. A changed design or channel layout goes through
 * Rebuild, which discards the channel states and their history and makes new ones from the current
 * taps. Process streams blocks through these states, so successive calls must carry successive
 * audio; Reset starts a new stream with the same design.
 */
#include "dsp/kernels/ResampleInt.h"

#include <algorithm>
#include <cmath>

#include "dsp/kernels/Windows.h"

namespace IPP {

MRFImpl<MRFState_Float, float>::MRFImpl(int up, int down, const float* t, int n, int uPhase, int dPhase,
                                        int reserveOutputs)
    : upFactor(up), downFactor(down), numTaps(n), upPhase(uPhase), downPhase(dPhase), taps(t, t + n) {
  work.resize(static_cast<size_t>(std::max(1, FIRMRGetBufSize_32f(n, up, down))));
  // One slot per input sample the taps can span: 25 taps at up 4 need (25 + 3) / 4 = 7.
  delayLine.assign(static_cast<size_t>((n + up - 1) / up), 0.0f);
  FIRMRInitAlloc_32f(&state, up, down, taps.data(), n, delayLine.data(), uPhase, dPhase);
  if (state && reserveOutputs > 0) state->scratch.reserve(static_cast<size_t>(reserveOutputs));
}

// The body runs before the member vectors are destroyed, so the delay line and taps handed to the
// state outlive it.
MRFImpl<MRFState_Float, float>::~MRFImpl() { FIRMRFree_32f(state); }

void MRFImpl<MRFState_Float, float>::Reset() {
  std::fill(delayLine.begin(), delayLine.end(), 0.0f);
  FIRMRReset_32f(&state, upFactor, downFactor, taps.data(), numTaps, upPhase, downPhase);
}

void MRFImpl<MRFState_Float, float>::Process(const float* src, float* dst, int iterations) {
  FIRMR_32f(src, dst, iterations, state);
}

void MRFImpl<MRFState_Float, float>::GetDelayLine(float* dst) const { FIRMRGetDlyLine_32f(state, dst); }

void MRFImpl<MRFState_Float, float>::SetDelayLine(const float* src) { FIRMRSetDlyLine_32f(state, src); }

}  // namespace IPP

namespace DSP {

ResampleInt::ResampleInt() { DesignTaps(); }

ResampleInt::ResampleInt(const ResampleInt& other) { *this = other; }

// The copy gets channel states of its own. Rebuild must come before the loop: it creates them with
// empty history and sizes stateCopy, through which each delay line is then carried over.
ResampleInt& ResampleInt::operator=(const ResampleInt& other) {
  if (this == &other) return *this;
  numChannels = other.numChannels;
  inputRate = other.inputRate;
  inputBlockSize = other.inputBlockSize;
  upFactor = other.upFactor;
  downFactor = other.downFactor;
  numTaps = other.numTaps;
  beta = other.beta;
  taps = other.taps;
  Rebuild();
  for (size_t c = 0; c < channelFilters.size() && c < other.channelFilters.size(); ++c) {
    other.channelFilters[c]->GetDelayLine(stateCopy.data());
    channelFilters[c]->SetDelayLine(stateCopy.data());
  }
  return *this;
}

ResampleInt::~ResampleInt() = default;

void ResampleInt::SetChannels(int channels, int rate, int blockSize) {
  if (channels == numChannels && rate == inputRate) {
    Reset();
    return;
  }
  numChannels = channels;
  inputRate = rate;
  inputBlockSize = blockSize;
  Rebuild();
  Reset();
}

void ResampleInt::Design(int up, int down, int n, float b) {
  if (up == upFactor && down == downFactor && n == numTaps && b == beta) return;
  upFactor = up;
  downFactor = down;
  numTaps = n;
  beta = b;
  DesignTaps();
  Rebuild();
}

// Windowed sinc over the first n - 1 taps, the last one being zero. For n = 64 the 63 active taps
// are symmetric about tap 31, the same 64 / 2 - 1 that Rebuild stores as latency. Below two taps
// whatever exists stays zero.
void ResampleInt::DesignTaps() {
  const int n = numTaps;
  taps.assign(static_cast<size_t>(std::max(n, 0)), 0.0f);
  if (n < 2) return;
  const int active = n - 1;
  const double centre = (n - 2) / 2.0;
  const double scale = M_PI / std::max(upFactor, downFactor);
  for (int j = 0; j < active; ++j) {
    const double x = (j - centre) * scale;
    taps[j] = x == 0.0 ? 1.0f : static_cast<float>(std::sin(x) / x);
  }
  taps[n - 1] = 0.0f;
  if (active >= 2) ApplyKaiserWindow(taps.data(), active, 2, beta);
  double sum = 0.0;
  for (int j = 0; j < active; ++j) sum += taps[j];
  if (sum != 0.0) {
    // Upsampling has one input for every upFactor output positions, so the taps must sum to
    // upFactor to keep a constant signal's level. This follows the window, which changes the sum.
    const float g = static_cast<float>(upFactor / sum);
    for (int j = 0; j < active; ++j) taps[j] *= g;
  }
}

void ResampleInt::Rebuild() {
  channelFilters.clear();
  const int reserve = std::max(1, inputBlockSize) * std::max(1, upFactor) + upFactor;
  if (!taps.empty()) {
    for (int c = 0; c < numChannels; ++c)
      channelFilters.emplace_back(new IPP::MRFImpl<IPP::MRFState_Float, float>(
          upFactor, downFactor, taps.data(), numTaps, 0, 0, reserve));
  }
  stateCopy.assign(static_cast<size_t>((std::max(numTaps, 1) + upFactor - 1) / std::max(upFactor, 1)), 0.0f);
  latency = numTaps / 2 - 1;
}

int ResampleInt::Iterations(unsigned frames) const {
  // At up 1 and down 4, 480 frames give 120 iterations of one output each; at up 2 and down 1 they
  // give 480 iterations of two outputs. Frames beyond a multiple of downFactor are not read.
  return upFactor <= 1 ? static_cast<int>(frames / static_cast<unsigned>(std::max(downFactor, 1)))
                       : static_cast<int>(frames);
}

void ResampleInt::Process(float** in, unsigned frames, float** out, unsigned inOffset) {
  const int iterations = Iterations(frames);
  for (size_t c = 0; c < channelFilters.size(); ++c) {
    const float* src = in[c] + inOffset;
    // In place, the result starts at in[c] itself, not at inOffset, and needs room there for
    // iterations * upFactor samples.
    float* dst = out ? out[c] : in[c];
    channelFilters[c]->Process(src, dst, iterations);
  }
}

void ResampleInt::Process(unsigned index, const float* in, unsigned frames, float* out) {
  if (index >= channelFilters.size()) return;
  channelFilters[index]->Process(in, out, Iterations(frames));
}

void ResampleInt::Reset() {
  for (auto& f : channelFilters) f->Reset();
}

}  // namespace DSP
