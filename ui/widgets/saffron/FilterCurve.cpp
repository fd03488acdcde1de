#include "ui/widgets/saffron/FilterCurve.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/widgets/Text.h"

namespace UI {

ControlCurve::ControlCurve(Frame* frame, Window* parent, String name) : Window(frame, parent, std::move(name)) {
  for (const char* readout : {"X-Axis Readout", "Y-Axis Readout", "X-Handle Readout", "Y-Handle Readout"}) {
    m_readouts.push_back(createText(frame, this, String(readout)));
    m_readouts.back()->setProperty<unsigned int>("Color", readoutColor);
  }
  addStyledProperty<checked_value<unsigned int>>("Readout Color", Util::PropertyTypeName::CheckedColor(),
                                                 checked_value<unsigned int>());
}

ControlCurve::~ControlCurve() = default;

FilterControlCurve::~FilterControlCurve() = default;

FilterCurveMixin::~FilterCurveMixin() = default;

FilterCurve::FilterCurve(Frame* frame, Window* parent, const String& name,
                         Controller::FilterCurveController* controller, FreqScale* freqScale, MagScale* magScale)
    : FilterControlCurve(frame, parent, name), FilterCurveMixin(controller, freqScale, magScale) {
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
