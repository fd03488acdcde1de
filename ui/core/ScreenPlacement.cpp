/*
 * Picks the display a rectangle belongs to and moves or cuts the rectangle to fit it. The display
 * list comes from whichever source is installed, so the same arithmetic serves a real platform and
 * a fixed list. When that source cannot list displays, the rectangle itself counts as the screen
 * and fitRectOnScreen leaves it unchanged.
 */
#include "ui/core/ScreenPlacement.h"

#include <cmath>

namespace UI {

namespace {

// Displays of more entries than this are taken for a platform error.
constexpr size_t kMaxDisplays = 1000;

HeadlessDisplaySource& defaultSource() {
  static HeadlessDisplaySource source;
  return source;
}

DisplaySource*& installedSource() {
  static DisplaySource* source = nullptr;
  return source;
}

int roundHalfAway(double v) { return static_cast<int>(std::round(v)); }

long long area(const Rect& r) {
  if (r.isEmpty()) return 0;
  return static_cast<long long>(r.width()) * static_cast<long long>(r.height());
}

}  // namespace

bool HeadlessDisplaySource::getDisplaysWithRect(double x, double y, double width, double height,
                                                std::vector<DisplayInfo>& out) const {
  out.clear();
  if (m_displays.empty()) return false;
  // Strict comparisons: a display that only touches the rectangle's edge does not count. No hit
  // still answers true, with an empty list.
  for (const DisplayInfo& d : m_displays)
    if (x < d.x + d.width && d.x < x + width && y < d.y + d.height && d.y < y + height) out.push_back(d);
  return true;
}

bool HeadlessDisplaySource::getMainDisplay(DisplayInfo& out) const {
  if (m_displays.empty()) return false;
  out = m_displays.front();
  return true;
}

DisplaySource& getDisplaySource() {
  DisplaySource* installed = installedSource();
  return installed ? *installed : defaultSource();
}

DisplaySource* setDisplaySource(DisplaySource* source) {
  DisplaySource* previous = installedSource();
  installedSource() = source;
  return previous;
}

Rect getBestScreenRect(const Rect& r) {
  const DisplaySource& source = getDisplaySource();
  const double x = static_cast<double>(static_cast<float>(r.left));
  const double y = static_cast<double>(static_cast<float>(r.top));
  // Edges are inclusive, so 0 to 99 is 100 wide; the sum is widened first to keep it from
  // overflowing int.
  const double w = static_cast<double>(static_cast<float>(static_cast<long long>(r.right) - r.left + 1));
  const double h = static_cast<double>(static_cast<float>(static_cast<long long>(r.bottom) - r.top + 1));
  std::vector<DisplayInfo> displays;
  if (!source.getDisplaysWithRect(x, y, w, h, displays) || displays.size() > kMaxDisplays) return r;
  DisplayInfo main;
  const bool hasMain = source.getMainDisplay(main);
  if (displays.empty()) {
    if (!hasMain) return r;
    displays.push_back(main);
  }
  Rect best;
  // Below any area, so a display is still chosen when none overlaps.
  long long bestArea = -1;
  for (const DisplayInfo& d : displays) {
    const int left = roundHalfAway(d.x);
    const int top = roundHalfAway(d.y);
    // A 1440 by 900 main display at 0, 0 covers 0 to 1439 and 0 to 899; its top then moves to 22,
    // below the menu bar.
    Rect screen(left, left + roundHalfAway(d.width) - 1, top, top + roundHalfAway(d.height) - 1);
    if (hasMain && d.id == main.id) screen.top += kMenuBarHeight;
    const long long a = area(Rect::intersect(screen, r));
    if (a > bestArea) {
      best = screen;
      bestArea = a;
    }
  }
  return best;
}

Rect fitRectOnScreen(const Rect& rect) {
  Rect r = rect;
  const Rect s = getBestScreenRect(r);
  if (s.isEmpty()) return r;
  if (r.width() > s.width()) r.right = r.left + s.width() - 1;
  if (r.height() > s.height()) r.bottom = r.top + s.height() - 1;
  if (Rect::unite(s, r) == s) return r;
  // After the cuts the rectangle is no larger than the screen, so moving one edge in cannot push
  // the other out. With s.right at 1439, 1400 to 1499 moves by -60 to 1340 to 1439.
  if (r.left < s.left)
    r = r.offset(s.left - r.left, 0);
  else if (r.right > s.right)
    r = r.offset(s.right - r.right, 0);
  if (r.top < s.top)
    r = r.offset(0, s.top - r.top);
  else if (r.bottom > s.bottom)
    r = r.offset(0, s.bottom - r.bottom);
  return r;
}

}  // namespace UI
