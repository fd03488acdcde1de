/*
 * Binds each zoom scale to a pair of parameters, builds the rulers that draw the scales, and fills
 * their context menus. Binding works in both directions: a parameter change moves the scale, and a
 * scale change is written back to the parameters, with a shared flag that stops the echo. The
 * scale has to exist before its ruler or menu, since both work on a pointer to it. Menu choices
 * only change the scale; the parameters follow through the write-back.
 */
#include "ui/panels/equalizer/PanelScales.h"

#include <memory>
#include <utility>

#include "TsBase/Util/ConfigFile.h"
#include "controller/Param.h"
#include "ui/core/Frame.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/views/audio-canvas/DelayScale.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/PhaseScale.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/saffron/SaffronDelayRuler.h"
#include "ui/widgets/saffron/SaffronFreqRuler.h"
#include "ui/widgets/saffron/SaffronMagRuler.h"
#include "ui/widgets/saffron/SaffronPhaseRuler.h"
#include "ui/widgets/Text.h"

namespace UI {
namespace Panel {

// Each setting names the low and high parameter, then gives the range used as the scale's limits
// and the range it defaults to. The default also stands in for the start value of a missing
// parameter.
const ZoomSetting kCurveMagnitudeZoom{"Curve Magnitude Min", "Curve Magnitude Max", {-30.0f, 15.0f}, {-9.0f, 5.4f}};
const ZoomSetting kSpectrumMagnitudeZoom{"Spectrum Magnitude Min", "Spectrum Magnitude Max", {-120.0f, 0.0f},
                                         {-120.0f, 0.0f}};
const ZoomSetting kFrequencyZoom{"Ruler Frequency Min", "Ruler Frequency Max", {20.0f, 20000.0f}, {20.0f, 20000.0f}};
const ZoomSetting kPhaseZoom{"Phase Magnitude Min", "Phase Magnitude Max", {-1440.0f, 1440.0f}, {-185.0f, 185.0f}};
const ZoomSetting kDelayZoom{"Delay Magnitude Min", "Delay Magnitude Max", {-15.0f, 15.0f}, {-5.0f, 5.0f}};

// The order fixes the menu order and the index that matchingZoomPreset returns. The comparison
// there is exact, so a range of -15 to 15 is not recognised as "2x", whose low end is -15.001.
const ZoomPreset kMagnitudeZoomPresets[kMagnitudeZoomPresetCount] = {
    {"1x", {-30.0f, 15.0f}}, {"2x", {-15.001f, 15.0f}}, {"3x", {-10.001f, 10.0f}}, {"6x", {-5.001f, 5.0f}}};

namespace {

// The two parameters of a setting as found when the scale is bound; a
// missing one is logged once.
struct ZoomParams {
  Controller::FloatParam* low;
  Controller::FloatParam* high;
};

// An empty lookup is treated like one that finds nothing: both ends are null and both names are
// logged.
ZoomParams findZoomParams(const ZoomSetting& zoom, const ZoomParamLookup& lookup) {
  ZoomParams found{lookup ? lookup(String(zoom.lowName)) : nullptr, lookup ? lookup(String(zoom.highName)) : nullptr};
  for (const char* name : {zoom.lowName, zoom.highName}) {
    // Compares the pointers, not the text, which is enough because the name was taken from this
    // same setting.
    if (!(name == zoom.lowName ? found.low : found.high))
      logBindingFailure(String("Zoom parameter \"%1\" is missing").Arg(String(name)));
  }
  return found;
}

// Each end falls back by itself: a curve magnitude low of -12 without a high parameter starts the
// scale at -12 to 5.4.
value_range<float> startRange(const ZoomParams& params, const ZoomSetting& zoom) {
  return value_range<float>(params.low ? params.low->get() : zoom.defaults.min,
                            params.high ? params.high->get() : zoom.defaults.max);
}

// Low then high, each as one grabbed gesture, looked up anew.
void writeBack(const value_range<float>& range, const ZoomSetting& zoom, const ZoomParamLookup& lookup) {
  if (!lookup) return;
  if (Controller::FloatParam* low = lookup(String(zoom.lowName))) low->setInOneGesture(range.min);
  if (Controller::FloatParam* high = lookup(String(zoom.highName))) high->setInOneGesture(range.max);
}

// Set while a scale writes its range back into its parameters: their
// change signals then only echo the scale's own range.
using WriteBackFlag = std::shared_ptr<bool>;

// A parameter change replaces one end of the scale's range; the other end
// is the other parameter's value (the scale's own without that parameter).
// A preset or an undo sets the two one after the other: while the first new
// end lies beyond the other old end the range is inverted, and the scale
// waits for the second rather than storing it and writing a placeholder
// back over the values on their way.
template <typename Scale, typename SetRange>
WriteBackFlag followParams(Scale& scale, const ZoomParams& params, SetRange setRange) {
  // The handlers outlive this call, so they hold the scale's address, a copy of the two parameter
  // pointers and a share in the flag. The returned flag has to be handed to writeBackOnChange, or
  // the two directions would not know of each other.
  Scale* s = &scale;
  const ZoomParams p = params;
  WriteBackFlag writing = std::make_shared<bool>(false);
  const auto follow = [s, p, setRange, writing](const float& v, bool lowEnd) {
    if (*writing) return;
    value_range<float> r = s->getRange();
    if (lowEnd) {
      r.min = v;
      if (p.high) r.max = p.high->get();
    } else {
      r.max = v;
      if (p.low) r.min = p.low->get();
    }
    // Going from 500..1000 to 2000..8000, the new low of 2000 meets the old high of 1000 and is
    // dropped here. When the high changes to 8000, the low is read from its parameter and
    // 2000..8000 is set in one step. Equal ends pass.
    if (r.min > r.max) return;
    setRange(*s, r);
  };
  if (params.low) params.low->valueChanged.connect(s, [follow](const float& v) { follow(v, true); });
  if (params.high) params.high->valueChanged.connect(s, [follow](const float& v) { follow(v, false); });
  return writing;
}

// Connects the way back from scale to parameters. The setting and the lookup are captured by copy
// because the callers pass locals that are gone when the signal fires.
template <typename Scale>
void writeBackOnChange(Scale& scale, const ZoomSetting& zoom, const ZoomParamLookup& lookup,
                       const Trackable* receiver, const WriteBackFlag& writing, std::function<void()> after) {
  Scale* s = &scale;
  const ZoomSetting setting = zoom;
  scale.changed.connect(receiver, [s, setting, lookup, writing, after]() {
    // Writing a parameter may cause another change of the scale inside this one. Only the
    // outermost call clears the flag; if an inner one did, the remaining write would be followed
    // as though it came from outside.
    const bool outer = !*writing;
    *writing = true;
    writeBack(s->getRange(), setting, lookup);
    if (outer) *writing = false;
    // Runs after the outermost call has cleared the flag, so parameter changes made by the
    // callback are followed as usual.
    if (after) after();
  });
}

// Shared by the phase and delay scales. The limits are set before the start range, and the
// write-back is connected last, so the setup itself does not write into the parameters through it.
template <typename Scale>
void bindLaneScale(Scale& scale, const ZoomSetting& zoom, const ZoomParamLookup& lookup, const Trackable* receiver) {
  scale.laneCount = 1;
  const ZoomParams params = findZoomParams(zoom, lookup);
  const WriteBackFlag writing =
      followParams(scale, params, [](Scale& s, const value_range<float>& r) { s.setRange(r, false, true); });
  scale.setLimits(zoom.limits);
  scale.setRange(startRange(params, zoom), false, true);
  scale.defaultRange = zoom.defaults;
  writeBackOnChange(scale, zoom, lookup, receiver, writing, std::function<void()>());
}

// Forces the top byte to FF, so the colour is opaque whatever the palette holds. A palette without
// the entry gives 0xFF000000, opaque black.
unsigned int rulerColor(const Window* panel) {
  return panel->getPaletteColor(String("BandViewInactiveButtonColor")).value_or(0u) | 0xFF000000u;
}

// Last step of every ruler maker before it is shown or hidden. The colour is stored first, so that
// the palette update and the repaint already find it.
template <typename Ruler>
void finishRuler(Ruler* ruler, const Window* panel) {
  ruler->setDynamicLayout(Window::LayoutCodeMadeNoGeometry);
  ruler->template setProperty<unsigned int>("Label and Tick Color", rulerColor(panel));
  ruler->onPaletteChanged();
  ruler->invalidate();
}

template <typename Ruler>
void connectContext(Ruler* ruler, const Window* panel, std::function<void()> onContext) {
  // An empty callback leaves the right click unconnected instead of connecting a function that
  // cannot be called.
  if (onContext) ruler->rightClick.connect(panel, std::move(onContext));
}

// The frame's menu, cleared, or null.
Menu* takeFrameMenu(Window& panel) {
  // Reuses the menu the frame already has instead of creating one. The result is null without a
  // frame, without an active menu, or when that menu is of another type, and the callers then show
  // nothing.
  Frame* frame = panel.getFrame();
  Menu* menu = frame ? dynamic_cast<Menu*>(frame->getActiveMenu()) : nullptr;
  if (menu) menu->clear();
  return menu;
}

// Marks the current choice in its text, so "2x" reads "< 2x >".
String itemText(const char* label, bool current) {
  return current ? String("< %1 >").Arg(String(label)) : String(label);
}

// Needs a panel with a frame, which holds for the callers because takeFrameMenu gave them a menu.
// The mouse position is turned into the panel's own coordinates before the menu opens there.
void popUp(Menu& menu, Window& panel, checked_value<unsigned> current) {
  const Point mouse = panel.getFrame()->getMousePosition() - panel.getAbsolutePosition();
  menu.popupAt(&panel, checked_value<Point>(mouse));
  // Item 0 is "Zoom Out Full", so choice i sits at item i + 1: preset 1, "2x", highlights item 2.
  // With no current choice the first one after the zoom item is highlighted.
  menu.setHighlightedItem(checked_value<unsigned int>(current.valid() ? current.get() + 1 : 1u));
}

}  // namespace

// Follows the same order as the lane scales: parameters are followed first, then limits, defaults
// and start range are set, and the write-back comes last. Only this binding lets the caller add a
// step after each write-back.
void bindMagScale(MagScale& scale, const ZoomSetting& zoom, const ZoomParamLookup& lookup, const Trackable* receiver,
                  std::function<void()> afterWriteBack) {
  const ZoomParams params = findZoomParams(zoom, lookup);
  const WriteBackFlag writing =
      followParams(scale, params, [](MagScale& s, const value_range<float>& r) { s.setRange(r, false, true); });
  scale.setParamRange(zoom.limits);
  scale.setDefaults(zoom.defaults);
  scale.setRange(startRange(params, zoom), true, true);
  writeBackOnChange(scale, zoom, lookup, receiver, writing, std::move(afterWriteBack));
}

// Binds the range only; the scale type is restored and stored separately by bindFreqScaleType.
void bindFreqScale(FreqScale& scale, const ZoomSetting& zoom, const ZoomParamLookup& lookup,
                   const Trackable* receiver) {
  scale.laneCount = 1;
  const ZoomParams params = findZoomParams(zoom, lookup);
  const WriteBackFlag writing =
      followParams(scale, params, [](FreqScale& s, const value_range<float>& r) { s.setRange(r, false); });
  scale.setLimits(zoom.limits);
  scale.setDefaults(zoom.defaults);
  scale.setRange(startRange(params, zoom), false);
  writeBackOnChange(scale, zoom, lookup, receiver, writing, std::function<void()>());
}

void bindPhaseScale(PhaseScale& scale, const ZoomSetting& zoom, const ZoomParamLookup& lookup,
                    const Trackable* receiver) {
  bindLaneScale(scale, zoom, lookup, receiver);
}

void bindDelayScale(DelayScale& scale, const ZoomSetting& zoom, const ZoomParamLookup& lookup,
                    const Trackable* receiver) {
  bindLaneScale(scale, zoom, lookup, receiver);
}

// A slash in the panel name becomes a dash, so a panel "A/B" stores its type under
// "A-B.FreqScaleType". Changing this form would orphan the types already stored.
String freqScaleTypeKey(const String& panelName) {
  return String("%1.FreqScaleType").Arg(panelName.Replace('/', '-'));
}

void bindFreqScaleType(FreqScale& scale, Util::ConfigFile* preferences, const String& panelName,
                       const Trackable* receiver) {
  const String key = freqScaleTypeKey(panelName);
  // Type 4 is used both without preferences and when the key has not been stored yet.
  const int stored = preferences ? preferences->GetInt(key, 4) : 4;
  // A negative stored number leaves the scale with the type it already has. The type is set before
  // the signal is connected below, so restoring it does not write it back.
  if (stored >= 0) scale.setScaleType(static_cast<FreqScaleType>(stored));
  if (!preferences) return;
  FreqScale* s = &scale;
  // The handler keeps the preferences pointer, so the config file has to live as long as this
  // connection.
  scale.scaleTypeChanged.connect(receiver, [s, preferences, key]() {
    preferences->SetInt(key, static_cast<int>(s->scaleType));
  });
}

constexpr int kMagnitudeRulerWidth = 42;

SaffronMagRuler* makeMagnitudeRuler(AudioCanvas* canvas, Window* panel, MagScale* scale,
                                    std::function<void()> onContext) {
  // The gain runs both ways, so the labels keep their signs ("+2", "0",
  // "-2"). The ticks hang from the right edge, on the curve's border, with
  // each label ending short of its tick: a tick left of a number read as its
  // minus. The ruler is wide enough for the widest label ("+14.2", zoomed
  // in); it has no colour strip, which it would not paint anyway.
  auto* ruler = new SaffronMagRuler(canvas, panel->getFrame(), panel, String("Magnitude Ruler"), scale, false,
                                    kMagnitudeRulerWidth, true, true, false, false, false);
  ruler->setProperty<bool>("Use Absolute Value", false);
  ruler->setProperty<bool>("Plus Sign", true);
  ruler->setProperty<bool>("Labels Beside Ticks", true);
  ruler->setProperty<bool>("Shadows Visible", false);
  ruler->maxDecimals = 1;
  ruler->lower();
  finishRuler(ruler, panel);
  connectContext(ruler, panel, std::move(onContext));
  ruler->show();
  return ruler;
}

// Differs from the gain ruler in its width of 35 and in leaving the sign and label placement
// properties at the ruler's own settings.
SaffronMagRuler* makeSpectrumMagnitudeRuler(AudioCanvas* canvas, Window* panel, MagScale* scale,
                                            std::function<void()> onContext) {
  auto* ruler = new SaffronMagRuler(canvas, panel->getFrame(), panel, String("Spectrum Magnitude Ruler"), scale, true,
                                    35, true, false, false, false, false);
  ruler->maxDecimals = 1;
  ruler->setProperty<bool>("Shadows Visible", false);
  ruler->lower();
  finishRuler(ruler, panel);
  connectContext(ruler, panel, std::move(onContext));
  ruler->show();
  return ruler;
}

// Unlike the other rulers, this one is not lowered behind its sibling windows.
SaffronFreqRuler* makeFreqRuler(AudioCanvas* canvas, Window* panel, FreqScale* scale,
                                std::function<void()> onContext) {
  auto* ruler =
      new SaffronFreqRuler(canvas, panel->getFrame(), panel, String("Freq Ruler"), false, scale, 19, true, false);
  ruler->edgeLine = true;
  ruler->shadows = false;
  ruler->setKiloLabels(true);
  finishRuler(ruler, panel);
  connectContext(ruler, panel, std::move(onContext));
  ruler->show();
  return ruler;
}

// The ruler is returned hidden, although its caption is shown: the caption then appears together
// with the ruler once that is made visible.
SaffronDelayRuler* makeDelayRuler(AudioCanvas* canvas, Window* panel, DelayScale* scale) {
  auto* ruler = new SaffronDelayRuler(canvas, panel->getFrame(), panel, String("Delay Ruler"), scale);
  ruler->lower();
  ruler->setUnitText(String("ms"));
  ruler->getCaption()->show();
  ruler->maxDecimals = 2;
  ruler->setProperty<bool>("Draw Text Shadows", false);
  finishRuler(ruler, panel);
  ruler->hide();
  return ruler;
}

// Returned hidden like the delay ruler, but without a unit text and with one decimal instead of
// two.
SaffronPhaseRuler* makePhaseRuler(AudioCanvas* canvas, Window* panel, PhaseScale* scale) {
  auto* ruler = new SaffronPhaseRuler(canvas, panel->getFrame(), panel, String("Phase Ruler"), scale);
  ruler->lower();
  ruler->maxDecimals = 1;
  ruler->setProperty<bool>("Draw Text Shadows", false);
  finishRuler(ruler, panel);
  ruler->hide();
  return ruler;
}

// Finds the preset with the same low end and the same span, or returns an empty value. The range
// -10.001 to 10 gives index 2, "3x"; the default -9 to 5.4 gives none. An inverted range counts as
// span 0 and so matches no preset.
checked_value<unsigned> matchingZoomPreset(value_range<float> range) {
  const auto span = [](const value_range<float>& r) { return r.max < r.min ? 0.0f : r.max - r.min; };
  for (unsigned i = 0; i < kMagnitudeZoomPresetCount; ++i) {
    const value_range<float>& preset = kMagnitudeZoomPresets[i].range;
    if (span(preset) == span(range) && preset.min == range.min) return checked_value<unsigned>(i);
  }
  return checked_value<unsigned>();
}

// Without a scale or a usable frame menu nothing happens. The scale is the receiver of the item
// connections, and each item carries its own copy of the preset range, so it does not depend on
// the loop.
void showMagnitudeZoomMenu(Window& panel, MagScale* scale) {
  Menu* menu = scale ? takeFrameMenu(panel) : nullptr;
  if (!menu) return;
  // This item has to stay first, because popUp counts the choices from item 1.
  menu->addTextItem(String("Zoom Out Full"), nullptr).connect(scale, [scale]() { scale->zoomOutFull(); });
  const checked_value<unsigned> current = matchingZoomPreset(scale->getRange());
  for (unsigned i = 0; i < kMagnitudeZoomPresetCount; ++i) {
    const value_range<float> range = kMagnitudeZoomPresets[i].range;
    const bool isCurrent = current.valid() && current.get() == i;
    menu->addTextItem(itemText(kMagnitudeZoomPresets[i].label, isCurrent), nullptr)
        .connect(scale, [scale, range]() { scale->setRange(range, true, true); });
  }
  popUp(*menu, panel, current);
}

void showSpectrumScaleMenu(Window& panel, MagScale* scale) {
  Menu* menu = scale ? takeFrameMenu(panel) : nullptr;
  if (!menu) return;
  menu->addTextItem(String("Zoom Out Full"), nullptr).connect(scale, [scale]() { scale->zoomOutFull(); });
  checked_value<unsigned> current;
  // Lists every number from 0 up to and including Linear, so a type numbered above Linear would
  // not appear. The type's number is also its place in the list, which is why it can be passed to
  // popUp as the current choice.
  for (unsigned i = 0; i <= static_cast<unsigned>(MagScaleType::Linear); ++i) {
    const auto type = static_cast<MagScaleType>(i);
    if (scale->scaleType == type) current = checked_value<unsigned>(i);
    const std::string label = MagScaleTypeName(type).StdString();
    menu->addTextItem(itemText(label.c_str(), scale->scaleType == type), nullptr)
        .connect(scale, [scale, type]() { scale->setScaleType(type); });
  }
  popUp(*menu, panel, current);
}

void showFrequencyScaleMenu(Window& panel, FreqScale* scale) {
  Menu* menu = scale ? takeFrameMenu(panel) : nullptr;
  if (!menu) return;
  menu->addTextItem(String("Zoom Out Full"), nullptr).connect(scale, [scale]() { scale->zoomOutFull(); });
  checked_value<unsigned> current;
  // The upper end here is FlatLog, and as in the spectrum menu the type's number gives the
  // highlighted item: type 2 is item 3.
  for (unsigned i = 0; i <= static_cast<unsigned>(FreqScaleType::FlatLog); ++i) {
    const auto type = static_cast<FreqScaleType>(i);
    if (scale->scaleType == type) current = checked_value<unsigned>(i);
    const std::string label = FreqScaleTypeName(type).StdString();
    menu->addTextItem(itemText(label.c_str(), scale->scaleType == type), nullptr)
        .connect(scale, [scale, type]() { scale->setScaleType(type); });
  }
  popUp(*menu, panel, current);
}

}  // namespace Panel
}  // namespace UI
