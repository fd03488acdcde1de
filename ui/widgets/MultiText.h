#pragma once

#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/core/Window.h"

namespace UI {

// A label of several lines (its "Text" split at line feeds), justified left,
// centred or right, with a line spacing that may be negative. It starts
// disabled and 100 x 30 pixels; its "Color" colours the text.
class MultiText : public Window {
 public:
  MultiText(Frame* frame, Window* parent, String name, const String& text, const checked_value<unsigned int>& font,
            bool autoSize, Justification justification, DynamicLayout layout,
            const checked_value<unsigned int>& color, bool reserved = false);
  ~MultiText() override;

  String getText() const;
  void setText(const String& text);
  std::vector<String> getLines() const;
  unsigned getLineCount() const { return static_cast<unsigned>(getLines().size()); }
  int getLineSpacing() const { return m_nLineSpacing; }
  void setLineSpacing(int pixels);
  Justification getJustification() const { return m_eJustification; }
  void setJustification(Justification justification);
  int getLineHeight() const;
  // Width of the widest line (unset), or of the given line.
  int measureWidth(const checked_value<unsigned int>& line = checked_value<unsigned int>()) const;
  // Height of that many lines (unset: all): lines x line height + (lines - 1) x spacing.
  int measureHeight(const checked_value<unsigned int>& lines = checked_value<unsigned int>()) const;
  void fitWidth(const checked_value<unsigned int>& line = checked_value<unsigned int>());
  void fitHeight(const checked_value<unsigned int>& lines = checked_value<unsigned int>());

  void draw(DrawContext& dc) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;

  Signal<> pressed;
  Signal<> doubleClicked;

 private:
  checked_value<unsigned int> m_font;
  bool m_bAutoSize;
  Justification m_eJustification;
  int m_nLineSpacing = 0;
};

}  // namespace UI
