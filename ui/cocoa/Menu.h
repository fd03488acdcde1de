#pragma once

#include <map>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/core/Window.h"

namespace UI {
class Frame;

namespace Native {

class HostWindow;
class Menu;
class NativeView;

// A menu: entries with texts, IDs, check marks, enabled states, key
// equivalents and submenus, each entry with its own signal. A context menu
// is shown with popUp and answers the chosen entry; a menu of a menu bar
// runs its entries through the menu bar's IDs.
class PopupMenu : public Trackable {
 public:
  struct ItemInfo {
    bool separator = false;
    unsigned int id = 0;
    String text;
    std::shared_ptr<Signal<>> signal;
    unsigned int modifiers = 0;
    int key = 0;
    std::shared_ptr<PopupMenu> submenu;
    bool enabled = true;
    bool checked = false;
    checked_value<unsigned int> data;
    bool control = false, shift = false, option = false, command = false;
    uint16_t shortcutKey = 0;
    bool hasShortcut = false;
    String shortcutText;
  };

  PopupMenu() = default;
  virtual ~PopupMenu();
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  virtual void setItemText(unsigned index, const String& text);
  virtual void setItemEnabled(unsigned index, bool bEnabled);
  virtual void setItemChecked(unsigned index, bool bChecked);
  virtual void setItemShortcut(unsigned index, bool bControl, bool bShift, bool bOption, bool bCommand, uint16_t key,
                               const String& text);
  virtual void clearItemShortcut(unsigned index);
  virtual void removeAllItems();
  // Shows the menu at a screen point over a view and runs it modally in the
  // one event loop; the chosen entry's value, unset when dismissed.
  virtual checked_value<unsigned int> popUp(NativeView* pView, const Point& screenPoint);
  // Appends an entry and answers its signal (null for a separator).
  virtual Signal<>* addItem(bool bSeparator, const String& text, bool bChecked = false, unsigned modifiers = 0,
                            int key = 0, std::shared_ptr<PopupMenu> submenu = nullptr,
                            checked_value<unsigned int> data = checked_value<unsigned int>(),
                            checked_value<unsigned int> id = checked_value<unsigned int>());

  // Appends a separator: no text, no tag, no sub-menu.
  void appendSeparator() { addItem(true, String()); }
  unsigned getItemCount() const { return static_cast<unsigned>(m_items.size()); }

  unsigned int getItemID(unsigned index) const { return index < m_items.size() ? m_items[index].id : 0u; }
  checked_value<unsigned int> getItemData(unsigned index) const {
    return index < m_items.size() ? m_items[index].data : checked_value<unsigned int>();
  }
  const std::vector<ItemInfo>& getItems() const { return m_items; }
  std::vector<ItemInfo>& items() { return m_items; }
  bool isInMenuBar() const { return m_bInMenuBar; }
  void setInMenuBar(bool b) { m_bInMenuBar = b; }
  Menu* getOwner() const { return m_pOwner; }
  void setOwner(Menu* p) { m_pOwner = p; }
  PopupMenu* getParent() const { return m_pParent; }
  const String& getTitle() const { return m_title; }
  void setTitle(const String& t) { m_title = t; }
  const checked_value<unsigned int>& getChosen() const { return m_chosen; }

  // An entry was chosen: a menu bar's menu runs it through the menu bar;
  // a context menu's root answers it from popUp, and its signal fires.
  void choose(unsigned index);
  // Whether an entry can be chosen now.
  bool isItemActive(unsigned index) const;
  // The key-equivalent character and modifier flags (0x08 Control, 0x10
  // Shift, 0x20 Command, 0x40 Option) of an entry; 0 for none.
  uint16_t getKeyEquivalent(unsigned index, unsigned& modifiers) const;

  // The title of a text with mnemonic markers: "&&" stands for "&"; with no
  // "&&" every "&" goes. stripAll removes every "&".
  static String titleOf(const String& text);
  static String stripAll(const String& text);

 private:
  std::vector<ItemInfo> m_items;
  bool m_bInMenuBar = true;
  Menu* m_pOwner = nullptr;
  PopupMenu* m_pParent = nullptr;
  String m_title;
  checked_value<unsigned int> m_chosen;
};

// The top-level menus of one host window, with menu-wide IDs.
class Menu {
 public:
  virtual ~Menu();
  virtual void addMenu(const String& title, const std::shared_ptr<PopupMenu>& menu, bool bInMenuBar);
  // Runs the entry with that ID; false when none has it.
  virtual bool invoke(unsigned id);
  virtual std::shared_ptr<PopupMenu> getMenu(unsigned index) const;
  virtual void assignIds(const std::shared_ptr<PopupMenu>& menu, unsigned& next);
  virtual void renumber();
  Signal<>* registerSignal(unsigned id);

  unsigned getMenuCount() const { return static_cast<unsigned>(m_menus.size()); }
  void setHostWindow(HostWindow* pHost) { m_pHostWindow = pHost; }
  HostWindow* getHostWindow() const { return m_pHostWindow; }
  // The menu-bar entry whose key equivalent is this key: invoked, true.
  bool performKeyEquivalent(uint16_t character, unsigned modifiers);
  int getInvokeCount() const { return m_nInvokes; }

 private:
  bool invokeIn(const std::shared_ptr<PopupMenu>& menu, unsigned id);
  bool findKey(const std::shared_ptr<PopupMenu>& menu, uint16_t character, unsigned modifiers, unsigned& id);

  std::vector<std::shared_ptr<PopupMenu>> m_menus;
  std::map<unsigned, std::shared_ptr<Signal<>>> m_signalsById;
  HostWindow* m_pHostWindow = nullptr;
  int m_nInvokes = 0;
};

// The menu bar drawn in a frame: the titles of the menu-bar menus; a click
// opens a menu below its title.
class MenuBarWindow : public Window {
 public:
  MenuBarWindow(Frame* pFrame, Window* pParent, Menu* pMenu);
  void draw(DrawContext& dc) override;
  bool onMouseLeftPress(const Point& p, unsigned flags) override;
  // The menu opened at a title, in the bar's own coordinates; false outside.
  bool openAt(const Point& p);
  // The left edges of the titles, one per menu-bar menu.
  std::vector<Rect> titleRects();
  static const int kHeight = 20;

 private:
  Menu* m_pMenu;
};

// ---- The in-canvas menu list ------------------------------------------------------

// The menu being shown (the innermost one); null when none runs.
PopupMenu* getShowingMenu();
// The frame of the showing menu's list window; null when none runs.
Frame* getShowingMenuFrame();
// The rectangle of an entry in the list window's frame.
Rect getShowingMenuItemRect(unsigned index);

}  // namespace Native
}  // namespace UI
