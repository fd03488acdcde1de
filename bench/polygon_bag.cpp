/*
 * Times three PolygonBag operations on synthetic selections: uniting one more stroke, scanning
 * columns block by block, and masking a spectrum by frequency spans. The first two share a
 * selection built outside the timed loop by uniting eight overlapping strokes; fixed seeds make
 * the strokes repeat from run to run.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "math/PolygonBag.h"

namespace {

// A wobbly closed stroke of n points around (cx, cy), in samples and Hz.
std::vector<FloatPoint> Stroke(unsigned n, double cx, double cy, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> wobble(0, 1);
  std::vector<FloatPoint> loop;
  for (unsigned i = 0; i < n; ++i) {
    // The double product is formed before the division, so i / n is never an integer division.
    const double a = 6.283185307179586 * i / n;
    loop.emplace_back(cx + 3e4 * std::cos(a) + 300 * wobble(rng), cy + 3000 * std::sin(a) + 30 * wobble(rng));
  }
  return loop;
}

PolygonBag Selection(unsigned strokes) {
  PolygonBag bag;
  for (unsigned s = 0; s < strokes; ++s) {
    // Centres lie 2e4 apart and radii are about 3e4, so neighbouring strokes overlap.
    PolygonBag::DrawnLoops drawn{Stroke(200, 1e6 + s * 2e4, 5000, s)};
    PolygonBag next;
    // The result goes to a separate bag, so a failed union leaves the selection as it was.
    if (bag.SimplifyAndApplyOperation(drawn, PolygonBag::Union, next)) bag = next;
  }
  return bag;
}

void BM_UnionStroke(benchmark::State& state) {
  const PolygonBag bag = Selection(8);
  const std::vector<FloatPoint> stroke = Stroke(static_cast<unsigned>(state.range(0)), 1.1e6, 6000, 99);
  for (auto _ : state) {
    PolygonBag::DrawnLoops drawn{stroke};
    PolygonBag result;
    benchmark::DoNotOptimize(bag.SimplifyAndApplyOperation(drawn, PolygonBag::Union, result));
  }
}
BENCHMARK(BM_UnionStroke)->Arg(50)->Arg(500);

// One audio block's worth of columns, continuing from the previous block.
void BM_ScanColumnsPerBlock(benchmark::State& state) {
  const PolygonBag bag = Selection(8);
  std::unique_ptr<PolygonBag::ScanState> scan = PolygonBag::MakeScanState(bag);
  std::vector<PolygonBag::ScanLine> columns(8);
  double x = 9e5;
  for (auto _ : state) {
    for (PolygonBag::ScanLine& c : columns) {
      c.position = x;
      c.spans.clear();
      x += 512;
    }
    // Each pass advances x by 8 * 512 = 4096, so it wraps after 98 passes, between blocks only.
    if (x > 1.3e6) x = 9e5;
    PolygonBag::ScanColumns(bag, columns, *scan);
    benchmark::DoNotOptimize(columns.data());
  }
}
BENCHMARK(BM_ScanColumnsPerBlock);

void BM_MaskSpectraMel(benchmark::State& state) {
  PolygonBag::ScanLine line;
  line.spans = {{200, 900}, {2500, 6000}, {9000, 15000}};
  // Not refilled between passes.
  std::vector<float> spectrum(4096 + 2, 1.0f);
  float* spectra[1] = {spectrum.data()};
  for (auto _ : state) {
    line.MaskSpectraMel(4096, 1, spectra, 44100, 150);
    benchmark::DoNotOptimize(spectrum.data());
  }
}
BENCHMARK(BM_MaskSpectraMel);

}  // namespace
