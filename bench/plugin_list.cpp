// The add-module panel's hosted plug-in list with 2000 records: the whole
// content replaced (grouping, rows of both columns), then every record
// arriving scanned one by one, as a scan reports them. Spread over 100
// manufacturers of 20 plug-ins, and all under one manufacturer, whose 2000
// rows are then the shown ones.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/panels/plugins/AddModulePluginList.h"

namespace {

const int kRecords = 2000;

struct Scene {
  // The canvas is declared before the frame, so it exists when the frame is given its address, and
  // the destructor deletes the frame while the canvas is still alive.
  Scene()
      : canvas("Bench", 1, 1, "", "UI/Layout"),
        frame(new UI::Frame(&canvas, UI::Point(0, 0), UI::Rect(0, 399, 0, 299))) {}
  ~Scene() { delete frame; }
  UI::Canvas canvas;
  UI::Frame* frame;
};

std::vector<Vodove::PluginInfo> records(int manufacturers, Vodove::PluginInfo::State state) {
  std::vector<Vodove::PluginInfo> out;
  for (int i = 0; i < kRecords; ++i) {
    // With 100 manufacturers record 205 becomes "Maker5 Plugin 205"; with 1 every record is
    // "Maker0". The ID depends on i alone, so two calls that differ only in state describe the
    // same plug-ins.
    const String name = String("Maker%1 Plugin %2").Arg(i % manufacturers).Arg(i);
    out.emplace_back(state, Vodove::PluginID::makeVST(String("/usr/lib/vst/%1.so").Arg(i), static_cast<uint32_t>(i)), name);
  }
  std::sort(out.begin(), out.end(),
            [](const Vodove::PluginInfo& a, const Vodove::PluginInfo& b) { return a.text < b.text; });
  return out;
}

// The caller deletes the list, and does so before the scene's frame goes.
UI::AddModulePluginList* makeList(Scene& scene) {
  auto* list = new UI::AddModulePluginList(scene.frame, nullptr, "PluginsList");
  list->setBounds(0, 0, 400, 300);
  return list;
}

void BM_SetPlugins(benchmark::State& state) {
  Scene scene;
  const std::vector<Vodove::PluginInfo> pending =
      records(static_cast<int>(state.range(0)), Vodove::PluginInfo::NotScanned);
  for (auto _ : state) {
    state.PauseTiming();
    // A new list for every iteration, so setPlugins always meets an empty one and never a
    // replacement of its own earlier content.
    UI::AddModulePluginList* list = makeList(scene);
    state.ResumeTiming();
    list->setPlugins(pending);
    benchmark::DoNotOptimize(list->getGroups().size());
    state.PauseTiming();
    delete list;
    state.ResumeTiming();
  }
}

void BM_UpdateEveryPlugin(benchmark::State& state) {
  Scene scene;
  const int manufacturers = static_cast<int>(state.range(0));
  const std::vector<Vodove::PluginInfo> pending = records(manufacturers, Vodove::PluginInfo::NotScanned);
  const std::vector<Vodove::PluginInfo> scanned = records(manufacturers, Vodove::PluginInfo::Usable);
  for (auto _ : state) {
    state.PauseTiming();
    UI::AddModulePluginList* list = makeList(scene);
    // The unscanned records go in untimed, so each timed update concerns a plug-in the list was
    // already given.
    list->setPlugins(pending);
    state.ResumeTiming();
    for (const Vodove::PluginInfo& record : scanned) list->updatePlugin(record);
    benchmark::DoNotOptimize(list->getGroups().size());
    state.PauseTiming();
    delete list;
    state.ResumeTiming();
  }
  // The inverted rate gives seconds per update: an iteration of 10 ms over 2000 records reads as 5
  // microseconds.
  state.counters["per_update"] = benchmark::Counter(
      static_cast<double>(kRecords), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_SetPlugins)->Arg(100)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateEveryPlugin)->Arg(100)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
