// The metering plug-in's preset file: one full preset (every covered
// parameter changed from its default) written and read back, terse and
// verbose, in microseconds per file. A read includes making the file object
// (its category table and the defaults it starts from). The page cache is
// warm.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "PluginCore/Preset/PresetDSPOperations.h"
#include "Varnel/plugin/src/VarnelPlugin/Entry/tests/MeteringTestSupport.h"
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetFile.h"

namespace {

namespace fs = std::filesystem;
using Preset::VarnelPlugin::PresetFile;

struct Scene {
  Scene() {
    std::string pattern = (fs::temp_directory_path() / "tavro-bench-varnel-preset-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    // Every covered parameter away from its default, so the terse form
    // writes them all too.
    PresetFile probe(&instance.plugin());
    data = Preset::capturePresetData(*probe.getDSPInterface());
    for (auto& p : data.params) {
      if (auto* f = boost::get<Preset::FloatParamRecord>(&p.second)) {
        const auto range = f->handle.GetRange();
        f->value = range.min + 0.37f * (range.max - range.min);
      } else if (auto* b = boost::get<Preset::BoolParamRecord>(&p.second)) {
        b->value = !b->handle.GetDefault();
      } else if (auto* u = boost::get<Preset::UIntParamRecord>(&p.second)) {
        const auto range = u->handle.GetRange();
        u->value = u->handle.GetDefault() == range.max ? range.min : range.max;
      }
    }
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
