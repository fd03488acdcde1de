// The engine's device callback on the free-running null device: 1 and 16
// stereo tracks playing from memory-resident read-ahead rings, blocks of 512
// and 2048 frames, with and without conversion from 44.1 to 48 kHz. Reports
// the mean and the 99th percentile of the time per block against the block
// period, and the heap calls made on the audio thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Vodove/DevicePool.h"
#include "Vodove/DiskClipReader.h"
#include "Vodove/Engine.h"
#include "Vodove/EngineCommands.h"
#include "Vodove/NullDevice.h"
#include "tests/support/HeapCounter.h"

using namespace Vodove;
namespace Null = Vodove::DriverBridge::Null;

namespace {

// One block of a stereo clip, looped by the engine inside it, so the ring
// never runs dry.
struct MemoryRing {
  ClipRingHolder holder;
  // Fills one ring entry with the whole clip and publishes it last, once its range and samples are
  // complete.
  explicit MemoryRing(unsigned frames) {
    holder.ring = std::make_unique<BufferRing<ReadAheadBlock>>("bench", 2);
    ReadAheadBlock* b = holder.ring->writeEntry();
    b->start = 0;
    // The end is inclusive: 200000 frames cover 0 to 199999, the same bounds the loop region is
    // given below.
    b->end = frames - 1;
    b->samples.resize(size_t(frames) * 2);
    // Two samples per frame, each between -0.25 and 0.25. For 200000 frames the largest product
    // still fits 32 bits, so nothing wraps.
    for (unsigned i = 0; i < frames * 2; ++i) b->samples[i] = 0.25f * float((i * 7919u) % 2001u) / 1000.0f - 0.25f;
    holder.ring->publish();
  }
};

// Measures the engine from outside: the time from the end of one observer call to the start of the
// next is taken as the cost of a block. That works because the device runs freely instead of
// waiting out the block period.
void BM_EngineCallback(benchmark::State& state) {
  const unsigned tracks = unsigned(state.range(0));
  const unsigned frames = unsigned(state.range(1));
  const bool convert = state.range(2) != 0;
  bool ok = false;
  Engine* out = nullptr;
  DevicePool* pool = nullptr;
  Atomic::CommandPipeLow* ui = nullptr;
  Atomic::CommandPipeLow* diskUI = nullptr;
  Engine engine(2, ok, &out, &pool, &ui, &diskUI, nullptr, true, false, false);
  if (!ok) return state.SkipWithError("engine");
  pool->CreateDevice(DriverBridge::DriverType::Null, checked_value<int>(), checked_value<int>(Null::NullFreeRunningID));
  auto* device = dynamic_cast<Null::DeviceNull*>(pool->GetDevice());
  if (!device) return state.SkipWithError("no null device");
  // A device locked to 48 kHz under an engine at 44.1 kHz makes the engine convert.
  if (convert && !device->SetFixedSampleRate(48000.0f)) return state.SkipWithError("fixed rate refused");
  engine.SetSampleRate(44100.0f);
  engine.SetBufferSize(frames, checked_value<unsigned>(2u));
  // The engine is given the address of each holder. Holding the rings through unique_ptr keeps
  // those addresses valid while the vector grows.
  std::vector<std::unique_ptr<MemoryRing>> rings;
  for (unsigned t = 0; t < tracks; ++t) {
    rings.push_back(std::make_unique<MemoryRing>(200000));
    engine.AddClipToSlot(t, t, t, 2, 200000, 0, &rings.back()->holder, nullptr);
  }
  // The loop is posted before play, so playback does not start without the bounds that keep it
  // inside the one resident block.
  ui->Post(new SetLoopRegionEngineCommand(0, 199999));
  ui->Post(new PlayStopCommand(true));
  ui->Poll();

  constexpr size_t kMaxBlocks = 1 << 16;
  // Sized in full beforehand, so that storing a duration on the audio thread makes no heap call
  // that would be counted.
  std::vector<double> durations(kMaxBlocks);
  // The observer stores a duration first and then raises count with release order. The waiting
  // loop reads count with acquire order, so every entry below the count it sees is complete.
  std::atomic<size_t> count{0};
  std::atomic<unsigned> heap{0};
  std::atomic<bool> finish{false};
  std::atomic<bool> finished{false};
  std::chrono::steady_clock::time_point last;
  bool first = true;
  float peak = 0.0f;
  // Runs on the audio thread. The variables first, last and peak are plain because the observer
  // alone uses them while the device runs; peak is read after Stop.
  device->SetBlockObserver([&](uint32_t frames, const float* const* outs, uint32_t) {
    const auto now = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < frames; ++i) peak = std::max(peak, outs[0][i] < 0 ? -outs[0][i] : outs[0][i]);
    if (!first) {
      const size_t i = count.load(std::memory_order_relaxed);
      if (i < kMaxBlocks) {
        durations[i] = std::chrono::duration<double, std::micro>(now - last).count();
        count.store(i + 1, std::memory_order_release);
      }
    } else {
      // The first call has no earlier block to measure from, so it starts the heap count instead.
      // This happens here because the counter works per thread.
      TestSupport::HeapCounter::Begin();
    }
    first = false;
    // Taken after the peak scan, so the observer's own work is left out of the next duration.
    last = std::chrono::steady_clock::now();
    // Ends the count on the thread that began it. The total is stored before finished is set, so
    // the main thread finds it there once its wait is over.
    if (finish.load() && !finished.load()) {
      heap = TestSupport::HeapCounter::End();
      finished = true;
    }
  });
  String error;
  if (!engine.Start(error)) return state.SkipWithError(error.CStr());
  size_t seen = 0;
  // The target is capped at kMaxBlocks because count stops rising there; a higher target would be
  // waited for without end.
  for (auto _ : state) {
    // One iteration: 64 blocks.
    const size_t want = std::min(kMaxBlocks, seen + 64);
    while (count.load(std::memory_order_acquire) < want) std::this_thread::yield();
    seen = want;
    ui->Poll();
  }
  // The device must still be running here: a further block has to arrive for the observer to see
  // finish and answer with finished. Stop therefore comes after the wait.
  finish = true;
  while (!finished.load()) std::this_thread::yield();
  engine.Stop();
  const size_t n = std::min(count.load(), kMaxBlocks);
  if (n == 0) return;
  // Takes over the n measured entries alone; the unused zeros behind them would pull the
  // percentile down.
  std::vector<double> sorted(durations.begin(), durations.begin() + n);
  std::sort(sorted.begin(), sorted.end());
  double sum = 0.0;
  for (double d : sorted) sum += d;
  const float deviceRate = convert ? 48000.0f : 44100.0f;
  state.counters["mean_us"] = sum / double(n);
  // With n = 150 the index is 148.5 cut to 148. The bound n - 1 keeps the index inside the vector.
  state.counters["p99_us"] = sorted[std::min(n - 1, size_t(double(n) * 0.99))];
  // The time one device block lasts in microseconds, at the device's rate and not the engine's:
  // 512 frames at 48 kHz give about 10667.
  state.counters["period_us"] = double(engine.GetDeviceBufferSize()) / deviceRate * 1e6;
  state.counters["blocks"] = double(n);
  state.counters["overruns"] = engine.GetOverrunCount();
  state.counters["heap_calls"] = heap.load();
  state.counters["peak"] = peak;
}

BENCHMARK(BM_EngineCallback)
    ->ArgNames({"tracks", "frames", "convert"})
    ->ArgsProduct({{1, 16}, {512, 2048}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

