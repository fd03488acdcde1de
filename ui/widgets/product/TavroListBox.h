#pragma once

#include "ui/widgets/saffron/SaffronProperListBox.h"

namespace UI {

// The product's list box: the styled list with its four item colours as
// style properties, rows in canvas font 5, and item colours that a palette
// change leaves as they are.
class TavroListBox : public SaffronProperListBox {
 public:
  TavroListBox(Frame* frame, Window* parent, const String& name, bool drawBorder,
               const checked_value<unsigned int>& itemText, const checked_value<unsigned int>& selectedText,
               const checked_value<unsigned int>& highlightedFill, const checked_value<unsigned int>& selectedFill,
               Style style);
  ~TavroListBox() override;

  void onPaletteChanged() override;
};

}  // namespace UI
