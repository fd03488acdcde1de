#pragma once

#include <cstdint>

class String;

// Integer geometry of the widget toolkit. Rectangles have inclusive edges:
// width = right - left + 1; a rectangle is empty when right < left or
// bottom < top.
namespace UI {

struct Point {
  int x = 0;
  int y = 0;
  Point() = default;
  Point(int px, int py) : x(px), y(py) {}
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Point& o) const { return !(*this == o); }
  Point operator+(const Point& o) const { return Point(x + o.x, y + o.y); }
  Point operator-(const Point& o) const { return Point(x - o.x, y - o.y); }
};

struct Size {
  int width = 0;
  int height = 0;
  Size() = default;
  Size(int w, int h) : width(w), height(h) {}
  bool operator==(const Size& o) const { return width == o.width && height == o.height; }
  bool operator!=(const Size& o) const { return !(*this == o); }
};

// A rectangle of four signed 16-bit edges, bottom and right exclusive.
// Packed into 64 bits: top in bits 0-15, left 16-31, bottom 32-47, right 48-63.
struct ShortRect {
  int16_t top = 0;
  int16_t left = 0;
  int16_t bottom = 0;
  int16_t right = 0;
  ShortRect() = default;
  ShortRect(int16_t t, int16_t l, int16_t b, int16_t r) : top(t), left(l), bottom(b), right(r) {}
  uint64_t pack() const {
    return static_cast<uint64_t>(static_cast<uint16_t>(top)) |
           (static_cast<uint64_t>(static_cast<uint16_t>(left)) << 16) |
           (static_cast<uint64_t>(static_cast<uint16_t>(bottom)) << 32) |
           (static_cast<uint64_t>(static_cast<uint16_t>(right)) << 48);
  }
  static ShortRect unpack(uint64_t packed) {
    return ShortRect(static_cast<int16_t>(packed & 0xFFFF), static_cast<int16_t>((packed >> 16) & 0xFFFF),
                     static_cast<int16_t>((packed >> 32) & 0xFFFF), static_cast<int16_t>((packed >> 48) & 0xFFFF));
  }
};

struct Rect {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  Rect() = default;
  Rect(int l, int r, int t, int b) : left(l), right(r), top(t), bottom(b) {}
  bool operator==(const Rect& o) const {
    return left == o.left && right == o.right && top == o.top && bottom == o.bottom;
  }
  bool operator!=(const Rect& o) const { return !(*this == o); }

  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  bool isEmpty() const { return right < left || bottom < top; }
  bool contains(const Point& p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
  Rect offset(int dx, int dy) const { return Rect(left + dx, right + dx, top + dy, bottom + dy); }
  Rect offset(const Point& d) const { return offset(d.x, d.y); }

  // Never of negative width or height: disjoint rectangles give an empty
  // rectangle at the larger left or top edge.
  static Rect intersect(const Rect& a, const Rect& b);
  // The bounding rectangle; an empty operand is ignored.
  static Rect unite(const Rect& a, const Rect& b);
  // The rectangle in a space scaled by the factor. Enlarging keeps the
  // rounded scaled size; reducing covers every touched pixel.
  static Rect scaled(const Rect& r, float factor);
  // "[(left,top)-(right,bottom) WxH]".
  static String toString(const Rect& r);
  // Reads the text form; on failure the empty rectangle (0, -1, 0, -1).
  static Rect fromString(const String& text, bool* ok = nullptr);
  static Rect fromShortRect(const ShortRect& s);
  static Rect fromShortRect(uint64_t packed) { return fromShortRect(ShortRect::unpack(packed)); }
  // Each edge truncated to 16 bits, packed as ShortRect::pack.
  static uint64_t toShortRect(const Rect& r);
};

}  // namespace UI
