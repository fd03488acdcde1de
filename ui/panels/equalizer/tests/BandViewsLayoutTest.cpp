/*
 * Opens the equalizer panel in a harness and checks that its windows are bound to the right
 * parameters. Expected parameters are looked up by key path or taken from the panel's controllers,
 * widgets are found by window path, and the two are compared by pointer. The harness has to be
 * opened before either lookup, since both go through the panel it holds.
 */
#include <string>

#include <gtest/gtest.h>

#include "controller/ParamMemory.h"
#include "dsp/modules/CurveControllers.h"
#include "ui/panels/equalizer/EQBandShapeView.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/equalizer/tests/EqualizerPanelHarness.h"
#include "ui/panels/multiband/BandEnableView.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"
#include "ui/widgets/saffron/SaffronScrubText.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace {

class BandViewsLayout : public ::testing::Test {
 protected:
  // Bands count from 0 here and from 1 in the path: "Frequency" for channel 1, band 2 gives
  // "controller.Equalizer-Linked.Aux: Band 3 Frequency". For channel 0 the "Aux: " part is empty.
  template <class P>
  P* linked(const char* what, unsigned channel, unsigned band) {
    return UI::Panel::resolveKeyPath<P>(rig.panel, String("controller.%1-Linked.%2Band %3 %4")
                                                       .Arg(String(element))
                                                       .Arg(String(channel == 1 ? "Aux: " : ""))
                                                       .Arg(band + 1)
                                                       .Arg(String(what)));
  }
  // Ends with a slash so that a window name can be appended directly.
  std::string controls(unsigned channel) {
    return std::string(channel == 1 ? "Aux" : "Main") +
           " Processing Container/Main View Container/Band Controls Container/";
  }
  std::string allBands(unsigned channel) {
    return std::string(channel == 1 ? "Aux" : "Main") + " Processing Container/All Bands View Container/";
  }
  // Gives null both for a window that isn't there and for one of another type, so the tests assert
  // on the result before using it.
  template <class W>
  W* at(const std::string& path) {
    return dynamic_cast<W*>(rig.window(path));
  }

  const char* element = "Equalizer";
  eq_panel_test::EqualizerPanelHarness rig;
};

// The panel's own layout holds every window that both views look up, of the
// type they need: binding every band of both channels logs nothing.
TEST_F(BandViewsLayout, TheLayoutHoldsEveryWindowTheViewsLookUp) {
  ASSERT_TRUE(rig.open());
  // Drops whatever opening the panel logged, so the count below comes from the explicit binding
  // calls alone.
  UI::Panel::clearBindingFailures();
  for (unsigned c = 0; c < 2; ++c)
    for (unsigned band = 0; band < 8; ++band) {
      rig.panel->rebindBandInfoViewControls(band, c);
      rig.panel->connectAllBandsViewControls(band, c);
    }
  EXPECT_EQ(0u, UI::Panel::bindingFailureCount());
  // Reports each logged line as a failure of its own, which names the windows behind a count other
  // than 0.
  for (const String& line : UI::Panel::bindingFailures()) ADD_FAILURE() << line.StdString();
}

// Opening the panel binds each channel's band info view to the band that its
// band enable view holds, and every all-bands column; a click on a band of
// the band enable view moves the band info view to that band.
TEST_F(BandViewsLayout, OpeningBindsTheSelectedBandAndABandClickMovesIt) {
  ASSERT_TRUE(rig.open());
  for (unsigned c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    // The view numbers its active band from 1, while key paths and arrays here take an index from
    // 0.
    const unsigned selected = rig.panel->bandEnableViews[c]->getActiveBand() - 1;
    auto* freq = at<UI::SaffronScrubText>(controls(c) + "Freq Scrub Text");
    ASSERT_NE(nullptr, freq);
    EXPECT_EQ(freq->getParam(), linked<Controller::FloatParam>("Frequency", c, selected));
    for (unsigned band = 0; band < 8; ++band) {
      auto* gain = at<UI::ScrubText>(allBands(c) + "Band " + std::to_string(band + 1) + " Gain Scrub Text");
      ASSERT_NE(nullptr, gain);
      EXPECT_EQ(gain->getParam(), linked<Controller::FloatParam>("Gain", c, band));
    }
  }

  // A click also counts from 1: band 3 is index 2 in the controllers, discrete Q parameters and
  // shape views below, and "Band 3" in the undo prefix.
  rig.panel->bandEnableViews[1]->bandClicked(3);
  auto* q = at<UI::SliderGroup>(controls(1) + "Q Slider");
  ASSERT_NE(nullptr, q);
  EXPECT_EQ(q->getParam(), rig.panel->curveControllers[1]->getBandController(2)->getQParam());
  EXPECT_EQ(q->getProperty<String>("UndoPrefix").value_or(String("")), String("EQ S/R Band 3 Q"));
  EXPECT_EQ(q->getProperty<String>("Slider Fill Color").value_or(String("")), String("Band3EQColor"));
  // The discrete Q button has to move along with the slider, or it would go on editing the band
  // shown before the click.
  EXPECT_EQ(at<UI::SaffronProperRadioButton>(controls(1) + "Discrete Q 24 Button")->getParam(),
            rig.panel->discreteQParams[1][2].get());
  EXPECT_TRUE(rig.panel->bandShapeViews[1][2]->isVisible());
}

}  // namespace
