/*
 * Builds the surround page: two combo boxes bound to the input and display format parameters of
 * the instance's channel layout. The layout picks a name prefix, and the prefix picks the
 * parameters. Both boxes are made for every layout and hidden where there is no surround format,
 * so the slots stay filled. getParams ignores the layout and gathers the formats of all three.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/IOOptionTab.h"

#include "PluginCore/Plugin.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/OptionTabSupport.h"
#include "controller/Param.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/panels/dialogs/ModuleOptionTab.h"
#include "ui/widgets/BracketSet.h"
#include "ui/widgets/saffron/SaffronProperComboBox.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

bool IO::hasSurroundFormats(int32_t layout) {
  return layout == kLayoutLRC || layout == kLayout50 || layout == kLayout51;
}

// The fallback also covers 5.1 itself, so ask hasSurroundFormats first when the difference
// matters.
const char* IO::formatPrefix(int32_t layout) {
  if (layout == kLayoutLRC) return "LRC";
  if (layout == kLayout50) return "5.0";
  return "5.1";
}

IO::IO(Frame* frame, Window* parent)
    : Base(frame, parent, String("I/O"), kHelpTopic, 0, 0, 0, 2, 0),
      plugin_(pluginOfFrame(frame)),
      global_(elementOf(plugin_, "Global")) {
  setDynamicLayout(LayoutCodeMade);
  makeBracket(frame, this, "Surround");
  // Without a plug-in the layout is -1: the prefix falls back to "5.1" and both boxes are hidden.
  const int32_t layout = plugin_ ? plugin_->GetChannelConfig() : -1;
  const String prefix(formatPrefix(layout));
  const auto box = [&](unsigned slot, const char* name, const char* label, const char* kind, const char* tip) {
    // The name must match the element's parameter exactly. Layout 5 with kind "Input" gives "5.0
    // Input Surround Format".
    const String param = String("%1 %2 Surround Format").Arg(prefix).Arg(String(kind));
    auto* combo = new SaffronProperComboBox(frame, this, String(name), String(label),
                                            global_ ? global_->GetEnumController(param) : nullptr);
    setProductToolTip(combo, tip);
    comboBoxes[slot] = combo;
    if (!hasSurroundFormats(layout)) combo->hide();
  };
  box(kInputCombo, "Input Surround Format ComboBox", "Input Format", "Input",
      "Determines the surround channel configuration going into %1");
  box(kDisplayCombo, "Display Surround Format ComboBox", "Display Format", "Display",
      "Determines the surround channel configuration displayed by %1");
  setLayoutName(String("Layout_IOOptionTab"));
  loadLayout();
}

IO::~IO() = default;

void IO::appendFocusChain(std::vector<Window*>& chain) {
  appendExisting(chain, {comboBoxes[kInputCombo], comboBoxes[kDisplayCombo]});
}

// Lists the three input formats before the three display formats, leaving out those the element
// does not have.
Base::ParamList IO::getParams() {
  DSP::ElementDispatcher* global = elementOf(plugin_, "Global");
  ParamList present;
  for (const char* kind : {"Input", "Display"})
    for (const char* prefix : {"LRC", "5.0", "5.1"}) {
      const ParamRef p =
          enumEntry(global, String("%1 %2 Surround Format").Arg(String(prefix)).Arg(String(kind)).CStr());
      if (isSet(p)) present.push_back(p);
    }
  return present;
}

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
