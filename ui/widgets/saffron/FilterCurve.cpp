#include "ui/widgets/saffron/FilterCurve.h"

#include "TsBase/Util/PropertyTypes.h"

namespace UI {

FilterControlCurve::~FilterControlCurve() = default;

void FilterControlCurve::setNumberOverlayOffsets(const std::vector<Point>& offsets) { numberOverlayOffsets = offsets; }

void FilterControlCurve::commitEdit() {}

FilterCurve::FilterCurve(Frame* frame, Window* parent, const String& name,
                         Controller::FilterCurveController* controller, FreqScale* freqScale, MagScale* magScale)
    : FilterControlCurve(frame, parent, name), m_pController(controller), m_pFreqScale(freqScale), m_pMagScale(magScale) {
  addStyledProperty<unsigned int>("Control Curve Color", Util::PropertyTypeName::Color(), pointColor);
  m_pShading = new Window(frame, this, "Shading");
  m_pShading->setProperty<unsigned int>("Color", shadingColor);
  m_pShading->setAlpha(shadingAlpha);
  syncPointsWithBands();
}

FilterCurve::~FilterCurve() = default;

void FilterCurve::onPaletteChanged() { readoutColor = 0xFFCCCCCCu; }

void FilterCurve::syncPointsWithBands() {
  ++m_nSyncs;
  m_uSyncedPointColor = pointColor;
}

}  // namespace UI
