/*
 * Links parameters of a set's elements through shared controllers and publishes the linked proxies
 * by name in controllerMap. Each configuration clears the former objects and builds the
 * controllers again. The maps hold raw pointers to proxies of the controllers in floatLinks_,
 * boolLinks_ and enumLinks_, and paramSelectors_ point at those proxies in turn, so maps, links
 * and selectors have to live and go together. For this reason ReleaseReplacedElements moves the
 * linked objects of an outgoing generation into the caller's list.
 */
#include "dsp/chain/TavroDSPSet.h"

#include <cstddef>
#include <utility>

#include "dsp/chain/wrappers/AuxProcessingElementWrapper.h"
#include "dsp/modules/DynEqController.h"
#include "dsp/modules/DynamicEQ.h"

namespace DSP {

TavroDSPSet::TavroDSPSet(ElementHost* host, DSPRegistry* registry, std::vector<ElementDescription> descriptions,
                         int maximumLane)
    : AutoDSPSet(host, registry, std::move(descriptions), maximumLane),
      controllerMap(std::make_shared<Controller::KeyValueCodingMap>()) {}

// Passes false because no map is needed afterwards, and uses the non-virtual drop since the
// derived part is already gone.
TavroDSPSet::~TavroDSPSet() {
  chainOrderConnection_.disconnect();
  snapshotsChangedConnection_.disconnect();
  DropOwnGenerationObjects(false);
}

void TavroDSPSet::SetAudioConfiguration(float sampleRate, ChannelConfig config) {
  AutoDSPSet::SetAudioConfiguration(sampleRate, config);
  // Users go before what they use: the controller was given a raw pointer to the selection map,
  // and the selectors cleared below have link proxies as targets.
  dynamicEQController_.reset();
  dynamicEQAuxSelectionMap_.reset();
  dynamicEQLinkedMap_.reset();
  dynamicEQSelectedMode_.reset();
  controllerMap = std::make_shared<Controller::KeyValueCodingMap>();
  equalizerLinkedMap_ = std::make_shared<Controller::KeyValueCodingMap>();
  postEqualizerLinkedMap_ = std::make_shared<Controller::KeyValueCodingMap>();
  paramSelectors_.clear();
  enumLinks_.clear();
  boolLinks_.clear();
  floatLinks_.clear();
  // These calls publish into controllerMap and fill the linked maps, so they have to run after
  // both are new. The dynamic EQ part makes its own maps.
  initDynamicEQControllers();
  initEqualizerLinkControllers();
  initMatchingEQController();
  initDCOffsetController();
}

void TavroDSPSet::DropGenerationObjects() { DropOwnGenerationObjects(true); }

// With emptyMapAfter, controllerMap is left empty rather than null, because publishing
// dereferences it without a check.
void TavroDSPSet::DropOwnGenerationObjects(bool emptyMapAfter) {
  dcOffsetCombinationMap.reset();
  dcOffsetController.reset();
  matchingEQController.reset();
  postEqualizerLinkedMap_.reset();
  equalizerLinkedMap_.reset();
  if (emptyMapAfter)
    controllerMap = std::make_shared<Controller::KeyValueCodingMap>();
  else
    controllerMap.reset();
  dynamicEQController_.reset();
  dynamicEQAuxSelectionMap_.reset();
  dynamicEQLinkedMap_.reset();
  dynamicEQSelectedMode_.reset();
  paramSelectors_.clear();
  enumLinks_.clear();
  boolLinks_.clear();
  floatLinks_.clear();
}

void TavroDSPSet::ReleaseReplacedElements(std::vector<boost::any>& generation) {
  // Taken before the drop, so that these references keep the objects alive through it. Both calls
  // are virtual and so cover a derived set's objects as well.
  std::vector<boost::any> linked = CollectRetainedObjects();
  // The first kRetainedElementMaps entries are cut off and do not join the generation here, so the
  // base's entries have to stay in front.
  linked.erase(linked.begin(), linked.begin() + std::ptrdiff_t(kRetainedElementMaps));
  DropGenerationObjects();
  AutoDSPSet::ReleaseReplacedElements(generation);
  for (boost::any& object : linked) generation.push_back(std::move(object));
}

std::vector<boost::any> TavroDSPSet::CollectRetainedObjects() {
  // The copied link and selector vectors share ownership with the members; without them, the raw
  // proxy pointers in a retained map could dangle.
  std::vector<boost::any> objects = AutoDSPSet::CollectRetainedObjects();
  objects.push_back(boost::any(floatLinks_));
  objects.push_back(boost::any(boolLinks_));
  objects.push_back(boost::any(enumLinks_));
  objects.push_back(boost::any(controllerMap));
  objects.push_back(boost::any(paramSelectors_));
  objects.push_back(boost::any(dynamicEQSelectedMode_));
  objects.push_back(boost::any(dynamicEQLinkedMap_));
  objects.push_back(boost::any(dynamicEQAuxSelectionMap_));
  objects.push_back(boost::any(dynamicEQController_));
  objects.push_back(boost::any(equalizerLinkedMap_));
  objects.push_back(boost::any(postEqualizerLinkedMap_));
  objects.push_back(boost::any(matchingEQController));
  objects.push_back(boost::any(dcOffsetController));
  objects.push_back(boost::any(dcOffsetCombinationMap));
  return objects;
}

// Stores the value as a KeyValueCoding pointer, the type a reader has to name in any_cast. The map
// does not own it, and a key that is already present keeps its first value.
void TavroDSPSet::publishKeyValueCoding(const String& key, Controller::KeyValueCoding* value) {
  controllerMap->insert(std::make_pair(key, boost::any(value)));
}

void TavroDSPSet::publishValue(const String& key, const boost::any& value) {
  controllerMap->insert(std::make_pair(key, value));
}

namespace {

// Overload resolution picks the kind of link: floats get a relative controller from this
// non-template version, bools and enums an absolute one from the template below.
std::shared_ptr<Controller::RelativeLinkController> MakeLink(std::vector<Controller::FloatParam*>& targets,
                                                             Controller::BoolParam* linkParam) {
  return std::make_shared<Controller::RelativeLinkController>(targets.data(), unsigned(targets.size()), linkParam);
}

template <class P>
std::shared_ptr<Controller::AbsoluteLinkController<P>> MakeLink(std::vector<P*>& targets,
                                                                Controller::BoolParam* linkParam) {
  return std::make_shared<Controller::AbsoluteLinkController<P>>(targets.data(), unsigned(targets.size()), linkParam);
}

}  // namespace

template <class P>
void TavroDSPSet::addLink(std::vector<P*>& targets, const std::vector<String>& names,
                          Controller::KeyValueCodingMap& linked, Controller::BoolParam* linkParam) {
  // names[i] belongs to targets[i], so both lists need the same length and order. The controller
  // is stored in the list of its type, which keeps it alive for the proxies put into the map.
  auto controller = MakeLink(targets, linkParam);
  if constexpr (std::is_same<P, Controller::FloatParam>::value)
    floatLinks_.push_back(controller);
  else if constexpr (std::is_same<P, Controller::BoolParam>::value)
    boolLinks_.push_back(controller);
  else
    enumLinks_.push_back(controller);
  // A name that an earlier group published keeps the earlier proxy.
  for (unsigned i = 0; i < names.size(); ++i)
    linked.insert(std::make_pair(names[i], boost::any(controller->getLinkedParam(i))));
}

void TavroDSPSet::linkElementParams(Element& element, const std::vector<String>& names,
                                    Controller::KeyValueCodingMap& linked, Controller::BoolParam* linkParam) {
  if (names.empty()) return;
  // All or nothing: one name that the element lacks leaves the whole group unlinked.
  for (const String& n : names)
    if (!element.GetParamMap().count(n)) return;
  // The first name decides for the group, so the others have to be of the same type.
  const int kind = element.GetParamValue(kUIThread, names[0]).which();  // 0 float, 1 bool, 2 enum
  if (kind == 1) {
    std::vector<Controller::BoolParam*> targets;
    for (const String& n : names) targets.push_back(element.GetBoolController(n));
    addLink(targets, names, linked, linkParam);
  } else if (kind == 2) {
    std::vector<Controller::EnumParam*> targets;
    for (const String& n : names) targets.push_back(element.GetEnumController(n));
    addLink(targets, names, linked, linkParam);
  } else {
    std::vector<Controller::FloatParam*> targets;
    for (const String& n : names) targets.push_back(element.GetFloatController(n));
    addLink(targets, names, linked, linkParam);
  }
}

void TavroDSPSet::linkCodingParams(Controller::KeyValueCodingMap& source, const std::vector<String>& names,
                                   Controller::KeyValueCodingMap& linked, Controller::BoolParam* linkParam) {
  // Unlike linkElementParams, this skips names that the source lacks: of A, B, C without B, A and
  // C are linked. The first non-empty entry sets the type.
  boost::any first;
  for (const String& n : names) {
    auto it = source.find(n);
    if (it != source.end() && !it->second.empty()) {
      first = it->second;
      break;
    }
  }
  if (first.empty()) return;
  std::vector<String> collected;
  for (const String& n : names)
    if (source.count(n)) collected.push_back(n);
  // The argument is a null pointer that serves only to deduce P. any_cast throws if a collected
  // entry holds another type.
  auto link = [&](auto* typeTag) {
    using P = std::remove_pointer_t<decltype(typeTag)>;
    std::vector<P*> targets;
    for (const String& n : collected) targets.push_back(boost::any_cast<P*>(source[n]));
    addLink(targets, collected, linked, linkParam);
  };
  if (first.type() == typeid(Controller::FloatParam*))
    link(static_cast<Controller::FloatParam*>(nullptr));
  else if (first.type() == typeid(Controller::BoolParam*))
    link(static_cast<Controller::BoolParam*>(nullptr));
  else if (first.type() == typeid(Controller::EnumParam*))
    link(static_cast<Controller::EnumParam*>(nullptr));
}

void TavroDSPSet::linkMultibandBandParams(Element& element, Controller::KeyValueCodingMap& source,
                                          Controller::KeyValueCodingMap& linked, Controller::BoolParam* linkParam) {
  Element* child = element.GetAttachedElement(0);
  // Both casts look at the same child: it has to map band indices and also name parameters, or
  // nothing is linked.
  auto* mapper = dynamic_cast<MultibandParamMapper*>(child);
  auto* dispatcher = dynamic_cast<ElementDispatcher*>(child);
  if (!mapper || !dispatcher) return;
  const unsigned first = mapper->GetFirstBandParamIndex();
  // Each pass links one parameter across the bands: with first = 3, t = 1 and two bands, it
  // gathers the names at GetBandParamIndex(0, 4) and GetBandParamIndex(1, 4).
  for (unsigned t = 0; t < mapper->GetNumParamsPerBand(); ++t) {
    std::vector<String> names;
    for (unsigned b = 0; b < mapper->GetNumBands(); ++b) {
      const String name = dispatcher->GetParamName(mapper->GetBandParamIndex(b, first + t));
      if (!name.IsEmpty()) names.push_back(name);
    }
    linkCodingParams(source, names, linked, linkParam);
  }
}

void TavroDSPSet::mergeMissingKeys(const Controller::KeyValueCodingMap& source,
                                   Controller::KeyValueCodingMap& target) {
  for (const auto& entry : source) target.insert(entry);
}

AuxProcessingElementWrapper* TavroDSPSet::findMainAuxWrapper(Element* module) {
  auto* composite = dynamic_cast<CompositeElement*>(module);
  if (!composite) return nullptr;
  // The first wrapper in map order wins. A null module fails the cast above and gives null too.
  for (const auto& child : composite->GetChildren())
    if (auto* wrapper = dynamic_cast<AuxProcessingElementWrapper*>(child.second.element.get())) return wrapper;
  return nullptr;
}

void TavroDSPSet::initEqualizerLinkControllers() {
  const std::pair<const char*, std::shared_ptr<Controller::KeyValueCodingMap>*> modules[] = {
      {"Equalizer", &equalizerLinkedMap_}, {"Post Equalizer", &postEqualizerLinkedMap_}};
  for (const auto& m : modules) {
    std::shared_ptr<Element> element = GetElement(String(m.first));
    if (!element) continue;
    AuxProcessingElementWrapper* wrapper = findMainAuxWrapper(element.get());
    if (!wrapper) continue;
    Controller::BoolParam* link = element->GetBoolController(String("Link Processing Mode Controls"));
    for (const std::vector<String>& pair : wrapper->GetMainAuxParamNames())
      linkElementParams(*element, pair, **m.second, link);
    // Gives the keys Equalizer-Linked and Post Equalizer-Linked. A module that is absent or has no
    // wrapper publishes no key.
    publishKeyValueCoding(String("%1-Linked").Arg(String(m.first)), m.second->get());
  }
}

namespace {

template <typename P, typename T>
std::shared_ptr<P> MakeSelector(Controller::KeyValueCodingMap& linked, const std::vector<String>& names,
                                Controller::EnumParam* mode, Controller::KeyValueCodingMap& selection) {
  // Mode 0 yields the proxy of names[0], mode 1 that of names[1], and a mode beyond the list null.
  // The linked map is held by reference, so it has to live as long as the selector.
  auto target = [&linked, names](unsigned m) -> T* {
    if (m >= names.size()) return nullptr;
    return boost::any_cast<T*>(linked.getValueForKey(names[m]));
  };
  auto selector = std::make_shared<P>(target(mode->get()));
  // The handler holds the selector weakly, so the mode's signal does not keep it alive, and the
  // map is read only after the lock succeeds. A null target leaves the selector where it was.
  std::weak_ptr<P> weak = selector;
  mode->valueChanged.connect([weak, target](const unsigned& m) {
    if (auto s = weak.lock())
      if (T* t = target(m)) s->setTarget(t);
  });
  // Readers use the first name whatever the mode is; the cast stores the parameter type that they
  // ask any_cast for.
  selection[names[0]] = boost::any(static_cast<T*>(selector.get()));
  return selector;
}

}  // namespace

void TavroDSPSet::linkElementParamsWithSelector(Element& element, const std::vector<String>& names,
                                                Controller::KeyValueCodingMap& linked,
                                                Controller::BoolParam* linkParam,
                                                Controller::KeyValueCodingMap& selection,
                                                Controller::EnumParam* mode) {
  if (names.empty() || !mode) return;
  // Checked here as well because linkElementParams returns silently, and the selectors read the
  // linked map right after it.
  for (const String& n : names)
    if (!element.GetParamMap().count(n)) return;
  linkElementParams(element, names, linked, linkParam);
  const int kind = element.GetParamValue(kUIThread, names[0]).which();
  if (kind == 1)
    paramSelectors_.push_back(
        MakeSelector<Controller::PersistentBoolParam, Controller::BoolParam>(linked, names, mode, selection));
  else if (kind == 2)
    paramSelectors_.push_back(
        MakeSelector<Controller::PersistentEnumParam, Controller::EnumParam>(linked, names, mode, selection));
  else
    paramSelectors_.push_back(
        MakeSelector<Controller::PersistentFloatParam, Controller::FloatParam>(linked, names, mode, selection));
}

void TavroDSPSet::initDynamicEQControllers() {
  dynamicEQLinkedMap_ = std::make_shared<Controller::KeyValueCodingMap>();
  dynamicEQAuxSelectionMap_ = std::make_shared<Controller::KeyValueCodingMap>();
  dynamicEQSelectedMode_ = std::make_shared<Controller::EnumParamMemory>(
      0u, value_range<unsigned>(0, 1), std::vector<String>{String("Main"), String("Aux")});
  (*dynamicEQAuxSelectionMap_)[String("ui_selected_mode")] = boost::any(dynamicEQSelectedMode_.get());
  std::shared_ptr<Element> element = GetElement(String("Dynamic EQ"));
  if (!element) return;
  AuxProcessingElementWrapper* wrapper = nullptr;
  if (auto* composite = dynamic_cast<CompositeElement*>(element.get())) {
    auto child = composite->GetChildren().find(String("Dynamic EQ"));
    if (child != composite->GetChildren().end())
      wrapper = dynamic_cast<AuxProcessingElementWrapper*>(child->second.element.get());
  }
  if (wrapper) {
    Controller::BoolParam* link = element->GetBoolController(String("Link Processing Mode Controls"));
    // The selection map answers under the first name of a pair and leads to the proxy of the
    // second while the mode is 1.
    for (const std::vector<String>& pair : wrapper->GetMainAuxParamNames())
      linkElementParamsWithSelector(*element, pair, *dynamicEQLinkedMap_, link, *dynamicEQAuxSelectionMap_,
                                    dynamicEQSelectedMode_.get());
  }
  // Published even without a wrapper; the linked map is then empty and the selection map holds
  // just the mode.
  publishKeyValueCoding(String("DynamicEQ-Linked"), dynamicEQLinkedMap_.get());
  publishKeyValueCoding(String("DynamicEQ-AuxSelection"), dynamicEQAuxSelectionMap_.get());

  auto module = std::dynamic_pointer_cast<ElementDispatcher>(element);
  if (!module) return;
  try {
    dynamicEQController_ = std::make_shared<Controller::DynamicEQController>(
        module, wrapper, GetElementPointer(String("Spectrum")), dynamicEQAuxSelectionMap_.get());
  } catch (const boost::bad_any_cast&) {
    // The maps published above stay, while dynamicEQController_ remains null and the key dyneq is
    // absent.
    return;  // the module does not expose the band parameters its panel needs
  }
  publishValue(String("dyneq"), boost::any(static_cast<Controller::KeyValueCoding*>(dynamicEQController_.get())));
  if (!wrapper) return;
  // Attached element i gets the delegates of index i, so that gain and level are reported for the
  // right one of the two.
  for (unsigned i = 0; i < 2; ++i) {
    if (auto* eq = dynamic_cast<Shared::DynamicEQ::DynamicEQ*>(wrapper->GetAttachedElement(i))) {
      eq->setAppliedGainDelegate(dynamicEQController_->getAppliedGainDelegate(i));
      eq->setDetectedLevelDelegate(dynamicEQController_->getDetectedLevelDelegate(i));
    }
  }
}

}  // namespace DSP
