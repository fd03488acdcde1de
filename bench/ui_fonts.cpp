// Text measurement and drawing with the FreeType renderers, and width cache
// look-ups.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/Fonts.h"
#include "ui/core/Canvas.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/Font.h"
#include "ui/graphics/FreeTypeFont.h"
#include "ui/graphics/StringWidthCache.h"

namespace {

const char* const kLabel = "Threshold -12.5 dB";

// Built on the first call and then shared. The font benchmarks call it while making their font, so
// its construction stays outside their timed loops.
UI::Canvas& canvas() {
  static UI::Canvas s_canvas("Font Bench", 1, 1, "", "");
  return s_canvas;
}

UI::FontDescription description(int renderKind) {
  UI::FontDescription d = bench_fonts::dejaVu(11.0f);
  d.renderKind = renderKind;
  return d;
}

void BM_ComputeTextWidth(benchmark::State& state) {
  UI::Font font(&canvas(), description(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(font.computeTextWidth(kLabel, 1.0f));
}
// The argument is the renderKind that description() sets on the font.
BENCHMARK(BM_ComputeTextWidth)->Arg(0)->Arg(2);

void BM_DrawText(benchmark::State& state) {
  UI::Font font(&canvas(), description(static_cast<int>(state.range(0))));
  UI::Native::DIBSection target(UI::Size(200, 40), 1.0f);
  // Edges are inclusive: 0..199 by 0..39 covers the whole 200 x 40 target, while a right edge of
  // -1 makes an empty rectangle.
  const UI::Rect clip(0, 199, 0, 39), none(0, -1, 0, -1);
  // The target is not cleared between iterations, so later passes draw over the same text.
  for (auto _ : state) font.drawText(UI::Point(2, 2), kLabel, 0xFF202020, 255, clip, target, 0, 0, none);
}
BENCHMARK(BM_DrawText)->Arg(0)->Arg(2);

void BM_CachedWidthLookup(benchmark::State& state) {
  UI::StringWidthCache cache(nullptr);
  const UI::FontDescription d = description(0);
  // Both counts exceed 17, so "label 17" is among the texts added, with the same description and
  // scale as the look-up.
  for (int i = 0; i < state.range(0); ++i) cache.addWidth(String("label %1").Arg(i), d, 40, 1.0f);
  const String text("label 17");
  for (auto _ : state) benchmark::DoNotOptimize(cache.getWidth(text, d, 1.0f));
}
BENCHMARK(BM_CachedWidthLookup)->Arg(100)->Arg(4000);

}  // namespace

