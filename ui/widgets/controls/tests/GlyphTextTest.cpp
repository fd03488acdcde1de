#include "ui/widgets/controls/GlyphText.h"

#include <string>
#include <vector>

#include "ui/graphics/DIBits.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/Font.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::GlyphText;
using UI::Rect;

// A sheet of 18 glyphs; glyph g is g + 2 pixels wide, opaque white at
// alpha 0x80, with one transparent column between glyphs.
struct Sheet {
  Sheet() {
    int x = 0;
    for (int g = 0; g < 18; ++g) {
      rects.push_back(Rect(x, x + g + 1, 0, 9));
      x += g + 3;
    }
    bits = UI::DIBits::create(UI::Size(x, 10), 0u);
    for (const Rect& r : rects)
      for (int y = 0; y <= 9; ++y)
        for (int px = r.left; px <= r.right; ++px) bits->setPixel(px, y, 0x80FFFFFFu);
  }
  static int width(int g) { return g + 2; }
  std::shared_ptr<UI::DIBits> bits;
  std::vector<Rect> rects;
};

class GlyphTexts : public widget_test::WidgetFixture {
 protected:
  GlyphText* withSheet(std::vector<unsigned> colors, unsigned index = 0) {
    auto* g = new GlyphText(frame, root, "Glyphs", sheet.bits, sheet.rects, std::move(colors), index, nullptr);
    g->setBounds(0, 0, 101, 10);
    return g;
  }
  Sheet sheet;
};

TEST_F(GlyphTexts, CharactersSelectGlyphsAndOthersAreSkipped) {
  GlyphText* g = withSheet({0xFF00FF00u});
  struct Case {
    const char* text;
    std::vector<int> glyphs;
  };
  const Case cases[] = {
      {"12.5", {1, 2, 13, 5}}, {"1,5", {1, 13, 5}}, {"-Inf", {14, 10, 11, 12}},
      {"(4)+", {15, 4, 16, 17}}, {"3 dB", {3}},  {"", {}},
  };
  g->setAlignment(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    g->setText(c.text);
    widget_test::RecordingDrawContext dc;
    g->draw(dc);
    ASSERT_EQ(c.glyphs.size(), dc.blits.size());
    int x = 0;
    for (size_t i = 0; i < c.glyphs.size(); ++i) {
      EXPECT_EQ(sheet.rects[c.glyphs[i]], dc.blits[i].source);
      EXPECT_EQ(UI::Point(x, 0), dc.blits[i].at);
      EXPECT_EQ(255u, dc.blits[i].alpha);
      x += Sheet::width(c.glyphs[i]);
    }
  }
}

TEST_F(GlyphTexts, CentringShiftsBySignsOnly) {
  GlyphText* g = withSheet({0xFF00FF00u});
  struct Case {
    int alignment;
    const char* text;
    int sum;
    int shift;
  };
  const int minusQuarter = Sheet::width(14) / 4, plusQuarter = Sheet::width(17) / 4;
  const Case cases[] = {
      {1, "-12.5", 16 + 3 + 4 + 15 + 7, minusQuarter},
      {1, "+3", 19 + 5, plusQuarter},
      {1, "12.5", 3 + 4 + 15 + 7, 0},
      {1, "-", 16, 0},
      {0, "-12.5", 0, 0},
      {2, "12.5", 3 + 4 + 15 + 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    g->setAlignment(c.alignment);
    g->setText(c.text);
    int expected = 0;
    if (c.alignment == 1) expected = (101 + 1 - c.sum) / 2 - c.shift;
    if (c.alignment == 2) expected = 101 + 1 - c.sum;
    EXPECT_EQ(expected, g->startX());
  }
}

TEST_F(GlyphTexts, StripsAreTintedPerColourAndTheIndexStaysInRange) {
  GlyphText* g = withSheet({0xFF112233u, 0x80445566u}, 5);
  EXPECT_EQ(0u, g->getColorIndex());
  EXPECT_EQ(10, g->getHeight());
  ASSERT_EQ(2u, g->getStrips().size());
  EXPECT_EQ(0x80112233u, g->getStrips()[0]->getPixel(0, 0));
  EXPECT_EQ(0x40445566u, g->getStrips()[1]->getPixel(0, 0) & 0xFFFFFFFFu);
  g->setText("1", checked_value<unsigned int>(1u));
  EXPECT_EQ(1u, g->getColorIndex());
  g->setText("1", checked_value<unsigned int>(7u));
  EXPECT_EQ(0u, g->getColorIndex());

  GlyphText* none = withSheet({});
  ASSERT_EQ(1u, none->getStrips().size());
  EXPECT_EQ(0u, none->getStrips()[0]->getPixel(0, 0) >> 24);  // alpha multiplied by 0
}

TEST_F(GlyphTexts, FontGlyphsFitTheirStripsHoweverWideTheyAre) {
  struct Case {
    const char* what;
    int lineHeight;  // 0: the font's own
  };
  // A font may report a line height below its glyphs' widths (tight display
  // faces do): the glyphs are then wider than the strip is high.
  const Case cases[] = {{"plain", 0}, {"glyphs wider than the line height", 4}};
  unsigned fontIndex = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UI::FontDescription d = widget_test::testFont();
    canvas->createFont(fontIndex, d);
    UI::Font* font = canvas->getFont(checked_value<unsigned int>(fontIndex++));
    ASSERT_NE(nullptr, font);
    if (c.lineHeight) font->lineHeight = c.lineHeight;
    const int h = font->getLineHeight();
    if (c.lineHeight) { ASSERT_GT(font->getTextWidth(String("8")), h); }
    GlyphText g(frame, root, "Font Glyphs", nullptr, {}, {0xFFFF0000u, 0xFF0000FFu}, 1, font);
    EXPECT_EQ(h, g.getHeight());
    ASSERT_EQ(2u, g.getStrips().size());
    const UI::DIBits& strip = *g.getStrips()[1];
    const std::vector<Rect>& rects = g.getGlyphRects();
    ASSERT_EQ(18u, rects.size());
    int x = 0;
    for (unsigned glyph = 0; glyph < 18; ++glyph) {
      const Rect& r = rects[glyph];
      EXPECT_EQ(x, r.left);
      EXPECT_EQ(0, r.top);
      EXPECT_EQ(h - 1, r.bottom);
      EXPECT_LT(r.right, strip.getWidth() + 1) << glyph;
      x = r.right + 1;
    }
    EXPECT_EQ(h, strip.getHeight());
    // Each digit matches the digit drawn alone on a surface wide enough for
    // it, in the strip's colour; its blank column stays clear.
    for (unsigned glyph = 0; glyph < 10; ++glyph) {
      const Rect& r = rects[glyph];
      const int w = r.right - r.left;
      UI::MemoryDrawContext alone("Alone");
      alone.setSize(UI::Size(w + 1, h), 1.0f);
      alone.setOrigin(UI::Point(0, 0));
      alone.setClip(Rect(0, w, 0, h - 1));
      alone.clear();
      alone.drawTextAligned(font, Rect(0, w, 0, h - 1), UI::Point(0, 0), String(std::to_string(glyph).c_str()),
                            0xFFFFFFFFu, 255, 0, 0);
      const auto reference = alone.getDIBSection();
      int mismatches = 0, inked = 0;
      for (int y = 0; y < h; ++y) {
        for (int px = 0; px < w; ++px) {
          const uint32_t want = reference->row(y)[px] >> 24, got = strip.getPixel(r.left + px, y);
          if ((got >> 24) != want) ++mismatches;
          if (want) {
            ++inked;
            EXPECT_EQ(0x0000FFu, got & 0xFFFFFFu);
          }
        }
        if (r.right < strip.getWidth()) { EXPECT_EQ(0u, strip.getPixel(r.right, y)); }
      }
      EXPECT_GT(inked, 0) << glyph;
      EXPECT_EQ(0, mismatches) << glyph;
    }
  }
}

TEST_F(GlyphTexts, ClicksOnlyWhenClickable) {
  GlyphText* g = withSheet({0xFF00FF00u});
  int clicks = 0, doubles = 0;
  g->clicked.connect([&clicks]() { ++clicks; });
  g->doubleClicked.connect([&doubles]() { ++doubles; });
  EXPECT_FALSE(g->onMouseLeftPress(UI::Point(1, 1), 0));
  EXPECT_FALSE(g->onMouseLeftDoubleClick(UI::Point(1, 1), 0));
  g->clickable = true;
  EXPECT_TRUE(g->onMouseLeftPress(UI::Point(1, 1), 0));
  EXPECT_TRUE(g->onMouseLeftDoubleClick(UI::Point(1, 1), 0));
  EXPECT_EQ(1, clicks);
  EXPECT_EQ(1, doubles);
}

}  // namespace

namespace {

// Below scale 1 every glyph keeps its own columns: as many separate inked
// runs across the window as the text has glyphs, a visible minus, and all
// of it inside the window, for each alignment.
TEST_F(GlyphTexts, BelowScaleOneGlyphsStaySeparateAndWhole) {
  useTestFonts();
  UI::Font* font = canvas->getFont(checked_value<unsigned int>(1u));
  ASSERT_NE(nullptr, font);
  const uint32_t background = 0xFF202020u;
  for (const char* text : {"-Inf", "-10.5", "0.0"}) {
    for (int alignment : {0, 1, 2}) {
      for (float scale : {0.5f, 0.81f, 1.0f}) {
        SCOPED_TRACE(::testing::Message() << text << ", alignment " << alignment << ", scale " << scale);
        GlyphText g(frame, root, "Readout", nullptr, {}, {0xFFFFFFFFu}, 0, font);
        g.setBounds(0, 0, 40, g.getHeight());
        g.setAlignment(alignment);
        g.setText(text);
        const golden::Pixels p = widget_test::renderAlone(&g, background, scale);
        // A column is inked where a pixel stands well above the background.
        std::vector<int> strongest(static_cast<size_t>(p.width), 0);
        for (int x = 0; x < p.width; ++x)
          for (int y = 0; y < p.height; ++y)
            strongest[static_cast<size_t>(x)] =
                std::max(strongest[static_cast<size_t>(x)], int((p.at(x, y) >> 8) & 0xFF) - 0x20);
        std::vector<std::pair<int, int>> runs;  // first and last column, strongest value
        bool inRun = false;
        for (int x = 0; x < p.width; ++x) {
          const bool inked = strongest[static_cast<size_t>(x)] > 24;
          if (inked && !inRun) runs.push_back({x, 0});
          if (inked) runs.back().second = std::max(runs.back().second, strongest[static_cast<size_t>(x)]);
          inRun = inked;
        }
        EXPECT_EQ(runs.size(), std::string(text).size()) << "glyphs run together";
        if (!runs.empty() && text[0] == '-') {
          EXPECT_GT(runs.front().second, 96) << "the minus is lost";
        }
      }
    }
  }
}

// A change of alignment after a draw below scale 1 moves the text at the
// next draw: the laid-out run follows the alignment, not only the text.
TEST_F(GlyphTexts, BelowScaleOneAnAlignmentChangeMovesTheInk) {
  useTestFonts();
  UI::Font* font = canvas->getFont(checked_value<unsigned int>(1u));
  ASSERT_NE(nullptr, font);
  const uint32_t background = 0xFF202020u;
  auto inkedColumns = [&](const golden::Pixels& p) {
    int first = -1, last = -1;
    for (int x = 0; x < p.width; ++x)
      for (int y = 0; y < p.height; ++y)
        if (int((p.at(x, y) >> 8) & 0xFF) - 0x20 > 24) {
          if (first < 0) first = x;
          last = x;
        }
    return std::make_pair(first, last);
  };
  GlyphText g(frame, root, "Readout", nullptr, {}, {0xFFFFFFFFu}, 0, font);
  g.setBounds(0, 0, 60, g.getHeight());
  g.setText("0.0");
  g.setAlignment(0);
  const auto left = inkedColumns(widget_test::renderAlone(&g, background, 0.81f));
  g.setAlignment(2);
  const auto right = inkedColumns(widget_test::renderAlone(&g, background, 0.81f));
  ASSERT_GE(left.first, 0);
  ASSERT_GE(right.first, 0);
  EXPECT_GT(right.first, left.first + 10) << "the text stays where the old alignment put it";
  EXPECT_GT(right.second, left.second + 10);
}

}  // namespace
