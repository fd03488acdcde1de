#pragma once

#include <typeinfo>

#include "TsBase/Util/String.h"

namespace Util {

// The readable name of a type ("int", "String"); empty when the name does
// not demangle.
String demangledTypeName(const std::type_info& type);

}  // namespace Util
