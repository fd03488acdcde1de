// The main window's preset managers: the global one, one per module with its
// visibility switch, the preset readout and the history steps of preset
// loads.
#include <algorithm>
#include <string>
#include <vector>

#include "PluginCore/Preset/AppPresetHub.h"
#include "PluginCore/Preset/SuitePresetHubs.h"
#include "TsBase/Util/ConfigFile.h"
#include "app-frame/AppLog.h"
#include "app/controllers/SessionClipsController.h"
#include "app/dialogs/PresetGroup.h"
#include "app/dialogs/TavroAppModulePresetGroup.h"
#include "app/engine/TavroDSP.h"
#include "app/mainwindow/MainWindow.h"
#include "ui/panels/presets/PresetReadout.h"
#include "app/project/TavroProject.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/SerialChainController.h"
#include "dsp/chain/TavroElementChainManager.h"
#include "dsp/chain/TavroPluginHost.h"
#include "dsp/modules/TavroChainElement.h"
#include "ui/panels/history/TavroAppHistoryWindow.h"
#include "ui/panels/main-window/TavroMainWindow.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

constexpr unsigned kMajorVersion = 7;
const Point kGlobalPresetManagerPosition(177, 96);
// The readout's text until a preset is loaded. createPresetReadout also hands it to each later
// refresh as the default.
const char* const kReadoutDefaultText = "Click an arrow to load a preset";

// Module ids and the preset managers' label pictures, in module order.
const char* const kModuleIds[] = {"Dynamics", "DynamicEQ",  "EQ",          "EQ2",        "Imager",
                                  "Exciter",  "Maximizer", "VintageLimiter", "VintageTape", "VintageEQ",
                                  "VintageCompressor"};
// Runs parallel to kModuleIds: the label at index i belongs to the id at index i. The assertion
// below compares the counts but not the order, so a new module has to go in at the same place in
// both arrays.
const char* const kModuleLabels[] = {
    "UI/png/Dialog/Preset/Labels/dynamics_label.png",         "UI/png/Dialog/Preset/Labels/dyn_eq_label.png",
    "UI/png/Dialog/Preset/Labels/eq_label.png",               "UI/png/Dialog/Preset/Labels/post_eq_label.png",
    "UI/png/Dialog/Preset/Labels/imager_label.png",           "UI/png/Dialog/Preset/Labels/exciter_label.png",
    "UI/png/Dialog/Preset/Labels/maximizer_label.png",        "UI/png/Dialog/Preset/Labels/vintage_limiter_label.png",
    "UI/png/Dialog/Preset/Labels/vintage_tape_label.png",     "UI/png/Dialog/Preset/Labels/vintage_eq_label.png",
    "UI/png/Dialog/Preset/Labels/vintage_compressor_label.png"};
constexpr size_t kModuleCount = sizeof(kModuleIds) / sizeof(kModuleIds[0]);
static_assert(sizeof(kModuleLabels) / sizeof(kModuleLabels[0]) == kModuleCount, "one label per module");

// Indexes kModuleIds without a check, so module must be below kModuleCount. The name can come back
// empty, which createModulePresetManagers tests for.
String moduleElementName(size_t module) { return DSP::ElementNameForModuleID(String(kModuleIds[module])); }

}  // namespace

// Null for an index past the entries, and so for any index before createModulePresetManagers has
// run. The entry keeps ownership of the group.
TavroAppModulePresetGroup* MainWindow::getModulePresetGroup(size_t i) const {
  return i < m_modulePresets.size() ? m_modulePresets[i].group.get() : nullptr;
}

Controller::BoolParamMemory* MainWindow::getModulePresetVisibility(size_t i) const {
  return i < m_modulePresets.size() ? m_modulePresets[i].visible.get() : nullptr;
}

// Needs the history window and the project to exist already, because the connections to them are
// skipped, not postponed, when they are null. Without a DSP the group is still made, with a null
// set and a null hub. createPresetReadout has to come later, as it connects nothing without this
// group.
void MainWindow::createGlobalPresetManager() {
  DSP::AutoDSPSet* set = m_pDSP ? m_pDSP->getDSPSet().get() : nullptr;
  Preset::PresetHubBase* hub = m_pDSP ? m_pDSP->getAppPresetHub() : nullptr;
  const String title = String("Tavro %1 Preset Manager").Arg(kMajorVersion);
  m_pGlobalPresetGroup = makeOwned(new PresetGroup(Window::getFrame(), title, set, m_pPreferences, hub));
  PresetGroup& group = *m_pGlobalPresetGroup;
  group.setWindowPosition(kGlobalPresetManagerPosition);
  // The name is read when the signal arrives, so the step carries the preset current at that
  // moment. Both members are tested again then, since the slot can run long after this method has
  // returned.
  group.hubPresetLoaded.connect(this, [this]() {
    if (m_pHistoryWindow && m_pGlobalPresetGroup)
      m_pHistoryWindow->addHistoryStep(
          String("Loaded Preset: %1").Arg(m_pGlobalPresetGroup->getCurrentPresetName()));
  });
  // Connected to the hub itself and not to the group, because isRestoringState has to be asked
  // while the preset is being applied. The captured hub is the sender of the signal.
  if (hub)
    hub->presetAppliedSignal().connect(this, [this, hub]() {
      // A stored state going in place (undo, a track) is no load of the user's.
      if (!hub->isRestoringState() && m_pGlobalPresetGroup)
        tellPluginsNotLoaded(m_pGlobalPresetGroup->getCurrentPresetName());
    });
  if (m_pHistoryWindow) m_pHistoryWindow->addSuppressedConnection(group.getGlobalDirtyFlagConnection());
  group.helpRequested.connect(this, [this](unsigned topic) { showHelp(topic); });
  if (m_pProject)
    m_pProject->selectedModuleChanged.connect(this, [this](unsigned) {
      if (m_pGlobalPresetGroup) m_pGlobalPresetGroup->refreshPresetList();
    });
}

// Collects one line for each plug-in element in the chain whose host has no plug-in instance, then
// logs and shows them as a single message. When nothing is missing it returns without a message.
void MainWindow::tellPluginsNotLoaded(const String& presetName) {
  DSP::AutoDSPSet* set = m_pDSP ? m_pDSP->getDSPSet().get() : nullptr;
  DSP::SerialChainController* chain = set ? set->GetSerialChainController() : nullptr;
  if (!chain) return;
  // A missing element or one of another type gives null here. The message is still built then,
  // only without the plug-in identities.
  auto* order = dynamic_cast<DSP::TavroElementChainManager*>(set->GetElement(String("ElementChain")).get());
  std::vector<String> lines;
  // Following the chain's order makes the message list the plug-ins as they stand in the chain.
  for (const String& name : chain->getOrderedElements(DSP::kUIThread)) {
    auto* composite = dynamic_cast<DSP::CompositeElement*>(set->GetElementPointer(name));
    if (!composite || !composite->IsPluginElement()) continue;
    Tavro::TavroPluginHost* host = nullptr;
    // The host is recognised by its type among the children. A failed cast assigns null, so host
    // is null after the loop if no child matched.
    for (const auto& child : composite->GetChildren())
      if ((host = dynamic_cast<Tavro::TavroPluginHost*>(child.second.element.get()))) break;
    // An element without a host is passed over just like one whose plug-in is loaded: only a host
    // without an instance counts as missing.
    if (!host || host->HasPluginInstance()) continue;
    const String identity = order ? order->GetPluginIdentity(name) : String();
    const String reason = host->getLoadFailureReason();
    // The identity is added only when it says more than the name. Name "Slot 1" with identity
    // "Reverb" and no reason gives: "Slot 1" (Reverb): it could not be loaded. With an identity
    // equal to the name, the bracketed part drops out.
    const String line = String("\"%1\"%2: %3.")
                            .Arg(name)
                            .Arg(!identity.IsEmpty() && identity != name ? String(" (%1)").Arg(identity) : String())
                            .Arg(reason.IsEmpty() ? String("it could not be loaded") : reason);
    lines.push_back(line);
  }
  if (lines.empty()) return;
  const bool one = lines.size() == 1;
  // The preset's name is joined on with + and not put in by Arg, so a name holding "%1" stays as
  // it is. Arg works only on the count: three lines give "uses 3 plug-ins".
  String text = String("The preset \"") + presetName + "\" " +
                (one ? String("uses a plug-in that could not be loaded here:\n")
                     : String("uses %1 plug-ins that could not be loaded here:\n").Arg(static_cast<unsigned>(lines.size())));
  for (const String& line : lines) text = text + line + "\n";
  text = text + (one ? "Its box stays in the chain until it is installed or removed; the preset's other settings "
                       "are in place."
                     : "Their boxes stay in the chain until they are installed or removed; the preset's other "
                       "settings are in place.");
  // The log entry is a copy with its newlines turned into spaces, so it takes one line, while the
  // dialog keeps the line breaks. It is passed as an argument to "%s" because names and reasons
  // may hold percent signs.
  std::string logged = text.StdString();
  std::replace(logged.begin(), logged.end(), '\n', ' ');
  AppLog::writef("message", "%s: %s", "Preset Plug-ins Missing", logged.c_str());
  showError(String("Preset Plug-ins Missing"), text);
}

// Appends one entry per module id, in order, so an index into m_modulePresets is also the module
// number used for the hub, the label and the slots. Meant to run once: a second call would append
// further entries behind the first ones.
void MainWindow::createModulePresetManagers() {
  DSP::AutoDSPSet* set = m_pDSP ? m_pDSP->getDSPSet().get() : nullptr;
  for (size_t i = 0; i < kModuleCount; ++i) {
    const String element = moduleElementName(i);
    const String title = String("Tavro %1 %2 Preset Manager").Arg(kMajorVersion).Arg(element);
    Preset::PresetHubBase* hub = m_pDSP ? m_pDSP->getModulePresetHub(static_cast<unsigned>(i)) : nullptr;
    ModulePreset entry;
    entry.group = std::make_shared<TavroAppModulePresetGroup>(Window::getFrame(), title, set, m_pPreferences, hub,
                                                              static_cast<int>(i), String(kModuleLabels[i]));
    entry.visible = std::make_shared<Controller::BoolParamMemory>(false);
    // A module without an element name gets no visibility switch in the map and no connections for
    // it. Its entry is still appended, as leaving it out would shift the index of the modules
    // after it.
    if (!element.IsEmpty()) {
      // The map holds a plain pointer; the entry's shared pointer is what keeps the parameter
      // alive.
      m_modulePresetVisibility[element] = static_cast<Controller::BoolParam*>(entry.visible.get());
      // The two connections work in opposite directions: the switch drives the window, and closing
      // the window turns the switch off.
      entry.visible->valueChanged.connect(this, [this, i](const bool& v) { onModuleVisibilityChanged(i, v); });
      entry.group->closed.connect(this, [this, i]() { onModulePresetWindowClosed(i); });
    }
    // The slot captures a plain pointer because it is stored in the group's own signal. A captured
    // shared pointer would make the group own itself and never be freed.
    TavroAppModulePresetGroup* group = entry.group.get();
    entry.group->hubPresetLoaded.connect(this, [this, group, element]() {
      if (m_pHistoryWindow)
        m_pHistoryWindow->addHistoryStep(
            String("Loaded %1 Preset: %2").Arg(element).Arg(group->getCurrentPresetName()));
    });
    // The entry is copied, but its shared pointers still lead to the same objects, so the
    // connections made above stay good.
    m_modulePresets.push_back(entry);
  }
  // One connection serves all modules, hence after the loop. If the set, the element or the
  // controller is missing, the windows just don't follow the visible panel.
  if (DSP::Element* global = set ? set->GetElementPointer(String("Global")) : nullptr)
    if (Controller::EnumParam* panel = global->GetEnumController(String("Currently Visible Panel")))
      panel->valueChanged.connect(this, [this](const unsigned& p) { onVisiblePanelChanged(p); });
}

// Runs after both create methods for the preset managers, since it connects the groups they made.
// Without the global group the readout exists but stays empty and unconnected.
void MainWindow::createPresetReadout() {
  m_pPresetReadout = createText(Window::getFrame(), this, String("Preset Readout"));
  m_pPresetReadout->setFont(checked_value<unsigned int>(5));
  if (!m_pGlobalPresetGroup) return;
  const String text(kReadoutDefaultText);
  connectPresetReadoutSignals(*m_pGlobalPresetGroup, m_pPresetReadout, text);
  connectPresetWindowToHistoryWindow(*m_pGlobalPresetGroup, m_pPresetReadout, text);
  // Module groups pass no readout, so a restored history state refreshes their preset lists and
  // leaves the text to the global group.
  for (const ModulePreset& entry : m_modulePresets)
    if (entry.group) connectPresetWindowToHistoryWindow(*entry.group, nullptr, String());
}

void MainWindow::connectPresetReadoutSignals(PresetGroupBase& group, Text* readout, const String& defaultText) {
  // The suite panel's preset tool tip, while the panel exists.
  const PresetReadout::ToolTip toolTip = [this](const String& text) {
    // Both are tested at call time, because a signal can still arrive while the window is being
    // torn down.
    if (m_pTavroMainWindow && !m_tornDown) m_pTavroMainWindow->setPresetReadoutToolTip(text);
  };
  // The slots below keep this address after the call has ended, so the group has to outlive their
  // connections.
  PresetGroupBase* g = &group;
  PresetReadout::connectToGroup(group, readout, toolTip, this);
  if (m_pProject)
    m_pProject->selectedModuleChanged.connect(this, [this, g, readout, defaultText](unsigned) {
      refreshPresetReadout(*g, readout, defaultText);
    });
  if (m_pSessionClipsController)
    m_pSessionClipsController->tracksChanged.connect(this, [this, g, readout, defaultText]() {
      refreshPresetReadout(*g, readout, defaultText);
    });
  if (readout) readout->setText(defaultText);
}

void MainWindow::connectPresetWindowToHistoryWindow(PresetGroupBase& group, Text* readout, const String& defaultText) {
  if (!m_pHistoryWindow) return;
  PresetGroupBase* g = &group;
  // A restored state changes the project's settings, so the project is marked as modified. The
  // list is refreshed before the readout, and the readout only where one was given.
  m_pHistoryWindow->stateRestoredAt.connect(this, [this, g, readout, defaultText](unsigned) {
    markProjectModified();
    g->refreshPresetList();
    if (readout) refreshPresetReadout(*g, readout, defaultText);
  });
}

void MainWindow::refreshPresetReadout(PresetGroupBase& group, Text* readout, const String& defaultText) {
  PresetReadout::refresh(group, readout, defaultText, [this](const String& text) {
    if (m_pTavroMainWindow && !m_tornDown) m_pTavroMainWindow->setPresetReadoutToolTip(text);
  });
}

// The list is built in the order of m_modulePresets, which keeps module a valid index into it.
void MainWindow::onModuleVisibilityChanged(size_t module, bool visible) {
  std::vector<ModulePresetSwitch> modules;
  for (const ModulePreset& entry : m_modulePresets) modules.push_back({entry.group.get(), entry.visible.get()});
  switchModulePresetWindow(modules, module, visible);
}

void MainWindow::onModulePresetWindowClosed(size_t module) {
  if (module < m_modulePresets.size() && m_modulePresets[module].visible)
    m_modulePresets[module].visible->setInOneGesture(false);
}

void MainWindow::onVisiblePanelChanged(unsigned panel) {
  // Following is the default: it is left out only when the preference is present and false, not
  // when the key or the preferences object is missing.
  if (m_pPreferences && !m_pPreferences->GetBool(String("ModulePresetWindowFollowsSelectedModule"), true)) return;
  std::vector<ModulePresetSwitch> modules;
  for (const ModulePreset& entry : m_modulePresets) modules.push_back({entry.group.get(), entry.visible.get()});
  // A module whose element has no panel gives an invalid index, which the predicate answers with
  // false for any panel number.
  followVisiblePanel(modules, [panel](size_t module) {
    const checked_value<unsigned int> shownOn = TavroMainWindow::getPanelIndex(moduleElementName(module));
    return shownOn.valid() && shownOn.get() == panel;
  });
}

}  // namespace UI
