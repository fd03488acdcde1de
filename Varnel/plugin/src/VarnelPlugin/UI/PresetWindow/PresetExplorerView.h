#pragma once

// The preset tree of the metering plug-in's preset window: the preset folder
// as an indented tree below the fixed entries "<Working Settings>" and
// "<Default>", its files ordered by name, last modification or last use
// (read from the presets themselves on every sort), new presets made from
// the working settings under a unique name and renamed in place, and a
// context menu that expands or collapses every folder. The list of open
// folders is written to "FileExplorer/ExpandedFolders" when the view goes.
#include <map>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "ui/widgets/controls/FileExplorerView.h"

class Plugin;

namespace Preset {
inline namespace VarnelPlugin {
class PresetFile;
}
}  // namespace Preset

namespace UI {

class PresetExplorerView : public FileExplorerView {
 public:
  using CategoryMap = std::map<String, bool>;
  enum SortMode : int { kSortByName = 0, kSortByLastModified = 1, kSortByLastUsed = 2 };
  enum MenuItem : unsigned { kCollapseAll = 0, kExpandAll = 1 };

  static constexpr const char* kWorkingSettings = "<Working Settings>";
  static constexpr const char* kDefault = "<Default>";
  static constexpr const char* kExpandedFoldersKey = "FileExplorer/ExpandedFolders";
  // The highest number a new preset's name takes.
  static constexpr int kMaxNameNumber = 999;

  // Icons: arrow right unselected and selected, arrow down unselected and
  // selected, folder unselected and selected. Creates the preset folder
  // with its parents when it is missing.
  PresetExplorerView(Plugin* plugin, Frame* frame, Window* parent, const String& name, const String& folder,
                     std::shared_ptr<DIBits> arrowRight, std::shared_ptr<DIBits> arrowRightSelected,
                     std::shared_ptr<DIBits> arrowDown, std::shared_ptr<DIBits> arrowDownSelected,
                     std::shared_ptr<DIBits> folderIcon, std::shared_ptr<DIBits> folderSelected);
  // Stores the open-folder list.
  ~PresetExplorerView() override;

  // ---- Window and explorer operations ---------------------------------------------------
  void onTimer(unsigned timerId) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  void sortFiles(std::vector<FileExplorerNode::FileEntry>& files) override;
  virtual void appendFocusChain(std::vector<Window*>& chain) { (void)chain; }

  // Shows the root folder with the folders of the selection open, once until
  // the root changes; then treeLoaded.
  void loadTree();
  // A new root (one trailing '/' dropped), loaded at once, with nothing selected.
  void setRootFolder(const Util::FolderPath& folder);
  // Writes the working settings as a new preset "New Preset.xml" (or "New
  // Preset N.xml", N the lowest free of 2 to 999) in the target folder,
  // selects it, opens its name for editing and announces it through
  // fileSelected. Unset, with nothing written or selected, without working
  // settings, when every name is taken or when the write fails; the last
  // two are reported.
  checked_value<Util::FilePath> addNewPreset(Plugin* plugin,
                                             const std::shared_ptr<Preset::VarnelPlugin::PresetFile>& workingSettings,
                                             const CategoryMap& categories);
  void setSortMode(int mode);
  int getSortMode() const { return sortMode_; }
  void setCurrentPresetFile(const std::shared_ptr<Preset::VarnelPlugin::PresetFile>& file);
  const std::shared_ptr<Preset::VarnelPlugin::PresetFile>& getCurrentPresetFile() const { return currentFile_; }
  // Opens (kExpandAll) or closes (kCollapseAll) every folder below the root
  // and adds them to or takes them off the open list; other ids do nothing.
  void onMenuItemChosen(unsigned id);
  void onMenuClosed();

  bool isLoaded() const { return loaded_; }
  const String& getRootFolder() const { return rootFolder_; }
  // The sort key of a preset: its "LastModified" or "LastUsed" text as an
  // unsigned decimal number; 0 when missing, not a number, or unreadable.
  uint64_t sortKey(const String& path, int mode);
  // How often a sort met a file it could not read.
  unsigned getUnreadableSortCount() const { return unreadableSorts_; }
  // Whether the view is still connected to the frame's pop-up menu.
  bool hasMenuConnections() const;

  Signal<> treeLoaded;
  Signal<> currentPresetSet;

 protected:
  // A preset file read for a sort key; null when it cannot be read.
  std::shared_ptr<Preset::VarnelPlugin::PresetFile> loadPresetFile(const String& path);

 private:
  void releaseMenuConnections();

  Plugin* plugin_;
  bool loaded_ = false;
  bool releaseMenuConnections_ = false;
  String rootFolder_;
  std::shared_ptr<Preset::VarnelPlugin::PresetFile> currentFile_;
  int sortMode_ = kSortByName;
  // The two items' and the menu's closed signal, from the right-button
  // press until the timer after the menu closed.
  std::vector<SignalConnection> menuConnections_;
  unsigned unreadableSorts_ = 0;
};

}  // namespace UI
