/*
 * Ties the global preset window to the application's folder preference and to the signals that
 * mark a preset as changed. The element's own signal calls markPresetModified, while the parameter
 * signals of the hub's DSP interface are connected to presetParametersChanged.
 */
#include "app/dialogs/AppPresetWindow.h"

#include "PluginCore/Preset/PresetDSPOperations.h"
#include "PluginCore/Preset/PresetFolders.h"
#include "PluginCore/Preset/PresetHubBase.h"
#include "TsBase/Util/ConfigFile.h"
#include "dsp/modules/GlobalElement.h"

namespace UI {

AppPresetWindow::AppPresetWindow(Frame* frame, Window* parent, DSP::GlobalBase::GlobalBase* globalElement,
                                 Util::ConfigFile* config, Preset::PresetHubBase* hub)
    : TavroGlobalPresetWindow(frame, parent, globalElement, config, hub, String()), m_pPreferences(config) {
  // Runs once m_pPreferences is set, so that a folder override called from it would find the
  // preferences.
  TavroPresetWindow::init();
}

AppPresetWindow::~AppPresetWindow() = default;

String AppPresetWindow::getPresetFolder() {
  return m_pPreferences ? Preset::getGlobalPresetFolder(*m_pPreferences) : String();
}

void AppPresetWindow::setPresetFolder(const String& folder) {
  if (m_pPreferences) Preset::setGlobalPresetFolder(*m_pPreferences, folder);
}

void AppPresetWindow::connectGlobalElement(DSP::GlobalBase::GlobalBase* element) {
  // A null element changes nothing: the connections made by an earlier call stay.
  if (!element) return;
  m_globalConnection = element->PresetModified().connect(this, [this]() { markPresetModified(); });
  // Emptied before the hub is checked, so repeated calls don't pile up entries, and without a DSP
  // interface the list stays empty.
  m_presetParamConnections.clear();
  Preset::PresetHubBase* hub = getHub();
  Preset::PresetDSPInterfaceBase* dsp = hub ? hub->getDSPInterface() : nullptr;
  if (!dsp) return;
  for (const SignalConnection& c : Preset::connectParamSignals(*dsp, presetParametersChanged))
    m_presetParamConnections.emplace_back(c);
}

}  // namespace UI
