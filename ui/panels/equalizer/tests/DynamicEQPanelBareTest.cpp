// The Dynamic EQ panel over key paths alone, without a DSP set: the band
// index and the shown channel are plain parameters, so that a test can give
// them values the dynamic EQ controller never holds.
#include <gtest/gtest.h>

#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "ui/panels/equalizer/tests/DynamicEQPanelTestSupport.h"
#include "ui/views/curves/DynamicEQTransferCurve.h"
#include "ui/views/meters/ThresholdMeter.h"

namespace {

using dyneq_test::PanelCanvas;

// "controller.dyneq.current_band.index" with room for indices the panel must
// refuse, "ui_selected_mode" and the six enable switches.
struct BareControllers {
  Controller::CheckedUintParamMemory index{checked_value<unsigned int>(), value_range<unsigned int>(0, 9)};
  Controller::EnumParamMemory shown{0u, value_range<unsigned int>(0, 1)};
  Controller::BoolParamMemory enables[6] = {Controller::BoolParamMemory(true), Controller::BoolParamMemory(true),
                                            Controller::BoolParamMemory(true), Controller::BoolParamMemory(true),
                                            Controller::BoolParamMemory(true), Controller::BoolParamMemory(true)};
  Controller::KeyValueCodingMap currentBand, dyneq, selection, root;
  BareControllers() {
    currentBand[String("index")] = static_cast<Controller::SingleParam<checked_value<unsigned int>>*>(&index);
    dyneq[String("current_band")] = static_cast<Controller::KeyValueCoding*>(&currentBand);
    selection[String("ui_selected_mode")] = static_cast<Controller::EnumParam*>(&shown);
    for (unsigned b = 0; b < 6; ++b)
      selection[String("Band %1 Enable").Arg(b + 1)] = static_cast<Controller::BoolParam*>(&enables[b]);
    root[String("dyneq")] = static_cast<Controller::KeyValueCoding*>(&dyneq);
    root[String("DynamicEQ-AuxSelection")] = static_cast<Controller::KeyValueCoding*>(&selection);
  }
};

class BarePanel : public PanelCanvas {
 protected:
  BarePanel() { canvas->registerKeyValueObject("controller", static_cast<Controller::KeyValueCoding*>(&keys.root)); }
  ~BarePanel() override {
    delete panel;
    panel = nullptr;
    canvas->unregisterKeyValueObject("controller");
  }
  String meterProperty(const char* name) {
    UI::Window* group = panel->findChild(String("Threshold Slider"));
    return group->findChild(String("Threshold Slider Meter"))->getProperty<String>(name).value_or(String("?"));
  }
  BareControllers keys;
};

// An index the six bands do not have (6 or more) never becomes the current
// band, and an invalid one keeps the band while the channel changes.
TEST_F(BarePanel, AnIndexOfSixOrMoreKeepsThePreviousBand) {
  keys.index.set(checked_value<unsigned int>(7u));
  makePanel(nullptr);
  EXPECT_EQ(panel->getCurrentBand(), 0u) << "an index beyond the bands at construction means band 1";
  ASSERT_TRUE(loadLayout(dyneq_test::shippedLayout()));
  EXPECT_EQ(meterProperty("Level Result Delegate").StdString(), "controller.dyneq.meters.main.band1.detected_level");

  keys.index.set(checked_value<unsigned int>(2u));
  EXPECT_EQ(panel->getCurrentBand(), 2u);
  for (unsigned int refused : {6u, 9u}) {
    keys.index.set(checked_value<unsigned int>(refused));
    EXPECT_EQ(panel->getCurrentBand(), 2u) << refused;
    EXPECT_EQ(meterProperty("Gain Reduction Result Delegate").StdString(),
              "controller.dyneq.meters.main.band3.applied_gain")
        << refused;
  }
  keys.index.set(checked_value<unsigned int>());
  keys.shown.set(1u);
  EXPECT_EQ(panel->getCurrentBand(), 2u);
  EXPECT_EQ(meterProperty("Readout Result Delegate").StdString(),
            "controller.dyneq.meters.aux.band3.applied_gain_peak_hold");
  EXPECT_EQ(panel->findChild(String("Q Scrub Text"))->getProperty<String>("UndoPrefix").value_or(String()).StdString(),
            "DYN EQ S/R Band 3 Q");
}

}  // namespace
