#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace UI {

class DIBits;
class FileExplorer;

// True when a sorts before b: runs of digits compare by value (then fewer
// leading zeros first) and sort before other text, other runs compare
// byte-wise as signed bytes, so upper-case ASCII sorts before lower-case.
bool naturalLess(const String& a, const String& b);

// One row of the flattened tree: a pinned entry, a folder or a file.
struct FileExplorerRow {
  bool pinned = false;
  int depth = 0;  // 1 for pinned rows and the root's entries
  bool isFolder = false;
  bool isOpen = false;
  String name;
  String path;
  bool hasSubfolders = false;  // folders: holds something not a regular file
};

// One folder of the browser's tree: its sub-folders and the accepted files.
class FileExplorerNode {
 public:
  struct FileEntry {
    String path;  // folder path, '/', name
    String name;  // the file name with its extension
  };

  FileExplorerNode(bool isRoot, FileExplorer* owner, unsigned depth, std::vector<String> extensions);
  virtual ~FileExplorerNode() = default;
  FileExplorerNode(const FileExplorerNode&) = default;
  FileExplorerNode& operator=(const FileExplorerNode&) = default;

  // Stores the path (an unset path is never scanned) and name, then rescans.
  void setPath(std::optional<String> path, const String& name);
  // Sub-folders (down to the owner's depth limit) then files, from disk.
  void rescan();
  void scanFiles();
  // Rescans the file lists of the subtree, or of the one folder whose path
  // equals the given one (without a trailing '/').
  void rescanFiles(const std::optional<String>& path = std::nullopt);
  void appendRows(std::vector<FileExplorerRow>& rows, int depth) const;

  bool toggleOpen(const String& path);
  bool setOpen(const String& path, bool open);
  void setOpenRecursive(const String& path, bool open, std::vector<String>& collected);
  void collectOpenFolderPaths(std::vector<String>& paths) const;
  void applyOpenFolders(const std::vector<String>& paths);
  bool revealFiles(const std::vector<String>& filePaths);

  unsigned countFiles() const;
  String getFolderName(unsigned i) const;
  std::optional<unsigned> findFolder(const String& name) const;
  String getFilePath(unsigned j) const;
  String getFileDisplayName(unsigned j) const;
  String getFileDisplayNameInFolder(unsigned i, unsigned j) const;
  unsigned getFileCountInFolder(unsigned i) const;
  void collectFolderNames(std::vector<String>& names, bool recursive) const;
  void collectFileNames(std::vector<String>& names, bool recursive) const;
  void collectFilePaths(std::vector<String>& paths, bool recursive) const;
  void clear();

  const std::vector<FileExplorerNode>& getChildren() const { return m_children; }
  const std::vector<FileEntry>& getFiles() const { return m_files; }
  std::vector<FileEntry>& files() { return m_files; }
  bool isRoot() const { return m_bRoot; }
  bool isOpen() const { return m_bOpen; }
  unsigned getDepth() const { return m_uDepth; }
  const String& getPath() const { return m_path; }
  bool hasPath() const { return m_bHasPath; }
  const String& getName() const { return m_name; }
  void setExtensions(std::vector<String> extensions) { m_extensions = std::move(extensions); }
  void sortAll();

 private:
  friend class FileExplorer;
  // The accepted files among listed names (byte order), sorted for the view.
  void takeFiles(const std::vector<String>& names);

  std::vector<FileExplorerNode> m_children;
  std::vector<FileEntry> m_files;
  bool m_bRoot;
  FileExplorer* m_pOwner;
  unsigned m_uDepth;
  std::vector<String> m_extensions;
  String m_path;
  bool m_bHasPath = false;
  String m_name;
  bool m_bOpen;
};

// Orders one folder's files for a view; the browser view implements it.
class FileSortOrder {
 public:
  virtual ~FileSortOrder() = default;
  virtual void sortFiles(std::vector<FileExplorerNode::FileEntry>& files) = 0;
};

// The model of the file and preset browser: a tree mirrored from one root
// folder, its open folders, the flattened rows, pinned entries before the
// tree, and unique names for new folders and files.
class FileExplorer {
 public:
  struct PinnedEntry {
    String key;
    std::shared_ptr<DIBits> selectedIcon;
    std::shared_ptr<DIBits> icon;
  };
  using Row = FileExplorerRow;

  // Entries looked at per build, the depth scanned for sub-folders, and the
  // row count after which no further node adds rows.
  static constexpr uint32_t kMaxEntries = 9999;
  static constexpr unsigned kMaxDepth = 8;
  static constexpr size_t kMaxRows = 3000;

  FileExplorer();
  virtual ~FileExplorer() = default;
  // The tree's nodes point at their model.
  FileExplorer(const FileExplorer&) = delete;
  FileExplorer& operator=(const FileExplorer&) = delete;

  void setView(FileSortOrder* view) { m_pView = view; }
  FileSortOrder* getView() const { return m_pView; }

  void setRootPath(const String& folder);
  String getRootPath() const;
  const Util::FolderPath& getRootFolder() const { return m_rootFolder; }
  bool isRootSet() const { return m_bRootSet; }
  void rescan(bool clearFirst);
  void refreshFiles(const std::optional<String>& folderPath = std::nullopt);
  void buildRows(std::vector<Row>& rows) const;
  void sort();
  void sortFiles(std::vector<FileExplorerNode::FileEntry>& files) const;
  // The order without a view: natural order of the lower-cased file names.
  static void sortFilesByDefault(std::vector<FileExplorerNode::FileEntry>& files);

  bool toggleOpen(const String& path) { return m_root.toggleOpen(path); }
  bool setOpen(const String& path, bool open) { return m_root.setOpen(path, open); }
  void setOpenRecursive(const String& path, bool open, std::vector<String>& collected) {
    m_root.setOpenRecursive(path, open, collected);
  }
  void getOpenFolderPaths(std::vector<String>& paths) const {
    paths.clear();
    m_root.collectOpenFolderPaths(paths);
  }
  void applyOpenFolders(const std::vector<String>& paths) { m_root.applyOpenFolders(paths); }
  bool revealFiles(const std::vector<String>& filePaths) { return m_root.revealFiles(filePaths); }

  unsigned countFiles() const { return m_root.countFiles(); }
  void getTopFolderNames(std::vector<String>& names) const;
  void getFilePaths(std::vector<String>& paths, bool recursive) const;
  void getFileDisplayNamesInFolder(const String& folderName, std::vector<String>& names) const;

  void addPinnedEntry(int index, const String& key, std::shared_ptr<DIBits> selectedIcon,
                      std::shared_ptr<DIBits> icon);
  bool isPinnedEntry(const String& key) const;
  bool getPinnedEntry(const String& key, std::shared_ptr<DIBits>& selectedIcon,
                      std::shared_ptr<DIBits>& icon) const;
  const std::vector<PinnedEntry>& getPinnedEntries() const { return m_pinned; }

  void setExtensions(const std::vector<String>& extensions);
  const std::vector<String>& getExtensions() const { return m_extensions; }
  String getFirstExtension() const { return m_extensions.empty() ? String("") : m_extensions.front(); }

  // A folder "base", "base 2", ... under parent that does not exist yet;
  // empty when every name is taken. Made on disk by createNewFolder, which
  // answers its path without the trailing '/', or nothing when that failed.
  std::optional<String> createNewFolder(const String& parentFolder, const std::optional<String>& base = std::nullopt);
  Util::FolderPath makeUniqueFolderPath(const Util::FolderPath& parent, const String& base) const;
  // "base.ext", "base 2.ext", ... in folder: never a path that exists (as
  // anything); empty when every name is taken.
  Util::FilePath makeUniqueFilePath(const Util::FolderPath& folder, const String& base) const;

  static String stripTrailingSlash(const String& path);

  FileExplorerNode& getRoot() { return m_root; }
  const FileExplorerNode& getRoot() const { return m_root; }
  uint32_t entryCount = 0;
  unsigned maxDepth = kMaxDepth;

 private:
  FileSortOrder* m_pView = nullptr;
  Util::FolderPath m_rootFolder;
  bool m_bRootSet = false;
  std::vector<String> m_extensions{String(".xml")};
  FileExplorerNode m_root;
  std::vector<PinnedEntry> m_pinned;
};

}  // namespace UI
