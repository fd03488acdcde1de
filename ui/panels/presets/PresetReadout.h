#pragma once

// The rules that keep the main window's preset readout and the suite panel's
// preset tool tip in step with a preset group, and the switch that keeps at
// most one module preset window open. UI thread only.
#include <cstddef>
#include <functional>
#include <vector>

#include "TsBase/Util/String.h"

namespace Controller {
class BoolParam;
}
class Trackable;

namespace UI {

class PresetGroupBase;
class Text;

namespace PresetReadout {

// The width a readout the layout has not placed is fitted to.
constexpr int kWidth = 377;
// The name of the group's entry that stands for no chosen preset.
extern const char* const kDefaultPresetName;  // "<Default>"

using ToolTip = std::function<void(const String&)>;

// The readout shows text shortened with "…" to the width its layout gave it,
// or to kWidth before a layout placed it (a null readout is ignored). The
// readout sizes itself to its text, so its own width is not the bound.
void show(Text* readout, const String& text);
// The group's preset text: the readout and the tool tip show it.
void onPresetText(Text* readout, const String& text, const ToolTip& toolTip);
// A new preset: the readout and the tool tip show its name.
void onPresetChanged(PresetGroupBase& group, Text* readout, const ToolTip& toolTip);
// False drops a shown "*"; true adds one before the name unless one is
// already shown.
void onModified(PresetGroupBase& group, Text* readout, bool modified, const ToolTip& toolTip);
// The readout from the group's state: defaultText for "<Default>", else the
// name, with "*" while the group's preset is modified.
void refresh(PresetGroupBase& group, Text* readout, const String& defaultText, const ToolTip& toolTip);
// Keeps the readout in step with the group: the name a load reports, the
// current name after the shown preset was renamed, and the modified marker.
// The connections end with receiver.
void connectToGroup(PresetGroupBase& group, Text* readout, const ToolTip& toolTip, const Trackable* receiver);

}  // namespace PresetReadout

// One module's preset manager and the switch that shows its window.
struct ModulePresetSwitch {
  PresetGroupBase* group;
  Controller::BoolParam* visible;
};

// A module's switch turned to `visible`: showing one window first turns off
// every other shown module's switch (each as one gesture); an index beyond
// the list does nothing.
void switchModulePresetWindow(const std::vector<ModulePresetSwitch>& modules, size_t module, bool visible);
// While some module's window is shown, every switch follows whether its
// module is on the newly shown panel; with none shown nothing changes.
void followVisiblePanel(const std::vector<ModulePresetSwitch>& modules, const std::function<bool(size_t)>& onPanel);

}  // namespace UI
