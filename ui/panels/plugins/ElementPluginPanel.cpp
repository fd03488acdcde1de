/*
 * Gives a hosted plug-in's page the operations its panel base expects, mostly as empty answers:
 * both state queries report false, and a bypass change leaves its mark only as an undo step.
 */
#include "ui/panels/plugins/ElementPluginPanel.h"

#include "ui/panels/history/HistoryWindow.h"

namespace UI {
namespace Panel {

ElementPlugin::ElementPlugin(Frame* frame, Window* mainWindow, HistoryWindow* history, PulseOverlayTimer* pulseTimer,
                             Util::ConfigFile* configFile, unsigned int index)
    : Base(frame, mainWindow, String(kPanelName), index, history, pulseTimer, configFile) {
  finishInit();
}

ElementPlugin::~ElementPlugin() = default;

void ElementPlugin::setBypass(bool on) {
  // Without a history window the change goes unrecorded and the call does nothing.
  if (!historyWindow) return;
  historyWindow->addHistoryStep(getModuleShortName(panelIndex) + String(" Bypass: ") + String(on ? "On" : "Off"));
}

void ElementPlugin::setSoloMute(bool) {}

bool ElementPlugin::isBypassed() { return false; }

bool ElementPlugin::isSoloMuted() { return false; }

void ElementPlugin::appendFocusChain(std::vector<Window*>&) {}

void ElementPlugin::onInit() {}

}  // namespace Panel
}  // namespace UI
