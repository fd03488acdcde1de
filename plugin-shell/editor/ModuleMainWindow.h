#pragma once

// What a single-module deliverable's main window supplies beside its panels:
// its layout, its preset manager's title and label picture and the options
// dialog's module kind, and the module element whose auto-gain switch the
// shared window links.

#include "plugin-shell/editor/ComponentMainWindow.h"
#include "ui/panels/history/TavroHistoryWindow.h"

namespace UI {

struct ModuleWindowRow {
  const char* layoutName;
  const char* presetManagerTitle;  // "%1" is the major version
  const char* labelImage;
  unsigned optionsDialogKind;
  const char* moduleElement;
  // The vintage modules' element may be missing from the set: the window then
  // binds no auto-gain switch.
  bool vintage;
};

class ModuleMainWindow : public ComponentMainWindow {
 public:
  // The bypass switch is the "Global" element's "Global Bypass".
  ModuleMainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
                   const std::shared_ptr<MainPluginWindowNativeState>& nativeState, const ModuleWindowRow& row);

  void onInit() override;
  // Every module shows its only panel whatever the stored index.
  void showPanel(unsigned index) override;
  String getLayoutName() override;
  PresetGroupBase* createPresetGroup() override;
  unsigned getOptionsDialogKind() override { return row_.optionsDialogKind; }

  const ModuleWindowRow& getWindowRow() const { return row_; }
  // The module element; null when the set has none.
  DSP::Element* getModuleElement() const;

 protected:
  // A module panel's options requests open the options dialog on its tab.
  void connectOptions(Window* panel);
  void insertPanel(Window* panel);

 private:
  const ModuleWindowRow& row_;
};

}  // namespace UI
