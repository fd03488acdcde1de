#pragma once

#include "ui/core/Splitter.h"

namespace UI {

// The styled splitter: one pixel high, a single line in the palette's
// "ListSeparatorColor" (opaque white without one) at that colour's own
// alpha. Dragging is the base's.
class SaffronSplitter : public Splitter {
 public:
  SaffronSplitter(Frame* frame, Window* parent, String name, Orientation orientation, bool live);
  ~SaffronSplitter() override;

  void draw(DrawContext& dc) override;
};

}  // namespace UI
