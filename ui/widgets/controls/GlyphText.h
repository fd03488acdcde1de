#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace UI {

class DIBits;
class Font;

// A short numeric string drawn from pre-coloured glyph strips, one strip per
// colour: tinted copies of a glyph sheet, or strips rendered once from a
// font. Glyphs: 0-9, "I", "n", "f", "." (also ","), minus, "(", ")", "+";
// other characters are skipped.
class GlyphText : public Window {
 public:
  static constexpr unsigned kGlyphCount = 18;

  // Without a sheet the glyphs are rendered from the font (then not null).
  GlyphText(Frame* frame, Window* parent, String name, const std::shared_ptr<DIBits>& sheet,
            const std::vector<Rect>& glyphRects, std::vector<unsigned> colors, unsigned colorIndex, Font* font);
  ~GlyphText() override;

  // An unset index keeps the current one; one out of range becomes 0.
  void setText(const String& text, const checked_value<unsigned int>& colorIndex = checked_value<unsigned int>());
  const String& getText() const { return m_text; }
  unsigned getColorIndex() const { return m_uColorIndex; }
  int getAlignment() const { return m_nAlignment; }
  // Drops the run laid out below scale 1: it was placed for the old alignment.
  void setAlignment(int alignment) {
    m_nAlignment = alignment;
    m_scaledRun.reset();
  }
  const std::vector<std::shared_ptr<DIBits>>& getStrips() const { return m_strips; }
  const std::vector<Rect>& getGlyphRects() const { return m_glyphRects; }
  // The glyph a character selects; unset for characters without one.
  static checked_value<unsigned int> glyphFor(char c);
  // The x at which drawing starts for the current text.
  int startX() const;

  void draw(DrawContext& dc) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;

  bool clickable = false;
  Signal<> clicked;
  Signal<> doubleClicked;

 private:
  void renderStrips(Font* font);
  int glyphWidth(unsigned glyph) const;
  // The text drawn into a bitmap of the window's device pixels at a scale
  // below 1; null for an empty window.
  std::shared_ptr<DIBits> layOutForScale(float scale) const;

  int m_nAlignment = 1;
  std::vector<std::shared_ptr<DIBits>> m_strips;
  std::vector<Rect> m_glyphRects;
  std::vector<unsigned> m_colors;
  unsigned m_uColorIndex;
  Font* m_pFont;
  String m_text;
  // The last layout below scale 1, kept while text, colour and size stay.
  std::shared_ptr<DIBits> m_scaledRun;
  String m_scaledText;
  unsigned m_scaledColorIndex = 0;
  Size m_scaledSize;
};

}  // namespace UI
