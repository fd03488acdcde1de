#pragma once

#include <memory>

#include "TsBase/Util/UIGeometry.h"
#include "ui/graphics/TintedImageCopy.h"

namespace UI {

class DIBits;
class DrawContext;

// The EQ curve's Q handles: a left and a right image in the band's colour,
// each over an optional untinted background, joined to the node by lines.
// The images are tinted on copies of their own; the shared ones keep their
// pixels.
class EQCurveQHandles {
 public:
  std::shared_ptr<DIBits> left, leftBackground, right, rightBackground;

  // Both handle images are needed.
  bool canDraw() const { return left && right; }
  // at: where the handles are drawn (the y of their lines); xOffset: the
  // point's X-handle offset; nodeX: the node's x. The colour's alpha is
  // taken as opaque; the backgrounds use handleAlpha, the handles 255.
  void draw(DrawContext& dc, unsigned bandColor, const Point& at, int xOffset, int nodeX, unsigned char handleAlpha);

 private:
  TintedImageCopy m_leftTinted, m_rightTinted;
};

}  // namespace UI
