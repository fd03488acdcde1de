#pragma once

// The EQ curve's rules that need no window: where its inactive margins are,
// which band a background double click moves, the Q a new band takes, the
// number overlay offsets, the band colour names and the handle rectangles.
#include <cstdint>
#include <functional>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "controller/Param.h"

namespace Controller {
class EQCurveController;
}

namespace UI {

class DIBits;
class Window;

namespace EQCurveRules {

// The columns left of 26 and the last 25, and with the phase widget allowed
// the top 25 rows.
bool inInactiveMargin(const Point& pt, int width, bool phaseWidgetAllowed);

// The band a background double click at the frequency moves: the enabled
// free band nearest to it, else the nearest band of all; distances are
// differences of the axis positions that `position` gives, ties keep the
// lower index. Unset without bands.
checked_value<unsigned> chooseBandForClick(Controller::EQCurveController& controller, double frequency,
                                           const std::function<double(double)>& position);

// An alt-solo gesture started or ended less than 100 ms before `nowMs`.
bool isRecentAltSolo(const checked_value<int32_t>& stampMs, int32_t nowMs);

// The Q a band moved by a double click takes before the shape's conversion:
// the alt-solo Q held in the band Q's range after a recent alt solo, else
// the band Q's default (also for an alt-solo Q that is not finite).
float newBandQ(const Controller::FloatParam& bandQ, bool recentAltSolo, float altSoloQ);

// Moves the band to a double click: frequency, gain and the Q converted
// for the curve controller's new-band shape, then that shape when asked,
// then enable, each as one gesture (or only set inside an open one) and
// held in its parameter's range. A value that is not finite is not written.
void moveBandToClick(Controller::EQCurveController& controller, unsigned band, float frequency, float gain, float q,
                     bool setDefaultShape);

// One offset per band: x 1 for bands 0 and 2, else 0 (bands above 7 as
// band 7), y -12.
std::vector<Point> numberOverlayOffsets(unsigned bandCount);

// The band's palette colour name, round robin over the names; unset
// without names.
checked_value<String> bandColorName(const std::vector<String>& names, unsigned band);

// The left and right (Q) handles' size: the left X-handle image's width + 5
// by its height + 1, 14 x 14 without the image.
Size xHandleSize(const DIBits* leftXHandle);
// The primary point's handle rectangle: 0 upper, 1 left, 2 lower, 3 right,
// around its position with the point's X and Y handle offsets, the upper
// Y-handle image's size and the X-handle size; empty for another number.
Rect handleRect(int handle, const Point& position, int xOffset, int yOffset, const Size& yHandle,
                const Size& xHandle);

// ---- Background menu ----------------------------------------------------------------------
// Fills the frame's active menu with the options item (its text given) and
// "Spectrum Options" and pops it up at the point relative to the curve. The
// items' handlers are tracked by the curve: once it is gone a click emits
// nothing. False without an active menu.
bool popupOptionsMenu(Window& curve, const Point& at, const String& optionsText, Signal<>& eqOptions,
                      Signal<>& spectrumOptions);

// ---- Undo texts ---------------------------------------------------------------------------
// "<prefix> Band <n> Enable: [<frequency, 0 decimals> / <gain, 1 decimal>]"
// for the band a double click moved (band from 0), numbers in the user's
// decimal separator; without a prefix the text starts at "Band".
String bandEnableUndoText(const String& prefix, unsigned band, float frequency, float gain);
// "<prefix> Band <n> Filter Shape: <shape text>".
String shapeUndoText(const String& prefix, unsigned band, const String& shapeText);

// ---- Readout placement -------------------------------------------------------------------
// Where the frequency, gain and Q readouts of a node at `point` go in a curve
// of W x H pixels; `yOffset` is "Readout Y Offset".
struct ReadoutLayout {
  int width = 0, height = 0;
  int yOffset = 25;
  int frequencyXOffset = 8;
  int gainXOffset = 10;
  int qOffsetFromTop = 8;
  int qOffsetFromBottom = 15;
  int qXOffset = 4;
};
// Whether the frequency and gain readouts go below the node: in the lower
// half when they fit below, in the upper half when they do not fit above.
bool readoutsBelow(const Point& point, const ReadoutLayout& layout);
// readoutWidth: the frequency readout's own; gainWidth: the gain readout's.
Point frequencyReadoutPosition(const Point& point, int readoutWidth, int gainWidth, const ReadoutLayout& layout);
// readoutWidth: the gain readout's own; frequencyWidth: the frequency readout's.
Point gainReadoutPosition(const Point& point, int readoutWidth, int frequencyWidth, const ReadoutLayout& layout);
// On the other side of the node, kept 5 pixels inside the top and bottom.
Point qReadoutPosition(const Point& point, const ReadoutLayout& layout);

// ---- Band curves ---------------------------------------------------------------------------
struct BandCurveLook {
  unsigned lineAlpha;
  unsigned fillAlpha;
  unsigned rgb;  // the line's colour, 0x00RRGGBB
  float width;
  float gamma;
};
struct BandCurveStyle {
  bool useAlternateAlpha = false;
  unsigned alternateAlpha = 255;
  unsigned fillAlpha = 50;
  float selectedThickness = 1.0f;
};
// An unselected curve's line is its colour mixed toward the curve
// background 0x1f2123 by the fill alpha.
BandCurveLook bandCurveLook(unsigned bandColor, bool selected, unsigned char windowAlpha, const BandCurveStyle& style);

// ---- Dynamic-mode nodes ----------------------------------------------------------------------
// 0 normal, 1 compression, 2 expansion: 0 while the band's dynamics are off;
// otherwise from the mode parameter (0 compression, 1 expansion), any other
// value keeping the current mode.
int dynamicMode(int current, Controller::BoolParam* dynamicsOff, Controller::EnumParam* mode);

// ---- Phase widget and note labels -----------------------------------------------------------
// The strip of the extra-curve switches: the middle half of the width, 25 rows.
Rect phaseWidgetRect(int width);
// The left edge of switch i (0..2) in the strip.
int extraCurveButtonX(const Rect& phaseWidget, int index);

struct Note {
  float hz;
  const char* text;
};
// C1 to C8.
const std::vector<Note>& noteTable();
struct PlacedLabel {
  int x;      // the note's pixel
  int width;  // its label's width
};
// Whether a note label at x is shown beside the labels kept before it.
bool keepsNoteLabel(const std::vector<PlacedLabel>& kept, int x);

}  // namespace EQCurveRules

}  // namespace UI
