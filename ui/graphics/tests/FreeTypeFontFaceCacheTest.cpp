/*
 * Pins down how the face cache shares opened font files. The same path and index give the same
 * face while someone holds it, and the cache's own reference does not keep it alive. Requests that
 * fail leave no entry behind, and paths are told apart by case.
 */
#include "ui/graphics/FreeTypeFontFaceCache.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "ui/graphics/tests/FontTestSupport.h"

using namespace font_test;

TEST(FreeTypeFontFaceCacheTest, SharesAFaceUntilItsLastUserGoes) {
  UI::FreeTypeFontFaceCache cache;
  const Util::FilePath path(String(fontPath("DejaVuSans.ttf")));
  UI::FreeTypeFacePtr a = cache.getFace(path, 0);
  UI::FreeTypeFacePtr b = cache.getFace(path, 0);
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  // The face hands out the global FreeType lock, so users of different faces still exclude one
  // another.
  EXPECT_EQ(a->GetLock(), &UI::getFreeTypeLock());
  // A weak pointer observes the face without counting as a user.
  std::weak_ptr<UI::FreeTypeFace> watch = a;
  a.reset();
  EXPECT_FALSE(watch.expired());
  b.reset();
  EXPECT_TRUE(watch.expired());
  // Asked again, the file is opened anew into the same entry.
  UI::FreeTypeFacePtr c = cache.getFace(path, 0);
  ASSERT_TRUE(c);
  EXPECT_NE(c->Get(), nullptr);
  // Reopening reuses the old entry, so the count does not grow with each round of use.
  EXPECT_EQ(cache.getEntryCount(), 1u);
}

TEST(FreeTypeFontFaceCacheTest, MissingFilesAndFacesGiveNothingAndLeaveNoEntry) {
  UI::FreeTypeFontFaceCache cache;
  EXPECT_FALSE(cache.getFace(Util::FilePath(String("/nonexistent/font.ttf")), 0));
  EXPECT_FALSE(cache.getFace(Util::FilePath(String(fontPath("DejaVuSans.ttf"))), 1));  // one face only
  EXPECT_EQ(cache.getEntryCount(), 0u);
  // A later good request still works.
  EXPECT_TRUE(cache.getFace(Util::FilePath(String(fontPath("DejaVuSans.ttf"))), 0));
}

TEST(FreeTypeFontFaceCacheTest, FilesWhoseNamesDifferOnlyInCaseAreDifferentFaces) {
  ScratchFolder folder;
  const std::string lower = folder.path() + "/face.ttf", upper = folder.path() + "/FACE.ttf";
  // The two copies hold different fonts, so the family name reveals which file was opened. A key
  // that folded case would answer the first face for both. The test needs a case-sensitive file
  // system, where the second copy does not collide with the first.
  std::filesystem::copy_file(fontPath("DejaVuSans.ttf"), lower);
  std::filesystem::copy_file(fontPath("DejaVuSansMono.ttf"), upper);
  UI::FreeTypeFontFaceCache cache;
  UI::FreeTypeFacePtr a = cache.getFace(Util::FilePath(String(lower)), 0);
  UI::FreeTypeFacePtr b = cache.getFace(Util::FilePath(String(upper)), 0);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_STREQ(a->Get()->family_name, "DejaVu Sans");
  EXPECT_STREQ(b->Get()->family_name, "DejaVu Sans Mono");
}
