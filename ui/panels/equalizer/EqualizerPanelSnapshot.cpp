// The Equalizer panel's matching panel ("SnapshotView").
#include "ui/panels/equalizer/EqualizerPanel.h"

namespace UI {
namespace Panel {

void Equalizer::createSnapshotView(DSP::Meter::SpectrumMeter::Spectrum*) {}

void Equalizer::updateSnapshotViewButtons() {}

}  // namespace Panel
}  // namespace UI
