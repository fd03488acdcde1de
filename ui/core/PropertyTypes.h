#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/PropertySerializer.h"
#include "TsBase/Util/PropertyTypes.h"
#include "TsBase/Util/String.h"

namespace UI {

class Window;

// The colour word 0xAARRGGBB as "RRGGBB", or "RRGGBB.AA" when alpha is not
// 255; with withHash a leading "#".
String formatColor(unsigned color, bool withHash = false);
// Reads "RRGGBB" or "RRGGBB?AA" (any separator), with an optional leading
// "#" and white space around; unset when malformed.
checked_value<unsigned> parseColor(const String& text);

// Whether the window has a tool tip to show: a non-empty "ToolTip" text of
// its tool-tip owner (or of itself without one), or the always-has-tool-tip
// flag of that window. False for null.
bool hasToolTip(const Window* window);

}  // namespace UI
