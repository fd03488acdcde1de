/*
 * Builds one set of child buttons per channel mode and turns their changes into signals for the
 * panel. Selecting a mode radio goes through onModeRadioChanged to setMode, which shows that
 * mode's children, and then to modeChanged and one of the two channel signals. The radios hold the
 * mode itself; setMode follows them and does not select one. The channel comes from a parameter
 * found by key path and wrapped in a ControlController, to which the split modes' control radios
 * are bound, so those radios have to be released before the wrapper is destroyed.
 */
#include "ui/panels/multiband/ProcessingModeView.h"

#include <exception>

#include <boost/any.hpp>

#include "TsBase/Util/PropertyTypes.h"
#include "app-frame/CommandManager.h"
#include "controller/Param.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"

namespace UI {

namespace {

// Despite its wording, the path in this property leads to the parameter for the selected channel;
// the mode is read from the mode radios.
const char* const kSelectedModeController = "Selected Mode Controller";
const char* const kDirtyCommand = "Session.Update Global Dirty Flag";

// Null when the path does not resolve to an enumeration parameter.
Controller::EnumParam* resolveEnumParam(Frame* frame, const String& keyPath) {
  if (!frame) return nullptr;
  boost::any value;
  try {
    value = frame->getValueForKeyPath(keyPath);
  } catch (const std::exception&) {
    return nullptr;
  }
  // The pointer form of any_cast gives null on a type mismatch instead of throwing. The match is
  // exact: a value stored as a pointer to a class derived from EnumParam is refused too.
  Controller::EnumParam* const* param = boost::any_cast<Controller::EnumParam*>(&value);
  return param ? *param : nullptr;
}

// The per-channel switches' pictures, tinted with the lit colour or the
// unlit grey; a layout may name others through "Bits On" and "Bits Off".
// None is over 12 pixels high, so they fit the stacked 14-pixel rows.
struct SwitchLook {
  const char* image;
  unsigned lit;
};
const SwitchLook kPowerLook{"UI/png/Crossover/powerbutton_white.png", 0xFF63D17Au};
const SwitchLook kSoloLook{"UI/png/Crossover/solobutton_white.png", 0xFFF2C230u};
const SwitchLook kLinkLook{"UI/png/CheckboxLinkOverlay.png", 0xFF8FC1F0u};
const unsigned kUnlitColor = 0xFF707070u;

// Makes a button without a parameter. Both states get the same picture, so the overlay colours are
// what tells on from off.
TavroOnOffButton* makeOnOff(Frame* frame, Window* parent, const String& name, bool inverted, const SwitchLook& look) {
  auto* button = new TavroOnOffButton(frame, parent, name, static_cast<Controller::BoolParam*>(nullptr),
                                      ONOFF_BUTTON::BUTTON_OPTION_NONE, false);
  if (inverted) button->setProperty<bool>("Inverted", true);
  button->setProperty<bool>("Draw Color Overlay", true);
  button->setOverlayColors(look.lit, kUnlitColor);
  button->setProperty<String>("Bits On", String(look.image));
  button->setProperty<String>("Bits Off", String(look.image));
  return button;
}

SaffronProperRadioButton* makeRadio(Frame* frame, Window* parent, const String& name, unsigned int number) {
  return new SaffronProperRadioButton(frame, parent, name, String(""), nullptr, number, checked_value<unsigned int>());
}

// Sets the bound parameter of a button as one gesture.
void switchOff(TavroOnOffButton* button) {
  if (Controller::BoolParam* param = button->getParam()) param->setInOneGesture(false);
}

}  // namespace

// Stands in front of the selected-channel parameter: it remembers the
// channel chosen in the split modes and holds the target at 0 in Stereo.
class ProcessingModeView::ControlController : public Controller::EnumParam {
 public:
  // The target's present value is remembered before anything is written. If it is 1 on binding in
  // Stereo, apply puts the target at 0 while lastValue_ stays 1, and a later setMode(MidSide)
  // writes the 1 back.
  ControlController(Controller::EnumParam* target, unsigned int mode)
      : target_(target), mode_(mode), lastValue_(target->get()) {
    target_->valueChanged.connect(this, [this](const unsigned int&) { notifyValueChanged(); });
    // Once the target is gone, reads fall back to 0 and the range to 0 to 1, and writes reach
    // nothing but lastValue_.
    target_->getDestroyedSignal().connect(this, [this]() { target_ = nullptr; });
  }
  ~ControlController() override = default;

  // The value is remembered even in Stereo, where the target still gets 0; it takes effect with
  // the next split mode.
  void set(const unsigned int& value) override {
    lastValue_ = value;
    apply();
  }
  unsigned int get() const override { return target_ ? target_->get() : 0u; }
  value_range<unsigned int> getRange() const override {
    return target_ ? target_->getRange() : value_range<unsigned int>(0u, 1u);
  }
  unsigned int getDefault() const override { return target_ ? target_->getDefault() : 0u; }
  String getItemName(unsigned int value) const override { return target_ ? target_->getItemName(value) : String(); }

  unsigned int mode() const { return mode_; }
  void setMode(unsigned int mode) {
    mode_ = mode;
    apply();
  }
  // The target takes the remembered channel, or 0 in Stereo, as one gesture.
  void apply() {
    if (target_) target_->setInOneGesture(mode_ == Stereo ? 0u : lastValue_);
  }

 private:
  Controller::EnumParam* target_;
  unsigned int mode_;
  unsigned int lastValue_;
};

String ProcessingModeView::modeName(unsigned int mode) {
  switch (mode) {
    case Stereo:
      return String("Stereo");
    case MidSide:
      return String("Mid/Side");
    case LeftRight:
      return String("Left/Right");
    default:
      return String();
  }
}

ProcessingModeView::ProcessingModeView(Frame* frame, Window* parent, const String& name) : Window(frame, parent, name) {
  addStyledProperty<String>(kSelectedModeController, Util::PropertyTypeName::KeyPath(), String(""));
  getPropertyChangedSignal(kSelectedModeController).connect(this, [this]() { resolveSelectedModeController(); });

  for (unsigned int m = 0; m < ModeCount; ++m) {
    const String n = modeName(m);
    ModeWidgets w;
    w.modeRadio = makeRadio(frame, this, String("%1 Mode Selection").Arg(n), 0);
    w.mainPower = makeOnOff(frame, this, String("%1 Main Power Button").Arg(n), true, kPowerLook);
    w.auxPower = makeOnOff(frame, this, String("%1 Aux Power Button").Arg(n), true, kPowerLook);
    w.mainSolo = makeOnOff(frame, this, String("%1 Main Solo Button").Arg(n), false, kSoloLook);
    w.auxSolo = makeOnOff(frame, this, String("%1 Aux Solo Button").Arg(n), false, kSoloLook);
    w.mainControl = makeRadio(frame, this, String("%1 Main Control Button").Arg(n), 0);
    // Main starts selected and Aux not, so isMainControlSelected has an answer before a parameter
    // is bound.
    w.mainControl->setSelected(true);
    w.auxControl = makeRadio(frame, this, String("%1 Aux Control Button").Arg(n), 1);
    w.auxControl->setSelected(false);
    w.linkControls = makeOnOff(frame, this, String("%1 Link Controls Button").Arg(n), false, kLinkLook);
    w.icon = new Bitmap(frame, this, String("%1 Icon").Arg(n), LayoutFactoryMade);

    SaffronProperRadioButton* radio = w.modeRadio;
    radio->paramChanged.connect(this, [this, m]() { onModeRadioChanged(m); });
    // A layout may number a radio after binding it: its selection changes
    // then without a parameter change.
    radio->getPropertyChangedSignal("ButtonNumber").connect(this, [this, radio, m]() {
      if (!radio->hasDefaultController()) onModeRadioChanged(m);
    });
    TavroOnOffButton* mainSolo = w.mainSolo;
    TavroOnOffButton* auxSolo = w.auxSolo;
    // A click on either solo switches its partner off through the partner's parameter, so clicks
    // do not leave both channels soloed.
    mainSolo->clicked.connect(this, [auxSolo]() { switchOff(auxSolo); });
    auxSolo->clicked.connect(this, [mainSolo]() { switchOff(mainSolo); });
    w.mainControl->clicked.connect(this, [this]() {
      mainControlSelected();
      markSessionDirty();
    });
    w.auxControl->clicked.connect(this, [this]() {
      auxControlSelected();
      markSessionDirty();
    });
    TavroOnOffButton* link = w.linkControls;
    link->clicked.connect(this, [this, link]() {
      linkControlsToggled(link->isOn());
      markSessionDirty();
    });
    modes.push_back(w);
  }
  // Has to come after the loop, since setMode walks modes. It hides the split modes' buttons and
  // leaves the Stereo icon showing.
  setMode(Stereo);
}

ProcessingModeView::~ProcessingModeView() {
  // The radios bound to the controller are children, deleted after it by the
  // window base: unbind them first.
  unbindControlRadios();
  controlController.reset();
}

Controller::EnumParam* ProcessingModeView::getControlController() const { return controlController.get(); }

void ProcessingModeView::setMode(unsigned int mode) {
  for (unsigned int i = 0; i < modes.size(); ++i) {
    const ModeWidgets& w = modes[i];
    // True for the set of a split mode that is chosen. In Stereo no set passes, so every channel
    // button is hidden, the Stereo set's own included.
    const bool channels = i == mode && mode != Stereo;
    for (Window* button :
         {static_cast<Window*>(w.mainPower), static_cast<Window*>(w.auxPower), static_cast<Window*>(w.mainSolo),
          static_cast<Window*>(w.auxSolo), static_cast<Window*>(w.mainControl), static_cast<Window*>(w.auxControl),
          static_cast<Window*>(w.linkControls)})
      button->setVisible(channels);
    w.icon->setVisible(i == mode);
  }
  // The mode check spares the target a further gesture when the mode is unchanged, for instance
  // when a radio reports the same mode twice.
  if (controlController && controlController->mode() != mode) controlController->setMode(mode);
  markSessionDirty();
}

unsigned int ProcessingModeView::getSelectedMode() const {
  for (unsigned int i = 0; i < modes.size(); ++i)
    if (modes[i].modeRadio->isSelected()) return i;
  return MidSide;
}

bool ProcessingModeView::isMainControlSelected() const {
  if (modes[Stereo].modeRadio->isSelected()) return true;
  for (unsigned int i = MidSide; i < modes.size(); ++i)
    if (modes[i].modeRadio->isSelected()) return modes[i].mainControl->isSelected();
  return true;
}

void ProcessingModeView::setModuleUndoPrefix(const String& module) {
  // The channels of each split mode, main first.
  static const char* const channels[ModeCount][2] = {{"", ""}, {"Mid", "Side"}, {"Left", "Right"}};
  for (unsigned int m = 0; m < modes.size(); ++m) {
    const ModeWidgets& w = modes[m];
    // The third argument is the space after the channel, left out when there is no channel: module
    // "DYN" gives "DYN Mid Power" for Mid/Side but "DYN Power" for Stereo, with one space.
    const auto name = [&module](const char* channel, const char* what) {
      return String("%1 %2%3%4").Arg(module).Arg(String(channel)).Arg(String(*channel ? " " : "")).Arg(String(what));
    };
    w.modeRadio->setProperty<String>("UndoPrefix", name("", "Processing Mode"));
    w.mainPower->setProperty<String>("UndoPrefix", name(channels[m][0], "Power"));
    w.auxPower->setProperty<String>("UndoPrefix", name(channels[m][1], "Power"));
    w.mainSolo->setProperty<String>("UndoPrefix", name(channels[m][0], "Solo"));
    w.auxSolo->setProperty<String>("UndoPrefix", name(channels[m][1], "Solo"));
    w.mainControl->setProperty<String>("UndoPrefix", name("", "Edited Channel"));
    w.auxControl->setProperty<String>("UndoPrefix", name("", "Edited Channel"));
    w.linkControls->setProperty<String>("UndoPrefix", name("", "Link Controls"));
  }
}

void ProcessingModeView::markSessionDirty() {
  Canvas* canvas = getCanvas();
  Command::CommandManager* commands = canvas ? canvas->getCommandManager() : nullptr;
  if (commands) commands->invokeCommand(String(kDirtyCommand), nullptr);
}

// A radio speaks for its mode only once it carries that mode's number: the
// radios are made with number 0, and a layout that binds them before
// numbering them would otherwise select each mode in turn.
void ProcessingModeView::onModeRadioChanged(unsigned int mode) {
  const SaffronProperRadioButton* radio = modes[mode].modeRadio;
  if (!radio->isSelected() || radio->getButtonNumber() != mode) return;
  // setMode runs first, so listeners of modeChanged find the children and the selected-channel
  // parameter already in the new mode. The channel signal follows; in Stereo it is the main one,
  // whichever control radio is selected.
  setMode(mode);
  modeChanged(mode);
  if (isMainControlSelected())
    mainControlSelected();
  else
    auxControlSelected();
}

void ProcessingModeView::unbindControlRadios() {
  for (unsigned int i = MidSide; i < modes.size(); ++i) {
    modes[i].mainControl->setParam(nullptr);
    modes[i].auxControl->setParam(nullptr);
  }
}

void ProcessingModeView::resolveSelectedModeController() {
  const String path = getProperty<String>(kSelectedModeController).value_or(String(""));
  // An empty path ends here and leaves an existing binding as it was.
  if (path.IsEmpty()) return;
  Controller::EnumParam* target = resolveEnumParam(m_pFrame, path);
  // The radios let go of the old controller before it is freed, or they would keep a pointer to a
  // dead object.
  unbindControlRadios();
  controlController.reset();
  selectedModeParam = nullptr;
  // Without this, the destruction of the former target would later clear the pointer to the new
  // one.
  selectedModeGone.disconnect();
  if (!target) {
    ++unresolvedBindings;
    return;
  }
  selectedModeParam = target;
  selectedModeGone = target->getDestroyedSignal().connect(this, [this]() { selectedModeParam = nullptr; });
  auto controller = std::make_unique<ControlController>(target, getSelectedMode());
  // Runs before the radios are bound, so they first see a target already in line with the mode: 0
  // in Stereo, its own value otherwise.
  controller->apply();
  controlController = std::move(controller);
  for (unsigned int i = MidSide; i < modes.size(); ++i) {
    modes[i].mainControl->setParam(controlController.get());
    modes[i].auxControl->setParam(controlController.get());
  }
}

}  // namespace UI
