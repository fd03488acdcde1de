#include "ui/panels/equalizer/EqualizerController.h"

#include "dsp/chain/AutoDSPSet.h"
#include "dsp/element/ElementDispatcher.h"

namespace UI {
namespace Panel {

EqualizerController::EqualizerController(DSP::AutoDSPSet* dspSet, const String& name, const String& shortName_)
    : elementName(name), shortName(shortName_) {
  (void)dspSet;
}

EqualizerController::~EqualizerController() = default;

void EqualizerController::convertBandsForSurgicalMode(unsigned) {}

}  // namespace Panel
}  // namespace UI
