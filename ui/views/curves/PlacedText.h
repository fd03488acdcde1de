#pragma once

// Least form of the session view's placed text, as far as the curve editors
// use it.
#include "TsBase/Util/String.h"

namespace UI {

class Frame;
class Text;
class Window;

// A text child sized to its text, with no font, position or colour of its
// own, left out of saved geometry.
Text* createPlacedText(Frame* frame, Window* parent, const String& name, const String& text);

}  // namespace UI
