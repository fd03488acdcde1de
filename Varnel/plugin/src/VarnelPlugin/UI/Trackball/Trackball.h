#pragma once

// A virtual trackball: a sphere inscribed in a rectangle of the view. The
// points where a drag starts and where the pointer is now are lifted onto the
// sphere; the rotation that carries the first onto the second is the drag's
// rotation. Rotations travel as axis and angle and are chained through
// quaternions.
//
// One drag state serves the whole process (a pointer drag involves one view
// at a time). UI thread only.

#include <cstdint>

namespace UI {
namespace Trackball {

// Angle in radians, then a unit axis. The identity is {0, 1, 0, 0}.
struct AxisAngle {
  float angle = 0.0f;
  float x = 1.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// Starts a drag at (x, y) over the rectangle (pixels, y counted upward).
void beginDrag(int64_t x, int64_t y, int64_t left, int64_t top, int64_t width, int64_t height);

// The rotation from the drag's start point to (x, y). out is left as it was
// when there is none: the pointer is back on the start pixel, or the two
// points lie on one line through the centre.
void dragTo(int64_t x, int64_t y, AxisAngle& out);

// b becomes the rotation that applies b first and then a. A result of no
// turn, a full turn, or one without an axis is the identity.
void compose(const AxisAngle& a, AxisAngle& b);

}  // namespace Trackball
}  // namespace UI
