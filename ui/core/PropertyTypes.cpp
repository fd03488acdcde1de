/*
 * Keeps colour text in one format by passing both directions to Util::PropertyText; only the
 * optional "#" is added here.
 */
#include "ui/core/PropertyTypes.h"

#include "ui/core/Window.h"

namespace UI {

String formatColor(unsigned color, bool withHash) {
  const String text = Util::PropertyText::writeColor(color);
  return withHash ? String("#") + text : text;
}

checked_value<unsigned> parseColor(const String& text) { return Util::PropertyText::readColor(text); }

bool hasToolTip(const Window* window) { return window && window->hasToolTip(); }

}  // namespace UI
