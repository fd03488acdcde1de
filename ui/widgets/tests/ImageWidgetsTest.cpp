/*
 * Checks the widgets that show pictures, together with the tiling and stretching behind them,
 * using small pictures made in the test and looked up by name as a layout would. Placement is read
 * from a RecordingDrawContext, which lists the bitmaps, blits and fills a widget asked for;
 * content is read from the pixels themselves. Rects are written left, right, top, bottom with both
 * ends included, so a width of 40 at x 5 ends at 44. Pictures have to be entered before a widget
 * or tile names them.
 */
#include <memory>
#include <string>
#include <vector>

#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/graphics/StretchableBits.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/SimpleBannerBG.h"
#include "ui/widgets/StretchableBitmap.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::DIBits;
using UI::Point;
using UI::Rect;
using UI::Size;

// Pictures entered in the embedded image cache under test names; they
// stay there while the fixture holds them.
class ImageWidgets : public widget_test::WidgetFixture {
 protected:
  // The returned picture is the one the cache serves, so pixels written to it afterwards show up
  // in whatever loads it by name. The test's tiles, frames and tinted glyph rely on that.
  std::shared_ptr<DIBits> picture(const char* name, int w, int h, unsigned color) {
    std::shared_ptr<DIBits> bits = DIBits::create(Size(w, h), checked_value<unsigned>(color));
    UI::cacheEmbeddedImage(String(name), bits, 0.0f);
    held.push_back(bits);
    return bits;
  }
  // A picture whose pixel (x, y) is 0xFF000000 | x << 8 | y.
  std::shared_ptr<DIBits> coordinates(const char* name, int w, int h) {
    std::shared_ptr<DIBits> bits = picture(name, w, h, 0);
    // Each coordinate has one byte of the colour, so width and height must not pass 256. Pixel (9,
    // 3) holds 0xFF000903, which lets a test read from any output pixel where it came from.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) bits->setPixel(x, y, 0xFF000000u | static_cast<unsigned>(x) << 8 | y);
    return bits;
  }
  // Keeps the pictures alive until the fixture goes; dropping one early would take its name out of
  // the cache.
  std::vector<std::shared_ptr<DIBits>> held;
};

TEST_F(ImageWidgets, ABitmapIsSizedToItsImageDisabledAndCentredWhenLarger) {
  UI::Bitmap* b = new UI::Bitmap(frame, root, "Logo", picture("Test/40x20.png", 40, 20, 0xFFFFFFFFu), Point(5, 6),
                                 UI::Window::LayoutCodeMade);
  EXPECT_EQ(b->getRect(), Rect(5, 44, 6, 25));
  EXPECT_FALSE(b->isEnabled());
  // Sizing to the image has to be off before the window can be made larger than its picture, which
  // the centring check needs.
  b->setSizeToImage(false);
  b->setBounds(0, 0, 100, 60);
  widget_test::RecordingDrawContext dc;
  b->draw(dc);
  ASSERT_EQ(dc.bitmaps.size(), 1u);
  EXPECT_EQ(dc.bitmaps[0].at, Point(30, 20));
  b->setImage(picture("Test/41x21.png", 41, 21, 0xFFFFFFFFu));
  EXPECT_EQ(b->getWidth(), 100) << "not sized while setSizeToImage is off";
  widget_test::RecordingDrawContext odd;
  b->draw(odd);
  // Window and image are halved separately, each dropping its fraction: 100 / 2 - 41 / 2 is 50 -
  // 20 = 30, and 60 / 2 - 21 / 2 is 30 - 10 = 20. Halving the difference instead would give 29 and
  // 19.
  EXPECT_EQ(odd.bitmaps[0].at, Point(30, 20)) << "halves truncate";
  // Switching the sizing back on takes the size of the image already set, without another
  // setImage.
  b->setSizeToImage(true);
  EXPECT_EQ(b->getWidth(), 41);
}

// "Image Alignment", read from a layout's text, puts the image's left edge,
// centre or right edge on the window's, for an image narrower and one wider
// than the window: a wide background shows its right part beside a
// narrower page.
TEST_F(ImageWidgets, ABitmapsImageAlignmentPlacesItsImageAcrossTheWindow) {
  picture("Test/Narrow.png", 40, 20, 0xFFFFFFFFu);
  picture("Test/Broad.png", 110, 20, 0xFFFFFFFFu);
  // In a window 100 wide the centre is 50 less half the image: 30 for the narrow one, -5 for the
  // broad one. Right is 100 less the width, so 60 and -10. A word that names no alignment places
  // the image as Center does.
  const struct {
    const char* image;
    const char* alignment;
    int x;
  } cases[] = {{"Test/Narrow.png", "Left", 0},  {"Test/Narrow.png", "Center", 30}, {"Test/Narrow.png", "Right", 60},
               {"Test/Broad.png", "Left", 0},   {"Test/Broad.png", "Center", -5},  {"Test/Broad.png", "Right", -10},
               {"Test/Broad.png", "Sideways", -5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.image) + " " + c.alignment);
    UI::Bitmap* b = new UI::Bitmap(frame, root, "Background", UI::Window::LayoutCodeMade);
    b->setBounds(0, 0, 100, 40);
    // The property leaves the window's size alone, so the bounds set above still hold when the
    // image is placed.
    b->setProperty<String>("Image", String(c.image));
    canvas->getPropertySerializer()
        .deserializeProperty(*b, String("Image Alignment"), String("TextHAlignment"), String(c.alignment))
        .fire();
    widget_test::RecordingDrawContext dc;
    b->draw(dc);
    ASSERT_EQ(dc.bitmaps.size(), 1u);
    // The vertical place is the middle in each case, 40 / 2 - 20 / 2 = 10, as the alignment works
    // across the window only.
    EXPECT_EQ(dc.bitmaps[0].at, Point(c.x, 10));
    EXPECT_EQ(b->getWidth(), 100);
    delete b;
  }
}

// "Image Vertical Offset", read from a layout's text, moves the image down
// from the window's middle (up when negative); an offset from outside as
// large as an int's range draws it wholly off the window, never wrapped.
TEST_F(ImageWidgets, ABitmapsImageVerticalOffsetMovesItsImageFromTheMiddle) {
  picture("Test/Tall.png", 100, 430, 0xFFFFFFFFu);
  // The middle is 393 / 2 - 430 / 2 = 196 - 215 = -19, and small offsets are added to it. The
  // largest ones are held to 823, the two heights together: 804 lies below the window's last row,
  // 392, and at -842 the image ends at row -413, above the first.
  const struct {
    const char* offset;
    int y;
  } cases[] = {{"0", -19}, {"-11", -30}, {"7", -12}, {"2147483647", 196 - 215 + 823}, {"-2147483648", -19 - 823}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    UI::Bitmap* b = new UI::Bitmap(frame, root, "Background", UI::Window::LayoutCodeMade);
    b->setBounds(0, 0, 100, 393);
    b->setProperty<String>("Image", String("Test/Tall.png"));
    canvas->getPropertySerializer()
        .deserializeProperty(*b, String("Image Vertical Offset"), String("Int"), String(c.offset))
        .fire();
    widget_test::RecordingDrawContext dc;
    b->draw(dc);
    ASSERT_EQ(dc.bitmaps.size(), 1u);
    EXPECT_EQ(dc.bitmaps[0].at, Point(0, c.y));
    EXPECT_EQ(b->getHeight(), 393);
    delete b;
  }
}

// A window whose height from outside is negative leaves the offset no room:
// the image stays at the middle, whatever the offset.
TEST_F(ImageWidgets, ABitmapOfNegativeHeightKeepsItsImageAtTheMiddle) {
  picture("Test/Small.png", 10, 20, 0xFFFFFFFFu);
  for (const char* offset : {"0", "7", "-7", "2147483647"}) {
    SCOPED_TRACE(offset);
    UI::Bitmap* b = new UI::Bitmap(frame, root, "Background", UI::Window::LayoutCodeMade);
    b->setBounds(0, 0, 100, -50);
    b->setProperty<String>("Image", String("Test/Small.png"));
    canvas->getPropertySerializer()
        .deserializeProperty(*b, String("Image Vertical Offset"), String("Int"), String(offset))
        .fire();
    widget_test::RecordingDrawContext dc;
    b->draw(dc);
    ASSERT_EQ(dc.bitmaps.size(), 1u);
    // This is (45, -35) for each offset. The two heights sum to -50 + 20 = -30 here, which cannot
    // serve as a limit in both directions, so the offset has to count as nothing.
    EXPECT_EQ(dc.bitmaps[0].at, Point((100 - 10) / 2, -50 / 2 - 20 / 2));
    delete b;
  }
}

TEST_F(ImageWidgets, TheImagePropertyLoadsWithoutResizing) {
  picture("Test/Knob.png", 30, 30, 0xFF00FF00u);
  picture("Test/Wide.png", 64, 8, 0xFF00FF00u);
  UI::Bitmap* b = new UI::Bitmap(frame, root, "Layout Bitmap", UI::Window::LayoutCodeMade);
  EXPECT_EQ(b->getImage(), nullptr);
  b->setBounds(0, 0, 50, 40);
  // Setting the image through the property keeps the 50 by 40 window, while setImage with a name
  // sizes the bitmap to the picture, 64 by 8.
  b->setProperty<String>("Image", String("Test/Knob.png"));
  ASSERT_NE(b->getImage(), nullptr);
  EXPECT_EQ(b->getImage()->getWidth(), 30);
  EXPECT_EQ(b->getWidth(), 50);
  b->setImage(String("Test/Wide.png"));
  EXPECT_EQ(b->getWidth(), 64);
  EXPECT_EQ(b->getHeight(), 8);
  // A name without an image draws nothing and keeps the bitmap's size.
  b->setImage(String("Test/Missing.png"));
  widget_test::RecordingDrawContext dc;
  b->draw(dc);
  EXPECT_TRUE(dc.bitmaps.empty());
  EXPECT_EQ(b->getWidth(), 64);
  EXPECT_EQ(b->getHeight(), 8);
  // A null picture is taken like a missing one: the last size, 64 by 8, remains.
  b->setImage(std::shared_ptr<DIBits>());
  EXPECT_EQ(b->getRect(), Rect(0, 63, 0, 7));
}

// A missing image has no size (-1 by -1): it must not become the bitmap's
// fixed size, which would leave every later setBounds at width -1.
TEST_F(ImageWidgets, ABitmapOfAMissingImageCanStillBePlaced) {
  // Nothing is entered under this name, so the bitmap is built without a picture to take its size
  // from.
  UI::Bitmap* b = new UI::Bitmap(frame, root, "Gone", String("Test/Missing.png"), Point(2, 3),
                                 UI::Window::LayoutCodeMade);
  EXPECT_GE(b->getWidth(), 0);
  EXPECT_GE(b->getHeight(), 0);
  b->setBounds(2, 3, 10, 12);
  // The later bounds apply in full: 2 + 10 - 1 is 11 and 3 + 12 - 1 is 14.
  EXPECT_EQ(b->getRect(), Rect(2, 11, 3, 14));
}

TEST_F(ImageWidgets, PressesAreReportedAndConsumedAsAsked) {
  UI::Bitmap* b = new UI::Bitmap(frame, root, "Logo", UI::Window::LayoutCodeMade);
  std::vector<int> events;
  b->pressed.connect(b, [&events]() { events.push_back(1); });
  b->doubleClicked.connect(b, [&events]() { events.push_back(2); });
  b->rightPressed.connect(b, [&events]() { events.push_back(3); });
  EXPECT_TRUE(b->onMouseLeftDoubleClick(Point(0, 0), 0));
  // This changes only the return value. The presses below answer false, so they can pass on to
  // others, yet their signals still fire.
  b->consumesMouse = false;
  EXPECT_FALSE(b->onMouseRightPress(Point(0, 0), 0));
  EXPECT_FALSE(b->onMouseLeftPress(Point(0, 0), 0));
  // The double click accounts for the first two entries: it reports a press and then the double
  // click.
  EXPECT_EQ(events, std::vector<int>({1, 2, 3, 1}));
}

TEST_F(ImageWidgets, TintingKeepsEachPixelsAlpha) {
  std::shared_ptr<DIBits> glyph = picture("Test/Glyph.png", 3, 1, 0);
  glyph->setPixel(0, 0, 0xFFFFFFFFu);
  glyph->setPixel(1, 0, 0x80FFFFFFu);
  glyph->setPixel(2, 0, 0x00FFFFFFu);
  UI::Bitmap* b = new UI::Bitmap(frame, root, "Glyph", String("Test/Glyph.png"), Point(0, 0), UI::Window::LayoutCodeMade);
  b->setTintColor(0xFFFF0000u);
  std::shared_ptr<DIBits> tinted = b->getImage()->getBits(1.0f);
  ASSERT_NE(tinted, nullptr);
  EXPECT_EQ(tinted->getPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(tinted->getPixel(1, 0), 0x80FF0000u);
  // Only the alpha is compared, since the colour of a fully transparent pixel cannot be seen and
  // is left open.
  EXPECT_EQ(tinted->getPixel(2, 0) >> 24, 0u);
  EXPECT_EQ(glyph->getPixel(0, 0), 0xFFFFFFFFu) << "the shared picture stays untinted";
}

TEST_F(ImageWidgets, TilesRepeatTheSourceAndCutTheLastColumnAndRow) {
  coordinates("Test/Tile.png", 10, 4);
  UI::TileBits tiles("Test/Tile.png");
  EXPECT_EQ(tiles.getSize(), Size(10, 4));
  // A size of 25 by 10 holds two whole tiles each way, then a column cut to 5 pixels and a row cut
  // to 2.
  tiles.setSize(25, 10);
  DIBits* t = tiles.getBits();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(tiles.getRect(), Rect(0, 24, 0, 9));
  EXPECT_EQ(tiles.getSourceSize(), Size(10, 4));
  struct Probe {
    int x, y, sx, sy;
  };
  // Each probe pairs an output pixel with its source, the remainder by the tile's size: (24, 9)
  // comes from 24 mod 10 = 4 and 9 mod 4 = 1.
  for (const Probe& p : {Probe{0, 0, 0, 0}, Probe{9, 3, 9, 3}, Probe{10, 4, 0, 0}, Probe{24, 9, 4, 1}, Probe{21, 5, 1, 1},
                         Probe{15, 8, 5, 0}})
    EXPECT_EQ(t->getPixel(p.x, p.y), 0xFF000000u | static_cast<unsigned>(p.sx) << 8 | p.sy) << p.x << "," << p.y;
  tiles.setSize(25, 10);
  EXPECT_EQ(tiles.getBits(), t) << "the same size keeps the bitmap";
  tiles.setSize(0, 10);
  EXPECT_NE(tiles.getBits(), t);
  // A tile without a picture only has to come through setSize; nothing is expected of its bitmap.
  UI::TileBits missing("Test/NoSuchTile.png");
  missing.setSize(5, 5);
}

TEST_F(ImageWidgets, AStretchableBitmapKeepsItsBordersAndCanBeHollow) {
  coordinates("Test/Frame.png", 40, 40);
  UI::StretchableBitmap* s =
      new UI::StretchableBitmap(frame, root, "Frame", "Test/Frame.png", 8, 8, 12, 12, UI::Window::LayoutCodeMade);
  EXPECT_EQ(s->getWidth(), 40);
  EXPECT_EQ(s->getHeight(), 40);
  s->setBounds(0, 0, 100, 60);
  DIBits* bits = s->getBits()->getBits();
  ASSERT_EQ(bits->getWidth(), 100);
  ASSERT_EQ(bits->getHeight(), 60);
  EXPECT_EQ(bits->getPixel(7, 11), 0xFF000000u | 7u << 8 | 11u) << "corner copied";
  EXPECT_EQ(bits->getPixel(99, 59), 0xFF000000u | 39u << 8 | 39u);
  // Corners are counted from the far edges: 100 - 8 = 92 matches 40 - 8 = 32 in the source, and 60
  // - 12 = 48 matches 40 - 12 = 28.
  EXPECT_EQ(bits->getPixel(92, 48), 0xFF000000u | 32u << 8 | 28u) << "bottom-right corner starts at its own size";
  // A width of 10 cannot hold both side borders, 8 + 8 = 16, so the bits made for 100 are kept.
  s->setBounds(0, 0, 10, 60);  // below the border sums: the stretch stays
  EXPECT_EQ(s->getBits()->getBits()->getWidth(), 100);

  s->setBounds(0, 0, 100, 60);
  s->setHollow(true);
  EXPECT_TRUE(s->isHollow());
  widget_test::RecordingDrawContext dc;
  s->draw(dc);
  // A hollow frame is drawn as four strips: the top and bottom over the full width, and the sides
  // only between them, in rows 12 to 47. No pixel is drawn twice, and columns 8 to 91 between the
  // sides stay empty.
  ASSERT_EQ(dc.blits.size(), 4u);
  EXPECT_EQ(dc.blits[0].source, Rect(0, 99, 0, 11));
  EXPECT_EQ(dc.blits[1].source, Rect(0, 7, 12, 47));
  EXPECT_EQ(dc.blits[1].at, Point(0, 12));
  EXPECT_EQ(dc.blits[2].source, Rect(92, 99, 12, 47));
  EXPECT_EQ(dc.blits[2].at, Point(92, 12));
  EXPECT_EQ(dc.blits[3].source, Rect(0, 99, 48, 59));
  EXPECT_EQ(dc.blits[3].at, Point(0, 48));
  s->setHollow(false);
  widget_test::RecordingDrawContext full;
  s->draw(full);
  ASSERT_EQ(full.blits.size(), 1u);
  EXPECT_EQ(full.blits[0].source, Rect(0, 99, 0, 59));
}

TEST_F(ImageWidgets, ABannerFillsOpaqueAndDrawsItsImageUnscaled) {
  picture("Test/Banner.png", 300, 20, 0xFF112233u);
  // The colour's own alpha byte is 0, so a fill that used it would show nothing. The strength
  // comes from setAlpha alone and is recorded beside the unchanged colour.
  UI::SimpleBannerBG* b = new UI::SimpleBannerBG(frame, root, "Banner", checked_value<unsigned int>(0x00FF0000u),
                                                 checked_value<String>());
  b->setBounds(0, 0, 200, 40);
  b->setAlpha(128);
  widget_test::RecordingDrawContext dc;
  b->draw(dc);
  ASSERT_EQ(dc.fills.size(), 1u);
  EXPECT_EQ(dc.fills[0].rect, Rect(0, 199, 0, 39));
  EXPECT_EQ(dc.fills[0].color, 0x00FF0000u);
  EXPECT_EQ(dc.fills[0].alpha, 128u);
  EXPECT_TRUE(dc.blits.empty());
  b->setProperty<String>("Image", String("Test/Banner.png"));
  widget_test::RecordingDrawContext withImage;
  b->draw(withImage);
  ASSERT_EQ(withImage.blits.size(), 1u);
  EXPECT_EQ(withImage.blits[0].source, Rect(0, 299, 0, 19)) << "not scaled down to the banner";
  EXPECT_EQ(withImage.blits[0].at, Point(0, 0));
  // A name without a picture drops the one already loaded instead of keeping it, and a good name
  // afterwards loads again.
  b->setProperty<String>("Image", String("Test/NoBanner.png"));
  EXPECT_EQ(b->getImage(), nullptr);
  b->setProperty<String>("Image", String("Test/Banner.png"));
  EXPECT_NE(b->getImage(), nullptr);
  // Pixels: the colour is drawn opaque whatever its own alpha byte.
  b->setAlpha(255);
  b->setProperty<String>("Image", String(""));
  const golden::Pixels pixels = render(b);
  EXPECT_EQ(pixels.at(10, 10), 0xFFFF0000u);
}

}  // namespace
