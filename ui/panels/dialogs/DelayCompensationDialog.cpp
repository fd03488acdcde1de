/*
 * Lets the user switch the plug-in's delay compensation on or off, freeze the system delay at the
 * currently reported latency, and read the delay in samples and milliseconds. Plugin owns the
 * enable flag and the frozen value; the controls write to it and take their enabled state from it.
 * A frame timer, registered from shown to hidden, calls refresh(), which rewrites the readout when
 * the delay differs from the one displayed. The base class holds this logic and the product class
 * supplies check box, buttons and colours, so createControls() has to run from the product's
 * constructor.
 */
#include "ui/panels/dialogs/DelayCompensationDialog.h"

#include "PluginCore/Plugin.h"
#include "ui/core/Frame.h"
#include "ui/panels/dialogs/DiagnosticDialogSupport.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/product/TavroCheckBox.h"
#include "ui/widgets/product/TavroPushButton.h"

namespace UI {
namespace Dialog {

DelayCompensationBase::DelayCompensationBase(Frame* frame, Window* parent, int dialogStyle, Plugin* plugin,
                                             unsigned int helpId)
    : DiagnosticDialog(frame, parent, String("DelayCompensation"), String("Delay Compensation"), dialogStyle, false,
                       false),
      m_pPlugin(plugin),
      m_uHelpId(helpId) {}

// A dialog destroyed while showing has had no hidden signal, so its timer is removed here before
// the frame can call a dead window.
DelayCompensationBase::~DelayCompensationBase() {
  if (m_bTimerRegistered && m_pFrame) m_pFrame->removeTimer(m_uTimerId);
}

// The widgets come from virtual factories that the product class overrides, so this cannot run in
// the base constructor. The controls must all exist before updateControlStates() is called below.
void DelayCompensationBase::createControls() {
  m_pCheckBox =
      createCheckBox(m_pFrame, this, String("Delay Compensation Enable CheckBox"), String("Enable delay compensation"));
  m_pCheckBox->toggled.connect(this, [this]() { onEnableChanged(); });

  m_pLabel = new Text(m_pFrame, this, String("System Delay Label Text"), String("Total system delay:"),
                      checked_value<unsigned int>(), LayoutFactoryMade, checked_value<Point>(),
                      checked_value<unsigned int>(), checked_value<String>(), true);
  // Starts empty; the first refresh() fills it.
  m_pReadout = new Text(m_pFrame, this, String("System Delay Readout Text"), String(""), checked_value<unsigned int>(),
                        LayoutFactoryMade, checked_value<Point>(), checked_value<unsigned int>(),
                        checked_value<String>(), true);

  m_pFreezeButton = createPushButton(m_pFrame, this, String("Freeze Button"), String("Freeze"));
  m_pFreezeButton->clicked.connect(this, [this]() { freeze(); });
  m_pUnfreezeButton = createPushButton(m_pFrame, this, String("Unfreeze Button"), String("Unfreeze"));
  m_pUnfreezeButton->clicked.connect(this, [this]() { unfreeze(); });
  m_pCloseButton = createPushButton(m_pFrame, this, String("Close Button"), String("Close"));
  m_pCloseButton->clicked.connect(this, [this]() { accept(); });
  m_pHelpButton = createPushButton(m_pFrame, this, String("Help Button"), String("?"));
  m_pHelpButton->clicked.connect(this, [this]() { helpRequested(m_uHelpId); });

  shown.connect(this, [this]() { startRefreshTimer(); });
  hidden.connect(this, [this]() { stopRefreshTimer(); });

  if (m_pPlugin) m_pCheckBox->setChecked(m_pPlugin->GetDelayCompensationEnabled());
  // Called explicitly so that the labels and buttons match the box even with no plug-in, when
  // setChecked() above is skipped.
  updateControlStates();

  setLayoutName(String("Layout_DelayCompensationDialog"));
  loadLayout();
  onControlsCreated();
}

void DelayCompensationBase::onControlsCreated() {}

void DelayCompensationBase::collectTabOrder(std::vector<Window*>& order) {
  // The element type is spelled out because the pointers have different classes and no common type
  // could be deduced. The order listed is the tab order, and controls not yet made are left out.
  for (Window* w : std::initializer_list<Window*>{m_pCheckBox, m_pFreezeButton, m_pUnfreezeButton, m_pCloseButton,
                                                  m_pHelpButton})
    if (w) order.push_back(w);
}

// The box is the source here: its new state goes to the plug-in first, then the dependent controls
// follow it.
void DelayCompensationBase::onEnableChanged() {
  if (m_pPlugin && m_pCheckBox) m_pPlugin->SetDelayCompensationEnabled(m_pCheckBox->isChecked());
  updateControlStates();
}

// Exactly one of the two buttons is enabled afterwards. Without a plug-in that is Freeze, whose
// click then does nothing. Both buttons must exist, and the check box is not consulted, so
// updateControlStates() calls this only while the box is on.
void DelayCompensationBase::updateFreezeButtons() {
  const bool frozen = m_pPlugin && m_pPlugin->GetFrozenSystemDelay().valid();
  m_pFreezeButton->setEnabled(!frozen);
  m_pUnfreezeButton->setEnabled(frozen);
}

void DelayCompensationBase::updateControlStates() {
  // Testing the two buttons covers the label and readout as well, since createControls() makes
  // those first.
  if (!m_pCheckBox || !m_pFreezeButton || !m_pUnfreezeButton) return;
  const bool on = m_pCheckBox->isChecked();
  // The texts are dimmed to 120 of 255 while compensation is off; they stay visible and refresh()
  // goes on updating the readout.
  m_pLabel->setGroupAlpha(on ? 255 : 120);
  m_pReadout->setGroupAlpha(on ? 255 : 120);
  if (on) {
    updateFreezeButtons();
  } else {
    // Switching off disables both buttons but leaves a frozen value in the plug-in. Switching on
    // again finds it through updateFreezeButtons() and offers Unfreeze.
    m_pFreezeButton->setEnabled(false);
    m_pUnfreezeButton->setEnabled(false);
  }
}

void DelayCompensationBase::freeze() {
  if (!m_pPlugin) return;
  // Stores the latency reported at this moment as a fixed value. Being frozen is told by valid(),
  // not by the number, so a frozen delay of 0 still counts as frozen.
  m_pPlugin->SetFrozenSystemDelay(checked_value<unsigned>(m_pPlugin->GetReportedLatency()));
  updateFreezeButtons();
}

void DelayCompensationBase::unfreeze() {
  if (!m_pPlugin) return;
  // An empty checked_value means not frozen; refresh() then goes back to the live total on its
  // next pass.
  m_pPlugin->SetFrozenSystemDelay(checked_value<unsigned>());
  updateFreezeButtons();
}

void DelayCompensationBase::startRefreshTimer() {
  // Drops a timer left from an earlier shown signal, so that one id in m_uTimerId is enough to
  // remove what is registered.
  if (m_bTimerRegistered) m_pFrame->removeTimer(m_uTimerId);
  m_uTimerId = m_pFrame->addTimer(this, 0, false);
  m_bTimerRegistered = true;
}

void DelayCompensationBase::stopRefreshTimer() {
  if (m_bTimerRegistered) m_pFrame->removeTimer(m_uTimerId);
  // The id is reset along with the flag, but the flag is what tells whether a timer exists.
  m_uTimerId = 0;
  m_bTimerRegistered = false;
}

void DelayCompensationBase::onTimer(unsigned int) { refresh(); }

// The test is written as a negated comparison so that a NaN rate takes the short form too, along
// with zero and negative ones.
String DelayCompensationBase::readoutText(unsigned int delay, float sampleRate) {
  // Without a sample rate there are no milliseconds to give.
  if (!(sampleRate > 0.0f)) return String("%1 samples").Arg(delay);
  // Samples times 1000 over samples per second: 2048 samples at 44100 Hz come to about 46.4 ms.
  // The conversion to float comes first, so the product cannot overflow an unsigned int.
  const float ms = float(delay) * 1000.0f / sampleRate;
  return String("%1 samples (%2 ms)").Arg(delay).Arg(fixedText(ms, 1));
}

void DelayCompensationBase::refresh() {
  if (!m_pPlugin || !m_pReadout) return;
  const checked_value<unsigned> frozen = m_pPlugin->GetFrozenSystemDelay();
  // A frozen value takes precedence over the live total, so the readout stands still while frozen.
  const unsigned delay = frozen.valid() ? frozen.get() : m_pPlugin->GetTotalSystemDelay();
  // The flag is needed for the first pass: a delay that happens to equal the starting
  // m_uShownDelay would otherwise leave the readout empty.
  if (m_bReadoutFilled && delay == m_uShownDelay) return;
  m_uShownDelay = delay;
  m_bReadoutFilled = true;
  m_pReadout->setText(readoutText(delay, m_pPlugin->GetSampleRate()));
  // Counts the times the text was written, not the timer passes.
  ++m_uReadoutUpdates;
}

// ---- Product style ----------------------------------------------------------------------------

DelayCompensation::DelayCompensation(Frame* frame, Window* parent, Plugin* plugin)
    : DelayCompensationBase(frame, parent, 3, plugin, 2) {
  // Has to come first: the lines below use the controls it creates and the size the layout leaves.
  createControls();
  // The base's accept() connection stays in place, so a click on Close runs both handlers.
  m_pCloseButton->clicked.connect(this, [this]() { close(); });
  m_pCheckBox->setProperty<String>(
      "ToolTip", String("Compensates for the offset caused by latency during both playback and mix down (not "
                        "compatible with all hosts)"));
  m_pFreezeButton->setProperty<String>(
      "ToolTip", String("Select before reinstantiating Halvane so host correctly calculates latency"));
  m_pUnfreezeButton->setProperty<String>(
      "ToolTip", String("Select after reinstantiating Halvane so host correctly calculates latency"));
  // Fixes the dialog at the size it has after createControls() loaded the layout; called earlier,
  // it would fix the size from before that.
  setFixedSize(getWidth(), getHeight());
  onPaletteChanged();
}

DelayCompensation::~DelayCompensation() = default;

CheckBox* DelayCompensation::createCheckBox(Frame* frame, Window* parent, const String& name, const String& label) {
  // The parameter pointer is null, so the box is tied to no controller parameter; its state
  // travels through toggled and onEnableChanged() instead.
  SaffronProperCheckBox::Traits traits;
  traits.filledImage = true;
  return new TavroCheckBox(frame, parent, name, label, static_cast<Controller::BoolParam*>(nullptr), traits,
                           TavroCheckBox::TavroCheckBoxColorDefault);
}

PushButton* DelayCompensation::createPushButton(Frame* frame, Window* parent, const String& name,
                                                const String& caption) {
  return new TavroPushButton(frame, parent, name, caption, ButtonOptionNone);
}

// The null checks allow a palette change before the texts exist. The constructor calls this last,
// when both are there to be coloured.
void DelayCompensation::onPaletteChanged() {
  paintDialogFrame(*this);
  if (m_pLabel) m_pLabel->setProperty<unsigned int>("Color", kDialogTextColor);
  if (m_pReadout) m_pReadout->setProperty<unsigned int>("Color", kDialogTextColor);
}

void DelayCompensation::open() { openDialog(*this); }

void DelayCompensation::close() { closeDialog(*this); }

}  // namespace Dialog
}  // namespace UI
