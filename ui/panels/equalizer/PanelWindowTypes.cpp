/*
 * Hands the window factory a table that pairs a layout type name with a captureless function
 * building the window from frame, parent and name; a further type is added as another row.
 */
#include "ui/panels/equalizer/PanelWindowTypes.h"

#include "ui/core/WindowFactory.h"
#include "ui/views/curves/DynamicEQTransferCurve.h"
#include "ui/widgets/WindowTypeRows.h"

namespace UI {
namespace Panel {

void registerEqualizerPanelWindowTypes(WindowFactory& factory) {
  using window_types::row;
  const window_types::Row rows[] = {
      row<DynamicEQTransferCurve>(
          "Dynamic EQ Transfer Curve",
          [](Frame* f, Window* p, const String& n) -> Window* { return new DynamicEQTransferCurve(f, p, n); }),
  };
  window_types::registerMissing(factory, rows);
}

}  // namespace Panel
}  // namespace UI
