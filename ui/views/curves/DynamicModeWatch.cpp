/*
 * Keeps a list of band modes current by giving each parameter a subscription that leads to update,
 * which works out the band's mode afresh from both parameters and the mode it had.
 */
#include "ui/views/curves/DynamicModeWatch.h"

#include "dsp/modules/FilterCurveController.h"
#include "ui/views/curves/EQCurveRules.h"

namespace UI {

// The modes stay in the list, so getMode goes on answering with the last known values.
void DynamicModeWatch::disconnect() {
  m_connections.clear();
  m_changed = nullptr;
}

void DynamicModeWatch::connect(Controller::FilterCurveController& controller, std::function<void()> changed) {
  disconnect();
  m_changed = std::move(changed);
  const unsigned count = controller.getBandCount();
  // Sized in full before the loop, because `changed` already runs inside it and may read later
  // bands, which are still 0.
  m_modes.assign(count, 0);
  for (unsigned band = 0; band < count; ++band) {
    Controller::FilterCurveBandController* b = controller.getBandController(band);
    Controller::EnumParam* mode = b ? b->getDynamicsModeParam() : nullptr;
    if (!mode) break;
    update(controller, band);
    Controller::FilterCurveController* source = &controller;
    m_connections.emplace_back(mode->valueChanged.connect([this, source, band](const unsigned&) { update(*source, band); }));
    if (Controller::BoolParam* off = b->getStaticModeParam())
      m_connections.emplace_back(off->valueChanged.connect([this, source, band](const bool&) { update(*source, band); }));
  }
}

void DynamicModeWatch::update(Controller::FilterCurveController& controller, unsigned band) {
  if (band >= m_modes.size()) return;
  Controller::FilterCurveBandController* b = controller.getBandController(band);
  m_modes[band] = EQCurveRules::dynamicMode(m_modes[band], b->getStaticModeParam(), b->getDynamicsModeParam());
  if (m_changed) m_changed();
}

}  // namespace UI
