#include "ui/panels/dialogs/OptionTabBase.h"

#include "TsBase/Util/ByteStream.h"
#include "controller/Param.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

Base::Base(Frame* frame, Window* parent, const String& tabName, unsigned int helpId, unsigned int numButtons,
           unsigned int numSliderGroups, unsigned int numCheckBoxes, unsigned int numComboBoxes,
           unsigned int numOtherWidgets)
    : Window(frame, parent, String("Option Tab %1").Arg(tabName)),
      tabName(tabName),
      helpId(helpId),
      buttons(numButtons, nullptr),
      sliderGroups(numSliderGroups, nullptr),
      checkBoxes(numCheckBoxes, nullptr),
      comboBoxes(numComboBoxes, nullptr),
      otherWidgets(numOtherWidgets, nullptr) {
  setDynamicLayout(LayoutOwnFile);
}

Base::~Base() { snapshot.reset(); }

void Base::collectAnimatedWindows(std::vector<Window*>&) {}
void Base::onSnapshotSaved(Util::ByteStream&) {}
void Base::onSnapshotRestored(Util::ByteStream&) {}
void Base::onResetToDefaults() {}
void Base::onDialogShowStarted() {}
void Base::onDialogHideStarted() {}
void Base::onDialogHidden() {}

void Base::saveSnapshot() {}
void Base::restoreSnapshot() {}

void Base::resetToDefaults() {
  resetParamsToDefaults(getParams());
  onResetToDefaults();
}

void Base::resetParamsToDefaults(const ParamList& params) {
  for (const ParamRef& p : params)
    std::visit(
        [](auto* param) {
          if (param) param->setInOneGesture(param->getDefault());
        },
        p);
}

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
