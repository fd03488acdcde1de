// A host of the hosted library, built once as the program is set up (its
// allocator) and once on the system's heap alone: loads the library named
// on its command line as plug-ins are loaded and prints, for each size, the
// median over batches of its new[] + delete[] in ns, then the mean of eight
// threads doing the same at once:
//   ns BYTES MEDIAN
//   ns8 BYTES MEAN
#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  void* library = ::dlopen(argv[1], RTLD_LAZY | RTLD_LOCAL);
  if (!library) {
    std::printf("no-library %s\n", ::dlerror());
    return 1;
  }
  using Measure = double (*)(size_t, int);
  const auto measure = reinterpret_cast<Measure>(::dlsym(library, "tavro_hosted_new_delete_ns"));
  if (!measure) return 1;
  struct Size {
    size_t bytes;
    int count;
  };
  for (const Size size : {Size{64u << 10, 20000}, Size{1u << 20, 2000}}) {
    (void)measure(size.bytes, size.count / 10);
    std::vector<double> batches;
    for (int b = 0; b < 9; ++b) batches.push_back(measure(size.bytes, size.count));
    std::sort(batches.begin(), batches.end());
    std::printf("ns %zu %.1f\n", size.bytes, batches[batches.size() / 2]);
  }
  // The same on eight threads at once, as plug-ins' threads may: the mean
  // of the threads' figures.
  for (const Size size : {Size{64u << 10, 20000}, Size{1u << 20, 2000}}) {
    constexpr int kThreads = 8;
    std::vector<double> figures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] { figures[size_t(t)] = measure(size.bytes, size.count); });
    for (auto& t : threads) t.join();
    double sum = 0;
    for (double f : figures) sum += f;
    std::printf("ns8 %zu %.1f\n", size.bytes, sum / kThreads);
  }
  return 0;
}
