/*
 * Draws a splitter as a one-pixel line across its width.
 */
#include "ui/widgets/saffron/SaffronSplitter.h"

#include "ui/graphics/DrawContext.h"

namespace UI {

SaffronSplitter::SaffronSplitter(Frame* frame, Window* parent, String name, Orientation orientation, bool live)
    : Splitter(frame, parent, std::move(name), orientation, live) {
  addStyleClass("SaffronSplitter");
  setFixedHeight(1);
}

SaffronSplitter::~SaffronSplitter() = default;

// Neither the window's alpha nor the children.
void SaffronSplitter::draw(DrawContext& dc) {
  const unsigned int color = getPaletteColor(String("ListSeparatorColor")).value_or(0xFFFFFFFFu);
  // The colour's top byte is its alpha, so 0x80 there draws at 128, and the white fallback draws
  // at 255.
  dc.drawLine(Point(0, 0), Point(getWidth() - 1, 0), color, false, static_cast<unsigned char>(color >> 24));
}

}  // namespace UI
