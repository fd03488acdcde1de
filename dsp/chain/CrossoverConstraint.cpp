/*
 * Keeps the crossover frequencies of a multiband module in order and spaced out on a logarithmic
 * scale. The module's band wrapper is found first, its band count tells how many crossovers to
 * expect, and the module is then asked for the controller behind each one. The constraint built
 * from them converts between frequency and pixels through the given scale.
 */
#include "dsp/chain/CrossoverConstraint.h"

#include <vector>

#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/wrappers/AuxProcessingElementWrapper.h"
#include "dsp/chain/wrappers/CrossoverElementWrapper.h"
#include "dsp/chain/wrappers/MultibandElementWrapper.h"

namespace DSP {

std::shared_ptr<UI::FreqScale> MakeCrossoverFreqScale() {
  auto scale = std::make_shared<UI::FreqScale>(String("Freq Scale"), false);
  scale->laneCount = 1;
  scale->setScaleType(UI::FreqScaleType::Log);
  scale->setLength(837);
  scale->setLimits(value_range<float>(20.0f, 20000.0f));
  scale->setRange(value_range<float>(20.0f, 20000.0f), false);
  return scale;
}

CrossoverElementWrapper* FindCrossoverWrapper(Element* module) {
  auto* composite = dynamic_cast<CompositeElement*>(module);
  if (!composite) return dynamic_cast<CrossoverElementWrapper*>(module);
  // Walks the description rather than the child table, which is sorted by name; a child that was
  // never built is missing from the table and is skipped.
  for (const ElementDescription::Child& child : composite->GetDescription().Children) {
    auto found = composite->GetChildren().find(child.Name);
    if (found == composite->GetChildren().end()) continue;
    if (auto* crossover = dynamic_cast<CrossoverElementWrapper*>(found->second.element.get())) return crossover;
  }
  return nullptr;
}

AuxProcessingElementWrapper* BandAuxWrapper(CrossoverElementWrapper* crossover) {
  if (!crossover || !crossover->GetMultibandWrapper()) return nullptr;
  return dynamic_cast<AuxProcessingElementWrapper*>(crossover->GetMultibandWrapper()->GetChild(0));
}

std::shared_ptr<Controller::OrderingConstraint> MakeCrossoverConstraint(Element& module,
                                                                        const std::shared_ptr<UI::FreqScale>& scale) {
  CrossoverElementWrapper* crossover = FindCrossoverWrapper(&module);
  if (!crossover) return nullptr;
  const unsigned bands = crossover->GetNumBuses();
  std::vector<Controller::FloatParam*> params;
  // Four bands have three crossovers between them; writing i + 1 < bands keeps a count of zero
  // from wrapping round.
  for (unsigned i = 0; i + 1 < bands; ++i) {
    const boost::optional<String> name = module.GetCrossoverParamName(i);
    Controller::FloatParam* param = name ? module.GetFloatController(*name) : nullptr;
    if (param) params.push_back(param);
  }
  // Both lambdas own a share of the scale, so it outlives the caller's pointer. A frequency
  // without a valid pixel becomes pixel 0.
  const auto toPixel = [scale](float hz) {
    const checked_value<int> pixel = scale->getPixelForFreq(0, true, hz);
    return static_cast<float>(pixel.valid() ? pixel.get() : 0);
  };
  const auto toFreq = [scale](float pixel) { return static_cast<float>(scale->getFreqAtPixel(0, true, pixel)); };
  // The gap is handed over as the frequency found at pixel 46, not as a pixel count.
  const float spacing = static_cast<float>(scale->getFreqAtPixel(0, true, 46.0));
  return std::make_shared<Controller::OrderingConstraint>(params.data(), unsigned(params.size()), toPixel, toFreq,
                                                          spacing);
}

}  // namespace DSP
