// The scrolling spectrogram on a metering plug-in made in process: its
// history geometry, the intake of spectrum columns, the display tick, planes,
// focus and colours, the crash guard and the bundle's events. A recording
// renderer stands in for the OpenGL one where the test reads what was written.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/ResourceManager.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Tapped/tests/FakeBundle.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "Varnel/plugin/src/VarnelPlugin/Entry/tests/MeteringTestSupport.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogram.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/SpectrogramColors.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/UIClock.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using Hud = DSP::HudState::HudState;
using Meter = Ormelin::DSP::Meter::StreamingSpectrogram::StreamingSpectrogram;
using Result = Ormelin::DSP::Meter::StreamingSpectrogram::StreamingSpectrogramMeterResult;
using Renderer = UI::ScrollingSpectrogramRenderer;

// Keeps what the widget hands over.
class RecordingRenderer : public Renderer {
 public:
  // One call of writeColumn, with its own copy of the values, so that tests can check the number
  // and order of the writes as well as their content.
  struct Write {
    unsigned plane;
    uint32_t column;
    std::vector<float> values;
  };
  // One call of setSpectrumFormat. The calls are appended, so the format in force is the last
  // entry.
  struct Format {
    uint32_t fft;
    uint64_t samples;
    uint32_t type;
    float rate;
  };

  void setSpectrumFormat(uint32_t fft, uint64_t samples, uint32_t type, float rate) override {
    formats.push_back({fft, samples, type, rate});
  }
  void writeColumn(unsigned plane, uint32_t column, const std::vector<float>& values) override {
    writes.push_back({plane, column, values});
  }
  void addPlane(unsigned plane) override { planes.insert(plane); }
  void removePlane(unsigned plane) override { planes.erase(plane); }
  TextureSize getTextureSize() const override { return size; }
  void setTextureSize(TextureSize s) override { size = s; }
  // A plane that was never scrolled reads as 0, without an entry being made for it.
  float getScrollPosition(unsigned plane) const override {
    const auto it = scroll.find(plane);
    return it == scroll.end() ? 0.0f : it->second;
  }
  void setScrollPosition(unsigned plane, float p) override { scroll[plane] = p; }
  void render(const UI::SpectrogramRenderTarget&, const UI::SpectrogramMousePoint&) override { ++renders; }
  // Keeps the latest range of each plane. A plane without an entry never had a range set, which
  // the test without history columns relies on.
  void setValidRange(unsigned plane, float first, float last) override { valid[plane] = {first, last}; }
  // The four values are copied because the array belongs to the caller.
  void setRotation(const float q[4]) override { rotation.assign(q, q + 4); }
  void setTranslation(float x, float y) override { translation = {x, y}; }
  void setZoom(float z) override { zoom = z; }
  void setHeight(float h) override { height = h; }
  void setColorMap(unsigned plane, const std::vector<uint32_t>& colors) override { maps[plane] = colors; }
  // A 200-pixel square from the view's corner.
  std::pair<PixelRange, PixelRange> getTrackballRect(int, int) const override { return {{0, 199}, {0, 199}}; }
  // Clears all three values, so a widget on this renderer gets no readout. The test of the readout
  // uses the real renderer instead.
  void getReadout(checked_value<float>& f, checked_value<float>& p, checked_value<float>& m) const override {
    f = p = m = checked_value<float>();
  }
  UI::FreqScale* getFreqScale() const override { return nullptr; }
  void getRowExtents(std::vector<std::pair<float, float>>&) const override {}
  bool isLayoutAnimating() override { return false; }

  std::vector<Write> writes;
  std::vector<Format> formats;
  std::set<unsigned> planes;
  // No real texture has this size, so a value that the widget set can be told from the initial
  // one.
  TextureSize size{-1, -1};
  std::map<unsigned, float> scroll;
  std::map<unsigned, std::pair<float, float>> valid;
  std::map<unsigned, std::vector<uint32_t>> maps;
  std::vector<float> rotation;
  std::pair<float, float> translation{0.0f, 0.0f};
  float zoom = 0, height = 0;
  int renders = 0;
};

// The widget under test with its two renderer factories replaced. The static flags choose between
// the recording and the OpenGL renderer, and a test sets them before make(), since the widget
// creates its renderer while it is drawn.
class TestSpectrogram : public UI::ScrollingSpectrogram {
 public:
  using ScrollingSpectrogram::ScrollingSpectrogram;
  std::unique_ptr<Renderer> create2DRenderer() override {
    return recording2D ? std::unique_ptr<Renderer>(new RecordingRenderer) : ScrollingSpectrogram::create2DRenderer();
  }
  std::unique_ptr<Renderer> create3DRenderer() override {
    return recording3D ? std::unique_ptr<Renderer>(new RecordingRenderer) : ScrollingSpectrogram::create3DRenderer();
  }
  // Null both when there is no renderer and when an OpenGL renderer is in use.
  RecordingRenderer* recording() const { return dynamic_cast<RecordingRenderer*>(getRenderer()); }
  // Called after each guard hook has reached the host.
  void onBeforeMakeCurrent() override {
    // The base class goes first, so that its call is already the last one in the host's list when
    // hooked looks there.
    ScrollingSpectrogram::onBeforeMakeCurrent();
    if (hooked) hooked();
  }
  void onAfterClearCurrent() override {
    ScrollingSpectrogram::onAfterClearCurrent();
    if (hooked) hooked();
  }
  // Empty unless a test sets it. A test whose function captures local variables must clear it
  // before they go, because the fixture deletes the widget later.
  std::function<void()> hooked;
  static bool recording2D, recording3D;
};
bool TestSpectrogram::recording2D = true;
bool TestSpectrogram::recording3D = true;

// An OpenGL window whose context holds textures of its own, named as
// another context's first objects are.
class BystanderWindow : public UI::NativeOpenGLWindow {
 public:
  using NativeOpenGLWindow::NativeOpenGLWindow;
  void renderGL(const UI::Rect&) override {}
  void onReshape() override {}
  void onClearGLContext() override {}
  void onPrepareOpenGL() override {
    const bool made = makeCurrent();
    // The functions are looked up by name and called while this window's context is current, so
    // that the textures belong to it.
    const auto gen = reinterpret_cast<void (*)(GLsizei, GLuint*)>(UI::Native::getOpenGLFunction("glGenTextures"));
    const auto bind = reinterpret_cast<void (*)(GLenum, GLuint)>(UI::Native::getOpenGLFunction("glBindTexture"));
    gen(GLsizei(textures.size()), textures.data());
    // glGenTextures merely reserves names. A name becomes a texture when it is first bound, and
    // glIsTexture says false until then.
    for (GLuint t : textures) bind(GL_TEXTURE_2D, t);
    bind(GL_TEXTURE_2D, 0);
    if (made) clearCurrent();
  }
  // How many of its textures its context still holds.
  int livingTextures() {
    const bool made = makeCurrent();
    const auto isTexture = reinterpret_cast<GLboolean (*)(GLuint)>(UI::Native::getOpenGLFunction("glIsTexture"));
    int n = 0;
    // If another renderer deleted its objects while this context was current, equal names would
    // hit these textures and the count would fall below 8.
    for (GLuint t : textures) n += isTexture(t) ? 1 : 0;
    if (made) clearCurrent();
    return n;
  }
  std::array<GLuint, 8> textures{};
};

class SpectrogramFixture : public widget_test::HostedFixture {
 protected:
  void SetUp() override {
    if (!UI::Native::isOpenGLAvailable()) GTEST_SKIP() << "no off-screen OpenGL implementation";
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    // The flags are static and outlive a test, so one that turned them off must not affect the
    // next.
    TestSpectrogram::recording2D = TestSpectrogram::recording3D = true;
    // The counter is shared by all widgets of the process. TearDown therefore checks the increase
    // since this point, not the value itself.
    abandonedBefore = UI::ScrollingSpectrogram::getAbandonedRenderers();
  }
  void TearDown() override {
    // Deleting the widget can itself leave a renderer behind, so it has to come before the count
    // is compared. Tests that delete the widget themselves set the pointer to null, which makes
    // this a no-op.
    delete widget;
    widget = nullptr;
    EXPECT_EQ(UI::ScrollingSpectrogram::getAbandonedRenderers() - abandonedBefore, expectedAbandoned)
        << "renderers left to a context that could not be made current";
  }

  Hud& state() { return *instance.set().GetState(); }
  Meter& meter() { return *instance.set().GetSpectrogram(); }
  DSP::Varnel::Varnel& global() { return *instance.set().GetGlobal(); }
  void setBool(unsigned index, bool v) { state().SetBoolParam(DSP::kUIThread, index, v); }
  void setEnum(unsigned index, unsigned v) { state().SetEnumParam(DSP::kUIThread, index, v); }

  // The widget over w × h pixels, with its view and renderer made.
  TestSpectrogram* make(int w = 400, int h = 200) {
    widget = new TestSpectrogram(frame, root, &global(), &meter(), &state());
    widget->setBounds(0, 0, w, h);
    widget_test::RecordingDrawContext dc;
    widget->draw(dc);
    return widget;
  }
  RecordingRenderer& rec() {
    RecordingRenderer* r = widget->recording();
    EXPECT_NE(r, nullptr);
    static RecordingRenderer none;
    return r ? *r : none;
  }

  // A column of the own meter: every bin at `dB`, `peak` at bin 5.
  static Result column(int64_t position, float dB, float peak, int32_t samples = 1024) {
    Result r;
    // 2049 is 4096 / 2 + 1, the number of bins of the default FFT size.
    r.column.assign(2049, dB);
    r.column[5] = peak;
    r.position = position;
    r.positionValid = true;
    // The default of 1024 samples is the hop of a 4096-point FFT at 75 % overlap. Positions count
    // samples too, so consecutive columns lie 1024 apart.
    r.samplesPerColumn = samples;
    return r;
  }
  // The batch holds pointers into the caller's vector, which has to stay unchanged until onResults
  // returns.
  void deliver(std::vector<Result>& results) {
    std::vector<Result*> batch;
    for (Result& r : results) batch.push_back(&r);
    widget->onResults(&meter(), batch);
  }

  MeteringTest::Instance instance;
  TestSpectrogram* widget = nullptr;
  int abandonedBefore = 0, expectedAbandoned = 0;
};

TEST_F(SpectrogramFixture, HistoryGeometryFollowsSpeedWindowAndQuality) {
  // 48 kHz at 75 %: FFT 4096 gives hop 1024 (46.875 columns per second),
  // FFT 8192 hop 2048.
  struct Case {
    bool is2D;
    unsigned speed, quality;
    float seconds;
    int columns, rows;
    unsigned d;
    double historySeconds;
    unsigned fftIndex = 3, fft = 4096;
  };
  // In 2D the speed sets the time span: "Normal" shows 4 s, which is 187.5 meter columns, or
  // 0.46875 per pixel of 400. "Extra Slow" has 4.6875 per pixel, so five merge into one and the
  // span grows from 40 s to 42.67 s. In 3D the history length counts: 120 s make 5625 columns,
  // merged by five into 1125.
  const Case cases[] = {
      {true, 2, 1, 8.0f, 188, 200, 1, 4.0},              // "Normal": f 0.46875, 187.5 rounds away
      {true, 4, 1, 8.0f, 400, 200, 5, 400 * 5 / 46.875},  // "Extra Slow": f 4.6875
      {true, 5, 1, 8.0f, 400, 200, 1, 400 / 46.875},      // "Max Info"
      {false, 5, 0, 120.0f, 1125, 512, 5, 120.0},         // "High": n 5625
      {false, 5, 1, 8.0f, 375, 128, 1, 8.0},              // "Medium": n 375
      {false, 5, 2, 3.0f, 140, 64, 1, 3.0},               // "Low": n 140.625
      {false, 5, 0, 8.0f, 187, 512, 1, 8.0, 4, 8192},     // "High", FFT 8192: n 187.5 truncates
      {false, 5, 0, 120.0f, 1406, 512, 2, 120.0, 4, 8192},  // "High", FFT 8192: n 2812
  };
  for (const Case& c : cases) {
    // All settings are made before make(), so each round checks the geometry that a new widget
    // starts with.
    setBool(Hud::kSpectrogramIs2D, c.is2D);
    setEnum(Hud::kScrollSpeed, c.speed);
    setEnum(Hud::kRenderQuality, c.quality);
    meter().SetFloatParam(DSP::kUIThread, Meter::kHistoryLength, c.seconds);
    meter().SetEnumParam(DSP::kUIThread, Meter::kFFTSize, c.fftIndex);
    make();
    const std::string what = (c.is2D ? "2D speed " : "3D quality ") + std::to_string(c.is2D ? c.speed : c.quality) +
                             " FFT " + std::to_string(c.fft);
    EXPECT_EQ(rec().size, Renderer::TextureSize(c.columns, c.rows)) << what;
    EXPECT_EQ(widget->getDecimation(), c.d) << what;
    EXPECT_NEAR(widget->getHistorySeconds(), c.historySeconds, 1e-4) << what;
    // This counts whole columns: 188 × 1024 = 192512 samples for "Normal". The format below gets
    // the exact time span instead, 4 s × 48000 = 192000, so the two may differ by part of a
    // column.
    EXPECT_EQ(widget->getHistorySamples(), uint64_t(c.d) * uint64_t(c.columns) * (c.fft / 4)) << what;
    ASSERT_FALSE(rec().formats.empty()) << what;
    EXPECT_EQ(rec().formats.back().fft, c.fft) << what;
    EXPECT_EQ(rec().formats.back().samples, uint64_t(c.historySeconds * 48000.0)) << what;
    // In 2D the range is in seconds. In 3D it is a fixed span from 1 to 0, whatever the history
    // length.
    EXPECT_EQ(widget->getTimeRange(), c.is2D ? value_range<float>(0.0f, float(c.historySeconds))
                                             : value_range<float>(1.0f, 0.0f))
        << what;
    delete widget;
    widget = nullptr;
  }
  meter().SetEnumParam(DSP::kUIThread, Meter::kFFTSize, 3);
}

TEST_F(SpectrogramFixture, ColumnsMergeByTheirMaximumAndGapsAreWrittenAsZeros) {
  // Quality 0 with 120 s is the case of the geometry test that merges five meter columns into one
  // history column.
  setEnum(Hud::kRenderQuality, 0);
  meter().SetFloatParam(DSP::kUIThread, Meter::kHistoryLength, 120.0f);
  make();
  ASSERT_EQ(widget->getDecimation(), 5u);  // five meter columns per history column
  // Positions 0 and 1024 both fall into history column 0, which covers samples 0 to 5119. Each
  // result has the higher level in a different bin, so neither can pass for the merged column.
  std::vector<Result> first = {column(0, -60.0f, -20.0f), column(1024, -40.0f, -50.0f)};
  deliver(first);
  // Each result writes its history column again with the maximum so far. The second write
  // therefore holds the merged values.
  ASSERT_EQ(rec().writes.size(), 2u);
  const RecordingRenderer::Write& merged = rec().writes[1];
  EXPECT_EQ(merged.plane, 8u);
  EXPECT_EQ(merged.column, 0u);
  EXPECT_FLOAT_EQ(merged.values[5], -20.0f / 90.0f + 1.2f);  // the first result's peak
  EXPECT_FLOAT_EQ(merged.values[0], -40.0f / 90.0f + 1.2f);  // the second's floor

  // Three history columns later: columns 1 to 3 are written as zeros first.
  std::vector<Result> later = {column(4 * 5 * 1024, -70.0f, -70.0f)};
  deliver(later);
  ASSERT_EQ(rec().writes.size(), 6u);
  for (unsigned k = 0; k < 3; ++k) {
    EXPECT_EQ(rec().writes[2 + k].column, 1u + k);
    // Zero is the bottom of the normalized scale and stands for -108 dB, so old data in the ring
    // does not show through the gap.
    EXPECT_EQ(rec().writes[2 + k].values, std::vector<float>(2049, 0.0f));
  }
  EXPECT_EQ(rec().writes[5].column, 4u);

  // Frozen: results are dropped.
  widget->setFrozen(true);
  std::vector<Result> dropped = {column(5 * 5 * 1024, -70.0f, -70.0f)};
  deliver(dropped);
  EXPECT_EQ(rec().writes.size(), 6u);
}

TEST_F(SpectrogramFixture, TickScrollsAtTheDataRateAndMarksTheWrittenColumns) {
  // Replaces the UI clock, so that the time between two ticks is exactly what the test advances.
  UI::ManualUIClock clock(5000);
  setBool(Hud::kSpectrogramIs2D, true);  // "Max Info": 400 columns of one hop each
  make();
  std::vector<Result> results;
  for (int k = 0; k < 10; ++k) results.push_back(column(int64_t(k) * 1024, -60.0f, -20.0f));
  deliver(results);
  widget->NonAudioTick();  // far behind: the time line jumps to 0.15 s of lead
  ASSERT_EQ(rec().valid.count(8), 1u);
  // The end of the range is the centre of column 9, the last of the ten, and not its right edge at
  // 10.
  EXPECT_FLOAT_EQ(rec().valid[8].second, 9.5f);  // the last column written
  EXPECT_NE(rec().valid[8].first, rec().valid[8].second);
  const float before = rec().getScrollPosition(8);
  clock.advance(16);
  widget->NonAudioTick();  // within the lead: real time, 768 samples
  // The ring's length in samples. Scroll positions are fractions of it: 16 ms at 48 kHz are 768
  // samples, or 768 / 409600 = 0.001875.
  const double W = 400.0 * 1024.0;
  EXPECT_NEAR(double(rec().getScrollPosition(8)) - double(before), 768.0 / W, 1e-6);
  EXPECT_GE(rec().renders, 2);

  // Time goes on while the widget is frozen, but the picture must stay where it is.
  widget->setFrozen(true);
  const float frozen = rec().getScrollPosition(8);
  clock.advance(16);
  widget->NonAudioTick();
  EXPECT_EQ(rec().getScrollPosition(8), frozen);
}

TEST_F(SpectrogramFixture, WithoutHistoryColumnsResultsAreDroppedAndTheTickDividesNothing) {
  UI::ManualUIClock clock(5000);
  setBool(Hud::kSpectrogramIs2D, true);
  setEnum(Hud::kScrollSpeed, 2);  // "Normal": a 1-pixel window has 0.47 columns
  make();
  // The first size is a usable one, so the renderer exists before the window shrinks and the
  // history becomes empty.
  ASSERT_GT(rec().size.first, 0);
  widget->setBounds(0, 0, 1, 200);
  widget->updateHistoryGeometry();
  // 0.46875 columns round to none, so the ring's length is 0 samples. Any step that divides by it
  // has to be skipped.
  EXPECT_EQ(widget->getHistorySamples(), 0u);
  std::vector<Result> results = {column(0, -60.0f, -20.0f)};
  deliver(results);
  EXPECT_TRUE(rec().writes.empty());
  // Two ticks with 16 ms between them, so that one runs with time elapsed since the last. No valid
  // range may be set for a ring without columns.
  widget->NonAudioTick();
  clock.advance(16);
  widget->NonAudioTick();
  EXPECT_TRUE(rec().valid.empty());
}

TEST_F(SpectrogramFixture, CrashGuardArmsAroundEveryUseOfTheContext) {
  // The host's answer carries a valid flag above the low 32 bits and the guard's id, here 7, in
  // those bits.
  instance.host.guardAnswer = (uint64_t(1) << 32) | 7u;
  make();
  EXPECT_TRUE(widget->hasCrashGuard());
  // In the host's list of calls, operation 6 asks for the guard, 7 arms it and 8 disarms it. The
  // guard is asked for once, however often it is armed.
  EXPECT_EQ(instance.host.Of(6).size(), 1u);
  EXPECT_EQ(instance.host.guardKey, "OpenGLFailed");
  EXPECT_EQ(instance.host.guardDomain, instance.plugin().GetPreferences().GetDomain().CStr());
  widget->NonAudioTick();
  const auto arms = instance.host.Of(7), disarms = instance.host.Of(8);
  EXPECT_GE(arms.size(), 1u);
  // An arm without its disarm would leave the guard set after the drawing is over.
  EXPECT_EQ(arms.size(), disarms.size());
  uint32_t id = 0;
  // The id is the first four bytes of the message. They are copied out, as the byte buffer need
  // not be aligned for an integer.
  std::memcpy(&id, arms.front().bytes, 4);
  EXPECT_EQ(id, 7u);
  for (const auto& call : instance.host.calls) {
    if (call.op >= 6 && call.op <= 8) {
      EXPECT_EQ(call.slot, 1u) << "operation " << call.op;
    }
  }
}

// The guard is armed before the view makes its context current to draw and
// disarmed after the release; a context that cannot be made current (an
// empty view) leaves the guard disarmed too.
TEST_F(SpectrogramFixture, TheGuardEnclosesTheViewsOwnMakingCurrent) {
  instance.host.guardAnswer = (uint64_t(1) << 32) | 7u;
  make();
  ASSERT_TRUE(widget->hasCrashGuard());
  UI::Native::OpenGLView* view = widget->getView();
  ASSERT_NE(view, nullptr);
  // The host operation each hook sent, with "+" when the context was
  // current then.
  std::vector<std::string> seen;
  // Runs after the widget's own hook, so the last call in the host's list is the one this hook has
  // just sent.
  widget->hooked = [&] {
    const std::string op = std::to_string(instance.host.calls.back().op);
    seen.push_back(view->isContextCurrent() ? op + "+" : op);
  };
  view->setNeedsDisplay(true);
  view->display();
  // Neither entry has a "+": the context is not yet current when the guard is armed and no longer
  // current when it is disarmed.
  EXPECT_EQ(seen, (std::vector<std::string>{"7", "8"}));
  EXPECT_FALSE(view->isContextCurrent());

  // A view without an area cannot make its context current. The drawing is tried all the same, and
  // each arm still needs its disarm.
  widget->setBounds(0, 0, 0, 0);
  seen.clear();
  widget->NonAudioTick();
  view->setNeedsDisplay(true);
  view->display();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "7"), std::count(seen.begin(), seen.end(), "8"));
  EXPECT_EQ(instance.host.Of(7).size(), instance.host.Of(8).size());
  // The function refers to the local variables seen and view. Deleting the widget in TearDown can
  // use the context again, after those are gone.
  widget->hooked = nullptr;
  widget->setBounds(0, 0, 400, 200);  // so that the renderer goes in its context
}

// While another context is current, the renderer's objects go with its own
// context current: when the view goes (its context cleared), and when the
// widget goes with a context that cannot be made current (an empty view),
// in which case they are left to that context's end and counted.
TEST_F(SpectrogramFixture, ARendererDeletesItsObjectsOnlyInItsOwnContext) {
  // This test needs renderers that own OpenGL objects, which the recording one does not.
  TestSpectrogram::recording2D = TestSpectrogram::recording3D = false;
  // Four rounds: 2D with the view destroyed, 2D with an empty view, then the same two in 3D.
  for (int k = 0; k < 4; ++k) {
    const bool flat = k < 2, emptyView = k % 2 == 1;
    SCOPED_TRACE(std::string(flat ? "2D, " : "3D, ") + (emptyView ? "widget deleted with an empty view" : "view destroyed"));
    setBool(Hud::kSpectrogramIs2D, flat);
    make();
    ASSERT_NE(widget->getRenderer(), nullptr);
    ASSERT_EQ(widget->recording(), nullptr) << "the OpenGL renderer";
    auto* bystander = new BystanderWindow(frame, root, "Bystander");
    bystander->setBounds(0, 0, 16, 16);
    widget_test::RecordingDrawContext dc;
    bystander->draw(dc);
    ASSERT_EQ(bystander->livingTextures(), 8);
    const int abandoned = UI::ScrollingSpectrogram::getAbandonedRenderers();
    // The view is emptied first, so that its context can no longer be made current by the time the
    // widget is deleted.
    if (emptyView) widget->setBounds(0, 0, 0, 0);
    // From here until clearCurrent the wrong context is current. A renderer that deleted its
    // objects without switching would delete textures of the bystander.
    ASSERT_TRUE(bystander->makeCurrent());
    if (emptyView) {
      delete widget;
      widget = nullptr;
    } else {
      widget->destroyView();
      EXPECT_EQ(widget->getRenderer(), nullptr);
    }
    bystander->clearCurrent();
    EXPECT_EQ(bystander->livingTextures(), 8);
    // With a view that still has an area the renderer is deleted in its own context and nothing is
    // counted. With an empty view exactly one renderer is left behind.
    EXPECT_EQ(UI::ScrollingSpectrogram::getAbandonedRenderers() - abandoned, emptyView ? 1 : 0);
    delete bystander;
    delete widget;
    widget = nullptr;
  }
  // Rounds 1 and 3 each leave one renderer behind on purpose, and TearDown has to expect both.
  expectedAbandoned = 2;
}

TEST_F(SpectrogramFixture, NoGuardFromTheHostMeansNoGuardCalls) {
  // The low bits are all set but the valid flag above them is missing, so even this largest id is
  // not accepted.
  instance.host.guardAnswer = 0xFFFFFFFFu;  // not above 0xFFFFFFFF: invalid
  make();
  widget->NonAudioTick();
  EXPECT_FALSE(widget->hasCrashGuard());
  EXPECT_TRUE(instance.host.Of(7).empty());
  EXPECT_TRUE(instance.host.Of(8).empty());
}

TEST_F(SpectrogramFixture, DefaultsShowTheOwnSignalAloneInItsScheme) {
  make();
  EXPECT_EQ(rec().planes, std::set<unsigned>{8});
  EXPECT_EQ(rec().maps[8], UI::SpectrogramColors::schemeColorMap(0));
  setEnum(Hud::kColorScheme, 3);
  // The scheme changes on a living widget, and the new map must reach the renderer without another
  // make().
  EXPECT_EQ(rec().maps[8], UI::SpectrogramColors::schemeColorMap(3));
  // Source type 2 is the own signal, 1 a tapped source and 0 an empty plane.
  EXPECT_EQ(widget->getPlaneSourceType(0), 2u);
  // No source has the id 77, so the name is built from the number.
  EXPECT_EQ(widget->getSourceName(77).get(), String("Sondrel [77]"));
  // The own signal has no source id. An id is there when a plane shows a tapped source.
  EXPECT_FALSE(widget->getPlaneSourceId(0).valid());

  setBool(Hud::kShowingSondrels, true);  // rebuilt: plane 0 shows the own signal
  EXPECT_EQ(rec().planes, std::set<unsigned>{0});
  EXPECT_TRUE(widget->isPlaneVisible(0));
}

TEST_F(SpectrogramFixture, TheOwnSignalMovesBetweenPlanes) {
  setBool(Hud::kShowingSondrels, true);
  make();
  int signals = 0;
  widget->planeSourceChanged.connect([&signals] { ++signals; });
  // The own signal is shown on one plane at a time, so giving it to plane 5 empties plane 0.
  widget->setPlaneSource(5, 2, 0);
  EXPECT_EQ(rec().planes, std::set<unsigned>{5});
  EXPECT_EQ(widget->getPlaneSourceType(0), 0u);
  EXPECT_FALSE(widget->isPlaneVisible(0));
  EXPECT_EQ(widget->getPlaneSourceType(5), 2u);
  EXPECT_TRUE(widget->isPlaneVisible(5));
  widget->setPlaneSource(5, 0, 0);
  EXPECT_TRUE(rec().planes.empty());
  // One signal for the move, although two planes changed, and one for the emptying.
  EXPECT_EQ(signals, 2);
  widget->setPlaneSource(9, 2, 0);  // no such plane
  EXPECT_TRUE(rec().planes.empty());
}

TEST_F(SpectrogramFixture, FocusRules) {
  make();
  struct Case {
    std::set<unsigned> focused;
    unsigned plane;
    bool value, keepOthers;
    std::set<unsigned> after;
  };
  const Case cases[] = {
      {{}, 3, true, false, {3}},
      {{5}, 3, true, false, {3}},
      {{5}, 5, false, false, {}},
      {{5}, 3, false, false, {}},
      {{5, 6}, 3, false, false, {3}},  // with two or more focused the plane ends focused
      {{5, 6}, 3, true, true, {5, 6}},
  };
  for (const Case& c : cases) {
    // Writes the flags straight into the state, so each case starts from its exact set without the
    // rule under test being applied.
    for (unsigned i = 0; i < 8; ++i) setBool(Hud::kPlaneIsFocus + i, c.focused.count(i) != 0);
    widget->setPlaneFocus(c.plane, c.value, c.keepOthers);
    std::set<unsigned> after;
    for (unsigned i = 0; i < 8; ++i)
      if (widget->isPlaneFocused(i)) after.insert(i);
    EXPECT_EQ(after, c.after) << "plane " << c.plane << " value " << c.value;
  }
  // Emptying a plane applies the rule with false.
  for (unsigned i = 0; i < 8; ++i) setBool(Hud::kPlaneIsFocus + i, i == 5 || i == 6);
  // Plane 3 gets the own signal directly in the state, so that setPlaneSource has something to
  // empty.
  setEnum(Hud::kPlaneSourceType + 3, 2);
  // Planes 5 and 6 are focused, so this is the case {5, 6}, plane 3, false from the table: plane 3
  // ends as the one focused plane although it has just been emptied.
  widget->setPlaneSource(3, 0, 0);
  EXPECT_TRUE(widget->isPlaneFocused(3));
  EXPECT_FALSE(widget->isPlaneFocused(5));
}

TEST_F(SpectrogramFixture, UnfocusedPlanesTurnGreyAndColoursFollowTheStoredOnes) {
  make();
  // A colour is grey when red, green and blue are equal. Alpha is not looked at.
  const auto grey = [](const std::vector<uint32_t>& map) {
    return std::all_of(map.begin(), map.end(),
                       [](uint32_t c) { return (c >> 16 & 0xFF) == (c & 0xFF) && (c >> 8 & 0xFF) == (c & 0xFF); });
  };
  // While no plane is focused, none is greyed. Focus on plane 2 turns the map of plane 1 grey.
  EXPECT_FALSE(grey(widget->getPlaneColorMap(1)));
  widget->setPlaneFocus(2, true, false);
  EXPECT_TRUE(grey(widget->getPlaneColorMap(1)));
  EXPECT_FALSE(grey(widget->getPlaneColorMap(2)));
  // Takes the focus back, because with plane 2 focused the map of plane 4 below would be grey and
  // not the blue gradient.
  widget->setPlaneFocus(2, false, false);

  EXPECT_EQ(widget->getPlaneColor(4), UI::SpectrogramColors::defaultPlaneColor(4));
  widget->setPlaneColor(4, 0xFF0000FFu);
  EXPECT_EQ(widget->getPlaneColor(4), 0xFF0000FFu);
  // The gradient is built from the stored colour: pure blue has the hue 240.
  EXPECT_EQ(widget->getPlaneColorMap(4), UI::SpectrogramColors::buildPlaneGradient(240.0, 1.0));
  widget->setPlaneColor(4, checked_value<unsigned>());  // back to the default
  EXPECT_EQ(widget->getPlaneColor(4), UI::SpectrogramColors::defaultPlaneColor(4));
}

TEST_F(SpectrogramFixture, BundleEventsFromOtherThreadsArePostedToTheUIThread) {
  make();
  std::vector<int> added;
  widget->sourceAdded.connect([&added](int id) { added.push_back(id); });
  std::thread bundle([this] { widget->OnSinkNotification0(41); });
  // After the join the notification has been made in full. The list is still empty because the
  // event waits for the UI thread to process it.
  bundle.join();
  EXPECT_TRUE(added.empty());
  UI::Native::processPendingEvents();
  EXPECT_EQ(added, std::vector<int>{41});

  // A widget gone before the event is run is not called.
  std::thread late([this] { widget->OnSinkNotification0(42); });
  late.join();
  // The event is already queued when its widget goes. Running the queue afterwards must neither
  // touch the deleted widget nor add 42.
  delete widget;
  widget = nullptr;
  UI::Native::processPendingEvents();
  EXPECT_EQ(added, std::vector<int>{41});
}

TEST_F(SpectrogramFixture, ARealRendererDrawsTheOwnColumnsAndReportsTheLevel) {
  TestSpectrogram::recording2D = false;
  UI::ManualUIClock clock(5000);
  setBool(Hud::kSpectrogramIs2D, true);
  make(200, 100);
  ASSERT_TRUE(widget->hasRenderer());
  std::vector<checked_value<float>> levels;
  widget->readoutChanged.connect(
      [&levels](checked_value<float>, checked_value<float>, checked_value<float> level) { levels.push_back(level); });
  std::vector<Result> results;
  // 190 of the 200 columns are filled, each with one level at all bins, so the level read does not
  // depend on the mouse's height.
  for (int k = 0; k < 190; ++k) results.push_back(column(int64_t(k) * 1024, -40.0f, -40.0f));
  deliver(results);
  // In the widget this is the point (170, 50), over a column that has data.
  platform().setMouseScreenPosition(UI::Point(100 + 170, 200 + 50));  // the host is at (100, 200)
  // One tick scrolls, draws and then reports what is under the mouse, so a single call must be
  // enough for a readout.
  widget->NonAudioTick();
  ASSERT_FALSE(levels.empty());
  // The 190 columns cover the window from the left edge, after the window
  // was resized from the view's first size.
  const std::vector<uint32_t>& picture = widget->getView()->getFrontBuffer();
  int firstX = -1, lastX = -1;
  // Looks along row 50, the middle of the picture, for the first and last pixel that differ from
  // the clear colour.
  for (int x = 0; x < 200; ++x)
    if ((picture[50 * 200 + x] & 0xFFFFFFu) != 0x030600u) {
      if (firstX < 0) firstX = x;
      lastX = x;
    }
  // The scroll position need not fall on a whole pixel, so the edges may lie up to 3 pixels inside
  // the ideal span from 0 to 189.
  EXPECT_LE(firstX, 3);
  EXPECT_GE(lastX, 186);
  ASSERT_TRUE(levels.back().valid());
  EXPECT_NEAR(levels.back().get(), -40.0f, 0.5f);
}

// ---- Camera and mouse -------------------------------------------------------------

TEST_F(SpectrogramFixture, TheDefaultCameraRotationReachesTheRendererAsAQuaternion) {
  make();
  ASSERT_EQ(rec().rotation.size(), 4u);
  // The order is x, y, z, w. The default is a turn by -45 degrees about the x axis: sin(-22.5°) =
  // -0.3827 and cos(-22.5°) = 0.9239.
  EXPECT_NEAR(rec().rotation[0], -0.38268343f, 1e-6);
  EXPECT_NEAR(rec().rotation[1], 0.0f, 1e-6);
  EXPECT_NEAR(rec().rotation[2], 0.0f, 1e-6);
  EXPECT_NEAR(rec().rotation[3], 0.92387953f, 1e-6);
}

TEST_F(SpectrogramFixture, WheelZoomsOrWithOptionChangesTheHeight) {
  make();
  int changes = 0;
  widget->cameraChangedByUser.connect([&changes](UI::ScrollingSpectrogram*) { ++changes; });
  struct Case {
    unsigned modifiers;  // mouse event flags; 0x40 holds Option on the platform
    float zoom, height;
  };
  // Without flags a step is 0.036 in zoom. 0x10 makes it four times as large, 0x20 a tenth, and
  // 0x20 wins when both are set. With 0x40 the height changes by 0.0312 instead, with the factors
  // 3 and a quarter.
  const Case cases[] = {
      {0, 0.036f, 0},           {0x10, 0.144f, 0},     {0x20, 0.0036f, 0},    {0x30, 0.0036f, 0},
      {0x40, 0, 0.0312f}, {0x50, 0, 0.0936f}, {0x60, 0, 0.0078f},
  };
  for (const Case& c : cases) {
    const float zoom = meter().GetFloatParam(DSP::kUIThread, Meter::kZoom);
    const float height = meter().GetFloatParam(DSP::kUIThread, Meter::kHeight);
    const int before = changes;
    // Option is read from the platform's key state, while the other two flags come with the event.
    // The test therefore splits the value between them.
    platform().setModifiers(c.modifiers & 0x40);
    EXPECT_TRUE(widget->onMouseWheel(UI::Point(10, 10), 120, c.modifiers & 0x30));
    EXPECT_NEAR(meter().GetFloatParam(DSP::kUIThread, Meter::kZoom) - zoom, c.zoom, 1e-5) << c.modifiers;
    EXPECT_NEAR(meter().GetFloatParam(DSP::kUIThread, Meter::kHeight) - height, c.height, 1e-5) << c.modifiers;
    EXPECT_EQ(changes - before, c.zoom != 0 ? 1 : 0) << "a zoom step is the user's camera change, a height step not";
  }
  platform().setModifiers(0);
  EXPECT_NEAR(rec().zoom, meter().GetFloatParam(DSP::kUIThread, Meter::kZoom), 1e-6);

  // Both stop at their ranges' ends.
  for (int k = 0; k < 400; ++k) widget->onMouseWheel(UI::Point(10, 10), 120, 0x10);
  EXPECT_EQ(meter().GetFloatParam(DSP::kUIThread, Meter::kZoom), 10.0f);
  for (int k = 0; k < 400; ++k) widget->onMouseWheel(UI::Point(10, 10), -120, 0x10);
  EXPECT_NEAR(meter().GetFloatParam(DSP::kUIThread, Meter::kZoom), 0.1f, 1e-6);
  platform().setModifiers(0x40);
  for (int k = 0; k < 400; ++k) widget->onMouseWheel(UI::Point(10, 10), -120, 0x10);
  // The height is tested at its lower end, where a step too many would take it through zero.
  EXPECT_NEAR(meter().GetFloatParam(DSP::kUIThread, Meter::kHeight), 0.005f, 1e-6);
  platform().setModifiers(0);

  setBool(Hud::kSpectrogramIs2D, true);
  // The flat view has no camera, so the widget reports the wheel as not handled.
  EXPECT_FALSE(widget->onMouseWheel(UI::Point(10, 10), 120, 0));
}

TEST_F(SpectrogramFixture, ALeftDragPansAsOneGestureARightDragRotates) {
  make();
  int changes = 0;
  widget->cameraChangedByUser.connect([&changes](UI::ScrollingSpectrogram*) { ++changes; });
  Controller::FloatParam* x = state().GetFloatController(String("Spectrogram X Translation"));
  ASSERT_TRUE(widget->onMouseLeftPress(UI::Point(50, 100), 0));
  // The parameter is held from press to release, so the host takes the two moves as one gesture.
  EXPECT_TRUE(x->grabbed);
  widget->onMouseMove(UI::Point(100, 75), 0);
  widget->onMouseMove(UI::Point(150, 50), 0);
  EXPECT_TRUE(widget->onMouseLeftRelease(UI::Point(150, 50), 0));
  EXPECT_FALSE(x->grabbed);
  // A pixel is worth 0.003: 100 pixels to the right give 0.3. The 50 pixels upwards give +0.15,
  // because the mouse's y grows downwards.
  EXPECT_NEAR(state().GetFloatParam(DSP::kUIThread, Hud::kXTranslation), 0.3f, 1e-5);
  EXPECT_NEAR(state().GetFloatParam(DSP::kUIThread, Hud::kYTranslation), 0.15f, 1e-5);
  // The signal comes once for each move. Press and release send none.
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(rec().translation, std::make_pair(state().GetFloatParam(DSP::kUIThread, Hud::kXTranslation),
                                              state().GetFloatParam(DSP::kUIThread, Hud::kYTranslation)));

  // Right drag over the trackball square: the rotation is committed to the
  // base at the release and the accum is cleared; no menu after a move.
  const float base0 = state().GetFloatParam(DSP::kUIThread, Hud::kRotationBase);
  // The recording renderer reports a trackball square of 200 pixels, so the drag starts at its
  // centre and stays inside it.
  ASSERT_TRUE(widget->onMouseRightPress(UI::Point(100, 100), 0));
  widget->onMouseMove(UI::Point(150, 100), 0);
  // During the drag the turn is kept in the accum, and the base keeps its old value until the
  // release.
  EXPECT_NE(state().GetFloatParam(DSP::kUIThread, Hud::kRotationAccum), 0.0f);
  widget->onMouseRightRelease(UI::Point(150, 100), 0);
  EXPECT_EQ(state().GetFloatParam(DSP::kUIThread, Hud::kRotationAccum), 0.0f);
  EXPECT_NE(state().GetFloatParam(DSP::kUIThread, Hud::kRotationBase), base0);
  for (unsigned a = 0; a < 4; ++a) EXPECT_TRUE(std::isfinite(state().GetFloatParam(DSP::kUIThread, Hud::kRotationBase + a)));
  EXPECT_EQ(widget->getFrequencyScaleMenu(), nullptr);

  // Mouse mode 1 swaps the buttons: the right button pans.
  global().SetEnumParam(DSP::kUIThread, DSP::Varnel::Varnel::kSpectrogramMouseMode, 1);
  widget->onMouseRightPress(UI::Point(0, 0), 0);
  widget->onMouseMove(UI::Point(10, 0), 0);
  widget->onMouseRightRelease(UI::Point(10, 0), 0);
  // 10 pixels × 0.003 are added to the 0.3 from the first drag.
  EXPECT_NEAR(state().GetFloatParam(DSP::kUIThread, Hud::kXTranslation), 0.33f, 1e-5);

  // A double click moves no camera setting.
  const float camera[] = {meter().GetFloatParam(DSP::kUIThread, Meter::kZoom),
                          state().GetFloatParam(DSP::kUIThread, Hud::kXTranslation),
                          state().GetFloatParam(DSP::kUIThread, Hud::kYTranslation),
                          state().GetFloatParam(DSP::kUIThread, Hud::kRotationBase)};
  EXPECT_TRUE(widget->onMouseLeftDoubleClick(UI::Point(30, 40), 0));
  const float after[] = {meter().GetFloatParam(DSP::kUIThread, Meter::kZoom),
                         state().GetFloatParam(DSP::kUIThread, Hud::kXTranslation),
                         state().GetFloatParam(DSP::kUIThread, Hud::kYTranslation),
                         state().GetFloatParam(DSP::kUIThread, Hud::kRotationBase)};
  // Compared exactly, since the values must not be written at all.
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(after[i], camera[i]) << i;
}

TEST_F(SpectrogramFixture, ARightClickOpensTheFrequencyScaleMenu) {
  setBool(Hud::kSpectrogramIs2D, true);  // also in 2D, where drags change nothing
  make();
  widget->onMouseLeftPress(UI::Point(10, 10), 0);
  widget->onMouseMove(UI::Point(60, 10), 0);
  widget->onMouseLeftRelease(UI::Point(60, 10), 0);
  EXPECT_EQ(state().GetFloatParam(DSP::kUIThread, Hud::kXTranslation), 0.0f);

  int changed = 0;
  widget->frequencyScaleChanged.connect([&changed] { ++changed; });
  // The choice is the user's change: it arrives inside its change bracket.
  std::vector<bool> inBracket;
  Controller::EnumParam* type = state().GetEnumController(String("Spectrogram Mag Scale Type"));
  ASSERT_NE(type, nullptr);
  // Records whether the parameter was held at the moment of the change. The connection is declared
  // after the list it fills and so ends before the list goes.
  ScopedConnection watch = type->valueChanged.connect([&](const unsigned&) { inBracket.push_back(type->grabbed); });
  widget->onMouseRightPress(UI::Point(20, 20), 0);
  // Released where it was pressed. A move between the two would make it a drag, which opens no
  // menu.
  widget->onMouseRightRelease(UI::Point(20, 20), 0);
  UI::Menu* menu = widget->getFrequencyScaleMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->getItemCount(), 1u);
  UI::Menu* scales = menu->getItemSubmenu(0);
  ASSERT_NE(scales, nullptr);
  ASSERT_EQ(scales->getItemCount(), 6u);
  // The item rectangles come from the layout, so it has to run before one is read.
  scales->layoutChildren();
  const UI::Rect item = scales->getItemRect(3);  // "Log"
  scales->onMouseLeftPress(UI::Point((item.left + item.right) / 2, (item.top + item.bottom) / 2), 0);
  EXPECT_EQ(state().GetEnumParam(DSP::kUIThread, Hud::kMagScaleType), 3u);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(inBracket, std::vector<bool>{true});
  EXPECT_FALSE(type->grabbed);
}

TEST_F(SpectrogramFixture, CameraPresetsAnimateEveryNumberOnItsOwn) {
  UI::ManualUIClock clock(1000);
  make();
  // The camera a new widget starts with: no translation, and a rotation stored as angle, then
  // axis, here -π/4 about x.
  const UI::SpectrogramCameraState start{String(), meter().GetFloatParam(DSP::kUIThread, Meter::kZoom), 0, 0,
                                         {0, 0, 0, 0}, {-0.7853982f, 1, 0, 0}};
  widget->goToCameraPreset(99);  // past the list
  EXPECT_FALSE(widget->isCameraAnimating());
  widget->goToCameraPreset(2);  // "Diagonal"
  const DSP::HudState::CameraPreset target = state().GetCameraPreset(2);
  // Half of the 500 ms that an animation takes, so each value must be the mean of start and
  // target.
  clock.advance(250);
  widget->NonAudioTick();
  EXPECT_NEAR(state().GetFloatParam(DSP::kUIThread, Hud::kXTranslation), (start.xTranslation + target.xTranslation) / 2,
              1e-5);
  // The angle and the three parts of the axis are each interpolated like plain numbers. Halfway
  // between, the axis need not have the length 1.
  for (unsigned a = 0; a < 4; ++a)
    EXPECT_NEAR(state().GetFloatParam(DSP::kUIThread, Hud::kRotationBase + a),
                (start.rotationBase[a] + target.rotationBase[a]) / 2, 1e-5);
  clock.advance(250);
  widget->NonAudioTick();
  EXPECT_FALSE(widget->isCameraAnimating());
  EXPECT_NEAR(state().GetFloatParam(DSP::kUIThread, Hud::kYTranslation), target.yTranslation, 1e-6);
  EXPECT_NEAR(meter().GetFloatParam(DSP::kUIThread, Meter::kZoom), target.zoom, 1e-6);

  // A mouse pan stops a running animation.
  widget->goToCameraPreset(0);
  // One pixel of movement is enough. Otherwise the next tick would overwrite what the user has
  // just set.
  widget->onMouseLeftPress(UI::Point(10, 10), 0);
  widget->onMouseMove(UI::Point(11, 10), 0);
  widget->onMouseLeftRelease(UI::Point(11, 10), 0);
  EXPECT_FALSE(widget->isCameraAnimating());
}

// ---- Tapped sources --------------------------------------------------------------

TEST_F(SpectrogramFixture, ATappedSourceFeedsItsPlaneAndComesBackByItsToken) {
  TappedTest::FakeBundle bundle;
  TappedTest::FakeBundle::Source bass;
  bass.name = String("Bass");
  bass.token = String("tok-bass");
  const uint32_t id = bundle.AddSource(bass);
  setBool(Hud::kShowingSondrels, true);
  // Created here and not by make(), which passes no bundle.
  widget = new TestSpectrogram(frame, root, &global(), &meter(), &state(), &bundle);
  widget->setBounds(0, 0, 400, 200);
  widget_test::RecordingDrawContext dc;
  widget->draw(dc);
  EXPECT_EQ(bundle.SinkCount(), 1u);

  // Type 1 with the id that the bundle gave the source.
  widget->setPlaneSource(2, 1, id);
  EXPECT_EQ(rec().planes, (std::set<unsigned>{0, 2}));
  // The state keeps the token and not the id or the name, so the plane can find its source again
  // when the ids change.
  EXPECT_EQ(state().GetPlaneSourceName(2), String("tok-bass"));
  EXPECT_EQ(widget->getPlaneSourceId(2).get(), int(id));
  EXPECT_EQ(widget->getSourceName(id).get(), String("Bass"));
  ASSERT_NE(widget->getSourceMeter(id), nullptr);
  EXPECT_EQ(bundle.SubscriberCount(id), 1u);

  // Blocks on the bundle's thread reach plane 2 through the display tick.
  for (int b = 0; b < 40; ++b) {
    const uint64_t at = uint64_t(b) * 1024u;
    TappedTest::Tone tone(2, 1024, 1000.0, 48000.0, at);
    // The delivery runs on the bundle's own thread, and the tick after it carries the new columns
    // to the renderer on this one.
    bundle.OnDeliveryThread([&] { bundle.Deliver(id, checked_value<uint64_t>(at), 2, 1024, tone.get()); });
    widget->NonAudioTick();
  }
  const auto toPlane2 = std::count_if(rec().writes.begin(), rec().writes.end(),
                                      [](const RecordingRenderer::Write& w) { return w.plane == 2; });
  EXPECT_GT(toPlane2, 10);

  // The bundle restarts under new ids: a rebuild finds the source by its token.
  const uint32_t renumbered = bundle.Renumber().at(id);
  // A new FFT size makes the widget rebuild its planes, and with that it looks its sources up
  // again.
  meter().SetEnumParam(DSP::kUIThread, Meter::kFFTSize, 2);
  EXPECT_EQ(widget->getPlaneSourceId(2).get(), int(renumbered));
  EXPECT_NE(widget->getSourceMeter(renumbered), nullptr);
  EXPECT_EQ(widget->getSourceMeter(id), nullptr);
  EXPECT_EQ(rec().planes, (std::set<unsigned>{0, 2}));

  // Emptying the plane detaches the source.
  widget->setPlaneSource(2, 0, 0);
  EXPECT_EQ(widget->getSourceMeter(renumbered), nullptr);
  EXPECT_EQ(bundle.SubscriberCount(renumbered), 0u);
  // The bundle is a local variable and is gone before TearDown runs, while the widget is still
  // registered with it as a sink. Leaving the deletion to TearDown would let the widget use a
  // destroyed bundle.
  delete widget;  // before the bundle
  widget = nullptr;
  EXPECT_EQ(bundle.SinkCount(), 0u);
}

}  // namespace
