#include "dsp/blocks/PartConv.h"

#include <algorithm>
#include <cstring>

namespace {

// acc += a * b over `bins` interleaved complex values.
void ComplexMulAdd(size_t bins, const float* a, const float* b, float* acc) {
  for (size_t k = 0; k < bins; ++k) {
    const float ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
    acc[2 * k] += ar * br - ai * bi;
    acc[2 * k + 1] += ar * bi + ai * br;
  }
}

void ComplexMul(size_t bins, const float* a, const float* b, float* dst) {
  for (size_t k = 0; k < bins; ++k) {
    const float ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
    dst[2 * k] = ar * br - ai * bi;
    dst[2 * k + 1] = ar * bi + ai * br;
  }
}

int PowerOfTwoAtLeast(int n) {
  int p = 2;
  while (p < n) p *= 2;
  return p;
}

void ZeroAll(std::vector<std::vector<float>>& arrays) {
  for (auto& a : arrays) std::fill(a.begin(), a.end(), 0.0f);
}

}  // namespace

PartConv::PartConv() { maxBlockSize = 4096; }

PartConv::~PartConv() = default;

void PartConv::Release() {
  tail.reset();
  hasTail = false;
  fft.reset();
  timeBuffer.clear();
  spectrumSum.clear();
  inputSpectra.clear();
  irSpectra.clear();
  overlap.clear();
  blockInput.clear();
  olderSum.clear();
  inputAccumulator.clear();
  tailOutput.clear();
  deepest = nullptr;
  cycleLength = 1;
  deepestPartitions = 0;
}

void PartConv::Init(int channels, int param, int blockSize) {
  if (channels == numChannels && param == subclassParam && blockSize == maxBlockSize && fft) {
    Reset();
    return;
  }
  Release();
  numChannels = channels;
  subclassParam = param;
  maxBlockSize = blockSize;
  Configure();
}

void PartConv::Configure() {
  Release();
  const int B = maxBlockSize;
  const int C = std::max(numChannels, 0);
  if (B <= 0) return;
  const int R = std::max(numIRs, 1);

  pointerTable.assign(size_t(std::max(R, C)), nullptr);
  chunkIn.assign(size_t(C), nullptr);
  chunkOut.assign(size_t(C), nullptr);

  // A nested level takes the response from 2B on, so its output for a
  // completed block of 2B frames is first needed by the next frame.
  if (4 * B <= nestLimit && irLength > 4 * B) {
    hasTail = true;
    headLength = 2 * B;
    tail.reset(new PartConv());
    tail->isTop = false;
    tail->Init(C, subclassParam, 2 * B);
    if (!irs.empty()) {
      for (int r = 0; r < R; ++r) pointerTable[size_t(r)] = irs[size_t(r)].data() + headLength;
      tail->SetImpulseResponse(pointerTable.data(), irLength - headLength, R);
    }
    inputAccumulator.assign(size_t(C), std::vector<float>(size_t(2 * B), 0.0f));
    tailOutput.assign(size_t(C), std::vector<float>(size_t(2 * B), 0.0f));
    accumPointers.assign(size_t(C), nullptr);
    tailPointers.assign(size_t(C), nullptr);
    for (int c = 0; c < C; ++c) {
      accumPointers[size_t(c)] = inputAccumulator[size_t(c)].data();
      tailPointers[size_t(c)] = tailOutput[size_t(c)].data();
    }
  } else {
    headLength = irLength;
  }

  if (B < headLength) {
    uniform = true;
    partitionLength = B;
    fftSize = PowerOfTwoAtLeast(2 * B);
    numPartitions = (headLength + B - 1) / B;
    overlapLength = fftSize - B;
  } else {
    uniform = false;
    partitionLength = headLength;
    fftSize = PowerOfTwoAtLeast(2 * headLength);
    numPartitions = 1;
    overlapLength = headLength + B;
  }

  fft.reset(new DSP::FFTImpl<float>(uint32_t(fftSize)));
  const size_t S = spectrumSize();
  timeBuffer.assign(S, 0.0f);
  spectrumSum.assign(S, 0.0f);
  overlap.assign(size_t(C), std::vector<float>(size_t(overlapLength), 0.0f));
  inputSpectra.assign(size_t(C), std::vector<float>(S * size_t(numPartitions), 0.0f));
  irSpectra.assign(size_t(R), std::vector<float>(S * size_t(numPartitions), 0.0f));
  if (uniform) {
    blockInput.assign(size_t(C), std::vector<float>(size_t(B), 0.0f));
    olderSum.assign(size_t(C), std::vector<float>(S, 0.0f));
  }
  if (isTop) {
    cycleLength = 1;
    deepest = nullptr;
    if (hasTail) {
      cycleLength = 2;
      PartConv* level = tail.get();
      while (level->hasTail) {
        level = level->tail.get();
        cycleLength *= 2;
      }
      deepest = level;
      deepestPartitions = level->numPartitions;
    }
  }
  if (!irs.empty()) ComputeSpectra();
  SizeSpectraStore();
  Reset();
}

void PartConv::ComputeSpectra() {
  if (!fft) return;
  const int R = int(irs.size());
  for (int r = 0; r < R; ++r) {
    for (int j = 0; j < numPartitions; ++j) {
      std::fill(timeBuffer.begin(), timeBuffer.end(), 0.0f);
      const int start = j * partitionLength;
      const int count = std::max(0, std::min(partitionLength, headLength - start));
      std::memcpy(timeBuffer.data(), irs[size_t(r)].data() + start, size_t(count) * sizeof(float));
      fft->Forward(timeBuffer.data(), IRSpectrum(r, j));
    }
  }
  if (hasTail) {
    for (int r = 0; r < R; ++r) pointerTable[size_t(r)] = irs[size_t(r)].data() + headLength;
    tail->SetImpulseResponse(pointerTable.data(), irLength - headLength, R);
  }
}

void PartConv::SetImpulseResponse(float** responses, int length, int count) {
  if (length <= 0 || count <= 0 || !responses) return;
  if (length != irLength || count != numIRs || irs.empty()) {
    irLength = length;
    numIRs = count;
    irs.assign(size_t(count), std::vector<float>(size_t(length)));
    for (int r = 0; r < count; ++r) std::memcpy(irs[size_t(r)].data(), responses[r], size_t(length) * sizeof(float));
    Configure();
    return;
  }
  for (int r = 0; r < count; ++r) std::memcpy(irs[size_t(r)].data(), responses[r], size_t(length) * sizeof(float));
  ComputeSpectra();
}

void PartConv::SetStoreInputSpectra(bool store) {
  storeInputSpectra = store;
  SizeSpectraStore();
}

void PartConv::SizeSpectraStore() {
  if (uniform || numChannels <= 0 || !fft || !storeInputSpectra) return;
  const int hop = fftSize - headLength;
  const int slots = (maxBlockSize + hop - 1) / hop;
  const size_t room = size_t(slots) * spectrumSize();
  if (spectraStore.size() != size_t(numChannels) || spectraStore[0].size() < room)
    spectraStore.assign(size_t(numChannels), std::vector<float>(room, 0.0f));
  storeSlots = slots;
}

void PartConv::Reset() {
  ZeroAll(overlap);
  ZeroAll(inputSpectra);
  ZeroAll(blockInput);
  ZeroAll(olderSum);
  ZeroAll(inputAccumulator);
  ZeroAll(tailOutput);
  slot = 0;
  blockFill = 0;
  olderDone = 1;
  accumulated = 0;
  tailRead = 0;
  blockCounter = 0;
  if (tail) tail->Reset();
}

void PartConv::Process(float** in, unsigned frames, float** out) {
  if (!out) out = in;
  if (!fft || numChannels <= 0) {
    if (out != in)
      for (int c = 0; c < numChannels; ++c) std::memmove(out[c], in[c], frames * sizeof(float));
    return;
  }
  const unsigned B = unsigned(maxBlockSize);
  unsigned done = 0;
  while (done < frames) {
    unsigned n = std::min(frames - done, uniform ? B - unsigned(blockFill) : B);
    for (int c = 0; c < numChannels; ++c) {
      chunkIn[size_t(c)] = in[c] + done;
      chunkOut[size_t(c)] = out[c] + done;
    }
    if (uniform)
      ProcessUniform(chunkIn.data(), n, chunkOut.data());
    else
      ProcessSingle(chunkIn.data(), n, chunkOut.data());
    done += n;
  }
}

void PartConv::AccumulateOlder(int limit) {
  const int end = std::min(limit, numPartitions);
  if (olderDone >= end) return;
  const size_t bins = size_t(fftSize) / 2 + 1;
  for (int c = 0; c < numChannels; ++c) {
    const int r = std::min(c, numIRs - 1);
    for (int j = olderDone; j < end; ++j)
      ComplexMulAdd(bins, InputSpectrum(c, (slot + j) % numPartitions), IRSpectrum(r, j), olderSum[size_t(c)].data());
  }
  olderDone = end;
}

void PartConv::ProcessUniform(float** in, unsigned n, float** out) {
  const int B = maxBlockSize;
  const int N = fftSize;
  const size_t bins = size_t(N) / 2 + 1;
  // Take the input first: out may be in.
  for (int c = 0; c < numChannels; ++c) {
    std::memcpy(blockInput[size_t(c)].data() + blockFill, in[c], n * sizeof(float));
    if (hasTail) std::memcpy(inputAccumulator[size_t(c)].data() + accumulated, in[c], n * sizeof(float));
  }
  AccumulateOlder(numPartitions);
  const bool complete = blockFill + int(n) == B;
  for (int c = 0; c < numChannels; ++c) {
    const int r = std::min(c, numIRs - 1);
    std::fill(timeBuffer.begin(), timeBuffer.end(), 0.0f);
    std::memcpy(timeBuffer.data(), blockInput[size_t(c)].data(), size_t(blockFill + int(n)) * sizeof(float));
    float* current = InputSpectrum(c, slot);
    fft->Forward(timeBuffer.data(), current);
    ComplexMul(bins, current, IRSpectrum(r, 0), spectrumSum.data());
    const float* older = olderSum[size_t(c)].data();
    for (size_t k = 0; k < 2 * bins; ++k) spectrumSum[k] += older[k];
    fft->Inverse(spectrumSum.data(), timeBuffer.data());
    float* ov = overlap[size_t(c)].data();
    float* o = out[c];
    for (unsigned i = 0; i < n; ++i) o[i] = ov[blockFill + int(i)] + timeBuffer[size_t(blockFill) + i];
    if (complete) {
      const int V = overlapLength;
      std::memmove(ov, ov + B, size_t(std::max(0, V - B)) * sizeof(float));
      std::fill(ov + std::max(0, V - B), ov + V, 0.0f);
      for (int k = 0; k < V; ++k) ov[k] += timeBuffer[size_t(B + k)];
    }
  }
  if (hasTail) {
    for (int c = 0; c < numChannels; ++c) {
      const float* t = tailOutput[size_t(c)].data() + tailRead;
      float* o = out[c];
      for (unsigned i = 0; i < n; ++i) o[i] += t[i];
    }
    tailRead += int(n);
    accumulated += int(n);
  }
  if (complete) {
    blockFill = 0;
    slot = slot == 0 ? numPartitions - 1 : slot - 1;
    olderDone = 1;
    ZeroAll(olderSum);
    if (isTop && deepest) {
      blockCounter = (blockCounter + 1) % cycleLength;
      // Slices of the deepest level's older partitions on the blocks in
      // which it does not complete.
      if (blockCounter != 0 && deepest->uniform && cycleLength > 1) {
        const int older = deepestPartitions - 1;
        const int slice = (older + cycleLength - 2) / (cycleLength - 1);
        deepest->AccumulateOlder(deepest->olderDone + slice);
      }
    }
  } else {
    blockFill += int(n);
  }
  if (hasTail && accumulated == 2 * B) {
    tail->Process(accumPointers.data(), unsigned(2 * B), tailPointers.data());
    accumulated = 0;
    tailRead = 0;
  }
}

void PartConv::ProcessSingle(float** in, unsigned n, float** out) {
  const int Lh = headLength;
  const int N = fftSize;
  const int D = N - Lh;
  const size_t bins = size_t(N) / 2 + 1;
  const size_t S = spectrumSize();
  const bool fromSource = useSpectraSource && spectraSource && spectraSource != this &&
                          spectraSource->storeInputSpectra && spectraSource->fftSize == N &&
                          spectraSource->headLength == Lh && !spectraSource->uniform &&
                          spectraSource->numChannels == numChannels;
  const bool store = storeInputSpectra && !spectraStore.empty();
  for (int c = 0; c < numChannels; ++c) {
    const int r = std::min(c, numIRs - 1);
    float* ov = overlap[size_t(c)].data();
    for (int j = 0; j * D < int(n); ++j) {
      const int pos = j * D;
      const int count = std::min(D, int(n) - pos);
      const float* spectrum;
      if (fromSource) {
        spectrum = spectraSource->spectraStore[size_t(c)].data() + size_t(j) * S;
      } else {
        std::fill(timeBuffer.begin(), timeBuffer.end(), 0.0f);
        std::memcpy(timeBuffer.data(), in[c] + pos, size_t(count) * sizeof(float));
        float* dst = store ? spectraStore[size_t(c)].data() + size_t(j) * S : InputSpectrum(c, 0);
        fft->Forward(timeBuffer.data(), dst);
        spectrum = dst;
      }
      ComplexMul(bins, spectrum, IRSpectrum(r, 0), spectrumSum.data());
      fft->Inverse(spectrumSum.data(), timeBuffer.data());
      for (int k = 0; k < Lh; ++k) ov[pos + k] += timeBuffer[size_t(k)];
      std::memcpy(ov + pos + Lh, timeBuffer.data() + Lh, size_t(count) * sizeof(float));
    }
    std::memcpy(out[c], ov, n * sizeof(float));
    std::memmove(ov, ov + n, size_t(Lh) * sizeof(float));
    std::fill(ov + Lh, ov + overlapLength, 0.0f);
  }
}
