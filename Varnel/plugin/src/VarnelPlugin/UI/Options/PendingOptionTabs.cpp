/*
 * Forwards a Shape to Base, whose list sizes come in the order dialog buttons, slider groups,
 * check boxes, combo boxes, button groups.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/PendingOptionTabs.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

PendingTab::PendingTab(Frame* frame, Window* parent, const Shape& shape)
    : Base(frame, parent, String(shape.tabName), shape.helpTopic, shape.dialogButtons, shape.sliderGroups,
           shape.checkBoxes, shape.comboBoxes, shape.buttonGroups) {
  setDynamicLayout(LayoutCodeMade);
}

PendingTab::~PendingTab() = default;

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
