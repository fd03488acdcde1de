/*
 * Wraps one Text constructor call, passing empty optional values and a fixed layout mode, so
 * callers give just four arguments.
 */
#include "ui/views/curves/PlacedText.h"

#include "ui/widgets/Text.h"

namespace UI {

Text* createPlacedText(Frame* frame, Window* parent, const String& name, const String& text) {
  return new Text(frame, parent, name, text, checked_value<unsigned int>(), Window::LayoutCodeMadeNoGeometry,
                  checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
}

}  // namespace UI
