#pragma once

#include <memory>
#include <vector>

#include <boost/any.hpp>

#include "controller/KeyValueCoding.h"
#include "controller/OrderingConstraint.h"
#include "math/scales/FreqScale.h"
#include "dsp/chain/TavroDSPSet.h"

namespace DSP {

class CodecPreview;
class TavroTubeLimiter;
class TavroVintageCompressor;
class TavroVintageEQ;
class TavroVintageTape;

// The suite's set: the product set plus the four vintage modules and the
// codec preview that it makes itself, the link maps of the dynamics, exciter
// and vintage modules, the ordering constraints of the three crossovers, and
// chain edits reported as preset changes.
//
// Every configuration change replaces the maps and constraints; the replaced
// ones stay alive with the set's earlier generations, since widgets may still
// hold their proxies until they are bound again.
class DSPSet : public TavroDSPSet {
 public:
  DSPSet(ElementHost* host, DSPRegistry* registry, std::vector<ElementDescription> descriptions, int maximumLane);
  ~DSPSet() override;

  void SetAudioConfiguration(float sampleRate, ChannelConfig config) override;
  void SetMeteringEnabled(bool enabled) override;
  void OnChainElementsCreated(ChannelConfig config, float sampleRate) override;
  void PrepareChainElements(AudioConfigurationChange& change) override;
  Preset::PresetMetadataBase* CreatePresetMetadata() override;
  // The product set's list, then the dynamics linked and processing-mode
  // maps, the exciter and vintage EQ maps, the exciter, dynamics and imager
  // constraints and the frequency scale.
  std::vector<boost::any> CollectRetainedObjects() override;
  // Empty until the first configuration.
  const std::shared_ptr<CodecPreview>& GetCodecPreview() const { return codecPreview; }

  std::shared_ptr<Controller::KeyValueCodingMap> dynamicsModeLinkedMap;
  std::shared_ptr<Controller::KeyValueCodingMap> dynamicsLinkedMap;
  std::shared_ptr<Controller::KeyValueCodingMap> exciterLinkedMap;
  std::shared_ptr<Controller::KeyValueCodingMap> vintageEQLinkedMap;
  std::shared_ptr<Controller::KeyValueCodingMap> vintageCompressorLinkedMap;
  std::shared_ptr<Controller::OrderingConstraint> exciterCrossoverConstraint;
  std::shared_ptr<Controller::OrderingConstraint> dynamicsCrossoverConstraint;
  std::shared_ptr<Controller::OrderingConstraint> imagerCrossoverConstraint;
  std::shared_ptr<UI::FreqScale> freqScale;
  std::shared_ptr<TavroTubeLimiter> vintageLimiter;
  std::shared_ptr<TavroVintageTape> vintageTape;
  std::shared_ptr<TavroVintageEQ> vintageEQ;
  std::shared_ptr<TavroVintageCompressor> vintageCompressor;
  std::shared_ptr<CodecPreview> codecPreview;

 private:
  // Keeps the crossovers of module in order with a minimum spacing on the
  // display scale; stores the constraint in target and publishes it.
  void makeCrossoverConstraint(Element& module, const String& key,
                               std::shared_ptr<Controller::OrderingConstraint>& target);
  void putElement(const String& name, const std::shared_ptr<Element>& element);
  // The maps and constraints, and the four vintage modules and the codec
  // preview (elements the change makes anew); the scale stays.
  void DropGenerationObjects() override;
  // Those of this set's own, without the base set's.
  void DropOwnGenerationObjects();
  // The element a configuration change made aside under the name, or a new
  // one.
  template <class E, class... A>
  std::shared_ptr<E> prepared(const char* name, A&&... arguments);

  // The chain manager and the global element outlive a configuration
  // change: one forwarding between them, made anew by each run.
  ScopedConnection chainChangedForwarding_;
};

}  // namespace DSP
