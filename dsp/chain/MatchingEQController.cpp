#include "dsp/chain/MatchingEQController.h"

#include "dsp/meters/Snapshot.h"

namespace Controller {

MatchingEQController::MatchingEQController(DSP::Element* spectrumElement, DSP::Element* spectrumMeter,
                                           Capture captureSnapshot, Fetch getSnapshot, Fetch getGuide,
                                           Apply applyMatching)
    : spectrumElement_(spectrumElement),
      spectrumMeter_(spectrumMeter),
      capture_(std::move(captureSnapshot)),
      getSnapshot_(std::move(getSnapshot)),
      getGuide_(std::move(getGuide)),
      apply_(std::move(applyMatching)) {}

void MatchingEQController::captureSnapshot(unsigned index) const {
  if (capture_) capture_(index);
}

void MatchingEQController::getSnapshot(unsigned index, Record& out) const {
  if (index < 2 && getSnapshot_) getSnapshot_(index, out);
}

void MatchingEQController::getGuide(unsigned index, Record& out) const {
  if (index < 2 && getGuide_) getGuide_(index, out);
}

bool MatchingEQController::isGuideEnabled(unsigned index) const {
  if (!spectrumElement_) return false;
  const String name = String("Snapshot Guide %1 Enabled").Arg(index);
  if (!spectrumElement_->GetParamMap().count(name)) return false;
  return spectrumElement_->GetBoolParamValue(DSP::kUIThread, name);
}

unsigned MatchingEQController::enumValue(const char* name) const {
  if (!spectrumElement_ || !spectrumElement_->GetParamMap().count(String(name))) return 0;
  return spectrumElement_->GetEnumParamValue(DSP::kUIThread, String(name));
}

unsigned MatchingEQController::getSource() const { return enumValue("Snapshot Source"); }
unsigned MatchingEQController::getTarget() const { return enumValue("Snapshot Target"); }

void MatchingEQController::applyMatching(const std::vector<float>& firstFrequencies,
                                         const std::vector<float>& firstDb,
                                         const std::vector<float>& secondFrequencies,
                                         const std::vector<float>& secondDb) const {
  if (apply_) apply_(firstFrequencies, firstDb, secondFrequencies, secondDb);
}

}  // namespace Controller
