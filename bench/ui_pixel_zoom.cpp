// The pixel zoom's paint over a target frame's back buffer: one snapshot of
// the whole buffer, the enlarged area, grid, rulers, selection and read-outs.
// Timed per paint at two target sizes; the snapshot grows with the target,
// the enlarged image does not.
#include <benchmark/benchmark.h>

#include <memory>

#include "controller/ParamConfigFile.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/design/PixelZoom.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/MemoryDrawContext.h"

namespace {

struct Scene {
  Scene(int width, int height)
      : canvas("Bench", 1, 1, "", "UI/Layout"),
        target(new UI::Frame(&canvas, UI::Point(0, 0), UI::Rect(0, width - 1, 0, height - 1))),
        zoomFrame(new UI::Frame(&canvas, UI::Point(0, 0), UI::Rect(0, 399, 0, 499))) {
    targetContext.setSize(UI::Size(width, height), 1.0f);
    const std::shared_ptr<UI::Native::DIBSection> buffer = targetContext.getDIBSection();
    for (int y = 0; y < buffer->getHeight(); ++y)
      for (int x = 0; x < buffer->getWidth(); ++x)
        buffer->getPixels()[static_cast<size_t>(y) * buffer->getStride() + x] =
            0xFF000000u | static_cast<uint32_t>((x * 31) ^ (y * 17));
    target->attachNativeView(&targetView, &targetContext);
    zoomFrame->attachNativeView(&zoomView, nullptr);
    // No preferences file: the settings are plain memory parameters.
    zoom = new UI::PixelZoom(zoomFrame, nullptr);
    zoom->setBounds(0, 0, 400, 500);
    zoom->zoomFactorParam().set(8.0f);
    zoom->showGridParam().set(true);
    zoom->showRulerParam().set(true);
    zoom->setTargetFrame(target);
    paintContext.setSize(UI::Size(400, 500), 1.0f);
    paintContext.setClip(UI::Rect(0, 399, 0, 499));
  }
  ~Scene() {
    delete zoom;
    zoomFrame->attachNativeView(nullptr, nullptr);
    target->attachNativeView(nullptr, nullptr);
    delete zoomFrame;
    delete target;
  }
  UI::Canvas canvas;
  UI::MemoryDrawContext targetContext{"Target"};
  UI::MemoryDrawContext paintContext{"Zoom"};
  UI::Native::NativeView targetView{nullptr};
  UI::Native::NativeView zoomView{nullptr};
  UI::Frame* target;
  UI::Frame* zoomFrame;
  UI::PixelZoom* zoom = nullptr;
};

void BM_PixelZoomPaint(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    scene.zoom->draw(scene.paintContext);
    benchmark::DoNotOptimize(scene.zoom->getSwatchColor());
  }
  state.counters["target_mpixels"] = static_cast<double>(state.range(0) * state.range(1)) / 1e6;
}

BENCHMARK(BM_PixelZoomPaint)->Args({1200, 800})->Args({2400, 1600})->Unit(benchmark::kMillisecond);

}  // namespace
