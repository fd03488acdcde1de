#include "ui/panels/dialogs/OptionTabBase.h"

#include "controller/Param.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

Base::Base(Frame* frame, Window* parent, const String& tabName, unsigned helpTopic, unsigned numDialogButtons,
           unsigned numSliderGroups, unsigned numCheckBoxes, unsigned numComboBoxes, unsigned numButtonGroups)
    : Window(frame, parent, String("Option Tab %1").Arg(tabName)),
      tabName(tabName),
      helpTopic(helpTopic),
      dialogButtons(numDialogButtons, nullptr),
      sliderGroups(numSliderGroups, nullptr),
      checkBoxes(numCheckBoxes, nullptr),
      comboBoxes(numComboBoxes, nullptr),
      buttonGroups(numButtonGroups, nullptr) {
  setDynamicLayout(LayoutCodeMade);
}

Base::~Base() = default;

void Base::onTabShown() {}
void Base::snapshot() {}
void Base::restoreSnapshot() {}
void Base::resetDefaults() {}

void Base::resetParamsToDefaults(const ParamList& params) {
  for (const OptionParam& p : params)
    std::visit(
        [](auto* param) {
          if (param) param->setInOneGesture(param->getDefault());
        },
        p);
}

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
