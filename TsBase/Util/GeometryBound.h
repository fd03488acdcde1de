#pragma once

// The geometry bound as layouts and style sheets meet it: a number read from
// one is held to boundGeometry / boundLength (CheckedMath.h), and every time
// the bound changes a number it is counted. Shipped layouts and styles never
// need it, so a count that moves while they load shows a fault that the bound
// would otherwise hide.

#include <cstdint>

namespace Util {

// A position, offset or gap read from a layout or style: +-kMaxGeometry.
int boundPropertyGeometry(int value);
// A length or count read from a layout or style: 0..kMaxGeometry.
int boundPropertyLength(unsigned value);
// A float read from a layout or style (finite): +-kMaxGeometry.
float boundPropertyFloat(float value);
// How many numbers the three above have changed since the program started.
uint64_t geometryBoundActions();

}  // namespace Util
