/*
 * Builds the page of general settings and ties its controls to four stores: the global element's
 * parameters, the config file passed in, an analytics store and the updater's store. The
 * constructor makes the controls, connects them to the handlers below, loads the layout and
 * applies the colors, in that order. Controls sit in the base class's slot lists, where a slot can
 * stay null. With a plugin the page also creates three host dialogs, which its buttons toggle and
 * closeHostDialogs closes together. Only what getParams lists takes part in the base class's
 * parameter snapshot and reset.
 */
#include "ui/panels/dialogs/options/GeneralOptionTab.h"

#include <variant>

#include "PluginCore/Plugin.h"
#include "PluginCore/PluginDefinition.h"
#include "TsBase/Util/ConfigFile.h"
#include "app-frame/Analytics.h"
#include "app-frame/Updater.h"
#include "controller/ParamConfigFile.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/core/Canvas.h"
#include "ui/panels/dialogs/BufferSizeDialog.h"
#include "ui/panels/dialogs/DelayCompensationDialog.h"
#include "ui/panels/dialogs/HostSyncViewer.h"
#include "ui/panels/dialogs/ModuleOptionTab.h"
#include "ui/panels/plugin-window/MainPluginWindow.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroCheckBox.h"
#include "ui/widgets/product/TavroComboBox.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/product/TavroSliderGroup.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

namespace {

// The position in this list is the number stored for the interval, 0 for Never up to 3 for
// Monthly, so reordering would change what stored settings mean. The count below and the limit of
// 3 in the write path must follow its length.
const char* const kUpdateItems[] = {"Never", "Daily", "Weekly", "Monthly"};
constexpr unsigned int kUpdateItemCount = 4;

SaffronProperCheckBox::Traits filledTraits() {
  SaffronProperCheckBox::Traits traits;
  traits.filledImage = true;
  return traits;
}

// The bool setting of the global element, or null (and noted among the
// left-out settings) when the element or the setting is missing.
Controller::BoolParam* findBool(DSP::ElementDispatcher* global, const char* name) {
  const SettingRef setting{global, name, SettingKind::Bool};
  const Base::ParamRef param = findSetting(setting);
  if (!isSet(param)) collectSettings({setting});
  return std::get<Controller::BoolParam*>(param);
}

void setToolTip(Window* window, const char* text) { window->setProperty<String>("ToolTip", String(text)); }

void showIn(Window* window, bool shown) {
  if (shown)
    window->show();
  else
    window->hide();
}

// Opens the dialog, or closes it when it is showing.
template <typename D>
void toggle(D* dialog) {
  if (!dialog) return;
  if (dialog->isVisible())
    dialog->close();
  else
    dialog->open();
}

}  // namespace

// Fills at most four of the seven button slots, two of the three slider slots and six of the eight
// check box slots, so loops over these lists must skip nulls. Without a plugin the host controls
// are still made, but hidden, and the buttons among them are not connected.
General::General(Frame* frame, Window* parent, DSP::ElementDispatcher* global, Util::ConfigFile* config,
                 Plugin* plugin)
    : Base(frame, parent, String("General"), 1, 7, 3, 8, 3, 0), plugin_(plugin), global_(global), config_(config) {
  const bool inPlugin = plugin_ != nullptr;

  // The store is made and synchronized first because the parameter is built on a raw pointer to
  // it.
  analyticsStore_.reset(new Util::ConfigFile(String(kAnalyticsDomain)));
  analyticsStore_->Synchronize();
  analyticsParam_.reset(new Controller::BoolParamConfigFile(false, analyticsStore_.get(), String(kAnalyticsKey), true));

  // A control whose setting the global element does not answer is not made:
  // its slot stays null, and it is out of getParams and the Tab order.
  const auto globalBox = [&](unsigned int slot, const char* name, const char* label, const char* param,
                             const char* tip) -> TavroCheckBox* {
    Controller::BoolParam* bound = findBool(global_, param);
    if (!bound) return nullptr;
    auto* box = new TavroCheckBox(frame, this, String(name), String(label), bound, filledTraits(),
                                  TavroCheckBox::TavroCheckBoxColorDefault);
    setToolTip(box, tip);
    checkBoxes[slot] = box;
    return box;
  };
  const auto slider = [&](unsigned int slot, const char* name, const char* label, const char* param,
                          const char* tip) -> TavroSliderGroup* {
    TavroSliderGroup* group = makeBoundSliderGroup(frame, this, global_, param, name, label);
    if (!group) return nullptr;
    group->setDecimalPlaces(0);
    setToolTip(group, tip);
    sliderGroups[slot] = group;
    return group;
  };
  const auto combo = [&](unsigned int slot, const char* name, const char* label, const char* param,
                         const char* tip) -> TavroComboBox* {
    TavroComboBox* box = makeBoundComboBox(frame, this, global_, param, name, label);
    if (!box) return nullptr;
    setToolTip(box, tip);
    comboBoxes[slot] = box;
    return box;
  };
  const auto button = [&](unsigned int slot, const char* name, const char* caption, const char* tip) {
    auto* b = new TavroPushButton(frame, this, String(name), String(caption), ButtonOptionNone);
    if (tip) setToolTip(b, tip);
    buttons[slot] = b;
    return b;
  };

  globalBox(kMetersBox, "Enable Meters CheckBox", "Enable meters", "Global Enable Meters",
            "Turns on/off all meters. Turn meters off to save processing power");
  globalBox(kToolTipsBox, "Enable ToolTips CheckBox", "Show tooltips", "Global Enable Tooltips",
            "If you don't like tooltips (like this one) turn them off here");
  slider(kFPSSlider, "FPS Slider", "Frame rate limiter", "Global FPS",
         "The speed (frames per second) used to display and update meters. Faster frame rates are smoother, but "
         "require more CPU");
  SliderGroup* opacity = slider(kOpacitySlider, "Opacity Slider", "Opacity", "Global Opacity", "Adjusts the transparency");
  if (opacity) {
    // Hidden outside a plugin, yet "Global Opacity" stays in getParams, so a snapshot and a reset
    // cover it all the same.
    showIn(opacity, inPlugin);
    opacity->setReadoutVisible(inPlugin);
  }
  globalBox(kInactiveOverlayBox, "Show Panel Inactive Overlay CheckBox", "Dim controls when\nbypassed",
            "Global Show Panel Inactive Overlay",
            "Turns on/off the dimming effect over touchscreens when bypass is enabled");
  combo(kHistoryDepthCombo, "History Depth ComboBox", "History Depth", "Global History Depth",
        "Sets how many undo levels are remembered in the History dialog");
  if (Window* keyboard = combo(kKeyboardSupportCombo, "Keyboard Support ComboBox", "Keyboard Support",
                               "Global Keyboard Support",
                               "Sets the level of keyboard shortcut support to None, Minimal (TAB/Enter/arrow keys only) "
                               "or Full. Use Minimal or None to avoid conflicts with your host's keyboard shortcuts"))
    showIn(keyboard, inPlugin);

  hostLabel_ = new Text(frame, this, String("Host Title"), String("Host"), checked_value<unsigned int>(),
                        LayoutFactoryMade, checked_value<Point>(), checked_value<unsigned int>(),
                        checked_value<String>(), true);
  showIn(hostLabel_, inPlugin);

  TavroPushButton* delayButton =
      button(kDelayCompensationButton, "Delay Compensation Dialog Button", "Delay Compensation...",
             "Allows you to enable delay compensation in hosts that support it - compensates for the latency "
             "introduced by Halvane");
  showIn(delayButton, inPlugin);
  TavroPushButton* bufferButton = button(kBufferSizeButton, "Buffer Size Dialog Button", "View Buffers...",
                                         "Lets you inspect your host application's audio interface buffer sizes");
  showIn(bufferButton, inPlugin);
  TavroPushButton* syncButton = button(kHostSyncButton, "Host Sync Viewer Dialog Button", "Host Sync...",
                                       "Displays info about your host's current session, transport state, etc");
  showIn(syncButton, inPlugin);

  if (inPlugin) {
    delayCompensation_ = new DelayCompensation(frame, nullptr, plugin_);
    // The tab passes on the help requests of its dialogs through its own signal, so a listener
    // needs to connect to the tab only.
    delayCompensation_->helpRequested.connect(this, [this](unsigned int id) { helpRequested(id); });
    delayCompensation_->hidden.connect(this, [this]() { delayCompensationDismissed(); });
    delayButton->clicked.connect(this, [this]() { onDelayCompensationClicked(); });

    bufferSize_ = new BufferSize(frame, nullptr, plugin_);
    bufferSize_->helpRequested.connect(this, [this](unsigned int id) { helpRequested(id); });
    bufferSize_->hidden.connect(this, [this]() { bufferSizeDismissed(); });
    bufferButton->clicked.connect(this, [this]() { onBufferSizeClicked(); });

    hostSync_ = new HostSyncViewer(frame, nullptr, plugin_);
    hostSync_->helpRequested.connect(this, [this](unsigned int id) { helpRequested(id); });
    hostSync_->hidden.connect(this, [this]() { hostSyncDismissed(); });
    syncButton->clicked.connect(this, [this]() { onHostSyncClicked(); });

    Controller::FloatParam* opacityParam = global_ ? global_->GetFloatController(String("Global Opacity")) : nullptr;
    // The cast gives null when there is no editor or it is another kind of window, and then
    // nothing is connected. Since valueChanged reports only later changes, the current value is
    // also applied once by hand.
    if (auto* main = dynamic_cast<MainPluginWindow*>(plugin_->GetEditor())) {
      if (opacityParam) {
        opacityParam->valueChanged.connect(main, [main](const float& percent) { main->setOpacity(percent); });
        main->setOpacity(opacityParam->get());
      }
    }
  }

  TavroCheckBox* lowLatency =
      globalBox(kLowLatencyBox, "Enable Low Latency CheckBox", "Low latency\nRTAS/AAX processing",
                "Global Enable Low Latency Buffers", "Helps reduce latency in Pro Tools, but will cause higher CPU usage");
  if (lowLatency) {
    // A non-null box proves that global_ and this setting exist, so neither is tested again.
    global_->GetBoolController(String("Global Enable Low Latency Buffers"))
        ->valueChanged.connect(this, [this](const bool&) { onLowLatencyChanged(); });
    lowLatency->hide();
  }

  // Has no parameter behind it: onModulePresetToggled writes the config file at once, and the
  // setting is not in getParams, so its value is not among the parameters that Cancel puts back.
  auto* modulePreset = new TavroCheckBox(frame, this, String("Module Preset Manager Checkbox"),
                                         String("Module Preset Manager changes\nwith module selection"),
                                         static_cast<Controller::BoolParam*>(nullptr), SaffronProperCheckBox::Traits(),
                                         TavroCheckBox::TavroCheckBoxColorDefault);
  checkBoxes[kModulePresetBox] = modulePreset;
  modulePreset->userToggled.connect(this, [this]() { onModulePresetToggled(); });
  modulePreset->setChecked(config_ ? config_->GetBool(String(kModulePresetKey), true) : true);

  updateLabel_ = new Text(frame, this, String("Check For Updates Text"), String("Check for Updates:"),
                          checked_value<unsigned int>(), LayoutFactoryMade, checked_value<Point>(),
                          checked_value<unsigned int>(0xFFCCCCCCu), checked_value<String>(), true);

  auto* interval = new TavroComboBox(frame, this, String("Update Interval ComboBox"), String(""),
                                     static_cast<Controller::EnumParam*>(nullptr));
  comboBoxes[kUpdateIntervalCombo] = interval;
  interval->userSelectedIndex.connect(this, [this](unsigned int index) { onUpdateIntervalChanged(index); });
  for (const char* item : kUpdateItems) interval->addItem(String(item));
  // The cast folds both range checks into one: a stored -1 becomes 4294967295, fails the test
  // against 4, and no selection is made.
  const unsigned int stored = static_cast<unsigned int>(readUpdateInterval());
  if (stored < kUpdateItemCount) interval->setSelection(checked_value<unsigned int>(stored));

  TavroPushButton* checkNow = button(kRunUpdaterButton, "Run Updater Button", "Check Now", nullptr);
  checkNow->clicked.connect(this, [this]() { onCheckNowClicked(); });

  // In a plugin the box shows only for the module ID "Tavro7"; outside one it is not hidden here.
  if (inPlugin && plugin_->GetPluginDefinition().GetModuleID() != String("Tavro%1").Arg(7)) modulePreset->hide();

  auto* analytics = new TavroCheckBox(frame, this, String("Enabled Analytics CheckBox"), String("Enable Analytics"),
                                      analyticsParam_.get(), SaffronProperCheckBox::Traits(),
                                      TavroCheckBox::TavroCheckBoxColorDefault);
  checkBoxes[kAnalyticsBox] = analytics;
  analyticsParam_->valueChanged.connect(this, [this](const bool& enabled) { onAnalyticsChanged(enabled); });

  // Replaces the layout mode set by the Base constructor. This comes after the controls are made:
  // OnLayoutLoaded, for one, works on the keyboard box's slot.
  setDynamicLayout(LayoutFactoryMade);
  setLayoutName(String("Layout_GeneralOptionTab"));
  loadLayout();
  // The widgets now exist and can take their colors. The qualified name spells out that this
  // class's version runs, as virtual calls in a constructor do anyway.
  General::onPaletteChanged();
}

General::~General() = default;

// Overrides the layout's position for the keyboard box but keeps its size. This is done only in a
// plugin, since the box is hidden elsewhere; the slot is null when the global element lacks the
// setting.
void General::OnLayoutLoaded() {
  if (!plugin_) return;
  Window* keyboard = comboBoxes[kKeyboardSupportCombo];
  if (!keyboard) return;
  keyboard->setBounds(573, 98, keyboard->getWidth(), keyboard->getHeight());
}

// Order matters: the loop gives the secondary color to every check box, and the low latency box is
// then overwritten with the touchscreen color that the sliders use. A palette without an entry
// yields 0.
void General::onPaletteChanged() {
  const checked_value<unsigned int> secondary = getPaletteColor(String("DialogSecondaryColor"));
  const unsigned int c = secondary.valid() ? secondary.get() : 0u;
  for (CheckBox* box : checkBoxes)
    if (box) box->setProperty<unsigned int>("Color", c);
  const auto touchscreen = [this]() {
    const checked_value<unsigned int> color = getPaletteColor(String("TouchscreenPrimaryColor"));
    return color.valid() ? color.get() : 0u;
  };
  for (unsigned int slot : {kFPSSlider, kOpacitySlider})
    if (sliderGroups[slot]) sliderGroups[slot]->setProperty<unsigned int>("Color", touchscreen());
  if (checkBoxes[kLowLatencyBox]) checkBoxes[kLowLatencyBox]->setProperty<unsigned int>("Color", touchscreen());
}

// The Tab order is the order of this list, not that of creation: the low latency box is made after
// the history depth box but comes before it here. Slots of missing controls are passed as null.
void General::appendFocusChain(std::vector<Window*>& chain) {
  appendExisting(chain, {checkBoxes[kMetersBox], checkBoxes[kToolTipsBox], sliderGroups[kFPSSlider],
                         sliderGroups[kOpacitySlider], checkBoxes[kInactiveOverlayBox],
                         buttons[kDelayCompensationButton], buttons[kBufferSizeButton], buttons[kHostSyncButton],
                         checkBoxes[kLowLatencyBox], comboBoxes[kHistoryDepthCombo],
                         comboBoxes[kKeyboardSupportCombo], comboBoxes[kUpdateIntervalCombo],
                         buttons[kRunUpdaterButton]});
}

// With every setting found the list has nine entries; without a global element it has one, the
// analytics setting. The snapshot stores values in this order and without names, so a new entry
// needs a fixed place, and the element must answer alike at saving and restoring.
ParamList General::getParams() {
  ParamList params;
  if (global_) {
    // A missing controller is left out rather than handed on as null.
    const auto addBool = [&](const char* name) {
      if (Controller::BoolParam* p = global_->GetBoolController(String(name))) params.emplace_back(p);
    };
    const auto addFloat = [&](const char* name) {
      if (Controller::FloatParam* p = global_->GetFloatController(String(name))) params.emplace_back(p);
    };
    const auto addEnum = [&](const char* name) {
      if (Controller::EnumParam* p = global_->GetEnumController(String(name))) params.emplace_back(p);
    };
    addBool("Global Enable Meters");
    addBool("Global Enable Tooltips");
    addFloat("Global FPS");
    addFloat("Global Opacity");
    addBool("Global Show Panel Inactive Overlay");
    addBool("Global Enable Low Latency Buffers");
    addEnum("Global History Depth");
    addEnum("Global Keyboard Support");
  }
  params.emplace_back(static_cast<Controller::BoolParam*>(analyticsParam_.get()));
  return params;
}

void General::closeHostDialogs() {
  // The constructor makes the three dialogs together, so either all can be closed or there are
  // none.
  if (!plugin_ || !delayCompensation_ || !bufferSize_ || !hostSync_) return;
  bufferSize_->close();
  hostSync_->close();
  delayCompensation_->close();
}

int General::readUpdateInterval() {
  // Opens the updater's store anew for each read; the fallback of 0 means Never.
  Util::ConfigFile store{String(Updater::kDomain)};
  return store.GetInt(String(Updater::kIntervalKey), 0);
}

void General::writeUpdateInterval(int value) {
  Util::ConfigFile store{String(Updater::kDomain)};
  // Values above 3 are stored as 0, so 4 would become Never. Negative ones pass unchanged.
  store.SetIntForHost(String(Updater::kIntervalKey), value > 3 ? 0 : value);
}

void General::onDelayCompensationClicked() { toggle(delayCompensation_); }
void General::onBufferSizeClicked() { toggle(bufferSize_); }
void General::onHostSyncClicked() { toggle(hostSync_); }

void General::onCheckNowClicked() {
  // The message appears only when LaunchUpdater returns false; the counter records how often that
  // happened.
  if (LaunchUpdater(false, config_)) return;
  ++missingUpdaterReports_;
  Native::showMessage(nullptr, String("Check for Updates"), String(kNoUpdaterMessage));
}

void General::onLowLatencyChanged() {
  if (!plugin_ || !checkBoxes[kLowLatencyBox]) return;
  // Reads the check box and not the signal's value, so the box must already follow the parameter
  // when this runs.
  plugin_->SetLowLatencyBuffers(1, checkBoxes[kLowLatencyBox]->isChecked());
}

void General::onUpdateIntervalChanged(unsigned int index) {
  // The limit is applied while the index is still unsigned: 4294967295 cast first would become -1
  // and slip past the test for values above 3 in writeUpdateInterval.
  writeUpdateInterval(index > 3 ? 0 : static_cast<int>(index));
}

void General::onModulePresetToggled() {
  // Flips the stored value rather than reading the box, then sets the box from the result, so with
  // a config file the two agree after each click.
  const bool next = !(config_ ? config_->GetBool(String(kModulePresetKey), true) : true);
  if (config_) config_->SetBool(String(kModulePresetKey), next);
  checkBoxes[kModulePresetBox]->setChecked(next);
}

void General::onAnalyticsChanged(bool enabled) {
  // The command lives on the stack, so it is valid only while executeCommand runs. Without a
  // canvas it is not sent.
  Command::EnableAnalyticsCommand command(enabled);
  command.data = this;
  if (Canvas* canvas = getCanvas()) canvas->executeCommand(command);
}

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
