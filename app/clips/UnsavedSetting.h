#pragma once

#include "TsBase/Util/String.h"
#include "dsp/element/ElementTypes.h"

namespace Controller {

// A module's value that the saved state leaves out although it changes what
// the chain renders, by module and parameter name.
struct UnsavedSetting {
  String element;
  String parameter;
  DSP::ParamValue value;
};

}  // namespace Controller
