/*
 * Passes a frame's requests on to dialogs and to the layout loader and saver. Each dialog query
 * accepts a null pointer and answers null, zero or false, and dismissing null does nothing. Both
 * layout functions ask overrideFolder first, which decides where a layout is read from or written
 * to.
 */
#include "ui/core/FrameLinks.h"

#include "TsBase/Util/Path.h"
#include "TsBase/Util/ResourceManager.h"
#include "ui/core/Dialog.h"
#include "ui/core/Frame.h"
#include "ui/core/LayoutFile.h"
#include "ui/core/Window.h"

namespace UI {
namespace detail {

Window* dialogAsWindow(Dialog::Base* pDialog) { return pDialog; }
Dialog::Base* windowAsDialog(Window* pWindow) { return dynamic_cast<Dialog::Base*>(pWindow); }
int dialogState(Dialog::Base* pDialog) { return pDialog ? static_cast<int>(pDialog->getState()) : 0; }
bool dialogIsMouseExclusive(Dialog::Base* pDialog) { return pDialog && pDialog->isMouseExclusive(); }
void dialogDismissNow(Dialog::Base* pDialog) {
  if (pDialog) pDialog->dismiss(false);
}
bool dialogModalKeyDown(Dialog::Base* pDialog, unsigned uKey, unsigned uFlags, bool bRepeat) {
  return pDialog && pDialog->onModalKeyDown(uKey, uFlags, bRepeat);
}
bool dialogModalKeyUp(Dialog::Base* pDialog, unsigned uKey, unsigned uFlags) {
  return pDialog && pDialog->onModalKeyUp(uKey, uFlags);
}

namespace {
// A folder that is set but has an empty path is turned into an invalid value, so callers need to
// test valid() only.
checked_value<Util::FolderPath> overrideFolder() {
  checked_value<Util::FolderPath> folder = Util::ResourceManager::GetInstance().GetOverrideFolder();
  if (folder.valid() && folder.get().GetPathString().Length() == 0) return checked_value<Util::FolderPath>();
  return folder;
}
}  // namespace

bool loadFrameLayout(Frame* pFrame, const String& relativePath) {
  const checked_value<Util::FolderPath> folder = overrideFolder();
  // No override folder and a failed load from it both fall through to the second load, whose
  // result is returned.
  if (folder.valid() && LayoutFile::loadLayout(folder.get(), relativePath, pFrame, nullptr)) return true;
  return LayoutFile::loadLayout(Util::FolderPath(String("")), relativePath, pFrame, nullptr);
}

bool saveFrameLayout(Frame* pFrame, const String& relativePath) {
  const checked_value<Util::FolderPath> folder = overrideFolder();
  // Returns before saveLayout is reached, so nothing is written.
  if (!folder.valid()) return false;
  return LayoutFile::saveLayout(folder.get(), relativePath, pFrame, nullptr, false);
}

}  // namespace detail
}  // namespace UI
