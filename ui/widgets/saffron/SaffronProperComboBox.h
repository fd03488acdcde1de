#pragma once

#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/widgets/ComboBox.h"

namespace UI {

class DIBits;

// The styled drop-down selector: a palette-coloured field with a button
// area and an arrow image at its right end, optional step buttons that
// select the previous or next item without opening the list, and four
// style properties that override its text and arrow colours.
class SaffronProperComboBox : public ComboBox {
 public:
  static constexpr int kButtonWidth = 10;
  static constexpr int kButtonMaxHeight = 16;
  static constexpr int kStepWidth = 12;
  static constexpr int kStepHeight = 7;
  static constexpr int kRowHeight = 23;

  SaffronProperComboBox(Frame* frame, Window* parent, String name, const String& label,
                        Controller::EnumParam* param);
  SaffronProperComboBox(Frame* frame, Window* parent, String name, const String& label, const String& keyPath);
  ~SaffronProperComboBox() override;

  void setStepButtons(bool shown, bool reversed) { setLookFlags(shown, reversed); }
  bool getStepButtonsShown() const { return m_bStepButtons; }
  bool getStepDirectionReversed() const { return m_bStepReversed; }
  // Only switching framed mode on has an effect.
  void setFramed(bool framed);
  bool isFramed() const { return m_bFramed; }
  void setMaxPopupHeight(int height) { m_nMaxPopupHeight = height; }
  void setScrollToHighlightOnOpen(bool on) { m_bScrollToHighlight = on; }
  bool getScrollToHighlightOnOpen() const { return m_bScrollToHighlight; }
  // Scrolls the list to the row (the top when unset).
  void scrollPopupTo(checked_value<unsigned int> row);
  int getPreferredPopupWidth() { return getItemsWidth(); }
  int getPreferredWidth() { return getFittingWidth(); }
  Rect getTextRect() { return getEditArea(); }

  // Geometry of the last layout, in the box's coordinates.
  const Rect& getButtonArea() const { return m_buttonArea; }
  const Rect& getStepUpRect() const { return m_stepUpRect; }
  const Rect& getStepDownRect() const { return m_stepDownRect; }
  const Rect& getStepUpHitArea() const { return m_stepUpHit; }
  const Rect& getStepDownHitArea() const { return m_stepDownHit; }

  unsigned int getTextColor() const { return m_uTextColor; }
  unsigned int getButtonMarkingColor() const { return m_uMarkingColor; }
  unsigned int getLabelColor() const { return m_uLabelColor; }
  unsigned int getOutlineColor() const { return m_uOutlineColor; }
  unsigned int getFillColor() const { return m_uFillColor; }
  unsigned int getButtonOutlineColor() const { return m_uButtonOutlineColor; }
  unsigned int getButtonFillColor() const { return m_uButtonFillColor; }
  unsigned char getButtonPressedAlpha() const { return m_uPressedAlpha; }
  unsigned char getButtonUnpressedAlpha() const { return m_uUnpressedAlpha; }
  bool isButtonPressed() const { return m_bButtonPressed; }
  bool isStepUpPressed() const { return m_bStepUpPressed; }
  bool isStepDownPressed() const { return m_bStepDownPressed; }

  // The images as drawn: this box's own tinted copies.
  DIBits* getStepUpImage() const { return m_stepUp.get(); }
  DIBits* getStepDownImage() const { return m_stepDown.get(); }
  DIBits* getButtonArrowImage() const { return m_arrow.get(); }

  // ---- Combo box operations ------------------------------------------------------
  void setLookFlags(bool shown, bool reversed) override;
  int getItemsWidth() override;
  int getFittingWidth() override;
  int getMaxPopupHeight() override;
  Rect getEditArea() override;

  // ---- Window operations ---------------------------------------------------------
  void draw(DrawContext& dc) override;
  String getAccessibilityText() override;
  void onEnabledChanged(bool enabled) override;
  void layoutChildren() override;
  void onPaletteChanged() override;
  void onFocusGained() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;

  Signal<> mousePressed;
  Signal<> rightMousePressed;
  Signal<> focusGained;

 protected:
  // The selected text in the text colour, clipped left of the buttons.
  void drawText(DrawContext& dc);
  // Replaces the button arrow's source image and tints a copy of it.
  void setButtonArrowSource(const std::shared_ptr<DIBits>& image);
  // Makes the three drawn images copies of their sources in the colour
  // (kept when the colour did not change since the last tint).
  void tintImages(unsigned int color);
  // round(alpha * effective alpha / 255).
  unsigned char scaled(unsigned int alpha) const;

 private:
  void init();
  void onUserSelection();
  void chooseTextAndMarkingColors();
  void refreshList();
  int margin(unsigned int count) const;

  std::shared_ptr<DIBits> m_stepUpSource, m_stepDownSource, m_arrowSource;
  std::shared_ptr<DIBits> m_stepUp, m_stepDown, m_arrow;
  checked_value<unsigned int> m_tint;
  bool m_bButtonPressed = false;
  bool m_bStepUpPressed = false;
  bool m_bStepDownPressed = false;
  bool m_bStepButtons = false;
  bool m_bStepReversed = false;
  bool m_bScrollToHighlight = false;
  int m_nMaxPopupHeight = 150;
  bool m_bFramed = false;
  Rect m_buttonArea, m_stepUpRect, m_stepDownRect, m_stepUpHit, m_stepDownHit;
  unsigned int m_uLabelColor = 0, m_uOutlineColor = 0, m_uFillColor = 0, m_uButtonOutlineColor = 0,
               m_uButtonFillColor = 0, m_uMarkingColor = 0, m_uTextColor = 0;
  unsigned char m_uPressedAlpha = 0, m_uUnpressedAlpha = 0;
};

// The styled list of a combo box: rows 23 pixels high with a highlight and
// dotted separators. It works for any combo box owner.
class SaffronProperComboBoxPopup : public ComboBoxPopup {
 public:
  SaffronProperComboBoxPopup(Native::HostWindow* host, ComboBox* owner);
  ~SaffronProperComboBoxPopup() override;

  Size getPreferredSize() override;
  Point getPopupOffset() override;
  Rect getRowRect(unsigned int row) override;
  int getRowHeight() override;
  void onBeforeShown() override;
  void onClosing() override;

  void draw(DrawContext& dc) override;
  void onPaletteChanged() override;

  // The highlight follows the pointer while the wheel scrolls the list.
  void onScrolled(const Point& scrollPosition);

  unsigned int textColor = 0, selectedTextColor = 0, frameColor = 0, backgroundColor = 0, separatorColor = 0,
               selectedColor = 0;

 private:
  int scrollBarWidth() const;
};

}  // namespace UI
