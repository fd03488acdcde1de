#pragma once

#include <memory>
#include <vector>

#include "ui/widgets/controls/GlyphText.h"

namespace UI {

class DIBits;
class Font;

// The IO panel's scale-mark and readout text: a glyph text whose glyphs come
// from one of two fixed glyph sheets, chosen by a glyph-set number, or from
// the font for any other set.
class IOPanelGlyphText : public GlyphText {
 public:
  static constexpr int kGlyphSetSmall = 0;
  static constexpr int kGlyphSetSmallest = 1;

  IOPanelGlyphText(Frame* frame, Window* parent, String name, std::vector<unsigned int> colors, int colorIndex,
                   int glyphSet, Font* font);
  ~IOPanelGlyphText() override;

  // The embedded sheet of a glyph set; empty for a font-drawn set.
  static String glyphImageName(int glyphSet);
  // The sheet rectangles of the glyphs of a set, in glyph order; empty for a
  // font-drawn set.
  static std::vector<Rect> glyphRects(int glyphSet);
  // The sheet of a set loaded at scale 1; null for a font-drawn set or a
  // sheet the program does not carry.
  static std::shared_ptr<DIBits> loadGlyphImage(int glyphSet);
};

}  // namespace UI
