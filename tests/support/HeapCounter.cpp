#include "tests/support/HeapCounter.h"

#include <errno.h>
#include <execinfo.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVRO_HEAP_COUNTER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TAVRO_HEAP_COUNTER_HOOKS 1
#endif
#endif

#ifdef TAVRO_HEAP_COUNTER_HOOKS
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                              void (*freeHook)(const volatile void*));
void __sanitizer_print_stack_trace();
}
#endif

namespace {

// Initial-exec TLS: reading these never enters the dynamic loader (which
// could allocate) from inside an allocation.
#define TAVRO_TLS thread_local __attribute__((tls_model("initial-exec")))
TAVRO_TLS bool counting = false;
TAVRO_TLS bool inside = false;  // while tracing, the tracer's own calls are not counted
TAVRO_TLS unsigned count = 0;
TAVRO_TLS size_t largest = 0;

std::atomic<bool> seen{false};
bool TraceWanted() {
  static const bool wanted = getenv("TAVRO_HEAP_TRACE") != nullptr;
  return wanted;
}

void PrintStack() {
#ifdef TAVRO_HEAP_COUNTER_HOOKS
  __sanitizer_print_stack_trace();
#else
  void* frames[48];
  const int n = backtrace(frames, 48);
  static const char kHead[] = "heap call on the counted thread:\n";
  (void)!write(2, kHead, sizeof kHead - 1);
  backtrace_symbols_fd(frames, n, 2);
#endif
}

// A place to stop a debugger at a counted call.
__attribute__((noinline)) void Counted() {
  ++count;
  if (TraceWanted()) {
    inside = true;
    PrintStack();
    inside = false;
  }
}

inline void Note(size_t bytes = 0) {
  if (!seen.load(std::memory_order_relaxed)) seen.store(true, std::memory_order_relaxed);
  if (counting && !inside) {
    if (bytes > largest) largest = bytes;
    Counted();
  }
}

}  // namespace

#ifdef TAVRO_HEAP_COUNTER_HOOKS

// The sanitizer's allocator serves malloc and its relatives, operator new and
// delete, and calls these for every allocation and every free of a non-null
// pointer, on the calling thread.
namespace {
void MallocHook(const volatile void*, size_t size) { Note(size); }
void FreeHook(const volatile void*) { Note(); }

const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks(&MallocHook, &FreeHook) != 0;
}  // namespace

namespace TestSupport {
bool HeapCounter::Active() { return hooksInstalled; }
}  // namespace TestSupport

#else

// The program's own malloc family, found before the C library's by every
// caller in the process (shared libraries and dlopen'ed plug-ins included),
// forwarding to the C library's allocator.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);

void* malloc(size_t size) {
  Note(size);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  Note(count * size);
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  Note(size);
  return __libc_realloc(p, size);
}
void* reallocarray(void* p, size_t count, size_t size) {
  size_t bytes;
  if (__builtin_mul_overflow(count, size, &bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  Note(bytes);
  return __libc_realloc(p, bytes);
}
void free(void* p) {
  if (!p) return;
  Note();
  __libc_free(p);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  Note(size);
  void* p = __libc_memalign(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void* aligned_alloc(size_t alignment, size_t size) {
  Note(size);
  return __libc_memalign(alignment, size);
}
void* memalign(size_t alignment, size_t size) {
  Note(size);
  return __libc_memalign(alignment, size);
}
void* valloc(size_t size) {
  Note(size);
  return __libc_valloc(size);
}
void* pvalloc(size_t size) {
  Note(size);
  return __libc_pvalloc(size);
}
}  // extern "C"

namespace TestSupport {
bool HeapCounter::Active() {
  // Any allocation since start-up went through the functions above.
  return seen.load(std::memory_order_relaxed);
}
}  // namespace TestSupport

#endif

namespace TestSupport {
void HeapCounter::Begin() {
  count = 0;
  largest = 0;
  counting = true;
}
unsigned HeapCounter::End() {
  counting = false;
  return count;
}
size_t HeapCounter::Largest() { return largest; }
}  // namespace TestSupport
