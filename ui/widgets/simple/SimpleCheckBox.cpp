#include "ui/widgets/simple/SimpleCheckBox.h"

#include <algorithm>

#include "ui/graphics/DrawContext.h"

namespace UI {

namespace {
unsigned char plus(unsigned char alpha, int amount) {
  return static_cast<unsigned char>(std::min(255, static_cast<int>(alpha) + amount));
}
}  // namespace

SimpleCheckBox::SimpleCheckBox(Frame* frame, Window* parent, String name, const String& label)
    : CheckBox(frame, parent, std::move(name), label, static_cast<Controller::BoolParam*>(nullptr), false) {}

SimpleCheckBox::~SimpleCheckBox() = default;

void SimpleCheckBox::draw(DrawContext& dc) {
  // A disabled check box is dimmed by its group opacity; its box less so
  // than its label.
  unsigned char alpha = getEffectiveAlpha();
  if (!isEnabled()) alpha = plus(alpha, 80);
  const int last = getHeight() - 1;
  const unsigned int color = getColor();
  dc.fillRect(Rect(0, last, 0, last), 0, color, alpha);
  if (isChecked()) dc.fillRect(Rect(1, last - 1, 1, last - 1), 1, color, plus(alpha, 100));
  Window::draw(dc);
}

// Empty: the check box shows no focus frame.
Rect SimpleCheckBox::getFocusRect() { return Rect(0, -1, 0, -1); }

void SimpleCheckBox::onEnabledChanged(bool enabled) { CheckBox::onEnabledChanged(enabled); }

bool SimpleCheckBox::onKeyDown(unsigned, unsigned, bool) { return false; }
bool SimpleCheckBox::onKeyUp(unsigned, unsigned) { return false; }
bool SimpleCheckBox::onCharacter(unsigned, unsigned, bool) { return false; }

}  // namespace UI
