/*
 * Feeds made-up level, reduction and readout streams to a threshold meter and checks its bar
 * lengths, readout text, latency delay and rendered pixels. A test delivers a batch through a
 * stream's signal, and the meter, subscribed when it is built, has updated its state by the time
 * the call returns. Level bars are counted in unlit rows and reduction or boost bars in filled
 * rows, so a clear meter has levels equal to the bar length and reductions of 0. Most tests use a
 * meter 150 high, with 132 bar rows from row 7 to row 138.
 */
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/element/ElementDispatcher.h"
#include "dsp/meters/MeterResultTransport.h"
#include "tests/support/FakeMeterDelegates.h"
#include "tests/support/LatencyElement.h"
#include "tests/support/TestElementHost.h"
#include "ui/views/meters/ThresholdMeter.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using DSP::Meter::SingleValueResult;
using TestSupport::LatencyElement;
using UI::ThresholdMeter;

// A single-value stream on an element of the given layout.
class Stream {
 public:
  typedef DSP::Meter::MeterResultDelegate<SingleValueResult> Delegate;
  // The host, element and delegate are built in the order they are declared below: the element
  // takes the host's address and the delegate the element's, so those members must keep that
  // order.
  Stream(const char* name, DSP::ChannelConfig config)
      : host_(String(name), 512), element_(&host_, name, config), delegate_(&element_, String(name)) {}

  Delegate* get() { return &delegate_; }
  // One batch of results, each value with its sample count and channel
  // (negative: none).
  void deliver(const std::vector<float>& values, uint32_t count = 256, int channel = -1) {
    // Sized once and not grown afterwards, because batch holds pointers into it. Both vectors end
    // with this call, so the pointers are good only while the signal is being delivered.
    std::vector<SingleValueResult> results(values.size());
    std::vector<SingleValueResult*> batch;
    for (size_t i = 0; i < values.size(); ++i) {
      results[i].value = values[i];
      results[i].count = count;
      // The result names the same holder that the signal is sent with, tying it to this stream.
      results[i].source = delegate_.GetHolder();
      // Left unset for a negative channel, which is how a test sends a result that belongs to no
      // single channel.
      if (channel >= 0) results[i].SetChannel(channel);
      batch.push_back(&results[i]);
    }
    delegate_.GetResultsSignal()(delegate_.GetHolder(), batch);
  }

 private:
  // An element with no parameters of its own, there to give the delegate an owner and a channel
  // layout.
  class Element : public DSP::ElementDispatcher {
   public:
    Element(DSP::ElementHost* host, const char* name, DSP::ChannelConfig config)
        : ElementDispatcher(host, String(name), config, 0, 0, 48000.0f, 1) {
      finishParamRegistration();
    }
  };
  TestSupport::TestElementHost host_;
  Element element_;
  Delegate delegate_;
};

// Turns dB into a linear gain, the form in which streams carry values: -20 gives 0.1 and 0 gives
// 1. In the other direction, a gain of 2 is 6.02 dB.
float amplitude(float dB) { return std::pow(10.0f, dB / 20.0f); }

class ThresholdMeterTest : public widget_test::WidgetFixture {
 protected:
  ThresholdMeterTest() { useTestFonts(); }

  // The meter takes raw delegate pointers from the fixture's streams; being a local of the test
  // body, it is destroyed before them.
  std::unique_ptr<ThresholdMeter> make(bool narrow = false) {
    return std::make_unique<ThresholdMeter>(frame, root, String("Comp"), level.get(), reduction.get(), readout.get(),
                                            narrow);
  }

  // The rows of column x above the readout (rows 0..138 of a 150-pixel
  // meter) whose pixel differs from the background.
  static std::vector<int> litRows(const golden::Pixels& p, int x, uint32_t background) {
    std::vector<int> rows;
    // Leaves off the 11 rows below the bars. A track drawn behind a bar counts as lit too, so
    // tests that measure a bar make the meter background transparent first.
    for (int y = 0; y < p.height - 11; ++y)
      if (p.at(x, y) != background) rows.push_back(y);
    return rows;
  }

  Stream level{"Comp Level", DSP::kChannelConfigStereo};
  Stream reduction{"Comp Gain Reduction", DSP::kChannelConfigStereo};
  Stream readout{"Comp Readout", DSP::kChannelConfigStereo};
  TestSupport::TestElementHost host{String("Latency Host"), 512};
};

TEST_F(ThresholdMeterTest, BuildsItsReadoutAndSizeAndSubscribesTheThreeStreams) {
  auto meter = make();
  EXPECT_EQ(meter->getName(), String("Comp"));
  EXPECT_EQ(meter->getPluginWindow(), meter.get());
  EXPECT_EQ(meter->getHeight(), 150);
  // 7 rows above the bars and 11 below them leave 150 - 18 = 132.
  EXPECT_EQ(meter->getBarLength(), 132);
  EXPECT_EQ(meter->getWidth(), 34);
  ASSERT_NE(meter->getReadoutText(), nullptr);
  EXPECT_EQ(meter->getReadoutText()->getName(), String("Comp Readout Text"));
  EXPECT_FALSE(meter->getReadoutText()->isVisible());
  EXPECT_EQ(meter->getSubscriptionCount(), 3u);
  EXPECT_EQ(meter->getNamedDelegate(String("Level")), level.get());
  EXPECT_EQ(meter->getNamedDelegate(String("Gain Reduction")), reduction.get());
  EXPECT_EQ(meter->getNamedDelegate(String("Readout")), readout.get());
  // The level is a count of unlit rows: 132 is an empty bar and 0 a full one.
  for (int c = 0; c < 2; ++c) EXPECT_EQ(meter->getLevel(c), 132) << "nothing lit";

  auto narrow = make(true);
  EXPECT_EQ(narrow->getWidth(), 22);
}

// W = 2 RW + RS + 2 (LS + LW); the width stays against later bounds.
TEST_F(ThresholdMeterTest, TheWidthFollowsTheBarPropertiesAndStaysFixed) {
  // The defaults follow from these widths: both bars 7 wide and both spacings 2, so 14 + 2 + 2 x
  // (2 + 7) = 34. A level bar of 5 takes off 2 x 2, giving 30. The footer margin is vertical and
  // changes nothing here.
  struct Case {
    const char* property;
    unsigned value;
    int width;
  } cases[] = {
      {"Level Meter Width", 5, 30},        {"Reduction Meter Width", 1, 22}, {"Level Meter X Spacing", 0, 30},
      {"Reduction Meter X Spacing", 6, 38}, {"Reduction Meter Footer Y Margin", 9, 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    auto meter = make();
    EXPECT_TRUE(meter->setProperty<unsigned int>(c.property, c.value));
    EXPECT_EQ(meter->getWidth(), c.width);
    // Left, top, width, height. The 80 is ignored in favour of the meter's own width, while the
    // height of 90 is taken and gives 90 - 18 = 72 bar rows.
    meter->setBounds(3, 4, 80, 90);
    EXPECT_EQ(meter->getRect(), UI::Rect(3, 3 + c.width - 1, 4, 93));
    EXPECT_EQ(meter->getBarLength(), 72);
  }
}

// B = 132 with the default mirrored-log law over -130..0 dB.
TEST_F(ThresholdMeterTest, LevelAndReductionAtMinus13dBFillTheirRows) {
  auto meter = make();
  ASSERT_EQ(meter->getBarLength(), 132);
  level.deliver({amplitude(-13.0f)});
  reduction.deliver({amplitude(-13.0f)});
  // 132 x log10(1 + 13 / 13) / log10(11) = 38.2, rounded to 38. For the level these are the rows
  // left dark at the top, for the reduction the rows filled from the top.
  EXPECT_EQ(meter->getLevel(0), 38);
  EXPECT_EQ(meter->getLevel(1), 38);
  EXPECT_EQ(meter->getReduction(0), 38);
  EXPECT_EQ(meter->getReduction(1), 38);
  EXPECT_FALSE(meter->isBoosting());

  // Opaque colours make the rows plain to read.
  meter->setProperty<unsigned int>("Level Color", 0xFFFFFFFFu);
  meter->setProperty<unsigned int>("Reduction Color", 0xFFFF0000u);
  // Without a track behind the bars, their unlit rows keep the render background and litRows sees
  // the bars alone.
  meter->setProperty<unsigned int>("Meter Background Color", 0x00000000u);
  const uint32_t background = 0xFF202020u;
  const golden::Pixels p = render(meter.get(), background);
  const std::vector<int> levelRows = litRows(p, 0, background);
  ASSERT_FALSE(levelRows.empty());
  // The bar area starts at row 7, so 38 dark rows put the first lit one at 45 and leave 132 - 38 =
  // 94 lit.
  EXPECT_EQ(levelRows.front(), 45);
  EXPECT_EQ(levelRows.back(), 138);
  EXPECT_EQ(levelRows.size(), 94u);
  EXPECT_EQ(p.at(0, 45), 0xFFFFFFFFu);
  const std::vector<int> reductionRows = litRows(p, 9, background);  // x = LW + LS
  ASSERT_FALSE(reductionRows.empty());
  EXPECT_EQ(reductionRows.front(), 7);
  // The reduction hangs from the top: 38 rows from 7 end at 44, just above the level's first row.
  EXPECT_EQ(reductionRows.back(), 44);
  EXPECT_EQ(p.at(9, 7), 0xFFFF0000u);
  // Columns from the left: level 0 to 6, reduction 9 to 15 and 18 to 24, level 27 to 33.
  EXPECT_EQ(litRows(p, 33, background), levelRows) << "the second level bar";
  EXPECT_EQ(litRows(p, 18, background), reductionRows) << "the second reduction bar";
}

TEST_F(ThresholdMeterTest, AGainAboveUnityGrowsABoostBarAndTheReadoutShowsIt) {
  auto meter = make();
  reduction.deliver({2.0f});
  readout.deliver({2.0f});
  EXPECT_TRUE(meter->isBoosting());
  // The same law on 6.02 dB above unity: 132 x log10(1 + 6.02 / 13) / log10(11) = 20.95, so 21
  // rows.
  EXPECT_EQ(meter->getReduction(0), 21);
  UI::Text* text = meter->getReadoutText();
  EXPECT_EQ(text->getText(), String("6.02"));
  EXPECT_TRUE(text->isVisible());
  EXPECT_EQ(text->getProperty<unsigned int>("Color").value_or(0), 0xff00ff64u);
  // 17 is half the meter's width of 34.
  EXPECT_EQ(text->getRect().left, 17 - text->getWidth() / 2) << "centred under the strip";
  // The text box reaches two rows below the meter's bottom edge.
  EXPECT_EQ(text->getRect().top, 150 - text->getHeight() + 2);

  meter->setProperty<unsigned int>("Boost Color", 0xFF00FF00u);
  meter->setProperty<unsigned int>("Meter Background Color", 0x00000000u);
  const golden::Pixels p = render(meter.get(), 0xFF202020u);
  const std::vector<int> rows = litRows(p, 9, 0xFF202020u);
  ASSERT_EQ(rows.size(), 21u);
  // A boost grows up from the foot of the bar area, where a reduction hangs from its top: 21 rows
  // ending at 138 start at 118.
  EXPECT_EQ(rows.front(), 118);
  EXPECT_EQ(rows.back(), 138);

  // The text is set even when it stays hidden. Values very near unity are hidden: 0.01 dB is,
  // -0.02 dB is not. The colour follows the sign alone, with exactly 0 coloured as a reduction,
  // and 1e-21, which is -420 dB, is held at the -400 floor.
  struct Case {
    float value;
    const char* text;
    bool shown;
    unsigned colour;
  } cases[] = {
      {1.0f, "0.00", false, 0xffcc0000u},
      {1e-21f, "-400.00", true, 0xffcc0000u},
      {amplitude(-0.02f), "-0.02", true, 0xffcc0000u},
      {amplitude(0.01f), "0.01", false, 0xff00ff64u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    readout.deliver({c.value});
    EXPECT_EQ(text->getText(), String(c.text));
    EXPECT_EQ(text->isVisible(), c.shown);
    EXPECT_EQ(text->getProperty<unsigned int>("Color").value_or(0), c.colour);
  }
}

TEST_F(ThresholdMeterTest, AReductionOfUnityOrBelowTheFloorClearsOrFillsTheBar) {
  auto meter = make();
  meter->setProperty<unsigned int>("Reduction Meter Footer Y Margin", 10u);
  // A boost comes first so that the unity result after it has something to clear.
  reduction.deliver({2.0f});
  reduction.deliver({1.0f});
  EXPECT_FALSE(meter->isBoosting());
  EXPECT_EQ(meter->getReduction(0), 0);
  reduction.deliver({0.0f});
  EXPECT_FALSE(meter->isBoosting()) << "the -400 dB floor is no boost";
  // A gain of 0 lies far beyond the -130 dB end of the scale, so the bar is full, not empty.
  EXPECT_EQ(meter->getReduction(0), 132);
  meter->setProperty<unsigned int>("Reduction Color", 0xFFFF0000u);
  const golden::Pixels p = render(meter.get(), 0xFF202020u);
  EXPECT_EQ(p.at(9, 7), 0xFFFF0000u);
  // The footer margin shortens what is painted, not the count: getReduction still says 132, but
  // 132 - 10 = 122 rows from row 7 end at 128.
  EXPECT_EQ(p.at(9, 128), 0xFFFF0000u) << "B - F rows";
  EXPECT_NE(p.at(9, 129), 0xFFFF0000u);
}

// Each batch shows its largest value per stream; a reduction for one
// channel moves only that bar; a result without one sets the holder's
// channels (only channel 0 of a mono holder).
TEST_F(ThresholdMeterTest, ABatchShowsItsLargestValueOnTheChannelsItNames) {
  auto meter = make();
  // The largest value stands in the middle, so taking the first or the last of the batch would
  // fail.
  level.deliver({amplitude(-40.0f), amplitude(-13.0f), amplitude(-60.0f)});
  EXPECT_EQ(meter->getLevel(0), 38);
  reduction.deliver({amplitude(-13.0f)}, 256, 1);
  EXPECT_EQ(meter->getReduction(0), 0);
  EXPECT_EQ(meter->getReduction(1), 38);
  reduction.deliver({amplitude(-13.0f)}, 256, 5);
  // Channel 0 was still 0 after the batch for channel 1, so its 38 comes from this result being
  // applied to both channels of the stereo holder.
  EXPECT_EQ(meter->getReduction(0), 38) << "a channel of 2 or more counts as none";

  Stream mono("Mono Reduction", DSP::kChannelConfigMono);
  Stream monoLevel("Mono Level", DSP::kChannelConfigMono);
  meter->setResultDelegates(monoLevel.get(), mono.get(), nullptr);
  EXPECT_EQ(meter->getSubscriptionCount(), 2u);
  meter->resetMeters();
  // Starting from unity with both bars at 0, the 0 expected on channel 1 below shows that a mono
  // result leaves it alone.
  mono.deliver({1.0f});
  mono.deliver({amplitude(-13.0f)});
  EXPECT_EQ(meter->getReduction(0), 38);
  EXPECT_EQ(meter->getReduction(1), 0);
  readout.deliver({2.0f});
  EXPECT_FALSE(meter->getReadoutText()->isVisible()) << "the unbound readout stream matches nothing";

  // With a mono level stream the second reduction bar repeats channel 0.
  meter->setProperty<unsigned int>("Reduction Color", 0xFFFF0000u);
  const golden::Pixels p = render(meter.get(), 0xFF202020u);
  // Column 18 belongs to the second reduction bar. It is painted down to row 44, the last of 38
  // rows, although getReduction(1) is 0.
  EXPECT_EQ(p.at(18, 44), 0xFFFF0000u);
}

TEST_F(ThresholdMeterTest, ResultsWhileDisabledOrHiddenAreIgnoredAndLayoutClears) {
  auto meter = make();
  level.deliver({1.0f});
  // Unity is 0 dB, the top of the scale, so no row is left unlit.
  EXPECT_EQ(meter->getLevel(0), 0);
  meter->setBounds(0, 0, 34, 160);
  // The new height gives 160 - 18 = 142 bar rows, all unlit.
  EXPECT_EQ(meter->getLevel(0), 142) << "a layout pass clears";
  level.deliver({1.0f});
  meter->setEnabled(false);
  EXPECT_EQ(meter->getLevel(0), 142) << "disabling clears";
  level.deliver({1.0f});
  EXPECT_EQ(meter->getLevel(0), 142);
  meter->setEnabled(true);
  // Hides the parent, not the meter, so the meter has to take its ancestors' visibility into
  // account.
  root->hide();
  level.deliver({1.0f});
  EXPECT_EQ(meter->getLevel(0), 142);
  root->show();
  level.deliver({1.0f});
  // Enabled and shown again, the meter takes results as before; nothing delivered in between was
  // kept for it.
  EXPECT_EQ(meter->getLevel(0), 0);
}

// A latency of 512 samples with 256-sample results lags one batch.
TEST_F(ThresholdMeterTest, TheLevelLagsTheSourcesLatency) {
  auto meter = make();
  LatencyElement source(&host);
  source.latency = 512;
  meter->setLatencySource(&source);
  // The meter asks the source for its latency as the UI thread.
  EXPECT_EQ(source.lastThread, unsigned(DSP::kUIThread));
  EXPECT_EQ(meter->getLatency(), 512u);
  const float dB[] = {-6.0f, -13.0f, -40.0f, -60.0f};
  int shown[4];
  for (int i = 0; i < 4; ++i) {
    level.deliver({amplitude(dB[i])});
    shown[i] = meter->getLevel(0);
  }
  // The first batch brings the counter to 256 of 512. The second reaches 512 and shows the first
  // value, so from then on the bar is one batch behind.
  EXPECT_EQ(shown[0], 132) << "nothing lit until the counter reaches the latency";
  // The mirrored-log law over -130..0 dB, worked by hand.
  auto unlitFor = [](float d) {
    // The law runs from 0 unlit rows at 0 dB to 132 at -130 dB, where 1 + 130 / 13 = 11. In
    // between, -6 dB gives 21, -13 dB gives 38 and -40 dB gives 77.
    return static_cast<int>(std::lround(132.0 * std::log10(1.0 + std::fabs(d) / 13.0) / std::log10(11.0)));
  };
  const int expected[] = {unlitFor(-6.0f), unlitFor(-13.0f), unlitFor(-40.0f)};
  EXPECT_EQ(expected[1], 38);
  EXPECT_EQ(shown[1], expected[0]);
  EXPECT_EQ(shown[2], expected[1]);
  EXPECT_EQ(shown[3], expected[2]);

  // A changed latency clears the meters at the next batch.
  meter->resetMeters();
  level.deliver({amplitude(-6.0f)});
  level.deliver({amplitude(-6.0f)});
  ASSERT_LT(meter->getLevel(0), 132);
  // Changed behind the meter's back: it is not told, but finds the new value when the next batch
  // arrives.
  source.latency = 1024;
  level.deliver({amplitude(-6.0f)});
  EXPECT_EQ(meter->getLevel(0), 132);
  EXPECT_EQ(meter->getLatency(), 1024u);
  // The batch that revealed the change is already counted towards the new latency.
  EXPECT_EQ(meter->getSampleCounter(), 256u);
}

// A null source clears the source and its delay: the level shows at once.
TEST_F(ThresholdMeterTest, ANullLatencySourceClearsTheSource) {
  auto meter = make();
  LatencyElement source(&host);
  source.latency = 100000;
  meter->setLatencySource(&source);
  level.deliver({1.0f});
  // One batch of 256 samples is far short of 100000, so the value is held back.
  EXPECT_EQ(meter->getLevel(0), 132);
  meter->setLatencySource(nullptr);
  EXPECT_EQ(meter->getLatency(), 0u);
  level.deliver({amplitude(-13.0f)});
  EXPECT_EQ(meter->getLevel(0), 38);
  meter->resetMeters();
  // A reset does not bring the old source's latency back.
  EXPECT_EQ(meter->getLatency(), 0u);
}

// A new source whose latency differs from the old one's starts a fresh delay:
// the one built up for the old latency does not carry over.
TEST_F(ThresholdMeterTest, ANewSourceOfAnotherLatencyStartsAFreshDelay) {
  auto meter = make();
  LatencyElement shorter(&host), longer(&host);
  shorter.latency = 512;
  longer.latency = 1024;
  meter->setLatencySource(&shorter);
  for (int i = 0; i < 4; ++i) level.deliver({amplitude(-13.0f)});
  ASSERT_EQ(meter->getLevel(0), 38);
  // One value is waiting: with 256 samples a batch, 512 / 256 - 1 = 1. The longer source below
  // holds 1024 / 256 - 1 = 3.
  ASSERT_EQ(meter->getLevelDelayLength(0), 1u);
  meter->setLatencySource(&longer);
  EXPECT_EQ(meter->getLatency(), 1024u);
  EXPECT_EQ(meter->getLevel(0), 132) << "cleared with the change";
  for (int i = 0; i < 3; ++i) {
    level.deliver({amplitude(-6.0f)});
    EXPECT_EQ(meter->getLevel(0), 132) << "nothing lit until 1024 samples have come";
  }
  level.deliver({amplitude(-60.0f)});
  // Tells the three levels apart: -6 dB leaves 21 rows unlit, a -13 dB value carried over from the
  // old delay would leave 38, and the newest one, -60 dB, far more.
  EXPECT_LT(meter->getLevel(0), 38) << "three batches late: the first -6 dB";
  EXPECT_EQ(meter->getLevelDelayLength(0), 3u);
}

// Results that never add up to the latency (a huge latency, or sample
// counts of 0) fill the delay line only to its limit.
TEST_F(ThresholdMeterTest, TheLevelDelayLineIsBounded) {
  for (uint32_t count : {0u, 256u}) {
    SCOPED_TRACE(count);
    auto meter = make();
    LatencyElement source(&host);
    source.latency = UINT_MAX;
    meter->setLatencySource(&source);
    const size_t limit = ThresholdMeter::kLevelDelayLimit;
    // Fills the line exactly to its limit, which must not yet count as an overflow.
    for (size_t i = 0; i < limit; ++i) level.deliver({amplitude(-13.0f)}, count);
    EXPECT_EQ(meter->getLevelDelayLength(0), limit);
    EXPECT_EQ(meter->getLevelDelayOverflows(), 0u);
    EXPECT_EQ(meter->getLevel(0), 132);
    level.deliver({1.0f}, count);
    level.deliver({1.0f}, count);
    EXPECT_EQ(meter->getLevelDelayLength(0), limit);
    EXPECT_EQ(meter->getLevelDelayLength(1), limit);
    EXPECT_EQ(meter->getLevelDelayOverflows(), 4u) << "two batches on two channels";
    // A full line gives up its oldest value for the new one, and that value is shown although the
    // latency has not been reached. Here it is -13 dB, 38 unlit rows; the new 0 dB values would
    // leave none.
    EXPECT_EQ(meter->getLevel(0), 38) << "the oldest value shows";
  }
}

TEST_F(ThresholdMeterTest, DrawsNothingWhenHiddenAndTheCentreLineAndSecondBarsOnRequest) {
  auto meter = make();
  level.deliver({amplitude(-13.0f)});
  reduction.deliver({amplitude(-13.0f)}, 256, 0);
  // The two bars and the readout are all given something to show, so the blank picture below is
  // due to the hiding alone.
  readout.deliver({amplitude(-13.0f)});
  const uint32_t bg = 0xFF202020u;
  meter->setMetersVisible(false);
  const golden::Pixels off = render(meter.get(), bg);
  for (uint32_t px : off.argb) ASSERT_EQ(px, bg) << "not even the readout";
  meter->setMetersVisible(true);
  // A readout of unity hides the text, so nothing but the line is expected in column 17.
  readout.deliver({1.0f});
  ASSERT_FALSE(meter->getReadoutText()->isVisible());
  meter->setProperty<unsigned int>("Center Line Color", 0xFF00FFFFu);
  golden::Pixels on = render(meter.get(), bg);
  EXPECT_EQ(litRows(on, 17, bg).front(), 7);
  // The line spans the whole bar area, from row 7 to row 138.
  EXPECT_EQ(on.at(17, 138), 0xFF00FFFFu);
  EXPECT_EQ(on.at(17, 100), 0xFF00FFFFu);
  meter->setProperty<bool>("Draw Second Meters", false);
  meter->setProperty<bool>("Draw Center Line", false);
  on = render(meter.get(), bg);
  // Columns 33 and 18 lie in the second level and reduction bars; not even a track is left there,
  // yet the meter keeps its width.
  EXPECT_TRUE(litRows(on, 33, bg).empty());
  EXPECT_TRUE(litRows(on, 18, bg).empty());
  EXPECT_FALSE(litRows(on, 0, bg).empty());
  EXPECT_EQ(meter->getWidth(), 34);
}

// The default colours, tracks and a readout over a half-transparent meter.
TEST_F(ThresholdMeterTest, GoldenStereoLevelAndReduction) {
  auto meter = make();
  level.deliver({amplitude(-13.0f)});
  // The channels get different reductions, so bars swapped or drawn from one value would change
  // the picture.
  reduction.deliver({amplitude(-20.0f)}, 256, 0);
  reduction.deliver({amplitude(-6.0f)}, 256, 1);
  EXPECT_TRUE(matchesGolden(render(meter.get()), "threshold_meter_stereo"));
}

TEST_F(ThresholdMeterTest, GoldenBoostOnABackgroundColourAtHalfAlpha) {
  auto meter = make(true);
  meter->setProperty<unsigned int>("Meter Background Color", 0x40FFFFFFu);
  meter->setProperty<unsigned int>("Reduction Meter Footer Y Margin", 6u);
  meter->setAlpha(128);
  level.deliver({amplitude(-3.0f)});
  // A gain of 4 is about 12 dB above unity, so the picture holds boost bars, not reductions.
  reduction.deliver({4.0f});
  EXPECT_TRUE(matchesGolden(render(meter.get()), "threshold_meter_boost"));
}

}  // namespace
