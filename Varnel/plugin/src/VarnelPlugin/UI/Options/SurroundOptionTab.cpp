/*
 * Builds a page of three step buttons in one bracket, each tied to an enum parameter of the
 * "Global" element. One row table drives both the constructor, which makes the buttons, and the
 * parameter list, so a button and its parameter entry cannot drift apart.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/SurroundOptionTab.h"

#include "Varnel/plugin/src/VarnelPlugin/UI/Options/OptionTabSupport.h"
#include "controller/Param.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/panels/dialogs/ModuleOptionTab.h"
#include "ui/widgets/BracketSet.h"
#include "ui/widgets/saffron/SaffronDialogButton.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

namespace {

// The order must match ButtonSlot: the constructor fills buttons[0] to buttons[2] from it, so row
// 1 becomes kScopeModeButton. A further row also needs a higher button count in the Base call.
const struct {
  const char* window;
  const char* param;
  const char* tip;
} kRows[] = {
    {"Surround Meter Selection Button", "Surround Meter View Mode", "Changes between surround and stereo meter views"},
    {"Vectorscope Mode Button", "Vectorscope Mode", "Changes the operation mode of the vectorscope"},
    {"Vectorscope Detection Mode Button", "Vectorscope Detection Method",
     "Changes the detection method used by the meter"},
};

}  // namespace

Surround::Surround(Frame* frame, Window* parent)
    : Base(frame, parent, String("Sound Field"), kHelpTopic, 3, 0, 0, 0, 0),
      plugin_(pluginOfFrame(frame)),
      global_(elementOf(plugin_, "Global")) {
  setDynamicLayout(LayoutCodeMade);
  BracketSet* bracket = makeBracket(frame, this, "Sound Field", "Surround Bracket Set");
  unsigned slot = 0;
  for (const auto& row : kRows) {
    // Without a "Global" element the button is still made, with a null controller, so no slot used
    // by the focus chain stays unfilled.
    auto* button = new SaffronDialogButton(frame, bracket, String(row.window),
                                           global_ ? global_->GetEnumController(String(row.param)) : nullptr, String());
    setProductToolTip(button, row.tip);
    buttons[slot++] = button;
  }
  setLayoutName(String("Layout_SurroundOptionTab"));
  loadLayout();
}

Surround::~Surround() = default;

void Surround::appendFocusChain(std::vector<Window*>& chain) {
  appendExisting(chain, {buttons[kViewModeButton], buttons[kScopeModeButton], buttons[kDetectionButton]});
}

Base::ParamList Surround::getParams() {
  DSP::ElementDispatcher* global = elementOf(plugin_, "Global");
  ParamList present;
  for (const auto& row : kRows) {
    const ParamRef p = enumEntry(global, row.param);
    // Entries that are not set are left out, so the list can be shorter than the table.
    if (isSet(p)) present.push_back(p);
  }
  return present;
}

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
