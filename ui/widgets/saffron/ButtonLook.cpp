/*
 * Looks up a font through the window's canvas; drawTextInBox skips the null given without one.
 */
#include "ui/widgets/saffron/ButtonLook.h"

#include "ui/core/Canvas.h"

namespace UI {
namespace ButtonLook {

Font* canvasFont(const Window& window, unsigned index) {
  Canvas* canvas = window.getCanvas();
  return canvas ? canvas->getFont(checked_value<unsigned int>(index)) : nullptr;
}

}  // namespace ButtonLook
}  // namespace UI
