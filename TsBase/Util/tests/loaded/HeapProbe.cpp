// Built without the sanitizers, whose allocator takes no settings: a thread
// of its own frees a block of 24 MB, then one of 12 MB, as a file reader
// does, and the program prints how much free memory the allocator still
// holds. `heap-probe policy` sets the long-running program's policy first.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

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
  if (policy && !Util::ReturnLargeFreedBlocksAtOnce()) {
    std::printf("policy refused\n");
    return 1;
  }
  std::thread reader([] {
    useAndFree(24u << 20);
    useAndFree(12u << 20);
  });
  reader.join();
  const struct mallinfo2 info = mallinfo2();
  std::printf("held %zu\n", info.fordblks);
  return 0;
}
