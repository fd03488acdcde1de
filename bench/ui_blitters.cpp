/*
 * Times pixel blits, a half-size stretch and a translucent fill on 32-bit buffers held in memory.
 * Sources and starting destinations are filled with generated values before the loop, except the
 * stretch's zeroed destination, so setup stays out of the timing. The destination is not restored
 * between iterations, so a blending pass works on what the previous one left.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "ui/graphics/Blitters.h"
#include "ui/graphics/PixelShapes.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 256;

// The multiply-and-add wraps modulo 2^32, so a seed gives the same pixels on each run, with the
// alpha byte varying as well. Seed 1 starts with 1664525 + 1013904223 = 1015568748.
std::vector<uint32_t> pattern(uint32_t seed) {
  std::vector<uint32_t> px(static_cast<size_t>(kWidth) * kHeight);
  uint32_t v = seed;
  for (auto& p : px) {
    v = v * 1664525u + 1013904223u;
    p = v;
  }
  return px;
}

void BM_BlitBlendPerPixelAlpha(benchmark::State& state) {
  const auto src = pattern(1);
  auto dst = pattern(2);
  for (auto _ : state) {
    // Edges are inclusive, so 0 to 1023 by 0 to 255 covers all 262144 pixels.
    UI::blitPixels(true, src.data(), kWidth, UI::Rect(0, kWidth - 1, 0, kHeight - 1), dst.data(), kWidth,
                   UI::Point(0, 0), 255);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_BlitBlendPerPixelAlpha);

void BM_BlitGlobalAlpha(benchmark::State& state) {
  const auto src = pattern(3);
  auto dst = pattern(4);
  for (auto _ : state) {
    UI::blitPixels(false, src.data(), kWidth, UI::Rect(0, kWidth - 1, 0, kHeight - 1), dst.data(), kWidth,
                   UI::Point(0, 0), 128);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_BlitGlobalAlpha);

void BM_StretchAreaAverageHalf(benchmark::State& state) {
  const auto src = pattern(5);
  std::vector<uint32_t> dst(static_cast<size_t>(kWidth / 2) * (kHeight / 2));
  for (auto _ : state) {
    UI::stretchPixelsPlain(src.data(), kWidth, UI::Rect(0, kWidth - 1, 0, kHeight - 1), dst.data(), kWidth / 2,
                           UI::Rect(0, kWidth / 2 - 1, 0, kHeight / 2 - 1), 0);
    benchmark::DoNotOptimize(dst.data());
  }
  // Counts destination pixels, 512 * 128 = 65536 per pass; each stands for a 2 x 2 block of the
  // source, so the rate isn't directly comparable with the full-size blits.
  state.SetItemsProcessed(state.iterations() * (kWidth / 2) * (kHeight / 2));
}
BENCHMARK(BM_StretchAreaAverageHalf);

void BM_FillBlend(benchmark::State& state) {
  auto dst = pattern(6);
  const UI::Rect all(0, kWidth - 1, 0, kHeight - 1);
  for (auto _ : state) {
    UI::fillPixels(dst.data(), kWidth, all, all, 0xFF336699u, 100);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FillBlend);

}  // namespace
