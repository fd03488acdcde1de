#pragma once

#include <functional>

#include "TsBase/Util/String.h"

namespace Util {

// Where the property system's diagnostic texts go (a failed lookup, a type
// mismatch). By default nowhere; debugging tools and tests may install a
// sink. UI thread only, like the property system itself.
using PropertyDiagnosticSink = std::function<void(const String&)>;
void setPropertyDiagnosticSink(PropertyDiagnosticSink sink);
void reportPropertyDiagnostic(const String& text);

}  // namespace Util
