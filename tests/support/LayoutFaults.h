#pragma once

// Where the shown windows of a tree are wrongly placed: a window without
// area, one that leaves its parent or the rectangle it is drawn in, siblings
// that lie partly over one another (less the overlaps the layouts mean), and
// a slider that paints over a text beside it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/DrawnTexts.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/GlyphText.h"
#include "ui/widgets/sliders/Slider.h"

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
inline const Stacked kStacked[] = {
    {"", "Spectrum Magnitude Ruler", "EQ ",
     "the equalizer pages' spectrum ruler lies under the left edge of the spectrum and its curve, its numbers drawn "
     "on the spectrum"},
    {"Threshold Group", "Threshold Group Meter", "Slider", "the threshold tabs point into the meter's edges"},
    {"Meter", "Value Fill", "Center Line",
     "a single-value meter's 3 px tick stands across its zero line, drawn over it, while the value is 0"},
    {"/I/O Panel", "Clip Region Click Area", "IOLevelMeter", "a meter's clip light takes clicks 3 px around it"},
    {"/I/O Readout Panel", "I/O Readout", "I/O Readout",
     "each side's loudness readout spans the row of its two RMS readouts, which stay empty while it shows; "
     "the readings stay apart (checked with the meters' texts)"},
};

// Windows without area on purpose.
struct Flat {
  const char* name;  // part of the name
  const char* reason;
};
inline const Flat kFlat[] = {
    {"Difference Meter Value Fill", "a level's fill is as high as the level: none at rest"},
};

// A slider's thumb position, set without the slider's signals (which would
// write its parameter) and put back when the mover goes.
struct ThumbMover : UI::Slider {
  using UI::Slider::m_uPosition;
};
class ThumbAt {
 public:
  ThumbAt(UI::Slider& slider, unsigned int position)
      : slider(slider), saved(slider.*(&ThumbMover::m_uPosition)) {
    slider.*(&ThumbMover::m_uPosition) = position;
  }
  ~ThumbAt() { slider.*(&ThumbMover::m_uPosition) = saved; }
  ThumbAt(const ThumbAt&) = delete;
  ThumbAt& operator=(const ThumbAt&) = delete;

 private:
  UI::Slider& slider;
  unsigned int saved;
};

// The texts near a shown slider that it paints over with its thumb at
// either end of its travel (or with its track): the texts of the slider's
// group and of the windows beside the group. A caption inside the group's
// rectangle is no sibling overlap, so only the slider's pixels show it. The
// slider's own readout moves with the thumb (a threshold handle carries it
// on its flag) and is left out.
inline void thumbFaults(UI::Slider& slider, std::vector<std::string>& faults) {
  UI::Window* group = slider.getParent();
  UI::Window* around = group && group->getParent() ? group->getParent() : group;
  if (!around) return;
  const UI::Rect at = slider.getFrameRect();
  std::vector<DrawnText> near;
  for (DrawnText& t : drawnTexts(around))
    if (t.window != slider.getReadout() && !UI::Rect::intersect(t.box, at).isEmpty()) near.push_back(std::move(t));
  if (near.empty()) return;
  UI::Frame* frame = slider.getFrame();
  const UI::Size size = frame->getSize();
  const uint32_t blank = 0xFF102030u;
  for (unsigned int position : {0u, slider.getTrackLength()}) {
    UI::MemoryDrawContext dc("Slider Thumb");
    dc.setSize(size, 1.0f);
    const UI::Rect all(0, size.width - 1, 0, size.height - 1);
    dc.setOrigin(UI::Point(0, 0));
    dc.setClip(all);
    dc.fillRect(all, 1, blank, 255);
    {
      ThumbAt moved(slider, position);
      slider.drawChild(dc, &slider);
    }
    const std::shared_ptr<UI::Native::DIBSection> buffer = dc.getDIBSection();
    const uint32_t* pixels = buffer->getPixels();
    const size_t stride = buffer->getStride();
    for (const DrawnText& t : near) {
      const UI::Rect r = UI::Rect::intersect(UI::Rect::intersect(t.box, at), all);
      int painted = 0;
      for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) painted += pixels[static_cast<size_t>(y) * stride + x] != blank;
      if (painted > 0)
        faults.push_back(path(&slider) + " at " + std::to_string(position) + " of " +
                         std::to_string(slider.getTrackLength()) + " paints " + std::to_string(painted) +
                         " pixels over " +
                         describe(t.window->getName().StdString() + " \"" + t.text + "\"", t.box));
    }
  }
}

}  // namespace layout_faults

// What is wrong with the shown windows under root: a window without area,
// one that leaves its parent or the rectangle it is drawn in (in frame
// coordinates), siblings that partly cover each other, and a slider that
// paints over a text beside it.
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
        bool flat = false;
        for (const Flat& f : kFlat) flat = flat || contains(name, f.name);
        if (!flat) faults.push_back(path(c) + " has no area: " + rect(r));
        continue;
      }
      pending.push_back(c);
      if (auto* slider = dynamic_cast<UI::Slider*>(const_cast<UI::Window*>(c))) thumbFaults(*slider, faults);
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
        // A check box's caption starts at its label offset, 3 px inside the
        // box's 25 px frame; it is a sibling named after its own box only.
        bool meant = one == "CheckBox " + other + " Label Text" || other == "CheckBox " + one + " Label Text";
        for (const Stacked& s : kStacked)
          meant = meant || (contains(parent, s.parent) && ((contains(one, s.one) && contains(other, s.other)) ||
                                                           (contains(one, s.other) && contains(other, s.one))));
        if (!meant)
          faults.push_back(parent + ": " + one + " at " + rect(a) + " partly covers " + other + " at " +
                           rect(b));
      }
  }
  return faults;
}

}  // namespace TestSupport
