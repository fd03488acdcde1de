#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "PluginCore/Preset/PresetData.h"
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace Controller {
class BoolParamConfigFile;
}
namespace Preset {
class PresetDSPInterfaceBase;
class PresetFileBase;
class PresetFileFactoryBase;
class PresetHubBase;
}  // namespace Preset
namespace Util {
class ConfigFile;
}

namespace UI {

class Button;
class ButtonGroup;
class Edit;
class PresetExplorerViewBase;
class Text;

// The content of the preset manager: the preset tree with Add, Update,
// Delete, Compare, New Folder, a comment field, sort choices, a folder
// chooser and the dock switch, over one preset hub. The base builds, places
// and drives every control; a product subclass supplies the widgets' look
// through the factory operations and the preset folder.
class PresetWindowBase : public Window {
 public:
  static const char* const kWorkingSettingsName;  // "<Working Settings>"
  static const char* const kDefaultName;          // "<Default>"

  PresetWindowBase(Frame* frame, Window* parent, Util::ConfigFile* config, int helpTopic, Preset::PresetHubBase* hub);
  ~PresetWindowBase() override;

  // ---- Window ----------------------------------------------------------------------------
  void draw(DrawContext& dc) override;
  void layoutChildren() override;

  // ---- Added operations ------------------------------------------------------------------
  virtual Size getDefaultSize();
  virtual void appendFocusChain(std::vector<Window*>& chain);
  virtual void setCurrentPreset(const String& name, const std::shared_ptr<Preset::PresetFileBase>& file);
  virtual String getCurrentPresetName();
  virtual void updatePreset();
  virtual void revealSelectedPreset();
  virtual void init();
  virtual void onAttachmentChanged() {}
  virtual void prepareLoadedPreset(const std::shared_ptr<Preset::PresetFileBase>& file) { (void)file; }
  // Loads a chosen file (never null) through the hub, over the working
  // settings for the categories the file leaves out.
  virtual void applyPreset(const String& path, const std::shared_ptr<Preset::PresetFileBase>& file);
  virtual void refreshOnShow();
  virtual void layoutWidgets();
  virtual bool hasSpecialEntries() { return true; }
  virtual String getInvalidPresetText();
  virtual void resetSize();
  virtual Window* createPushButton(Frame* frame, Window* parent, const String& name, const String& caption) = 0;
  virtual Window* createCheckBox(Frame* frame, Window* parent, const String& name, const String& label,
                                 Controller::BoolParamConfigFile* param) = 0;
  virtual Window* createRadioButton(Frame* frame, Window* parent, const String& name, const String& caption) = 0;
  virtual Window* createEditBox(Frame* frame, Window* parent, const String& name, const String& text) = 0;
  virtual PresetExplorerViewBase* createPresetExplorer(Frame* frame, Window* parent, const String& name,
                                                       Util::ConfigFile* config, const String& folder,
                                                       Preset::PresetFileFactoryBase* factory);
  virtual String getPresetFolder() = 0;
  virtual void setPresetFolder(const String& folder) = 0;
  virtual void getMargins(int& left, int& top, int& right, int& bottom);

  // ---- Interface ---------------------------------------------------------------------------
  void setAttached(bool attached);
  void showPresetWindow();
  void refreshPresetList();
  void markPresetModified() { setModified(true); }
  void setModified(bool value);
  bool isModified() const { return m_bModified; }
  bool isAttached() const;
  bool isShowAtStartup() const;
  std::optional<String> getSelectedPresetPath() const;
  std::shared_ptr<Preset::PresetFileBase> getSelectedPresetFile();
  std::shared_ptr<Preset::PresetFileBase> resolvePresetFile(const String& name);
  void selectNextPreset();
  void selectPreviousPreset();
  void storeWorkingSettings();

  // ---- Handlers ------------------------------------------------------------------------------
  void onCloseClicked();
  void onAddClicked();
  void onNewFolderClicked();
  void onDeleteClicked();
  void onCompareClicked();
  void onHelpClicked();
  void onChangeFolderClicked();
  void onSortModeChanged(unsigned id);
  void onPresetFileSelected(const String& path, bool flag);
  void onSelectionChanged();
  void rebuildTabOrder();
  void onPresetFileRenamed(const String& oldPath, const String& newPath);
  void onPresetFolderRenamed(const String& oldPath, const String& newPath);
  void onCommentEdited();

  // ---- Access --------------------------------------------------------------------------------
  PresetExplorerViewBase* getExplorer() const { return m_pExplorer; }
  Preset::PresetHubBase* getHub() const { return m_pHub; }
  const std::shared_ptr<Preset::PresetFileBase>& getWorkingSettings() const { return m_workingSettings; }
  const std::shared_ptr<Preset::PresetFileBase>& getDefaultSettings() const { return m_defaultSettings; }
  Window* getCloseButton() const { return m_pClose; }
  Window* getAddButton() const { return m_pAdd; }
  Window* getNewFolderButton() const { return m_pNewFolder; }
  Window* getDeleteButton() const { return m_pDelete; }
  Window* getUpdateButton() const { return m_pUpdate; }
  Window* getCompareButton() const { return m_pCompare; }
  Window* getHelpButton() const { return m_pHelp; }
  Window* getChangeFolderButton() const { return m_pChangeFolder; }
  Window* getAttachmentButton() const { return m_pAttachment; }
  Window* getShowAtStartupCheckBox() const { return m_pShowAtStartup; }
  Window* getCommentEdit() const { return m_pCommentEdit; }
  ButtonGroup* getSortGroup() const { return m_pSortGroup; }
  Text* getSortLabel() const { return m_pSortLabel; }
  // Save failures ("path: reason"), oldest first: those shown to the user
  // and the use-time failures kept quiet.
  const std::vector<String>& getSaveFailures() const { return m_saveFailures; }
  // Failed use-time stamps not shown because one was shown before, in this
  // run of the program.
  static unsigned getUseTimeFailuresNotShown();
  // The next failed use-time stamp is shown again, as in a new run.
  static void forgetUseTimeFailureNotice();

  Signal<bool> attachRequested;
  Signal<> closeRequested;
  Signal<unsigned> helpRequested;
  Signal<> presetParametersChanged;
  Signal<const String&> presetFileRenamed;
  Signal<const String&> presetLoaded;
  Signal<const String&, const String&> presetLoadedFromFolder;
  Signal<bool> modifiedChanged;

 protected:
  // Shows a failed save to the user (a message box) after recording it.
  virtual void reportSaveFailure(const String& path, const String& reason);
  // Saves file, reporting a failure; true on success.
  bool saveReporting(const std::shared_ptr<Preset::PresetFileBase>& file, bool updateModified);
  void updateButtonStates(const std::shared_ptr<Preset::PresetFileBase>& file, bool folderSelected);
  void showComment(const std::shared_ptr<Preset::PresetFileBase>& file);
  void recordPresetUse();
  // Writes the use-time stamp; a failure is shown only the first time in the
  // program's run.
  void saveUseTime(const std::shared_ptr<Preset::PresetFileBase>& file);
  Preset::PresetData captureLiveState();
  // A parameter changed: marks the preset modified when the settings now
  // differ from it.
  void onPresetParametersChanged();
  // The live settings equal those of the current preset.
  bool liveStateMatchesPreset();
  bool isConstructing() const { return m_bConstructing; }
  // Ends the connection that marks the preset modified on every change of a
  // parameter that presets store.
  void endParameterConnection() {
    if (!m_paramConnections.empty()) m_paramConnections.back().disconnect();
  }
  // Puts another file in place of the "<Default>" entry (a null one is ignored).
  void setDefaultSettings(const std::shared_ptr<Preset::PresetFileBase>& file) {
    if (file) m_defaultSettings = file;
  }
  // The "<Working Settings>" and "<Default>" entries.
  bool isBuiltIn(const std::shared_ptr<Preset::PresetFileBase>& file) const;

  int m_nUndockedWidth = 471;

 private:
  Button* asButton(Window* w) const;
  void setCaption(Window* button, const String& caption);

  PresetExplorerViewBase* m_pExplorer = nullptr;
  Preset::PresetHubBase* m_pHub;
  Preset::PresetFileFactoryBase* m_pFactory;
  Preset::PresetDSPInterfaceBase* m_pDSPInterface;
  Util::ConfigFile* m_pConfig;
  bool m_bConstructing = true;
  std::shared_ptr<Preset::PresetFileBase> m_workingSettings;
  std::shared_ptr<Preset::PresetFileBase> m_defaultSettings;
  String m_commentText;
  bool m_bHasComment = false;
  bool m_bShowingComment = false;  // the edit's text is being set by the window
  int m_nHelpTopic;
  Window* m_pClose = nullptr;
  Window* m_pAdd = nullptr;
  Window* m_pNewFolder = nullptr;
  Window* m_pDelete = nullptr;
  Window* m_pUpdate = nullptr;
  Window* m_pCompare = nullptr;
  Window* m_pHelp = nullptr;
  Window* m_pChangeFolder = nullptr;
  Window* m_pAttachment = nullptr;
  Window* m_pShowAtStartup = nullptr;
  Window* m_pCommentEdit = nullptr;
  ButtonGroup* m_pSortGroup = nullptr;
  Text* m_pSortLabel = nullptr;
  bool m_bModified = false;
  // onPresetFileSelected is putting a preset in place.
  bool m_bSelectingPreset = false;
  std::unique_ptr<Controller::BoolParamConfigFile> m_pShowAtStartupParam;
  std::unique_ptr<Controller::BoolParamConfigFile> m_pAttachedParam;
  std::vector<SignalConnection> m_paramConnections;
  std::vector<String> m_saveFailures;
};

}  // namespace UI
