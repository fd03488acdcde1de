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

// The pipe with a high-priority thread calling in continuously.
struct ConsumedPipe {
  ConsumedPipe()
      : consumer([this] {
          while (!stop.load(std::memory_order_relaxed)) {
            if (mutex.TryLock()) {
              pipe.ConsumerAlive();
              mutex.Unlock();
            }
          }
        }) {}
  ~ConsumedPipe() {
    stop = true;
    consumer.join();
  }
  ConsumedPipe(const ConsumedPipe&) = delete;
  ConsumedPipe& operator=(const ConsumedPipe&) = delete;

  // Posts that many commands and polls until all have come back and been
  // freed.
  void roundTrip(int commands) {
    for (int i = 0; i < commands; ++i) pipe.Post(new PingCommand(&completed));
    expected += commands;
    while (completed.load(std::memory_order_relaxed) < expected) pipe.Poll();
  }

  Atomic::CriticalSection mutex{String("Bench Processing CritSec")};
  Atomic::CommandPipe pipe{String("Bench"), nullptr, 1024, 2000u, &mutex};
  std::atomic<bool> stop{false};
  std::atomic<int> completed{0};
  int expected = 0;
  // Last: it starts once the rest is made.
  std::thread consumer;
};

// Each iteration posts one command and polls until it has come back and been
// freed.
void BM_RoundTripAcrossThreads(benchmark::State& state) {
  ConsumedPipe p;
  for (auto _ : state) p.roundTrip(1);
}
BENCHMARK(BM_RoundTripAcrossThreads)->UseRealTime();

// A burst of commands in flight at once.
void BM_BurstAcrossThreads(benchmark::State& state) {
  const int burst = int(state.range(0));
  ConsumedPipe p;
  for (auto _ : state) p.roundTrip(burst);
  state.SetItemsProcessed(int64_t(state.iterations()) * burst);
}
BENCHMARK(BM_BurstAcrossThreads)->Arg(64)->Arg(1000)->UseRealTime();

}  // namespace
