#pragma once

namespace UI {

// The axis of a widget: 0 horizontal, 1 vertical.
enum Orientation { OrientationHorizontal = 0, OrientationVertical = 1 };

}  // namespace UI
