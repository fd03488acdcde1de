#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"

namespace UI {

class DrawContext;
class Window;

// The border that a widget draws inside a rectangle of its own: an outline,
// shaded edges or rounded corners, in one colour (optionally taken from a
// palette entry) at the owner's opacity. Setting a field does not repaint:
// the owner repaints itself.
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

  // The default rectangle is (0, 99, 0, 99). The first border made on a
  // canvas registers the "Border Style" names there.
  Borders(Window* owner, BorderStyle style, const checked_value<unsigned int>& color = checked_value<unsigned int>(),
          const checked_value<Rect>& rect = checked_value<Rect>(),
          const checked_value<String>& paletteColorName = checked_value<String>());
  virtual ~Borders() = default;
  Borders(const Borders&) = delete;
  Borders& operator=(const Borders&) = delete;

  // Nothing is drawn while the colour is unset.
  virtual void draw(DrawContext& dc);
  // Takes the palette entry's colour when the entry exists.
  virtual void onPaletteChanged();

  void setRect(const Rect& rect) { m_rect = rect; }
  const Rect& getRect() const { return m_rect; }
  void setStyle(BorderStyle style) { m_eStyle = style; }
  BorderStyle getStyle() const { return m_eStyle; }
  void setColor(const checked_value<unsigned int>& color) { m_color = color; }
  const checked_value<unsigned int>& getColor() const { return m_color; }

  // The drawn opacity of a line of the given weight (255: the colour's own
  // alpha) for a colour alpha and an owner opacity.
  static unsigned char weightedAlpha(unsigned char colorAlpha, unsigned char ownerAlpha, unsigned weight);

 private:
  Window* m_pOwner;
  Rect m_rect;
  checked_value<unsigned int> m_color;
  BorderStyle m_eStyle;
  checked_value<String> m_paletteColorName;
};

}  // namespace UI
