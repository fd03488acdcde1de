#pragma once

#include <memory>
#include <vector>

#include "ui/widgets/controls/GlyphText.h"

namespace UI {

// The metering plug-in's own glyph text, with its own sheets and rectangles.
// The mastering deliverables' IO panel has a class of the same name; the
// inline namespace keeps the two apart in a program that links both (one
// translation unit cannot include both headers).
inline namespace Varnel {

// Numbers drawn from one of three glyph sheets, chosen by a size: 0 the
// smallest, 1 the small, any other value the large sheet.
class IOPanelGlyphText : public GlyphText {
 public:
  IOPanelGlyphText(Frame* frame, Window* parent, String name, std::vector<unsigned int> colors, unsigned colorIndex,
                   int size);
  ~IOPanelGlyphText() override;

  static String glyphImageName(int size);
  // The sheet rectangles of the 18 glyphs, in glyph order.
  static std::vector<Rect> glyphRects(int size);
};

}  // namespace Varnel
}  // namespace UI
