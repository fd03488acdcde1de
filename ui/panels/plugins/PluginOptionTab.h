#pragma once

// The "Plug-in" page of the options dialog: what this platform hosts (LV2)
// and the folders its bundles are looked for in, whether VST and Audio Unit
// plug-ins may be hosted, the folders searched for VST plug-ins, and a
// button that starts a new scan. The settings belong to the plug-in manager
// and to the preferences "Enable VST Plugins" and "Enable AU Plugins".
//
// Cancel and Reset leave the boxes, the two preferences and the manager's
// enable bits in one state: Cancel puts all three (and the manager's folder
// list, with the shown list) back to the snapshot, Reset sets all three to
// VST on, Audio Unit off.
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "ui/panels/dialogs/OptionTabBase.h"

namespace Util {
class ConfigFile;
}

namespace Vodove {
class PluginManager;
}

namespace UI {

class MultiText;
class TavroCheckBox;
class TavroListBox;
class TavroPushButton;

namespace Dialog {
namespace OptionTab {

class PluginTab : public Base {
 public:
  // Check-box and push-button slots.
  enum : unsigned { kVSTBox = 0, kAUBox = 1 };
  enum : unsigned { kRescanButton = 0, kRemoveButton = 1, kAddButton = 2 };
  // Plug-in kinds of the manager.
  enum : unsigned { kKindAU = 1, kKindVST = 2 };

  // Without a plug-in manager the tab has only its layout.
  PluginTab(Frame* frame, Window* parent, Vodove::PluginManager* pluginManager, Util::ConfigFile* configFile);
  ~PluginTab() override;

  // ---- Tab operations ----------------------------------------------------------------
  // Adds nothing: the tab's windows are not in the dialog's Tab order.
  void appendFocusChain(std::vector<Window*>& chain) override;
  // None: the tab has no parameters for the dialog.
  ParamList getParams() override;
  void onSnapshotSaved(Util::ByteStream& stream) override;
  void onSnapshotRestored(Util::ByteStream& stream) override;
  void onResetToDefaults() override;

  void refreshFolderList();
  // Runs the folder chooser from "/" and adds the chosen folder unless it is
  // listed already.
  void addVSTFolder();
  void removeSelectedVSTFolder();
  void onFolderSelectionChanged(const checked_value<unsigned int>& index);
  // Starts a scan when a plug-in setting changed since the snapshot.
  void rescanIfChanged();
  bool isRescanNeeded() const { return rescanNeeded; }

  TavroCheckBox* vstBox() const;
  TavroCheckBox* auBox() const;
  TavroPushButton* button(unsigned slot) const;
  TavroListBox* getFolderList() const { return folderList; }
  // The folders LV2 bundles are looked for in, as the tab shows them.
  MultiText* getLV2FolderText() const { return lv2Folders; }

 private:
  void onVSTToggled();
  void onAUToggled();
  void rescan();
  // Writes both boxes' states to the preferences and the manager.
  void applyBoxes();

  Vodove::PluginManager* pluginManager;
  Util::ConfigFile* configFile;
  TavroListBox* folderList = nullptr;
  MultiText* lv2Folders = nullptr;
  bool savedVSTEnabled = true;
  bool savedAUEnabled = false;
  std::vector<Util::FolderPath> savedVSTFolders;
  bool rescanNeeded = false;
};

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
