// The profiler console's "perf copylog" table for one profiler at 44.1 kHz
// holding 2500, 5000 and 10000 results (the log's capacity): the text is
// built in one buffer, so the time per result stays flat.
#include <benchmark/benchmark.h>

#include <vector>

#include "devtools/ProfilerConsole.h"

namespace {

void BM_PerfCopyLog(benchmark::State& state) {
  BufferProfilerRegistry registry(String("com.tessaly.bench.perf-copylog"));
  DSP::BufferProfiler profiler(String("Mixer"), checked_value<unsigned>(), checked_value<float>(44100.0f),
                               checked_value<String>(), &registry);
  ConsoleCommand::ProfilerResults results;
  for (int64_t i = 0; i < state.range(0); ++i)
    results.push_back(DSP::BufferProfiler::Entry{0.0001f * float(1 + i % 97), 64u << (i % 4)});
  std::vector<ConsoleCommand::ProfilerLogColumn> columns;
  for (auto kind : {ConsoleCommand::ProfilerLogColumn::kSamples, ConsoleCommand::ProfilerLogColumn::kElapsed,
                    ConsoleCommand::ProfilerLogColumn::kBufferTime, ConsoleCommand::ProfilerLogColumn::kCpu})
    columns.push_back(ConsoleCommand::ProfilerLogColumn{kind, &profiler, &results});
  size_t bytes = 0;
  for (auto _ : state) {
    const String text = ConsoleCommand::formatProfilerLog(columns, false, checked_value<size_t>());
    // Kept apart from DoNotOptimize: GCC drops the store to a size_t handed to
    // its in-out ("+m,r") form, and the count then reads 0.
    benchmark::DoNotOptimize(text.CStr());
    bytes = text.Length();
  }
  state.counters["bytes"] = benchmark::Counter(double(bytes));
  if (bytes == 0) state.SkipWithError("no text");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PerfCopyLog)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
