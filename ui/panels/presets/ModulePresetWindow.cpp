/*
 * Narrows the general preset window to the preset of one module, which the hub finds by its index.
 * The base class runs the window and calls the overrides here to build the explorer and to read or
 * store the current preset. A file loaded for the post equalizer is first converted against the
 * working settings; for other modules it is left as it is.
 */
#include "ui/panels/presets/ModulePresetWindow.h"

#include "PluginCore/Preset/PresetDSPOperations.h"
#include "PluginCore/Preset/PresetHubBase.h"
#include "ui/panels/presets/PostEqualizerConversion.h"
#include "ui/panels/presets/TavroPresetExplorerView.h"

namespace UI {

ModulePresetWindow::ModulePresetWindow(Frame* frame, Window* parent, Util::ConfigFile* config,
                                       Preset::PresetHubBase* hub, int moduleIndex, const String& labelImage)
    : TavroPresetWindow(frame, parent, config, hub, labelImage), m_nModuleIndex(moduleIndex) {}

ModulePresetWindow::~ModulePresetWindow() = default;

void ModulePresetWindow::resetSize() { setBounds(getRect().left, getRect().top, 400, 420); }

void ModulePresetWindow::init() {
  TavroPresetWindow::init();
  // Runs after the base init, so controls made there can be hidden. Either getter may return null.
  for (Window* w : {getShowAtStartupCheckBox(), getUpdateButton()})
    if (w) w->hide();
  endParameterConnection();
}

PresetExplorerViewBase* ModulePresetWindow::createExplorerView(Frame* frame, Window* parent, const String& name,
                                                               Util::ConfigFile* config, const String& folder,
                                                               Preset::PresetFileFactoryBase* factory,
                                                               const PresetExplorerViewBase::Options& options) {
  // The options arrive as const, so a copy is changed. Only the special entries are forced off;
  // the caller's other choices stay.
  PresetExplorerViewBase::Options own = options;
  own.addSpecialEntries = false;
  return new TavroPresetExplorerView(frame, parent, name, config, folder, factory, own, false);
}

void ModulePresetWindow::setCurrentPreset(const String& name, const std::shared_ptr<Preset::PresetFileBase>& file) {
  // The sign is checked before the cast, because -1 as unsigned would become a huge index.
  if (getHub() && m_nModuleIndex >= 0) getHub()->setModulePreset(static_cast<unsigned>(m_nModuleIndex), name, file);
}

String ModulePresetWindow::getCurrentPresetName() {
  if (!getHub() || m_nModuleIndex < 0) return String();
  return getHub()->getModulePresetName(static_cast<unsigned>(m_nModuleIndex));
}

void ModulePresetWindow::prepareLoadedPreset(const std::shared_ptr<Preset::PresetFileBase>& file) {
  if (!file || m_nModuleIndex != kPostEqualizerIndex) return;
  const std::shared_ptr<Preset::PresetFileBase>& working = getWorkingSettings();
  if (!working) return;
  // Works on a copy, so the working settings are not changed by the merge or the conversion.
  Preset::PresetData record = working->getData();
  record.categories = file->getData().categories;
  Preset::mergePresetData(file->getData(), record, 1);
  // Up to here only the copy has changed, so any other result leaves the file exactly as it was
  // loaded. Type and data are then replaced together, which keeps them matching.
  if (convertToPostEqualizer(record) != PostEqualizerConversion::Converted) return;
  file->setPresetType(String("EQ2"));
  file->setData(record);
}

}  // namespace UI
