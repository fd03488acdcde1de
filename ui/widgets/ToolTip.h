#pragma once

#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "ui/core/Window.h"

namespace UI {

// The base of tool-tip windows: holds the tip's text, breaks it into lines
// (word-wrapped to a maximum width when asked) and measures them. Concrete
// tool tips draw the lines and size themselves in fitToText.
class ToolTip : public Window {
 public:
  ToolTip(Frame* frame, Window* parent);
  ~ToolTip() override;

  // Nothing when equal to the stored text; otherwise wraps (when asked),
  // splits into lines, fits and repaints.
  void setText(const String& text);
  const String& getText() const { return m_text; }
  // Empty past the last line.
  String getLine(unsigned int index) const;
  unsigned int getLineCount() const { return static_cast<unsigned int>(m_lines.size()); }
  // Width of the widest line at the frame's backing scale; 0 without lines.
  int getMaxLineWidth() const;

  // Resizes the window to its lines.
  virtual void fitToText() = 0;

  // How setText wraps; read by setText only.
  int maxWidth = 0;
  bool wrap = false;
  checked_value<unsigned int> fontIndex;

 protected:
  int measure(const String& text) const;

 private:
  // Inserts line feeds so that every line fits maxWidth, breaking after the
  // last space or hyphen that fits; each line keeps at least one character.
  String wrapped(const String& text) const;

  String m_text;
  std::vector<String> m_lines;
};

}  // namespace UI
