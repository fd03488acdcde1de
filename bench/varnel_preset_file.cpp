// The metering plug-in's preset file: one full preset (every covered
// parameter changed from its default) written and read back, terse and
// verbose, in microseconds per file. A read includes making the file object
// (its category table and the defaults it starts from). The page cache is
// warm.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "Varnel/plugin/src/VarnelPlugin/Entry/tests/MeteringTestSupport.h"
#include "bench/VarnelPresetBench.h"
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetFile.h"

namespace {

namespace fs = std::filesystem;
using Preset::VarnelPlugin::PresetFile;

struct Scene {
  Scene() : folder(BenchSupport::makeTempFolder("tavro-bench-varnel-preset-XXXXXX")) {
    PresetFile probe(&instance.plugin());
    data = BenchSupport::fullPresetData(probe);
  }
  ~Scene() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  Util::FilePath path(bool verbose) const {
    return Util::FilePath(String((folder / (verbose ? "Verbose.xml" : "Terse.xml")).string()));
  }
  MeteringTest::Instance instance;
  fs::path folder;
  Preset::PresetData data;
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_Write(benchmark::State& state) {
  Scene& scene = TheScene();
  PresetFile file(&scene.instance.plugin());
  file.verbose = state.range(0) != 0;
  const Util::FilePath path = scene.path(file.verbose);
  for (auto _ : state) file.saveAs(path, scene.data, true);
  state.counters["bytes"] = double(fs::file_size(path.GetPathString().CStr()));
}
BENCHMARK(BM_Write)->Arg(0)->Arg(1)->ArgName("verbose")->Unit(benchmark::kMicrosecond);

void BM_Read(benchmark::State& state) {
  Scene& scene = TheScene();
  const bool verbose = state.range(0) != 0;
  {
    PresetFile file(&scene.instance.plugin());
    file.verbose = verbose;
    file.saveAs(scene.path(verbose), scene.data, true);
  }
  const Util::FilePath path = scene.path(verbose);
  for (auto _ : state) {
    PresetFile file(&scene.instance.plugin());
    file.readFile(path);
    benchmark::DoNotOptimize(file.getData().params.size());
  }
}
BENCHMARK(BM_Read)->Arg(0)->Arg(1)->ArgName("verbose")->Unit(benchmark::kMicrosecond);

}  // namespace
