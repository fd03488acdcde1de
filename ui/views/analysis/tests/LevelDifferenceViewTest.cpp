/*
 * Checks a view with two bars, one per channel, that show how many decibels the output level lies
 * above or below the input level. Results of two meter streams are trimmed and ramped near
 * silence, paired by their sample position, turned into a decibel difference and passed through
 * one smoother per channel to the bar. The first pair after construction is shown at once and
 * later pairs glide, so most tests build a new view for each exact value. Most use fake streams
 * that deliver on demand; the last runs audio through real level meters.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/meters/SimpleLevelMeter.h"
#include "tests/support/FakeMeterDelegates.h"
#include "tests/support/TestElementHost.h"
#include "ui/views/analysis/LevelDifferenceView.h"
#include "ui/views/analysis/SingleValueMeter.h"
#include "ui/widgets/Box.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using MeterResults::SimpleStereoLevelResult;
using UI::Meter::LevelDifferenceView;
using Stream = TestSupport::FakeMeterDelegate<SimpleStereoLevelResult>;

// Amplitude ratio to decibels: 0.5 gives -6.02 and 2 gives +6.02. The ratio must be above 0.
float db(float ratio) { return 20.0f * std::log10(ratio); }

class LevelDifferenceViewTest : public widget_test::WidgetFixture {
 protected:
  LevelDifferenceViewTest() : input("Level Meter PreResults"), output("Level Meter PostResults") {}

  // The test that calls this owns the view and deletes it, which has to happen while the streams
  // still exist. Passing false leaves that side without a delegate.
  LevelDifferenceView* view(bool withInput = true, bool withOutput = true) {
    return new LevelDifferenceView(frame, root, "Level Difference Meter", withInput ? input.get() : nullptr,
                                   withOutput ? output.get() : nullptr);
  }

  // One result of the stream, stamped with its holder as a meter's pool does.
  static void send(Stream& s, int64_t position, float left, float right, bool hasPosition = true) {
    SimpleStereoLevelResult r;
    r.source = s->GetHolder();
    r.position = position;
    r.hasPosition = hasPosition;
    r.levels[0] = left;
    r.levels[1] = right;
    // The batch holds a copy of r, and both end with this call, so whatever the view needs for a
    // later partner it must keep itself.
    std::vector<SimpleStereoLevelResult> batch{r};
    s.deliver(batch);
  }

  // Reads what the bar displays after smoothing. The value being glided to is
  // smoothers[ch].target.
  static float shown(LevelDifferenceView* v, int ch) { return v->meters[ch]->value; }

  Stream input;
  Stream output;
};

// The coefficient is 1 - exp(-1 / (seconds x rate)): 0.1 s at 60 per second gives 1 - exp(-1/6) =
// 0.1535, and 0.0125 s gives 1 - exp(-1/0.75) = 0.736. A product that is not positive gives 1,
// which means the bar takes the target in one step.
TEST_F(LevelDifferenceViewTest, SmoothingCoefficientsAndTrimAmplitudes) {
  struct Case {
    const char* label;
    float seconds;
    float rate;
    float coefficient;
  };
  const Case cases[] = {
      {"defaults", 0.1f, 60.0f, 0.1535f},
      {"module thumbnail", 0.0125f, 60.0f, 0.736f},
      {"no time", 0.0f, 60.0f, 1.0f},
      {"negative time", -0.5f, 60.0f, 1.0f},
      // A rate of 0 would divide by zero; a negative one would give a
      // negative coefficient that drives the bars away from their target.
      {"no rate", 0.1f, 0.0f, 1.0f},
      {"negative rate", 0.1f, -60.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LevelDifferenceView* v = view();
    v->setProperty<float>("Time Smoothing Coefficient", c.seconds);
    v->setProperty<float>("Sampling Rate Smoothing Coefficient", c.rate);
    for (const auto& s : v->smoothers) EXPECT_NEAR(c.coefficient, s.coefficient, 5e-4f);
    delete v;
  }

  LevelDifferenceView* v = view();
  for (const auto& s : v->smoothers) EXPECT_NEAR(1.0 - std::exp(-1.0 / 6.0), s.coefficient, 1e-6);
  // The default amplitudes correspond to -100 dB for the trim and -80 dB for the ramp, by 10^(dB /
  // 20).
  EXPECT_NEAR(1e-5f, v->trimToZeroAmplitude, 1e-9f);
  EXPECT_NEAR(1e-4f, v->rampToZeroAmplitude, 1e-8f);
  // At -401 dB the amplitude has to be exactly 0, not the tiny power of ten, so that nothing but a
  // true zero is trimmed. At the other end, 0 dB converts to 1.
  v->setProperty<float>("Trim To Zero Amp Level", -401.0f);
  EXPECT_EQ(0.0f, v->trimToZeroAmplitude);
  v->setProperty<float>("Ramp To Zero Amp Level", 0.0f);
  EXPECT_FLOAT_EQ(1.0f, v->rampToZeroAmplitude);
  delete v;
}

TEST_F(LevelDifferenceViewTest, MetersSitAtFixedPlacesWhateverTheViewSize) {
  LevelDifferenceView* v = view();
  v->setBounds(131, 5, 12, 87);
  ASSERT_EQ(2u, v->meters.size());
  EXPECT_EQ(UI::Window::LayoutFactoryMade, v->getDynamicLayout());
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    UI::SingleValueMeter* m = v->meters[i];
    EXPECT_EQ(String("Channel %1 Difference Meter").Arg(i), m->getName());
    EXPECT_EQ(v, m->getParent());
    // The left edges are 0 and 6 and the size is 3 by 79, although the view itself is 12 by 87.
    EXPECT_EQ(6 * i, m->getRect().left);
    EXPECT_EQ(0, m->getRect().top);
    EXPECT_EQ(3, m->getWidth());
    EXPECT_EQ(79, m->getHeight());
    EXPECT_TRUE(m->vertical);
    EXPECT_TRUE(m->barMode);
    ASSERT_NE(nullptr, m->readout);
    EXPECT_FALSE(m->readout->isVisible());
    EXPECT_EQ(0, m->centerLine->getOwnAlpha());
  }
  EXPECT_TRUE(v->findProperty("Level Difference Meter Level Difference Result Delegate") != nullptr);
  // One subscription is taken per stream, and deleting the view has to give both back.
  EXPECT_EQ(1, input.subscribers());
  EXPECT_EQ(1, output.subscribers());
  delete v;
  EXPECT_EQ(0, input.subscribers());
  EXPECT_EQ(0, output.subscribers());
}

TEST_F(LevelDifferenceViewTest, APairWithEqualPositionsShowsTheDifferenceInEitherOrder) {
  for (bool inputFirst : {true, false}) {
    SCOPED_TRACE(inputFirst);
    LevelDifferenceView* v = view();
    if (inputFirst) {
      send(input, 512, 0.5f, 0.25f);
      EXPECT_EQ(0.0f, shown(v, 0)) << "half a pair shows nothing";
      // This completes the pair. The difference is output over input: 0.25 / 0.5 is -6.02 dB on
      // the left and 0.5 / 0.25 is +6.02 dB on the right.
      send(output, 512, 0.25f, 0.5f);
    } else {
      send(output, 512, 0.25f, 0.5f);
      EXPECT_EQ(0.0f, shown(v, 0));
      send(input, 512, 0.5f, 0.25f);
    }
    // The first update snaps.
    EXPECT_NEAR(db(0.5f), shown(v, 0), 1e-4f);
    EXPECT_NEAR(db(2.0f), shown(v, 1), 1e-4f);

    // The next pair glides by the coefficient, exactly once.
    const float k = v->smoothers[0].coefficient;
    const float before = shown(v, 0);
    send(input, 1024, 0.5f, 0.5f);
    send(output, 1024, 0.5f, 0.5f);
    // The new target is 0 dB, so one step from -6.02 with coefficient 0.1535 ends near -5.10. A
    // second step for the same pair would go further and fail the check.
    EXPECT_NEAR(before + (0.0f - before) * k, shown(v, 0), 1e-4f);
    EXPECT_NEAR(0.0f, v->smoothers[0].target, 1e-6f);
    delete v;
  }
}

// One input waits at a time. The one at 256 replaces the one at 0, so the output at 256 finds its
// partner and gives 20 x log10(0.1 / 1) = -20 dB.
TEST_F(LevelDifferenceViewTest, AnUnpairedInputIsReplacedByTheNextOne) {
  LevelDifferenceView* v = view();
  send(input, 0, 1.0f, 1.0f);
  send(input, 256, 1.0f, 1.0f);
  send(output, 256, 0.1f, 0.1f);
  EXPECT_NEAR(-20.0f, shown(v, 0), 1e-4f);
  EXPECT_NEAR(-20.0f, shown(v, 1), 1e-4f);
  // The discarded input never pairs.
  send(output, 0, 1.0f, 1.0f);
  EXPECT_NEAR(-20.0f, shown(v, 0), 1e-4f);
  delete v;
}

TEST_F(LevelDifferenceViewTest, NothingShowsUntilBothDelegatesAreSet) {
  LevelDifferenceView* v = view(true, false);
  send(input, 0, 1.0f, 1.0f);
  send(input, 256, 1.0f, 1.0f);
  EXPECT_EQ(0.0f, shown(v, 0));
  v->setOutputDelegate(nullptr);
  EXPECT_EQ(nullptr, v->outputDelegate) << "a null delegate is ignored";
  v->setOutputDelegate(output.get());
  EXPECT_EQ(1, output.subscribers());
  // The inputs sent earlier had no partner and updated nothing, so this is still the first pair
  // and the bars snap to its difference.
  send(input, 512, 1.0f, 1.0f);
  send(output, 512, 2.0f, 0.5f);
  EXPECT_NEAR(db(2.0f), shown(v, 0), 1e-4f);
  EXPECT_NEAR(db(0.5f), shown(v, 1), 1e-4f);

  // Results of another meter count for neither side.
  Stream stranger("Other MeterResults");
  // The input moves to the stranger and back again, so a result of the stranger must no longer be
  // taken as input. If it were, the pair at 768 would be 0 dB and the bar would leave +6.02.
  v->setInputDelegate(stranger.get());
  v->setInputDelegate(input.get());
  send(stranger, 768, 1.0f, 1.0f);
  send(output, 768, 1.0f, 1.0f);
  EXPECT_NEAR(db(2.0f), shown(v, 0), 1e-4f);
  delete v;
}

TEST_F(LevelDifferenceViewTest, SilenceIsTrimmedAndTheRampFadesIn) {
  LevelDifferenceView* v = view();
  // Left: both silent after trimming -> 0 dB. Right: input audible, output
  // below the trim -> -400 dB.
  send(input, 0, 1e-6f, 0.5f);
  send(output, 0, 1e-6f, 5e-6f);
  EXPECT_EQ(0.0f, shown(v, 0));
  EXPECT_EQ(-400.0f, shown(v, 1));
  delete v;

  v = view();
  // Halfway between trim 1e-5 and ramp 1e-4 the level is stored at half size.
  const float half = 0.5f * (1e-5f + 1e-4f);
  send(input, 0, half, 1.0f);
  send(output, 0, 1.0f, 1.0f);
  EXPECT_NEAR(0.5f * half, v->readyInput.levels[0], 1e-9f);
  EXPECT_NEAR(db(1.0f / (0.5f * half)), shown(v, 0), 1e-3f);
  delete v;

  v = view();
  // With both thresholds this low, neither trim nor ramp touches 1e-9, and 1e-8 / 1e-9 gives the
  // full 20 dB.
  v->setProperty<float>("Trim To Zero Amp Level", -500.0f);
  v->setProperty<float>("Ramp To Zero Amp Level", -500.0f);
  send(input, 0, 1e-9f, 0.0f);
  send(output, 0, 1e-8f, 0.0f);
  EXPECT_NEAR(20.0f, shown(v, 0), 1e-3f) << "only exact zeros are silence";
  EXPECT_EQ(0.0f, shown(v, 1));
  delete v;
}

TEST_F(LevelDifferenceViewTest, ResetShowsZeroAndGlidesToTheNextDifference) {
  LevelDifferenceView* v = view();
  v->setProperty<float>("Time Smoothing Coefficient", 0.0125f);
  send(input, 0, 1.0f, 1.0f);
  send(output, 0, 0.1f, 0.1f);
  EXPECT_NEAR(-20.0f, shown(v, 0), 1e-4f);
  // The reset sets the smoothers to 0 but does not bring back the snap of a new view: the next
  // pair moves by one step, to -20 x 0.736 = -14.7 dB.
  v->resetMeters();
  EXPECT_EQ(0.0f, shown(v, 0));
  EXPECT_EQ(0.0f, v->smoothers[0].current);
  send(input, 256, 1.0f, 1.0f);
  send(output, 256, 0.1f, 0.1f);
  const float k = v->smoothers[0].coefficient;
  EXPECT_NEAR(-20.0f * k, shown(v, 0), 1e-4f);
  EXPECT_NEAR(-20.0f * k, shown(v, 1), 1e-4f);

  // Without smoothing the bars jump.
  v->setProperty<float>("Time Smoothing Coefficient", 0.0f);
  send(input, 512, 1.0f, 1.0f);
  send(output, 512, 10.0f, 10.0f);
  EXPECT_NEAR(20.0f, shown(v, 0), 1e-4f);
  delete v;
}

TEST_F(LevelDifferenceViewTest, ADestroyedDelegateIsForgotten) {
  LevelDifferenceView* v = view();
  send(input, 0, 1.0f, 1.0f);
  send(output, 0, 0.5f, 0.5f);
  const float shownBefore = shown(v, 0);
  // The stream ends while the view is still subscribed to it. The view has to drop this pointer
  // and keep the other one.
  input.destroy();
  EXPECT_EQ(nullptr, v->inputDelegate);
  EXPECT_EQ(output.get(), v->outputDelegate);
  // The view must not read the gone delegate's name for the output's results.
  send(output, 256, 0.25f, 0.25f);
  EXPECT_EQ(shownBefore, shown(v, 0));

  // A new stream under the same name can take the empty place. Its pair has a difference of -20
  // dB, and the bar glides there from -6.02, so the test just asks that the value moved.
  Stream fresh("Level Meter PreResults");
  v->setInputDelegate(fresh.get());
  send(fresh, 512, 1.0f, 1.0f);
  send(output, 512, 0.1f, 0.1f);
  EXPECT_NE(shownBefore, shown(v, 0));
  output.destroy();
  EXPECT_EQ(nullptr, v->outputDelegate);
  delete v;
  EXPECT_EQ(0, fresh.subscribers());
}

TEST_F(LevelDifferenceViewTest, TheSameDelegateTwiceDeliversTwiceAndChangesNothingShown) {
  LevelDifferenceView* v = view();
  // The view subscribes a second time to a stream it already follows, so each output result now
  // reaches it twice.
  v->setOutputDelegate(output.get());
  EXPECT_EQ(2, output.subscribers());
  v->setProperty<float>("Time Smoothing Coefficient", 0.0125f);
  send(input, 0, 1.0f, 1.0f);
  send(output, 0, 0.5f, 0.5f);
  const float first = shown(v, 0);
  send(input, 256, 1.0f, 1.0f);
  send(output, 256, 0.1f, 0.1f);
  // From -6.02 one step with coefficient 0.736 gives about -16.3 dB. If the repeated result
  // counted as another update, the bar would be near -19.0.
  EXPECT_NEAR(first + (-20.0f - first) * v->smoothers[0].coefficient, shown(v, 0), 1e-4f)
      << "one update per pair, however often its results arrive";
  delete v;
}

TEST_F(LevelDifferenceViewTest, StyleOfBothMetersFollowsTheViewProperties) {
  // The palette entry is made before the view, and the "Tick Palette ID" property below looks it
  // up by name for the colour of the bars' fill.
  canvas->setPaletteColor(String("LightMeterColor"), 0xFFA0B0C0u);
  LevelDifferenceView* v = view();
  // Defaults come from the channel 0 meter.
  EXPECT_EQ(1u, v->getProperty<unsigned int>("Track Border Pixels").get());
  EXPECT_EQ(255u, v->getProperty<unsigned int>("Track Alpha Disabled").get());
  EXPECT_EQ(UI::ScaleLinear, v->getProperty<UI::SliderScaleType>("Meter Scale").get());

  v->setProperty<String>("Tick Palette ID", String("LightMeterColor"));
  v->setProperty<unsigned int>("Track Alpha Disabled", 100u);
  v->setProperty<unsigned int>("Track Border Pixels", 0u);
  v->setProperty<value_range<float>>("Meter Range", value_range<float>(-20.0f, 20.0f));
  v->setProperty<UI::SliderScaleType>("Meter Scale", UI::ScaleLog);
  // Disabled before the checks because the track takes the alpha of 100 in that state.
  v->setMetersEnabled(false);
  EXPECT_FALSE(v->areMetersEnabled());
  for (UI::SingleValueMeter* m : v->meters) {
    SCOPED_TRACE(m->getName().CStr());
    EXPECT_EQ(0xFFA0B0C0u, m->valueFill->getColor());
    EXPECT_EQ(100u, m->trackAlphaDisabled);
    EXPECT_EQ(100, m->track->getOwnAlpha());
    EXPECT_EQ(0u, m->trackBorderThickness);
    EXPECT_EQ(-20.0f, m->range.min);
    EXPECT_EQ(20.0f, m->range.max);
    EXPECT_EQ(UI::ScaleLog, m->meterScale);
    EXPECT_FALSE(m->isMeterEnabled());
  }
  v->setMetersEnabled(true);
  EXPECT_TRUE(v->areMetersEnabled());
  delete v;
}

TEST_F(LevelDifferenceViewTest, RealLevelMetersBeforeAndAfterAStagePairTheirBlocks) {
  // Two level meters see the same blocks, the second after a stage that
  // halves the left channel and doubles the right one.
  TestSupport::TestElementHost host(String("Level Host"), 1024);
  DSP::SimpleLevelMeter pre(&host, 48000.0f, DSP::kChannelConfigStereo, String("Level Meter Pre"), 0);
  DSP::SimpleLevelMeter post(&host, 48000.0f, DSP::kChannelConfigStereo, String("Level Meter Post"), 0);
  auto* v = new LevelDifferenceView(frame, root, "Level Difference Meter", pre.GetResultDelegate(),
                                    post.GetResultDelegate());
  // Without smoothing the bars hold the latest pair's difference, so no settling time has to be
  // allowed for.
  v->setProperty<float>("Time Smoothing Coefficient", 0.0f);
  const unsigned n = 256;
  std::vector<float> in[2], out[2];
  for (unsigned block = 0; block < 40; ++block) {
    for (unsigned c = 0; c < 2; ++c) {
      in[c].resize(n);
      out[c].resize(n);
      for (unsigned i = 0; i < n; ++i) {
        // The phase counts samples across blocks, so the sine runs on without a jump at block
        // edges. Since the second signal is the first times a constant, the expected difference is
        // the same in each block.
        in[c][i] = 0.25f * float(std::sin(2.0 * M_PI * 440.0 * double(block * n + i) / 48000.0));
        out[c][i] = in[c][i] * (c == 0 ? 0.5f : 2.0f);
      }
    }
    float* inPtrs[2] = {in[0].data(), in[1].data()};
    float* outPtrs[2] = {out[0].data(), out[1].data()};
    // Both meters get the same number of samples per block, which keeps their positions equal and
    // lets the results pair.
    host.ProcessBlock(pre, n, inPtrs);
    host.ProcessBlock(post, n, outPtrs);
    pre.UpdateUI();
    post.UpdateUI();
  }
  EXPECT_NEAR(db(0.5f), shown(v, 0), 1e-3f);
  EXPECT_NEAR(db(2.0f), shown(v, 1), 1e-3f);
  delete v;
}

}  // namespace
