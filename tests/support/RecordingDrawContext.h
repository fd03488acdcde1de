/*
 * Each drawing call that is kept becomes a plain struct at the end of a public vector for its
 * kind, so a test runs the drawing code and then reads the vectors in call order. The origin and
 * the clip are the shared state: the recording methods read them at the moment of the call, so
 * setOrigin and setClip affect later records and leave earlier ones as they were. The order
 * between two kinds is not kept, since each kind has its own vector. Methods with an empty body
 * leave no trace.
 */
#pragma once

// A draw context that draws nothing and records what it is asked to draw:
// every call's geometry with the context origin applied, its colour and
// opacity, and the clip in force at the call; also the sizes, scale and
// presented rectangles that a host window hands it.
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/graphics/DrawContext.h"

namespace draw_test {

class RecordingDrawContext : public UI::DrawContext {
 public:
  // The starting clip is what records carry until the first setClip; the origin starts as a
  // default Point.
  explicit RecordingDrawContext(const UI::Rect& clip = UI::Rect(0, 1999, 0, 1999), const char* name = "Recording")
      : DrawContext(name), m_clip(clip) {}

  // Shared by fills, roundRects and roundFrames. The clip is stored as setClip received it,
  // without the origin added, whereas the rectangle has been moved by the origin.
  struct Fill {
    UI::Rect rect;
    int style;
    unsigned color;
    unsigned alpha;
    UI::Rect clip;
  };
  struct Line {
    UI::Point from, to;
    unsigned color;
    bool antialias;
    unsigned alpha;
    UI::Rect clip;
  };
  // Holds the coordinates as the caller passed them, with no origin, colour, opacity or clip.
  struct Dotted {
    bool vertical;
    int position, from, to;
  };
  // The text is an owned copy, so it stays readable after the caller's String is gone. The font is
  // not kept.
  struct Text {
    UI::Point at;
    std::string text;
    unsigned color;
    unsigned alpha;
    UI::Rect clip;
  };
  struct Blit {
    UI::Rect source;
    UI::Point at;
    unsigned alpha;
    UI::Rect clip;
  };

  // Feeds getScaleFactor, so code that asks for the scale after this call sees newScale. sizeCalls
  // also counts calls that repeat the same size.
  void setSize(const UI::Size& s, float newScale) override {
    size = s;
    scale = newScale;
    ++sizeCalls;
  }
  // One entry per call, even for an empty list, so presented.size() is the number of present
  // calls.
  void present(const std::vector<UI::Rect>& rects, void*, void*) override { presented.push_back(rects); }
  void presentRect(const UI::Rect&, void*, void*) override {}
  // The records stay: a test that wants a fresh start must empty the vectors itself.
  void clear() override {}
  UI::Point getPresentPoint() override { return UI::Point(); }
  void setPresentPoint(const UI::Point&) override {}
  UI::Rect getClip() override { return m_clip; }
  void setClip(const UI::Rect& r) override { m_clip = r; }
  // Follows the clip, because setPresentRect stores nothing.
  UI::Rect getPresentRect() override { return m_clip; }
  void setPresentRect(const UI::Rect&) override {}
  UI::Point getOrigin() override { return m_origin; }
  void setOrigin(const UI::Point& p) override { m_origin = p; }
  float getScaleFactor() override { return scale; }
  void fillRect(const UI::Rect& r, int style, unsigned int color, unsigned char alpha) override {
    fills.push_back(Fill{r.offset(m_origin), style, color, alpha, m_clip});
  }
  void drawRoundRect(const UI::Rect& r, int, int style, unsigned int color, unsigned char alpha) override {
    roundRects.push_back(Fill{r.offset(m_origin), style, color, alpha, m_clip});
  }
  // A frame has no style, so the field is 0; the two int arguments are dropped.
  void drawRoundFrame(const UI::Rect& r, int, int, unsigned int color, unsigned char alpha) override {
    roundFrames.push_back(Fill{r.offset(m_origin), 0, color, alpha, m_clip});
  }
  // Both ends are moved by the origin: with the origin at (10, 5), a line from (0, 0) to (3, 0) is
  // recorded from (10, 5) to (13, 5).
  void drawLine(const UI::Point& a, const UI::Point& b, unsigned int color, bool aa, unsigned char alpha) override {
    lines.push_back(Line{a + m_origin, b + m_origin, color, aa, alpha, m_clip});
  }
  void drawDottedLine(bool vertical, int position, int from, int to, unsigned int, unsigned char) override {
    dotted.push_back(Dotted{vertical, position, from, to});
  }
  void setPixel(const UI::Point&, unsigned int, unsigned char) override {}
  void drawText(UI::Font*, const UI::Point& at, const String& text, unsigned int color, unsigned char alpha) override {
    texts.push_back(Text{at + m_origin, text.StdString(), color, alpha, m_clip});
  }
  void drawTextAligned(UI::Font*, const UI::Rect&, const UI::Point& at, const String& text, unsigned int color,
                       unsigned char alpha, int, int) override {
    alignedTexts.push_back(Text{at, text.StdString(), color, alpha, m_clip});
  }
  void drawDIBits(UI::DIBits*, const UI::Rect& source, const UI::Point& at, unsigned char alpha) override {
    blits.push_back(Blit{source, at + m_origin, alpha, m_clip});
  }
  void drawDIBSection(const std::shared_ptr<UI::Native::DIBSection>&, const UI::Rect&, const UI::Point&, bool,
                      unsigned char) override {}
  void drawContext(UI::MemoryDrawContext*, const UI::Rect&, const UI::Point&, bool, unsigned char) override {}
  void drawContextUnscaled(UI::MemoryDrawContext*, const UI::Rect&, const UI::Point&, bool, unsigned char) override {}
  void drawDIBitsUnscaled(UI::DIBits*, const UI::Rect&, const UI::Point&, unsigned char) override {}
  void stretchDIBits(UI::DIBits*, const UI::Rect&, const UI::Rect&, unsigned char) override {}
  void stretchDIBitsWithFilter(UI::DIBits*, const UI::Rect&, const UI::Rect&, unsigned char, int) override {}
  // The source rectangle is a default Rect, as this call names none. An override hides the base's
  // other overloads of its name, so the using lines below make them callable on this class again.
  void drawBitmap(UI::Image*, const UI::Point& at, unsigned char alpha) override {
    bitmaps.push_back(Blit{UI::Rect(), at + m_origin, alpha, m_clip});
  }
  using DrawContext::drawBitmap;
  using DrawContext::stretchDIBits;
  using DrawContext::stretchDIBitsWithFilter;

  std::vector<Fill> fills, roundRects, roundFrames;
  std::vector<Line> lines;
  std::vector<Dotted> dotted;
  std::vector<Text> texts;
  // Aligned texts with their offset point as given.
  std::vector<Text> alignedTexts;
  // drawDIBits fills blits and drawBitmap fills bitmaps; neither keeps the pointer to the pixels.
  std::vector<Blit> blits, bitmaps;
  float scale = 1.0f;
  UI::Size size;
  int sizeCalls = 0;
  std::vector<std::vector<UI::Rect>> presented;

 private:
  UI::Rect m_clip;
  UI::Point m_origin;
};

}  // namespace draw_test
