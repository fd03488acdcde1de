#pragma once

// Times calls on the calling thread by the wall clock alone, so that nothing
// but the clock's reading runs between one call and the next timed one (a
// system call beside each call slowed a short one by a tenth). On a loaded
// machine another process takes the processor for milliseconds at a time: a
// turn of calls reads the thread's involuntary switches and processor time
// at its ends, and where it lost the processor, the time it waited (its wall
// time less its processor time) is taken off its longest calls, none below
// the turn's median call. A call that waits for a thread of its own keeps
// its wall time.

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace BenchTimer {

// Calls, over the whole run, in turns that lost the processor and that had
// waiting time taken off.
inline unsigned long& PreemptedCalls() {
  static unsigned long count = 0;
  return count;
}

template <typename Call>
double Seconds(Call&& call) {
  const auto t0 = std::chrono::steady_clock::now();
  call();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(t1 - t0).count();
}

// Takes `waited` seconds off the longest of `n` call times, none below their
// median; answers how many calls it shortened.
inline unsigned TakeOff(double* calls, unsigned n, double waited) {
  if (n == 0 || waited <= 0.0) return 0;
  std::vector<double> sorted(calls, calls + n);
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[n / 2];
  std::vector<unsigned> order(n);
  for (unsigned i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](unsigned a, unsigned b) { return calls[a] > calls[b]; });
  unsigned shortened = 0;
  for (unsigned i : order) {
    if (waited <= 0.0 || calls[i] <= median) break;
    const double cut = std::min(waited, calls[i] - median);
    calls[i] -= cut;
    waited -= cut;
    ++shortened;
  }
  return shortened;
}

// A turn of calls: made before the first, ended after the last.
class Turn {
 public:
  Turn() {
    getrusage(RUSAGE_THREAD, &u0_);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0_);
    t0_ = std::chrono::steady_clock::now();
  }
  // The turn's call times, in place: the waiting time taken off when the
  // thread lost the processor during the turn.
  void End(double* calls, unsigned n) {
    const auto t1 = std::chrono::steady_clock::now();
    timespec c1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
    rusage u1{};
    getrusage(RUSAGE_THREAD, &u1);
    if (u1.ru_nivcsw == u0_.ru_nivcsw) return;
    const double wall = std::chrono::duration<double>(t1 - t0_).count();
    const double cpu = double(c1.tv_sec - c0_.tv_sec) + 1e-9 * double(c1.tv_nsec - c0_.tv_nsec);
    PreemptedCalls() += TakeOff(calls, n, wall - cpu);
  }

 private:
  rusage u0_{};
  timespec c0_{};
  std::chrono::steady_clock::time_point t0_;
};

}  // namespace BenchTimer
