#include "ui/graphics/AGGRenderHelper.h"

#include <gtest/gtest.h>

#include <vector>

namespace UI {
namespace {

struct Canvas32 {
  int w, h;
  std::vector<uint32_t> px;
  AGGRenderHelperRGBA helper;
  Canvas32(int width, int height, uint32_t fill, float scale = 1.0f)
      : w(width), h(height), px(static_cast<size_t>(width) * height, fill),
        helper(px.data(), Size(width, height), static_cast<unsigned>(width), scale) {}
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

const agg::rgba8 kWhite(255, 255, 255, 255);

TEST(AGGRenderHelper, LineIsScaledShiftedAndButtCapped) {
  Canvas32 c(24, 16, 0xFF000000u, 2.0f);
  c.helper.setOriginProvider([] { return Point(6, 8); });
  c.helper.DrawLine(kWhite, 1, 1, 5, 1, 1);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const bool in = x >= 8 && x <= 15 && y >= 9 && y <= 10;
      EXPECT_EQ(c.at(x, y), in ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
    }
}

TEST(AGGRenderHelper, ClipProviderLimitsPathOperations) {
  Canvas32 c(10, 10, 0xFF000000u);
  c.helper.setClipProvider([] { return Rect(2, 4, 0, 9); });
  c.helper.FillRoundRect(Rect(0, 9, 0, 9), kWhite, 0);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(c.at(x, 5), (x >= 2 && x <= 4) ? 0xFFFFFFFFu : 0xFF000000u) << x;
  c.helper.setClipProvider([] { return Rect(5, 4, 0, 9); });
  c.helper.FillRoundRect(Rect(0, 9, 0, 9), agg::rgba8(255, 0, 0, 255), 0);
  EXPECT_EQ(c.at(5, 5), 0xFF000000u);
}

TEST(AGGRenderHelper, SquareRoundRectCoversExactlyItsPixels) {
  Canvas32 c(12, 12, 0xFF000000u);
  c.helper.FillRoundRect(Rect(0, 9, 0, 9), kWhite, 0);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) EXPECT_EQ(c.at(x, y), (x <= 9 && y <= 9) ? 0xFFFFFFFFu : 0xFF000000u);
}

TEST(AGGRenderHelper, CompositingModesAtFullCoverage) {
  // Destination R 0x80 G 0x40 B 0xC0, source R 0x40 G 0x80 B 0x40, both opaque.
  struct Case {
    int mode;
    uint32_t expected;
  } cases[] = {
      {CompOpClear, 0x00000000u},      {CompOpDst, 0xFF8040C0u},      {CompOpSrcOver, 0xFF408040u},
      {CompOpPlus, 0xFFC0C0FFu},       {CompOpMinus, 0xFF400080u},    {CompOpMultiply, 0xFF202030u},
      {CompOpScreen, 0xFFA0A0D0u},     {CompOpDarken, 0xFF404040u},   {CompOpLighten, 0xFF8080C0u},
      {CompOpDifference, 0xFF404080u}, {CompOpStraightOver, 0xFF408040u}, {28, 0xFF8040C0u},
      {CompOpSrcIn, 0xFF408040u},      {CompOpDstOut, 0x00000000u},   {CompOpXor, 0x01000000u},
      {CompOpOverlay, 0xFF4140A0u},    {CompOpHardLight, 0xFF404160u}, {CompOpExclusion, 0xFF80809Fu},
      {CompOpContrast, 0xFF7F3F9Fu},
  };
  for (const Case& k : cases) {
    Canvas32 c(4, 4, 0xFF8040C0u);
    c.helper.setCompOp(k.mode);
    c.helper.FillRoundRect(Rect(0, 3, 0, 3), agg::rgba8(0x40, 0x80, 0x40, 255), 0);
    EXPECT_EQ(c.at(1, 1), k.expected) << "mode " << k.mode;
  }
}

TEST(AGGRenderHelper, StraightOverAndMaxAlphaKeepTransparentTargetsMeaningful) {
  Canvas32 clear(4, 4, 0x00000000u);
  clear.helper.setCompOp(CompOpStraightOver);
  clear.helper.FillRoundRect(Rect(0, 3, 0, 3), agg::rgba8(255, 0, 0, 128), 0);
  EXPECT_EQ(clear.at(1, 1), 0x80FF0000u);

  Canvas32 opaque(4, 4, 0xFF000000u);
  opaque.helper.setCompOp(CompOpStraightOver);
  opaque.helper.FillRoundRect(Rect(0, 3, 0, 3), agg::rgba8(255, 255, 255, 128), 0);
  EXPECT_EQ(opaque.at(1, 1), 0xFF808080u);

  Canvas32 maxA(4, 4, 0x40000000u);
  maxA.helper.setCompOp(CompOpMaxAlpha);
  maxA.helper.FillRoundRect(Rect(0, 3, 0, 3), agg::rgba8(255, 255, 255, 100), 0);
  // l = 3 * 100 - 64 = 236; alpha max(64, 100).
  const unsigned ch = (255 * 236 + 128) >> 8;
  EXPECT_EQ(maxA.at(1, 1), 0x64000000u | ch << 16 | ch << 8 | ch);
}

TEST(AGGRenderHelper, OpaqueColoursStayExactUnderSourceOver) {
  Canvas32 c(4, 4, 0xFF000000u);
  c.helper.FillRoundRect(Rect(0, 3, 0, 3), kWhite, 0);
  EXPECT_EQ(c.at(2, 2), 0xFFFFFFFFu);
}

TEST(AGGRenderHelper, GammaStaysWithTheHelperUntilChanged) {
  Canvas32 a(40, 40, 0xFF000000u), b(40, 40, 0xFF000000u);
  a.helper.DrawCircle(kWhite, 20, 20, 1, 5, 0.7f);
  EXPECT_FLOAT_EQ(a.helper.getCurrentGamma(), 0.7f);
  std::fill(a.px.begin(), a.px.end(), 0xFF000000u);
  a.helper.FillCircle(kWhite, 20.3f, 20.3f, 10.2f);
  b.helper.FillCircle(kWhite, 20.3f, 20.3f, 10.2f);
  EXPECT_NE(a.px, b.px);
  a.helper.resetDrawingState();
  std::fill(a.px.begin(), a.px.end(), 0xFF000000u);
  a.helper.FillCircle(kWhite, 20.3f, 20.3f, 10.2f);
  EXPECT_EQ(a.px, b.px);
}

TEST(AGGRenderHelper, GradientWithEqualEndsSwitchesAtTheStart) {
  Canvas32 c(10, 2, 0xFF000000u);
  const float xs[] = {0, 10, 10, 0}, ys[] = {0, 0, 2, 2};
  ASSERT_TRUE(c.helper.AddFilledPoly(xs, ys, 4));
  c.helper.RenderGradient(agg::rgba8(255, 0, 0, 255), agg::rgba8(0, 0, 255, 255), Horizontal,
                          [](float t) { return t * 0.01f; }, 5.0, 5.0);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(c.at(x, 0), x <= 4 ? 0xFFFF0000u : 0xFF0000FFu) << x;
  // Other modes render nothing.
  Canvas32 none(10, 2, 0xFF000000u);
  ASSERT_TRUE(none.helper.AddFilledPoly(xs, ys, 4));
  none.helper.RenderGradient(agg::rgba8(255, 0, 0, 255), agg::rgba8(0, 0, 255, 255), 2,
                             [](float t) { return t * 0.01f; }, 0.0, 10.0);
  EXPECT_EQ(none.at(3, 0), 0xFF000000u);
}

TEST(AGGRenderHelper, GradientArrayIsNeverReadPastItsEnd) {
  // Many polygon vertices, a short gradient: positions beyond the array use
  // the first colour.
  std::vector<float> xs, ys;
  for (int i = 0; i <= 300; ++i) xs.push_back(i * (256.0f / 300.0f)), ys.push_back(0);
  xs.push_back(256), ys.push_back(2);
  xs.push_back(0), ys.push_back(2);
  std::vector<float> gradient(4, 1.0f);  // heap-allocated so a read past the end is caught
  Canvas32 c(256, 2, 0xFF000000u);
  c.helper.FillPolyWithGradientArray(xs.data(), ys.data(), static_cast<unsigned>(xs.size()),
                                     agg::rgba8(255, 0, 0, 255), agg::rgba8(0, 0, 255, 255), gradient.data(),
                                     static_cast<unsigned>(gradient.size()), Horizontal);
  EXPECT_EQ(c.at(0, 1), 0xFF0000FFu);
  EXPECT_EQ(c.at(200, 1), 0xFFFF0000u);
}

TEST(AGGRenderHelper, FillRectAndClear) {
  Canvas32 c(6, 6, 0x10203040u);
  c.helper.FillRect(4, 4, 1, 1, agg::rgba8(255, 0, 0, 0));
  EXPECT_EQ(c.at(2, 2), 0x10203040u);
  c.helper.FillRect(4, 4, 1, 1, agg::rgba8(255, 0, 0, 255));
  EXPECT_EQ(c.at(1, 1), 0xFFFF0000u);
  EXPECT_EQ(c.at(4, 4), 0xFFFF0000u);
  EXPECT_EQ(c.at(5, 5), 0x10203040u);
  c.helper.setClipProvider([] { return Rect(0, 0, 0, 0); });
  c.helper.Clear(Rect(0, -1, 0, -1));
  for (uint32_t p : c.px) EXPECT_EQ(p, 0xFF000000u);
}

TEST(AGGRenderHelper, CircleStepsAndDashFitting) {
  EXPECT_EQ(AGGRenderHelperRGBA::circleSteps(16), 36u);
  EXPECT_EQ(AGGRenderHelperRGBA::circleSteps(0), 32u);
  const float xs[] = {0, 3}, ys[] = {0, 0};
  float dash = 2, gap = 2;
  AGGRenderHelperRGBA::fitDashLengths(xs, ys, 2, dash, gap);
  EXPECT_FLOAT_EQ(dash, 2);
  EXPECT_FLOAT_EQ(gap, 2);
  const float longXs[] = {0, 10}, longYs[] = {0, 0};
  AGGRenderHelperRGBA::fitDashLengths(longXs, longYs, 2, dash, gap);
  // 10 / 4 = 2.5 periods, rounded up to 3: each period 10 / 3.
  EXPECT_NEAR(dash + gap, 10.0f / 3.0f, 1e-5);
}

TEST(AGGRenderHelper, GreyMaskInstance) {
  AGGRenderHelperGrey8 grey(Size(8, 4), 1.0f);
  ASSERT_NE(grey.getOwnBuffer(), nullptr);
  const float xs[] = {0, 4, 4, 0}, ys[] = {0, 0, 4, 4};
  ASSERT_TRUE(grey.AddFilledPoly(xs, ys, 4));
  grey.RenderSolid(agg::gray8(255, 255));
  EXPECT_EQ(grey.getOwnBuffer()[1 * 8 + 1], 255);
  EXPECT_EQ(grey.getOwnBuffer()[1 * 8 + 5], 0);
  grey.Clear(Rect(0, -1, 0, -1));
  EXPECT_EQ(grey.getOwnBuffer()[1 * 8 + 1], 0);
}

}  // namespace
}  // namespace UI
