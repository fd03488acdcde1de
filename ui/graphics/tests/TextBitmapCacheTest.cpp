#include "ui/graphics/TextBitmapCache.h"

#include <gtest/gtest.h>

#include "ui/graphics/DIBits.h"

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

TEST(TextBitmapCacheTest, LeastRecentlyUsedBitmapsGoPastTheBounds) {
  UI::TextBitmapCache cache(3, 1u << 20);
  cache.setOwner(owner(1), true);
  cache.setOwner(owner(2), true);
  cache.insert(owner(1), 7, "a", 0, bitmap());
  cache.insert(owner(2), 7, "b", 0, bitmap());
  cache.insert(owner(1), 7, "c", 0, bitmap());
  EXPECT_TRUE(cache.find(owner(1), 7, "a", 0));  // "a" is now the most recent
  cache.insert(owner(1), 9, "d", 0, bitmap());  // evicts "b", the oldest use, of the other owner
  EXPECT_EQ(cache.getTotalBitmapCount(), 3u);
  EXPECT_EQ(cache.getEvictionCount(), 1u);
  EXPECT_FALSE(cache.find(owner(2), 7, "b", 0));
  EXPECT_TRUE(cache.hasOwner(owner(2)));
  for (const char* text : {"a", "c"}) EXPECT_TRUE(cache.find(owner(1), 7, text, 0)) << text;
  EXPECT_TRUE(cache.find(owner(1), 9, "d", 0));
  // Replacing an entry is a use, not a new bitmap.
  cache.insert(owner(1), 7, "a", 0, bitmap());
  EXPECT_EQ(cache.getTotalBitmapCount(), 3u);
  EXPECT_EQ(cache.getEvictionCount(), 1u);
}

TEST(TextBitmapCacheTest, PixelBytesAreBoundedAndFreedWithTheirOwner) {
  const size_t bytes = 10 * 10 * sizeof(uint32_t);
  UI::TextBitmapCache cache(100, 2 * bytes + bytes / 2);
  cache.setOwner(owner(1), true);
  for (int i = 0; i < 5; ++i)
    cache.insert(owner(1), 7, String("%1").Arg(i), 0, UI::DIBits::create(UI::Size(10, 10), 0u));
  EXPECT_EQ(cache.getTotalBitmapCount(), 2u);
  EXPECT_EQ(cache.getTotalBytes(), 2 * bytes);
  EXPECT_TRUE(cache.find(owner(1), 7, "4", 0));
  EXPECT_TRUE(cache.find(owner(1), 7, "3", 0));
  // A bitmap larger than the whole bound is still kept, alone.
  cache.insert(owner(1), 8, "big", 0, UI::DIBits::create(UI::Size(40, 40), 0u));
  EXPECT_EQ(cache.getTotalBitmapCount(), 1u);
  EXPECT_TRUE(cache.find(owner(1), 8, "big", 0));
  cache.setOwner(owner(1), false);
  EXPECT_EQ(cache.getTotalBitmapCount(), 0u);
  EXPECT_EQ(cache.getTotalBytes(), 0u);
}

TEST(TextBitmapCacheTest, ManyDistinctTextsStayWithinTheDefaultBound) {
  UI::TextBitmapCache cache;
  cache.setOwner(owner(1), true);
  // A level readout that shows a new number on every frame.
  const size_t texts = UI::TextBitmapCache::kDefaultMaxBitmaps + 500;
  for (size_t i = 0; i < texts; ++i) cache.insert(owner(1), 7, String("%1 dB").Arg(unsigned(i)), 0, bitmap());
  EXPECT_EQ(cache.getTotalBitmapCount(), UI::TextBitmapCache::kDefaultMaxBitmaps);
  EXPECT_EQ(cache.getEvictionCount(), 500u);
  EXPECT_TRUE(cache.find(owner(1), 7, String("%1 dB").Arg(unsigned(texts - 1)), 0));
  EXPECT_FALSE(cache.find(owner(1), 7, "0 dB", 0));
}
