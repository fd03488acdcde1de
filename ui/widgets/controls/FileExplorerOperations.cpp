// The browser's operations on disk: in-place renames, new folders, moving the
// selection, deleting it to the Trash, reloading, and the open-folder list.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/File.h"
#include "ui/cocoa/InlineEditor.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Frame.h"
#include "ui/widgets/controls/FileExplorerView.h"

namespace UI {

namespace {

const unsigned kMessageStyle = 3;

// The link itself is examined, not its target, so a link whose target is gone still counts as
// existing and keeps its name taken. False covers both a missing entry and a lookup that failed.
bool existsOnDisk(const String& path) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::symlink_status(path.StdString(), ec);
  return !ec && st.type() != std::filesystem::file_type::not_found;
}

// The folder text (with its trailing '/') that holds a file or folder path.
String holdingFolder(const String& path) { return Util::FilePath(path).GetFolder().GetPathString(); }

// Whether two paths name one entry of one folder: a change of letter case
// only, on a file system that ignores case. The entries themselves are
// compared, not what a link points at, and another name of the same file (a
// hard link) is another entry.
bool sameEntry(const String& a, const String& b) {
  struct stat sa, sb;
  // A path that cannot be looked up matches nothing. Where case is ignored, "/p/Bass" and
  // "/p/bass" give the same device, inode and folder and equal lower-cased names, so the answer is
  // true; a hard link "/p/lead" shares the inode but fails on the name.
  if (::lstat(a.CStr(), &sa) != 0 || ::lstat(b.CStr(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && holdingFolder(a) == holdingFolder(b) &&
         Util::FilePath(a).GetFileName().ToLower() == Util::FilePath(b).GetFileName().ToLower();
}

// Whether both paths reach one file through links (a link and its target, or
// two hard links): renaming one onto the other would only lose a name, or
// replace the file by a link to itself.
bool sameFile(const String& a, const String& b) {
  std::error_code ec;
  // Links are followed here, unlike in sameEntry; an error, such as a missing path, counts as two
  // different files.
  return std::filesystem::equivalent(a.StdString(), b.StdString(), ec) && !ec;
}

// Path text of a folder with one trailing '/', normalised.
String folderText(const String& path) { return Util::FolderPath(path).GetPathString(); }

}  // namespace

bool FileExplorerView::editRowName(unsigned row, String& text) {
  Native::InlineEditRequest request;
  request.frame = m_pFrame;
  const int sb = scrollBarWidthInside();
  const Point at = getAbsolutePosition();
  // The editor is centred on the part of the row beside an inner scroll bar: at width 200 with a
  // 16 pixel bar the centre lies 100 - 8 = 92 from the left edge. Both row numbers are made signed
  // before the subtraction, so a row above the first visible one gives a negative offset instead
  // of a huge one.
  request.centre = Point(at.x + getWidth() / 2 - sb / 2,
                         at.y + (static_cast<int>(row) - static_cast<int>(m_uFirstVisibleRow)) * kRowHeight +
                             kRowHeight / 2);
  request.width = getWidth() - sb;
  request.text = text;
  request.rejected = m_forbiddenNameCharacters;
  // The caller's text changes only after the editor succeeds; on false it is still the old name.
  if (!Native::editTextInline(request)) return false;
  text = request.text;
  return true;
}

bool FileExplorerView::ask(Question question, const String& text) {
  Native::NativeView* parent = m_pFrame ? m_pFrame->getNativeView() : nullptr;
  switch (question) {
    case Question::Overwrite:
      return Native::askOkCancel(parent, "Overwrite?", String("Do you want to overwrite %1 ?").Arg(text), false, 0,
                                 kMessageStyle);
    case Question::ReplaceFile:
      return Native::askYesNo(parent, "Replace file?", String("File %1 already exists. Replace?").Arg(text), false, 0,
                              kMessageStyle);
    case Question::ReplaceFolder:
      return Native::askYesNo(parent, "Replace folder?", String("Folder %1 already exists. Replace?").Arg(text),
                              false, 0, kMessageStyle);
    case Question::Delete:
      return Native::askYesNo(parent, "Delete selection?", "Are you sure you want to delete the selection?", false,
                              0, kMessageStyle);
  }
  // A value outside the cases counts as a refusal, so a caller goes on neither to replace nor to
  // delete.
  return false;
}

void FileExplorerView::reportFailure(const String& text) {
  Native::showMessage(m_pFrame ? m_pFrame->getNativeView() : nullptr, "File operation failed", text, 0,
                      kMessageStyle);
}

// Keeps the selection pointing at entries whose path changed. With folder set, paths below the old
// one follow: for "/a/b" renamed to "/a/c", "/a/b/x.xml" keeps its tail "/x.xml" and becomes
// "/a/c/x.xml". The '/' added to the prefix keeps a sibling such as "/a/bc" from matching.
void FileExplorerView::replaceInSelection(const String& oldPath, const String& newPath, bool folder) {
  const auto replace = [&](std::vector<String>& list, bool below) {
    for (String& entry : list) {
      if (entry == oldPath)
        entry = newPath;
      else if (below && entry.StartsWith(oldPath + String("/")))
        entry = newPath + entry.Mid(oldPath.Length());
    }
  };
  replace(m_selectedFiles, folder);
  replace(m_selectedFolders, folder);
}

// Drops selected paths that are gone from disk. Pinned keys sit in the file list too but need not
// name anything on disk, so they are kept without looking.
void FileExplorerView::pruneSelection() {
  m_selectedFiles.erase(std::remove_if(m_selectedFiles.begin(), m_selectedFiles.end(),
                                       [this](const String& p) {
                                         return !m_model.isPinnedEntry(p) && !existsOnDisk(p);
                                       }),
                        m_selectedFiles.end());
  m_selectedFolders.erase(std::remove_if(m_selectedFolders.begin(), m_selectedFolders.end(),
                                         [](const String& p) { return !existsOnDisk(p); }),
                          m_selectedFolders.end());
}

// Answers the path the entry has afterwards: the new one after a rename, the old one when the edit
// was cancelled, refused or failed, and an empty string for a row out of range. With
// askBeforeOverwrite false a name clash is refused, not overwritten silently.
String FileExplorerView::renameRow(unsigned row, bool askBeforeOverwrite) {
  if (row >= m_rows.size()) return String("");
  // Copied, because the reload and rebuild below replace m_rows while the row's data is still
  // needed.
  const FileExplorer::Row picked = m_rows[row];
  const String oldPath = picked.path;
  String text = picked.name;
  if (!editRowName(row, text) || text == picked.name || text.IsEmpty()) return oldPath;
  // The name is one path component, whatever the editor let through (a paste
  // is not filtered): nothing leaves the holding folder.
  if (text == "." || text == ".." || text.Find('/').valid()) {
    reportFailure(String("\"%1\" is not a name; %2 keeps its name.").Arg(text).Arg(oldPath));
    return oldPath;
  }

  // A folder takes the typed text as it is; a file gets the model's first extension added, so
  // "Lead" becomes "Lead.xml" with the default list.
  const String newPath = holdingFolder(oldPath) + text + (picked.isFolder ? String("") : m_model.getFirstExtension());
  // What is on disk decides, not the rows: nothing is replaced unasked, and a
  // folder never replaces another.
  if (existsOnDisk(newPath) && !sameEntry(oldPath, newPath)) {
    if (picked.isFolder || !askBeforeOverwrite || sameFile(oldPath, newPath)) {
      reportFailure(String("%1 already exists; %2 keeps its name.").Arg(newPath).Arg(oldPath));
      return oldPath;
    }
    if (!ask(Question::Overwrite, newPath)) return oldPath;
  }
  // The rename on disk comes before any change to the lists, so a failure leaves the selection,
  // open folders and rows as they were.
  try {
    Util::File::Rename(Util::FilePath(oldPath), Util::FilePath(newPath));
  } catch (const Util::Exception::FileIO&) {
    reportFailure(String("%1 could not be renamed.").Arg(oldPath));
    return oldPath;
  }
  if (picked.isFolder) {
    // The open list must carry the new paths before reload, which reopens folders from it;
    // otherwise the renamed folder and those below it would come back closed.
    for (String& entry : m_openFolders)
      if (entry == oldPath || entry.StartsWith(oldPath + String("/"))) entry = newPath + entry.Mid(oldPath.Length());
    replaceInSelection(oldPath, newPath, true);
    folderRenamed(oldPath, newPath);
    reload();
    return newPath;
  }
  replaceInSelection(oldPath, newPath, false);
  selectFile(newPath);
  // The count of entries looked at is limited per build, so it restarts at zero before the scan.
  // Only the file lists are read again, since a file rename leaves the folders alone.
  m_model.entryCount = 0;
  m_model.getRoot().rescanFiles();
  m_model.buildRows(m_rows);
  updateScrollBar();
  invalidate();
  scrollToSelection();
  fileMoved(oldPath, newPath);
  return newPath;
}

// Works on paths that have a row at the moment; any other path comes back unchanged, with nothing
// renamed.
String FileExplorerView::renamePath(const String& path, bool askBeforeOverwrite) {
  const checked_value<unsigned> r = findRow(path);
  return r.valid() ? renameRow(r.get(), askBeforeOverwrite) : path;
}

// The last selected folder wins, then the folder holding the last selected file. A pinned entry
// has no folder of its own in the tree, so it stands for the root, as does an empty selection.
Util::FolderPath FileExplorerView::getTargetFolder() const {
  if (!m_selectedFolders.empty()) return Util::FolderPath(m_selectedFolders.back());
  if (!m_selectedFiles.empty() && !m_selectedFiles.back().IsEmpty()) {
    if (isLastSelectedFilePinned()) return m_model.getRootFolder();
    return Util::FilePath(m_selectedFiles.back()).GetFolder();
  }
  return m_model.getRootFolder();
}

void FileExplorerView::createNewFolder() {
  const Util::FolderPath target = getTargetFolder();
  // Without a root there is no folder to make it in (an empty path would
  // name the working directory).
  if (target.IsEmpty()) {
    reportFailure("No folder is open for a new folder.");
    return;
  }
  const String parent = target.GetPathString();
  const std::optional<String> created = m_model.createNewFolder(parent);
  if (!created) reportFailure(String("No new folder could be made in %1.").Arg(parent));
  // The parent is listed as open before the reload, as the new folder gets a row to find and edit
  // only when its parent is open.
  m_openFolders.push_back(FileExplorer::stripTrailingSlash(parent));
  reload();
  if (!created) return;
  const checked_value<unsigned> r = findRow(*created);
  if (!r.valid()) return;
  scrollToRow(r.get());
  // Looked up a second time because scrollToRow may rebuild the rows.
  const checked_value<unsigned> again = findRow(*created);
  if (again.valid()) renameRow(again.get(), false);
}

// Moves the selected files, then the folders, into one destination. The two new lists collect what
// the selection becomes: the new path of a moved entry, the old path of one that failed. Failures
// are gathered and reported once, so one bad entry does not stop the rest.
void FileExplorerView::moveSelectionTo(const String& destination) {
  if (destination.Trimmed().IsEmpty()) return;
  const Util::FolderPath dest(destination);
  const String destText = dest.GetPathString();
  std::vector<String> newFiles, newFolders;
  std::vector<String> failed;
  int moved = 0;
  for (const String& p : m_selectedFiles) {
    if (m_model.isPinnedEntry(p)) {
      newFiles.push_back(p);
      continue;
    }
    const Util::FilePath from(p);
    const Util::FilePath target = dest.GetFilePath(from.GetFileName());
    // A file already in the destination is neither a move nor a failure; it stays selected without
    // a question.
    if (from == target) {
      newFiles.push_back(p);
      continue;
    }
    const bool taken = existsOnDisk(target.GetPathString());
    // Another name of the same file (a link to it, a hard link) would replace
    // the file by a link to itself, or move nothing.
    if (taken && sameFile(p, target.GetPathString())) {
      failed.push_back(p);
      newFiles.push_back(p);
      continue;
    }
    if (taken && !ask(Question::ReplaceFile, target.GetPathString())) {
      newFiles.push_back(p);
      continue;
    }
    try {
      Util::File::Rename(from, target);
    } catch (const Util::Exception::FileIO&) {
      failed.push_back(p);
      newFiles.push_back(p);
      continue;
    }
    newFiles.push_back(target.GetPathString());
    fileMoved(from.GetPathString(), target.GetPathString());
    ++moved;
  }
  for (const String& f : m_selectedFolders) {
    const String ownText = folderText(f);
    // Never into itself or below itself.
    if (destText.StartsWith(ownText)) {
      failed.push_back(f);
      newFolders.push_back(f);
      continue;
    }
    const String target = destText + Util::FolderPath(f).GetDisplayName();
    if (f == target) {
      newFolders.push_back(f);
      continue;
    }
    if (Util::Dir(Util::FolderPath(target)).Exists() || existsOnDisk(target)) {
      if (!ask(Question::ReplaceFolder, target)) {
        newFolders.push_back(target);
        continue;
      }
    }
    try {
      Util::File::Rename(Util::FilePath(f), Util::FilePath(target));
    } catch (const Util::Exception::FileIO&) {
      failed.push_back(f);
      newFolders.push_back(f);
      continue;
    }
    // Open folders at or below the moved one follow it: with "/a/b" moved to "/d/b", "/a/b/c"
    // becomes "/d/b/c" and is open again after the reload.
    for (String& entry : m_openFolders)
      if (entry == f || entry.StartsWith(f + String("/"))) entry = target + entry.Mid(f.Length());
    newFolders.push_back(target);
    ++moved;
  }
  if (!failed.empty()) reportFailure(String("Not moved to %1: %2").Arg(destText).Arg(String::Join(", ", failed)));
  // With nothing moved the disk is unchanged, so the selection and the rows stay as they are.
  if (moved == 0) return;
  m_selectedFiles = newFiles;
  m_selectedFolders = newFolders;
  pruneSelection();
  reload();
}

// Asks once for the whole selection, then trashes entry by entry. An exception and a false answer
// from MoveToTrash both count as failure; pruning afterwards keeps entries that are still on disk
// selected.
void FileExplorerView::deleteSelection() {
  const std::vector<String> files = m_selectedFiles;
  const std::vector<String> folders = m_selectedFolders;
  if (!ask(Question::Delete, String())) return;
  std::vector<String> failed;
  const auto trash = [&](const String& p) {
    // Pinned keys and empty entries are no paths: nothing on disk is theirs.
    if (p.IsEmpty() || m_model.isPinnedEntry(p)) return;
    bool done = false;
    try {
      done = Util::File::MoveToTrash(Util::FilePath(p));
    } catch (const Util::Exception::FileIO&) {
      done = false;
    }
    if (!done) failed.push_back(p);
  };
  for (const String& p : files) trash(p);
  for (const String& p : folders) trash(p);
  if (!failed.empty())
    reportFailure(String("Not moved to the Trash (still in place): %1").Arg(String::Join(", ", failed)));
  pruneSelection();
  reload();
}

// Tells whether deleteSelection would have something to act on: any selected folder, or a file
// entry that is neither empty nor pinned.
bool FileExplorerView::hasDeletableSelection() const {
  if (!m_selectedFolders.empty()) return true;
  return std::any_of(m_selectedFiles.begin(), m_selectedFiles.end(),
                     [this](const String& p) { return !p.IsEmpty() && !m_model.isPinnedEntry(p); });
}

// The order matters: the scan renews the nodes, the open list is then applied to them, and the
// rows are flattened from the result. The selection is not touched, so callers that moved or
// deleted entries adjust it first.
void FileExplorerView::reload() {
  m_model.entryCount = 0;
  m_model.getRoot().rescan();
  m_model.getRoot().applyOpenFolders(m_openFolders);
  m_model.buildRows(m_rows);
  updateScrollBar();
  invalidate();
}

void FileExplorerView::saveOpenFolders() {
  if (!m_pConfigFile) return;
  m_pConfigFile->SetString(m_openFoldersKey, String::Join("|", m_openFolders));
}

// The counterpart of saveOpenFolders, with the same '|' between paths. An empty value gives an
// empty list without a split. The tree changes only once applyOpenFolders or reload runs.
void FileExplorerView::loadOpenFolders() {
  if (!m_pConfigFile) return;
  const String value = m_pConfigFile->GetString(m_openFoldersKey, String(""));
  m_openFolders.clear();
  if (!value.IsEmpty()) value.Split('|', m_openFolders);
}

// Copies the open state from the tree into the list, the reverse of applyOpenFolders. Cleared
// first, so folders closed since then do not linger.
void FileExplorerView::rememberOpenFolders() {
  m_openFolders.clear();
  m_model.getRoot().collectOpenFolderPaths(m_openFolders);
}

void FileExplorerView::applyOpenFolders() { m_model.getRoot().applyOpenFolders(m_openFolders); }

bool FileExplorerView::isInOpenFolders(const String& path) const {
  return std::find(m_openFolders.begin(), m_openFolders.end(), path) != m_openFolders.end();
}

// Removes all copies of the path, since createNewFolder adds a parent without checking whether it
// is listed.
void FileExplorerView::removeOpenFolder(const String& path) {
  m_openFolders.erase(std::remove(m_openFolders.begin(), m_openFolders.end(), path), m_openFolders.end());
}

}  // namespace UI
