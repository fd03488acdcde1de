/*
 * Lets clicks cycle an enumeration parameter: they lead to step or resetToDefault, which write the
 * parameter as one gesture and then name the undo step if its value moved. The caption flows the
 * other way, read back from the parameter on a change notice, so the button keeps no value of its
 * own. A parameter must be bound before stepping, resetting or updating the caption. The cycle
 * arrows are held and tinted here but drawn only through drawCycleOverlays, which draw itself does
 * not call.
 */
#include "ui/widgets/ComboButton.h"

#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

ComboButton::ComboButton(Frame* frame, Window* parent, String name, Controller::EnumParam* param)
    : PushButton(frame, parent, std::move(name), checked_value<String>(), checked_value<String>()),
      ParamView<unsigned int>(this, param) {
  addStyleClass("ComboButton");
  // Each step describes itself once the value has changed.
  stopUndoOnRelease();
  updateFromParam();
  setBounds(m_rect.left, m_rect.top, 62, 16);
  rightClickEnabled = true;
  clicked.connect(this, [this]() { step(true); });
  alternateClicked.connect(this, [this]() { step(false); });
  optionClicked.connect(this, [this]() { resetToDefault(); });
  // Within the constructor this runs ComboButton's own version, even for a subclass. No arrows are
  // set yet, so the tinting step only repaints.
  onPaletteChanged();
}

ComboButton::~ComboButton() = default;

void ComboButton::setAsOneGesture(unsigned int value) { getParam()->setInOneGesture(value); }

void ComboButton::step(bool forward) {
  Controller::EnumParam* param = getParam();
  const value_range<unsigned int> range = param->getRange();
  const unsigned int old = param->get();
  // With a range of 0 to 3, forward from 3 gives 0 and backward from 0 gives 3. The tests old + 1
  // > old and old != 0 catch unsigned wrap-around at the ends of the type.
  unsigned int next;
  if (forward)
    next = old + 1 <= range.max && old + 1 > old ? old + 1 : range.min;
  else
    next = old != 0 && old - 1 >= range.min ? old - 1 : range.max;
  // A one-value range steps onto the value it holds: no gesture.
  if (next != old) setAsOneGesture(next);
  // Reading the parameter again, rather than trusting next, names the undo step only if the write
  // took effect.
  if (param->get() != old) emitUndoDescription();
}

void ComboButton::resetToDefault() {
  Controller::EnumParam* param = getParam();
  const unsigned int old = param->get();
  if (param->getDefault() != old) setAsOneGesture(param->getDefault());
  if (param->get() != old) emitUndoDescription();
}

String ComboButton::getUndoValueText() { return getParam()->getItemName(getParam()->get()); }

void ComboButton::updateCaption() { setCaptionText(getParam()->getItemName(getParam()->get())); }

void ComboButton::onParamChanged(unsigned int) { updateCaption(); }

void ComboButton::draw(DrawContext& dc) {
  PushButton::draw(dc);
  drawOverlay(dc);
}

void ComboButton::drawOverlay(DrawContext&) {}

String ComboButton::getAccessibilityText() { return PushButton::getAccessibilityText(); }

void ComboButton::onPaletteChanged() {
  PushButton::onPaletteChanged();
  tintCycleOverlays();
}

void ComboButton::setCycleOverlays(const std::shared_ptr<DIBits>& left, const std::shared_ptr<DIBits>& right) {
  m_leftCycle = left;
  m_rightCycle = right;
  tintCycleOverlays();
}

void ComboButton::tintCycleOverlays() {
  // The arrows may be shared through the image cache: tint copies.
  const unsigned color = PushButton::getCaptionColor();
  if (m_leftCycle) m_leftCycle = m_leftCycle->tinted(color, false);
  if (m_rightCycle) m_rightCycle = m_rightCycle->tinted(color, false);
  invalidate();
}

void ComboButton::drawCycleOverlays(DrawContext& dc) {
  const unsigned char alpha = isEnabled() ? getEffectiveAlpha() : static_cast<unsigned char>(68);
  if (m_leftCycle && !m_leftCycle->isEmpty())
    dc.drawDIBits(m_leftCycle.get(), m_leftCycle->getRect(), Point(3, (getHeight() - m_leftCycle->getHeight()) / 2),
                  alpha);
  // In a 62 by 16 button, an arrow 5 wide and 8 high lands at x = 62 - 3 - 5 = 54, y = (16 - 8) /
  // 2 = 4.
  if (m_rightCycle && !m_rightCycle->isEmpty())
    dc.drawDIBits(m_rightCycle.get(), m_rightCycle->getRect(),
                  Point(getWidth() - 3 - m_rightCycle->getWidth(), (getHeight() - m_rightCycle->getHeight()) / 2),
                  alpha);
}

}  // namespace UI
