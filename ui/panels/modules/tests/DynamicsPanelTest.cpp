// The dynamics panel on the suite set with its layout: windows and types,
// bindings, the meter view's pages, main and aux paths, band enabling, band
// navigation, reset and the focus order.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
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
#include "ui/widgets/sliders/ScrubText.h"
#include "ui/widgets/sliders/SliderGroup.h"
#include "ui/core/ParamView.h"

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

// Check 1: the windows the panel and its layout must provide, with their types.
TEST_F(DynamicsPanelTest, EveryListedWindowExistsWithItsType) {
  open();
  const std::pair<const char*, const char*> made[] = {
      {"Dynamics panel meter view", "UI::MultiMeterView"},
      {"Dynamics panel meter view/Dynamics Crossover View", "UI::CrossoverView"},
      {"Dynamics panel meter view/Dynamics panel meter view FilterCurve", "UI::Panel::DynamicsSidechainFilterCurve"},
      {"Dynamics panel meter view/AuxDynamics panel meter view FilterCurve", "UI::Panel::DynamicsSidechainFilterCurve"},
      {"Dynamics panel meter view/Dynamics Gain Reduction MultiTrace (Band 3)", "UI::MultiTrace"},
      {"Dynamics Processing Mode View", "UI::ProcessingModeView"},
      {"Dynamics Spectrum Mid Side Label", "UI::DynamicMidSideLabel"},
      {"Dynamics Inactive Overlay", "UI::PanelInactiveOverlay"},
      {"Show All Bands Button", "UI::TavroPushButton"},
      {"Show Single Band Button", "UI::TavroPushButton"},
      {"Single Band Left Nav Arrow", "UI::TavroPushButton"},
      {"Single Band Right Nav Arrow", "UI::TavroPushButton"},
      {"Solo OnOffButton", "UI::SaffronProperOnOffButton"},
  };
  std::map<std::string, std::string> types;
  for (const auto& w : pageWindows()) types[w.first] = w.second;
  for (const auto& w : made) EXPECT_EQ(w.second, types[w.first]) << w.first;

  // The layout table, on both paths and for every band.
  for (const char* container : {"Main Processing Container", "Aux Processing Container"}) {
    const std::string c = container;
    EXPECT_NE(nullptr, windowAs<UI::OnOffButton>(c + "/PDR Button")) << c;
    for (const char* name : {"Single Band View/Detection Method View", "Single Band View/Detection Method View Disabled",
                             "All Bands Container"})
      EXPECT_NE(nullptr, window(c + "/" + name)) << c << " " << name;
    for (int n = 1; n <= 4; ++n) {
      const std::string band = c + "/Single Band View/Band " + std::to_string(n - 1) + " Container/";
      const std::string single = band + "Single Band " + std::to_string(n) + " ";
      const std::string all = c + "/All Bands Container/All Bands " + std::to_string(n) + " ";
      EXPECT_NE(nullptr, windowAs<UI::ThresholdGroup>(single + "Threshold Group")) << single;
      EXPECT_NE(nullptr, windowAs<UI::ThresholdGroup>(all + "Threshold Group")) << all;
      EXPECT_NE(nullptr, windowAs<UI::DynamicsCurve>(band + "Band " + std::to_string(n) + " Dynamics Curve")) << band;
      for (const char* side : {"Left", "Right"}) {
        EXPECT_NE(nullptr, windowAs<UI::SliderGroup>(single + "Threshold Group/" + single.substr(single.rfind('/') + 1) +
                                                     "Threshold Group " + side + " Slider"));
        EXPECT_NE(nullptr, windowAs<UI::SliderGroup>(all + "Threshold Group/" + all.substr(all.rfind('/') + 1) +
                                                     "Threshold Group " + side + " Slider"));
      }
      for (const char* what : {"Lim Ratio", "Comp Ratio", "Lim Attack", "Comp Attack", "Lim Release", "Comp Release",
                               "Lim Soft Knee", "Comp Soft Knee", "Gain", "Mix"})
        EXPECT_NE(nullptr, windowAs<UI::SliderGroup>(single + what)) << single << what;
      for (const char* what : {"Lim Ratio", "Comp Ratio", "Lim Attack", "Comp Attack", "Lim Release", "Comp Release",
                               "Gain", "Mix"})
        EXPECT_NE(nullptr, windowAs<UI::ScrubText>(all + what)) << all << what;
    }
  }
  for (const char* curve : {"Dynamics panel meter view FilterCurve", "AuxDynamics panel meter view FilterCurve"})
    for (const char* name : {"Sidechain Slope", "Sidechain Slope Label", "Ramp Amount", "Ramp Amount Label"})
      EXPECT_NE(nullptr, window(std::string("Dynamics panel meter view/") + curve +
                                "/Sidechain Filter Buttons Background/" + name))
          << curve << " " << name;
}

// Check 1: every control that the layout binds moves its parameter on the
// processing side after one block.
TEST_F(DynamicsPanelTest, EveryBoundControlReachesTheProcessingSide) {
  open();
  unsigned checked = 0;
  for (const module_page_test::LayoutBinding& b : module_page_test::layoutBindings(module_page_test::layoutText(kLayout))) {
    if (b.property != "Controller Key Path") continue;
    SCOPED_TRACE(b.window + " -> " + b.keyPath);
    UI::Window* w = window(b.window);
    ASSERT_NE(nullptr, w);
    // The module parameter the path names.
    std::string name = b.keyPath.substr(b.keyPath.find('.', b.keyPath.find('.') + 1) + 1);
    DSP::ParamValue expected;
    if (auto* f = dynamic_cast<UI::ParamView<float>*>(w)) {
      ASSERT_FALSE(f->hasDefaultController());
      Controller::FloatParam* p = f->getParam();
      const value_range<float> r = p->getRange();
      const float target = p->get() == r.max ? r.min : r.max;
      p->setInOneGesture(target);
      expected = DSP::ParamValue(target);
    } else if (auto* e = dynamic_cast<UI::ParamView<unsigned int>*>(w)) {
      ASSERT_FALSE(e->hasDefaultController());
      Controller::EnumParam* p = e->getParam();
      const unsigned target = p->get() == p->getRange().max ? p->getRange().min : p->get() + 1;
      p->setInOneGesture(target);
      expected = DSP::ParamValue(target);
    } else if (auto* o = dynamic_cast<UI::ParamView<bool>*>(w)) {
      ASSERT_FALSE(o->hasDefaultController());
      Controller::BoolParam* p = o->getParam();
      const bool target = !p->get();
      p->setInOneGesture(target);
      expected = DSP::ParamValue(target);
    } else {
      ADD_FAILURE() << "not a parameter view";
      continue;
    }
    runBlock("Dynamics");
    const auto value = processingValue("Dynamics", name.c_str());
    ASSERT_TRUE(value.has_value()) << name;
    if (const float* f = boost::get<float>(&expected)) {
      ASSERT_NE(nullptr, boost::get<float>(&*value)) << name;
      EXPECT_NEAR(*f, *boost::get<float>(&*value), 1e-5f * (1.0f + std::fabs(*f))) << name;
    } else {
      EXPECT_EQ(expected, *value) << name;
    }
    ++checked;
  }
  EXPECT_GT(checked, 200u);
}

}  // namespace
