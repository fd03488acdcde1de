#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/UIGeometry.h"

namespace UI {

class DrawContext;
class Window;

// The border a container draws around a rectangle of its own.
class Borders {
 public:
  enum BorderStyle {
    None = 0,
    Outline = 1,
    ShadowFromTop = 2,
    ShadowFromTopLeft = 3,
    RoundedRect = 4,
    RoundedRectShadowBottomRight = 5
  };

  // Registers the "Border Style" names on the owner's canvas when it has none.
  Borders(Window* owner, const checked_value<BorderStyle>& style, const Rect& rect);
  virtual ~Borders() = default;

  // Draws the outline in the owner's "Color" at its effective opacity; the
  // shaded and rounded styles belong to the skins' subclasses.
  virtual void draw(DrawContext& dc);

  void setRect(const Rect& rect) { m_rect = rect; }
  const Rect& getRect() const { return m_rect; }
  void setStyle(const checked_value<BorderStyle>& style) { m_eStyle = style.value_or(None); }
  void setType(BorderStyle style) { m_eStyle = style; }
  BorderStyle getStyle() const { return m_eStyle; }

 private:
  Window* m_pOwner;
  BorderStyle m_eStyle;
  Rect m_rect;
};

}  // namespace UI
