#pragma once

// The styled legend: a compact legend (narrow swatches, labels in the
// canvas's small font when it has one) on the ruler background of the
// palette ("RulerOnDialogWindowBackgroundColor" on dialogs,
// "RulerBackgroundColor" elsewhere; transparent without a palette).

#include "ui/widgets/controls/Legend.h"

namespace Controller {
class BoolParam;
}

namespace UI {
inline namespace Varnel {

class SaffronLegend : public Legend {
 public:
  SaffronLegend(Frame* frame, Window* parent, String name, bool onDialog);
  ~SaffronLegend() override;

  void onPaletteChanged() override;

  // An item as Legend::addItem adds it, its label in the small font.
  void addStyledItem(unsigned color, const String& text);

  // The parameter item i shows; null past the last item.
  Controller::BoolParam* getItemParam(unsigned index) const;
  bool isOnDialog() const { return m_bOnDialog; }

 private:
  bool m_bOnDialog;
};

}  // namespace Varnel
}  // namespace UI
