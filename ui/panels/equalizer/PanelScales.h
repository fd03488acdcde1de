#pragma once

// What the Equalizer and Dynamic EQ panels share about their axes: the zoom
// parameters that mirror each scale's visible range, the stored frequency
// axis type, the rulers that show the scales and the zoom and scale-type
// menus those rulers open. A missing zoom parameter leaves its end of the
// scale on the setting's default and is logged; nothing here throws.
#include <functional>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

class Trackable;

namespace Controller {
class FloatParam;
}

namespace Util {
class ConfigFile;
}

namespace UI {

class AudioCanvas;
class DelayScale;
class Frame;
class FreqScale;
class MagScale;
class PhaseScale;
class SaffronDelayRuler;
class SaffronFreqRuler;
class SaffronMagRuler;
class SaffronPhaseRuler;
class Window;

namespace Panel {

// Two float parameters of the panel's element that hold a scale's visible
// range, with the scale's limits and its default range (magnitude and
// frequency) or reset range (phase and delay).
struct ZoomSetting {
  const char* lowName;
  const char* highName;
  value_range<float> limits;
  value_range<float> defaults;
};

extern const ZoomSetting kCurveMagnitudeZoom;    // "Curve Magnitude Min/Max", (-30, 15), default (-9, 5.4)
extern const ZoomSetting kSpectrumMagnitudeZoom; // "Spectrum Magnitude Min/Max", (-120, 0)
extern const ZoomSetting kFrequencyZoom;         // "Ruler Frequency Min/Max", (20, 20000)
extern const ZoomSetting kPhaseZoom;             // "Phase Magnitude Min/Max", (-1440, 1440), reset (-185, 185)
extern const ZoomSetting kDelayZoom;             // "Delay Magnitude Min/Max", (-15, 15), reset (-5, 5)

// The panel element's float parameter of that name, or null. Called when a
// scale is bound and again for every write-back.
using ZoomParamLookup = std::function<Controller::FloatParam*(const String& name)>;

// Each binding sets the scale's limits and defaults, then its range from the
// two parameters; from then on a parameter change moves the scale (without
// force) to the two parameters' values, or waits while they are inverted
// (a preset's first end beyond the other's old value), and a change of the
// scale writes the range back into both parameters, low then high, each as
// one grabbed gesture, and then runs afterWriteBack. Parameter connections end with the scale, the scale's own
// with the receiver.
void bindMagScale(MagScale& scale, const ZoomSetting& zoom, const ZoomParamLookup& lookup, const Trackable* receiver,
                  std::function<void()> afterWriteBack = std::function<void()>());
void bindFreqScale(FreqScale& scale, const ZoomSetting& zoom, const ZoomParamLookup& lookup,
                   const Trackable* receiver);
void bindPhaseScale(PhaseScale& scale, const ZoomSetting& zoom, const ZoomParamLookup& lookup,
                    const Trackable* receiver);
void bindDelayScale(DelayScale& scale, const ZoomSetting& zoom, const ZoomParamLookup& lookup,
                    const Trackable* receiver);

// "%1.FreqScaleType" with the panel's window name, slashes turned into
// hyphens.
String freqScaleTypeKey(const String& panelName);
// Applies the stored type (default 4, Extended Log) and stores every later
// change of it. A null store leaves the scale on the default.
void bindFreqScaleType(FreqScale& scale, Util::ConfigFile* preferences, const String& panelName,
                       const Trackable* receiver);

// The rulers as both panels make them, children of the panel, in the
// palette's opaque "BandViewInactiveButtonColor", shown; the delay and phase
// rulers are hidden. Each right-button press runs onContext (may be empty).
SaffronMagRuler* makeMagnitudeRuler(AudioCanvas* canvas, Window* panel, MagScale* scale,
                                    std::function<void()> onContext);
SaffronMagRuler* makeSpectrumMagnitudeRuler(AudioCanvas* canvas, Window* panel, MagScale* scale,
                                            std::function<void()> onContext);
SaffronFreqRuler* makeFreqRuler(AudioCanvas* canvas, Window* panel, FreqScale* scale,
                                std::function<void()> onContext);
SaffronDelayRuler* makeDelayRuler(AudioCanvas* canvas, Window* panel, DelayScale* scale);
SaffronPhaseRuler* makePhaseRuler(AudioCanvas* canvas, Window* panel, PhaseScale* scale);

// The zoom presets of the curve magnitude menu, in menu order.
struct ZoomPreset {
  const char* label;
  value_range<float> range;
};
constexpr unsigned kMagnitudeZoomPresetCount = 4;
extern const ZoomPreset kMagnitudeZoomPresets[kMagnitudeZoomPresetCount];

// The index of the preset whose span and low end equal the scale's exactly.
checked_value<unsigned> matchingZoomPreset(value_range<float> range);

// The frame's pop-up menu, filled with "Zoom Out Full" and the ruler's
// items (the current one as "< label >"), popped up at the mouse relative to
// the panel with the current item highlighted (or the first after "Zoom Out
// Full"). Nothing without a frame menu or a scale.
void showMagnitudeZoomMenu(Window& panel, MagScale* scale);
void showSpectrumScaleMenu(Window& panel, MagScale* scale);
void showFrequencyScaleMenu(Window& panel, FreqScale* scale);

}  // namespace Panel
}  // namespace UI
