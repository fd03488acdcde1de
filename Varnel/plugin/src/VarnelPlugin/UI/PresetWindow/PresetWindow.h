#pragma once

// The metering plug-in's preset manager: the preset folder as a tree beside
// "<Working Settings>" and "<Default>", with Add, Update, Compare, Delete,
// New Folder, a comment field, the sort order, the preset folder chooser and
// the show-at-startup switch. Loads and names presets through the plug-in's
// preset hub. UI thread only.
#include <functional>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

class Plugin;

namespace Controller {
class BoolParamConfigFile;
}
namespace Preset {
inline namespace VarnelPlugin {
class PresetFile;
class PresetHub;
}  // namespace VarnelPlugin
}  // namespace Preset

namespace UI {

class ButtonGroup;
class DialogButton;
class PresetCommentEditBox;
class PresetExplorerView;
class SaffronProperCheckBox;
class SaffronProperRadioButton;
class Text;

class PresetWindow : public Window {
 public:
  using PresetFilePtr = std::shared_ptr<Preset::VarnelPlugin::PresetFile>;

  static constexpr const char* kWorkingSettings = "<Working Settings>";
  static constexpr const char* kDefault = "<Default>";
  static constexpr const char* kCommentPlaceholder = "[Click here to enter a comment]";
  static constexpr const char* kInvalidPreset = "Error: invalid preset, please select another.";
  // New Folder is offered while the preset folder holds fewer entries.
  static constexpr unsigned kMaxTopLevelEntries = 20;

  // The placement record is not used.
  PresetWindow(Frame* frame, Window* parent, Plugin* plugin, int helpTopic, checked_value<unsigned> placement,
               Preset::VarnelPlugin::PresetHub* hub);
  ~PresetWindow() override;

  // ---- Window ------------------------------------------------------------------------------
  void draw(DrawContext& dc) override;
  void layoutChildren() override;

  // ---- Added operations --------------------------------------------------------------------
  virtual void appendFocusChain(std::vector<Window*>& chain);
  virtual void onExplorerLoaded();
  virtual void resync();

  // ---- What the main window calls ----------------------------------------------------------
  // The DSP set's current values become the working settings.
  void captureWorkingSettings();
  Size preferredSize() const { return compact_ ? Size(471, 349) : Size(722, 359); }
  void setCompact(bool compact);
  bool isCompact() const { return compact_; }
  void refresh();
  void prepareToShow();
  void setModified(bool modified);
  bool isModified() const { return modified_; }

  // ---- Handlers ----------------------------------------------------------------------------
  void onPresetSelected(const String& path, bool flag);
  void onSelectionChanged();
  void onClose();
  void onAdd();
  void onNewFolder();
  void onDelete();
  void onUpdate();
  void onCompare();
  void onHelp();
  void onChangeFolder();
  void onSortChanged(unsigned id);
  void onCommentEdited();
  void onPresetRenamed(const String& oldPath, const String& newPath);
  void onFolderRenamed(const String& oldFolder, const String& newFolder);
  void onPresetStateChanged() { refresh(); }
  void updateFocusChain();

  // ---- Entries -----------------------------------------------------------------------------
  PresetFilePtr presetFileForEntry(const String& path);
  // The file of the explorer's last selected file entry; null for none or
  // an unreadable one.
  PresetFilePtr selectedPresetFile();
  // Real and "ReadOnly" is "1".
  static bool isPresetReadOnly(const PresetFilePtr& file);
  bool isEditable(const PresetFilePtr& file) const;

  // ---- Access ------------------------------------------------------------------------------
  PresetExplorerView* getExplorer() const { return explorer_; }
  const PresetFilePtr& getWorkingSettings() const { return workingSettings_; }
  const PresetFilePtr& getDefaultSettings() const { return defaultSettings_; }
  DialogButton* getCloseButton() const { return close_; }
  DialogButton* getAddButton() const { return add_; }
  DialogButton* getNewFolderButton() const { return newFolder_; }
  DialogButton* getDeleteButton() const { return delete_; }
  DialogButton* getUpdateButton() const { return update_; }
  DialogButton* getCompareButton() const { return compare_; }
  DialogButton* getHelpButton() const { return help_; }
  DialogButton* getChangeFolderButton() const { return changeFolder_; }
  SaffronProperCheckBox* getShowAtStartupCheckBox() const { return showAtStartup_; }
  PresetCommentEditBox* getCommentEdit() const { return commentEdit_; }
  ButtonGroup* getSortGroup() const { return sortGroup_; }
  Text* getSortLabel() const { return sortLabel_; }
  // Failed writes shown to the user ("path: reason"), oldest first.
  const std::vector<String>& getWriteFailures() const { return writeFailures_; }

  Signal<> closeRequested;
  Signal<int> helpRequested;

  // The user's side, replaceable (tests script them): the yes/no question
  // before another product's preset is overwritten, the message that shows
  // a failed write, and the folder chooser (empty for cancel). Unset: the
  // in-canvas forms, where an unanswered question is no.
  std::function<bool(const String& title, const String& text)> askYesNo;
  std::function<void(const String& title, const String& text)> showMessage;
  std::function<Util::FolderPath(const Util::FolderPath& start, const String& title)> chooseFolder;

 private:
  void layoutControls();
  // The width a button needs for its caption in font 0.
  int captionWidth(const DialogButton* button) const;
  void showPresetState(const PresetFilePtr& file, bool folderSelected);
  void showComment();
  void stampLastUsed();
  // Writes the file, showing a failure; true when it was written.
  bool saveShowingFailure(const PresetFilePtr& file, bool updateModified);
  bool selectionDiffers(const PresetFilePtr& file) const;
  bool isFolderSelected() const;
  unsigned topLevelEntryCount() const;

  Plugin* plugin_;
  Preset::VarnelPlugin::PresetHub* hub_;
  bool constructing_ = true;
  PresetFilePtr workingSettings_;
  PresetFilePtr defaultSettings_;
  String comment_;
  bool commentValid_ = false;
  int helpTopic_;
  DialogButton* close_ = nullptr;
  DialogButton* add_ = nullptr;
  DialogButton* newFolder_ = nullptr;
  DialogButton* delete_ = nullptr;
  DialogButton* update_ = nullptr;
  DialogButton* compare_ = nullptr;
  DialogButton* help_ = nullptr;
  DialogButton* changeFolder_ = nullptr;
  SaffronProperCheckBox* showAtStartup_ = nullptr;
  PresetCommentEditBox* commentEdit_ = nullptr;
  ButtonGroup* sortGroup_ = nullptr;
  Text* sortLabel_ = nullptr;
  std::vector<SaffronProperRadioButton*> sortButtons_;
  PresetExplorerView* explorer_ = nullptr;
  bool compact_ = true;
  bool modified_ = false;
  std::unique_ptr<Controller::BoolParamConfigFile> showAtStartupParam_;
  std::vector<SignalConnection> hubConnections_;
  std::vector<String> writeFailures_;
};

}  // namespace UI
