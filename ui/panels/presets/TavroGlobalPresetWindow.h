#pragma once

#include "ui/panels/presets/TavroPresetWindow.h"

namespace DSP {
namespace GlobalBase {
class GlobalBase;
}
}  // namespace DSP

namespace UI {

// The preset manager of the whole module chain: a change of the global
// element marks the shown preset modified, "<Default>" is the hub's default
// preset, and the browser's default-preset menu reaches the suite hub.
class TavroGlobalPresetWindow : public TavroPresetWindow {
 public:
  // labelImage: empty gives the global label picture.
  TavroGlobalPresetWindow(Frame* frame, Window* parent, DSP::GlobalBase::GlobalBase* globalElement,
                          Util::ConfigFile* config, Preset::PresetHubBase* hub, const String& labelImage);
  ~TavroGlobalPresetWindow() override;

  Size getDefaultSize() override { return Size(479, 493); }
  PresetExplorerViewBase* createPresetExplorer(Frame* frame, Window* parent, const String& name,
                                               Util::ConfigFile* config, const String& folder,
                                               Preset::PresetFileFactoryBase* factory) override;
  // The product browser; its default-preset items only over a suite hub,
  // the one hub that can act on them.
  PresetExplorerViewBase* createExplorerView(Frame* frame, Window* parent, const String& name,
                                             Util::ConfigFile* config, const String& folder,
                                             Preset::PresetFileFactoryBase* factory,
                                             const PresetExplorerViewBase::Options& options) override;

  // Whether the browser's default-preset items reach a suite hub.
  bool hasDefaultPresetMenu() const { return m_bDefaultMenuConnected; }

 private:
  // "<Default>" becomes the hub's default preset file, never deleted or
  // updated from here.
  void adoptHubDefault();

  bool m_bDefaultMenuConnected = false;
};

}  // namespace UI
