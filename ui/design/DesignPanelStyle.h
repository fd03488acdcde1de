#pragma once

#include "TsBase/Util/String.h"

namespace UI {

class Canvas;
class Edit;
class Frame;
class Text;
class Window;

namespace DesignPanel {

// The two fonts and four colours of the design panel's widgets, and the
// labels and edit fields they are made of. The fonts are appended to the
// canvas's font table for the canvas's lifetime. UI thread only.
class Style {
 public:
  explicit Style(Canvas* canvas);

  static constexpr unsigned getBackgroundColor() { return 0xFFFFFFFFu; }
  static constexpr unsigned getTextColor() { return 0xFF000000u; }
  static constexpr unsigned getHighlightColor() { return 0xFF93DDB0u; }
  static constexpr unsigned getLineColor() { return 0xFF666666u; }

  // An empty, self-sizing label that layouts and design mode leave alone.
  Text* createText(Frame* frame, Window* parent, const String& name) const;
  Text* createBoldText(Frame* frame, Window* parent, const String& name) const;
  // An empty single-line edit field in the normal font.
  Edit* createEdit(Frame* frame, Window* parent, const String& name) const;

  unsigned int normalFont = 0;
  unsigned int boldFont = 0;

 private:
  Text* makeText(Frame* frame, Window* parent, const String& name, unsigned int font) const;
};

// The first index of the canvas's font table that holds no font: the
// table's size while it has no gaps, and never an index in use.
unsigned int nextFreeFontIndex(Canvas& canvas);

}  // namespace DesignPanel
}  // namespace UI
