// Command pipe round trips: post on the low-priority side, execute on the
// high-priority side, complete and free back on the low-priority side.
#include <atomic>
#include <thread>

#include <benchmark/benchmark.h>

#include "TsBase/Util/CommandPipe.h"
#include "TsBase/Util/CriticalSection.h"

namespace {

class PingCommand : public Atomic::Command {
 public:
  explicit PingCommand(std::atomic<int>* completed) : completed_(completed) {}
  bool Execute() override { return true; }
  bool Complete() override {
    completed_->fetch_add(1, std::memory_order_relaxed);
    return false;
  }

 private:
  std::atomic<int>* completed_;
};

// Both sides on one thread: the cost of the pipe's own work.
void BM_RoundTripOneThread(benchmark::State& state) {
  Atomic::CriticalSection mutex(String("Bench Processing CritSec"));
  Atomic::CommandPipe pipe(String("Bench"), nullptr, 1024, 2000u, &mutex);
  std::atomic<int> completed{0};
  for (auto _ : state) {
    pipe.Post(new PingCommand(&completed));
    pipe.ConsumerAlive();
    pipe.Poll();
  }
  benchmark::DoNotOptimize(completed.load());
}
BENCHMARK(BM_RoundTripOneThread);

// A high-priority thread calls in continuously; each iteration posts one
// command and polls until it has come back and been freed.
void BM_RoundTripAcrossThreads(benchmark::State& state) {
  Atomic::CriticalSection mutex(String("Bench Processing CritSec"));
  Atomic::CommandPipe pipe(String("Bench"), nullptr, 1024, 2000u, &mutex);
  std::atomic<bool> stop{false};
  std::thread consumer([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      if (mutex.TryLock()) {
        pipe.ConsumerAlive();
        mutex.Unlock();
      }
    }
  });
  std::atomic<int> completed{0};
  int expected = 0;
  for (auto _ : state) {
    pipe.Post(new PingCommand(&completed));
    ++expected;
    while (completed.load(std::memory_order_relaxed) < expected) pipe.Poll();
  }
  stop = true;
  consumer.join();
}
BENCHMARK(BM_RoundTripAcrossThreads)->UseRealTime();

// A burst of commands in flight at once.
void BM_BurstAcrossThreads(benchmark::State& state) {
  const int burst = int(state.range(0));
  Atomic::CriticalSection mutex(String("Bench Processing CritSec"));
  Atomic::CommandPipe pipe(String("Bench"), nullptr, 1024, 2000u, &mutex);
  std::atomic<bool> stop{false};
  std::thread consumer([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      if (mutex.TryLock()) {
        pipe.ConsumerAlive();
        mutex.Unlock();
      }
    }
  });
  std::atomic<int> completed{0};
  int expected = 0;
  for (auto _ : state) {
    for (int i = 0; i < burst; ++i) pipe.Post(new PingCommand(&completed));
    expected += burst;
    while (completed.load(std::memory_order_relaxed) < expected) pipe.Poll();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * burst);
  stop = true;
  consumer.join();
}
BENCHMARK(BM_BurstAcrossThreads)->Arg(64)->Arg(1000)->UseRealTime();

}  // namespace
