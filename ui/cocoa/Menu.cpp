/*
 * Holds menu entries as a tree, runs them by id or key, and shows them in pop-up windows. A Menu
 * numbers the entries of its menu-bar menus and runs what is chosen in the menus it owns; a
 * PopupMenu without an owner fires its entry's signal itself. popUp() starts a MenuSession, which
 * keeps one borderless window per open level and turns the main loop until an entry is chosen or
 * the menu is dismissed. The list windows only record the choice, and popUp() runs it after the
 * lists have closed. Handlers may change the menus, so signals are held by shared pointer while
 * they run.
 */
#include "ui/cocoa/Menu.h"

#include "devtools/automation/TestAutomation.h"

#include <algorithm>
#include <cctype>

#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"

namespace UI {
namespace Native {

// ---- Titles ----------------------------------------------------------------------------

String PopupMenu::titleOf(const String& text) {
  const std::string s = text.CStr();
  std::string out;
  // Text with a double ampersand anywhere has its pairs collapsed and keeps its single ones:
  // "R&&D" becomes "R&D". Text without a pair loses each ampersand: "&File" becomes "File".
  if (s.find("&&") != std::string::npos) {
    for (size_t i = 0; i < s.size(); ++i) {
      out += s[i];
      if (s[i] == '&' && i + 1 < s.size() && s[i + 1] == '&') ++i;
    }
  } else {
    for (char c : s)
      if (c != '&') out += c;
  }
  return String(out.c_str());
}

// Unlike titleOf(), this drops pairs as well: "R&&D" becomes "RD". Menu titles and texts replaced
// through setItemText() pass through here.
String PopupMenu::stripAll(const String& text) {
  std::string out;
  for (const char* p = text.CStr(); *p; ++p)
    if (*p != '&') out += *p;
  return String(out.c_str());
}

// ---- Menu model -------------------------------------------------------------------------

PopupMenu::~PopupMenu() = default;

// Returns the signal fired when the entry is chosen, or null for a separator. The signal has its
// own allocation, so the pointer stays good when m_items grows, until the entry is removed.
Signal<>* PopupMenu::addItem(bool bSeparator, const String& text, bool bChecked, unsigned modifiers, int key,
                             std::shared_ptr<PopupMenu> submenu, checked_value<unsigned int> data,
                             checked_value<unsigned int> id) {
  ItemInfo item;
  if (bSeparator) {
    item.separator = true;
    m_items.push_back(std::move(item));
    if (m_pOwner) m_pOwner->renumber();
    return nullptr;
  }
  // Ids are kept one higher than the caller's, and choose() takes the one off again: id 4 is
  // stored as 5 and reported as 4. Without an id the position is used, separators counted. With an
  // owner, renumber() may replace this number.
  item.id = id.valid() ? id.get() + 1 : static_cast<unsigned>(m_items.size()) + 1;
  item.text = titleOf(text);
  item.signal = std::make_shared<Signal<>>();
  item.modifiers = modifiers;
  item.key = key;
  item.submenu = submenu;
  item.data = data;
  item.checked = bChecked;
  if (submenu) {
    // The parent link is a bare pointer that choose() follows upwards, so this menu must live as
    // long as entries of the submenu can be chosen.
    submenu->m_pParent = this;
    submenu->m_pOwner = m_pOwner;
  }
  m_items.push_back(std::move(item));
  Signal<>* signal = m_items.back().signal.get();
  if (m_pOwner) m_pOwner->renumber();
  return signal;
}

void PopupMenu::setItemText(unsigned index, const String& text) {
  if (index < m_items.size()) m_items[index].text = stripAll(text);
}

void PopupMenu::setItemEnabled(unsigned index, bool bEnabled) {
  if (index < m_items.size()) m_items[index].enabled = bEnabled;
}

void PopupMenu::setItemChecked(unsigned index, bool bChecked) {
  if (index < m_items.size()) m_items[index].checked = bChecked;
}

// Until clearItemShortcut() removes it, a shortcut set here takes the place of the key and
// modifiers given to addItem().
void PopupMenu::setItemShortcut(unsigned index, bool bControl, bool bShift, bool bOption, bool bCommand,
                                uint16_t key, const String& text) {
  if (index >= m_items.size()) return;
  ItemInfo& i = m_items[index];
  i.control = bControl;
  i.shift = bShift;
  i.option = bOption;
  i.command = bCommand;
  i.shortcutKey = key;
  i.shortcutText = text;
  i.hasShortcut = true;
}

void PopupMenu::clearItemShortcut(unsigned index) {
  if (index >= m_items.size()) return;
  m_items[index].hasShortcut = false;
  m_items[index].shortcutKey = 0;
  m_items[index].shortcutText = String();
}

void PopupMenu::removeAllItems() {
  m_items.clear();
  if (m_pOwner) m_pOwner->renumber();
}

uint16_t PopupMenu::getKeyEquivalent(unsigned index, unsigned& modifiers) const {
  modifiers = 0;
  if (index >= m_items.size() || m_items[index].separator) return 0;
  const ItemInfo& i = m_items[index];
  if (i.hasShortcut) {
    const uint16_t c = keyCodeToCharacter(i.shortcutKey);
    if (!c) return 0;
    // Each modifier has one bit and 0x78 covers all four: Control with Command gives 0x08 + 0x20 =
    // 0x28. Letters are lowered because performKeyEquivalent() lowers the pressed character too.
    modifiers = (i.control ? 0x08u : 0u) | (i.shift ? 0x10u : 0u) | (i.command ? 0x20u : 0u) | (i.option ? 0x40u : 0u);
    return c < 128 ? static_cast<uint16_t>(std::tolower(c)) : c;
  }
  if (i.key == 0) return 0;
  uint16_t c;
  // These two codes get fixed characters, ASCII delete and backspace, instead of a lookup in
  // keyCodeToCharacter().
  if (i.key == 46)
    c = 0x7F;
  else if (i.key == 8)
    c = 0x08;
  else {
    c = keyCodeToCharacter(static_cast<unsigned>(i.key));
    if (!c) return 0;
    if (c < 128) c = static_cast<uint16_t>(std::tolower(c));
  }
  modifiers = i.modifiers & 0x78u;
  return c;
}

bool PopupMenu::isItemActive(unsigned index) const {
  if (index >= m_items.size() || m_items[index].separator || !m_items[index].enabled) return false;
  // Menu-bar entries wait while a modal panel runs; context menus do not.
  return !m_pOwner || !isModalPanelRunning();
}

void PopupMenu::choose(unsigned index) {
  if (index >= m_items.size() || m_items[index].separator) return;
  const ItemInfo& item = m_items[index];
  if (m_pOwner) {
    // An owned menu leaves the work to its owner, which looks the entry up by id; m_chosen stays
    // unset, so popUp() reports no choice.
    m_pOwner->invoke(item.id);
    return;
  }
  // Each menu up to the root notes the choice, because popUp() was called on the root and returns
  // its own m_chosen.
  for (PopupMenu* m = this; m; m = m->m_pParent) m->m_chosen = checked_value<unsigned int>(item.id - 1);
  // The local copy keeps the signal alive if its handler clears this menu; item must not be used
  // after the call.
  std::shared_ptr<Signal<>> signal = item.signal;
  if (signal) (*signal)();
}

// ---- Menu bar model --------------------------------------------------------------------------

Menu::~Menu() = default;

void Menu::addMenu(const String& title, const std::shared_ptr<PopupMenu>& menu, bool bInMenuBar) {
  if (!menu) return;
  menu->setTitle(PopupMenu::stripAll(title));
  menu->setInMenuBar(bInMenuBar);
  menu->setOwner(this);
  m_menus.push_back(menu);
  renumber();
  if (bInMenuBar && m_pHostWindow) m_pHostWindow->menuBarChanged();
}

std::shared_ptr<PopupMenu> Menu::getMenu(unsigned index) const {
  return index < m_menus.size() ? m_menus[index] : nullptr;
}

// Goes depth first and numbers an entry before its submenu: Open, Recent (A, B), Quit become 1, 2,
// 3, 4, 5. Submenus also take their owner here, which reaches those attached before the top menu
// had one.
void Menu::assignIds(const std::shared_ptr<PopupMenu>& menu, unsigned& next) {
  for (PopupMenu::ItemInfo& item : menu->items()) {
    if (item.separator) continue;
    item.id = next++;
    if (item.submenu) {
      item.submenu->setOwner(this);
      assignIds(item.submenu, next);
    }
  }
}

// Numbering restarts at 1, so ids can shift whenever an entry is added or the menus change. Menus
// outside the bar keep the ids that addItem() gave them.
void Menu::renumber() {
  unsigned next = 1;
  for (const std::shared_ptr<PopupMenu>& m : m_menus)
    if (m->isInMenuBar()) assignIds(m, next);
}

// In invoke(), a signal registered for an id comes before a menu entry with that id. Registering
// the id again replaces the earlier signal, and the pointer returned for that one must no longer
// be used.
Signal<>* Menu::registerSignal(unsigned id) {
  auto signal = std::make_shared<Signal<>>();
  m_signalsById[id] = signal;
  return signal.get();
}

bool Menu::invokeIn(const std::shared_ptr<PopupMenu>& menu, unsigned id) {
  for (const PopupMenu::ItemInfo& item : menu->getItems()) {
    if (item.separator) continue;
    if (item.id == id) {
      std::shared_ptr<Signal<>> signal = item.signal;
      if (signal) (*signal)();
      // The walk ends right after the handler, which may have changed the list this loop runs
      // over. A matching entry counts as handled even with no signal.
      return true;
    }
    if (item.submenu && invokeIn(item.submenu, id)) return true;
  }
  return false;
}

bool Menu::invoke(unsigned id) {
  ++m_nInvokes;
  TestAutomation::ScopedMenuReport report(String("MenuInvoke"), String("Invoking"), String("Handled"), id);
  auto it = m_signalsById.find(id);
  if (it != m_signalsById.end()) {
    std::shared_ptr<Signal<>> signal = it->second;
    if (signal) (*signal)();
    return true;
  }
  // The loop runs over a copy because a handler may add or remove menus; the shared pointers keep
  // each menu alive meanwhile.
  const std::vector<std::shared_ptr<PopupMenu>> menus = m_menus;
  for (const std::shared_ptr<PopupMenu>& m : menus)
    if (invokeIn(m, id)) return true;
  report.setResultWord(String("Not Handled"));
  return false;
}

bool Menu::findKey(const std::shared_ptr<PopupMenu>& menu, uint16_t character, unsigned modifiers, unsigned& id) {
  for (unsigned i = 0; i < menu->getItems().size(); ++i) {
    const PopupMenu::ItemInfo& item = menu->getItems()[i];
    if (item.separator) continue;
    unsigned itemModifiers = 0;
    const uint16_t c = menu->getKeyEquivalent(i, itemModifiers);
    // The modifiers must match exactly, and an inactive entry is passed over so that a later one
    // with the same key can still run.
    if (c && c == character && itemModifiers == modifiers && menu->isItemActive(i)) {
      id = item.id;
      return true;
    }
    // Submenus are searched whatever the state of the entry that holds them.
    if (item.submenu && findKey(item.submenu, character, modifiers, id)) return true;
  }
  return false;
}

// Bits outside 0x78 are masked off, so other flags in modifiers cannot spoil a match. The menus
// are tried in order and the first hit ends the search.
bool Menu::performKeyEquivalent(uint16_t character, unsigned modifiers) {
  if (character < 128) character = static_cast<uint16_t>(std::tolower(character));
  for (const std::shared_ptr<PopupMenu>& m : m_menus) {
    unsigned id = 0;
    if (m->isInMenuBar() && findKey(m, character, modifiers & 0x78u, id)) return invoke(id);
  }
  return false;
}

// ---- The list window --------------------------------------------------------------------------

namespace {

const int kItemHeight = 20;
const int kSeparatorHeight = 7;
const int kTextInset = 22;
// Between an entry's text and its key's.
const int kShortcutGap = 24;
const unsigned kBackground = 0xFFF2F2F2u, kHighlight = 0xFF3874D8u, kText = 0xFF1A1A1Au, kDisabled = 0xFF9A9A9Au;

class MenuSession;

// One level of a showing menu: its entries drawn in a pop-up window.
class MenuListWindow : public Window {
 public:
  MenuListWindow(Frame* pFrame, PopupMenu* pMenu, MenuSession* pSession, int nLevel);

  Size preferredSize();
  Rect itemRect(unsigned index) const;
  checked_value<unsigned> itemAt(const Point& p) const;
  void draw(DrawContext& dc) override;
  bool onMouseMove(const Point& p, unsigned) override;
  bool onMouseLeftPress(const Point& p, unsigned) override;
  bool onMouseLeftRelease(const Point& p, unsigned) override;
  bool onMouseRightRelease(const Point& p, unsigned f) override { return onMouseLeftRelease(p, f); }
  bool onKeyDown(unsigned key, unsigned flags, bool repeat) override;
  PopupMenu* getMenu() const { return m_pMenu; }
  void setHighlight(checked_value<unsigned> index);

 private:
  void activate(unsigned index);
  Font* font() { return getCanvas() ? getCanvas()->getFont() : nullptr; }

  PopupMenu* m_pMenu;
  MenuSession* m_pSession;
  int m_nLevel;
  // May rest on a separator or a disabled entry after a mouse move; draw() does not show it there
  // and activate() does nothing.
  checked_value<unsigned> m_highlight;
  bool m_bPressedInside = false;
};

// The modal run of one context menu (and its open submenus).
class MenuSession : public PopupSession {
 public:
  MenuSession(Canvas* pCanvas, PopupMenu* pRoot) : m_pCanvas(pCanvas), m_pRoot(pRoot) {}
  ~MenuSession() override {
    // Posted closes hold a pointer to this session, so they are dropped before it goes.
    getPlatformSupport().getMainLoop().cancel(this);
    while (!m_levels.empty()) closeLevel();
    grabForInnermost();
  }

  void open(PopupMenu* pMenu, const Point& screen) {
    Level level;
    level.host.reset(createHostWindow(m_pCanvas, "PopupMenu HostWindow"));
    Frame* frame = level.host->getFrame();
    frame->setDrawEnabled(true);
    frame->setDesignModeBlocked(true);
    // The level number is taken before the push, so the root list gets 0 and its submenu 1.
    level.list = new MenuListWindow(frame, pMenu, this, static_cast<int>(m_levels.size()));
    const Size size = level.list->preferredSize();
    HostWindowStyle style;
    style.borderless = true;
    style.resizable = false;
    // Rect edges are inclusive, hence the - 1: a list 100 wide at x = 10 spans 10 to 109.
    const Rect wanted(screen.x, screen.x + size.width - 1, screen.y, screen.y + size.height - 1);
    level.host->open(nullptr, nullptr, "PopupMenu", fitRectOnScreen(wanted), false, false, style, false);
    makePopupWindow(level.host.get());
    frame->setRootWindow(level.list);
    frame->setFocus(level.list);
    level.host->show(true);
    level.host->bringToFront(false, true);
    m_levels.push_back(std::move(level));
    grabForInnermost();
  }

  // Closes the lists numbered level and up, innermost first: with 0, 1 and 2 open, closeFrom(1)
  // leaves only the root. The grab then moves to the list left innermost.
  void closeFrom(int level) {
    while (static_cast<int>(m_levels.size()) > level) closeLevel();
    grabForInnermost();
  }

  // For a list that closes itself from its own handler: its window and frame
  // go in a later turn, after the handler returned.
  void closeFromLater(int level) {
    getPlatformSupport().getMainLoop().postFor(this, [this, level] { closeFrom(level); });
  }

  void openSubmenu(int level, PopupMenu* pMenu, const Point& screen) {
    // Closing starts one level below the list that asked, which is still running its handler and
    // must stay.
    closeFrom(level + 1);
    open(pMenu, screen);
  }

  // The entry runs from popUp once the session has closed.
  void choose(PopupMenu* pMenu, unsigned index) {
    m_bDone = true;
    m_pChosenMenu = pMenu;
    m_nChosenIndex = index;
  }
  PopupMenu* getChosenMenu() const { return m_pChosenMenu; }
  unsigned getChosenIndex() const { return m_nChosenIndex; }

  void dismiss() { m_bDone = true; }
  bool isDone() const { return m_bDone; }

  bool ownsView(const NativeView* pView) const override {
    for (const Level& l : m_levels)
      if (l.host && l.host->getNativeView() == pView) return true;
    return false;
  }
  // Ends the whole session, submenus included, without a choice.
  bool outsidePress() override {
    requestDispatchBreak();
    m_bDone = true;
    return true;
  }

  MenuListWindow* innermost() const { return m_levels.empty() ? nullptr : m_levels.back().list; }
  PopupMenu* getRoot() const { return m_pRoot; }

 private:
  struct Level {
    std::unique_ptr<HostWindow> host;
    MenuListWindow* list = nullptr;
  };
  void closeLevel() {
    Level& l = m_levels.back();
    // The grab is given up before its window closes, so that m_pGrabView does not outlive the
    // view. Callers then pass the grab to the remaining list through grabForInnermost().
    if (l.host && l.host->getNativeView() == m_pGrabView && m_pGrabView) {
      getPlatformSupport().releasePointerGrab(m_pGrabView);
      m_pGrabView = nullptr;
    }
    if (l.host) {
      l.host->getFrame()->setRootWindow(nullptr);
      l.host->close();
    }
    m_levels.pop_back();
  }

  // Presses outside all of the process's windows go to the innermost list
  // while it is open; none is held once the last list closed.
  void grabForInnermost() {
    NativeView* view = m_levels.empty() || !m_levels.back().host ? nullptr : m_levels.back().host->getNativeView();
    if (view == m_pGrabView) return;
    if (m_pGrabView) getPlatformSupport().releasePointerGrab(m_pGrabView);
    m_pGrabView = view;
    if (view) getPlatformSupport().grabPointer(view);
  }

  Canvas* m_pCanvas;
  PopupMenu* m_pRoot;
  std::vector<Level> m_levels;
  bool m_bDone = false;
  NativeView* m_pGrabView = nullptr;
  PopupMenu* m_pChosenMenu = nullptr;
  unsigned m_nChosenIndex = 0;
};

// Running sessions, innermost last; popUp() adds and removes them in step with the modal loops it
// nests.
std::vector<MenuSession*>& sessions() {
  static std::vector<MenuSession*> s;
  return s;
}

MenuListWindow::MenuListWindow(Frame* pFrame, PopupMenu* pMenu, MenuSession* pSession, int nLevel)
    : Window(pFrame, nullptr, "PopupMenu List"), m_pMenu(pMenu), m_pSession(pSession), m_nLevel(nLevel) {
  const Size s = preferredSize();
  setBounds(0, 0, s.width, s.height);
}

Size MenuListWindow::preferredSize() {
  // The 4 is a margin of 2 above and below the rows, which itemRect() starts at y = 2: two entries
  // and a separator give 4 + 40 + 7 = 51.
  int width = 100, height = 4;
  Font* f = font();
  for (const PopupMenu::ItemInfo& item : m_pMenu->getItems()) {
    height += item.separator ? kSeparatorHeight : kItemHeight;
    if (item.separator || !f) continue;
    // Text 60 wide needs 60 + 44 + 20 = 124, and a key text 30 wide adds 24 + 30 for 178; 100 is
    // the least width.
    int needed = f->getTextWidth(item.text) + 2 * kTextInset + 20;
    if (item.hasShortcut && !item.shortcutText.IsEmpty())
      needed += kShortcutGap + f->getTextWidth(item.shortcutText);
    width = std::max(width, needed);
  }
  return Size(width, height);
}

Rect MenuListWindow::itemRect(unsigned index) const {
  // Rows are stacked in order, so with a separator at index 1 the entry at index 2 covers y = 29
  // to 48. An index past the end gives an empty rectangle.
  int y = 2;
  const auto& items = m_pMenu->getItems();
  for (unsigned i = 0; i < items.size(); ++i) {
    const int h = items[i].separator ? kSeparatorHeight : kItemHeight;
    if (i == index) return Rect(0, getWidth() - 1, y, y + h - 1);
    y += h;
  }
  return Rect(0, -1, 0, -1);
}

checked_value<unsigned> MenuListWindow::itemAt(const Point& p) const {
  if (p.x < 0 || p.x >= getWidth()) return checked_value<unsigned>();
  for (unsigned i = 0; i < m_pMenu->getItems().size(); ++i)
    if (itemRect(i).contains(p)) return checked_value<unsigned>(i);
  return checked_value<unsigned>();
}

void MenuListWindow::setHighlight(checked_value<unsigned> index) {
  // An unchanged highlight asks for no redraw, which spares one for each mouse move within a row.
  if (index.valid() == m_highlight.valid() && (!index.valid() || index.get() == m_highlight.get())) return;
  m_highlight = index;
  invalidate(checked_value<Rect>());
}

void MenuListWindow::draw(DrawContext& dc) {
  dc.fillRect(getLocalRect(), 1, kBackground, 255);
  dc.fillRect(getLocalRect(), 0, 0xFF8C8C8Cu, 255);
  Font* f = font();
  const auto& items = m_pMenu->getItems();
  for (unsigned i = 0; i < items.size(); ++i) {
    const Rect r = itemRect(i);
    const PopupMenu::ItemInfo& item = items[i];
    if (item.separator) {
      const int y = (r.top + r.bottom) / 2;
      dc.fillRect(Rect(6, getWidth() - 7, y, y), 1, 0xFFC8C8C8u, 255);
      continue;
    }
    const bool active = m_pMenu->isItemActive(i);
    const bool lit = active && m_highlight.valid() && m_highlight.get() == i;
    if (lit) dc.fillRect(Rect(1, getWidth() - 2, r.top, r.bottom), 1, kHighlight, 255);
    const unsigned color = lit ? 0xFFFFFFFFu : (active ? kText : kDisabled);
    if (item.checked) dc.fillRect(Rect(8, 13, r.top + 7, r.top + 12), 1, color, 255);
    if (f) {
      const int top = r.top + (kItemHeight - f->getLineHeight()) / 2;
      dc.drawText(f, Point(kTextInset, top), item.text, color, 255);
      // The key that runs the entry, right-aligned in its row.
      if (item.hasShortcut && !item.shortcutText.IsEmpty())
        dc.drawText(f, Point(getWidth() - kTextInset - f->getTextWidth(item.shortcutText), top), item.shortcutText,
                    color, 255);
    }
    if (item.submenu) {
      const int cy = (r.top + r.bottom) / 2;
      // Four columns 7, 5, 3 and 1 high draw a triangle pointing right.
      for (int k = 0; k < 4; ++k)
        dc.fillRect(Rect(getWidth() - 12 + k, getWidth() - 12 + k, cy - 3 + k, cy + 3 - k), 1, color, 255);
    }
  }
}

void MenuListWindow::activate(unsigned index) {
  // The index must be in range; callers pass one from itemAt() or the highlight.
  const PopupMenu::ItemInfo& item = m_pMenu->getItems()[index];
  if (!m_pMenu->isItemActive(index)) return;
  if (item.submenu) {
    const Rect r = itemRect(index);
    const Point origin = getFrame()->getScreenOrigin();
    // The submenu is asked to overlap this list by 2 at the right edge and to start 2 above the
    // entry; its own top margin of 2 then puts its first row level with the entry.
    m_pSession->openSubmenu(m_nLevel, item.submenu.get(), Point(origin.x + getWidth() - 2, origin.y + r.top - 2));
    return;
  }
  m_pSession->choose(m_pMenu, index);
}

bool MenuListWindow::onMouseMove(const Point& p, unsigned) {
  const checked_value<unsigned> at = itemAt(p);
  setHighlight(at);
  return true;
}

bool MenuListWindow::onMouseLeftPress(const Point& p, unsigned) {
  m_bPressedInside = true;
  const checked_value<unsigned> at = itemAt(p);
  setHighlight(at);
  // Submenus open on the press, while commands are chosen on the release.
  if (at.valid() && m_pMenu->getItems()[at.get()].submenu) activate(at.get());
  return true;
}

bool MenuListWindow::onMouseLeftRelease(const Point& p, unsigned) {
  const checked_value<unsigned> at = itemAt(p);
  // No earlier press in this list is asked for, so a button pressed elsewhere and released over an
  // entry chooses it.
  if (at.valid() && !m_pMenu->getItems()[at.get()].submenu) activate(at.get());
  return true;
}

bool MenuListWindow::onKeyDown(unsigned key, unsigned, bool) {
  const auto& items = m_pMenu->getItems();
  const unsigned n = static_cast<unsigned>(items.size());
  auto step = [&](int dir) {
    // Without a highlight the walk starts one step outside the list: down tries entry 0 first and
    // up tries the last.
    unsigned i = m_highlight.valid() ? m_highlight.get() : (dir > 0 ? n - 1 : 0);
    for (unsigned tries = 0; tries < n; ++tries) {
      // Adding n keeps the sum from going negative: with 5 entries, up from 0 gives (0 - 1 + 5) %
      // 5 = 4. At most n steps are tried, so a list with no active entry keeps its highlight.
      i = static_cast<unsigned>((static_cast<int>(i) + dir + static_cast<int>(n)) % static_cast<int>(n));
      if (m_pMenu->isItemActive(i)) {
        setHighlight(checked_value<unsigned>(i));
        return;
      }
    }
  };
  switch (key) {
    // step() divides by n, so an empty list skips it.
    case KEY_DOWN: if (n) step(1); return true;
    case KEY_UP: if (n) step(-1); return true;
    case KEY_RETURN:
    case KEY_NUMPAD_ENTER:
    case KEY_SPACE:
      if (m_highlight.valid()) activate(m_highlight.get());
      return true;
    case KEY_RIGHT:
      if (m_highlight.valid() && items[m_highlight.get()].submenu) activate(m_highlight.get());
      return true;
    case KEY_LEFT:
      if (m_nLevel > 0) m_pSession->closeFromLater(m_nLevel);
      return true;
    case KEY_ESCAPE:
      // Escape closes one submenu at a time and, in the root list, ends the session.
      if (m_nLevel > 0)
        m_pSession->closeFromLater(m_nLevel);
      else
        m_pSession->dismiss();
      return true;
    // Other keys are reported as handled too, though they do nothing here.
    default: return true;
  }
}

}  // namespace

// Returns the chosen entry's id as given to addItem(), or its position if none was given; unset
// when the menu was dismissed, could not be shown or has an owner. This menu must stay alive
// through the entry's handler, since m_chosen is read after it.
checked_value<unsigned int> PopupMenu::popUp(NativeView* pView, const Point& screenPoint) {
  m_chosen = checked_value<unsigned int>();
  HostWindow* host = pView ? pView->getHostWindow() : nullptr;
  Canvas* canvas = host ? host->getCanvas() : nullptr;
  if (!canvas || m_items.empty()) return m_chosen;
  PopupMenu* chosenMenu = nullptr;
  unsigned chosenIndex = 0;
  {
    MenuSession session(canvas, this);
    session.open(this, screenPoint);
    sessions().push_back(&session);
    pushPopupSession(&session);
    try {
      getPlatformSupport().getMainLoop().runUntil([&session] { return session.isDone(); });
    } catch (...) {
      // On a throw the two registrations are undone in reverse order as well, before the session's
      // destructor closes the lists.
      popPopupSession(&session);
      sessions().pop_back();
      throw;
    }
    popPopupSession(&session);
    sessions().pop_back();
    chosenMenu = session.getChosenMenu();
    chosenIndex = session.getChosenIndex();
  }
  // The lists are closed and the grab is released before the entry runs: a
  // command that opens a dialog gets the dialog's clicks.
  if (chosenMenu) chosenMenu->choose(chosenIndex);
  return m_chosen;
}

PopupMenu* getShowingMenu() {
  if (sessions().empty()) return nullptr;
  MenuListWindow* list = sessions().back()->innermost();
  return list ? list->getMenu() : nullptr;
}

Frame* getShowingMenuFrame() {
  if (sessions().empty()) return nullptr;
  MenuListWindow* list = sessions().back()->innermost();
  return list ? list->getFrame() : nullptr;
}

// The rectangle is in the list's own coordinates, and empty when no menu shows.
Rect getShowingMenuItemRect(unsigned index) {
  if (sessions().empty() || !sessions().back()->innermost()) return Rect(0, -1, 0, -1);
  return sessions().back()->innermost()->itemRect(index);
}

// ---- Menu bar window ------------------------------------------------------------------------------

MenuBarWindow::MenuBarWindow(Frame* pFrame, Window* pParent, Menu* pMenu)
    : Window(pFrame, pParent, "MenuBar"), m_pMenu(pMenu) {
  setFixedHeight(kHeight);
}

// Holds one rectangle for each menu in the bar, so its indices skip menus kept out of it; draw()
// and openAt() count n the same way to stay in step. A title 30 wide takes 30 + 16 = 46, from x =
// 6 to 51, and the next starts at 52.
std::vector<Rect> MenuBarWindow::titleRects() {
  std::vector<Rect> rects;
  Font* f = getCanvas() ? getCanvas()->getFont() : nullptr;
  int x = 6;
  for (unsigned i = 0; m_pMenu && i < m_pMenu->getMenuCount(); ++i) {
    std::shared_ptr<PopupMenu> m = m_pMenu->getMenu(i);
    if (!m->isInMenuBar()) continue;
    const int w = (f ? f->getTextWidth(m->getTitle()) : 8 * static_cast<int>(m->getTitle().Length())) + 16;
    rects.push_back(Rect(x, x + w - 1, 0, kHeight - 1));
    x += w;
  }
  return rects;
}

void MenuBarWindow::draw(DrawContext& dc) {
  dc.fillRect(getLocalRect(), 1, kBackground, 255);
  dc.fillRect(Rect(0, getWidth() - 1, kHeight - 1, kHeight - 1), 1, 0xFFC8C8C8u, 255);
  Font* f = getCanvas() ? getCanvas()->getFont() : nullptr;
  const std::vector<Rect> rects = titleRects();
  unsigned n = 0;
  for (unsigned i = 0; m_pMenu && i < m_pMenu->getMenuCount() && n < rects.size(); ++i) {
    std::shared_ptr<PopupMenu> m = m_pMenu->getMenu(i);
    if (!m->isInMenuBar()) continue;
    if (f) dc.drawText(f, Point(rects[n].left + 8, (kHeight - f->getLineHeight()) / 2), m->getTitle(), kText, 255);
    ++n;
  }
}

bool MenuBarWindow::openAt(const Point& p) {
  const std::vector<Rect> rects = titleRects();
  unsigned n = 0;
  for (unsigned i = 0; m_pMenu && i < m_pMenu->getMenuCount(); ++i) {
    std::shared_ptr<PopupMenu> m = m_pMenu->getMenu(i);
    if (!m->isInMenuBar()) continue;
    if (n < rects.size() && rects[n].contains(p)) {
      const Point origin = getFrame()->getScreenOrigin();
      const Point& at = getAbsolutePosition();
      // The menu opens just below the bar and runs modally here: the call returns after the list
      // has closed and its entry has run, and nothing of this window is used afterwards. The
      // shared pointer m keeps the menu alive through that.
      m->popUp(getFrame()->getNativeView(), Point(origin.x + at.x + rects[n].left, origin.y + at.y + kHeight));
      return true;
    }
    ++n;
  }
  return false;
}

bool MenuBarWindow::onMouseLeftPress(const Point& p, unsigned) { return openAt(p); }

}  // namespace Native
}  // namespace UI
