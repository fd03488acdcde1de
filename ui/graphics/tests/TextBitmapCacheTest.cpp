#include "ui/graphics/TextBitmapCache.h"

#include <gtest/gtest.h>

#include "ui/core/DIBits.h"

namespace {
// Owners are compared by address only.
const UI::Window* owner(int n) { return reinterpret_cast<const UI::Window*>(static_cast<uintptr_t>(0x1000 * n)); }
std::shared_ptr<UI::DIBits> bitmap() { return UI::DIBits::create(UI::Size(2, 2), 0u); }
}  // namespace

TEST(TextBitmapCacheTest, KeepsBitmapsOnlyForRegisteredOwners) {
  UI::TextBitmapCache cache;
  cache.insert(owner(1), 7, "Label", 0xFF000000, bitmap());
  EXPECT_FALSE(cache.hasOwner(owner(1)));
  EXPECT_FALSE(cache.find(owner(1), 7, "Label", 0xFF000000));

  cache.setOwner(owner(1), true);
  auto b = bitmap();
  cache.insert(owner(1), 7, "Label", 0xFF000000, b);
  cache.insert(owner(1), 7, "Label", 0xFF000000, std::shared_ptr<UI::DIBits>());  // empty: ignored
  EXPECT_EQ(cache.find(owner(1), 7, "Label", 0xFF000000), b);
  cache.setOwner(owner(1), true);  // already registered: unchanged
  EXPECT_EQ(cache.find(owner(1), 7, "Label", 0xFF000000), b);

  cache.setOwner(owner(1), false);
  EXPECT_FALSE(cache.hasOwner(owner(1)));
  cache.setOwner(owner(1), true);
  EXPECT_EQ(cache.getBitmapCount(owner(1)), 0u);
}

TEST(TextBitmapCacheTest, TextColourAndFontKeySelectSeparateBitmaps) {
  UI::TextBitmapCache cache;
  cache.setOwner(owner(1), true);
  cache.setOwner(owner(2), true);
  cache.insert(owner(1), 7, "Label", 0xFF000000, bitmap());
  cache.insert(owner(1), 7, "Label", 0xFFFF0000, bitmap());
  cache.insert(owner(1), 7 ^ 2, "Label", 0xFF000000, bitmap());  // another backing scale
  cache.insert(owner(1), 7, "Other", 0xFF000000, bitmap());
  EXPECT_EQ(cache.getBitmapCount(owner(1)), 4u);
  EXPECT_EQ(cache.getBitmapCount(owner(2)), 0u);
  EXPECT_FALSE(cache.find(owner(2), 7, "Label", 0xFF000000));
  EXPECT_FALSE(cache.find(owner(1), 8, "Label", 0xFF000000));
  // A null text is the empty text.
  cache.insert(owner(1), 7, String(), 0, bitmap());
  EXPECT_TRUE(cache.find(owner(1), 7, String(""), 0));
}
