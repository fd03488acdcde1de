#include "ui/panels/presets/PresetWindowBase.h"

#include "controller/ParamConfigFile.h"
#include "ui/panels/presets/PresetExplorerView.h"

namespace UI {

const char* const PresetWindowBase::kWorkingSettingsName = "<Working Settings>";
const char* const PresetWindowBase::kDefaultName = "<Default>";

PresetWindowBase::PresetWindowBase(Frame* frame, Window* parent, Util::ConfigFile* config, int helpTopic,
                                   Preset::PresetHubBase* hub)
    : Window(frame, parent, String("Preset Window Base")),
      m_pHub(hub),
      m_pFactory(nullptr),
      m_pDSPInterface(nullptr),
      m_pConfig(config),
      m_nHelpTopic(helpTopic) {}
PresetWindowBase::~PresetWindowBase() = default;
void PresetWindowBase::draw(DrawContext& dc) { Window::draw(dc); }
void PresetWindowBase::layoutChildren() {}
Size PresetWindowBase::getDefaultSize() { return Size(471, 318); }
void PresetWindowBase::appendFocusChain(std::vector<Window*>&) {}
void PresetWindowBase::setCurrentPreset(const String&, const std::shared_ptr<Preset::PresetFileBase>&) {}
String PresetWindowBase::getCurrentPresetName() { return String(); }
void PresetWindowBase::updatePreset() {}
void PresetWindowBase::revealSelectedPreset() {}
void PresetWindowBase::init() {}
void PresetWindowBase::refreshOnShow() {}
void PresetWindowBase::layoutWidgets() {}
String PresetWindowBase::getInvalidPresetText() { return String("Error: invalid preset, please select another."); }
void PresetWindowBase::resetSize() {}
PresetExplorerViewBase* PresetWindowBase::createPresetExplorer(Frame*, Window*, const String&, Util::ConfigFile*,
                                                               const String&, Preset::PresetFileFactoryBase*) {
  return nullptr;
}
void PresetWindowBase::getMargins(int& left, int& top, int& right, int& bottom) {
  left = 10, top = 8, right = 10, bottom = 8;
}
void PresetWindowBase::setAttached(bool) {}
void PresetWindowBase::showPresetWindow() {}
void PresetWindowBase::refreshPresetList() {}
void PresetWindowBase::setModified(bool) {}
bool PresetWindowBase::isAttached() const { return false; }
bool PresetWindowBase::isShowAtStartup() const { return true; }
std::optional<String> PresetWindowBase::getSelectedPresetPath() const { return std::nullopt; }
std::shared_ptr<Preset::PresetFileBase> PresetWindowBase::getSelectedPresetFile() { return nullptr; }
std::shared_ptr<Preset::PresetFileBase> PresetWindowBase::resolvePresetFile(const String&) { return nullptr; }
void PresetWindowBase::selectNextPreset() {}
void PresetWindowBase::selectPreviousPreset() {}
void PresetWindowBase::storeWorkingSettings() {}
void PresetWindowBase::onCloseClicked() {}
void PresetWindowBase::onAddClicked() {}
void PresetWindowBase::onNewFolderClicked() {}
void PresetWindowBase::onDeleteClicked() {}
void PresetWindowBase::onCompareClicked() {}
void PresetWindowBase::onHelpClicked() {}
void PresetWindowBase::onChangeFolderClicked() {}
void PresetWindowBase::onSortModeChanged(unsigned) {}
void PresetWindowBase::onPresetFileSelected(const String&, bool) {}
void PresetWindowBase::onSelectionChanged() {}
void PresetWindowBase::rebuildTabOrder() {}
void PresetWindowBase::onPresetFileRenamed(const String&, const String&) {}
void PresetWindowBase::onPresetFolderRenamed(const String&, const String&) {}
void PresetWindowBase::onCommentEdited() {}
void PresetWindowBase::reportSaveFailure(const String& path, const String& reason) {
  m_saveFailures.push_back(path + String(": ") + reason);
}
bool PresetWindowBase::saveReporting(const std::shared_ptr<Preset::PresetFileBase>&, bool) { return false; }
void PresetWindowBase::updateButtonStates(const std::shared_ptr<Preset::PresetFileBase>&, bool) {}
void PresetWindowBase::showComment(const std::shared_ptr<Preset::PresetFileBase>&) {}
void PresetWindowBase::recordPresetUse() {}
Preset::PresetData PresetWindowBase::captureLiveState() { return Preset::PresetData(); }
Button* PresetWindowBase::asButton(Window*) const { return nullptr; }
void PresetWindowBase::setCaption(Window*, const String&) {}

}  // namespace UI
