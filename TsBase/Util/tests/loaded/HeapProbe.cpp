// Built without the sanitizers, whose allocator takes no settings: a thread
// of its own frees a block of 24 MB, then one of 12 MB, as a file reader
// does, or (`small`) 8 MB in blocks of 96 kB written and freed together,
// as a waveform pass does; the program prints how much free memory the
// allocator still holds. `heap-probe policy` sets the long-running
// program's policy first.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "TsBase/Util/HeapTrim.h"

namespace {

void useAndFree(size_t bytes) {
  auto* block = static_cast<char*>(std::malloc(bytes));
  if (!block) std::abort();
  std::memset(block, 1, bytes);
  // Kept from being optimised away.
  std::printf("touched %d\n", int(block[bytes / 2]));
  std::free(block);
}

}  // namespace

int main(int argc, char** argv) {
  const bool policy = argc > 1 && std::strcmp(argv[1], "policy") == 0;
  const bool small = argc > 2 && std::strcmp(argv[2], "small") == 0;
  if (policy && !Util::ReturnLargeFreedBlocksAtOnce()) {
    std::printf("policy refused\n");
    return 1;
  }
  std::thread reader([small] {
    if (!small) {
      useAndFree(24u << 20);
      useAndFree(12u << 20);
      return;
    }
    std::vector<char*> blocks;
    blocks.reserve(85);
    for (int i = 0; i < 85; ++i) {
      blocks.push_back(static_cast<char*>(std::malloc(96u << 10)));
      if (!blocks.back()) std::abort();
      std::memset(blocks.back(), 1, 96u << 10);
      asm volatile("" : : "r"(blocks.back()) : "memory");
    }
    // Nothing else is allocated in the thread meanwhile (printing would
    // place the output's buffer after the blocks). Last first: each goes onto the arena's end, which shrinks as it grows.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
  });
  reader.join();
  const struct mallinfo2 info = mallinfo2();
  std::printf("held %zu\n", info.fordblks);
  return 0;
}
