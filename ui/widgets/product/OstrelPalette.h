#pragma once

#include "ui/widgets/saffron/SaffronPalette.h"

namespace UI {

// The module panels' look: its table written over the styled look's.
class OstrelPalette : public SaffronPalette {
 public:
  OstrelPalette();
  void initNamedValues() override;
};

}  // namespace UI
