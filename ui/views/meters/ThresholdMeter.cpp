#include "ui/views/meters/ThresholdMeter.h"

namespace UI {

ThresholdMeter::ThresholdMeter(Frame* frame, Window* parent, String name, ValueStream* level,
                               ValueStream* gainReduction, ValueStream* readout, bool compact)
    : Window(frame, parent, std::move(name)),
      m_pLevel(level),
      m_pGainReduction(gainReduction),
      m_pReadout(readout),
      m_bCompact(compact) {
  addStyleClass("ThresholdMeter");
}

ThresholdMeter::~ThresholdMeter() = default;

void ThresholdMeter::setDelegates(ValueStream* level, ValueStream* gainReduction, ValueStream* readout) {
  m_pLevel = level;
  m_pGainReduction = gainReduction;
  m_pReadout = readout;
}

void ThresholdMeter::setDisplayRange(value_range<float> range) {
  if (range == m_range) return;
  m_range = range;
  invalidate();
}

void ThresholdMeter::reset() {
  ++m_uResets;
  m_bReadoutShown = false;
  invalidate();
}

}  // namespace UI
