#pragma once

#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"

namespace UI {

class Canvas;
class Frame;
class Text;
class Window;

namespace Native {
class HostWindow;
}

// How a design tool's panel opens: its name (the saved-geometry key and the
// title), the content rectangle used before any geometry is saved, the least
// size, the frame's background and the root's size while no panel is open.
struct ToolPanelSpec {
  String name;
  Rect content;
  int minWidth = 0;
  int minHeight = 0;
  unsigned int backgroundColor = 0;
  int defaultWidth = 0;
  int defaultHeight = 0;
};

// Opens the host window as a resizable, closable utility panel with its saved
// geometry (only with both host and canvas), then makes root the root of the
// frame, which design mode leaves alone. The root takes the default size when
// there is no frame or the frame has no size yet.
void openToolPanel(Native::HostWindow* host, Canvas* canvas, Frame* frame, Window* root, const ToolPanelSpec& spec);

// The design tools' label: black, sizing itself to its text, and kept out of
// the saved layout's geometry.
Text* makeToolLabel(Frame* frame, Window* parent, const String& name, const String& text);

}  // namespace UI
