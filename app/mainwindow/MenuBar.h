#pragma once

// The application's menu bar: the File and Edit menus on the main host
// window. It registers the eleven File and Edit commands, shows each item's
// key binding as its key equivalent, enables the save and export items from
// the project's state and track count, and keeps the open-recent sub-menu in
// step with the recent projects list. It holds no project data; it acts by
// invoking commands and by calling the menu controller. UI thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "TsBase/Util/Object.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace Command {
class CommandInvocation;
class CommandManager;
class TavroAppKeyboardHandler;
}  // namespace Command
namespace UIControllers {
class MenuController;
}

namespace UI {
namespace Native {
class HostWindow;
class PopupMenu;
}  // namespace Native

class MenuView : public Object {
 public:
  // A decoded key binding.
  struct Shortcut {
    bool control = false;
    bool shift = false;
    bool option = false;
    bool command = false;
    uint16_t key = 0;
  };

  // The host window must already host its frame (its menu bar comes from
  // HostWindow::getMenu).
  MenuView(Native::HostWindow* hostWindow, UIControllers::MenuController* menuController,
           Command::TavroAppKeyboardHandler* keyboardHandler);
  ~MenuView() override;

  void registerFileMenuCommands();
  void registerEditMenuCommands();
  void appendFileMenuItems();
  void appendEditMenuItems();
  void populateRecentProjectsMenu();
  void applyKeyEquivalents(const std::shared_ptr<Native::PopupMenu>& menu);
  void updateItemStates();
  void onProjectStateChanged(unsigned int state);
  void onTracksChanged();
  void rebuildFileMenu();
  void setAllItemsEnabled(bool enabled);
  // "Ctrl+" for Command, "Alt+" for Option, "Super+" for Control, "Shift+",
  // then the key's name; empty when the key has no name.
  static String shortcutText(const Shortcut& shortcut);
  static Shortcut decodeKeyBinding(uint32_t binding);

  bool canSave() const { return m_bCanSave; }
  bool hasBeenSaved() const { return m_bHasBeenSaved; }
  bool hasTracks() const { return m_bHasTracks; }
  const std::shared_ptr<Native::PopupMenu>& getFileMenu() const { return m_fileMenu; }
  const std::shared_ptr<Native::PopupMenu>& getRecentMenu() const { return m_recentMenu; }
  const std::shared_ptr<Native::PopupMenu>& getEditMenu() const { return m_editMenu; }

 private:
  // The File and Edit command handlers.
  bool onNewProject();
  bool onOpenProject();
  bool onClearRecentProjects();
  bool onSaveProject();
  bool onSaveProjectAs();
  bool onSaveSessionAs();
  bool onImportAudio();
  bool onExportAudio();
  bool onCloseProject();
  bool onExitApplication();
  bool onPreferences();
  bool onEnableMenus(const Command::CommandInvocation& invocation);
  void onRecentProjectChosen(const Util::FilePath& path);
  bool launchDialog(int index);
  bool requestOpenProject(const Util::FilePath& path);
  void appendCommandItem(const std::shared_ptr<Native::PopupMenu>& menu, const char* text, int index);
  // Runs an item's handler; a File menu rebuild asked for meanwhile waits
  // for a later turn of the main loop, after the item's activation.
  void runItem(const std::function<void()>& handler);
  void requestRebuild();

  Native::HostWindow* m_pHostWindow;
  UIControllers::MenuController* m_pMenuController;
  Command::TavroAppKeyboardHandler* m_pKeyboardHandler;
  Command::CommandManager* m_pCommandManager;
  std::shared_ptr<Native::PopupMenu> m_fileMenu;
  std::shared_ptr<Native::PopupMenu> m_recentMenu;
  std::shared_ptr<Native::PopupMenu> m_editMenu;
  bool m_bCanSave = false;
  bool m_bHasBeenSaved = false;
  bool m_bHasTracks = false;
  unsigned m_nActivations = 0;
  bool m_bRebuildPosted = false;
};

}  // namespace UI
