// The matching-EQ and DC-offset wiring of the product set.

#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/DCOffsetController.h"
#include "dsp/chain/MatchingEQController.h"
#include "dsp/chain/TavroDSPSet.h"
#include "dsp/chain/wrappers/AuxProcessingElementWrapper.h"
#include "dsp/meters/Snapshot.h"
#include "dsp/modules/EqualizerElement.h"
#include "dsp/modules/FIREqualizer.h"

namespace DSP {

namespace {

// The equalizer instance that matches: the FIR equalizer itself or the one
// inside the equalizer module's element.
Shared::EqualizerFIR::EqualizerFIR* MatchingTarget(Element* e) {
  if (auto* fir = dynamic_cast<Shared::EqualizerFIR::EqualizerFIR*>(e)) return fir;
  if (auto* canopy = dynamic_cast<EqualizerCanopy*>(e)) return &canopy->fir();
  return nullptr;
}

// The main and aux instances of a module's main/aux wrapper, or nulls.
std::pair<Element*, Element*> MainAndAux(const std::shared_ptr<Element>& module) {
  Element* wrapper = TavroDSPSet::findMainAuxWrapper(module.get());
  if (!wrapper || wrapper->GetNumAttachedElements() < 2) return {nullptr, nullptr};
  return {wrapper->GetAttachedElement(0), wrapper->GetAttachedElement(1)};
}

Meter::Snapshot::Snapshot* SnapshotChild(const std::shared_ptr<Element>& spectrum) {
  auto* composite = dynamic_cast<CompositeElement*>(spectrum.get());
  if (!composite) return nullptr;
  auto child = composite->GetChildren().find(String("Snapshot"));
  if (child == composite->GetChildren().end()) return nullptr;
  return dynamic_cast<Meter::Snapshot::Snapshot*>(child->second.element.get());
}

}  // namespace

void TavroDSPSet::initMatchingEQController() {
  const std::pair<Element*, Element*> eq = MainAndAux(GetElement(String("Equalizer")));
  if (!eq.first || !eq.second) return;
  const std::pair<Element*, Element*> post = MainAndAux(GetElement(String("Post Equalizer")));
  std::shared_ptr<Element> spectrum = GetElement(String("Spectrum"));
  auto* composite = dynamic_cast<CompositeElement*>(spectrum.get());
  if (!composite) return;
  auto meter = composite->GetChildren().find(String("Spectrum"));
  if (meter == composite->GetChildren().end() || !meter->second.element) return;

  std::vector<Shared::EqualizerFIR::EqualizerFIR*> targets{MatchingTarget(eq.first), MatchingTarget(eq.second)};
  if (post.first && post.second) {
    targets.push_back(MatchingTarget(post.first));
    targets.push_back(MatchingTarget(post.second));
  }
  Controller::MatchingEQController::MatchingReceiver applyMatching =
      [targets](const std::vector<float>& f1, const std::vector<float>& m1, const std::vector<float>& f2,
                const std::vector<float>& m2) {
        for (Shared::EqualizerFIR::EqualizerFIR* t : targets)
          if (t) t->setMatching(f1, m1, f2, m2);
      };
  auto store = [spectrum](unsigned index) {
    if (auto* snapshot = SnapshotChild(spectrum)) snapshot->CaptureSnapshot(index);
  };
  auto snapshotCurve = [spectrum](unsigned index, Controller::MatchingEQController::SnapshotCurve& out) {
    if (auto* snapshot = SnapshotChild(spectrum)) out = snapshot->GetSnapshot(index);
  };
  auto guideCurve = [spectrum](unsigned index, Controller::MatchingEQController::SnapshotCurve& out) {
    if (auto* snapshot = SnapshotChild(spectrum)) out = snapshot->GetGuide(index);
  };
  // The snapshot switches are answered by the group when its description
  // forwards them, else by the snapshot meter itself.
  Element* switches = spectrum.get();
  if (!spectrum->GetParamMap().count(String("Snapshot 0 Enabled")))
    if (Meter::Snapshot::Snapshot* meterSwitches = SnapshotChild(spectrum)) switches = meterSwitches;
  matchingEQController = std::make_shared<Controller::MatchingEQController>(
      switches, meter->second.element.get(), store, snapshotCurve, guideCurve, applyMatching);

  Meter::Snapshot::Snapshot* snapshot = SnapshotChild(spectrum);
  if (!snapshot) return;
  snapshotsChangedConnection_.disconnect();
  // Changed snapshot data (a restored state, an import) is matched and
  // announced again.
  snapshotsChangedConnection_ = snapshot->GetChangeSignal().connect(this, [this, snapshot]() {
    Controller::MatchingEQController* c = matchingEQController.get();
    if (!c) return;
    const bool s0 = snapshot->GetBoolParamValue(kUIThread, String("Snapshot 0 Enabled"));
    const bool s1 = snapshot->GetBoolParamValue(kUIThread, String("Snapshot 1 Enabled"));
    Controller::MatchingEQController::SnapshotCurve target, source;
    if (c->isAnyGuideEnabled()) {
      c->getGuideCurve(c->isPinkNoiseGuideEnabled() ? 1 : 0, target);
      if (s0)
        c->getSnapshotCurve(0, source);
      else
        source = target;
    } else {
      c->getSnapshotCurve(1, target);
      if (s0 && s1)
        c->getSnapshotCurve(0, source);
      else
        source = target;
    }
    if (s0)
      c->snapshotUpdated(0u);
    else
      c->snapshotCleared(0u);
    if (!c->isAnyGuideEnabled()) {
      if (s1)
        c->snapshotUpdated(1u);
      else
        c->snapshotCleared(1u);
    }
    c->sendMatchingInputs(target, source);
  });
}

void TavroDSPSet::initDCOffsetController() {
  auto maximizer = std::dynamic_pointer_cast<ElementDispatcher>(GetElement(String("Maximizer")));
  auto limiter = std::dynamic_pointer_cast<ElementDispatcher>(GetElement(String("Vintage Limiter")));
  if (!maximizer) return;
  SerialChainController* serial = GetSerialChainController();
  if (!serial) return;
  dcOffsetCombinationMap = std::make_shared<Controller::KeyValueCodingMap>();
  dcOffsetController = std::make_shared<Controller::DCOffsetController>(
      maximizer, limiter, [serial]() { return serial->getOrderedElements(kUIThread); });
  chainOrderConnection_.disconnect();
  chainOrderConnection_ = serial->orderChanged.connect(this, [this]() {
    if (dcOffsetController) dcOffsetController->reapply();
  });
  if (Controller::BoolParam* param = dcOffsetController->getEnableParam())
    (*dcOffsetCombinationMap)[String("DCOffset")] = boost::any(param);
  publishValue(String("DCOffset-Combination"),
               boost::any(static_cast<Controller::KeyValueCoding*>(dcOffsetCombinationMap.get())));
}

}  // namespace DSP
