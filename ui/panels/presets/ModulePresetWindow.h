#pragma once

#include "ui/panels/presets/TavroPresetWindow.h"

namespace UI {

// The preset browser of one module, by its index in the preset module
// list. No "<Working Settings>" or "<Default>" rows and no default-preset
// menu; the hub keeps the module's current preset; an equalizer preset
// chosen for the post equalizer loads into the post equalizer.
class ModulePresetWindow : public TavroPresetWindow {
 public:
  // The index of "EQ2", the post equalizer.
  static constexpr int kPostEqualizerIndex = 3;

  ModulePresetWindow(Frame* frame, Window* parent, Util::ConfigFile* config, Preset::PresetHubBase* hub,
                     int moduleIndex, const String& labelImage);
  ~ModulePresetWindow() override;

  Size getDefaultSize() override { return Size(400, 420); }
  void resetSize() override;
  void init() override;
  PresetExplorerViewBase* createExplorerView(Frame* frame, Window* parent, const String& name,
                                             Util::ConfigFile* config, const String& folder,
                                             Preset::PresetFileFactoryBase* factory,
                                             const PresetExplorerViewBase::Options& options) override;
  void setCurrentPreset(const String& name, const std::shared_ptr<Preset::PresetFileBase>& file) override;
  String getCurrentPresetName() override;
  void prepareLoadedPreset(const std::shared_ptr<Preset::PresetFileBase>& file) override;
  bool hasSpecialEntries() override { return false; }
  String getInvalidPresetText() override { return String(); }

  int getModuleIndex() const { return m_nModuleIndex; }

 private:
  int m_nModuleIndex;
};

}  // namespace UI
