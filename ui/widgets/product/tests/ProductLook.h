#pragma once

// The product's look on a test canvas, as the main windows install it: the
// product palette and the window types of the simple, styled and product
// families.
#include "ui/core/Canvas.h"
#include "ui/core/WindowFactory.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroRegistry.h"
#include "ui/widgets/saffron/SaffronRegistry.h"

namespace widget_test {

inline void registerProductWindowTypes(UI::Canvas& canvas) {
  UI::WindowFactory& factory = *canvas.getWindowFactory();
  UI::registerSimpleWindowTypes(factory);
  UI::registerSaffronWindowTypes(factory);
  UI::registerTavroWindowTypes(factory);
}

inline void useProductLook(UI::Canvas& canvas) {
  canvas.setPalette(new UI::TavroPalette());
  registerProductWindowTypes(canvas);
}

}  // namespace widget_test
