/*
 * Picks one of three glyph sheets by size and hands GlyphText the sheet with the rectangle of each
 * glyph on it; glyphImageName and glyphRects both branch on size and must agree, or glyphs would
 * be cut from the wrong places.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/IOPanelGlyphText.h"

#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"

namespace UI {
inline namespace Varnel {

namespace {

// First and last sheet column of each glyph, in glyph order: 0-9, "I", "n",
// "f", the decimal separator, "-", "(", ")", "+".
const int kSmallestColumns[GlyphText::kGlyphCount][2] = {
    {0, 3},   {4, 6},   {8, 11},  {12, 15}, {16, 19}, {21, 24}, {25, 28}, {29, 32}, {34, 37},
    {38, 41}, {43, 44}, {45, 48}, {49, 51}, {53, 54}, {55, 57}, {58, 60}, {62, 64}, {65, 68}};
// Both ends count: the first glyph here spans columns 0 to 4, so it is five wide.
const int kSmallColumns[GlyphText::kGlyphCount][2] = {
    {0, 4},   {5, 8},   {15, 19}, {25, 29}, {32, 36}, {40, 44},  {45, 49},   {49, 53},   {60, 64},
    {67, 71}, {78, 79}, {80, 84}, {92, 95}, {96, 97}, {98, 101}, {104, 106}, {107, 109}, {111, 114}};
const int kLargeColumns[GlyphText::kGlyphCount][2] = {
    {0, 5},   {6, 9},   {11, 16}, {19, 24}, {25, 29}, {30, 35}, {36, 41}, {42, 46}, {47, 52},
    {53, 58}, {59, 60}, {61, 66}, {69, 73}, {75, 76}, {78, 80}, {82, 85}, {86, 88}, {90, 93}};

}  // namespace

String IOPanelGlyphText::glyphImageName(int size) {
  switch (size) {
    case 0: return String("UI/png/IOPanelGlyphsSmallest.png");
    case 1: return String("UI/png/IOPanelGlyphsSmall.png");
    default: return String("UI/png/IOPanelGlyphs.png");
  }
}

std::vector<Rect> IOPanelGlyphText::glyphRects(int size) {
  // Any size other than 0 and 1, negative ones included, takes the large table, as the default
  // case of glyphImageName does.
  const int(*columns)[2] = size == 0 ? kSmallestColumns : size == 1 ? kSmallColumns : kLargeColumns;
  const int bottom = size == 0 ? 5 : size == 1 ? 7 : 8;
  std::vector<Rect> rects;
  rects.reserve(kGlyphCount);
  for (unsigned g = 0; g < kGlyphCount; ++g) rects.push_back(Rect(columns[g][0], columns[g][1], 0, bottom));
  return rects;
}

// Both helpers are static, so they can run for the base class initializer, before this object is
// built.
IOPanelGlyphText::IOPanelGlyphText(Frame* frame, Window* parent, String name, std::vector<unsigned int> colors,
                                   unsigned colorIndex, int size)
    : GlyphText(frame, parent, std::move(name), loadEmbeddedImage(glyphImageName(size)), glyphRects(size),
                std::move(colors), colorIndex, nullptr) {}

IOPanelGlyphText::~IOPanelGlyphText() = default;

}  // namespace Varnel
}  // namespace UI
