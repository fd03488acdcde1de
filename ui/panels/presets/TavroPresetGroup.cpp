#include "ui/panels/presets/TavroPresetGroup.h"

namespace UI {

TavroPresetGroup::TavroPresetGroup(Frame* frame, const String& windowTitle, DSP::AutoDSPSet* dspSet,
                                   Util::ConfigFile* preferences, Preset::PresetHubBase* hub)
    : PresetGroupBase(frame, preferences), m_strWindowTitle(windowTitle), m_pDSPSet(dspSet), m_pHub(hub) {}

TavroPresetGroup::~TavroPresetGroup() = default;

void TavroPresetGroup::selectNextPreset() { stepSkippingFixedEntries(true); }
void TavroPresetGroup::selectPreviousPreset() { stepSkippingFixedEntries(false); }
bool TavroPresetGroup::isPresetModified() const { return false; }
void TavroPresetGroup::stepSkippingFixedEntries(bool) {}

}  // namespace UI
