#include "ui/panels/multiband/MultibandElementViewController.h"

#include "controller/Param.h"
#include "dsp/element/Element.h"
#include "dsp/modules/MultibandCrossoverElement.h"
#include "ui/widgets/product/FilterCurveController.h"

namespace UIControllers {

BandSelectionController::BandSelectionController(unsigned int limit) : bandLimit(limit) {}

BandSelectionController::~BandSelectionController() = default;

void BandSelectionController::SelectBand(unsigned int band) {
  if (band < bandLimit) selectedBand = band;
  bandSelected(selectedBand);
}

MultibandElementViewController::MultibandElementViewController(DSP::Element* element_,
                                                               DSP::CrossOver::CrossOver* crossover_,
                                                               Signal<>& /*bandLayoutSignal*/,
                                                               BandFunction insertBand, BandFunction removeBand,
                                                               unsigned int offset)
    : BandSelectionController(element_ ? element_->GetNumBuses() : 0u),
      element(element_),
      crossover(crossover_),
      insertBandFunction(std::move(insertBand)),
      removeBandFunction(std::move(removeBand)),
      bandOffset(offset) {}

MultibandElementViewController::~MultibandElementViewController() = default;

unsigned int MultibandElementViewController::GetNumBands() const { return 0; }
unsigned int MultibandElementViewController::GetMaxBands() const { return bandLimit; }
bool MultibandElementViewController::CanAddBand() const { return false; }
bool MultibandElementViewController::CanRemoveBand() const { return false; }
std::vector<float> MultibandElementViewController::GetCutoffs() const { return {}; }
void MultibandElementViewController::SetCutoff(unsigned int, float) {}
void MultibandElementViewController::ResetCutoff(unsigned int) {}
void MultibandElementViewController::InsertBand(unsigned int, float) {}
void MultibandElementViewController::AddBand() {}
void MultibandElementViewController::RemoveBand(unsigned int) {}
void MultibandElementViewController::RemoveLastBand() {}
Controller::BoolParam* MultibandElementViewController::GetBandBypassController(unsigned int) { return nullptr; }
Controller::BoolParam* MultibandElementViewController::GetBandSoloController(unsigned int) { return nullptr; }
void MultibandElementViewController::CopyBandSettings(unsigned int, bool) {}
void MultibandElementViewController::PasteBandSettings(unsigned int, unsigned int, bool) {}
void MultibandElementViewController::SetCutoffParams(std::vector<Controller::FloatParam*> params) {
  cutoffParams = std::move(params);
}
void MultibandElementViewController::SetDisplayFrequencies(std::vector<float>) {}
std::vector<std::shared_ptr<FilterCurveController>> MultibandElementViewController::GetFilterCurveControllers() {
  return {};
}
void MultibandElementViewController::SetLearningElement(DSP::Element* e) { learningElement = e; }
void MultibandElementViewController::EnableLearning() { learningStopped(); }
void MultibandElementViewController::DisableLearning() {}
bool MultibandElementViewController::IsLearningEnabled() const { return false; }
void MultibandElementViewController::UpdateLearning() {}
Controller::FloatParam* MultibandElementViewController::cutoffController(unsigned int) const { return nullptr; }
void MultibandElementViewController::writeCutoff(unsigned int, float) {}
void MultibandElementViewController::onBandCountParamChanged() {}

}  // namespace UIControllers
