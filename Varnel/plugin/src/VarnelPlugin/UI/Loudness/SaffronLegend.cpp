#include "Varnel/plugin/src/VarnelPlugin/UI/Loudness/SaffronLegend.h"

namespace UI {
inline namespace Varnel {

SaffronLegend::SaffronLegend(Frame* frame, Window* parent, String name, bool onDialog)
    : Legend(frame, parent, std::move(name)), m_bOnDialog(onDialog) {
  onPaletteChanged();
}

SaffronLegend::~SaffronLegend() = default;

void SaffronLegend::onPaletteChanged() {
  Legend::onPaletteChanged();
  const checked_value<unsigned int> c =
      getPaletteColor(String(m_bOnDialog ? "RulerOnDialogWindowBackgroundColor" : "RulerBackgroundColor"));
  backgroundColor = c.valid() ? c.get() : 0u;
  invalidate();
}

Controller::BoolParam* SaffronLegend::getItemParam(unsigned index) const {
  return index < getItemCount() ? getItem(index).param : nullptr;
}

}  // namespace Varnel
}  // namespace UI
