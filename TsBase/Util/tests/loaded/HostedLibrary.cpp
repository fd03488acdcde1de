// A hosted library with a latent fault of the kind a plug-in may have: it
// frees with free() what it took with new[], and deletes what it took with
// malloc(). Loaded at run time, as plug-ins are. The calls go through
// pointers the compiler cannot see through, so that it neither warns of the
// mismatch nor folds it away.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

namespace {

void (*volatile freeBlock)(void*) = &std::free;
void (*volatile deleteBlock)(void*) = static_cast<void (*)(void*)>(&::operator delete);
void (*volatile deleteArray)(void*) = static_cast<void (*)(void*)>(&::operator delete[]);

}  // namespace

// The mismatched pairs done, each written whole before it is freed.
extern "C" __attribute__((visibility("default"))) int tavro_hosted_mismatches() {
  int done = 0;
  for (size_t bytes : {size_t(100000), size_t(64) << 10, size_t(1) << 20, size_t(100)}) {
    char* array = new char[bytes];
    std::memset(array, 1, bytes);
    freeBlock(array);
    ++done;
    void* block = std::malloc(bytes);
    if (!block) return -1;
    std::memset(block, 2, bytes);
    deleteBlock(block);
    ++done;
    block = std::malloc(bytes);
    if (!block) return -1;
    std::memset(block, 3, bytes);
    deleteArray(block);
    ++done;
  }
  return done;
}
