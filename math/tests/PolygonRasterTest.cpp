/*
 * Checks how a bag is cut into spans along columns and rows, and how the spans of one scan line
 * become weights or gains for spectrum bins. Column scans can keep a state between calls, so a
 * later batch goes on from the last position, and a step back starts again. The spans are compared
 * with hand-made lists and with point lookup. The mask tests set spans directly, without a bag,
 * and pass through Weights and Masked, which size the buffers to exactly n / 2 + 1 bins.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "math/PolygonBag.h"

namespace {

typedef std::vector<FloatPoint> Points;
typedef PolygonBag::RangeList Spans;

Points Rect(double x0, double y0, double x1, double y1) {
  return Points{{x0, y1}, {x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The outer loop spans x 0 to 10 and y 100 to 200, the hole x 4 to 6 and y 120 to 150. As the two
// axes share hardly any values, a mix-up of x and y shows at once.
PolygonBag SquareWithHole() {
  PolygonBag bag;
  const Points outer = Rect(0, 100, 10, 200);
  const Points hole = Rect(4, 120, 6, 150);
  const unsigned p = bag.AddPolygon(outer.begin(), outer.end(), outer.rend(), outer.rend());
  bag.AddInnerLoop(p, hole.begin(), hole.end(), hole.rend(), hole.rend());
  return bag;
}

std::vector<PolygonBag::ScanLine> Lines(const std::vector<double>& positions) {
  std::vector<PolygonBag::ScanLine> lines;
  for (double p : positions) lines.emplace_back(p);
  return lines;
}

TEST(PolygonRaster, ColumnSpans) {
  const PolygonBag bag = SquareWithHole();
  std::vector<PolygonBag::ScanLine> columns = Lines({-1, 0, 2, 4, 5, 6, 10, 10.5, 30});
  columns[7].spans = {{1, 2}};  // beyond the last event: emptied
  PolygonBag::ScanColumnsOnce(bag, columns);
  // A loop covers its right side but not its left: x = 0 gives nothing and x = 10 the full height.
  // The hole follows the same rule, so it is missing at 4 and present at 6.
  const std::vector<Spans> expected = {
      {}, {}, {{100, 200}}, {{100, 200}}, {{100, 120}, {150, 200}}, {{100, 120}, {150, 200}}, {{100, 200}}, {}, {}};
  for (size_t i = 0; i < columns.size(); ++i) EXPECT_EQ(columns[i].spans, expected[i]) << "x " << columns[i].position;
}

TEST(PolygonRaster, ColumnStateContinuesAndRestarts) {
  const PolygonBag bag = SquareWithHole();
  std::vector<PolygonBag::ScanLine> all = Lines({1, 3, 5, 7, 9});
  PolygonBag::ScanColumnsOnce(bag, all);

  std::unique_ptr<PolygonBag::ScanState> state = PolygonBag::MakeScanState(bag);
  EXPECT_FALSE(state->HasPosition());
  // Two loops of four edges make eight edges, and two events for each make 16.
  EXPECT_EQ(state->GetEvents().size(), 16u);
  std::vector<PolygonBag::ScanLine> first = Lines({1, 3}), second = Lines({5, 7, 9});
  PolygonBag::ScanColumns(bag, first, *state);
  // The outer loop's edges begin at x = 0, before this batch, so the spans are right only if the
  // state still holds them from the first call.
  PolygonBag::ScanColumns(bag, second, *state);
  EXPECT_EQ(state->GetPosition(), 9);
  EXPECT_EQ(first[0].spans, all[0].spans);
  EXPECT_EQ(first[1].spans, all[1].spans);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(second[i].spans, all[i + 2].spans);

  // Going back restarts the scan.
  std::vector<PolygonBag::ScanLine> back = Lines({5, 9});
  PolygonBag::ScanColumns(bag, back, *state);
  EXPECT_EQ(back[0].spans, all[2].spans);
  EXPECT_EQ(back[1].spans, all[4].spans);
  std::vector<PolygonBag::ScanLine> none;
  PolygonBag::ScanColumns(bag, none, *state);
  // An empty list moves nothing: the state keeps 9 from the scan before.
  EXPECT_EQ(state->GetPosition(), 9);

  // A state used with a bag that lost loops reads none of the missing edges.
  std::unique_ptr<PolygonBag::ScanState> stale = PolygonBag::MakeScanState(bag);
  const Points small = Rect(0, 0, 1, 1);
  PolygonBag smaller;
  smaller.AddPolygon(small.begin(), small.end(), small.rend(), small.rend());
  std::vector<PolygonBag::ScanLine> cut = Lines({5});
  // The state was built for two loops and this bag has one. No spans are expected here; the call
  // only has to get through without reading a loop that is not there.
  PolygonBag::ScanColumns(smaller, cut, *stale);

  // An empty bag has no events: every column is emptied.
  std::vector<PolygonBag::ScanLine> cols = Lines({1});
  cols[0].spans = {{0, 1}};
  PolygonBag::ScanColumnsOnce(PolygonBag(), cols);
  EXPECT_TRUE(cols[0].spans.empty());
}

TEST(PolygonRaster, ColumnsMatchPointMembership) {
  // A self-crossing star made into a bag: every span midpoint lies inside and
  // every gap midpoint outside.
  PolygonBag::DrawnLoops star = {
      {{50, 95}, {20, 5}, {95, 60}, {5, 60}, {80, 5}},
  };
  PolygonBag bag;
  ASSERT_TRUE(PolygonBag().SimplifyAndApplyOperation(star, PolygonBag::Union, bag));
  std::vector<double> xs;
  // The odd start and step keep the columns off the star's own corners: around x = 20 they fall at
  // 19.87 and 21.17.
  for (double x = 0.37; x < 100; x += 1.3) xs.push_back(x);
  std::vector<PolygonBag::ScanLine> columns = Lines(xs);
  PolygonBag::ScanColumnsOnce(bag, columns);
  for (const PolygonBag::ScanLine& c : columns) {
    // Starts below the star's lowest corner, y = 5, so the first gap has a midpoint too. The check
    // after the loop uses 110, above the highest corner at 95; a column without spans is then
    // tested at y = 50.
    double below = -10;
    for (const std::pair<double, double>& s : c.spans) {
      ASSERT_LT(s.first, s.second);
      EXPECT_TRUE(bag.FindPolygonAt(c.position, (s.first + s.second) / 2).valid()) << c.position;
      EXPECT_FALSE(bag.FindPolygonAt(c.position, (below + s.first) / 2).valid()) << c.position;
      below = s.second;
    }
    EXPECT_FALSE(bag.FindPolygonAt(c.position, (below + 110) / 2).valid()) << c.position;
  }
}

TEST(PolygonRaster, RowSpans) {
  const PolygonBag bag = SquareWithHole();
  std::vector<PolygonBag::ScanLine> rows = Lines({250, 200, 170, 130, 100, 50});
  PolygonBag::ScanRows(bag, rows);
  // Rows include the bottom side and leave out the top: y = 100 gives the full width, y = 200
  // nothing.
  const std::vector<Spans> expected = {{}, {}, {{0, 10}}, {{0, 4}, {6, 10}}, {{0, 10}}, {}};
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].spans, expected[i]) << "y " << rows[i].position;
}

std::vector<float> Weights(const Spans& spans, unsigned n = 8, float rate = 8) {
  PolygonBag::ScanLine line;
  line.spans = spans;
  // No expected weight is negative, so a bin that FillBinWeights failed to write would show up as
  // -1.
  std::vector<float> w(n / 2 + 1, -1.0f);
  line.FillBinWeights(n, w.data(), rate);
  return w;
}

void ExpectNear(const std::vector<float>& got, const std::vector<float>& want, const char* name) {
  ASSERT_EQ(got.size(), want.size()) << name;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << name << " bin " << i;
}

TEST(PolygonRaster, BinWeights) {
  // N = 8 at 8 Hz: one bin per hertz, bins 0 to 4.
  struct Case {
    const char* name;
    Spans spans;
    std::vector<float> want;
  } cases[] = {
      {"fractional edges", {{1.3, 2.6}}, {0, 0.2f, 1, 0.1f, 0}},
      {"whole band", {{0, 4}}, {1, 1, 1, 1, 1}},
      {"below zero and above nyquist are clamped", {{-3, 9}}, {1, 1, 1, 1, 1}},
      {"inside one bin takes the upper edge's weight", {{2.1, 2.3}}, {0, 0, 0.8f, 0, 0}},
      {"later span overwrites a shared bin", {{0.2, 1.1}, {1.3, 2.2}}, {0.3f, 0.2f, 0.7f, 0, 0}},
      {"no spans", {}, {0, 0, 0, 0, 0}},
      {"not a number", {{std::nan(""), 2}}, {0, 0, 0, 0, 0}},
  };
  // Bin k reaches from k - 0.5 to k + 0.5. For 1.3 to 2.6, bin 1 gets 1.5 - 1.3 = 0.2, bin 2 is
  // covered whole and bin 3 gets 2.6 - 2.5 = 0.1. Within a single bin only the upper edge counts:
  // 2.1 to 2.3 gives 2.3 - 1.5 = 0.8. A shared bin keeps the later span's value, so 0.6 becomes
  // 0.2.
  for (const Case& c : cases) ExpectNear(Weights(c.spans), c.want, c.name);
  // 1024 points at 44100 Hz: 1000 Hz to 2000 Hz is bins 23.2 to 46.4.
  const std::vector<float> w = Weights({{1000, 2000}}, 1024, 44100);
  EXPECT_NEAR(w[22], 0, 1e-6);
  EXPECT_NEAR(w[23], 23 + 0.5 - 1000 * 1024 / 44100.0, 1e-4);
  EXPECT_EQ(w[30], 1);
  EXPECT_NEAR(w[46], 2000 * 1024 / 44100.0 + 0.5 - 46, 1e-4);
  EXPECT_EQ(w[47], 0);
}

std::vector<float> Masked(const Spans& spans, bool mel, float width = 0, unsigned n = 8, float rate = 8) {
  PolygonBag::ScanLine line;
  line.spans = spans;
  // Two floats per bin for n / 2 + 1 bins make n + 2. Channel a starts at 1, so what is left in it
  // is the gain itself.
  std::vector<float> a(n + 2), b(n + 2);
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = 1.0f;
    b[i] = -2.0f;
  }
  float* spectra[2] = {a.data(), b.data()};
  if (mel) {
    line.MaskSpectraMel(n, 2, spectra, rate, width);
  } else {
    line.MaskSpectra(n, 2, spectra, rate);
  }
  std::vector<float> gains;
  for (unsigned k = 0; k <= n / 2; ++k) {
    EXPECT_EQ(a[2 * k], a[2 * k + 1]);
    EXPECT_EQ(b[2 * k], -2 * a[2 * k]) << "every channel gets the same mask";
    gains.push_back(a[2 * k]);
  }
  return gains;
}

TEST(PolygonRaster, LinearMask) {
  struct Case {
    const char* name;
    Spans spans;
    std::vector<float> want;
  } cases[] = {
      {"whole band halves the nyquist bin", {{0, 4}}, {1, 1, 1, 1, 0.5f}},
      {"no spans clear everything", {}, {0, 0, 0, 0, 0}},
      {"fractional edges", {{1.3, 2.6}}, {0, 0.2f, 1, 0.1f, 0}},
      {"two spans", {{0, 0.8}, {2.7, 3.2}}, {1, 0.3f, 0, 0.8f * 0.7f, 0}},
      {"span ending just below the last bin", {{1.2, 3.4}}, {0, 0.3f, 1, 0.9f, 0}},
      {"beyond the spectrum", {{-5, 20}}, {1, 1, 1, 1, 1}},
  };
  // Unlike the bin weights, a span inside one bin multiplies both edge weights: 2.7 to 3.2 gives
  // 0.8 * 0.7 = 0.56 in bin 3. A span that stops at 4 covers only 3.5 to 4 of the last bin, hence
  // 0.5, while bin 0 stays at 1 for a span from 0.
  for (const Case& c : cases) ExpectNear(Masked(c.spans, false), c.want, c.name);
}

TEST(PolygonRaster, SoftMask) {
  EXPECT_EQ(Masked({}, true, 100), std::vector<float>(5, 0.0f));
  // Without a transition width the soft mask is the linear one.
  const Spans spanSets[] = {{{1.3, 2.6}}, {{0, 0.8}, {2.7, 3.2}}, {{1.6, 2.4}}};
  for (const Spans& s : spanSets) ExpectNear(Masked(s, true, 0), Masked(s, false), "zero width");

  // A wide band at 48 kHz with 200 mel transitions: gains fall monotonically
  // outside the span, stay 1 deep inside it, and reach 0 far away.
  const unsigned n = 1024;
  const float rate = 48000;
  const std::vector<float> g = Masked({{6000, 12000}}, true, 200, n, rate);
  // One bin is 46.875 Hz wide. The checks below keep one bin away from the fade limits, where
  // rounding could go either way.
  const double binHz = rate / n;
  for (unsigned k = 0; k < g.size(); ++k) {
    EXPECT_GE(g[k], 0.0f);
    EXPECT_LE(g[k], 1.0f);
    const double hz = k * binHz;
    // Hand-computed fades: in from 5182 Hz to 6273 Hz, out from 11383 Hz to 13853 Hz.
    if (hz > 6273 + binHz && hz < 11383 - binHz) {
      EXPECT_EQ(g[k], 1.0f) << k;
    }
    if (hz < 5182 - binHz || hz > 13853 + binHz) {
      EXPECT_EQ(g[k], 0.0f) << k;
    }
    if (k > 0 && hz < 6000) {
      EXPECT_GE(g[k], g[k - 1]) << k;
    }
    if (k > 0 && hz > 12000) {
      EXPECT_LE(g[k], g[k - 1]) << k;
    }
  }
  // Bin 128 is exactly 6000 Hz, and (6000 - 5182) / (6273 - 5182) is 0.75. The fade-in thus lies
  // mostly outside the span, as does the fade-out, which starts 617 Hz before 12000 Hz and ends
  // 1853 Hz after it.
  EXPECT_NEAR(g[128], 0.53f, 0.02f) << "6000 Hz, three quarters into the fade-in";

  // Fades that overlap in a narrow gap hand over without a hole.
  const std::vector<float> close = Masked({{6000, 6500}, {7000, 12000}}, true, 200, n, rate);
  // Runs over bins 129 to 148, across the gap from 6500 Hz to 7000 Hz. The upper limit makes sure
  // that two overlapping fades do not add up to more than 1.
  for (unsigned k = static_cast<unsigned>(6000 / binHz) + 1; k < static_cast<unsigned>(7000 / binHz); ++k) {
    EXPECT_GT(close[k], 0.05f) << k;
    EXPECT_LE(close[k], 1.0f) << k;
  }
}

TEST(PolygonRaster, MasksStayInsideTheirBuffers) {
  // Odd spans, huge and negative frequencies and tiny spectra must not write
  // outside n / 2 + 1 bins (the sanitizer build checks the writes).
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> hz(-30000, 60000);
  for (unsigned n : {2u, 4u, 16u, 64u}) {
    for (int round = 0; round < 50; ++round) {
      Spans spans;
      for (int i = 0; i < round % 4; ++i) {
        double a = hz(rng), b = hz(rng);
        if (a > b) std::swap(a, b);
        spans.emplace_back(a, b);
      }
      // Sorted by start only; the spans may still overlap or lie wholly outside the spectrum.
      std::sort(spans.begin(), spans.end());
      for (float width : {0.0f, 50.0f, 3000.0f}) {
        const std::vector<float> g = Masked(spans, true, width, n, 44100);
        for (float v : g) EXPECT_TRUE(std::isfinite(v));
      }
      Masked(spans, false, 0, n, 44100);
      Weights(spans, n, 44100);
    }
  }
}

}  // namespace
