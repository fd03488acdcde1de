/*
 * Implements a popup menu whose rows are captions or arbitrary windows, with optional nested
 * submenus. Adding a row recomputes the size and then the row rectangles, which drawing reuses.
 * Showing the menu locks it against new rows until clear(). The highlighted index also decides
 * which submenu counts as open, so code that closes a submenu must do so before it changes that
 * index. Mouse events go to the open submenu first, in its own coordinates, and then to this menu.
 * Click handlers may delete the menu, which is why the handlers watch a lifetime token.
 */
#include "ui/widgets/controls/Menu.h"

#include <algorithm>
#include <cstdlib>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

const char* const kSeparatorColor = "Menu Separator Color";
const char* const kDisabledItemColor = "Disabled Item Color";
const char* const kDisabledTextColor = "Disabled Text Color";

// Colours carry alpha in the top eight bits: 0xff646464 gives 0xff, which is 255 and opaque.
unsigned char alphaOf(unsigned color) { return static_cast<unsigned char>(color >> 24); }

}  // namespace

// The style fixes the row step, which is the height plus the margin on both sides: 22 + 2 * 0 = 22
// when framed, 18 + 2 * 1 = 20 otherwise. The menu ends hidden and appears through popup() or as a
// submenu.
Menu::Menu(Frame* frame, Window* parent, const String& name, MenuStyle style)
    : Window(frame, parent, name),
      m_style(style),
      m_nItemHeight(style == MenuStyle::Framed ? 22 : 18),
      m_nRowMargin(style == MenuStyle::Framed ? 0 : 1) {
  addStyleClass("Menu");
  // Ties a property name to its palette entry, its fallback and the member that caches it, so that
  // one loop can serve the three colours.
  struct Styled {
    const char* property;
    const char* palette;
    unsigned fallback;
    unsigned Menu::*field;
  };
  const Styled styled[] = {
      {kSeparatorColor, "ComboBoxPopupSeparatorColor", 0xff0ac850u, &Menu::m_uSeparatorColor},
      {kDisabledItemColor, "MenuUnselectedColor", 0xff646464u, &Menu::m_uDisabledItemColor},
      {kDisabledTextColor, "MenuTextUnselectedColor", 0xffbebebeu, &Menu::m_uDisabledTextColor},
  };
  for (const Styled& s : styled) {
    const String property(s.property);
    // The palette colour, or the fallback without one, is just the default of the property.
    // Reading the property back afterwards lets a styled value win.
    addStyledProperty<unsigned>(property, Util::PropertyTypeName::Color(),
                                getPaletteColor(String(s.palette)).value_or(s.fallback));
    this->*s.field = getProperty<unsigned>(property).value_or(0u);
    // The lambda needs its own copy of the member pointer: it outlives both the loop variable and
    // the local table.
    unsigned Menu::*field = s.field;
    getPropertyChangedSignal(property).connect(this, [this, property, field]() {
      this->*field = getProperty<unsigned>(property).value_or(0u);
      invalidate();
    });
  }
  // Gives the five remaining colours their first values; the loop above covers just the three that
  // are properties.
  onPaletteChanged();
  setDynamicLayout(LayoutCodeMadeNoGeometry);
  hide();
}

Menu::~Menu() {
  // A submenu is not owned and may outlive this menu. Its destroying signal holds a lambda with
  // this pointer, so the connection has to go first.
  for (Item& item : m_items) item.submenuGone.disconnect();
  // The captions are children too: let their shared pointers delete them
  // before the window base would.
  while (!m_items.empty()) m_items.pop_back();
}

// The cast also yields null when the frame's active menu is some other kind of window.
Menu* getActiveMenu(Frame* frame) { return frame ? dynamic_cast<Menu*>(frame->getActiveMenu()) : nullptr; }

// ---- Items ------------------------------------------------------------------------

void Menu::clear() {
  // Only here is the lock released in this code; close() leaves it set. A menu that has been shown
  // must therefore be cleared before it can be filled again.
  m_bLocked = false;
  // Without its item nothing could reach and close the submenu later.
  if (Menu* open = getOpenSubmenu()) open->close();
  // A kept index would point into the next filling, or beyond it, where it
  // would block every later highlight.
  m_highlighted = checked_value<unsigned int>();
  m_doubleSeparator = checked_value<unsigned int>();
  while (!m_items.empty()) {
    // Cuts the link to the submenu but does not delete it: the item holds a plain pointer, and the
    // submenu stays with its owner.
    m_items.back().submenuGone.disconnect();
    m_items.pop_back();
  }
  updateSize();
}

void Menu::appendItem(const String& text, Menu* submenu, bool label) {
  Item item;
  // The count is read before the item is stored, so the first caption is named "Text Item 0", and
  // numbering restarts after clear().
  item.text = std::make_shared<Text>(m_pFrame, this, String("Text Item %1").Arg(getItemCount()), text,
                                     checked_value<unsigned int>(), LayoutCodeMadeNoGeometry, checked_value<Point>(),
                                     checked_value<unsigned int>(), checked_value<String>(), true);
  // Owned by the shared pointer, not by the window tree.
  item.text->setDeleteWithParent(false);
  if (label) item.text->setFont(checked_value<unsigned int>(9u));
  item.label = label;
  appendItem(std::move(item), submenu);
}

void Menu::appendItem(Item&& item, Menu* submenu) {
  // Kept on the heap, so the reference that addItem() returns survives when the item vector grows
  // and moves its elements.
  item.clicked = std::make_shared<Signal<>>();
  if (submenu) {
    // A submenu must not take or release the mouse capture. The top menu keeps it and passes
    // events down, and the submenu's false results let the parent carry on with an event.
    submenu->setModal(false);
    item.submenu = submenu;
    // Clears the pointer when the submenu is destroyed first. The search goes by pointer and
    // through all items because indices can change and one submenu may hang on several items.
    item.submenuGone = submenu->getDestroyingSignal().connect(this, [this, submenu]() {
      for (Item& i : m_items)
        if (i.submenu == submenu) i.submenu = nullptr;
    });
  }
  m_items.push_back(std::move(item));
  updateSize();
}

Signal<>& Menu::addItem(const std::shared_ptr<Window>& window, Menu* submenu) {
  // A refused call still returns a usable signal, so callers can connect without a check. Nothing
  // in this code emits the placeholder, so such a handler is not run by a click.
  if (m_bLocked || !window) return m_placeholder;
  if (window->getParent() != this) window->setParent(this);
  // Owned by the shared pointers, not by the window tree.
  window->setDeleteWithParent(false);
  Item item;
  item.window = window;
  appendItem(std::move(item), submenu);
  return *m_items.back().clicked;
}

Window* Menu::itemWindow(const Item& item) const {
  // Items are built with either a text or a window, so one of the two is set. The cast gives both
  // branches a common type.
  return item.text ? static_cast<Window*>(item.text.get()) : item.window.get();
}

Signal<>& Menu::addTextItem(const String& text, Menu* submenu) {
  if (m_bLocked) return m_placeholder;
  appendItem(text, submenu, false);
  return *m_items.back().clicked;
}

void Menu::addLabelItem(const String& text) {
  // Returns no signal for the caller to connect, and drops the label silently while the menu is
  // locked.
  if (!m_bLocked) appendItem(text, nullptr, true);
}

// Rect takes left, right, top, bottom with inclusive edges, so 0 to -1 is an empty rectangle.
Rect Menu::getItemRect(unsigned index) const { return index < m_items.size() ? m_items[index].rect : Rect(0, -1, 0, -1); }

// Null has two meanings: an index out of range, or an item made from a window. getItemWindow()
// mirrors this for text items.
Text* Menu::getItemText(unsigned index) const { return index < m_items.size() ? m_items[index].text.get() : nullptr; }

Window* Menu::getItemWindow(unsigned index) const {
  return index < m_items.size() ? m_items[index].window.get() : nullptr;
}

Menu* Menu::getItemSubmenu(unsigned index) const { return index < m_items.size() ? m_items[index].submenu : nullptr; }

bool Menu::isLabelItem(unsigned index) const { return index < m_items.size() && m_items[index].label; }

void Menu::setArrows(const std::shared_ptr<DIBits>& selected, const std::shared_ptr<DIBits>& unselected) {
  m_selectedArrow = selected;
  m_unselectedArrow = unselected;
  invalidate();
}

// ---- Size and layout ----------------------------------------------------------------

void Menu::updateSize() {
  int width = 0;
  // The widest caption decides, with the inset on both sides. Captions of 60 and 80 with an inset
  // of 10 give 100; a minimum width of 120 would raise that to 120.
  for (const Item& item : m_items) width = std::max(width, itemWindow(item)->getWidth() + 2 * m_nTextInset);
  if (m_minimumWidth.valid()) width = std::max(width, m_minimumWidth.get());
  // Three framed rows give 1 + 3 * 22 = 67, and three of the other style 1 + 3 * 20 = 61. An empty
  // menu is 1 high.
  const int height = 1 + static_cast<int>(m_items.size()) * (m_nItemHeight + 2 * m_nRowMargin);
  // A change of alignment, for example, can leave the size as it was while the captions still have
  // to move. Layout is then called directly; otherwise it is left to the resize.
  if (width == getWidth() && height == getHeight()) {
    setFixedSize(width, height);
    layoutItems();
  } else {
    setFixedSize(width, height);
  }
}

void Menu::layoutChildren() { layoutItems(); }

void Menu::layoutItems() {
  const int w = getWidth(), h = m_nItemHeight, v = m_nRowMargin, t = m_nTextInset;
  Canvas* canvas = getCanvas();
  Font* font0 = canvas ? canvas->getFont(checked_value<unsigned int>(0u), false) : nullptr;
  const int fontHeight = font0 ? font0->getLineHeight() : 0;
  const Point& at = getAbsolutePosition();
  for (size_t i = 0; i < m_items.size(); ++i) {
    Item& item = m_items[i];
    // With height 18 and margin 1, row 2 starts at 1 + 2 * 20 = 41 and ends at 58. hitTestItem()
    // divides by the same step, so the two must change together.
    const int top = v + static_cast<int>(i) * (h + 2 * v);
    item.rect = Rect(v, w - 1 - v, top, top + h - 1);
    // Closed submenus are placed too, so that one is already beside its row when highlighting
    // shows it. The position is in frame coordinates.
    if (item.submenu)
      item.submenu->setFrameBounds(at.x + w + 1 - v, at.y + top, item.submenu->getWidth(),
                                   item.submenu->getHeight());
    Window* shown = itemWindow(item);
    const int captionWidth = shown->getWidth();
    int x;
    // 0 is left, 1 is centred, and other values mean right. For a width of 100, a caption of 40,
    // an inset of 10 and no margin, x is 10, 30 or 50.
    if (m_nTextAlignment == 0)
      x = v + t;
    else if (m_nTextAlignment == 1)
      x = (w - captionWidth) / 2;
    else
      x = w - captionWidth - v - t;
    // Texts are centred by the line height of font 0, labels with their own font included, whereas
    // windows are centred by their own height.
    if (item.text)
      item.text->setBounds(x, top + (h - fontHeight) / 2, captionWidth, item.text->getHeight());
    else
      shown->setBounds(x, top + (h - shown->getHeight()) / 2, captionWidth, shown->getHeight());
  }
}

void Menu::applyRecursively(void (Menu::*setter)(int), int value) {
  (this->*setter)(value);
  // Skips a menu listed as its own submenu, which would recurse without end. Longer loops between
  // menus must not be built.
  for (const Item& item : m_items)
    if (item.submenu && item.submenu != this) item.submenu->applyRecursively(setter, value);
  // Comes after the setter, because the size depends on the inset and the minimum width just
  // stored.
  updateSize();
}

void Menu::setTextAlignment(int alignment) { applyRecursively(&Menu::setTextAlignmentOnly, alignment); }

void Menu::setTextInset(int inset) { applyRecursively(&Menu::setTextInsetOnly, inset); }

void Menu::setMinimumWidth(int width) { applyRecursively(&Menu::setMinimumWidthOnly, width); }

int Menu::getCascadeWidth() const {
  // Submenus open side by side but one at a time, so the widest branch counts and not the sum: 100
  // with branches of 80 and 120 gives 220.
  int extra = 0;
  for (const Item& item : m_items)
    if (item.submenu) extra = std::max(extra, item.submenu->getCascadeWidth());
  return getWidth() + extra;
}

int Menu::getCascadeHeight() const {
  // An upper bound, since a submenu starts at its item's top. Beside a row at 44 in a menu 67
  // high, a submenu 45 high ends at 89, yet the result is 112.
  int extra = 0;
  for (const Item& item : m_items)
    if (item.submenu) extra = std::max(extra, item.submenu->getCascadeHeight());
  return getHeight() + extra;
}

// ---- Opening, highlighting, closing ---------------------------------------------------

void Menu::popup() {
  // An empty menu is neither shown nor locked, so it can still be filled.
  if (m_items.empty()) return;
  show();
  raise();
  // With the capture, presses outside the menu arrive here as well and can close it.
  if (m_bModal && m_pFrame) m_pFrame->setMouseCapture(this);
  m_bLocked = true;
}

void Menu::popupAt(Window* window, const checked_value<Point>& position) {
  if (m_items.empty() || !window) return;
  Frame* frame = window->getFrame();
  if (!frame) return;
  // A given position is relative to the window and is turned into frame coordinates; without one
  // the mouse position is used.
  const Point p = position.valid() ? position.get() + window->getAbsolutePosition() : frame->getMousePosition();
  const Size& frameSize = frame->getSize();
  // Never before the frame's top left, also when the menu is larger than it.
  const int x = std::max(0, std::min(p.x, frameSize.width - getWidth()));
  const int y = std::max(0, std::min(p.y, frameSize.height - getHeight()));
  // Remembers where the requested point lies inside the shifted menu. At y 580 in a frame 600
  // high, a menu of height 67 moves up to 533, so the offset is 47. onMouseRightRelease() compares
  // against it.
  m_popupOffset = Point(p.x - x, p.y - y);
  setFrameBounds(x, y, getWidth(), getHeight());
  popup();
}

Menu* Menu::getOpenSubmenu() const {
  // The result follows from the highlight, not from visibility, so an empty submenu that was not
  // shown is returned too.
  if (!m_highlighted.valid() || m_highlighted.get() >= m_items.size()) return nullptr;
  return m_items[m_highlighted.get()].submenu;
}

void Menu::setHighlightedItem(const checked_value<unsigned int>& index) {
  // An index out of range is ignored and the old highlight stays; an unset index is what removes
  // it.
  if (index.valid() && index.get() >= m_items.size()) return;
  if (m_highlighted.valid()) {
    if (m_highlighted.get() >= m_items.size()) return;
    Menu* open = m_items[m_highlighted.get()].submenu;
    // Passing the same index again closes the submenu and opens it anew, which also drops the
    // highlight inside it.
    if (open) open->close();
  }
  m_highlighted = index;
  if (index.valid()) {
    Menu* submenu = m_items[index.get()].submenu;
    // Repeats the steps of popup() for the submenu, lock included; an empty submenu stays hidden.
    if (submenu && submenu->getItemCount() > 0) {
      submenu->show();
      submenu->raise();
      if (submenu->m_bModal && m_pFrame) m_pFrame->setMouseCapture(submenu);
      submenu->m_bLocked = true;
    }
  }
  invalidate();
}

void Menu::close() {
  // A submenu is not modal, so closing it leaves the top menu's capture in place.
  if (m_bModal && m_pFrame) m_pFrame->clearMouseCapture();
  // Must precede the reset of the highlight, from which the open submenu is found. The call
  // recurses down the chain.
  if (Menu* open = getOpenSubmenu()) open->close();
  m_highlighted = checked_value<unsigned int>();
  hide();
  // Sent last, when the state is settled, and no member is used after it.
  closed();
}

// ---- Mouse ------------------------------------------------------------------------

bool Menu::inside(const Point& pt) const { return pt.x >= 0 && pt.x < getWidth() && pt.y >= 0 && pt.y < getHeight(); }

Point Menu::toSubmenu(const Menu* submenu, const Point& pt) const {
  // With the menu at (100, 50) and the submenu at (201, 72), the point (110, 30) becomes (9, 8).
  return getAbsolutePosition() + pt - submenu->getAbsolutePosition();
}

checked_value<unsigned int> Menu::hitTestItem(const Point& pt) {
  if (!inside(pt)) return checked_value<unsigned int>();
  const unsigned row = static_cast<unsigned>(pt.y / (m_nItemHeight + 2 * m_nRowMargin));
  // Needed because the menu is one pixel higher than its rows: with three rows of 20, y = 60 is
  // inside but gives row 3.
  if (row >= m_items.size()) return checked_value<unsigned int>();
  return checked_value<unsigned int>(row);
}

bool Menu::emitClicked(unsigned index) {
  if (index >= m_items.size()) return true;
  const std::weak_ptr<const bool> alive = lifetime();
  // A handler may clear the menu, which drops the item and its signal, or
  // delete the menu.
  const std::shared_ptr<Signal<>> clicked = m_items[index].clicked;
  (*clicked)();
  // False means the handler deleted the menu, and the caller must then return without using a
  // member.
  return !alive.expired();
}

bool Menu::onMouseMove(const Point& pt, unsigned modifiers) {
  if (Menu* open = getOpenSubmenu())
    if (open->onMouseMove(toSubmenu(open, pt), modifiers)) return true;
  // Leaving the menu keeps the highlight, so an open submenu does not close while the mouse is on
  // its way elsewhere.
  if (!inside(pt)) return false;
  setHighlightedItem(hitTestItem(pt));
  return m_bModal || m_highlighted.valid();
}

bool Menu::onMouseLeftPress(const Point& pt, unsigned modifiers) {
  const std::weak_ptr<const bool> alive = lifetime();
  // Copied up front, because the member may no longer exist when the value is returned.
  const bool modal = m_bModal;
  // A choice in the submenu runs an action, which may delete this menu.
  if (Menu* open = getOpenSubmenu())
    if (open->onMouseLeftPress(toSubmenu(open, pt), modifiers) || alive.expired()) return true;
  const checked_value<unsigned int> hit = hitTestItem(pt);
  // After a choice in a submenu, the submenu closes and returns false, being not modal. The parent
  // then goes on to close itself, so the whole chain disappears.
  if (hit.valid() && !emitClicked(hit.get())) return modal;
  close();
  return modal;
}

bool Menu::onMouseRightPress(const Point& pt, unsigned modifiers) {
  const std::weak_ptr<const bool> alive = lifetime();
  if (Menu* open = getOpenSubmenu())
    if (open->onMouseRightPress(toSubmenu(open, pt), modifiers) || alive.expired()) return true;
  if (!inside(pt)) {
    close();
    return m_bModal;
  }
  const checked_value<unsigned int> hit = hitTestItem(pt);
  // Closes before the signal, the reverse of the left press, so the handler runs with the menu
  // already hidden. Nothing of the menu is used after the handler.
  close();
  if (hit.valid()) {
    emitClicked(hit.get());
    return true;
  }
  return m_bModal;
}

bool Menu::onMouseRightRelease(const Point& pt, unsigned modifiers) {
  // Swallows the release that belongs to the right press which opened the menu, so that it neither
  // chooses nor closes. With an offset of (0, 47), a release at (3, 45) is ignored, one at (3, 60)
  // is not.
  if (m_popupOffset.valid() && std::abs(pt.x - m_popupOffset.get().x) <= 4 &&
      std::abs(pt.y - m_popupOffset.get().y) <= 4)
    return true;
  // The same tolerance around the top left corner, for a menu that opened there or without
  // popupAt().
  if (std::abs(pt.x) <= 4 && std::abs(pt.y) <= 4) return true;
  const std::weak_ptr<const bool> alive = lifetime();
  if (Menu* open = getOpenSubmenu())
    if (open->onMouseRightRelease(toSubmenu(open, pt), modifiers) || alive.expired()) return true;
  const checked_value<unsigned int> hit = hitTestItem(pt);
  if (hit.valid() && !emitClicked(hit.get())) return true;
  close();
  return true;
}

// ---- Look -------------------------------------------------------------------------

void Menu::onPaletteChanged() {
  struct Named {
    const char* name;
    unsigned fallback;
    unsigned Menu::*field;
  };
  const Named named[] = {
      {"MenuFrameColor", 0xff0a963cu, &Menu::m_uFrameColor},
      {"MenuSelectedColor", 0xff0aff64u, &Menu::m_uSelectedColor},
      {"MenuUnselectedColor", 0xff0a9678u, &Menu::m_uUnselectedColor},
      {"MenuTextSelectedColor", 0xff960a32u, &Menu::m_uSelectedTextColor},
      {"MenuTextUnselectedColor", 0xff960a32u, &Menu::m_uUnselectedTextColor},
  };
  // Writes straight to the members, so colours given to setMenuColors() last until the next
  // palette change. The three separator and disabled colours are left out, as they follow their
  // properties.
  for (const Named& n : named) this->*n.field = getPaletteColor(String(n.name)).value_or(n.fallback);
  setProperty<unsigned>("Color", getPaletteColor(String("DialogBackgroundColor")).value_or(0xff3c3c3cu));
}

void Menu::setMenuColors(unsigned frame, unsigned selected, unsigned unselected, unsigned selectedText,
                         unsigned unselectedText) {
  m_uFrameColor = frame;
  m_uSelectedColor = selected;
  m_uUnselectedColor = unselected;
  m_uSelectedTextColor = selectedText;
  m_uUnselectedTextColor = unselectedText;
  invalidate();
}

void Menu::draw(DrawContext& dc) {
  // The other style paints no background, separators or arrows here and leaves caption colours
  // alone.
  if (m_style == MenuStyle::Framed) {
    const int w = getWidth(), h = getHeight();
    dc.fillRect(Rect(0, w - 1, 0, h - 1), 0, m_uFrameColor, alphaOf(m_uFrameColor));
    // One pixel smaller on each side than the fill before it, which leaves a border in the frame
    // colour.
    dc.fillRect(Rect(1, w - 2, 1, h - 2), 1, m_uUnselectedColor, alphaOf(m_uUnselectedColor));
    for (size_t i = 0; i < m_items.size(); ++i) {
      const Item& item = m_items[i];
      const Rect& r = item.rect;
      const bool highlighted = m_highlighted.valid() && m_highlighted.get() == i;
      if (highlighted && !item.label)
        dc.fillRect(Rect(r.left + 3, r.right - 3, r.top + 3, r.bottom - 2), 1, m_uSelectedColor,
                    alphaOf(m_uSelectedColor));
      // The separator belongs to the gap above row i, so the first row has none.
      if (i > 0) {
        const int y = r.top;
        // The stored index names the row above the double line: 2 puts the lines one pixel above
        // and below the top of row 3.
        if (m_doubleSeparator.valid() && m_doubleSeparator.get() == i - 1) {
          dc.drawLine(Point(0, y - 1), Point(w, y - 1), m_uSeparatorColor, false, alphaOf(m_uSeparatorColor));
          dc.drawLine(Point(0, y + 1), Point(w, y + 1), m_uSeparatorColor, false, alphaOf(m_uSeparatorColor));
        } else {
          // Sets every second pixel, which gives a dotted line with two pixels free at the left.
          for (int x = 2; x < w - 2; x += 2) dc.setPixel(Point(x, y), m_uSeparatorColor, alphaOf(m_uSeparatorColor));
        }
      }
      // Both arrows are required, because the position is taken from the selected one even when
      // the other is drawn. Equal sizes keep the arrow from jumping on highlight.
      if (item.submenu && item.submenu->getItemCount() > 0 && m_selectedArrow && m_unselectedArrow) {
        DIBits* arrow = highlighted ? m_selectedArrow.get() : m_unselectedArrow.get();
        const Point at(w - 4 - m_selectedArrow->getWidth(),
                       r.top + (m_nItemHeight - m_selectedArrow->getHeight()) / 2);
        dc.drawDIBits(arrow, Rect(0, arrow->getWidth() - 1, 0, arrow->getHeight() - 1), at, getEffectiveAlpha());
      }
      if (item.label) {
        dc.fillRect(Rect(r.left + 2, r.right - 2, r.top + 2, r.bottom - 1), 1, m_uDisabledItemColor,
                    alphaOf(m_uDisabledItemColor));
        // The caption's colour is set again at each drawing, so a colour given to it from outside
        // does not last in a framed menu.
        itemWindow(item)->setProperty<unsigned int>("Color", m_uDisabledTextColor);
      } else {
        itemWindow(item)->setProperty<unsigned int>("Color",
                                                    highlighted ? m_uSelectedTextColor : m_uUnselectedTextColor);
      }
    }
  }
  // Comes after the fills, so that they do not cover what the base class draws.
  Window::draw(dc);
}

}  // namespace UI
