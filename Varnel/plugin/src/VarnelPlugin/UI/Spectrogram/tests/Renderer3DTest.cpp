// The perspective renderer and its axes on the off-screen OpenGL
// implementation: column intake (band peaks, the column ring, the mesh
// update), the camera's refusals, the axes' ticks and rebuilds, the pictures
// of two camera positions and the depth-picked readout.

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ResourceManager.h"
#include "tests/support/HeapCounter.h"
#include "TsBase/Util/SystemInfo.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/Entry/tests/MeteringTestSupport.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogram.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogram3DRenderer.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/tests/RendererFixture.h"
#include "tests/support/GoldenImage.h"
#include "ui/core/OpenGLWindow.h"
#include "ui/core/UIClock.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Perspective::timeLabel;
using UI::Perspective::timeStep;
using UI::Spectrogram3D::Band;
using UI::Spectrogram3D::bandPeak;

// ---- Pure helpers ---------------------------------------------------------------------------

TEST(PerspectiveTimeStep, SmallestOneOrFiveTimesAPowerOfTenAtLeastV) {
  // A value that is itself a step is kept (1.0 gives 1.0), any other goes up to the next one: 12
  // is past 10, so it takes 50. The decimals are as many as the step needs, three for 0.005 and
  // none from 1 upward.
  struct Case {
    double v, step;
    int decimals;
  } cases[] = {{0.3, 0.5, 1}, {0.07, 0.1, 1}, {0.03, 0.05, 2}, {3.0, 5.0, 0}, {1.0, 1.0, 0},
               {12.0, 50.0, 0}, {0.004, 0.005, 3}, {0.6, 1.0, 0}};
  for (const Case& c : cases) {
    // Neither 0 nor -1 is an expected result, so an output that timeStep leaves unwritten fails
    // the comparison.
    double step = 0;
    int decimals = -1;
    timeStep(c.v, step, decimals);
    EXPECT_DOUBLE_EQ(step, c.step) << c.v;
    EXPECT_EQ(decimals, c.decimals) << c.v;
  }
}

// The end of the axis, not the value itself, picks the format, so that all labels of one axis look
// alike: 0 is "0" when the axis ends at 10 and "0:00:00" when it ends at 3600. Fields after the
// first are padded to two digits: 65 = 1 × 60 + 5 gives "1:05".
TEST(PerspectiveTimeStep, LabelsInSecondsMinutesOrHours) {
  struct Case {
    double x, end;
    int decimals;
    const char* text;
  } cases[] = {{5.5, 10.0, 1, "5.5"},        {0.0, 10.0, 0, "0"},         {65.0, 120.0, 0, "1:05"},
               {130.5, 200.0, 1, "2:10.5"},  {3725.0, 4000.0, 0, "1:02:05"}, {0.0, 3600.0, 0, "0:00:00"},
               {7322.0, 8000.0, 0, "2:02:02"}};
  for (const Case& c : cases) EXPECT_EQ(timeLabel(c.x, c.end, c.decimals), String(c.text)) << c.x << " " << c.end;
}

// The peak is the largest of the values interpolated at the band's two fractional edges and the
// whole bins between them, held to 0 to 0.99.
TEST(PerspectiveBandPeak, InterpolatesAtTheEdgesAndLimitsTheResult) {
  const std::vector<float> x = {0.2f, 0.6f, 0.4f, 1.5f, -0.3f, -0.5f};
  struct Case {
    Band band;
    float expected;
  } cases[] = {
      {{1.0f, 2.0f, 1, 2}, 0.4f},    // bins 2..2, then the start bin 1 above it: 0.6 + (0.4 - 0.6) * 0 = 0.6
      {{0.5f, 0.9f, 0, 0}, 0.4f},    // start slope 0.2 + 0.4 * 0.5, end slope 0.2 + 0.4 * 0.9 = 0.56
      {{2.0f, 3.0f, 2, 3}, 0.99f},   // 1.5 held at 0.99
      {{4.0f, 4.5f, 4, 4}, 0.0f},    // negative values give 0
      {{5.0f, 5.0f, 5, 5}, 0.0f},    // the top bin has no slope to follow
  };
  // The first two rows of the table hold 0.4; the values compared are set here. Band 0 starts on
  // bin 1, whose 0.6 exceeds the 0.4 of bin 2. Band 1 lies inside one bin step, so its upper edge
  // wins: 0.2 + 0.4 × 0.9 = 0.56 against 0.4 at the lower edge.
  cases[0].expected = 0.6f;
  cases[1].expected = 0.56f;
  for (const Case& c : cases)
    EXPECT_NEAR(bandPeak(c.band, x.data(), unsigned(x.size())), c.expected, 1e-6f) << c.band.loF;
}

TEST(PerspectiveColumns, TextureAndMeshColumnsMapBothWays) {
  using UI::Spectrogram3D::toMesh;
  using UI::Spectrogram3D::toTexture;
  // With equal widths the mapping is the identity.
  for (int a : {0, 5, 1023}) EXPECT_EQ(toMesh(a, 1024, 1024), a);
  // Two texture columns a mesh column: column 2m starts mesh column m.
  for (int m : {1, 7, 511, 1023}) {
    EXPECT_EQ(toTexture(m, 2048, 1024), 2 * m);
    EXPECT_EQ(toMesh(2 * m, 2048, 1024), m);
    // Column 2m - 1 is the second one of mesh column m - 1, so the round trip lands on its
    // neighbour. For m = 7: texture 13 gives mesh 6, which starts at texture 12. This inequality
    // is how a column that does not start a mesh column is told apart.
    EXPECT_NE(toTexture(toMesh(2 * m - 1, 2048, 1024), 2048, 1024), 2 * m - 1);
  }
  // A width that is no multiple of the mesh must still end inside it: 2999 × 1024 / 3000 = 1023.7,
  // cut to 1023, the last mesh column.
  EXPECT_EQ(toMesh(2999, 3000, 1024), 1023);
}

// ---- On the off-screen implementation -------------------------------------------------------

}  // namespace

// An explicit specialization has to stand in a namespace that encloses the template, which an
// unnamed one does not, hence the break between the two unnamed namespaces. It also has to come
// before the first use that would instantiate make().
template <>
inline UI::ScrollingSpectrogram3DRenderer*
spectrogram_test::GLRendererWindow<UI::ScrollingSpectrogram3DRenderer>::make() {
  return new UI::ScrollingSpectrogram3DRenderer(this);
}

namespace {

typedef spectrogram_test::GLRendererWindow<UI::ScrollingSpectrogram3DRenderer> Renderer3DWindow;

// Camera positions as axis and angle (the rotation handed over is
// (sin(angle / 2) × unit axis, cos(angle / 2))) with their translations.
struct Camera {
  // The angle is in radians. The axis may have any length but zero, because setCamera divides by
  // it.
  float angle, ax, ay, az, tx, ty;
};
// The axis has length 0.99 and is scaled to (-1, 0, 0), so the rotation handed over is (-sin 0.25,
// 0, 0, cos 0.25), about (-0.247, 0, 0, 0.969).
const Camera kFrontHigh = {0.5f, -0.99f, 0.0f, 0.0f, 0.0f, 0.0f};
// A turn of about 78 degrees around a slanted axis, with the picture shifted as well, so all three
// axis components and both translations take part.
const Camera kDiagonal = {1.364465f, -0.769502f, -0.384637f, -0.509824f, -0.465f, 0.234f};

// Tests call make() for a window with a configured renderer, feed columns under a Current scope
// and then draw. The window is a raw pointer owned by the fixture: a test that calls make() more
// than once has to delete it and set it to null in between.
class Renderer3DTest : public widget_test::WidgetFixture {
 protected:
  static constexpr float kRate = 48000.0f;
  static constexpr unsigned kFFT = 4096;
  // Bins run from 0 Hz up to and including half the sample rate: 2049 bins, 48000 / 4096 =
  // 11.71875 Hz apart.
  static constexpr unsigned kBins = kFFT / 2 + 1;

  void SetUp() override {
    if (!UI::Native::isOpenGLAvailable()) GTEST_SKIP() << "no off-screen OpenGL implementation";
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    useTestFonts();
  }
  // Runs after a skipped SetUp as well; the window is still null then, and deleting null does
  // nothing.
  void TearDown() override { delete window; }

  // Held around calls that create or fill GL objects. Tests that draw afterwards close the scope
  // first.
  typedef spectrogram_test::ContextScope Current;

  // Returns void because the ASSERT macros need it. The renderer exists only after the first draw,
  // so everything set on it comes after that; history is given in seconds and handed on in
  // samples, 2 s × 48000 = 96000.
  void make(int w, int h, int columns, int rows, double historySeconds = 2.0, bool multisample = false) {
    window = new Renderer3DWindow(frame, root, "Renderer3D");
    // Chosen ahead of the first draw, since that draw brings up the view and its renderer.
    window->setMultisample(multisample);
    window->setBounds(0, 0, w, h);
    widget_test::RecordingDrawContext dc;
    window->draw(dc);
    ASSERT_NE(window->getView(), nullptr);
    ASSERT_TRUE(window->renderer);
    ASSERT_TRUE(window->renderer->hasProgram());
    Current c(window);
    // The size goes in before the format, the order that every later resize in these tests
    // repeats.
    r().setTextureSize({columns, rows});
    r().setSpectrumFormat(kFFT, uint64_t(historySeconds * kRate), 1, kRate);
    r().setZoom(2.4f);
    r().setHeight(0.333f);
    // The starting camera of every test; those that need another one override it after make().
    setCamera(kFrontHigh);
  }

  void setCamera(const Camera& cam) {
    const float n = std::sqrt(cam.ax * cam.ax + cam.ay * cam.ay + cam.az * cam.az);
    // Dividing by the axis length here makes the quaternion unit length whatever the axis was: s²
    // × n² + cos² = 1.
    const float s = std::sin(cam.angle / 2) / n;
    const float q[4] = {cam.ax * s, cam.ay * s, cam.az * s, std::cos(cam.angle / 2)};
    r().setRotation(q);
    r().setTranslation(cam.tx, cam.ty);
  }

  UI::ScrollingSpectrogram3DRenderer& r() { return *window->renderer; }

  golden::Pixels draw() { return spectrogram_test::drawView(window); }

  // Maps -108 dB to 0 and -18 dB to 1; -40 dB becomes 0.756. The readout test turns it back with
  // (value - 1.2) × 90.
  static float normalized(double dB) { return float(dB / 90.0 + 1.2); }

  // A spectrum at floor dB with a plateau at top dB between lo and hi Hz.
  static std::vector<float> plateau(double floor, double top, double lo, double hi) {
    std::vector<float> v(kBins);
    for (unsigned k = 0; k < kBins; ++k) {
      // The centre frequency of bin k. Both limits are inclusive: 800 to 1250 Hz raises bins 69
      // (808.6 Hz) to 106 (1242.2 Hz).
      const double f = double(k) * kRate / kFFT;
      v[k] = normalized(f >= lo && f <= hi ? top : floor);
    }
    return v;
  }

  // The texels of one texture column of a plane.
  std::vector<float> readTextureColumn(unsigned plane, int column) {
    // Fetched at run time like the other GL entry points used here. If one is missing or the plane
    // has no texture the result is empty, so callers check the size before looking at values.
    const auto getTexImage = reinterpret_cast<void (*)(GLenum, GLint, GLenum, GLenum, GLvoid*)>(
        UI::Native::getOpenGLFunction("glGetTexImage"));
    const auto bind = reinterpret_cast<void (*)(GLenum, GLuint)>(UI::Native::getOpenGLFunction("glBindTexture"));
    if (!getTexImage || !bind || !r().getMagnitudeTexture(plane)) return {};
    const auto size = r().getTextureSize();
    // glGetTexImage returns the whole level, never a part, so the buffer must hold width × height
    // floats even for a single column.
    std::vector<float> all(size_t(size.first) * size_t(size.second));
    bind(GL_TEXTURE_2D, r().getMagnitudeTexture(plane));
    getTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_FLOAT, all.data());
    bind(GL_TEXTURE_2D, 0);
    std::vector<float> out(size_t(size.second));
    // Rows lie one after another, so the texels of one column are a full texture width apart:
    // texel (1, 2) of a texture 2048 wide is entry 2 × 2048 + 1 = 4097.
    for (int y = 0; y < size.second; ++y) out[size_t(y)] = all[size_t(y) * size_t(size.first) + size_t(column)];
    return out;
  }

  Renderer3DWindow* window = nullptr;
};

TEST_F(Renderer3DTest, MeshAndRingFollowTheTextureSize) {
  make(120, 80, 3000, 600);
  Current c(window);
  r().addPlane(0);
  // The mesh is capped at 1024 × 512, whatever the texture measures.
  EXPECT_EQ(r().getMeshSize(), UI::ScrollingSpectrogramRenderer::TextureSize(1024, 512));
  // The ring holds as many spectra as a mesh column can span texture columns, rounded up: 3000 /
  // 1024 = 2.93 gives 3.
  EXPECT_EQ(r().getRingLength(0), 3);
  r().setTextureSize({2048, 64});
  r().setSpectrumFormat(kFFT, uint64_t(2 * kRate), 1, kRate);
  // The plane added at the start survives the resize: its ring now measures 2048 / 1024 = 2
  // without another addPlane.
  EXPECT_EQ(r().getRingLength(0), 2);
  r().setTextureSize({256, 64});
  r().setSpectrumFormat(kFFT, uint64_t(2 * kRate), 1, kRate);
  EXPECT_EQ(r().getRingLength(0), 1);
  // Below the caps the mesh takes the texture's own size, which is also why the ring shrinks to
  // one.
  EXPECT_EQ(r().getMeshSize(), UI::ScrollingSpectrogramRenderer::TextureSize(256, 64));
}

TEST_F(Renderer3DTest, MeshColumnsTakeTheMaximumOfTheirTextureColumns) {
  make(120, 80, 2048, 64);
  Current c(window);
  r().addPlane(0);
  const std::vector<float> low(kBins, 0.2f), high(kBins, 0.7f), mid(kBins, 0.4f);
  r().writeColumn(0, 5, high);  // texture column 5 belongs to mesh column 2, not its first
  // Mesh column 2 spans texture columns 4 and 5. Heights are written only by the texture column
  // that starts a mesh column, and column 4 never arrived, so nothing has changed yet.
  EXPECT_EQ(r().readHeights(0, 2), std::vector<float>(64, 0.0f));
  r().writeColumn(0, 6, low);  // starts mesh column 3: max of columns 5 and 6
  // Each mesh column is stored twice, one mesh width apart, and both copies have to be updated
  // together.
  for (int copy : {3, 3 + 1024})
    for (float h : r().readHeights(0, copy)) EXPECT_FLOAT_EQ(h, 0.7f) << copy;
  // Starts mesh column 4. The ring of two now holds columns 6 (0.2) and 8 (0.4); the 0.7 of column
  // 5 has dropped out, so the maximum is 0.4.
  r().writeColumn(0, 8, mid);
  for (float h : r().readHeights(0, 4)) EXPECT_FLOAT_EQ(h, 0.4f);
  EXPECT_EQ(r().readHeights(0, 2), std::vector<float>(64, 0.0f));
}

TEST_F(Renderer3DTest, EqualWidthsUpdateTheirOwnMeshColumnAtOnce) {
  make(120, 80, 256, 64);
  Current c(window);
  r().addPlane(0);
  // With one texture column to each mesh column the ring has length one, every column starts a
  // mesh column, and the heights change with the same write.
  r().writeColumn(0, 17, std::vector<float>(kBins, 0.5f));
  for (float h : r().readHeights(0, 17)) EXPECT_FLOAT_EQ(h, 0.5f);
  for (float h : r().readHeights(0, 17 + 256)) EXPECT_FLOAT_EQ(h, 0.5f);
  EXPECT_EQ(r().readHeights(0, 16), std::vector<float>(64, 0.0f));
}

TEST_F(Renderer3DTest, PlanesFromNineAndColumnsPastTheTextureAreIgnored) {
  make(120, 80, 2048, 64);
  Current c(window);
  r().addPlane(0);
  // Planes 0 to 8 exist. Adding, writing and setting a range on plane 9 must all be harmless, and
  // its ring length reads 0.
  r().addPlane(9);
  r().writeColumn(9, 0, std::vector<float>(kBins, 0.5f));
  r().setValidRange(9, 0, 10);
  EXPECT_EQ(r().getRingLength(9), 0);
  // Ring of two: texture column 1 receives what the previous accepted write
  // computed; a write past the texture must not step the ring.
  r().writeColumn(0, 0, std::vector<float>(kBins, 0.3f));
  // The last column of the texture is 2047. Had this write been taken, the next one would store
  // its 0.9 in place of 0.3.
  r().writeColumn(0, 2048, std::vector<float>(kBins, 0.9f));
  r().writeColumn(0, 1, std::vector<float>(kBins, 0.6f));
  const std::vector<float> column = readTextureColumn(0, 1);
  ASSERT_EQ(column.size(), 64u);
  // Texture column 1 was written with 0.6 but shows the 0.3 of the write before it. The tolerance
  // is one step of an 8-bit texel.
  for (float v : column) EXPECT_NEAR(v, 0.3f, 1.0f / 255.0f);
}

TEST_F(Renderer3DTest, CameraValuesStayFinite) {
  make(120, 80, 256, 64);
  const float zero[4] = {0, 0, 0, 0};
  r().setRotation(zero);
  // A quaternion of length zero has no direction and becomes the identity. It is replaced, not
  // refused, so it is missing from the count at the end.
  EXPECT_EQ(r().getRotation(), (std::array<float, 4>{{0, 0, 0, 1}}));
  const float half[4] = {0, 0, 2, 0};
  r().setRotation(half);
  // Any other finite quaternion is scaled to unit length: (0, 0, 2, 0) becomes (0, 0, 1, 0).
  EXPECT_EQ(r().getRotation(), (std::array<float, 4>{{0, 0, 1, 0}}));
  const float bad[4] = {NAN, 0, 0, 1};
  r().setRotation(bad);
  r().setZoom(INFINITY);
  r().setHeight(NAN);
  r().setTranslation(NAN, 0.5f);
  EXPECT_EQ(r().getRotation(), (std::array<float, 4>{{0, 0, 1, 0}}));
  EXPECT_EQ(r().getZoom(), 2.4f);
  EXPECT_EQ(r().getHeight(), 0.333f);
  // One bad component refuses the pair, so the valid 0.5 is not taken either.
  EXPECT_EQ(r().getTranslation(), std::make_pair(0.0f, 0.0f));
  {
    Current c(window);
    r().addPlane(0);
    r().setScrollPosition(0, 0.25f);
    r().setScrollPosition(0, NAN);
  }
  EXPECT_EQ(r().getScrollPosition(0), 0.25f);
  // One each for rotation, zoom, height, translation and scroll position. A refused value leaves
  // the previous one in place.
  EXPECT_EQ(r().getRefusedCameraValues(), 5);
}

TEST_F(Renderer3DTest, TrackballAreaIsTheSquareAroundTheSphere) {
  make(200, 100, 256, 64);
  const auto rect = r().getTrackballRect(200, 100);
  // The rectangle is ((left, right), (top, bottom)) style pairs, x first. Width and height have to
  // agree even though the view is twice as wide as high.
  EXPECT_EQ(rect.first.second - rect.first.first, rect.second.second - rect.second.first);
  // Centred on the view's centre with no translation.
  EXPECT_NEAR((rect.first.first + rect.first.second) / 2.0, 100.0, 1.0);
  EXPECT_NEAR((rect.second.first + rect.second.second) / 2.0, 50.0, 1.0);
}

TEST_F(Renderer3DTest, FrequencyTicksFollowTheLabelTables) {
  make(320, 240, 256, 64);
  draw();
  const std::vector<String>& labels = r().getFreqAxis().getLabelTexts();
  ASSERT_GE(labels.size(), 4u);
  EXPECT_EQ(labels[0], String("Hz"));
  EXPECT_EQ(labels[1], String("100"));
  EXPECT_EQ(labels[2], String("1000"));
  EXPECT_EQ(labels[3], String("10000"));
  // Neither end of the decades gets a label: 0 has none, and 100000 Hz lies above the 24000 Hz the
  // spectrum reaches.
  for (const String& l : labels) {
    EXPECT_NE(l, String("0"));
    EXPECT_NE(l, String("100000"));
  }
  // Every labelled major tick has its segment; unlabelled and minor ones add more.
  EXPECT_GT(r().getFreqAxis().getLineVertexCount(), int(2 * labels.size()));
}

// Seen from above the frequency axis stands upright on screen: zoomed far
// in, 990 Hz and 1000 Hz lie more than 3 pixels apart and the minor ticks
// take the fine steps; seen end-on (the axis pointing at the eye) only its
// line and title remain.
TEST_F(Renderer3DTest, FrequencyTicksFollowTheAxisOnScreen) {
  const float above[4] = {0, 0, 0, 1};
  // The sine and cosine of 45 degrees, so endOn is a quarter turn about x. It points model y,
  // along which frequency runs, at the eye; the identity leaves y upright on screen.
  const float s = std::sqrt(0.5f);
  const float endOn[4] = {s, 0, 0, s};
  struct Case {
    const char* name;
    const float* rotation;
    float zoom, tx;
    int minSegments, maxSegments;
    size_t labels;
  } cases[] = {
      {"coarse", above, 1.0f, 0.0f, 10, 60, 0},
      {"fine", above, 30.0f, 0.0f, 200, 400, 0},
      {"end-on", endOn, 2.0f, -2.02f, 1, 1, 1},
  };
  for (const Case& c : cases) {
    make(300, 600, 64, 32);
    {
      Current cur(window);
      r().setRotation(c.rotation);
      r().setZoom(c.zoom);
      r().setTranslation(c.tx, 0.0f);
    }
    draw();
    const UI::PerspectiveFreqAxis& axis = r().getFreqAxis();
    // Two vertices make one segment, hence the halving.
    EXPECT_GE(axis.getLineVertexCount() / 2, c.minSegments) << c.name;
    EXPECT_LE(axis.getLineVertexCount() / 2, c.maxSegments) << c.name;
    // A label count of 0 in the table means that the labels are not checked.
    if (c.labels) { EXPECT_EQ(axis.getLabelTexts(), std::vector<String>{String("Hz")}) << c.name; }
    delete window;
    // Set to null so that make() starts afresh and TearDown does not delete the same window twice.
    window = nullptr;
  }
}

TEST_F(Renderer3DTest, AnUnchangedViewDoesNotRebuildTheAxes) {
  make(200, 150, 256, 64);
  draw();
  // The first draw builds each axis exactly once. The second, with nothing changed, must leave
  // both counts alone.
  const int f = r().getFreqAxis().getRebuildCount(), t = r().getTimeAxis().getRebuildCount();
  EXPECT_EQ(f, 1);
  EXPECT_EQ(t, 1);
  draw();
  EXPECT_EQ(r().getFreqAxis().getRebuildCount(), f);
  EXPECT_EQ(r().getTimeAxis().getRebuildCount(), t);
  {
    Current c(window);
    // The height enters the view transform, so one change rebuilds both axes, and once only.
    r().setHeight(0.5f);
  }
  draw();
  EXPECT_EQ(r().getFreqAxis().getRebuildCount(), f + 1);
  EXPECT_EQ(r().getTimeAxis().getRebuildCount(), t + 1);
}

TEST_F(Renderer3DTest, TimeLabelsCarryTheirUnitOnTheFirst) {
  // History length, the unit, and the colons of every label.
  struct Case {
    double seconds;
    const char* unit;
    size_t colons;
  } cases[] = {{10.0, " s", 0}, {120.0, " hms", 1}, {4000.0, " hms", 2}};
  for (const Case& c : cases) {
    make(320, 240, 256, 64, c.seconds);
    draw();
    const std::vector<String>& labels = r().getTimeAxis().getLabelTexts();
    ASSERT_GE(labels.size(), 2u) << c.seconds;
    for (size_t i = 0; i < labels.size(); ++i) {
      std::string text = labels[i].StdString();
      if (i == 0) {
        const std::string unit(c.unit);
        ASSERT_GT(text.size(), unit.size());
        EXPECT_EQ(text.substr(text.size() - unit.size()), unit) << text;
        // The unit is cut off the first label so that the checks below treat it like the others:
        // no space left, and the same number of colons as every label of that history.
        text.resize(text.size() - unit.size());
      }
      EXPECT_EQ(text.find(' '), std::string::npos) << text;
      EXPECT_EQ(size_t(std::count(text.begin(), text.end(), ':')), c.colons) << text;
    }
    delete window;
    window = nullptr;
  }
}

// However the camera, the zoom or the history stretch the time axis, it
// gets at most kMaxTicks major ticks (each with four minor ones): a view
// whose 30-pixel step would give more takes a wider step, and the axis
// counts it. An ordinary view never needs it.
TEST_F(Renderer3DTest, TimeTicksStayBoundedWhateverTheView) {
  const float above[4] = {0, 0, 0, 1};
  // One segment for the axis line, then five for each major tick with its four minor ones. The
  // extra major tick leaves room for minor ticks beyond the outermost labelled ones.
  const int kMaxSegments = 1 + 5 * (UI::PerspectiveTimeAxis::kMaxTicks + 1);
  // The last rows go to the edge of float: a zoom of 3e38 is just below the largest float, so
  // products with it overflow, and at 6.6e7 seconds neighbouring floats are 4 seconds apart.
  // Neither counts as a widened step.
  struct Case {
    const char* name;
    float zoom;
    double seconds;
    bool widened;
  } cases[] = {
      {"ordinary", 2.4f, 2.0, false},
      {"zoomed far in", 2.4e5f, 2.0, true},
      {"zoomed to the float limit", 1e30f, 2.0, true},
      {"overflowing transform", 3e38f, 2.0, false},
      {"history of years", 2.4f, 1e9, false},
      {"history at the float step", 2.4f, 6.6e7, false},
  };
  for (const Case& c : cases) {
    make(320, 240, 64, 32, c.seconds);
    {
      Current cur(window);
      r().setRotation(above);
      r().setZoom(c.zoom);
    }
    draw();
    const UI::PerspectiveTimeAxis& axis = r().getTimeAxis();
    EXPECT_EQ(axis.getRebuildCount(), 1) << c.name;
    EXPECT_LE(axis.getLineVertexCount() / 2, kMaxSegments) << c.name;
    EXPECT_EQ(axis.getWidenedSteps(), c.widened ? 1 : 0) << c.name;
    delete window;
    window = nullptr;
  }
}

// Seen from straight above (no rotation) the floor fills the middle of the
// view, model x running left to right.
TEST_F(Renderer3DTest, WhichPlanesAndStripsAreDrawn) {
  // Model x from -1 to 1 covers 64 columns, so the three probes look at columns 16, 32 and 48. A
  // range whose first exceeds its last wraps: 40 to 24 covers 40 to 63 and 0 to 24 and leaves the
  // middle dark. The visible flags count only while sondrels is set, and plane 8 is then not drawn
  // at all.
  struct Case {
    const char* name;
    unsigned plane;
    float first, last;
    bool sondrels, visible;
    // Lit at a quarter, the middle and three quarters of the surface.
    bool left, middle, right;
  } cases[] = {
      {"whole ring", 0, 0, 63, false, false, true, true, true},
      {"empty valid range", 0, 0, 0, false, false, false, false, false},
      {"middle only", 0, 24, 40, false, false, false, true, false},
      {"wrapped range", 0, 40, 24, false, false, true, false, true},
      {"own plane among sources", 8, 0, 63, true, true, false, false, false},
      {"hidden source", 3, 0, 63, true, false, false, false, false},
      {"visible source", 3, 0, 63, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    make(200, 100, 64, 32);
    window->sondrels = c.sondrels;
    window->visible.fill(c.visible);
    {
      Current cur(window);
      const float none[4] = {0, 0, 0, 1};
      r().setRotation(none);
      r().setZoom(1.0f);
      r().addPlane(c.plane);
      // An all-white map makes a drawn pixel exactly white whatever its magnitude, so the test for
      // a lit point does not depend on the level written.
      r().setColorMap(c.plane, std::vector<uint32_t>(256, 0xFFFFFFFFu));
      for (int x = 0; x < 64; ++x) r().writeColumn(c.plane, uint32_t(x), std::vector<float>(kBins, 0.5f));
      r().setValidRange(c.plane, c.first, c.last);
    }
    const golden::Pixels p = draw();
    float t[16];
    r().getTransformMatrix(t);
    const auto lit = [&](float modelX) {
      const UI::Perspective::WindowPoint w = UI::Perspective::project(t, modelX, 0.0f, 0.0f, 200, 100);
      // Window coordinates count y from the bottom, the pixel array counts rows from the top: a y
      // of 30 in a view 100 high is row 69.
      const int x = int(w.x), y = 100 - 1 - int(w.y);
      return (p.argb[size_t(y) * 200 + size_t(x)] & 0xFFFFFFu) == 0xFFFFFFu;
    };
    EXPECT_EQ(lit(-0.5f), c.left) << c.name;
    EXPECT_EQ(lit(0.0f), c.middle) << c.name;
    EXPECT_EQ(lit(0.5f), c.right) << c.name;
    delete window;
    window = nullptr;
  }
}

TEST_F(Renderer3DTest, ASurfaceShaderThatDoesNotBuildLeavesABlackView) {
  const std::string folder = ::testing::TempDir() + "/spectrogram-broken-3d-shader";
  // The override folder mirrors the resource paths, so only the file written here replaces the
  // regular one.
  std::filesystem::create_directories(folder + "/UI/Shaders");
  {
    FILE* f = std::fopen((folder + "/UI/Shaders/ScrollingSpectrogram_3d.vert").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("#version 120\nvoid main() { not glsl }\n", f);
    std::fclose(f);
  }
  Util::ResourceManager::GetInstance().SetOverrideFolder(Util::FolderPath(String(folder.c_str())));
  // make() cannot be used, because it asserts that the program was built.
  window = new Renderer3DWindow(frame, root, "Renderer3D");
  window->setBounds(0, 0, 40, 30);
  widget_test::RecordingDrawContext dc;
  window->draw(dc);
  // Reset before the next ASSERT, which could return from the test and leave the broken shader in
  // place for the tests that follow.
  Util::ResourceManager::GetInstance().SetOverrideFolder(checked_value<Util::FolderPath>());
  ASSERT_TRUE(window->renderer);
  EXPECT_FALSE(r().hasProgram());
  {
    Current c(window);
    // Without a program the renderer still has to accept sizes, planes and columns; only drawing
    // is left out.
    r().setTextureSize({32, 16});
    r().setSpectrumFormat(kFFT, uint64_t(2 * kRate), 1, kRate);
    r().addPlane(0);
    for (int x = 0; x < 32; ++x) r().writeColumn(0, uint32_t(x), std::vector<float>(kBins, 0.5f));
    r().setValidRange(0, 0, 31);
  }
  // The pointer is put inside the view so that the draw has a reason to attempt a readout.
  window->mouse = UI::SpectrogramMousePoint{20, 15, true};
  const golden::Pixels p = draw();
  for (uint32_t c : p.argb) ASSERT_EQ(c, 0xFF000000u);
  checked_value<float> f, pos, mag;
  r().getReadout(f, pos, mag);
  EXPECT_FALSE(f.valid() || pos.valid() || mag.valid());
  // The axes are not built either, which is why the whole picture is opaque black.
  EXPECT_EQ(r().getFreqAxis().getRebuildCount(), 0);
}

TEST_F(Renderer3DTest, AddingToAnOccupiedSlotStartsAFreshPlane) {
  make(120, 80, 64, 32);
  Current c(window);
  r().addPlane(2);
  r().writeColumn(2, 5, std::vector<float>(kBins, 0.5f));
  const GLuint before = r().getMagnitudeTexture(2);
  r().addPlane(2);
  // The heights of the first plane are gone, although the slot number is the same.
  EXPECT_EQ(r().readHeights(2, 5), std::vector<float>(32, 0.0f));
  const auto isTexture = reinterpret_cast<GLboolean (*)(GLuint)>(UI::Native::getOpenGLFunction("glIsTexture"));
  ASSERT_TRUE(isTexture);
  // GL may hand the freed name straight out again, and then it denotes the new texture. Only when
  // the names differ can the old one be shown to be deleted.
  if (r().getMagnitudeTexture(2) != before) { EXPECT_FALSE(isTexture(before)); }
}

// The point under the mouse is unprojected from the depth read back; a
// view that cannot place it (the pointer off the surface, a singular or
// near-singular transform, a height or sample rate the surface cannot
// scale by) reads nothing, never a value that is not finite.
TEST_F(Renderer3DTest, TheReadoutIsFiniteOrEmpty) {
  struct Case {
    const char* name;
    float zoom, height, rate;
    int x;
    bool reads;
  } cases[] = {
      {"ordinary", 8.0f, 0.333f, kRate, 50, true},
      {"off the surface", 1.0f, 0.333f, kRate, 2, false},
      {"zoom 0: singular", 0.0f, 0.333f, kRate, 50, false},
      {"near-singular zoom", 1e-30f, 0.333f, kRate, 50, false},
      {"mirrored zoom", -8.0f, 0.333f, kRate, 50, true},
      {"height below the float step", 8.0f, 1e-45f, kRate, 50, true},
      {"no height", 8.0f, 0.0f, kRate, 50, false},
      {"rate not a number", 8.0f, 0.333f, NAN, 50, false},
      {"infinite rate", 8.0f, 0.333f, INFINITY, 50, false},
  };
  for (const Case& c : cases) {
    make(100, 80, 64, 32);
    {
      Current cur(window);
      const float none[4] = {0, 0, 0, 1};
      r().setRotation(none);
      r().setZoom(c.zoom);
      r().setHeight(c.height);
      // The history length uses the fixture's rate, not the one under test: converting NaN or
      // infinity to an integer is undefined.
      r().setSpectrumFormat(kFFT, uint64_t(2 * kRate), 1, c.rate);
      r().addPlane(0);
      for (int x = 0; x < 64; ++x) r().writeColumn(0, uint32_t(x), std::vector<float>(kBins, 0.5f));
      r().setValidRange(0, 0, 63);
    }
    // The mouse is set before the draw because the readout is taken while drawing.
    window->mouse = UI::SpectrogramMousePoint{c.x, 40, true};
    draw();
    checked_value<float> f, pos, mag;
    r().getReadout(f, pos, mag);
    // The three values come as a set: a view that cannot place the point leaves all of them empty.
    EXPECT_EQ(f.valid(), c.reads) << c.name;
    EXPECT_EQ(pos.valid(), c.reads) << c.name;
    EXPECT_EQ(mag.valid(), c.reads) << c.name;
    for (const checked_value<float>& v : {f, pos, mag})
      if (v.valid()) { EXPECT_TRUE(std::isfinite(v.get())) << c.name; }
    delete window;
    window = nullptr;
  }
}

class Renderer3DPictureTest : public Renderer3DTest {
 protected:
  // A landscape rising from the oldest column to the newest, with a plateau
  // around 1 kHz.
  void landscape() {
    Current c(window);
    r().addPlane(0);
    std::vector<uint32_t> map(256);
    // Opaque colours with red rising, blue falling and green going from 64 to 64 + 191 = 255, so
    // no channel spills into the next byte. Entry 0 is 0xFF0040FF.
    for (unsigned i = 0; i < 256; ++i) map[i] = 0xFF000000u | (i << 16) | ((64 + i * 3 / 4) << 8) | (255 - i);
    r().setColorMap(0, map);
    const int columns = r().getTextureSize().first;
    // The floor climbs from -100 dB at column 0 to about -70.2 dB at column 127 of 128, while the
    // plateau stays at -40 dB throughout.
    for (int x = 0; x < columns; ++x)
      r().writeColumn(0, uint32_t(x), plateau(-100.0 + 30.0 * x / columns, -40.0, 800.0, 1250.0));
    r().setScrollPosition(0, 0.0f);
    r().setValidRange(0, 0.0f, float(columns - 1));
  }
};

TEST_F(Renderer3DPictureTest, FrontHighWithAxes) {
  make(240, 160, 128, 64);
  landscape();
  EXPECT_TRUE(spectrogram_test::looksLikeGolden(draw(), "spectrogram-3d-front-high"));
  // An ordinary camera must get by with the regular tick spacing.
  EXPECT_EQ(r().getTimeAxis().getWidenedSteps(), 0);
}

TEST_F(Renderer3DPictureTest, DiagonalWithAxes) {
  make(240, 160, 128, 64);
  {
    Current c(window);
    setCamera(kDiagonal);
  }
  landscape();
  EXPECT_TRUE(spectrogram_test::looksLikeGolden(draw(), "spectrogram-3d-diagonal"));
  EXPECT_EQ(r().getTimeAxis().getWidenedSteps(), 0);
}

// With and without multisampling ("High" draws with 4 samples).
TEST_F(Renderer3DPictureTest, DepthPickReadsThePlateauAtOneKilohertz) {
  for (bool multisample : {false, true}) {
    make(240, 160, 128, 64, 2.0, multisample);
    landscape();
    draw();  // the viewport of the view
    for (float modelX : {0.0f, 0.5f}) {
      float t[16];
      r().getTransformMatrix(t);
      // Lane positions run from 0 to 1000 and model y from -1 to 1, so lane 500 is the middle, 0.
      // The height below is the normalized level times the height factor: 0.756 × 0.333 = 0.252.
      const float y = float(r().getFreqAxis().getScale().getLanePositionForFreq(1000.0) / 500.0 - 1.0);
      const UI::Perspective::WindowPoint p =
          UI::Perspective::project(t, modelX, y, normalized(-40.0) * r().getHeight(), 240, 160);
      // The pixel holding the point (window coordinates carry half a pixel).
      window->mouse = UI::SpectrogramMousePoint{int(std::floor(p.x - 0.5f)), 160 - 1 - int(std::floor(p.y - 0.5f)), true};
      // Drawn again, since the depth is read back during the draw that knows the pointer.
      draw();
      checked_value<float> f, pos, mag;
      r().getReadout(f, pos, mag);
      ASSERT_TRUE(f.valid() && pos.valid() && mag.valid()) << modelX << " " << multisample;
      EXPECT_NEAR((double(mag.get()) - 1.2) * 90.0, -40.0, 0.5);
      const UI::FreqScale& axis = r().getFreqAxis().getScale();
      const double rows = double(r().getMeshSize().second);
      const double delta =
          (axis.getLanePositionForFreq(f.get()) - axis.getLanePositionForFreq(1000.0)) / 1000.0 * rows;
      // The frequency may be off by one mesh row, measured along the axis scale because rows are
      // not evenly spaced in Hz.
      EXPECT_LE(std::fabs(delta), 1.0) << f.get();
      // Position is in samples: model x 0 is 48000 and 0.5 is 72000 of the 96000 in the history.
      // The tolerance is two columns, 2 × 750 = 1500 samples.
      EXPECT_NEAR(pos.get(), (modelX + 1.0) / 2.0 * 2.0 * kRate, 2.0 / 128.0 * 2.0 * kRate);
    }
    // Over the background nothing is read.
    window->mouse = UI::SpectrogramMousePoint{2, 2, true};
    draw();
    checked_value<float> f, pos, mag;
    r().getReadout(f, pos, mag);
    EXPECT_FALSE(f.valid() || pos.valid() || mag.valid());
    delete window;
    window = nullptr;
  }
}

// A renderer made in a context its predecessor drew in (a rebuild after an
// FFT change) draws its first frame with the same samples as every later one.
TEST_F(Renderer3DPictureTest, ARebuiltRendererDrawsItsFirstFrameMultisampled) {
  make(240, 160, 128, 64, 2.0, true);
  landscape();
  draw();
  // The second frame is the reference, so nothing peculiar to a first frame gets into it.
  const golden::Pixels steady = draw();
  {
    Current c(window);
    // Cleared first so that the old renderer is destroyed before the new one is constructed; a
    // single reset with the new object would have both alive at once.
    window->renderer.reset();
    window->renderer.reset(new UI::ScrollingSpectrogram3DRenderer(window));
    // The new renderer knows none of the earlier settings, so they repeat those of make(),
    // followed by the same landscape.
    r().setTextureSize({128, 64});
    r().setSpectrumFormat(kFFT, uint64_t(2.0 * kRate), 1, kRate);
    r().setZoom(2.4f);
    r().setHeight(0.333f);
    setCamera(kFrontHigh);
  }
  landscape();
  const golden::Pixels first = draw();
  ASSERT_EQ(first.argb.size(), steady.argb.size());
  size_t differing = 0;
  // Pixels are compared exactly, without tolerance: both frames come from the same context and the
  // same input.
  for (size_t i = 0; i < first.argb.size(); ++i) differing += first.argb[i] != steady.argb[i] ? 1 : 0;
  EXPECT_EQ(differing, 0u);
}

// The pixel read is the one under the pointer, also on the top row and the
// right-hand column of the view.
TEST_F(Renderer3DTest, DepthPickReadsThePixelUnderThePointer) {
  make(100, 80, 64, 32);
  {
    Current c(window);
    const float none[4] = {0, 0, 0, 1};
    r().setRotation(none);
    r().setZoom(8.0f);  // the floor covers the whole view
    r().addPlane(0);
    for (int x = 0; x < 64; ++x) r().writeColumn(0, uint32_t(x), std::vector<float>(kBins, 0.5f));
    r().setValidRange(0, 0, 63);
  }
  struct Case {
    int x, y;
  } cases[] = {{50, 0}, {99, 40}, {0, 79}, {50, 40}};
  // Top row, right-hand column, bottom left corner and an inner pixel. An offset of one pixel, or
  // a flipped y, would reach outside the view at one of the edges.
  for (const Case& c : cases) {
    window->mouse = UI::SpectrogramMousePoint{c.x, c.y, true};
    draw();
    checked_value<float> f, pos, mag;
    r().getReadout(f, pos, mag);
    ASSERT_TRUE(mag.valid()) << c.x << "," << c.y;
    // The surface is flat at 0.5, so the same magnitude is due at every pixel.
    EXPECT_NEAR(mag.get(), 0.5f, 0.01f);
  }
}

// ---- In the widget ------------------------------------------------------------------------

class Spectrogram3DWidgetTest : public widget_test::HostedFixture {
 protected:
  void SetUp() override {
    if (!UI::Native::isOpenGLAvailable()) GTEST_SKIP() << "no off-screen OpenGL implementation";
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
  }
  // The widget goes here, while the instance whose meters and state it was given is still alive;
  // members are destroyed only after TearDown.
  void TearDown() override { delete widget; }

  MeteringTest::Instance instance;
  UI::ScrollingSpectrogram* widget = nullptr;
};

TEST_F(Spectrogram3DWidgetTest, TheWidgetDrawsItsOwnMeterInPerspective) {
  using Hud = DSP::HudState::HudState;
  using Result = Ormelin::DSP::Meter::StreamingSpectrogram::StreamingSpectrogramMeterResult;
  UI::ManualUIClock clock(5000);
  Hud& state = *instance.set().GetState();
  // Set before the widget is constructed, so that its first draw already makes the perspective
  // renderer.
  state.SetBoolParam(DSP::kUIThread, Hud::kSpectrogramIs2D, false);
  state.SetEnumParam(DSP::kUIThread, Hud::kRenderQuality, 2);
  widget = new UI::ScrollingSpectrogram(frame, root, instance.set().GetGlobal(), instance.set().GetSpectrogram(), &state);
  widget->setBounds(0, 0, 200, 120);
  widget_test::RecordingDrawContext dc;
  widget->draw(dc);
  auto* r = dynamic_cast<UI::ScrollingSpectrogram3DRenderer*>(widget->getRenderer());
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(r->hasProgram());
  // The default camera: a quarter turn's half about x.
  const std::array<float, 4> q = r->getRotation();
  EXPECT_NEAR(q[0], -0.38268343f, 1e-6f);
  EXPECT_NEAR(q[3], 0.92387953f, 1e-6f);

  std::vector<Result> results(60);
  // Holds pointers into results, which is sized up front and never grows, so they stay valid.
  std::vector<Result*> batch;
  for (size_t k = 0; k < results.size(); ++k) {
    results[k].column.assign(2049, -40.0f);
    // Positions advance by exactly samplesPerColumn, so the 60 results join up without gaps or
    // overlaps.
    results[k].position = int64_t(k) * 1024;
    results[k].positionValid = true;
    results[k].samplesPerColumn = 1024;
    batch.push_back(&results[k]);
  }
  widget->onResults(instance.set().GetSpectrogram(), batch);
  for (int i = 0; i < 3; ++i) {
    widget->NonAudioTick();
    clock.advance(16);
  }
  const std::vector<uint32_t> pixels = widget->getView()->getFrontBuffer();
  size_t lit = 0;
  for (uint32_t c : pixels) lit += (c & 0xFFFFFFu) != 0 ? 1 : 0;
  // More than one pixel in twenty has to be other than black, which a blank view would fail.
  EXPECT_GT(lit, pixels.size() / 20);  // surface and axes
  EXPECT_GE(r->getFreqAxis().getRebuildCount(), 1);
}

}  // namespace
