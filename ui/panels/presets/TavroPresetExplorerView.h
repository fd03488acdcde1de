#pragma once

#include <functional>

#include "ui/panels/presets/PresetExplorerView.h"

namespace UI {

// The product's preset browser: adds the "<Default>" items to the right-click
// menu (reported through signals only) and stores a preset that holds only
// the post equalizer as an equalizer preset.
class TavroPresetExplorerView : public PresetExplorerViewBase {
 public:
  TavroPresetExplorerView(Frame* frame, Window* parent, const String& name, Util::ConfigFile* config,
                          const String& folder, Preset::PresetFileFactoryBase* factory, const Options& options,
                          bool defaultMenu);
  ~TavroPresetExplorerView() override;

  void fillContextMenu(Menu* menu, const Point& pt) override;
  void prepareNewPresetState(Preset::PresetData& settings) override;

  // Moves the "Post Equalizer" values and state to "Equalizer" and swaps the
  // "EQ"/"EQ2" flags when only "EQ2" is on. False (settings untouched) when
  // an expected entry is missing or of another kind.
  static bool convertPostEqualizer(Preset::PresetData& settings);

  Signal<void> setCurrentStateAsDefault;
  Signal<const String&> setPresetAsDefault;
  Signal<void> resetDefault;
  std::function<bool()> canResetDefault;

 private:
  bool m_bDefaultMenu;
};

}  // namespace UI
