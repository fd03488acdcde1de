#include "TsBase/Util/HeapTrim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <atomic>

namespace Util {

namespace {
std::atomic<uint64_t> returns{0};
}  // namespace

void ReturnFreedHeapMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  returns.fetch_add(1, std::memory_order_relaxed);
}

uint64_t FreedHeapMemoryReturns() { return returns.load(std::memory_order_relaxed); }

}  // namespace Util
