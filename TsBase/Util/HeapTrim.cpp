#include "TsBase/Util/HeapTrim.h"

#include <dlfcn.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <atomic>
#include <cstddef>

namespace Util {

namespace {
std::atomic<uint64_t> returns{0};

using Mallctl = int (*)(const char*, void*, size_t*, void*, size_t);

// jemalloc, the program's allocator, keeps freed pages in arenas of its own
// that malloc_trim does not reach; it answers mallctl. Null under glibc's
// heap (a plug-in in most hosts, the tests).
Mallctl processMallctl() {
  static const Mallctl found = reinterpret_cast<Mallctl>(::dlsym(RTLD_DEFAULT, "mallctl"));
  return found;
}
}  // namespace

void ReturnFreedHeapMemory() {
  if (const Mallctl mallctl = processMallctl()) {
    // This thread's cached blocks first, then every arena at once (arena
    // index MALLCTL_ARENAS_ALL).
    mallctl("thread.tcache.flush", nullptr, nullptr, nullptr, 0);
    mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0);
  } else {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
  }
  returns.fetch_add(1, std::memory_order_relaxed);
}

uint64_t FreedHeapMemoryReturns() { return returns.load(std::memory_order_relaxed); }

}  // namespace Util
