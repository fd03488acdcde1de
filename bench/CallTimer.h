#pragma once

// Times one call on the calling thread. On a loaded machine another process
// takes the processor for milliseconds at a time; a call that lost it (an
// involuntary switch while it ran) counts the processor time it had instead
// of its wall time, and is counted. A call that waits for a thread of its
// own keeps its wall time.

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>

namespace BenchTimer {

// Calls, over the whole run, that lost the processor while they ran.
inline unsigned long& PreemptedCalls() {
  static unsigned long count = 0;
  return count;
}

template <typename Call>
double Seconds(Call&& call) {
  rusage u0{}, u1{};
  timespec c0{}, c1{};
  getrusage(RUSAGE_THREAD, &u0);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
  const auto t0 = std::chrono::steady_clock::now();
  call();
  const auto t1 = std::chrono::steady_clock::now();
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
  getrusage(RUSAGE_THREAD, &u1);
  const double wall = std::chrono::duration<double>(t1 - t0).count();
  if (u1.ru_nivcsw == u0.ru_nivcsw) return wall;
  ++PreemptedCalls();
  const double cpu = double(c1.tv_sec - c0.tv_sec) + 1e-9 * double(c1.tv_nsec - c0.tv_nsec);
  return std::min(wall, cpu);
}

}  // namespace BenchTimer
