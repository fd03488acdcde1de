#include "ui/graphics/StringWidthCache.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "ui/graphics/tests/FontTestSupport.h"

using namespace font_test;

namespace {

UI::FontDescription fileFont(const std::string& file) {
  UI::FontDescription d;
  d.fontFile = Util::FilePath(String(file));
  d.faceName = "Cache Face";
  d.size = 11.0f;
  return d;
}

std::vector<uint8_t> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t u32At(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

class StringWidthCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_fontFile = m_folder.path() + "/face.ttf";
    std::filesystem::copy_file(fontPath("DejaVuSans.ttf"), m_fontFile);
    m_cacheFolder = m_folder.path() + "/cache/sub/";
  }
  std::string cacheFile() const { return m_cacheFolder + "stringCache.dat"; }
  void fillEntries(UI::StringWidthCache& cache, unsigned n) {
    const UI::FontDescription d = fileFont(m_fontFile);
    for (unsigned i = 0; i < n; ++i) cache.addWidth(String("text %1").Arg(i), d, i, 1.0f);
  }

  ScratchFolder m_folder;
  std::string m_fontFile;
  std::string m_cacheFolder;
};

}  // namespace

TEST_F(StringWidthCacheTest, KeysTellFontFilesApartAndIgnoreFieldsThatDoNotChangeWidths) {
  UI::StringWidthCache cache(nullptr);
  UI::FontDescription d = fileFont(m_fontFile);
  cache.addWidth("Label", d, 40, 1.0f);
  UI::FontDescription same = d;
  same.fallbackFaceName = "Other";
  same.kerning = false;
  same.weight = 2.0f;
  ASSERT_TRUE(cache.getWidth("Label", same, 1.0f).IsValid());
  EXPECT_EQ(cache.getWidth("Label", same, 1.0f).get(), 40u);
  // Another font file under the same face name and size is another font.
  UI::FontDescription otherFile = d;
  otherFile.fontFile = Util::FilePath(String(m_folder.path() + "/other.ttf"));
  EXPECT_FALSE(cache.getWidth("Label", otherFile, 1.0f).IsValid());
  UI::FontDescription noFile = d;
  noFile.fontFile = Util::FilePath();
  EXPECT_FALSE(cache.getWidth("Label", noFile, 1.0f).IsValid());
  cache.addWidth("Label", otherFile, 55, 1.0f);
  EXPECT_EQ(cache.getWidth("Label", otherFile, 1.0f).get(), 55u);
  EXPECT_EQ(cache.getWidth("Label", d, 1.0f).get(), 40u);
  cache.removeWidth("Label", otherFile, 1.0f);
  EXPECT_FALSE(cache.getWidth("Label", d, 2.0f).IsValid());
  UI::FontDescription bold = d;
  bold.bold = true;
  EXPECT_FALSE(cache.getWidth("Label", bold, 1.0f).IsValid());
  cache.addWidth("Label", d, 80, 2.0f);
  EXPECT_EQ(cache.getEntryCount(), 2u);
  // A second add keeps the first width and counts a hit.
  cache.addWidth("Label", d, 99, 1.0f);
  EXPECT_EQ(cache.getWidth("Label", d, 1.0f).get(), 40u);
  cache.removeWidth("Label", d, 1.0f);
  EXPECT_FALSE(cache.getWidth("Label", d, 1.0f).IsValid());
}

TEST_F(StringWidthCacheTest, EmptyTextsAndFontsWithoutAFileAreNotCached) {
  UI::StringWidthCache cache(nullptr);
  cache.addWidth("", fileFont(m_fontFile), 10, 1.0f);
  UI::FontDescription noFile;
  cache.addWidth("Text", noFile, 10, 1.0f);
  noFile.useSystemRenderer = 2;
  cache.addWidth("Text", noFile, 10, 1.0f);
  EXPECT_EQ(cache.getEntryCount(), 0u);
  noFile.useSystemRenderer = 1;
  cache.addWidth("Text", noFile, 10, 1.0f);
  EXPECT_EQ(cache.getEntryCount(), 1u);
}

TEST_F(StringWidthCacheTest, GrowingPastTheLimitEvictsTheLowestScores) {
  UI::StringWidthCache cache(nullptr);
  const UI::FontDescription d = fileFont(m_fontFile);
  fillEntries(cache, 8192);
  EXPECT_EQ(cache.getEntryCount(), 8192u);
  // Hits protect an entry: score = hits * (width + 1).
  cache.getWidth("text 0", d, 1.0f);
  cache.getWidth("text 5", d, 1.0f);
  cache.addWidth("one more", d, 1, 1.0f);
  EXPECT_EQ(cache.getEntryCount(), 4097u);
  EXPECT_TRUE(cache.getWidth("text 0", d, 1.0f).IsValid());
  EXPECT_TRUE(cache.getWidth("text 5", d, 1.0f).IsValid());
}

TEST_F(StringWidthCacheTest, MaximumSizeBelowTheSaveSizeIsRefused) {
  UI::StringWidthCache cache(nullptr);
  fillEntries(cache, 100);
  cache.setMaximumSize(512);
  EXPECT_EQ(cache.getMaximumSize(), 1024u);
  cache.setSaveSize(4);
  cache.setMaximumSize(8);  // 8 KiB = 64 entries: trims 64 at once
  EXPECT_EQ(cache.getMaximumSize(), 8u);
  EXPECT_EQ(cache.getEntryCount(), 36u);
}

TEST_F(StringWidthCacheTest, SavesAndLoadsTheFile) {
  UI::FontDescription d = fileFont(m_fontFile);
  d.faceIndex = 3;
  d.bold = true;
  d.renderKind = 2;
  {
    UI::StringWidthCache cache(nullptr, String(m_cacheFolder));
    cache.addWidth("Alpha", d, 31, 1.0f);
    cache.addWidth("Beta", d, 42, 2.0f);
    cache.getWidth("Alpha", d, 1.0f);
  }
  const std::vector<uint8_t> bytes = readAll(cacheFile());
  ASSERT_GE(bytes.size(), 16u);
  EXPECT_EQ(u32At(bytes, 0), 0x34134132u);
  EXPECT_EQ(u32At(bytes, 4), 5u);
  EXPECT_EQ(u32At(bytes, 8), 1u);  // one font file
  EXPECT_EQ(u32At(bytes, 12), m_fontFile.size());

  UI::StringWidthCache loaded(nullptr, String(m_cacheFolder));
  ASSERT_EQ(loaded.getEntryCount(), 2u);
  for (const auto& e : loaded.getEntries()) {
    EXPECT_EQ(e.second.hits, 0u);
    EXPECT_EQ(e.first.description.fontFile.GetPathString(), String(m_fontFile));
    EXPECT_TRUE(e.first.description.bold);
    EXPECT_EQ(e.first.description.faceIndex.get(), 3);
    EXPECT_EQ(e.first.description.renderKind, 2);
  }
  EXPECT_EQ(loaded.getWidth("Alpha", d, 1.0f).get(), 31u);
  EXPECT_EQ(loaded.getWidth("Beta", d, 2.0f).get(), 42u);
  EXPECT_EQ(loaded.getEntries().begin()->first.text, String("Beta"));  // greater texts first
}

TEST_F(StringWidthCacheTest, SavingTrimsToTheSaveSize) {
  {
    UI::StringWidthCache cache(nullptr, String(m_cacheFolder));
    fillEntries(cache, 5000);
  }
  UI::StringWidthCache loaded(nullptr, String(m_cacheFolder));
  EXPECT_EQ(loaded.getEntryCount(), 904u);
}

TEST_F(StringWidthCacheTest, ChangedFontFilesOrOtherVersionsDropTheStoredWidths) {
  {
    UI::StringWidthCache cache(nullptr, String(m_cacheFolder));
    fillEntries(cache, 3);
  }
  {
    UI::StringWidthCache same(nullptr, String(m_cacheFolder));
    EXPECT_EQ(same.getEntryCount(), 3u);
  }
  struct utimbuf times = {1000000, 1000000};
  ASSERT_EQ(utime(m_fontFile.c_str(), &times), 0);
  {
    UI::StringWidthCache touched(nullptr, String(m_cacheFolder));
    EXPECT_EQ(touched.getEntryCount(), 0u);
    EXPECT_TRUE(touched.getFontFiles().empty());
  }
  // Older versions (4 had no font file per entry) are ignored and replaced
  // at the next save.
  for (uint8_t version : {3, 4}) {
    std::vector<uint8_t> old = {0x32, 0x41, 0x13, 0x34, version, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    std::ofstream(cacheFile(), std::ios::binary).write(reinterpret_cast<const char*>(old.data()), old.size());
    {
      UI::StringWidthCache cache(nullptr, String(m_cacheFolder));
      EXPECT_EQ(cache.getEntryCount(), 0u);
      fillEntries(cache, 2);
    }
    EXPECT_EQ(u32At(readAll(cacheFile()), 4), 5u);
  }
}

TEST_F(StringWidthCacheTest, SavingReplacesTheFileInsteadOfRewritingIt) {
  {
    UI::StringWidthCache cache(nullptr, String(m_cacheFolder));
    fillEntries(cache, 3);
  }
  const std::vector<uint8_t> first = readAll(cacheFile());
  // A second name for the first file: a save that truncates and rewrites in
  // place changes what it shows, a rename does not.
  const std::string keep = m_folder.path() + "/first.dat";
  ASSERT_EQ(0, link(cacheFile().c_str(), keep.c_str()));
  struct stat before, after;
  ASSERT_EQ(0, stat(cacheFile().c_str(), &before));
  {
    UI::StringWidthCache cache(nullptr, String(m_cacheFolder));
    fillEntries(cache, 20);
  }
  ASSERT_EQ(0, stat(cacheFile().c_str(), &after));
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_EQ(readAll(keep), first);
  UI::StringWidthCache loaded(nullptr, String(m_cacheFolder));
  EXPECT_EQ(loaded.getEntryCount(), 20u);
  // Nothing but the cache file is left behind.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(m_cacheFolder))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"stringCache.dat"});
}

TEST_F(StringWidthCacheTest, ATruncatedFileKeepsTheCompleteEntries) {
  {
    UI::StringWidthCache cache(nullptr, String(m_cacheFolder));
    fillEntries(cache, 10);
  }
  std::vector<uint8_t> bytes = readAll(cacheFile());
  bytes.resize(bytes.size() - 3);  // cut into the last entry
  std::ofstream(cacheFile(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  UI::StringWidthCache loaded(nullptr, String(m_cacheFolder));
  EXPECT_EQ(loaded.getEntryCount(), 9u);

  // A string length beyond the limit ends the load too.
  bytes = readAll(cacheFile());
  const uint32_t huge = 300000;
  std::memcpy(&bytes[12], &huge, 4);
  std::ofstream(cacheFile(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  UI::StringWidthCache refused(nullptr, String(m_cacheFolder));
  EXPECT_EQ(refused.getEntryCount(), 0u);
}
