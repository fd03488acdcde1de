#include "dsp/element/FreedMemory.h"

#include <malloc.h>

#include <atomic>

namespace DSP {

namespace {
std::atomic<uint64_t> returns{0};
}  // namespace

void ReturnFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
  returns.fetch_add(1, std::memory_order_relaxed);
}

uint64_t FreedMemoryReturns() { return returns.load(std::memory_order_relaxed); }

}  // namespace DSP
