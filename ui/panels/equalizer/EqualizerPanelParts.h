#pragma once

// Small steps that the Equalizer panel's source files share: parameter
// lookups by name that log what is missing, and one-gesture writes that
// skip a missing parameter.
#include "TsBase/Util/String.h"
#include "controller/Param.h"

namespace DSP {
class Element;
}

namespace UI {
namespace Panel {
namespace eq_parts {

// The element's parameter of that name, or null; a missing element or
// parameter is logged.
Controller::BoolParam* boolParam(DSP::Element* element, const String& name);
Controller::FloatParam* floatParam(DSP::Element* element, const String& name);
Controller::EnumParam* enumParam(DSP::Element* element, const String& name);

// The current value, or the fallback without a parameter.
template <class T>
T valueOr(const Controller::Param<T>* param, T fallback) {
  return param ? param->get() : fallback;
}

// Sets the value as one gesture; nothing without a parameter.
template <class T>
void writeInOneGesture(Controller::Param<T>* param, const T& value) {
  if (param) param->setInOneGesture(value);
}

// The slope of a flat pass band from its Q: below 4 "12" (0), below 8 "24"
// (1), else "48" (2), NaN included; and back: 0, 6 or 12.
unsigned int slopeIndexForQ(float q);
float qForSlopeIndex(unsigned int index);

// The band phase shown as a positive percentage, and back (negative).
float uiPhaseForBandPhase(float phase);
float bandPhaseForUIPhase(float percent);

}  // namespace eq_parts
}  // namespace Panel
}  // namespace UI
