/*
 * Gives the preset tests a metering instance with a scratch folder, access to parameter values by
 * name, and helpers to read, write and compose preset files. Get and Set both go through FindParam
 * and work on the UI-side value, so a test reads back what it set by the same path. ProcessBlock
 * drives the audio side of an instance from whichever thread calls it.
 */
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "TsBase/Util/String.h"
#include "Varnel/plugin/src/VarnelPlugin/Entry/tests/MeteringTestSupport.h"
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetFile.h"
#include "dsp/element/Element.h"

namespace PresetRig {

// A metering instance with a scratch folder of its own under the test home.
struct Rig {
  Rig() {
    char pattern[] = "/tmp/varnel-preset-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    folder = made ? made : "/tmp";
  }
  ~Rig() { std::system(("rm -rf '" + folder + "'").c_str()); }

  Plugin* plugin() { return &instance.plugin(); }
  DSP::DSPSet& set() { return instance.set(); }
  std::string path(const std::string& name) const { return folder + "/" + name; }

  MeteringTest::Instance instance;
  std::string folder;
};

// One block on the processing slot, without a heap call of its own.
inline int32_t ProcessBlock(MeteringTest::Instance& instance, float** channels, uint32_t frames) {
  PluginProcessBlock block{};
  block.frames = frames;
  block.channels = channels;
  block.transport = nullptr;
  return MeteringDispatch(1061, 21, 0, instance.core, &block, 0);
}

// Null stands for a missing element and a missing parameter alike. The pointer leads into the
// element's own map, so it must not outlive the set.
inline const DSP::ElementParamHandle* FindParam(DSP::DSPSet& set, const char* element, const char* param) {
  DSP::ElementDispatcher* e = set.GetElement(String(element));
  if (!e) return nullptr;
  const auto& map = e->GetParamMapConst();
  auto it = map.find(String(param));
  return it == map.end() ? nullptr : &it->second;
}

// The UI-side value of any parameter kind, as a double.
inline double Get(DSP::DSPSet& set, const char* element, const char* param) {
  const DSP::ElementParamHandle* h = FindParam(set, element, param);
  if (!h) return -12345.0;
  // The cases follow the order of types in the handle variant: 0 is float, 1 is bool, the rest is
  // the enum kind. Reordering the variant means changing Get and Set together.
  switch (h->which()) {
    case 0: return boost::get<DSP::ElementParam<float>>(*h).GetValue(DSP::kUIThread);
    case 1: return boost::get<DSP::ElementParam<bool>>(*h).GetValue(DSP::kUIThread) ? 1.0 : 0.0;
    default: return boost::get<DSP::ElementParamEnum>(*h).GetValue(DSP::kUIThread);
  }
}

// An unknown name is ignored without a report. The double is converted to the parameter's kind:
// 0.5 becomes true for a bool, and 1.9 becomes 1 for an enum.
inline void Set(DSP::DSPSet& set, const char* element, const char* param, double value) {
  const DSP::ElementParamHandle* h = FindParam(set, element, param);
  if (!h) return;
  const DSP::ParamValueSource source(0, DSP::kUIThread);
  switch (h->which()) {
    case 0: boost::get<DSP::ElementParam<float>>(*h).SetValue(DSP::kUIThread, float(value), source); break;
    case 1: boost::get<DSP::ElementParam<bool>>(*h).SetValue(DSP::kUIThread, value != 0.0, source); break;
    default: boost::get<DSP::ElementParamEnum>(*h).SetValue(DSP::kUIThread, unsigned(value), source); break;
  }
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces an existing file. The temporary stream closes at the end of the statement, so the text
// can be read back on the next line.
inline void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A metering preset document with the given root and versions, both
// categories present and empty.
inline std::string Document(const std::string& root, const std::string& presetVer, const std::string& pluginVer,
                            bool withMeters = true) {
  // The root and versions go in as given, so a test can compose a document that must be refused,
  // such as one with the root "Tavro7App".
  std::string text = "<?xml version=\"1.0\" standalone=\"yes\" ?>\n<" + root + " PresetVer=\"" + presetVer +
                     "\" PluginVer=\"" + pluginVer + "\" PluginBuild=\"438\">\n<Global Enabled=\"1\" />\n";
  if (withMeters) text += "<Meters Enabled=\"1\" />\n";
  return text + "</" + root + ">\n";
}

}  // namespace PresetRig
