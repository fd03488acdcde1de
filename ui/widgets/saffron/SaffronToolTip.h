#pragma once

#include "ui/widgets/ToolTip.h"

namespace UI {

class Font;

// The styled tool tip: dark lines on a pale box with a black outline, the
// same in every look. It measures, sizes and draws its lines in one font,
// the tool tip's own (the canvas's font 0 unless fontIndex says otherwise).
class SaffronToolTip : public ToolTip {
 public:
  explicit SaffronToolTip(Frame* frame);
  ~SaffronToolTip() override;

  void draw(DrawContext& dc) override;
  // Widest line + 8 by (line height + 2) per line + 2.
  void fitToText() override;

 private:
  Font* font() const;
};

}  // namespace UI
