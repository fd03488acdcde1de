/*
 * Draws text with a real font into memory contexts and checks the pixels, the reports to the
 * global text hook and the text-only flash. The fixture points the hook at its own log, so each
 * non-empty draw on a sized context can be counted, and teardown restores the globals for later
 * tests.
 */
#include <gtest/gtest.h>

#include "FontTestSupport.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/HotDraw.h"
#include "ui/graphics/MemoryDrawContext.h"

namespace UI {
namespace {

struct HookLog {
  int calls = 0;
  unsigned length = 0;
  std::string text;
};

// The context must be the HookLog installed in SetUp; the text is copied so that it can be checked
// after the draw.
int recordText(void* context, int reserved, unsigned int length, const String& text) {
  auto* log = static_cast<HookLog*>(context);
  EXPECT_EQ(reserved, 0);
  ++log->calls;
  log->length = length;
  log->text = text.StdString();
  return 1;
}

// Text through the canvas's font, the text hook and the text-only flash.
class MemoryDrawContextText : public font_test::FontFixture {
 protected:
  void SetUp() override {
    FontFixture::SetUp();
    font = std::make_unique<Font>(&canvas(), font_test::testFont());
    textDrawnHook.function = recordText;
    textDrawnHook.context = &log;
  }
  void TearDown() override {
    textDrawnHook = TextDrawnHook();
    hotDrawTextOnly = false;
    hotDrawMode = 0;
    // The font was built on the fixture's canvas, so it goes before the base class tears down.
    font.reset();
    FontFixture::TearDown();
  }
  static std::vector<uint32_t> pixels(MemoryDrawContext& ctx) {
    auto b = ctx.getDIBSection();
    std::vector<uint32_t> out;
    // Copies the width without the row padding, whose contents must not affect comparisons.
    for (int y = 0; y < b->getHeight(); ++y) out.insert(out.end(), b->row(y), b->row(y) + b->getWidth());
    return out;
  }

  std::unique_ptr<Font> font;
  HookLog log;
};

TEST_F(MemoryDrawContextText, TextHonoursTheOriginAndReportsToTheHook) {
  MemoryDrawContext none("None");
  // No setSize was called, so there is no buffer and the hook must stay silent.
  none.drawText(font.get(), Point(0, 0), "Hello", 0xFFFFFF, 255);
  EXPECT_EQ(log.calls, 0);

  MemoryDrawContext shifted("Shifted"), direct("Direct");
  shifted.setSize(Size(120, 40), 1.0f);
  direct.setSize(Size(120, 40), 1.0f);
  shifted.setOrigin(Point(10, 5));
  shifted.drawText(font.get(), Point(0, 0), "Hello", 0xFFFFFF, 255);
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.length, 5u);
  EXPECT_EQ(log.text, "Hello");
  direct.drawText(font.get(), Point(10, 5), "Hello", 0xFFFFFF, 255);
  EXPECT_EQ(pixels(shifted), pixels(direct));
  auto b = shifted.getDIBSection();
  bool drawn = false;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x)
      if (b->row(y)[x] != 0xFF000000u) {
        drawn = true;
        EXPECT_GE(x, 10);
        EXPECT_GE(y, 5);
      }
  EXPECT_TRUE(drawn);
  // Nothing drawn, nothing reported.
  shifted.drawText(font.get(), Point(0, 0), "", 0xFFFFFF, 255);
  // The shifted and the direct draw made two calls; the empty string adds none.
  EXPECT_EQ(log.calls, 2);
}

TEST_F(MemoryDrawContextText, TextOnlyFlashFillsTheTextRectangle) {
  hotDrawTextOnly = true;
  hotDrawMode = 3;
  MemoryDrawContext ctx("Flash");
  ctx.setSize(Size(120, 40), 1.0f);
  ctx.setOrigin(Point(7, 3));
  ctx.drawText(font.get(), Point(0, 0), "Flash", 0xFFFFFF, 255);
  // The flash leaves the origin at zero and the clip on the text rectangle, which the test then
  // reads back.
  EXPECT_EQ(ctx.getOrigin(), Point(0, 0));
  const Rect t = ctx.getClip();
  ASSERT_LE(t.left, t.right);
  const uint32_t p = ctx.getDIBSection()->row(t.top)[t.left];
  // Masks out red, the one channel allowed to vary.
  EXPECT_EQ(p & 0xFF00FFFFu, 0xFF000000u);
  EXPECT_GE((p >> 16) & 0xFF, 50u);
  for (int y = t.top; y <= t.bottom; ++y)
    for (int x = t.left; x <= t.right; ++x) ASSERT_EQ(ctx.getDIBSection()->row(y)[x], p);
}

}  // namespace
}  // namespace UI
