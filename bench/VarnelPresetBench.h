// Shared pieces of the metering preset benchmarks.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "PluginCore/Preset/PresetDSPOperations.h"
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetFile.h"

namespace BenchSupport {

// A new private folder under the temporary folder; stem ends in "XXXXXX".
inline std::filesystem::path makeTempFolder(const char* stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / stem).string();
  if (!::mkdtemp(pattern.data())) std::abort();
  return pattern;
}

// The covered parameters of the file's plug-in, every one away from its
// default, so that even a terse preset carries them all.
inline Preset::PresetData fullPresetData(Preset::VarnelPlugin::PresetFile& probe) {
  Preset::PresetData data = Preset::capturePresetData(*probe.getDSPInterface());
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
  return data;
}

}  // namespace BenchSupport
