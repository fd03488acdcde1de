#include "ui/widgets/controls/MultiText.h"

#include <algorithm>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {
const char* const kText = "Text";
const char* const kJustificationProperty = "Justification";

// A line is a part of the multi-line text, not a text of its own for
// assistive software.
class LineText : public Text {
 public:
  using Text::Text;
  bool isAccessibilityIgnored() override { return true; }
};

bool sameOption(const checked_value<unsigned int>& a, const checked_value<unsigned int>& b) {
  return a.valid() == b.valid() && (!a.valid() || a.get() == b.get());
}
}  // namespace

MultiText::MultiText(Frame* frame, Window* parent, String name, const String& text,
                     const checked_value<unsigned int>& font, bool autoSize, Justification justification,
                     DynamicLayout layout, const checked_value<unsigned int>& color, bool lazyLayout)
    : Window(frame, parent, std::move(name)),
      m_text(text),
      m_font(font),
      m_bAutoSize(autoSize),
      m_bLazyLayout(lazyLayout),
      m_eJustification(justification) {
  addStyleClass("MultiText");
  setDynamicLayout(layout);
  if (color.valid()) setProperty<unsigned int>("Color", color.get());
  setEnabled(false);
  setBounds(m_rect.left, m_rect.top, 100, 30);
  if (m_bAutoSize) {
    fitWidthToText();
    setBounds(m_rect.left, m_rect.top, getWidth(), linesHeight(static_cast<int>(m_lines.size())));
  }
  addStyledProperty<String>(kText, Util::PropertyTypeName::StringType(), text);
  getPropertyChangedSignal(kText).connect(this, [this]() {
    const String now = getText();
    if (now == m_text) return;
    m_text = now;
    rebuildLines();
  });
  addStyledProperty<Justification>(kJustificationProperty, String("MultiTextJustification"), justification);
  getPropertyChangedSignal(kJustificationProperty).connect(this, [this]() {
    const checked_value<Justification> j = getProperty<Justification>(kJustificationProperty);
    if (j.valid()) setJustification(j.get());
  });
}

MultiText::~MultiText() { removeLines(); }

String MultiText::getText() const { return getProperty<String>(kText).value_or(String("")); }

void MultiText::setText(const String& text) { setProperty<String>(kText, text); }

void MultiText::setJustification(Justification justification) {
  if (justification == m_eJustification) return;
  m_eJustification = justification;
  rebuildLines();
}

void MultiText::setFont(const checked_value<unsigned int>& font) {
  if (sameOption(font, m_font)) return;
  m_font = font;
  rebuildLines();
}

void MultiText::setLineOption(const checked_value<unsigned int>& option) {
  if (sameOption(option, m_lineOption)) return;
  m_lineOption = option;
  rebuildLines();
}

void MultiText::setLineSpacing(int pixels) {
  if (pixels == m_nLineSpacing) return;
  m_nLineSpacing = pixels;
  rebuildLines();
}

void MultiText::setPreRendered(bool preRendered) {
  if (preRendered == m_bPreRendered) return;
  m_bPreRendered = preRendered;
  for (const auto& line : m_lines) line->setPreRendered(preRendered);
}

int MultiText::getFontLineHeight() const {
  Canvas* canvas = getCanvas();
  Font* font = canvas ? canvas->getFont(m_font, false) : nullptr;
  return font ? font->getLineHeight() : 0;
}

int MultiText::linesHeight(int count) const { return count * getFontLineHeight() + (count - 1) * m_nLineSpacing; }

void MultiText::fitWidthToText(const checked_value<unsigned int>& line) {
  if (m_lines.empty()) return;
  int width = 0;
  if (line.valid()) {
    if (line.get() >= m_lines.size()) return;
    width = m_lines[line.get()]->getWidth();
  } else {
    for (const auto& l : m_lines) width = std::max(width, l->getWidth());
  }
  setBounds(m_rect.left, m_rect.top, width, getHeight());
}

void MultiText::fitHeightToLines(const checked_value<unsigned int>& count) {
  const int n = count.valid() ? static_cast<int>(count.get()) : static_cast<int>(m_lines.size());
  setBounds(m_rect.left, m_rect.top, getWidth(), linesHeight(n));
}

// ---- Lines --------------------------------------------------------------------------

void MultiText::removeLines() {
  // Last first, as the children list is searched from the back.
  while (!m_lines.empty()) m_lines.pop_back();
}

std::shared_ptr<Text> MultiText::makeLine(unsigned index) {
  std::shared_ptr<Text> line = std::make_shared<LineText>(m_pFrame, this, String("Text %1").Arg(index), String(""),
                                     checked_value<unsigned int>(), LayoutCodeMadeNoGeometry, checked_value<Point>(),
                                     checked_value<unsigned int>(), checked_value<String>(), true);
  // Owned by the shared pointer, not by the window tree.
  line->setDeleteWithParent(false);
  line->setFont(m_font);
  line->setPreRendered(m_bPreRendered);
  return line;
}

void MultiText::rebuildLines() {
  if ((m_bPreRendered || m_bLazyLayout) && !isShowing()) {
    removeLines();
    return;
  }
  m_laidOutSize = getSize();
  m_bLaidOut = true;
  removeLines();
  m_lines.push_back(makeLine(0));
  Text* measurer = m_lines[0].get();
  const int W = getWidth();
  const std::vector<Segment> segments =
      breakLines(m_text, W, m_bAutoSize, [measurer](const String& s) { return measurer->measureTextWidth(s); });
  for (unsigned i = 0; i < segments.size(); ++i) {
    if (i >= m_lines.size()) m_lines.push_back(makeLine(i));
    Text* line = m_lines[i].get();
    line->setText(segments[i].text);
    const int w = line->getWidth(), h = line->getHeight();
    int x = segments[i].offset;
    if (m_eJustification == JustificationCenter)
      x = W / 2 - w / 2;
    else if (m_eJustification == JustificationRight)
      x = W - w + segments[i].offset;
    line->setBounds(x, static_cast<int>(i) * (m_nLineSpacing + h), w, h);
  }
  onColorChanged();
  onAlphaChanged(getOwnAlpha());
}

void MultiText::layoutChildren() {
  if (!m_bLaidOut || getSize() != m_laidOutSize) rebuildLines();
}

void MultiText::draw(DrawContext& dc) {
  if ((m_bPreRendered || m_bLazyLayout) && m_lines.empty()) rebuildLines();
  Window::draw(dc);
}

void MultiText::onColorChanged() {
  const unsigned color = getColor();
  for (const auto& line : m_lines) line->setProperty<unsigned int>("Color", color);
}

void MultiText::onAlphaChanged(unsigned char) {
  for (const auto& line : m_lines) line->setAlpha(getOwnAlpha());
}

void MultiText::onScaleFactorChanged() {
  fitWidthToText();
  fitHeightToLines();
  m_bLaidOut = false;
}

bool MultiText::onMouseLeftPress(const Point&, unsigned) {
  clicked();
  return true;
}

bool MultiText::onMouseLeftDoubleClick(const Point&, unsigned) {
  doubleClicked();
  return true;
}

}  // namespace UI
