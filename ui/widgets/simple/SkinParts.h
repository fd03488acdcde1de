#pragma once

#include <memory>

#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"

namespace UI {

class DIBits;
class DrawContext;
class Frame;
class Text;
class Window;

// What the plain skin's widgets share: their embedded images, the bars they
// stamp from three pieces, and the texts that belong to a control.
namespace skin {

// "UI/png/<name>.png" of the resource archive; null when missing.
std::shared_ptr<DIBits> loadImage(const char* name);
int widthOf(const std::shared_ptr<DIBits>& image);
int heightOf(const std::shared_ptr<DIBits>& image);

// The start piece at the rectangle's top-left corner, the fill stamped at
// every pixel between start and end along the axis, the end piece with its
// bottom-right pixel on the rectangle's bottom-right corner. All unscaled.
void drawPieces(DrawContext& dc, const Rect& r, DIBits& start, DIBits& fill, DIBits& end, unsigned char alpha,
                bool vertical);

// A text window placed beside its control: a sibling in parent, made as
// layout texts are, with dynamic layout 4, and deleted by the control, not
// by the parent.
Text* makeControlText(Frame* frame, Window* parent, const String& name, const String& text);

}  // namespace skin
}  // namespace UI
