/*
 * Holds a folder tree in memory and flattens it into rows for display. Setting a root path scans
 * the disk depth first: a node lists its folder, builds child nodes for the sub-folders down to a
 * depth limit, then filters and sorts its files. All nodes share the owner's entry counter, which
 * the model resets before a scan so that the cap covers the whole tree. Opening, sorting and
 * collecting work on the nodes in memory, while building rows also looks at the disk.
 */
#include "ui/widgets/controls/FileExplorer.h"

#include <algorithm>
#include <system_error>
#include <filesystem>

#include "TsBase/Util/Dir.h"
#include "TsBase/Util/File.h"

namespace UI {

namespace {

// Latin-1 bytes whose category is a number: the ASCII digits, superscript
// two, three and one, and the three vulgar fractions.
bool isDigitByte(unsigned char c) {
  return (c >= '0' && c <= '9') || c == 0xB2 || c == 0xB3 || c == 0xB9 || (c >= 0xBC && c <= 0xBE);
}

// -1, 0 or 1 for two digit runs [a, a + n) and [b, b + m).
int compareDigitRuns(const char* a, size_t n, const char* b, size_t m) {
  // Leading zeros are skipped so that the longer remaining run is the larger number, with no
  // conversion that could overflow. "007" against "12" leaves lengths 1 and 2, so 7 comes first.
  size_t za = 0, zb = 0;
  while (za < n && a[za] == '0') ++za;
  while (zb < m && b[zb] == '0') ++zb;
  const size_t ra = n - za, rb = m - zb;
  if (ra != rb) return ra < rb ? -1 : 1;
  for (size_t i = 0; i < ra; ++i) {
    const signed char x = static_cast<signed char>(a[za + i]), y = static_cast<signed char>(b[zb + i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // Equal values are told apart by their zeros, the fewer first: "7" comes before "07".
  if (za != zb) return za < zb ? -1 : 1;
  return 0;
}

// Bytes compare as signed values, so those from 0x80 up come before ASCII. If one run is the start
// of the other, the shorter comes first.
int compareTextRuns(const char* a, size_t n, const char* b, size_t m) {
  const size_t k = std::min(n, m);
  for (size_t i = 0; i < k; ++i) {
    const signed char x = static_cast<signed char>(a[i]), y = static_cast<signed char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (n != m) return n < m ? -1 : 1;
  return 0;
}

// Finds the end of the run of digits or non-digits that begins at from. It reads s[from]
// unchecked, so from must be below length, as the loop in naturalLess ensures.
size_t runEnd(const char* s, size_t from, size_t length) {
  const bool digits = isDigitByte(static_cast<unsigned char>(s[from]));
  size_t i = from + 1;
  while (i < length && isDigitByte(static_cast<unsigned char>(s[i])) == digits) ++i;
  return i;
}

// Tests the link itself, not its target, so a broken link still counts as a taken name.
bool pathExists(const String& path) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::symlink_status(path.StdString(), ec);
  return !ec && st.type() != std::filesystem::file_type::not_found;
}

// One pass over a folder: the names of its sub-folders (every entry that is
// not a regular file, links followed) and of its regular files, each in byte
// order. An entry that cannot be tested (a broken link) is skipped; a folder
// that cannot be read gives nothing. The type comes from the listing itself,
// so only links and entries of unknown type cost a stat.
void listFolder(const String& path, std::vector<String>* folders, std::vector<String>* files) {
  std::vector<std::string> folderNames, fileNames;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(path.StdString(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    const bool regular = it->is_regular_file(typeError);
    if (typeError) continue;
    std::vector<std::string>* into = regular ? (files ? &fileNames : nullptr) : (folders ? &folderNames : nullptr);
    if (into) into->push_back(it->path().filename().string());
  }
  // A directory listing has no fixed order; sorting here makes results repeatable and settles
  // names that a later stable sort finds equal.
  const auto keep = [](std::vector<std::string>& from, std::vector<String>* to) {
    if (!to) return;
    std::sort(from.begin(), from.end());
    to->clear();
    to->reserve(from.size());
    for (const std::string& n : from) to->push_back(String(n));
  };
  keep(folderNames, folders);
  keep(fileNames, files);
}

// Whether the folder holds anything that is not a regular file.
bool hasFolderEntries(const String& path) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(path.StdString(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError) && !typeError) return true;
  }
  return false;
}

// Beyond the first 999 candidates the numbering goes on up to this bound.
const int kMaxUniqueSuffix = 1000000;

}  // namespace

// Compares alternating runs of digits and text, so numbers order by value. For "file2" and
// "file10" the text runs are equal, then 2 is less than 10, so "file2" comes first. Where a digit
// run meets a text run, the digits come first. Equal strings give false, as sorting requires.
bool naturalLess(const String& a, const String& b) {
  if (a.IsEmpty()) return !b.IsEmpty();
  if (b.IsEmpty()) return false;
  const char* pa = a.CStr();
  const char* pb = b.CStr();
  const size_t na = a.Length(), nb = b.Length();
  size_t ia = 0, ib = 0;
  while (ia < na && ib < nb) {
    const size_t ea = runEnd(pa, ia, na), eb = runEnd(pb, ib, nb);
    const bool da = isDigitByte(static_cast<unsigned char>(pa[ia]));
    const bool db = isDigitByte(static_cast<unsigned char>(pb[ib]));
    if (da != db) return da;
    const int c = da ? compareDigitRuns(pa + ia, ea - ia, pb + ib, eb - ib)
                     : compareTextRuns(pa + ia, ea - ia, pb + ib, eb - ib);
    if (c != 0) return c < 0;
    ia = ea;
    ib = eb;
  }
  return ia >= na && ib < nb;
}

// ---- Node ----------------------------------------------------------------------------

FileExplorerNode::FileExplorerNode(bool isRoot, FileExplorer* owner, unsigned depth, std::vector<String> extensions)
    : m_bRoot(isRoot), m_pOwner(owner), m_uDepth(depth), m_extensions(std::move(extensions)), m_bOpen(isRoot) {}

void FileExplorerNode::setPath(std::optional<String> path, const String& name) {
  m_bHasPath = path.has_value();
  m_path = path.value_or(String());
  if (m_bHasPath) {
    // Each pass drops one backslash of the first pair and searches again, so a run of three also
    // shrinks to one.
    for (;;) {
      const checked_value<unsigned> at = m_path.Find("\\\\");
      if (!at.valid()) break;
      m_path.Remove(at.get(), 1u);
    }
  }
  m_name = name;
  rescan();
}

// Rebuilds the subtree from disk, or leaves it alone when no path is set. New child nodes start
// closed, so a caller that wants to keep folders open must collect their paths first and apply
// them afterwards.
void FileExplorerNode::rescan() {
  if (!m_bHasPath) return;
  const unsigned maxDepth = m_pOwner ? m_pOwner->maxDepth : FileExplorer::kMaxDepth;
  // With a limit of 2, a folder at depth 2 still creates children at depth 3, and those list only
  // their files.
  if (m_uDepth <= maxDepth) {
    m_children.clear();
    // One listing serves the sub-folders and, after them, the files.
    std::vector<String> names, files;
    listFolder(m_path, &names, &files);
    std::stable_sort(names.begin(), names.end(), naturalLess);
    for (const String& name : names) {
      // The counter belongs to the whole tree, so once the cap is passed the calling nodes stop at
      // their own next increment too.
      if (m_pOwner && ++m_pOwner->entryCount >= FileExplorer::kMaxEntries + 1) return;
      m_children.emplace_back(false, m_pOwner, m_uDepth + 1, m_extensions);
      m_children.back().setPath(m_path + String("/") + name, name);
    }
    takeFiles(files);
    return;
  }
  scanFiles();
}

void FileExplorerNode::scanFiles() {
  std::vector<String> names;
  listFolder(m_path, nullptr, &names);
  takeFiles(names);
}

void FileExplorerNode::takeFiles(const std::vector<String>& names) {
  m_files.clear();
  for (const String& name : names) {
    if (m_pOwner && ++m_pOwner->entryCount > FileExplorer::kMaxEntries) return;
    if (!m_extensions.empty()) {
      const checked_value<unsigned> dot = name.FindLast('.');
      // The extension keeps its dot: "a.tar.gz" gives ".gz". A name without a dot gives ".", so it
      // passes only when the list holds ".".
      const String ext = dot.valid() ? name.Mid(dot.get()) : String(".");
      if (std::find(m_extensions.begin(), m_extensions.end(), ext) == m_extensions.end()) continue;
    }
    m_files.push_back(FileEntry{m_path + String("/") + name, name});
  }
  if (m_pOwner)
    m_pOwner->sortFiles(m_files);
  else
    FileExplorer::sortFilesByDefault(m_files);
}

// Relists files only; sub-folders are neither added nor dropped. Without a path every folder that
// has one is relisted, otherwise just the folder whose stored path matches.
void FileExplorerNode::rescanFiles(const std::optional<String>& path) {
  if (m_bHasPath && (!path || FileExplorer::stripTrailingSlash(*path) == m_path)) scanFiles();
  for (FileExplorerNode& child : m_children) child.rescanFiles(path);
}

void FileExplorerNode::sortAll() {
  if (m_pOwner)
    m_pOwner->sortFiles(m_files);
  else
    FileExplorer::sortFilesByDefault(m_files);
  for (FileExplorerNode& child : m_children) child.sortAll();
}

// The root adds no row of its own, so from a start depth of 0 its direct folders and files land at
// depth 1. The row limit is tested once per node, so a node already started may add all its files
// beyond it.
void FileExplorerNode::appendRows(std::vector<FileExplorerRow>& rows, int depth) const {
  if (rows.size() > FileExplorer::kMaxRows) return;
  if (!m_bRoot) {
    FileExplorerRow row;
    row.depth = depth;
    row.isFolder = true;
    row.isOpen = m_bOpen;
    row.name = m_name;
    row.path = m_path;
    // Asked of the disk, not of m_children, so it also holds for folders past the depth limit,
    // whose sub-folders are not scanned.
    row.hasSubfolders = m_bHasPath && hasFolderEntries(m_path);
    rows.push_back(std::move(row));
  }
  if (!m_bOpen) return;
  for (const FileExplorerNode& child : m_children) child.appendRows(rows, depth + 1);
  for (const FileEntry& file : m_files) {
    FileExplorerRow row;
    row.depth = depth + 1;
    if (m_extensions.empty()) {
      row.name = file.name;
    } else {
      const checked_value<unsigned> dot = file.name.FindLast('.');
      row.name = dot.valid() ? file.name.Left(dot.get()) : file.name;
    }
    row.path = file.path;
    row.hasSubfolders = true;
    rows.push_back(std::move(row));
  }
}

// Searches depth first for an exact path match and stops at the first; false means that no folder
// here has this path.
bool FileExplorerNode::toggleOpen(const String& path) {
  if (m_bHasPath && m_path == path) {
    m_bOpen = !m_bOpen;
    return true;
  }
  for (FileExplorerNode& child : m_children)
    if (child.toggleOpen(path)) return true;
  return false;
}

bool FileExplorerNode::setOpen(const String& path, bool open) {
  if (m_bHasPath && m_path == path) {
    m_bOpen = open;
    return true;
  }
  for (FileExplorerNode& child : m_children)
    if (child.setOpen(path, open)) return true;
  return false;
}

// Finds the folder, then sets it and everything below it, adding each path to collected whether
// opening or closing. The root stays open even when asked to close, since a closed root would give
// no rows.
void FileExplorerNode::setOpenRecursive(const String& path, bool open, std::vector<String>& collected) {
  if (m_bHasPath && Util::FilePath(m_path) == Util::FilePath(path)) {
    m_bOpen = m_bRoot ? true : open;
    collected.push_back(m_path);
    // Each child gets its own path as the target, so it matches at once and the change runs down
    // the subtree.
    for (FileExplorerNode& child : m_children) child.setOpenRecursive(child.m_path, open, collected);
    return;
  }
  for (FileExplorerNode& child : m_children) {
    const size_t before = collected.size();
    child.setOpenRecursive(path, open, collected);
    // A longer list shows that this child held the folder, so its siblings need no search.
    if (collected.size() != before) return;
  }
}

// Closed folders are searched too, so open folders inside them are remembered.
void FileExplorerNode::collectOpenFolderPaths(std::vector<String>& paths) const {
  if (m_bOpen) paths.push_back(m_path);
  for (const FileExplorerNode& child : m_children) child.collectOpenFolderPaths(paths);
}

// Sets every node, so a folder missing from the list is closed; the root is open regardless.
void FileExplorerNode::applyOpenFolders(const std::vector<String>& paths) {
  m_bOpen = m_bRoot || std::find(paths.begin(), paths.end(), m_path) != paths.end();
  for (FileExplorerNode& child : m_children) child.applyOpenFolders(paths);
}

bool FileExplorerNode::revealFiles(const std::vector<String>& filePaths) {
  bool found = false;
  // The call stands before the || so that each child is visited even after a match; the other
  // order would skip the rest.
  for (FileExplorerNode& child : m_children) found = child.revealFiles(filePaths) || found;
  if (!found) {
    for (const FileEntry& file : m_files)
      if (std::find(filePaths.begin(), filePaths.end(), file.path) != filePaths.end()) {
        found = true;
        break;
      }
  }
  m_bOpen = found || !m_children.empty();
  return found;
}

unsigned FileExplorerNode::countFiles() const {
  unsigned n = static_cast<unsigned>(m_files.size());
  for (const FileExplorerNode& child : m_children) n += child.countFiles();
  return n;
}

String FileExplorerNode::getFolderName(unsigned i) const { return i < m_children.size() ? m_children[i].m_name : String(""); }

std::optional<unsigned> FileExplorerNode::findFolder(const String& name) const {
  for (unsigned i = 0; i < m_children.size(); ++i)
    if (m_children[i].m_name == name) return i;
  return std::nullopt;
}

String FileExplorerNode::getFilePath(unsigned j) const { return j < m_files.size() ? m_files[j].path : String(""); }

// Cuts at the last dot whether or not an extension filter is set, whereas appendRows keeps the
// full name when there is no filter.
String FileExplorerNode::getFileDisplayName(unsigned j) const {
  if (j >= m_files.size()) return String("");
  const String& name = m_files[j].name;
  const checked_value<unsigned> dot = name.FindLast('.');
  return dot.valid() ? name.Left(dot.get()) : name;
}

String FileExplorerNode::getFileDisplayNameInFolder(unsigned i, unsigned j) const {
  return i < m_children.size() ? m_children[i].getFileDisplayName(j) : String("");
}

unsigned FileExplorerNode::getFileCountInFolder(unsigned i) const {
  return i < m_children.size() ? static_cast<unsigned>(m_children[i].m_files.size()) : 0u;
}

// Appends without clearing. In the recursive form the names found below a folder come before its
// own.
void FileExplorerNode::collectFolderNames(std::vector<String>& names, bool recursive) const {
  for (const FileExplorerNode& child : m_children) {
    if (recursive) child.collectFolderNames(names, true);
    names.push_back(child.m_name);
  }
}

void FileExplorerNode::collectFileNames(std::vector<String>& names, bool recursive) const {
  if (recursive)
    for (const FileExplorerNode& child : m_children) child.collectFileNames(names, true);
  for (unsigned j = 0; j < m_files.size(); ++j) names.push_back(getFileDisplayName(j));
}

void FileExplorerNode::collectFilePaths(std::vector<String>& paths, bool recursive) const {
  if (recursive)
    for (const FileExplorerNode& child : m_children) child.collectFilePaths(paths, true);
  for (const FileEntry& file : m_files) paths.push_back(file.path);
}

void FileExplorerNode::clear() {
  m_children.clear();
  m_files.clear();
}

// ---- Model ---------------------------------------------------------------------------

FileExplorer::FileExplorer() : m_root(true, this, 0, m_extensions) {}

// The same root again returns without a scan; use rescan to pick up changes on disk. The counter
// must be zero before setPath, which scans at once.
void FileExplorer::setRootPath(const String& folder) {
  const String p = stripTrailingSlash(folder);
  if (m_bRootSet && Util::FolderPath(p) == m_rootFolder) return;
  entryCount = 0;
  m_root.setPath(p, Util::FolderPath(p).GetDisplayName());
  m_rootFolder = Util::FolderPath(p);
  m_bRootSet = true;
}

String FileExplorer::getRootPath() const { return m_rootFolder.GetPathString(); }

void FileExplorer::rescan(bool clearFirst) {
  entryCount = 0;
  // Matters when the root has no path: its rescan then returns at once and would leave the nodes
  // as they are.
  if (clearFirst) m_root.clear();
  m_root.rescan();
}

void FileExplorer::refreshFiles(const std::optional<String>& folderPath) {
  entryCount = 0;
  m_root.rescanFiles(folderPath);
}

// Pinned rows come first, at depth 1 beside the top folders, with the key as both name and path.
// They count towards the row limit, because the tree appends to the same list.
void FileExplorer::buildRows(std::vector<Row>& rows) const {
  rows.clear();
  for (const PinnedEntry& entry : m_pinned) {
    Row row;
    row.pinned = true;
    row.depth = 1;
    row.name = entry.key;
    row.path = entry.key;
    row.hasSubfolders = true;
    rows.push_back(std::move(row));
  }
  m_root.appendRows(rows, 0);
}

void FileExplorer::sort() { m_root.sortAll(); }

void FileExplorer::sortFiles(std::vector<FileExplorerNode::FileEntry>& files) const {
  if (m_pView)
    m_pView->sortFiles(files);
  else
    sortFilesByDefault(files);
}

void FileExplorer::sortFilesByDefault(std::vector<FileExplorerNode::FileEntry>& files) {
  // Each name is lower-cased once, not at every comparison.
  std::vector<std::pair<String, size_t>> keys;
  keys.reserve(files.size());
  for (size_t i = 0; i < files.size(); ++i) keys.emplace_back(files[i].name.ToLower(), i);
  // Names that differ only in case are equal here and keep their incoming order. "File10" and
  // "file2" compare as "file10" and "file2", so the second comes first.
  std::stable_sort(keys.begin(), keys.end(), [](const std::pair<String, size_t>& a, const std::pair<String, size_t>& b) {
    return naturalLess(a.first, b.first);
  });
  std::vector<FileExplorerNode::FileEntry> sorted;
  sorted.reserve(files.size());
  for (const auto& key : keys) sorted.push_back(std::move(files[key.second]));
  files.swap(sorted);
}

void FileExplorer::getTopFolderNames(std::vector<String>& names) const {
  names.clear();
  for (const FileExplorerNode& child : m_root.getChildren()) names.push_back(child.getName());
}

// Only the non-recursive form clears paths; the recursive one appends, so pass an empty list for a
// fresh result.
void FileExplorer::getFilePaths(std::vector<String>& paths, bool recursive) const {
  if (!recursive) paths.clear();
  m_root.collectFilePaths(paths, recursive);
}

void FileExplorer::getFileDisplayNamesInFolder(const String& folderName, std::vector<String>& names) const {
  names.clear();
  const std::optional<unsigned> i = m_root.findFolder(folderName);
  if (!i) return;
  const FileExplorerNode& folder = m_root.getChildren()[*i];
  for (unsigned j = 0; j < folder.getFiles().size(); ++j) names.push_back(folder.getFileDisplayName(j));
}

// The number is ignored: entries keep the order of the calls, and a repeated key is not refused.
void FileExplorer::addPinnedEntry(int, const String& key, std::shared_ptr<DIBits> selectedIcon,
                                  std::shared_ptr<DIBits> icon) {
  m_pinned.push_back(PinnedEntry{key, std::move(selectedIcon), std::move(icon)});
}

bool FileExplorer::isPinnedEntry(const String& key) const {
  if (key.IsEmpty()) return true;
  return std::any_of(m_pinned.begin(), m_pinned.end(), [&](const PinnedEntry& e) { return e.key == key; });
}

// An unknown key gets the icons of the first entry, and with no entries both come back null. The
// result is true in every case, so it cannot tell whether the key was found.
bool FileExplorer::getPinnedEntry(const String& key, std::shared_ptr<DIBits>& selectedIcon,
                                  std::shared_ptr<DIBits>& icon) const {
  selectedIcon.reset();
  icon.reset();
  if (m_pinned.empty()) return true;
  const PinnedEntry* entry = &m_pinned.front();
  for (const PinnedEntry& e : m_pinned)
    if (e.key == key) {
      entry = &e;
      break;
    }
  selectedIcon = entry->selectedIcon;
  icon = entry->icon;
  return true;
}

void FileExplorer::setExtensions(const std::vector<String>& extensions) {
  m_extensions = extensions;
  // The nodes that a later rescan creates take their list from their parent node, starting with
  // the root.
  m_root.setExtensions(extensions);
}

// Tries the base name, then numbers from 2: "Notes", "Notes 2", "Notes 3". The path comes back
// empty when every number up to the bound is taken.
Util::FolderPath FileExplorer::makeUniqueFolderPath(const Util::FolderPath& parent, const String& base) const {
  const String prefix = parent.GetPathString();
  Util::FolderPath candidate(prefix + base);
  // The second test also rejects a name held by a file or a broken link. The slash is removed for
  // it because a path ending in one is resolved as a directory.
  for (int n = 2; Util::Dir(candidate).Exists() || pathExists(stripTrailingSlash(candidate.GetPathString())); ++n) {
    if (n > kMaxUniqueSuffix) return Util::FolderPath();
    candidate = Util::FolderPath(prefix + base + String(" %1").Arg(n));
  }
  return candidate;
}

// Unset means that no free name was left or the creation failed. The new folder is not added to
// the tree; that takes a rescan.
std::optional<String> FileExplorer::createNewFolder(const String& parentFolder, const std::optional<String>& base) {
  const Util::FolderPath folder = makeUniqueFolderPath(Util::FolderPath(parentFolder), base.value_or("New Folder"));
  if (folder.IsEmpty()) return std::nullopt;
  try {
    Util::Dir(folder).Create(false);
  } catch (const Util::Exception::FileIO&) {
    return std::nullopt;
  }
  if (!Util::Dir(folder).Exists()) return std::nullopt;
  return stripTrailingSlash(folder.GetPathString());
}

// Picks a name but creates nothing. The number goes before the extension: with ".txt", "Sheet.txt"
// is followed by "Sheet 2.txt".
Util::FilePath FileExplorer::makeUniqueFilePath(const Util::FolderPath& folder, const String& base) const {
  const String ext = getFirstExtension();
  Util::FilePath candidate = folder.GetFilePath(base + ext);
  for (int n = 2; pathExists(candidate.GetPathString()); ++n) {
    if (n > kMaxUniqueSuffix) return Util::FilePath();
    candidate = folder.GetFilePath(base + String(" %1").Arg(n) + ext);
  }
  return candidate;
}

// Brings paths to the form the nodes store, so that they compare as text and join with "/". Just
// one slash is removed: "a//" becomes "a/".
String FileExplorer::stripTrailingSlash(const String& path) {
  if (path.IsEmpty()) return String();
  if (path.EndsWith(String("/"))) return path.Left(path.Length() - 1);
  return path;
}

}  // namespace UI
