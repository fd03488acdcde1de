#pragma once

// Where a window tree draws its texts, for checks that no text is cut by the
// windows that clip it or drawn over another.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ui/core/Canvas.h"
#include "ui/core/Window.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/GlyphText.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/controls/PushButton.h"

namespace TestSupport {

inline bool shownUpTo(const UI::Window* window, const UI::Window* top) {
  for (; window; window = window->getParent()) {
    if (!window->isVisible()) return false;
    if (window == top) return true;
  }
  return false;
}

// Where a text is drawn, in frame coordinates: a label's text at its
// alignment in its window, a glyph text's glyphs from its start, a push or
// on/off button's caption centred in the button in the font it draws with
// (a caption of several lines as wide as its widest line, their rows
// together). A radio button's caption is a label of its own.
struct DrawnText {
  UI::Window* window;
  std::string text;
  UI::Rect box;
};

inline void addCaption(std::vector<DrawnText>& out, UI::Window* w, const String& caption, unsigned font, int gap);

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
    if (!shownUpTo(w, top) || w->getVisibleFrameRect().isEmpty() || w->getEffectiveAlpha() == 0) continue;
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
    } else if (auto* push = dynamic_cast<UI::PushButton*>(w)) {
      addCaption(out, w, push->getCaptionText(), push->getCaptionFont(), 0);
    } else if (auto* onOff = dynamic_cast<UI::OnOffButton*>(w)) {
      addCaption(out, w, onOff->getCaption(), 0, 2);
    }
  }
  return out;
}

// A button's caption, centred both ways; lines are a line height and a gap
// apart.
inline void addCaption(std::vector<DrawnText>& out, UI::Window* w, const String& caption, unsigned font, int gap) {
  UI::Canvas* canvas = w->getCanvas();
  UI::Font* f = canvas && !caption.IsEmpty() ? canvas->getFont(checked_value<unsigned int>(font)) : nullptr;
  if (!f) return;
  std::vector<String> lines;
  caption.Split('\n', lines);
  int width = 0;
  for (const String& line : lines) width = std::max(width, f->getTextWidth(line));
  if (width == 0) return;
  const int n = static_cast<int>(lines.size());
  const int height = n * f->getLineHeight() + (n - 1) * gap;
  const UI::Rect r = w->getFrameRect();
  const int x = r.left + (r.width() - width) / 2, y = r.top + (r.height() - height) / 2;
  out.push_back({w, caption.StdString(), UI::Rect(x, x + width - 1, y, y + height - 1)});
}

inline std::string describe(const std::string& what, const UI::Rect& r) {
  return what + " at " + std::to_string(r.left) + ".." + std::to_string(r.right) + " x " + std::to_string(r.top) +
         ".." + std::to_string(r.bottom);
}

// The first window from the text's own up to top that cuts the text's
// width (windows clip what they and their children draw), or null.
inline UI::Window* cutBy(const DrawnText& t, UI::Window* top) {
  for (UI::Window* w = t.window; w; w = w->getParent()) {
    const UI::Rect r = w->getFrameRect();
    if (t.box.left < r.left || t.box.right > r.right) return w;
    if (w == top) break;
  }
  return nullptr;
}

// A text is whole only when its width lies inside its own window and every
// window above it, up to top.
inline bool wholeInside(const DrawnText& t, UI::Window* top) { return cutBy(t, top) == nullptr; }

// Each text of the tree below top that a window above it cuts (up to top)
// or that overprints another, one line apiece; none when all are whole and
// apart. Texts as the last paint left them: some windows hide texts as they
// draw.
inline std::vector<std::string> textFaults(UI::Window* top) {
  const std::vector<DrawnText> texts = drawnTexts(top);
  const auto named = [](const DrawnText& t) {
    return describe(t.window->getName().StdString() + " \"" + t.text + "\"", t.box);
  };
  std::vector<std::string> faults;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (UI::Window* w = cutBy(texts[i], top))
      faults.push_back(named(texts[i]) + " is cut by " + describe(w->getName().StdString(), w->getFrameRect()));
    for (size_t j = i + 1; j < texts.size(); ++j)
      if (!UI::Rect::intersect(texts[i].box, texts[j].box).isEmpty())
        faults.push_back(named(texts[i]) + " overprints " + named(texts[j]));
  }
  return faults;
}

}  // namespace TestSupport
