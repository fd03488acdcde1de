// The Equalizer panel's five scales, their zoom parameters and rulers, and
// the curves' room for the phase and delay rulers.
#include "ui/panels/equalizer/EqualizerPanel.h"

#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/DelayScale.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/PhaseScale.h"
#include "ui/views/curves/EQCurve.h"
#include "ui/widgets/saffron/SaffronDelayRuler.h"
#include "ui/widgets/saffron/SaffronFreqRuler.h"
#include "ui/widgets/saffron/SaffronMagRuler.h"
#include "ui/widgets/saffron/SaffronPhaseRuler.h"

namespace UI {
namespace Panel {

void Equalizer::createMagScales() {
  curveMagScale.reset(new MagScaleInt(String("EQ Curve Magnitude Scale")));
  spectrumMagScale.reset(new MagScale(String("Spectrum Magnitude Scale")));
}

void Equalizer::createFreqScale() {
  freqScale.reset(new FreqScale(String("Frequency Scale"), false));
  freqScale->laneCount = 1;
}

void Equalizer::createPhaseScale() {
  phaseScale.reset(new PhaseScale(String("Equalizer Phase Scale")));
  phaseScale->laneCount = 1;
}

void Equalizer::createDelayScale() {
  delayScale.reset(new DelayScale(String("Equalizer Delay Scale")));
  delayScale->laneCount = 1;
}

void Equalizer::createRulers() {}

void Equalizer::fitCurvesToExtraRulers(unsigned int) {}

void Equalizer::onRulerScaleChanged() {
  for (EQCurve* curve : curves)
    if (curve) curve->syncPointsWithBands();
}

String Equalizer::freqScaleTypeKey() const {
  return String("%1.FreqScaleType").Arg(panelName.Replace('/', '-'));
}

}  // namespace Panel
}  // namespace UI
