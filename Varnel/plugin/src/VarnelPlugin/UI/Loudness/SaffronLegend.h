#pragma once

// The styled legend: a legend on the ruler background of the palette
// ("RulerOnDialogWindowBackgroundColor" on dialogs, "RulerBackgroundColor"
// elsewhere; transparent without a palette).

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

  // The parameter item i shows; null past the last item.
  Controller::BoolParam* getItemParam(unsigned index) const;
  bool isOnDialog() const { return m_bOnDialog; }

 private:
  bool m_bOnDialog;
};

}  // namespace Varnel
}  // namespace UI
