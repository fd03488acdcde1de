// The Equalizer panel's matching panel ("SnapshotView").
#include "dsp/chain/MatchingEQController.h"
#include "ui/panels/equalizer/EqualizerPanel.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/equalizer/SnapshotView.h"

namespace UI {
namespace Panel {

void Equalizer::createSnapshotView(DSP::Meter::SpectrumMeter::Spectrum* meter) {
  // Without a matching controller the view is there for the layout, its
  // buttons doing nothing.
  auto* view = new TavroSnapshotView(getFrame(), this, String("SnapshotView"), matchingController, meter);
  view->hide();
}

void Equalizer::updateSnapshotViewButtons() {
  if (!matchingController) return;
  if (auto* view = findChildAs<TavroSnapshotView>(this, String("SnapshotView")))
    view->updateTargetButtons(matchingController->isAnyGuideEnabled(),
                              matchingController->isPinkNoiseGuideEnabled() ? 1u : 0u);
}

}  // namespace Panel
}  // namespace UI
