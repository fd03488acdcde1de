#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace UI {

class Menu;

// Where a band's filter shapes come from: groups in display order, each with
// the shapes of its submenu. An id is the value the band's shape parameter
// takes; a group's id is the shape that clicking the group itself chooses.
class EQShapeMenuDelegate {
 public:
  struct Entry {
    String label;
    uint32_t id = 0;
  };

  virtual ~EQShapeMenuDelegate() = default;
  virtual std::vector<Entry> getShapeGroups() = 0;
  // Empty when the group has no submenu entries.
  virtual std::vector<Entry> getShapes(unsigned groupIndex) = 0;
};

// A two-level pop-up of filter shapes: the root lists the delegate's groups,
// each group's submenu its shapes. The menus are built at the first opening
// and reused; they are top-level windows of the frame owned by this window,
// which itself only anchors and sizes them.
class EQShapeMenu : public Window {
 public:
  EQShapeMenu(Frame* frame, Window* parent, const String& name, EQShapeMenuDelegate* delegate);
  ~EQShapeMenu() override;

  // Places the menu at the point relative to the window (unset: the frame's
  // mouse position), kept inside the frame, and opens it.
  void popupAt(Window* relativeTo, const checked_value<Point>& point, const checked_value<unsigned>& currentShape);
  // Opens where it stands, the current shape's group expanded and the shape
  // highlighted.
  void popup(const checked_value<unsigned>& currentShape);

  Signal<unsigned int>& getShapeChosenSignal() { return m_shapeChosen; }

  Menu* getRootMenu() const { return m_rootMenu; }
  const std::vector<Menu*>& getSubmenus() const { return m_submenus; }
  const checked_value<Point>& getPopupOffset() const { return m_popupOffset; }

  void layoutChildren() override;

 private:
  struct Location {
    int32_t groupIndex = 0;
    int32_t itemIndex = 0;
    bool inSubmenu = false;
  };

  void buildMenus();
  Menu* makeMenu(const String& name);
  void forgetMenu(Menu* menu);
  void choose(uint32_t id) { m_shapeChosen(id); }

  Signal<unsigned int> m_shapeChosen;
  EQShapeMenuDelegate* m_delegate;
  Menu* m_rootMenu = nullptr;
  std::vector<Menu*> m_submenus;
  checked_value<Point> m_popupOffset;
  int32_t m_minimumWidth = 89;
  int32_t m_textAlignment = 0;
  std::map<uint32_t, Location> m_shapeLocations;
  std::vector<ScopedConnection> m_menuGone;
};

}  // namespace UI
