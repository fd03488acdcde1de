// The Dynamic EQ panel built, laid out, clicked all over and destroyed over
// sets and layouts that each lack one thing: every gap is logged, nothing
// crashes and no exception leaves the panel.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controller/KeyValueCoding.h"
#include "dsp/modules/DynEqController.h"
#include "ui/panels/equalizer/tests/DynamicEQPanelTestSupport.h"
#include "ui/widgets/controls/Menu.h"

namespace {

using eq_panel_test::FakeProductOptions;
using eq_panel_test::FakeProductSet;

void collect(UI::Window* w, std::vector<UI::Window*>& out) {
  for (UI::Window* c : w->getChildren()) {
    out.push_back(c);
    collect(c, out);
  }
}

class DynamicEQPanelRobustness : public dyneq_test::PanelCanvas {
 protected:
  DynamicEQPanelRobustness() {
    menu = new UI::Menu(frame, nullptr, "Panel Menu", UI::MenuStyle::Plain);
    frame->setActiveMenu(menu);
  }
  ~DynamicEQPanelRobustness() override {
    delete panel;
    panel = nullptr;
    product.reset();
    frame->setActiveMenu(nullptr);
    delete menu;
  }

  // Left and right clicks in the middle of every named window that is still
  // in the panel when its turn comes.
  void clickEveryNamedWindow() {
    std::vector<UI::Window*> windows;
    collect(panel, windows);
    for (UI::Window* w : windows) {
      std::vector<UI::Window*> now;
      collect(panel, now);
      if (std::find(now.begin(), now.end(), w) == now.end()) continue;
      if (w->getName().IsEmpty() || !w->isShowing(panel)) continue;
      const UI::Point centre(w->getWidth() / 2, w->getHeight() / 2);
      w->onMouseLeftPress(centre, 0);
      w->onMouseLeftRelease(centre, 0);
      frame->clearMouseCapture();
      w->onMouseRightPress(centre, 0);
      w->onMouseRightRelease(centre, 0);
      frame->clearMouseCapture();
      if (menu->isVisible()) menu->close();
      ++clicked;
    }
  }

  // Build, load, lay out, click, destroy.
  void exercise(const std::string& layout) {
    makePanel(&product->set());
    if (afterBuild) afterBuild();
    EXPECT_TRUE(loadLayout(layout));
    clickEveryNamedWindow();
    std::vector<UI::Window*> chain;
    panel->appendFocusChain(chain);
    panel->onSampleRateChanged(48000.0f);
    panel->resetToDefaults();
    delete panel;
    panel = nullptr;
  }

  UI::Menu* menu = nullptr;
  std::unique_ptr<FakeProductSet> product;
  std::function<void()> afterBuild;
  unsigned clicked = 0;
};

// The complete set and layout log nothing, so that each variant's log
// below stands for its own gap.
TEST_F(DynamicEQPanelRobustness, SetsLackingOneItem) {
  struct Case {
    const char* what;
    std::function<void(FakeProductOptions&)> leaveOut;
  };
  const Case cases[] = {
      {"nothing", [](FakeProductOptions&) {}},
      {"the Spectrum group", [](FakeProductOptions& o) { o.spectrumGroup = false; }},
      {"the spectrum meter", [](FakeProductOptions& o) { o.spectrumMeter = false; }},
      {"Enable EQ Spectrum", [](FakeProductOptions& o) { o.eqSpectrumSwitch = false; }},
      {"Curve Magnitude Max", [](FakeProductOptions& o) { o.without("Dynamic EQ", "Curve Magnitude Max"); }},
      {"Ruler Frequency Min", [](FakeProductOptions& o) { o.without("Dynamic EQ", "Ruler Frequency Min"); }},
      {"Phase Magnitude Min", [](FakeProductOptions& o) { o.without("Dynamic EQ", "Phase Magnitude Min"); }},
      {"Processing Mode", [](FakeProductOptions& o) { o.without("Dynamic EQ", "Processing Mode"); }},
  };
  const std::string layout = dyneq_test::shippedLayout();
  // Whatever the set lacks, the panel has its curve, label and overlay, and
  // a spectrum wherever there is a meter to show.
  afterBuild = [this]() {
    EXPECT_NE(panel->getCurve(), nullptr);
    EXPECT_NE(panel->getMidSideLabel(), nullptr);
    EXPECT_NE(panel->inactiveOverlay, nullptr);
    EXPECT_EQ(panel->getSpectrum() != nullptr, product->spectrumMeter() != nullptr);
    if (DSP::Meter::SpectrumMeter::Spectrum* meter = product->spectrumMeter()) {
      EXPECT_GE(meter->GetSubscriberCount(0), 1);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeProductOptions options;
    c.leaveOut(options);
    product.reset(new FakeProductSet(canvas.get(), options));
    UI::Panel::clearBindingFailures();
    EXPECT_NO_THROW(exercise(layout));
    if (std::string(c.what) == "nothing")
      EXPECT_EQ(UI::Panel::bindingFailureCount(), 0u);
    else
      EXPECT_GT(UI::Panel::bindingFailureCount(), 0u);
    product.reset();
  }
  EXPECT_GT(clicked, 50u * (sizeof(cases) / sizeof(cases[0])));
  afterBuild = nullptr;
}

// Each window that the layout names, left out in turn.
TEST_F(DynamicEQPanelRobustness, LayoutsLackingOneWindow) {
  product.reset(new FakeProductSet(canvas.get()));
  const std::string layout = dyneq_test::shippedLayout();
  const std::vector<std::string> names = dyneq_test::namedWindows(layout);
  ASSERT_GT(names.size(), 40u);
  std::set<std::string> logged;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string variant = dyneq_test::withoutWindow(layout, name);
    ASSERT_LT(variant.size(), layout.size());
    UI::Panel::clearBindingFailures();
    EXPECT_NO_THROW(exercise(variant));
    if (UI::Panel::bindingFailureCount() > 0) logged.insert(name);
  }
  // The windows that the panel itself looks up are missed and logged.
  for (const char* looked :
       {"Threshold Slider", "Transfer Curve", "Filter Shape", "Q Scrub Text", "Q Disabled Text", "Gain Scrub Text",
        "Frequency Scrub Text", "Static Gain Scrub Text", "Expansion Mode Button", "Attack/Release View",
        "Attack Scrub Text", "Auto Attack/Release Disabled", "Processing Mode View", "Band Enable View",
        "Filter Mode View"})
    EXPECT_TRUE(logged.count(looked)) << looked;
}

// A key path that names something of another type, one at a time.
TEST_F(DynamicEQPanelRobustness, KeyPathsOfTheWrongType) {
  struct Case {
    const char* map;  // "controller", "dyneq", "current_band", "selection"
    const char* key;
    bool panelResolvesIt;  // the meter streams are the meters' own look-ups
  };
  const Case cases[] = {{"controller", "dyneq", true},
                        {"controller", "DynamicEQ-AuxSelection", true},
                        {"dyneq", "filter_curve_controller", true},
                        {"dyneq", "alt_solo_controller", true},
                        {"dyneq", "current_band", true},
                        {"dyneq", "meters", false},
                        {"current_band", "index", true},
                        {"current_band", "shape", true},
                        {"selection", "ui_selected_mode", true},
                        {"selection", "Band 1 Enable", true}};
  const std::string layout = dyneq_test::shippedLayout();
  product.reset(new FakeProductSet(canvas.get()));
  Controller::KeyValueCodingMap& top = *product->set().controllerMap;
  auto* controller =
      dynamic_cast<Controller::DynamicEQController*>(boost::any_cast<Controller::KeyValueCoding*>(top.at(String("dyneq"))));
  ASSERT_NE(controller, nullptr);
  // The controller's keys copied into a map that can be changed.
  Controller::KeyValueCodingMap dyneq;
  for (const String& k : controller->getAllKeys()) dyneq[k] = controller->getValueForKey(k);
  top[String("dyneq")] = static_cast<Controller::KeyValueCoding*>(&dyneq);
  auto* selection = static_cast<Controller::KeyValueCodingMap*>(
      boost::any_cast<Controller::KeyValueCoding*>(top.at(String("DynamicEQ-AuxSelection"))));
  Controller::KeyValueCodingMap* maps[] = {&top, &dyneq, controller->getCurrentBand(), selection};
  const char* const mapNames[] = {"controller", "dyneq", "current_band", "selection"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.map) + "." + c.key);
    Controller::KeyValueCodingMap* map = nullptr;
    for (unsigned m = 0; m < 4; ++m)
      if (std::string(mapNames[m]) == c.map) map = maps[m];
    ASSERT_TRUE(map && map->count(String(c.key)));
    controller->getCurrentBand()->index().set(checked_value<unsigned int>(0u));  // band 1, whose switch is left out
    const boost::any kept = (*map)[String(c.key)];
    (*map)[String(c.key)] = boost::any(7);
    UI::Panel::clearBindingFailures();
    EXPECT_NO_THROW(exercise(layout));
    if (c.panelResolvesIt) { EXPECT_GT(UI::Panel::bindingFailureCount(), 0u); }
    (*map)[String(c.key)] = kept;
  }
  UI::Panel::clearBindingFailures();
  EXPECT_NO_THROW(exercise(layout));
  EXPECT_EQ(UI::Panel::bindingFailureCount(), 0u) << "every path restored";
  product.reset();
}

}  // namespace
