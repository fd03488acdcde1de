/*
 * Builds and paints one lane tile: a picture chosen by the selected, bypassed and solo-muted
 * state, with buttons, a gain meter and, for a hosted plug-in, a shortened name. Pictures travel
 * through styled properties: applyModuleImages sets four property values, and the change handlers
 * connected in addProperties load the bitmaps that currentImage later picks from. Button clicks
 * first report an undo step; a solo click then invokes a command with the tile as its data, so
 * that the lane can switch the other solos off. The base class supplies label and selected, which
 * layout and drawing read.
 */
#include "ui/panels/chain/FilterGraphThumbnail.h"

#include <algorithm>

#include <boost/any.hpp>

#include "TsBase/Util/PropertyTypes.h"
#include "app-frame/CommandManager.h"
#include "controller/Param.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/views/analysis/LevelDifferenceView.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/product/TavroPushButton.h"

namespace UI {

const char* const FilterGraphThumbnail::kSoloClickedCommand = "Module Solo Clicked";

namespace {

const char* const kActiveImage = "Thumbnail Active Image";
const char* const kInactiveImage = "Thumbnail Inactive Image";
const char* const kBypassedActiveImage = "Thumbnail Bypassed Active Image";
const char* const kBypassedImage = "Thumbnail Bypassed Image";
const char* const kShowChildElements = "Show Child Elements";
const char* const kSoloMuteController = "Solo Mute Controller";
const char* const kInputStream = "Input Level Meter Stream";
const char* const kOutputStream = "Output Level Meter Stream";

const char* const kFolder = "UI/png/Signal Chain/";
const char* const kBlankActive = "UI/png/Signal Chain/active_blank_module.png";
const char* const kBlankInactive = "UI/png/Signal Chain/inactive_blank_module.png";
const char* const kDefaultBypassed = "UI/png/Signal Chain/equalizer_icon_enabled.png";

const char* const kTextColor = "FiltergraphThumbnailTextColor";
const char* const kTrackPaletteID = "Track Palette ID";

// Hosted plug-in names are cut to this width (pixels), and to the tile's
// room right of its buttons, which end before x = kNameLeft.
const int kNameWidth = 104;
const int kNameLeft = 23;
const unsigned int kNameFont = 5;
// Half the length of the "Add Module" tile's plus, in pixels.
const int kPlusArm = 9;

// The gain meter: 12 x 87 at top 5, its left 17 pixels from the right edge.
const int kMeterRightInset = 17;
const int kMeterTop = 5;
const int kMeterWidth = 12;
const int kMeterHeight = 87;
const int kMeterBottomInset = 3;

struct ModuleStem {
  const char* element;
  const char* stem;
};

const ModuleStem kStems[] = {
    {"Equalizer", "equalizer_button"},       {"Post Equalizer", "post_equalizer_button"},
    {"Exciter", "exciter_button"},           {"Dynamics", "dynamics_button"},
    {"Dynamic EQ", "dynamic_eq_button"},     {"Stereo Imager", "imager_button"},
    {"Maximizer", "maximizer_button"},       {"Vintage Limiter", "vintage_limiter_button"},
    {"Vintage EQ", "vintage_eq_button"},     {"Vintage Compressor", "vintage_compressor_button"},
    {"Vintage Tape", "vintage_tape_button"},
};
const char* const kHostedStem = "mod_third_party";

// An image that loads but is empty is turned into null too, so callers need one null test before
// they read its rectangle or draw it.
std::shared_ptr<DIBits> loadPicture(const String& name) {
  std::shared_ptr<DIBits> image = loadEmbeddedImage(name, true, 0.0f);
  return image && !image->isEmpty() ? image : nullptr;
}

// The value a key path names through a publisher; empty when the walk fails.
boost::any lookUp(Controller::KeyValueCoding* publisher, const String& keyPath) {
  // Callers go on with the pointer form of any_cast, which gives null both for an empty any and
  // for one of another type, so a failed walk and a wrong type end the same way.
  if (!publisher || keyPath.IsEmpty()) return boost::any();
  try {
    return publisher->getValueForKeyPath(keyPath);
  } catch (...) {
    return boost::any();
  }
}

}  // namespace

// The order of the steps matters: the blank pictures come first as a fallback, the child controls
// next because the property handlers and the label colour use them, then addProperties, and after
// it applyModuleImages, whose property changes need the connected handlers. The element string
// goes both to the base class and to elementName, so it is copied, not moved.
FilterGraphThumbnail::FilterGraphThumbnail(Frame* frame, Window* parent, String name, String element,
                                           Controller::BoolParam* bypass, Controller::BoolParam* solo,
                                           Controller::BoolParam* presetBrowser, unsigned int idx, bool hosted)
    : FilterGraphBox(frame, parent, std::move(name), element, false),
      index(idx),
      elementName(element),
      hostedPlugin(hosted) {
  addStyleClass("FilterGraphThumbnail");
  activeImage = loadPicture(String(kBlankActive));
  bypassedActiveImage = activeImage;
  inactiveImage = loadPicture(String(kBlankInactive));
  bypassedImage = inactiveImage;

  removeButton = new TavroPushButton(frame, this, String("Remove Button"), String(), ButtonOptionCross);
  removeButton->setProperty<String>("Bits Normal", String("UI/png/Signal Chain/x_button_inactive.png"));
  removeButton->setProperty<String>("Bits Pressed", String("UI/png/Signal Chain/x_button_active.png"));
  removeButton->clicked.connect(this, [this]() { removeRequested(index); });
  removeButton->setPosition(6, 6);
  removeButton->setProperty<String>("ToolTip", String("Removes this module from the signal chain"));

  soloButton = new TavroOnOffButton(frame, this, String("Solo Button"), solo, ONOFF_BUTTON::BUTTON_OPTION_SOLO, false);
  soloButton->setProperty<String>("Bits On", String("UI/png/Signal Chain/solo_button_active.png"));
  soloButton->setProperty<String>("Bits Off", String("UI/png/Signal Chain/solo_button_inactive.png"));
  soloButton->setPosition(5, 51);
  soloButton->doubleClickEnabled = true;
  soloButton->clicked.connect(this, [this]() { onSoloClicked(); });
  soloButton->setProperty<String>("ToolTip", String("Bypasses all processing in all other modules"));

  bypassButton =
      new TavroOnOffButton(frame, this, String("Bypass Button"), bypass, ONOFF_BUTTON::BUTTON_OPTION_POWER, false);
  if (bypass) {
    bypassed = bypass->get();
    // The tile's picture and name show the bypass too, so a change made
    // elsewhere (the module page, an undo) shows on the tile.
    bypassConnection = bypass->valueChanged.connect(this, [this](const bool& value) {
      // If onBypassClicked has already stored this value, the report stops here instead of
      // repainting the tile a second time.
      if (bypassed == value) return;
      bypassed = value;
      updateLabelColor();
      invalidate();
    });
  }
  // Lit while the module plays, that is while its bypass is off.
  bypassButton->setProperty<bool>("Inverted", true);
  bypassButton->setProperty<String>("Bits On", String("UI/png/Signal Chain/power_button_active.png"));
  bypassButton->setProperty<String>("Bits Off", String("UI/png/Signal Chain/power_button_inactive.png"));
  bypassButton->setPosition(5, 71);
  bypassButton->doubleClickEnabled = true;
  bypassButton->clicked.connect(this, [this]() { onBypassClicked(); });
  bypassButton->setProperty<String>("ToolTip", String("Bypasses all processing in this module"));

  levelMeter = new Meter::LevelDifferenceView(frame, this, String("Level Difference Meter"), nullptr, nullptr);
  levelMeter->setBounds(131, kMeterTop, kMeterWidth, kMeterHeight);
  levelMeter->setProperty<String>("Tick Palette ID", String("LightMeterColor"));
  levelMeter->setProperty<String>(kTrackPaletteID, String("SignalChainGainMeterTrackUnselectedColor"));
  levelMeter->setProperty<unsigned int>("Track Alpha Disabled", 100u);
  levelMeter->setProperty<unsigned int>("Track Border Pixels", 0u);
  levelMeter->setProperty<value_range<float>>("Meter Range", value_range<float>(-20.0f, 20.0f));
  levelMeter->setProperty<SliderScaleType>("Meter Scale", ScaleLog);
  levelMeter->setProperty<float>("Time Smoothing Coefficient", 0.0125f);
  levelMeter->setProperty<float>("Sampling Rate Smoothing Coefficient", 60.0f);

  presetButton = new TavroOnOffButton(frame, this, String("Preset Button"), presetBrowser,
                                      ONOFF_BUTTON::BUTTON_OPTION_NONE, false);
  presetButton->setPosition(4, 30);
  presetButton->doubleClickEnabled = true;
  presetButton->setProperty<String>("Bits On", String("UI/png/Signal Chain/modulepreset_btn_on.png"));
  presetButton->setProperty<String>("Bits Off", String("UI/png/Signal Chain/modulepreset_btn_off.png"));
  presetButton->setProperty<String>("ToolTip", String("Opens this module's preset manager"));

  addProperties();

  label->setVisible(hostedPlugin);
  // A null preset parameter hides the button, and a hosted plug-in goes without it even when it
  // has a parameter.
  presetButton->setVisible(!hostedPlugin && presetBrowser != nullptr);
  if (hostedPlugin) {
    label->setFixedSize(getWidth(), 12);
    label->setFont(checked_value<unsigned int>(kNameFont));
    updateLabelColor();
    // The whole name has to be saved before the label is cut, because layoutChildren starts from
    // it again when the tile gets wider; cutting the cut text would lose letters for good.
    fullName = label->getText();
    label->setText(label->ellipsize(fullName, kNameWidth, EllipsisMode::End));
  }
  setProperty<String>("ToolTip", elementName);
  applyModuleImages();
  setDynamicLayout(LayoutFactoryMade);
}

FilterGraphThumbnail::~FilterGraphThumbnail() {
  // The parameter outlives the tile and its slot captures this, so the connection has to end no
  // later than the tile.
  bypassConnection.disconnect();
  soloMuteConnections.clear();
  activeImage.reset();
  inactiveImage.reset();
  bypassedActiveImage.reset();
  bypassedImage.reset();
}

// Registers a property first and connects its handler second, so the defaults given here load
// nothing by themselves: the bitmaps set in the constructor stay until a value changes.
void FilterGraphThumbnail::addProperties() {
  namespace Types = Util::PropertyTypeName;
  struct Picture {
    const char* property;
    const char* fallback;
    std::shared_ptr<DIBits> FilterGraphThumbnail::*field;
  };
  const Picture pictures[] = {{kActiveImage, kBlankActive, &FilterGraphThumbnail::activeImage},
                              {kInactiveImage, kBlankInactive, &FilterGraphThumbnail::inactiveImage},
                              {kBypassedActiveImage, kDefaultBypassed, &FilterGraphThumbnail::bypassedActiveImage},
                              {kBypassedImage, kDefaultBypassed, &FilterGraphThumbnail::bypassedImage}};
  for (const Picture& p : pictures) {
    addStyledProperty<String>(p.property, Types::Image(), String(p.fallback));
    // Copied out of the loop's table, which is gone when the handler runs; the text itself is a
    // constant with static lifetime.
    const char* property = p.property;
    std::shared_ptr<DIBits> FilterGraphThumbnail::*field = p.field;
    getPropertyChangedSignal(property).connect(this, [this, property, field]() {
      this->*field = loadPicture(getProperty<String>(property).value_or(String()));
    });
  }
  addStyledProperty<bool>(kShowChildElements, Types::Bool(), true);
  getPropertyChangedSignal(kShowChildElements).connect(this, [this]() { onShowChildElementsChanged(); });
  addStyledProperty<String>(kSoloMuteController, Types::KeyPath(), String());
  getPropertyChangedSignal(kSoloMuteController).connect(this, [this]() { onSoloMuteControllerChanged(); });
  addStyledProperty<String>(kInputStream, Types::KeyPath(), String());
  getPropertyChangedSignal(kInputStream).connect(this, [this]() { onMeterStreamChanged(true); });
  addStyledProperty<String>(kOutputStream, Types::KeyPath(), String());
  getPropertyChangedSignal(kOutputStream).connect(this, [this]() { onMeterStreamChanged(false); });
}

// Example: "Dynamic EQ" finds the stem dynamic_eq_button, and the unselected picture becomes
// UI/png/Signal Chain/dynamic_eq_button_enabled.png. The bitmaps are loaded by the property
// handlers, not here.
void FilterGraphThumbnail::applyModuleImages() {
  String stem;
  for (const ModuleStem& s : kStems)
    if (elementName == String(s.element)) stem = String(s.stem);
  if (stem.IsEmpty() && hostedPlugin) stem = String(kHostedStem);
  // No stem, as for "Add Module": the properties stay untouched, and with them the blank pictures.
  if (stem.IsEmpty()) return;
  const String base = String(kFolder) + stem;
  setProperty<String>(kActiveImage, base + String("_enabled_selected.png"));
  setProperty<String>(kInactiveImage, base + String("_enabled.png"));
  setProperty<String>(kBypassedActiveImage, base + String("_bypassed_selected.png"));
  setProperty<String>(kBypassedImage, base + String("_bypassed.png"));
}

// Bypass and solo mute look the same, so either one selects the bypassed pair. The result refers
// to a member, and a picture property change can replace what it points to: use it at once, do not
// keep it.
const std::shared_ptr<DIBits>& FilterGraphThumbnail::currentImage() const {
  if (bypassed || soloMuted) return selected ? bypassedActiveImage : bypassedImage;
  return selected ? activeImage : inactiveImage;
}

void FilterGraphThumbnail::draw(DrawContext& dc) {
  const std::shared_ptr<DIBits>& image = currentImage();
  if (!image) return;
  dc.drawDIBits(image.get(), image->getRect(), Point(0, 0), getEffectiveAlpha());
  // The plus is placed from the label's top edge, so showAddCaption must have laid the label out:
  // a top of 40 centres the plus at y = 20.
  if (addCaption) {
    // The plus: two bars of the name's colour, centred above the name.
    const int cx = getWidth() / 2, cy = label->getRect().top / 2;
    const unsigned int colour = label->getProperty<unsigned int>("Color").value_or(0xFFFFFFFFu);
    const unsigned char alpha = static_cast<unsigned char>(getEffectiveAlpha());
    dc.fillRect(Rect(cx - kPlusArm, cx + kPlusArm, cy - 1, cy + 1), 1, colour, alpha);
    dc.fillRect(Rect(cx - 1, cx + 1, cy - kPlusArm, cy + kPlusArm), 1, colour, alpha);
  }
  Window::draw(dc);
}

// addCaption has to be set before layoutChildren, which otherwise returns before it places the
// label of a tile that is not hosted.
void FilterGraphThumbnail::showAddCaption() {
  addCaption = true;
  label->setFont(checked_value<unsigned int>(kNameFont));
  updateLabelColor();
  label->show();
  layoutChildren();
  invalidate();
}

// Serves tiles of very different heights: at the 26 pixels the lane first gives, the meter gets
// min(87, 26 - 5 - 3) = 18 pixels, and from a height of 95 it has its full 87.
void FilterGraphThumbnail::layoutChildren() {
  const int w = getWidth(), h = getHeight();
  // The meter keeps its place against the right edge (x 131 in a tile 148
  // wide), so a tile of any width shows it whole.
  if (levelMeter && w >= kMeterRightInset && h > kMeterTop)
    levelMeter->setBounds(w - kMeterRightInset, kMeterTop, kMeterWidth,
                          std::min(kMeterHeight, h - kMeterTop - kMeterBottomInset));
  if (!(hostedPlugin || addCaption) || !label) return;
  // Needs w above 26 so that the room stays positive. A tile 120 wide leaves min(104, 120 - 3 -
  // 23) = 94 pixels for the name.
  if (hostedPlugin && !addCaption && w > kNameLeft + 3) {
    // Right of the buttons and inside the tile: centred when it fits there,
    // else from the buttons' edge, cut to the room left.
    const int room = std::min(kNameWidth, w - 3 - kNameLeft);
    const String cut = label->ellipsize(fullName, room, EllipsisMode::End);
    if (cut != label->getText()) label->setText(cut);
  }
  const int textWidth = Text::measureText(getFrame(), label->getText(), label->getFont()).width;
  label->setFixedSize(textWidth, 19);
  // A plug-in's name sits a little right of the centre, clear of the
  // buttons; the "Add Module" tile has none and centres its name.
  int x = addCaption ? (w - label->getWidth()) / 2 : static_cast<int>(w * 0.5 + 2) - label->getWidth() / 2;
  // Width 130 and a name of 104 pixels: 67 - 52 = 15 lies under the buttons, so x becomes 23 and
  // the name ends at 127, just within the limit of w - 3.
  if (!addCaption && (x < kNameLeft || x + label->getWidth() > w - 3)) x = kNameLeft;
  label->setBounds(x, label->getRect().top, label->getWidth(), label->getHeight());
  // The top is counted from the last pixel row: a tile 95 high and a label of 19 give 94 - 18 - 19
  // = 57.
  label->setBounds(x, (h - 1) - 18 - label->getHeight(), label->getWidth(), label->getHeight());
}

// The meters run while the tile is selected, with a track colour to match. The base class gets the
// state at the end, and with it the selected flag that currentImage reads.
void FilterGraphThumbnail::setSelected(bool s) {
  levelMeter->setMetersEnabled(s);
  levelMeter->setProperty<String>(kTrackPaletteID, String(s ? "SignalChainGainMeterTrackSelectedColor"
                                                            : "SignalChainGainMeterTrackUnselectedColor"));
  updateLabelColor();
  FilterGraphBox::setSelected(s);
}

void FilterGraphThumbnail::setSoloButtonOn(bool on) { soloButton->setOn(on); }

void FilterGraphThumbnail::setPresetButtonOn(bool on) { presetButton->setOn(on); }

// The undo step is announced before the command runs. The command makes the lane switch off the
// solo of the other tiles, so those changes come after the step. With the prefix EQ the text reads
// "EQ Solo: On".
void FilterGraphThumbnail::onSoloClicked() {
  const String prefix = getProperty<String>("UndoPrefix").value_or(String());
  getUndoStepSignal()(prefix + String(" Solo: ") + String(soloButton->isOn() ? "On" : "Off"));
  Canvas* canvas = getCanvas();
  if (Command::CommandManager* commands = canvas ? canvas->getCommandManager() : nullptr)
    commands->invokeCommand(String(kSoloClickedCommand), this);
}

// bypassed must follow the button here, so that the picture and the name change with the click
// even when no parameter is bound and no report will come.
void FilterGraphThumbnail::onBypassClicked() {
  const String prefix = getProperty<String>("UndoPrefix").value_or(String());
  getUndoStepSignal()(prefix + String(" Bypass: ") + String(bypassButton->isOn() ? "On" : "Off"));
  bypassed = bypassButton->isOn();
  updateLabelColor();
  invalidate();
}

// The name of a bypassed module is dimmed, whatever changed the bypass.
void FilterGraphThumbnail::updateLabelColor() {
  label->setProperty<unsigned int>(
      "Color", getPaletteColor(String(bypassButton->isOn() ? "DisabledButtonColor" : kTextColor)).value_or(0u));
}

// The label is not among the children handled here, so an "Add Module" tile can drop its controls
// and still show its caption.
void FilterGraphThumbnail::onShowChildElementsChanged() {
  const bool show = getProperty<bool>(kShowChildElements).value_or(true);
  for (Window* child :
       {static_cast<Window*>(removeButton), static_cast<Window*>(soloButton), static_cast<Window*>(bypassButton),
        static_cast<Window*>(levelMeter), static_cast<Window*>(presetButton)})
    child->setVisible(show);
}

// The path is resolved through the frame, whereas the meter streams go through the canvas. An
// empty path, a failed lookup or a value of another type leaves the tile as it is.
void FilterGraphThumbnail::onSoloMuteControllerChanged() {
  const checked_value<String> path = getProperty<String>(kSoloMuteController);
  if (!path.valid() || path.get().IsEmpty()) return;
  const boost::any value = lookUp(getFrame(), path.get());
  Controller::BoolParam* const* param = boost::any_cast<Controller::BoolParam*>(&value);
  if (!param || !*param) return;
  soloMuteConnections.emplace_back((*param)->valueChanged.connect(this, [this](const bool& muted) {
    soloMuted = muted;
    invalidate();
  }));
}

// Input and output are set separately, so the two paths may arrive in either order, and a bad one
// leaves the delegates already set in place.
void FilterGraphThumbnail::onMeterStreamChanged(bool input) {
  const checked_value<String> path = getProperty<String>(input ? kInputStream : kOutputStream);
  if (!path.valid() || path.get().IsEmpty()) return;
  const boost::any value = lookUp(getCanvas(), path.get());
  auto* const* delegate = boost::any_cast<Meter::LevelDifferenceView::LevelDelegate*>(&value);
  if (!delegate || !*delegate) return;
  if (input)
    levelMeter->setInputDelegate(*delegate);
  else
    levelMeter->setOutputDelegate(*delegate);
}

}  // namespace UI
