/*
 * Holds what the module panels share: resetting controls to their defaults, wiring the reset and
 * solo buttons, colouring the solo button and drawing the divider lines. The lower base keeps five
 * lists of controls and the upper one adds a list of button groups, and a click on the reset
 * button walks them through virtual calls that a panel can extend. A panel fills the lists and
 * sets the solo button itself, so the solo wiring waits for finishInit, while the reset button is
 * ready after the constructor.
 */
#include "ui/panels/modules/base/PanelBase.h"

#include "controller/Param.h"
#include "ui/core/Frame.h"
#include "ui/core/ParamView.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/ButtonGroup.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"

namespace UI {

namespace {

const char* const kToolTip = "ToolTip";

template <typename T>
void resetToDefault(Controller::SingleParam<T>* param) {
  // A control without a parameter is skipped, so controls may be registered before they are bound.
  if (param) param->setInOneGesture(param->getDefault());
}

// A null entry is a layout window that was not found; it is skipped.
template <typename Control>
void resetAll(const std::vector<Control*>& controls) {
  for (Control* control : controls)
    if (control) resetToDefault(control->getParam());
}

}  // namespace

void setUndoPrefixAndUnits(Window* window, const String& prefix, const String& units) {
  if (!window) return;
  window->setProperty<String>("UndoPrefix", prefix);
  window->setProperty<String>("UndoUnits", units);
}

namespace Panel {

String getModuleShortName(unsigned int panelIndex) {
  // The position in the table is the panel index, so the empty entries keep places 7 and 9:
  // without them "DITH" would lose index 8 and "TAPE" index 11.
  static const char* const names[] = {"EQ",   "POST EQ", "DYN",    "EXC",  "IMG", "MAX",   "VLIM",     "",
                                      "DITH", "",        "DYN EQ", "TAPE", "VEQ", "VCOMP", "CODEC PRE"};
  // The table has 15 entries, so 14 gives "CODEC PRE" and 15 already falls to the empty String
  // instead of reading past the end.
  return panelIndex < sizeof(names) / sizeof(names[0]) ? String(names[panelIndex]) : String();
}

// ---- Studio panel base -----------------------------------------------------------

StudioPanelBase::StudioPanelBase(Frame* frame, Window* parent, const String& name, HistoryWindow* history,
                                 PulseOverlayTimer* timer, Util::ConfigFile* config)
    : Window(frame, parent, String("Panel %1").Arg(name)),
      configFile(config),
      historyWindow(history),
      pulseTimer(timer),
      panelName(name) {
  // Keeps the position the window already has and sets only the size.
  setBounds(getRect().left, getRect().top, 500, 350);
}

StudioPanelBase::~StudioPanelBase() = default;

void StudioPanelBase::updateMeters() {}

void StudioPanelBase::resetToDefaults() { resetRegisteredControls(); }

// Through the panel's own reset: the double click's click waits and never
// fires, so a panel that extends only the click resets its module here too.
void StudioPanelBase::resetAllToDefaults() { resetToDefaults(); }

void StudioPanelBase::resetRegisteredControls() {
  resetAll(floatControls);
  resetAll(floatControls2);
  resetAll(checkBoxes);
  resetAll(comboBoxes);
  resetAll(onOffButtons);
}

void StudioPanelBase::setSolo(bool on) {
  if (soloButton) soloButton->setOn(on);
}

Window* StudioPanelBase::rememberFocusedWindow() {
  // Without a frame the note becomes null, so an older focus window is not kept by mistake.
  rememberedFocus = m_pFrame ? m_pFrame->getFocusWindow() : nullptr;
  return rememberedFocus;
}

MultiMeterView* StudioPanelBase::getMultiMeterView() { return multiMeterView; }

void StudioPanelBase::getControlLabel(unsigned int, String&, String&) {}

void StudioPanelBase::appendChildrenByName(std::vector<String>& names, std::vector<Window*>& windows,
                                           const Window* parent) {
  if (parent) {
    // The outer loop runs over the names, so the windows come out in the order of the names and
    // not in that of the children; this matters where the result serves as a focus chain.
    for (const String& name : names)
      if (Window* child = parent->findChild(name)) windows.push_back(child);
  }
  names.clear();
}

// ---- Panel base -----------------------------------------------------------------

Base::Base(Frame* frame, Window* parent, const String& name, unsigned int index, HistoryWindow* history,
           PulseOverlayTimer* timer, Util::ConfigFile* config)
    : StudioPanelBase(frame, parent, name, history, timer, config), panelIndex(index) {
  resetButton = new TavroPushButton(frame, this, "Reset PushButton", String(""), ButtonOptionNone);
  resetButton->doubleClickEnabled = true;
  resetButton->clickWaitsForDoubleClick = true;
  resetButton->setProperty<String>(kToolTip, String("Reset the active module view to its default state"));
  // The call is resolved at the click, not here, so the derived panel's override runs although the
  // connection is made in the base constructor.
  resetButton->clicked.connect(this, [this]() { resetToDefaults(); });
  resetButton->doubleClicked.connect(this, [this]() { resetAllToDefaults(); });
  resetButton->setProperty<String>("Bits Normal", String("UI/png/Mid Side Section/reset_button_inactive.png"));
  resetButton->setProperty<String>("Bits Pressed", String("UI/png/Mid Side Section/reset_button_active.png"));
  resetButton->setProperty<String>("Bits Disabled", String("UI/png/Mid Side Section/reset_button_inactive.png"));
}

Base::~Base() = default;

void Base::finishInit() {
  // onInit is pure virtual here and cannot run from this class's constructor, which is why the
  // derived constructor calls finishInit. It must come first: soloButton is null until the panel
  // has made it, and both the wiring and the colours below skip a null button.
  onInit();
  if (soloButton) {
    // A solo button without a parameter still gets its tool tip, but soloChanged is then not
    // emitted from here.
    if (Controller::BoolParam* param = soloButton->getParam()) {
      soloConnection = param->valueChanged.connect(this, [this](const bool& on) { soloChanged(panelIndex, on); });
    }
    soloButton->setProperty<String>(kToolTip, String("Bypasses all processing in all other modules"));
  }
  onPaletteChanged();
}

void Base::resetToDefaults() {
  // The lower base does not know the button groups, so they are reset here. A panel that overrides
  // this must call it, or the registered controls keep their values.
  StudioPanelBase::resetToDefaults();
  resetButtonGroups();
}

void Base::resetButtonGroups() {
  for (ButtonGroupParamView* group : buttonGroups) {
    if (!group) continue;
    // A group is bound to a switch or to an enumeration; the switch is asked for first. If it has
    // neither, the null enumeration parameter is skipped in resetToDefault.
    if (group->getBoolParam())
      resetToDefault<bool>(group->getBoolParam());
    else
      resetToDefault<unsigned int>(group->getEnumParam());
  }
}

void Base::appendHeaderButtons(std::vector<Window*>& buttons) {
  if (soloButton) buttons.push_back(soloButton);
}

void Base::onSampleRateChanged(float) {}

void Base::resetMeters() {}

void Base::onTrackChanged() { resetMeters(); }

void Base::refreshSoloPulse() {
  if (soloButton) soloButton->updatePulseRegistration();
}

void Base::onShow() { refreshSoloPulse(); }

void Base::onHide() {
  // A panel that goes out of view must not leave its solo mute in force.
  setSoloMute(false);
  refreshSoloPulse();
}

void Base::onPaletteChanged() {
  if (!soloButton) return;
  const unsigned on = getPaletteColor("SoloButtonOnFillColor").value_or(0u);
  const unsigned off = getPaletteColor("SoloButtonOffFillColor").value_or(0u);
  // The two button types take their colours through different calls. A button of another type gets
  // none and is only repainted.
  if (auto* styled = dynamic_cast<SaffronProperOnOffButton*>(soloButton)) {
    styled->setFillColors(on, off);
    styled->setOutlineColors(on, off);
  } else if (auto* product = dynamic_cast<TavroOnOffButton*>(soloButton)) {
    product->setOverlayColors(on, off);
  }
  soloButton->invalidate();
}

void Base::draw(DrawContext& dc) {
  // A palette without these entries gives colour 0 and alpha 0.
  const unsigned color = getPaletteColor("PanelDivLineColor").value_or(0u);
  const unsigned char alpha = getPaletteAlpha("PanelDivLineAlpha").value_or(0);
  const int w = getWidth();
  // The horizontal lines follow the width: at 500 they run from x 6 to 484.
  dc.drawLine(Point(6, 19), Point(w - 16, 19), color, false, alpha);
  dc.drawLine(Point(6, 119), Point(w - 16, 119), color, false, alpha);
  dc.drawLine(Point(52, 20), Point(52, 390), color, false, alpha);
}

}  // namespace Panel
}  // namespace UI
