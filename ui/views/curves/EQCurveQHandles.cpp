/*
 * Draws a band's left and right Q handles with the lines that join them to the node, taking the
 * opaque band-coloured images from the two tinted copies and painting each background before its
 * handle.
 */
#include "ui/views/curves/EQCurveQHandles.h"

#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

void EQCurveQHandles::draw(DrawContext& dc, unsigned bandColor, const Point& at, int xOffset, int nodeX,
                           unsigned char handleAlpha) {
  if (!canDraw()) return;
  const unsigned color = bandColor | 0xFF000000u;
  DIBits* l = m_leftTinted.get(left, color);
  DIBits* r = m_rightTinted.get(right, color);
  const int x = at.x, y = at.y;
  if (leftBackground)
    dc.drawDIBits(leftBackground.get(), leftBackground->getRect(),
                  Point(x - xOffset - leftBackground->getWidth(), y - leftBackground->getHeight() / 2), handleAlpha);
  dc.drawDIBits(l, l->getRect(), Point(x - xOffset - l->getWidth(), y - l->getHeight() / 2), 255);
  // The left image's last column is x - xOffset - 1, so the line overlaps two of its columns and
  // leaves no gap; it stops three pixels short of the node's x.
  dc.drawLine(Point(x - xOffset - 2, y), Point(nodeX - 3, y), color, false, 255);
  if (rightBackground)
    dc.drawDIBits(rightBackground.get(), rightBackground->getRect(),
                  Point(x + xOffset + 1, y - rightBackground->getHeight() / 2), handleAlpha);
  dc.drawDIBits(r, r->getRect(), Point(x + xOffset + 1, y - r->getHeight() / 2), 255);
  dc.drawLine(Point(nodeX + 3, y), Point(x + xOffset + 2, y), color, false, 255);
}

}  // namespace UI
