#pragma once

// The memory and FFT pools that processing code takes from whoever runs it
// (an element host offers both).

namespace Util {
class FFTPool;
}  // namespace Util

namespace IPP {
struct FFTState_Float;
}

namespace DSP {

// Processing memory for the audio thread: bump allocation in a block that
// Reserve enlarges in advance, heap memory when it does not fit.
class ProcessingMemoryPool {
 public:
  virtual ~ProcessingMemoryPool() = default;
  // UI, before processing needs it: enlarges the block (may wait for a
  // running block and allocates).
  virtual void Reserve(unsigned bytes) = 0;
  // Audio, within one processing call: lock- and allocation-free while the
  // reserved block serves the request; a request beyond it goes to the heap.
  virtual void* Allocate(unsigned bytes) = 0;
  // Audio. Frees come in the reverse order of allocations.
  virtual void Free(void* memory, unsigned bytes) = 0;
  // Any.
  virtual unsigned GetProcessingMemoryUsed() = 0;
};

// Shared real FFT states by order.
class ProcessingFFTPool {
 public:
  virtual ~ProcessingFFTPool() = default;
  // UI: makes the state of an order; allocates.
  virtual void PrepareFFT(unsigned order) = 0;
  // Audio: the state of a prepared order, looked up without allocating.
  virtual IPP::FFTState_Float* GetFFT(unsigned order) = 0;
  // Any.
  virtual Util::FFTPool* GetFFTPool() = 0;
};

// Both pools.
class ProcessingPools : public ProcessingMemoryPool, public ProcessingFFTPool {};

}  // namespace DSP
