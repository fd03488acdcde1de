/*
 * Holds the image lookup, three-piece bar drawing and text creation that the plain skin's controls
 * build on.
 */
#include "ui/widgets/simple/SkinParts.h"

#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/Text.h"

namespace UI {
namespace skin {

std::shared_ptr<DIBits> loadImage(const char* name) { return loadEmbeddedImage(String("UI/png/%1.png").Arg(name)); }

// A missing image counts as 0, so sizes can be worked out without testing for null first.
int widthOf(const std::shared_ptr<DIBits>& image) { return image ? image->getWidth() : 0; }
int heightOf(const std::shared_ptr<DIBits>& image) { return image ? image->getHeight() : 0; }

void drawPieces(DrawContext& dc, const Rect& r, DIBits& start, DIBits& fill, DIBits& end, unsigned char alpha,
                bool vertical) {
  dc.drawDIBits(&start, start.getRect(), Point(r.left, r.top), alpha);
  if (vertical) {
    for (int y = r.top + start.getHeight(); y <= r.bottom - end.getHeight(); ++y)
      dc.drawDIBits(&fill, fill.getRect(), Point(r.left, y), alpha);
  } else {
    // On a rectangle 0 to 99 with ends 5 wide, fills go at 5 to 94 and the end piece at 95. A
    // rectangle too short for both ends gets no fill.
    for (int x = r.left + start.getWidth(); x <= r.right - end.getWidth(); ++x)
      dc.drawDIBits(&fill, fill.getRect(), Point(x, r.top), alpha);
  }
  dc.drawDIBits(&end, end.getRect(), Point(r.right - end.getWidth() + 1, r.bottom - end.getHeight() + 1), alpha);
}

Text* makeControlText(Frame* frame, Window* parent, const String& name, const String& text) {
  Text* t = new Text(frame, parent, name, text, checked_value<unsigned int>(), Window::LayoutCodeMadeNoGeometry,
                     checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
  // Hands ownership to the control: whoever calls this has to delete the text.
  t->setDeleteWithParent(false);
  return t;
}

}  // namespace skin
}  // namespace UI
