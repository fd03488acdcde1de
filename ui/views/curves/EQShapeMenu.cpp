/*
 * Builds a two-level menu of filter shapes from a delegate, opens it at a point kept inside the
 * frame and emits the id of the item clicked. popupAt works out the position and hands over to
 * popup, which builds the menus when there is no root and then marks the current shape. The id map
 * filled while building is what popup uses to find the group and item to highlight. Group index
 * and submenu index must stay equal throughout.
 */
#include "ui/views/curves/EQShapeMenu.h"

#include <algorithm>

#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/WindowFactory.h"
#include "ui/widgets/controls/Menu.h"

namespace UI {

EQShapeMenu::EQShapeMenu(Frame* frame, Window* parent, const String& name, EQShapeMenuDelegate* delegate)
    : Window(frame, parent, name), m_delegate(delegate) {
  setDynamicLayout(LayoutCodeMadeNoGeometry);
}

EQShapeMenu::~EQShapeMenu() {
  // The menus would outlive their owner on the frame, still modal when open,
  // and a fresh owner would add a second set beside them.
  m_menuGone.clear();
  // The destroying connections are dropped and the members emptied before any delete, so
  // forgetMenu is not called back and no member points to a menu being destroyed. The list may
  // hold null submenus.
  std::vector<Menu*> menus;
  if (m_rootMenu) menus.push_back(m_rootMenu);
  menus.insert(menus.end(), m_submenus.begin(), m_submenus.end());
  m_rootMenu = nullptr;
  m_submenus.clear();
  m_shapeLocations.clear();
  for (Menu* menu : menus)
    if (menu) delete menu;
}

Menu* EQShapeMenu::makeMenu(const String& name) {
  Canvas* canvas = getCanvas();
  WindowFactory* factory = canvas ? canvas->getWindowFactory() : nullptr;
  Window* made = factory ? factory->create("Menu", m_pFrame, nullptr, name) : nullptr;
  Menu* menu = dynamic_cast<Menu*>(made);
  if (!menu) {
    // The factory made a window of another type; it has no other owner here, so it is deleted
    // instead of leaked.
    delete made;
    return nullptr;
  }
  // A menu can be destroyed from outside this window; the connection clears the pointer to it
  // before it dangles.
  m_menuGone.emplace_back(menu->getDestroyingSignal().connect(this, [this, menu]() { forgetMenu(menu); }));
  return menu;
}

void EQShapeMenu::forgetMenu(Menu* menu) {
  if (m_rootMenu == menu) m_rootMenu = nullptr;
  // The slot is set to null, not erased, because erasing would shift later submenus away from
  // their group indices.
  std::replace(m_submenus.begin(), m_submenus.end(), menu, static_cast<Menu*>(nullptr));
}

void EQShapeMenu::buildMenus() {
  if (m_rootMenu || !m_delegate) return;
  Menu* root = makeMenu("EQShapeMenu Root");
  if (!root) return;
  m_rootMenu = root;
  const std::vector<EQShapeMenuDelegate::Entry> groups = m_delegate->getShapeGroups();
  for (size_t g = 0; g < groups.size(); ++g) {
    const EQShapeMenuDelegate::Entry group = groups[g];
    Menu* submenu = makeMenu(String("EQShapeMenu %1 Menu").Arg(group.label));
    const int32_t groupIndex = static_cast<int32_t>(g);
    m_shapeLocations[group.id] = Location{groupIndex, 0, false};
    const std::vector<EQShapeMenuDelegate::Entry> shapes = m_delegate->getShapes(static_cast<unsigned>(g));
    for (size_t j = 0; j < shapes.size() && submenu; ++j) {
      const uint32_t id = shapes[j].id;
      submenu->addTextItem(shapes[j].label, nullptr).connect(this, [this, id]() { choose(id); });
      // Written after the group's own entry, so a shape that shares its group's id replaces it and
      // popup can highlight the item inside the submenu.
      m_shapeLocations[id] = Location{groupIndex, static_cast<int32_t>(j), true};
    }
    const uint32_t groupId = group.id;
    root->addTextItem(group.label, submenu).connect(this, [this, groupId]() { choose(groupId); });
    // A submenu that could not be made is still pushed as null, which keeps the indices aligned;
    // its group stays clickable in the root.
    m_submenus.push_back(submenu);
  }
  const Point& at = getAbsolutePosition();
  root->setFrameBounds(at.x, at.y, root->getWidth(), root->getHeight());
  root->setPopupOffset(m_popupOffset);
  root->setMinimumWidth(m_minimumWidth);
  root->setTextAlignment(m_textAlignment);
  setBounds(getRect().left, getRect().top, root->getWidth(), root->getHeight());
}

void EQShapeMenu::popup(const checked_value<unsigned>& currentShape) {
  buildMenus();
  if (!m_rootMenu) return;
  m_rootMenu->popup();
  // The menus are reused, so marks left from an earlier opening have to be cleared first.
  for (Menu* submenu : m_submenus)
    if (submenu) submenu->setHighlightedItem(checked_value<unsigned int>());
  // An id the menus do not hold marks nothing either.
  const auto found = currentShape.valid() ? m_shapeLocations.find(currentShape.get()) : m_shapeLocations.end();
  if (found == m_shapeLocations.end()) {
    m_rootMenu->setHighlightedItem(checked_value<unsigned int>());
    return;
  }
  const Location& where = found->second;
  m_rootMenu->setHighlightedItem(checked_value<unsigned int>(static_cast<unsigned>(where.groupIndex)));
  if (!where.inSubmenu) return;
  const size_t g = static_cast<size_t>(where.groupIndex);
  if (g < m_submenus.size() && m_submenus[g])
    m_submenus[g]->setHighlightedItem(checked_value<unsigned int>(static_cast<unsigned>(where.itemIndex)));
}

void EQShapeMenu::popupAt(Window* relativeTo, const checked_value<Point>& point,
                          const checked_value<unsigned>& currentShape) {
  if (!m_pFrame) return;
  // The frame's mouse position is already in frame coordinates.
  Point target = m_pFrame->getMousePosition();
  if (point.valid()) target = point.get() + (relativeTo ? relativeTo->getAbsolutePosition() : Point(0, 0));
  const Size& frameSize = m_pFrame->getSize();
  // In a frame 800 wide, a menu 100 wide asked for at 750 is placed at 700, and the remaining 50
  // goes into the popup offset. A menu wider than the frame starts at 0.
  const int left = target.x < 0 ? 0 : std::max(0, std::min(target.x, frameSize.width - getWidth()));
  const int top = target.y < 0 ? 0 : std::max(0, std::min(target.y, frameSize.height - getHeight()));
  m_popupOffset = Point(target.x - left, target.y - top);
  // Without a root yet, buildMenus applies the stored offset when popup calls it.
  if (m_rootMenu) m_rootMenu->setPopupOffset(m_popupOffset);
  setFrameBounds(left, top, getWidth(), getHeight());
  layoutChildren();
  popup(currentShape);
}

void EQShapeMenu::layoutChildren() {
  if (!m_rootMenu) return;
  const Point& at = getAbsolutePosition();
  // The root is a top-level window of the frame, so it does not follow this window by itself.
  m_rootMenu->setFrameBounds(at.x, at.y, m_rootMenu->getWidth(), m_rootMenu->getHeight());
}

}  // namespace UI
