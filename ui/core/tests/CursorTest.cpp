/*
 * Checks how cursors find their native picture, share it and reach the platform. The fixture's
 * tests install a FakePlatform, build cursors and compare the native cursor, kind, badge or pixels
 * that come back. A kind may take a platform shape, a built picture or, when neither can be had,
 * turn into Default. The fake counts how often it is set, which shows when apply() has nothing to
 * do. The last test runs with no fake and looks at the headless native layer instead.
 */
#include "ui/core/Cursor.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using UI::Cursor;
using UI::NativeCursor;
using UI::NativeCursorPtr;

// A platform that can lack shapes and counts how often the cursor is set.
class FakePlatform : public UI::CursorPlatform {
 public:
  // A shape listed in missing keeps a null entry, which is how the cursor code learns that it must
  // fall back.
  explicit FakePlatform(std::set<NativeCursor::Shape> missing = {}) {
    for (int s = 0; s < NativeCursor::ShapeImage; ++s)
      if (!missing.count(static_cast<NativeCursor::Shape>(s)))
        standard[s] = std::make_shared<NativeCursor>(static_cast<NativeCursor::Shape>(s));
  }
  NativeCursorPtr getStandardCursor(NativeCursor::Shape shape) override { return standard[shape]; }
  NativeCursorPtr getCurrentCursor() const override { return current; }
  void setCurrentCursor(const NativeCursorPtr& cursor) override {
    current = cursor;
    ++sets;
  }
  void getMouseLocation(double& x, double& y) const override {
    x = mouseX;
    y = mouseY;
  }
  double getFirstScreenHeight() const override { return screenHeight; }

  NativeCursorPtr standard[NativeCursor::ShapeImage];
  NativeCursorPtr current;
  int sets = 0;
  double mouseX = 0, mouseY = 0, screenHeight = 0;
};

class CursorTest : public ::testing::Test {
 protected:
  // Call this once per test: a second call would save the first fake as the previous platform, and
  // TearDown() would put that one back.
  void install(FakePlatform& p) { previous = UI::setCursorPlatform(&p); }
  void TearDown() override { UI::setCursorPlatform(previous); }
  UI::CursorPlatform* previous = nullptr;
};

// Planes of an 8 x 2 cursor: the first row black, the second transparent.
const uint8_t kTransparent[] = {0x00, 0xFF};
// A plane has one bit per pixel, so eight pixels fill one byte per row. A set bit in the first
// plane makes the pixel transparent; where it is clear, the second plane picks white over black.
const uint8_t kWhite[] = {0x00, 0x00};

TEST_F(CursorTest, PlatformKindsUseThePlatformsCursors) {
  FakePlatform platform;
  install(platform);
  const struct {
    unsigned kind;
    NativeCursor::Shape shape;
  } cases[] = {
      {Cursor::Default, NativeCursor::ShapeArrow},           {Cursor::Arrow, NativeCursor::ShapeArrow},
      {Cursor::PointingHand, NativeCursor::ShapePointingHand}, {Cursor::DragHand, NativeCursor::ShapeClosedHand},
      {Cursor::ResizeLeftRight, NativeCursor::ShapeResizeLeftRight},
      {Cursor::IBeamVertical, NativeCursor::ShapeIBeamVertical}, {Cursor::GrabOpen, NativeCursor::ShapeOpenHand},
      {Cursor::GrabClosed, NativeCursor::ShapeClosedHand},
  };
  for (const auto& c : cases) {
    Cursor cursor(c.kind);
    EXPECT_EQ(cursor.getKind(), c.kind);
    EXPECT_EQ(cursor.getNativeCursor(), platform.standard[c.shape]) << c.kind;
    EXPECT_FALSE(cursor.getResource());
  }
  EXPECT_EQ(Cursor().getNativeCursor(), platform.standard[NativeCursor::ShapeArrow]);
}

TEST_F(CursorTest, BuiltKindsAreSharedAndFallBackWhenThePlatformLacksAShape) {
  // With these two shapes missing, IBeamVertical and GrabOpen must take built pictures; the test
  // above gets both from the platform.
  FakePlatform platform({NativeCursor::ShapeIBeamVertical, NativeCursor::ShapeOpenHand});
  install(platform);
  for (unsigned kind : {unsigned(Cursor::Blank), unsigned(Cursor::IBeamVertical), unsigned(Cursor::ZoomIn),
                        unsigned(Cursor::ZoomOut), unsigned(Cursor::GrabOpen), unsigned(Cursor::CrosshairBadged),
                        unsigned(Cursor::ArrowMarkImage), unsigned(Cursor::DiagonalToolImage)}) {
    Cursor a(kind), b(kind);
    EXPECT_EQ(a.getKind(), kind);
    ASSERT_TRUE(a.getNativeCursor()) << kind;
    EXPECT_EQ(a.getNativeCursor()->getShape(), NativeCursor::ShapeImage);
    EXPECT_EQ(a.getNativeCursor(), b.getNativeCursor()) << "built once per process: " << kind;
  }
  // Hot spots and image sizes the kinds promise.
  EXPECT_EQ(Cursor(Cursor::ZoomIn).getNativeCursor()->getHotSpot(), UI::Point(5, 5));
  EXPECT_EQ(Cursor(Cursor::IBeamBadged, 1).getNativeCursor()->getHotSpot(), UI::Point(4, 7));
  EXPECT_EQ(Cursor(Cursor::ArrowMarkImage).getNativeCursor()->getImage()->getSize(), UI::Size(19, 23));
  EXPECT_EQ(Cursor(Cursor::ArrowMarkImage, 2).getNativeCursor()->getImage()->getSize(), UI::Size(19, 25));
  EXPECT_EQ(Cursor(Cursor::DiagonalToolImage, 1).getNativeCursor()->getHotSpot(), UI::Point(7, 6));
  // The blank cursor shows nothing.
  auto blank = Cursor(Cursor::Blank).getNativeCursor()->getImage();
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(blank->getPixel(x, y) >> 24, 0u);
}

TEST_F(CursorTest, BadgesSelectVariants) {
  // The open hand is missing so that badge 3 and GrabOpen have to meet in the same built picture.
  FakePlatform platform({NativeCursor::ShapeOpenHand});
  install(platform);
  Cursor plain(Cursor::IBeamBadged, 0), plus(Cursor::IBeamBadged, 1), minus(Cursor::IBeamBadged, 2);
  EXPECT_NE(plain.getNativeCursor(), plus.getNativeCursor());
  EXPECT_NE(plus.getNativeCursor(), minus.getNativeCursor());
  // The plus sign: white centre at badge position (8, 8) + 2, black shadow below right.
  auto image = plus.getNativeCursor()->getImage();
  EXPECT_EQ(image->getPixel(10, 10), 0xFFFFFFFFu);
  EXPECT_EQ(image->getPixel(10, 8), 0xFFFFFFFFu);
  EXPECT_EQ(image->getPixel(11, 13), 0xFF000000u);
  EXPECT_EQ(image->getPixel(13, 11), 0xFF000000u);
  EXPECT_EQ(plain.getNativeCursor()->getImage()->getPixel(10, 10) >> 24, 0u);
  auto minusImage = minus.getNativeCursor()->getImage();
  EXPECT_EQ(minusImage->getPixel(8, 10), 0xFFFFFFFFu);
  EXPECT_EQ(minusImage->getPixel(13, 11), 0xFF000000u);
  // A minus has no upright stroke, so the spot (10, 8), white in the plus, stays transparent.
  EXPECT_EQ(minusImage->getPixel(10, 8) >> 24, 0u);

  // Badge 3 shows the open hand but keeps its kind and badge.
  Cursor hand(Cursor::IBeamBadged, 3);
  Cursor grab(Cursor::GrabOpen);
  EXPECT_EQ(hand.getKind(), unsigned(Cursor::IBeamBadged));
  EXPECT_EQ(hand.getBadge(), 3);
  EXPECT_EQ(hand.getNativeCursor(), grab.getNativeCursor());
  // Sharing one native cursor does not make two cursors equal: kind and badge count too.
  EXPECT_NE(hand, grab);
}

TEST_F(CursorTest, KindsThatCannotBeShownBecomeDefault) {
  FakePlatform platform({NativeCursor::ShapeCrosshair});
  install(platform);
  // The crosshair has no built substitute, so a platform without it leads to Default. The other
  // entries fail on any platform: a badge above or below the range, Named without a name, and kind
  // numbers that give no cursor.
  for (auto kindBadge : std::vector<std::pair<unsigned, int>>{
           {Cursor::ArrowMarkImage, 3}, {Cursor::Named, 0}, {22, 0}, {1000, 0}, {Cursor::Crosshair, 0},
           {Cursor::IBeamBadged, -1}}) {
    Cursor c(kindBadge.first, kindBadge.second);
    EXPECT_EQ(c.getKind(), unsigned(Cursor::Default)) << kindBadge.first;
    EXPECT_EQ(c.getNativeCursor(), platform.standard[NativeCursor::ShapeArrow]);
  }
}

TEST_F(CursorTest, NamedCursorsAreCachedByName) {
  FakePlatform platform;
  install(platform);
  Cursor first("CursorTest.bar", UI::Size(8, 2), UI::Point(1, 0), kTransparent, kWhite);
  ASSERT_EQ(first.getKind(), unsigned(Cursor::Named));
  auto image = first.getNativeCursor()->getImage();
  EXPECT_EQ(image->getPixel(0, 0), 0xFF000000u);
  EXPECT_EQ(image->getPixel(7, 1), 0x00000000u);
  EXPECT_EQ(first.getNativeCursor()->getHotSpot(), UI::Point(1, 0));

  // Other planes under the same name: the first picture.
  const uint8_t allWhite[] = {0xFF, 0xFF};
  const uint8_t opaque[] = {0x00, 0x00};
  Cursor again("CursorTest.bar", UI::Size(8, 2), UI::Point(0, 0), opaque, allWhite);
  // The second call's planes and its hot spot (0, 0) are both ignored: the cache answers with the
  // first native cursor, whose hot spot is (1, 0).
  EXPECT_EQ(again.getNativeCursor(), first.getNativeCursor());
  EXPECT_EQ(again, first);
  EXPECT_NE(Cursor("CursorTest.other", UI::Size(8, 2), UI::Point(0, 0), opaque, allWhite), first);
  EXPECT_NE(Cursor("CursorTest.bar", UI::Size(8, 2), UI::Point(0, 0), opaque, allWhite, 1), first);

  // Planes too short for the size, or a width that is not a multiple of 8.
  EXPECT_EQ(Cursor("CursorTest.short", UI::Size(16, 2), UI::Point(0, 0), kTransparent, kWhite).getKind(),
            unsigned(Cursor::Default));
  // The short case needs 16 / 8 x 2 = 4 bytes per plane and gets 2; here a width of 6 does not
  // fill whole bytes.
  EXPECT_EQ(Cursor("CursorTest.odd", UI::Size(6, 2), UI::Point(0, 0), kTransparent, kWhite).getKind(),
            unsigned(Cursor::Default));
}

TEST_F(CursorTest, EqualityAndCopies) {
  FakePlatform platform;
  install(platform);
  EXPECT_EQ(Cursor(Cursor::PointingHand), Cursor(Cursor::PointingHand));
  EXPECT_NE(Cursor(Cursor::PointingHand), Cursor(Cursor::OpenHand));
  EXPECT_NE(Cursor(Cursor::IBeamBadged, 1), Cursor(Cursor::IBeamBadged, 2));
  Cursor zoom(Cursor::ZoomIn);
  Cursor copy = zoom;
  EXPECT_EQ(copy, zoom);
  EXPECT_EQ(copy.getResource(), zoom.getResource());
  // Assigning a platform cursor must drop the resource that the copy held, or the old picture
  // would stay attached.
  copy = Cursor(Cursor::Arrow);
  EXPECT_EQ(copy.getKind(), unsigned(Cursor::Arrow));
  EXPECT_FALSE(copy.getResource());
}

TEST_F(CursorTest, ApplySetsThePlatformCursorOnlyWhenItChanges) {
  FakePlatform platform;
  install(platform);
  Cursor hand(Cursor::PointingHand);
  hand.apply();
  // The platform already shows this cursor, so the second call finds nothing to change and the
  // count stays at 1.
  hand.apply();
  EXPECT_EQ(platform.sets, 1);
  EXPECT_EQ(platform.current, platform.standard[NativeCursor::ShapePointingHand]);
  Cursor(Cursor::ZoomOut).apply();
  EXPECT_EQ(platform.sets, 2);
  UI::resetToArrowCursor();
  UI::resetToArrowCursor();
  EXPECT_EQ(platform.sets, 3);
  EXPECT_EQ(platform.current, platform.standard[NativeCursor::ShapeArrow]);
  // A null cursor is ignored and not passed on to the platform.
  UI::setNativeCursor(nullptr);
  EXPECT_EQ(platform.sets, 3);
}

TEST_F(CursorTest, MouseScreenPositionHasItsOriginAtTheTopLeft) {
  FakePlatform platform;
  install(platform);
  platform.mouseX = 10.7;
  platform.mouseY = 899.5;
  platform.screenHeight = 900;
  // The native y counts up from the bottom. The expected values fit height - y + 1 with the
  // fraction cut off: 900 - 899.5 + 1 = 1.5 gives 1. In the same way y = 900 gives 1 and y = 1
  // gives 900, so the topmost row is 1, not 0.
  EXPECT_EQ(UI::getMouseScreenPosition(), UI::Point(10, 1));
  platform.mouseX = 0;
  platform.mouseY = 900;
  EXPECT_EQ(UI::getMouseScreenPosition(), UI::Point(0, 1));
  platform.mouseY = 1;
  EXPECT_EQ(UI::getMouseScreenPosition(), UI::Point(0, 900));
}

TEST(MakeBitmapCursor, RejectsBadSizesAndSkipsBadgePixelsOutside) {
  EXPECT_FALSE(UI::makeBitmapCursor(UI::Size(0, 2), UI::Point(0, 0), kTransparent, kWhite));
  EXPECT_FALSE(UI::makeBitmapCursor(UI::Size(8, 0), UI::Point(0, 0), kTransparent, kWhite));
  EXPECT_FALSE(UI::makeBitmapCursor(UI::Size(12, 2), UI::Point(0, 0), kTransparent, kWhite, 1,
                                    checked_value<UI::Point>(UI::Point(0, 0))));
  // A badge at the corner: only its pixels inside the planes are drawn.
  auto c = UI::makeBitmapCursor(UI::Size(8, 2), UI::Point(0, 0), kTransparent, kWhite, 2,
                                checked_value<UI::Point>(UI::Point(4, -2)));
  // Badge 2 is the minus, whose stroke starts two rows down: placed at (4, -2), its left end lands
  // on (4, 0). Its shadow reaches (7, 1), which the planes alone leave transparent; columns past 7
  // are dropped.
  ASSERT_TRUE(c);
  EXPECT_EQ(c->getImage()->getPixel(4, 0), 0xFFFFFFFFu);
  EXPECT_EQ(c->getImage()->getPixel(7, 1), 0xFF000000u);
  EXPECT_EQ(c->getImage()->getPixel(0, 1), 0u);
  EXPECT_FALSE(UI::makeImageCursor(UI::DIBits::create(UI::Size(-1, -1)), UI::Point(0, 0)));
}

}  // namespace

#include "ui/cocoa/headless/HeadlessPlatform.h"

namespace {

TEST(DefaultCursorPlatform, HandsCursorsAndMouseQuestionsToTheNativeLayer) {
  // Installing null returns the platform that was there before, so a null result shows that
  // earlier tests put theirs back. From here on the native layer answers.
  ASSERT_EQ(UI::setCursorPlatform(nullptr), nullptr) << "no test platform may stay installed";
  UI::Native::HeadlessPlatformSupport& native = UI::Native::getHeadlessPlatform();
  Cursor(Cursor::ZoomIn).apply();
  EXPECT_EQ(native.getCursorKind(), unsigned(Cursor::ZoomIn));
  EXPECT_EQ(native.getCursorName(), "ZoomIn");
  Cursor(Cursor::PointingHand).apply();
  EXPECT_EQ(native.getCursorKind(), unsigned(Cursor::PointingHand));
  // A built picture travels with a name, while a standard shape is passed by its kind and leaves
  // the name empty.
  EXPECT_TRUE(native.getCursorName().IsEmpty());
  UI::resetToArrowCursor();
  EXPECT_EQ(native.getCursorKind(), unsigned(Cursor::Arrow));

  const UI::Point saved = native.getMouseScreenPosition();
  native.setMouseScreenPosition(UI::Point(123, 45));
  EXPECT_EQ(UI::getMouseScreenPosition(), UI::Point(123, 45));
  // The headless platform outlives this test, so its mouse position is put back for later ones.
  native.setMouseScreenPosition(saved);
}

}  // namespace
