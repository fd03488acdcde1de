// The font layer's glyph cache must not change a pixel: texts drawn with the
// cache cold, warm, overflowing and after scale and font changes are compared
// with the same texts drawn by a font that keeps no glyph.
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ui/graphics/DIBSection.h"
#include "ui/graphics/Font.h"
#include "ui/graphics/FreeTypeFont.h"
#include "ui/graphics/tests/FontTestSupport.h"

using namespace font_test;

namespace {

const char* const kTexts[] = {"Item 12", "Wave AV To", "Caption", "-0.5 dB", "Wj,gq|"};
constexpr int kWidth = 160, kRows = 5, kRowHeight = 36;

struct Case {
  const char* file;
  float size;
  int antialias;
  int renderKind;
  bool underline;
};

// Mono-hinted blends at sizes on both sides of the mix factor steps, grey
// coverage, no anti-aliasing, another face and an underline.
const Case kCases[] = {
    {"DejaVuSans.ttf", 12.0f, 1, 0, false},     {"DejaVuSans.ttf", 9.0f, 1, 0, false},
    {"DejaVuSans.ttf", 24.0f, 1, 0, false},     {"DejaVuSans-Bold.ttf", 16.0f, 1, 0, false},
    {"DejaVuSans-Oblique.ttf", 12.0f, 1, 1, false}, {"DejaVuSansMono.ttf", 12.0f, 0, 0, false},
    {"DejaVuSansCondensed.ttf", 14.0f, 1, 0, true},
};

UI::FontDescription describe(const Case& c) {
  UI::FontDescription d = testFont(c.file, c.size);
  d.antialias = c.antialias;
  d.renderKind = c.renderKind;
  d.underline = c.underline;
  return d;
}

// The texts over a gradient, opaque and half transparent, at a backing scale.
std::vector<uint32_t> drawTexts(UI::Font& font, float scale) {
  const int w = static_cast<int>(kWidth * scale), h = static_cast<int>(kRows * kRowHeight * scale);
  UI::Native::DIBSection target(UI::Size(w, h), scale);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      target.row(y)[x] = 0xFF000000u | (static_cast<uint32_t>(x * 255 / w) << 16) |
                         (static_cast<uint32_t>(y * 255 / h) << 8) | 0x40u;
  const UI::Rect all(0, kWidth - 1, 0, kRows * kRowHeight - 1), none(0, -1, 0, -1);
  for (int i = 0; i < kRows; ++i) {
    font.drawText(UI::Point(2, i * kRowHeight), String(kTexts[i]), 0xFFF0F0E0u, 255, all, target, 0, 0, none);
    font.drawText(UI::Point(3, i * kRowHeight + 17), String(kTexts[i]), 0xFF101830u, 128, all, target, 0, 0,
                  none);
  }
  std::vector<uint32_t> pixels;
  for (int y = 0; y < h; ++y) pixels.insert(pixels.end(), target.row(y), target.row(y) + w);
  return pixels;
}

// The same texts from a font of the description that keeps no glyph.
std::vector<uint32_t> uncached(UI::Canvas& canvas, const UI::FontDescription& d, float scale) {
  UI::Font font(&canvas, d);
  EXPECT_NE(font.getFreeTypeFont(), nullptr);
  if (!font.getFreeTypeFont()) return {};
  font.getFreeTypeFont()->setGlyphCacheCapacity(0);
  std::vector<uint32_t> pixels = drawTexts(font, scale);
  EXPECT_EQ(font.getFreeTypeFont()->getGlyphCacheStats().entries, 0u);
  EXPECT_EQ(font.getFreeTypeFont()->getGlyphCacheStats().hits, 0u);
  return pixels;
}

int differingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

}  // namespace

class FreeTypeGlyphCacheTest : public FontFixture {};

TEST_F(FreeTypeGlyphCacheTest, ColdWarmAndOverflowingCachesDrawTheSamePixels) {
  for (const Case& c : kCases) {
    for (float scale : {1.0f, 2.0f}) {
      SCOPED_TRACE(testing::Message() << c.file << " " << c.size << " kind " << c.renderKind << " scale " << scale);
      const UI::FontDescription d = describe(c);
      const std::vector<uint32_t> reference = uncached(canvas(), d, scale);
      ASSERT_FALSE(reference.empty());

      UI::Font font(&canvas(), d);
      UI::FreeTypeFont* ft = font.getFreeTypeFont();
      ASSERT_NE(ft, nullptr);
      EXPECT_EQ(differingPixels(drawTexts(font, scale), reference), 0) << "cold";
      const UI::FreeTypeFont::GlyphCacheStats cold = ft->getGlyphCacheStats();
      EXPECT_GT(cold.entries, 0u);
      EXPECT_EQ(differingPixels(drawTexts(font, scale), reference), 0) << "warm";
      const UI::FreeTypeFont::GlyphCacheStats warm = ft->getGlyphCacheStats();
      // Every glyph of the second round comes from the cache.
      EXPECT_EQ(warm.misses, cold.misses);
      EXPECT_GT(warm.hits, cold.hits);
      EXPECT_EQ(warm.entries, cold.entries);

      // A cache too small for one text starts afresh again and again.
      ft->setGlyphCacheCapacity(3);
      EXPECT_EQ(differingPixels(drawTexts(font, scale), reference), 0) << "overflowing";
      EXPECT_LE(ft->getGlyphCacheStats().entries, 3u);
      EXPECT_GT(ft->getGlyphCacheStats().flushes, 0u);
    }
  }
}

TEST_F(FreeTypeGlyphCacheTest, ScaleChangesDrawEachScalesOwnGlyphs) {
  const UI::FontDescription d = describe(kCases[0]);
  const std::vector<uint32_t> one = uncached(canvas(), d, 1.0f), two = uncached(canvas(), d, 2.0f);
  UI::Font font(&canvas(), d);
  for (float scale : {1.0f, 2.0f, 1.0f, 2.0f}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    EXPECT_EQ(differingPixels(drawTexts(font, scale), scale == 1.0f ? one : two), 0);
  }
  const UI::FreeTypeFont::GlyphCacheStats stats = font.getFreeTypeFont()->getGlyphCacheStats();
  EXPECT_GT(stats.hits, 0u);
  EXPECT_EQ(stats.flushes, 0u);
}

TEST_F(FreeTypeGlyphCacheTest, AReplacedCanvasFontDrawsWithItsOwnGlyphs) {
  // The same index holds one font, then another of the same face at another
  // size, then the first again: each draws as that font uncached.
  const UI::FontDescription a = describe(kCases[0]), b = describe(kCases[2]);
  const std::vector<uint32_t> aPixels = uncached(canvas(), a, 2.0f), bPixels = uncached(canvas(), b, 2.0f);
  ASSERT_GT(differingPixels(aPixels, bPixels), 0);
  const UI::FontDescription order[] = {a, b, a};
  const std::vector<uint32_t>* expected[] = {&aPixels, &bPixels, &aPixels};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(testing::Message() << "font " << i);
    canvas().createFont(0, order[i]);
    UI::Font* font = canvas().getFont(checked_value<unsigned int>(0u), true);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(differingPixels(drawTexts(*font, 2.0f), *expected[i]), 0) << "cold";
    EXPECT_EQ(differingPixels(drawTexts(*font, 2.0f), *expected[i]), 0) << "warm";
  }
}

TEST_F(FreeTypeGlyphCacheTest, MeasuringFromTheCacheGivesTheUncachedWidths) {
  for (const Case& c : kCases) {
    UI::FontDescription d = describe(c);
    UI::FreeTypeFont plain(&canvas(), d), cached(&canvas(), d);
    plain.setGlyphCacheCapacity(0);
    for (float scale : {1.0f, 2.0f})
      for (const char* text : kTexts)
        for (int round = 0; round < 2; ++round) {
          UI::FreeTypeFont::GlyphRefs a, b;
          EXPECT_EQ(cached.getTextWidth(text, b, scale), plain.getTextWidth(text, a, scale))
              << c.file << " " << c.size << " " << text << " scale " << scale << " round " << round;
        }
    EXPECT_GT(cached.getGlyphCacheStats().hits, 0u);
  }
}
