// The layout types of the module layouts, installed when the program is
// loaded.
#include "ui/core/WindowFactory.h"
#include "ui/panels/modules/ModuleWindowTypes.h"
#include "ui/panels/multiband/BandEnableView.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/views/analysis/SingleValueMeter.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/curves/DynamicEQTransferCurve.h"
#include "ui/views/curves/DynamicsCurve.h"
#include "ui/views/curves/ThresholdGroup.h"
#include "ui/widgets/WindowTypeRows.h"

// Referred to by every program that links the library (see its
// CMakeLists.txt), so that the linker keeps this object file.
extern "C" {
extern const int TavroUiModuleRegistrations;
const int TavroUiModuleRegistrations = 1;
}

namespace UI {

void registerModuleWindowTypes(WindowFactory* factory) {
  if (!factory) return;
  using window_types::row;
  // Nothing is bound yet: the owning panel gives each window its element,
  // parameters, meter delegates and scales once the layout has loaded.
  const window_types::Row rows[] = {
      row<SpectrumUI>("Spectrum",
                      [](Frame* f, Window* p, const String& n) -> Window* {
                        return new SpectrumUI(f, p, n, 44100.0f, nullptr, nullptr, nullptr);
                      }),
      row<ThresholdGroup>("Threshold Slider",
                          [](Frame* f, Window* p, const String& n) -> Window* {
                            return new ThresholdGroup(f, p, n, ThresholdGroupConfig());
                          }),
      row<SingleValueMeter>("Single Value Meter",
                            [](Frame* f, Window* p, const String& n) -> Window* {
                              return new SingleValueMeter(f, p, n, nullptr, SingleValueMeter::Formatter());
                            }),
      row<DynamicsCurve>("Dynamics Curve",
                         [](Frame* f, Window* p, const String& n) -> Window* { return new DynamicsCurve(f, p, n); }),
      row<DynamicEQTransferCurve>(
          "Dynamic EQ Transfer Curve",
          [](Frame* f, Window* p, const String& n) -> Window* { return new DynamicEQTransferCurve(f, p, n); }),
      row<ProcessingModeView>(
          "Processing Mode View",
          [](Frame* f, Window* p, const String& n) -> Window* { return new ProcessingModeView(f, p, n); }),
      row<BandEnableView>("Band Enable View",
                          [](Frame* f, Window* p, const String& n) -> Window* { return new BandEnableView(f, p, n); }),
  };
  window_types::registerMissing(*factory, rows);
}

namespace {

void registerAtLoad(WindowFactory& factory) { registerModuleWindowTypes(&factory); }

struct Installer {
  Installer() { addSimpleWindowTypeRegistry(&registerAtLoad); }
};

const Installer g_installer;

}  // namespace

}  // namespace UI
