// A process set up as the program is (its allocator and that allocator's
// settings), built without the sanitizers. It prints the settings the
// allocator runs with; loads the library named on its command line as
// plug-ins are loaded and lets it free blocks with the other family's call;
// frees a stretch of written blocks and waits for its pages to go back to
// the system, then makes a buffer sized for a long setting and writes one
// page of it; then many threads at once, and every form of new and delete.
// With --purge (run with decay times that never return pages), it frees
// such a stretch and hands the pages back as the program does after a rate
// change, and prints what stayed resident before and after. With --arenas
// it prints the arena of the main thread, of a thread that ran the
// program's thread start, and of one that did not.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "TsBase/Util/HeapTrim.h"
#include "TsBase/Util/ThreadStart.h"

namespace {

using Mallctl = int (*)(const char*, void*, size_t*, void*, size_t);

// The allocator's control call; null when it is not jemalloc.
Mallctl processMallctl() { return reinterpret_cast<Mallctl>(::dlsym(RTLD_DEFAULT, "mallctl")); }

// Read into a buffer on the stack: no allocation of its own.
long residentKb() {
  char text[8192];
  const int file = ::open("/proc/self/status", O_RDONLY);
  if (file < 0) return -1;
  const ssize_t got = ::read(file, text, sizeof text - 1);
  ::close(file);
  if (got <= 0) return -1;
  text[got] = '\0';
  const char* field = std::strstr(text, "\nVmRSS:");
  return field ? std::atol(field + 7) : -1;
}

void touch(void* block, size_t bytes) {
  std::memset(block, 1, bytes);
  asm volatile("" : : "r"(block) : "memory");
}

// -1 for each setting the allocator does not answer (not jemalloc).
void settings() {
  const Mallctl mallctl = processMallctl();
  bool background = false;
  long dirty = -1, muzzy = -1;
  size_t size = sizeof background;
  const bool answered = mallctl && mallctl("opt.background_thread", &background, &size, nullptr, 0) == 0;
  size = sizeof dirty;
  if (mallctl) mallctl("opt.dirty_decay_ms", &dirty, &size, nullptr, 0);
  size = sizeof muzzy;
  if (mallctl) mallctl("opt.muzzy_decay_ms", &muzzy, &size, nullptr, 0);
  std::printf("settings %d %ld %ld\n", answered ? int(background) : -1, dirty, muzzy);
}

int hosted(const char* library) {
  void* handle = ::dlopen(library, RTLD_LAZY | RTLD_LOCAL);
  if (!handle) {
    std::printf("no-library %s\n", ::dlerror());
    return 1;
  }
  using Mismatches = int (*)();
  const auto mismatches = reinterpret_cast<Mismatches>(::dlsym(handle, "tavro_hosted_mismatches"));
  if (!mismatches) return 1;
  std::fflush(stdout);
  std::printf("mismatches-survived %d\n", mismatches());
  std::fflush(stdout);
  return 0;
}

// 12 MB in blocks of a size the threads' caches do not keep, written and
// freed together, and one more after them, which stays (the pin).
constexpr size_t kStretchBlock = 48u << 10, kStretchBlocks = 256;
char* freeWrittenStretch() {
  std::vector<char*> blocks;
  blocks.reserve(kStretchBlocks + 1);
  for (size_t i = 0; i <= kStretchBlocks; ++i) {
    blocks.push_back(new char[kStretchBlock]);
    touch(blocks.back(), kStretchBlock);
  }
  char* pin = blocks.back();
  blocks.pop_back();
  for (char* b : blocks) delete[] b;
  return pin;
}

// The milliseconds until what a freed stretch held is no longer resident
// (-1: not in 5 s), with no call to the allocator meanwhile. Then a buffer
// for the longest setting, of which the first page is used: its resident
// cost.
void freedStretch() {
  const long before = residentKb();
  char* pin = freeWrittenStretch();
  const auto freed = std::chrono::steady_clock::now();
  long returnedMs = -1;
  while (std::chrono::steady_clock::now() - freed < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (residentKb() - before < 2048) {
      returnedMs = long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - freed)
                            .count());
      break;
    }
  }
  std::printf("returned-ms %ld\n", returnedMs);
  const long settled = residentKb();
  constexpr size_t kCapacity = 6u << 20;
  auto* capacity = new float[kCapacity / sizeof(float)];
  touch(capacity, 4096);
  std::printf("capacity-resident-kb %ld\n", residentKb() - settled);
  delete[] capacity;
  delete[] pin;
}

// What a freed stretch leaves resident (kB over before it was made), before
// and after the program's call that hands freed pages back.
void purgedStretch() {
  const long before = residentKb();
  char* pin = freeWrittenStretch();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const long kept = residentKb() - before;
  Util::ReturnFreedHeapMemory();
  std::printf("purged-kb %ld %ld\n", kept, residentKb() - before);
  delete[] pin;
}

unsigned threadArena() {
  const Mallctl mallctl = processMallctl();
  unsigned arena = ~0u;
  size_t size = sizeof arena;
  if (mallctl) mallctl("thread.arena", &arena, &size, nullptr, 0);
  return arena;
}

void arenas() {
  unsigned hooked = ~0u, plain = ~0u;
  std::thread([&] {
    Util::RunThreadStartHook();
    delete[] new char[100];
    hooked = threadArena();
  }).join();
  std::thread([&] {
    delete[] new char[100];
    plain = threadArena();
  }).join();
  std::printf("arenas %u %u %u\n", threadArena(), hooked, plain);
}

int everyForm() {
  int faults = 0;
  const auto check = [&](bool ok, const char* what) {
    if (!ok) {
      std::printf("fault: %s\n", what);
      ++faults;
    }
  };
  constexpr size_t kLarge = 1u << 20;
  void* plain = ::operator new(kLarge);
  void* array = ::operator new[](kLarge);
  void* quiet = ::operator new(kLarge, std::nothrow);
  void* aligned = ::operator new(kLarge, std::align_val_t(64));
  void* wide = ::operator new(kLarge, std::align_val_t(1u << 16));
  void* pageAlignedSmall = ::operator new(100, std::align_val_t(4096));
  check(uintptr_t(aligned) % 64 == 0, "alignment 64");
  check(uintptr_t(wide) % (1u << 16) == 0, "alignment 64 kB");
  check(uintptr_t(pageAlignedSmall) % 4096 == 0, "alignment of a page");
  for (void* b : {plain, array, quiet, aligned, wide}) touch(b, kLarge);
  touch(pageAlignedSmall, 100);
#if defined(__cpp_sized_deallocation)
  ::operator delete(plain, kLarge);
#else
  ::operator delete(plain);
#endif
  ::operator delete[](array);
  ::operator delete(quiet, std::nothrow);
  ::operator delete(aligned, std::align_val_t(64));
#if defined(__cpp_sized_deallocation)
  ::operator delete(wide, kLarge, std::align_val_t(1u << 16));
#else
  ::operator delete(wide, std::align_val_t(1u << 16));
#endif
  ::operator delete(pageAlignedSmall, std::align_val_t(4096));
  // Read at run time: no size the compiler can see refused.
  volatile size_t impossibleSize = SIZE_MAX - 4096;
  try {
    void* impossible = ::operator new(impossibleSize);
    check(false, "an impossible size answered");
    ::operator delete(impossible);
  } catch (const std::bad_alloc&) {
  }
  check(::operator new(impossibleSize, std::nothrow) == nullptr, "an impossible size without throwing");
  // Both forms ask the new-handler until it gives up (here after two calls).
  static int handlerCalls = 0;
  const auto handler = [] {
    if (++handlerCalls == 2) std::set_new_handler(nullptr);
  };
  std::set_new_handler(handler);
  try {
    ::operator delete(::operator new(impossibleSize));
    check(false, "an impossible size answered with a handler");
  } catch (const std::bad_alloc&) {
  }
  check(handlerCalls == 2, "the throwing form asks the new-handler");
  handlerCalls = 0;
  std::set_new_handler(handler);
  check(::operator new(impossibleSize, std::nothrow) == nullptr && handlerCalls == 2,
        "the form that does not throw asks the new-handler");
  void* none = ::operator new(0);
  void* noneAgain = ::operator new(0);
  check(none && noneAgain && none != noneAgain, "two blocks of no bytes");
  ::operator delete(none);
  ::operator delete(noneAgain);
  std::printf("form-faults %d\n", faults);
  return 0;
}

void manyThreads() {
  std::atomic<int> faults{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &faults] {
      std::mt19937 random(unsigned(t) + 1);
      std::vector<std::pair<char*, size_t>> held;
      for (int i = 0; i < 3000; ++i) {
        if (held.size() > 20 || (!held.empty() && random() % 2)) {
          const size_t k = random() % held.size();
          if (held[k].first[held[k].second - 1] != char(t)) ++faults;
          delete[] held[k].first;
          held.erase(held.begin() + long(k));
        } else {
          const size_t bytes = random() % 4 == 0 ? 64 + random() % 4096 : (200u << 10) + random() % (2u << 20);
          char* b = new char[bytes];
          b[0] = b[bytes - 1] = char(t);
          held.emplace_back(b, bytes);
        }
      }
      for (auto& h : held) delete[] h.first;
    });
  for (auto& t : threads) t.join();
  std::printf("thread-faults %d\n", faults.load());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  settings();
  if (std::strcmp(argv[1], "--arenas") == 0) {
    arenas();
    return 0;
  }
  if (std::strcmp(argv[1], "--purge") == 0) {
    purgedStretch();
    return 0;
  }
  if (hosted(argv[1]) != 0) return 1;
  freedStretch();
  manyThreads();
  everyForm();
  return 0;
}
