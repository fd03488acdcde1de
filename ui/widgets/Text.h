#pragma once

#include <cstdint>
#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/core/Window.h"

namespace UI {

class DIBits;
class Font;

// Where ellipsize shortens a text: End keeps the beginning, Middle both
// ends, Start the end.
enum class EllipsisMode { End = 0, Middle = 1, Start = 2 };

// A single-line text label in one font, in its "Color" at its opacity, with
// an optional drop shadow and a background with soft edges. It can size
// itself to its text, keeping its alignment anchor, and draw from a cached
// picture of its text. It starts disabled, so it takes no mouse input until
// its owner enables it.
class Text : public Window {
 public:
  Text(Frame* frame, Window* parent, String name, String text, const checked_value<unsigned int>& font,
       DynamicLayout layout, const checked_value<Point>& position, const checked_value<unsigned int>& color,
       const checked_value<String>& paletteColorName, bool autoSize);
  ~Text() override;

  // The "Text" property (empty when missing or not a String).
  String getText() const;
  // Through the "Text" property.
  void setText(const String& text);
  const checked_value<unsigned int>& getFont() const { return m_font; }
  void setFont(const checked_value<unsigned int>& font);
  bool isAutoSize() const { return m_bAutoSize; }
  void setAutoSize(bool autoSize);
  bool isPreRendered() const { return m_bPreRendered; }
  void setPreRendered(bool preRendered);
  // An unset colour removes the shadow and leaves its property alone.
  void setDropShadow(const checked_value<unsigned int>& color, const Point& offset);
  // An unset colour removes the background and leaves its property alone.
  void setBackground(const checked_value<unsigned int>& color, unsigned int feather);
  HAlignment getHAlignment() const { return m_eHAlignment; }
  const checked_value<unsigned int>& getDropShadowColor() const { return m_dropShadowColor; }
  const checked_value<unsigned int>& getBackgroundColor() const { return m_backgroundColor; }
  bool hasCachedPicture() const { return m_cachedBitmap != nullptr; }

  // Width of a text in the label's font at the frame's backing scale.
  int measureTextWidth(const String& text) const;
  // Width of a text in a font of the frame's canvas, and the font's line height.
  static Size measureText(Frame* frame, const String& text, const checked_value<unsigned int>& font);
  // The byte index of the caret for an x position; unset for an empty text.
  checked_value<unsigned int> getCharacterIndexAt(const Point& pt) const;
  // The text shortened with "…" to fit maxWidth; never splits a UTF-8 character.
  String ellipsize(const String& source, int maxWidth, EllipsisMode mode) const;

  // Renders the text as drawing it would, into a picture of the given size
  // at the given scale (transparent elsewhere).
  std::shared_ptr<DIBits> renderPicture(const Size& size, float scale);
  // A text in one colour at the top-left corner of a transparent picture.
  static std::shared_ptr<DIBits> renderTextPicture(Font* font, const String& text, unsigned int color,
                                                   const Size& size, float scale);

  // ---- Window operations -----------------------------------------------------
  void draw(DrawContext& dc) override;
  bool isAccessibilityIgnored() override;
  void onColorChanged() override;
  void onAlphaChanged(unsigned char ownAlpha) override;
  void onPaletteChanged() override;
  void onScaleFactorChanged() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;

  Signal<> pressed;
  Signal<> doubleClicked;
  // The press position in frame coordinates and the modifier flags.
  Signal<Point, unsigned int> rightPressed;

 private:
  Font* font() const;
  float scale() const;
  void updateAutoSize(bool heightOnly);
  void dropPicture() { m_cachedBitmap.reset(); }
  // Where the text and (with a shadow) the shadow are drawn.
  void textPositions(int windowWidth, int textWidth, Point& text, Point& shadow) const;
  void drawTextAndShadow(DrawContext& dc, unsigned char alpha);
  // measureTextWidth(m_text), kept until the text, the font, the canvas's
  // fonts or the scale change.
  int textWidth() const;

  checked_value<String> m_colorPaletteName;
  String m_text;
  checked_value<unsigned int> m_font;
  bool m_bPreRendered = false;
  bool m_bAutoSize;
  HAlignment m_eHAlignment = HAlignmentLeft;
  checked_value<unsigned int> m_dropShadowColor;
  checked_value<unsigned int> m_backgroundColor;
  Point m_dropShadowOffset;
  unsigned int m_uBackgroundFeather = 0;
  std::shared_ptr<DIBits> m_cachedBitmap;
  struct MeasuredText {
    bool valid = false;
    const Font* font = nullptr;
    uint64_t fontGeneration = 0;
    float scale = 0.0f;
    int width = 0;
  };
  mutable MeasuredText m_measured;
};

// A label as layouts make it: empty text, font 0, auto-size on.
Text* createText(Frame* frame, Window* parent, const String& name);

}  // namespace UI
