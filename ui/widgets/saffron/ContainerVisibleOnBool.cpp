/*
 * Shows or hides a container by comparing a bool parameter with a styled property. Changes of the
 * parameter and of the property both end in updateVisibility, so the two cannot drift apart.
 */
#include "ui/widgets/saffron/ContainerVisibleOnBool.h"

#include "TsBase/Util/PropertyTypes.h"

namespace UI {

namespace {
const char* const kVisibleWhen = "Visible When True";
}  // namespace

ContainerVisibleOnBool::ContainerVisibleOnBool(Frame* frame, Window* parent, const String& name)
    : Window(frame, parent, name), ParamView<bool>(this, true) {
  addStyleClass("ContainerVisibleOnBool");
  addStyledProperty<bool>(kVisibleWhen, Util::PropertyTypeName::Bool(), true);
  getPropertyChangedSignal(kVisibleWhen).connect(this, [this]() { updateVisibility(getParam()->get()); });
}

ContainerVisibleOnBool::~ContainerVisibleOnBool() = default;

void ContainerVisibleOnBool::onParamChanged(bool value) { updateVisibility(value); }

void ContainerVisibleOnBool::updateVisibility(bool value) {
  const checked_value<bool> when = getProperty<bool>(kVisibleWhen);
  // With the property at false, a false value shows the container; if the property can't be read,
  // the value alone decides.
  const bool visible = when.valid() ? value == when.get() : value;
  if (visible)
    show();
  else
    hide();
}

}  // namespace UI
