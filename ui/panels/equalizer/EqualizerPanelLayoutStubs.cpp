// Placeholders of the layout binding, view modes and panel operations of the
// Equalizer panel, until their own files land; delete this file then.
#include "ui/panels/equalizer/EqualizerPanel.h"

namespace UI {
namespace Panel {

// Gives the Equalizer panel's methods bodies that link while leaving nearly all of them without
// effect. draw and onShow pass straight to Window and Base, the state queries answer false, and
// the double click reports itself as not handled. A non-inline method may have just one definition
// in a program, so a body here has to go once another linked file defines the same method.
void Equalizer::OnLayoutLoaded() {}
void Equalizer::draw(DrawContext& dc) { Window::draw(dc); }
void Equalizer::onShow() { Base::onShow(); }
void Equalizer::onPaletteChanged() {}
bool Equalizer::onMouseLeftDoubleClick(const Point&, unsigned) { return false; }
void Equalizer::updateMeters() {}
void Equalizer::resetToDefaults() {}
void Equalizer::setBypass(bool) {}
void Equalizer::setSoloMute(bool) {}
bool Equalizer::isBypassed() { return false; }
bool Equalizer::isSoloMuted() { return false; }
void Equalizer::appendFocusChain(std::vector<Window*>&) {}
void Equalizer::onSampleRateChanged(float) {}
void Equalizer::resetMeters() {}
void Equalizer::stopMatchingCapture() {}
// The flag is stored and nothing else happens: no curve is shown, hidden or redrawn from here.
void Equalizer::setExtraCurvesVisible(bool visible) { extraCurvesVisible = visible; }
void Equalizer::onActiveViewChanged(unsigned int) {}
void Equalizer::onShowMatchingPanelChanged(bool) {}
void Equalizer::onBandEnableViewDoubleClicked() {}
void Equalizer::showMainChannel() {}
void Equalizer::showAuxChannel() {}
void Equalizer::onProcessingModeChosen(unsigned int) {}
void Equalizer::layoutCurveRulers(unsigned int) {}
void Equalizer::alignScaleZeroLines() {}
void Equalizer::setMatchingPanelVisible(bool) {}
void Equalizer::showMagnitudeZoomMenu() {}
void Equalizer::showSpectrumScaleMenu() {}
void Equalizer::showFrequencyScaleMenu() {}

}  // namespace Panel
}  // namespace UI
