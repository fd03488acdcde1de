// The colour picker's 290 x 290 gradient field: the widget's draw, which
// computes every pixel's colour and writes it straight into the frame's
// buffer, against a plain loop that writes the same pixels into a buffer
// of its own, and against one draw call per pixel.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/widgets/ColorPickerGradients.h"

namespace {

// The field's edge in pixels. Rectangles here have inclusive edges, so their far side is kSize - 1
// = 289. The plain loop also divides by kSize - 1, so the size has to stay at 2 or more.
constexpr int kSize = 290;
constexpr double kHue = 0.58;

// Builds a frame holding just the gradient field, and a memory context of the same size at scale
// 1. The initialisers run in member order and each uses the one before: the frame takes the
// canvas, the field takes the frame.
struct Scene {
  Scene()
      : canvas("Bench", 1, 1, "", "UI/Layout"),
        frame(new UI::Frame(&canvas, UI::Point(0, 0), UI::Rect(0, kSize - 1, 0, kSize - 1))),
        field(new UI::ColorPickerGradient2D(frame, nullptr, "Field")),
        dc("Field") {
    field->setBounds(0, 0, kSize, kSize);
    field->setThirdValue(kHue);
    field->setMarkerPosition(UI::Point(0, 0), false);
    dc.setSize(UI::Size(kSize, kSize), 1.0f);
    dc.setOrigin(UI::Point(0, 0));
    dc.setClip(UI::Rect(0, kSize - 1, 0, kSize - 1));
  }
  // This body runs before the members are destroyed, so the frame goes while the canvas it was
  // built on still exists.
  ~Scene() { delete frame; }
  UI::Canvas canvas;
  UI::Frame* frame;
  UI::ColorPickerGradient2D* field;
  UI::MemoryDrawContext dc;
};

void BM_GradientFieldDraw(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.field->draw(scene.dc);
    // Together these two calls make the compiler assume that the pixels are read, so the drawing
    // can't be dropped as dead work.
    benchmark::DoNotOptimize(scene.dc.getDIBSection()->getPixels());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_GradientFieldDraw)->Unit(benchmark::kMicrosecond);

void BM_GradientPlainLoop(benchmark::State& state) {
  std::vector<uint32_t> pixels(static_cast<size_t>(kSize) * kSize);
  for (auto _ : state) {
    for (int row = 0; row < kSize; ++row) {
      // Row 0 gets 1.0 and row 289 gets 0.0, while the column fraction below runs from 0.0 up to
      // 1.0.
      const double y = static_cast<double>(kSize - 1 - row) / (kSize - 1);
      uint32_t* out = pixels.data() + static_cast<size_t>(row) * kSize;
      for (int column = 0; column < kSize; ++column) {
        double r, g, b;
        UI::hsvToRgb(kHue, static_cast<double>(column) / (kSize - 1), y, r, g, b);
        // The channels are shifted without masking, so each must round to 0 to 255; a larger value
        // would spill into its neighbour.
        out[column] = 0xFF000000u | static_cast<uint32_t>(std::round(r)) << 16 |
                      static_cast<uint32_t>(std::round(g)) << 8 | static_cast<uint32_t>(std::round(b));
      }
    }
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_GradientPlainLoop)->Unit(benchmark::kMicrosecond);

void BM_GradientOneDrawCallPerPixel(benchmark::State& state) {
  // The same scene as in the draw benchmark, but pixelColor and setPixel are called 290 x 290 =
  // 84100 times per iteration.
  Scene scene;
  for (auto _ : state) {
    for (int row = 0; row < kSize; ++row)
      for (int column = 0; column < kSize; ++column)
        scene.dc.setPixel(UI::Point(column, row), scene.field->pixelColor(column, row), 255);
    benchmark::DoNotOptimize(scene.dc.getDIBSection()->getPixels());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_GradientOneDrawCallPerPixel)->Unit(benchmark::kMicrosecond);

}  // namespace
