#pragma once

// Integer geometry of the widget toolkit, as far as the property system needs
// it. Rectangles have inclusive edges: width = right - left + 1.
namespace UI {

struct Point {
  int x = 0;
  int y = 0;
  Point() = default;
  Point(int px, int py) : x(px), y(py) {}
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Point& o) const { return !(*this == o); }
};

struct Size {
  int width = 0;
  int height = 0;
  Size() = default;
  Size(int w, int h) : width(w), height(h) {}
  bool operator==(const Size& o) const { return width == o.width && height == o.height; }
  bool operator!=(const Size& o) const { return !(*this == o); }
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
};

}  // namespace UI
