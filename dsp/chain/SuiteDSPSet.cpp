/*
 * Builds the suite's own modules and the link maps, crossover constraints and signal forwarding
 * around them, on top of the base set. PrepareChainElements registers how to make the modules
 * ahead of a configuration change; OnChainElementsCreated takes those or makes new ones.
 * SetAudioConfiguration links their parameters and publishes the results by raw pointer in the
 * base's controllerMap, so the members here have to keep the published objects alive. When a
 * generation is replaced, CollectRetainedObjects hands out shared references before
 * DropGenerationObjects clears the members.
 */
#include "dsp/chain/SuiteDSPSet.h"

#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "dsp/chain/BandGroups.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/CrossoverConstraint.h"
#include "dsp/chain/PresetMetadata.h"
#include "dsp/chain/wrappers/AuxProcessingElementWrapper.h"
#include "dsp/chain/wrappers/CrossoverElementWrapper.h"
#include "dsp/chain/wrappers/MultibandElementWrapper.h"
#include "dsp/modules/CodecPreview.h"
#include "dsp/modules/GlobalElement.h"
#include "dsp/modules/TavroTubeLimiter.h"
#include "dsp/modules/TavroVintageCompressor.h"
#include "dsp/modules/TavroVintageEQ.h"
#include "dsp/modules/TavroVintageTape.h"

namespace DSP {

namespace {

// OnChainElementsCreated retires the old elements of these names before it makes new ones.
const char* const kVintageNames[] = {"Vintage Limiter", "Vintage Tape", "Vintage EQ", "Vintage Compressor"};

}  // namespace

DSPSet::DSPSet(ElementHost* host, DSPRegistry* registry, std::vector<ElementDescription> descriptions,
               int maximumLane)
    : TavroDSPSet(host, registry, std::move(descriptions), maximumLane),
      dynamicsModeLinkedMap(std::make_shared<Controller::KeyValueCodingMap>()),
      dynamicsLinkedMap(std::make_shared<Controller::KeyValueCodingMap>()),
      exciterLinkedMap(std::make_shared<Controller::KeyValueCodingMap>()),
      freqScale(MakeCrossoverFreqScale()) {}

// Uses the non-virtual drop, as the base destructor clears its own objects. The forwarding goes
// first, so that no chain change reaches the preset signal during teardown.
DSPSet::~DSPSet() {
  chainChangedForwarding_.disconnect();
  DropOwnGenerationObjects();
  freqScale.reset();
}

// The base's entries have to stay in front, because ReleaseReplacedElements cuts a fixed number of
// entries off the start of this list. Each entry holds a shared_ptr copy; one that is still null
// goes in as well.
std::vector<boost::any> DSPSet::CollectRetainedObjects() {
  std::vector<boost::any> objects = TavroDSPSet::CollectRetainedObjects();
  for (const boost::any& o : {boost::any(dynamicsLinkedMap), boost::any(dynamicsModeLinkedMap),
                              boost::any(exciterLinkedMap), boost::any(vintageEQLinkedMap),
                              boost::any(exciterCrossoverConstraint), boost::any(dynamicsCrossoverConstraint),
                              boost::any(imagerCrossoverConstraint), boost::any(freqScale),
                              boost::any(vintageCompressorLinkedMap)})
    objects.push_back(o);
  return objects;
}

void DSPSet::SetAudioConfiguration(float sampleRate, ChannelConfig config) {
  // Rebuilding the chain for the new configuration is no chain edit.
  chainChangedForwarding_.disconnect();
  // The base retires this set's current maps and constraints with its own.
  TavroDSPSet::SetAudioConfiguration(sampleRate, config);

  // Links are added with insert, which keeps an existing entry, so each configuration needs maps
  // without proxies of the former elements. Publishing has to follow the base call, which replaces
  // controllerMap.
  dynamicsModeLinkedMap = std::make_shared<Controller::KeyValueCodingMap>();
  dynamicsLinkedMap = std::make_shared<Controller::KeyValueCodingMap>();
  exciterLinkedMap = std::make_shared<Controller::KeyValueCodingMap>();

  if (Element* dynamics = GetElementPointer(String("Dynamics"))) {
    auto* crossover = FindCrossoverWrapper(dynamics);
    // Dynamics is linked in two layers: first main with aux in the mode map, then the same
    // parameter across the bands. The second layer takes its targets from the mode map, so a band
    // link acts through the mode link.
    Controller::BoolParam* modeLink = dynamics->GetBoolController(String("Link Processing Mode Controls"));
    if (AuxProcessingElementWrapper* aux = BandAuxWrapper(crossover))
      for (const std::vector<String>& pair : aux->GetMainAuxParamNames())
        linkElementParams(*dynamics, pair, *dynamicsModeLinkedMap, modeLink);
    Controller::BoolParam* allBands = dynamics->GetBoolController(String("Link All Bands"));
    if (crossover && crossover->GetMultibandWrapper())
      linkMultibandBandParams(*crossover->GetMultibandWrapper(), *dynamicsModeLinkedMap, *dynamicsLinkedMap,
                              allBands);
    // A band element without a band layout is linked by its band names.
    if (dynamicsLinkedMap->empty())
      for (const std::vector<String>& group : BandGroupsByName(*dynamicsModeLinkedMap))
        linkCodingParams(*dynamicsModeLinkedMap, group, *dynamicsLinkedMap, allBands);
    // The published map has to answer for parameters without a band link too; those that have one
    // keep it.
    mergeMissingKeys(*dynamicsModeLinkedMap, *dynamicsLinkedMap);
    publishKeyValueCoding(String("Dynamics-Linked"), dynamicsLinkedMap.get());
    makeCrossoverConstraint(*dynamics, String("Dynamics Crossover Constraint"), dynamicsCrossoverConstraint);
  }

  if (Element* exciter = GetElementPointer(String("Exciter"))) {
    // Without an aux wrapper nothing is linked or published here, but the crossover constraint
    // below is still tried.
    if (AuxProcessingElementWrapper* aux = BandAuxWrapper(FindCrossoverWrapper(exciter))) {
      Controller::BoolParam* modeLink = exciter->GetBoolController(String("Link Processing Mode Controls"));
      for (const std::vector<String>& pair : aux->GetMainAuxParamNames())
        linkElementParams(*exciter, pair, *exciterLinkedMap, modeLink);
      publishKeyValueCoding(String("Exciter-Linked"), exciterLinkedMap.get());
    }
    makeCrossoverConstraint(*exciter, String("Exciter Crossover Constraint"), exciterCrossoverConstraint);
  }

  if (Element* imager = GetElementPointer(String("Stereo Imager")))
    makeCrossoverConstraint(*imager, String("Imager Crossover Constraint"), imagerCrossoverConstraint);

  // Made even when the modules are absent, so both maps are non-null after a configuration.
  vintageEQLinkedMap = std::make_shared<Controller::KeyValueCodingMap>();
  vintageCompressorLinkedMap = std::make_shared<Controller::KeyValueCodingMap>();
  if (vintageCompressor) {
    Controller::BoolParam* link = vintageCompressor->GetBoolController(String("Link Processing Mode Controls"));
    for (const std::vector<String>& group : vintageCompressor->GetLinkedParamGroups())
      linkElementParams(*vintageCompressor, group, *vintageCompressorLinkedMap, link);
    publishKeyValueCoding(String("VintageCompressor-Linked"), vintageCompressorLinkedMap.get());
  }
  if (vintageEQ) {
    Controller::BoolParam* link = vintageEQ->GetBoolController(String("Link Processing Mode Controls"));
    for (const std::vector<String>& group : vintageEQ->GetLinkedParamGroups())
      linkElementParams(*vintageEQ, group, *vintageEQLinkedMap, link);
    publishKeyValueCoding(String("VintageEQ-Linked"), vintageEQLinkedMap.get());
  }

  // Chain edits count as changes of the suite preset.
  if (auto* global = dynamic_cast<CompositeElement*>(GetElementPointer(String("Global")))) {
    // The composite holds the module with the signal as a child of the same name. Without that
    // child or a chain manager, no forwarding is made.
    auto child = global->GetChildren().find(String("Global"));
    if (child != global->GetChildren().end())
      if (auto* g = dynamic_cast<GlobalBase::GlobalBase*>(child->second.element.get()))
        if (GetChainManager())
          chainChangedForwarding_ = GetChainManager()->UIChainChanged().forwardTo(g->PresetModified());
  }
}

// Leaves the members null until the next configuration makes them again, so code that uses the
// modules in between has to check them. The destructor can call this because it is not virtual.
void DSPSet::DropOwnGenerationObjects() {
  codecPreview.reset();
  vintageCompressor.reset();
  vintageEQ.reset();
  vintageTape.reset();
  vintageLimiter.reset();
  imagerCrossoverConstraint.reset();
  dynamicsCrossoverConstraint.reset();
  exciterCrossoverConstraint.reset();
  vintageCompressorLinkedMap.reset();
  vintageEQLinkedMap.reset();
  exciterLinkedMap.reset();
  dynamicsLinkedMap.reset();
  dynamicsModeLinkedMap.reset();
}

// Reached through the base's ReleaseReplacedElements, which has collected the shared references by
// then, so this gives up just the members' own.
void DSPSet::DropGenerationObjects() {
  DropOwnGenerationObjects();
  TavroDSPSet::DropGenerationObjects();
}

void DSPSet::makeCrossoverConstraint(Element& module, const String& key,
                                     std::shared_ptr<Controller::OrderingConstraint>& target) {
  std::shared_ptr<Controller::OrderingConstraint> constraint = MakeCrossoverConstraint(module, freqScale);
  // Without a constraint, the target and the published values stay as they are.
  if (!constraint) return;
  target = std::move(constraint);
  // The cast fixes the stored type: boost::any_cast needs the exact pointer type and does not
  // convert to a base.
  publishValue(key, boost::any(static_cast<Controller::KeyValueCoding*>(target.get())));
}

// Listeners of ElementAdded find the element in the map before its persistent parameters are
// registered; ElementRegistered follows once they are.
void DSPSet::putElement(const String& name, const std::shared_ptr<Element>& element) {
  GetElements()[name] = element;
  ElementAdded()(name, element);
  RegisterPersistentParams(name, element);
  ElementRegistered()(name, element);
}

template <class E, class... A>
std::shared_ptr<E> DSPSet::prepared(const char* name, A&&... arguments) {
  // If there is no prepared element, or it has another type, a new one is made from the arguments.
  if (std::shared_ptr<E> made = std::dynamic_pointer_cast<E>(TakePreparedElement(String(name)))) return made;
  return std::make_shared<E>(std::forward<A>(arguments)...);
}

void DSPSet::PrepareChainElements(AudioConfigurationChange& change) {
  // The pieces capture host, rate and configuration by value, so they need neither the locals of
  // this call nor the change object when they run. Their names must match those given to prepared,
  // which looks the elements up by name.
  ElementHost* host = GetElementHost();
  const float rate = change.GetSampleRate();
  const ChannelConfig config = change.GetChannelConfig();
  // In the order OnChainElementsCreated makes them.
  AddConfigurationPiece(change, String("Vintage Limiter"), [host, rate, config]() {
    return std::make_shared<TavroTubeLimiter>(host, String("Vintage Limiter"), rate, config);
  });
  AddConfigurationPiece(change, String("Vintage Tape"), [host, rate, config]() {
    return std::make_shared<TavroVintageTape>(host, String("Vintage Tape"), rate, config);
  });
  AddConfigurationPiece(change, String("Vintage EQ"), [host, rate, config]() {
    return std::make_shared<TavroVintageEQ>(host, String("Vintage EQ"), rate, config);
  });
  AddConfigurationPiece(change, String("Codec Preview"), [host, rate, config]() {
    return std::make_shared<CodecPreview>(host, String("Codec Preview"), rate, config, Util::FolderPath());
  });
  AddConfigurationPiece(change, String("Vintage Compressor"), [host, rate, config]() {
    return std::make_shared<TavroVintageCompressor>(host, String("Vintage Compressor"), rate, config);
  });
}

void DSPSet::OnChainElementsCreated(ChannelConfig config, float sampleRate) {
  // A copy, so that the loop can erase from it and the old element stays referenced while
  // listeners are told of its removal.
  ElementMap previous = GetChainElements();
  for (const char* n : kVintageNames) {
    const String name(n);
    auto found = previous.find(name);
    if (found == previous.end() || !found->second) continue;
    ElementRemoved()(name, found->second);
    UnregisterPersistentParams(name, found->second);
    previous.erase(found);
  }

  ElementHost* host = GetElementHost();
  vintageLimiter = prepared<TavroTubeLimiter>("Vintage Limiter", host, String("Vintage Limiter"), sampleRate, config);
  PutChainElement(String("Vintage Limiter"), vintageLimiter);
  vintageTape = prepared<TavroVintageTape>("Vintage Tape", host, String("Vintage Tape"), sampleRate, config);
  PutChainElement(String("Vintage Tape"), vintageTape);
  vintageEQ = prepared<TavroVintageEQ>("Vintage EQ", host, String("Vintage EQ"), sampleRate, config);
  PutChainElement(String("Vintage EQ"), vintageEQ);
  for (const char* n : {"Vintage Limiter", "Vintage Tape", "Vintage EQ"})
    GetChainManager()->AddElement(kUIThread, GetElement(String(n)));

  codecPreview =
      prepared<CodecPreview>("Codec Preview", host, String("Codec Preview"), sampleRate, config, Util::FolderPath());
  // The codec preview goes into the element map and gets no chain node here, unlike the vintage
  // modules.
  putElement(String("Codec Preview"), codecPreview);

  vintageCompressor = prepared<TavroVintageCompressor>("Vintage Compressor", host, String("Vintage Compressor"),
                                                      sampleRate, config);
  PutChainElement(String("Vintage Compressor"), vintageCompressor);
  GetChainManager()->AddElement(kUIThread, GetElement(String("Vintage Compressor")));
}

void DSPSet::SetMeteringEnabled(bool enabled) {
  TavroDSPSet::SetMeteringEnabled(enabled);
  // The modules are null until a configuration has made them.
  if (vintageLimiter) vintageLimiter->EnableInputCapture(enabled);
  if (vintageTape) vintageTape->EnableInputCapture(enabled);
  if (vintageEQ) vintageEQ->EnableInputCapture(enabled);
  if (vintageCompressor) vintageCompressor->EnableInputCapture(enabled);
}

// Each call makes a new object; the set keeps no pointer to it.
Preset::PresetMetadataBase* DSPSet::CreatePresetMetadata() { return new Preset::PresetMetadata(this); }

}  // namespace DSP
