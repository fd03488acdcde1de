// The console's parameter commands over the suite's DSP set (every shipped
// element, as the panel tests build it): "snapshot" (report only) and
// "scramble" (report and every visited parameter set), each a whole console
// line with its report put on the pasteboard. The argument is how many times
// the set's elements are listed (under keys of their own), so that the time
// per line shows how the report's cost grows with the parameter count.
#include <benchmark/benchmark.h>

#include <memory>

#include "TsBase/Util/Pasteboard.h"
#include "devtools/ConsoleCommand.h"
#include "devtools/ConsoleParamCommands.h"
#include "dsp/chain/AutoDSPSet.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"

namespace {

struct Suite : ConsoleCommand::Delegate {
  explicit Suite(int copies)
      : canvas(new UI::Canvas("Bench", 1, 1, "", "UI/Layout")),
        frame(new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, 299, 0, 199))) {
    canvas->setKeyWindowTracking(false);
    frame->attachNativeView(&view, nullptr);
    eq_panel_test::FakeProductOptions options;
    options.modules = {String("*")};
    options.suite = true;
    options.dirtyFlagCommand = false;
    product.reset(new eq_panel_test::FakeProductSet(canvas.get(), options));
    listed.reset(new DSP::AutoDSPSet(&product->host(), nullptr, {}, 0));
    for (int c = 0; c < copies; ++c)
      for (const auto& entry : product->set().GetElements())
        listed->GetElements()[String("%1 %2").Arg(c).Arg(entry.first)] = entry.second;
    manager.reset(new ConsoleCommand::Manager(*this));
  }
  ~Suite() override {
    manager.reset();
    listed.reset();
    product.reset();
    frame->attachNativeView(nullptr, nullptr);
    delete frame;
  }

  UI::Frame* getFrame() override { return frame; }
  Util::ConfigFile* getConfigFile() override { return nullptr; }
  void handleConsoleCommand(const String&) override {}
  void showPaletteEditor() override {}
  void setResourceDirectory(const checked_value<Util::FolderPath>&) override {}
  String getVersionString() override { return String(); }
  DSP::DSPSetBase* getDSPSet() override { return listed.get(); }
  DSP::ParamSetImpl* getParamSet() override { return nullptr; }
  void onParamsChanged() override {}
  void handlePresetCommand(int, bool) override {}

  std::unique_ptr<UI::Canvas> canvas;
  UI::Frame* frame;
  UI::Native::NativeView view{nullptr};
  std::unique_ptr<eq_panel_test::FakeProductSet> product;
  std::unique_ptr<DSP::AutoDSPSet> listed;
  std::unique_ptr<ConsoleCommand::Manager> manager;
};

void runLine(benchmark::State& state, const char* line) {
  Suite s(static_cast<int>(state.range(0)));
  const ConsoleCommand::ParamRepetitionResult probe =
      ConsoleCommand::runParamRepetition(s.listed.get(), ConsoleCommand::parseParamCommandLine(String("snapshot")), 1);
  for (auto _ : state) s.manager->consoleCommandParam(String(line));
  state.counters["params"] = static_cast<double>(probe.total);
  state.counters["report bytes"] = static_cast<double>(probe.report.Length());
  state.SetComplexityN(probe.total);
}

void BM_Snapshot(benchmark::State& state) { runLine(state, "snapshot all 42"); }
BENCHMARK(BM_Snapshot)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_Scramble(benchmark::State& state) { runLine(state, "scramble all 42"); }
BENCHMARK(BM_Scramble)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
