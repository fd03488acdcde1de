/*
 * Checks the bitmap type and the image type built on it. A bitmap owns its pixels and carries a
 * scale factor, and copying, cropping and tinting it must leave the source unchanged unless it is
 * tinted in place. An image finds bitmaps by name and scale, either through a replaceable loader
 * or from the embedded resources, remembers what it found or missed, and applies its tint to its
 * own copies. The later tests follow this path down to real PNG bytes, including when the picture
 * is decoded and how long it is shared.
 */
#include "ui/graphics/DIBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace {

using UI::DIBits;
using UI::Rect;
using UI::Size;

// A bitmap whose pixel (x, y) is 0xFF000000 | y << 8 | x.
std::shared_ptr<DIBits> coordinates(int w, int h) {
  // No fill value is passed, so the loops write every pixel before the bitmap is used.
  auto bits = DIBits::create(Size(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bits->setPixel(x, y, 0xFF000000u | (unsigned(y) << 8) | unsigned(x));
  return bits;
}

TEST(DIBits, CreateFillsAndEmptyForNegativeSizes) {
  auto bits = DIBits::create(Size(3, 2), checked_value<unsigned>(0x80112233u));
  ASSERT_FALSE(bits->isEmpty());
  EXPECT_EQ(bits->getStride(), 3u);
  EXPECT_EQ(bits->getScaleFactor(), 1.0f);
  EXPECT_EQ(bits->getRect(), Rect(0, 2, 0, 1));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bits->getPixels()[i], 0x80112233u);

  // One negative side is enough to make the whole bitmap empty, and both sides then read as -1,
  // not just the negative one.
  for (Size s : {Size(-1, 5), Size(5, -1)}) {
    auto empty = DIBits::create(s, checked_value<unsigned>(0u));
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(empty->getWidth(), -1);
    EXPECT_EQ(empty->getHeight(), -1);
    // Right and bottom are inclusive, so they are the side minus one: -1 - 1 = -2.
    EXPECT_EQ(empty->getRect(), Rect(0, -2, 0, -2));
  }
}

TEST(DIBits, PixelsAreLittleEndianBGRA) {
  auto bits = DIBits::create(Size(1, 1), checked_value<unsigned>(0x11223344u));
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(bits->getPixels());
  EXPECT_EQ(bytes[0], 0x44);  // blue
  EXPECT_EQ(bytes[1], 0x33);  // green
  EXPECT_EQ(bytes[2], 0x22);  // red
  EXPECT_EQ(bytes[3], 0x11);  // alpha
}

TEST(DIBits, CopiesAreDeep) {
  auto source = coordinates(4, 3);
  source->setScaleFactor(2.0f);
  auto copy = source->clone();
  DIBits assigned;
  assigned = *source;
  // The pointers must differ, as a shared buffer would let the write to the source below show
  // through in the copies.
  ASSERT_NE(copy->getPixels(), source->getPixels());
  ASSERT_NE(assigned.getPixels(), source->getPixels());
  EXPECT_EQ(copy->getScaleFactor(), 2.0f);
  EXPECT_EQ(copy->getSize(), Size(4, 3));
  EXPECT_EQ(assigned.getPixel(3, 2), 0xFF000203u);
  source->setPixel(3, 2, 0);
  EXPECT_EQ(copy->getPixel(3, 2), 0xFF000203u);
  EXPECT_EQ(assigned.getPixel(3, 2), 0xFF000203u);

  DIBits emptyCopy(DIBits{});
  EXPECT_TRUE(emptyCopy.isEmpty());
}

TEST(DIBits, CropClipsToTheBitmap) {
  auto source = coordinates(10, 10);
  source->setScaleFactor(2.0f);
  // The request reaches past the right edge and above the top. Only columns 8 to 9 and rows 0 to 1
  // exist, so the result is 2 x 2 and its pixel (0, 0) is source (8, 0).
  auto part = source->crop(Rect(8, 12, -3, 1));
  ASSERT_EQ(part->getSize(), Size(2, 2));
  EXPECT_EQ(part->getStride(), 2u);
  EXPECT_EQ(part->getScaleFactor(), 2.0f);
  EXPECT_EQ(part->getPixel(0, 0), 0xFF000008u);
  EXPECT_EQ(part->getPixel(1, 0), 0xFF000009u);
  EXPECT_EQ(part->getPixel(0, 1), 0xFF000108u);
  EXPECT_EQ(part->getPixel(1, 1), 0xFF000109u);

  auto inner = source->crop(Rect(2, 4, 5, 5));
  ASSERT_EQ(inner->getSize(), Size(3, 1));
  EXPECT_EQ(inner->getPixel(2, 0), 0xFF000504u);

  // The three rectangles lie to the right of the bitmap, lie above it, and have their right edge
  // left of the left one.
  for (Rect outside : {Rect(10, 12, 0, 3), Rect(0, 3, -5, -1), Rect(5, 4, 0, 3)}) {
    auto none = source->crop(outside);
    EXPECT_TRUE(none->isEmpty());
    EXPECT_EQ(none->getStride(), 0u);
    // An empty result has the default scale 1, although the source is at 2; a non-empty crop takes
    // the scale over.
    EXPECT_EQ(none->getScaleFactor(), 1.0f);
  }
  EXPECT_TRUE(DIBits().crop(Rect(0, 3, 0, 3))->isEmpty());
}

TEST(DIBits, LogicalSizeDividesByTheScale) {
  auto bits = DIBits::create(Size(99, 100));
  bits->setScaleFactor(2.0f);
  // The inclusive range 0 to 49 covers fifty logical pixels in both directions: the width of 99 /
  // 2 = 49.5 still gets a whole last pixel.
  EXPECT_EQ(bits->getLogicalRect(), Rect(0, 49, 0, 49));
  EXPECT_FLOAT_EQ(bits->getLogicalWidth(), 49.5f);
  EXPECT_FLOAT_EQ(bits->getLogicalHeight(), 50.0f);
  EXPECT_EQ(bits->getRect(), Rect(0, 98, 0, 99));
  bits->setScaleFactor(0.0f);
  // The size stops at the largest int, 2147483647, and the inclusive edge is one less.
  EXPECT_EQ(bits->getLogicalRect().right, 2147483646) << "no overflow for a zero scale";
}

TEST(DIBits, TintKeepsOrScalesCoverage) {
  auto bits = DIBits::create(Size(2, 1));
  bits->setPixel(0, 0, 0x7F123456u);
  bits->setPixel(1, 0, 0xFFABCDEFu);

  // Without scaling, the tint's own alpha 0x80 is ignored and each pixel keeps its coverage; only
  // the colour is replaced.
  auto kept = bits->tinted(0x80FF8000u, false);
  EXPECT_EQ(kept->getPixel(0, 0), 0x7FFF8000u);
  EXPECT_EQ(kept->getPixel(1, 0), 0xFFFF8000u);
  EXPECT_EQ(bits->getPixel(0, 0), 0x7F123456u) << "tinted() must leave the source alone";

  // This changes the bitmap itself and multiplies the two alphas, so an opaque pixel ends up with
  // the tint's 0x80.
  bits->tint(0x80FF8000u, true);
  EXPECT_EQ(bits->getPixel(0, 0), 0x3FFF8000u);  // 127 * 128/255 = 63.75 -> 63
  EXPECT_EQ(bits->getPixel(1, 0), 0x80FF8000u);

  DIBits empty;
  empty.tint(0xFFFFFFFFu, true);
  EXPECT_TRUE(empty.isEmpty());
}

}  // namespace

namespace {

using UI::Image;

// A resource store of images by name that counts its lookups.
class ImageTest : public ::testing::Test {
 protected:
  // The two files differ in size and colour, so a test can tell which variant it was given.
  void SetUp() override {
    files["UI/png/eq_label.png"] = DIBits::create(Size(10, 4), checked_value<unsigned>(0x80102030u));
    files["UI/png/eq_label@2x.png"] = DIBits::create(Size(20, 8), checked_value<unsigned>(0xFF405060u));
    // The loader is shared by all images and this one captures the fixture, so the previous one is
    // kept and must be put back before the fixture goes away. Lookups are counted before the
    // search, so misses count as well.
    previous = Image::setLoader([this](const String& name, bool, float) {
      ++lookups[name.StdString()];
      auto it = files.find(name.StdString());
      return it == files.end() ? UI::DIBitsPtr() : it->second;
    });
  }
  void TearDown() override { Image::setLoader(previous); }

  std::map<std::string, UI::DIBitsPtr> files;
  std::map<std::string, int> lookups;
  Image::Loader previous;
};

TEST_F(ImageTest, VariantNames) {
  Image image("UI/png/Dialog/Preset/Labels/eq_label.png");
  EXPECT_EQ(image.getVariantName(1.0f), "UI/png/Dialog/Preset/Labels/eq_label.png");
  EXPECT_EQ(image.getVariantName(2.0f), "UI/png/Dialog/Preset/Labels/eq_label@2x.png");
  EXPECT_EQ(image.getVariantName(1.5f), "UI/png/Dialog/Preset/Labels/eq_label@1.5x.png");
  // The suffix goes before the last dot of the file name; the dots in the folder and in the middle
  // of the name are left alone.
  EXPECT_EQ(Image("a.b/name.tar.gz").getVariantName(3.0f), "a.b/name.tar@3x.gz");
  EXPECT_TRUE(Image("noextension").getVariantName(2.0f).IsEmpty());
  // A leading dot does not start an extension. With no extension there is no place for the suffix,
  // so the variant name is empty and no bitmap is found.
  EXPECT_TRUE(Image(".hidden").getVariantName(2.0f).IsEmpty());
  EXPECT_FALSE(Image("noextension").getBits(2.0f));
}

TEST_F(ImageTest, VariantsLoadOnceAndKeepTheirScale) {
  Image image("UI/png/eq_label.png");
  EXPECT_EQ(image.getSize(), Size(10, 4));
  EXPECT_EQ(image.getRect(), Rect(0, 9, 0, 3));
  auto twice = image.getBits(2.0f);
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->getSize(), Size(20, 8));
  EXPECT_EQ(twice->getScaleFactor(), 2.0f);
  // The second request must return the very same bitmap, and the lookup count below stays at one.
  EXPECT_EQ(image.getBits(2.0f), twice);
  EXPECT_EQ(lookups["UI/png/eq_label@2x.png"], 1);

  EXPECT_FALSE(image.getBits(3.0f));
  EXPECT_FALSE(image.getBits(3.0f));
  EXPECT_EQ(lookups["UI/png/eq_label@3x.png"], 1) << "a missing variant is looked up once";

  // Both zeros compare equal, so they must lead to the same entry.
  EXPECT_EQ(image.getBits(-0.0f), image.getBits(0.0f));
  // A NaN compares unequal even to itself, so it could never be found again as a key; the answer
  // is no bitmap.
  EXPECT_FALSE(image.getBits(std::nanf("")));
  // The image puts scale 2 on a copy of its own, because the loader's bitmap may be in use
  // elsewhere.
  EXPECT_EQ(files["UI/png/eq_label@2x.png"]->getScaleFactor(), 1.0f) << "the loaded bitmap is left alone";

  Image missing("UI/png/none.png");
  EXPECT_EQ(missing.getSize(), Size(-1, -1));
}

TEST_F(ImageTest, TintTouchesOnlyTheImagesOwnCopies) {
  Image image("UI/png/eq_label.png");
  auto before = image.getBits(1.0f);
  ASSERT_TRUE(before);
  // Tinting must swap in new bitmaps instead of recolouring the old ones, since callers may still
  // hold those.
  image.setTint(0x11FF8000u);
  auto base = image.getBits(1.0f);
  EXPECT_EQ(base->getPixel(0, 0), 0x80FF8000u) << "colour replaced, alpha kept";
  EXPECT_EQ(before->getPixel(0, 0), 0x80102030u) << "bitmaps handed out before stay as they were";
  // The scale-2 variant has not been loaded when the tint is set, so the image has to remember the
  // colour and apply it on loading.
  EXPECT_EQ(image.getBits(2.0f)->getPixel(3, 3), 0xFFFF8000u) << "later variants are tinted as they load";
  image.setTint(0xFF0000FFu);
  EXPECT_EQ(image.getBits(1.0f)->getPixel(0, 0), 0x800000FFu);

  EXPECT_EQ(files["UI/png/eq_label.png"]->getPixel(0, 0), 0x80102030u);
  // A second image of the same name gets the untinted pixels, because the tint belongs to one
  // image and not to the name.
  Image other("UI/png/eq_label.png");
  EXPECT_EQ(other.getBits(1.0f)->getPixel(0, 0), 0x80102030u);
}

TEST(ImageOfBitmap, HoldsTheBitmapUnderItsScale) {
  auto bits = DIBits::create(Size(6, 6));
  bits->setScaleFactor(2.0f);
  Image image(bits);
  // The size is counted in bitmap pixels and is not divided by the scale of 2.
  EXPECT_EQ(image.getSize(), Size(6, 6));
  // An image made from a bitmap returns that bitmap itself, without copying it, and only under the
  // bitmap's own scale.
  EXPECT_EQ(image.getBits(2.0f), bits);
  EXPECT_FALSE(image.getBits(1.0f));
  Image none{UI::DIBitsPtr()};
  EXPECT_EQ(none.getSize(), Size(-1, -1));
  EXPECT_FALSE(none.getBits(1.0f));
}

}  // namespace

#include "ui/core/tests/ScratchResources.h"
#include "ui/graphics/EmbeddedImages.h"

namespace {

// A 2 x 1 RGBA PNG: opaque red, then blue at alpha 128.
const unsigned char kTwoPixelPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4, 0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00,
    0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x42, 0x0d, 0x00, 0x0f, 0x7a, 0x03,
    0x7e, 0x77, 0xe9, 0x7f, 0x97, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

TEST(ImageOfResources, NamedImagesComeFromTheEmbeddedResources) {
  UITest::ScratchResources resources;
  resources.write("UI/png/ImageOfResources.png",
                  std::string(reinterpret_cast<const char*>(kTwoPixelPng), sizeof kTwoPixelPng));
  Image image("UI/png/ImageOfResources.png");
  EXPECT_EQ(image.getSize(), Size(2, 1));
  auto bits = image.getBits(1.0f);
  ASSERT_TRUE(bits);
  // PNG stores the bytes as red, green, blue, alpha; the bitmap value has alpha on top and the
  // colours are not multiplied by it, so blue stays 0xFF at alpha 128.
  EXPECT_EQ(bits->getPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(bits->getPixel(1, 0), 0x800000FFu);
  EXPECT_FALSE(image.getBits(2.0f));
  EXPECT_EQ(Image("UI/png/ImageOfResources-missing.png").getSize(), Size(-1, -1));
}

// Images of one name share one decoded picture while any of them lives.
TEST(ImageOfResources, ImagesOfOneNameShareTheirDecodedPicture) {
  UITest::ScratchResources resources;
  const String name("UI/png/ImageOfResources-shared.png");
  resources.write(name.StdString(), std::string(reinterpret_cast<const char*>(kTwoPixelPng), sizeof kTwoPixelPng));
  auto first = std::make_unique<Image>(name);
  auto second = std::make_unique<Image>(name);
  auto bits = first->getBits(1.0f);
  ASSERT_TRUE(bits);
  // The pointer returned by the load is gone at the end of this statement. If the weak pointer is
  // still alive afterwards, something else holds the picture, and here that is the image.
  const std::weak_ptr<DIBits> decoded = UI::loadEmbeddedImage(name);
  ASSERT_FALSE(decoded.expired()) << "the image keeps the picture it decoded";
  EXPECT_NE(bits, decoded.lock()) << "the scale-1 variant is the image's own copy";
  EXPECT_EQ(bits->getPixel(1, 0), 0x800000FFu);
  ASSERT_TRUE(second->getBits(1.0f));
  // Dropping the first image and its variant leaves the second image as the holder, so the picture
  // must survive until that one goes too.
  first.reset();
  bits.reset();
  EXPECT_FALSE(decoded.expired()) << "the second image decoded nothing of its own";
  second.reset();
  EXPECT_TRUE(decoded.expired());
}

// The size comes from the PNG header and the picture is decoded when first
// asked for: a broken body keeps the size and draws nothing. A header size
// of 0 or beyond the geometry bound is not taken; the picture is decoded at
// once instead, and fails.
TEST(ImageOfResources, TheSizeComesFromTheHeaderAndThePictureWhenAskedFor) {
  UITest::ScratchResources resources;
  std::string broken(reinterpret_cast<const char*>(kTwoPixelPng), sizeof kTwoPixelPng);
  // The signature takes 8 bytes, the header chunk 25 and the next chunk's length and type 8, so
  // byte 41 is the first compressed one. The size in the header stays readable.
  broken[41] = char(broken[41] ^ 0x55);  // inside the compressed data
  resources.write("UI/png/ImageOfResources-broken.png", broken);
  Image image("UI/png/ImageOfResources-broken.png");
  EXPECT_EQ(image.getSize(), Size(2, 1));
  EXPECT_FALSE(image.getBits(1.0f));
  struct Case {
    uint32_t width, height;
  };
  for (const Case& c : {Case{0, 1}, Case{2, 0}, Case{0x80000000u, 1}, Case{32768, 1}, Case{0xFFFFFFFFu, 0xFFFFFFFFu}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    std::string png(reinterpret_cast<const char*>(kTwoPixelPng), sizeof kTwoPixelPng);
    for (int i = 0; i < 4; ++i) {
      // Width starts at byte 16 and height at byte 20, highest byte first, so i = 0 takes the top
      // eight bits.
      png[16 + i] = char(c.width >> (24 - 8 * i));
      png[20 + i] = char(c.height >> (24 - 8 * i));
    }
    resources.write("UI/png/ImageOfResources-size.png", png);
    int w = -1, h = -1;
    EXPECT_FALSE(UI::readEmbeddedImageSize(String("UI/png/ImageOfResources-size.png"), w, h));
    EXPECT_EQ(Image("UI/png/ImageOfResources-size.png").getSize(), Size(-1, -1));
  }
}

}  // namespace
