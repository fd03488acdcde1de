// The layout types of the analysis views, installed when the program is
// loaded.
#include "ui/core/WindowFactory.h"
#include "ui/views/analysis/SingleValueMeter.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/widgets/WindowTypeRows.h"

// Referred to by every program that links the library (see its
// CMakeLists.txt), so that the linker keeps this object file.
extern "C" {
extern const int TavroUiAnalysisRegistrations;
const int TavroUiAnalysisRegistrations = 1;
}

namespace UI {

namespace {

using window_types::Row;
using window_types::row;

void registerAnalysisWindowTypes(WindowFactory& factory) {
  const Row rows[] = {
      // No meter and scales of its own; the results come through the
      // " Result Delegate" key path.
      row<SpectrumUI>("Spectrum",
                      [](Frame* f, Window* p, const String& n) -> Window* {
                        return new SpectrumUI(f, p, n, 44100.0f, nullptr, nullptr, nullptr);
                      }),
      // No delegate and no formatter: bound through "Single Value Result
      // Delegate", and no readout text unless a caller sets one.
      row<SingleValueMeter>("Single Value Meter",
                            [](Frame* f, Window* p, const String& n) -> Window* {
                              return new SingleValueMeter(f, p, n, nullptr, SingleValueMeter::Formatter());
                            }),
  };
  window_types::registerMissing(factory, rows);
}

struct Installer {
  Installer() { addSimpleWindowTypeRegistry(&registerAnalysisWindowTypes); }
};

const Installer g_installer;

}  // namespace

}  // namespace UI
