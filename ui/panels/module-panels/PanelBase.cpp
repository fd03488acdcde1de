/*
 * Supplies the constructors and default hooks that module panels build on. StudioPanelBase stores
 * the pointers and the name it is given, and Base adds the panel index. Nearly all hooks have
 * empty bodies here; finishInit and onTrackChanged instead forward to onInit and resetMeters.
 */
#include "ui/panels/module-panels/PanelBase.h"

#include "ui/panels/module-panels/PanelInactiveOverlay.h"

namespace UI {

void setUndoPrefixAndUnits(Window*, const String&, const String&) {}

namespace Panel {

String getModuleShortName(unsigned int) { return String(); }

// The window name gets a prefix while panelName keeps the bare argument: "Test" gives a window
// called "Panel Test".
StudioPanelBase::StudioPanelBase(Frame* frame, Window* parent, const String& name, HistoryWindow* history,
                                 PulseOverlayTimer* timer, Util::ConfigFile* config)
    : Window(frame, parent, String("Panel %1").Arg(name)),
      configFile(config),
      historyWindow(history),
      pulseTimer(timer),
      panelName(name) {}

StudioPanelBase::~StudioPanelBase() = default;

void StudioPanelBase::updateMeters() {}
void StudioPanelBase::resetToDefaults() {}
void StudioPanelBase::resetAllToDefaults() {}
void StudioPanelBase::setSolo(bool) {}
Window* StudioPanelBase::rememberFocusedWindow() { return rememberedFocus; }
MultiMeterView* StudioPanelBase::getMultiMeterView() { return multiMeterView; }
void StudioPanelBase::getControlLabel(unsigned int, String&, String&) {}
// The caller's list comes back empty, so it must be refilled before another call.
void StudioPanelBase::appendChildrenByName(std::vector<String>& names, std::vector<Window*>&, const Window*) {
  names.clear();
}
void StudioPanelBase::resetRegisteredControls() {}

Base::Base(Frame* frame, Window* parent, const String& name, unsigned int index, HistoryWindow* history,
           PulseOverlayTimer* timer, Util::ConfigFile* config)
    : StudioPanelBase(frame, parent, name, history, timer, config), panelIndex(index) {}

Base::~Base() = default;

void Base::draw(DrawContext&) {}
void Base::onShow() {}
void Base::onHide() {}
void Base::onPaletteChanged() {}
void Base::resetToDefaults() {}
void Base::resetAllToDefaults() {}
void Base::appendHeaderButtons(std::vector<Window*>&) {}
void Base::onSampleRateChanged(float) {}
void Base::resetMeters() {}
void Base::onTrackChanged() { resetMeters(); }
// Must run from the derived constructor's body: a virtual call made while Base itself is under
// construction would not reach the derived onInit.
void Base::finishInit() { onInit(); }
void Base::resetButtonGroups() {}
void Base::refreshSoloPulse() {}

}  // namespace Panel
}  // namespace UI
