#pragma once

// Where the shown windows of a tree are wrongly placed: a window without
// area, one that leaves its parent or the rectangle it is drawn in, and
// siblings that lie partly over one another, less the overlaps the layouts
// mean.
#include <string>
#include <vector>

#include "ui/core/Window.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/GlyphText.h"

namespace TestSupport {

namespace layout_faults {

inline std::string rect(const UI::Rect& r) {
  return std::to_string(r.left) + ".." + std::to_string(r.right) + " x " + std::to_string(r.top) + ".." +
         std::to_string(r.bottom);
}

inline std::string path(const UI::Window* w) {
  std::string out;
  for (; w; w = w->getParent()) out = "/" + w->getName().StdString() + out;
  return out;
}

inline bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// A text window without text draws nothing; its size follows its text.
inline bool drawsNothing(const UI::Window* w) {
  if (const auto* t = dynamic_cast<const UI::Text*>(w)) return t->getText().IsEmpty();
  if (const auto* g = dynamic_cast<const UI::GlyphText*>(w)) return g->getText().IsEmpty();
  return false;
}

// Siblings the layouts lay partly over one another on purpose. A window
// lying wholly within a sibling is stacked on it (a frame, a background, an
// overlay) and needs no entry here.
struct Stacked {
  const char* parent;  // part of the parent's path
  const char* one;     // parts of the two names
  const char* other;
  const char* reason;
};
inline const std::vector<Stacked>& stacked() {
  static const std::vector<Stacked> table = {
      {"/Panel Equalizer", "Spectrum Magnitude Ruler", "EQ Spectrum",
       "the ruler stands 2 px into the spectrum so that its marks meet the spectrum's edge"},
      {"Threshold Group", "Threshold Group Meter", "Slider", "the threshold tabs point into the meter's edges"},
      {"", "CheckBox ", "", "a check box's caption starts at its label offset, 3 px inside the box's 25 px frame"},
      {"/I/O Panel", "Clip Region Click Area", "IOLevelMeter", "a meter's clip light takes clicks 3 px around it"},
      {"/I/O Readout Panel", "I/O Readout", "I/O Readout",
       "four readouts as wide as \"-99.9\" share the column with the captions between them; their centred texts "
       "stay apart (checked with the meters' texts)"},
  };
  return table;
}

// Windows without area on purpose.
struct Flat {
  const char* name;  // part of the name
  const char* reason;
};
inline const std::vector<Flat>& flat() {
  static const std::vector<Flat> table = {
      {"Difference Meter Value Fill", "a level's fill is as high as the level: none at rest"},
  };
  return table;
}

}  // namespace layout_faults

// What is wrong with the shown windows under root: a window without area,
// one that leaves its parent or the rectangle it is drawn in (in frame
// coordinates), and siblings that partly cover each other.
inline std::vector<std::string> layoutFaults(const UI::Window* root, const UI::Rect& within) {
  using namespace layout_faults;
  std::vector<std::string> faults;
  std::vector<const UI::Window*> pending{root};
  while (!pending.empty()) {
    const UI::Window* w = pending.back();
    pending.pop_back();
    const std::string parent = path(w);
    std::vector<const UI::Window*> shown;
    for (const UI::Window* c : w->getChildren())
      if (c->isVisible() && c->getEffectiveAlpha() != 0 && !drawsNothing(c)) shown.push_back(c);
    for (const UI::Window* c : shown) {
      const UI::Rect r = c->getRect();
      const std::string name = c->getName().StdString();
      if (r.isEmpty()) {
        bool isFlat = false;
        for (const Flat& f : flat()) isFlat = isFlat || contains(name, f.name);
        if (!isFlat) faults.push_back(path(c) + " has no area: " + rect(r));
        continue;
      }
      pending.push_back(c);
      if (r.left < 0 || r.top < 0 || r.right >= w->getWidth() || r.bottom >= w->getHeight())
        faults.push_back(path(c) + " at " + rect(r) + " leaves its parent of " + std::to_string(w->getWidth()) +
                         " x " + std::to_string(w->getHeight()));
      const UI::Rect f = c->getFrameRect();
      if (f.left < within.left || f.top < within.top || f.right > within.right || f.bottom > within.bottom)
        faults.push_back(path(c) + " at " + rect(f) + " leaves " + rect(within));
    }
    const auto holds = [](const UI::Rect& outer, const UI::Rect& r) {
      return r.left >= outer.left && r.right <= outer.right && r.top >= outer.top && r.bottom <= outer.bottom;
    };
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j) {
        const UI::Rect a = shown[i]->getRect(), b = shown[j]->getRect();
        if (a.isEmpty() || b.isEmpty() || UI::Rect::intersect(a, b).isEmpty() || holds(a, b) || holds(b, a))
          continue;
        const std::string one = shown[i]->getName().StdString(), other = shown[j]->getName().StdString();
        bool meant = false;
        for (const Stacked& s : stacked())
          meant = meant || (contains(parent, s.parent) && ((contains(one, s.one) && contains(other, s.other)) ||
                                                           (contains(one, s.other) && contains(other, s.one))));
        if (!meant)
          faults.push_back(parent + ": " + one + " at " + rect(a) + " partly covers " + other + " at " + rect(b));
      }
  }
  return faults;
}

}  // namespace TestSupport
