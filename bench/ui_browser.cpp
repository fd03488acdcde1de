// The preset browser's model on two generated trees: 200 folders of 50
// presets each, and 9999 presets in one folder. A first scan by a new model,
// a rescan of a model that has the tree already, and the row build with
// every folder open, against a plain std::filesystem walk that lists and
// sorts the same entries. The page cache is warm in every case: each
// benchmark reads the tree before it is timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ui/widgets/controls/FileExplorer.h"

namespace {

namespace fs = std::filesystem;

struct Trees {
  Trees() {
    std::string pattern = (fs::temp_directory_path() / "tavro-bench-browser-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root = pattern;
    tree = root / "tree";
    flat = root / "flat";
    for (int f = 0; f < 200; ++f) {
      const fs::path folder = tree / ("Bank " + std::to_string(f));
      fs::create_directories(folder);
      for (int p = 0; p < 50; ++p) std::ofstream(folder / ("Preset " + std::to_string(p) + ".xml")) << "<p/>";
    }
    fs::create_directories(flat);
    for (int p = 0; p < 9999; ++p) std::ofstream(flat / ("Take " + std::to_string(p) + ".xml")) << "<p/>";
  }
  ~Trees() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root, tree, flat;
};

Trees& trees() {
  static Trees t;
  return t;
}

const fs::path& pick(int which) { return which == 0 ? trees().tree : trees().flat; }

void label(benchmark::State& state) { state.SetLabel(state.range(0) == 0 ? "200 x 50" : "9999 in one"); }

void BM_FirstScan(benchmark::State& state) {
  const String path(pick(static_cast<int>(state.range(0))).string());
  for (auto _ : state) {
    UI::FileExplorer model;
    model.setRootPath(path);
    benchmark::DoNotOptimize(model.countFiles());
  }
  label(state);
}

void BM_Rescan(benchmark::State& state) {
  UI::FileExplorer model;
  model.setRootPath(String(pick(static_cast<int>(state.range(0))).string()));
  for (auto _ : state) {
    model.rescan(true);
    benchmark::DoNotOptimize(model.countFiles());
  }
  label(state);
}

void BM_RowBuildAllOpen(benchmark::State& state) {
  UI::FileExplorer model;
  model.setRootPath(String(pick(static_cast<int>(state.range(0))).string()));
  std::vector<String> open{model.getRoot().getPath()};
  for (const UI::FileExplorerNode& child : model.getRoot().getChildren()) open.push_back(child.getPath());
  model.applyOpenFolders(open);
  std::vector<UI::FileExplorer::Row> rows;
  for (auto _ : state) {
    model.buildRows(rows);
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["rows"] = static_cast<double>(rows.size());
  label(state);
}

// The same listing without the model: every folder's sub-folders and .xml
// files read with std::filesystem and sorted by name.
void BM_FilesystemWalk(benchmark::State& state) {
  const fs::path root = pick(static_cast<int>(state.range(0)));
  size_t files = 0;
  for (auto _ : state) {
    files = 0;
    std::vector<fs::path> pending{root};
    while (!pending.empty()) {
      const fs::path folder = pending.back();
      pending.pop_back();
      std::vector<std::string> names, folders;
      for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        if (e.is_directory())
          folders.push_back(e.path().filename().string());
        else if (e.is_regular_file() && e.path().extension() == ".xml")
          names.push_back(e.path().filename().string());
      }
      std::sort(names.begin(), names.end());
      std::sort(folders.begin(), folders.end());
      files += names.size();
      for (const std::string& f : folders) pending.push_back(folder / f);
      benchmark::DoNotOptimize(names.data());
    }
  }
  state.counters["files"] = static_cast<double>(files);
  label(state);
}

BENCHMARK(BM_FirstScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rescan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowBuildAllOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilesystemWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

