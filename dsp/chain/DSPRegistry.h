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
class ElementParamData;

// Makes one element for a sample rate and channel layout; an empty result
// means no element.
typedef std::function<std::shared_ptr<Element>(float, ChannelConfig)> DSPConstructor;

// How a module's settings stored by an older version are read: the version
// its settings are saved with now, and what turns a stored record of an
// older version into one of that version (sounding as it did).
struct StateUpgrade {
  unsigned version = 0;
  std::function<void(ElementParamData&)> upgrade;
};

// Element type name -> constructor, and module name -> state upgrade. Filled
// once, then only read.
class DSPRegistry {
 public:
  void RegisterDSPConstructor(const String& name, DSPConstructor constructor);
  // Never fails and never inserts: an unknown name gives a constructor that
  // makes no element.
  DSPConstructor GetDSPConstructor(const String& name) const;
  bool HasDSPConstructor(const String& name) const { return constructors_.count(name) != 0; }
  std::vector<String> GetNames() const;
  void RegisterStateUpgrade(const String& module, StateUpgrade upgrade);
  // Version 0 without an upgrade for a module that has none.
  StateUpgrade GetStateUpgrade(const String& module) const;

 private:
  std::map<String, DSPConstructor> constructors_;
  std::map<String, StateUpgrade> upgrades_;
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
