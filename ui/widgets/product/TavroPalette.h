#pragma once

#include "ui/widgets/product/OstrelPalette.h"

namespace UI {

// The product's palette, installed by every main window: the product table
// over the module panels' and the styled look's tables.
class TavroPalette : public OstrelPalette {
 public:
  TavroPalette();
  void initNamedValues() override;
};

// The eight-entry indexed colour table. Nothing writes it, so every entry
// reads 0; an index of 8 or more also answers 0.
unsigned int getIndexedColor(unsigned int index);
// The product colour table, the same eight entries by another name.
unsigned int getProductColor(unsigned int index);

}  // namespace UI
