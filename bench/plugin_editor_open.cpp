// The single-module deliverables' editors, headless, through
// PluginCoreCallback as a host opens them: ms from the open request to the
// end of the first paint of the whole window at backing scale 1 (the
// editor's own paint pass into memory, asked for as the test host asks).
// Closing is not timed. The deliverables are looked for in the build's
// plug-in folder unless TAVRO_PLUGIN_FOLDER names another.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "PluginCore/PluginInterface.h"
#include "bench/PluginBenchHost.h"
#include "devtools/AutomationWire.h"

namespace {

const char* const kDeliverables[] = {"TsTavro7Equalizer",      "TsTavro7Dynamics",  "TsTavro7Imager",
                                     "TsTavro7VintageCompressor", "TsTavro7Maximizer", "TsTavro7DynEq",
                                     "TsTavro7VintageLimiter", "TsTavro7Exciter",   "TsTavro7VintageEQ",
                                     "TsTavro7VintageTape"};

using bench_plugin::Entry;
using bench_plugin::Folder;
using bench_plugin::Instance;

void OpenToFirstPaint(benchmark::State& state, const std::string& name) {
  // The platform layer without a display, and no help viewer.
  setenv("TAVRO_PLATFORM", "headless", 1);
  setenv("TAVRO_NO_HELP_VIEWER", "1", 1);
  PluginCoreCallbackFunction entry = Entry(name);
  if (!entry) {
    state.SkipWithError(("no " + name + " in " + Folder()).c_str());
    return;
  }
  Instance i(entry, 48000.0f);
  char reply[1024];
  for (auto _ : state) {
    PluginUIRequest open{};
    open.subOperation = 0;
    open.parentView = reinterpret_cast<void*>(0x5a5a);
    if (i.Call(28, &open) != kPluginDone) {
      state.SkipWithError("the editor did not open");
      break;
    }
    TestAutomation::HostAutomationBlock paint{"Paint 1", reply, sizeof reply, 0};
    PluginPropertyRequest ask{TestAutomation::kHostMessageAutomationRequest, sizeof paint, &paint};
    i.Call(39, &ask);
    benchmark::DoNotOptimize(reply[0]);
    state.PauseTiming();
    if (!paint.handled) state.SkipWithError("the editor did not paint");
    PluginUIRequest close{};
    close.subOperation = 1;
    i.Call(28, &close);
    PluginPropertyRequest idle{kPluginPropertyIdlePump, 0, nullptr};
    i.Call(39, &idle);
    state.ResumeTiming();
  }
}

const bool registered = [] {
  for (const char* name : kDeliverables)
    benchmark::RegisterBenchmark((std::string("EditorOpenToFirstPaint/") + name).c_str(),
                                 [name](benchmark::State& s) { OpenToFirstPaint(s, name); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  return true;
}();

}  // namespace
