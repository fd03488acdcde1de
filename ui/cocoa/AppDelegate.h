#pragma once

#include <functional>
#include <vector>

#include "TsBase/Util/String.h"

namespace UI {
namespace Native {

class Menu;

// The application's side of the platform: files the system asks it to open
// (on this platform those of the command line), commands of the native menu,
// and quit requests. Main thread only.
class AppDelegate {
 public:
  using FilesHandler = std::function<void(const std::vector<String>&)>;

  // The main window's files-opened handler; null when it goes. Files that
  // arrived before it are handed over now, in one list.
  void setFilesHandler(FilesHandler handler);
  bool hasFilesHandler() const { return static_cast<bool>(m_files); }
  // Files to open: delivered at once when the main window is there, else
  // kept (later requests join them) until a later turn or the registration.
  void openFiles(const std::vector<String>& paths);
  // Delivers the pending files when the main window is there.
  void dealWithPendingOpenedFiles();
  const std::vector<String>& getPendingFiles() const { return m_pending; }

  // A command of the native menu: false (a beep) without the main window's menu.
  bool invokeMenuCommand(Menu* pMenu, unsigned tag);
  // Menu entries that the delegate serves wait while a modal panel runs.
  bool validateMenuItem() const;

  // How the application quits: asked first, then its loop is stopped.
  void setQuitHandlers(std::function<bool()> requestQuit, std::function<void()> stopLoop);
  void quit();
  // The platform never ends the process itself: always 0 (cancel).
  int applicationShouldTerminate();
  int getBeepCount() const { return m_nBeeps; }

 private:
  FilesHandler m_files;
  std::vector<String> m_pending;
  bool m_bScheduled = false;
  std::function<bool()> m_requestQuit;
  std::function<void()> m_stopLoop;
  int m_nBeeps = 0;
};

AppDelegate& getAppDelegate();

// The files to open among a command line's arguments: those that are no
// switch (a leading '-') and no switch's value, in order.
std::vector<String> filesFromArguments(const std::vector<String>& arguments,
                                       const std::vector<String>& switchesWithValue);

}  // namespace Native
}  // namespace UI
