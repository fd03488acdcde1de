/*
 * Builds the File and Edit menus, turns item choices into commands and keeps the items in step
 * with the project. The constructor creates the menus, fills them and then looks up key
 * equivalents by the command index stored as each item's data. Project and track signals set three
 * flags, from which updateItemStates enables the save and export items. A change to the recent
 * projects rebuilds the whole File menu. Because that destroys items, runItem counts running
 * handlers and requestRebuild postpones the work to the main loop while the count isn't zero.
 */
#include "app/mainwindow/MenuBar.h"

#include <vector>

#include "app-frame/CommandManager.h"
#include "app/controllers/MenuController.h"
#include "app/dialogs/UserMessage.h"
#include "app/mainwindow/Commands.h"
#include "app/project/TavroProject.h"
#include "app/session/TavroAppKeyboardHandler.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/Menu.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/KeyCodes.h"

namespace UI {

namespace {

std::shared_ptr<Native::PopupMenu> newPopupMenu() {
  return std::shared_ptr<Native::PopupMenu>(Native::createPopupMenu());
}

}  // namespace

// The host window, its canvas and the menu controller are used without a check and must exist.
// Only the keyboard handler may be null, which leaves the items without key equivalents.
MenuView::MenuView(Native::HostWindow* hostWindow, UIControllers::MenuController* menuController,
                   Command::TavroAppKeyboardHandler* keyboardHandler)
    : Object(String("MenuView")),
      m_pHostWindow(hostWindow),
      m_pMenuController(menuController),
      m_pKeyboardHandler(keyboardHandler),
      m_pCommandManager(hostWindow->getCanvas()->getCommandManager()) {
  // Without a menu bar the menus are still built and kept up to date; they are just not attached
  // to anything.
  Native::Menu* menuBar = m_pHostWindow->getMenu();

  m_fileMenu = newPopupMenu();
  // Has to exist before appendFileMenuItems, which fills it and hangs it into the File menu.
  m_recentMenu = newPopupMenu();
  if (menuBar) menuBar->addMenu(String("&File"), m_fileMenu, true);
  registerFileMenuCommands();
  appendFileMenuItems();
  applyKeyEquivalents(m_fileMenu);

  m_editMenu = newPopupMenu();
  if (menuBar) menuBar->addMenu(String("&Edit"), m_editMenu, true);
  registerEditMenuCommands();
  appendEditMenuItems();
  applyKeyEquivalents(m_editMenu);

  // The three flags start as false, so both project save items, the .TVN item and the export item
  // are disabled until the controller's signals say otherwise.
  updateItemStates();

  Command::CommandManager::connectCommandImpl(
      m_pCommandManager->registerCommand(String(kEnableMenusCommandId), {}), this,
      std::function<bool(const Command::CommandInvocation&)>(
          [this](const Command::CommandInvocation& invocation) { return onEnableMenus(invocation); }));

  m_pMenuController->projectStateChanged.connect(this, [this](unsigned int state) { onProjectStateChanged(state); });
  m_pMenuController->tracksChanged.connect(this, [this]() { onTracksChanged(); });
  m_pMenuController->recentProjectsChanged.connect(this, [this]() { requestRebuild(); });
}

MenuView::~MenuView() {
  // A posted rebuild captures this, so it is cancelled before the menus it would use are released.
  Native::getPlatformSupport().getMainLoop().cancel(this);
  m_fileMenu.reset();
  m_recentMenu.reset();
  m_editMenu.reset();
}

// The index is stored as the item's data, where applyKeyEquivalents and updateItemStates find it
// again. The slot captures the command id by value, so it needs nothing from this call later on.
void MenuView::appendCommandItem(const std::shared_ptr<Native::PopupMenu>& menu, const char* text, int index) {
  Signal<>* activated = menu->addItem(false, String(text), false, 0, 0, nullptr,
                                      checked_value<unsigned int>(static_cast<unsigned>(index)));
  const String id = Command::menuCommandId(static_cast<unsigned>(index));
  activated->connect(this, [this, id]() { runItem([this, id]() { m_pCommandManager->invokeCommand(id, nullptr); }); });
}

// A counter and not a flag, because handlers can nest: an inner one takes it from 1 to 2 and back
// to 1, and the outer one still counts as running. The catch block keeps the count right when a
// handler throws; otherwise it would never return to 0 and each later rebuild would be postponed.
void MenuView::runItem(const std::function<void()>& handler) {
  ++m_nActivations;
  try {
    handler();
  } catch (...) {
    --m_nActivations;
    throw;
  }
  --m_nActivations;
}

void MenuView::requestRebuild() {
  if (m_nActivations == 0) {
    rebuildFileMenu();
    return;
  }
  // Several requests during one activation share a single posted rebuild.
  if (m_bRebuildPosted) return;
  m_bRebuildPosted = true;
  Native::getPlatformSupport().getMainLoop().postFor(this, [this]() {
    // Cleared before the rebuild, so that a request arriving from then on can be posted again.
    m_bRebuildPosted = false;
    rebuildFileMenu();
  });
}

// Clears the menu first, so it serves both the first build and each rebuild. The new items have no
// key equivalents and no project-dependent states yet; the caller has to apply both afterwards, as
// rebuildFileMenu does.
void MenuView::appendFileMenuItems() {
  m_fileMenu->removeAllItems();
  appendCommandItem(m_fileMenu, "&Create New Project", Command::kMenuNewProject);
  appendCommandItem(m_fileMenu, "&Open Project...", Command::kMenuOpenProject);
  populateRecentProjectsMenu();
  m_fileMenu->addItem(false, String("&Open Recent Project"), false, 0, 0, m_recentMenu);
  m_fileMenu->appendSeparator();
  appendCommandItem(m_fileMenu, "&Save", Command::kMenuSaveProject);
  appendCommandItem(m_fileMenu, "&Save Project As...", Command::kMenuSaveProjectAs);
  m_fileMenu->appendSeparator();
  appendCommandItem(m_fileMenu, "&Save (.TVN) As...", Command::kMenuSaveSessionAs);
  m_fileMenu->appendSeparator();
  appendCommandItem(m_fileMenu, "&Import Audio Files...", Command::kMenuImportAudio);
  appendCommandItem(m_fileMenu, "&Export Audio Files...", Command::kMenuExportAudio);
  m_fileMenu->appendSeparator();
  appendCommandItem(m_fileMenu, "&Close Project", Command::kMenuCloseProject);
}

void MenuView::appendEditMenuItems() {
  // The history window answers both commands.
  appendCommandItem(m_editMenu, "&Undo", Command::kMenuUndo);
  appendCommandItem(m_editMenu, "&Redo", Command::kMenuRedo);
  m_editMenu->appendSeparator();
  Signal<>* devices = m_editMenu->addItem(false, String("&Audio Devices"));
  m_editMenu->setItemEnabled(m_editMenu->getItemCount() - 1, true);
  // This item carries no command index. It opens its dialog directly, but still through runItem,
  // so that a rebuild asked for meanwhile waits.
  devices->connect(this, [this]() { runItem([this]() { launchDialog(DialogCommand::kAudioDevices); }); });
  m_editMenu->appendSeparator();
  appendCommandItem(m_editMenu, "&Preferences", Command::kMenuPreferences);
}

void MenuView::populateRecentProjectsMenu() {
  m_recentMenu->removeAllItems();
  const std::vector<Util::FilePath> recent = m_pMenuController->getRecentProjects();
  for (const Util::FilePath& path : recent) {
    Signal<>* activated = m_recentMenu->addItem(false, String("&%1").Arg(path.GetFileNameWithoutExtension()));
    m_recentMenu->setItemEnabled(m_recentMenu->getItemCount() - 1, true);
    // The path is captured by value because the list it comes from ends with this method.
    activated->connect(this, [this, path]() { runItem([this, path]() { onRecentProjectChosen(path); }); });
  }
  if (recent.empty()) {
    // An empty list shows a disabled line in place of the projects. "Clear List" is appended in
    // either case.
    m_recentMenu->addItem(false, String("No Recent Projects"));
    const unsigned index = m_recentMenu->getItemCount() - 1;
    m_recentMenu->setItemEnabled(index, true);
    m_recentMenu->setItemEnabled(index, false);
  }
  m_recentMenu->appendSeparator();
  appendCommandItem(m_recentMenu, "&Clear List", Command::kMenuClearRecentProjects);
}

void MenuView::onRecentProjectChosen(const Util::FilePath& chosen) {
  // The rebuild below removes the chosen item with the slot that runs here:
  // work on a copy of the path.
  const Util::FilePath path = chosen;
  if (m_pMenuController->checkRecentProject(path)) {
    requestOpenProject(path);
    return;
  }
  UserMessage message(0, 0, 4);
  message.title = String("Can't Find .TVN");
  message.text =
      String("Can't find project at location %1.  Removing from Recent Projects List.").Arg(path.GetPathString());
  UserMessageCommand command(nullptr, message);
  m_pCommandManager->dispatchInvocation(command);
  // The handler runs inside runItem, so the count is at least 1 and the rebuild is posted, not
  // done here.
  requestRebuild();
}

// The top four bits are the modifiers and the low 16 bits the key; the bits between are ignored.
// For example, 0x50000041 has bits 0x40000000 and 0x10000000 set, which gives shift and command
// with key 0x41.
MenuView::Shortcut MenuView::decodeKeyBinding(uint32_t binding) {
  Shortcut shortcut;
  shortcut.control = (binding & 0x80000000u) != 0;
  shortcut.shift = (binding & 0x40000000u) != 0;
  shortcut.option = (binding & 0x20000000u) != 0;
  shortcut.command = (binding & 0x10000000u) != 0;
  shortcut.key = static_cast<uint16_t>(binding & 0xFFFFu);
  return shortcut;
}

// The modifiers come in a fixed order whatever the binding: shift and command with a key named "S"
// give "Shift+Ctrl+S".
String MenuView::shortcutText(const Shortcut& shortcut) {
  const String name = getKeyName(shortcut.key);
  if (name.IsEmpty()) return String();
  std::string text;
  if (shortcut.control) text += "Super+";
  if (shortcut.shift) text += "Shift+";
  if (shortcut.option) text += "Alt+";
  if (shortcut.command) text += "Ctrl+";
  text += name.StdString();
  return String(text.c_str());
}

void MenuView::applyKeyEquivalents(const std::shared_ptr<Native::PopupMenu>& menu) {
  if (!m_pKeyboardHandler) return;
  for (unsigned i = 0; i < menu->getItemCount(); ++i) {
    const checked_value<unsigned int> tag = menu->getItemData(i);
    // Separators and items added without a command index have no key binding to look up.
    if (!tag.valid()) continue;
    const uint32_t binding = m_pKeyboardHandler->keyBindingForMenuCommand(tag.get());
    if (binding == 0) continue;
    const Shortcut s = decodeKeyBinding(binding);
    menu->setItemShortcut(i, s.control, s.shift, s.option, s.command, s.key, shortcutText(s));
  }
}

// Finds the items by command index and not by position, so they can be moved within the File menu
// freely. Items not named in the switch keep their state.
void MenuView::updateItemStates() {
  for (unsigned i = 0; i < m_fileMenu->getItemCount(); ++i) {
    const checked_value<unsigned int> tag = m_fileMenu->getItemData(i);
    if (!tag.valid()) continue;
    switch (tag.get()) {
      case Command::kMenuSaveProject:
      case Command::kMenuSaveProjectAs: m_fileMenu->setItemEnabled(i, m_bCanSave); break;
      case Command::kMenuSaveSessionAs: m_fileMenu->setItemEnabled(i, m_bHasBeenSaved); break;
      case Command::kMenuExportAudio: m_fileMenu->setItemEnabled(i, m_bHasTracks); break;
      default: break;
    }
  }
}

void MenuView::onProjectStateChanged(unsigned int state) {
  // State 2 enables the two project save items but not the .TVN one, states 3 and 4 enable all
  // three, and other states none.
  m_bCanSave = state == 2 || state == 3 || state == 4;
  m_bHasBeenSaved = state == 3 || state == 4;
  updateItemStates();
}

void MenuView::onTracksChanged() {
  TavroApp::TavroProject* project = m_pMenuController->getProject();
  // No project counts as no tracks.
  m_bHasTracks = project && project->getTrackCount() != 0;
  updateItemStates();
}

void MenuView::rebuildFileMenu() {
  appendFileMenuItems();
  applyKeyEquivalents(m_fileMenu);
  updateItemStates();
}

void MenuView::setAllItemsEnabled(bool enabled) {
  for (unsigned i = 0; i < m_editMenu->getItemCount(); ++i) m_editMenu->setItemEnabled(i, enabled);
  for (unsigned i = 0; i < m_fileMenu->getItemCount(); ++i) m_fileMenu->setItemEnabled(i, enabled);
  updateItemStates();
}

// An invocation of another type is declined with false and changes no item.
bool MenuView::onEnableMenus(const Command::CommandInvocation& invocation) {
  const auto* command = dynamic_cast<const EnableMenusCommand*>(&invocation);
  if (!command) return false;
  setAllItemsEnabled(command->flag != 0);
  return true;
}

}  // namespace UI
