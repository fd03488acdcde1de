/*
 * Convolves every input channel with every response without added delay, splitting the response
 * into partitions that grow with distance from its start. Plan lays them out and ComputeSpectra
 * fills in their spectra; both must match irLength before Process runs. Process copies input into
 * one ring per channel, convolves each chunk with the first partition at once, and runs a later
 * partition once a block of its size is gathered. All results meet in outputSums, from which the
 * output is read, so ringPos, outputOffset and levelReadPos must stay in step.
 */
#include "dsp/kernels/PartConvNoLock.h"

#include <algorithm>
#include <cstring>

#include "dsp/kernels/ProcessingPools.h"
#include "math/FFTPool.h"
#include "math/IPPFFT.h"

namespace DSP {

namespace {

// Parts are interleaved, and srcDst is read into locals first because both results need its old
// values. (1 + 2i) times (3 + 4i) gives 3 - 8 = -5 and 4 + 6 = 10.
void ComplexMulInPlace(size_t bins, const float* a, float* srcDst) {
  for (size_t k = 0; k < bins; ++k) {
    const float ar = a[2 * k], ai = a[2 * k + 1], br = srcDst[2 * k], bi = srcDst[2 * k + 1];
    srcDst[2 * k] = ar * br - ai * bi;
    srcDst[2 * k + 1] = ar * bi + ai * br;
  }
}

void ComplexMulAdd(size_t bins, const float* a, const float* b, float* acc) {
  for (size_t k = 0; k < bins; ++k) {
    const float ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
    acc[2 * k] += ar * br - ai * bi;
    acc[2 * k + 1] += ar * bi + ai * br;
  }
}

unsigned OrderOfSize(unsigned size) {
  unsigned o = 0;
  while ((1u << o) < size) ++o;
  return o;
}

void Zero(std::vector<float>& v) { std::fill(v.begin(), v.end(), 0.0f); }

}  // namespace

void PrepareFFTOrders(ProcessingFFTPool* pool, unsigned first, unsigned last) {
  if (!pool) return;
  // A block of 2^a samples needs a transform of twice its length: 64 samples convolved with a
  // 64-sample partition give 127, which fit in 128 without wrapping round.
  for (unsigned a = first; a <= last; ++a) pool->PrepareFFT(a + 1);
}

PartConvNoLock::PartConvNoLock(unsigned maxLength, unsigned channels, unsigned irs, unsigned minOrd, unsigned maxOrd,
                               ProcessingPools* host, bool useHostFFT)
    : PartConvNoLock(maxLength, channels, irs, minOrd, maxOrd, static_cast<ProcessingMemoryPool*>(host),
                     static_cast<ProcessingFFTPool*>(host), useHostFFT) {}

PartConvNoLock::PartConvNoLock(unsigned maxLength, unsigned channels, unsigned irs, unsigned minOrd, unsigned maxOrd,
                               ProcessingMemoryPool* memory, ProcessingFFTPool* fftPoolIn, bool useHostFFT)
    : memoryPool(memory),
      fftPool(useHostFFT ? fftPoolIn : nullptr),
      localFFTPool(std::make_shared<Util::FFTPool>(String("PartConvNoLockLocalFFTPool"))),
      numChannels(channels),
      numIRs(std::max(irs, 1u)),
      minOrder(minOrd),
      maxOrder(std::max(minOrd, maxOrd)) {
  Setup(maxLength);
}

// The pools are set before the assignment because operator= leaves them alone, yet reserves memory
// and prepares transforms through them.
PartConvNoLock::PartConvNoLock(const PartConvNoLock& other)
    : memoryPool(other.memoryPool),
      fftPool(other.fftPool),
      localFFTPool(std::make_shared<Util::FFTPool>(String("PartConvNoLockLocalFFTPool"))) {
  *this = other;
}

PartConvNoLock& PartConvNoLock::operator=(const PartConvNoLock& other) {
  if (this == &other) return *this;
  fftSizes = other.fftSizes;
  irLength = other.irLength;
  numChannels = other.numChannels;
  numIRs = other.numIRs;
  minOrder = other.minOrder;
  maxOrder = other.maxOrder;
  partitionSizes = other.partitionSizes;
  baseSize = other.baseSize;
  maxSize = other.maxSize;
  timeScratch = other.timeScratch;
  rings = other.rings;
  outputSums = other.outputSums;
  levelSizes = other.levelSizes;
  levelReadPos = other.levelReadPos;
  ringPos = other.ringPos;
  spectrumScratch = other.spectrumScratch;
  irSpectra = other.irSpectra;
  tailSpectra = other.tailSpectra;
  tailSums = other.tailSums;
  partitionOffsets = other.partitionOffsets;
  tailSlotOffsets = other.tailSlotOffsets;
  numTailPartitions = other.numTailPartitions;
  outputOffset = other.outputOffset;
  tailSlot = other.tailSlot;
  ringLength = other.ringLength;
  inTable = other.inTable;
  outTable = other.outTable;
  channelTable = other.channelTable;
  PrepareOrders();
  if (memoryPool) memoryPool->Reserve(ScratchBytes());
  return *this;
}

PartConvNoLock::~PartConvNoLock() = default;

void PartConvNoLock::Setup(unsigned maxLength) {
  baseSize = 1u << minOrder;
  maxSize = 1u << maxOrder;
  fftSizes.clear();
  for (unsigned o = minOrder; o <= maxOrder; ++o) fftSizes.push_back(int(1u << (o + 1)));

  // Partitions a response of maxLength samples needs.
  unsigned sum = baseSize, k = 1, o = minOrder;
  // Counts partitions with the same growth as Plan. Orders 6 to 8 and 1000 samples give 64, 64,
  // 128, 256, 256, 256, so k = 6.
  while (sum < maxLength) {
    sum += 1u << o;
    ++k;
    if (o < maxOrder) ++o;
  }
  const size_t spectrumFloats = 2 * size_t(maxSize) + 2;
  rings.assign(numChannels, std::vector<float>());
  for (auto& r : rings) r.reserve(maxSize);
  outputSums.assign(size_t(numChannels) * numIRs, std::vector<float>(2 * size_t(maxSize), 0.0f));
  partitionSizes.reserve(k);
  partitionOffsets.reserve(k);
  tailSlotOffsets.reserve(k);
  irSpectra.assign(numIRs, std::vector<float>());
  for (auto& s : irSpectra) s.reserve(spectrumFloats * k);
  tailSpectra.assign(numChannels, std::vector<float>());
  for (auto& s : tailSpectra) s.reserve(spectrumFloats * k);
  tailSums.assign(size_t(numChannels) * numIRs, std::vector<float>(spectrumFloats, 0.0f));
  levelSizes.reserve(maxOrder - minOrder + 1);
  levelReadPos.reserve(maxOrder - minOrder + 1);
  // Local scratch serves the spectra and, without a memory pool, processing.
  timeScratch.assign(2 * size_t(maxSize), 0.0f);
  spectrumScratch.assign(spectrumFloats, 0.0f);
  if (memoryPool) memoryPool->Reserve(ScratchBytes());
  inTable.assign(1, nullptr);
  outTable.assign(numIRs, nullptr);
  channelTable.assign(numChannels, nullptr);
  PrepareOrders();

  // A unit impulse per response gives the object a valid plan before SetImpulseResponse is first
  // called.
  std::vector<std::vector<float>> unit(numIRs, std::vector<float>(1, 1.0f));
  std::vector<float*> pointers;
  for (auto& u : unit) pointers.push_back(u.data());
  irLength = 1;
  Plan();
  ComputeSpectra(pointers.data(), 1);
  Reset();
}

void PartConvNoLock::PrepareOrders() {
  for (unsigned o = minOrder; o <= maxOrder; ++o) {
    if (fftPool)
      fftPool->PrepareFFT(o + 1);
    else
      localFFTPool->Prepare(o + 1);
  }
}

void PartConvNoLock::AttachPools(ProcessingMemoryPool* memory, ProcessingFFTPool* fft) {
  memoryPool = memory;
  fftPool = fft;
  if (memoryPool) memoryPool->Reserve(ScratchBytes());
  PrepareOrders();
}

IPP::FFTState_Float* PartConvNoLock::FFT(unsigned size) {
  const unsigned order = OrderOfSize(size);
  return fftPool ? fftPool->GetFFT(order) : localFFTPool->Get(order);
}

// Without a pool the result is null and the caller falls back on a member buffer; pooled records
// this, so that GiveScratch returns only pool memory.
float* PartConvNoLock::TakeScratch(unsigned floats, bool& pooled) {
  pooled = memoryPool != nullptr;
  return pooled ? static_cast<float*>(memoryPool->Allocate(floats * sizeof(float))) : nullptr;
}

void PartConvNoLock::GiveScratch(float* p, unsigned floats, bool pooled) {
  if (pooled && p) memoryPool->Free(p, floats * sizeof(float));
}

// Works from irLength, which must be set first. It leaves ringPos, outputOffset and outputSums as
// they were, so Reset has to follow before Process runs.
void PartConvNoLock::Plan() {
  const unsigned L = irLength;
  partitionSizes.clear();
  partitionSizes.push_back(baseSize);
  unsigned sum = baseSize, o = minOrder, levels = 1;
  numTailPartitions = 0;
  // The second partition repeats the base size, and later ones double until maxSize, which then
  // repeats. Each thus starts at least its own length into the response, so its input block is
  // complete by the time its first output is due.
  while (sum < L) {
    partitionSizes.push_back(1u << o);
    if (o == maxOrder) ++numTailPartitions;
    sum += 1u << o;
    if (sum < L && o < maxOrder) {
      ++o;
      ++levels;
    }
  }
  // The ring is as long as the largest level, and every level size divides it, so no block runs
  // over its end. Base 64 with three levels gives 256.
  ringLength = baseSize << (levels - 1);
  for (auto& r : rings) r.assign(ringLength, 0.0f);
  levelSizes.clear();
  levelReadPos.clear();
  for (unsigned i = 0; i < levels; ++i) {
    levelSizes.push_back(baseSize << i);
    levelReadPos.push_back(0);
  }
  partitionOffsets.clear();
  unsigned total = 0;
  for (unsigned s : partitionSizes) {
    partitionOffsets.push_back(total);
    total += 2 * s + 2;
  }
  for (auto& s : irSpectra) s.assign(total, 0.0f);
  const unsigned slotFloats = 2 * maxSize + 2;
  tailSlotOffsets.clear();
  for (unsigned q = 0; q < numTailPartitions; ++q) tailSlotOffsets.push_back(q * slotFloats);
  for (auto& s : tailSpectra) s.assign(size_t(numTailPartitions) * slotFloats, 0.0f);
  for (auto& s : tailSums) s.assign(slotFloats, 0.0f);
  tailSlot = 0;
}

void PartConvNoLock::ComputeSpectra(float** responses, unsigned length) {
  bool pooled = false;
  float* scratch = TakeScratch(2 * maxSize, pooled);
  if (!scratch) scratch = timeScratch.data();
  unsigned offset = 0;
  for (size_t p = 0; p < partitionSizes.size(); ++p) {
    const unsigned s = partitionSizes[p];
    // The last partition may reach past the response, and the rest of its buffer stays zero: with
    // 1000 samples, a 256-sample partition starting at 768 copies 232.
    const unsigned n = offset < length ? std::min(s, length - offset) : 0;
    IPP::FFTState_Float* state = FFT(2 * s);
    for (unsigned k = 0; k < numIRs; ++k) {
      std::fill(scratch, scratch + 2 * s, 0.0f);
      if (n) std::memcpy(scratch, responses[k] + offset, n * sizeof(float));
      IPP::FFTFwd_RToCCS_32f(scratch, irSpectra[k].data() + partitionOffsets[p], state);
    }
    offset += s;
  }
  GiveScratch(pooled ? scratch : nullptr, 2 * maxSize, pooled);
}

void PartConvNoLock::SetImpulseResponse(unsigned length, float** responses, bool keepState, bool /*useHostFFT*/) {
  if (!responses || length == 0) return;
  // An equal length keeps the layout valid, so only the spectra change. With keepState, output
  // already summed still carries the old response, while stored tail input meets the new one from
  // the next tail block on.
  if (length == irLength) {
    ComputeSpectra(responses, length);
    if (!keepState) Reset();
    return;
  }
  // A new length resizes the ring and the tail slots, so history is dropped whatever keepState
  // says. Without Reset, a ringPos of 200 would lie outside a ring shrunk to 64.
  irLength = length;
  Plan();
  ComputeSpectra(responses, length);
  Reset();
}

void PartConvNoLock::SetImpulseResponse(unsigned length, float** responses, bool keepState, bool useHostFFT,
                                        unsigned) {
  SetImpulseResponse(length, responses, keepState, useHostFFT);
}

void PartConvNoLock::Reset() {
  for (auto& r : rings) Zero(r);
  for (auto& s : outputSums) Zero(s);
  for (auto& s : tailSpectra) Zero(s);
  for (auto& s : tailSums) Zero(s);
  ringPos = 0;
  outputOffset = 0;
  tailSlot = 0;
  std::fill(levelReadPos.begin(), levelReadPos.end(), 0u);
}

void PartConvNoLock::Process(unsigned frames, float*** in, float*** out, bool accumulate) {
  bool pooledT = false, pooledS = false;
  float* T = TakeScratch(2 * maxSize, pooledT);
  float* S = TakeScratch(2 * maxSize + 2, pooledS);
  if (!T) T = timeScratch.data();
  if (!S) S = spectrumScratch.data();
  const unsigned S0 = baseSize;
  const unsigned levels = unsigned(levelSizes.size());
  const unsigned outLength = 2 * maxSize;
  unsigned frame = 0;
  while (frame < frames) {
    // A chunk never crosses the end of a base block. With base 64, ringPos 100 and 200 frames, the
    // chunks are 28, 64, 64 and 44.
    const unsigned d = std::min({frames - frame, S0, S0 - (ringPos - levelReadPos[0])});
    // All channels are stored before any output of this chunk is written, which lets in and out
    // share buffers.
    for (unsigned c = 0; c < numChannels; ++c) std::memcpy(rings[c].data() + ringPos, in[0][c] + frame, d * sizeof(float));

    // First partition: this chunk at once.
    IPP::FFTState_Float* first = FFT(2 * S0);
    const size_t firstBins = S0 + 1;
    const unsigned firstCount = std::min(2 * S0, outLength - outputOffset);
    for (unsigned c = 0; c < numChannels; ++c) {
      for (unsigned k = 0; k < numIRs; ++k) {
        std::fill(T, T + 2 * S0, 0.0f);
        std::memcpy(T, rings[c].data() + ringPos, d * sizeof(float));
        IPP::FFTFwd_RToCCS_32f(T, S, first);
        ComplexMulInPlace(firstBins, irSpectra[k].data() + partitionOffsets[0], S);
        IPP::FFTInv_CCSToR_32f(S, T, first);
        float* sum = Sum(c, k);
        for (unsigned i = 0; i < firstCount; ++i) sum[outputOffset + i] += T[i];
        float* o = out[k][c] + frame;
        const float* src = sum + outputOffset;
        if (accumulate)
          for (unsigned i = 0; i < d; ++i) o[i] += src[i];
        else
          std::memcpy(o, src, d * sizeof(float));
      }
    }
    outputOffset += d;
    ringPos += d;
    frame += d;
    // A whole base block has been output, so the sums move down until index 0 is the next frame
    // due. This must precede the level loop, which adds its results from index 0.
    if (outputOffset >= S0) {
      for (auto& s : outputSums) {
        std::memmove(s.data(), s.data() + S0, (outLength - S0) * sizeof(float));
        std::fill(s.data() + outLength - S0, s.data() + outLength, 0.0f);
      }
      outputOffset -= S0;
    }

    // A response of one partition has nothing for level 0 to use; its ring is one base block long
    // and the read position stays 0.
    if (partitionSizes.size() >= 2) {
      for (unsigned i = 0; i < levels; ++i) {
        const unsigned E = levelSizes[i];
        // The first test also keeps the unsigned subtraction from wrapping. With base 64 and three
        // levels, ringPos 128 runs levels 0 and 1, and 256 runs all three.
        if (ringPos <= levelReadPos[i] || ringPos - levelReadPos[i] < E) continue;
        IPP::FFTState_Float* state = FFT(2 * E);
        const size_t bins = E + 1;
        const bool tailLevel = i == levels - 1 && numTailPartitions > 0;
        if (!tailLevel) {
          for (unsigned c = 0; c < numChannels; ++c) {
            for (unsigned k = 0; k < numIRs; ++k) {
              std::fill(T, T + 2 * E, 0.0f);
              std::memcpy(T, rings[c].data() + levelReadPos[i], E * sizeof(float));
              IPP::FFTFwd_RToCCS_32f(T, S, state);
              // Partition 0 was handled above, so level i belongs to partition i + 1, which starts
              // E samples into the response.
              ComplexMulInPlace(bins, irSpectra[k].data() + partitionOffsets[i + 1], S);
              IPP::FFTInv_CCSToR_32f(S, T, state);
              float* sum = Sum(c, k);
              for (unsigned j = 0; j < 2 * E; ++j) sum[j] += T[j];
            }
          }
        } else {
          const unsigned Nf = numTailPartitions;
          const unsigned firstTail = unsigned(partitionSizes.size()) - Nf;
          for (unsigned c = 0; c < numChannels; ++c) {
            std::fill(T, T + 2 * E, 0.0f);
            std::memcpy(T, rings[c].data() + levelReadPos[i], E * sizeof(float));
            // Each block is transformed once per channel and its spectrum kept for Nf blocks, so
            // older blocks need no new forward transform.
            IPP::FFTFwd_RToCCS_32f(T, tailSpectra[c].data() + tailSlotOffsets[tailSlot], state);
            for (unsigned k = 0; k < numIRs; ++k) {
              float* acc = TailSum(c, k);
              // The block from q blocks ago meets the partition q places on.
              for (unsigned q = 0; q < Nf; ++q) {
                // With Nf = 3 and tailSlot = 1, q = 0, 1, 2 picks slots 1, 0, 2. Adding Nf keeps
                // the unsigned difference from going below zero.
                const unsigned s = (tailSlot + Nf - q) % Nf;
                ComplexMulAdd(bins, tailSpectra[c].data() + tailSlotOffsets[s],
                              irSpectra[k].data() + partitionOffsets[firstTail + q], acc);
              }
              IPP::FFTInv_CCSToR_32f(acc, T, state);
              float* sum = Sum(c, k);
              for (unsigned j = 0; j < 2 * E; ++j) sum[j] += T[j];
              // ComplexMulAdd only adds, so the sum must be zero again before the next tail block.
              std::fill(acc, acc + 2 * E + 2, 0.0f);
            }
          }
          // Moves on only after all channels have filled the same slot; the next slot holds the
          // oldest spectrum, which the next block replaces.
          tailSlot = (tailSlot + 1) % Nf;
        }
        levelReadPos[i] += E;
        if (levelReadPos[i] >= ringLength) levelReadPos[i] = 0;
      }
    }
    // Wraps only after the levels have run. Set to 0 earlier, the full ring would look empty and
    // its last blocks would be skipped.
    if (ringPos >= ringLength) ringPos = 0;
  }
  // S goes back before T because the pool expects frees in reverse order of allocation.
  GiveScratch(pooledS ? S : nullptr, 2 * maxSize + 2, pooledS);
  GiveScratch(pooledT ? T : nullptr, 2 * maxSize, pooledT);
}

void PartConvNoLock::Process(unsigned frames, float*** inOut, bool accumulate) {
  Process(frames, inOut, inOut, accumulate);
}

// Both tables have a single entry, while the main Process visits numIRs entries of out, so this
// form needs an object with one response.
void PartConvNoLock::Process(unsigned frames, float** in, float** out, bool accumulate) {
  float** inTab[1] = {in};
  float** outTab[1] = {out};
  Process(frames, inTab, outTab, accumulate);
}

void PartConvNoLock::Process(unsigned frames, float** inOut) { Process(frames, inOut, inOut, false); }

void PartConvNoLock::ProcessAdd(unsigned frames, float** in, float*** out) {
  float** inTab[1] = {in};
  Process(frames, inTab, out, true);
}

// The channel table has one entry too, so numChannels must also be 1.
void PartConvNoLock::Process(unsigned frames, float* inOut) {
  float* channel[1] = {inOut};
  Process(frames, channel, channel, false);
}

}  // namespace DSP
