#pragma once

#include "ui/widgets/ToolTip.h"

namespace UI {

// The plain skin's tool tip: dark lines on a pale yellow box with a black
// outline, in the canvas's first font.
class SimpleToolTip : public ToolTip {
 public:
  explicit SimpleToolTip(Frame* frame);
  ~SimpleToolTip() override;

  void draw(DrawContext& dc) override;
  // Widest line plus 8 by (font height + 2) per line plus 2.
  void fitToText() override;
};

}  // namespace UI
