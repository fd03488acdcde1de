#pragma once

#include <memory>

#include "controller/OrderingConstraint.h"
#include "math/scales/FreqScale.h"

namespace DSP {

class AuxProcessingElementWrapper;
class CrossoverElementWrapper;
class Element;

// The frequency scale on which the crossover constraints of a set measure
// distances: logarithmic, 20 Hz to 20 kHz over 837 pixels, one lane.
std::shared_ptr<UI::FreqScale> MakeCrossoverFreqScale();

// The multiband wrapper of a module: the module itself, or its first child
// of that type in description order; null when there is none.
CrossoverElementWrapper* FindCrossoverWrapper(Element* module);

// The aux wrapper that the band wrapper runs, if it runs one.
AuxProcessingElementWrapper* BandAuxWrapper(CrossoverElementWrapper* crossover);

// Keeps the module's crossover controllers in order, neighbours 46 pixels
// (as a frequency on the scale) apart. Null when the module has no multiband
// wrapper; a crossover the module does not expose stays unconstrained.
std::shared_ptr<Controller::OrderingConstraint> MakeCrossoverConstraint(Element& module,
                                                                        const std::shared_ptr<UI::FreqScale>& scale);

}  // namespace DSP
