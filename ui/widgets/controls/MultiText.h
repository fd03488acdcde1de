#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/core/Window.h"

namespace UI {

class Text;

// A text over several lines, one `Text` child per line: split at line
// feeds and, unless it sizes itself to the text, wrapped at white space to
// the window's width. A tab sets the indent of the wrapped lines after it.
// It starts disabled, 100 x 30 pixels.
class MultiText : public Window {
 public:
  // One line of the broken text and its x offset (the hanging indent).
  struct Segment {
    String text;
    int offset;
  };

  MultiText(Frame* frame, Window* parent, String name, const String& text, const checked_value<unsigned int>& font,
            bool autoSize, Justification justification, DynamicLayout layout,
            const checked_value<unsigned int>& color, bool lazyLayout = false);
  ~MultiText() override;

  String getText() const;
  // Through the "Text" property.
  void setText(const String& text);
  Justification getJustification() const { return m_eJustification; }
  // Leaves the "Justification" property as it is.
  void setJustification(Justification justification);
  const checked_value<unsigned int>& getFont() const { return m_font; }
  void setFont(const checked_value<unsigned int>& font);
  const checked_value<unsigned int>& getLineOption() const { return m_lineOption; }
  void setLineOption(const checked_value<unsigned int>& option);
  int getLineSpacing() const { return m_nLineSpacing; }
  void setLineSpacing(int pixels);
  bool isPreRendered() const { return m_bPreRendered; }
  void setPreRendered(bool preRendered);
  bool isAutoSize() const { return m_bAutoSize; }

  // Width of the given line's label, or of the widest (unset).
  void fitWidthToText(const checked_value<unsigned int>& line = checked_value<unsigned int>());
  // Height of that many lines (unset: all of them).
  void fitHeightToLines(const checked_value<unsigned int>& count = checked_value<unsigned int>());

  unsigned getLineCount() const { return static_cast<unsigned>(m_lines.size()); }
  Text* getLine(unsigned index) const { return index < m_lines.size() ? m_lines[index].get() : nullptr; }
  int getFontLineHeight() const;

  // Splits the text for a width, measuring with the given function; every
  // segment takes at least one character, so it always comes to an end.
  template <typename Measure>
  static std::vector<Segment> breakLines(const String& text, int width, bool autoSize, Measure measure);

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  void onColorChanged() override;
  void onAlphaChanged(unsigned char ownAlpha) override;
  void onScaleFactorChanged() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;

  Signal<> clicked;
  Signal<> doubleClicked;

 private:
  void rebuildLines();
  void removeLines();
  std::shared_ptr<Text> makeLine(unsigned index);
  int linesHeight(int count) const;

  String m_text;
  checked_value<unsigned int> m_font;
  checked_value<unsigned int> m_lineOption{1u};
  int m_nLineSpacing = 0;
  bool m_bAutoSize;
  bool m_bPreRendered = false;
  bool m_bLazyLayout;
  std::vector<std::shared_ptr<Text>> m_lines;
  Size m_laidOutSize{-1, -1};
  bool m_bLaidOut = false;
  Justification m_eJustification;
};

namespace multitext_detail {
inline bool isWhite(unsigned char c) { return (c >= 9 && c <= 13) || c == 32; }
inline bool isContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }
}  // namespace multitext_detail

template <typename Measure>
std::vector<MultiText::Segment> MultiText::breakLines(const String& text, int width, bool autoSize, Measure measure) {
  using multitext_detail::isContinuation;
  using multitext_detail::isWhite;
  std::vector<Segment> segments;
  if (width < 1 || text.IsEmpty()) {
    segments.push_back(Segment{text, 0});
    return segments;
  }
  String rest = text;
  int offset = 0, indent = 0;
  unsigned p = 0;
  for (;;) {
    const bool atEnd = p >= rest.Length();
    if (atEnd && (autoSize || measure(rest) <= width)) {
      segments.push_back(Segment{rest.Trimmed(), offset});
      return segments;
    }
    if (!atEnd) {
      const unsigned char c = static_cast<unsigned char>(rest[p]);
      if (isContinuation(c)) {
        ++p;
        continue;
      }
      if (c == '\n') {
        segments.push_back(Segment{rest.Left(p).Trimmed(), offset});
        rest = rest.Mid(p + 1);
        offset = indent = 0;
        p = 0;
        continue;
      }
      if (c == '\t') {
        rest.Remove(p, checked_value<unsigned>(1u));
        indent = measure(rest.Left(p));
        continue;
      }
      if (autoSize || measure(rest.Left(p)) <= width) {
        ++p;
        continue;
      }
    }
    {
      // Left(rest, p) overflows: cut before its last character, at white
      // space when there is some after the start.
      unsigned cut = p - 1;
      while (cut > 0 && isContinuation(static_cast<unsigned char>(rest[cut]))) --cut;
      unsigned b = cut + 1;
      while (b-- > 0)
        if (!isContinuation(static_cast<unsigned char>(rest[b])) && isWhite(static_cast<unsigned char>(rest[b]))) break;
      if (b != static_cast<unsigned>(-1) && b > 0) {
        cut = b;
      } else if (cut == 0) {
        // A single character wider than the window gets a line of its own.
        cut = p;
      }
      segments.push_back(Segment{rest.Left(cut).Trimmed(), offset});
      if (cut >= rest.Length()) return segments;
      rest = rest.Mid(cut);
      offset = indent;
      p = 0;
    }
  }
}

}  // namespace UI
