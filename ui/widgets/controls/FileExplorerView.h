#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"
#include "ui/widgets/controls/FileExplorer.h"

namespace Util {
class ConfigFile;
}

namespace UI {

class DIBits;
class ScrollBar;

// The file and preset browser: pinned entries, then the tree's folders (with
// open/close arrows) and files of one folder on disk as an indented list,
// with a selection of files and folders, a vertical scroll bar, keys, a drag
// of the selection onto a folder, in-place renames and the file operations.
class FileExplorerView : public Window, public FileSortOrder {
 public:
  using Icons = std::vector<std::shared_ptr<DIBits>>;
  static constexpr int kRowHeight = 19;

  // icons: 1 closed arrow, 2 and 5 kept only, 3 open arrow, 4 gives the
  // arrow cell's width, 6 the folder icon. The second String is not used.
  FileExplorerView(Frame* frame, Window* parent, const String& name, Util::ConfigFile* configFile,
                   const String& openFoldersKey, const String& unused, const Icons& icons, bool scrollBarOutside);
  ~FileExplorerView() override;

  // ---- Window -----------------------------------------------------------------------
  void draw(DrawContext& dc) override;
  bool isAccessibilityIgnored() override { return false; }
  void layoutChildren() override;
  void onChildRemoved(Window* child) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;
  bool onKeyDown(unsigned key, unsigned modifiers, bool isRepeat) override;

  // ---- Added operations ---------------------------------------------------------------
  virtual String getRootPath();
  void sortFiles(std::vector<FileExplorerNode::FileEntry>& files) override;
  virtual void createNewFolder();
  virtual void onScrolled() {}
  virtual void onFolderToggled(const String& path, bool open) { (void)path, (void)open; }

  // ---- Tree and rows --------------------------------------------------------------------
  void setRootPath(const String& path);
  void refreshRows();
  unsigned getFileCount() const { return m_model.countFiles(); }
  void getTopFolderNames(std::vector<String>& names) const { m_model.getTopFolderNames(names); }
  void getFilePaths(std::vector<String>& paths, bool recursive) const { m_model.getFilePaths(paths, recursive); }
  void getFileDisplayNamesInFolder(const String& folder, std::vector<String>& names) const {
    m_model.getFileDisplayNamesInFolder(folder, names);
  }
  void addPinnedEntry(int index, const String& key, std::shared_ptr<DIBits> selectedIcon,
                      std::shared_ptr<DIBits> icon) {
    m_model.addPinnedEntry(index, key, std::move(selectedIcon), std::move(icon));
  }
  FileExplorer& getModel() { return m_model; }
  const std::vector<FileExplorer::Row>& getRows() const { return m_rows; }

  // ---- Geometry ---------------------------------------------------------------------------
  unsigned getFirstVisibleRow() const { return m_uFirstVisibleRow; }
  int getVisibleRowCount() const;
  checked_value<unsigned int> rowAtPoint(const Point& pt) const;
  checked_value<unsigned int> arrowAtPoint(const Point& pt) const;
  // The arrow cell of a row: x range then y range.
  std::pair<value_range<int>, value_range<int>> getArrowRect(unsigned row) const;
  checked_value<unsigned int> findRow(const String& path) const;
  checked_value<unsigned int> getCurrentRow() const;

  // ---- Selection (lists only: no repaint, no signal) ----------------------------------
  void selectFile(const checked_value<String>& path);
  void selectFolder(const checked_value<String>& path);
  void addFileToSelection(const String& path) { selectFile(path); }
  void addFolderToSelection(const String& path) { selectFolder(path); }
  void deselectFile(const String& path);
  void clearFileSelection() { m_selectedFiles.clear(); }
  void clearFolderSelection() { m_selectedFolders.clear(); }
  bool isFileSelected(const String& path) const;
  bool isFolderSelected(const String& path) const;
  bool hasFolderSelection() const { return !m_selectedFolders.empty(); }
  // The file (or pinned entry) and the folder selected last; unset while
  // none is.
  checked_value<String> getLastSelectedFile() const;
  checked_value<String> getLastSelectedFolder() const;
  bool isLastSelectedFilePinned() const;
  bool isLastSelectedFileVisible() const;
  void extendFileSelection();
  void selectNext();
  void selectPrevious();
  const std::vector<String>& getSelectedFiles() const { return m_selectedFiles; }
  const std::vector<String>& getSelectedFolders() const { return m_selectedFolders; }

  // ---- Scrolling -----------------------------------------------------------------------------
  void updateScrollBar();
  void onScrollBarChanged(int position);
  void scrollToRow(unsigned row);
  void scrollToPath(const String& path);
  void scrollToSelection();
  ScrollBar* getScrollBar() const { return m_pScrollBar; }

  // ---- Appearance ------------------------------------------------------------------------------
  void setIcons(const Icons& icons);
  void tintIcons(unsigned color);
  void setFileIcons(std::shared_ptr<DIBits> selectedIcon, std::shared_ptr<DIBits> icon);
  void setColors(checked_value<unsigned int> text, checked_value<unsigned int> selectedText,
                 checked_value<unsigned int> dropTarget, checked_value<unsigned int> selectedFill,
                 checked_value<unsigned int> outline);
  void setFonts(unsigned rowFont, unsigned folderFont, unsigned spareFont);
  void setShowFolderIcons(bool show);
  void setHideArrowsWithoutSubfolders(bool hide);
  void setMultipleSelection(bool multiple);
  void setOutlineWidth(unsigned width);
  void setTextYOffset(int offset) { m_nTextYOffset = offset; }
  void setForbiddenNameCharacters(std::vector<char> characters) { m_forbiddenNameCharacters = std::move(characters); }
  void updateDropTarget(const Point& pt);
  bool isDragging() const { return m_bDragging; }

  // ---- File operations -----------------------------------------------------------------------
  // The row's path afterwards: the new one after a rename, else the old one;
  // empty for a row past the end.
  String renameRow(unsigned row, bool askBeforeOverwrite);
  String renamePath(const String& path, bool askBeforeOverwrite);
  Util::FolderPath getTargetFolder() const;
  void moveSelectionTo(const String& destination);
  void deleteSelection();
  bool hasDeletableSelection() const;
  void reload();
  void saveOpenFolders();
  void loadOpenFolders();
  void rememberOpenFolders();
  void applyOpenFolders();
  bool isInOpenFolders(const String& path) const;
  void removeOpenFolder(const String& path);
  void addOpenFolder(const String& path) { m_openFolders.push_back(path); }
  const std::vector<String>& getOpenFolders() const { return m_openFolders; }

  std::optional<String> modifiedPath;

  Signal<const String&, bool> fileSelected;
  Signal<const String&, bool> folderSelected;
  Signal<> selectionChanged;
  Signal<const String&, const String&> fileMoved;
  Signal<const String&, const String&> folderRenamed;
  Signal<const String&, bool> fileActivated;
  Signal<const String&, bool> folderActivated;

 protected:
  // The user's side of the operations, replaceable for other front ends:
  // the in-place name editor over a row (true when accepted, text then
  // holds the new name), a question (true for OK or Yes) and the report of a
  // failed operation.
  enum class Question { Overwrite, ReplaceFile, ReplaceFolder, Delete };
  virtual bool editRowName(unsigned row, String& text);
  virtual bool ask(Question question, const String& text);
  virtual void reportFailure(const String& text);

  bool m_bEditingEnabled = false;

 private:
  int scrollBarWidthInside() const;
  int indentOf(const FileExplorer::Row& row) const;
  void rebuildAndRepaint();
  void toggleFolderAt(unsigned row, bool recursive);
  // Opens or closes one folder (a key, a double-click, a walk to the next
  // file) and keeps openFolders in step, so that a reload keeps it so.
  void toggleFolder(String path);  // by value: the rows it may name are rebuilt
  void noteFolderOpen(const String& path, bool open);
  void selectRowAlone(unsigned row);
  void pruneSelection();
  void replaceInSelection(const String& oldPath, const String& newPath, bool folder);
  void makeProperties();

  FileExplorer m_model;
  std::vector<String> m_selectedFiles;
  std::vector<String> m_selectedFolders;
  std::vector<FileExplorer::Row> m_rows;
  Util::ConfigFile* m_pConfigFile;
  String m_openFoldersKey;
  bool m_bScrollBarOutside;
  bool m_bDragging = false;
  unsigned m_uDragSourceRow = 0;
  bool m_bHasDragSource = false;
  unsigned m_uDropTargetRow = 0;
  bool m_bHasDropTarget = false;
  unsigned m_uRowFont = 0, m_uFolderFont = 0, m_uSpareFont = 0;
  checked_value<unsigned int> m_textColor, m_selectedTextColor, m_selectedFillColor, m_outlineColor,
      m_alternateRowColor;
  checked_value<unsigned int> m_dropTargetColor{0xFF008800u};
  unsigned m_uSelectedFillAlpha = 130;
  std::vector<char> m_forbiddenNameCharacters;
  ScrollBar* m_pScrollBar = nullptr;
  unsigned m_uFirstVisibleRow = 0;
  unsigned m_uOutlineWidth = 1;
  int m_nTextXOffset = 0;
  Point m_pinnedIconOffset{5, 4};
  Icons m_icons;
  std::shared_ptr<DIBits> m_selectedFileIcon, m_fileIcon;
  bool m_bShowFolderIcons = true;
  bool m_bHideArrowsWithoutSubfolders = false;
  bool m_bMultipleSelection = true;
  bool m_bAllowEnter = false;
  bool m_bAlternateRows = false;
  int m_nArrowCellWidth = 0;
  int m_nTextYOffset = 0;
  std::vector<String> m_openFolders;
};

}  // namespace UI
