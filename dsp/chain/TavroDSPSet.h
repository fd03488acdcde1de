#pragma once

#include <memory>
#include <vector>

#include <boost/any.hpp>
#include <boost/variant.hpp>

#include "controller/AbsoluteLinkController.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "controller/PersistentParam.h"
#include "controller/RelativeLinkController.h"
#include "dsp/chain/AutoDSPSet.h"

namespace Controller {
class DCOffsetController;
class DynamicEQController;
class MatchingEQController;
}  // namespace Controller

namespace DSP {

class AuxProcessingElementWrapper;

// The automatic set with the controllers that tie module parameters
// together, all published in one controller map for the widgets. Every
// configuration change builds them anew; the generation it replaces (maps,
// link controllers and the elements their targets belong to) goes to the
// set's retired generations, freed with their last holder
// (HoldGeneration).
class TavroDSPSet : public AutoDSPSet {
 public:
  TavroDSPSet(ElementHost* host, DSPRegistry* registry, std::vector<ElementDescription> descriptions,
              int maximumLane);
  ~TavroDSPSet() override;

  void SetAudioConfiguration(float sampleRate, ChannelConfig config) override;
  std::vector<boost::any> CollectRetainedObjects() override;

  void publishKeyValueCoding(const String& key, Controller::KeyValueCoding* value);
  void publishValue(const String& key, const boost::any& value);

  void linkElementParams(Element& element, const std::vector<String>& names, Controller::KeyValueCodingMap& linked,
                         Controller::BoolParam* linkParam);
  void linkCodingParams(Controller::KeyValueCodingMap& source, const std::vector<String>& names,
                        Controller::KeyValueCodingMap& linked, Controller::BoolParam* linkParam);
  // Links the group and publishes, under its first name in the selection
  // map, a parameter that follows the group member chosen by the mode.
  void linkElementParamsWithSelector(Element& element, const std::vector<String>& names,
                                     Controller::KeyValueCodingMap& linked, Controller::BoolParam* linkParam,
                                     Controller::KeyValueCodingMap& selection, Controller::EnumParam* mode);
  // Links each per-band parameter of the element's child 0 across its bands,
  // over the proxies that source holds under the bands' parameter names.
  void linkMultibandBandParams(Element& element, Controller::KeyValueCodingMap& source,
                               Controller::KeyValueCodingMap& linked, Controller::BoolParam* linkParam);
  static void mergeMissingKeys(const Controller::KeyValueCodingMap& source, Controller::KeyValueCodingMap& target);
  // The main/aux wrapper among the module's children (the child that holds
  // the main and the aux engine), whatever the description names it; null
  // when the module has none.
  static AuxProcessingElementWrapper* findMainAuxWrapper(Element* module);
  void initDynamicEQControllers();
  void initEqualizerLinkControllers();
  // Snapshots and guides of "Spectrum" drive the equalizers' matching.
  void initMatchingEQController();
  // One DC-offset switch for "Maximizer" and "Vintage Limiter", published as
  // "DCOffset" of "DCOffset-Combination".
  void initDCOffsetController();

  std::shared_ptr<Controller::KeyValueCodingMap> controllerMap;
  // Read by the equalizer panel's owner; not in the controller map.
  std::shared_ptr<Controller::MatchingEQController> matchingEQController;
  std::shared_ptr<Controller::DCOffsetController> dcOffsetController;
  std::shared_ptr<Controller::KeyValueCodingMap> dcOffsetCombinationMap;

 protected:
  // The links, maps and controllers of the current generation follow the
  // elements they point into, and go before them.
  void ReleaseReplacedElements(std::vector<boost::any>& generation) override;
  // Drops the set's own references to what the current generation's
  // elements are reached through; each configuration makes them anew.
  virtual void DropGenerationObjects();
  // Those references of this class; the controller map is left empty, or
  // gone (as the set goes).
  void DropOwnGenerationObjects(bool emptyMapAfter);

  std::vector<std::shared_ptr<Controller::RelativeLinkController>> floatLinks_;
  std::vector<std::shared_ptr<Controller::AbsoluteLinkController<Controller::BoolParam>>> boolLinks_;
  std::vector<std::shared_ptr<Controller::AbsoluteLinkController<Controller::EnumParam>>> enumLinks_;
  typedef boost::variant<std::shared_ptr<Controller::PersistentFloatParam>,
                         std::shared_ptr<Controller::PersistentEnumParam>,
                         std::shared_ptr<Controller::PersistentBoolParam>>
      ParamSelector;
  std::vector<ParamSelector> paramSelectors_;
  std::shared_ptr<Controller::EnumParam> dynamicEQSelectedMode_;
  std::shared_ptr<Controller::KeyValueCodingMap> dynamicEQLinkedMap_;
  std::shared_ptr<Controller::KeyValueCodingMap> dynamicEQAuxSelectionMap_;
  std::shared_ptr<Controller::DynamicEQController> dynamicEQController_;
  std::shared_ptr<Controller::KeyValueCodingMap> equalizerLinkedMap_;
  std::shared_ptr<Controller::KeyValueCodingMap> postEqualizerLinkedMap_;

 private:
  template <class P>
  void addLink(std::vector<P*>& targets, const std::vector<String>& names, Controller::KeyValueCodingMap& linked,
               Controller::BoolParam* linkParam);

  ScopedConnection snapshotsChangedConnection_;
  ScopedConnection chainOrderConnection_;
};

}  // namespace DSP
