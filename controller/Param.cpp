/*
 * Supplies the defaults of the parameter interfaces: no unit text, an ordinary minimum, and false
 * to true as a bool's range.
 */
#include "controller/Param.h"

namespace Controller {

FloatParam::~FloatParam() = default;
String FloatParam::getUnits() const { return String(); }
bool FloatParam::isMinimumMinusInfinity() const { return false; }

BoolParam::~BoolParam() = default;
value_range<bool> BoolParam::getRange() const { return value_range<bool>(false, true); }

EnumParam::~EnumParam() = default;

ControllerSet::~ControllerSet() = default;

}  // namespace Controller
