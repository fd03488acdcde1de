/*
 * Wires a multiband page's crossover, cutoff parameters and shared learner to one band controller,
 * and keeps the channel display in step with the processor being edited. makeBandController
 * gathers the pieces and calls targetLearner for the aiming; applySpectrumChannel takes its
 * channel from spectrumChannel. The functions keep no state of their own, so label position and
 * spectrum channel have to be applied again when the geometry, mode or selection changes.
 */
#include "ui/panels/modules/MultibandPanelParts.h"

#include <vector>

#include "controller/Param.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/wrappers/CrossoverElementWrapper.h"
#include "dsp/element/Element.h"
#include "dsp/modules/CrossoverLearning.h"
#include "dsp/modules/MultibandCrossoverElement.h"
#include "ui/panels/equalizer/DynamicMidSideLabel.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/multiband/MultibandElementViewController.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/meters/multi-meter/MultiMeterView.h"

namespace UI {
namespace Panel {
namespace multiband_panel {

bool targetLearner(DSP::Element* learningElement, DSP::CrossoverElementWrapper* wrapper) {
  auto* learner = dynamic_cast<DSP::CrossoverAdaptation::CrossoverAdaptation*>(learningElement);
  if (!learner)
    learner =
        dynamic_cast<DSP::CrossoverAdaptation::CrossoverAdaptation*>(namedChild(learningElement, "Crossover Learn"));
  if (!learner || !wrapper) return false;
  try {
    learner->SetTarget(wrapper->GetCrossover());
  } catch (const std::exception& e) {
    logBindingFailure(String("The crossover learner could not be aimed: %1").Arg(String(e.what())));
    return false;
  } catch (...) {
    // Also catches what does not derive from std::exception, so that nothing escapes to a page
    // that is merely being shown.
    logBindingFailure(String("The crossover learner could not be aimed"));
    return false;
  }
  return true;
}

std::shared_ptr<UIControllers::MultibandElementViewController> makeBandController(
    Window* panel, DSP::Element* module, DSP::CrossoverElementWrapper* wrapper, DSP::Element* learningElement,
    Signal<>& bandLayoutChanged, const String& constraintPath, unsigned int bandOffset) {
  if (!module || !wrapper || !wrapper->GetMultibandWrapper()) return nullptr;
  // Stays null when the cast fails; the controller is built with it all the same.
  auto* crossover = dynamic_cast<DSP::CrossOver::CrossOver*>(wrapper->GetCrossover().get());
  // Both callbacks hold the raw wrapper pointer, so the wrapper has to outlive every use the
  // controller makes of them.
  const auto insert = [wrapper](DSP::ElementThreadID thread, unsigned int band) { wrapper->InsertBand(thread, band); };
  const auto remove = [wrapper](DSP::ElementThreadID thread, unsigned int band) { wrapper->RemoveBand(thread, band); };
  auto controller = std::make_shared<UIControllers::MultibandElementViewController>(
      module, crossover, bandLayoutChanged, insert, remove, bandOffset);

  std::vector<Controller::FloatParam*> constraints;
  // N bands have N - 1 cutoffs: four bands read paths 0, 1 and 2. Writing the bound as i + 1 keeps
  // a capacity of 0 from wrapping around.
  for (unsigned int i = 0; i + 1 < controller->GetMaxBands(); ++i) {
    auto* param = resolveKeyPath<Controller::FloatParam>(panel, String(constraintPath).Arg(i));
    if (!param) break;
    constraints.push_back(param);
  }
  // Without every constraint the cutoffs go to the element directly.
  if (constraints.size() + 1 == controller->GetMaxBands()) controller->SetCutoffParams(constraints);

  if (targetLearner(learningElement, wrapper))
    controller->SetLearningElement(learningElement);
  else if (learningElement)
    logBindingFailure(String("\"Crossover Learn\" holds no crossover learner"));
  return controller;
}

DynamicMidSideLabel* makeMidSideLabel(Frame* frame, Window* panel, const String& name, unsigned int mode,
                                      unsigned int selection) {
  auto* label = new DynamicMidSideLabel(frame, panel, name);
  label->setProcessingMode(mode);
  // Looser than spectrumChannel: mode 2 with selection 1 shows the second channel here, while the
  // spectra stay on channel 0.
  if (mode != 0 && selection != 0)
    label->showSecondChannel();
  else
    label->showFirstChannel();
  label->lower();
  return label;
}

void placeMidSideLabel(DynamicMidSideLabel* label, const MultiMeterView* meterView) {
  if (!label || !meterView) return;
  const Rect& meter = meterView->getRect();
  // Rect edges are inclusive: with the meter's right at 400 and a width of 50, the label starts at
  // 345 and ends at 394.
  label->setPosition(meter.right - label->getWidth() - 5, meter.top + 22);
}

unsigned int spectrumChannel(unsigned int mode, unsigned int selection) {
  return mode == 1 && selection != 0 ? 1u : 0u;
}

void applySpectrumChannel(MultiMeterView* meterView, unsigned int mode, unsigned int selection) {
  if (!meterView) return;
  const unsigned int channel = spectrumChannel(mode, selection);
  for (const std::shared_ptr<SpectrumUI>& spectrum : meterView->getSpectra()) spectrum->setChannel(channel);
}

}  // namespace multiband_panel
}  // namespace Panel
}  // namespace UI
