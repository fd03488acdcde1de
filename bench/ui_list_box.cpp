// Filling a list box with rows one by one: every row is inserted into the
// list's scroll view, which lays out its content again. Timed per fill at
// several sizes, so that a quadratic relayout shows as time per row growing
// with the count; and for comparison the same rows placed in a plain window.
#include <benchmark/benchmark.h>

#include <memory>

#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/widgets/controls/ListBox.h"

namespace {

struct Scene {
  Scene()
      : canvas("Bench", 1, 1, "", "UI/Layout"),
        frame(new UI::Frame(&canvas, UI::Point(0, 0), UI::Rect(0, 399, 0, 299))) {}
  ~Scene() { delete frame; }
  UI::Canvas canvas;
  UI::Frame* frame;
};

void BM_FillOneByOne(benchmark::State& state) {
  Scene scene;
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    UI::ListBox* list = new UI::ListBox(scene.frame, nullptr, "List", {}, {}, {}, {}, nullptr, nullptr, {}, {});
    for (int i = 0; i < rows; ++i) list->addItem(String("Row %1").Arg(i));
    benchmark::DoNotOptimize(list->getItemCount());
    state.PauseTiming();
    delete list;
    state.ResumeTiming();
  }
  state.counters["per_row"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_PlainWindowsOneByOne(benchmark::State& state) {
  Scene scene;
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    UI::Window* parent = new UI::Window(scene.frame, nullptr, "Parent");
    for (int i = 0; i < rows; ++i) {
      UI::Window* w = new UI::Window(scene.frame, parent, String("Row %1").Arg(i));
      w->setBounds(0, i * 18, 200, 18);
    }
    benchmark::DoNotOptimize(parent->getChildCount());
    state.PauseTiming();
    delete parent;
    state.ResumeTiming();
  }
  state.counters["per_row"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

BENCHMARK(BM_FillOneByOne)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWindowsOneByOne)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
