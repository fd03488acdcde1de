#pragma once

// Where a window tree draws its texts, for checks that no text is cut by the
// windows that clip it or drawn over another.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ui/core/Window.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/GlyphText.h"

namespace TestSupport {

inline bool shownUpTo(const UI::Window* window, const UI::Window* top) {
  for (; window; window = window->getParent()) {
    if (!window->isVisible()) return false;
    if (window == top) return true;
  }
  return false;
}

// Where a text is drawn, in frame coordinates: a label's text at its
// alignment in its window, a glyph text's glyphs from its start.
struct DrawnText {
  UI::Window* window;
  std::string text;
  UI::Rect box;
};

inline std::vector<DrawnText> drawnTexts(UI::Window* top) {
  std::vector<DrawnText> out;
  std::vector<UI::Window*> all;
  std::function<void(UI::Window*)> walk = [&](UI::Window* w) {
    for (UI::Window* child : w->getChildren()) {
      all.push_back(child);
      walk(child);
    }
  };
  walk(top);
  for (UI::Window* w : all) {
    // A window is drawn clipped to itself and the windows above it.
    if (!shownUpTo(w, top) || w->getVisibleFrameRect().isEmpty()) continue;
    const UI::Rect r = w->getFrameRect();
    if (auto* text = dynamic_cast<UI::Text*>(w)) {
      const String s = text->getText();
      if (s.IsEmpty()) continue;
      const int tw = text->measureTextWidth(s);
      int x = 0;
      if (text->getHAlignment() == UI::HAlignmentRight) x = r.width() - tw;
      if (text->getHAlignment() == UI::HAlignmentCenter) x = (r.width() - tw) / 2;
      out.push_back({w, s.StdString(), UI::Rect(r.left + x, r.left + x + tw - 1, r.top, r.bottom)});
    } else if (auto* glyphs = dynamic_cast<UI::GlyphText*>(w)) {
      const String& s = glyphs->getText();
      int width = 0, height = 0;
      for (unsigned i = 0; i < s.Length(); ++i) {
        const checked_value<unsigned int> g = UI::GlyphText::glyphFor(s[i]);
        if (!g.valid() || g.get() >= glyphs->getGlyphRects().size()) continue;
        width += glyphs->getGlyphRects()[g.get()].width();
        height = std::max(height, glyphs->getGlyphRects()[g.get()].height());
      }
      if (width == 0) continue;
      const int x = r.left + glyphs->startX();
      out.push_back({w, s.StdString(), UI::Rect(x, x + width - 1, r.top, r.top + height - 1)});
    }
  }
  return out;
}

inline std::string describe(const std::string& what, const UI::Rect& r) {
  return what + " at " + std::to_string(r.left) + ".." + std::to_string(r.right) + " x " + std::to_string(r.top) +
         ".." + std::to_string(r.bottom);
}

// Windows clip what they and their children draw: a text is whole only
// when its width lies inside its own window and every window above it, up
// to top.
inline bool wholeInside(const DrawnText& t, UI::Window* top) {
  for (UI::Window* w = t.window; w; w = w->getParent()) {
    const UI::Rect r = w->getFrameRect();
    if (t.box.left < r.left || t.box.right > r.right) return false;
    if (w == top) break;
  }
  return true;
}

}  // namespace TestSupport
