/*
 * Picks the glyph image and the glyph cells that the GlyphText base is built with. The constructor
 * passes the same set number to both lookups, so image and cells belong together. For a number
 * outside the two known sets the name is empty, no image is loaded and the cell list is empty,
 * which leaves the base only the font.
 */
#include "ui/views/meters/IOPanelGlyphText.h"

#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"

namespace UI {

namespace {

// Leftmost and rightmost sheet column of each glyph, in glyph order.
const int kSmallColumns[GlyphText::kGlyphCount][2] = {
    {0, 4},   {5, 8},   {15, 19}, {25, 29}, {32, 36},   {40, 44},   {45, 49},   {49, 53},   {60, 64},
    {67, 71}, {78, 79}, {80, 84}, {92, 95}, {96, 97}, {98, 101}, {104, 106}, {107, 109}, {111, 114}};
const int kSmallestColumns[GlyphText::kGlyphCount][2] = {
    {0, 3},   {4, 6},   {8, 11},  {12, 15}, {16, 19}, {21, 24}, {25, 28}, {29, 32}, {34, 37},
    {38, 41}, {43, 44}, {45, 48}, {49, 51}, {53, 54}, {55, 57}, {58, 60}, {62, 64}, {65, 68}};

}  // namespace

String IOPanelGlyphText::glyphImageName(int glyphSet) {
  switch (glyphSet) {
    case kGlyphSetSmall: return String("UI/png/IOPanelGlyphsSmall.png");
    case kGlyphSetSmallest: return String("UI/png/IOPanelGlyphsSmallest.png");
    default: return String();
  }
}

// Rect takes left, right, top, bottom, with both ends included: the first small glyph covers
// columns 0 to 4 and rows 0 to 7.
std::vector<Rect> IOPanelGlyphText::glyphRects(int glyphSet) {
  std::vector<Rect> rects;
  if (glyphSet != kGlyphSetSmall && glyphSet != kGlyphSetSmallest) return rects;
  const int(*columns)[2] = glyphSet == kGlyphSetSmall ? kSmallColumns : kSmallestColumns;
  const int bottom = glyphSet == kGlyphSetSmall ? 7 : 5;
  rects.reserve(kGlyphCount);
  for (unsigned g = 0; g < kGlyphCount; ++g) rects.push_back(Rect(columns[g][0], columns[g][1], 0, bottom));
  return rects;
}

// An image that fails to load or is empty gives null, as an unknown set does.
std::shared_ptr<DIBits> IOPanelGlyphText::loadGlyphImage(int glyphSet) {
  const String name = glyphImageName(glyphSet);
  if (name.Length() == 0) return nullptr;
  std::shared_ptr<DIBits> sheet = loadEmbeddedImage(name);
  if (!sheet || sheet->isEmpty()) return nullptr;
  return sheet;
}

// A negative colour index becomes 0 before the cast, which would otherwise turn it into a huge
// index.
IOPanelGlyphText::IOPanelGlyphText(Frame* frame, Window* parent, String name, std::vector<unsigned int> colors,
                                   int colorIndex, int glyphSet, Font* font)
    : GlyphText(frame, parent, std::move(name), loadGlyphImage(glyphSet), glyphRects(glyphSet), std::move(colors),
                colorIndex < 0 ? 0u : static_cast<unsigned>(colorIndex), font) {}

IOPanelGlyphText::~IOPanelGlyphText() = default;

}  // namespace UI
