#pragma once

namespace UI {
namespace Native {

class HostWindow;

// A window's menu.
class Menu {
 public:
  virtual ~Menu() = default;
  void setHostWindow(HostWindow* pHost) { m_pHostWindow = pHost; }
  HostWindow* getHostWindow() const { return m_pHostWindow; }

 private:
  HostWindow* m_pHostWindow = nullptr;
};

// A context menu.
class PopupMenu {
 public:
  virtual ~PopupMenu() = default;
};

}  // namespace Native
}  // namespace UI
