#pragma once

#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace UI {

class MultiText;
class Text;

// The text field: shows its text through a child label (or a multi-line
// text), and on a click, F2 or Enter runs the platform's inline editor over
// itself; the committed text is checked against the numeric rules (range,
// decimals, hexadecimal input, rejected characters) before it is stored.
// It draws nothing of its own: border, fill and background are properties
// that derived looks draw.
class Edit : public Window {
 public:
  Edit(Frame* frame, Window* parent, const String& name, const String& text, bool multiLine = false);
  ~Edit() override;

  const String& getText() const { return m_text; }
  // Applies the input rules; emits textChanged when the text changed.
  void setText(const String& text);
  // Stores the value (not clamped) and shows it formatted; no signal.
  void setValue(float value);
  const checked_value<float>& getValue() const { return m_value; }
  void setFont(unsigned int font);
  void setMaxDecimals(int maxDecimals);
  void setBackgroundColor(unsigned int color);
  void setDrawBorder(bool draw) { m_bDrawBorder = draw; }
  bool getDrawBorder() const { return m_bDrawBorder; }
  bool getDrawFill() const { return m_bDrawFill; }
  const checked_value<unsigned int>& getTextColor() const { return m_textColor; }
  const checked_value<unsigned int>& getBorderColor() const { return m_borderColor; }
  const checked_value<unsigned int>& getBackgroundColorValue() const { return m_backgroundColor; }
  bool isEditing() const { return m_bEditing; }
  Text* getTextWindow() const { return m_pTextWindow; }
  MultiText* getMultiTextWindow() const { return m_pMultiTextWindow; }
  // Opens the inline editor (owners move editing between fields with it).
  void beginInlineEdit();

  // The text that the input rules make of a text, with the value it reads.
  String validateInput(const String& text, checked_value<float>& value) const;
  String formatValue(const checked_value<float>& value) const;

  // ---- Window operations ------------------------------------------------------------
  void draw(DrawContext& dc) override;
  bool isTextEntry() override;
  String getTypeName() override;
  String getAccessibilityText() override;
  bool isAccessibilityIgnored() override;
  void onEnabledChanged(bool enabled) override;
  void layoutChildren() override;
  void onColorChanged() override;
  void onAlphaChanged(unsigned char ownAlpha) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onKeyDown(unsigned key, unsigned modifiers, bool isRepeat) override;

  // ---- Edit field operations, in slot order -------------------------------------------
  virtual void onBorderColorChanged();
  virtual void onBackgroundColorChanged();
  virtual void onBorderTypeChanged();
  virtual checked_value<unsigned int> getCharacterIndexAt(const Point& pt);

  Signal<> editStarted;
  Signal<> editCommitted;
  Signal<> textChanged;

  // Settings owners set directly; they take effect at the next formatting,
  // layout, display or edit. Numeric input is on while maxValue >= minValue.
  int alignment = 0;
  float minValue = 1.0f;
  float maxValue = 0.0f;
  int decimals = 1;
  bool adaptiveDecimals = false;
  checked_value<float> defaultValue;
  int margin = 3;
  bool dimWhenDisabled = true;
  bool editable = true;
  bool allowHex = false;
  bool ellipsize = false;
  std::vector<char> rejectedCharacters;

 protected:
  void updateDisplayedText();
  // Forgets the border colour without touching its property.
  void clearBorderColor() { m_borderColor.reset(); }

 private:
  bool m_bMultiLine;
  Text* m_pTextWindow = nullptr;
  MultiText* m_pMultiTextWindow = nullptr;
  String m_text;
  int m_nMaxDecimals = 2;
  checked_value<float> m_value;
  bool m_bDrawBorder = true;
  bool m_bToolTipShowsText = false;
  String m_savedToolTip;
  bool m_bHasSavedToolTip = false;
  checked_value<unsigned int> m_backgroundColor;
  checked_value<unsigned int> m_textColor;
  checked_value<unsigned int> m_borderColor;
  bool m_bEditing = false;
  bool m_bDrawFill = false;
};

}  // namespace UI
