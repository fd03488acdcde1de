#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "PluginCore/Preset/PresetData.h"
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "ui/widgets/controls/FileExplorerView.h"

namespace Preset {
class PresetFileBase;
class PresetFileFactoryBase;
}  // namespace Preset

namespace UI {

class Menu;

// The preset browser of the preset manager windows: a file explorer over the
// preset folder with the "<Working Settings>" and "<Default>" entries pinned
// above the tree, files sorted by name, last modification or last use, new
// presets made from the current settings, and a right-click menu.
class PresetExplorerViewBase : public FileExplorerView {
 public:
  using ModuleMap = std::map<String, bool>;

  struct Options {
    // The file explorer's six row images, in its constructor's order.
    std::array<std::shared_ptr<DIBits>, 6> images;
    std::shared_ptr<DIBits> workingSettingsImage, workingSettingsImageSelected;
    std::shared_ptr<DIBits> defaultImage, defaultImageSelected;
    bool addSpecialEntries = true;
    bool scrollBarInParent = false;
    bool clickToLoad = false;
  };

  enum SortMode : unsigned { kSortByName = 0, kSortByLastModified = 1, kSortByLastUsed = 2 };

  // Images: closed arrow, closed arrow selected, open arrow, open arrow
  // selected, folder, folder selected.
  PresetExplorerViewBase(Frame* frame, Window* parent, const String& name, Util::ConfigFile* config,
                         const String& folder, Preset::PresetFileFactoryBase* factory,
                         std::shared_ptr<DIBits> closedArrow, std::shared_ptr<DIBits> closedArrowSelected,
                         std::shared_ptr<DIBits> openArrow, std::shared_ptr<DIBits> openArrowSelected,
                         std::shared_ptr<DIBits> folderImage, std::shared_ptr<DIBits> folderImageSelected);
  PresetExplorerViewBase(Frame* frame, Window* parent, const String& name, Util::ConfigFile* config,
                         const String& folder, Preset::PresetFileFactoryBase* factory, const Options& options);
  ~PresetExplorerViewBase() override;

  // ---- Window / FileExplorerView -------------------------------------------------
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  void sortFiles(std::vector<FileExplorerNode::FileEntry>& files) override;

  // ---- Added operations ------------------------------------------------------------
  virtual void appendFocusChain(std::vector<Window*>& chain) { (void)chain; }
  virtual void fillContextMenu(Menu* menu, const Point& pt);
  virtual void prepareNewPresetState(Preset::PresetData& settings) { (void)settings; }

  void createPresetFolder();
  void populate();
  bool isPopulated() const { return m_bPopulated; }
  void setFolder(const Util::FolderPath& folder);
  const String& getPresetFolder() const { return m_presetFolder; }
  // Saves the working settings as a new "New Preset" file in the folder for
  // new items and starts its inline rename. Unset without settings, and when
  // the save fails (the failure is reported through reportFailure).
  checked_value<Util::FilePath> createNewPreset(const std::shared_ptr<Preset::PresetFileBase>& workingSettings,
                                                const ModuleMap& modules);
  void setSortMode(unsigned mode);
  unsigned getSortMode() const { return m_uSortMode; }
  void setPresetFile(const std::shared_ptr<Preset::PresetFileBase>& file);
  const std::shared_ptr<Preset::PresetFileBase>& getPresetFile() const { return m_presetFile; }
  // Null when the file cannot be read.
  std::shared_ptr<Preset::PresetFileBase> readPresetFile(const Util::FilePath& path);
  // Opens (1) or closes (0) every folder at or below the preset folder.
  void expandOrCollapseAll(int open);
  bool isClickToLoad() const { return m_bClickToLoad; }
  // Unreadable files met while sorting by a time (they sort with key 0).
  unsigned getUnreadableSortCount() const { return m_uUnreadableSorted; }

  // Milliseconds since an arbitrary start; replaceable for tests.
  std::function<unsigned()> clock;

  Signal<void> populated;
  Signal<void> presetFileChanged;
  // A double-click on a file row in click-to-load mode.
  Signal<void> fileActivated;

 protected:
  Preset::PresetFileFactoryBase* getFactory() const { return m_pFactory; }
  bool isSpecialEntry(const String& path) const;

 private:
  void addSpecialEntries(const Options* options);

  unsigned m_uLastPressTime = 0;
  bool m_bPressPending = false;
  checked_value<unsigned int> m_lastPressedRow;
  bool m_bClickToLoad = false;
  Preset::PresetFileFactoryBase* m_pFactory;
  bool m_bPopulated = false;
  String m_presetFolder;
  std::shared_ptr<Preset::PresetFileBase> m_presetFile;
  unsigned m_uSortMode = kSortByName;
  unsigned m_uUnreadableSorted = 0;
};

}  // namespace UI
