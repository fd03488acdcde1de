// The vectorscope's dot modes: layout, fading, the Lissajous and polar sample
// positions of known signals, clip markers, pixel conversion, clearing, and
// the picture drawn from records the streamer delivers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/AudioStreamer.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/PhaseMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Vectorscope/Vectorscope.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Vectorscope/tests/VectorscopeTestSupport.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/HeapElementHost.h"
#include "ui/graphics/DIBSection.h"

namespace {

using UI::Varnel::Vectorscope;
using vectorscope_test::ScopeFixture;
using RootParams = DSP::Varnel::Varnel;

class VectorscopeDots : public ScopeFixture {};

TEST_F(VectorscopeDots, LayoutSizesThePlotAndRefusesTooSmallOrTooLargeViews) {
  Vectorscope* v = scope();
  const struct {
    int width, height;
    bool tooSmall;
    int W, H, rows;
  } rows[] = {
      {204, 104, false, 200, 100, 104},
      {44, 30, false, 40, 20, 30},  // the smallest working view
      {43, 30, true, 39, 19, 30},   // rows stay those of the last working layout
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.width);
    v->setBounds(0, 0, row.width, row.height);
    EXPECT_EQ(row.tooSmall, v->isTooSmall());
    EXPECT_EQ(row.W, v->plotWidth());
    EXPECT_EQ(row.H, v->plotHeight());
    EXPECT_EQ(row.rows, v->intensityRows());
  }
  v->setBounds(0, 0, 204, 104);
  EXPECT_EQ(200, v->bitmap()->getWidth());
  EXPECT_EQ(200, v->bitmap()->getHeight());
  EXPECT_EQ(204, v->intensityColumns());

  // Over 2500 pixels nothing changes, not even the too-small flag.
  v->setBounds(0, 0, 2501, 104);
  EXPECT_FALSE(v->isTooSmall());
  EXPECT_EQ(200, v->plotWidth());
  EXPECT_EQ(200, v->bitmap()->getWidth());
  v->setBounds(0, 0, 300, 2501);
  EXPECT_EQ(200, v->plotWidth());

  // A rectangle of no height has no rows to make.
  v->setBounds(0, 0, 204, -3);
  EXPECT_TRUE(v->isTooSmall());
  EXPECT_EQ(104, v->intensityRows());

  // A too small view ignores batches.
  v->setBounds(0, 0, 43, 104);
  deliver(v, {record({0.5f}, {0.5f})});
  EXPECT_TRUE(v->isCleared());
  EXPECT_EQ(0, v->blockLength());
}

// Before its first layout (W = 0, a 1 x 1 bitmap, no rows) the view takes
// batches and draws in every mode without touching memory it lacks.
TEST_F(VectorscopeDots, BeforeItsFirstLayoutTheViewPlotsAndDrawsNothing) {
  UI::MemoryDrawContext dc("Scope");
  dc.setSize(UI::Size(60, 60), 1.0f);
  dc.setClip(UI::Rect(0, 59, 0, 59));
  for (unsigned mode : {0u, 1u, 2u}) {
    SCOPED_TRACE(mode);
    setMode(mode);
    Vectorscope* v = scope();
    deliver(v, {record({0.5f, 1.5f}, {0.5f, -0.5f})});
    EXPECT_EQ(0, v->intensityRows());
    v->draw(dc);
    delete v;
  }
}

TEST_F(VectorscopeDots, RowsPerCallAndRowDecayFollowModeAndHistory) {
  const struct {
    unsigned mode;
    bool history;
    float decay;
  } rows[] = {{0, true, 0.98443f}, {0, false, 0.73068f}, {1, true, 0.96911f}, {1, false, 0.53389f}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.mode << " " << row.history);
    setMode(row.mode);
    setHistory(row.history);
    Vectorscope* v = scope();
    v->setBounds(0, 0, 204, 104);
    deliver(v, {record({0.0f}, {0.0f})});
    EXPECT_EQ(37, v->rowsPerCall());
    EXPECT_NEAR(row.decay, v->rowDecay(), 1e-5f);
    delete v;
  }
}

TEST_F(VectorscopeDots, HistoryTakesEffectOnTheFadeOnlyAtTheNextRecomputation) {
  setMode(0);
  setHistory(false);
  Vectorscope* v = scope();
  v->setBounds(0, 0, 204, 104);
  deliver(v, {record({0.0f}, {0.0f})});
  setHistory(true);
  deliver(v, {record({0.0f}, {0.0f})});
  EXPECT_NEAR(0.73068f, v->rowDecay(), 1e-5f);
  // A new block length recomputes.
  deliver(v, {record(std::vector<float>(256, 0.0f), std::vector<float>(256, 0.0f), 256)});
  EXPECT_EQ(19, v->rowsPerCall());
  EXPECT_NEAR(std::exp(-1.0f / (44100.0f * 19.0f / (100.0f * 256.0f) * 2.0f)), v->rowDecay(), 1e-6f);
}

// Each pair alone on a cleared display marks exactly one cell.
TEST_F(VectorscopeDots, KnownPairsMarkTheirCells) {
  const struct {
    unsigned mode;
    float l, r;
    int row, column;
    float value;
  } rows[] = {
      {0, 0.0f, 0.0f, 49, 100, 1.0f},   {0, 1.0f, 1.0f, 1, 100, 1.0f},  {0, 1.0f, 0.0f, 24, 75, 1.0f},
      {0, 0.0f, 1.0f, 24, 125, 1.0f},   {0, 0.5f, -0.5f, 49, 75, 1.0f}, {0, 1.2f, 0.0f, 24, 75, -1.0f},
      {1, 0.0f, 0.0f, 99, 100, 1.0f},   {1, 1.0f, 1.0f, 0, 100, 1.0f},  {1, -1.0f, -1.0f, 0, 100, 1.0f},
      {1, 1.0f, 0.0f, 28, 29, 1.0f},    {1, 0.0f, 1.0f, 28, 171, 1.0f}, {1, 1.0f, -1.0f, 99, 0, 1.0f},
      {1, 1.2f, 0.0f, 28, 29, -1.0f},
  };
  setAutoNormalize(false);
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.mode << " l " << row.l << " r " << row.r);
    setMode(row.mode);
    Vectorscope* v = scope();
    v->setBounds(0, 0, 204, 104);
    deliver(v, {record({row.l}, {row.r})});
    EXPECT_EQ(row.value, v->cell(row.row, row.column));
    EXPECT_EQ(1u, litCells(v).size());
    delete v;
  }
}

// Mono in phase is a vertical line, out of phase a horizontal one, left
// only and right only the two diagonals at 45 degrees.
TEST_F(VectorscopeDots, SinesDrawTheirLines) {
  const struct {
    const char* name;
    float gl, gr;
    int dRow, dColumn;  // direction of the line from the centre (49, 100)
  } rows[] = {{"mono", 1, 1, -1, 0}, {"anti-phase", 1, -1, 0, -1}, {"left", 1, 0, -1, -1}, {"right", 0, 1, -1, 1}};
  setAutoNormalize(false);
  setMode(0);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Vectorscope* v = scope();
    v->setBounds(0, 0, 204, 104);
    std::vector<float> l(512), r(512);
    for (unsigned i = 0; i < 512; ++i) {
      const float s = 0.9f * std::sin(2.0f * 3.14159265f * float(i) / 64.0f);
      l[i] = row.gl * s;
      r[i] = row.gr * s;
    }
    deliver(v, {record(l, r)});
    const auto lit = litCells(v);
    ASSERT_GT(lit.size(), 20u);
    for (const auto& c : lit) {
      const int dr = c.first - 49, dc = c.second - 100;
      // On the line through the centre along (dRow, dColumn).
      EXPECT_EQ(dr * row.dColumn, dc * row.dRow) << c.first << "," << c.second;
    }
    delete v;
  }
}

TEST_F(VectorscopeDots, AMonoRootElementPutsDotsOnTheVerticalAxis) {
  makeRoot(1);
  setAutoNormalize(false);
  for (unsigned mode : {0u, 1u}) {
    SCOPED_TRACE(mode);
    setMode(mode);
    Vectorscope* v = scope();
    v->setBounds(0, 0, 204, 104);
    deliver(v, {monoRecord({0.5f, -0.5f, 0.75f})});
    const auto lit = litCells(v);
    ASSERT_EQ(mode == 0 ? 3u : 2u, lit.size());  // polar folds -0.5 onto +0.5
    for (const auto& c : lit) EXPECT_EQ(100, c.second);
    delete v;
  }
}

TEST_F(VectorscopeDots, AutoNormalizeScalesByTheDecayingPeakButNeverClippedPairs) {
  setMode(0);
  setAutoNormalize(true);
  Vectorscope* v = scope();
  v->setBounds(0, 0, 204, 104);
  // After a clear the peak is 0.25: 0.125 in phase doubles (row 43 unscaled).
  deliver(v, {record({0.125f}, {0.125f})});
  EXPECT_EQ(1.0f, v->cell(24, 100));
  EXPECT_EQ(1u, litCells(v).size());
  EXPECT_NEAR(0.25f * std::exp(-512.0f / (0.8f * 44100.0f)), v->normalisationPeak(), 1e-4f);
  // A louder pair raises the peak at once.
  deliver(v, {record({0.5f}, {0.5f})});
  EXPECT_NEAR(0.5f, v->normalisationPeak(), 1e-6f);
}

TEST_F(VectorscopeDots, ClipMarkersStayUntilTheDisplayIsCleared) {
  setMode(0);
  setAutoNormalize(false);
  setHistory(false);
  Vectorscope* v = scope();
  v->setBounds(0, 0, 204, 104);
  deliver(v, {record({1.2f}, {0.0f})});
  ASSERT_EQ(-1.0f, v->cell(24, 75));
  // Fades over every row, then a plain hit at the same cell.
  for (int i = 0; i < 10; ++i) deliver(v, {record({0.0f}, {0.0f})});
  deliver(v, {record({1.0f}, {0.0f})});
  EXPECT_EQ(-1.0f, v->cell(24, 75));
  v->clearDisplay();
  EXPECT_EQ(0.0f, v->cell(24, 75));
}

TEST_F(VectorscopeDots, SamplesThatAreNoNumberLeaveNoDot) {
  setAutoNormalize(true);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (unsigned mode : {0u, 1u}) {
    SCOPED_TRACE(mode);
    setMode(mode);
    Vectorscope* v = scope();
    v->setBounds(0, 0, 204, 104);
    deliver(v, {record({nan, nan, 0.0f}, {nan, 0.5f, nan})});
    // Every pair reads as if its missing sample were 0.
    const auto lit = litCells(v);
    EXPECT_EQ(2u, lit.size());
    EXPECT_EQ(1.0f, v->cell(mode == 0 ? 49 : 99, 100));
    EXPECT_FALSE(std::isnan(v->normalisationPeak()));
    delete v;
  }
}

TEST_F(VectorscopeDots, CellsConvertToPremultipliedTracePixels) {
  setMode(0);
  setAutoNormalize(false);
  setHistory(false);
  Vectorscope* v = scope();
  v->setBounds(0, 0, 204, 104);
  deliver(v, {record({0.0f, 1.2f}, {0.0f, 0.0f})});
  v->convertIntensity(false, true);
  const auto pixel = [&](int row, int column) { return v->bitmap()->row(row)[column]; };
  EXPECT_EQ(0xFFBFFF80u, pixel(49, 100));
  EXPECT_EQ(0xFFFF0000u, pixel(24, 75));
  EXPECT_EQ(0u, pixel(30, 30));

  // With history (scale 200): row 49 faded once is 0.98443, just below a
  // fresh dot; faded twice, 0.96911, it shows at 70 per cent.
  setHistory(true);
  v->setBounds(0, 0, 205, 104);
  v->setBounds(0, 0, 204, 104);  // row cursor 0
  deliver(v, {record({0.0f}, {0.0f})});  // fades rows 0-36, marks row 49
  deliver(v, {record({1.0f}, {1.0f})});  // fades rows 37-73
  ASSERT_NEAR(0.98443f, v->cell(49, 100), 1e-5f);
  v->convertIntensity(true, true);
  EXPECT_EQ(252u, pixel(49, 100) >> 24);
  for (int i = 0; i < 3; ++i) deliver(v, {record({1.0f}, {1.0f})});  // rows 74-6, 7-43, 44-80
  ASSERT_NEAR(0.96911f, v->cell(49, 100), 1e-5f);
  v->convertIntensity(true, true);
  EXPECT_EQ(0xBF8FBE60u, pixel(49, 100));  // alpha 191, premultiplied
  // Without audio and with history every lit cell shows at alpha 55.
  v->convertIntensity(true, false);
  EXPECT_EQ(55u, pixel(49, 100) >> 24);
  EXPECT_EQ(55u, pixel(1, 100) >> 24);
}

TEST_F(VectorscopeDots, WithHistoryADotFadesToTheFaintestLevelAndStays) {
  setMode(0);
  setAutoNormalize(false);
  for (bool history : {true, false}) {
    SCOPED_TRACE(history);
    setHistory(history);
    Vectorscope* v = scope();
    v->setBounds(0, 0, 204, 104);
    deliver(v, {record({0.5f}, {0.5f})});
    for (int i = 0; i < 1500; ++i) deliver(v, {record({0.0f}, {0.0f})});
    EXPECT_FLOAT_EQ(history ? 0.001f : 0.0f, v->cell(24, 100));
    if (history) {
      v->convertIntensity(true, true);
      EXPECT_EQ(55u, v->bitmap()->row(24)[100] >> 24);
    }
    delete v;
  }
}

TEST_F(VectorscopeDots, TheDisplayClearsOnPressesModesResetsPlaybackAndHiddenBatches) {
  setMode(0);
  Vectorscope* v = scope();
  v->setBounds(0, 0, 204, 104);
  int rightClicks = 0;
  v->rightClicked.connect([&] { ++rightClicks; });
  const unsigned base = v->clearCount();

  // A press on a clear display only reports the press handled; two clears
  // in a row do the work once.
  EXPECT_TRUE(v->onMouseLeftPress(UI::Point(5, 5), 0));
  v->clearDisplay();
  EXPECT_EQ(base, v->clearCount());

  const auto plotted = [&] {
    deliver(v, {record({0.0f}, {0.0f})});
    return !v->isCleared() && !litCells(v).empty();
  };
  ASSERT_TRUE(plotted());
  EXPECT_TRUE(v->onMouseLeftDoubleClick(UI::Point(5, 5), 0));
  EXPECT_EQ(base + 1, v->clearCount());
  EXPECT_TRUE(litCells(v).empty());

  ASSERT_TRUE(plotted());
  setMode(1);
  EXPECT_EQ(base + 2, v->clearCount());

  // The phase element's reset flag, at the next draw.
  ASSERT_TRUE(plotted());
  phase->resetRaised = true;
  render(v);
  EXPECT_FALSE(phase->resetRaised);
  EXPECT_EQ(base + 3, v->clearCount());

  // The transport starting to play with audio processed.
  ASSERT_TRUE(plotted());
  services.transport = 2;
  services.processing = false;
  v->onTransportTick();
  EXPECT_EQ(base + 3, v->clearCount());
  services.processing = true;
  v->onTransportTick();
  EXPECT_EQ(base + 4, v->clearCount());
  ASSERT_TRUE(plotted());
  v->onTransportTick();  // still playing
  EXPECT_EQ(base + 4, v->clearCount());

  // A batch while an ancestor is hidden.
  root->hide();
  deliver(v, {record({0.0f}, {0.0f})});
  EXPECT_EQ(base + 5, v->clearCount());
  EXPECT_TRUE(litCells(v).empty());
  root->show();

  EXPECT_TRUE(v->onMouseRightPress(UI::Point(5, 5), 0));
  EXPECT_TRUE(v->onMouseRightDoubleClick(UI::Point(5, 5), 0));
  EXPECT_EQ(2, rightClicks);
  EXPECT_EQ(base + 5, v->clearCount());
}

// The phase element raises its reset flag on the processing side while the
// view lowers it at its draws (a race for ThreadSanitizer builds to watch).
TEST_F(VectorscopeDots, ResetsRaisedDuringDrawsEachClearTheDisplay) {
  setMode(1);
  Vectorscope* v = scope();
  v->setBounds(0, 0, 104, 60);
  std::vector<float> left(64, 0.25f), right(64, 0.25f);
  float* channels[2] = {left.data(), right.data()};
  std::thread processing([&] {
    for (int i = 0; i < 200; ++i) {
      phase->Process(64, channels);
      phase->Reset();
    }
  });
  for (int i = 0; i < 200; ++i) {
    deliver(v, {record({0.0f}, {0.0f})});
    render(v);
  }
  processing.join();
  render(v);
  // One more reset after the race: it clears at the next draw, once.
  phase->Process(64, channels);
  phase->Reset();
  deliver(v, {record({0.0f}, {0.0f})});
  const unsigned clears = v->clearCount();
  render(v);
  EXPECT_FALSE(phase->resetRaised);
  EXPECT_EQ(clears + 1, v->clearCount());
  render(v);
  EXPECT_EQ(clears + 1, v->clearCount()) << "and only once";
}

TEST_F(VectorscopeDots, TheMonoLabelIsMadeHidden) {
  Vectorscope* v = scope();
  ASSERT_EQ(1u, v->getChildCount());
  UI::Window* label = v->getChild(0);
  EXPECT_EQ("Mono Label", label->getName().StdString());
  EXPECT_FALSE(label->isVisible());
  EXPECT_EQ(0xFF00FF00u, label->getColor());
  EXPECT_EQ(UI::Window::LayoutAlwaysSaved, label->getDynamicLayout());
}

// The picture of a known signal: the plot blitted at (3, 1), the grid at
// two pixels to the right.
TEST_F(VectorscopeDots, LissajousPicture) {
  setMode(0);
  setAutoNormalize(false);
  setHistory(false);
  Vectorscope* v = scope();
  v->setBounds(0, 0, 104, 60);
  std::vector<float> l(512), r(512);
  for (unsigned i = 0; i < 512; ++i) {
    const float s = std::sin(2.0f * 3.14159265f * float(i) / 128.0f);
    l[i] = 0.8f * s;
    r[i] = i < 256 ? 0.8f * s : 0.0f;  // mono, then left only
  }
  deliver(v, {record(l, r), record({1.5f}, {1.5f})});
  const golden::Pixels pixels = render(v, 0xFF000000u);
  // The plot blitted at (3, 1): cell (9, 50) of the mono line, fresh; the
  // clipped full-scale pair is the top of the diamond, in red.
  EXPECT_EQ(0xFFBFFF80u, pixels.at(53, 10));
  EXPECT_EQ(0xFFFF0000u, v->bitmap()->row(1)[50]);
  EXPECT_TRUE(matchesGolden(pixels, "vectorscope-lissajous"));
}

TEST_F(VectorscopeDots, WithoutHistoryNothingIsDrawnWhileNoAudioIsProcessed) {
  setMode(1);
  setAutoNormalize(false);
  setHistory(false);
  Vectorscope* v = scope();
  v->setBounds(0, 0, 104, 60);
  deliver(v, {record({0.0f}, {0.0f})});
  services.processing = false;
  const golden::Pixels pixels = render(v, 0xFF000000u);
  // The centre dot at cell (49, 50) would be drawn at (52, 51).
  EXPECT_EQ(0xFF000000u, pixels.at(52, 51));
  services.processing = true;
  EXPECT_EQ(0xFFBFFF80u, render(v, 0xFF000000u).at(52, 51));
}

// Records from the streamer reach the view through the element's UI pump,
// and the processing side makes no heap call for any block size.
TEST_F(VectorscopeDots, StreamedAudioIsPlottedWithoutProcessingThreadHeapCalls) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  TestSupport::HeapElementHost host(4096);
  Vectorscope::Streamer streamer(&host, DSP::kChannelConfigStereo, 44100.0f);
  setMode(0);
  setAutoNormalize(false);
  auto* v = new Vectorscope(frame, root, "Vectorscope", services, &streamer, global.get(), phase.get());
  v->setBounds(0, 0, 204, 104);
  EXPECT_TRUE(streamer.IsDelivering());

  std::vector<float> left(4096), right(4096);
  float* channels[2] = {left.data(), right.data()};
  unsigned heapCalls = 0, frames = 0, position = 0;
  const unsigned sizes[] = {1, 7, 64, 511, 512, 1000, 4096, 3, 2048};
  for (int pass = 0; pass < 3; ++pass)
    for (unsigned n : sizes) {
      for (unsigned i = 0; i < n; ++i, ++position) left[i] = right[i] = ((position / 8) % 2) ? 0.5f : -0.5f;
      TestSupport::HeapCounter::Begin();
      streamer.Process(n, channels);
      heapCalls += TestSupport::HeapCounter::End();
      streamer.UpdateUI();
      frames += n;
    }
  EXPECT_EQ(0u, heapCalls);
  EXPECT_GT(frames, 512u);
  EXPECT_EQ(512, v->blockLength());
  // Mono at +-0.5: two dots on the vertical axis.
  const auto lit = litCells(v);
  ASSERT_EQ(2u, lit.size());
  EXPECT_EQ(100, lit[0].second);
  EXPECT_EQ(100, lit[1].second);
  delete v;
  EXPECT_FALSE(streamer.IsDelivering());
}

}  // namespace
