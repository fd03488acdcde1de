/*
 * Follows audio displays from source to screen: setting a source gives a display a calculator,
 * which is registered with the updater and fills the bitmap that the display paints. Changes to
 * the shared time scale, to visibility and to colours reach that calculator, and the tests track
 * them by its generation, which goes up with each calculation. The calculators used here compute
 * at once and not in the background, so results can be checked straight after the call that caused
 * them. The displays point to the fixture's updater and scales, so they have to be destroyed
 * before the fixture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/views/audio-canvas/AmpScale.h"
#include "ui/views/audio-canvas/AudioDisplayEditListSource.h"
#include "ui/views/audio-canvas/AudioUpdater.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/views/audio-canvas/Waveform.h"
#include "ui/views/audio-canvas/tests/DataClip.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using audio_canvas_test::DataClip;
using Range = value_range<uint64_t>;

class AudioDisplays : public widget_test::WidgetFixture {
 protected:
  AudioDisplays() : audio(44100.0f), time("Time", -1, -1, false), amp("Amp") {
    // The ASSERT macros of GoogleTest return from the function and cannot be used in a
    // constructor, hence EXPECT.
    EXPECT_TRUE(clip->ready());
    time.setLength(10000);
    time.setPixelLength(200);
    // All 10000 samples on 200 pixels come to 50 samples per pixel.
    time.setViewRange(Range(0, 9999), true);
    amp.laneCount = 1;
    amp.setLength(50);
    amp.setLimits(value_range<float>(-1, 1));
  }
  std::shared_ptr<UI::AudioDisplaySource> source() {
    return std::make_shared<UI::AudioDisplayEditListSource>("c", clip, clip->createReader(0),
                                                            UI::AudioDisplayEditListSource::ChannelMode{});
  }
  std::unique_ptr<UI::Waveform> waveform(bool removeOnClear = true, int mode = 0) {
    auto w = std::make_unique<UI::Waveform>(&audio, frame, root, "W", mode, &updater, &time, &amp, true, removeOnClear);
    // The size matches the lengths given to the scales: 200 columns for time and 50 rows for
    // amplitude.
    w->setBounds(0, 0, 200, 50);
    return w;
  }
  std::shared_ptr<DataClip> clip = DataClip::make(1, audio_canvas_test::rampData(1, 10000));
  UI::AudioCanvas audio;
  UI::AudioUpdater updater;
  UI::TimeScale time;
  UI::AmpScale amp;
};

TEST_F(AudioDisplays, ADisplayTakesItsCalculatorOutOfTheUpdaterWhenItGoes) {
  for (bool removeOnClear : {true, false}) {
    std::weak_ptr<UI::AudioDisplaySource> src;
    // Serves only as a key for the lookup after the display is gone and must not be dereferenced
    // by then.
    const UI::AudioCalculator* calc = nullptr;
    {
      auto w = waveform(removeOnClear);
      auto s = source();
      src = s;
      w->setSource(s);
      calc = w->getCalculator().get();
      ASSERT_TRUE(updater.findCalculator(calc).valid());
      ASSERT_TRUE(w->getBitmap());
    }
    EXPECT_FALSE(updater.findCalculator(calc).valid()) << removeOnClear;
    // The local pointer to the source ended with the scope too, so an expired source shows that
    // neither the display, the calculator nor the updater still holds it.
    EXPECT_TRUE(src.expired()) << removeOnClear;
  }
}

TEST_F(AudioDisplays, SourcesComeAndGoThroughTheUpdater) {
  auto w = waveform();
  w->setSource(nullptr);
  EXPECT_FALSE(w->getCalculator());
  w->setSource(source());
  auto first = w->getCalculator();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->getGeneration(), 1);  // computed at once: not in the background
  auto bitmap = w->getBitmap();
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->getWidth(), 200);
  EXPECT_EQ(bitmap->getHeight(), 50);
  w->setSource(source());
  EXPECT_NE(w->getCalculator(), first);
  // The local pointer keeps the old calculator alive, so its address cannot be reused by the new
  // one and the lookup is unambiguous.
  EXPECT_FALSE(updater.findCalculator(first.get()).valid());
  w->clearSource();
  EXPECT_FALSE(w->getCalculator());
  EXPECT_FALSE(w->getBitmap());
}

TEST_F(AudioDisplays, TheWheelZoomsTheTimeScaleAboutTheMouse) {
  auto w = waveform();
  w->setSource(source());
  struct Case {
    Range view;
    int x;
    int delta;
    Range expected;
  };
  // Views include both ends, so 4800 to 4999 is 200 samples. Zooming out makes that 200 x 1.1 =
  // 220 and zooming in 200 / 1.1 = 181.8, rounded to 182. With the mouse on the last pixel, sample
  // 4999 stays in place, which gives 4780 to 4999 and 4818 to 4999.
  const Case cases[] = {
      {Range(0, 99), 0, 120, Range(0, 90)},             // 100 / 1.1 = 90.9: 91, first sample kept
      {Range(1000, 1009), 0, -120, Range(1000, 1010)},  // 10 x 1.1 = 11
      {Range(5000, 5000), 0, -120, Range(5000, 5001)},  // 1.1 rounds to 1: one more
      {Range(9990, 9999), 100, -120, Range(9989, 9999)},  // pinned to the end
      {Range(2000, 2099), 100, 0, Range(2000, 2099)},   // taken, unchanged
      // The mouse on the last sample of a view inside the track keeps it last.
      {Range(4800, 4999), 199, -120, Range(4780, 4999)},  // 220 samples
      {Range(4800, 4999), 199, 120, Range(4818, 4999)},   // 182 samples
      {Range(4800, 4999), 0, 120, Range(4800, 4981)},
  };
  for (const Case& c : cases) {
    time.setViewRange(c.view, true);
    // Read before the wheel event moves the view: however the new length is rounded, the sample
    // under the mouse must still be visible afterwards.
    const int64_t under = time.getSampleAtPixel(c.x, false, true);
    EXPECT_TRUE(w->onMouseWheel(UI::Point(c.x, 10), c.delta, 0));
    EXPECT_EQ(time.view, c.expected) << c.view.min << ".." << c.view.max << " delta " << c.delta;
    EXPECT_GE(under, int64_t(time.view.min)) << c.view.min << ".." << c.view.max << " delta " << c.delta;
    EXPECT_LE(under, int64_t(time.view.max)) << c.view.min << ".." << c.view.max << " delta " << c.delta;
  }
  w->clearSource();
  // Without a source the event is refused, while a delta of 0 with a source is still taken.
  EXPECT_FALSE(w->onMouseWheel(UI::Point(0, 0), 120, 0));
}

TEST_F(AudioDisplays, ScaleChangesReachTheCalculator) {
  auto w = waveform();
  w->setSource(source());
  const int generation = w->getCalculator()->getGeneration();
  time.setViewRange(Range(100, 2099), false);
  // A single change of the view must cost exactly one new calculation.
  EXPECT_EQ(w->getCalculator()->getGeneration(), generation + 1);
  EXPECT_EQ(w->getCalculator()->getViewRange(), Range(100, 2099));
}

TEST_F(AudioDisplays, WaveformSettingsFollowTheModeAndTheBroadcastingColours) {
  // The mode given at construction decides this flag. The display is a temporary that lives until
  // the end of the statement, long enough to read it.
  EXPECT_TRUE(waveform(true, 1)->getSettings().oversampledPeaks);
  EXPECT_FALSE(waveform(true, 2)->getSettings().oversampledPeaks);
  auto w = waveform();
  w->setSource(source());
  // The one colour given here spreads to reservedColor1 and to all three gradient fields. The
  // empty arguments leave their fields alone, as curveColor shows.
  w->setColors({}, {}, {}, 0xFF797C80u, {}, {}, {});
  // The checks after the second setColors read through this same reference and rely on it showing
  // the display's current settings.
  const UI::WaveformSettings& s = w->getSettings();
  EXPECT_EQ(s.reservedColor1, 0xFF797C80u);
  EXPECT_EQ(s.gradientTopColor, 0xFF797C80u);
  EXPECT_EQ(s.gradientCenterColor, 0xFF797C80u);
  EXPECT_EQ(s.gradientBottomColor, 0xFF797C80u);
  EXPECT_EQ(s.curveColor, UI::WaveformSettings{}.curveColor);
  // The updater handed the record to the calculator.
  auto* calc = dynamic_cast<UI::WaveformCalculator*>(w->getCalculator().get());
  ASSERT_TRUE(calc);
  EXPECT_EQ(calc->getSettings().gradientTopColor, 0xFF797C80u);
  EXPECT_TRUE(w->getPeak().valid());

  // All colours: each set part lands in its own field, the others stay.
  UI::Waveform::Colors all;
  all.gradientCenter = 0xFF010203u;
  all.altGradientBottom = 0xFF040506u;
  all.outline = 0xFF070809u;
  all.alphaOverride = uint8_t(77);
  w->setColors(all);
  const UI::WaveformSettings defaults;
  // The second call works on top of what the first one left, not on the defaults, so the top and
  // bottom colours are still those of the broadcast.
  EXPECT_EQ(s.gradientCenterColor, 0xFF010203u);
  EXPECT_EQ(s.gradientTopColor, 0xFF797C80u);
  EXPECT_EQ(s.gradientBottomColor, 0xFF797C80u);
  EXPECT_EQ(s.altGradientBottomColor, 0xFF040506u);
  EXPECT_EQ(s.altGradientTopColor, defaults.altGradientTopColor);
  EXPECT_EQ(s.altGradientCenterColor, defaults.altGradientCenterColor);
  EXPECT_EQ(s.outlineColor, 0xFF070809u);
  EXPECT_EQ(s.backgroundColor, defaults.backgroundColor);
  EXPECT_EQ(s.dotColor, defaults.dotColor);
  EXPECT_EQ(s.alphaOverride, 77);
  // Giving an alpha override also switches its use on; no separate call is needed.
  EXPECT_TRUE(s.useAlphaOverride);
  EXPECT_EQ(calc->getSettings().gradientCenterColor, 0xFF010203u);
  EXPECT_TRUE(calc->getSettings().useAlphaOverride);
}

}  // namespace

namespace {

// A calculator that stops with the preview pass part-computed.
class HalfwayCalculator : public UI::AudioCalculator {
 public:
  explicit HalfwayCalculator(std::shared_ptr<UI::AudioDisplaySource> s) : UI::AudioCalculator(std::move(s), false) {}
  float previewCompute = 40;
  int calculate(UI::DIBits* bitmap) override {
    // The true flag marks the preview pass, so this value is the percentage in the "Computing
    // preview (40%)..." text.
    reportComputeProgress(true, previewCompute);
    reportRenderProgress(bitmap ? bitmap->getWidth() : 0, false, 100);
    return 1;
  }
};

class HalfwayDisplay : public UI::AudioDisplay {
 public:
  using UI::AudioDisplay::AudioDisplay;
  std::shared_ptr<UI::AudioCalculator> createCalculator(const std::shared_ptr<UI::AudioDisplaySource>& s) override {
    return std::make_shared<HalfwayCalculator>(s);
  }
};

TEST_F(AudioDisplays, TheProgressTextNamesTheFirstUnfinishedStep) {
  HalfwayDisplay d(&audio, frame, root, "H", &updater, true, &time, &amp, nullptr, nullptr, true);
  d.setBounds(0, 0, 200, 50);
  d.setSource(source());
  ASSERT_TRUE(d.getProgressText());
  EXPECT_EQ(d.getProgressText()->getText(), "Computing preview (40%)...");
  // The cast holds because HalfwayDisplay makes no other kind of calculator.
  auto* calc = static_cast<HalfwayCalculator*>(d.getCalculator().get());
  // A cancelled calculator shows no text, although its preview still stands at 40 percent.
  calc->setCancel(true);
  d.updateProgress();
  EXPECT_EQ(d.getProgressText()->getText(), "");
  // The value is read only inside calculate(), so setting it does not by itself change the
  // progress already reported.
  calc->previewCompute = 100;
  d.invalidateRange(Range(0, 10), false);
  EXPECT_EQ(d.getProgressText()->getText(), "");
}

TEST_F(AudioDisplays, FinishedFiresOncePerCalculationAndWithNullOnClear) {
  auto w = waveform();
  std::vector<UI::DIBits*> heard;
  w->getFinishedSignal().connect([&](UI::DIBits* b) { heard.push_back(b); });
  // Armed before the source is set, because the calculation runs and finishes inside setSource.
  w->setNotifyWhenFinished(true);
  w->setSource(source());
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], w->getBitmap().get());
  w->updateProgress();
  EXPECT_EQ(heard.size(), 1u);
  time.setViewRange(Range(0, 4999), false);  // a new calculation, not armed again
  EXPECT_EQ(heard.size(), 1u);
  w->armFinishedNotification();  // for a generation after this one
  w->updateProgress();
  EXPECT_EQ(heard.size(), 1u);
  time.setViewRange(Range(0, 2999), false);
  EXPECT_EQ(heard.size(), 2u);
  // Clearing signals null although the last arming was already used up by the signal before it.
  w->clearSource();
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[2], nullptr);
}

TEST_F(AudioDisplays, LaneSeparatorsSitAboveEveryLaneButTheFirst) {
  // Two channels of 10000 silent frames, so no loud passage can colour the row between the lanes.
  std::shared_ptr<DataClip> stereo = DataClip::make(2, std::vector<float>(20000, 0.0f));
  ASSERT_TRUE(stereo->ready());
  amp.laneCount = 2;
  amp.setLength(51);
  for (bool composite : {false, true}) {
    UI::Waveform w(&audio, frame, root, "W2", 0, &updater, &time, &amp, false, true);
    w.setBounds(0, 0, 200, 51);
    w.setComposite(composite);
    w.setSource(std::make_shared<UI::AudioDisplayEditListSource>("s", stereo, stereo->createReader(0),
                                                                 UI::AudioDisplayEditListSource::ChannelMode{}));
    // The separator is expected in the row directly above the second lane's first row.
    const int gap = amp.getLaneBounds(1).min - 1;
    ASSERT_GT(gap, 0);
    const golden::Pixels pixels = widget_test::renderAlone(&w, 0xFF202020u);
    const unsigned at = pixels.at(100, gap);
    if (composite)
      EXPECT_NE(at, 0xFF868686u);
    else
      EXPECT_EQ(at, 0xFF868686u);
  }
}

}  // namespace

namespace {

TEST_F(AudioDisplays, AResizeAsksForANewBitmapAndAFrozenDisplayKeepsItsSnapshot) {
  // A clip rising from 0 to 1: over the whole track the right-hand columns
  // reach the top rows; over its first tenth they stay beside the zero line
  // (row 19.5 of 40).
  std::vector<float> rising(10000);
  for (size_t i = 0; i < rising.size(); ++i) rising[i] = static_cast<float>(i) / 10000.0f;
  std::shared_ptr<DataClip> risingClip = DataClip::make(1, rising);
  ASSERT_TRUE(risingClip->ready());
  amp.setRange(value_range<float>(-1, 1), true);
  auto w = waveform();
  w->setSource(std::make_shared<UI::AudioDisplayEditListSource>(
      "r", risingClip, risingClip->createReader(0), UI::AudioDisplayEditListSource::ChannelMode{}));
  auto before = w->getBitmap();
  ASSERT_TRUE(before);
  w->freeze(true);
  time.setViewRange(Range(0, 999), false);
  w->setBounds(0, 0, 120, 40);
  amp.setLength(40);
  auto after = w->getBitmap();
  ASSERT_TRUE(after);
  // The old bitmap is still held by the local pointer, so a different address proves that a new
  // one was made.
  EXPECT_NE(after, before);
  EXPECT_EQ(after->getWidth(), 120);
  EXPECT_EQ(after->getHeight(), 40);
  const uint32_t background = 0xFF202020u;  // what renderAlone fills behind the display
  // Frozen, the display shows the old picture stretched to its new size.
  const golden::Pixels frozen = widget_test::renderAlone(w.get());
  ASSERT_EQ(frozen.width, 120);
  ASSERT_EQ(frozen.height, 40);
  // Column 117 of 120 lies 97.5 percent into the view. In the whole track the clip is at about
  // 0.975 there, close to the top row; in the first tenth it is at about 0.0975, some two rows
  // above the zero line. Paint in row 1 therefore means the old picture, and paint in row 18 the
  // new one.
  EXPECT_NE(frozen.at(117, 1), background);
  EXPECT_EQ(frozen.at(117, 18), background);
  // Thawing waits for a complete final pass: until the display has seen
  // one, the snapshot stays.
  w->freeze(false);
  EXPECT_EQ(widget_test::renderAlone(w.get()).argb, frozen.argb);
  // This is where the display notices that the final pass is complete and lets go of the snapshot.
  w->updateProgress();
  const golden::Pixels live = widget_test::renderAlone(w.get());
  EXPECT_EQ(live.width, 120);
  EXPECT_EQ(w->getCalculator()->getFinalColumns(), 120);
  EXPECT_EQ(live.at(117, 1), background);
  EXPECT_NE(live.at(117, 18), background);
}

}  // namespace

namespace {

TEST_F(AudioDisplays, AHiddenDisplayAskedToComputeNowPaintsOnceAndWaitsUntilShown) {
  auto w = waveform();
  w->hide();
  // The last argument asks for a calculation although the display is hidden. It runs once, which
  // gives generation 1, and then the calculator is idle.
  w->setSource(source(), nullptr, nullptr, true);
  auto calc = w->getCalculator();
  EXPECT_EQ(calc->getGeneration(), 1);
  EXPECT_FALSE(calc->isActive());
  time.setViewRange(Range(0, 4999), false);
  EXPECT_EQ(calc->getGeneration(), 1);
  w->show();
  EXPECT_TRUE(calc->isActive());
  // Showing the display makes up for the view change that was ignored while it was hidden, with
  // one calculation for the current view.
  EXPECT_EQ(calc->getGeneration(), 2);
  EXPECT_EQ(calc->getViewRange(), Range(0, 4999));
}

}  // namespace

namespace {

// The updater flag is read when a calculator is made: it keeps a hidden
// display's calculator computing, and hiding does not stop it.
TEST_F(AudioDisplays, TheUpdaterFlagKeepsAHiddenDisplaysCalculatorComputing) {
  for (bool flag : {false, true}) {
    SCOPED_TRACE(flag);
    auto w = waveform();
    w->setUpdaterFlag(flag);
    w->hide();
    w->setSource(source());
    EXPECT_EQ(w->getCalculator()->isActive(), flag);
    // Hiding a display that has been shown must lead to the same state as hiding it before it had
    // a source.
    w->show();
    w->hide();
    EXPECT_EQ(w->getCalculator()->isActive(), flag);
  }
}

}  // namespace

namespace {

// Paints every column but the first opaque; the first stays as the
// updater made it, fully transparent.
class PaintingCalculator : public UI::AudioCalculator {
 public:
  explicit PaintingCalculator(std::shared_ptr<UI::AudioDisplaySource> s) : UI::AudioCalculator(std::move(s), false) {}
  static constexpr uint32_t kPaint = 0xFF3060C0u;
  int calculate(UI::DIBits* bitmap) override {
    // The null test is part of the loop condition, so without a bitmap nothing is painted and zero
    // columns are reported below.
    for (int y = 0; bitmap && y < bitmap->getHeight(); ++y)
      for (int x = 1; x < bitmap->getWidth(); ++x) bitmap->setPixel(x, y, kPaint);
    // Both passes are reported as complete, so the display has a finished picture to paint.
    reportComputeProgress(true, 100);
    reportComputeProgress(false, 100);
    reportRenderProgress(bitmap ? bitmap->getWidth() : 0, true, 100);
    reportRenderProgress(bitmap ? bitmap->getWidth() : 0, false, 100);
    return 1;
  }
};

class PaintingDisplay : public UI::AudioDisplay {
 public:
  using UI::AudioDisplay::AudioDisplay;
  bool opaque = false;
  bool isOpaque() override { return opaque; }
  std::shared_ptr<UI::AudioCalculator> createCalculator(const std::shared_ptr<UI::AudioDisplaySource>& s) override {
    return std::make_shared<PaintingCalculator>(s);
  }
};

// Only an opaque calculation on a fully opaque display is copied as it is:
// its unpainted column replaces what lies behind it. Otherwise the bitmap
// is blended and the background shows through that column.
TEST_F(AudioDisplays, AnOpaqueDisplayAtFullAlphaIsCopiedAndEveryOtherIsBlended) {
  struct Case {
    bool opaque;
    unsigned char alpha;
    bool blended;
  };
  const Case cases[] = {{true, 255, false}, {true, 128, true}, {false, 255, true}, {false, 128, true}};
  const uint32_t background = 0xFF202020u;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "opaque " << c.opaque << ", alpha " << int(c.alpha));
    PaintingDisplay d(&audio, frame, root, "P", &updater, false, &time, &amp, nullptr, nullptr, true);
    d.setBounds(0, 0, 20, 10);
    // Opacity and alpha are set before the source, because the calculation already runs inside
    // setSource.
    d.opaque = c.opaque;
    d.setAlpha(c.alpha);
    d.setSource(source(), nullptr, nullptr, true);
    ASSERT_TRUE(d.getBitmap());
    const golden::Pixels pixels = widget_test::renderAlone(&d, background);
    ASSERT_TRUE(d.getBitmap()->getAlphaBlend().valid());
    EXPECT_EQ(d.getBitmap()->getAlphaBlend().get(), c.blended);
    if (c.blended)
      EXPECT_EQ(pixels.at(0, 5), background) << "a transparent column lets the background through";
    else
      EXPECT_EQ(pixels.at(0, 5), 0u) << "the unpainted column is copied";
    // At alpha 128 the paint mixes with the background, so the exact colour can be expected only
    // at full alpha.
    if (c.alpha == 255) { EXPECT_EQ(pixels.at(10, 5), PaintingCalculator::kPaint); }
  }
}

}  // namespace
