#include "ui/panels/modules/BaseView.h"

#include "ui/panels/modules/base/PanelBase.h"
#include "ui/widgets/product/TavroPushButton.h"

namespace UI {
namespace View {

BaseViewInterface::~BaseViewInterface() = default;

BaseView::BaseView(Frame* frame, Window* parent, const String& name) : Window(frame, parent, name) {
  resetButton = new TavroPushButton(frame, this, "Reset PushButton", String(""), ButtonOptionNone);
  resetButton->setProperty<String>("ToolTip", String("Reset the active module view to its default state"));
  // The module panels' reset picture: without it the button is a blank box.
  resetButton->setProperty<String>("Bits Normal", String("UI/png/Mid Side Section/reset_button_inactive.png"));
  resetButton->setProperty<String>("Bits Pressed", String("UI/png/Mid Side Section/reset_button_active.png"));
  resetButton->setProperty<String>("Bits Disabled", String("UI/png/Mid Side Section/reset_button_inactive.png"));
  // The reset acts on the mouse press, wherever the mouse is released, and
  // on the activation key; the click after a mouse press is not a second one,
  // nor is the second press of a double click.
  resetButton->emitMouseDownUp = true;
  resetButton->doubleClickEnabled = true;
  resetButton->mouseDown.connect(this, [this]() { resetByUser(); });
  resetButton->clicked.connect(this, [this]() {
    if (resetButton->isKeyHeld()) resetByUser();
  });
}

void BaseView::resetByUser() {
  resetToDefaults();
  getUndoStepSignal()(resetUndoPrefix + String(" Module Reset"));
}

BaseView::~BaseView() = default;

void BaseView::appendFocusChain(std::vector<Window*>&) {}

void BaseView::appendChildrenByName(std::vector<String>& names, std::vector<Window*>& windows,
                                    const Window* parent) {
  Panel::StudioPanelBase::appendChildrenByName(names, windows, parent);
}

void BaseView::updateMeters() {}

void BaseView::resetMeters() {}

void BaseView::onTrackChanged() {}

void BaseView::onSampleRateChanged(float) {}

void BaseView::resetToDefaults() {}

void BaseView::setResetButtonVisible(bool visible) {
  if (resetButton) resetButton->setVisible(visible);
}

void BaseView::saveBounds(Window* w, const String& path, std::map<String, Rect>& out) {
  out[path] = w->getRect();
  for (Window* child : w->getChildren()) saveBounds(child, path + String("/") + child->getName(), out);
}

void BaseView::restoreBounds(Window* w, const String& path, const std::map<String, Rect>& saved) {
  auto it = saved.find(path);
  if (it != saved.end()) w->setBounds(it->second);
  for (Window* child : w->getChildren()) restoreBounds(child, path + String("/") + child->getName(), saved);
}

}  // namespace View
}  // namespace UI
