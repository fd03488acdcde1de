// The plug-in core's per-block bookkeeping for the diagnostic dialogs: one
// host block of 64 frames through the probe instance's process operation,
// with the block-size log off, on and scanning a full log, with and without
// a host time record to publish; and one read of the published record as
// the UI thread makes it.

#include <benchmark/benchmark.h>

#include "PluginCore/tests/PluginTestSupport.h"

namespace {

using PluginTest::Audio;
using PluginTest::Instance;

enum Log { kOff, kOnFull, kOnFilling };

void ProcessBlock(benchmark::State& state, Log log, bool withRecord) {
  Instance i;
  PluginTest::Call(5, 1, i.core, nullptr);
  Audio audio(2, 64);
  PluginTransportInfo transport{};
  transport.tempo = 120;
  transport.samplePosition = 1000;
  transport.samplePositionValid = 1;
  PluginProcessBlock block{};
  block.frames = 64;
  block.channels = audio.get();
  block.transport = withRecord ? &transport : nullptr;
  i.plugin().SetBlockSizeLogging(log != kOff);
  unsigned written = 0;
  if (log == kOnFull)
    for (unsigned k = 0; k < 19; ++k) PluginTest::Call(22, 0, i.core, &block);
  for (auto _ : state) {
    PluginTest::Call(22, 0, i.core, &block);
    if (log == kOnFilling && ++written == 19) {
      state.PauseTiming();
      i.plugin().ClearBlockSizeLog();
      written = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_BlockLogOff_NoRecord(benchmark::State& s) { ProcessBlock(s, kOff, false); }
void BM_BlockLogOff_Record(benchmark::State& s) { ProcessBlock(s, kOff, true); }
void BM_BlockLogFilling_Record(benchmark::State& s) { ProcessBlock(s, kOnFilling, true); }
void BM_BlockLogFull_Record(benchmark::State& s) { ProcessBlock(s, kOnFull, true); }
BENCHMARK(BM_BlockLogOff_NoRecord);
BENCHMARK(BM_BlockLogOff_Record);
BENCHMARK(BM_BlockLogFilling_Record);
BENCHMARK(BM_BlockLogFull_Record);

void BM_ReadPublishedRecord(benchmark::State& state) {
  Instance i;
  PluginTest::Call(5, 1, i.core, nullptr);
  Audio audio(2, 64);
  PluginTransportInfo transport{};
  transport.tempo = 120;
  PluginProcessBlock block{};
  block.frames = 64;
  block.channels = audio.get();
  block.transport = &transport;
  PluginTest::Call(22, 0, i.core, &block);
  for (auto _ : state) {
    PluginTransportInfo t;
    benchmark::DoNotOptimize(i.plugin().ReadPublishedTransport(t));
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_ReadPublishedRecord);

}  // namespace

BENCHMARK_MAIN();
