/*
 * Shows a container only while an enum parameter equals a styled number. A change on either side
 * leads to updateVisibility, which compares the two afresh.
 */
#include "ui/widgets/saffron/ContainerVisibleOnEnum.h"

#include "TsBase/Util/PropertyTypes.h"

namespace UI {

namespace {
const char* const kVisibleWhen = "Visible When Equal To";
}  // namespace

ContainerVisibleOnEnum::ContainerVisibleOnEnum(Frame* frame, Window* parent, const String& name)
    : Window(frame, parent, name), ParamView<unsigned int>(this, true) {
  addStyleClass("ContainerVisibleOnEnum");
  addStyledProperty<int>(kVisibleWhen, Util::PropertyTypeName::Int(), 0);
  getPropertyChangedSignal(kVisibleWhen).connect(this, [this]() { updateVisibility(getParam()->get()); });
}

ContainerVisibleOnEnum::~ContainerVisibleOnEnum() = default;

void ContainerVisibleOnEnum::onParamChanged(unsigned int value) { updateVisibility(value); }

void ContainerVisibleOnEnum::updateVisibility(unsigned int value) {
  const int target = getProperty<int>(kVisibleWhen).value_or(0);
  // The sign test comes before the cast, as -1 would turn into 4294967295 and could match a
  // parameter of that value; a negative target therefore keeps the container hidden.
  if (target >= 0 && value == static_cast<unsigned int>(target))
    show();
  else
    hide();
}

}  // namespace UI
