#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "dsp/meters/AudioStreamer.h"
#include "dsp/meters/PhaseMeter.h"
#include "tests/support/TestElementHost.h"
#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/views/analysis/tests/VectorscopeTestSupport.h"
#include "ui/widgets/Text.h"

namespace {

using scope_test::AudioResult;
using scope_test::block;
using scope_test::constant;
using scope_test::renderScaled;
using scope_test::sine;

class VectorscopeTest : public scope_test::ScopeFixture {};

TEST_F(VectorscopeTest, ConstructionGivesTheDefaultViewItsPlotLabelAndProperties) {
  auto* v = new UI::Vectorscope(frame, root, String("Vectorscope"), config());
  EXPECT_EQ(260, v->getWidth());
  EXPECT_EQ(160, v->getHeight());
  EXPECT_EQ(256, v->getPlotSize());
  EXPECT_EQ(128, v->getHalfSize());
  EXPECT_FALSE(v->isTooSmall());
  EXPECT_EQ(UI::Window::LayoutFactoryMade, v->getDynamicLayout());
  ASSERT_TRUE(v->getImage());
  EXPECT_EQ(1, v->getImage()->getWidth());

  auto* label = dynamic_cast<UI::Text*>(v->findChild(String("Mono Label")));
  ASSERT_NE(nullptr, label);
  EXPECT_EQ(String("Mono"), label->getText());
  EXPECT_FALSE(label->isVisible());
  EXPECT_EQ(UI::Window::LayoutFactoryMade, label->getDynamicLayout());
  EXPECT_EQ(0xFF00FF00u, label->getColor());

  const struct {
    const char* name;
    unsigned value;
  } colors[] = {{"Label Color", 0xFF00FF00u},
                {"Border Color", 0xFFCFCFCFu},
                {"Axis Color", 0x32CFCFCFu},
                {"Normal Color", 0xFFBFFF80u},
                {"Clip Color", 0xFFFF0000u}};
  for (const auto& c : colors) EXPECT_EQ(c.value, v->getProperty<unsigned int>(String(c.name)).value_or(0u)) << c.name;
  ASSERT_NE(nullptr, v->findProperty(String("Audio Result Delegate")));
  EXPECT_TRUE(v->findProperty(String("Audio Result Delegate"))->typeName.get() == String("KeyPath"));

  // The outline runs from the left end of the base line over the top.
  EXPECT_FLOAT_EQ(-129.0f, v->getPolarOutlineX()[0]);
  EXPECT_NEAR(0.0f, v->getPolarOutlineY()[0], 1e-4f);
  EXPECT_NEAR(0.0f, v->getPolarOutlineX()[254], 1e-4f);
  EXPECT_FLOAT_EQ(-129.0f, v->getPolarOutlineY()[254]);
  EXPECT_FLOAT_EQ(129.0f, v->getPolarOutlineX()[508]);
}

TEST_F(VectorscopeTest, ConfigurationFillsEmptyCallbacksWithTheDefaults) {
  UI::VectorscopeConfig c(&mode, nullptr, nullptr, nullptr, nullptr, nullptr, {}, {}, 7);
  ASSERT_TRUE(c.stateCallback && c.activeCallback);
  EXPECT_EQ(2u, c.stateCallback());
  EXPECT_TRUE(c.activeCallback());
  EXPECT_EQ(7u, c.option);

  // Emptied after construction of the configuration, as a panel may do.
  c.stateCallback = nullptr;
  c.activeCallback = nullptr;
  mode.set(UI::Vectorscope::kPolarSample);
  auto* v = makeScope(c);
  deliver(block(constant(0.5f), constant(0.5f)));
  // Drawn as a live display: the fresh dots are opaque.
  renderScaled(v, 1.0f);
  EXPECT_EQ(0xFFu, v->getImage()->row(0)[128] >> 24);
}

TEST_F(VectorscopeTest, LayoutFollowsTheWidthAndRefusesTooSmallAndHugeViews) {
  auto* v = new UI::Vectorscope(frame, root, String("Vectorscope"), config());
  v->setResultDelegate(audio.get());
  const struct {
    int width, height;
    bool tooSmall;
    int plot;
  } cases[] = {{44, 60, false, 40}, {43, 60, true, 39}, {100, 20, false, 96}, {23, 160, true, 19}};
  for (const auto& c : cases) {
    v->setBounds(0, 0, c.width, c.height);
    EXPECT_EQ(c.tooSmall, v->isTooSmall()) << c.width;
    EXPECT_EQ(c.plot, v->getPlotSize()) << c.width;
  }
  v->setBounds(0, 0, 260, 160);
  v->setBounds(0, 0, 2501, 160);
  EXPECT_EQ(256, v->getPlotSize());
  EXPECT_FALSE(v->isTooSmall());
}

TEST_F(VectorscopeTest, AViewTooNarrowDrawsNothingNotEvenItsChildren) {
  auto* v = makeScope(UI::Vectorscope::kPolarSample);
  v->findChild(String("Mono Label"))->show();
  v->setBounds(0, 0, 43, 30);
  deliver(block(constant(0.5f), constant(0.5f)));
  const golden::Pixels p = renderScaled(v, 1.0f, 0xFF000000u);
  for (uint32_t px : p.argb) ASSERT_EQ(0xFF000000u, px);
  EXPECT_EQ(0, v->getNewestBlockFrames());

  v->setBounds(0, 0, 44, 30);
  const golden::Pixels q = renderScaled(v, 1.0f, 0xFF000000u);
  unsigned drawn = 0;
  for (uint32_t px : q.argb) drawn += px != 0xFF000000u;
  EXPECT_GT(drawn, 0u);
}

TEST_F(VectorscopeTest, PolarFrameArcHasRadius129Point5AboutTheFrameCentre) {
  auto* v = makeScope(UI::Vectorscope::kPolarSample);
  deliver(block(constant(0.0f), constant(0.0f), 1));
  const golden::Pixels p = renderScaled(v, 1.0f, 0xFF000000u);
  auto lit = [&](int x, int y) { return (p.at(x, y) & 0x00FFFFFFu) != 0; };
  // The arc's top at y = 130.5 - 129.5 and its sides at x = 1 and x = 260 - 1,
  // a stroke 1.7 wide.
  EXPECT_TRUE(lit(130, 0));
  EXPECT_TRUE(lit(130, 1));
  EXPECT_FALSE(lit(130, 3));
  EXPECT_TRUE(lit(1, 128));
  EXPECT_FALSE(lit(3, 128));
  EXPECT_TRUE(lit(259, 128));
  EXPECT_FALSE(lit(256, 128));
  // The base line runs along y = 131.5 from x = 2 to 259.
  EXPECT_TRUE(lit(60, 131));
  EXPECT_FALSE(lit(60, 129));
  // The frame's colour at a third of the view's opacity.
  const uint32_t onLine = p.at(60, 131);
  EXPECT_NEAR(0x40 * 85 / 255, static_cast<int>((onLine >> 16) & 0xFF), 3);
  EXPECT_NEAR(0xFF * 85 / 255, static_cast<int>(onLine & 0xFF), 3);
}

TEST_F(VectorscopeTest, DelegateChangeReconfiguresAndClears) {
  auto* v = makeScope(UI::Vectorscope::kPolarSample);
  deliver(block(constant(0.5f), constant(0.5f)));
  EXPECT_GT(countCells(*v, false), 0u);
  TestSupport::FakeMeterDelegate<AudioResult> other("Other Stream", 96000.0f);
  v->setResultDelegate(other.get());
  EXPECT_EQ(0u, countCells(*v, false));
  EXPECT_TRUE(v->isCleared());
  // An empty list leaves everything as it was.
  std::vector<AudioResult> batch{block(constant(0.5f), constant(0.5f))};
  other.deliver(batch);
  v->onDelegatesChanged({});
  EXPECT_GT(countCells(*v, false), 0u);
}

TEST_F(VectorscopeTest, ClearingByPressModeChangeAndHiddenDelivery) {
  auto* v = makeScope(UI::Vectorscope::kPolarSample);
  int rightClicks = 0;
  v->rightClicked.connect([&]() { ++rightClicks; });

  deliver(block(constant(0.5f), constant(0.5f)));
  ASSERT_GT(countCells(*v, false), 0u);
  EXPECT_TRUE(v->onMouseRightPress(UI::Point(5, 5), 0));
  EXPECT_EQ(1, rightClicks);
  EXPECT_GT(countCells(*v, false), 0u);
  EXPECT_TRUE(v->onMouseLeftPress(UI::Point(5, 5), 0));
  EXPECT_EQ(0u, countCells(*v, false));
  EXPECT_TRUE(v->isCleared());

  deliver(block(constant(0.5f), constant(0.5f)));
  ASSERT_GT(countCells(*v, false), 0u);
  mode.set(UI::Vectorscope::kLissajous);
  EXPECT_EQ(0u, countCells(*v, false));

  deliver(block(constant(0.5f), constant(0.5f)));
  ASSERT_GT(countCells(*v, false), 0u);
  detection.set(1);
  EXPECT_EQ(0u, countCells(*v, false));

  deliver(block(constant(0.5f), constant(0.5f)));
  ASSERT_GT(countCells(*v, false), 0u);
  root->hide();
  deliver(block(constant(0.5f), constant(0.5f)));
  EXPECT_EQ(0u, countCells(*v, false));
  EXPECT_TRUE(v->isCleared());
}

TEST_F(VectorscopeTest, PhaseMeterResetClearsAtTheNextDrawOnce) {
  TestSupport::TestElementHost host(String("Scope Host"), 512);
  DSP::Meter::Phase::Phase phase(&host, 44100.0f, DSP::kChannelConfigStereo, String("Phase"));
  UI::VectorscopeConfig c = config();
  c.phaseMeter = &phase;
  mode.set(UI::Vectorscope::kPolarSample);
  auto* v = makeScope(c);

  deliver(block(constant(0.5f), constant(0.5f)));
  renderScaled(v, 1.0f);
  ASSERT_GT(countCells(*v, false), 0u);
  phase.InvalidateReset();
  phase.Reset();
  EXPECT_TRUE(phase.IsResetRaised());
  EXPECT_GT(countCells(*v, false), 0u);  // not before the next frame
  renderScaled(v, 1.0f);
  EXPECT_EQ(0u, countCells(*v, false));
  EXPECT_FALSE(phase.IsResetRaised());

  deliver(block(constant(0.5f), constant(0.5f)));
  renderScaled(v, 1.0f);
  EXPECT_GT(countCells(*v, false), 0u);
}

// The processing side raises the flag while the view lowers it on every
// frame; the exchange leaves no window in which a raise is overwritten (the
// thread sanitizer tree reports a plain flag here).
TEST_F(VectorscopeTest, PhaseMeterResetRaisedWhileDrawingIsNeverLost) {
  TestSupport::TestElementHost host(String("Scope Host"), 512);
  DSP::Meter::Phase::Phase phase(&host, 44100.0f, DSP::kChannelConfigStereo, String("Phase"));
  UI::VectorscopeConfig c = config();
  c.phaseMeter = &phase;
  auto* v = new UI::Vectorscope(frame, root, String("Vectorscope"), c);
  v->setResultDelegate(audio.get());
  std::atomic<bool> done{false};
  std::thread audioSide([&]() {
    for (int i = 0; i < 2000; ++i) {
      phase.InvalidateReset();
      phase.Reset();
    }
    done = true;
  });
  UI::MemoryDrawContext dc("Scope Render");
  dc.setSize(UI::Size(260, 160), 1.0f);
  while (!done) v->draw(dc);
  audioSide.join();
  // The last raise is still pending or was taken by a frame after it.
  deliver(block(constant(0.5f), constant(0.5f)));
  const bool pending = phase.IsResetRaised();
  v->draw(dc);
  EXPECT_EQ(pending, countCells(*v, false) == 0u);
  EXPECT_FALSE(phase.IsResetRaised());
}

// The processing side may be rebuilt while the panel stays: a phase meter
// destroyed before the view is forgotten, and the view draws on.
TEST_F(VectorscopeTest, PhaseMeterDestroyedFirstIsForgotten) {
  TestSupport::TestElementHost host(String("Scope Host"), 512);
  auto phase = std::make_unique<DSP::Meter::Phase::Phase>(&host, 44100.0f, DSP::kChannelConfigStereo, String("Phase"));
  UI::VectorscopeConfig c = config();
  c.phaseMeter = phase.get();
  auto* v = makeScope(c);
  phase.reset();
  deliver(block(constant(0.5f), constant(0.5f)));
  renderScaled(v, 1.0f);
  EXPECT_GT(countCells(*v, false), 0u);
  EXPECT_EQ(nullptr, v->getConfig().phaseMeter);
}

// A host window that raises the phase meter's reset once, from within the
// next repaint request: the view asks for one while it clears, which is where
// a reset from the processing side lands between reading the flag and
// lowering it.
class ResetRaisingHost : public UI::Native::PlatformHostWindow {
 public:
  ResetRaisingHost(UI::Canvas* canvas, DSP::Meter::Phase::Phase& meter)
      : PlatformHostWindow(canvas, String("Reset Raising Host"), nullptr, nullptr), phase(meter) {}
  void invalidateRect(const UI::Rect&) override {
    if (!armed) return;
    armed = false;
    phase.InvalidateReset();
    phase.Reset();
  }
  bool armed = false;

 private:
  DSP::Meter::Phase::Phase& phase;
};

TEST_F(VectorscopeTest, PhaseMeterResetRaisedWhileClearingIsKeptForTheNextFrame) {
  TestSupport::TestElementHost elementHost(String("Scope Host"), 512);
  DSP::Meter::Phase::Phase phase(&elementHost, 44100.0f, DSP::kChannelConfigStereo, String("Phase"));
  ResetRaisingHost host(canvas.get(), phase);
  frame->setHostWindow(&host);
  UI::VectorscopeConfig c = config();
  c.phaseMeter = &phase;
  auto* v = makeScope(c);
  deliver(block(constant(0.5f), constant(0.5f)));

  phase.InvalidateReset();
  phase.Reset();
  host.armed = true;
  renderScaled(v, 1.0f);  // clears, and a second reset arrives meanwhile
  EXPECT_FALSE(host.armed);
  EXPECT_EQ(0u, countCells(*v, false));
  EXPECT_TRUE(phase.IsResetRaised());
  // The second reset clears what arrived after it.
  deliver(block(constant(0.5f), constant(0.5f)));
  renderScaled(v, 1.0f);
  EXPECT_EQ(0u, countCells(*v, false));
  EXPECT_FALSE(phase.IsResetRaised());
  delete v;
  frame->setHostWindow(nullptr);
}

TEST_F(VectorscopeTest, SampleRateZeroKeepsTheFadeParameters) {
  TestSupport::FakeMeterDelegate<AudioResult> silentRate("Zero Rate", 0.0f);
  auto* v = makeScope(UI::Vectorscope::kPolarSample);
  v->setResultDelegate(silentRate.get());
  renderScaled(v, 1.0f);
  const float factor = v->getFadeFactor();
  const int rows = v->getFadeRowsPerBlock();
  std::vector<AudioResult> batch{block(constant(0.5f), constant(0.5f))};
  silentRate.deliver(batch);
  EXPECT_EQ(factor, v->getFadeFactor());
  EXPECT_EQ(rows, v->getFadeRowsPerBlock());
  EXPECT_GT(countCells(*v, false), 0u);

  // A known rate then sets them as usual: 160 rows 30 times a second.
  v->setResultDelegate(audio.get());
  deliver(block(constant(0.5f), constant(0.5f)));
  EXPECT_EQ(28, v->getFadeRowsPerBlock());  // ceil(160 x 30 x 256 / 44100)
}

TEST_F(VectorscopeTest, BlocksAreReadOnlyAsFarAsTheirBuffersHold) {
  auto* v = makeScope(UI::Vectorscope::kPolarLevel);
  AudioResult shortOne = block(constant(0.5f), constant(0.5f), 64);
  shortOne.frameCount = 4096;  // announces more than it holds
  AudioResult oneChannel = block(constant(0.5f), constant(0.5f), 256);
  oneChannel.channels.resize(1);
  for (unsigned m : {0u, 1u, 2u}) {
    mode.set(m);
    deliver(std::vector<AudioResult>{shortOne, oneChannel});
  }
  EXPECT_EQ(6u, v->getShortBlockCount());
  deliver(block(constant(0.5f), constant(0.5f)));
  EXPECT_EQ(6u, v->getShortBlockCount());
}

// A six-channel streamer configures the view for six channels, then for two;
// its blocks still carry six channels and the polar level mode reads two.
TEST_F(VectorscopeTest, ManyChannelStreamerIsProcessedWithinItsScratch) {
  TestSupport::TestElementHost host(String("Scope Host"), 512);
  DSP::Meter::AudioStreamer::AudioStreamer streamer(&host, String("Audio Streamer"), 6, 44100.0f);
  UI::VectorscopeConfig c = config();
  c.streamer = &streamer;
  mode.set(UI::Vectorscope::kPolarLevel);
  auto* v = new UI::Vectorscope(frame, root, String("Vectorscope"), c);
  ASSERT_EQ(streamer.GetRawDelegate(), v->getResultDelegate());
  renderScaled(v, 1.0f);
  AudioResult r = block(constant(0.5f), constant(0.0f), 512);
  r.channels.resize(6, std::vector<float>(512, 0.25f));
  std::vector<AudioResult*> batch{&r};
  streamer.GetRawDelegate()->GetResultsSignal()(streamer.GetRawDelegate()->GetHolder(), batch);
  EXPECT_EQ(512, v->getNewestBlockFrames());
  const auto& bins = v->getAngleBins();
  EXPECT_EQ(127, std::max_element(bins.begin(), bins.end()) - bins.begin());
}

}  // namespace
