/*
 * Turns a preset group's signals into text for the readout and its tool tip, and keeps the
 * modules' preset windows from being open together. The shown text itself carries the modified
 * state as a leading "*", which onModified() reads back, so nothing else is stored between calls.
 */
#include "ui/panels/presets/PresetReadout.h"

#include <algorithm>

#include "TsBase/Util/Trackable.h"
#include "controller/Param.h"
#include "ui/panels/presets/PresetGroupBase.h"
#include "ui/panels/presets/TavroPresetGroup.h"
#include "ui/widgets/Text.h"

namespace UI {
namespace PresetReadout {

const char* const kDefaultPresetName = "<Default>";

namespace {

void tip(const ToolTip& toolTip, const String& text) {
  if (toolTip) toolTip(text);
}

// With start position 0, rfind tests the first character alone instead of searching the whole
// text.
bool startsWithMarker(const String& text) { return text.StdString().rfind('*', 0) == 0; }

}  // namespace

void show(Text* readout, const String& text) {
  if (!readout) return;
  // An empty layout rectangle means no layout has run yet; a negative placed width is raised to 0
  // before fitting.
  const Rect& placed = readout->getLayoutRect();
  const int width = placed == Rect() ? kWidth : std::max(0, placed.width());
  readout->setText(readout->ellipsize(text, width, EllipsisMode::End));
}

void onPresetText(Text* readout, const String& text, const ToolTip& toolTip) {
  show(readout, text);
  tip(toolTip, text);
}

void onPresetChanged(PresetGroupBase& group, Text* readout, const ToolTip& toolTip) {
  const String name = group.getCurrentPresetName();
  show(readout, name);
  tip(toolTip, name);
}

void onModified(PresetGroupBase& group, Text* readout, bool modified, const ToolTip& toolTip) {
  if (!readout) return;
  const String shown = readout->getText();
  const String name = group.getCurrentPresetName();
  const bool marked = startsWithMarker(shown);
  if (!modified) {
    if (!marked) return;
    // Cuts one character from the text as shown: "*Warm Pad" becomes "Warm Pad", and a shortened
    // name stays shortened. The tool tip gets the full name.
    readout->setText(String(shown.StdString().substr(1).c_str()));
    tip(toolTip, name);
    return;
  }
  // A marker already shown stays; the default preset (or none chosen yet)
  // keeps its text unmarked.
  if (marked || name.IsEmpty() || name == String(kDefaultPresetName)) return;
  const String text = String("*") + name;
  show(readout, text);
  tip(toolTip, text);
}

void refresh(PresetGroupBase& group, Text* readout, const String& defaultText, const ToolTip& toolTip) {
  const String name = group.getCurrentPresetName();
  // Nothing chosen yet reads as the default preset.
  const bool isDefault = name.IsEmpty() || name == String(kDefaultPresetName);
  show(readout, isDefault ? defaultText : name);
  tip(toolTip, isDefault ? defaultText : name);
  // Only a TavroPresetGroup can report the modified state here; for another kind of group the
  // unmarked text stands.
  auto* product = dynamic_cast<TavroPresetGroup*>(&group);
  if (product && product->isPresetModified() && !isDefault) {
    show(readout, String("*") + name);
    tip(toolTip, String("*") + name);
  }
}

void connectToGroup(PresetGroupBase& group, Text* readout, const ToolTip& toolTip, const Trackable* receiver) {
  // The handlers keep plain pointers to the group and the readout, so receiver must not outlive
  // either of them.
  PresetGroupBase* g = &group;
  // The preset text: a load's name.
  group.presetLoaded.connect(receiver,
                             [readout, toolTip](const String& name) { onPresetText(readout, name, toolTip); });
  // A preset change: the shown file took a new name in the tree.
  group.presetFileRenamed.connect(receiver, [g, readout, toolTip](const String&) {
    onPresetChanged(*g, readout, toolTip);
  });
  group.modifiedChanged.connect(receiver, [g, readout, toolTip](bool modified) {
    onModified(*g, readout, modified, toolTip);
  });
}

}  // namespace PresetReadout

void switchModulePresetWindow(const std::vector<ModulePresetSwitch>& modules, size_t module, bool visible) {
  if (module >= modules.size() || !modules[module].group) return;
  PresetGroupBase& group = *modules[module].group;
  const bool shown = group.isPresetWindowVisible();
  // The group offers a toggle, not a setter. Without this test, a request to show a window already
  // shown would close it.
  if (visible == shown) return;
  if (visible) {
    for (size_t i = 0; i < modules.size(); ++i) {
      if (i == module || !modules[i].group || !modules[i].visible) continue;
      // Goes through the switch instead of toggling the group, so the parameter does not stay on
      // for a closed window.
      if (modules[i].group->isPresetWindowVisible()) modules[i].visible->setInOneGesture(false);
    }
  }
  group.togglePresetWindow();
}

void followVisiblePanel(const std::vector<ModulePresetSwitch>& modules, const std::function<bool(size_t)>& onPanel) {
  bool anyShown = false;
  for (const ModulePresetSwitch& m : modules)
    if (m.group && m.group->isPresetWindowVisible()) {
      anyShown = true;
      break;
    }
  // Needed because the loop below could otherwise turn on a switch, and so open a window, when the
  // user had none open.
  if (!anyShown) return;
  for (size_t i = 0; i < modules.size(); ++i)
    if (modules[i].visible) modules[i].visible->setInOneGesture(onPanel && onPanel(i));
}

}  // namespace UI
