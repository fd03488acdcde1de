/*
 * Provides the suite editor's preset windows per module and its options dialog. A module index
 * runs through all of the preset code: it picks the table row, the preference key, the default
 * folder and the hub call. The group creates its window late, on the first ensureWindows, and
 * passes the window's load signal on as its own. The window reads its folder through the plug-in's
 * preferences and falls back to a default resolved from the product definition. The options dialog
 * extends the base tabs and routes help to the command manager.
 */
#include "Vessaron/plugin/VessaronPresetWindows.h"

#include <utility>

#include "PluginCore/Plugin.h"
#include "PluginCore/Preset/PresetHubBase.h"
#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/SystemInfo.h"
#include "app-frame/CommandManager.h"
#include "plugin-shell/PluginIdentity.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/panels/plugins/PluginOptionTab.h"
#include "ui/widgets/Tab.h"

namespace UI {

namespace {

// Rows are in module index order and must agree with the suite's module key table. The key is also
// part of the saved preference name, so renaming one makes a user's stored folder for that module
// unreachable.
const VessaronModuleRow kModuleRows[kVessaronModuleCount] = {
    {"Dynamics", "UI/png/Dialog/Preset/Labels/dynamics_label.png"},
    {"DynamicEQ", "UI/png/Dialog/Preset/Labels/dyn_eq_label.png"},
    {"EQ", "UI/png/Dialog/Preset/Labels/eq_label.png"},
    {"EQ2", "UI/png/Dialog/Preset/Labels/post_eq_label.png"},
    {"Imager", "UI/png/Dialog/Preset/Labels/imager_label.png"},
    {"Exciter", "UI/png/Dialog/Preset/Labels/exciter_label.png"},
    {"Maximizer", "UI/png/Dialog/Preset/Labels/maximizer_label.png"},
    {"VintageLimiter", "UI/png/Dialog/Preset/Labels/vintage_limiter_label.png"},
    {"VintageTape", "UI/png/Dialog/Preset/Labels/vintage_tape_label.png"},
    {"VintageEQ", "UI/png/Dialog/Preset/Labels/vintage_eq_label.png"},
    {"VintageCompressor", "UI/png/Dialog/Preset/Labels/vintage_compressor_label.png"},
};
// Holds empty strings instead of null pointers, so a caller can build a String from either field
// for an index past the table.
const VessaronModuleRow kNoRow = {"", ""};

// Adds a slash only when one is missing, so applying it twice changes nothing: "a" and "a/" both
// give "a/".
String withSlash(const String& text) { return text.EndsWith(String("/")) ? text : text + String("/"); }

}  // namespace

const VessaronModuleRow& vessaronModuleRow(unsigned moduleIndex) {
  return moduleIndex < kVessaronModuleCount ? kModuleRows[moduleIndex] : kNoRow;
}

// ---- Module preset window ---------------------------------------------------------------

VessaronModulePresetWindow::VessaronModulePresetWindow(Frame* frame, Window* parent, Util::ConfigFile* config,
                                                       Preset::PresetHubBase* hub, Plugin* plugin, int moduleIndex,
                                                       const String& labelImage)
    : ModulePresetWindow(frame, parent, config, hub, moduleIndex, labelImage), m_pPlugin(plugin) {
  // Runs in this body, after m_pPlugin is set, so virtual calls made during init reach this
  // class's folder methods. From the base constructor they would not.
  ModulePresetWindow::init();
}

VessaronModulePresetWindow::~VessaronModulePresetWindow() = default;

// Does nothing without a file, a hub or a module. The negative test has to precede the cast, which
// would turn -1 into 4294967295.
void VessaronModulePresetWindow::applyPreset(const String& path, const std::shared_ptr<Preset::PresetFileBase>& file) {
  Preset::PresetHubBase* hub = getHub();
  if (!file || !hub || getModuleIndex() < 0) return;
  hub->applyModulePreset(static_cast<unsigned>(getModuleIndex()), path, file);
}

String VessaronModulePresetWindow::folderKey(unsigned moduleIndex) {
  if (moduleIndex >= kVessaronModuleCount) return String();
  return String(kModuleRows[moduleIndex].moduleKey) + String("/PresetFolder");
}

// Index 3 borrows template 2, while folderKey keeps "EQ2" for it. The post equalizer therefore
// starts in the equalizer's folder but remembers its own choice.
String VessaronModulePresetWindow::defaultFolder(Plugin& plugin, unsigned moduleIndex) {
  const unsigned templateIndex = moduleIndex == unsigned(kPostEqualizerIndex) ? 2u : moduleIndex;
  const auto* definition = dynamic_cast<const SharedPluginDefinitionImpl*>(&plugin.GetPluginDefinition());
  const String templ = definition ? definition->getModulePresetFolder(templateIndex) : String();
  const String docs("%USERDOCS%");
  const String full("%FULLPATH%");
  // With documents at "/D", the template "%USERDOCS%A/B" becomes "/D/A/B/". The inner withSlash
  // supplies the separator, as no slash follows the mark in the template.
  if (templ.StartsWith(docs))
    return withSlash(withSlash(Util::GetDocumentsFolder().GetPathString()) + templ.Mid(docs.Length()));
  if (templ.StartsWith(full)) return withSlash(templ.Mid(full.Length()));
  // Also reached with an empty template, when the definition is of another type; the result is
  // then the support folder itself, with a single slash.
  return withSlash(withSlash(plugin.GetProductSupportFolder().GetPathString()) + templ);
}

// Without a plug-in or a valid module the result is empty. The fallback is returned without
// checking that it exists.
String VessaronModulePresetWindow::getPresetFolder() {
  if (!m_pPlugin || getModuleIndex() < 0 || unsigned(getModuleIndex()) >= kVessaronModuleCount) return String();
  const unsigned index = static_cast<unsigned>(getModuleIndex());
  const String fallback = defaultFolder(*m_pPlugin, index);
  const String stored = withSlash(m_pPlugin->GetPreferences().GetString(folderKey(index), fallback));
  // Checked on each call, and a missing folder is not erased from the preferences. A choice on a
  // removable drive works again once the drive is back.
  if (Util::Dir(Util::FolderPath(stored)).Exists()) return stored;
  return fallback;
}

// Saves the text as given, since getPresetFolder adds the trailing slash when reading. Without a
// plug-in or a valid index the call is ignored.
void VessaronModulePresetWindow::setPresetFolder(const String& folder) {
  if (!m_pPlugin || getModuleIndex() < 0 || unsigned(getModuleIndex()) >= kVessaronModuleCount) return;
  m_pPlugin->GetPreferences().SetString(folderKey(static_cast<unsigned>(getModuleIndex())), folder);
}

// ---- Module preset group ----------------------------------------------------------------

VessaronModulePresetGroup::VessaronModulePresetGroup(Frame* frame, const String& title, DSP::AutoDSPSet* dspSet,
                                                     Util::ConfigFile* preferences, Preset::PresetHubBase* hub,
                                                     Plugin* plugin, unsigned moduleIndex, const String& labelImage)
    : TavroPresetGroup(frame, title, dspSet, preferences, hub),
      m_uModuleIndex(moduleIndex),
      m_pPlugin(plugin),
      m_strLabelImage(labelImage) {}

// May be called before each showing. The early return also keeps the signal from being forwarded
// twice, which would report one loaded preset two times.
void VessaronModulePresetGroup::ensureWindows() {
  if (getPresetWindow()) return;
  createWindows(false);
  if (auto* window = getModulePresetWindow()) window->hubPresetLoaded.forwardTo(hubPresetLoaded);
}

VessaronModulePresetGroup::~VessaronModulePresetGroup() = default;

String VessaronModulePresetGroup::getHostWindowName() { return String("Module PresetTool HostWindow"); }
String VessaronModulePresetGroup::getGeometryKey() { return String("ModulePresetManagerGeometry"); }
String VessaronModulePresetGroup::getPositionXKey() { return String("ModulePresetManagerX"); }
String VessaronModulePresetGroup::getPositionYKey() { return String("ModulePresetManagerY"); }

// Uses the index and label image saved by the constructor, as the window is made later than the
// group. A missing host window leads to a null frame.
PresetWindowBase* VessaronModulePresetGroup::createPresetWindow() {
  Native::HostWindow* host = getHostWindow();
  return new VessaronModulePresetWindow(host ? host->getFrame() : nullptr, nullptr, getPreferences(), getPresetHub(),
                                        m_pPlugin, static_cast<int>(m_uModuleIndex), m_strLabelImage);
}

// Null until ensureWindows has made the window, so callers must test the result.
VessaronModulePresetWindow* VessaronModulePresetGroup::getModulePresetWindow() const {
  return dynamic_cast<VessaronModulePresetWindow*>(getPresetWindow());
}

// ---- Options dialog ---------------------------------------------------------------------

namespace Dialog {

VessaronOption::VessaronOption(Frame* frame, Window* parent, DSP::AutoDSPSet* dspSet, Util::ConfigFile* preferences,
                               String versionText, Plugin* plugin, Vodove::PluginManager* pluginManager,
                               OptionsConfig tabConfig)
    : Option(frame, parent, dspSet, preferences, std::move(versionText), plugin, pluginManager, tabConfig),
      m_pPreferences(preferences) {
  // The tab number is ignored. Canvas and command manager are looked up when help is asked for,
  // not when connecting, and if either is absent the request has no effect.
  helpRequested.connect(this, [this](unsigned int) {
    Canvas* canvas = getFrame() ? getFrame()->getCanvas() : nullptr;
    if (canvas && canvas->getCommandManager()) canvas->getCommandManager()->invokeCommand(String("File.Help"), nullptr);
  });
}

VessaronOption::~VessaronOption() = default;

// Must run on a finished dialog: m_pPreferences is set after the base constructor returns, and a
// call from that constructor would reach the base version. The base tabs are made first so that
// the plug-in tab lands last.
void VessaronOption::createOptionTabs() {
  Option::createOptionTabs();
  if (!pluginManager) return;
  const OptionsConfig kind = getConfig();
  if (kind != 0 && kind != 10) return;
  appendTab(new OptionTab::PluginTab(m_pFrame, this, pluginManager, m_pPreferences));
}

}  // namespace Dialog
}  // namespace UI
