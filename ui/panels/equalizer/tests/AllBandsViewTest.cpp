/*
 * Checks the columns of the all-bands view: what a column shows for a band's shape and enable
 * flag, which parameters it is bound to, and that binding it twice adds no handlers. The fixture
 * builds a panel from a test layout, the tests change parameters, and state() reads the column's
 * windows back into one State that is compared whole with an expected row. Channels and bands are
 * zero-based in the calls and one-based in window names, so band 1 is looked up as "Band 2 ...".
 */
#include <string>

#include <gtest/gtest.h>

#include "ui/panels/equalizer/tests/BandInfoTestSupport.h"

namespace {

using band_info_test::liveHandlers;

// Indexes that the tests write to the band's shape parameter. Their numeric values matter, as they
// go to set() unchanged.
enum : unsigned { kBell = 0, kFlatHighPass = 6, kBrickwallLowPass = 7, kBaxandallBass = 11 };
// One-letter names keep the expected rows below narrow enough to read as a table.
constexpr bool Y = true, N = false;

// What the all-bands view shows of one band.
struct State {
  // Expected to equal the enable flag whatever the shape is: the three shapes without gain or Q
  // still have a usable frequency.
  bool freqEnabled;
  bool gainShown, gainEnabled, gainTextShown;
  // The last two flags do not go together. The Baxandall Bass row expects the text shown but
  // disabled, the Flat High-Pass row expects it hidden but enabled.
  bool qShown, qEnabled, qTextShown, qTextEnabled;
  // Hidden buttons still have an enabled state: the enabled Bell row expects them hidden and
  // enabled.
  bool slopesShown, slopesEnabled;
  // Of both disabled texts: the band colour or "DisabledButtonColor", and the alpha.
  bool bandColored;
  // The rows expect 255 for an enabled band and 120 for a disabled one.
  unsigned alpha;
};

// GoogleTest prints both sides of a failed EXPECT_EQ with this, so a failing row reads as words
// and not as raw bytes.
std::ostream& operator<<(std::ostream& os, const State& s) {
  return os << "freq " << s.freqEnabled << "; gain shown " << s.gainShown << " enabled " << s.gainEnabled
            << " text " << s.gainTextShown << "; Q shown " << s.qShown << " enabled " << s.qEnabled << " text shown "
            << s.qTextShown << " enabled " << s.qTextEnabled << "; slopes shown " << s.slopesShown << " enabled "
            << s.slopesEnabled << "; band colour " << s.bandColored << " alpha " << s.alpha;
}

// Compares each field by hand. A field added to State must be added here too, or a wrong value in
// it would go unnoticed.
bool operator==(const State& a, const State& b) {
  return a.freqEnabled == b.freqEnabled && a.gainShown == b.gainShown && a.gainEnabled == b.gainEnabled &&
         a.gainTextShown == b.gainTextShown && a.qShown == b.qShown && a.qEnabled == b.qEnabled &&
         a.qTextShown == b.qTextShown && a.qTextEnabled == b.qTextEnabled && a.slopesShown == b.slopesShown &&
         a.slopesEnabled == b.slopesEnabled && a.bandColored == b.bandColored && a.alpha == b.alpha;
}

// Window name patterns, in slope order. %1 takes the one-based band number.
const char* const kSlopeButtons[3] = {"Band %1 Discrete Q 12 Button", "Band %1 Discrete Q 24 Button",
                                      "Band %1 Discrete Q 48 Button"};

class AllBandsView : public band_info_test::PanelFixture {
 protected:
  // Puts the pattern together, for example "Band %1 Freq Scrub Text", and leaves the band number
  // to allBands(). The result is null if the window is missing or of another type.
  UI::ScrubText* scrub(unsigned c, const char* what, unsigned band) {
    return allBands<UI::ScrubText>(c, (std::string("Band %1 ") + what + " Scrub Text").c_str(), band);
  }
  UI::Text* text(unsigned c, const char* what, unsigned band) {
    return allBands<UI::Text>(c, (std::string("Band %1 ") + what + " Disabled Text").c_str(), band);
  }
  // A text without a "Color" property counts as colour 0.
  unsigned textColor(UI::Text* t) { return t->getProperty<unsigned int>("Color").value_or(0u); }

  // Reads the column's windows without null checks, so it needs a layout with nothing omitted. The
  // checks inside are EXPECT and not ASSERT, because ASSERT returns without a value and would not
  // compile in a function that returns a State.
  State state(unsigned c, unsigned band) {
    State s{};
    s.freqEnabled = scrub(c, "Freq", band)->isEnabled();
    s.gainShown = scrub(c, "Gain", band)->isVisible();
    s.gainEnabled = scrub(c, "Gain", band)->isEnabled();
    s.gainTextShown = text(c, "Gain", band)->isVisible();
    s.qShown = scrub(c, "Q", band)->isVisible();
    s.qEnabled = scrub(c, "Q", band)->isEnabled();
    s.qTextShown = text(c, "Q", band)->isVisible();
    s.qTextEnabled = text(c, "Q", band)->isEnabled();
    UI::Window* slope = allBands(c, kSlopeButtons[0], band);
    s.slopesShown = slope->isVisible();
    s.slopesEnabled = slope->isEnabled();
    // State has one pair of flags for three buttons, so the "24" and "48" buttons must agree with
    // the "12" button read above.
    for (unsigned i = 1; i < 3; ++i) {
      EXPECT_EQ(allBands(c, kSlopeButtons[i], band)->isVisible(), s.slopesShown);
      EXPECT_EQ(allBands(c, kSlopeButtons[i], band)->isEnabled(), s.slopesEnabled);
    }
    UI::Text* qText = text(c, "Q", band);
    UI::Text* gainText = text(c, "Gain", band);
    // The two disabled texts must match, which lets the Q text's colour and alpha stand for both.
    EXPECT_EQ(textColor(qText), textColor(gainText));
    EXPECT_EQ(qText->getOwnAlpha(), gainText->getOwnAlpha());
    const unsigned color = textColor(qText);
    // Without this check a third, wrong colour would pass for the disabled colour, since
    // bandColored merely says "band colour or not".
    EXPECT_TRUE(color == bandColor(band) || color == paletteColor("DisabledButtonColor")) << std::hex << color;
    s.bandColored = color == bandColor(band);
    s.alpha = qText->getOwnAlpha();
    return s;
  }
};

// A band's shape, then its enable flag, decide what its column shows.
TEST_F(AllBandsView, EachColumnFollowsItsBandsShapeAndEnableFlag) {
  build();
  struct Row {
    const char* what;
    unsigned channel, band, shape;
    bool enabled;
    State expected;
  };
  // clang-format off
  const Row rows[] = {
    // what, channel, band, shape, enabled,
    //   {freq enabled; gain shown, enabled, its text shown; Q shown, enabled, its text shown, enabled;
    //    slopes shown, enabled; band colour, alpha}
    {"Bell",                     0, 0, kBell,              Y, {Y, Y, Y, N, Y, Y, N, Y, N, Y, Y, 255}},
    {"Flat High-Pass of band 2", 0, 1, kFlatHighPass,      Y, {Y, N, N, Y, N, Y, N, Y, Y, Y, Y, 255}},
    {"Baxandall Bass",           1, 2, kBaxandallBass,     Y, {Y, Y, Y, N, N, N, Y, N, N, Y, Y, 255}},
    {"Brickwall Low-Pass",       1, 7, kBrickwallLowPass,  Y, {Y, N, N, Y, N, N, Y, N, N, Y, Y, 255}},
    {"disabled Bell",            0, 4, kBell,              N, {N, Y, N, N, Y, N, N, N, N, N, N, 120}},
    {"disabled Flat High-Pass",  1, 5, kFlatHighPass,      N, {N, N, N, Y, N, N, N, N, Y, N, N, 120}},
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    shape(r.channel, r.band)->set(r.shape);
    // Setting the opposite value first makes the next set a real change whatever the flag held
    // before, so the column has to react to it.
    enable(r.channel, r.band)->set(!r.enabled);
    enable(r.channel, r.band)->set(r.enabled);
    EXPECT_EQ(state(r.channel, r.band), r.expected);
  }
  // The other channel's column of the same band is left as it was.
  EXPECT_TRUE(scrub(1, "Q", 1)->isVisible());
  // The second row turned band index 1 of channel 0 into a Flat High-Pass with slope buttons. No
  // row touches that band on channel 1, which must still show its Q.
  EXPECT_FALSE(allBands(1, kSlopeButtons[0], 1)->isVisible());
}

// Each column is bound to its own band's parameters of its channel.
TEST_F(AllBandsView, BindsEachColumnToItsBand) {
  build();
  for (unsigned c = 0; c < 2; ++c)
    for (unsigned band : {0u, 7u}) {
      SCOPED_TRACE(std::to_string(c) + "/" + std::to_string(band));
      EXPECT_EQ(scrub(c, "Freq", band)->getParam(), linked<Controller::FloatParam>("Frequency", c, band));
      EXPECT_EQ(scrub(c, "Gain", band)->getParam(), linked<Controller::FloatParam>("Gain", c, band));
      // The Q comes from the channel's band controller, not from the linked parameters as the
      // frequency and gain do.
      EXPECT_EQ(scrub(c, "Q", band)->getParam(), panel->curveControllers[c]->getBandController(band)->getQParam());
    }
  // Shows that the two channels have different parameters; if they shared them, the checks above
  // could not tell a column bound to the wrong channel.
  EXPECT_NE(linked<Controller::FloatParam>("Gain", 0, 3), linked<Controller::FloatParam>("Gain", 1, 3));
}

// Binding a column again replaces its links.
TEST_F(AllBandsView, BindingAColumnAgainConnectsNothingTwice) {
  build();
  // build() has already bound this column once, so these counts are those of a single binding.
  const size_t enableHandlers = liveHandlers(enable(1, 3)->valueChanged);
  const size_t shapeHandlers = liveHandlers(linked<Controller::EnumParam>("Shape", 1, 3)->valueChanged);
  // The panel takes the band first and the channel second, the reverse of the fixture's helpers.
  panel->connectAllBandsViewControls(3, 1);
  EXPECT_EQ(liveHandlers(enable(1, 3)->valueChanged), enableHandlers);
  EXPECT_EQ(liveHandlers(linked<Controller::EnumParam>("Shape", 1, 3)->valueChanged), shapeHandlers);
  // Equal counts could also mean dead links, so the column must still react to its enable flag.
  enable(1, 3)->set(true);
  EXPECT_TRUE(scrub(1, "Freq", 3)->isEnabled());
}

}  // namespace
