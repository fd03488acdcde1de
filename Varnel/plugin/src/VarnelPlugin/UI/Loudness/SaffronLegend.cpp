/*
 * A legend that takes its background from the palette and gives added items a smaller label font.
 * The constructor applies the palette once itself, and later palette changes repeat that step.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Loudness/SaffronLegend.h"

#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/widgets/Text.h"

namespace UI {
inline namespace Varnel {

SaffronLegend::SaffronLegend(Frame* frame, Window* parent, String name, bool onDialog)
    : Legend(frame, parent, std::move(name)), m_bOnDialog(onDialog) {
  swatchWidth = 10;
  gap = 5;
  onPaletteChanged();
}

SaffronLegend::~SaffronLegend() = default;

void SaffronLegend::onPaletteChanged() {
  Legend::onPaletteChanged();
  const checked_value<unsigned int> c =
      getPaletteColor(String(m_bOnDialog ? "RulerOnDialogWindowBackgroundColor" : "RulerBackgroundColor"));
  // A palette without this color gives 0.
  backgroundColor = c.valid() ? c.get() : 0u;
  invalidate();
}

void SaffronLegend::addStyledItem(unsigned color, const String& text) {
  addItem(color, text);
  Canvas* canvas = getFrame() ? getFrame()->getCanvas() : nullptr;
  const checked_value<unsigned int> small(1u);
  // The item is already added, so without a canvas or this font it just keeps its default label. A
  // changed font alters the text size, hence the new layout.
  if (!canvas || !canvas->getFont(small, true)) return;
  Text* label = getItem(getItemCount() - 1).label;
  label->setFont(small);
  layout();
}

Controller::BoolParam* SaffronLegend::getItemParam(unsigned index) const {
  return index < getItemCount() ? getItem(index).param : nullptr;
}

}  // namespace Varnel
}  // namespace UI
