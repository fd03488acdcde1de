// The metering plug-in's preset window while parameters change 1000 times a
// second with 1000 presets in the preset folder: one change as the editor
// reports it (the hub marks the working settings modified and the window
// refreshes), in microseconds, and "ui_ms_per_s", the UI time that such
// changes take per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "PluginCore/Preset/PresetDSPOperations.h"
#include "PluginCore/tests/PluginTestSupport.h"
#include "TsBase/Util/ConfigFile.h"
#include "Varnel/plugin/src/VarnelPlugin/Entry/tests/MeteringTestSupport.h"
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetFile.h"
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetHub.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/PresetWindow/PresetWindow.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"

namespace {

namespace fs = std::filesystem;
using Preset::VarnelPlugin::PresetFile;
using Preset::VarnelPlugin::PresetHub;

// Argument: 0 with "<Default>" current, 1 with a preset of the folder current.
void BM_PresetWindowUnderParameterChanges(benchmark::State& state) {
  PluginTest::UsePrivatePreferences();
  std::unique_ptr<MeteringTest::Instance> instance(new MeteringTest::Instance());
  Plugin* plugin = &instance->plugin();
  char pattern[] = "/tmp/ormelin-bench-presets-XXXXXX";
  const std::string folder = ::mkdtemp(pattern);
  plugin->GetPreferences().SetString(String("PresetFolder"), String(folder.c_str()));
  std::string first;
  {
    PresetFile file(plugin);
    const Preset::PresetData data = Preset::capturePresetData(*file.getDSPInterface());
    for (int i = 0; i < 1000; ++i) {
      const std::string path = folder + "/Preset " + std::to_string(i) + ".xml";
      if (i == 0) first = path;
      file.saveAs(Util::FilePath(String(path.c_str())), data, false);
    }
  }
  {
    std::unique_ptr<UI::Canvas> canvas(new UI::Canvas("Bench", 1, 1, "", "UI/Layout"));
    auto* frame = new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, 721, 0, 358));
    PresetHub hub(plugin);
    if (state.range(0) == 1) hub.setCurrentPresetName(String(first.c_str()));
    auto* window = new UI::PresetWindow(frame, nullptr, plugin, 10, checked_value<unsigned>(), &hub);
    window->captureWorkingSettings();
    window->setCompact(false);
    window->prepareToShow();
    const String name("Vectorscope Mode");
    for (auto _ : state) hub.onParameterChanged(0, name);
    // Seconds per change times 1000 changes a second, in ms.
    state.counters["ui_ms_per_s"] =
        benchmark::Counter(1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    delete window;
    delete frame;
  }
  instance.reset();
  fs::remove_all(folder);
}
BENCHMARK(BM_PresetWindowUnderParameterChanges)->ArgName("preset")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
