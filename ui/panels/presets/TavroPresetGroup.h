#pragma once

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/panels/presets/PresetGroupBase.h"

namespace DSP {
class AutoDSPSet;
}
namespace Preset {
class PresetHubBase;
}

namespace UI {

// The product's preset group: the panel's title and minimum size, the DSP
// set and hub for the subclasses, and next/previous stepping that passes
// over the "<...>" entries. Subclasses make the window (createWindows) and
// forward its hubPresetLoaded to the group's.
class TavroPresetGroup : public PresetGroupBase {
 public:
  // Fires after each preset load of the window.
  Signal<void> hubPresetLoaded;

  TavroPresetGroup(Frame* frame, const String& windowTitle, DSP::AutoDSPSet* dspSet, Util::ConfigFile* preferences,
                   Preset::PresetHubBase* hub);
  ~TavroPresetGroup() override;

  void selectNextPreset() override;
  void selectPreviousPreset() override;
  String getWindowTitle() override { return m_strWindowTitle; }
  Size getMinimumSize() override { return Size(490, 485); }

  DSP::AutoDSPSet* getDSPSet() const { return m_pDSPSet; }
  Preset::PresetHubBase* getPresetHub() const { return m_pHub; }
  // The window's modified flag.
  bool isPresetModified() const;
  // The window's connection of "Global Dirty Flag" to its modified marker
  // (for the history window to block while it writes the flag); empty
  // without a window or without the parameter.
  SignalConnection getGlobalDirtyFlagConnection() const;
  // Steps that ended on a "<...>" entry because the walk's bound was hit.
  unsigned getWalksCutShort() const { return m_uWalksCutShort; }

  // "File.Preset Browser", "Presets.Next Preset", "Presets.Previous Preset".
  static const char* const kBrowserCommands[3][2];

 protected:
  // Connects the three browser commands of the frame's command manager to
  // this group (toggle the window, next, previous); the subclasses' destructors
  // unregister them.
  void connectBrowserCommands();
  void unregisterBrowserCommands();

 private:
  // Repeats the step while the selected name is "<...>"; nothing when the
  // browser holds no preset file.
  void stepSkippingFixedEntries(bool forward);

  String m_strWindowTitle;
  DSP::AutoDSPSet* m_pDSPSet;
  Preset::PresetHubBase* m_pHub;
  unsigned m_uWalksCutShort = 0;
};

}  // namespace UI
