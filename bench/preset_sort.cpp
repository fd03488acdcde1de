// The preset browser's file order for one folder of 1000 presets: by name
// (no file is read) against by last use (every file is opened for its
// "LastUsed" time), with a quarter of the times shared so that the name
// decides among equals. The page cache is warm: the files are written and
// read once before anything is timed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PluginCore/Preset/PresetFile.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/panels/presets/PresetExplorerView.h"

namespace {

namespace fs = std::filesystem;

class Factory : public Preset::PresetFileFactoryBase {
 public:
  std::shared_ptr<Preset::PresetFileBase> createPresetFile() override {
    return std::make_shared<Preset::PresetFile>(nullptr, nullptr, Preset::PresetScope{});
  }
};

struct Scene {
  Scene()
      : canvas("Bench", 1, 1, "", "UI/Layout"),
        frame(new UI::Frame(&canvas, UI::Point(0, 0), UI::Rect(0, 399, 0, 299))) {
    std::string pattern = (fs::temp_directory_path() / "tavro-bench-presets-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root = pattern;
    for (int i = 0; i < 1000; ++i) {
      auto file = factory.createPresetFile();
      // Mixed case and shared times, as users' folders have.
      file->setAttribute(String("LastUsed"), String::Number(1700000000 + (i * 7919) % 750));
      const std::string name = (i % 2 ? "Preset " : "preset ") + std::to_string((i * 31) % 1000);
      const fs::path path = root / (name + " " + std::to_string(i) + ".xml");
      file->saveAs(Util::FilePath(String(path.string())), Preset::PresetData(), false);
      entries.push_back(UI::FileExplorerNode::FileEntry{String(path.string()), String(path.filename().string())});
    }
    explorer = new UI::PresetExplorerViewBase(frame, nullptr, String("Preset FileExplorer"), nullptr,
                                              String(root.string()), &factory, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr);
    explorer->setSortMode(UI::PresetExplorerViewBase::kSortByLastUsed);
    std::vector<UI::FileExplorerNode::FileEntry> warm = entries;
    explorer->sortFiles(warm);
  }
  ~Scene() {
    delete explorer;
    delete frame;
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  Factory factory;
  UI::Canvas canvas;
  UI::Frame* frame;
  UI::PresetExplorerViewBase* explorer = nullptr;
  fs::path root;
  std::vector<UI::FileExplorerNode::FileEntry> entries;
};

Scene& scene() {
  static Scene s;
  return s;
}

void sortBy(benchmark::State& state, unsigned mode) {
  Scene& s = scene();
  s.explorer->setSortMode(mode);
  const unsigned unreadableBefore = s.explorer->getUnreadableSortCount();
  for (auto _ : state) {
    std::vector<UI::FileExplorerNode::FileEntry> files = s.entries;
    s.explorer->sortFiles(files);
    benchmark::DoNotOptimize(files.data());
  }
  // Every file must have been read: an unreadable one would sort by name only.
  if (s.explorer->getUnreadableSortCount() != unreadableBefore) state.SkipWithError("unreadable presets");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.entries.size()));
}

void BM_SortByName(benchmark::State& state) { sortBy(state, UI::PresetExplorerViewBase::kSortByName); }
void BM_SortByLastUse(benchmark::State& state) { sortBy(state, UI::PresetExplorerViewBase::kSortByLastUsed); }

}  // namespace

BENCHMARK(BM_SortByName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortByLastUse)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
