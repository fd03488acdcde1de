#include <string>

#include <gtest/gtest.h>

#include "ui/panels/equalizer/EQBandShapeView.h"
#include "ui/panels/equalizer/tests/BandInfoTestSupport.h"
#include "ui/widgets/sliders/Slider.h"

namespace {

// Shapes: Bell, Flat Low-Pass, Flat High-Pass, Brickwall Low-Pass, Baxandall Bass.
enum : unsigned { kBell = 0, kFlatLP = 5, kFlatHP = 6, kBrickwallLP = 7, kBaxandall = 11 };
enum : unsigned { kAnalog = 0, kDigital = 1 };
constexpr bool Y = true, N = false;

// What the band info view shows for one band state. The element's Q of the
// band starts at 6.5 ("24"); where the slope buttons replace the Q slider the
// rules set it to that slope's 6.
struct State {
  bool qShown, qEnabled, qReadout;
  bool slopesShown, slopesEnabled, backgroundShown;
  unsigned backgroundAlpha;
  bool freqEnabled, gainEnabled;
  bool phaseEnabled;
  const char* phaseUnit;
  bool surgicalButtonEnabled, shapeViewEnabled;
  float q;
};

std::ostream& operator<<(std::ostream& os, const State& s) {
  return os << "Q slider shown " << s.qShown << " enabled " << s.qEnabled << " readout " << s.qReadout
            << "; slopes shown " << s.slopesShown << " enabled " << s.slopesEnabled << "; background shown "
            << s.backgroundShown << " alpha " << s.backgroundAlpha << "; freq " << s.freqEnabled << " gain "
            << s.gainEnabled << "; phase " << s.phaseEnabled << " \"" << s.phaseUnit << "\"; surgical button "
            << s.surgicalButtonEnabled << "; shape view " << s.shapeViewEnabled << "; Q " << s.q;
}

bool operator==(const State& a, const State& b) {
  return a.qShown == b.qShown && a.qEnabled == b.qEnabled && a.qReadout == b.qReadout &&
         a.slopesShown == b.slopesShown && a.slopesEnabled == b.slopesEnabled &&
         a.backgroundShown == b.backgroundShown && a.backgroundAlpha == b.backgroundAlpha &&
         a.freqEnabled == b.freqEnabled && a.gainEnabled == b.gainEnabled && a.phaseEnabled == b.phaseEnabled &&
         std::string(a.phaseUnit) == b.phaseUnit && a.surgicalButtonEnabled == b.surgicalButtonEnabled &&
         a.shapeViewEnabled == b.shapeViewEnabled && a.q == b.q;
}

struct Row {
  const char* what;
  unsigned shape, mode;
  bool surgical, enabled;
  State expected;
};

// clang-format off
const Row kRows[] = {
  // what, shape, mode, surgical, enabled,
  //   {Q slider shown, enabled, readout; slopes shown, enabled; background shown, alpha; freq, gain enabled;
  //    phase enabled, unit; surgical button, shape view enabled; Q}
  {"Flat LP, Analog",            kFlatLP,      kAnalog,  N, Y, {N, Y, N, Y, Y, Y, 255, Y, N, N, "", N, Y, 6.0f}},
  {"Flat HP, Analog, surgical",  kFlatHP,      kAnalog,  Y, Y, {N, Y, N, Y, Y, Y, 255, Y, N, N, "", N, Y, 6.0f}},
  {"Flat HP, Digital",           kFlatHP,      kDigital, N, Y, {N, Y, N, Y, Y, Y, 255, Y, N, Y, "%", Y, Y, 6.0f}},
  {"Flat HP, Digital, surgical", kFlatHP,      kDigital, Y, Y, {Y, Y, Y, N, Y, N, 255, Y, N, Y, "%", Y, Y, 6.5f}},
  {"Brickwall LP",               kBrickwallLP, kAnalog,  N, Y, {Y, N, N, N, Y, N, 255, Y, N, N, "", N, Y, 6.5f}},
  {"Baxandall Bass, Digital",    kBaxandall,   kDigital, N, Y, {Y, N, N, N, Y, N, 255, Y, Y, Y, "%", Y, Y, 6.5f}},
  {"Bell, Analog",               kBell,        kAnalog,  N, Y, {Y, Y, Y, N, Y, N, 255, Y, Y, N, "", N, Y, 6.5f}},
  {"Bell, Digital, disabled",    kBell,        kDigital, N, N, {Y, N, N, N, N, N, 120, N, N, N, "", N, N, 6.5f}},
  {"Flat LP, Digital, disabled", kFlatLP,      kDigital, N, N, {N, N, N, Y, N, Y, 120, N, N, N, "", N, N, 6.0f}},
  {"Flat HP, surgical, disabled",kFlatHP,      kDigital, Y, N, {Y, N, N, N, N, N, 120, N, N, N, "", N, N, 6.5f}},
};
// clang-format on

class BandInfoRules : public band_info_test::PanelFixture {
 protected:
  void SetUp() override { build(); }

  State state(unsigned c, unsigned band) {
    UI::Window* background = control(c, "Discrete Q Background");
    UI::Window* label = control(c, "Discrete Q Background Label");
    State s{};
    s.qShown = qSlider(c)->isVisible();
    s.qEnabled = qSlider(c)->isEnabled();
    s.qReadout = qSlider(c)->getSlider()->isReadoutVisible();
    s.slopesShown = slopeButton(c, 0)->isVisible();
    s.slopesEnabled = slopeButton(c, 0)->isEnabled();
    for (unsigned i = 1; i < 3; ++i) {
      EXPECT_EQ(slopeButton(c, i)->isVisible(), s.slopesShown) << "slope button " << i;
      EXPECT_EQ(slopeButton(c, i)->isEnabled(), s.slopesEnabled) << "slope button " << i;
    }
    s.backgroundShown = background->isVisible();
    s.backgroundAlpha = background->getOwnAlpha();
    EXPECT_EQ(label->isVisible(), s.backgroundShown);
    EXPECT_EQ(label->getOwnAlpha(), s.backgroundAlpha);
    s.freqEnabled = freqText(c)->isEnabled();
    s.gainEnabled = gainText(c)->isEnabled();
    s.phaseEnabled = phaseSlider(c)->isEnabled();
    EXPECT_EQ(phaseSlider(c)->getSlider()->isReadoutVisible(), s.phaseEnabled);
    phaseUnit = phaseSlider(c)->getUnitLabel()->getText().StdString();
    s.phaseUnit = phaseUnit.c_str();
    s.surgicalButtonEnabled = control(c, "Surgical Mode Button")->isEnabled();
    s.shapeViewEnabled = panel->bandShapeViews[c][band]->isEnabled();
    s.q = elementFloat("Band %1 Q", c, band)->get();
    return s;
  }

  // The band back to a disabled bell, its channel out of surgical mode.
  void reset(unsigned c, unsigned band) {
    surgical(c)->set(false);
    shape(c, band)->set(kBell);
    enable(c, band)->set(false);
    elementFloat("Band %1 Q", c, band)->set(6.5f);
  }

  std::string phaseUnit;
};

// With the band's state set before it is bound, binding it shows the row.
TEST_F(BandInfoRules, BindingShowsTheBandsState) {
  unsigned i = 0;
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.what);
    const unsigned c = i % 2, band = (i / 2) % 8;
    ++i;
    reset(c, band);
    eqMode()->set(r.mode);
    surgical(c)->set(r.surgical);
    shape(c, band)->set(r.shape);
    enable(c, band)->set(r.enabled);
    panel->rebindBandInfoViewControls(band, c);
    EXPECT_EQ(state(c, band), r.expected);
  }
}

// With the band bound first, its links bring the view to the same state as
// surgical mode, the shape and the enable flag change (the EQ mode is set
// before: the panel's own mode handling follows it, not these links).
TEST_F(BandInfoRules, TheLinksFollowSurgicalModeShapeAndEnable) {
  unsigned i = 0;
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.what);
    const unsigned c = i % 2, band = (i / 2) % 8;
    ++i;
    reset(c, band);
    eqMode()->set(r.mode);
    panel->rebindBandInfoViewControls(band, c);
    surgical(c)->set(r.surgical);
    shape(c, band)->set(r.shape);
    enable(c, band)->set(!r.enabled);
    enable(c, band)->set(r.enabled);
    EXPECT_EQ(state(c, band), r.expected);
  }
}

// Surgical mode in Digital mode swaps the slope buttons of a flat pass band
// for the Q slider at once, and back; coming back, the band's Q follows the
// slope that the buttons show.
TEST_F(BandInfoRules, SurgicalModeSwapsTheSlopeButtonsForTheQSlider) {
  eqMode()->set(kDigital);
  enable(0, 3)->set(true);
  panel->rebindBandInfoViewControls(3, 0);
  Controller::FloatParam* q = elementFloat("Band %1 Q", 0, 3);
  shape(0, 3)->set(kFlatHP);
  ASSERT_TRUE(slopeButton(0, 0)->isVisible());
  ASSERT_FALSE(qSlider(0)->isVisible());

  surgical(0)->set(true);
  EXPECT_TRUE(qSlider(0)->isVisible());
  EXPECT_TRUE(qSlider(0)->getSlider()->isReadoutVisible());
  EXPECT_FALSE(slopeButton(0, 2)->isVisible());
  EXPECT_FALSE(control(0, "Discrete Q Background")->isVisible());

  // Surgical mode moved the band to High-Pass; a flat pass shape chosen in it
  // keeps the Q slider.
  shape(0, 3)->set(kFlatHP);
  q->set(9.0f);
  EXPECT_TRUE(qSlider(0)->isVisible());
  EXPECT_FLOAT_EQ(q->get(), 9.0f);

  surgical(0)->set(false);
  EXPECT_FALSE(qSlider(0)->isVisible());
  EXPECT_TRUE(slopeButton(0, 2)->isVisible() && slopeButton(0, 2)->isSelected());
  EXPECT_TRUE(control(0, "Discrete Q Background")->isVisible());
  EXPECT_FLOAT_EQ(q->get(), 12.0f);
}

// A flat pass band in surgical mode keeps its Q slider; enabling the band
// shows the slider's readout with it, as every other shape with a Q does.
TEST_F(BandInfoRules, EnablingAFlatBandInSurgicalModeShowsItsQReadout) {
  eqMode()->set(kDigital);
  surgical(1)->set(true);
  shape(1, 2)->set(kFlatLP);
  enable(1, 2)->set(false);
  panel->rebindBandInfoViewControls(2, 1);
  ASSERT_TRUE(qSlider(1)->isVisible());
  ASSERT_FALSE(qSlider(1)->getSlider()->isReadoutVisible());
  enable(1, 2)->set(true);
  EXPECT_TRUE(qSlider(1)->isEnabled());
  EXPECT_TRUE(qSlider(1)->getSlider()->isReadoutVisible());
}

}  // namespace
