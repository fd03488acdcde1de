/*
 * Keeps a label's text, colours, font and alignment in properties and mirrors them in members,
 * which measuring and drawing read. Setters either write a property, whose change handler does the
 * work, or store the member themselves. A change that alters the look of the text drops the cached
 * picture and asks for a repaint, and one that alters its extent also goes through updateAutoSize.
 * Widths come from the canvas's font at the frame's backing scale. Drawing paints the background
 * first, then either the cached picture or the shadow and text directly.
 */
#include "ui/widgets/Text.h"

#include <cmath>
#include <cstdlib>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"
#include "ui/graphics/MemoryDrawContext.h"

namespace UI {

namespace {

const char* const kText = "Text";
const char* const kBackgroundColor = "Background Color";
const char* const kDropShadowColor = "Drop Shadow Color";
const char* const kFont = "Font";
const char* const kHAlignment = "HAlignment";
const char* const kEllipsis = "\xE2\x80\xA6";

// False only for UTF-8 continuation bytes, 0x80 to 0xBF. Of the three bytes E2 80 A6 only E2
// starts a character, so cutting in front of such a byte keeps characters whole.
bool startsCharacter(unsigned char byte) { return byte < 0x80 || byte >= 0xC0; }

}  // namespace

Text::Text(Frame* frame, Window* parent, String name, String text, const checked_value<unsigned int>& font,
           DynamicLayout layout, const checked_value<Point>& position, const checked_value<unsigned int>& color,
           const checked_value<String>& paletteColorName, bool autoSize)
    : Window(frame, parent, std::move(name)),
      m_colorPaletteName(paletteColorName),
      m_text(std::move(text)),
      m_font(font),
      m_bAutoSize(autoSize) {
  addStyleClass("Text");
  setDynamicLayout(layout);
  setEnabled(false);
  if (findProperty("Color")) {
    // Falls back from the given colour to the frame's default, then to opaque white. Only a given
    // colour also sets the window's alpha, from its top byte: 0x80FFFFFF gives 128.
    setProperty<unsigned int>("Color", color.valid() ? color.get() : (frame ? frame->getDefaultTextColor() : 0xFFFFFFFFu));
    if (color.valid()) setAlpha(static_cast<unsigned char>(color.get() >> 24));
  }
  // Comes after the explicit colour, so a palette colour replaces it when a palette name was
  // passed.
  onPaletteChanged();

  if (Canvas* canvas = getCanvas())
    EnsureNamedEnumType<HAlignment>(canvas->getPropertySerializer(), String("TextHAlignment"));
  addStyledProperty<String>(kText, Util::PropertyTypeName::StringType(), m_text);
  getPropertyChangedSignal(kText).connect(this, [this]() {
    const String t = getText();
    if (t == m_text) return;
    m_text = t;
    // The width cache does not compare texts, so it must be invalidated here, before
    // updateAutoSize measures the new text.
    m_measured.valid = false;
    updateAutoSize(false);
    dropPicture();
    invalidate();
  });
  addStyledProperty<unsigned int>(kBackgroundColor, Util::PropertyTypeName::Color(), 0u);
  // Drawing tests whether m_backgroundColor is set, not the property. The member starts unset, and
  // this handler is connected after the default of 0 has been added.
  getPropertyChangedSignal(kBackgroundColor).connect(this, [this]() {
    m_backgroundColor = getProperty<unsigned int>(kBackgroundColor);
    invalidate();
  });
  addStyledProperty<unsigned int>(kDropShadowColor, Util::PropertyTypeName::Color(), 0u);
  getPropertyChangedSignal(kDropShadowColor).connect(this, [this]() {
    m_dropShadowColor = getProperty<unsigned int>(kDropShadowColor);
    dropPicture();
    invalidate();
  });
  addStyledProperty<unsigned int>(kFont, Util::PropertyTypeName::UInt(), 0u);
  getPropertyChangedSignal(kFont).connect(this, [this]() {
    const checked_value<unsigned int> f = getProperty<unsigned int>(kFont);
    // Compares the set flags before the values, since an index may only be read when there is one.
    const bool differs = f.valid() != m_font.valid() || (f.valid() && f.get() != m_font.get());
    m_font = f;
    if (!differs) return;
    updateAutoSize(false);
    dropPicture();
    invalidate();
  });
  addStyledProperty<HAlignment>(kHAlignment, String("TextHAlignment"), HAlignmentLeft);
  const auto readAlignment = [this]() {
    m_eHAlignment = getProperty<HAlignment>(kHAlignment).value_or(HAlignmentLeft);
  };
  getPropertyChangedSignal(kHAlignment).connect(this, readAlignment);
  // Reads the alignment once by hand, because the handler was connected only after the property
  // was added.
  readAlignment();

  if (position.valid()) setBounds(position.get().x, position.get().y, getWidth(), getHeight());
  // An empty text fits the height alone and leaves the width to the layout; any other text fits
  // both.
  updateAutoSize(m_text.IsEmpty());
}

Text::~Text() = default;

Text* createText(Frame* frame, Window* parent, const String& name) {
  return new Text(frame, parent, name, String(""), checked_value<unsigned int>(), Window::LayoutCodeMadeNoGeometry,
                  checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
}

// ---- Text and look ------------------------------------------------------------

String Text::getText() const { return getProperty<String>(kText).value_or(String("")); }

// The "Text" handler does the rest: it stores the text, refits, drops the picture and repaints,
// and does nothing for an equal text.
void Text::setText(const String& text) { setProperty<String>(kText, text); }

// Writes m_font directly and leaves the "Font" property alone. The width cache needs no reset
// here, as textWidth compares the font it measured with.
void Text::setFont(const checked_value<unsigned int>& font) {
  const bool equal = font.valid() == m_font.valid() && (!font.valid() || font.get() == m_font.get());
  if (equal) return;
  m_font = font;
  updateAutoSize(false);
  dropPicture();
  invalidate();
}

void Text::setAutoSize(bool autoSize) {
  if (autoSize == m_bAutoSize) return;
  m_bAutoSize = autoSize;
  // Switching auto-size off keeps the current size, because updateAutoSize then returns at once.
  updateAutoSize(false);
}

void Text::setPreRendered(bool preRendered) {
  if (preRendered == m_bPreRendered) return;
  m_bPreRendered = preRendered;
  // The next draw makes a new picture if one is wanted.
  dropPicture();
}

void Text::setDropShadow(const checked_value<unsigned int>& color, const Point& offset) {
  if (color.valid())
    setProperty<unsigned int>(kDropShadowColor, color.get());
  else
    m_dropShadowColor.reset();
  m_dropShadowOffset = offset;
  // Must follow the storing of both colour and offset: the fitted size includes the offset only
  // while a shadow colour is set.
  updateAutoSize(false);
  dropPicture();
  invalidate();
}

void Text::setBackground(const checked_value<unsigned int>& color, unsigned int feather) {
  m_uBackgroundFeather = feather;
  if (color.valid())
    setProperty<unsigned int>(kBackgroundColor, color.get());
  else
    m_backgroundColor.reset();
  invalidate();
}

// Null without a canvas, so callers check the result before using it.
Font* Text::font() const {
  Canvas* canvas = getCanvas();
  return canvas ? canvas->getFont(m_font, false) : nullptr;
}

float Text::scale() const { return m_pFrame ? m_pFrame->getBackingScaleFactor() : 1.0f; }

int Text::measureTextWidth(const String& text) const {
  Font* f = font();
  return f && !text.IsEmpty() ? f->measureText(text, scale()) : 0;
}

int Text::textWidth() const {
  Canvas* canvas = getCanvas();
  Font* f = font();
  // A translation may change with the language, so translated texts are measured each time.
  if (!canvas || !f || m_text.IsEmpty() || canvas->hasTranslator()) return measureTextWidth(m_text);
  const float s = scale();
  const uint64_t generation = canvas->getFontGeneration();
  // A hit needs the same font object, font generation and scale. The generation catches a change
  // of the canvas's fonts that leaves the pointer equal.
  if (m_measured.valid && m_measured.font == f && m_measured.fontGeneration == generation && m_measured.scale == s)
    return m_measured.width;
  m_measured.width = measureTextWidth(m_text);
  m_measured.font = f;
  m_measured.fontGeneration = generation;
  m_measured.scale = s;
  m_measured.valid = true;
  return m_measured.width;
}

// Without a frame, canvas or font the size is 0 by 0. An empty text has width 0 but still the
// font's line height.
Size Text::measureText(Frame* frame, const String& text, const checked_value<unsigned int>& fontIndex) {
  Canvas* canvas = frame ? frame->getCanvas() : nullptr;
  Font* f = canvas ? canvas->getFont(fontIndex, false) : nullptr;
  if (!f) return Size(0, 0);
  const float s = frame->getBackingScaleFactor();
  return Size(text.IsEmpty() ? 0 : f->measureText(text, s), f->getLineHeight());
}

// Fits the window to the text and shadow, then moves it so that its alignment anchor stays put.
// With the left edge at 50 and the width growing from 80 to 100, right alignment shifts by 20 to
// left 30, keeping the right edge at 130; centring shifts by 10 to left 40, keeping the middle at
// 90. Left alignment needs no shift.
void Text::updateAutoSize(bool heightOnly) {
  if (!m_bAutoSize) return;
  // Read before setFixedSize, as the shift is the difference between the two widths.
  const int oldWidth = getWidth();
  Font* f = font();
  int w = m_text.IsEmpty() ? 0 : textWidth();
  int h = f ? f->getLineHeight() : 0;
  if (m_dropShadowColor.valid()) {
    // A shadow takes room on whichever side it falls, so the sign is dropped: an offset of (-2, 3)
    // adds 2 to the width and 3 to the height.
    w += std::abs(m_dropShadowOffset.x);
    h += std::abs(m_dropShadowOffset.y);
  }
  if (heightOnly) {
    setFixedHeight(h);
    return;
  }
  setFixedSize(w, h);
  if (w == oldWidth) return;
  const HAlignment alignment = getProperty<HAlignment>(kHAlignment).value_or(HAlignmentLeft);
  int shift = 0;
  if (alignment == HAlignmentCenter)
    shift = (w - oldWidth) / 2;
  else if (alignment == HAlignmentRight)
    shift = w - oldWidth;
  if (shift != 0) setBounds(m_rect.left - shift, m_rect.top, w, h);
}

checked_value<unsigned int> Text::getCharacterIndexAt(const Point& pt) const {
  const String text = m_text;
  if (text.IsEmpty()) return checked_value<unsigned int>();
  const unsigned length = text.Length();
  int before = 0;
  for (unsigned i = 0; i < length; ++i) {
    const int after = measureTextWidth(text.Left(i + 1));
    // The caret goes to the nearer side of a character, split at its middle. If "a" ends at 10 and
    // "ab" at 20, x below 5 gives 0, 5 to 14 gives 1, and from 15 on the result is the length, 2.
    if (pt.x < (before + after) / 2) return checked_value<unsigned int>(i);
    before = after;
  }
  return checked_value<unsigned int>(length);
}

// Adds characters from the front, the back or both until the joined text is too wide, then takes
// back the last step. With every character and the ellipsis 10 wide and maxWidth 40, "abcdef"
// becomes "abc…" for End and "ab…f" for Middle. A text that fits is returned unchanged; if not
// even the ellipsis fits, the result is empty.
String Text::ellipsize(const String& source, int maxWidth, EllipsisMode mode) const {
  if (measureTextWidth(source) <= maxWidth) return source;
  const String ellipsis(kEllipsis);
  if (measureTextWidth(ellipsis) > maxWidth) return String("");
  const bool takesTail = mode == EllipsisMode::Middle || mode == EllipsisMode::Start;
  const bool takesHead = mode != EllipsisMode::Start;
  const unsigned length = source.Length();
  const char* bytes = source.CStr();
  std::string head, tail;
  std::vector<unsigned> tailLengths;  // bytes of each character taken from the back, latest last
  unsigned started = 0, takenFromBack = 0;
  unsigned back = length;  // the back characters start at this byte
  const auto joined = [&]() { return String(head + kEllipsis + tail); };
  // The text before the last step fitted, so at most one character per side has to go. The tail
  // gives way first, which is why Middle can keep one character more in front.
  const auto overflow = [&]() -> String {
    if (takesTail && !tail.empty()) {
      tail.erase(0, tailLengths.back());
      tailLengths.pop_back();
      if (measureTextWidth(joined()) <= maxWidth) return joined();
    }
    if (!head.empty()) {
      size_t cut = head.size();
      while (cut > 0 && !startsCharacter(static_cast<unsigned char>(head[cut - 1]))) --cut;
      head.erase(cut > 0 ? cut - 1 : 0);
    }
    return joined();
  };
  for (unsigned i = 0; i < length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (startsCharacter(byte)) {
      ++started;
      // Tested only where a character starts, when the head holds whole characters.
      if (measureTextWidth(joined()) > maxWidth) return overflow();
    }
    if (takesHead) head += static_cast<char>(byte);
    if (!takesTail) continue;
    // Takes one whole character from the back for each one started at the front; continuation
    // bytes leave the counts equal and add nothing.
    while (takenFromBack < started && back > 0) {
      unsigned first = back - 1;
      while (first > 0 && !startsCharacter(static_cast<unsigned char>(bytes[first]))) --first;
      tail.insert(0, bytes + first, back - first);
      tailLengths.push_back(back - first);
      back = first;
      ++takenFromBack;
    }
  }
  // The last character was added after the final test in the loop, so it is tested here.
  if (measureTextWidth(joined()) > maxWidth) return overflow();
  return joined();
}

// ---- Drawing ---------------------------------------------------------------------

void Text::textPositions(int windowWidth, int textWidth, Point& text, Point& shadow) const {
  int x = 0;
  if (m_eHAlignment == HAlignmentRight)
    x = windowWidth - textWidth;
  else if (m_eHAlignment == HAlignmentCenter)
    x = (windowWidth - textWidth) / 2;
  int y = 0;
  if (m_dropShadowColor.valid()) {
    // A shadow that falls left or up pushes the text the other way to stay inside the window. For
    // left alignment and offset (-2, 1) the text is at (2, 0) and the shadow at (0, 1).
    x += std::max(-m_dropShadowOffset.x, 0);
    y += std::max(-m_dropShadowOffset.y, 0);
  }
  text = Point(x, y);
  shadow = Point(x + m_dropShadowOffset.x, y + m_dropShadowOffset.y);
}

void Text::drawTextAndShadow(DrawContext& dc, unsigned char alpha) {
  Font* f = font();
  if (!f || m_text.IsEmpty()) return;
  Point at, shadow;
  textPositions(getWidth(), textWidth(), at, shadow);
  // The shadow is drawn first so that the text covers it, at three quarters of the opacity: 255
  // becomes 191.
  if (m_dropShadowColor.valid())
    dc.drawText(f, shadow, m_text, m_dropShadowColor.get(), static_cast<unsigned char>((alpha * 3) >> 2));
  dc.drawText(f, at, m_text, getColor(), alpha);
}

std::shared_ptr<DIBits> Text::renderPicture(const Size& size, float s) {
  if (size.width <= 0 || size.height <= 0) return nullptr;
  MemoryDrawContext picture("Pre-rendered Text");
  picture.setSize(size, s);
  picture.clear();
  picture.setOrigin(Point(0, 0));
  // Rect takes left, right, top, bottom with inclusive edges, hence the -1.
  picture.setClip(Rect(0, size.width - 1, 0, size.height - 1));
  // Rendered at full opacity, since draw applies the effective alpha to the finished picture.
  drawTextAndShadow(picture, 255);
  return picture.snapshot();
}

std::shared_ptr<DIBits> Text::renderTextPicture(Font* font, const String& text, unsigned int color, const Size& size,
                                                float s) {
  if (size.width <= 0 || size.height <= 0) return nullptr;
  MemoryDrawContext picture("Pre-rendered Text");
  picture.setSize(size, s);
  picture.clear();
  picture.setOrigin(Point(0, 0));
  picture.setClip(Rect(0, size.width - 1, 0, size.height - 1));
  // Without a font or text the picture stays clear, but it is still returned.
  if (font && !text.IsEmpty()) picture.drawText(font, Point(0, 0), text, color, 255);
  return picture.snapshot();
}

void Text::draw(DrawContext& dc) {
  const int W = getWidth(), H = getHeight();
  // A picture is tied to the scale it was made at. For a window without area renderPicture returns
  // null, and the text is drawn directly below.
  if (m_bPreRendered && !m_text.IsEmpty() &&
      (!m_cachedBitmap || m_cachedBitmap->getScaleFactor() != dc.getScaleFactor()))
    m_cachedBitmap = renderPicture(Size(W, H), dc.getScaleFactor());

  if (m_backgroundColor.valid()) {
    const unsigned int color = m_backgroundColor.get();
    const unsigned char A = static_cast<unsigned char>(color >> 24);
    const int N = static_cast<int>(m_uBackgroundFeather);
    if (N == 0) {
      dc.fillRect(Rect(0, W - 1, 0, H - 1), 1, color, A);
    } else {
      const int ringStyle = m_pFrame && m_pFrame->getBackingScaleFactor() > 1.0f ? 1 : 0;
      for (int i = 0; i < N; ++i) {
        // Samples the opacity at the middle of each step, rising inwards: with A 255 and N 4 the
        // rings get 32, 96, 159 and 223, and the inner area 255.
        const float a = std::round(A * (i + 0.5f) / N);
        dc.fillRect(Rect(i, W - 1 - i, i, H - 1 - i), ringStyle, color, static_cast<unsigned char>(a));
      }
      dc.fillRect(Rect(N, W - 1 - N, N, H - 1 - N), 1, color, A);
    }
  }

  // The picture holds only text and shadow, so the background above is painted each time.
  if (m_bPreRendered && m_cachedBitmap) {
    dc.drawDIBits(m_cachedBitmap.get(), m_cachedBitmap->getLogicalRect(), Point(0, 0), getEffectiveAlpha());
    return;
  }
  drawTextAndShadow(dc, getEffectiveAlpha());
}

// ---- Window operations -----------------------------------------------------------

bool Text::isAccessibilityIgnored() { return false; }

void Text::onColorChanged() {
  // The text colour is part of the picture.
  dropPicture();
  invalidate();
}

void Text::onAlphaChanged(unsigned char) {
  dropPicture();
  invalidate();
}

void Text::onPaletteChanged() {
  if (!m_colorPaletteName.valid()) return;
  // A name the palette lacks gives 0, which makes the label fully transparent.
  const unsigned int color = getPaletteColor(m_colorPaletteName.get()).value_or(0u);
  setProperty<unsigned int>("Color", color);
  setAlpha(static_cast<unsigned char>(color >> 24));
}

// Only the size is refitted; draw itself notices that the picture has another scale.
void Text::onScaleFactorChanged() { updateAutoSize(false); }

bool Text::onMouseLeftPress(const Point&, unsigned) {
  pressed();
  return true;
}

bool Text::onMouseLeftRelease(const Point&, unsigned) { return false; }

bool Text::onMouseLeftDoubleClick(const Point&, unsigned) {
  doubleClicked();
  return true;
}

bool Text::onMouseRightPress(const Point& pt, unsigned modifiers) {
  rightPressed(localToFrame(pt), modifiers);
  return true;
}

}  // namespace UI
