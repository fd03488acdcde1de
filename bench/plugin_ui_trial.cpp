// The trial of a hosted plug-in's own UI in a child process, which the host
// runs before it first makes the UI in its own process: ms from the
// child's start to its end, as the host's UI thread waits for it. Two
// cases on an Xvfb server of the bench's own, with LV2_PATH naming only the
// x42 balance control's bundle: "balance_ui", its X11 (OpenGL) UI made,
// idled and freed; "start_only", a plug-in the child does not find, which
// is the child's start and its plug-in world without any UI.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Vodove/Hosting/UIProbe.h"
#include "bench/GoalLine.h"
#include "bench/PrivateFolders.h"
#include "ui/cocoa/tests/XvfbServer.h"

namespace {

namespace fs = std::filesystem;
using Vodove::UIProbe::Verdict;

const char kBalance[] = "/usr/lib/lv2/balance.lv2";

struct Place {
  bench::PrivateFolders folders{"tavro-bench-ui-trial"};
  std::unique_ptr<xvfb_test::XvfbServer> server;
  std::string error;

  Place() {
    if (!folders.ok()) {
      error = "no private folders";
      return;
    }
    if (!fs::exists(fs::path(kBalance) / "manifest.ttl")) {
      error = std::string(kBalance) + " is missing: run scripts/install-deps";
      return;
    }
    if (xvfb_test::XvfbServer::program().empty()) {
      error = "Xvfb is not installed";
      return;
    }
    folders.startRound(0);
    const char* lv2 = getenv("LV2_PATH");
    std::error_code ec;
    fs::create_directory_symlink(kBalance, fs::path(lv2 ? lv2 : "") / "balance.lv2", ec);
    server = std::make_unique<xvfb_test::XvfbServer>();
    if (!server->isRunning()) {
      error = "Xvfb does not start";
      return;
    }
    setenv("DISPLAY", server->display().c_str(), 1);
    Vodove::UIProbe::setProgram(VODOVE_PLUGIN_SCANNER);
  }
};

Place& place() {
  static Place p;
  return p;
}

void Trial(benchmark::State& state, const char* plugin, const char* ui, Verdict expected) {
  if (!place().error.empty()) {
    state.SkipWithError(place().error.c_str());
    return;
  }
  std::vector<double> ms;
  for (auto _ : state) {
    Vodove::UIProbe::forget();
    const Vodove::UIProbe::Result r = Vodove::UIProbe::check(plugin, ui);
    if (r.verdict != expected) {
      state.SkipWithError(("an unexpected verdict: " + r.reason).c_str());
      break;
    }
    state.SetIterationTime(r.seconds);
    ms.push_back(r.seconds * 1000.0);
  }
  state.counters["median_ms"] = BenchGoal::Median(ms);
  if (!ms.empty()) state.counters["max_ms"] = *std::max_element(ms.begin(), ms.end());
}

BENCHMARK_CAPTURE(Trial, balance_ui, "http://gareus.org/oss/lv2/balance", "http://gareus.org/oss/lv2/balance#ui",
                  Verdict::Safe)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(Trial, start_only, "urn:tavro:bench:absent", "urn:tavro:bench:absent#ui", Verdict::Untried)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
