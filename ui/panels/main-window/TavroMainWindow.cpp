#include "ui/panels/main-window/TavroMainWindow.h"

#include "TsBase/Util/Random.h"
#include "controller/AbsoluteLinkController.h"
#include "controller/ParamMemory.h"
#include "controller/PersistentParam.h"
#include "ui/panels/equalizer/EqualizerController.h"
#include "ui/widgets/WindowStack.h"
#include "ui/widgets/saffron/SaffronToolTip.h"

namespace UI {

TavroMainWindow::TavroMainWindow(Frame* frame, Window* parent, const String& name, DSP::AutoDSPSet* set,
                                 TavroPluginInstantiator* pluginInstantiator, HistoryWindow* history,
                                 Util::ConfigFile* preferences, PulseOverlayTimer* pulse, Tavro::UIState* state)
    : Window(frame, parent, name),
      dspSet(set),
      windowState(state),
      instantiator(pluginInstantiator),
      historyWindow(history),
      configFile(preferences),
      pulseTimer(pulse) {}

TavroMainWindow::~TavroMainWindow() = default;

void TavroMainWindow::OnLayoutLoaded() {}
void TavroMainWindow::onPaletteChanged() {}
void TavroMainWindow::applyModuleLayouts() {}
checked_value<unsigned int> TavroMainWindow::getPanelIndex(const String&) { return {}; }
checked_value<String> TavroMainWindow::getPanelName(unsigned int) { return {}; }
void TavroMainWindow::showPanel(unsigned int) {}
void TavroMainWindow::setVisiblePanel(unsigned int) {}
Window* TavroMainWindow::getPanel(unsigned int) const { return nullptr; }
Rect TavroMainWindow::getPanelStackRect() const { return Rect(0, -1, 0, -1); }
void TavroMainWindow::updateMeters() {}
void TavroMainWindow::resetAllDisplays() {}
void TavroMainWindow::setSampleRate(checked_value<float>) {}
void TavroMainWindow::setTransportStopped(bool) {}
void TavroMainWindow::launchOptionsDialog(unsigned int) {}
void TavroMainWindow::appendFocusOrder(std::vector<Window*>&) {}
void TavroMainWindow::setPresetButtonsPressed(bool) {}
void TavroMainWindow::setHistoryButtonPressed(bool) {}
void TavroMainWindow::setOptionsButtonPressed(bool) {}
void TavroMainWindow::setPresetReadoutToolTip(const String&) {}
Controller::EnumParam* TavroMainWindow::globalEnum(const char*) const { return nullptr; }
Controller::BoolParam* TavroMainWindow::globalBool(const char*) const { return nullptr; }
Controller::FloatParam* TavroMainWindow::globalFloat(const char*) const { return nullptr; }
void TavroMainWindow::setInOneChange(Controller::EnumParam*, unsigned int) {}
void TavroMainWindow::setInOneChange(Controller::BoolParam*, bool) {}
void TavroMainWindow::setInOneChange(Controller::FloatParam*, float) {}
checked_value<unsigned int> TavroMainWindow::currentVisiblePanel() const { return {}; }
void TavroMainWindow::markDirty() {}
Controller::BoolParam* TavroMainWindow::autoGainLinkedParam() const { return nullptr; }
void TavroMainWindow::registerPanel(Window*) {}
void TavroMainWindow::updateAutoGainLink(bool) {}
void TavroMainWindow::onElementAdded(const String&) {}
void TavroMainWindow::onChainChanged() {}
void TavroMainWindow::updateDitherDCFilterAvailability() {}
void TavroMainWindow::updateGlobalDirtyFlag() {}
void TavroMainWindow::createPages() {}
void TavroMainWindow::createGlobalControls() {}
void TavroMainWindow::createToolTip() {}
void TavroMainWindow::connectChain() {}
void TavroMainWindow::onVisiblePanelParamChanged() {}
void TavroMainWindow::onPanelButtonClicked(unsigned int, TavroPushButton*) {}
void TavroMainWindow::onMeterResetRequested(unsigned int, unsigned int, unsigned int, bool) {}
void TavroMainWindow::installToolTip(bool) {}

}  // namespace UI
