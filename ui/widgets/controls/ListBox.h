/*
 * Declares a scrolling list and the rows it is made of. The list keeps its rows in one vector, and
 * the index in that vector is the handle by which callers read and change a row. A row holds its
 * own text, icon, font, colours and state flags, while the similar members of the list are the
 * values for rows still to come. Mouse and keyboard input enters through the overridden handlers,
 * and the outcome is reported through the public signals. Optional values use checked_value, so
 * unset is a state apart from zero.
 */
#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace Controller {
// Forward declarations suffice because this header uses the two parameter classes through shared
// pointers alone; code that calls into a parameter needs the full type.
class BoolParam;
class FloatParam;
}

namespace UI {

// Used here through pointers, so changes to these controls do not recompile the users of this
// header. Code that follows getScrollView(), getCheckBox() or getScrubText() has to include the
// matching header itself.
class CheckBox;
class DIBits;
class ScrollBar;
class ScrollView;
class ScrubText;

// One row of a list box: a text with an optional icon, value or colour
// swatch, an optional embedded scrub text or check box, and its state colours.
class ListBoxItem : public Window {
 public:
  // Font, selected flag and margin have no initialiser below, so the constructor must set them.
  // The six colours share one type: text, selected text, highlight fill, highlight text, selected
  // fill, background fill. A swapped pair still compiles, and setColors() uses a different order.
  ListBoxItem(Frame* frame, Window* parent, String name, String text, unsigned font, std::shared_ptr<DIBits> icon,
              int height, bool selected, checked_value<unsigned int> textColor,
              checked_value<unsigned int> selectedTextColor, checked_value<unsigned int> highlightFillColor,
              checked_value<unsigned int> highlightTextColor, checked_value<unsigned int> selectedFillColor,
              checked_value<unsigned int> backgroundFillColor, unsigned margin,
              checked_value<int> ellipsisMode = checked_value<int>());
  ~ListBoxItem() override;

  void draw(DrawContext& dc) override;
  // A row reports the list's name and not one of its own, so a search by type name has to look for
  // this string.
  String getTypeName() override { return "ListBox"; }
  bool isAccessibilityIgnored() override { return false; }

  // Stores the text; the tool tip is the override when set, else the text
  // when it is wider than the parent, else empty.
  void setText(const String& text);
  const String& getText() const { return m_text; }
  // The text as drawn: with the value and the swatch's hexadecimal colour.
  String getDisplayText() const;
  // Here the highlight text colour comes last, whereas the constructor takes it fourth, right
  // after the highlight fill. Copying an argument list from one to the other compiles but mixes up
  // three colours.
  void setColors(checked_value<unsigned int> text, checked_value<unsigned int> selectedText,
                 checked_value<unsigned int> highlightFill, checked_value<unsigned int> selectedFill,
                 checked_value<unsigned int> backgroundFill, checked_value<unsigned int> highlightText);
  void setDividerColor(checked_value<unsigned int> color);
  checked_value<unsigned int> getDividerColor() const { return m_dividerColor; }
  // Stores the icon and nothing more: no redraw is requested here, which is also true of the other
  // inline setters of this class.
  void setIcon(std::shared_ptr<DIBits> icon) { m_icon = std::move(icon); }
  const std::shared_ptr<DIBits>& getIcon() const { return m_icon; }
  int getIconColumnWidth() const;
  void setToolTipOverride(const checked_value<String>& text);
  void attachScrubText(std::shared_ptr<Controller::FloatParam> param);
  // The pointer starts as null, so test it before use; the same goes for getCheckBox().
  ScrubText* getScrubText() const { return m_pScrubText; }
  void attachCheckBox(std::shared_ptr<Controller::BoolParam> param);
  CheckBox* getCheckBox() const { return m_pCheckBox; }
  void setItemEnabled(bool enabled);
  void setIconOnLeft(bool left);
  bool getIconOnLeft() const { return m_bIconOnLeft; }
  void setHighlightIcon(bool highlight);
  bool getHighlightIcon() const { return m_bHighlightIcon; }

  bool isSelected() const { return m_bSelected; }
  // Changes the row's flag alone. The current item and the anchor live in the list and stay as
  // they are, and no signal is sent, so going through the list is the way to keep them in step.
  void setSelected(bool selected) { m_bSelected = selected; }
  bool isHighlighted() const { return m_bHighlighted; }
  // Independent of the selected flag: a row can be selected and highlighted at once, and clearing
  // one leaves the other.
  void setHighlighted(bool highlighted) { m_bHighlighted = highlighted; }
  void setFont(unsigned font) { m_uFont = font; }
  unsigned getFont() const { return m_uFont; }
  void setSpacing(unsigned spacing) { m_uSpacing = spacing; }
  unsigned getSpacing() const { return m_uSpacing; }
  void setMargin(unsigned margin) { m_uMargin = margin; }
  unsigned getMargin() const { return m_uMargin; }
  // Passing an unset value takes the swatch away, while a valid 0 is still a colour. The same
  // distinction lets setValue() show the number 0.
  void setColorSwatch(checked_value<unsigned int> color) { m_swatch = color; }
  void setValue(checked_value<unsigned int> value) { m_value = value; }
  checked_value<unsigned int> getHighlightTextColor() const { return m_highlightTextColor; }
  checked_value<unsigned int> getTextColor() const { return m_textColor; }
  checked_value<unsigned int> getSelectedTextColor() const { return m_selectedTextColor; }
  checked_value<unsigned int> getHighlightFillColor() const { return m_highlightFillColor; }
  checked_value<unsigned int> getSelectedFillColor() const { return m_selectedFillColor; }
  checked_value<unsigned int> getBackgroundFillColor() const { return m_backgroundFillColor; }

 private:
  void updateToolTip(bool alwaysText);

  String m_text;
  std::shared_ptr<DIBits> m_icon;
  bool m_bIconOnLeft = false;
  bool m_bHighlightIcon = true;
  // No initialiser, as with the selected flag and the margin: each must come from the constructor,
  // or reading it is undefined.
  unsigned m_uFont;
  bool m_bSelected;
  bool m_bHighlighted = false;
  unsigned m_uSpacing = 4;
  unsigned m_uMargin;
  checked_value<unsigned int> m_textColor, m_selectedTextColor, m_highlightFillColor, m_highlightTextColor,
      m_selectedFillColor, m_backgroundFillColor, m_dividerColor, m_swatch, m_value;
  // With checked_value, having no override can be told apart from an override whose text is empty.
  checked_value<String> m_toolTipOverride;
  checked_value<int> m_ellipsisMode;
  ScrubText* m_pScrubText = nullptr;
  // Shared ownership: the parameter cannot vanish while the row still holds this pointer. The same
  // holds for the bool parameter below.
  std::shared_ptr<Controller::FloatParam> m_floatParam;
  CheckBox* m_pCheckBox = nullptr;
  std::shared_ptr<Controller::BoolParam> m_boolParam;
};

// A vertically scrolling list of rows held in a scroll view: a current item,
// optionally a multiple selection with an anchor, clicks, keys, the wheel and
// in-place text editing, reported through signals.
class ListBox : public Window {
 public:
  // The scroll bars split the colours: four come before them and two after. Background fill
  // precedes selected fill here, the reverse of both the row's constructor and setItemColors(), so
  // check the order whenever colours are passed on.
  ListBox(Frame* frame, Window* parent, const String& name, const checked_value<unsigned int>& textColor,
          const checked_value<unsigned int>& selectedTextColor, const checked_value<unsigned int>& highlightFillColor,
          const checked_value<unsigned int>& highlightTextColor, ScrollBar* horizontalBar, ScrollBar* verticalBar,
          const checked_value<unsigned int>& backgroundFillColor, const checked_value<unsigned int>& selectedFillColor,
          checked_value<int> ellipsisMode = checked_value<int>());
  ~ListBox() override;

  void draw(DrawContext& dc) override;
  String getAccessibilityText() override { return String(""); }
  void layoutChildren() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  // Moves are left unconsumed and change nothing, so hovering highlights no row by this path.
  bool onMouseMove(const Point&, unsigned) override { return false; }
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;
  bool onKeyDown(unsigned key, unsigned modifiers, bool isRepeat) override;
  virtual void clickItem(unsigned index);
  virtual Rect getContentRect();

  void addItem(const String& text, const checked_value<unsigned int>& position = checked_value<unsigned int>());
  void insertItem(const String& text, std::shared_ptr<DIBits> icon, const checked_value<unsigned int>& position);
  // A row made by the caller: it moves into the list's scroll view.
  void insertItem(std::shared_ptr<ListBoxItem> item, const checked_value<unsigned int>& position);
  // Indices are positions, not lasting identities. With rows 0 to 4, taking out row 1 turns the
  // former row 3 into row 2, so an index a caller kept must be worked out anew.
  void removeItem(unsigned index);
  void clear();
  unsigned getItemCount() const { return static_cast<unsigned>(m_items.size()); }
  ListBoxItem* getItem(unsigned index) const;
  String getItemText(unsigned index) const;
  std::vector<String> getItemTexts() const;
  // Index 0 is a proper hit, so test the result with valid() and not by comparing it with zero.
  checked_value<unsigned int> findItem(const String& text) const;
  void selectItemByText(const String& text, bool scroll);
  void setSelectedIndex(unsigned index, bool scroll);
  checked_value<unsigned int> getCurrentItem() const { return m_current; }
  // Unlike the current item, the anchor has no unset state. It starts at 0, which therefore may
  // mean the first row or just that nothing was anchored yet.
  unsigned getAnchor() const { return m_uAnchor; }
  void clearSelection();
  void scrollToItem(const checked_value<unsigned int>& index = checked_value<unsigned int>());
  bool isItemSelected(unsigned index) const;
  void getSelectedItems(std::vector<std::shared_ptr<ListBoxItem>>& items) const;
  void getSelectedIndices(std::vector<unsigned int>& indices) const;
  // Three adjacent bools, in the order selected, scroll, notify; a swap goes unnoticed by the
  // compiler. setItemSelectedFlag() offers no choice about scrolling or notifying.
  void setItemSelected(unsigned index, bool selected, bool scroll, bool notify);
  void setItemSelectedFlag(unsigned index, bool selected);
  void setItemHighlighted(unsigned index, bool highlighted);
  void setItemText(unsigned index, const String& text);
  void setItemIcon(unsigned index, std::shared_ptr<DIBits> icon);
  void setItemToolTip(unsigned index, const String& text);
  void setItemFont(unsigned index, unsigned font);
  void setItemSpacing(unsigned index, unsigned spacing);
  void setAllItemsSpacing(int spacing);
  void setItemColorSwatch(unsigned index, checked_value<unsigned int> color);
  void setItemValue(unsigned index, checked_value<unsigned int> value);
  void setItemVisible(unsigned index, bool visible);
  // Same order as ListBoxItem::setColors(), with the highlight text last, and unlike the
  // constructors of both classes.
  void setItemColors(checked_value<unsigned int> text, checked_value<unsigned int> selectedText,
                     checked_value<unsigned int> highlightFill, checked_value<unsigned int> selectedFill,
                     checked_value<unsigned int> backgroundFill, checked_value<unsigned int> highlightText);
  // The colours new rows get, as setItemColors stored them.
  const checked_value<unsigned int>& getItemTextColor() const { return m_textColor; }
  const checked_value<unsigned int>& getItemSelectedTextColor() const { return m_selectedTextColor; }
  const checked_value<unsigned int>& getItemHighlightFillColor() const { return m_highlightFillColor; }
  const checked_value<unsigned int>& getItemSelectedFillColor() const { return m_selectedFillColor; }
  const checked_value<unsigned int>& getItemBackgroundFillColor() const { return m_backgroundFillColor; }
  const checked_value<unsigned int>& getItemHighlightTextColor() const { return m_highlightTextColor; }
  void setBorderColor(checked_value<unsigned int> color);
  void setCellHeight(int height);
  int getCellHeight() const { return m_nCellHeight; }
  void setCellMargin(int margin);
  void setVerticalScrollBarPolicy(int policy);
  int getVerticalScrollBarPolicy() const;
  bool isVerticalScrollBarVisible() const;
  void setDimItemsAfterSelection(bool dim);
  void setItemWheelEnabled(bool enabled) { m_bItemWheel = enabled; }
  // Replaces the whole set and does not add to it. The vector is taken by value and moved, so a
  // temporary costs no copy. Entries are single chars, so a character of several bytes cannot be
  // one entry.
  void setInlineEditDisallowedCharacters(std::vector<char> characters) { m_disallowed = std::move(characters); }
  void editItemText(const checked_value<unsigned int>& index = checked_value<unsigned int>());
  checked_value<unsigned int> itemIndexAt(const Point& pt) const;
  ScrollView* getScrollView() const { return m_pScrollView; }

  // Leaves existing rows alone, since they hold their own font; setItemFont() is there for those.
  void setFontForNewItems(unsigned font) { m_uFont = font; }
  unsigned getFontForNewItems() const { return m_uFont; }
  // Sets the flag without clearing anything: rows selected at this moment stay selected.
  void setSelectionDisabled(bool disabled) { m_bSelectionDisabled = disabled; }
  void setDoubleClickActivates(bool on) { m_bDoubleClickActivates = on; }
  void setFocusOnClick(bool on) { m_bFocusOnClick = on; }
  // Switching this off does not reduce a selection of several rows to one; a caller that needs
  // that has to clear it as well.
  void setMultipleSelection(bool on) { m_bMultipleSelection = on; }
  void setReclickNotifies(bool on) { m_bReclickNotifies = on; }
  void setShiftClickSignal(bool on) { m_bShiftClickSignal = on; }
  void setOptionClickSignal(bool on) { m_bOptionClickSignal = on; }
  void setLeftRightKeysSignal(bool on) { m_bLeftRightSignal = on; }

  // Carries a checked_value, so a handler must test valid() before it uses the index.
  Signal<const checked_value<unsigned int>&> selectionChanged;
  Signal<unsigned int> itemDoubleClicked;
  Signal<unsigned int> iconClicked;
  Signal<unsigned int, const String&> itemTextEdited;
  Signal<> shiftClicked;
  Signal<> optionClicked;
  Signal<unsigned int, float> itemWheel;
  Signal<int> keyboardStep;
  Signal<bool> horizontalKey;

 protected:
  // The in-place editor; true when the user accepted (text then holds the
  // edited text). Replaceable for other front ends.
  virtual bool editInline(const Point& centre, int width, String& text);

 private:
  void makeProperties();
  void selectRange(unsigned from, unsigned to);

  // Shared because insertItem() accepts a row its caller may also hold, and getSelectedItems()
  // hands out further shares. Erasing an entry ends the list's share alone.
  std::vector<std::shared_ptr<ListBoxItem>> m_items;
  ScrollView* m_pScrollView = nullptr;
  checked_value<unsigned int> m_current;
  unsigned m_uAnchor = 0;
  unsigned m_uFont = 0;
  bool m_bIconOnLeft = false;
  bool m_bHighlightIcon = true;
  checked_value<unsigned int> m_textColor, m_selectedTextColor, m_highlightFillColor, m_highlightTextColor,
      m_selectedFillColor, m_backgroundFillColor;
  // The top byte is alpha: ff is opaque and the zero bytes after it give black. The other colours
  // of the list start unset.
  checked_value<unsigned int> m_borderColor{0xFF000000u};
  checked_value<unsigned int> m_dividerColor;
  int m_nCellHeight = 18;
  int m_nCellMargin = 0;
  int m_nVerticalPolicy = 0;  // shown when needed
  checked_value<int> m_ellipsisMode;
  std::vector<char> m_disallowed;
  bool m_bSelectionDisabled = false;
  bool m_bDimAfterSelection = false;
  // This switch and the next start on; the other behaviour switches in this group start off and
  // have to be asked for.
  bool m_bDoubleClickActivates = true;
  bool m_bFocusOnClick = true;
  bool m_bItemWheel = false;
  bool m_bMultipleSelection = false;
  bool m_bReclickNotifies = false;
  bool m_bShiftClickSignal = false;
  bool m_bOptionClickSignal = false;
  bool m_bLeftRightSignal = false;
};

}  // namespace UI
