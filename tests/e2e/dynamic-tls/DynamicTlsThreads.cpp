// Preloaded into a program: before its main starts, loads the library named
// by TAVRO_TLS_MODULE and starts threads that each take their block of its
// thread-local storage, each with the heap at another place (a few more
// small blocks before it), and that stay until the process ends. Says so on
// standard error.
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kThreads = 2048;
// Thread t takes t % kSpread blocks first.
constexpr int kSpread = 256;
constexpr int kMostBlocks = kThreads / kSpread * kSpread * (kSpread - 1) / 2;

// Every block stays reachable: none is a leak.
void* kept[kMostBlocks];
int keptCount = 0;
pthread_mutex_t keptLock = PTHREAD_MUTEX_INITIALIZER;
pthread_barrier_t allTouched;
char* (*touch)() = nullptr;

void* holdBlock(void* blocksBefore) {
  const long count = reinterpret_cast<long>(blocksBefore);
  for (long i = 0; i < count; ++i) {
    void* block = std::malloc(32);
    pthread_mutex_lock(&keptLock);
    if (keptCount < kMostBlocks) kept[keptCount++] = block;
    pthread_mutex_unlock(&keptLock);
  }
  touch();
  pthread_barrier_wait(&allTouched);
  for (;;) pause();
}

__attribute__((constructor)) void startThreads() {
  const char* path = std::getenv("TAVRO_TLS_MODULE");
  if (!path) return;
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::fprintf(stderr, "dynamic TLS threads: %s\n", dlerror());
    return;
  }
  touch = reinterpret_cast<char* (*)()>(dlsym(module, "touchThreadBlock"));
  if (!touch) return;
  touch();
  int started = 0;
  pthread_barrier_init(&allTouched, nullptr, kThreads + 1);
  for (long t = 0; t < kThreads; ++t) {
    pthread_t thread;
    if (pthread_create(&thread, nullptr, holdBlock, reinterpret_cast<void*>(t % kSpread)) != 0) break;
    pthread_detach(thread);
    ++started;
  }
  if (started != kThreads) {
    std::fprintf(stderr, "dynamic TLS threads: %d of %d started\n", started, kThreads);
    std::abort();
  }
  pthread_barrier_wait(&allTouched);
  std::fprintf(stderr, "dynamic TLS threads: %d threads hold a block of %s\n", kThreads, path);
}

}  // namespace
