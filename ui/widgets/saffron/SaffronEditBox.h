#pragma once

#include "TsBase/Util/Signal.h"
#include "ui/widgets/Edit.h"

namespace UI {

// The styled text field: a rounded, palette-coloured box behind and around
// the edit's text. Its style picks the standard or the alternate palette
// names; the edit's colour overrides and its fill and border flags apply.
class SaffronEditBox : public Edit {
 public:
  // Any value but Normal reads the alternate names.
  enum Style : int { Normal = 0, Alternate = 1 };

  SaffronEditBox(Frame* frame, Window* parent, const String& name, const String& text, Style style, bool multiLine);
  ~SaffronEditBox() override;

  Style getStyle() const { return m_style; }
  unsigned int getCornerRadius() const { return m_uCornerRadius; }
  unsigned int getPaletteBorderColor() const { return m_uBorderColor; }
  unsigned int getPaletteBackgroundColor() const { return m_uBackgroundColor; }
  // Makes the colour the border override ("Border Color").
  void setBorderColor(unsigned int color);

  void draw(DrawContext& dc) override;
  void onPaletteChanged() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  checked_value<unsigned int> getCharacterIndexAt(const Point& pt) override;

  Signal<> mousePressed;

 private:
  Style m_style;
  unsigned int m_uCornerRadius = 0;
  unsigned int m_uBorderColor = 0;
  unsigned int m_uBackgroundColor = 0;
  bool m_bMultiLine;
};

}  // namespace UI
