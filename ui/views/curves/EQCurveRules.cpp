/*
 * Holds the calculations behind the EQ curve's clicks, handle areas, undo texts, readouts and band
 * colours. Most functions turn plain numbers or parameter readings into a result and keep nothing
 * between calls. The exceptions act on what they are given: moveBandToClick writes a band's
 * parameters, and popupOptionsMenu refills and opens the frame's menu. The readout functions share
 * readoutsBelow, so the frequency and gain texts land on one side of the node and the Q text
 * starts from the other.
 */
#include "ui/views/curves/EQCurveRules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/modules/CurveControllers.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBits.h"
#include "ui/widgets/controls/Menu.h"

namespace UI {
namespace EQCurveRules {

// With a width of 400 the active columns are 26 to 374; column 375 is already margin.
bool inInactiveMargin(const Point& pt, int width, bool phaseWidgetAllowed) {
  return pt.x < 26 || pt.x >= width - 25 || (phaseWidgetAllowed && pt.y <= 24);
}

checked_value<unsigned> chooseBandForClick(Controller::EQCurveController& controller, double frequency,
                                           const std::function<double(double)>& position) {
  const unsigned count = controller.getBandCount();
  const double at = position(frequency);
  // One scan serves both passes. Bands without a controller or a frequency parameter are skipped
  // in each, and the candidate pass also wants an enable parameter that is on and a band the
  // controller reports as neutral.
  auto nearest = [&](bool candidatesOnly) {
    checked_value<unsigned> best;
    double bestDistance = 0.0;
    for (unsigned band = 0; band < count; ++band) {
      Controller::FilterCurveBandController* b = controller.getBandController(band);
      Controller::FloatParam* f = b ? b->getFrequencyParam() : nullptr;
      if (!f) continue;
      if (candidatesOnly) {
        Controller::BoolParam* enable = b->getEnableParam();
        if (!enable || !enable->get() || !controller.isBandNeutral(band)) continue;
      }
      const double distance = std::fabs(position(f->get()) - at);
      // The valid() test takes the first usable band whatever its distance; the strict comparison
      // afterwards is what leaves a tie with the lower index.
      if (!best.valid() || distance < bestDistance) {
        best = band;
        bestDistance = distance;
      }
    }
    return best;
  };
  const checked_value<unsigned> free = nearest(true);
  // A free band wins even when a band in use lies closer. The second scan runs only when the first
  // found nothing.
  return free.valid() ? free : nearest(false);
}

bool isRecentAltSolo(const checked_value<int32_t>& stampMs, int32_t nowMs) {
  // A stamp of 1000 counts as recent at 1099 but not at 1100.
  return stampMs.valid() && nowMs - stampMs.get() < 100;
}

float newBandQ(const Controller::FloatParam& bandQ, bool recentAltSolo, float altSoloQ) {
  // A Q without a value would reach the audio.
  if (!recentAltSolo || !std::isfinite(altSoloQ)) return bandQ.getDefault();
  return bandQ.getRange().Clamp(altSoloQ);
}

void moveBandToClick(Controller::EQCurveController& controller, unsigned band, float frequency, float gain, float q,
                     bool setDefaultShape) {
  if (band >= controller.getBandCount()) return;
  Controller::FilterCurveBandController* b = controller.getBandController(band);
  if (!b) return;
  // Skips a parameter the band does not have as well as a value that is not finite, so one missing
  // parameter does not stop the other writes.
  auto write = [](Controller::FloatParam* p, float value) {
    if (p && std::isfinite(value)) p->setInOneGesture(p->getRange().Clamp(value));
  };
  const unsigned shape = controller.getNewBandShape();
  write(b->getFrequencyParam(), frequency);
  write(b->getGainParam(), gain);
  // The Q is converted for the new-band shape even when setDefaultShape is false and the shape
  // itself is left alone.
  write(b->getQParam(), controller.convertQForShape(shape, q));
  if (setDefaultShape)
    if (Controller::EnumParam* s = b->getShapeParam()) s->setInOneGesture(s->getRange().Clamp(shape));
  // Enable comes last, so the band already has its new frequency, gain, Q and shape when it is
  // switched on.
  if (Controller::BoolParam* enable = b->getEnableParam()) enable->setInOneGesture(true);
}

std::vector<Point> numberOverlayOffsets(unsigned bandCount) {
  std::vector<Point> offsets;
  offsets.reserve(bandCount);
  for (unsigned band = 0; band < bandCount; ++band) {
    const unsigned like = std::min(band, 7u);
    offsets.emplace_back(like == 0 || like == 2 ? 1 : 0, -12);
  }
  return offsets;
}

checked_value<String> bandColorName(const std::vector<String>& names, unsigned band) {
  // Also keeps the modulo below from dividing by zero. With three names, band 4 takes index 1.
  if (names.empty()) return checked_value<String>();
  return checked_value<String>(names[band % names.size()]);
}

Size xHandleSize(const DIBits* leftXHandle) {
  if (!leftXHandle) return Size(14, 14);
  return Size(leftXHandle->getWidth() + 5, leftXHandle->getHeight() + 1);
}

// Rect takes left, right, top, bottom with inclusive ends. Each case is the handle's size grown by
// two pixels on every side. A 10 x 8 upper handle at (100, 100) with a Y offset of 12 covers
// columns 95 to 104 and rows 80 to 87, so its rectangle is 93 to 106 by 78 to 89.
Rect handleRect(int handle, const Point& position, int xOffset, int yOffset, const Size& yHandle,
                const Size& xHandle) {
  const int x = position.x, y = position.y;
  const int wA = yHandle.width, hA = yHandle.height, wB = xHandle.width, hB = xHandle.height;
  switch (handle) {
    case 0: return Rect(x - wA / 2 - 2, x - wA / 2 + wA + 1, y - hA - yOffset - 2, y - yOffset + 1);
    case 1: return Rect(x - wB - xOffset - 2, x - xOffset + 1, y - hB / 2 - 2, y - hB / 2 + hB + 1);
    case 2: return Rect(x - wA / 2 - 2, x - wA / 2 + wA + 1, y + yOffset - 1, y + yOffset + hA + 2);
    case 3: return Rect(x + xOffset - 1, x + xOffset + wB + 2, y - hB / 2 - 2, y - hB / 2 + hB + 1);
    // With inclusive ends, a right of -1 against a left of 0 gives zero width.
    default: return Rect(0, -1, 0, -1);
  }
}

// ---- Background menu ----------------------------------------------------------------------

bool popupOptionsMenu(Window& curve, const Point& at, const String& optionsText, Signal<>& eqOptions,
                      Signal<>& spectrumOptions) {
  Menu* menu = getActiveMenu(curve.getFrame());
  if (!menu) return false;
  menu->clear();
  // The handlers keep the addresses of the caller's signals, so both signals must live as long as
  // the curve that tracks the connections.
  Signal<>* eq = &eqOptions;
  Signal<>* spectrum = &spectrumOptions;
  menu->addTextItem(optionsText, nullptr).connect(&curve, [eq]() { (*eq)(); });
  menu->addTextItem(String("Spectrum Options"), nullptr).connect(&curve, [spectrum]() { (*spectrum)(); });
  menu->popupAt(&curve, checked_value<Point>(at));
  return true;
}

// ---- Undo texts ---------------------------------------------------------------------------

namespace {
String prefixed(const String& prefix, const String& text) {
  return prefix.IsEmpty() ? text : String("%1 %2").Arg(prefix).Arg(text);
}
}  // namespace

String bandEnableUndoText(const String& prefix, unsigned band, float frequency, float gain) {
  // Band index 2 at 1000 Hz and -2.5 reads "Band 3 Enable: [1000 / -2.5]" where the decimal
  // separator is a point.
  const String text = String("Band %1 Enable: [%2 / %3]")
                          .Arg(String::Number(band + 1))
                          .Arg(String::Number(frequency, 0, checked_value<char>('f')))
                          .Arg(String::Number(gain, 1, checked_value<char>('f')));
  return prefixed(prefix, text);
}

String shapeUndoText(const String& prefix, unsigned band, const String& shapeText) {
  return prefixed(prefix, String("Band %1 Filter Shape: %2").Arg(String::Number(band + 1)).Arg(shapeText));
}

// ---- Readout placement -------------------------------------------------------------------

bool readoutsBelow(const Point& point, const ReadoutLayout& layout) {
  // With a height of 200 and an offset of 25, a node at y 150 gets its readouts below (180 < 200),
  // while one at 170 does not (200 is not less than 200). In the upper half, y 20 flips them below
  // and y 25 leaves them above.
  if (point.y > layout.height / 2) return point.y + 5 + layout.yOffset < layout.height;
  return point.y - layout.yOffset < 0;
}

// Normally ends near the node's left side: a node at x 200 with a 50 pixel readout gives 150 + 8 =
// 158. The left edge is tested before the right, so it wins in a curve too narrow for both.
Point frequencyReadoutPosition(const Point& point, int readoutWidth, int gainWidth, const ReadoutLayout& layout) {
  const int y = readoutsBelow(point, layout) ? point.y + layout.yOffset : point.y - layout.yOffset;
  const int x0 = point.x - readoutWidth;
  if (x0 < 0) return Point(5, y);
  if (point.x > layout.width - gainWidth) return Point(layout.width - gainWidth - 40, y);
  return Point(x0 + layout.frequencyXOffset, y);
}

Point gainReadoutPosition(const Point& point, int readoutWidth, int frequencyWidth, const ReadoutLayout& layout) {
  const int y = readoutsBelow(point, layout) ? point.y + layout.yOffset : point.y - layout.yOffset;
  // Tests the frequency readout's width, not its own, so that both readouts switch to their fixed
  // left positions, 5 and 65, at the same node x. The right-edge test likewise uses the gain width
  // in both functions.
  if (point.x - frequencyWidth < 0) return Point(65, y);
  if (point.x > layout.width - readoutWidth) return Point(layout.width - frequencyWidth + 18, y);
  return Point(point.x + layout.gainXOffset, y);
}

Point qReadoutPosition(const Point& point, const ReadoutLayout& layout) {
  Point at(point.x, readoutsBelow(point, layout) ? point.y - layout.yOffset : point.y + layout.yOffset);
  // For a node at y 20 and the default offsets the Q readout would sit at -5, so it moves to 20 +
  // 8 = 28. At the bottom of a 200 pixel curve, a node at 180 would give 205 and gets 180 - 15 =
  // 165.
  if (at.y < 5) at = Point(point.x - layout.qXOffset, point.y + layout.qOffsetFromTop);
  if (at.y > layout.height - 5) at = Point(point.x - layout.qXOffset, point.y - layout.qOffsetFromBottom);
  return at;
}

// ---- Band curves ---------------------------------------------------------------------------

BandCurveLook bandCurveLook(unsigned bandColor, bool selected, unsigned char windowAlpha, const BandCurveStyle& style) {
  BandCurveLook look{};
  const bool alternate = style.useAlternateAlpha && !selected;
  // Scales the window's alpha by the alpha byte of the band colour: 128 and 128 give 64. The
  // alternate alpha replaces this product instead of scaling it.
  look.lineAlpha = alternate ? style.alternateAlpha
                             : static_cast<unsigned>(std::lround(windowAlpha * static_cast<double>(bandColor >> 24) / 255.0));
  look.fillAlpha = alternate ? style.alternateAlpha : style.fillAlpha;
  const unsigned rgb = bandColor & 0x00FFFFFFu;
  if (selected) {
    look.rgb = rgb;
  } else {
    // The weight is a byte: 256 and up wrap to the background.
    const unsigned w = static_cast<uint8_t>((look.fillAlpha * 15u + 263u) >> 4);
    // Reached with a fill alpha of 255. The mix below divides by 256, so it would turn a channel
    // of 255 into 254; this branch keeps the colour exact.
    if (w == 255u) {
      look.rgb = rgb;
    } else {
      const unsigned background[3] = {0x1fu, 0x21u, 0x23u};
      unsigned mixed = 0;
      for (int c = 0; c < 3; ++c) {
        const unsigned band = (rgb >> (16 - 8 * c)) & 0xFFu;
        // Mixes one channel with rounding. A fill alpha of 50 gives w = 63, so a red of 255 over
        // the background's 31 becomes (16065 + 5952 + 128) >> 8 = 86.
        mixed |= (((w * band + (255u - w) * background[c] + 128u) >> 8) & 0xFFu) << (16 - 8 * c);
      }
      look.rgb = mixed;
    }
  }
  look.width = selected ? style.selectedThickness : 1.0f;
  // Width 1 gives 0.75 and width 2 gives 0.9375. The lower bound of 1 holds thinner lines at 0.75
  // and keeps the divisor away from zero.
  look.gamma = 1.0f - 0.25f / std::max(look.width * look.width, 1.0f);
  return look;
}

// ---- Dynamic-mode nodes ----------------------------------------------------------------------

int dynamicMode(int current, Controller::BoolParam* dynamicsOff, Controller::EnumParam* mode) {
  if (dynamicsOff && dynamicsOff->get()) return 0;
  if (!mode) return current;
  switch (mode->get()) {
    case 0: return 1;
    case 1: return 2;
    default: return current;
  }
}

// ---- Phase widget and note labels -----------------------------------------------------------

Rect phaseWidgetRect(int width) { return Rect(width / 4, width - 1 - width / 4, 0, 24); }

int extraCurveButtonX(const Rect& phaseWidget, int index) {
  // A curve 400 wide has a strip from 100 to 299, so the step is 200 / 3 = 66 and the switches
  // start at 110, 176 and 242. Dividing before multiplying keeps the steps equal.
  return phaseWidget.left + 10 + index * ((phaseWidget.right + 1 - phaseWidget.left) / 3);
}

const std::vector<Note>& noteTable() {
  static const std::vector<Note> notes = {{32.703f, "C1"}, {65.406f, "C2"}, {130.81f, "C3"}, {261.63f, "C4"},
                                          {523.25f, "C5"}, {1046.5f, "C6"}, {2093.0f, "C7"}, {4186.0f, "C8"}};
  return notes;
}

bool keepsNoteLabel(const std::vector<PlacedLabel>& kept, int x) {
  // The first label is kept even at a negative x; the test for x below 0 applies to later ones.
  if (kept.empty()) return true;
  if (x < 0) return false;
  // A kept label at 30 with width 20 blocks x 49 but not x 50. Only the start of the new label is
  // compared, so labels must be offered from left to right.
  for (const PlacedLabel& k : kept)
    if (k.x + k.width > x) return false;
  return true;
}

}  // namespace EQCurveRules
}  // namespace UI
