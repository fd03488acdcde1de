#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"
#include "dsp/meters/Snapshot.h"
#include "dsp/meters/SpectrumMeter.h"
#include "dsp/modules/Exciter/ModelCache.h"
#include "dsp/modules/FIREqualizer.h"
#include "dsp/element/ChannelConfig.h"
#include "dsp/element/Element.h"
#include "dsp/element/ElementHost.h"

namespace DSP {

class IIRDesignSet;

// Makes one element for a sample rate and channel layout; an empty result
// means no element.
typedef std::function<std::shared_ptr<Element>(float, ChannelConfig)> DSPConstructor;

// Element type name -> constructor. Filled once, then only read.
class DSPRegistry {
 public:
  void RegisterDSPConstructor(const String& name, DSPConstructor constructor);
  // Never fails and never inserts: an unknown name gives a constructor that
  // makes no element.
  DSPConstructor GetDSPConstructor(const String& name) const;
  bool HasDSPConstructor(const String& name) const { return constructors_.count(name) != 0; }
  std::vector<String> GetNames() const;

 private:
  std::map<String, DSPConstructor> constructors_;
};

// Fills the registry with every element type of the product, in a fixed
// order. The constructors keep the plain pointers and the address of the
// published spectrum: the owner keeps them alive as long as the registry.
void registerDSPConstructors(std::shared_ptr<DSPRegistry>& registry, ElementHost* host, IIRDesignSet* iirDesignSet,
                             FirSet* firSet, std::shared_ptr<Meter::SpectrumMeter::Spectrum>& publishedSpectrum,
                             const String& exciterCacheFolder,
                             const std::shared_ptr<Shared::Exciter::ExciterMemoryCache>& exciterMemoryCache,
                             const Util::FolderPath& snapshotFolder, bool presetStateSlots);

// Every type name that registerDSPConstructors registers, in its order.
std::vector<String> GetRegisteredElementNames();

}  // namespace DSP
