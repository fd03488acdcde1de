#pragma once

// Where a window tree draws its straight lines, beside the texts it shows:
// for checks that no grid or guide line runs through a label.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/DrawnTexts.h"

namespace TestSupport {

// A line as drawn, in frame coordinates, cut to the clip it was drawn in;
// empty (right < left) when nothing of it showed.
struct DrawnLine {
  UI::Window* window;
  UI::Rect box;
};

// A text context that also keeps every horizontal or vertical line drawn
// through it and seen through the clip (slanted lines are left out).
class LineRecordingContext : public TextRecordingContext {
 public:
  explicit LineRecordingContext(UI::Canvas* canvas) : TextRecordingContext(canvas), m_lineCanvas(canvas) {}

  void drawLine(const UI::Point& a, const UI::Point& b, unsigned int color, bool antialias,
                unsigned char alpha) override {
    UI::Window* window = m_lineCanvas ? m_lineCanvas->getPaintingWindow() : nullptr;
    if (window && alpha != 0 && (a.x == b.x || a.y == b.y)) {
      const UI::Point o = getOrigin();
      const UI::Rect drawn(std::min(a.x, b.x) + o.x, std::max(a.x, b.x) + o.x, std::min(a.y, b.y) + o.y,
                           std::max(a.y, b.y) + o.y);
      const UI::Rect seen = UI::Rect::intersect(drawn, getClip());
      if (!seen.isEmpty()) lines.push_back({window, seen});
    }
    MemoryDrawContext::drawLine(a, b, color, antialias, alpha);
  }

  std::vector<DrawnLine> lines;

 private:
  UI::Canvas* m_lineCanvas;
};

// Every line and text that the windows inside `graph` (itself included)
// show in one paint of the whole frame at scale 1.
struct GraphMarks {
  std::vector<DrawnLine> lines;
  std::vector<DrawnText> texts;
};

inline bool inside(const UI::Window* w, const UI::Window* top) {
  for (; w; w = w->getParent())
    if (w == top) return true;
  return false;
}

inline GraphMarks graphMarks(UI::Frame& frame, UI::Window* graph) {
  LineRecordingContext dc(frame.getCanvas());
  paintFrameInto(dc, frame);
  GraphMarks out;
  for (const DrawnLine& l : dc.lines)
    if (inside(l.window, graph)) out.lines.push_back(l);
  for (const DrawnText& t : dc.texts)
    if (inside(t.window, graph) && !dynamic_cast<UI::Text*>(t.window) && !dynamic_cast<UI::GlyphText*>(t.window))
      out.texts.push_back(t);
  for (const DrawnText& t : drawnTexts(graph)) out.texts.push_back(t);
  return out;
}

// "line at 62..550 x 86..86 through "-10" at 63..78 x 80..92" for every line
// of the graph that crosses one of its texts.
inline std::vector<std::string> linesThroughTexts(UI::Frame& frame, UI::Window* graph) {
  const GraphMarks marks = graphMarks(frame, graph);
  std::vector<std::string> out;
  for (const DrawnLine& l : marks.lines)
    for (const DrawnText& t : marks.texts)
      if (!UI::Rect::intersect(l.box, t.box).isEmpty())
        out.push_back(describe("line", l.box) + " through \"" + t.text + "\" " + describe("", t.box).substr(1));
  return out;
}

// The check of a shown graph: it draws lines and at least minTexts labels
// (else the check would see nothing), and no line crosses a label.
inline void expectNoLineThroughTexts(UI::Frame& frame, UI::Window* graph, size_t minTexts) {
  ASSERT_NE(graph, nullptr);
  ASSERT_TRUE(graph->isVisible());
  const GraphMarks marks = graphMarks(frame, graph);
  ASSERT_FALSE(marks.lines.empty()) << "the graph draws no line: the check would see nothing";
  ASSERT_GE(marks.texts.size(), minTexts) << "the graph shows too few labels";
  for (const std::string& fault : linesThroughTexts(frame, graph)) ADD_FAILURE() << fault;
}

}  // namespace TestSupport
