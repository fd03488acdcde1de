#pragma once

// A metering plug-in made in process, with a spectrogram area whose widget
// draws through a stand-in renderer that reports the 2D rows it is given.

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "Varnel/plugin/src/VarnelPlugin/Entry/tests/MeteringTestSupport.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/SpectrogramArea/SpectrogramArea.h"
#include "controller/Param.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace area_test {

using Hud = DSP::HudState::HudState;
using Meter = UI::ScrollingSpectrogram::Meter;
using Renderer = UI::ScrollingSpectrogramRenderer;

// Rows (bottom, height) in normalised device units, set by the test.
struct Rows {
  std::vector<std::pair<float, float>> rows{{-1.0f, 2.0f}};
};

class StubRenderer : public Renderer {
 public:
  explicit StubRenderer(const Rows* rows) : rows_(rows) {}
  void setSpectrumFormat(uint32_t, uint64_t, uint32_t, float) override {}
  void writeColumn(unsigned, uint32_t, const std::vector<float>&) override {}
  void addPlane(unsigned) override {}
  void removePlane(unsigned) override {}
  TextureSize getTextureSize() const override { return size_; }
  void setTextureSize(TextureSize s) override { size_ = s; }
  float getScrollPosition(unsigned) const override { return 0.0f; }
  void setScrollPosition(unsigned, float) override {}
  void render(const UI::SpectrogramRenderTarget&, const UI::SpectrogramMousePoint&) override {}
  void setValidRange(unsigned, float, float) override {}
  void setRotation(const float[4]) override {}
  void setTranslation(float, float) override {}
  void setZoom(float) override {}
  void setHeight(float) override {}
  void setColorMap(unsigned, const std::vector<uint32_t>&) override {}
  std::pair<PixelRange, PixelRange> getTrackballRect(int, int) const override { return {{0, -1}, {0, -1}}; }
  void getReadout(checked_value<float>& f, checked_value<float>& p, checked_value<float>& m) const override {
    f = p = m = checked_value<float>();
  }
  UI::FreqScale* getFreqScale() const override { return nullptr; }
  void getRowExtents(std::vector<std::pair<float, float>>& rows) const override { rows = rows_->rows; }
  bool isLayoutAnimating() override { return false; }

 private:
  const Rows* rows_;
  TextureSize size_{-1, -1};
};

// draws = false: the widget never makes its view, as when the platform
// gives no context.
class StubSpectrogram : public UI::ScrollingSpectrogram {
 public:
  StubSpectrogram(UI::Frame* frame, UI::Window* parent, DSP::Varnel::Varnel* global, Meter* meter, Hud* state,
                  const Rows* rows, bool draws)
      : ScrollingSpectrogram(frame, parent, global, meter, state), rows_(rows), draws_(draws) {}
  void draw(UI::DrawContext& dc) override {
    if (draws_) ScrollingSpectrogram::draw(dc);
  }

 protected:
  std::unique_ptr<Renderer> create2DRenderer() override { return std::unique_ptr<Renderer>(new StubRenderer(rows_)); }
  std::unique_ptr<Renderer> create3DRenderer() override { return std::unique_ptr<Renderer>(new StubRenderer(rows_)); }

 private:
  const Rows* rows_;
  bool draws_;
};

class AreaFixture : public widget_test::HostedFixture {
 protected:
  void SetUp() override {
    if (!UI::Native::isOpenGLAvailable()) GTEST_SKIP() << "no off-screen OpenGL implementation";
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    root->setBounds(0, 0, 600, 400);
    // Kept on disk between programs: a case that left it set would put the
    // next area into its warning state.
    prefs().SetInt(String("OpenGLFailed"), 0);
  }

  Hud& state() { return *instance.set().GetState(); }
  Meter& meter() { return *instance.set().GetSpectrogram(); }
  DSP::Varnel::Varnel& global() { return *instance.set().GetGlobal(); }
  Util::ConfigFile& prefs() { return instance.plugin().GetPreferences(); }
  Controller::ControllerSet& controllers() { return *state().GetControllerSet(); }
  Controller::BoolParam& boolParam(const char* name) { return *controllers().getBoolController(String(name)); }
  Controller::EnumParam& enumParam(const char* name) { return *controllers().getEnumController(String(name)); }
  int failedFlag() { return prefs().GetInt(String("OpenGLFailed"), -1); }

  void drawAll() {
    widget_test::RecordingDrawContext dc;
    root->draw(dc);
  }
  // An area over w × h whose widget draws through the stand-in renderer
  // (stub false: the widget with its own renderers).
  std::unique_ptr<UI::SpectrogramArea> makeArea(int w = 500, int h = 300, bool stub = true) {
    UI::SpectrogramArea::Factory factory;
    if (stub)
      factory = [this](UI::SpectrogramArea* area) {
        return std::unique_ptr<UI::ScrollingSpectrogram>(
            new StubSpectrogram(frame, area, &global(), &meter(), &state(), &rows, draws));
      };
    std::unique_ptr<UI::SpectrogramArea> area(new UI::SpectrogramArea(
        frame, root, String("Hud Spectrogram"), &global(), &meter(), &state(), factory));
    area->setBounds(0, 0, w, h);
    drawAll();  // the widget makes its view and renderer
    return area;
  }

  MeteringTest::Instance instance;
  Rows rows;
  bool draws = true;
};

}  // namespace area_test
