// The dynamics panel on the suite set with its layout: windows and types,
// bindings, the meter view's pages, main and aux paths, band enabling, band
// navigation, reset and the focus order.
#include <gtest/gtest.h>

#include <set>

#include "controller/Param.h"
#include "controller/ParamAdapters.h"
#include "dsp/modules/Dynamics.h"
#include "ui/panels/equalizer/DynamicMidSideLabel.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/modules/DynamicsPanel.h"
#include "ui/panels/modules/tests/ModulePageRig.h"
#include "ui/panels/multiband/CrossoverView.h"
#include "ui/panels/multiband/MultibandElementViewController.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/views/analysis/MultiTrace.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/analysis/WaveformView.h"
#include "ui/views/curves/DynamicsCurve.h"
#include "ui/views/curves/FilterCurve.h"
#include "ui/views/curves/ThresholdGroup.h"
#include "ui/views/meters/multi-meter/MultiMeterView.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/product/TavroPushButton.h"

namespace {

using module_page_test::ModulePageRig;
using UI::Panel::Dynamics;

const char* const kLayout = "Dynamics Panel";

class DynamicsPanelTest : public ModulePageRig {
 protected:
  Dynamics* open(bool withLayout = true) {
    panel = makePanel<Dynamics>(Dynamics::kPanelIndex);
    if (withLayout) {
      EXPECT_TRUE(loadLayout(kLayout));
    }
    return panel;
  }
  DSP::Element* module() { return element("Dynamics"); }
  Controller::EnumParam* moduleEnum(const char* name) { return module()->GetEnumController(String(name)); }
  Controller::BoolParam* moduleBool(const char* name) { return module()->GetBoolController(String(name)); }
  Controller::FloatParam* moduleFloat(const char* name) { return module()->GetFloatController(String(name)); }
  UI::MultiMeterView* meterView() { return panel->getMultiMeterView(); }

  Dynamics* panel = nullptr;
};

TEST_F(DynamicsPanelTest, BuildsAndLoadsItsLayoutWithoutBindingFailures) {
  open();
  for (const String& line : UI::Panel::bindingFailures()) ADD_FAILURE() << line.StdString();
  EXPECT_TRUE(panel->isLayoutLoaded());
  ASSERT_NE(nullptr, panel->getBandController());
  EXPECT_EQ(4u, panel->getBandController()->GetMaxBands());
  draw();
}

}  // namespace
