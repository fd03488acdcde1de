#pragma once

#include <memory>

#include "TsBase/Util/PropertySerializer.h"
#include "TsBase/Util/StyleSheet.h"

namespace UI {

// The resource that holds a canvas's style sheet.
extern const char* const kStyleSheetResourceName;  // "UI/StyleSheet.json"

// A new style sheet filled from the style-sheet resource (override folder
// first, then the embedded archive) with the serializer's types. A missing
// or empty resource gives an empty sheet; a malformed one keeps the entries
// read before the first bad element. The canvas builds its sheet with this.
std::shared_ptr<Util::StyleSheet> loadStyleSheetResource(const Util::PropertySerializer& serializer);

}  // namespace UI
