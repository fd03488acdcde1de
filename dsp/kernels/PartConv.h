#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/kernels/AudioProcessor.h"
#include "dsp/kernels/RealFFT.h"

// Zero-latency partitioned convolution of several channels with long impulse
// responses. The head of the response is convolved at the block size B in
// uniform partitions (or, when it fits one block, by overlap-add). A longer
// response nests: level l >= 1 convolves the response from 2 b_l on in
// partitions of b_l = 2^l B samples, two per level and the rest at the deepest
// (b_l up to half the nesting limit), the head taking the first 4 B. A level's
// first output is due 2 b_l samples after its block starts, b_l after the
// block is complete, so its work for a block (transforms, products, overlap-
// add) is spread over the b_l / B top-level blocks that follow, by a schedule
// made at configuration that balances the work of all levels over the cycle
// of the deepest. No call thus carries a whole large transform pass; a
// transform costlier than the mean work of a top-level block is split in
// halves for the same reason.
// Calls may have any size: a call never needs to match B, and the signal
// state survives changing call sizes. The output's bits do not depend on the
// call sizes either: the block being filled meets the first partition in
// direct sums, and every transform waits for a whole block. Channel c uses
// response min(c, R - 1).
class PartConv : public DSP::AudioProcessor {
 public:
  PartConv();
  ~PartConv() override;
  PartConv(const PartConv&) = delete;
  PartConv& operator=(const PartConv&) = delete;

  // Allocates for the configuration; with unchanged values only resets.
  void Init(int numChannels, int subclassParam, int blockSize) override;
  // out may be null (the result replaces in) or equal to in. Blocks longer
  // than the block size are processed in pieces; nothing is allocated.
  void Process(float** in, unsigned frames, float** out) override;
  void Reset() override;
  // Copies `count` responses of `length` samples. A new length or count
  // rebuilds the levels and resets them; the same size swaps the spectra
  // only and keeps the signal running (no allocation then).
  void SetImpulseResponse(float** responses, int length, int count);
  // Single-partition mode: keep this call's input spectra for other
  // convolvers of the same configuration to read.
  void SetStoreInputSpectra(bool store);
  // The span of the response a nested level's block may reach: levels of
  // blocks b nest while 4 b fits (8192 samples by default). A smaller limit
  // makes fewer and shorter transforms and more partitions at the deepest
  // level; below 4 B the whole response runs in uniform partitions of B.
  // A new limit rebuilds the levels and resets them.
  void SetNestingLimit(int samples);
  int GetNestingLimit() const { return nestLimit; }
  // Uniform mode: where every odd tap of the first partition is zero (as in
  // a half-band or Hilbert response), its direct sums run on the block's
  // even and odd samples apart, skipping the zero products (the same bits).
  // Off only to compare the two forms.
  void SetParitySplit(bool allowed);
  bool UsesParitySplit() const { return parityHead; }

  // Read the input spectra of `spectraSource` (single-partition mode, same
  // configuration, processed earlier in the same call with the same frames).
  bool useSpectraSource = false;
  PartConv* spectraSource = nullptr;

  int GetNumPartitions() const { return numPartitions; }
  int GetFFTSize() const { return fftSize; }
  // Samples of the response convolved at the block size.
  int GetHeadLength() const { return headLength; }
  bool IsUniform() const { return uniform; }
  bool HasTail() const { return !levels.empty(); }
  // Top-level blocks per block of the deepest level.
  int GetCycleLength() const { return cycleLength; }
  int GetIRLength() const { return irLength; }
  // The levels beyond the head, 0 the shallowest.
  int GetNumLevels() const { return int(levels.size()); }
  int GetLevelBlockSize(int level) const;
  int GetLevelOffset(int level) const;  // first response sample
  int GetLevelPartitions(int level) const;
  // The schedule's estimated work per top-level block: its largest over the
  // cycle relative to its mean (1 for no levels).
  double GetScheduledPeakToMean() const { return schedulePeakToMean; }

 private:
  struct Level;
  struct Step;

  void Release();
  void Configure();
  void BuildSchedule();
  void ComputeSpectra();
  void SizeSpectraStore();
  void UpdateParity();
  void ProcessUniform(float** in, unsigned n, float** out);
  void ProcessSingle(float** in, unsigned n, float** out);
  // One channel's share of ProcessUniform: with an inverse transform for
  // the older partitions at the block's start and one for the first at its
  // end, or (transforms of two blocks) one for both at its end.
  const float* DirectSums(int c, int r, unsigned n);
  const float* ForwardBlock(int c);
  void ProcessSeparateInverses(int c, int r, unsigned n, float* out, bool complete, const float* olderOut);
  void ProcessSharedInverse(int c, int r, unsigned n, float* out, bool complete);
  void RunTick();
  void RunStep(const Step& step);
  // Adds the products of the older head partitions j < limit not yet summed.
  void AccumulateOlder(int limit);
  float* InputSpectrum(int c, int p) { return inputSpectra[size_t(c)].data() + size_t(p) * spectrumSize(); }
  float* IRSpectrum(int r, int p) { return irSpectra[size_t(r)].data() + size_t(p) * spectrumSize(); }
  size_t spectrumSize() const { return size_t(fftSize) + 2; }

  std::vector<std::vector<float>> irs;
  int headLength = 1;
  int numIRs = 1;
  int numPartitions = 1;
  int partitionLength = 1;
  int slot = 0;
  int fftSize = 0;
  int overlapLength = 0;
  bool uniform = false;
  int irLength = 1;
  int nestLimit = 8192;

  std::unique_ptr<DSP::FFTImpl<float>> fft;
  std::vector<float> timeBuffer;
  std::vector<float> spectrumSum;
  std::vector<std::vector<float>> inputSpectra;  // per channel, P spectra
  std::vector<std::vector<float>> irSpectra;     // per response, P spectra
  std::vector<std::vector<float>> overlap;
  std::vector<std::vector<float>> blockInput;  // uniform: the current block so far
  std::vector<std::vector<float>> olderSum;    // uniform: older partitions of the current block
  std::vector<std::vector<float>> olderTime;   // uniform: their output over this block and the next
  std::vector<std::vector<float>> headDirect;  // uniform: the first partition's sums over this block
  std::vector<std::vector<float>> headPadded;  // uniform: per response, its first partition after zeros
  // Parity split: per channel the block's even samples, then its odd ones,
  // halfRounded each; per response the first partition's even taps after
  // zeros; the two halves' sums.
  std::vector<std::vector<float>> blockHalves;
  std::vector<std::vector<float>> headHalfPadded;
  std::vector<float> halfSums;
  size_t halfRounded = 0;
  // Transforms of two blocks: the input and response spectra split into
  // real and imaginary parts (splitStride floats each) for the products.
  std::vector<std::vector<float>> inputSplit;  // per channel, P spectra
  std::vector<std::vector<float>> irSplit;     // per response, P spectra
  std::vector<const float*> productInputs, productResponses;
  uint32_t splitStride = 0;
  float* InputSplit(int c, int p) { return inputSplit[size_t(c)].data() + size_t(p) * 2 * splitStride; }
  float* IRSplit(int r, int p) { return irSplit[size_t(r)].data() + size_t(p) * 2 * splitStride; }
  bool parityAllowed = true;
  bool parityHead = false;
  int blockFill = 0;
  int olderDone = 1;
  std::vector<float*> chunkIn, chunkOut;

  bool storeInputSpectra = false;
  std::vector<std::vector<float>> spectraStore;  // per channel, one spectrum per hop
  int storeSlots = 0;

  // Levels beyond the head: every channel's input and the levels' pending
  // output, in rings indexed by the frame count since the last reset.
  std::vector<std::unique_ptr<Level>> levels;
  std::vector<Step> steps;            // by cycle phase, then level and job order
  std::vector<uint32_t> phaseStarts;  // steps of phase p: [phaseStarts[p], phaseStarts[p + 1])
  std::vector<std::vector<float>> inputRing, outputRing;
  uint32_t ringMask = 0;
  uint64_t frameCount = 0;  // top-level frames since the last reset
  uint64_t tickCount = 0;   // top-level blocks completed since the last reset
  int cycleLength = 1;
  double schedulePeakToMean = 1;
};
