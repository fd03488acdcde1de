/*
 * Supplies the DSP sets of the single-module plug-ins in layers: a base that makes preset metadata
 * from a name table, a crossover set that keeps frequencies in order, and a vintage set that makes
 * its own module element. The vintage set swaps that element into the chain once the described
 * elements exist, and metering and parameter linking then act on it. The crossover constraint and
 * the link map are published as raw pointers while the sets own the objects. DropGenerationObjects
 * therefore releases what belongs to the current chain before the base drops the rest.
 */
#include "plugin-shell/ModuleDSPSets.h"

#include <map>
#include <string>

#include "dsp/chain/wrappers/AuxProcessingElementWrapper.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/CrossoverConstraint.h"
#include "dsp/chain/wrappers/CrossoverElementWrapper.h"
#include "dsp/chain/wrappers/MultibandElementWrapper.h"
#include "dsp/modules/TavroChainElement.h"

namespace DSP {

ModuleDSPSet::ModuleDSPSet(ElementHost* host, DSPRegistry* registry, std::vector<ElementDescription> descriptions,
                           int maximumLane, Preset::PresetNameTable table)
    : TavroDSPSet(host, registry, std::move(descriptions), maximumLane), table_(std::move(table)) {}

Preset::PresetMetadataBase* ModuleDSPSet::CreatePresetMetadata() {
  return new Preset::PluginPresetMetadata(this, table_);
}

// ---- Crossover family ----

CrossoverModuleDSPSet::CrossoverModuleDSPSet(ElementHost* host, DSPRegistry* registry,
                                             std::vector<ElementDescription> descriptions, int maximumLane,
                                             Preset::PresetNameTable table)
    : ModuleDSPSet(host, registry, std::move(descriptions), maximumLane, std::move(table)),
      freqScale(MakeCrossoverFreqScale()) {}

void CrossoverModuleDSPSet::makeCrossoverConstraint(Element& module, const String& key) {
  std::shared_ptr<Controller::OrderingConstraint> constraint = MakeCrossoverConstraint(module, freqScale);
  if (!constraint) return;
  // Stored before publishing, because the published pointer does not keep the constraint alive;
  // this member does.
  crossoverConstraint = std::move(constraint);
  // boost::any matches the exact type only, so the cast to KeyValueCoding* decides what a reader
  // has to ask for; the derived pointer type would not be found by that cast.
  publishValue(key, boost::any(static_cast<Controller::KeyValueCoding*>(crossoverConstraint.get())));
}

void CrossoverModuleDSPSet::DropGenerationObjects() {
  crossoverConstraint.reset();
  ModuleDSPSet::DropGenerationObjects();
}

// ---- Vintage family ----

VintageModuleDSPSet::VintageModuleDSPSet(ElementHost* host, DSPRegistry* registry,
                                         std::vector<ElementDescription> descriptions, int maximumLane,
                                         Preset::PresetNameTable table, String moduleName, Maker maker)
    : ModuleDSPSet(host, registry, std::move(descriptions), maximumLane, std::move(table)),
      linkedParameterMap(std::make_shared<Controller::KeyValueCodingMap>()),
      moduleName_(std::move(moduleName)),
      maker_(std::move(maker)) {}

// The links point into the module element, so they are released first, in the order
// DropGenerationObjects also keeps.
VintageModuleDSPSet::~VintageModuleDSPSet() {
  linkedParameterMap.reset();
  moduleElement.reset();
}

void VintageModuleDSPSet::DropGenerationObjects() {
  linkedParameterMap.reset();
  moduleElement.reset();
  ModuleDSPSet::DropGenerationObjects();
}

void VintageModuleDSPSet::OnChainElementsCreated(ChannelConfig config, float sampleRate) {
  // A described element of the module's name gives way to the wrapper.
  const ElementMap& chain = GetChainElements();
  auto described = chain.find(moduleName_);
  if (described != chain.end() && described->second) {
    // A copy of the shared pointer, so the element outlives both calls below even if one of them
    // leads to its entry being dropped.
    const std::shared_ptr<Element> old = described->second;
    ElementRemoved()(moduleName_, old);
    UnregisterPersistentParams(moduleName_, old);
  }
  moduleElement = maker_(GetElementHost(), moduleName_, sampleRate, config);
  PutChainElement(moduleName_, moduleElement);
  // The chain manager gets whatever the set now holds under the name, so PutChainElement has to
  // come first.
  GetChainManager()->AddElement(kUIThread, GetElement(moduleName_));
}

void VintageModuleDSPSet::SetMeteringEnabled(bool enabled) {
  ModuleDSPSet::SetMeteringEnabled(enabled);
  // The module is null until the chain elements are created and again after DropGenerationObjects.
  if (moduleElement) moduleElement->EnableInputCapture(enabled);
}

void VintageModuleDSPSet::linkModuleGroups(const std::vector<std::vector<String>>& groups, const String& key) {
  // A fresh map on each call, so links of an earlier module or grouping do not pile up.
  linkedParameterMap = std::make_shared<Controller::KeyValueCodingMap>();
  if (!moduleElement) return;
  Controller::BoolParam* link = moduleElement->GetBoolController(String("Link Processing Mode Controls"));
  // The groups share one map and one switch.
  for (const std::vector<String>& group : groups) linkElementParams(*moduleElement, group, *linkedParameterMap, link);
  publishKeyValueCoding(key, linkedParameterMap.get());
}

}  // namespace DSP
