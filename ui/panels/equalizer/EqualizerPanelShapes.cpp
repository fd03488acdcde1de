#include "ui/panels/equalizer/EqualizerPanel.h"

namespace UI {
namespace Panel {

void Equalizer::createBandShapeViews() {}
void Equalizer::updateMetersVisibility() {}
void Equalizer::updateSpectrumChannel() {}
void Equalizer::updateGlobalDirtyFlag() {}
void Equalizer::onCurveBackgroundPressed() {}

}  // namespace Panel
}  // namespace UI
