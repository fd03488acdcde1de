/*
 * Sets up a filter curve with a shading child window and a record of the point colour last synced.
 * The colour members are copied when used, so a later change to pointColor shows in the record
 * only after syncPointsWithBands, and one to shadingColor does not reach the window by itself.
 */
#include "ui/widgets/saffron/FilterCurve.h"

#include "TsBase/Util/PropertyTypes.h"

namespace UI {


FilterCurve::FilterCurve(Frame* frame, Window* parent, const String& name,
                         Controller::FilterCurveController* controller, FreqScale* freqScale, MagScale* magScale)
    : FilterControlCurve(frame, parent, name, freqScale, magScale, nullptr, false, nullptr), m_pController(controller), m_pFreqScale(freqScale), m_pMagScale(magScale) {
  addStyledProperty<unsigned int>("Control Curve Color", Util::PropertyTypeName::Color(), pointColor);
  m_pShading = new Window(frame, this, "Shading");
  m_pShading->setProperty<unsigned int>("Color", shadingColor);
  m_pShading->setAlpha(shadingAlpha);
  syncPointsWithBands();
}

FilterCurve::~FilterCurve() = default;

void FilterCurve::onPaletteChanged() { readoutColor = 0xFFCCCCCCu; }

void FilterCurve::commitEdit() {}

// Leaves the vector as the caller passed it, neither resizing nor clearing it.
void FilterCurve::computeBandResponse(unsigned, std::vector<float>&) {}

void FilterCurve::computeCurveResponse(std::vector<float>&) {}

String FilterCurve::getFrequencyReadoutText(unsigned) { return String(); }

String FilterCurve::getGainReadoutText(unsigned) { return String(); }

void FilterCurve::syncPointsWithBands() {
  ++m_nSyncs;
  m_uSyncedPointColor = pointColor;
}

}  // namespace UI
