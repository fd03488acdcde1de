#pragma once

#include "ui/panels/presets/TavroPresetGroup.h"

namespace DSP {
class Element;
namespace GlobalBase {
class GlobalBase;
}
}  // namespace DSP

namespace UI {

class AppPresetWindow;

// The application's global preset manager: registers "File.Preset Browser",
// "Presets.Next Preset" and "Presets.Previous Preset" on the frame's command
// manager and makes an AppPresetWindow over the set's global element.
class PresetGroup : public TavroPresetGroup {
 public:
  PresetGroup(Frame* frame, const String& name, DSP::AutoDSPSet* dspSet, Util::ConfigFile* preferences,
              Preset::PresetHubBase* hub);
  // Unregisters the three commands.
  ~PresetGroup() override;

  PresetWindowBase* createPresetWindow() override;
  // Hands the set's current global element to the window (after the module
  // panel was rebuilt); nothing without one.
  virtual void connectGlobalElement();

  AppPresetWindow* getAppPresetWindow() const;
  // The child "Global" of the set's element "Global"; null when missing.
  DSP::GlobalBase::GlobalBase* findGlobalElement() const;
};

}  // namespace UI
