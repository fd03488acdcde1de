#include "ui/graphics/BitmapAlpha.h"

#include <gtest/gtest.h>

namespace UI {
namespace {

// A bitmap type that carries its own flag: the flag wins over the pixels.
struct FlaggedBits {
  bool flag = false;
  bool hasAlpha() const { return flag; }
  void setAlpha(bool a) { flag = a; }
};

TEST(BitmapAlpha, CarriedFlagIsUsedElseThePixelsDecide) {
  FlaggedBits flagged;
  detail::setAlphaFlag(flagged, true);
  EXPECT_TRUE(detail::hasAlphaFlag(flagged));
  detail::setAlphaFlag(flagged, false);
  EXPECT_FALSE(detail::hasAlphaFlag(flagged));

  auto opaque = DIBits::create(Size(3, 2), checked_value<unsigned>(0xFF102030u));
  EXPECT_FALSE(bitmapHasAlpha(*opaque));
  opaque->setPixel(2, 1, 0xFE102030u);
  EXPECT_TRUE(bitmapHasAlpha(*opaque));
  EXPECT_FALSE(bitmapHasAlpha(DIBits()));
}

}  // namespace
}  // namespace UI
