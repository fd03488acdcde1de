#pragma once

#include <memory>
#include <vector>

#include "dsp/blocks/AudioProcessor.h"
#include "dsp/blocks/RealFFT.h"

// Zero-latency partitioned convolution of several channels with long impulse
// responses. The head of the response is convolved at the block size B in
// uniform partitions (or, when it fits one block, by overlap-add); a longer
// response hands its tail to a nested convolver of block 2B, which may nest
// again. Calls may have any size: a call never needs to match B, and the
// signal state survives changing call sizes. The older partitions of the
// deepest level are accumulated in slices over the top-level blocks.
// Channel c uses response min(c, R - 1).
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
  // rebuilds the chain and resets it; the same size swaps the spectra only
  // and keeps the signal running (no allocation then).
  void SetImpulseResponse(float** responses, int length, int count);
  // Single-partition mode: keep this call's input spectra for other
  // convolvers of the same configuration to read.
  void SetStoreInputSpectra(bool store);

  // Read the input spectra of `spectraSource` (single-partition mode, same
  // configuration, processed earlier in the same call with the same frames).
  bool useSpectraSource = false;
  PartConv* spectraSource = nullptr;

  int GetNumPartitions() const { return numPartitions; }
  int GetFFTSize() const { return fftSize; }
  int GetHeadLength() const { return headLength; }
  bool IsUniform() const { return uniform; }
  bool HasTail() const { return hasTail; }
  const PartConv* GetTail() const { return tail.get(); }
  // Top-level blocks per block of the deepest nested convolver.
  int GetCycleLength() const { return cycleLength; }
  int GetIRLength() const { return irLength; }

 private:
  void Release();
  void Configure();
  void ComputeSpectra();
  void SizeSpectraStore();
  void ProcessUniform(float** in, unsigned n, float** out);
  void ProcessSingle(float** in, unsigned n, float** out);
  // Adds the products of the older partitions j < limit not yet summed.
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
  bool hasTail = false;
  std::unique_ptr<PartConv> tail;
  int irLength = 1;
  int nestLimit = 8192;

  // Tail feeding: 2B input frames collected, 2B output frames pending.
  std::vector<std::vector<float>> inputAccumulator;
  std::vector<std::vector<float>> tailOutput;
  int accumulated = 0;
  int tailRead = 0;

  std::unique_ptr<DSP::FFTImpl<float>> fft;
  std::vector<float> timeBuffer;
  std::vector<float> spectrumSum;
  std::vector<std::vector<float>> inputSpectra;  // per channel, P spectra
  std::vector<std::vector<float>> irSpectra;     // per response, P spectra
  std::vector<std::vector<float>> overlap;
  std::vector<std::vector<float>> blockInput;    // uniform: the current block so far
  std::vector<std::vector<float>> olderSum;      // uniform: older partitions of the current block
  int blockFill = 0;
  int olderDone = 1;
  std::vector<float*> pointerTable;
  std::vector<float*> chunkIn, chunkOut, accumPointers, tailPointers;

  bool storeInputSpectra = false;
  std::vector<std::vector<float>> spectraStore;  // per channel, one spectrum per hop
  int storeSlots = 0;

  bool isTop = true;
  int deepestPartitions = 0;
  int cycleLength = 1;
  int blockCounter = 0;
  PartConv* deepest = nullptr;
};
