/*
 * Builds a small DSP set from the product's XML description and logs the parameter gestures sent
 * to its host. The descriptions are read and filtered by name, the element constructors are put
 * into a registry, and the set is made from both. Elements are then fetched by name, and gestures
 * are logged only while recording is on.
 */
#pragma once

// A DSP set of the shipped descriptions that holds only the two equalizers
// and the dynamic equalizer, with the product's real elements.
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "dsp/blocks/IIRDesign.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/DSPRegistry.h"
#include "dsp/chain/DSPSetDescription.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/meters/SpectrumMeter.h"
#include "dsp/modules/Exciter/ModelCache.h"
#include "dsp/modules/FIREqualizer.h"
#include "tests/support/TestElementHost.h"

namespace eq_panel_test {

inline std::vector<DSP::ElementDescription> EqualizerDescriptions() {
  Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
  if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
  const auto r = resources.GetResource(String("DSP/DSPSet.xml"));
  // The resource is bytes with a length, so the string copy supplies the terminating null that the
  // C string argument needs.
  std::vector<DSP::ElementDescription> all =
      DSP::readDSPSetDescription(std::string(reinterpret_cast<const char*>(r.data), r.size).c_str());
  std::vector<DSP::ElementDescription> kept;
  // Whole names are matched and the description's order is kept; an absent name just gives a
  // shorter list.
  for (DSP::ElementDescription& d : all)
    if (d.Name == String("Equalizer") || d.Name == String("Post Equalizer") || d.Name == String("Dynamic EQ"))
      kept.push_back(d);
  return kept;
}

// Records the parameter gestures that reach the host, while asked to.
class GestureHost : public TestSupport::TestElementHost {
 public:
  GestureHost() : TestElementHost(String("Equalizer Panels Host"), 4096) {}
  void BeginParamGesture(DSP::Element*, const String& param) override {
    // The element is ignored, so the same parameter on two elements logs the same text.
    if (recording) log.push_back("begin " + param.StdString());
  }
  void EndParamGesture(DSP::Element*, const String& param) override {
    if (recording) log.push_back("end " + param.StdString());
  }
  bool recording = false;
  std::vector<std::string> log;
};

struct EqualizerElements {
  EqualizerElements() {
    // Registration precedes the set, which takes the registry in its constructor. The spectrum
    // passed here is null.
    DSP::registerDSPConstructors(registry, &host, &iir, &fir, spectrum, DSP::Shared::Exciter::DefaultExciterModelFolder().GetPathString(),
                                 std::make_shared<DSP::Shared::Exciter::ExciterMemoryCache>(),
                                 Util::FolderPath("/tmp"), false);
    set.reset(new DSP::AutoDSPSet(&host, registry.get(), EqualizerDescriptions(), 4));
    set->SetAudioConfiguration(48000.0f, DSP::kChannelConfigStereo);
  }
  DSP::ElementDispatcher* element(const char* name) {
    // Null when the set returns null or the element is not an ElementDispatcher.
    return dynamic_cast<DSP::ElementDispatcher*>(set->GetElementPointer(String(name)));
  }

  GestureHost host;
  DSP::IIRDesignSet iir;
  DSP::FirSet fir;
  std::shared_ptr<DSP::Meter::SpectrumMeter::Spectrum> spectrum;
  std::shared_ptr<DSP::DSPRegistry> registry = std::make_shared<DSP::DSPRegistry>();
  // Declared last so that it is destroyed first, while the host and registry it received as raw
  // pointers still exist.
  std::unique_ptr<DSP::AutoDSPSet> set;
};

}  // namespace eq_panel_test
