#pragma once

#include "ui/core/Window.h"

namespace UI {

// A thin separator that fills its whole rectangle with one colour: the
// window's "Color" at that colour's alpha, or, while "Color" is 0, the
// palette's "PanelDividerColor" at "PanelDividerAlpha". "Color ID" names a
// palette colour to copy into "Color" (once: later palette changes keep the
// copy). 1 x 10 pixels until the layout or its maker sizes it.
class SaffronDivider : public Window {
 public:
  SaffronDivider(Frame* frame, Window* parent, String name);
  ~SaffronDivider() override;

  void draw(DrawContext& dc) override;
};

}  // namespace UI
