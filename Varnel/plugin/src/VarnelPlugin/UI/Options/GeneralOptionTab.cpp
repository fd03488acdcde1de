/*
 * Builds the General options page and connects its controls to the plug-in, its editor and the
 * updater's preferences. The constructor looks up the "Global" element, makes the widgets bracket
 * by bracket, files them in slots, and loads the layout last. Opacity, low latency and the update
 * interval also have change handlers that push the new value to the editor window, the host
 * wrapper or the preference store. The slots are read again later for the focus order and the
 * low-latency state. The two diagnostic dialogs are built along with the page and opened by its
 * buttons.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/GeneralOptionTab.h"

#include "PluginCore/Plugin.h"
#include "TsBase/Util/ConfigFile.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/MeteringEditorHost.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/DiagnosticDialogs.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/OptionTabSupport.h"
#include "controller/Param.h"
#include "controller/ParamMemory.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/panels/dialogs/ModuleOptionTab.h"
#include "ui/panels/plugin-window/MainPluginWindow.h"
#include "ui/widgets/BracketSet.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronDialogButton.h"
#include "ui/widgets/saffron/SaffronProperCheckBox.h"
#include "ui/widgets/saffron/SaffronProperComboBox.h"
#include "ui/widgets/saffron/SaffronProperSliderGroup.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

namespace {

// The position in this array is the stored value, so reordering the names would change the meaning
// of saved preferences. kIntervalCount must stay equal to the array's length, as it bounds both
// the index and the parameter's range.
const char* const kIntervalNames[] = {"Never", "Daily", "Weekly", "Monthly"};
constexpr unsigned kIntervalCount = 4;
const char* const kLowLatency = "Global Enable Low Latency Buffers";
const char* const kOpacity = "Global Opacity";

String updaterDomain() { return String("com.%1.%2").Arg(String("Tessaly")).Arg(String("Updater")); }

SaffronProperCheckBox::Traits checkBoxTraits() {
  SaffronProperCheckBox::Traits traits;
  traits.filledImage = true;
  return traits;
}

// The text passes through productText before it reaches the widget, as the tooltips' product
// placeholders do through their own helper. The returned label is not kept in a slot, so the page
// has no later handle on it.
Text* makeLabel(Frame* frame, Window* parent, const char* name, const char* text) {
  auto* label = new Text(frame, parent, String(name), productText(text), checked_value<unsigned int>(),
                         Window::LayoutAlwaysSaved, checked_value<Point>(), checked_value<unsigned int>(),
                         checked_value<String>("TouchscreenPrimaryColor"), true);
  label->setPreRendered(true);
  return label;
}

}  // namespace

// Returns the stored number without a range check, so a preference of 7 comes back as 7. The
// constructor narrows it before giving it to the parameter.
int GetUpdateInterval() {
  Util::ConfigFile store{updaterDomain()};
  return store.GetInt(String("UpdateInterval"), 0);
}

// The cast keeps the comparison between signed numbers. 3 is stored as 3, while 4 is stored as 0,
// which is "Never".
void SetUpdateInterval(int value) {
  Util::ConfigFile store{updaterDomain()};
  store.SetInt(String("UpdateInterval"), value >= int(kIntervalCount) ? 0 : value);
}

// Safe to call with any unsigned value: 2 gives "Weekly", and 4 or more gives an empty string
// instead of reading past the array.
String UpdateIntervalName(unsigned value) { return String(value < kIntervalCount ? kIntervalNames[value] : ""); }

// The numbers 3, 2, 3, 1, 0 agree with the buttons, sliders, check boxes, combo boxes and other
// widgets filed in slots below, so a new slot needs its number raised too. plugin_ is declared
// before global_, so it is already set when the element lookup uses it.
VarnelGeneral::VarnelGeneral(Frame* frame, Window* parent)
    : Base(frame, parent, String("General"), kHelpTopic, 3, 2, 3, 1, 0),
      plugin_(pluginOfFrame(frame)),
      global_(elementOf(plugin_, "Global")) {
  setDynamicLayout(LayoutCodeMade);
  // The three lookups give null when there is no "Global" element. The widgets are still made,
  // with a null controller, so the page's slots are filled either way.
  const auto boolParam = [this](const char* name) {
    return global_ ? global_->GetBoolController(String(name)) : nullptr;
  };
  const auto enumParam = [this](const char* name) {
    return global_ ? global_->GetEnumController(String(name)) : nullptr;
  };
  const auto floatParam = [this](const char* name) {
    return global_ ? global_->GetFloatController(String(name)) : nullptr;
  };
  const auto checkBox = [&](Window* parent_, unsigned slot, const char* name, const char* label, const char* param,
                            const char* tip) {
    auto* box = new SaffronProperCheckBox(frame, parent_, String(name), String(label), boolParam(param),
                                          checkBoxTraits());
    setProductToolTip(box, tip);
    // The slot is how appendFocusChain and onLowLatencyChanged find the box later; a box left out
    // of its slot would be missed by both.
    checkBoxes[slot] = box;
    return box;
  };
  const auto slider = [&](unsigned slot, const char* name, const char* label, const char* param, const char* tip) {
    auto* group = new SaffronProperSliderGroup(frame, this, String(name), String(label), OrientationHorizontal,
                                               floatParam(param));
    group->setDecimalPlaces(0);
    setProductToolTip(group, tip);
    sliderGroups[slot] = group;
  };
  const auto stepper = [&](Window* parent_, unsigned slot, const char* name, const char* param, const char* tip) {
    auto* button = new SaffronDialogButton(frame, parent_, String(name), enumParam(param), String());
    setProductToolTip(button, tip);
    buttons[slot] = button;
  };
  // Unlike the helpers above, this one fills no slot. Its callers keep the pointer themselves, in
  // a member for the two dialog buttons and in a slot for the updater button.
  const auto pushButton = [&](const char* name, const char* caption, const char* tip) {
    auto* button = new SaffronDialogButton(frame, this, String(name), String(caption));
    setProductToolTip(button, tip);
    return button;
  };

  makeBracket(frame, this, "Graphics");
  checkBox(this, kToolTipsBox, "Enable ToolTips CheckBox", "Show tooltips", "Global Enable ToolTips",
           "If you don't like tooltips like this one :) turn them off with this option");
  checkBox(this, kAnimatedFocusBox, "Enable Animated Focus CheckBox", "Enable animated focus",
           "Global Enable Animated Focus",
           "Turns on/off the animation of the white focus brackets that indicate the currently selected control");
  slider(kFPSSlider, "FPS Slider", "Frame rate limiter", "Global FPS",
         "Adjusts the speed (frames per second) used to display and update %1's meters");
  slider(kOpacitySlider, "Opacity Slider", "Opacity", kOpacity,
         "Adjusts the transparency of the %1 UI. Lower the opacity to work with %2 and view the windows behind the "
         "%3 UI");
  // Follows the parameter, not the slider, so a change made elsewhere also reaches the window. The
  // starting value is applied separately near the end of the constructor, as a connection reports
  // later changes only.
  if (Controller::FloatParam* opacity = floatParam(kOpacity))
    opacity->valueChanged.connect(this, [this](const float& percent) { applyOpacity(percent); });

  BracketSet* performance = makeBracket(frame, this, "Performance");
  // This button is a child of the bracket itself, whereas the page's other steppers and check
  // boxes are children of the page.
  stepper(performance, kLevelBufferButton, "Levels Buffer Size Button", "Level Forced Buffer Size",
          "Sets the buffer size required by the level meters. For best performance, set this close to your host's "
          "hardware buffer size");

  makeBracket(frame, this, "Host");
  SaffronProperCheckBox* lowLatency =
      checkBox(this, kLowLatencyBox, "Enable Low Latency CheckBox", "Low latency\nprocessing", kLowLatency,
               "Helps reduce latency in Pro Tools, but will cause higher CPU usage");
  lowLatency->setProperty<unsigned int>("Color", getPaletteColor(String("TouchscreenPrimaryColor")).value_or(0u));
  if (Controller::BoolParam* p = boolParam(kLowLatency))
    p->valueChanged.connect(this, [this](const bool&) { onLowLatencyChanged(); });
  // Without a plug-in the format counts as kHostFormatSA, so the box is hidden. It is shown just
  // for the two RT formats; in the others it still exists, keeps its slot and stays bound to its
  // parameter.
  const uint32_t format = plugin_ ? plugin_->GetHostFormat() : kHostFormatSA;
  if (format != kHostFormatDPM_RT && format != kHostFormatAAX_RT) lowLatency->hide();

  bufferSize_ = new Varnel::BufferSizeDialog(frame, this, plugin_);
  bufferSize_->setRegistersWithAccessibility(true);
  // Passes the dialog's help topic on through the page's own helpRequested, so a listener on the
  // page hears requests from its dialogs as well.
  bufferSize_->helpRequested.connect(this, [this](const unsigned int& topic) { helpRequested(topic); });
  bufferSizeButton_ = pushButton("Buffer Size Dialog Button", "View Buffers...",
                                 "Monitor the buffer sizes being used by your host application");
  // The cast is valid because pushButton has just returned a SaffronDialogButton; the member is
  // held as a plain Window pointer.
  static_cast<SaffronDialogButton*>(bufferSizeButton_)->clicked.connect(this, [this]() { showBufferSizeDialog(); });

  hostSync_ = new Varnel::HostSyncDialog(frame, this, plugin_);
  hostSync_->setRegistersWithAccessibility(true);
  hostSync_->helpRequested.connect(this, [this](const unsigned int& topic) { helpRequested(topic); });
  hostSyncButton_ = pushButton("Host Sync Viewer Dialog Button", "Host Sync...",
                               "View information on the settings of your current session/host application");
  static_cast<SaffronDialogButton*>(hostSyncButton_)->clicked.connect(this, [this]() { showHostSyncViewer(); });

  makeBracket(frame, this, "Other");
  makeLabel(frame, this, "Keyboard Support Text", "Keyboard");
  makeLabel(frame, this, "Keyboard Support Second Text", "support:");
  stepper(this, kKeyboardButton, "Keyboard Support Button", "Global Keyboard Support Mode",
          "Sets the amount of keyboard support");

  makeBracket(frame, this, "Updates");
  makeLabel(frame, this, "Update Interval Text", "Check for updates:");
  std::vector<String> names;
  for (unsigned i = 0; i < kIntervalCount; ++i) names.push_back(UpdateIntervalName(i));
  // This parameter lives in memory and belongs to the page, not to the "Global" element, which is
  // why it is filled from the preference store here and is absent from getParams. Its range of 0
  // to 3 follows from kIntervalCount.
  interval_ = new Controller::EnumParamMemory(2, value_range<unsigned int>(0, kIntervalCount - 1), names);
  adopt(interval_);
  {
    // A stored value out of range is kept out by the parameter's range.
    const int stored = GetUpdateInterval();
    // A stored 2 selects "Weekly"; 7 or -1 selects "Never". This must come before valueChanged is
    // connected below, or merely opening the page would write the value back to the preferences.
    interval_->setInOneGesture(stored >= 0 && stored < int(kIntervalCount) ? unsigned(stored) : 0u);
  }
  auto* intervalBox = new SaffronProperComboBox(frame, this, String("Update Interval ComboBox"), String(), interval_);
  setProductToolTip(intervalBox, "Set how often %1 automatically checks for updates");
  comboBoxes[kUpdateIntervalCombo] = intervalBox;
  interval_->valueChanged.connect(this, [this](const unsigned int&) { onUpdateIntervalChanged(); });

  auto* runUpdater = pushButton("Run Updater Button", "Check Now", "Manually check for %1 updates");
  buttons[kRunUpdaterButton] = runUpdater;
  runUpdater->clicked.connect(this, [this]() { checkForUpdatesNow(); });

  // Brings the window in line with the current setting once, before the user touches the slider.
  if (Controller::FloatParam* opacity = floatParam(kOpacity)) applyOpacity(opacity->get());

  setLayoutName(String("Layout_GeneralOptionTab"));
  loadLayout();
}

VarnelGeneral::~VarnelGeneral() = default;

// Does nothing without a plug-in, without an open editor, or when the editor is not a
// MainPluginWindow, since the dynamic cast then gives null.
void VarnelGeneral::applyOpacity(float percent) {
  if (auto* main = plugin_ ? dynamic_cast<MainPluginWindow*>(plugin_->GetEditor()) : nullptr) main->setOpacity(percent);
}

// The state is read from the check box, not from the parameter whose signal leads here, so the box
// must already show the new value. A plug-in that is a MeteringEditorHost takes the setting
// through that interface; any other gets the plug-in's own call.
void VarnelGeneral::onLowLatencyChanged() {
  if (!plugin_ || !checkBoxes[kLowLatencyBox]) return;
  const bool on = checkBoxes[kLowLatencyBox]->isChecked();
  if (auto* host = dynamic_cast<MeteringEditorHost*>(plugin_))
    host->setLowLatencyBuffers(on);
  else
    plugin_->SetLowLatencyBuffers(1, on);
}

void VarnelGeneral::showBufferSizeDialog() { bufferSize_->open(); }
void VarnelGeneral::showHostSyncViewer() { hostSync_->open(); }

void VarnelGeneral::onUpdateIntervalChanged() {
  const unsigned v = interval_->get();
  SetUpdateInterval(v < kIntervalCount ? int(v) : 0);
}

void VarnelGeneral::checkForUpdatesNow() { checkForUpdatesRequested(); }

// The order here is the focus order and differs from the order of creation: both dialog buttons
// come before the low-latency box. That box is listed even when it is hidden for the host format.
void VarnelGeneral::appendFocusChain(std::vector<Window*>& chain) {
  appendExisting(chain, {checkBoxes[kToolTipsBox], checkBoxes[kAnimatedFocusBox], sliderGroups[kFPSSlider],
                         sliderGroups[kOpacitySlider], buttons[kLevelBufferButton], bufferSizeButton_,
                         hostSyncButton_, checkBoxes[kLowLatencyBox], buttons[kKeyboardButton],
                         comboBoxes[kUpdateIntervalCombo], buttons[kRunUpdaterButton]});
}

// Looks the element up again instead of using global_, so the entries come from the element found
// at the time of the call.
Base::ParamList VarnelGeneral::getParams() {
  DSP::ElementDispatcher* global = elementOf(plugin_, "Global");
  ParamList params{boolEntry(global, "Global Enable ToolTips"),  boolEntry(global, "Global Enable Animated Focus"),
                   boolEntry(global, kLowLatency),                floatEntry(global, "Global FPS"),
                   floatEntry(global, kOpacity),                  enumEntry(global, "Global Keyboard Support Mode"),
                   enumEntry(global, "Level Forced Buffer Size")};
  return presentEntries(params);
}

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
