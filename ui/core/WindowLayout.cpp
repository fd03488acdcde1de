// A window's own layout file, "<layout folder>/<name>.layout".
#include "TsBase/Util/Path.h"
#include "TsBase/Util/ResourceManager.h"
#include "ui/core/Canvas.h"
#include "ui/core/LayoutFile.h"
#include "ui/core/Window.h"

namespace UI {

namespace {

String layoutPath(const Canvas* canvas, const String& name) {
  String file = name;
  file += String(".layout");
  return String("%3/%4").Arg(canvas ? canvas->getLayoutFolder() : String()).Arg(file);
}

}  // namespace

bool Window::loadLayout() { return loadLayoutNamed(m_strLayoutName); }

// The name passed in is not stored, so a later loadLayout or saveLayout still uses
// m_strLayoutName.
bool Window::loadLayoutNamed(const String& name) {
  if (name.IsEmpty()) return false;
  const String relative = layoutPath(getCanvas(), name);
  // A copy in the override folder wins. When that folder is unset or empty, or the load from it
  // fails, the same relative path is tried with an empty folder.
  const checked_value<Util::FolderPath> overrideFolder = Util::ResourceManager::GetInstance().GetOverrideFolder();
  if (overrideFolder.valid() && !overrideFolder.get().IsEmpty() &&
      LayoutFile::loadLayout(overrideFolder.get(), relative, m_pFrame, this))
    return true;
  return LayoutFile::loadLayout(Util::FolderPath(), relative, m_pFrame, this);
}

bool Window::loadLayoutFromPath(const String& path) {
  if (path.IsEmpty()) return false;
  if (!LayoutFile::loadLayoutFileAndNotify(path, m_pFrame, this)) return false;
  // Set only after a successful load, so a failure keeps the old name. The folder is dropped:
  // "/a/b/Big.layout" leaves "Big", and saveLayout then writes under the override folder, not back
  // to this path.
  m_strLayoutName = Util::FilePath(path).GetFileNameWithoutExtension();
  return true;
}

// Saving needs both a layout name and a non-empty override folder; otherwise it returns false
// before anything is written.
bool Window::saveLayout(bool bOwnGeometry) {
  if (m_strLayoutName.IsEmpty()) return false;
  const checked_value<Util::FolderPath> overrideFolder = Util::ResourceManager::GetInstance().GetOverrideFolder();
  if (!overrideFolder.valid() || overrideFolder.get().IsEmpty()) return false;
  return LayoutFile::saveLayout(overrideFolder.get(), layoutPath(getCanvas(), m_strLayoutName), m_pFrame, this,
                                bOwnGeometry);
}

}  // namespace UI
