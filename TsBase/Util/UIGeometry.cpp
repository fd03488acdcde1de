/*
 * Rectangle arithmetic on inclusive edges: the size is right - left + 1, so an empty rectangle has
 * its right edge one before its left. ShortRect holds the edge past the end instead, and the
 * conversions to and from it shift right and bottom by one.
 */
#include "TsBase/Util/UIGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "TsBase/Util/String.h"

namespace UI {

namespace {

int roundHalfAway(float v) { return static_cast<int>(v >= 0.0f ? v + 0.5f : v - 0.5f); }

}  // namespace

Rect Rect::intersect(const Rect& a, const Rect& b) {
  Rect r;
  r.left = std::max(a.left, b.left);
  r.top = std::max(a.top, b.top);
  // Keeps disjoint inputs at width 0 instead of a negative one: columns 0 to 4 and 10 to 12 give
  // left 10, right 9.
  r.right = std::max(std::min(a.right, b.right), r.left - 1);
  r.bottom = std::max(std::min(a.bottom, b.bottom), r.top - 1);
  return r;
}

Rect Rect::unite(const Rect& a, const Rect& b) {
  // An empty rectangle still has edges, which would stretch the union if they were counted.
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  return Rect(std::min(a.left, b.left), std::max(a.right, b.right), std::min(a.top, b.top),
              std::max(a.bottom, b.bottom));
}

Rect Rect::scaled(const Rect& r, float factor) {
  if (factor == 1.0f) return r;
  if (factor > 1.0f) {
    Rect s;
    // Position and size are rounded separately, so rectangles of equal size stay equal wherever
    // they lie. Left 1, width 3 at factor 1.5 gives left 2, width 5, right 6.
    s.left = roundHalfAway(static_cast<float>(r.left) * factor);
    s.top = roundHalfAway(static_cast<float>(r.top) * factor);
    s.right = s.left + roundHalfAway(static_cast<float>(r.width()) * factor) - 1;
    s.bottom = s.top + roundHalfAway(static_cast<float>(r.height()) * factor) - 1;
    return s;
  }
  // Reduction, and a factor that is not a number.
  const int l = static_cast<int>(std::floor(static_cast<float>(r.left) * factor));
  // Scales the edge past the last column and rounds up, while left rounds down, so a reduction
  // grows outward: columns 1 to 4 at 0.5 become 0 to 3.
  const int x = static_cast<int>(std::ceil(static_cast<float>(r.right + 1) * factor));
  const int t = static_cast<int>(std::floor(static_cast<float>(r.top) * factor));
  const int y = static_cast<int>(std::ceil(static_cast<float>(r.bottom + 1) * factor));
  // A negative factor swaps the edges; sorting them restores the order.
  return Rect(std::min(l, x), std::max(l, x), std::min(t, y), std::max(t, y));
}

String Rect::toString(const Rect& r) {
  return String("[(%1,%2)-(%3,%4) %5x%6]")
      .Arg(r.left)
      .Arg(r.top)
      .Arg(r.right)
      .Arg(r.bottom)
      .Arg(static_cast<long long>(r.right) - r.left + 1)
      .Arg(static_cast<long long>(r.bottom) - r.top + 1);
}

Rect Rect::fromString(const String& text, bool* ok) {
  if (ok) *ok = false;
  const Rect failed(0, -1, 0, -1);
  if (text.IsEmpty()) return failed;
  int left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
  // The size in the text repeats what the edges say, and a text where the two disagree is rejected
  // below.
  if (std::sscanf(text.CStr(), "[(%d,%d)-(%d,%d) %dx%d]", &left, &top, &right, &bottom, &width, &height) < 6)
    return failed;
  // Computed in 64 bits so that extreme edges cannot overflow.
  if (static_cast<long long>(width) != static_cast<long long>(right) - left + 1 ||
      static_cast<long long>(height) != static_cast<long long>(bottom) - top + 1)
    return failed;
  if (ok) *ok = true;
  return Rect(left, left + width - 1, top, top + height - 1);
}

Rect Rect::fromShortRect(const ShortRect& s) {
  return Rect(s.left, static_cast<int>(s.right) - 1, s.top, static_cast<int>(s.bottom) - 1);
}

uint64_t Rect::toShortRect(const Rect& r) {
  // Unsigned arithmetic: the edge past INT_MAX wraps instead of overflowing.
  const auto low16 = [](uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFFu)); };
  // Only the low 16 bits of each edge are kept, so a right edge of 32767 becomes 32768 and is
  // stored as -32768.
  return ShortRect(low16(static_cast<uint32_t>(r.top)), low16(static_cast<uint32_t>(r.left)),
                   low16(static_cast<uint32_t>(r.bottom) + 1u), low16(static_cast<uint32_t>(r.right) + 1u))
      .pack();
}

}  // namespace UI
