/*
 * Feeds hand-made level results to one IO level meter and checks the rows, texts, colours and
 * signals that come out. A result enters through show(), which delivers it and then refreshes: the
 * delivery stores the channel records, and the refresh brings pixels, readouts and clip lights up
 * to date. Controllers reach the meter through key paths, or through its element where it is given
 * one. The fixture keeps a single meter pointer, so a test that makes several meters deletes the
 * old one and clears the pointer before the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/TestElementHost.h"
#include "ui/views/meters/IOPanelGlyphText.h"
#include "ui/views/meters/tests/IOLevelMeterTestSupport.h"

namespace {

using DSP::Meter::Level::ChannelLevels;
using io_meter_test::amplitude;
using io_meter_test::resultOf;

class IOLevelMeters : public io_meter_test::MeterFixture {};

// Writes the same amplitude to the three peak fields and leaves the other fields at their
// defaults. Below -400 dB the amplitude is exactly 0 instead of a tiny power of ten, so
// peakAt(-500) is true silence.
ChannelLevels peakAt(float dB) {
  ChannelLevels r;
  r.peak = r.heldPeak = r.maxPeak = dB < -400.0f ? 0.0f : amplitude(dB);
  return r;
}

TEST_F(IOLevelMeters, ThePixelLawsPlaceLevelsOnTheirRows) {
  // 274 rows under the default clip light (10 rows, gap 2): S = 261.
  make();
  // 274 - 10 - 2 leaves 262 image rows, numbered 0 to 261, so the span is 261. The rows expected
  // below scale with it, which is why a different span stops the test here.
  ASSERT_EQ(meter->getSpan(), 261);
  params.displayType.set(1);  // "Peak": the level pixel is P(peak)

  struct Case {
    const char* what;
    unsigned int scaleType, rangeIndex;
    float amplitude;
    int row;
  };
  // The non-linear rows fit 261 * ln(1 + a / c) / ln(1 + 1 / c) with c = 0.005 and amplitude a: at
  // -20 dB, a = 0.1 gives ln 21 / ln 201 = 0.574, row 150. The linear rows are the share of the dB
  // range above the floor: -30 dB over -90 is 60/90 of 261 = 174, and over -60 it is 130.5,
  // rounded to 131.
  const Case cases[] = {
      {"non-linear, 0 dB reaches the top", 1, 1, amplitude(0.0f), 261},
      {"non-linear, -6 dB", 1, 1, amplitude(-6.0f), 227},
      {"non-linear, -20 dB", 1, 1, amplitude(-20.0f), 150},
      {"non-linear, -60 dB", 1, 1, amplitude(-60.0f), 9},
      {"below 1e-7 nothing is lit", 1, 1, 0.9e-7f, -1},
      {"linear, -30 dB over the floor -90", 0, 0, amplitude(-30.0f), 174},
      {"linear, -30 dB over the floor -60", 0, 1, amplitude(-30.0f), 131},
      {"linear, -30 dB on the floor -30", 0, 2, amplitude(-30.0f), 0},
      {"linear, 0 dB at the top", 0, 0, 1.0f, 261},
      {"linear, below 1e-7", 0, 1, 0.5e-7f, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    params.peakRMSScale.set(c.scaleType);
    meter->setRangeIndex(c.rangeIndex);  // 1: c = 0.005
    ChannelLevels r;
    r.peak = r.heldPeak = c.amplitude;
    show(resultOf(r));
    EXPECT_EQ(meter->getLevelPixel(0), c.row);
    EXPECT_EQ(meter->getLevelPixel(1), c.row);
  }
  // The law without the 1e-07 test: the linear law gives -10 at or below 1e-20.
  params.peakRMSScale.set(0);
  // amplitudeToPixel is called directly because getLevelPixel answers -1 for anything this quiet;
  // 1e-20 is -400 dB.
  EXPECT_EQ(meter->amplitudeToPixel(1e-20f), -10);
  // The zoom indices used here run from 0 to 2 and lie in range, so the clamp counter has to stay
  // at 0.
  EXPECT_EQ(meter->getRangeIndexClampCount(), 0u);
}

TEST_F(IOLevelMeters, TheKSystemZonesStartAtThePeakTargetAndFourDecibelsAbove) {
  make();
  params.kSystemScale.set(1);  // K-14
  params.peakTarget.set(0.0f);
  params.displayType.set(3);
  ASSERT_EQ(meter->getDisplayType(), 3u);
  EXPECT_EQ(meter->getMaxDb(), 14.0f);
  ASSERT_TRUE(meter->getMiddleStartPixel().valid());
  ASSERT_TRUE(meter->getTopStartPixel().valid());
  // The rows fit a linear scale of 60 dB ending at +14, so from -46: 0 dB lies at 46/60 of 261 =
  // 200.1, row 200, and +4 dB at 50/60 of 261 = 217.5, rounded to 218.
  EXPECT_EQ(meter->getMiddleStartPixel().get(), 200);
  EXPECT_EQ(meter->getTopStartPixel().get(), 218);

  // The image: KSystem green, yellow and red, blended over half the yellow
  // zone (9 rows) at each border.
  UI::MemoryDrawContext* image = meter->getBarImage(0);
  ASSERT_NE(image, nullptr);
  auto buffer = image->getDIBSection();
  ASSERT_TRUE(buffer && buffer->getPixels());
  ASSERT_EQ(buffer->getHeight(), 262);
  // Level rows count upwards from 0 while the buffer's rows count downwards, hence 261 - p. The
  // lambda holds `buffer` by reference, so after the reassignment further down it reads the new
  // image.
  auto pixel = [&](int p) { return buffer->getPixels()[size_t(261 - p) * buffer->getStride()]; };
  // The yellow zone is 218 - 200 = 18 rows, so the blends cover about 191 to 209 and 209 to 227.
  // Rows 190, 209 and 228 are therefore the nearest ones that must show a pure colour.
  EXPECT_EQ(pixel(0), 0xFF00FF00u);
  EXPECT_EQ(pixel(190), 0xFF00FF00u);
  EXPECT_EQ(pixel(209), 0xFFFFFF00u) << "the middle of the yellow zone";
  EXPECT_EQ(pixel(228), 0xFFFF0000u);
  EXPECT_EQ(pixel(261), 0xFFFF0000u);
  // Green to yellow raises the red channel from 0 to 255, and yellow to red lowers the green
  // channel from 255 to 0. A value strictly between the two ends proves a blend at the border
  // without fixing its exact curve.
  const uint32_t border = pixel(200);
  EXPECT_GT(border >> 16 & 0xFF, 0u) << "green blends into yellow";
  EXPECT_LT(border >> 16 & 0xFF, 255u);
  const uint32_t upper = pixel(218);
  EXPECT_GT(upper >> 8 & 0xFF, 0u) << "yellow blends into red";
  EXPECT_LT(upper >> 8 & 0xFF, 255u);

  // Outside K-System the image has one colour and no zones.
  params.displayType.set(2);
  EXPECT_FALSE(meter->getMiddleStartPixel().valid());
  // The image is fetched again after the change of display type, since the buffer read above
  // belongs to the K-System colouring.
  buffer = meter->getBarImage(0)->getDIBSection();
  for (int p : {0, 200, 261}) EXPECT_EQ(pixel(p), 0xFF00FF00u) << p;
}

TEST_F(IOLevelMeters, ScaleMarksRunFromMinusInfinityToTheTopOfEachZoom) {
  make();
  struct Case {
    unsigned int zoom;
    std::vector<const char*> last;
  };
  const Case cases[] = {{0, {"-12", "-6", "0"}}, {1, {"-6", "-3", "0"}}, {2, {"-6", "-3", "0"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    meter->setRangeIndex(c.zoom);
    const std::vector<UI::IOLevelMeter::ScaleMark> marks = meter->getScaleMarks();
    // Besides the three named marks there must be room for \"-Inf\". The check also keeps the
    // unsigned subtraction in the loop below from wrapping on a short list.
    ASSERT_GE(marks.size(), c.last.size() + 1);
    EXPECT_EQ(marks.front().text.StdString(), "-Inf");
    EXPECT_EQ(marks.front().y, 0);
    for (size_t i = 0; i < c.last.size(); ++i)
      EXPECT_EQ(marks[marks.size() - c.last.size() + i].text.StdString(), c.last[i]);
    EXPECT_EQ(marks.back().y, meter->getSpan()) << "the top mark sits on the top row";
    // Strictly rising rows mean that no two marks share a row, even where the non-linear scale
    // crowds the low levels together.
    for (size_t i = 1; i < marks.size(); ++i) EXPECT_GT(marks[i].y, marks[i - 1].y);
  }
}

TEST_F(IOLevelMeters, AResultWithFewerRecordsIsReadOnlyAsFarAsItGoes) {
  make();
  params.displayType.set(1);
  // Both channels first get a visible level. Without it, a channel that kept its old record when
  // the result shrinks could not be told from one that was set to silence.
  show(resultOf(peakAt(-20.0f)));
  ASSERT_EQ(meter->getLevelPixel(1), 150);
  // One record for a stereo layout: channel 1 has none and shows silence.
  show(resultOf(peakAt(-6.0f), 1));
  EXPECT_EQ(meter->getLevelPixel(0), 227);
  EXPECT_EQ(meter->getLevelPixel(1), -1);
  EXPECT_EQ(meter->getChannelRecord(1).peak, 0.0f);
  // A channel without a record falls back to silence in each field's own unit: 0 for an amplitude,
  // -400 for a value in decibels.
  EXPECT_EQ(meter->getChannelRecord(1).maxMomentary, -400.0f);
  show(resultOf(peakAt(-6.0f), 0));
  EXPECT_EQ(meter->getLevelPixel(0), -1);
}

TEST_F(IOLevelMeters, AMonoMeterShowsTwoColumnsOfChannelZeroAndResetsChannelZeroOnly) {
  Options o;
  o.layout = DSP::kChannelConfigMono;
  make(o);
  EXPECT_EQ(meter->getChannelCount(), 1u);
  ASSERT_EQ(meter->getColumnCount(), 2u);
  params.displayType.set(1);
  // Record 0 is at -6 dB and the other 23 at -60 dB. A column or slot that read its own record
  // would give row 9 instead of 227.
  DSP::Meter::Level::LevelResult r = resultOf(peakAt(-60.0f));
  r.channels[0] = peakAt(-6.0f);
  show(r);
  EXPECT_EQ(meter->getLevelPixel(0), 227);
  EXPECT_EQ(meter->getLevelPixel(1), 227) << "column 1 shows record 0";
  for (unsigned int slot = 1; slot < 24; ++slot) EXPECT_EQ(meter->getChannelRecord(slot).peak, amplitude(-6.0f));

  std::vector<std::vector<unsigned int>> resets;
  meter->channelResetRequested.connect([&](unsigned int side, unsigned int channel, bool loudness) {
    resets.push_back({side, channel, loudness ? 1u : 0u});
  });
  // The meter was made for stream 0, yet the request carries side 1: the side comes from the
  // clicked readout and not from the meter's own stream. The channel is 0 because a mono layout
  // has no other.
  panel->readoutClicked(1);  // an output readout
  EXPECT_EQ(resets, (std::vector<std::vector<unsigned int>>{{1, 0, 0}}));
  params.displayType.set(6);
  panel->readoutClicked(0);
  // The last member is 1 because display type 6 is a loudness display, so the request asks for a
  // loudness reset.
  EXPECT_EQ(resets.back(), (std::vector<unsigned int>{0, 0, 1}));

  // Two columns share the width with a gap of 2.
  EXPECT_EQ(meter->getColumnRect(0), UI::Rect(0, 10, 0, 273));
  EXPECT_EQ(meter->getColumnRect(1), UI::Rect(13, 23, 0, 273));
}

TEST_F(IOLevelMeters, WithoutColumnsOrImageRowsNothingIsDrawnAndNothingDividesByZero) {
  struct Case {
    const char* what;
    DSP::ChannelConfig layout;
    bool twoChannelMinimum;
    int height, clipLightHeight;
  };
  // The image rows left are the height less the clip light and its gap of 2. A height of 12 leaves
  // 12 - 10 - 2 = 0, while 40 with a light of 60, and 9 with a light of 10, come out negative. The
  // first case has no columns to divide the width among.
  const Case cases[] = {
      {"no layout", DSP::kChannelConfigInvalid, false, 274, 10},
      {"the clip light fills the height", DSP::kChannelConfigStereo, true, 12, 10},
      {"the clip light is taller than the meter", DSP::kChannelConfigStereo, true, 40, 60},
      {"H = 9", DSP::kChannelConfigStereo, true, 9, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options o;
    o.layout = c.layout;
    o.twoChannelMinimum = c.twoChannelMinimum;
    // The meter starts tall and is then shrunk, so the cases also cover a meter that already had
    // image rows and loses them.
    o.height = 400;
    make(o);
    meter->setProperty<int>(String("Clip Light Height"), c.clipLightHeight);
    meter->setBounds(0, 0, 24, c.height);
    meter->setRangeIndex(1);
    show(resultOf(peakAt(0.0f)));
    const golden::Pixels before = widget_test::renderAlone(meter, 0xFF202020u);
    for (uint32_t p : before.argb) ASSERT_EQ(p, 0xFF202020u) << "drawn over the background";
    // The next make() overwrites the pointer, so the meter goes here; the null keeps the fixture's
    // destructor from deleting it twice.
    delete meter;
    meter = nullptr;
  }
  // H = 9 from the start renders no image at all.
  Options o;
  o.height = 9;
  make(o);
  auto image = meter->getBarImage(0)->getDIBSection();
  EXPECT_TRUE(!image || image->getHeight() == 0);
}

TEST_F(IOLevelMeters, NoLayoutUnderTheTwoChannelMinimumShowsTwoColumnsAndResetsNothing) {
  Options o;
  o.layout = DSP::kChannelConfigInvalid;
  make(o);
  EXPECT_EQ(meter->getChannelCount(), 0u);
  ASSERT_EQ(meter->getColumnCount(), 2u);
  EXPECT_EQ(meter->getColumnRect(1), UI::Rect(13, 23, 0, 273));
  ASSERT_NE(meter->getClipText(1), nullptr);
  params.displayType.set(1);
  show(resultOf(peakAt(-6.0f), 1));
  // The result has a single record, so row 227 in column 1 can come from record 0 alone. A second
  // column reading record 1 would be silent, as it is below once the result is empty.
  EXPECT_EQ(meter->getLevelPixel(0), 227);
  EXPECT_EQ(meter->getLevelPixel(1), 227) << "both columns show record 0";
  show(resultOf(peakAt(-6.0f), 0));
  EXPECT_EQ(meter->getLevelPixel(1), -1);
  // Both columns are drawn unlit, with their clip lights.
  const golden::Pixels drawn = widget_test::renderAlone(meter, 0xFF000000u);
  // x = 5 lies in the first column (0 to 10) and x = 18 in the second (13 to 23); y = 273 is the
  // bottom row, inside the bar.
  EXPECT_NE(drawn.at(5, 273), 0xFF000000u);
  EXPECT_NE(drawn.at(18, 273), 0xFF000000u);
  // There is no channel to reset.
  int requests = 0;
  // Both kinds of reset request feed one counter, so a single zero covers the readout click and
  // resetClips().
  meter->channelResetRequested.connect([&](unsigned int, unsigned int, bool) { ++requests; });
  meter->clipResetRequested.connect([&](unsigned int, unsigned int) { ++requests; });
  panel->readoutClicked(0);
  meter->resetClips();
  EXPECT_EQ(requests, 0);
}

TEST_F(IOLevelMeters, AKeyPathBoundAgainFollowsOnlyItsNewController) {
  make();
  // Starts at 2 like the controller it replaces, so binding it changes no display type, and the
  // one change counted below comes from set(1).
  io_meter_test::GestureEnum other(2, 6);
  params.map[String("Other Display Type")] = static_cast<Controller::EnumParam*>(&other);
  int changes = 0;
  meter->displayTypeChanged.connect([&]() { ++changes; });
  meter->setProperty<String>(String("Display Type"), String("Meter.Other Display Type"));
  meter->setProperty<String>(String("Display Type"), String("Meter.Other Display Type"));
  other.set(1);
  EXPECT_EQ(meter->getDisplayType(), 1u);
  EXPECT_EQ(changes, 1) << "one connection for a key path set twice";
  // The controller the key path named before no longer drives the meter.
  params.displayType.set(4);
  EXPECT_EQ(meter->getDisplayType(), 1u);
  EXPECT_EQ(changes, 1);
  // The map belongs to the fixture and outlives `other`, so the entry is taken out before the
  // local goes.
  params.map.erase(String("Other Display Type"));
}

TEST_F(IOLevelMeters, KeyPathsSetBeforeTheirObjectIsPublishedBindWhenTheLayoutHasLoaded) {
  Options o;
  o.bind = false;
  make(o);
  // With the object gone, the paths set next name nothing that can be found, so the meter has to
  // keep them and look them up again later.
  canvas->unregisterKeyValueObject("Meter");
  for (const io_meter_test::Binding& b : io_meter_test::kBindings)
    meter->setProperty<String>(String(b.property), String("Meter.") + String(b.key));
  canvas->registerKeyValueObject("Meter", static_cast<Controller::KeyValueCoding*>(&params.map));
  // Set before the load, so the type read after OnLayoutLoaded() shows that binding also fetches
  // the current value. The second set() then shows that later changes are followed.
  params.displayType.set(1);
  meter->OnLayoutLoaded();
  EXPECT_EQ(meter->getDisplayType(), 1u);
  params.displayType.set(0);
  EXPECT_EQ(meter->getDisplayType(), 0u) << "the display type controller is followed";
  show(resultOf(peakAt(-6.0f)));
  const golden::Pixels drawn = widget_test::renderAlone(meter, 0xFF000000u);
  EXPECT_NE(drawn.at(5, 273), 0xFF000000u) << "enabled";
}

TEST_F(IOLevelMeters, ClipCountersAndLights) {
  make();
  struct Case {
    uint32_t count;
    bool clipped;
    const char* text;
    bool lit;
  };
  // The light stays on while the stored flag has a count, so it goes out one
  // refresh after the count is cleared.
  const Case cases[] = {{0, false, "", false},   {5, true, "5", true},  {99, true, "99", true},
                        {100, true, "...", true}, {0, false, "", true},   {0, false, "", false}};
  // The cases share one meter and their order matters, since the light depends on what the
  // previous refresh stored. After the count of 100, the first 0 still finds that stored count and
  // stays lit; the second 0 finds 0 and goes dark. Counts of 99 and 100 sit on either side of the
  // change to \"...\".
  for (const Case& c : cases) {
    ChannelLevels r = peakAt(-1.0f);
    r.clipCount = c.count;
    r.clipLatched = c.clipped;
    show(resultOf(r));
    EXPECT_EQ(meter->getClipText(0)->getText().StdString(), c.text) << c.count;
    EXPECT_EQ(meter->getClipFlag(0), c.lit) << c.count;
  }
  // A stored flag with a count stays lit after the result's flag drops.
  ChannelLevels r = peakAt(-1.0f);
  r.clipCount = 3;
  r.clipLatched = true;
  show(resultOf(r));
  r.clipLatched = false;
  show(resultOf(r));
  EXPECT_TRUE(meter->getClipFlag(0));

  // Switching the counters off asks for clip resets and stores every count as 0.
  std::vector<unsigned int> cleared;
  meter->clipResetRequested.connect([&](unsigned int, unsigned int c) { cleared.push_back(c); });
  meter->setProperty<bool>(String("Show Clip Counters"), false);
  // One request goes out for each channel of the stereo layout, in channel order.
  EXPECT_EQ(cleared, (std::vector<unsigned int>{0, 1}));
  EXPECT_FALSE(meter->getClipFlag(0));
  // `r` still carries a count of 3 with its flag down, so a stored count of 0 shows that the
  // number is dropped while the counters are off.
  show(resultOf(r));
  EXPECT_EQ(meter->getClipCount(0), 0);
  EXPECT_EQ(meter->getClipText(0)->getText().StdString(), "");
  EXPECT_FALSE(meter->getClipFlag(0)) << "the light follows the result's flag alone";

  // A click on a clip text clears the flags through the signal.
  r.clipLatched = true;
  show(resultOf(r));
  ASSERT_TRUE(meter->getClipFlag(1));
  meter->getClipText(1)->clicked();
  EXPECT_FALSE(meter->getClipFlag(1));
  // Two requests came from switching the counters off and two more from this click: a click on one
  // channel's text resets both channels.
  EXPECT_EQ(cleared.size(), 4u);
}

TEST_F(IOLevelMeters, RefreshFillsTheReadoutsOfItsSide) {
  Options o;
  o.stream = 1;  // the output meter
  make(o);
  params.displayType.set(2);
  params.readoutType.set(0);  // "Max Peak"
  ChannelLevels r;
  r.rms = amplitude(-20.0f);
  r.heldRMS = amplitude(-18.0f);
  r.peak = r.heldPeak = amplitude(-6.0f);
  r.maxPeak = amplitude(-3.0f);
  // The fields differ so that each readout text identifies its source: -20 is the RMS, -18 the
  // held RMS, -6 the peak and held peak, -3 the highest peak. Channel 1 differs again to show that
  // readouts are filled per channel.
  DSP::Meter::Level::LevelResult result = resultOf(r);
  result.channels[1].maxPeak = 1.0f;
  show(result);
  // Six readout channels: peak output 6.., RMS output 18.., loudness 25, range 27.
  EXPECT_EQ(readout(6), "-3.0");
  EXPECT_EQ(readout(7), "0.0");
  EXPECT_EQ(readout(18), "-18.0") << "Max Peak reads the held RMS";
  EXPECT_EQ(readout(0), "") << "the input side is not written";
  EXPECT_EQ(panel->getReadout(6)->getColorIndex(), 1u);

  params.readoutType.set(1);  // "Current"
  show(result);
  EXPECT_EQ(readout(18), "-20.0");
  EXPECT_EQ(readout(6), "-6.0") << "the held peak";

  // Display types above 6 take only the clip state.
  meter->setDisplayType(7);
  ChannelLevels clipped = peakAt(-1.0f);
  clipped.clipCount = 4;
  show(resultOf(clipped));
  EXPECT_EQ(readout(6), "-6.0");
  EXPECT_EQ(meter->getClipCount(0), 4);
}

TEST_F(IOLevelMeters, LoudnessTypesUseTheRelativeGainAndTheRangeMarks) {
  make();
  params.lufsTargetType.set(1);  // "Relative"
  params.loudnessTarget.set(-23.0f);
  params.lufsScale.set(0);  // dB (linear): -60 .. +20 LU at zoom 1
  params.displayType.set(6);
  ASSERT_TRUE(meter->isLoudnessDisplay());
  EXPECT_EQ(meter->getMaxDb(), 20.0f);
  EXPECT_EQ(meter->getMinDb(), -60.0f);
  ChannelLevels r;
  // The gain that moves the target to 0 LU: -23 LUFS needs +23 dB, so the integrated -25 becomes
  // -2.
  const float g = amplitude(23.0f);
  r.relativeTargetGain = g;
  r.integrated = amplitude(-25.0f);  // -2 LU
  r.peak = amplitude(-30.0f);
  r.heldPeak = r.maxPeak = amplitude(-30.0f);
  r.loudnessRangeLow = -30.0f;
  r.loudnessRangeHigh = -20.0f;
  show(resultOf(r));
  // 261 rows over 80 dB: -2 LU at 58/80 of the span.
  EXPECT_EQ(meter->getLevelPixel(0), 189);
  // Without the gain, -30 dB is 30 dB above the floor: 30/80 of 261 = 97.9, row 98. With it, the
  // same level is -7, so 53/80 gives row 173.
  EXPECT_EQ(meter->getSecondLevelPixel(0), 98) << "the sample peak without the gain";
  EXPECT_EQ(meter->getHoldPixel(0), 173) << "the held peak with the gain: -7 LU";
  EXPECT_EQ(meter->getRangeLowPixel(0), 173);
  // The range ends are moved by the same 23: -20 becomes +3, and 63/80 of 261 = 205.5 rounds to
  // 206. The range readout is the difference of the ends, -20 - (-30) = 10, which no target
  // changes.
  EXPECT_EQ(meter->getRangeHighPixel(0), 206);
  EXPECT_EQ(readout(24), "-2.0");
  EXPECT_EQ(readout(26), "10.0");
  EXPECT_EQ(readout(12), "") << "no RMS readouts in the loudness types";
}

TEST_F(IOLevelMeters, MidSideAndLoudnessDisplaysExcludeEachOther) {
  make();
  params.displayType.set(2);
  int sources = 0;
  meter->meterSourceChanged.connect([&](unsigned int) { ++sources; });
  meter->setMeterSource(true);
  EXPECT_EQ(params.meterSource.get(), 1u);
  EXPECT_EQ(params.meterSource.begins, 1) << "set as one gesture";
  EXPECT_EQ(params.meterSource.ends, 1);
  EXPECT_EQ(sources, 1);
  // Choosing a loudness display turns the source back to stereo.
  params.displayType.set(4);
  // The meter wrote the source back by itself, as a second gesture; the test touched the display
  // type alone.
  EXPECT_EQ(params.meterSource.get(), 0u);
  EXPECT_EQ(params.meterSource.begins, 2);
  EXPECT_TRUE(params.enableLUFS.get());
  // Choosing mid/side in a loudness display leaves it for "RMS + Peak".
  const int displayGestures = params.displayType.begins;
  meter->setMeterSource(true);
  EXPECT_EQ(params.displayType.get(), 2u);
  EXPECT_EQ(params.displayType.begins, displayGestures + 1);
  EXPECT_EQ(meter->getDisplayType(), 2u);
  EXPECT_FALSE(params.enableLUFS.get());
}

// Without the key paths there is no enable controller, and the meter treats that as disabled: even
// a 0 dB peak leaves the background untouched.
TEST_F(IOLevelMeters, WithoutAnEnableControllerTheMeterStaysBlank) {
  Options o;
  o.bind = false;
  make(o);
  show(resultOf(peakAt(0.0f)));
  for (uint32_t p : widget_test::renderAlone(meter).argb) ASSERT_EQ(p, 0xFF202020u);
}

TEST_F(IOLevelMeters, ADeliveryAllocatesNothing) {
  make();
  // A counter that is not active would report 0 whatever happened, so the test requires it first.
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  DSP::Meter::Level::LevelResult a = resultOf(peakAt(-6.0f)), b = resultOf(peakAt(-20.0f));
  std::vector<DSP::Meter::Level::LevelResult*> batch{&a, &b};
  // One delivery runs before counting starts, so that storage set up on first use is not charged
  // to the steady state. The batch vector is built beforehand for the same reason.
  meter->onResults(batch, checked_value<unsigned int>());
  TestSupport::HeapCounter::Begin();
  meter->onResults(batch, checked_value<unsigned int>());
  EXPECT_EQ(TestSupport::HeapCounter::End(), 0u);
  // The last entry of the batch wins, and the record is there without a refresh.
  EXPECT_EQ(meter->getChannelRecord(0).peak, amplitude(-20.0f)) << "the newest result";
}

// A preferences store in memory.
class MemoryPreferences : public Util::ConfigFile {
 public:
  MemoryPreferences() : ConfigFile(String("com.tessaly.iometer-test")) {}
  float GetFloat(const String& key, float def) const override {
    return key == String("LoudnessHistoryMeterLastIntValue") && stored.valid() ? stored.get() : def;
  }
  void SetFloat(const String& key, float value) override {
    if (key == String("LoudnessHistoryMeterLastIntValue")) stored = checked_value<float>(value);
  }
  checked_value<float> stored;
};

TEST_F(IOLevelMeters, ARememberedIntegratedLoudnessStandsInUntilTheFirstMeasurement) {
  MemoryPreferences preferences;
  preferences.stored = checked_value<float>(amplitude(-14.0f));
  // Built by hand because make() passes no preferences. The bounds and the key paths then follow
  // in the same order as there.
  meter = new UI::IOLevelMeter(frame, root, "Output IOLevelMeter", DSP::kChannelConfigStereo, &preferences, 6,
                               nullptr, panel, std::make_pair(-96.0f, 0.0f), 0, true, true);
  meter->setBounds(0, 0, 24, 274);
  for (const io_meter_test::Binding& b : io_meter_test::kBindings)
    meter->setProperty<String>(String(b.property), String("Meter.") + String(b.key));
  params.displayType.set(6);
  // A default record carries no integrated measurement, so the remembered -14 is shown; the first
  // real value, -20, replaces it for good.
  show(resultOf(ChannelLevels()));
  EXPECT_EQ(readout(24), "-14.0");
  ChannelLevels r;
  r.integrated = amplitude(-20.0f);
  show(resultOf(r));
  EXPECT_EQ(readout(24), "-20.0");
  // The meter holds a pointer to the local preferences, so it must go before they do. By then the
  // store holds the latest measurement as an amplitude, not in decibels.
  delete meter;
  meter = nullptr;
  ASSERT_TRUE(preferences.stored.valid());
  EXPECT_FLOAT_EQ(preferences.stored.get(), amplitude(-20.0f));
}

}  // namespace

namespace {

// With its element the meter reads the element's controllers and resets
// through the element instead of asking its owner.
TEST_F(IOLevelMeters, AMeterWithItsElementReadsAndResetsTheElement) {
  TestSupport::TestElementHost host(String("Meter Host"), 512);
  DSP::Meter::Level::Settings settings;
  settings.streamCount = 2;
  settings.countClips = true;
  DSP::Meter::Level::Level element(&host, DSP::kChannelConfigStereo, String("Level Meter Output"), settings, 48000.0f);
  // No key paths are set here: the scale, zones and display type checked below can come from the
  // element alone.
  meter = new UI::IOLevelMeter(frame, root, "Output IOLevelMeter", DSP::kChannelConfigStereo, nullptr, 3, &element,
                               panel, std::make_pair(-96.0f, 0.0f), 1, false, true);
  meter->setBounds(0, 0, 24, 274);
  EXPECT_EQ(meter->getMaxDb(), 14.0f) << "K-14, the element's default";
  element.GetEnumController(String("K-System Scale Type"))->set(0u);
  // Index 0 has its top at +20 dB where index 1 had +14, so the meter follows the element's
  // controller after construction as well.
  EXPECT_EQ(meter->getMaxDb(), 20.0f);
  ASSERT_TRUE(meter->getMiddleStartPixel().valid()) << "the zones follow the element's change";

  int signals = 0;
  meter->channelResetRequested.connect([&](unsigned int, unsigned int, bool) { ++signals; });
  meter->clipResetRequested.connect([&](unsigned int, unsigned int) { ++signals; });
  panel->readoutClicked(1);
  meter->resetClips();
  EXPECT_EQ(signals, 0) << "the element is reset directly";

  // The layout brings the element's display type in.
  element.GetEnumController(String("Display Type"))->set(1u);
  meter->OnLayoutLoaded();
  EXPECT_EQ(meter->getDisplayType(), 1u);
  // The element and its host are locals, so the meter that points to them is deleted before they
  // leave scope.
  delete meter;
  meter = nullptr;
}

}  // namespace
