/*
 * Checks the two vectorscope modes that plot single samples as dots, polar sample and Lissajous.
 * Blocks of made-up audio are delivered to the scope, which lights cells in a grid of brightness
 * values and fades that grid a few rows per block behind a moving cursor; rendering then turns the
 * cells into image pixels. The tests read either stage: the grid for geometry, fading and clip
 * marks, the image for colour and alpha. Settings such as history are made before the scope is
 * created, and a render at another scale remakes the grid.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/views/analysis/tests/VectorscopeTestSupport.h"

namespace {

using scope_test::AudioResult;
using scope_test::block;
using scope_test::constant;
using scope_test::renderScaled;
using scope_test::sine;

class VectorscopeDotModesTest : public scope_test::ScopeFixture {
 protected:
  // Every lit cell of the grid as (row, column).
  static std::vector<std::pair<int, int>> litCells(const UI::Vectorscope& v) {
    // Cells are gathered row by row, so two lists can be compared directly with ==, and the first
    // entry is the topmost lit cell.
    std::vector<std::pair<int, int>> out;
    const DSP::MultichannelBuffer& g = v.getPhosphor();
    for (unsigned r = 0; r < g.getNumChannels(); ++r)
      for (unsigned c = 0; c < g.getNumFrames(); ++c)
        if (g.channel(r)[c] > 0.0f) out.emplace_back(static_cast<int>(r), static_cast<int>(c));
    return out;
  }
};

// The grid follows the view's own pixels, 260 x 160 and then twice that, while the image has a
// size of its own. Rendering at the new scale is what remakes both.
TEST_F(VectorscopeDotModesTest, GridHasTheViewsPixelShapeAtEachScale) {
  auto* v = makeScope(UI::Vectorscope::kPolarSample);
  EXPECT_EQ(160u, v->getPhosphor().getNumChannels());
  EXPECT_EQ(260u, v->getPhosphor().getNumFrames());
  EXPECT_EQ(256, v->getImage()->getWidth());
  renderScaled(v, 2.0f);
  EXPECT_EQ(320u, v->getPhosphor().getNumChannels());
  EXPECT_EQ(520u, v->getPhosphor().getNumFrames());
  EXPECT_EQ(512, v->getImage()->getHeight());
}

// Polar sample mode at scale 1: centre column 128, base row 127; full scale
// reaches 128 pixels, left-only and right-only go out at 45 degrees.
TEST_F(VectorscopeDotModesTest, PolarSampleGeometry) {
  // Left only at full scale moves 128 / sqrt(2) = 90.51 both ways: row 127 - 90.51 rounds to 36,
  // column 128 - 90.51 to 37. Equal channels of 0.5 go up by 64 and not by 64 * sqrt(2), so the
  // radius is not the Euclidean length of the pair. Mono at full scale would reach row -1 and is
  // expected in row 0.
  const struct {
    const char* what;
    float left, right;
    int row, column;
  } cases[] = {
      {"silence", 0.0f, 0.0f, 127, 128},   {"mono full scale", 1.0f, 1.0f, 0, 128},
      {"mono half", 0.5f, 0.5f, 63, 128},  {"negative mono folds up", -0.5f, -0.5f, 63, 128},
      {"left only", 1.0f, 0.0f, 36, 37},   {"right only", 0.0f, 1.0f, 36, 219},
      {"anti-phase", 0.5f, -0.5f, 127, 64},
  };
  auto* v = makeScope(UI::Vectorscope::kPolarSample);
  for (const auto& c : cases) {
    // Without this the dots of earlier cases would still be lit and the count of one would fail.
    v->clear();
    deliver(block(constant(c.left), constant(c.right), 1));
    const auto lit = litCells(*v);
    ASSERT_EQ(1u, lit.size()) << c.what;
    EXPECT_EQ(c.row, lit[0].first) << c.what;
    EXPECT_EQ(c.column, lit[0].second) << c.what;
  }
}

TEST_F(VectorscopeDotModesTest, LissajousLinesOfMonoLeftRightAndAntiPhase) {
  auto* v = makeScope(UI::Vectorscope::kLissajous);
  const struct {
    const char* what;
    double left, right;
    int rowsPerColumn;  // 0: vertical line, 2: horizontal line
  } cases[] = {{"mono", 0.9, 0.9, 0}, {"left only", 0.9, 0.0, 1}, {"right only", 0.0, 0.9, -1}, {"anti-phase", 0.9, -0.9, 2}};
  for (const auto& c : cases) {
    v->clear();
    deliver(block(sine(c.left, 1.0 / 64), sine(c.right, 1.0 / 64)));
    const auto lit = litCells(*v);
    // Guards the loop below, which would pass on an empty grid.
    ASSERT_GT(lit.size(), 25u) << c.what;
    for (const auto& rc : lit) {
      // Offsets from the centre cell, row 63 and column 128. With rows counted downwards, left
      // only runs from upper left to lower right: row 53, column 118 gives -10 for both, a slope
      // of 1.
      const int dr = rc.first - 63, dc = rc.second - 128;
      if (c.rowsPerColumn == 0)
        ASSERT_EQ(0, dc) << c.what;
      else if (c.rowsPerColumn == 2)
        ASSERT_EQ(0, dr) << c.what;
      else
        ASSERT_EQ(dr, c.rowsPerColumn * dc) << c.what << " at " << rc.first << ", " << rc.second;
    }
  }
}

TEST_F(VectorscopeDotModesTest, AutoNormaliseBringsAQuietSignalNearlyToFullLength) {
  autoNormalize.set(true);
  auto* v = makeScope(UI::Vectorscope::kPolarSample);
  // 2.3 s: the peak follower (0.8 s) has fallen from its start of 0.25.
  for (unsigned b = 0; b < 400; ++b) deliver(block(sine(0.05, 1.0 / 100), sine(0.05, 1.0 / 100), 256, 256 * b));
  // Starts at the base row, so a grid with no dots fails the check. Unscaled, a level of 0.05
  // would rise only 128 * 0.05 = 6.4 rows; against the starting peak of 0.25 it would rise about
  // 26.
  int highest = 127;
  for (const auto& rc : litCells(*v)) highest = std::min(highest, rc.first);
  EXPECT_LE(highest, 2);
  EXPECT_NEAR(0.05f, v->getSamplePeak(), 0.002f);
}

// A sample that is no number lights the cell of silence in either mode and
// leaves the peak that normalises later samples a number.
TEST_F(VectorscopeDotModesTest, ASampleThatIsNoNumberDrawsAsSilence) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (unsigned m : {UI::Vectorscope::kPolarSample, UI::Vectorscope::kLissajous}) {
    auto* v = makeScope(m);
    deliver(block(constant(0.0f), constant(0.0f), 1));
    const auto silence = litCells(*v);
    ASSERT_EQ(1u, silence.size()) << m;
    const float faults[][2] = {{nan, nan}, {nan, 0.5f}, {0.5f, nan}};
    for (const auto& f : faults) {
      v->clear();
      // The silent cell is lit before the faulty sample arrives, so equal lists below mean that
      // the fault lit no other cell.
      deliver(block(constant(0.0f), constant(0.0f), 1));
      AudioResult b = block(constant(0.0f), constant(0.0f), 1);
      b.channels[0][0] = f[0];
      b.channels[1][0] = f[1];
      deliver(b);
      EXPECT_TRUE(std::isfinite(v->getSamplePeak())) << m;
      // With one good channel the dot may land elsewhere, so those cases are held only to a finite
      // peak and an unlit top left corner.
      if (std::isnan(f[0]) && std::isnan(f[1])) {
        EXPECT_EQ(silence, litCells(*v)) << m;
      }
      for (const auto& cell : litCells(*v)) EXPECT_NE(std::make_pair(0, 0), cell) << m;
    }
    delete v;
  }
}

TEST_F(VectorscopeDotModesTest, ClipMarkSurvivesFadingUntilClear) {
  for (unsigned m : {UI::Vectorscope::kPolarSample, UI::Vectorscope::kLissajous}) {
    auto* v = makeScope(m);
    AudioResult clip = block(constant(0.0f), constant(0.0f), 256);
    // One left sample beyond full scale, among silence, leaves exactly one mark.
    clip.channels[0][10] = 1.2f;
    deliver(clip);
    ASSERT_EQ(1u, countCells(*v, true)) << m;
    for (unsigned b = 0; b < 200; ++b) deliver(block(sine(0.3, 1.0 / 50), sine(0.3, 1.0 / 50)));
    EXPECT_EQ(1u, countCells(*v, true)) << m;
    renderScaled(v, 1.0f);
    // The mark has to reach the image as well, as a single pixel of opaque red.
    unsigned clipPixels = 0;
    for (int y = 0; y < v->getImage()->getHeight(); ++y)
      for (int x = 0; x < v->getImage()->getWidth(); ++x) clipPixels += v->getImage()->row(y)[x] == 0xFFFF0000u;
    EXPECT_EQ(1u, clipPixels) << m;
    v->clear();
    EXPECT_EQ(0u, countCells(*v, true)) << m;
    delete v;
  }
}

TEST_F(VectorscopeDotModesTest, DotsFadeAndVanishWithoutSlowFade) {
  auto* v = makeScope(UI::Vectorscope::kPolarSample);
  deliver(block(constant(0.5f), constant(0.5f), 256));
  // At 28 rows per block the 160 rows take just under six blocks, so the 87 blocks below make 87 *
  // 28 / 160 = 15 sweeps.
  EXPECT_EQ(28, v->getFadeRowsPerBlock());
  const float lit = cell(*v, 63, 128);
  EXPECT_EQ(1.0f, lit);
  // Half a second of silence sweeps the grid 15 times.
  for (unsigned b = 0; b < 87; ++b) deliver(block(constant(0.0f), constant(0.0f), 256));
  // Exactly zero: a faded dot goes out completely instead of lingering at a tiny value, as it does
  // under slow fade.
  EXPECT_EQ(0.0f, cell(*v, 63, 128));
  EXPECT_EQ(1.0f, cell(*v, 127, 128));  // silence keeps the centre fresh
}

TEST_F(VectorscopeDotModesTest, SlowFadeKeepsFadedDotsAtTheFloor) {
  autoNormalize.set(true);  // the polar sample mode's slow fade
  history.set(true);
  auto* v = makeScope(UI::Vectorscope::kPolarSample);
  deliver(block(constant(0.5f), constant(0.5f), 1));
  // The dot's place is read back because normalising changes where a sample of 0.5 lands.
  const auto first = litCells(*v);
  ASSERT_EQ(1u, first.size());
  for (unsigned b = 0; b < 3000; ++b) deliver(block(constant(0.0f), constant(0.0f), 256));
  EXPECT_FLOAT_EQ(0.001f, cell(*v, first[0].first, first[0].second));
  renderScaled(v, 1.0f);
  // A cell at the floor of 0.001 still draws with alpha 55, which is what keeps old dots visible.
  EXPECT_EQ(55u, v->getImage()->row(first[0].first)[first[0].second] >> 24);
}

TEST_F(VectorscopeDotModesTest, HistoryWithInactiveDisplayDrawsEveryDotAtAlpha55) {
  history.set(true);
  auto* v = makeScope(UI::Vectorscope::kPolarSample);
  for (unsigned b = 0; b < 5; ++b) deliver(block(sine(0.8, 1.0 / 90), sine(0.4, 1.0 / 70), 256, 256 * b));
  // Changed only after the dots are in the grid, so this tests drawing and not plotting.
  active = false;
  renderScaled(v, 1.0f);
  // The dot colour 0xBFFF80 multiplied by alpha 55: 191, 255 and 128 become 41, 55 and 28. Age
  // plays no part here.
  const uint32_t expected = 55u << 24 | ((0xBFu * 55 + 128) / 256) << 16 | ((0xFFu * 55 + 128) / 256) << 8 |
                            ((0x80u * 55 + 128) / 256);
  unsigned dots = 0;
  for (int y = 0; y < v->getImage()->getHeight(); ++y)
    for (int x = 0; x < v->getImage()->getWidth(); ++x) {
      const uint32_t px = v->getImage()->row(y)[x];
      if (!px) continue;
      ++dots;
      ASSERT_EQ(expected, px) << x << ", " << y;
    }
  // At scale 1 each lit cell without a clip mark gives one pixel, so none is lost or drawn twice.
  EXPECT_EQ(countCells(*v, false), dots);
  EXPECT_GT(dots, 100u);

  // Without history an inactive display shows no dots at all: it draws as
  // an empty one does.
  history.set(false);
  const golden::Pixels withDots = renderScaled(v, 1.0f);
  v->clear();
  EXPECT_EQ(withDots.argb, renderScaled(v, 1.0f).argb);
}

TEST_F(VectorscopeDotModesTest, AgeShadingOfTheActiveDisplay) {
  auto* v = makeScope(UI::Vectorscope::kPolarSample);
  deliver(block(constant(0.5f), constant(0.5f), 1));
  renderScaled(v, 1.0f);
  EXPECT_EQ(0xFFBFFF80u, v->getImage()->row(63)[128]);
  // One fade step of a 256-frame block: a factor well below 0.98.
  deliver(block(constant(0.0f), constant(0.0f), 256));
  // Three blocks are needed: from the top, two sweep 2 * 28 = 56 rows and stop short of row 63,
  // while three reach 84.
  deliver(block(constant(0.0f), constant(0.0f), 256));
  deliver(block(constant(0.0f), constant(0.0f), 256));
  const float v1 = cell(*v, 63, 128);
  ASSERT_GT(v1, 0.0f);
  ASSERT_LT(v1, 0.98f);
  renderScaled(v, 1.0f);
  // Holds for aged dots only: a value of 0.5 gives 255 - rint(165.75) = 89. At 1.0 it would give
  // about 178, yet the fresh dot above was opaque, hence the check that the value has dropped
  // below 0.98.
  const int alpha = 255 - static_cast<int>(std::rint(255.0 - v1 * 0.7 * 255.0));
  EXPECT_EQ(static_cast<uint32_t>(alpha), v->getImage()->row(63)[128] >> 24);
}

// A grid remade smaller at a new backing scale still fades from its first
// row and still takes dots, before any layout resets the cursor.
TEST_F(VectorscopeDotModesTest, ScaleChangeBelowTheFadeCursorKeepsPlotting) {
  auto* v = makeScope(UI::Vectorscope::kPolarSample, 2.0f);
  for (unsigned b = 0; b < 4; ++b) deliver(block(constant(0.0f), constant(0.0f), 256));
  // The cursor now stands on a row that the 160-row grid made by the next render does not have. A
  // sweep carried on from there would run outside the grid.
  ASSERT_GT(v->getFadeCursor(), 160);
  renderScaled(v, 1.0f);
  deliver(block(constant(0.5f), constant(0.5f), 256));
  EXPECT_EQ(1.0f, cell(*v, 63, 128));
  EXPECT_LT(v->getFadeCursor(), 160);
}

// A view taller than its plot (its grid has more rows than the image) is
// drawn like any other: its frame before the first block, then its dots,
// and nothing below the plot. A square 180 x 180 view once drew nothing.
TEST_F(VectorscopeDotModesTest, AViewTallerThanItsPlotDrawsItsFrameAndDots) {
  const struct {
    unsigned mode;
    int width, height;
    float scale;
  } cases[] = {{UI::Vectorscope::kPolarSample, 60, 100, 1.0f},
               {UI::Vectorscope::kPolarSample, 180, 180, 2.0f},
               {UI::Vectorscope::kLissajous, 60, 100, 1.0f},
               {UI::Vectorscope::kLissajous, 180, 180, 1.0f}};
  for (const auto& c : cases) {
    auto* v = makeScope(c.mode, c.scale);
    v->setBounds(0, 0, c.width, c.height);
    const golden::Pixels rest = renderScaled(v, c.scale, 0xFF000000u);
    // The condition this test is about; without it the cases would be ordinary views.
    ASSERT_GT(v->getPhosphor().getNumChannels(), static_cast<unsigned>(v->getImage()->getHeight()));
    const int plotBottom = static_cast<int>((v->getPlotSize() + 3) * c.scale);
    // Pixels that differ from the black background are counted in one of two totals, above or
    // below the end of the plot.
    unsigned frame = 0, below = 0;
    for (int y = 0; y < rest.height; ++y)
      for (int x = 0; x < rest.width; ++x) (y < plotBottom ? frame : below) += rest.at(x, y) != 0xFF000000u;
    EXPECT_GT(frame, static_cast<unsigned>(c.width)) << c.mode << " " << c.width;
    EXPECT_EQ(0u, below) << c.mode << " " << c.width;

    deliver(block(sine(0.8, 1.0 / 90), sine(0.8, 1.0 / 90), 256));
    renderScaled(v, c.scale);
    unsigned dots = 0;
    for (int y = 0; y < v->getImage()->getHeight(); ++y)
      for (int x = 0; x < v->getImage()->getWidth(); ++x) dots += v->getImage()->row(y)[x] != 0;
    EXPECT_GT(dots, 10u) << c.mode << " " << c.width;
    delete v;
  }
}

// Small references: 100 x 60 views (a 96-point plot), two sines.
TEST_F(VectorscopeDotModesTest, GoldenImages) {
  const struct {
    unsigned mode;
    float scale;
    const char* name;
  } cases[] = {{UI::Vectorscope::kLissajous, 1.0f, "vectorscope_lissajous"},
               {UI::Vectorscope::kLissajous, 2.0f, "vectorscope_lissajous_2x"},
               {UI::Vectorscope::kPolarSample, 1.0f, "vectorscope_polar_sample"},
               {UI::Vectorscope::kPolarSample, 2.0f, "vectorscope_polar_sample_2x"}};
  for (const auto& c : cases) {
    auto* v = makeScope(c.mode, c.scale);
    v->setBounds(0, 0, 100, 60);
    // Rendered once before any audio so that the grid has its new size and scale when the dots
    // arrive.
    renderScaled(v, c.scale);
    for (unsigned b = 0; b < 6; ++b) deliver(block(sine(0.9, 1.0 / 97), sine(0.6, 1.0 / 61, 0.7), 256, 256 * b));
    AudioResult clip = block(constant(0.0f), constant(0.0f), 1);
    // A negative overshoot on the right channel, delivered last as a block of one frame, puts a
    // clip mark in the picture too.
    clip.channels[1][0] = -1.3f;
    deliver(clip);
    EXPECT_TRUE(matchesScopeGolden(renderScaled(v, c.scale), c.name));
    delete v;
  }
}

}  // namespace
