#include "ui/widgets/ToolTip.h"

#include <algorithm>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"

namespace UI {

namespace {

const unsigned kMaxPasses = 1001;

// The byte length of the UTF-8 character that starts at byte i.
unsigned characterLength(const String& s, unsigned i) {
  unsigned n = 1;
  while (i + n < s.Length() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace

ToolTip::ToolTip(Frame* frame, Window* parent) : Window(frame, parent, "ToolTip") {
  addStyleClass("ToolTip");
  // The canvas writes the tip through the "Text" property.
  addProperty<String>("Text", Util::PropertyTypeName::StringType(), String(""));
  getPropertyChangedSignal("Text").connect(this, [this]() { setText(getProperty<String>("Text").value_or(String(""))); });
}

ToolTip::~ToolTip() = default;

int ToolTip::measure(const String& text) const {
  Canvas* canvas = getCanvas();
  Font* font = canvas ? canvas->getFont(fontIndex) : nullptr;
  if (!font || text.IsEmpty()) return 0;
  return font->measureText(text, m_pFrame ? m_pFrame->getBackingScaleFactor() : 1.0f);
}

String ToolTip::wrapped(const String& text) const {
  std::vector<unsigned> breaks;
  unsigned offset = 0;
  String rest = text;
  for (unsigned pass = 0; pass < kMaxPasses; ++pass) {
    if (measure(rest) <= maxWidth) break;
    checked_value<unsigned> lastBreak;
    bool progressed = false;
    for (unsigned i = 0; i < rest.Length();) {
      const char c = rest[i];
      const unsigned length = characterLength(rest, i);
      if (c == '\n') {
        offset += i + 1;
        rest = text.Mid(offset);
        progressed = true;
        break;
      }
      if (measure(rest.Left(i + length)) <= maxWidth) {
        if (c == ' ' || c == '-') lastBreak = i + 1;
        i += length;
        continue;
      }
      // Break after the last space or hyphen that fitted, else before the
      // character ahead of the one that overflowed; a line keeps at least
      // one character.
      unsigned at;
      if (lastBreak.valid()) {
        at = lastBreak.get();
      } else {
        unsigned previous = 0;
        for (unsigned j = 0; j < i; j += characterLength(rest, j)) previous = j;
        at = previous > 0 ? previous : characterLength(rest, 0);
      }
      // A single character that does not fit stays on its line.
      if (at >= rest.Length()) break;
      breaks.push_back(offset + at);
      offset += at;
      rest = text.Mid(offset);
      progressed = true;
      break;
    }
    if (!progressed) break;
  }
  String result = text;
  for (auto it = breaks.rbegin(); it != breaks.rend(); ++it) result.Insert(*it, String("\n"));
  return result;
}

void ToolTip::setText(const String& text) {
  if (text == m_text) return;
  m_text = wrap ? wrapped(text) : text;
  m_lines = m_text.Split('\n');
  if (m_text.IsEmpty()) m_lines.clear();
  fitToText();
  invalidate();
}

String ToolTip::getLine(unsigned int index) const { return index < m_lines.size() ? m_lines[index] : String(""); }

int ToolTip::getMaxLineWidth() const {
  int widest = 0;
  for (const String& line : m_lines) widest = std::max(widest, measure(line));
  return widest;
}

}  // namespace UI
