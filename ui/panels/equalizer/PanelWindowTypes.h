#pragma once

namespace UI {

class WindowFactory;

namespace Panel {

// The layout types that the equalizer panels' layout files create and no
// widget library registers: "Dynamic EQ Transfer Curve". A name already
// registered keeps its creator.
void registerEqualizerPanelWindowTypes(WindowFactory& factory);

}  // namespace Panel
}  // namespace UI
