#pragma once

#include "PluginCore/Preset/SuitePresetHubs.h"

namespace DSP {
class AutoDSPSet;
namespace PresetState {
class PresetState;
}
}  // namespace DSP

namespace Preset {

// The application's whole-chain hub: while the set's host processes audio a
// preset waits behind the chain's "Preset Changing Bypass" until no element
// of the chain is still changing its bypass. A preset applied as part of a
// stored state going in place (a track's, the defaults) never waits.
class TavroAppPresetHub : public TavroPresetHub {
 public:
  // The custom default lives at getAppDefaultPresetPath() unless a path is given.
  TavroAppPresetHub(DSP::AutoDSPSet* set, DSP::PresetState::PresetState* presetState, PresetFileFactoryBase* factory,
                    PresetDSPInterfaceBase* dspInterface, const Util::FilePath& defaultPresetPath = Util::FilePath());

  bool shouldDeferPreset() override;
  bool usesChangeBypass() override { return true; }
  void setChangeBypass(bool on) override;
  bool isReadyForPendingPreset() override;

 private:
  DSP::AutoDSPSet* set_;
};

}  // namespace Preset
