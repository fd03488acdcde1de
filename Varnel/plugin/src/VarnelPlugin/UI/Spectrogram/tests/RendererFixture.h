#pragma once

// An OpenGL window of the widget fixture's frame that hosts a 2D renderer on
// a clock the test steps, draws it on demand and gives back the picture.

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/ResourceManager.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogram2DRenderer.h"
#include "tests/support/GoldenImage.h"
#include "ui/core/OpenGLWindow.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace spectrogram_test {

// The test's clock, in seconds.
inline double& fakeSeconds() {
  static double seconds = 100.0;
  return seconds;
}
inline double fakeClock() { return fakeSeconds(); }

class RendererWindow : public UI::NativeOpenGLWindow, public UI::SpectrogramRenderTarget {
 public:
  using NativeOpenGLWindow::NativeOpenGLWindow;
  ~RendererWindow() override { dropRenderer(); }

  unsigned get2DViewMode() const override { return viewMode; }
  bool isShowingSondrels() const override { return sondrels; }
  bool isPlaneVisible(unsigned plane) const override { return plane < 8 && visible[plane]; }
  UI::Rect getDrawingRect() const override { return getLocalRect(); }
  float getHistorySeconds() const override { return historySeconds; }

  void renderGL(const UI::Rect&) override {
    if (!renderer) return;
    renderer->render(*this, mouse);
    flushBuffer();
  }
  void onReshape() override {}
  void onPrepareOpenGL() override {
    const bool made = makeCurrent();
    renderer.reset(new UI::ScrollingSpectrogram2DRenderer(&fakeClock));
    if (made) clearCurrent();
  }
  void onClearGLContext() override { dropRenderer(); }
  void dropRenderer() {
    if (!renderer) return;
    const bool made = makeCurrent();
    renderer.reset();
    if (made) clearCurrent();
  }

  std::unique_ptr<UI::ScrollingSpectrogram2DRenderer> renderer;
  unsigned viewMode = 0;
  bool sondrels = false;
  std::array<bool, 8> visible{};
  float historySeconds = 2.0f;
  UI::SpectrogramMousePoint mouse;
};

class RendererFixture : public widget_test::WidgetFixture {
 public:
  static constexpr float kRate = 48000.0f;
  static constexpr unsigned kFFT = 4096;
  static constexpr unsigned kBins = kFFT / 2 + 1;

 protected:

  void SetUp() override {
    if (!UI::Native::isOpenGLAvailable()) GTEST_SKIP() << "no off-screen OpenGL implementation";
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
  }
  void TearDown() override { delete window; }

  // A window of w × h pixels with its renderer, the texture of the same
  // size (nearest filtering), the spectrum format of the fixture.
  void make(int w, int h, unsigned scaleType = 1, bool multisample = false) {
    window = new RendererWindow(frame, root, "Renderer");
    window->setMultisample(multisample);
    window->setBounds(0, 0, w, h);
    widget_test::RecordingDrawContext dc;
    window->draw(dc);
    ASSERT_NE(window->getView(), nullptr);
    ASSERT_TRUE(window->renderer);
    draw();  // the viewport now covers the window
    Current c(window);
    window->renderer->setTextureSize({w, h});
    window->renderer->setSpectrumFormat(kFFT, uint64_t(2 * kRate), scaleType, kRate);
  }

  // The context current while it lives.
  struct Current {
    explicit Current(RendererWindow* w) : w(w), made(w->makeCurrent()) {}
    ~Current() {
      if (made) w->clearCurrent();
    }
    RendererWindow* w;
    bool made;
  };

  UI::ScrollingSpectrogram2DRenderer& r() { return *window->renderer; }

  // Every column of a plane set to one spectrum, the whole ring valid.
  void fill(unsigned plane, const std::vector<float>& spectrum) {
    Current c(window);
    const int columns = r().getTextureSize().first;
    for (int x = 0; x < columns; ++x) r().writeColumn(plane, uint32_t(x), spectrum);
    r().setValidRange(plane, 0.0f, float(columns));
  }
  void fill(unsigned plane, float normalized) { fill(plane, std::vector<float>(kBins, normalized)); }

  golden::Pixels draw() {
    UI::Native::OpenGLView* view = window->getView();
    view->setNeedsDisplay(true);
    view->display();
    window->clearCurrent();
    golden::Pixels p;
    p.width = window->getWidth();
    p.height = window->getHeight();
    p.argb = view->getFrontBuffer();
    return p;
  }

  // Passes when at most 0.5 % of the pixels differ by more than 2 per channel.
  static ::testing::AssertionResult looksLike(const golden::Pixels& pixels, const char* name) {
    const std::string path = std::string(TAVRO_TEST_DATA_DIR) + "/golden/" + name + ".png";
    golden::Pixels expected;
    const char* update = std::getenv("TAVRO_UPDATE_GOLDENS");
    if ((!update || std::string(update) != "1") && golden::readPng(path, expected) &&
        expected.width == pixels.width && expected.height == pixels.height) {
      size_t off = 0;
      for (size_t i = 0; i < pixels.argb.size(); ++i)
        off += golden::channelDifference(expected.argb[i], pixels.argb[i]) > 2 ? 1 : 0;
      if (off * 200 <= pixels.argb.size()) return ::testing::AssertionSuccess();
    }
    return golden::matchesGolden(path, TAVRO_GOLDEN_OUTPUT_DIR, pixels, 2);
  }

  static float normalized(double dB) { return float(dB / 90.0 + 1.2); }
  static double level(float normalized) { return (double(normalized) - 1.2) * 90.0; }

  // A column of the same 256-step colour map per colour: black to the colour.
  static std::vector<uint32_t> ramp(uint32_t rgb) {
    std::vector<uint32_t> map(256);
    for (unsigned i = 0; i < 256; ++i) {
      const auto c = [&](unsigned shift) { return ((rgb >> shift & 0xFF) * i / 255) << shift; };
      map[i] = 0xFF000000u | c(16) | c(8) | c(0);
    }
    return map;
  }

  RendererWindow* window = nullptr;
};

}  // namespace spectrogram_test
