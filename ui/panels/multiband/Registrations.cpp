// The layout types of the multiband views, installed when the program is
// loaded.
#include "ui/core/WindowFactory.h"
#include "ui/panels/multiband/BandEnableView.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/widgets/WindowTypeRows.h"

// Referred to by every program that links the library (see its
// CMakeLists.txt), so that the linker keeps this object file.
extern "C" {
extern const int TavroUiMultibandRegistrations;
const int TavroUiMultibandRegistrations = 1;
}

namespace UI {

namespace {

using window_types::Row;
using window_types::row;

void registerMultibandWindowTypes(WindowFactory& factory) {
  const Row rows[] = {
      row<ProcessingModeView>(
          "Processing Mode View",
          [](Frame* f, Window* p, const String& n) -> Window* { return new ProcessingModeView(f, p, n); }),
      row<BandEnableView>("Band Enable View",
                          [](Frame* f, Window* p, const String& n) -> Window* { return new BandEnableView(f, p, n); }),
  };
  window_types::registerMissing(factory, rows);
}

struct Installer {
  Installer() { addSimpleWindowTypeRegistry(&registerMultibandWindowTypes); }
};

const Installer g_installer;

}  // namespace

}  // namespace UI
