#include "dsp/chain/TavroDSPSet.h"

#include "dsp/chain/AuxProcessingElementWrapper.h"

namespace DSP {

TavroDSPSet::TavroDSPSet(ElementHost* host, DSPRegistry* registry, std::vector<ElementDescription> descriptions,
                         int maximumLane)
    : AutoDSPSet(host, registry, std::move(descriptions), maximumLane),
      controllerMap(std::make_shared<Controller::KeyValueCodingMap>()) {}

TavroDSPSet::~TavroDSPSet() {
  postEqualizerLinkedMap_.reset();
  equalizerLinkedMap_.reset();
  controllerMap.reset();
  dynamicEQAuxSelectionMap_.reset();
  dynamicEQLinkedMap_.reset();
  dynamicEQSelectedMode_.reset();
  paramSelectors_.clear();
  enumLinks_.clear();
  boolLinks_.clear();
  floatLinks_.clear();
  retired_.clear();
}

void TavroDSPSet::SetAudioConfiguration(float sampleRate, ChannelConfig config) {
  // Widgets still bound to the current proxies must not see them freed.
  retired_.push_back(CollectRetainedObjects());
  AutoDSPSet::SetAudioConfiguration(sampleRate, config);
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
  initDynamicEQControllers();
  initEqualizerLinkControllers();
}

std::vector<boost::any> TavroDSPSet::CollectRetainedObjects() {
  std::vector<boost::any> objects = AutoDSPSet::CollectRetainedObjects();
  objects.push_back(boost::any(floatLinks_));
  objects.push_back(boost::any(boolLinks_));
  objects.push_back(boost::any(enumLinks_));
  objects.push_back(boost::any(controllerMap));
  objects.push_back(boost::any(paramSelectors_));
  objects.push_back(boost::any(dynamicEQSelectedMode_));
  objects.push_back(boost::any(dynamicEQLinkedMap_));
  objects.push_back(boost::any(dynamicEQAuxSelectionMap_));
  objects.push_back(boost::any(equalizerLinkedMap_));
  objects.push_back(boost::any(postEqualizerLinkedMap_));
  return objects;
}

void TavroDSPSet::publishKeyValueCoding(const String& key, Controller::KeyValueCoding* value) {
  controllerMap->insert(std::make_pair(key, boost::any(value)));
}

void TavroDSPSet::publishValue(const String& key, const boost::any& value) {
  controllerMap->insert(std::make_pair(key, value));
}

void TavroDSPSet::linkElementParams(Element& element, const std::vector<String>& names,
                                    Controller::KeyValueCodingMap& linked, Controller::BoolParam* linkParam) {
  if (names.empty()) return;
  for (const String& n : names)
    if (!element.GetParamMap().count(n)) return;
  const int kind = element.GetParamValue(kUIThread, names[0]).which();  // 0 float, 1 bool, 2 enum
  auto publish = [&](auto& controller) {
    for (unsigned i = 0; i < names.size(); ++i)
      linked.insert(std::make_pair(names[i], boost::any(controller->getLinkedParam(i))));
  };
  if (kind == 1) {
    std::vector<Controller::BoolParam*> targets;
    for (const String& n : names) targets.push_back(element.GetBoolController(n));
    auto c = std::make_shared<Controller::AbsoluteLinkController<Controller::BoolParam>>(
        targets.data(), static_cast<unsigned>(targets.size()), linkParam);
    boolLinks_.push_back(c);
    publish(c);
  } else if (kind == 2) {
    std::vector<Controller::EnumParam*> targets;
    for (const String& n : names) targets.push_back(element.GetEnumController(n));
    auto c = std::make_shared<Controller::AbsoluteLinkController<Controller::EnumParam>>(
        targets.data(), static_cast<unsigned>(targets.size()), linkParam);
    enumLinks_.push_back(c);
    publish(c);
  } else {
    std::vector<Controller::FloatParam*> targets;
    for (const String& n : names) targets.push_back(element.GetFloatController(n));
    auto c = std::make_shared<Controller::RelativeLinkController>(targets.data(),
                                                                  static_cast<unsigned>(targets.size()), linkParam);
    floatLinks_.push_back(c);
    publish(c);
  }
}

void TavroDSPSet::linkCodingParams(Controller::KeyValueCodingMap& source, const std::vector<String>& names,
                                   Controller::KeyValueCodingMap& linked, Controller::BoolParam* linkParam) {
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
  auto publish = [&](auto& controller) {
    for (unsigned i = 0; i < collected.size(); ++i)
      linked.insert(std::make_pair(collected[i], boost::any(controller->getLinkedParam(i))));
  };
  if (first.type() == typeid(Controller::FloatParam*)) {
    std::vector<Controller::FloatParam*> targets;
    for (const String& n : collected) targets.push_back(boost::any_cast<Controller::FloatParam*>(source[n]));
    auto c = std::make_shared<Controller::RelativeLinkController>(targets.data(),
                                                                  static_cast<unsigned>(targets.size()), linkParam);
    floatLinks_.push_back(c);
    publish(c);
  } else if (first.type() == typeid(Controller::BoolParam*)) {
    std::vector<Controller::BoolParam*> targets;
    for (const String& n : collected) targets.push_back(boost::any_cast<Controller::BoolParam*>(source[n]));
    auto c = std::make_shared<Controller::AbsoluteLinkController<Controller::BoolParam>>(
        targets.data(), static_cast<unsigned>(targets.size()), linkParam);
    boolLinks_.push_back(c);
    publish(c);
  } else if (first.type() == typeid(Controller::EnumParam*)) {
    std::vector<Controller::EnumParam*> targets;
    for (const String& n : collected) targets.push_back(boost::any_cast<Controller::EnumParam*>(source[n]));
    auto c = std::make_shared<Controller::AbsoluteLinkController<Controller::EnumParam>>(
        targets.data(), static_cast<unsigned>(targets.size()), linkParam);
    enumLinks_.push_back(c);
    publish(c);
  }
}

void TavroDSPSet::mergeMissingKeys(const Controller::KeyValueCodingMap& source,
                                   Controller::KeyValueCodingMap& target) {
  for (const auto& entry : source) target.insert(entry);
}

void TavroDSPSet::initEqualizerLinkControllers() {
  const std::pair<const char*, std::shared_ptr<Controller::KeyValueCodingMap>*> modules[] = {
      {"Equalizer", &equalizerLinkedMap_}, {"Post Equalizer", &postEqualizerLinkedMap_}};
  for (const auto& m : modules) {
    std::shared_ptr<Element> element = GetElement(String(m.first));
    if (!element) continue;
    AuxProcessingElementWrapper* wrapper = nullptr;
    if (auto* composite = dynamic_cast<CompositeElement*>(element.get())) {
      auto child = composite->GetChildren().find(String(m.first));
      if (child != composite->GetChildren().end())
        wrapper = dynamic_cast<AuxProcessingElementWrapper*>(child->second.element.get());
    }
    if (!wrapper) continue;
    Controller::BoolParam* link = element->GetBoolController(String("Link Processing Mode Controls"));
    for (const std::vector<String>& pair : wrapper->GetMainAuxParamNames())
      linkElementParams(*element, pair, **m.second, link);
    publishKeyValueCoding(String("%1-Linked").Arg(String(m.first)), m.second->get());
  }
}

namespace {

template <typename P, typename T>
std::shared_ptr<P> MakeSelector(Controller::KeyValueCodingMap& linked, const std::vector<String>& names,
                                Controller::EnumParam* mode, Controller::KeyValueCodingMap& selection) {
  auto target = [&linked, names](unsigned m) -> T* {
    if (m >= names.size()) return nullptr;
    return boost::any_cast<T*>(linked.getValueForKey(names[m]));
  };
  auto selector = std::make_shared<P>(target(mode->get()));
  std::weak_ptr<P> weak = selector;
  mode->valueChanged.connect([weak, target](const unsigned& m) {
    if (auto s = weak.lock())
      if (T* t = target(m)) s->setTarget(t);
  });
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
  if (auto* composite = dynamic_cast<CompositeElement*>(element.get())) {
    auto child = composite->GetChildren().find(String("Dynamic EQ"));
    auto* wrapper = child == composite->GetChildren().end()
                        ? nullptr
                        : dynamic_cast<AuxProcessingElementWrapper*>(child->second.element.get());
    if (wrapper) {
      Controller::BoolParam* link = element->GetBoolController(String("Link Processing Mode Controls"));
      for (const std::vector<String>& pair : wrapper->GetMainAuxParamNames())
        linkElementParamsWithSelector(*element, pair, *dynamicEQLinkedMap_, link, *dynamicEQAuxSelectionMap_,
                                      dynamicEQSelectedMode_.get());
    }
  }
  publishKeyValueCoding(String("DynamicEQ-Linked"), dynamicEQLinkedMap_.get());
  publishKeyValueCoding(String("DynamicEQ-AuxSelection"), dynamicEQAuxSelectionMap_.get());
}

}  // namespace DSP
