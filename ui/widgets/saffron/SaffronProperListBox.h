#pragma once

#include "ui/widgets/controls/ListBox.h"

namespace UI {

// The styled scrolling list: item colours and border colour from the
// palette in a normal or an alternate set, no background of its own, and
// an optional one-pixel frame. The border colour is kept in the window's
// "Color" property.
class SaffronProperListBox : public ListBox {
 public:
  // Any value but Normal reads the alternate names.
  enum Style : int { Normal = 0, Alternate = 1 };

  SaffronProperListBox(Frame* frame, Window* parent, const String& name, bool drawBorder,
                       const checked_value<unsigned int>& itemText, const checked_value<unsigned int>& selectedText,
                       const checked_value<unsigned int>& highlightedFill,
                       const checked_value<unsigned int>& selectedFill, Style style);
  ~SaffronProperListBox() override;

  Style getStyle() const { return m_style; }
  bool getDrawBorder() const { return m_bDrawBorder; }

  void draw(DrawContext& dc) override;
  void onPaletteChanged() override;

 private:
  Style m_style;
  bool m_bDrawBorder;
};

}  // namespace UI
