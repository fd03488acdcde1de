// Built without the sanitizers, twice: with the program's operator new
// (blocks of their own) and without it. It sets the long-running policy as
// the program does, leaves a free stretch in the heap as a replaced set
// does, writes it, then makes a buffer sized for a long setting and writes
// one page of it, hands the freed pages back and prints what stays
// resident; then many threads at once, and every form of new and delete.
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "TsBase/Util/HeapTrim.h"
#include "TsBase/Util/LargeBlocks.h"
#include "TsBase/Util/MemoryMapping.h"

namespace {

long residentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

void touch(void* block, size_t bytes) {
  std::memset(block, 1, bytes);
  asm volatile("" : : "r"(block) : "memory");
}

int capacityOverAFreedStretch() {
  const long before = residentKb();
  // 12 MB in blocks below the size of their own pages, written and freed together, and
  // one more after them that keeps the stretch inside the heap: each comes
  // from the heap's end in turn.
  constexpr size_t kBlock = 48u << 10, kBlocks = 256;
  static_assert(kBlock < Util::kOwnPagesBlock, "blocks of the heap");
  std::vector<char*> blocks;
  blocks.reserve(kBlocks + 1);
  for (size_t i = 0; i <= kBlocks; ++i) {
    blocks.push_back(new char[kBlock]);
    touch(blocks.back(), kBlock);
  }
  char* pin = blocks.back();
  blocks.pop_back();
  bool after = true;
  for (char* b : blocks) after = after && b < pin;
  std::printf("stretch-before-pin %d\n", after ? 1 : 0);
  for (char* b : blocks) delete[] b;
  // A buffer for the longest setting, of which the first page is used.
  constexpr size_t kCapacity = 6u << 20;
  auto* capacity = new float[kCapacity / sizeof(float)];
  touch(capacity, 4096);
  const uintptr_t address = uintptr_t(capacity);
  const std::optional<Util::MemoryMapping> found = Util::MappingAt(address);
  Util::ReturnFreedHeapMemory();
  const long resident = residentKb();
  std::printf("capacity in-heap %d own-mapping %d\n", found && found->name == "[heap]" ? 1 : 0,
              found && found->start == address ? 1 : 0);
  std::printf("resident-over-before %ld\n", resident - before);
  delete[] capacity;
  const std::optional<Util::MemoryMapping> left = Util::MappingAt(address);
  const bool stillMapped = left && left->start == address;
  std::printf("gone-after-delete %d\n", stillMapped ? 0 : 1);
  delete[] pin;
  return 0;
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
  // A compiler without sized deallocation (clang by default) has no
  // declaration of those forms to call.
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
  // A page-aligned block of the heap goes back to the heap.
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

  // Zero bytes: distinct blocks. The size of their own pages, and one less.
  void* none = ::operator new(0);
  void* noneAgain = ::operator new(0);
  check(none && noneAgain && none != noneAgain, "two blocks of no bytes");
  ::operator delete(none);
  ::operator delete(noneAgain);
  void* below = ::operator new(Util::kOwnPagesBlock - 1);
  void* at = ::operator new(Util::kOwnPagesBlock);
  const auto startsItsMapping = [](void* block) {
    const std::optional<Util::MemoryMapping> mapping = Util::MappingAt(uintptr_t(block));
    return mapping && mapping->start == uintptr_t(block);
  };
  const bool belowOwn = startsItsMapping(below), atOwn = startsItsMapping(at);
  std::printf("own-pages below %d at %d\n", belowOwn ? 1 : 0, atOwn ? 1 : 0);
  ::operator delete(below);
  ::operator delete(at);
  std::printf("form-faults %d\n", faults);
  return 0;
}

int manyThreads() {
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
  const Util::LargeBlockCounts counts = Util::LargeBlockFigures();
  std::printf("thread-faults %d\n", faults.load());
  std::printf("mapped %llu unmapped %llu refused %llu live %zu\n", (unsigned long long)counts.mapped,
              (unsigned long long)counts.unmapped, (unsigned long long)counts.refused, counts.live);
  std::printf("unmap-failures %llu\n", (unsigned long long)counts.unmapFailures);
  return 0;
}

}  // namespace

int main() {
  if (!Util::ReturnLargeFreedBlocksAtOnce()) {
    std::printf("policy refused\n");
    return 1;
  }
  capacityOverAFreedStretch();
  manyThreads();
  everyForm();
  return 0;
}
