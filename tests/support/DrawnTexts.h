#pragma once

// Where a window tree draws its texts, for checks that no text is cut by the
// windows that clip it or drawn over another, nor over another button's
// circle or box.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"
#include "ui/graphics/Font.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/GlyphText.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/controls/RadioButton.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"

namespace TestSupport {

inline bool shownUpTo(const UI::Window* window, const UI::Window* top) {
  for (; window; window = window->getParent()) {
    if (!window->isVisible()) return false;
    if (window == top) return true;
  }
  return false;
}

// Where a text is drawn, in frame coordinates: a label's line (its text's
// width by its font's line height) at its alignment in its window, a glyph
// text's glyphs from its start.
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
    // A window is drawn clipped to itself and the windows above it; a
    // transparent one draws nothing.
    if (!shownUpTo(w, top) || w->getVisibleFrameRect().isEmpty() || w->getEffectiveAlpha() == 0) continue;
    const UI::Rect r = w->getFrameRect();
    if (auto* text = dynamic_cast<UI::Text*>(w)) {
      const String s = text->getText();
      if (s.IsEmpty()) continue;
      const int tw = text->measureTextWidth(s);
      const int lh = UI::Text::measureText(w->getFrame(), s, text->getFont()).height;
      int x = 0;
      if (text->getHAlignment() == UI::HAlignmentRight) x = r.width() - tw;
      if (text->getHAlignment() == UI::HAlignmentCenter) x = (r.width() - tw) / 2;
      out.push_back({w, s.StdString(), UI::Rect(r.left + x, r.left + x + tw - 1, r.top, r.top + lh - 1)});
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

// Windows clip what they and their children draw: the first window, from
// the text's own up to top (null: up to the frame), whose rectangle does not
// hold the text's box; null when the text is whole.
inline UI::Window* cutBy(const DrawnText& t, UI::Window* top) {
  for (UI::Window* w = t.window; w; w = w->getParent()) {
    const UI::Rect r = w->getFrameRect();
    if (t.box.left < r.left || t.box.right > r.right || t.box.top < r.top || t.box.bottom > r.bottom) return w;
    if (w == top) break;
  }
  return nullptr;
}

inline bool wholeInside(const DrawnText& t, UI::Window* top) { return cutBy(t, top) == nullptr; }

// A memory context that keeps, for every text drawn through it, the line it
// takes (the text's width by the font's line height, placed as the font
// places it) and the window drawing it.
class TextRecordingContext : public UI::MemoryDrawContext {
 public:
  explicit TextRecordingContext(UI::Canvas* canvas) : MemoryDrawContext(String("Text Recording")), m_canvas(canvas) {}

  void drawText(UI::Font* font, const UI::Point& at, const String& text, unsigned int color,
                unsigned char alpha) override {
    record(font, text, at + getOrigin(), 0, 0, UI::Rect(0, -1, 0, -1));
    MemoryDrawContext::drawText(font, at, text, color, alpha);
  }
  void drawTextAligned(UI::Font* font, const UI::Rect& box, const UI::Point& at, const String& text,
                       unsigned int color, unsigned char alpha, int hAlign, int vAlign) override {
    // The point as the memory context takes it.
    const UI::Point o = getOrigin();
    record(font, text, UI::Point(hAlign == 1 ? at.x : at.x + o.x, vAlign == 1 ? at.y : at.y + o.y), hAlign, vAlign,
           box.offset(o));
    MemoryDrawContext::drawTextAligned(font, box, at, text, color, alpha, hAlign, vAlign);
  }

  std::vector<DrawnText> texts;

 private:
  void record(UI::Font* font, const String& text, const UI::Point& at, int hAlign, int vAlign, const UI::Rect& box) {
    UI::Window* window = m_canvas ? m_canvas->getPaintingWindow() : nullptr;
    if (!font || text.IsEmpty() || !window) return;
    const int w = font->getTextWidth(text);
    if (w <= 0) return;
    texts.push_back({window, text.StdString(), UI::alignTextRect(at, w, font->getLineHeight(), hAlign, vAlign, box)});
  }

  UI::Canvas* m_canvas;
};

// The texts the frame's windows draw through the draw context in one paint
// of the whole frame at scale 1 (as the editors' paint pass does), but for
// labels and glyph texts: a label may draw a picture of its text instead, a
// glyph text draws images; drawnTexts measures both.
// One paint of the frame's shown top-level windows into dc at scale 1.
inline void paintFrameInto(UI::MemoryDrawContext& dc, UI::Frame& frame) {
  const UI::Size size = frame.getSize();
  const UI::Rect bounds(0, size.width - 1, 0, size.height - 1);
  dc.setSize(size, 1.0f);
  dc.setClip(bounds);
  dc.setOrigin(UI::Point(0, 0));
  for (UI::Window* w : frame.getTopLevelWindows()) {
    if (!w || !w->isVisible() || w->getEffectiveAlpha() == 0) continue;
    w->drawChild(dc, w);
    dc.setClip(bounds);
    dc.setOrigin(UI::Point(0, 0));
  }
}

inline std::vector<DrawnText> paintedTexts(UI::Frame& frame) {
  TextRecordingContext dc(frame.getCanvas());
  paintFrameInto(dc, frame);
  std::vector<DrawnText> out;
  for (DrawnText& t : dc.texts)
    if (!dynamic_cast<UI::Text*>(t.window) && !dynamic_cast<UI::GlyphText*>(t.window)) out.push_back(std::move(t));
  return out;
}

// Every text the frame shows: the texts painted, then, in the tree as that
// paint left it (windows may show or hide texts as they draw), its labels and
// glyph texts measured.
inline std::vector<DrawnText> everyDrawnText(UI::Frame& frame) {
  std::vector<DrawnText> out = paintedTexts(frame);
  for (UI::Window* top : frame.getTopLevelWindows()) {
    if (!top || !top->isVisible()) continue;
    const std::vector<DrawnText> measured = drawnTexts(top);
    out.insert(out.end(), measured.begin(), measured.end());
  }
  return out;
}

// Where a shown button draws its own mark (a push button's box, a radio
// button's circle, a check box's square), in frame coordinates, and the
// windows whose texts are its own caption.
struct ButtonMark {
  UI::Window* button;
  UI::Window* label;  // a sibling label window, or null
  UI::Rect box;
};

inline bool ownsText(const ButtonMark& mark, const DrawnText& t) {
  for (UI::Window* w = t.window; w; w = w->getParent())
    if (w == mark.button || (mark.label && w == mark.label)) return true;
  return false;
}

// A text that crosses the edge of another button's mark is drawn into it; one
// wholly inside a button's box is a caption laid on its face (overprinting
// the button's own caption is a matter of two texts).
inline bool runsInto(const DrawnText& t, const ButtonMark& mark) {
  if (ownsText(mark, t)) return false;
  const UI::Rect meet = UI::Rect::intersect(t.box, mark.box);
  return !meet.isEmpty() && meet != t.box;
}

// A radio button or check box is drawn left of its label; a radio button
// drawn as its label alone, or from an image it lacks, has no mark.
inline std::vector<ButtonMark> buttonMarks(UI::Window* top) {
  std::vector<ButtonMark> out;
  std::function<void(UI::Window*)> walk = [&](UI::Window* w) {
    for (UI::Window* child : w->getChildren()) {
      walk(child);
      auto* button = dynamic_cast<UI::Button*>(child);
      if (!button || !shownUpTo(child, top) || child->getVisibleFrameRect().isEmpty() ||
          child->getEffectiveAlpha() == 0)
        continue;
      UI::Window* label = nullptr;
      bool labelled = false;
      if (auto* radio = dynamic_cast<UI::RadioButton*>(child)) {
        if (auto* styled = dynamic_cast<UI::SaffronProperRadioButton*>(child)) {
          using Style = UI::SaffronProperRadioButton::ButtonStyle;
          const bool imaged = styled->getProperty<Style>("Button Style").value_or(Style::FromImage) == Style::FromImage;
          if (styled->isDrawLabelOnly() || (imaged && !(styled->isSelected() ? styled->getOnImage()
                                                                               : styled->getOffImage())))
            continue;
        }
        label = radio->getLabelWindow();
        labelled = label && !radio->getText().IsEmpty();
      } else if (auto* check = dynamic_cast<UI::CheckBox*>(child)) {
        label = check->getLabelWindow();
        labelled = label && !check->getLabel().IsEmpty();
      }
      UI::Rect box = child->getFrameRect();
      if (labelled && label->isVisible()) {
        const UI::Rect l = label->getFrameRect();
        if (l.left > box.left && l.left <= box.right) box.right = l.left - 1;
      }
      out.push_back({child, label, box});
    }
  };
  walk(top);
  return out;
}

// Each text of the tree below top, as one paint of the frame shows it, that a
// window above it cuts (up to top), that overprints another, or that runs
// into another button's mark: one line apiece, none when all are whole and
// apart.
inline std::vector<std::string> textFaults(UI::Frame& frame, UI::Window* top) {
  std::vector<DrawnText> texts;
  for (DrawnText& t : everyDrawnText(frame))
    if (shownUpTo(t.window, top)) texts.push_back(std::move(t));
  const std::vector<ButtonMark> marks = buttonMarks(top);
  const auto named = [](const DrawnText& t) {
    return describe(t.window->getName().StdString() + " \"" + t.text + "\"", t.box);
  };
  std::vector<std::string> faults;
  for (size_t i = 0; i < texts.size(); ++i) {
    const DrawnText& t = texts[i];
    if (UI::Window* w = cutBy(t, top))
      faults.push_back(named(t) + " is cut by " + describe(w->getName().StdString(), w->getFrameRect()));
    for (size_t j = i + 1; j < texts.size(); ++j)
      if (!UI::Rect::intersect(t.box, texts[j].box).isEmpty())
        faults.push_back(named(t) + " overprints " + named(texts[j]));
    for (const ButtonMark& m : marks)
      if (runsInto(t, m)) faults.push_back(named(t) + " runs into " + describe(m.button->getName().StdString(), m.box));
  }
  return faults;
}

}  // namespace TestSupport
