#include "ui/views/curves/EQCurveRules.h"

#include <algorithm>
#include <cmath>

#include "dsp/modules/CurveControllers.h"
#include "ui/graphics/DIBits.h"

namespace UI {
namespace EQCurveRules {

bool inInactiveMargin(const Point& pt, int width, bool phaseWidgetAllowed) {
  return pt.x < 26 || pt.x >= width - 25 || (phaseWidgetAllowed && pt.y <= 24);
}

checked_value<unsigned> chooseBandForClick(Controller::EQCurveController& controller, double frequency,
                                           const std::function<double(double)>& position) {
  const unsigned count = controller.getBandCount();
  const double at = position(frequency);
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
      if (!best.valid() || distance < bestDistance) {
        best = band;
        bestDistance = distance;
      }
    }
    return best;
  };
  const checked_value<unsigned> free = nearest(true);
  return free.valid() ? free : nearest(false);
}

bool isRecentAltSolo(const checked_value<int32_t>& stampMs, int32_t nowMs) {
  return stampMs.valid() && nowMs - stampMs.get() < 100;
}

float newBandQ(const Controller::FloatParam& bandQ, bool recentAltSolo, float altSoloQ) {
  // A Q without a value would reach the audio.
  if (!recentAltSolo || !std::isfinite(altSoloQ)) return bandQ.getDefault();
  return bandQ.getRange().Clamp(altSoloQ);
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
  if (names.empty()) return checked_value<String>();
  return checked_value<String>(names[band % names.size()]);
}

Size xHandleSize(const DIBits* leftXHandle) {
  if (!leftXHandle) return Size(14, 14);
  return Size(leftXHandle->getWidth() + 5, leftXHandle->getHeight() + 1);
}

Rect handleRect(int handle, const Point& position, int xOffset, int yOffset, const Size& yHandle,
                const Size& xHandle) {
  const int x = position.x, y = position.y;
  const int wA = yHandle.width, hA = yHandle.height, wB = xHandle.width, hB = xHandle.height;
  switch (handle) {
    case 0: return Rect(x - wA / 2 - 2, x - wA / 2 + wA + 1, y - hA - yOffset - 2, y - yOffset + 1);
    case 1: return Rect(x - wB - xOffset - 2, x - xOffset + 1, y - hB / 2 - 2, y - hB / 2 + hB + 1);
    case 2: return Rect(x - wA / 2 - 2, x - wA / 2 + wA + 1, y + yOffset - 1, y + yOffset + hA + 2);
    case 3: return Rect(x + xOffset - 1, x + xOffset + wB + 2, y - hB / 2 - 2, y - hB / 2 + hB + 1);
    default: return Rect(0, -1, 0, -1);
  }
}

}  // namespace EQCurveRules
}  // namespace UI
