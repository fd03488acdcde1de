#include "ui/cocoa/AppDelegate.h"

#include <algorithm>

#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/Menu.h"
#include "ui/cocoa/PlatformSupport.h"

namespace UI {
namespace Native {

AppDelegate& getAppDelegate() {
  static AppDelegate delegate;
  return delegate;
}

void AppDelegate::setFilesHandler(FilesHandler handler) {
  m_files = std::move(handler);
  // Files that came early are not lost while the main window did not exist.
  if (m_files && !m_pending.empty()) dealWithPendingOpenedFiles();
}

void AppDelegate::openFiles(const std::vector<String>& paths) {
  if (!m_files) {
    m_pending.insert(m_pending.end(), paths.begin(), paths.end());
    if (!m_bScheduled) {
      m_bScheduled = true;
      getPlatformSupport().getMainLoop().post([this] {
        m_bScheduled = false;
        dealWithPendingOpenedFiles();
      });
    }
    return;
  }
  FilesHandler handler = m_files;
  handler(paths);
}

void AppDelegate::dealWithPendingOpenedFiles() {
  if (!m_files || m_pending.empty()) return;
  std::vector<String> paths;
  paths.swap(m_pending);
  FilesHandler handler = m_files;
  handler(paths);
}

bool AppDelegate::invokeMenuCommand(Menu* pMenu, unsigned tag) {
  if (!pMenu) {
    ++m_nBeeps;
    return false;
  }
  return pMenu->invoke(tag);
}

bool AppDelegate::validateMenuItem() const { return !isModalPanelRunning(); }

void AppDelegate::setQuitHandlers(std::function<bool()> requestQuit, std::function<void()> stopLoop) {
  m_requestQuit = std::move(requestQuit);
  m_stopLoop = std::move(stopLoop);
}

void AppDelegate::quit() {
  if (m_requestQuit && !m_requestQuit()) return;
  if (m_stopLoop)
    m_stopLoop();
  else
    stopEventLoop();
}

int AppDelegate::applicationShouldTerminate() {
  quit();
  return 0;
}

std::vector<String> filesFromArguments(const std::vector<String>& arguments,
                                       const std::vector<String>& switchesWithValue) {
  std::vector<String> files;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const String& a = arguments[i];
    if (a.StartsWith('-')) {
      if (std::find(switchesWithValue.begin(), switchesWithValue.end(), a) != switchesWithValue.end()) ++i;
      continue;
    }
    if (!a.IsEmpty()) files.push_back(a);
  }
  return files;
}

}  // namespace Native
}  // namespace UI
