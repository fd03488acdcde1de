#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace UI {

// A filled rectangle, or its one-pixel outline, over the whole window in
// the window's "Color" at its opacity; optionally coloured from a palette
// entry, whose alpha becomes the window's own alpha.
class Box : public Window {
 public:
  // Without bounds the box is 100 x 100 at its current position.
  Box(Frame* frame, Window* parent, String name, bool outlineOnly, DynamicLayout layout,
      const checked_value<unsigned int>& color = checked_value<unsigned int>(),
      const checked_value<Rect>& bounds = checked_value<Rect>(),
      const checked_value<String>& paletteColorName = checked_value<String>());
  ~Box() override;

  bool isFilled() const { return m_bFilled; }
  // Takes effect at the next repaint.
  void setFilled(bool filled) { m_bFilled = filled; }

  void draw(DrawContext& dc) override;
  void onPaletteChanged() override;

 private:
  bool m_bFilled;
  checked_value<String> m_paletteColorName;
};

// An invisible window that reports every press on it, optionally showing
// the pointing hand over it.
class ClickRegion : public Window {
 public:
  ClickRegion(Frame* frame, Window* parent, String name, const checked_value<Rect>& bounds = checked_value<Rect>(),
              bool handCursor = false);
  ~ClickRegion() override;

  void draw(DrawContext&) override {}
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;

  Signal<> clicked;
};

// A line across the window's rectangle from its top-left to its
// bottom-right corner (a one-pixel-high window gives a horizontal rule), in
// its "Color" or a named palette colour. It takes no input.
class Line : public Window {
 public:
  // Without a rectangle the line is 100 x 100 at (0, 0).
  Line(Frame* frame, Window* parent, String name, DynamicLayout layout,
       const checked_value<Rect>& rect = checked_value<Rect>(),
       const checked_value<unsigned int>& color = checked_value<unsigned int>(),
       const checked_value<String>& paletteColorName = checked_value<String>());
  ~Line() override;

  void draw(DrawContext& dc) override;
  // True, as for sliders and knobs: while a line has the focus, the arrow
  // keys are not a curve editor's.
  bool usesArrowKeys() override;
  void onPaletteChanged() override;
  // True: the window is a rule drawn between other windows.
  virtual bool isRule();

 private:
  checked_value<String> m_paletteColorName;
};

}  // namespace UI
