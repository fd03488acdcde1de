#pragma once

#include <memory>
#include <vector>

namespace Util {
class FFTPool;
}
namespace IPP {
struct FFTState_Float;
}

namespace DSP {

class ProcessingMemoryPool;
class ProcessingFFTPool;
class ProcessingPools;

// Prepares in `pool` the transform orders a + 1 for a = first .. last.
void PrepareFFTOrders(ProcessingFFTPool* pool, unsigned first, unsigned last);

// Zero-latency convolution of C channels with R responses (C x R outputs;
// output (k, c) is channel c convolved with response k) for any call size.
// Partitions grow by powers of two from 2^minOrder up to 2^maxOrder; the
// largest size runs in a frequency-domain delay line. Buffers are reserved
// for the construction's maximum length and every transform order is
// prepared up front, so Process never allocates, and SetImpulseResponse
// does not either for responses up to that length.
class PartConvNoLock {
 public:
  PartConvNoLock(unsigned maxLength, unsigned channels, unsigned irs, unsigned minOrder, unsigned maxOrder,
                 ProcessingPools* host, bool useHostFFT);
  PartConvNoLock(unsigned maxLength, unsigned channels, unsigned irs, unsigned minOrder, unsigned maxOrder,
                 ProcessingMemoryPool* memoryPool, ProcessingFFTPool* fftPool, bool useHostFFT);
  // A copy shares the source's pools and has a local FFT pool of its own.
  PartConvNoLock(const PartConvNoLock& other);
  // Copies everything but the pools.
  PartConvNoLock& operator=(const PartConvNoLock& other);
  ~PartConvNoLock();

  // responses[k] holds `length` samples. The same length swaps the spectra
  // (and resets unless keepState); another length re-plans and resets.
  void SetImpulseResponse(unsigned length, float** responses, bool keepState, bool useHostFFT);
  void SetImpulseResponse(unsigned length, float** responses, bool keepState, bool useHostFFT, unsigned unused);
  void Reset();

  // in[0][c] is channel c; out[k][c] receives output (k, c), written or added.
  void Process(unsigned frames, float*** in, float*** out, bool accumulate);
  // In place: inOut[0] is the input and receives response 0's outputs.
  void Process(unsigned frames, float*** inOut, bool accumulate);
  // One response.
  void Process(unsigned frames, float** in, float** out, bool accumulate = false);
  void Process(unsigned frames, float** inOut);
  // One response, added into out[0][c].
  void ProcessAdd(unsigned frames, float** in, float*** out);
  // One channel, one response, in place.
  void Process(unsigned frames, float* inOut);

  void AttachPools(ProcessingMemoryPool* memoryPool, ProcessingFFTPool* fftPool);
  unsigned ScratchBytes() const { return 16 * maxSize + 8; }

  const std::vector<unsigned>& GetPartitionSizes() const { return partitionSizes; }
  unsigned GetNumTailPartitions() const { return numTailPartitions; }
  unsigned GetIRLength() const { return irLength; }
  unsigned GetNumChannels() const { return numChannels; }
  unsigned GetNumIRs() const { return numIRs; }
  unsigned GetMinOrder() const { return minOrder; }
  unsigned GetMaxOrder() const { return maxOrder; }

 private:
  void Setup(unsigned maxLength);
  void PrepareOrders();
  void Plan();
  void ComputeSpectra(float** responses, unsigned length);
  IPP::FFTState_Float* FFT(unsigned size);
  float* TakeScratch(unsigned floats, bool& pooled);
  void GiveScratch(float* p, unsigned floats, bool pooled);
  float* Sum(unsigned c, unsigned k) { return outputSums[c * numIRs + k].data(); }
  float* TailSum(unsigned c, unsigned k) { return tailSums[c * numIRs + k].data(); }

  ProcessingMemoryPool* memoryPool = nullptr;
  ProcessingFFTPool* fftPool = nullptr;
  std::shared_ptr<Util::FFTPool> localFFTPool;
  std::vector<int> fftSizes;
  unsigned irLength = 0;
  unsigned numChannels = 0;
  unsigned numIRs = 0;
  unsigned minOrder = 0;
  unsigned maxOrder = 0;
  std::vector<unsigned> partitionSizes;
  unsigned baseSize = 1;
  unsigned maxSize = 1;
  std::vector<float> timeScratch;
  std::vector<std::vector<float>> rings;
  std::vector<std::vector<float>> outputSums;
  std::vector<unsigned> levelSizes;
  std::vector<unsigned> levelReadPos;
  unsigned ringPos = 0;
  std::vector<float> spectrumScratch;
  std::vector<std::vector<float>> irSpectra;
  std::vector<std::vector<float>> tailSpectra;
  std::vector<std::vector<float>> tailSums;
  std::vector<unsigned> partitionOffsets;
  std::vector<unsigned> tailSlotOffsets;
  unsigned numTailPartitions = 0;
  unsigned outputOffset = 0;
  unsigned tailSlot = 0;
  unsigned ringLength = 0;
  std::vector<float**> inTable, outTable;
  std::vector<float*> channelTable;
};

}  // namespace DSP
