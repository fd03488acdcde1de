#pragma once

#include "ui/core/Palette.h"

namespace UI {

// The metering plug-in's look: a light green accent at various opacities on
// dark grounds, white button texts and fixed colours for channels, meters and
// errors. The main window gives a new one to its canvas before the user's
// overrides are applied.
class VarnelPalette : public Palette {
 public:
  VarnelPalette();
  ~VarnelPalette() override;

  // Sets every default entry; entries of other names stay as they are.
  void initNamedValues() override;
};

}  // namespace UI
