/*
 * Turns capture, clear and guide actions into parameter changes, then into a target and a source
 * curve for the receivers. The order matters: parameters are written first, the curves are chosen
 * from the state read back, and the signals come after the curves are sent. Sending the same curve
 * as target and source means there is nothing to match. Parameter writes can call back into the
 * controller, so enabled states are read after them rather than remembered from before.
 */
#include "dsp/chain/MatchingEQController.h"

#include "dsp/meters/Snapshot.h"

namespace Controller {

namespace {

const char* const kWindowSize = "Spectrum Average Window Size";
const char* const kSpectrumType = "Spectrum Type";

// Index 0 gives "Snapshot 0 Enabled".
String snapshotEnabledName(unsigned index) { return String("Snapshot %1 Enabled").Arg(index); }
String guideEnabledName(unsigned guide) { return String("Snapshot Guide %1 Enabled").Arg(guide); }

}  // namespace

MatchingEQController::MatchingEQController(DSP::Element* spectrumElement, DSP::Element* spectrumMeter,
                                           StoreSnapshotFunction storeSnapshot, CurveFunction snapshotCurve,
                                           CurveFunction guideCurve, MatchingReceiver firstReceiver)
    : spectrumElement_(spectrumElement),
      spectrumMeter_(spectrumMeter),
      storeSnapshotFunction(std::move(storeSnapshot)),
      snapshotCurveFunction(std::move(snapshotCurve)),
      guideCurveFunction(std::move(guideCurve)) {
  // An empty receiver is dropped here, as in addMatchingReceiver, so sendMatchingInputs can call
  // each entry unchecked.
  if (firstReceiver) matchingReceivers.push_back(std::move(firstReceiver));
  captureFlags.push_back(std::make_shared<BoolParamMemory>(false));
  captureFlags.push_back(std::make_shared<BoolParamMemory>(false));
  // A stop always has settings to restore, even one that no start preceded.
  savedWindowSize_ = meterValue(kWindowSize);
  savedSpectrumType_ = meterValue(kSpectrumType);
  setElementEnum(spectrumElement_, "Snapshot Source", kSource);
  setElementEnum(spectrumElement_, "Snapshot Target", kTarget);
}

MatchingEQController::~MatchingEQController() {
  // Listeners run while the curve functions and receivers are still in place.
  aboutToBeDestroyed();
  storeSnapshotFunction = nullptr;
  snapshotCurveFunction = nullptr;
  guideCurveFunction = nullptr;
  matchingReceivers.clear();
  captureFlags.clear();
}

void MatchingEQController::startCapture(unsigned index) {
  captureFlags[index]->set(true);
  // While the other capture runs, the meter already holds the capture values 5 and 0, and saving
  // those would lose the user's settings. With a window size of 2, the first start saves 2, an
  // overlapping start of the other capture leaves it alone, and the last stop restores 2.
  if (!captureFlags[1 - index]->get()) {
    savedWindowSize_ = meterValue(kWindowSize);
    savedSpectrumType_ = meterValue(kSpectrumType);
  }
  setElementEnum(spectrumMeter_, kWindowSize, kCaptureWindowSize);
  setElementEnum(spectrumMeter_, kSpectrumType, kCaptureSpectrumType);
}

void MatchingEQController::stopCapture(unsigned index) {
  // Stored before the meter settings are restored, so the snapshot is taken while the capture
  // settings still apply.
  if (storeSnapshotFunction) storeSnapshotFunction(index);
  if (!captureFlags[1 - index]->get()) {
    setElementEnum(spectrumMeter_, kWindowSize, savedWindowSize_);
    setElementEnum(spectrumMeter_, kSpectrumType, savedSpectrumType_);
  }
  captureFlags[index]->set(false);
  if (!isSnapshotEnabled(index)) setElementBool(snapshotEnabledName(index), true);

  SnapshotCurve target, source;
  // After a source capture an enabled guide takes precedence over the target snapshot; with
  // neither, the source is matched to itself.
  if (index == kSource) {
    if (isPinkNoiseGuideEnabled() || isSixDbGuideEnabled())
      target = guide(isSixDbGuideEnabled() ? kSixDbGuide : kPinkNoiseGuide);
    else
      target = snapshot(isSnapshotEnabled(kTarget) ? kTarget : kSource);
    source = snapshot(kSource);
  } else {
    // A new target is used even while a guide is on. Without a source snapshot, both sides become
    // snapshot 1.
    target = snapshot(kTarget);
    source = snapshot(isSnapshotEnabled(kSource) ? kSource : kTarget);
  }
  sendMatchingInputs(target, source);
  snapshotUpdated(index);
}

// The remaining snapshot goes out on both sides, which leaves no difference to match.
void MatchingEQController::clearSnapshot(unsigned index) {
  setElementBool(snapshotEnabledName(index), false);
  const SnapshotCurve other = snapshot(1 - index);
  sendMatchingInputs(other, other);
  snapshotCleared(index);
}

void MatchingEQController::setGuideEnabled(unsigned g, bool enabled) {
  const unsigned other = 1 - g;
  // The new guide goes on before the other goes off, so listeners to the first change can see both
  // enabled.
  setElementBool(guideEnabledName(g), enabled);
  if (enabled) setElementBool(guideEnabledName(other), false);

  // A nested call, made through the parameters' change signals, has run by
  // now; what follows reads the state it left.
  const bool s0 = isSnapshotEnabled(kSource);
  SnapshotCurve target;
  // A guide or target snapshot is used only when the source snapshot is enabled. Otherwise the
  // target is snapshot 0, the same curve that is sent as source.
  if (enabled)
    target = s0 ? guide(g) : snapshot(kSource);
  else if (isGuideEnabled(other))
    target = s0 ? guide(other) : snapshot(kSource);
  else
    target = s0 && isSnapshotEnabled(kTarget) ? snapshot(kTarget) : snapshot(kSource);
  sendMatchingInputs(target, snapshot(kSource));
  if (isSnapshotEnabled(kTarget)) snapshotUpdated(kTarget);
  guideChanged(g, enabled);
}

void MatchingEQController::refreshMatching() {
  const bool s0 = isSnapshotEnabled(kSource);
  const bool g0 = isSixDbGuideEnabled();
  const bool g1 = isPinkNoiseGuideEnabled();
  SnapshotCurve target, source;
  if (g1 || g0) {
    target = guide(g1 ? kPinkNoiseGuide : kSixDbGuide);
    source = s0 ? snapshot(kSource) : target;
  } else if (s0 && !isSnapshotEnabled(kTarget)) {
    // A cleared or never captured reference still holds a curve; matching
    // the source to it would undo the clear. Nothing to match, as a clear
    // or a guide switched off sends.
    target = source = snapshot(kSource);
  } else {
    // Reached with no guide on and either both snapshots enabled or the source disabled; in the
    // second case the target goes out on both sides.
    target = snapshot(kTarget);
    source = s0 ? snapshot(kSource) : target;
  }
  sendMatchingInputs(target, source);
  if (s0)
    snapshotUpdated(kSource);
  else
    snapshotCleared(kSource);
  // With a guide on, the target is announced by the setGuideEnabled calls below, if it is enabled.
  if (!g0 && !g1) {
    if (isSnapshotEnabled(kTarget))
      snapshotUpdated(kTarget);
    else
      snapshotCleared(kTarget);
  }
  // Both states are read before either setter runs, because switching one guide on switches the
  // other off. Each setter also sends curves, so one refresh reaches the receivers at least three
  // times.
  const bool sixDb = isSixDbGuideEnabled();
  const bool pinkNoise = isPinkNoiseGuideEnabled();
  setSixDbGuideEnabled(sixDb);
  setPinkNoiseGuideEnabled(pinkNoise);
}

void MatchingEQController::getSnapshotCurve(unsigned index, SnapshotCurve& out) const {
  if (index < 2 && snapshotCurveFunction) snapshotCurveFunction(index, out);
}

void MatchingEQController::getGuideCurve(unsigned index, SnapshotCurve& out) const {
  if (index < 2 && guideCurveFunction) guideCurveFunction(index, out);
}

void MatchingEQController::sendMatchingInputs(const SnapshotCurve& target, const SnapshotCurve& source) const {
  for (size_t i = 0; i < matchingReceivers.size(); ++i)
    matchingReceivers[i](target.frequencies, target.magnitudes, source.frequencies, source.magnitudes);
}

void MatchingEQController::addMatchingReceiver(MatchingReceiver receiver) {
  if (receiver) matchingReceivers.push_back(std::move(receiver));
}

bool MatchingEQController::isSnapshotEnabled(unsigned index) const {
  return spectrumElement_ && spectrumElement_->GetBoolParamValue(DSP::kUIThread, snapshotEnabledName(index));
}

// A missing element or parameter counts as off.
bool MatchingEQController::isGuideEnabled(unsigned g) const {
  BoolParam* p = spectrumElement_ ? spectrumElement_->GetBoolController(guideEnabledName(g)) : nullptr;
  return p && p->get();
}

// Does nothing when the element or the parameter is missing, so callers need no check of their
// own.
void MatchingEQController::setElementBool(const String& name, bool value) {
  if (BoolParam* p = spectrumElement_ ? spectrumElement_->GetBoolController(name) : nullptr)
    p->setInOneGesture(value);
}

void MatchingEQController::setElementEnum(DSP::Element* element, const char* name, unsigned value) {
  if (EnumParam* p = element ? element->GetEnumController(String(name)) : nullptr) p->setInOneGesture(value);
}

// Without a meter the value is 0, and that is then what gets saved for the restore.
unsigned MatchingEQController::meterValue(const char* name) const {
  return spectrumMeter_ ? spectrumMeter_->GetEnumParamValue(DSP::kUIThread, String(name)) : 0u;
}

// Without a curve function the result is a record as constructed, which is still sent to the
// receivers.
MatchingEQController::SnapshotCurve MatchingEQController::snapshot(unsigned index) const {
  SnapshotCurve c;
  getSnapshotCurve(index, c);
  return c;
}

MatchingEQController::SnapshotCurve MatchingEQController::guide(unsigned index) const {
  SnapshotCurve c;
  getGuideCurve(index, c);
  return c;
}

}  // namespace Controller
