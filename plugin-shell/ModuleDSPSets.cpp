#include "plugin-shell/ModuleDSPSets.h"

#include <map>
#include <string>

#include "dsp/chain/wrappers/AuxProcessingElementWrapper.h"
#include "dsp/chain/CompositeElement.h"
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
      freqScale(std::make_shared<UI::FreqScale>(String("Freq Scale"), false)) {
  freqScale->setNumLanes(1);
  freqScale->setScaleType(UI::FreqScale::kLog);
  freqScale->setLength(837);
  freqScale->setLimits(20.0, 20000.0);
  freqScale->setRange(20.0, 20000.0, false);
}

CrossoverElementWrapper* CrossoverModuleDSPSet::FindCrossover(Element* module) {
  auto* composite = dynamic_cast<CompositeElement*>(module);
  if (!composite) return dynamic_cast<CrossoverElementWrapper*>(module);
  for (const ElementDescription::Child& child : composite->GetDescription().Children) {
    auto found = composite->GetChildren().find(child.Name);
    if (found == composite->GetChildren().end()) continue;
    if (auto* crossover = dynamic_cast<CrossoverElementWrapper*>(found->second.element.get())) return crossover;
  }
  return nullptr;
}

AuxProcessingElementWrapper* CrossoverModuleDSPSet::BandAuxWrapper(CrossoverElementWrapper* crossover) {
  if (!crossover || !crossover->GetMultibandWrapper()) return nullptr;
  return dynamic_cast<AuxProcessingElementWrapper*>(crossover->GetMultibandWrapper()->GetChild(0));
}

void CrossoverModuleDSPSet::makeCrossoverConstraint(Element& module, const String& key) {
  CrossoverElementWrapper* crossover = FindCrossover(&module);
  if (!crossover) return;
  const unsigned bands = crossover->GetNumBuses();
  std::vector<Controller::FloatParam*> params;
  for (unsigned i = 0; i + 1 < bands; ++i) {
    const boost::optional<String> name = module.GetCrossoverParamName(i);
    Controller::FloatParam* param = name ? module.GetFloatController(*name) : nullptr;
    if (param) params.push_back(param);
  }
  const std::shared_ptr<UI::FreqScale> scale = freqScale;
  const auto toPixel = [scale](float hz) {
    const checked_value<int> pixel = scale->getPixelForFreq(0, true, hz);
    return static_cast<float>(pixel.valid() ? pixel.get() : 0);
  };
  const auto toFreq = [scale](float pixel) { return static_cast<float>(scale->getFreqAtPixel(0, true, pixel)); };
  const float spacing = static_cast<float>(scale->getFreqAtPixel(0, true, 46.0));
  crossoverConstraint = std::make_shared<Controller::OrderingConstraint>(params.data(), unsigned(params.size()),
                                                                         toPixel, toFreq, spacing);
  publishValue(key, boost::any(static_cast<Controller::KeyValueCoding*>(crossoverConstraint.get())));
}

// ---- Vintage family ----

VintageModuleDSPSet::VintageModuleDSPSet(ElementHost* host, DSPRegistry* registry,
                                         std::vector<ElementDescription> descriptions, int maximumLane,
                                         Preset::PresetNameTable table, String moduleName, Maker maker)
    : ModuleDSPSet(host, registry, std::move(descriptions), maximumLane, std::move(table)),
      linkedParameterMap(std::make_shared<Controller::KeyValueCodingMap>()),
      moduleName_(std::move(moduleName)),
      maker_(std::move(maker)) {}

VintageModuleDSPSet::~VintageModuleDSPSet() {
  linkedParameterMap.reset();
  moduleElement.reset();
}

void VintageModuleDSPSet::OnChainElementsCreated(ChannelConfig config, float sampleRate) {
  // A described element of the module's name gives way to the wrapper.
  const ElementMap& chain = GetChainElements();
  auto described = chain.find(moduleName_);
  if (described != chain.end() && described->second) {
    const std::shared_ptr<Element> old = described->second;
    ElementRemoved()(moduleName_, old);
    UnregisterPersistentParams(moduleName_, old);
  }
  moduleElement = maker_(GetElementHost(), moduleName_, sampleRate, config);
  PutChainElement(moduleName_, moduleElement);
  GetChainManager()->AddElement(kUIThread, GetElement(moduleName_));
}

void VintageModuleDSPSet::SetMeteringEnabled(bool enabled) {
  ModuleDSPSet::SetMeteringEnabled(enabled);
  if (moduleElement) moduleElement->EnableInputCapture(enabled);
}

void VintageModuleDSPSet::linkModuleGroups(const std::vector<std::vector<String>>& groups, const String& key) {
  linkedParameterMap = std::make_shared<Controller::KeyValueCodingMap>();
  if (!moduleElement) return;
  Controller::BoolParam* link = moduleElement->GetBoolController(String("Link Processing Mode Controls"));
  for (const std::vector<String>& group : groups) linkElementParams(*moduleElement, group, *linkedParameterMap, link);
  publishKeyValueCoding(key, linkedParameterMap.get());
}

}  // namespace DSP
