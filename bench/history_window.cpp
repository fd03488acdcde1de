// The undo history window on the suite's set: one step (snapshot of the
// whole set through the application's delegate, trim at depth 500, list
// refilled) with the history full at 500 entries; and the history file of
// 500 such entries written and read. "snapshot bytes" is the size of one
// suite snapshot.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "PluginCore/UI/Model/AppHistoryDelegate.h"
#include "PluginCore/UI/Model/HistoryFile.h"
#include "controller/Param.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/panels/history/HistoryAdaptor.h"
#include "ui/panels/history/HistoryWindow.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/product/TavroPalette.h"

namespace {

constexpr unsigned int kDepth500 = 2;

struct Suite {
  Suite()
      : canvas(new UI::Canvas("Bench", 1, 1, "", "UI/Layout")),
        frame(new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, 299, 0, 499))) {
    canvas->setKeyWindowTracking(false);
    frame->attachNativeView(&view, nullptr);
    canvas->setPalette(new UI::TavroPalette());
    char pattern[] = "/tmp/tavro-history-bench-XXXXXX";
    if (mkdtemp(pattern)) folder = pattern;
    eq_panel_test::FakeProductOptions options;
    options.modules = {String("*")};
    options.suite = true;
    options.dirtyFlagCommand = false;
    product.reset(new eq_panel_test::FakeProductSet(canvas.get(), options));
    global = dynamic_cast<DSP::ElementDispatcher*>(product->element("Global"));
    global->GetEnumController(String("Global History Depth"))->set(kDepth500);
    delegate.reset(new Util::AppHistoryDelegate(&product->set(), Util::FolderPath(String((folder + "/").c_str()))));
    adaptor.reset(new UI::TavroHistoryAdaptor(global));
  }
  ~Suite() {
    delete window;
    adaptor.reset();
    delegate.reset();
    product.reset();
    frame->attachNativeView(nullptr, nullptr);
    delete frame;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  std::unique_ptr<UI::Canvas> canvas;
  UI::Frame* frame;
  UI::Native::NativeView view{nullptr};
  std::string folder;
  std::unique_ptr<eq_panel_test::FakeProductSet> product;
  DSP::ElementDispatcher* global = nullptr;
  std::unique_ptr<Util::AppHistoryDelegate> delegate;
  std::unique_ptr<UI::TavroHistoryAdaptor> adaptor;
  UI::HistoryWindow* window = nullptr;
};

// A full history of the suite's snapshot, without going through the window.
void fill(Suite& s, Util::HistoryState& state, size_t count) {
  std::vector<uint8_t> snapshot(static_cast<size_t>(s.delegate->GetStateSize()));
  s.delegate->WriteState(snapshot.size(), snapshot.data());
  state.entries.clear();
  for (size_t i = 0; i < count; ++i) state.entries.push_back({snapshot, String("Step %1").Arg(i)});
}

void BM_AddStateAtDepth500(benchmark::State& state) {
  Suite s;
  s.window = new UI::HistoryWindow(s.frame, nullptr, s.delegate.get(), s.adaptor.get());
  s.window->setBounds(0, 0, 300, 500);
  fill(s, *s.window->getHistoryState(), 500);
  s.window->refreshList();
  for (auto _ : state) s.window->addState(String("Step"));
  state.counters["entries"] = static_cast<double>(s.window->getHistoryState()->entries.size());
  state.counters["rows"] = static_cast<double>(s.window->getListBox()->getItemCount());
  state.counters["snapshot bytes"] = static_cast<double>(s.delegate->GetStateSize());
}
BENCHMARK(BM_AddStateAtDepth500)->Unit(benchmark::kMillisecond);

void BM_RefreshListOf500(benchmark::State& state) {
  Suite s;
  s.window = new UI::HistoryWindow(s.frame, nullptr, s.delegate.get(), s.adaptor.get());
  fill(s, *s.window->getHistoryState(), 500);
  for (auto _ : state) s.window->refreshList();
}
BENCHMARK(BM_RefreshListOf500)->Unit(benchmark::kMillisecond);

void BM_WriteHistoryFileOf500(benchmark::State& state) {
  Suite s;
  Util::HistoryState history;
  fill(s, history, 500);
  for (auto _ : state) benchmark::DoNotOptimize(HistoryFile::Write(*s.delegate, history));
  state.counters["snapshot bytes"] = static_cast<double>(history.entries[0].data.size());
}
BENCHMARK(BM_WriteHistoryFileOf500)->Unit(benchmark::kMillisecond);

void BM_ReadHistoryFileOf500(benchmark::State& state) {
  Suite s;
  Util::HistoryState history;
  fill(s, history, 500);
  HistoryFile::Write(*s.delegate, history);
  Util::HistoryState read;
  for (auto _ : state) {
    HistoryFile::Read(*s.delegate, read);
    benchmark::DoNotOptimize(read.entries.data());
  }
  state.counters["entries"] = static_cast<double>(read.entries.size());
}
BENCHMARK(BM_ReadHistoryFileOf500)->Unit(benchmark::kMillisecond);

}  // namespace
