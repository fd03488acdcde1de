/*
 * Keeps a preset window in step with a global element and with the default preset of its hub. The
 * constructor connects the change signals and adopts the hub's current file as "<Default>". When
 * the browser is created, its menu signals are routed to a suite hub, whose default-changed signal
 * leads back to adoptHubDefault.
 */
#include "ui/panels/presets/TavroGlobalPresetWindow.h"

#include "PluginCore/Preset/SuitePresetHubs.h"
#include "controller/Param.h"
#include "dsp/modules/GlobalElement.h"
#include "ui/panels/presets/TavroPresetExplorerView.h"

namespace UI {

namespace {
const char* const kGlobalLabelImage = "UI/png/Dialog/Preset/Labels/global_label.png";
}

TavroGlobalPresetWindow::TavroGlobalPresetWindow(Frame* frame, Window* parent,
                                                 DSP::GlobalBase::GlobalBase* globalElement,
                                                 Util::ConfigFile* config, Preset::PresetHubBase* hub,
                                                 const String& labelImage)
    : TavroPresetWindow(frame, parent, config, hub, labelImage.IsEmpty() ? String(kGlobalLabelImage) : labelImage) {
  // A null element is allowed: the window then gets no modified marks from here. The flag's new
  // value is ignored, so a change back to 0 marks the preset modified too.
  if (globalElement) {
    globalElement->PresetModified().connect(this, [this]() { setModified(true); });
    if (Controller::FloatParam* dirty = globalElement->GetFloatController(String("Global Dirty Flag")))
      m_extraConnection = dirty->valueChanged.connect(this, [this](const float&) { setModified(true); });
  }
  // Needed here because the hub's signal is connected only in createPresetExplorer, and only for a
  // suite hub; with another hub this is the one adoption made.
  adoptHubDefault();
}

TavroGlobalPresetWindow::~TavroGlobalPresetWindow() = default;

void TavroGlobalPresetWindow::adoptHubDefault() {
  Preset::PresetHubBase* hub = getHub();
  std::shared_ptr<Preset::PresetFileBase> file = hub ? hub->getCurrentPresetFile() : nullptr;
  if (!file) return;
  // The window's default entry counts as built in: Delete and Update stay
  // disabled for it.
  setDefaultSettings(file);
}

// Virtual calls made from a base constructor don't reach this override, so the browser must be
// requested after construction for the menu to be connected.
PresetExplorerViewBase* TavroGlobalPresetWindow::createPresetExplorer(Frame* frame, Window* parent, const String& name,
                                                                      Util::ConfigFile* config, const String& folder,
                                                                      Preset::PresetFileFactoryBase* factory) {
  PresetExplorerViewBase* view = TavroPresetWindow::createPresetExplorer(frame, parent, name, config, folder, factory);
  auto* hub = dynamic_cast<Preset::TavroPresetHub*>(getHub());
  auto* browser = dynamic_cast<TavroPresetExplorerView*>(view);
  // Without both types the view is returned unconnected, and canResetDefault stays empty. The
  // handlers below hold the raw hub pointer, so the hub must outlive their use.
  if (!hub || !browser) return view;
  browser->canResetDefault = [hub]() { return hub->isCustomDefault(); };
  browser->resetDefault.connect(this, [hub]() { hub->restoreFactoryDefault(); });
  browser->setCurrentStateAsDefault.connect(this, [hub]() { hub->saveCustomDefault(); });
  browser->setPresetAsDefault.connect(this, [hub](const String& path) { hub->setCustomDefaultFromFile(path); });
  hub->getDefaultPresetChangedSignal().connect(this, [this]() { adoptHubDefault(); });
  m_bDefaultMenuConnected = true;
  return view;
}

PresetExplorerViewBase* TavroGlobalPresetWindow::createExplorerView(Frame* frame, Window* parent, const String& name,
                                                                    Util::ConfigFile* config, const String& folder,
                                                                    Preset::PresetFileFactoryBase* factory,
                                                                    const PresetExplorerViewBase::Options& options) {
  // Must stay the same test as in createPresetExplorer, or menu items could appear with no handler
  // behind them.
  const bool suiteHub = dynamic_cast<Preset::TavroPresetHub*>(getHub()) != nullptr;
  return new TavroPresetExplorerView(frame, parent, name, config, folder, factory, options, suiteHub);
}

}  // namespace UI
