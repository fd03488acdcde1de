// The metering plug-in's preset tree over one folder of 1000 full presets
// (every covered parameter changed from its default, written terse):
// the file order by name (no file read) against by last modification (every
// file read for its "LastModified" time, a quarter of the times shared so
// that the name decides among equals), and the first tree load of a new
// view (folder scan, order, rows) in either order. The page cache is warm:
// every file is written and read once before anything is timed.
// Preferences go to a private folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/Entry/tests/MeteringTestSupport.h"
#include "bench/VarnelPresetBench.h"
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetFile.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/PresetWindow/PresetExplorerView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"

namespace {

namespace fs = std::filesystem;
using Preset::VarnelPlugin::PresetFile;
using UI::PresetExplorerView;

constexpr int kPresets = 1000;

using BenchSupport::makeTempFolder;

// Set before the plug-in reads its preferences.
struct PrivatePreferences {
  PrivatePreferences() : folder(makeTempFolder("tavro-bench-varnel-prefs-XXXXXX")) {
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  }
  ~PrivatePreferences() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path folder;
};

struct Scene {
  Scene()
      : canvas("Bench", 1, 1, "", "UI/Layout"),
        frame(new UI::Frame(&canvas, UI::Point(0, 0), UI::Rect(0, 399, 0, 299))),
        root(makeTempFolder("tavro-bench-varnel-explorer-XXXXXX")) {
    // Full presets: every covered parameter away from its default, so each
    // file carries them all.
    // Full presets, so each file carries every covered parameter.
    PresetFile probe(&instance.plugin());
    const Preset::PresetData data = BenchSupport::fullPresetData(probe);
    for (int i = 0; i < kPresets; ++i) {
      PresetFile file(&instance.plugin());
      file.setAttribute(String("LastModified"), String::Number(1700000000 + (i * 7919) % 750));
      // Mixed case, as users' folders have.
      const std::string name = (i % 2 ? "Preset " : "preset ") + std::to_string((i * 31) % kPresets);
      const fs::path path = root / (name + " " + std::to_string(i) + ".xml");
      file.saveAs(Util::FilePath(String(path.string())), data, false);
      entries.push_back(UI::FileExplorerNode::FileEntry{String(path.string()), String(path.filename().string())});
    }
    std::unique_ptr<PresetExplorerView> warm = makeView(PresetExplorerView::kSortByLastModified);
    std::vector<UI::FileExplorerNode::FileEntry> files = entries;
    warm->sortFiles(files);
  }
  ~Scene() {
    delete frame;
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::unique_ptr<PresetExplorerView> makeView(int mode) {
    std::unique_ptr<PresetExplorerView> view(new PresetExplorerView(
        &instance.plugin(), frame, nullptr, String("Preset FileExplorer"), String(root.string()), nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr));
    view->setBounds(0, 0, 300, 380);
    view->setSortMode(mode);
    return view;
  }
  PrivatePreferences preferences;
  MeteringTest::Instance instance;
  UI::Canvas canvas;
  UI::Frame* frame;
  fs::path root;
  std::vector<UI::FileExplorerNode::FileEntry> entries;
};

Scene& scene() {
  static Scene s;
  return s;
}

void sortBy(benchmark::State& state, int mode) {
  Scene& s = scene();
  std::unique_ptr<PresetExplorerView> view = s.makeView(mode);
  for (auto _ : state) {
    std::vector<UI::FileExplorerNode::FileEntry> files = s.entries;
    view->sortFiles(files);
    benchmark::DoNotOptimize(files.data());
  }
  // An unreadable file would sort by name only and make the figure too good.
  if (view->getUnreadableSortCount() != 0) state.SkipWithError("unreadable presets");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.entries.size()));
}

void BM_SortByName(benchmark::State& state) { sortBy(state, PresetExplorerView::kSortByName); }
void BM_SortByLastModified(benchmark::State& state) { sortBy(state, PresetExplorerView::kSortByLastModified); }

// A new view made and its tree loaded; the view's teardown (which stores the
// open-folder list) is not timed.
void firstLoad(benchmark::State& state, int mode) {
  Scene& s = scene();
  size_t rows = 0;
  unsigned unreadable = 0;
  for (auto _ : state) {
    std::unique_ptr<PresetExplorerView> view = s.makeView(mode);
    view->loadTree();
    rows = view->getRows().size();
    unreadable += view->getUnreadableSortCount();
    state.PauseTiming();
    view.reset();
    state.ResumeTiming();
  }
  // The two fixed entries and every preset.
  if (rows != size_t(kPresets) + 2) state.SkipWithError("the tree does not show every preset");
  if (unreadable != 0) state.SkipWithError("unreadable presets");
  state.counters["rows"] = double(rows);
}

void BM_FirstLoadByName(benchmark::State& state) { firstLoad(state, PresetExplorerView::kSortByName); }
void BM_FirstLoadByLastModified(benchmark::State& state) {
  firstLoad(state, PresetExplorerView::kSortByLastModified);
}

}  // namespace

BENCHMARK(BM_SortByName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortByLastModified)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstLoadByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstLoadByLastModified)->Unit(benchmark::kMillisecond);
