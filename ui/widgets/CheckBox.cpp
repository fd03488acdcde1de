/*
 * Shows a boolean parameter as a square box with a text label and toggles it by a click on either.
 * The parameter holds the only checked state: drawing and toggling read it afresh, and changes are
 * written back as one gesture. The label is a separate window beside the box under the same
 * parent, so position, visibility, alpha and enabled state are passed on to it by hand. An
 * optional timer makes the label of a checked box alternate between its own colour and a pulse
 * colour; refreshLabelColor starts that path when the parameter changes.
 */
#include "ui/widgets/CheckBox.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/controls/MultiText.h"

namespace UI {

namespace {
const char* const kLabel = "Label";
}  // namespace

CheckBox::CheckBox(Frame* frame, Window* parent, String name, const String& label, Controller::BoolParam* param,
                   bool noResetOnOptionClick)
    : Button(frame, parent, std::move(name), MODE_DEFAULT), ParamView<bool>(this, param) {
  init(label, noResetOnOptionClick);
}

CheckBox::CheckBox(Frame* frame, Window* parent, String name, const String& label, const String& keyPath,
                   bool noResetOnOptionClick)
    : Button(frame, parent, std::move(name), MODE_DEFAULT), ParamView<bool>(this, keyPath) {
  init(label, noResetOnOptionClick);
}

void CheckBox::init(const String& label, bool noResetOnOptionClick) {
  addStyleClass("CheckBox");
  setDynamicLayout(LayoutFactoryMade);
  addStyledProperty<String>(kLabel, Util::PropertyTypeName::StringType(), label);
  getPropertyChangedSignal(kLabel).connect(this, [this]() { onLabelChanged(); });

  // The label gets the box's parent and not the box itself, which is why layoutChildren places it
  // in the parent's coordinates.
  m_pLabel = new MultiText(m_pFrame, m_pParent, String("CheckBox %1 Label Text").Arg(getName()), getLabel(),
                           checked_value<unsigned int>(0u), true, JustificationCenter, LayoutFactoryMade,
                           checked_value<unsigned int>());
  m_pLabel->setDynamicLayout(LayoutCodeMadeNoGeometry);
  m_pLabel->fitHeightToLines();
  // The parent may delete the label before the check box.
  m_pLabel->getDestroyingSignal().connect(this, [this]() { m_pLabel = nullptr; });

  setBounds(m_rect.left, m_rect.top, 100, 10);
  m_pLabel->setEnabled(true);

  // Both signals lead to the same action, so a fast second click on the label toggles again.
  m_pLabel->clicked.connect(this, [this]() { onLabelAction(); });
  m_pLabel->doubleClicked.connect(this, [this]() { onLabelAction(); });
  clicked.connect(this, [this]() { toggle(); });
  if (!noResetOnOptionClick) optionClicked.connect(this, [this]() { resetToDefault(); });

  updateFromParam();
}

CheckBox::~CheckBox() {
  if (getPulseTimer() && m_bPulseRegistered) getPulseTimer()->removeClient(this);
  // If the parent has deleted the label already, the destroying handler has set the pointer to
  // null and this does nothing.
  delete m_pLabel;
}

// ---- Value --------------------------------------------------------------------------

bool CheckBox::isChecked() { return getParam()->get(); }

void CheckBox::setChecked(bool checked) {
  // An unchanged value opens no gesture and emits nothing. A change made here emits toggled but
  // neither userToggled nor an undo text.
  if (getParam()->get() == checked) return;
  getParam()->setInOneGesture(checked);
  toggled();
}

void CheckBox::toggle() {
  const bool v = getParam()->get();
  if (getParam()->get() != !v) {
    getParam()->setInOneGesture(!v);
    toggled();
  }
  invalidate();
  // The user's path ends here for the box and the label alike, after the parameter has been set,
  // so the undo text names the new state.
  onUserToggled();
}

void CheckBox::resetToDefault() {
  Controller::BoolParam* param = getParam();
  const bool old = param->get();
  if (param->getDefault() != old) {
    param->setInOneGesture(param->getDefault());
    toggled();
  }
  // A box already at its default reports nothing to the user's signals.
  if (param->get() != old) onUserToggled();
}

void CheckBox::onUserToggled() {
  userToggled();
  const String prefix = getProperty<String>("UndoPrefix").value_or(String(""));
  // Without a prefix there is no undo text. With the prefix "Loop" a box just checked gives "Loop:
  // On".
  if (prefix.IsEmpty()) return;
  getUndoStepSignal()(String("%1: %2").Arg(prefix).Arg(getParam()->get() ? String("On") : String("Off")));
}

void CheckBox::onParamChanged(bool) { refreshLabelColor(); }

void CheckBox::onLabelAction() {
  // The label is a window of its own and can be clicked independently, so the state of the box is
  // checked here.
  if (!isEnabled()) return;
  if (isAltKeyDown()) {
    resetToDefault();
    return;
  }
  // The focus goes to the box and not to the clicked label, so that the activation keys work on
  // the box.
  if (takeFocusOnClick && m_pFrame) m_pFrame->setFocus(this);
  toggle();
}

// ---- Label --------------------------------------------------------------------------

String CheckBox::getLabel() const { return getProperty<String>(kLabel).value_or(String("")); }

void CheckBox::setLabel(const String& label) { setProperty<String>(kLabel, label); }

void CheckBox::onLabelChanged() {
  if (m_pLabel) m_pLabel->setText(getLabel());
  fitToLabel();
}

void CheckBox::setLabelCentered(bool centered) {
  m_bLabelCentered = centered;
  if (m_pLabel) m_pLabel->setEnabled(!centered);
  fitToLabel();
}

void CheckBox::setLabelOffsetX(int x) {
  m_nLabelOffsetX = x;
  fitToLabel();
}

void CheckBox::setLabelOffsetY(int y) {
  m_nLabelOffsetY = y;
  fitToLabel();
}

void CheckBox::setLabelGap(int gap) {
  m_nLabelGap = gap;
  fitToLabel();
}

void CheckBox::fitToLabel() {
  if (m_pLabel) {
    // The label is measured first, because the width of the box depends on it.
    m_pLabel->fitWidthToText();
    m_pLabel->fitHeightToLines();
  }
  if (!m_bLabelCentered) {
    const int h = getHeight();
    const bool empty = !m_pLabel || m_pLabel->getText().IsEmpty();
    // The box is a square with the height as its side. Height 20, gap 5 and a label 60 wide give 5
    // + 20 + 60 = 85; an empty label leaves just the square of 20. A centred label leaves the size
    // alone.
    setFixedSize(empty ? h : m_nLabelGap + h + m_pLabel->getWidth(), h);
  }
  layoutChildren();
}

void CheckBox::layoutChildren() {
  if (!m_pLabel) return;
  const int h = getHeight();
  // Centres the label vertically, one unit low: a box at top 100 with height 20 and a label 12
  // high gives 100 + 10 - 6 + 1 = 105 without an offset.
  const int top = m_rect.top + h / 2 - m_pLabel->getHeight() / 2 + m_nLabelOffsetY + 1;
  int left;
  if (m_bLabelCentered) {
    m_pLabel->fitWidthToText();
    left = m_rect.left + (getWidth() - m_pLabel->getWidth()) / 2 + m_nLabelOffsetX;
  } else {
    // With left 10, height 20 and gap 5 the text starts at 35, just past the square. The offset
    // moves the label but does not widen the box.
    left = m_rect.left + h + m_nLabelGap + m_nLabelOffsetX;
  }
  m_pLabel->setBounds(left, top, m_pLabel->getWidth(), m_pLabel->getHeight());
  raise(m_pLabel);
}

Rect CheckBox::getFocusRect() {
  const Rect box = getFrameRect();
  // A label of several lines can be taller than the box, so its vertical extent is used, drawn in
  // by 2 at both ends. The horizontal extent stays that of the box.
  if (!m_pLabel || m_pLabel->getLineCount() < 2) return box;
  const Rect label = m_pLabel->getFrameRect();
  return Rect(box.left, box.right, label.top + 2, label.bottom - 2);
}

// ---- Label colour and pulse ---------------------------------------------------------------

void CheckBox::updateLabelColor() {
  if (!autoLabelColor || !m_pLabel) return;
  // While the pulse runs, the override alternates between the two colours. Without a registration
  // it is empty, and a checked, enabled box then shows the pulse colour steadily.
  if (m_pulseColor.valid() && m_bPulseRegistered)
    m_labelColorOverride = m_bPulseOn ? m_pulseColor.get() : getColor();
  else
    m_labelColorOverride.reset();
  unsigned int color = getColor();
  if (getParam()->get() && isEnabled() && m_pulseColor.valid())
    color = m_labelColorOverride.valid() ? m_labelColorOverride.get() : m_pulseColor.get();
  m_pLabel->setProperty<unsigned int>("Color", color);
}

void CheckBox::updatePulseRegistration() {
  PulseOverlayTimer* timer = getPulseTimer();
  if (!timer) return;
  // The box is a client of the timer only while it is checked, has a pulse colour and is showing.
  // Each branch changes the registration only when it differs from the flag, so adding and
  // removing stay paired.
  if (getParam()->get() && m_pulseColor.valid()) {
    if (!m_bPulseRegistered && isShowing()) {
      timer->addClient(this, true);
      // Takes the phase from the current level without waiting for a step: level 100 starts with
      // the pulse colour, level 200 with the box's own.
      m_bPulseOn = timer->getClientLevel(this) < 128;
      m_bPulseRegistered = true;
    } else if (m_bPulseRegistered && !isShowing()) {
      timer->removeClient(this);
      m_bPulseRegistered = false;
      m_bPulseOn = false;
    }
  } else if (m_bPulseRegistered) {
    timer->removeClient(this);
    m_bPulseRegistered = false;
    m_bPulseOn = false;
  }
  updateLabelColor();
  onLabelColorUpdated();
  invalidate();
}

void CheckBox::refreshLabelColor() {
  updateLabelColor();
  // Works out the registration anew, since a changed value can start or end the pulse, and colours
  // the label again with the result.
  if (getPulseTimer()) updatePulseRegistration();
  invalidate();
}

void CheckBox::onLabelColorUpdated() {}

void CheckBox::setPulseColor(const checked_value<unsigned int>& color) {
  // Two unset colours are equal, and the values are compared only when both are set, so get is not
  // called on an empty one.
  const bool equal = color.valid() == m_pulseColor.valid() && (!color.valid() || color.get() == m_pulseColor.get());
  if (equal) return;
  m_pulseColor = color;
  updatePulseRegistration();
  updateLabelColor();
  onLabelColorUpdated();
  invalidate();
}

void CheckBox::setPulseTimer(PulseOverlayTimer* timer) {
  if (timer == getPulseTimer()) return;
  watchPulseTimer(timer);
  // The flag described the former timer. Clearing it lets updatePulseRegistration add the box to
  // the new one.
  m_bPulseRegistered = false;
  if (timer) {
    updatePulseRegistration();
    return;
  }
  m_labelColorOverride.reset();
  m_bPulseOn = false;
  updateLabelColor();
  onLabelColorUpdated();
  invalidate();
}

void CheckBox::onPulseTimerGone() {
  // The timer is going away, so only the box's own state is reset and no removal is asked of it.
  m_bPulseRegistered = false;
  m_bPulseOn = false;
  m_labelColorOverride.reset();
  updateLabelColor();
  onLabelColorUpdated();
  invalidate();
}

void CheckBox::onPulseStep(unsigned phase, unsigned char level) {
  if (phase == 0) return;
  // The pulse colour shows while the overlay level is low: a box checked as
  // the cycle starts (hidden) shows it at once.
  const bool on = level < 128;
  // Only a crossing of 128 recolours the label: a step from 100 to 120 does nothing, one from 120
  // to 130 switches to the box's own colour.
  if (m_bPulseRegistered && m_bPulseOn == on) return;
  m_bPulseOn = on;
  m_bPulseRegistered = true;
  updateLabelColor();
  onLabelColorUpdated();
  invalidate();
}

// ---- Window operations -------------------------------------------------------------------

void CheckBox::draw(DrawContext& dc) {
  // The last pixel lies at height - 1: a height of 20 gives a square from 0 to 19 and a check mark
  // from 2 to 17.
  const int h = getHeight() - 1;
  const unsigned char alpha = isEnabled() ? getEffectiveAlpha() : static_cast<unsigned char>(68);
  const unsigned int color = getColor();
  dc.fillRect(Rect(0, h, 0, h), 0, color, alpha);
  if (getParam()->get()) dc.fillRect(Rect(2, h - 2, 2, h - 2), 1, color, alpha);
  Window::draw(dc);
}

String CheckBox::getTypeName() { return String("CheckBox"); }
bool CheckBox::isAccessibilityIgnored() { return false; }

void CheckBox::onShow() {
  if (m_pLabel) m_pLabel->show();
}

void CheckBox::onHide() {
  if (m_pLabel) m_pLabel->hide();
}

void CheckBox::onEnabledChanged(bool enabled) {
  if (m_pLabel) m_pLabel->setEnabled(enabled);
  // The pulse colour is for enabled boxes only, so the label colour has to be worked out again.
  updateLabelColor();
  Button::onEnabledChanged(enabled);
}

void CheckBox::onColorChanged() { updateLabelColor(); }

void CheckBox::onAlphaChanged(unsigned char ownAlpha) {
  if (m_pLabel) m_pLabel->setAlpha(ownAlpha);
}

// The width of the text may change with the scale, so the label is measured and placed again.
void CheckBox::onScaleFactorChanged() { fitToLabel(); }

}  // namespace UI
