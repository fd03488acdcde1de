/*
 * Checks loading of embedded PNG pictures: decoding, the brightness curve, the alpha flag and the
 * cache. Each test writes small PNG files into a resource folder of its own and loads them by
 * resource name. While a bitmap is held, loads of the same name and brightness return that same
 * object; once the holders let go, a later load gets the decoded pixels without decoding again,
 * unless the resource's bytes have changed. Broken or missing data gives a null pointer.
 */
#include "ui/graphics/EmbeddedImages.h"

#include <gtest/gtest.h>

#include <cmath>

#include "PNGTestSupport.h"
#include "TsBase/Util/ResourceManager.h"
#include "ui/graphics/BitmapAlpha.h"
#include "ui/graphics/DIBits.h"

namespace UI {
namespace {

using testing_png::fileBytes;
using testing_png::writeRaw;

// Tests write files by their short name through resource() and load them as "UI/png/" plus that
// name.
class EmbeddedImages : public ::testing::Test {
 protected:
  std::string resource(const std::string& name) const { return m_resources.file(name); }
  testing_png::ResourceFolder m_resources;
};

TEST_F(EmbeddedImages, HoldersShareOneBitmapPerNameAndBrightness) {
  ASSERT_TRUE(writeRaw(resource("grey.png"), 2, 1, PNG_COLOR_TYPE_GRAY, {{0x80, 0x40}}));
  auto first = loadEmbeddedImage("UI/png/grey.png");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getPixel(0, 0), 0xFF808080u);
  EXPECT_EQ(first->getStride(), 2u);
  EXPECT_FLOAT_EQ(first->getScaleFactor(), 1.0f);
  EXPECT_EQ(loadEmbeddedImage("UI/png/grey.png"), first);

  // Brightness is part of the cache key, so this load makes a second bitmap and leaves the first
  // one's pixels as they were.
  auto brighter = loadEmbeddedImage("UI/png/grey.png", true, 20.0f);
  ASSERT_NE(brighter, nullptr);
  EXPECT_NE(brighter, first);
  EXPECT_GT(brighter->getPixel(0, 0) & 0xFF, 0x80u);
  EXPECT_EQ(first->getPixel(0, 0), 0xFF808080u);

  // A change to the shared bitmap reaches every holder.
  first->setPixel(1, 0, 0xFF010203u);
  // This was the last holder of the bitmap, so the changed pixel goes with it and the next load
  // shows the decoded 0x40 again.
  first.reset();
  auto again = loadEmbeddedImage("UI/png/grey.png");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->getPixel(1, 0), 0xFF404040u);
}

// A window opened again finds its pictures decoded: each name and
// brightness is decoded once, and every later load after the holders let go
// gets the decoded pixels, not a holder's changes.
TEST_F(EmbeddedImages, PicturesAreDecodedOncePerNameAndBrightness) {
  ASSERT_TRUE(writeRaw(resource("once.png"), 2, 1, PNG_COLOR_TYPE_GRAY, {{0x80, 0x40}}));
  ASSERT_TRUE(writeRaw(resource("once@2x.png"), 4, 2, PNG_COLOR_TYPE_GRAY,
                       {{0x11, 0x11, 0x22, 0x22}, {0x11, 0x11, 0x22, 0x22}}));
  struct Case {
    const char* name;
    float brightness;
    int width;
  };
  const Case cases[] = {{"UI/png/once.png", 0.0f, 2}, {"UI/png/once.png", 20.0f, 2}, {"UI/png/once@2x.png", 0.0f, 4}};
  std::vector<uint32_t> first;
  // The counter runs on across tests, so only the difference from this starting value means
  // anything.
  const unsigned before = embeddedImageDecodeCount();
  for (const Case& c : cases) {
    auto bits = loadEmbeddedImage(c.name, true, c.brightness);
    ASSERT_NE(bits, nullptr) << c.name;
    EXPECT_EQ(bits->getWidth(), c.width) << c.name;
    first.push_back(bits->getPixel(0, 0));
    // The pixel is spoiled just before the holder goes out of scope. If a later load returned this
    // changed bitmap, the comparison with the remembered first pixel would fail.
    bits->setPixel(0, 0, 0xFF010203u);
  }
  // Three different pairs of name and brightness make three decodes; the six loads that follow
  // must add none.
  EXPECT_EQ(embeddedImageDecodeCount(), before + 3);
  EXPECT_NE(first[0], first[1]) << "the brighter picture is its own";
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < 3; ++i) {
      auto bits = loadEmbeddedImage(cases[i].name, true, cases[i].brightness);
      ASSERT_NE(bits, nullptr) << cases[i].name;
      EXPECT_EQ(bits->getWidth(), cases[i].width) << cases[i].name;
      EXPECT_EQ(bits->getPixel(0, 0), first[i]) << cases[i].name << " round " << round;
      bits->setPixel(0, 0, 0xFF010203u);
    }
  EXPECT_EQ(embeddedImageDecodeCount(), before + 3) << "pictures loaded again were decoded again";
}

TEST_F(EmbeddedImages, ChangedResourceBytesAreDecodedAfresh) {
  ASSERT_TRUE(writeRaw(resource("edit.png"), 1, 1, PNG_COLOR_TYPE_GRAY, {{0x80}}));
  EXPECT_EQ(loadEmbeddedImage("UI/png/edit.png")->getPixel(0, 0), 0xFF808080u);
  // The file is replaced under the same name with another width and other greys, so a result from
  // the old bytes would show in both checks.
  ASSERT_TRUE(writeRaw(resource("edit.png"), 2, 1, PNG_COLOR_TYPE_GRAY, {{0x20, 0x30}}));
  auto edited = loadEmbeddedImage("UI/png/edit.png");
  ASSERT_NE(edited, nullptr);
  EXPECT_EQ(edited->getWidth(), 2);
  EXPECT_EQ(edited->getPixel(0, 0), 0xFF202020u);
}

TEST_F(EmbeddedImages, MissingOrBrokenDataGivesAnEmptyImage) {
  EXPECT_EQ(loadEmbeddedImage("UI/png/none.png"), nullptr);
  EXPECT_EQ(loadEmbeddedImage("UI/png/none.png", false, 0.0f), nullptr);
  ASSERT_TRUE(writeRaw(resource("rgb.png"), 8, 8, PNG_COLOR_TYPE_RGB,
                       std::vector<std::vector<png_byte>>(8, std::vector<png_byte>(24, 7))));
  auto bytes = fileBytes(resource("rgb.png"));
  // The last 12 bytes are the closing chunk: length, type and checksum at four bytes each, with no
  // data. A file cut there must be refused, although its pixel data is complete.
  EXPECT_EQ(decodePNG(bytes.size() - 12, bytes.data(), 0.0f), nullptr);
  // Four bytes are fewer than the 8-byte PNG signature.
  EXPECT_EQ(decodePNG(4, bytes.data(), 0.0f), nullptr);
  EXPECT_NE(decodePNG(bytes.size(), bytes.data(), 0.0f), nullptr);
}

TEST_F(EmbeddedImages, AlphaFlagFollowsTheDecodedAlpha) {
  // The transparency list covers only palette entry 0; entries beyond its end are opaque. The red
  // of the clear pixel is kept under alpha 0.
  ASSERT_TRUE(writeRaw(resource("pal.png"), 2, 1, PNG_COLOR_TYPE_PALETTE, {{0, 1}},
                       {png_color{255, 0, 0}, png_color{0, 0, 255}}, {0}));
  auto palette = loadEmbeddedImage("UI/png/pal.png");
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->getPixel(0, 0), 0x00FF0000u);
  EXPECT_EQ(palette->getPixel(1, 0), 0xFF0000FFu);
  EXPECT_TRUE(bitmapHasAlpha(*palette));

  ASSERT_TRUE(writeRaw(resource("rgba.png"), 1, 1, PNG_COLOR_TYPE_RGB_ALPHA, {{1, 2, 3, 255}}));
  auto opaque = loadEmbeddedImage("UI/png/rgba.png");
  ASSERT_NE(opaque, nullptr);
  EXPECT_EQ(opaque->getPixel(0, 0), 0xFF010203u);
  // The file has an alpha channel, but its one pixel is opaque: the flag follows the pixel values,
  // not the file's format.
  EXPECT_FALSE(bitmapHasAlpha(*opaque));
}

TEST_F(EmbeddedImages, BrightnessCurve) {
  // The channel values 0 and 255 are fixed points of the curve and 64 is the one that moves; alpha
  // 9 must come through unchanged.
  ASSERT_TRUE(writeRaw(resource("ramp.png"), 3, 1, PNG_COLOR_TYPE_RGB_ALPHA, {{0, 64, 255, 9, 64, 0, 255, 9, 64, 64, 64, 9}}));
  auto bytes = fileBytes(resource("ramp.png"));
  auto light = decodePNG(bytes.size(), bytes.data(), 100.0f);
  auto dark = decodePNG(bytes.size(), bytes.data(), -100.0f);
  ASSERT_NE(light, nullptr);
  ASSERT_NE(dark, nullptr);
  // Brightness 100 raises the channel to the power 0.6 and -100 to the power 1.4, so 64 becomes
  // 111 or 37.
  const unsigned up = static_cast<unsigned>(std::pow(64.0f / 255.0f, 0.6f) * 255.0f + 0.5f);
  const unsigned down = static_cast<unsigned>(std::pow(64.0f / 255.0f, 1.4f) * 255.0f + 0.5f);
  EXPECT_EQ(light->getPixel(0, 0), 0x09000000u | up << 8 | 0xFFu);
  EXPECT_EQ(dark->getPixel(0, 0), 0x09000000u | down << 8 | 0xFFu);
  EXPECT_EQ((light->getPixel(1, 0) >> 16) & 0xFF, up);
  EXPECT_EQ(light->getPixel(1, 0) & 0xFF, 0xFFu);
  EXPECT_EQ(dark->getPixel(1, 0) & 0xFF, 0xFFu);
  EXPECT_EQ((dark->getPixel(1, 0) >> 8) & 0xFF, 0u);
}

TEST_F(EmbeddedImages, CacheEntryIsOnlyAddedForNewNames) {
  auto own = DIBits::create(Size(1, 1), checked_value<unsigned>(0xFF00FF00u));
  // No file of this name is written, so the load below can only be answered from the added entry.
  cacheEmbeddedImage("UI/png/own.png", own, 0.0f);
  EXPECT_EQ(loadEmbeddedImage("UI/png/own.png"), own);
  auto other = DIBits::create(Size(1, 1), checked_value<unsigned>(0xFFFF0000u));
  // The name is already taken by a bitmap still in use, so the second one is ignored and the
  // holders stay with the first.
  cacheEmbeddedImage("UI/png/own.png", other, 0.0f);
  EXPECT_EQ(loadEmbeddedImage("UI/png/own.png"), own);
}

}  // namespace
}  // namespace UI
