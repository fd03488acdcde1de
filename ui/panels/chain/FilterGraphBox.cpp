#include "ui/panels/chain/FilterGraphBox.h"

#include "ui/widgets/Text.h"
#include "ui/widgets/controls/MouseProxyWindow.h"

namespace UI {

FilterGraphPowerButton::FilterGraphPowerButton(Frame* frame, Window* parent, String name,
                                               Controller::BoolParam* param)
    : SaffronProperCheckBox(frame, parent, std::move(name), String(), param, Traits()) {}

FilterGraphPowerButton::~FilterGraphPowerButton() = default;

void FilterGraphPowerButton::draw(DrawContext& dc) { Window::draw(dc); }

void FilterGraphPowerButton::layoutChildren() {}

void FilterGraphPowerButton::onUserToggled() { CheckBox::onUserToggled(); }

FilterGraphBox::FilterGraphBox(Frame* frame, Window* parent, String name, String labelText, bool hasPowerButton)
    : Window(frame, parent, std::move(name)) {
  (void)labelText;
  (void)hasPowerButton;
}

FilterGraphBox::~FilterGraphBox() = default;

void FilterGraphBox::draw(DrawContext& dc) { Window::draw(dc); }

void FilterGraphBox::layoutChildren() {}

void FilterGraphBox::onPaletteChanged() {}

void FilterGraphBox::setSelected(bool s) { selected = s; }

void FilterGraphBox::setPowerButtonChecked(bool) {}

void FilterGraphBox::setPowerButtonEnabled(bool) {}

void FilterGraphBox::setPowerButtonVisible(bool) {}

Rect FilterGraphBox::getBounds() const { return getRect(); }

Rect FilterGraphBox::getPowerButtonBounds() const { return Rect(0, -1, 0, -1); }

String FilterGraphBox::getLabelText() const { return label ? label->getText() : String(); }

}  // namespace UI
