#pragma once

// The EQ curve's rules that need no window: where its inactive margins are,
// which band a background double click moves, the Q a new band takes, the
// number overlay offsets, the band colour names and the handle rectangles.
#include <cstdint>
#include <functional>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "controller/Param.h"

namespace Controller {
class EQCurveController;
}

namespace UI {

class DIBits;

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

}  // namespace EQCurveRules

}  // namespace UI
