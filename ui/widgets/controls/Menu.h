#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace UI {

class DIBits;
class Text;

enum class MenuStyle { Plain = 0, Framed = 1 };

// A pop-up menu drawn inside the frame: a column of text items, each with an
// optional submenu. Popping it up locks it (no new items until `clear`); a
// modal menu captures the mouse until the next click closes it. Submenus are
// top-level windows of the frame, owned by whoever made them.
class Menu : public Window {
 public:
  Menu(Frame* frame, Window* parent, const String& name, MenuStyle style);
  ~Menu() override;

  // Unlocks, closes an open submenu, drops the items, the highlight and the
  // double separator; does not close this menu.
  void clear();
  // The new item's clicked signal; while locked, a signal nothing emits.
  Signal<>& addTextItem(const String& text, Menu* submenu);
  // An item shown by a window of the caller's (laid out in the item's row,
  // its "Color" set to the item's text colour as the highlight moves); the
  // menu keeps the window until `clear`. A null window adds nothing.
  Signal<>& addItem(const std::shared_ptr<Window>& window, Menu* submenu);
  // A caption-only item drawn in the disabled colours.
  void addLabelItem(const String& text);
  // Shows, raises, captures the mouse when modal and locks; the caller has
  // placed the menu.
  void popup();
  // Places the menu at a point relative to a window (unset: the mouse),
  // kept inside the frame, then pops it up.
  void popupAt(Window* window, const checked_value<Point>& position);
  void setPopupOffset(const checked_value<Point>& offset) { m_popupOffset = offset; }
  void close();
  void setHighlightedItem(const checked_value<unsigned int>& index);
  const checked_value<unsigned int>& getHighlightedItem() const { return m_highlighted; }
  Menu* getOpenSubmenu() const;

  // These apply to the submenus too.
  void setTextAlignment(int alignment);
  void setTextInset(int inset);
  void setMinimumWidth(int width);

  int getCascadeWidth() const;
  int getCascadeHeight() const;
  void setDoubleSeparatorAfter(const checked_value<unsigned int>& index) { m_doubleSeparator = index; }
  void setArrows(const std::shared_ptr<DIBits>& selected, const std::shared_ptr<DIBits>& unselected);
  const std::shared_ptr<DIBits>& getSelectedArrow() const { return m_selectedArrow; }
  const std::shared_ptr<DIBits>& getUnselectedArrow() const { return m_unselectedArrow; }
  unsigned getFrameColor() const { return m_uFrameColor; }
  unsigned getSelectedColor() const { return m_uSelectedColor; }
  unsigned getUnselectedColor() const { return m_uUnselectedColor; }
  unsigned getSelectedTextColor() const { return m_uSelectedTextColor; }
  unsigned getUnselectedTextColor() const { return m_uUnselectedTextColor; }

  virtual checked_value<unsigned int> hitTestItem(const Point& pt);

  MenuStyle getStyle() const { return m_style; }
  int getItemHeight() const { return m_nItemHeight; }
  int getRowMargin() const { return m_nRowMargin; }
  bool isModal() const { return m_bModal; }
  void setModal(bool modal) { m_bModal = modal; }
  bool isLocked() const { return m_bLocked; }
  const checked_value<Point>& getPopupOffset() const { return m_popupOffset; }
  unsigned getItemCount() const { return static_cast<unsigned>(m_items.size()); }
  // Inclusive, in menu coordinates; empty before the first layout.
  Rect getItemRect(unsigned index) const;
  // Null for an item shown by a window.
  Text* getItemText(unsigned index) const;
  // Null for a text item.
  Window* getItemWindow(unsigned index) const;
  Menu* getItemSubmenu(unsigned index) const;
  bool isLabelItem(unsigned index) const;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  void onPaletteChanged() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  bool onMouseRightRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;

  // Emitted at the end of every close.
  Signal<> closed;

 protected:
  // For looks that read their own palette names.
  void setMenuColors(unsigned frame, unsigned selected, unsigned unselected, unsigned selectedText,
                     unsigned unselectedText);

 private:
  struct Item {
    std::shared_ptr<Text> text;
    std::shared_ptr<Window> window;
    Rect rect{0, -1, 0, -1};
    Menu* submenu = nullptr;
    std::shared_ptr<Signal<>> clicked;
    bool label = false;
    SignalConnection submenuGone;
  };

  void appendItem(const String& text, Menu* submenu, bool label);
  void appendItem(Item&& item, Menu* submenu);
  // The window that shows the item: its caption or the caller's window.
  Window* itemWindow(const Item& item) const;
  void updateSize();
  void layoutItems();
  bool inside(const Point& pt) const;
  // The point, given in this menu's coordinates, in the submenu's.
  Point toSubmenu(const Menu* submenu, const Point& pt) const;
  // False when the item's action destroyed this menu.
  bool emitClicked(unsigned index);
  // Expires when this menu is destroyed.
  std::weak_ptr<const bool> lifetime() const { return m_alive; }
  void applyRecursively(void (Menu::*setter)(int), int value);
  void setTextAlignmentOnly(int alignment) { m_nTextAlignment = alignment; }
  void setTextInsetOnly(int inset) { m_nTextInset = inset; }
  void setMinimumWidthOnly(int width) { m_minimumWidth = width; }

  std::vector<Item> m_items;
  MenuStyle m_style;
  int m_nItemHeight;
  int m_nRowMargin;
  int m_nTextInset = 8;
  int m_nTextAlignment = 1;
  checked_value<int> m_minimumWidth;
  checked_value<unsigned int> m_highlighted;
  checked_value<Point> m_popupOffset;
  bool m_bModal = true;
  bool m_bLocked = false;
  checked_value<unsigned int> m_doubleSeparator;
  unsigned m_uFrameColor = 0;
  unsigned m_uSelectedColor = 0;
  unsigned m_uUnselectedColor = 0;
  unsigned m_uSelectedTextColor = 0;
  unsigned m_uUnselectedTextColor = 0;
  unsigned m_uSeparatorColor = 0;
  unsigned m_uDisabledItemColor = 0;
  unsigned m_uDisabledTextColor = 0;
  std::shared_ptr<DIBits> m_selectedArrow;
  std::shared_ptr<DIBits> m_unselectedArrow;
  Signal<> m_placeholder;
  // An item's action may delete the menu that runs it; this tells.
  std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

// The frame's shared menu when it is a Menu; null otherwise.
Menu* getActiveMenu(Frame* frame);

}  // namespace UI
