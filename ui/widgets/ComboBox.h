#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/ParamView.h"
#include "ui/core/Window.h"

namespace UI {

class ComboBoxPopup;
class Font;
class ScrollView;
class Text;

namespace Native {
class HostWindow;
}

// The drop-down selector: one line of text (the selected item, or a free
// text) in a one-pixel border, optionally with a label beside it, and a
// list of items in a pop-up window of its own. Bound to an enumeration
// parameter, its items are the parameter's value texts and a user's choice
// sets the parameter as one gesture and names the undo step. It can also
// be an editable (numeric) entry through the inline editor.
class ComboBox : public Window, public ParamView<unsigned int> {
 public:
  enum PopupCreation { CreatePopup = 0, NoPopup = 1 };
  enum Does_initDerivedParamView { No = 0, Yes = 1 };

  ComboBox(Frame* frame, Window* parent, String name, const String& label, Controller::EnumParam* param,
           const checked_value<unsigned int>& color = checked_value<unsigned int>(),
           PopupCreation popup = CreatePopup);
  ComboBox(Frame* frame, Window* parent, String name, const String& label, const String& keyPath,
           const checked_value<unsigned int>& color = checked_value<unsigned int>(),
           PopupCreation popup = CreatePopup);
  ComboBox(Frame* frame, Window* parent, String name, Does_initDerivedParamView init, const String& label,
           Controller::EnumParam* param);
  ComboBox(Frame* frame, Window* parent, String name, Does_initDerivedParamView init, const String& label,
           const String& keyPath);
  ~ComboBox() override;

  // ---- Items and selection --------------------------------------------------------
  void addItem(const String& text, const checked_value<float>& value = checked_value<float>());
  void insertItem(unsigned int index, const String& text, const checked_value<float>& value = checked_value<float>());
  void setItem(unsigned int index, const String& text, const checked_value<float>& value = checked_value<float>());
  void removeItem(unsigned int index);
  void clearItems();
  void setItems(const std::vector<String>& items);
  void setItemColors(const std::vector<unsigned int>& colors);
  const std::vector<unsigned int>& getItemColors() const { return m_itemColors; }
  const std::vector<String>& getItems() const { return m_items; }
  unsigned int getItemCount() const { return static_cast<unsigned int>(m_items.size()); }
  const checked_value<unsigned int>& getSelection() const { return m_selection; }
  String getSelectedText() const;
  const String& getFreeText() const { return m_freeText; }
  void setFreeText(const String& text);
  // A user's choice: sets the selection, emits the user signals and names
  // the undo step (nested choices from signal handlers are dropped).
  void selectByUser(unsigned int index);
  // Selects the first item containing the pattern, case-insensitively.
  bool selectItemContaining(const String& pattern);
  void resetToDefault();
  void accessibilityPress();
  bool isSelecting() const { return m_bSelecting; }

  // ---- Label ------------------------------------------------------------------------
  void setLabelText(const String& text);
  String getLabelText() const;
  int getLabelWidth() const;
  Text* getLabel() const { return m_pLabel; }
  void setLabelGap(int gap);
  int getLabelGap() const { return m_nLabelGap; }
  void setHideTextWhenDisabled(bool hide);
  bool getHideTextWhenDisabled() const { return m_bHideTextWhenDisabled; }

  // ---- Font -----------------------------------------------------------------------------
  // The canvas's font of that index draws the text and the list; unset, the
  // canvas's default font.
  void setFont(const checked_value<unsigned int>& font);
  const checked_value<unsigned int>& getFont() const { return m_font; }
  // That font; null without a canvas.
  Font* getTextFont() const;

  // ---- Pop-up -------------------------------------------------------------------------
  Native::HostWindow* getPopupHost() const { return m_pPopupHost.get(); }
  ComboBoxPopup* getPopup() const { return m_pPopup; }
  ScrollView* getPopupScrollView() const { return m_pPopupScrollView; }
  void setPopup(ComboBoxPopup* popup);
  void connectPopup();
  // Opens the list; the point is in box coordinates.
  void showPopup(const Point& point, bool fromPress);
  checked_value<int> getPopupScrollBarWidth() const;
  // The pointer position in list coordinates for a point of the box.
  Point boxToPopup(const Point& point) const;
  const checked_value<Point>& getOpenPosition() const { return m_openPosition; }
  bool hasMovedSinceOpen() const { return m_bMovedSinceOpen; }
  void setMovedSinceOpen(bool moved) { m_bMovedSinceOpen = moved; }
  bool isOpenedByPress() const { return m_bOpenedByPress; }

  // ---- Editable entry ------------------------------------------------------------------
  void setEditable(bool editable);
  bool isEditable() const { return m_bEditable; }
  // Runs the inline editor over the box; true on commit, with the text.
  bool editInline(String& out, const checked_value<String>& initial);
  checked_value<float> getSelectedValue() const;
  void selectByValue(float value);
  void selectByNumericText(const String& text);
  const checked_value<unsigned int>& getCursorTimer() const { return m_cursorTimer; }

  // ---- Combo box operations, in slot order ----------------------------------------------
  virtual void setLookFlags(bool, bool);
  virtual void setSelection(checked_value<unsigned int> selection);
  virtual void setBorderColor(unsigned int color);
  virtual int getItemsWidth();
  virtual int getFittingWidth();
  void setParam(Controller::EnumParam* param) override;
  Controller::Param<unsigned int>* getParamBase() override;
  Controller::EnumParam* getParam() override;
  virtual void populateFromParam();
  virtual void setValue(unsigned int value);
  virtual void onBeforePopupShown();
  virtual void onPopupClosing();
  virtual bool upDownOpensPopup();
  virtual bool leftRightOpensPopup();
  virtual int getMaxPopupHeight();
  virtual Rect getEditArea();

  // ---- Parameter view -----------------------------------------------------------------
  void onParamBound() override { populateFromParam(); }
  void onParamChanged(unsigned int value) override;

  // ---- Window operations ------------------------------------------------------------------
  void draw(DrawContext& dc) override;
  String getTypeName() override;
  String getAccessibilityText() override;
  bool isAccessibilityIgnored() override;
  void onShow() override;
  void onHide() override;
  void layoutChildren() override;
  void onTimer(unsigned timerId) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onKeyDown(unsigned key, unsigned modifiers, bool isRepeat) override;

  Signal<> userSelected;
  Signal<unsigned int> userSelectedIndex;
  Signal<> userChanged;
  Signal<String> textEntered;
  Signal<> optionClicked;

  // Settings owners set directly.
  int textMargin = 4;
  Point labelOffset{0, 0};
  bool labelAbove = false;
  // Numeric entry is on while maximum >= minimum.
  value_range<float> valueRange{1.0f, 0.0f};
  int decimals = 1;

 protected:
  // The row that the open list shows under a point of the box: the point lies
  // in the pop-up window and in the list's scroll view, off its scroll bars.
  checked_value<unsigned int> getShownRowAt(const Point& point) const;
  // Ends the press that opened the list. After a drag into the list the
  // release point's shown row is chosen, or the list closes without a choice;
  // then the press tracking is reset, a capture the box holds ends and the
  // box repaints.
  void endPress(const Point& point);

 private:
  void commonInit(const String& label, const checked_value<unsigned int>& color, PopupCreation popup,
                  Does_initDerivedParamView init);
  void makeLabel(const String& text);
  void createPopupMachinery(const checked_value<unsigned int>& color, PopupCreation popup);
  bool itemListsAgree() const { return m_items.size() == m_itemValues.size(); }
  void step(bool forward);
  checked_value<float> numberOfItem(unsigned int index) const;
  void editFromPress();
  bool holdsCapture() const;

  std::vector<String> m_items;
  std::vector<checked_value<float>> m_itemValues;
  std::vector<unsigned int> m_itemColors;
  checked_value<unsigned int> m_selection;
  checked_value<unsigned int> m_defaultValue;
  String m_freeText;
  checked_value<unsigned int> m_font;
  Text* m_pLabel = nullptr;
  bool m_bHideTextWhenDisabled = true;
  int m_nLabelGap = 3;
  unsigned int m_uBorderColor = 0xFF888888u;
  bool m_bParamDriven = false;
  bool m_bSelecting = false;

  std::unique_ptr<Native::HostWindow> m_pPopupHost;
  ComboBoxPopup* m_pPopup = nullptr;
  ScrollView* m_pPopupScrollView = nullptr;
  checked_value<Point> m_openPosition;
  Point m_pressPosition{0, 0};
  bool m_bOpenedByPress = false;
  bool m_bReleaseChooses = false;
  bool m_bMovedSinceOpen = false;

  bool m_bEditable = false;
  checked_value<unsigned int> m_cursorTimer;
};

// The list of a combo box in its pop-up window: one row per item, as high
// as the box, with a highlighted row that follows the pointer and the
// arrow keys.
class ComboBoxPopup : public Window {
 public:
  ComboBoxPopup(Native::HostWindow* host, ComboBox* comboBox);
  ~ComboBoxPopup() override;

  // ---- List operations, in slot order ---------------------------------------------------
  virtual Size getPreferredSize();
  virtual Point getPopupOffset();
  virtual checked_value<unsigned int> getHoverIndex();
  virtual void setHoverIndex(checked_value<unsigned int> index);
  virtual Rect getRowRect(unsigned int row);
  virtual void chooseRow(unsigned int row);
  virtual int getRowHeight();
  virtual checked_value<unsigned int> getRowAt(const Point& point);
  virtual void onHoverMovedByKey(unsigned int row);
  virtual void onBeforeShown();
  virtual void onClosing();

  void chooseAt(const Point& point);
  void closePopup();
  bool isShown() const { return m_bShown; }
  void setShown(bool shown) { m_bShown = shown; }
  ComboBox* getComboBox() const { return m_pComboBox; }
  Native::HostWindow* getHost() const { return m_pHost; }

  void draw(DrawContext& dc) override;
  bool isAccessibilityIgnored() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onKeyDown(unsigned key, unsigned modifiers, bool isRepeat) override;

  Signal<unsigned int> rowChosen;
  Signal<> hoverMovedByKey;

  unsigned int borderColor = 0xFF888888u;
  unsigned int fillColor = 0xFF222222u;
  unsigned int hoverColor = 0xFF888888u;

 private:
  Native::HostWindow* m_pHost;
  ComboBox* m_pComboBox;
  checked_value<unsigned int> m_hoverIndex;
  bool m_bShown = false;
};

// The framework's creator of list windows (the canvas's creation hook);
// null when none is installed.
ComboBoxPopup* createComboBoxPopup(Canvas* canvas, Native::HostWindow* host, ComboBox* comboBox);

}  // namespace UI
