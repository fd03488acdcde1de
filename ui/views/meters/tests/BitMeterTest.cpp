/*
 * Drives the bit meter view with real DSP elements and checks both the state it keeps and the
 * pixels it draws. A sample block goes through the test host into the bit element, a poll brings
 * the bits to the meter, and a render draws them and ages what is held. Changed element settings
 * take effect at updateSettings, except the resolution, which follows the dither element directly.
 * Time is a number in the fixture that tests move by hand, so hold times can be checked exactly.
 */
#include <memory>
#include <vector>

#include "controller/Param.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/meters/BitMeter.h"
#include "dsp/modules/DitherElement.h"
#include "dsp/modules/GlobalElement.h"
#include "tests/support/TestElementHost.h"
#include "ui/core/Palette.h"
#include "ui/views/meters/BitMeter.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::BitMeter;

// Four different opaque colours, so that one pixel tells the state of a box. In the held columns
// an idle box is unflipped inside the resolution and inactive outside it; in the current columns
// an unset bit is inactive.
const unsigned kHistory = 0xFF00C000u, kActive = 0xFFFFFFFFu, kUnflipped = 0xFF606060u, kInactive = 0xFF101010u;

class BitMeterTest : public widget_test::WidgetFixture {
 protected:
  BitMeterTest() {
    auto* palette = new UI::Palette();
    // Pixels are compared with the colour constants for equality, so this alpha is set to full.
    palette->setAlpha(String("ButtonUnpressedAlpha"), 255);
    canvas->setPalette(palette);
    // Members are initialised before this body runs, so the set can be filled here although it is
    // declared below. The meter finds both elements by these names.
    set.GetElements()[String("Global")] = global;
    set.GetElements()[String("Dither")] = dither;
  }

  // Returns a meter that is ready to draw: colours first, then the layout call, then the settings.
  // dspSet may be null. The clock lambda holds a pointer to the fixture, so the meter must not
  // outlive it.
  std::unique_ptr<BitMeter> make(DSP::AutoDSPSet* dspSet, bool bottomUp = false) {
    auto meter = std::make_unique<BitMeter>(frame, root, String("Bit Meter"), dspSet, &bit, bottomUp);
    meter->setClock([this]() { return now; });
    meter->setProperty<unsigned int>("Bitmeter History Bit Color", kHistory);
    meter->setProperty<unsigned int>("Bitmeter Active Bit Color", kActive);
    meter->setProperty<unsigned int>("Bitmeter Unflipped Bit Color", kUnflipped);
    meter->setProperty<unsigned int>("Bitmeter Inactive Bit Color", kInactive);
    meter->OnLayoutLoaded();
    meter->updateSettings();
    return meter;
  }

  // One block whose first samples are left and right; then a poll.
  void play(BitMeter& meter, float left, float right) {
    // All eight samples of a channel are equal, so the expected bits do not depend on which of
    // them is metered.
    std::vector<float> l(8, left), r(8, right);
    float* channels[] = {l.data(), r.data()};
    host.ProcessBlock(bit, 8, channels);
    meter.pollBits();
  }

  // The colour of the box of a position in a column (0..3), default geometry.
  static unsigned boxAt(const golden::Pixels& p, unsigned column, unsigned position, bool bottomUp = false) {
    // The outer columns 0 and 3 show held activity for left and right, the inner columns 1 and 2
    // the current bits.
    const int xs[] = {20, 30, 43, 53};
    // Bottom-up starts from the lowest box: height 219 less a margin of 15 and a box of 6 gives
    // row 198.
    int top = bottomUp ? 219 - 15 - 6 : 18;
    for (unsigned i = 0; i < position; ++i) {
      // A box takes 6 rows, followed by a gap of 1, or of 4 after every fourth box. Top-down,
      // positions 0 to 4 therefore start at rows 18, 25, 32, 39 and 49.
      const int step = 6 + ((i + 1) % 4 == 0 ? 4 : 1);
      top += bottomUp ? -step : step;
    }
    // The offset lands inside the box, away from its edges: column 1, position 1 reads pixel (33,
    // 27).
    return p.at(xs[column] + 3, top + 2);
  }

  // The value is the index of a choice, not its meaning: hold time index 1 stands for 250.
  void setEnum(DSP::Element& e, const char* name, unsigned value) { e.GetEnumController(String(name))->set(value); }
  void setBool(DSP::Element& e, const char* name, bool value) { e.GetBoolController(String(name))->set(value); }

  // Declared before the elements that take its address, so it is built before them and destroyed
  // after them.
  TestSupport::TestElementHost host{String("Bit Host"), 64};
  DSP::Meter::Bit::Bit bit{&host, DSP::kChannelConfigStereo, 48000.0f};
  std::shared_ptr<DSP::GlobalBase::GlobalBase> global =
      std::make_shared<DSP::GlobalBase::GlobalBase>(&host, DSP::kChannelConfigStereo, 0u, true, 48000.0f);
  std::shared_ptr<DSP::Dither::Dither> dither =
      std::make_shared<DSP::Dither::Dither>(&host, 48000.0f, DSP::kChannelConfigStereo);
  DSP::AutoDSPSet set{&host, nullptr, {}, 0};
  uint64_t now = 1000;
};

TEST_F(BitMeterTest, FindsItsElementsSizesItselfAndAttachesToTheBitElement) {
  auto meter = make(&set);
  EXPECT_EQ(meter->getGlobalElement(), global.get());
  EXPECT_EQ(meter->getDitherElement(), dither.get());
  EXPECT_EQ(meter->getWidth(), 83);
  EXPECT_EQ(meter->getHeight(), 219);
  // The order is left, right, top, bottom, with the last pixel included. Rows 18 to 203 are 186
  // rows: six groups of four boxes, each group 3 * 7 + 10 = 31 rows.
  EXPECT_EQ(meter->getMeterArea(), UI::Rect(20, 67, 18, 203));
  play(*meter, 0.5f, 0.25f);
  // Position 0 is the sign and position n weighs 2^-n, so 0.5 sets position 1 and 0.25 position 2.
  EXPECT_EQ(meter->getCurrentBit(0, 1), 1) << "the element meters once a display is attached";
  EXPECT_EQ(meter->getCurrentBit(1, 2), 1);
  EXPECT_EQ(meter->getCurrentBit(0, 0), 0);
  // Later size properties wait for the next layout.
  meter->setProperty<unsigned int>("Box Width", 10u);
  EXPECT_EQ(meter->getWidth(), 83);
  meter->OnLayoutLoaded();
  EXPECT_EQ(meter->getWidth(), 91);
}

// A page whose style names no colours still shows the meter: the bits of
// the output's word, the bits below it and a set bit each stand apart from
// one another and from the page behind.
TEST_F(BitMeterTest, WithoutStyledColoursEveryKindOfBoxIsSeen) {
  // Built directly because make() would set the four colours.
  auto meter = std::make_unique<BitMeter>(frame, root, String("Bit Meter"), &set, &bit, false);
  meter->setClock([this]() { return now; });
  meter->OnLayoutLoaded();
  meter->updateSettings();
  ASSERT_EQ(meter->getResolution(), 16u);
  play(*meter, 0.5f, 0.0f);
  const unsigned background = 0xFF000000u;
  const golden::Pixels p = render(meter.get(), background);
  // Only the left channel carries a signal, so column 3 is idle and shows the two resting colours:
  // position 1 lies inside the 16 bits, position 20 outside.
  const struct {
    const char* what;
    unsigned column, position;
  } boxes[] = {{"set bit", 1, 1}, {"held bit", 0, 1}, {"bit of the word", 3, 1}, {"bit below the word", 3, 20}};
  std::vector<unsigned> seen;
  for (const auto& b : boxes) {
    const unsigned c = boxAt(p, b.column, b.position);
    EXPECT_GT(golden::channelDifference(c, background), 24) << b.what;
    for (unsigned other : seen) EXPECT_GT(golden::channelDifference(c, other), 24) << b.what;
    seen.push_back(c);
  }
}

TEST_F(BitMeterTest, SettingsComeFromTheGlobalBitAndDitherElements) {
  auto meter = make(&set);
  EXPECT_TRUE(meter->isMeterEnabled());
  EXPECT_TRUE(meter->isShowingPeakHold());
  EXPECT_EQ(meter->getHoldTime(), 250);
  EXPECT_EQ(meter->getResolution(), 16u);
  const unsigned resets = meter->getResetCount();
  meter->updateSettings();
  EXPECT_EQ(meter->getResetCount(), resets) << "no change, no reset";

  // The last choice, 0, means no limit rather than no hold.
  const int holds[] = {5, 250, 500, 1000, 5000, 0};
  for (unsigned i = 0; i < 6; ++i) {
    setEnum(bit, "BitMeter Peak Hold Time", i);
    meter->updateSettings();
    EXPECT_EQ(meter->getHoldTime(), holds[i]) << i;
  }
  const unsigned resolutions[] = {8, 12, 16, 20, 24};
  for (unsigned i = 0; i < 5; ++i) {
    setEnum(*dither, "Dither Resolution", i);
    // No updateSettings call comes before this check: the new resolution must show at once.
    EXPECT_EQ(meter->getResolution(), resolutions[i]) << i;
  }

  setBool(*global, "Global Enable Meters", false);
  meter->updateSettings();
  EXPECT_FALSE(meter->isMeterEnabled());
  setBool(*global, "Global Enable Meters", true);
  setBool(bit, "BitMeter Enable", false);
  meter->updateSettings();
  EXPECT_FALSE(meter->isMeterEnabled());
  setBool(bit, "BitMeter Enable", true);
  setBool(bit, "BitMeter Show Peak Hold", false);
  // Two switches have changed since the last update, yet one updateSettings call must reset just
  // once.
  const unsigned before = meter->getResetCount();
  meter->updateSettings();
  EXPECT_TRUE(meter->isMeterEnabled());
  EXPECT_FALSE(meter->isShowingPeakHold());
  EXPECT_EQ(meter->getResetCount(), before + 1);
}

// Without "Global" the meters are on; without "Dither" the resolution is 0.
// Each rule holds alone: the element that is there still counts.
TEST_F(BitMeterTest, MissingElementsLeaveTheMetersOnWithoutResolution) {
  // With the switch off, a meter that is enabled proves that no Global element was consulted.
  setBool(*global, "Global Enable Meters", false);
  struct Case {
    const char* what;
    bool withSet, withGlobal, withDither;
    bool enabled;
    unsigned resolution;
  };
  const Case cases[] = {
      {"no set", false, false, false, true, 0},
      {"an empty set", true, false, false, true, 0},
      {"no Global", true, false, true, true, 16},
      {"no Dither, the meters switched off", true, true, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the meter that points to it, so it is destroyed after that meter in each
    // round.
    DSP::AutoDSPSet partial(&host, nullptr, {}, 0);
    if (c.withGlobal) partial.GetElements()[String("Global")] = global;
    if (c.withDither) partial.GetElements()[String("Dither")] = dither;
    auto meter = make(c.withSet ? &partial : nullptr);
    EXPECT_EQ(meter->getGlobalElement(), c.withGlobal ? global.get() : nullptr);
    EXPECT_EQ(meter->getDitherElement(), c.withDither ? dither.get() : nullptr);
    EXPECT_EQ(meter->isMeterEnabled(), c.enabled);
    EXPECT_EQ(meter->getResolution(), c.resolution);
    play(*meter, 0.5f, 0.5f);
    const golden::Pixels p = render(meter.get());
    // Position 1 lies inside the word only if the resolution exceeds 1. Of the four cases just "no
    // Global" lights up, with the meters on and 16 bits.
    const bool lit = c.enabled && c.resolution > 1;
    EXPECT_EQ(boxAt(p, 1, 1), lit ? kActive : kInactive);
    EXPECT_EQ(boxAt(p, 0, 1), lit ? kHistory : kInactive) << "nothing lies inside a resolution of 0";
    EXPECT_EQ(meter->isHeld(0, 1), lit);
  }
}

TEST_F(BitMeterTest, HeldActivityExpiresAtTheFirstDrawPastTheHoldTime) {
  auto meter = make(&set);
  ASSERT_EQ(meter->getHoldTime(), 250);
  play(*meter, 0.5f, 0.0f);
  golden::Pixels p = render(meter.get());
  EXPECT_EQ(boxAt(p, 1, 1), kActive);
  EXPECT_EQ(boxAt(p, 0, 1), kHistory);
  EXPECT_EQ(boxAt(p, 2, 1), kInactive);
  EXPECT_EQ(boxAt(p, 3, 1), kUnflipped);
  EXPECT_EQ(boxAt(p, 0, 0), kUnflipped) << "the sign position is never active";
  EXPECT_EQ(boxAt(p, 1, 0), kInactive);
  EXPECT_EQ(boxAt(p, 0, 20), kInactive) << "outside 16 bits";

  // Silence keeps the held bit from being renewed while the clock moves.
  play(*meter, 0.0f, 0.0f);
  // The hold time is 250. The draw at 1100 counts 100, the step back to 1050 adds nothing but
  // becomes the new base, and 1300 adds 250 to make 350. The bit is still held at that draw,
  // because the limit is tested against the count from before; the draw at 1301 finds 350 and
  // drops it, leaving the count as it was.
  const struct {
    uint64_t at;
    bool held;
    uint32_t counter;
  } steps[] = {{1100, true, 100}, {1050, true, 100}, {1300, true, 350}, {1301, false, 350}};
  for (const auto& s : steps) {
    now = s.at;
    p = render(meter.get());
    EXPECT_EQ(meter->isHeld(0, 1), s.held) << s.at;
    EXPECT_EQ(meter->getHoldCounter(0, 1), s.counter) << s.at << " (a clock that goes back adds nothing)";
    EXPECT_EQ(boxAt(p, 1, 1), kInactive);
    EXPECT_EQ(boxAt(p, 0, 1), s.held ? kHistory : kUnflipped);
  }
}

TEST_F(BitMeterTest, InfiniteHoldPeakHoldOffAndSwitchedOffMeters) {
  auto meter = make(&set);
  setEnum(bit, "BitMeter Peak Hold Time", 5);
  meter->updateSettings();
  play(*meter, 0.5f, 0.5f);
  render(meter.get());
  play(*meter, 0.0f, 0.0f);
  now += 1000000;
  golden::Pixels p = render(meter.get());
  EXPECT_EQ(boxAt(p, 0, 1), kHistory) << "held for ever";

  // Hold display off: held, but shown as the resolution.
  setBool(bit, "BitMeter Show Peak Hold", false);
  meter->updateSettings();  // resets
  // The reset dropped the held bits, so the signal has to be played again.
  play(*meter, 0.5f, 0.5f);
  p = render(meter.get());
  EXPECT_TRUE(meter->isHeld(0, 1));
  EXPECT_EQ(boxAt(p, 0, 1), kUnflipped);
  EXPECT_EQ(boxAt(p, 3, 1), kUnflipped);

  setBool(*global, "Global Enable Meters", false);
  meter->updateSettings();
  // The same signal as before, so dark boxes come from the switch and not from silence.
  play(*meter, 0.5f, 0.5f);
  p = render(meter.get());
  EXPECT_EQ(boxAt(p, 1, 1), kInactive);
  EXPECT_FALSE(meter->isHeld(0, 1));
}

TEST_F(BitMeterTest, PressesResetAndAskTheOwner) {
  auto meter = make(&set);
  play(*meter, 0.5f, 0.5f);
  render(meter.get());
  ASSERT_TRUE(meter->isHeld(1, 1));
  EXPECT_TRUE(meter->onMouseLeftPress(UI::Point(1, 1), 0));
  EXPECT_FALSE(meter->isHeld(1, 1));
  EXPECT_EQ(meter->getCurrentBit(1, 1), 0);
  play(*meter, 0.5f, 0.5f);
  EXPECT_EQ(meter->getCurrentBit(1, 1), 1) << "the next poll brings the bits back";
  int clicks = 0;
  meter->rightClicked().connect(root, [&clicks]() { ++clicks; });
  EXPECT_TRUE(meter->onMouseRightPress(UI::Point(1, 1), 0));
  EXPECT_EQ(clicks, 1);
}

TEST_F(BitMeterTest, GoldenBottomUpAtSixteenBits) {
  auto meter = make(&set, true);
  play(*meter, 0.3f, -0.0123f);
  render(meter.get());
  // The second block leaves the left channel with held bits alone, while the right one shows new
  // current bits beside older held ones.
  play(*meter, 0.0f, 0.6f);
  // Stays well within the hold time of 250, so the bits of the first block are still in the
  // picture.
  now += 20;
  const golden::Pixels p = render(meter.get());
  EXPECT_EQ(boxAt(p, 0, 0, true), kUnflipped) << "the sign position is the bottom row";
  EXPECT_TRUE(matchesGolden(p, "bit_meter_bottom_up"));
}

}  // namespace
