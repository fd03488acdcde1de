#include "PluginCore/Preset/AppPresetHub.h"

#include "PluginCore/Preset/PresetFolders.h"
#include "dsp/chain/AutoDSPSet.h"

namespace Preset {
namespace {

std::vector<String> AllCategories() {
  static const char* const kCategories[] = {
      "Global",    "Meters",           "EQ",        "EQ2",    "Maximizer",      "Exciter",
      "Dynamics",  "Imager",           "DynamicEQ", "Plugin", "VintageLimiter", "VintageTape",
      "VintageEQ", "VintageCompressor"};
  return std::vector<String>(std::begin(kCategories), std::end(kCategories));
}

}  // namespace

TavroAppPresetHub::TavroAppPresetHub(DSP::AutoDSPSet* set, DSP::PresetState::PresetState* presetState,
                                     PresetFileFactoryBase* factory, PresetDSPInterfaceBase* dspInterface,
                                     const Util::FilePath& defaultPresetPath)
    : TavroPresetHub(factory, dspInterface, AllCategories(),
                     defaultPresetPath.IsEmpty() ? getAppDefaultPresetPath() : defaultPresetPath, 11),
      set_(set) {
  setPresetState(presetState);
}

bool TavroAppPresetHub::shouldDeferPreset() {
  // A preset that is part of a stored state going in place applies with the
  // rest of that state: kept for later, it would land over what the user
  // sets meanwhile.
  if (isRestoringState()) return false;
  DSP::ElementHost* host = set_ ? set_->GetElementHost() : nullptr;
  return host && host->IsProcessing();
}

void TavroAppPresetHub::setChangeBypass(bool on) {
  if (set_) set_->SetPresetChangingBypass(DSP::kUIThread, on);
}

bool TavroAppPresetHub::isReadyForPendingPreset() { return !set_ || !set_->IsChainBypassChanging(); }

}  // namespace Preset
