#pragma once

#include "TsBase/Util/UIGeometry.h"

namespace UI {

// Process-wide repaint flashing, read by every frame's paint pass and by the
// memory draw context's text drawing. Mode: 0 "off", 1 "caps" (while Caps
// Lock is down), 2 "cursor" (while the mouse is in the screen's top-left
// 20 x 20 pixels), 3 "on". With the text-only flag set, texts flash instead
// of whole repainted areas.
extern int hotDrawMode;
extern bool hotDrawTextOnly;

// What modes 1 and 2 read of the platform. The UI core installs its
// platform's readings when it makes a canvas; without them neither mode
// flashes.
struct HotDrawReadings {
  bool (*capsLockDown)() = nullptr;
  Point (*mouseScreenPosition)() = nullptr;
};
void setHotDrawReadings(const HotDrawReadings& readings);

// Whether the mode asks for flashing now.
bool hotDrawModePermitsFlash(int nMode);

}  // namespace UI
