#pragma once

#include <memory>
#include <vector>

#include "dsp/kernels/OversampledFilterbank.h"
#include "dsp/blocks/PsychoacousticModel.h"
#include "dsp/kernels/RunningSmoothers.h"
#include "dsp/blocks/ZAVLimiter.h"
#include "math/IPPAliases.h"
#include "math/IPPFFT.h"

namespace DSP {
namespace Shared {
namespace ZAV {

// Psychoacoustic gain computer of the limiter: eight release envelopes from
// fastest to slowest run side by side; per hop the audibility of each one's
// distortion is measured against the input's masking thresholds and the
// output interpolates between the two candidates around the fastest one
// that stays inaudible. Works in whole hops; init allocates, process does
// not.
// The hop's loops in vector form, each value by the operations of the plain
// loop (the same bits).
namespace PsychoKernels {
// dst[i] = gr[i] > 400 ? 0 : x[i] * gain[i].
void MaskedProducts(const float* x, const float* gain, const float* gr, unsigned n, float* dst);
// p[b] = re^2 + im^2 of the interleaved spectrum s.
void Powers(const float* s, unsigned bins, float* p);
// diff[b] = (ref.re - g s.re)^2 + (ref.im - g s.im)^2.
void DifferencePowers(const float* ref, const float* s, float g, unsigned bins, float* diff);
// energy[k] += double(re)^2 + double(im)^2 over the bins of spectrum k in
// increasing order, for k < 8; beside them referenceSum += reference[b] in
// the same order.
void CandidateEnergies(const float* const* s, const float* reference, unsigned bins, double* energy,
                       double& referenceSum);
// dst[i] = x[i] * w[i].
void Windowed(const float* x, const float* w, unsigned n, float* dst);
// dst[2 i] = a[i] * w[i], dst[2 i + 1] = b[i] * w[i]: two real frames as one
// complex frame; squares[0] and [1] gain the sums of the two frames' squares
// (in float over runs of 128 values, the runs' sums in double).
void WindowedPair(const float* a, const float* b, const float* w, unsigned n, float* dst, double* squares);
// The sum of x[0 .. n - 1] in double precision, in no fixed order.
double Sum(const float* x, unsigned n);
// DifferencePowerLanes of eight spectra given as four transforms z[j] of
// complex frames a + i b of n points (n + 1 values, the last one a copy of
// the first), whose two real spectra are A[f] = (z[f] + conj z[n - f]) / 2 and
// B[f] = (z[f] - conj z[n - f]) / 2i: candidates 2 j and 2 j + 1. Each gain
// g[k] is half the real spectrum's (twice A and B are formed, exactly).
void DifferencePowerPairLanes(const float* ref, const float* const* z, const float* g, unsigned n, float* lanes);
// q2[i] = q * q with q = (double(e[i]) + 1e-13) / (double(t[i]) + 1e-12).
void SquaredRatios(const float* e, const float* t, unsigned n, double* q2);
// DifferencePowers of the eight spectra s[k] with their gains g[k], side by
// side: lanes[8 b + k] is spectrum k's value at bin b.
void DifferencePowerLanes(const float* ref, const float* const* s, const float* g, unsigned bins, float* lanes);
// score[k] += q * q for i = 0 .. n - 1 in order, q = (double(e[8 i + k]) +
// 1e-13) / (double(t[i]) + 1e-12), for k < 8.
void AddSquaredRatioLanes(const float* e, const float* t, unsigned n, double* score);
}  // namespace PsychoKernels

class LimEnvelopePsycho {
 public:
  static constexpr unsigned kCandidates = 8;

  LimEnvelopePsycho();
  // Not copied: the candidates' lanes keep the candidates' addresses.
  LimEnvelopePsycho(const LimEnvelopePsycho&) = delete;
  LimEnvelopePsycho& operator=(const LimEnvelopePsycho&) = delete;
  void init(unsigned channels, unsigned maxBlock, float fs);
  void reset();
  // n must be a multiple of hop(). input: the signal aligned with the
  // candidates' gains; overshoot: dB over the ceiling per detection channel
  // (one when linked); out: gain reduction rows in dB (only the first is
  // written when linked). maskOut/maskIn: thresholds of the last hop,
  // channels x bands, either may be null.
  void process(float** input, float** overshoot, float** out, unsigned n, float* maskOut, const float* maskIn);

  unsigned latency() const { return candidateLatency_ + extraLatency_; }
  unsigned hop() const { return h_; }
  unsigned bands() const { return B_; }
  // The candidates' own latency (the input must be delayed by it).
  unsigned candidateLatency() const { return candidateLatency_; }
  static unsigned latencyFor(float fs);
  static unsigned hopFor(float fs);
  // Candidate k's hold (s), release (s) and character.
  static void candidateTimes(unsigned k, float& hold, float& release, float& character);

  bool linked = true;
  // The candidates of a curve run side by side in vector lanes, and so do
  // their scores (false: one after another; the same output either way).
  // Changed only before the first hop or after reset().
  bool sideBySide = true;
  // With sideBySide, the candidate frames of a channel go through the
  // transform two at a time, as the real and imaginary parts of one complex
  // frame (false: one real transform each). The spectra then differ from the
  // real transforms' by float rounding of the pair's larger one; the pairs
  // are neighbouring candidates of one channel, alike in level.
  bool pairedTransforms = true;
  float character = 1.0f;
  float upperIndex = 100.0f;

  // The fractional candidate index of the last hop, before smoothing.
  float lastIndex() const { return lastF_; }

 private:
  static unsigned analysisSize(float fs);
  void processHop(float** input, float** overshoot, float** out, unsigned offset, float* maskOut,
                  const float* maskIn);
  float chooseIndex();

  unsigned channels_ = 0, N_ = 0, h_ = 0, bins_ = 0, B_ = 0;
  unsigned extraLatency_ = 0, candidateLatency_ = 0;
  float fs_ = 0.0f;
  bool ready_ = false;

  std::vector<LimEnvelope> candidates_;  // candidate-major: k * curves + channel
  std::vector<LimEnvelopeLanes> lanes_;  // per channel, its candidates; empty when they cannot
  std::vector<float> hopGr_;             // one hop of gain reduction per candidate row
  OversampledFilterbank inputBank_, candidateBank_;
  Psychoacoust model_;

  // Gain-reduction rings per candidate row, read L samples back.
  std::vector<std::vector<float>> grRing_;
  unsigned grMask_ = 0, grPos_ = 0;
  // Candidate outputs, 16 hops per row (k * channels + channel).
  std::vector<std::vector<float>> candidateOut_;
  std::vector<float*> candidateHop_;
  unsigned hopIndex_ = 0;
  // Input spectra and powers of the last 8 hops.
  std::vector<std::vector<float>> spectrumRing_;  // slot * channels + channel, N + 2
  std::vector<std::vector<float>> powerRing_;     // slot * channels + channel, bins
  std::vector<float*> spectrumPtrs_, powerPtrs_;
  unsigned slot_ = 0;
  std::vector<std::vector<float>> thresholds_;  // per channel, bands
  std::vector<float*> thresholdPtrs_;
  std::vector<std::vector<float>> candidateSpectra_;  // k * channels + channel, N + 2
  std::vector<float*> candidateSpectrumPtrs_;
  // The complex transform of two candidate frames, its frame and the pairs'
  // spectra.
  std::unique_ptr<IPP::FFTImpl<IPP::FFTState_Complex_Float_Interleaved, IPP::Complex_Float>> pairFft_;
  aligned_vector<float> pairFrame_, pairSpectra_;  // the spectra: channel-major, pairStride_ each
  size_t pairStride_ = 0;
  float* pairSpectrum(unsigned c, unsigned pair) {
    return pairSpectra_.data() + (size_t(c) * (kCandidates / 2) + pair) * pairStride_;
  }
  std::vector<float> difference_, energies_;
  std::vector<float> differenceLanes_, energyLanes_;  // the eight candidates' side by side
  std::vector<double> ratios_;  // per band, one channel's squared ratios
  std::vector<double> score_;
  std::vector<float> maxHistory_, avgHistory_;  // kCandidates x 3
  std::vector<float> v_;
  RunningHann<float> decision_;
  std::vector<float> decided_;  // one hop of the smoothed index
  std::vector<float> hopGains_;  // per curve, one hop of linear gains
  float lastF_ = 0.0f;
};

}  // namespace ZAV
}  // namespace Shared
}  // namespace DSP
