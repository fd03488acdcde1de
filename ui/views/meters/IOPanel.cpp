/*
 * Builds the input/output panel: two level meters, four gain sliders with readouts, scale marks,
 * labels, and zoom, lock and mid/side buttons. Styled properties hold key paths, which are looked
 * up through the frame to find the controllers that drive the controls. Slider events are passed
 * on as the panel's own signals tagged with a slider id, and meter requests become numbered
 * commands applied to the DSP level meters. Both meters share one zoom level, kept in the
 * preferences, while the input meter alone decides the scale marks and labels. Several buttons
 * belong to the panel's parent, so their pointers are cleared when those windows go.
 */
#include "ui/views/meters/IOPanel.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <boost/any.hpp>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/PropertyTypes.h"
#include "controller/Param.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/meters/LevelMeter.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/views/meters/IOLevelMeter.h"
#include "ui/views/meters/IOPanelGlyphText.h"
#include "ui/views/meters/IOReadoutPanel.h"
#include "ui/views/meters/IOSlider.h"
#include "ui/widgets/Box.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/GlyphText.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/controls/PixmapButton.h"

namespace UI {

namespace {

// Indexed by the panel's property numbers, so the order must match that enumeration.
// initProperties walks the gain entries as one consecutive run, and onGainPropertyChanged computes
// slots from their position.
const char* const kPropertyNames[IOPanel::kPropertyCount] = {
    "Scale Marks Color",
    "Gain Readout Color",
    "Draw Scanlines",
    "Show MidSide Button",
    "Gain Input Locked Controller",
    "Gain Input Locked Offset Controller",
    "Gain Input Left Controller",
    "Gain Input Right Controller",
    "Gain Output Locked Controller",
    "Gain Output Locked Offset Controller",
    "Gain Output Left Controller",
    "Gain Output Right Controller",
    "Input Lock Controller",
    "Output Lock Controller",
    "LUFS Scale Type Controller",
    "Peak/RMS Scale Type Controller",
    "K-System Scale Type Controller",
    "Scale Mark Font",
    "Peak/RMS/LUFS Text Alpha",
};

const char* const kFontType = "IO Panel Font";
// The canvas font of the level readouts: the small one the layouts give the
// meter type labels. Only in it do four of the widest readings and a label
// fit beside each other across the panel.
const int kReadoutFontIndex = 2;
const char* const kThumbImage = "UI/png/Hardware_IOSlider.png";
const char* const kScanlinesImage = "UI/png/IOPanel_Scanlines.png";
const char* const kZoomImage = "UI/png/Hardware_Zoom_Buttons.png";
const char* const kLockImage = "UI/png/button_lock.png";
const char* const kMidSideOnImage = "UI/png/io_mid_side_icon_enabled.png";
const char* const kMidSideOffImage = "UI/png/io_mid_side_icon_disabled(stereo).png";

// The name goes into the slider's window name, as in "Left Input Gain Slider", and x is its left
// edge in the panel before a layout moves it.
struct SliderInfo {
  const char* name;
  const char* toolTip;
  int x;
};
// Inputs come first, then outputs, left before right in each pair. Code elsewhere depends on it:
// indices below 2 belong to the input meter, the others to the output meter.
const SliderInfo kSliders[IOPanel::kSliderCount] = {
    {"Left Input Gain", "Input Gain L", -7},
    {"Right Input Gain", "Input Gain R", 37},
    {"Left Output Gain", "Output Gain L", 71},
    {"Right Output Gain", "Output Gain R", 115},
};

const int kReadoutX[IOPanel::kSliderCount] = {2, 34, 80, 112};

// The four sub-images of a sprite column in the button's order on,
// on pressed, off, off pressed: rows 0, 3, 2, 1.
void setSpriteImages(OnOffButton* button, const std::shared_ptr<DIBits>& sprite, int column, int columns) {
  // A missing or empty image leaves the button without pictures and does not fail.
  if (!button || !sprite || sprite->isEmpty()) return;
  const int w = sprite->getWidth() / columns, h = sprite->getHeight() / 4;
  if (w < 1 || h < 1) return;
  // Rectangle edges are inclusive, hence the - 1. In a 40 by 80 sprite of two columns, column 1
  // covers x 20 to 39 and row 3 covers y 60 to 79.
  auto row = [&](int r) { return sprite->crop(Rect(column * w, column * w + w - 1, r * h, r * h + h - 1)); };
  button->setImages(row(0), row(3), row(2), row(1));
}

}  // namespace

const char* IOPanel::propertyName(unsigned int index) { return index < kPropertyCount ? kPropertyNames[index] : ""; }

// The per-slider vectors must have their full size before init runs, because createSliders and
// createGainReadouts assign to them by index.
IOPanel::IOPanel(Frame* frame, Window* parent, String name, std::function<void()> optionsCallback,
                 Util::ConfigFile* preferences, int channelConfig)
    : Window(frame, parent, name.IsEmpty() ? String("I/O Panel") : name),
      PluginWindow(nullptr),
      preferences(preferences),
      channelConfig(channelConfig),
      optionsCallback(std::move(optionsCallback)) {
  addStyleClass("IOPanel");
  scanlinesImage = loadEmbeddedImage(String(kScanlinesImage));
  sliders.assign(kSliderCount, nullptr);
  shownGains.assign(kSliderCount, 1000.0f);
  rememberedGains.assign(kSliderCount, checked_value<float>());
  gainReadouts.assign(kSliderCount, nullptr);
  init();
}

// Takes the panel apart so that no callback reaches it half destroyed: connections to sliders and
// parent-owned windows end first, then click regions, gestures and gain connections. The slider
// and readout vectors hold plain pointers, so clearing them deletes no window.
IOPanel::~IOPanel() {
  optionsCallback = nullptr;
  foreignConnections.clear();
  clipRegions.clear();
  for (auto& handle : gestureHandles) handle.reset();
  for (auto& c : gainConnections) c.disconnect();
  scaleMarks.clear();
  sliders.clear();
  gainReadouts.clear();
  IOLevelMeter* output = outputMeter;
  IOLevelMeter* input = inputMeter;
  // The members are null before the meters are deleted, so code that runs during the deletion and
  // tests them finds no meter.
  outputMeter = inputMeter = nullptr;
  delete output;
  delete input;
}

// ---- Construction -------------------------------------------------------------------------------

void IOPanel::init() {
  // The order matters. Properties come first because labels and readouts read their colours and
  // alpha, the readout panel precedes the meters that receive it, and the meters precede the
  // labels, click regions and scale marks that ask them for type or position.
  initProperties();
  createSliders();
  setBounds(m_rect.left, m_rect.top, 119, 300);
  setDynamicLayout(LayoutFactoryMade);

  const bool groups[8] = {true, true, true, true, true, true, true, true};
  readoutPanel = new IOReadoutPanel(m_pFrame, this, String("I/O Readout Panel"), kReadoutFontIndex, false, groups, 6);
  readoutPanel->setBounds(3, 18, 134, 32);
  readoutPanel->setDynamicLayout(LayoutFactoryMade);

  createLevelMeters();
  createLabels();
  createButtons();
  createGainReadouts(canvasFont(0));

  // With a single channel there is no left and right to adjust separately, so the lock is held on
  // and cannot be clicked.
  if (getChannelCount() == 1) {
    for (OnOffButton* lock : {inputLockButton, outputLockButton}) {
      lock->setOn(true);
      lock->setEnabled(false);
    }
  }

  // The parent window is the owner, not this panel. The handler on the destroying signal below
  // clears the pointer, and users of midSideButton test it for null.
  midSideButton = new OnOffButton(m_pFrame, getParent(), String("IO Mid/Side Button"),
                                  static_cast<Controller::BoolParam*>(nullptr));
  midSideButton->takeFocusOnClick = false;
  midSideButton->emitMouseDownUp = false;
  midSideButton->setDynamicLayout(LayoutFactoryMade);
  // Hidden until "Show MidSide Button" gives it its pictures: a layout that
  // does not ask for it (the suite's main window) would show a blank button.
  midSideButton->hide();
  midSideButton->clicked.connect(this, [this]() { onMidSideButtonClicked(); });
  foreignConnections.emplace_back(
      midSideButton->getDestroyingSignal().connect(this, [this]() { midSideButton = nullptr; }));

  rebuildScaleMarks();
}

// Declares each property with its default before connecting to its change signal. The handlers can
// run while controls do not exist yet, which is why they check their pointers.
void IOPanel::initProperties() {
  namespace T = Util::PropertyTypeName;
  // The font size type has to be known to the canvas's serializer before a property of that type
  // is added below.
  if (Canvas* canvas = getCanvas())
    EnsureNamedEnumType<IOPanelFontSize_>(canvas->getPropertySerializer(), String(kFontType));
  auto name = [](unsigned int index) { return String(kPropertyNames[index]); };

  addStyledProperty<unsigned int>(name(kScaleMarksColor), T::Color(), 0x80FFFFFFu);
  getPropertyChangedSignal(name(kScaleMarksColor)).connect(this, [this]() { rebuildScaleMarks(); });
  addStyledProperty<IOPanelFontSize_>(name(kScaleMarkFont), String(kFontType), NormalBold);
  getPropertyChangedSignal(name(kScaleMarkFont)).connect(this, [this]() { rebuildScaleMarks(); });
  addStyledProperty<unsigned int>(name(kGainReadoutColor), T::Color(), 0xFF9AACC1u);
  getPropertyChangedSignal(name(kGainReadoutColor)).connect(this, [this]() { recreateGainReadouts(); });
  addStyledProperty<bool>(name(kDrawScanlines), T::Bool(), true);
  // Kept as a plain member so that draw does not look up the property on each repaint.
  drawScanlines = getProperty<bool>(name(kDrawScanlines)).value_or(true);
  getPropertyChangedSignal(name(kDrawScanlines)).connect(this, [this]() {
    drawScanlines = getProperty<bool>(String(kPropertyNames[kDrawScanlines])).value_or(false);
    invalidate();
  });
  addStyledProperty<bool>(name(kShowMidSideButton), T::Bool(), false);
  getPropertyChangedSignal(name(kShowMidSideButton)).connect(this, [this]() { onShowMidSideButtonChanged(); });
  // Relies on the eight gain numbers being consecutive. The handler captures i by value, so each
  // connection keeps its own property number.
  for (unsigned int i = kGainInputLocked; i <= kGainOutputRight; ++i) {
    addStyledProperty<String>(name(i), T::KeyPath(), String(""));
    getPropertyChangedSignal(name(i)).connect(this, [this, i]() { onGainPropertyChanged(i); });
  }
  for (unsigned int i : {kInputLock, kOutputLock}) {
    addStyledProperty<String>(name(i), T::KeyPath(), String(""));
    getPropertyChangedSignal(name(i)).connect(this, [this, i]() { onLockPropertyChanged(i); });
  }
  for (unsigned int i : {kLUFSScaleType, kPeakRMSScaleType, kKSystemScaleType}) {
    addStyledProperty<String>(name(i), T::KeyPath(), String(""));
    getPropertyChangedSignal(name(i)).connect(this, [this, i]() { onScaleTypePropertyChanged(i); });
  }
  addStyledProperty<unsigned int>(name(kTextAlpha), T::UInt(), 145u);
  getPropertyChangedSignal(name(kTextAlpha)).connect(this, [this]() { onTextAlphaChanged(); });
}

// Wires each slider in two stages: its own signals are forwarded to the panel's signals with the
// slider id added, and the panel's handlers are connected once to those. Other listeners can
// therefore follow all four sliders through one signal.
void IOPanel::createSliders() {
  for (unsigned int i = 0; i < kSliderCount; ++i) {
    const SliderId s = static_cast<SliderId>(i);
    auto* slider = new IOSlider(m_pFrame, this, String("%1 Slider").Arg(kSliders[i].name), OrientationVertical);
    sliders[i] = slider;
    slider->setProperty<String>(String("ToolTip"), String(kSliders[i].toolTip));
    slider->setBounds(kSliders[i].x, 26, 1, 284);
    slider->setThumbImage(String(kThumbImage));
    slider->takesFocusOnPress = false;
    slider->setDynamicLayout(LayoutFactoryMade);
    // A slider that holds a press lets go of it, emitting its release and
    // gesture end, when the window tree deletes it after the panel's own
    // part: the destructor ends these connections first.
    auto keep = [this](const SignalConnection& c) { foreignConnections.emplace_back(c); };
    // While settingPosition is set, the slider's move is not forwarded, so a position set under
    // that flag does not come back as a gain change.
    keep(slider->positionChanged.connect(this, [this, s](const unsigned int& p) {
      if (!settingPosition) sliderMoved(p, s);
    }));
    keep(slider->gestureBegin.connect(this, [this, s]() { beginSliderGesture(s); }));
    keep(slider->gestureEnd.connect(this, [this, s]() { endSliderGesture(s); }));
    keep(slider->released.connect(this, [this, s]() { sliderReleased(s); }));
    keep(slider->resetRequested.connect(this, [this, s]() { sliderResetRequested(s); }));
    keep(slider->resetClicked.connect(this, [this, s]() { sliderResetRequested(s); }));
    keep(slider->toggleRequested.connect(this, [this, s]() { sliderToggleRequested(s); }));
    shownGains[i] = 1000.0f;
  }
  sliderReleased.connect(this, [this](const SliderId& s) { postChangeDescription(s, false); });
  sliderMoved.connect(this, [this](const unsigned int& p, const SliderId& s) {
    // The position only has meaning relative to the track, so the current track length goes along;
    // a slider already gone counts as length 0.
    setSliderGain(s, positionToGain(p, sliders[s] ? sliders[s]->getTrackLength() : 0u));
  });
  sliderResetRequested.connect(this, [this](const SliderId& s) { resetSlider(s); });
  sliderToggleRequested.connect(this, [this](const SliderId& s) { toggleSlider(s); });
}

// Creates both meters with the same settings: display type 2, no element yet, a range of -96 to 0
// dB, and two columns even for mono. They differ only in name, position and stream number.
void IOPanel::createLevelMeters() {
  // Pointers to the two members let one loop fill both.
  IOLevelMeter** meters[2] = {&inputMeter, &outputMeter};
  const char* names[2] = {"Input IOLevelMeter", "Output IOLevelMeter"};
  const int x[2] = {18, 97};
  for (unsigned int side = 0; side < 2; ++side) {
    auto* m = new IOLevelMeter(m_pFrame, this, String(names[side]), static_cast<DSP::ChannelConfig>(channelConfig),
                               preferences, 2, nullptr, readoutPanel, std::make_pair(-96.0f, 0.0f), side, false,
                               true);
    *meters[side] = m;
    m->setBounds(x[side], 54, 25, 274);
    // Numbers the commands for applyMeterCommand: 0 to 2 are channel reset, full reset and clip
    // reset of the input, 3 to 5 the same for the output. A clip reset on the output meter thus
    // becomes 3 + 2 = 5.
    const unsigned int kind = side * 3;
    m->channelResetRequested.connect(this, [this, kind](const unsigned int& stream, const unsigned int& channel,
                                                        const bool& flag) { meterCommand(kind, stream, channel, flag); });
    m->resetAllRequested.connect(this, [this, kind](const bool& flag) { meterCommand(kind + 1, 0u, 0u, flag); });
    m->clipResetRequested.connect(this, [this, kind](const unsigned int& stream, const unsigned int& channel) {
      meterCommand(kind + 2, stream, channel, true);
    });
  }
  // Only the input meter is listened to here, because the scale marks and the RMS or LUFS label
  // are shared by both meters and follow the input.
  inputMeter->displayTypeChanged.connect(this, [this]() { onInputDisplayTypeChanged(); });
  inputMeter->meterSourceChanged.connect(this, [this](const unsigned int& v) { onInputMeterSourceChanged(v); });
}

void IOPanel::createLabels() {
  auto label = [this](const char* name, const char* text, unsigned int font, Point at) {
    auto* t = new Text(m_pFrame, this, String(name), String(text), checked_value<unsigned int>(font),
                       LayoutFactoryMade, checked_value<Point>(at), checked_value<unsigned int>(),
                       checked_value<String>(), true);
    t->setProperty<HAlignment>(String("HAlignment"), HAlignmentCenter);
    return t;
  };
  channelLabels[0] = label("IO panel in L text", "L", 1, Point(15, 4));
  channelLabels[1] = label("IO panel in R text", "R", 1, Point(42, 4));
  channelLabels[2] = label("IO panel out L text", "L", 1, Point(94, 4));
  channelLabels[3] = label("IO panel out R text", "R", 1, Point(121, 4));
  peakLabel = label("IO panel Peak text", "Peak", 10, Point(58, 17));
  rmsLabel = label("IO panel RMS text", "RMS", 10, Point(58, 34));
  lufsLabel = label("IO panel LUFS text", "LUFS", 10, Point(58, 34));
  // The labels did not exist when the property got its default, so the alpha is applied to them
  // now.
  onTextAlphaChanged();
  // "RMS" and "LUFS" share one place: only the input meter's type shows.
  showMeterTypeLabel();
}

// Puts the zoom and lock buttons into a window of their own under the panel's parent, so they are
// not children of the panel. This is also why their pointers have to be cleared through a signal.
void IOPanel::createButtons() {
  buttonsWindow = new Window(m_pFrame, getParent(), String("I/O Buttons Window"));
  buttonsWindow->setDynamicLayout(LayoutFactoryMade);
  auto button = [this](const char* name, Controller::BoolParam* param, const char* toolTip) {
    auto* b = new OnOffButton(m_pFrame, buttonsWindow, String(name), param);
    b->takeFocusOnClick = false;
    b->emitMouseDownUp = true;
    b->setDynamicLayout(LayoutFactoryMade);
    b->setProperty<String>(String("ToolTip"), String(toolTip));
    return b;
  };
  const std::shared_ptr<DIBits> zoomSprite = loadEmbeddedImage(String(kZoomImage));
  zoomInButton = button("Zoom In Button", nullptr, "Increases the resolution of the Input/Output Meters");
  zoomOutButton = button("Zoom Out Button", nullptr, "Decreases the resolution of the Input/Output Meters");
  // Both zoom buttons come from one sprite of two columns: column 1 is zoom in, column 0 zoom out.
  setSpriteImages(zoomInButton, zoomSprite, 1, 2);
  setSpriteImages(zoomOutButton, zoomSprite, 0, 2);
  zoomInButton->clicked.connect(this, [this]() { zoom(true); });
  zoomOutButton->clicked.connect(this, [this]() { zoom(false); });

  const std::shared_ptr<DIBits> lockSprite = loadEmbeddedImage(String(kLockImage));
  // A lock path still at its empty default finds no parameter, and the button starts without one.
  // onLockPropertyChanged attaches it when the path is set.
  inputLockButton = button("Input Lock Button", findBoolController(kInputLock),
                           "Allows for independent adjustment of Left and Right Input Gain");
  outputLockButton = button("Output Lock Button", findBoolController(kOutputLock),
                            "Allows for independent adjustment of Left and Right Output Gain");
  setSpriteImages(inputLockButton, lockSprite, 0, 1);
  setSpriteImages(outputLockButton, lockSprite, 0, 1);
  inputLockButton->clicked.connect(this, [this]() { onLockButtonClicked(false); });
  outputLockButton->clicked.connect(this, [this]() { onLockButtonClicked(true); });

  // The buttons belong to the panel's parent, which may delete them first.
  foreignConnections.emplace_back(buttonsWindow->getDestroyingSignal().connect(this, [this]() {
    // The four buttons are children of this window and go with it, so all five pointers are
    // cleared together.
    buttonsWindow = nullptr;
    zoomInButton = zoomOutButton = inputLockButton = outputLockButton = nullptr;
  }));
}

// Creates the four gain readouts and the clickable strips over the meters' clip lights. It also
// runs again from recreateGainReadouts, so old strips are dropped first and the font is remembered
// for the next time.
void IOPanel::createGainReadouts(Font* font) {
  const unsigned int color = getProperty<unsigned int>(String(kPropertyNames[kGainReadoutColor])).value_or(0xFF9AACC1u);
  clipRegions.clear();
  gainReadoutFont = font;
  for (unsigned int i = 0; i < kSliderCount; ++i) {
    auto* readout = new GlyphText(m_pFrame, this, String("Gain Readout %1").Arg(i), nullptr, std::vector<Rect>(),
                                  std::vector<unsigned>{color}, 0, font);
    readout->clickable = true;
    readout->setBounds(kReadoutX[i], 369, 25, 0);
    readout->setDynamicLayout(LayoutFactoryMade);
    const SliderId s = static_cast<SliderId>(i);
    readout->doubleClicked.connect(this, [this, s]() { editGainReadout(s); });
    gainReadouts[i] = readout;

    IOLevelMeter* meter = i < 2 ? inputMeter : outputMeter;
    const Rect m = meter ? meter->getRect() : Rect(0, -1, 0, -1);
    auto region = std::make_shared<ClickRegion>(m_pFrame, this, String("Signal %1 Clip Region Click Area").Arg(i));
    // The strip overlaps the meter by three pixels on the left, top and right. A meter at (18, 54)
    // that is 25 wide gets a strip at (15, 51), 31 wide and 10 high. Both strips of a side lie on
    // the same place and reset the same meter.
    region->setBounds(m.left - 3, m.top - 3, m.width() + 6, 10);
    // Captures the address of the member and not the meter itself, so a click after the meter has
    // been cleared finds null and does nothing.
    IOLevelMeter** target = i < 2 ? &inputMeter : &outputMeter;
    region->clicked.connect(this, [target]() {
      if (*target) (*target)->resetClips();
    });
    clipRegions.push_back(region);
  }
}

// Replaces the readouts to apply a new colour, which is passed to them only on construction.
// Positions and texts are saved first, since a layout may have moved the readouts away from their
// default places.
void IOPanel::recreateGainReadouts() {
  Rect rects[kSliderCount];
  String texts[kSliderCount];
  Font* font = gainReadoutFont;
  for (unsigned int i = 0; i < kSliderCount; ++i) {
    // All four must exist before anything is deleted. During construction the property can change
    // before there are readouts, and then there is nothing to replace.
    if (!gainReadouts[i]) return;
    rects[i] = gainReadouts[i]->getRect();
    texts[i] = gainReadouts[i]->getText();
  }
  for (GlyphText*& readout : gainReadouts) {
    delete readout;
    readout = nullptr;
  }
  createGainReadouts(font);
  // The new readouts keep showing the gains: shownGains still holds them, so
  // no refresh would set the texts again.
  for (unsigned int i = 0; i < kSliderCount; ++i) {
    gainReadouts[i]->setBounds(rects[i]);
    gainReadouts[i]->setText(texts[i]);
  }
  invalidate();
}

Font* IOPanel::canvasFont(unsigned int index) const {
  Canvas* canvas = getCanvas();
  return canvas ? canvas->getFont(checked_value<unsigned int>(index), false) : nullptr;
}

// Translates the named size into an index of the canvas's font list. The last return catches a
// number that matches no named size.
unsigned int IOPanel::fontIndexFor(IOPanelFontSize_ size) {
  switch (size) {
    case Small: return 1;
    case Smaller: return 2;
    case Normal: return 0;
    case NormalBold: return 10;
  }
  return 1;
}

// ---- Property handlers -----------------------------------------------------------------------------

void IOPanel::onGainPropertyChanged(unsigned int index) {
  // A path that leads to no float parameter leaves the earlier connections in place.
  Controller::FloatParam* param = findFloatController(index);
  if (!param) return;
  // Properties 4..11 and their sliders; slot k of gainConnections per pair.
  const unsigned int k = index - kGainInputLocked;        // 0..7
  // Slots 0 to 5 serve the input and 6 to 11 the output. The output left property has k = 6, so
  // role 2, slot 10 and slider 2. The locked and offset parameters affect both channels and
  // therefore take two slots, one per slider.
  const bool output = k >= 4;
  const unsigned int role = k % 4;                       // locked, offset, left, right
  const unsigned int firstSlot = output ? 6 : 0;
  const unsigned int firstSlider = output ? 2 : 0;
  std::vector<std::pair<unsigned int, unsigned int>> pairs;  // (slot, slider)
  if (role == 0) pairs = {{firstSlot, firstSlider}, {firstSlot + 1, firstSlider + 1}};
  if (role == 1) pairs = {{firstSlot + 2, firstSlider}, {firstSlot + 3, firstSlider + 1}};
  if (role == 2) pairs = {{firstSlot + 4, firstSlider}};
  if (role == 3) pairs = {{firstSlot + 5, firstSlider + 1}};
  for (const auto& p : pairs) {
    const SliderId s = static_cast<SliderId>(p.second);
    // The old connection of this slot must end first, or the slider would still react to the
    // parameter it was bound to before.
    gainConnections[p.first].disconnect();
    gainConnections[p.first] = param->valueChanged.connect(this, [this, s](const float&) { refreshSlider(s); });
  }
}

void IOPanel::onLockPropertyChanged(unsigned int index) {
  Controller::BoolParam* param = findBoolController(index);
  OnOffButton* button = index == kInputLock ? inputLockButton : outputLockButton;
  // The button keeps its previous parameter when the new path finds none. It may also be null,
  // before createButtons has run or after the parent deleted the window.
  if (param && button) button->setParam(param);
}

void IOPanel::onScaleTypePropertyChanged(unsigned int index) {
  if (Controller::EnumParam* param = findEnumController(index))
    param->valueChanged.connect(this, [this](const unsigned int&) { rebuildScaleMarks(); });
}

void IOPanel::onShowMidSideButtonChanged() {
  if (!midSideButton) return;
  if (getProperty<bool>(String(kPropertyNames[kShowMidSideButton])).value_or(false)) {
    // The pictures are loaded only when the button is wanted. Normal and pressed share one
    // picture, so pressing changes nothing until the state flips.
    const std::shared_ptr<DIBits> on = loadEmbeddedImage(String(kMidSideOnImage));
    const std::shared_ptr<DIBits> off = loadEmbeddedImage(String(kMidSideOffImage));
    midSideButton->setImages(on, on, off, off);
    midSideButton->emitMouseDownUp = true;
    midSideButton->show();
  } else {
    midSideButton->emitMouseDownUp = false;
    midSideButton->hide();
  }
}

void IOPanel::onTextAlphaChanged() {
  const unsigned int v = getProperty<unsigned int>(String(kPropertyNames[kTextAlpha])).value_or(145u);
  // Only the low byte counts: 145 is used as it is, while 400 would give 144. The null test covers
  // calls made before createLabels.
  for (Text* t : {peakLabel, rmsLabel, lufsLabel})
    if (t) t->setAlpha(static_cast<unsigned char>(v & 0xFFu));
}

void IOPanel::onInputDisplayTypeChanged() {
  rebuildScaleMarks();
  showMeterTypeLabel();
}

void IOPanel::showMeterTypeLabel() {
  if (!inputMeter) return;
  const bool loudness = IOLevelMeter::isLoudnessType(inputMeter->getDisplayType());
  if (rmsLabel) rmsLabel->setVisible(!loudness);
  if (lufsLabel) lufsLabel->setVisible(loudness);
}

void IOPanel::onInputMeterSourceChanged(unsigned int source) {
  // Keeps the button in step when the source changes by another route than a click. A hidden
  // button is left alone, but midSideChanged is called either way.
  if (midSideButton && midSideButton->isVisible()) midSideButton->setOn(source == 1);
  midSideChanged();
}

void IOPanel::onLockButtonClicked(bool output) {
  OnOffButton* button = output ? outputLockButton : inputLockButton;
  if (!button) return;
  // The button has toggled its parameter (or its own value) already.
  const String text = String(output ? "Output Gain %1" : "Input Gain %1").Arg(button->isOn() ? "Lock" : "Unlock");
  changeDescription(text);
}

void IOPanel::onMidSideButtonClicked() {
  if (!midSideButton) return;
  // The click has already flipped the button, so its state is the wanted mode. Both meters get the
  // same one.
  const bool on = midSideButton->isOn();
  if (inputMeter) inputMeter->setMeterSource(on);
  if (outputMeter) outputMeter->setMeterSource(on);
}

// ---- Parameter lookup -------------------------------------------------------------------------------

namespace {

// Treats a missing frame, an empty path and a lookup that throws alike, returning an empty value,
// so an unresolved path never raises an exception derived from std::exception in the panel.
boost::any valueAt(Frame* frame, const String& path) {
  if (!frame || path.IsEmpty()) return boost::any();
  try {
    return frame->getValueForKeyPath(path);
  } catch (const std::exception&) {
    return boost::any();
  }
}

// Reads the key path from the property and returns the parameter found there, or null. The panel
// does not own it.
template <typename P>
P* paramAt(Window* w, Frame* frame, unsigned int index) {
  if (index >= IOPanel::kPropertyCount) return nullptr;
  const String path = w->getProperty<String>(String(kPropertyNames[index])).value_or(String(""));
  const boost::any value = valueAt(frame, path);
  // The pointer form of any_cast gives null on a type mismatch instead of throwing. The stored
  // type must be exactly P*, so a path to another kind of parameter counts as not found.
  if (P* const* p = boost::any_cast<P*>(&value)) return *p;
  return nullptr;
}

}  // namespace

Controller::FloatParam* IOPanel::findFloatController(unsigned int index) {
  return paramAt<Controller::FloatParam>(this, m_pFrame, index);
}

Controller::BoolParam* IOPanel::findBoolController(unsigned int index) {
  return paramAt<Controller::BoolParam>(this, m_pFrame, index);
}

Controller::EnumParam* IOPanel::findEnumController(unsigned int index) {
  return paramAt<Controller::EnumParam>(this, m_pFrame, index);
}

// ---- Layout, zoom and scale marks ---------------------------------------------------------------------

void IOPanel::OnLayoutLoaded() {
  // Once the layout has set the key paths and positions, everything that depends on them is
  // brought up to date. The range index goes to the meters before the marks are rebuilt, because
  // the marks are calculated from the input meter's range.
  for (unsigned int i = 0; i < kSliderCount; ++i) refreshSlider(static_cast<SliderId>(i));
  const int level = getZoomScale();
  if (inputMeter) inputMeter->setRangeIndex(static_cast<unsigned int>(level));
  if (outputMeter) outputMeter->setRangeIndex(static_cast<unsigned int>(level));
  rebuildScaleMarks();
  showMeterTypeLabel();
  if (inputMeter && outputMeter) updateZoomButtons();
}

void IOPanel::updateMeters() {
  if (!inputMeter || !outputMeter) return;
  inputMeter->refresh();
  outputMeter->refresh();
}

int IOPanel::getZoomScale() {
  const int stored = preferences ? preferences->GetInt(String("IOLevelMeter.ZoomScale"), 1) : 1;
  // The meters' tables have three levels; a stored value outside them is held.
  if (stored < 0 || stored > 2) {
    // A stored 7 is used as 2 and a stored -1 as 0. The preference itself stays as it is until the
    // next zoom, and the counter records how often this happened.
    ++zoomClamps;
    return stored < 0 ? 0 : 2;
  }
  return stored;
}

void IOPanel::setZoomScale(int level) {
  if (preferences) preferences->SetInt(String("IOLevelMeter.ZoomScale"), level);
}

// Moves both meters one level, taking the input meter's level as the current one. The tests keep
// it within 0 to 2, and the second also stops the unsigned value from wrapping below 0. At either
// end the level is simply applied and stored again.
void IOPanel::zoom(bool in) {
  if (!inputMeter || !outputMeter) return;
  unsigned int level = inputMeter->getRangeIndex();
  if (in && level < 2) ++level;
  if (!in && level > 0) --level;
  inputMeter->setRangeIndex(level);
  outputMeter->setRangeIndex(level);
  rebuildScaleMarks();
  updateZoomButtons();
  setZoomScale(static_cast<int>(level));
  if (buttonsWindow) buttonsWindow->invalidate();
  zoomChanged();
}

void IOPanel::updateZoomButtons() {
  if (!inputMeter) return;
  const unsigned int level = inputMeter->getRangeIndex();
  // Each button is disabled at its end of the range: zoom in at level 2, zoom out at level 0.
  if (zoomInButton) zoomInButton->setEnabled(level < 2);
  if (zoomOutButton) zoomOutButton->setEnabled(level != 0);
}

// Throws away the marks and creates them again from the input meter's scale, with the current font
// and colour. It needs both meters, so calls from property handlers during construction do
// nothing.
void IOPanel::rebuildScaleMarks() {
  if (!inputMeter || !outputMeter) return;
  int x = 55, width = 25;
  // A layout may have moved or resized the first mark, so its place is read before the old marks
  // are cleared and used for the whole new set.
  if (!scaleMarks.empty() && scaleMarks.front()) {
    x = scaleMarks.front()->getRect().left;
    width = scaleMarks.front()->getWidth();
  }
  scaleMarks.clear();
  const IOPanelFontSize_ f =
      getProperty<IOPanelFontSize_>(String(kPropertyNames[kScaleMarkFont])).value_or(NormalBold);
  Font* font = canvasFont(fontIndexFor(f));
  const unsigned int color = getProperty<unsigned int>(String(kPropertyNames[kScaleMarksColor])).value_or(0x80FFFFFFu);
  auto make = [&](unsigned int c) {
    auto mark = std::make_shared<IOPanelGlyphText>(m_pFrame, this, String("Scale Mark %1").Arg(c),
                                                   std::vector<unsigned int>{color}, 0, static_cast<int>(f), font);
    scaleMarks.push_back(mark);
    return mark;
  };
  // Without a scale controller one empty mark is still created. It carries the column's x and
  // width over to the next rebuild, which reads them from the first mark.
  if (!findEnumController(kLUFSScaleType)) {
    auto mark = make(0);
    mark->setText(String(""));
    mark->setBounds(x, 0, width, 0);
    mark->setDynamicLayout(LayoutFactoryMade);
    invalidate();
    return;
  }
  const int bottom = inputMeter->getRect().bottom;
  const std::vector<IOLevelMeter::ScaleMark> marks = inputMeter->getScaleMarks();
  for (unsigned int c = 0; c < marks.size(); ++c) {
    auto mark = make(c);
    mark->setText(marks[c].text);
    // Mark heights count upwards from the meter's bottom row, and the 6 raises the text so that it
    // sits around its level. With a bottom row of 327, a mark at height 100 starts at y = 221.
    mark->setBounds(x, bottom - marks[c].y - 6, width, 0);
    mark->setDynamicLayout(c == 0 ? LayoutFactoryMade : LayoutCodeMadeNoGeometry);
    mark->lower();
  }
  invalidate();
}

// ---- Drawing and mouse ----------------------------------------------------------------------------------

void IOPanel::draw(DrawContext& dc) {
  if (!inputMeter || !outputMeter) return;
  Window::draw(dc);
  // The base class has drawn by now, so the scanlines lie over the result. Only this extra layer
  // is left out when the option is off or the image is missing.
  if (!drawScanlines || !scanlinesImage || scanlinesImage->isEmpty()) return;
  const int h = inputMeter->getHeight();
  // Rows 0 .. h - 8 of the strip's first eleven columns, cut to the image.
  Rect source(0, 10, 0, h - 8);
  const Rect image = scanlinesImage->getRect();
  source.right = std::min(source.right, image.right);
  source.bottom = std::min(source.bottom, image.bottom);
  if (source.isEmpty()) return;
  // A quarter of the panel's alpha, 63 at full opacity, so the scanlines fade together with the
  // panel.
  const unsigned char alpha = static_cast<unsigned char>(getEffectiveAlpha() >> 2);
  for (IOLevelMeter* meter : {inputMeter, outputMeter}) {
    const Rect& m = meter->getRect();
    // The strip is at most 11 pixels wide, so the copies cover x 0 to 10 and 14 to 24 of the
    // meter, the two columns of a meter 25 wide with a gap between them.
    dc.drawDIBits(scanlinesImage.get(), source, Point(m.left, m.top + 7), alpha);
    dc.drawDIBits(scanlinesImage.get(), source, Point(m.left + 14, m.top + 7), alpha);
  }
}

bool IOPanel::onMouseLeftPress(const Point&, unsigned) { return false; }
bool IOPanel::onMouseLeftDoubleClick(const Point&, unsigned) { return false; }
bool IOPanel::onMouseMove(const Point&, unsigned) { return true; }

bool IOPanel::onMouseRightPress(const Point&, unsigned) {
  openOptionsMenu();
  return true;
}

void IOPanel::openOptions() {
  // The callback may be empty, and the destructor clears it; calling an empty std::function would
  // throw.
  if (optionsCallback) optionsCallback();
}

void IOPanel::openOptionsMenu() {
  // Reuses the frame's active menu and does nothing when there is none. Its previous items are
  // cleared before the single entry is added.
  Menu* menu = m_pFrame ? dynamic_cast<Menu*>(m_pFrame->getActiveMenu()) : nullptr;
  if (!menu) return;
  menu->clear();
  menu->addTextItem(String("I/O Options"), nullptr).connect(this, [this]() { openOptions(); });
  const Point mouse = m_pFrame->getMousePosition();
  const int x = mouse.x - getAbsolutePosition().x;
  const int w = menu->getWidth();
  int offset = 0;
  // Shifts the menu left when it would pass the panel's right edge. At x = 120 with a menu 60 wide
  // in a panel 150 wide, the offset is 30 and the menu ends at the edge.
  if (x + w >= getWidth()) offset = x + w - getWidth();
  menu->setPopupOffset(checked_value<Point>(Point(offset, 0)));
  menu->setFrameBounds(mouse.x - offset, mouse.y, w, menu->getHeight());
  menu->popup();
}

// Names the DSP element a command number belongs to, following the numbering set in
// createLevelMeters; null marks a number outside 0 to 5.
const char* IOPanel::meterCommandTarget(unsigned int kind) {
  if (kind > 5) return nullptr;
  return kind < 3 ? "Level Meter Input" : "Level Meter Output";
}

DSP::Meter::Level::Level* IOPanel::meterCommandMeter(DSP::AutoDSPSet* set, unsigned int kind) {
  const char* name = meterCommandTarget(kind);
  if (!set || !name) return nullptr;
  DSP::Element* element = set->GetElementPointer(String(name));
  // The name may belong to a composite that holds the real meter as a child of the same name, so
  // the search goes one level down. A missing child, or an element that is not a level meter, ends
  // in null.
  if (auto* composite = dynamic_cast<DSP::CompositeElement*>(element)) {
    auto it = composite->GetChildren().find(String(name));
    element = it == composite->GetChildren().end() ? nullptr : it->second.element.get();
  }
  return dynamic_cast<DSP::Meter::Level::Level*>(element);
}

void IOPanel::applyMeterCommand(DSP::Meter::Level::Level& meter, unsigned int kind, unsigned int stream,
                                unsigned int channel, bool flag) {
  if (kind > 5) return;
  // The output meter on screen is built with stream 1, but its commands address stream 0 of its
  // own DSP element, so the stream it sent is replaced.
  if (kind >= 3) stream = 0;
  // The remainder gives the action and the side no longer matters, since the caller has chosen the
  // meter: 4 % 3 = 1 resets everything on the output. Stream and channel are ignored in that case,
  // and the flag is ignored for a clip reset.
  switch (kind % 3) {
    case 0:
      meter.ResetChannel(stream, channel, flag);
      break;
    case 1:
      meter.ResetAll(flag);
      break;
    default:
      meter.ResetClipIndicator(stream, channel);
      break;
  }
}

}  // namespace UI
