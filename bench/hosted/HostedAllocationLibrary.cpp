// A hosted library's allocations, as a plug-in makes them: new[] of a size,
// every page written, delete[].
#include <chrono>
#include <cstddef>

// Nanoseconds a new[] + delete[] of `bytes`, over `count` of them.
extern "C" __attribute__((visibility("default"))) double tavro_hosted_new_delete_ns(size_t bytes, int count) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    char* block = new char[bytes];
    for (size_t at = 0; at < bytes; at += 4096) block[at] = char(i);
    block[bytes - 1] = char(i);
    asm volatile("" : : "r"(block) : "memory");
    delete[] block;
  }
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / double(count);
}
