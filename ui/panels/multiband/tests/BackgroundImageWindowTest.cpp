/*
 * Draws background windows into pixels or a draw recorder and checks where their image lands. A
 * small picture is put into the embedded image cache under a made-up name, and the windows find it
 * there through their "Image" property. The fixture keeps the same picture, so a test can compare
 * both the pointer and the pixels.
 */
#include <memory>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/panels/multiband/BackgroundImageWindow.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::BackgroundImageWindow;

const char* const kBackdrop = "Test/Backdrop 10x6.png";
const unsigned kBackground = 0xFF202020u;

// An opaque 10 x 6 picture whose every pixel differs.
std::shared_ptr<UI::DIBits> backdrop() {
  // The static makes and caches the picture once, so the tests share one object and can compare
  // getImage with it by pointer.
  static std::shared_ptr<UI::DIBits> bits = [] {
    std::shared_ptr<UI::DIBits> b = UI::DIBits::create(UI::Size(10, 6));
    // Red comes from the column and green from the row, so (3, 2) is 0xFF3C5040. The largest
    // values, 180 and 200, fit a byte, and the blue 0x40 keeps each pixel apart from the
    // background.
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 10; ++x) b->setPixel(x, y, 0xFF000000u | unsigned(x * 20) << 16 | unsigned(y * 40) << 8 | 0x40u);
    UI::cacheEmbeddedImage(kBackdrop, b, 0.0f);
    return b;
  }();
  return bits;
}

class BackgroundImageWindows : public widget_test::WidgetFixture {
 protected:
  BackgroundImageWindows() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    image = backdrop();
  }
  BackgroundImageWindow* make(int x, int y, int w, int h) {
    auto* window = new BackgroundImageWindow(frame, root, "Background Image Window");
    window->setBounds(x, y, w, h);
    return window;
  }
  // The image drawn at (dx, dy) inside the window, the background elsewhere.
  ::testing::AssertionResult showsImageAt(BackgroundImageWindow* window, int dx, int dy) {
    const golden::Pixels pixels = render(window, kBackground);
    for (int y = 0; y < pixels.height; ++y)
      for (int x = 0; x < pixels.width; ++x) {
        // An offset past the window, such as (1000, 1000), makes no pixel count as inside and so
        // asks for plain background.
        const bool inside = x >= dx && x < dx + 10 && y >= dy && y < dy + 6;
        const uint32_t expected = inside ? image->getPixel(x - dx, y - dy) : kBackground;
        if (pixels.at(x, y) != expected)
          return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << pixels.at(x, y)
                                               << ", expected " << expected;
      }
    return ::testing::AssertionSuccess();
  }

  std::shared_ptr<UI::DIBits> image;
};

TEST_F(BackgroundImageWindows, TheImageIsDrawnOnlyOnceThePropertyChanges) {
  BackgroundImageWindow* window = make(0, 0, 30, 20);
  EXPECT_EQ(window->getImage(), nullptr);
  EXPECT_EQ(window->getDynamicLayout(), UI::Window::LayoutFactoryMade);
  EXPECT_TRUE(showsImageAt(window, 1000, 1000));
  window->setProperty<String>("Image", String(kBackdrop));
  EXPECT_EQ(window->getImage(), image);
  // Larger than its image: the rest stays the background, nothing is read past the image.
  EXPECT_TRUE(showsImageAt(window, 0, 0));
}

TEST_F(BackgroundImageWindows, AWindowAwayFromItsParentsCornerDrawsTheImageThatFarInside) {
  BackgroundImageWindow* window = make(10, 20, 40, 40);
  window->setProperty<String>("Image", String(kBackdrop));
  // The offset equals the window's position, so in the parent the picture starts at (20, 40).
  EXPECT_TRUE(showsImageAt(window, 10, 20));
}

TEST_F(BackgroundImageWindows, AMissingNameRemovesTheImage) {
  BackgroundImageWindow* window = make(0, 0, 30, 20);
  window->setProperty<String>("Image", String(kBackdrop));
  // Makes sure there is an image to remove.
  ASSERT_NE(window->getImage(), nullptr);
  window->setProperty<String>("Image", String("UI/png/No Such Backdrop.png"));
  EXPECT_EQ(window->getImage(), nullptr);
  EXPECT_TRUE(showsImageAt(window, 1000, 1000));
}

TEST_F(BackgroundImageWindows, TheWindowsAlphaFadesTheImageAndChildrenStillDraw) {
  BackgroundImageWindow* window = make(0, 0, 30, 20);
  window->setProperty<String>("Image", String(kBackdrop));
  window->setAlpha(128);
  auto* child = new BackgroundImageWindow(frame, window, "Child");
  child->setBounds(12, 0, 10, 6);
  child->setProperty<String>("Image", String(kBackdrop));
  widget_test::RecordingDrawContext dc;
  window->draw(dc);
  ASSERT_GE(dc.blits.size(), 1u);
  EXPECT_EQ(dc.blits[0].alpha, window->getEffectiveAlpha());
  EXPECT_LT(window->getEffectiveAlpha(), 255u);
  // Rect takes left, right, top and bottom, ends included: the source spans the whole 30 x 20
  // window, not just the 10 x 6 picture.
  EXPECT_EQ(dc.blits[0].source, UI::Rect(0, 29, 0, 19));
  // One blit from the window and one from its child.
  EXPECT_EQ(dc.blits.size(), 2u);
}

}  // namespace
