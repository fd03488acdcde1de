/*
 * Turns a ModuleRow into a working single-module plug-in: the row yields the transform options,
 * the preset name table, the chain order and the names used by the preset file factory and hub.
 * The DSP set has to be built before the chain is ordered or the hub is made, since both work on
 * it. The row's module element also decides which saved states are accepted.
 */
#include "plugin-shell/ModuleTransform.h"

#include "dsp/chain/PresetState.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/element/ElementStateDictionary.h"
#include "dsp/modules/Exciter/ModelCache.h"

namespace DSP {

TransformOptions MakeModuleOptions(const ModuleRow& row) {
  TransformOptions o;
  o.bufferMilliseconds = row.bufferMilliseconds;
  if (row.exciterCache) o.exciterCacheFolder = Shared::Exciter::DefaultExciterModelFolder().GetPathString();
  o.elementNames = row.elementNames;
  o.globalElementName = String("Global");
  o.presetStateModuleSlots = false;
  o.keepSpectrumSnapshot = row.keepSpectrumSnapshot;
  return o;
}

Preset::PresetNameTable MakeModuleNameTable(const ModuleRow& row) {
  Preset::PresetNameTable t;
  t.categories = {String("Global"), String("Meters"), row.categoryWord};
  // Pairs of element and category: "Global" files under itself and the module element under the
  // row's category word, with the row's further pairs after them.
  t.elements = {{String("Global"), String("Global")}, {row.moduleElement, row.categoryWord}};
  for (const auto& e : row.categoryElements) t.elements.push_back(e);
  t.uncoveredElements = row.uncoveredElements;
  // These four parameters of "Global" are listed as uncovered for each module, ahead of the row's
  // own pairs.
  for (const char* global : {"Global Bypass", "Global Dirty Flag", "Currently Visible Panel", "Previous Visible Panel"})
    t.uncoveredParams.emplace_back(String("Global"), String(global));
  for (const auto& p : row.uncoveredParams) t.uncoveredParams.push_back(p);
  t.uncoveredElementStates = row.uncoveredElementStates;
  return t;
}

// The row is kept by reference, not copied, so it must outlive the transform.
ModuleTransform::ModuleTransform(Plugin* plugin, TransformOptions options, const ModuleRow& row)
    : TavroTransform(plugin, std::move(options)), row_(row) {}

// Kept out of the constructor because a virtual call made there would not reach a deliverable's
// own createDSPSet.
void ModuleTransform::construct() {
  setParamListFiles({String("DSP/AutomatableParamList_Gain.txt"), String("DSP/AutomatableParamList_Global.txt"),
                     row_.paramList});
  buildDSPSet();
  getProductDSPSet()->SetMeteringEnabled(true);
  getProductDSPSet()->SetChainOrder({row_.moduleElement});
}

Preset::PluginPresetFileFactory* ModuleTransform::createPresetFileFactory() {
  std::set<String> legacy;
  // Without a legacy id the set stays empty; the two older product names are added only together
  // with one.
  if (!row_.legacyId.IsEmpty()) legacy = {String("Tavro"), String("TavroApp"), row_.legacyId};
  return new Preset::PluginPresetFileFactory(&plugin(), row_.presetId,
                                             {String("Tavro7"), String("Tavro7App"), row_.presetId},
                                             {String("Global"), String("Meters"), row_.categoryWord}, legacy,
                                             checked_value<unsigned>());
}

Preset::TavroPluginPresetHub* ModuleTransform::createPresetHub() {
  TavroDSPSet* set = getProductDSPSet();
  PresetState::PresetState* presetState = nullptr;
  // The name is looked up twice, first for the composite in the set and then for the child inside
  // it. If either is absent or of another type, presetState stays null and the hub is still made
  // with it.
  if (auto* composite = dynamic_cast<CompositeElement*>(set->GetElementPointer(String("Preset State")))) {
    auto child = composite->GetChildren().find(String("Preset State"));
    if (child != composite->GetChildren().end())
      presetState = dynamic_cast<PresetState::PresetState*>(child->second.element.get());
  }
  auto* hub = new Preset::TavroPluginPresetHub(this, presetState, getPresetFileFactory(), set->GetPresetDSPInterface(),
                                               {String("Global"), String("Meters"), row_.categoryWord},
                                               getDefaultPresetPath());
  // The hub is passed along explicitly because the caller does not have it until this method
  // returns.
  offerDefaultPreset(*hub);
  return hub;
}

bool ModuleTransform::acceptsState(const std::vector<ElementParamData>& records) {
  // One record suffices, but it must both name the module element and carry a valid parameter
  // version. A state holding only "Global" records, or none, is refused.
  for (const ElementParamData& record : records)
    if (record.GetElementName() == row_.moduleElement && record.GetParamVersion().valid()) return true;
  return false;
}

}  // namespace DSP
