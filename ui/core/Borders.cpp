/*
 * Paints a border as lines, a fill or round frames in one colour at the owner's opacity. draw
 * chooses by style; the two edge-shadow styles walk tables of lines placed relative to the
 * rectangle's edges, and the alphas it draws with come from weightedAlpha. The palette is
 * consulted in the constructor and in onPaletteChanged, not while drawing, so a palette change
 * shows only after that call.
 */
#include "ui/core/Borders.h"

#include <cmath>

#include "ui/core/Canvas.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/core/Window.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

namespace {

// A coordinate relative to one edge of the rectangle.
struct Edge {
  // When set, delta counts from the right or bottom edge: {true, -1} on an edge at 99 means 98.
  bool far;
  int delta;
};

struct EdgeLine {
  Edge fromX, fromY, toX, toY;
  unsigned weight;
};

// Four lines fade inwards from the top, followed by two each for the bottom, left and right edges.
const EdgeLine kShadowFromTop[] = {
    {{false, 0}, {false, 0}, {true, 0}, {false, 0}, 220},  {{false, 0}, {false, 1}, {true, 0}, {false, 1}, 255},
    {{false, 0}, {false, 2}, {true, 0}, {false, 2}, 117},  {{false, 0}, {false, 3}, {true, 0}, {false, 3}, 29},
    {{false, 0}, {true, 0}, {true, 0}, {true, 0}, 91},     {{false, 0}, {true, -1}, {true, 0}, {true, -1}, 26},
    {{false, 0}, {false, 0}, {false, 0}, {true, 0}, 170},  {{false, 1}, {false, 0}, {false, 1}, {true, 0}, 56},
    {{true, 0}, {false, 0}, {true, 0}, {true, 0}, 170},    {{true, -1}, {false, 0}, {true, -1}, {true, 0}, 56},
};

// Each top line starts one pixel to the right of the left-hand line of the same depth, so the two
// do not overlap in the top left corner, where translucent pixels would blend twice.
const EdgeLine kShadowFromTopLeft[] = {
    {{false, 1}, {false, 0}, {true, 0}, {false, 0}, 128}, {{false, 2}, {false, 1}, {true, 0}, {false, 1}, 64},
    {{false, 3}, {false, 2}, {true, 0}, {false, 2}, 21},  {{false, 0}, {true, 0}, {true, -1}, {true, 0}, 21},
    {{false, 0}, {false, 0}, {false, 0}, {true, 0}, 128}, {{false, 1}, {false, 1}, {false, 1}, {true, 0}, 64},
    {{false, 2}, {false, 2}, {false, 2}, {true, 0}, 21},  {{true, 0}, {false, 0}, {true, 0}, {true, 0}, 21},
};

int coordinate(const Edge& e, int nearEdge, int farEdge) { return (e.far ? farEdge : nearEdge) + e.delta; }

// Rounded half away from zero, as the alphas of the border weights are.
unsigned char roundToByte(float v) {
  const float r = std::round(v);
  // Clamped before the cast, because converting an out-of-range float to unsigned char is
  // undefined.
  return static_cast<unsigned char>(r < 0.0f ? 0.0f : (r > 255.0f ? 255.0f : r));
}

}  // namespace

Borders::Borders(Window* owner, BorderStyle style, const checked_value<unsigned int>& color,
                 const checked_value<Rect>& rect, const checked_value<String>& paletteColorName)
    : m_pOwner(owner),
      m_rect(rect.valid() ? rect.get() : Rect(0, 99, 0, 99)),
      m_color(color),
      m_eStyle(style),
      m_paletteColorName(paletteColorName) {
  // Needs the owner and palette name already set. An existing palette entry replaces the colour
  // passed in, which otherwise stays as the fallback. Called from a constructor, this runs the
  // Borders version even for a derived class.
  onPaletteChanged();
  Canvas* canvas = owner ? owner->getCanvas() : nullptr;
  if (canvas) EnsureNamedEnumType<BorderStyle>(canvas->getPropertySerializer(), String("Border Style"));
}

// Rounds after each multiplication, and merging the two steps would change results: alpha 128 at
// weight 117 gives 59, then 30 at owner alpha 128, whereas a single product would give 29.
unsigned char Borders::weightedAlpha(unsigned char colorAlpha, unsigned char ownerAlpha, unsigned weight) {
  const unsigned char a = roundToByte(static_cast<float>(colorAlpha) * static_cast<float>(weight) / 255.0f);
  return roundToByte(static_cast<float>(ownerAlpha) * static_cast<float>(a) / 255.0f);
}

void Borders::onPaletteChanged() {
  if (!m_paletteColorName.valid() || !m_pOwner) return;
  const checked_value<unsigned int> color = m_pOwner->getPaletteColor(m_paletteColorName.get());
  if (color.valid()) m_color = color;
}

void Borders::draw(DrawContext& dc) {
  // The unsigned cast makes a negative style value large, so one comparison rejects values on both
  // sides of the range.
  if (!m_color.valid() || m_eStyle == None || static_cast<unsigned>(m_eStyle) > RoundedRectShadowBottomRight) return;
  const unsigned int color = m_color.get();
  const unsigned char A = static_cast<unsigned char>(color >> 24);
  const unsigned char W = m_pOwner ? m_pOwner->getEffectiveAlpha() : static_cast<unsigned char>(255);
  const Rect& r = m_rect;

  const auto drawLines = [&](const EdgeLine* lines, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const EdgeLine& l = lines[i];
      const Point from(coordinate(l.fromX, r.left, r.right), coordinate(l.fromY, r.top, r.bottom));
      const Point to(coordinate(l.toX, r.left, r.right), coordinate(l.toY, r.top, r.bottom));
      dc.drawLine(from, to, color, false, weightedAlpha(A, W, l.weight));
    }
  };

  switch (m_eStyle) {
    case Outline:
      dc.fillRect(r, 0, color, weightedAlpha(A, W, 255));
      break;
    case ShadowFromTop:
      drawLines(kShadowFromTop, sizeof(kShadowFromTop) / sizeof(kShadowFromTop[0]));
      break;
    case ShadowFromTopLeft:
      drawLines(kShadowFromTopLeft, sizeof(kShadowFromTopLeft) / sizeof(kShadowFromTopLeft[0]));
      break;
    case RoundedRect:
      dc.drawRoundFrame(r, 2, 1, color, weightedAlpha(A, W, 255));
      break;
    case RoundedRectShadowBottomRight: {
      // The frame gives up two pixels at the right and bottom so that the shadow lines stay inside
      // the rectangle.
      dc.drawRoundFrame(Rect(r.left, r.right - 2, r.top, r.bottom - 2), 2, 1, color, weightedAlpha(A, W, 255));
      // The shadow is black whatever the border colour. Passing 255 as the colour alpha leaves the
      // weight as the alpha (12 is 0x0C, 39 is 0x27), dimmed only by the owner: at owner alpha 128
      // they become 6 and 20.
      const unsigned char faint = weightedAlpha(255, W, 12);
      const unsigned char dark = weightedAlpha(255, W, 39);
      dc.drawLine(Point(r.left + 4, r.bottom), Point(r.right - 4, r.bottom), 0x0C000000u, false, faint);
      dc.drawLine(Point(r.left + 3, r.bottom - 1), Point(r.right - 3, r.bottom - 1), 0x27000000u, false, dark);
      dc.drawLine(Point(r.right, r.top + 4), Point(r.right, r.bottom - 3), 0x0C000000u, false, faint);
      dc.drawLine(Point(r.right - 1, r.top + 3), Point(r.right - 1, r.bottom - 3), 0x27000000u, false, dark);
      // Both ends are the same point, the bottom right corner of the shrunken frame.
      dc.drawLine(Point(r.right - 2, r.bottom - 2), Point(r.right - 2, r.bottom - 2), 0x27000000u, false, dark);
      break;
    }
    default:
      break;
  }
}

}  // namespace UI
