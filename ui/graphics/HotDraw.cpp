/*
 * Decides from the mode number, and from platform readings that are installed separately, whether
 * repaint flashing applies at this moment; unknown modes and missing readings answer no.
 */
#include "ui/graphics/HotDraw.h"

namespace UI {

int hotDrawMode = 0;
bool hotDrawTextOnly = false;

namespace {

HotDrawReadings installedReadings;

}  // namespace

void setHotDrawReadings(const HotDrawReadings& readings) { installedReadings = readings; }

bool hotDrawModePermitsFlash(int nMode) {
  switch (nMode) {
    case 1:
      return installedReadings.capsLockDown && installedReadings.capsLockDown();
    case 2: {
      if (!installedReadings.mouseScreenPosition) return false;
      const Point p = installedReadings.mouseScreenPosition();
      // Pixel (19, 19) counts, (20, 0) does not.
      return p.x >= 0 && p.x < 20 && p.y >= 0 && p.y < 20;
    }
    case 3:
      return true;
    default:
      return false;
  }
}

}  // namespace UI
