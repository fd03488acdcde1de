// The 2D renderer on the off-screen OpenGL implementation: synthetic columns
// drawn into small pictures, the layouts of the planes and the reduction of
// FFT bins to frequency rows.

#include <cmath>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/SpectrogramColors.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/tests/RendererFixture.h"
#include "ui/views/audio-canvas/FreqScale.h"

namespace {

using spectrogram_test::fakeSeconds;
using spectrogram_test::RendererFixture;
using UI::Spectrogram2D::Cell;
using UI::Spectrogram2D::computeLayout;

// The background that the renderer clears to: red 3, green 6, blue 0. Tests compare pixels with it
// to tell that nothing was drawn there.
const uint32_t kClear = 0xFF030600u;

// A spectrum at -100 dB with a -30 dB peak at 1 kHz.
std::vector<float> toneAt1k() {
  // Levels are stored as dB / 90 + 1.2, so -100 dB becomes about 0.089 and -30 dB about 0.867. The
  // length must be kBins, since writeColumn ignores a spectrum of another length.
  std::vector<float> s(RendererFixture::kBins, float(-100.0 / 90.0 + 1.2));
  // 1000 × 4096 / 48000 gives 85.33, between two bins. Bins 85 and 86 both get the peak, so a
  // value interpolated between them is still -30 dB.
  const double bin = 1000.0 * RendererFixture::kFFT / RendererFixture::kRate;
  s[size_t(bin)] = s[size_t(bin) + 1] = float(-30.0 / 90.0 + 1.2);
  return s;
}

uint32_t rgb(uint32_t argb) { return argb & 0xFFFFFFu; }
// The limits go with ramp(), whose maps run from black to one pure colour. The clear colour passes
// none of the three checks, because no channel of it exceeds 60.
bool reddish(uint32_t c) { return (c >> 16 & 0xFF) > 60 && (c >> 8 & 0xFF) < 10 && (c & 0xFF) < 10; }
bool greenish(uint32_t c) { return (c >> 8 & 0xFF) > 60 && (c >> 16 & 0xFF) < 10 && (c & 0xFF) < 10; }
bool bluish(uint32_t c) { return (c & 0xFF) > 60 && (c >> 16 & 0xFF) < 10 && (c >> 8 & 0xFF) < 10; }

TEST_F(RendererFixture, ToneOnMelRowsInTheDefaultSchemeWithItsReadout) {
  make(96, 64);
  {
    Current c(window);
    // Slot 8 is drawn although the window's isPlaneVisible() answers false for it: the visible
    // flags cover planes 0 to 7, and sondrels is off here.
    r().addPlane(8);
    r().setColorMap(8, UI::SpectrogramColors::schemeColorMap(0));
  }
  fill(8, toneAt1k());
  const UI::FreqScale* scale = r().getFreqScale();
  const int row = int(std::lround(scale->getLanePositionForFreq(1000.0)));
  // Lane positions count upwards from the bottom and picture rows downwards from the top, so in a
  // window 64 pixels high, lane row r is picture row 63 - r.
  window->mouse = UI::SpectrogramMousePoint{40, 63 - row, true};
  const golden::Pixels p = draw();
  EXPECT_TRUE(looksLike(p, "spectrogram-2d-tone-mel"));
  // The line is the brightest row of the picture.
  const uint32_t line = p.at(40, 63 - row), below = p.at(40, 63 - row + 4);
  EXPECT_GT(line >> 8 & 0xFF, below >> 8 & 0xFF);

  checked_value<float> f, position, m;
  r().getReadout(f, position, m);
  ASSERT_TRUE(f.valid() && position.valid() && m.valid());
  // The frequency may be off by one row to either side, as the peak's exact place was rounded to a
  // whole row above.
  EXPECT_GE(f.get(), scale->getFreqAtLanePosition(false, row - 1));
  EXPECT_LE(f.get(), scale->getFreqAtLanePosition(false, row + 1));
  EXPECT_NEAR(level(m.get()), -30.0, 0.5);
  // The position is in samples from the left edge: 40 / 96 of 2 s at 48 kHz is 40000 of 96000. The
  // tolerance of 1920 samples is just under two columns.
  EXPECT_NEAR(position.get(), (40.0 / 96.0) * 2.0 * kRate, 0.02 * 2.0 * kRate);

  // The mouse point reaches the renderer as an argument of render(), so the change has no effect
  // on the readout before the next draw.
  window->mouse.inside = false;
  draw();
  r().getReadout(f, position, m);
  EXPECT_FALSE(f.valid() || position.valid() || m.valid());
}

TEST_F(RendererFixture, TheReadoutReadsAMultisampledDepthBufferToo) {
  make(96, 64, 1, true);
  // Without this check the test could pass on an ordinary framebuffer and would then repeat the
  // test above.
  ASSERT_TRUE(window->getView()->hasMultisampleFramebuffer());
  {
    Current c(window);
    r().addPlane(8);
    r().setColorMap(8, UI::SpectrogramColors::schemeColorMap(0));
  }
  fill(8, toneAt1k());
  const int row = int(std::lround(r().getFreqScale()->getLanePositionForFreq(1000.0)));
  window->mouse = UI::SpectrogramMousePoint{40, 63 - row, true};
  const golden::Pixels p = draw();
  EXPECT_GT(p.at(40, 63 - row) >> 8 & 0xFF, p.at(40, 63 - row + 4) >> 8 & 0xFF);
  checked_value<float> f, position, m;
  r().getReadout(f, position, m);
  ASSERT_TRUE(m.valid());
  EXPECT_NEAR(level(m.get()), -30.0, 0.5);
}

TEST_F(RendererFixture, OverlayShowsTheLouderPlaneAndTheLaterOneAtEqualLevel) {
  make(64, 32);
  {
    Current c(window);
    r().addPlane(0);
    r().addPlane(1);
    r().setColorMap(0, ramp(0xFF0000u));
    r().setColorMap(1, ramp(0x00FF00u));
  }
  // With sondrels on, planes 0 to 7 are shown according to their visible flags. The view mode is
  // still 0, which gives both planes the whole window as their cell.
  window->sondrels = true;
  window->visible[0] = window->visible[1] = true;
  fill(0, 0.6f);
  {
    // Plane 1: quieter in the left half, as loud in the right half.
    Current c(window);
    for (int x = 0; x < 64; ++x) r().writeColumn(1, uint32_t(x), std::vector<float>(kBins, x < 32 ? 0.3f : 0.6f));
    r().setValidRange(1, 0.0f, 64.0f);
  }
  fakeSeconds() += 1.0;  // past the layout animation of the second plane
  const golden::Pixels p = draw();
  EXPECT_TRUE(reddish(p.at(10, 16))) << std::hex << p.at(10, 16);
  EXPECT_TRUE(greenish(p.at(50, 16))) << std::hex << p.at(50, 16);
  EXPECT_TRUE(looksLike(p, "spectrogram-2d-overlay"));

  window->visible[0] = false;  // a hidden plane is not drawn
  const golden::Pixels hidden = draw();
  // This pixel was red before. Plane 1 holds 0.3 here and shows as soon as the louder plane 0 no
  // longer covers it.
  EXPECT_TRUE(greenish(hidden.at(10, 16))) << std::hex << hidden.at(10, 16);
}

TEST_F(RendererFixture, TileOfThreeCentresTheShorterTopRow) {
  make(64, 48);
  // make() has already drawn once in mode 0, so the renderer sees a change of mode at the next
  // draw.
  window->viewMode = 1;
  {
    Current c(window);
    r().addPlane(0);
    r().addPlane(3);
    r().addPlane(5);
    r().setColorMap(0, ramp(0xFF0000u));
    r().setColorMap(3, ramp(0x00FF00u));
    r().setColorMap(5, ramp(0x0000FFu));
  }
  for (unsigned plane : {0u, 3u, 5u}) fill(plane, 0.8f);
  fakeSeconds() += 1.0;
  draw();  // the view mode changes here and animates
  EXPECT_TRUE(r().isLayoutAnimating());
  fakeSeconds() += 1.0;
  const golden::Pixels p = draw();
  EXPECT_TRUE(r().isLayoutAnimating());  // once more after it ended
  // Asking changes the answer: the first call after the end still says true, so that one last
  // frame is drawn, and the second says false. The two calls must stay in this order with no
  // further one between them.
  EXPECT_FALSE(r().isLayoutAnimating());
  // Each cell is 32 × 24 pixels. The probes are the cell centres: (16, 36) and (48, 36) in the
  // bottom row, and (32, 12) in the top cell, which spans x 16 to 48.
  EXPECT_TRUE(reddish(p.at(16, 36))) << std::hex << p.at(16, 36);   // bottom left
  EXPECT_TRUE(greenish(p.at(48, 36))) << std::hex << p.at(48, 36);  // bottom right
  EXPECT_TRUE(bluish(p.at(32, 12))) << std::hex << p.at(32, 12);    // top, centred
  // The top corners lie outside the centred cell, at x below 16 and from 48 on, and keep the
  // background.
  EXPECT_EQ(p.at(4, 4), kClear);
  EXPECT_EQ(p.at(60, 4), kClear);
  EXPECT_TRUE(looksLike(p, "spectrogram-2d-tile3"));
  std::vector<std::pair<float, float>> rows;
  r().getRowExtents(rows);
  // Each pair is a row's lower edge and its height in the range -1 to 1, from the bottom row up.
  EXPECT_EQ(rows, (std::vector<std::pair<float, float>>{{-1.0f, 1.0f}, {0.0f, 1.0f}}));
}

TEST_F(RendererFixture, APlaneWithoutValidColumnsOrPastTheTextureDrawsNothing) {
  make(32, 16);
  {
    Current c(window);
    r().addPlane(8);
    r().setColorMap(8, ramp(0xFFFFFFu));
    r().writeColumn(8, 3, std::vector<float>(kBins, 0.9f));
    r().writeColumn(8, 32, std::vector<float>(kBins, 0.9f));     // past the texture: ignored
    r().writeColumn(8, 4, std::vector<float>(kBins - 1, 0.9f));  // wrong length: ignored
    r().writeColumn(9, 5, std::vector<float>(kBins, 0.9f));      // no such slot
  }
  golden::Pixels p = draw();
  for (uint32_t c : p.argb) ASSERT_EQ(c, kClear);  // empty valid range
  {
    Current c(window);
    // The range now takes in the whole ring, although column 3 alone was written. This separates a
    // column that is not yet valid from one that is valid but has no data.
    r().setValidRange(8, 0.0f, 32.0f);
  }
  p = draw();
  unsigned lit = 0;
  for (int x = 0; x < 32; ++x) lit += rgb(p.at(x, 8)) != rgb(kClear) ? 1 : 0;
  EXPECT_EQ(lit, 1u);  // column 3 only; the unwritten columns hold no data
  EXPECT_NE(rgb(p.at(3, 8)), rgb(kClear));
}

TEST_F(RendererFixture, AShaderThatDoesNotBuildLeavesOnlyTheClearColour) {
  // The folder repeats the resource path of the fragment shader, so that the override below
  // replaces this one file with text that cannot compile.
  const std::string folder = ::testing::TempDir() + "/spectrogram-broken-shader";
  std::filesystem::create_directories(folder + "/UI/Shaders");
  {
    FILE* f = std::fopen((folder + "/UI/Shaders/ScrollingSpectrogram_2d.frag").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("#version 120\nvoid main() { not glsl }\n", f);
    std::fclose(f);
  }
  // The override must be in place before make(), which creates the renderer during its first draw.
  // The resource manager is shared by the whole process, so the override is taken back right
  // after.
  Util::ResourceManager::GetInstance().SetOverrideFolder(Util::FolderPath(String(folder.c_str())));
  make(24, 16);
  Util::ResourceManager::GetInstance().SetOverrideFolder(checked_value<Util::FolderPath>());
  // make() has already asserted that the renderer exists: a failed shader build leaves a renderer
  // without a program, and the calls below must still work on it.
  EXPECT_FALSE(r().hasProgram());
  {
    Current c(window);
    r().addPlane(8);
    r().setColorMap(8, ramp(0xFFFFFFu));
  }
  fill(8, 0.9f);
  window->mouse = UI::SpectrogramMousePoint{5, 5, true};
  const golden::Pixels p = draw();
  for (uint32_t c : p.argb) ASSERT_EQ(c, kClear);
  checked_value<float> f, position, m;
  r().getReadout(f, position, m);
  EXPECT_FALSE(m.valid());
}

// ---- Layouts ----------------------------------------------------------------------

std::array<bool, 9> slots(std::initializer_list<unsigned> planes) {
  // Nine slots: planes 0 to 7 and slot 8. The braces start them all as absent.
  std::array<bool, 9> s{};
  for (unsigned p : planes) s[p] = true;
  return s;
}

TEST(SpectrogramLayout, CellsOfEachViewMode) {
  // A cell is x, y, width and height in a space from -1 to 1 with y upwards, so {-1, -1, 2, 2} is
  // the whole window and {-0.5, 0, 1, 1} a centred cell in the upper half.
  struct Case {
    unsigned mode;
    std::initializer_list<unsigned> planes;
    std::vector<std::pair<unsigned, Cell>> cells;
    size_t rows;
  };
  const Case cases[] = {
      {0, {2, 8}, {{2, {-1, -1, 2, 2}}, {8, {-1, -1, 2, 2}}}, 1},
      {1, {4}, {{4, {-1, -1, 2, 2}}}, 1},
      // Two in Tile stack like Stack: lower index at the bottom.
      {1, {1, 6}, {{1, {-1, -1, 2, 1}}, {6, {-1, 0, 2, 1}}}, 2},
      {2, {1, 6}, {{1, {-1, -1, 2, 1}}, {6, {-1, 0, 2, 1}}}, 2},
      // Three in Tile: two half cells below, one half cell centred above.
      {1, {0, 3, 5}, {{0, {-1, -1, 1, 1}}, {3, {0, -1, 1, 1}}, {5, {-0.5f, 0, 1, 1}}}, 2},
      // Four: a 2 × 2 grid.
      {1, {0, 1, 2, 3}, {{0, {-1, -1, 1, 1}}, {1, {0, -1, 1, 1}}, {2, {-1, 0, 1, 1}}, {3, {0, 0, 1, 1}}}, 2},
      {2, {}, {}, 0},
  };
  for (const Case& c : cases) {
    const auto layout = computeLayout(c.mode, slots(c.planes));
    // The count comes first because the loop below looks at expected planes alone and would not
    // notice an extra one.
    size_t present = 0;
    for (bool p : layout.present) present += p ? 1 : 0;
    EXPECT_EQ(present, c.cells.size()) << "mode " << c.mode;
    for (const auto& cell : c.cells) {
      ASSERT_TRUE(layout.present[cell.first]) << "mode " << c.mode << " plane " << cell.first;
      const Cell& got = layout.cells[cell.first];
      EXPECT_FLOAT_EQ(got.x, cell.second.x) << "mode " << c.mode << " plane " << cell.first;
      EXPECT_FLOAT_EQ(got.y, cell.second.y) << "mode " << c.mode << " plane " << cell.first;
      EXPECT_FLOAT_EQ(got.width, cell.second.width) << "mode " << c.mode << " plane " << cell.first;
      EXPECT_FLOAT_EQ(got.height, cell.second.height) << "mode " << c.mode << " plane " << cell.first;
    }
    EXPECT_EQ(layout.rows.size(), c.rows) << "mode " << c.mode;
  }
}

// A point under the mouse reads finite values or nothing: a sample rate or
// history the view cannot use (not finite) leaves the readout empty, so
// that the header never shows "nan".
TEST_F(RendererFixture, TheReadoutIsFiniteOrEmpty) {
  struct Case {
    const char* name;
    float rate, historySeconds;
    bool reads;
  } cases[] = {
      {"ordinary", kRate, 2.0f, true},
      {"rate not a number", NAN, 2.0f, false},
      {"infinite rate", INFINITY, 2.0f, false},
      {"history not a number", kRate, NAN, false},
      {"infinite history", kRate, INFINITY, false},
  };
  for (const Case& c : cases) {
    make(64, 48);
    {
      Current cur(window);
      r().addPlane(8);
    }
    fill(8, 0.5f);
    {
      Current cur(window);
      // Replaces the rate that make() had set and leaves the sample count at 96000. In the
      // ordinary case this repeats the same format, and the columns filled before must still read.
      r().setSpectrumFormat(kFFT, uint64_t(2 * kRate), 1, c.rate);
    }
    window->historySeconds = c.historySeconds;
    window->mouse = UI::SpectrogramMousePoint{30, 20, true};
    draw();
    checked_value<float> f, position, m;
    r().getReadout(f, position, m);
    EXPECT_EQ(f.valid(), c.reads) << c.name;
    EXPECT_EQ(position.valid(), c.reads) << c.name;
    EXPECT_EQ(m.valid(), c.reads) << c.name;
    for (const checked_value<float>& v : {f, position, m})
      if (v.valid()) { EXPECT_TRUE(std::isfinite(v.get())) << c.name; }
    // TearDown deletes one window, so each round removes its own. The null pointer keeps TearDown
    // from deleting the last one twice.
    delete window;
    window = nullptr;
  }
}

TEST(SpectrogramRows, ARowTakesTheLoudestBinOrTheInterpolatedEdge) {
  using UI::Spectrogram2D::RowBins;
  const std::vector<float> mags = {0.1f, 0.2f, 0.9f, 0.3f, 1.5f, -0.4f};
  std::vector<float> out;
  // Rows: bins 1..2 (2 is inside: 0.9); a row inside bin 1 takes the larger
  // of its edges interpolated towards bin 2 (0.2 + 0.7 × 0.9); values above
  // 0.99 and below 0 are limited.
  const std::vector<RowBins> rows = {{1.0f, 2.0f, 1, 2}, {1.5f, 1.9f, 1, 1}, {3.2f, 4.1f, 3, 4}, {5.0f, 5.0f, 5, 5}};
  UI::Spectrogram2D::reduceColumn(rows, 6, mags, out);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_FLOAT_EQ(out[0], 0.9f);
  // The edges 1.5 and 1.9 interpolate to 0.2 + 0.7 × 0.5 = 0.55 and 0.83, and the larger one
  // counts. Bin 2 itself, at 0.9, is outside the row.
  EXPECT_FLOAT_EQ(out[1], 0.83f);
  EXPECT_FLOAT_EQ(out[2], 0.99f);
  // This row sits on the last of the six bins, where no next bin exists to interpolate towards.
  // Its -0.4 is raised to 0.
  EXPECT_FLOAT_EQ(out[3], 0.0f);
}

}  // namespace
