/*
 * Builds small archives in memory or in a scratch folder, loads them into a ResourceManager and
 * checks what lookups return. An archive is an index of entries (name, zero byte, 32-bit offset
 * and size), closed by a zero byte and followed by the data. Results of LoadArchiveData point into
 * the caller's buffer, which must therefore outlive their use. An override folder, once set, is
 * consulted before the archive. The packing tests go the other way, from folders to an archive
 * that is read back.
 */
#include "TsBase/Util/ResourceManager.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <string>
#include <vector>

#include "TsBase/Util/File.h"
#include "TsBase/Util/tests/ScratchFolder.h"

using Util::FolderPath;
using Util::ResourceManager;
using ScratchTest::ScratchFolder;

namespace {

// Appends one index entry of name length + 9 bytes. The offset counts from the start of the
// archive, so callers must add up the whole index, end byte included, before they can give it.
// Shifting writes the low byte first whatever the host's byte order: 27 becomes 27, 0, 0, 0. The
// name must not be empty, since its lone zero byte would read as the end of the index.
void AddEntry(std::vector<uint8_t>& a, const std::string& name, uint32_t offset, uint32_t size) {
  a.insert(a.end(), name.begin(), name.end());
  a.push_back(0);
  for (uint32_t v : {offset, size})
    for (int i = 0; i < 4; ++i) a.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The 30-byte archive: (A, 27, 3), (B/c.txt, 30, 0), end byte, "xyz".
std::vector<uint8_t> SmallArchive() {
  std::vector<uint8_t> a;
  // This entry takes 10 bytes and the next 16, which puts the end byte at 26 and the data at 27.
  AddEntry(a, "A", 27, 3);
  // Offset 30 equals the archive's length: an empty resource may start exactly at the end.
  AddEntry(a, "B/c.txt", 30, 0);
  a.push_back(0);
  for (char c : std::string("xyz")) a.push_back(static_cast<uint8_t>(c));
  return a;
}

// Keeps a missing resource ("<null>") apart from a found but empty one (""). The length comes from
// size because the data carries no terminator.
std::string Text(const ResourceManager::Resource& r) {
  return r.data ? std::string(reinterpret_cast<const char*>(r.data), r.size) : std::string("<null>");
}

// Sets access and modification time to a whole second. Call it after the file is written, as
// writing sets the time anew.
void SetModificationTime(const std::string& path, long seconds) {
  struct timeval tv[2] = {{seconds, 0}, {seconds, 0}};
  utimes(path.c_str(), tv);
}

}  // namespace

TEST(ResourceManager, LooksUpTheIndex) {
  std::vector<uint8_t> a = SmallArchive();
  ASSERT_EQ(a.size(), 30u);
  ResourceManager m;
  // A lookup before any load finds nothing rather than failing.
  EXPECT_EQ(m.GetResource(String("A")).data, nullptr);
  ASSERT_TRUE(m.LoadArchiveData(a.data(), a.size()));
  ResourceManager::Resource r = m.GetResource(String("A"));
  EXPECT_EQ(r.data, a.data() + 27);
  EXPECT_EQ(r.size, 3u);
  r = m.GetResource(String("B/c.txt"));
  EXPECT_EQ(r.data, a.data() + 30);
  EXPECT_EQ(r.size, 0u);
  // Names match whole and by case: "a" is not "A", and the folder part "B" does not find
  // "B/c.txt".
  for (const char* missing : {"a", "", "B", "C"}) {
    r = m.GetResource(String(missing));
    EXPECT_EQ(r.data, nullptr) << missing;
    EXPECT_EQ(r.size, 0u) << missing;
  }
  std::vector<ResourceManager::Entry> list = m.ListResources();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, String("A"));
  EXPECT_EQ(list[1].name, String("B/c.txt"));
  EXPECT_EQ(list[1].offset, 30);

  // Loaded once: a later load keeps the first archive.
  std::vector<uint8_t> other = {0};
  EXPECT_TRUE(m.LoadArchiveData(other.data(), other.size()));
  EXPECT_EQ(m.GetResource(String("A")).data, a.data() + 27);
}

TEST(ResourceManager, EmptyAndDuplicateIndexes) {
  // The leading zero byte ends the index at once; the 1 and 2 after it are data that no entry
  // names.
  std::vector<uint8_t> endOnly = {0, 1, 2};
  ResourceManager m1;
  EXPECT_TRUE(m1.LoadArchiveData(endOnly.data(), endOnly.size()));
  EXPECT_TRUE(m1.ListResources().empty());

  ResourceManager m2;
  // No bytes at all load as an empty archive, while a single byte that is not the end byte is
  // refused, as the truncation loop below shows.
  EXPECT_TRUE(m2.LoadArchiveData(nullptr, 0));
  EXPECT_EQ(m2.GetResource(String("x")).data, nullptr);

  std::vector<uint8_t> dup;
  AddEntry(dup, "n", 0, 1);
  // The last entry of a name wins. Two entries of 10 bytes and the end byte put the data at 21, so
  // this one gives "ab"; the first would give "n", the byte at offset 0.
  AddEntry(dup, "n", 21, 2);
  dup.push_back(0);
  dup.push_back('a');
  dup.push_back('b');
  ResourceManager m3;
  ASSERT_TRUE(m3.LoadArchiveData(dup.data(), dup.size()));
  EXPECT_EQ(Text(m3.GetResource(String("n"))), "ab");
}

TEST(ResourceManager, RefusesMalformedArchives) {
  std::vector<uint8_t> good = SmallArchive();
  // Every truncation of a valid archive either loads in bounds or is refused.
  for (size_t n = 1; n < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    ResourceManager m;
    // Cuts of 27 to 29 bytes keep the whole index but not all of A's data, which ends at 27 + 3 =
    // 30. Shorter cuts also lose part of the index.
    EXPECT_FALSE(m.LoadArchiveData(cut.data(), cut.size())) << n;
    EXPECT_EQ(m.GetResource(String("A")).data, nullptr) << n;
  }
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  {
    std::vector<uint8_t> a;
    AddEntry(a, "x", 100, 1);
    a.push_back(0);
    cases.push_back({"offset past the end", a});
  }
  {
    std::vector<uint8_t> a;
    // The offset is inside the 11 bytes, but 10 + 0xFFFFFFFF wraps to 9 in 32 bits, so a bounds
    // check on a 32-bit sum would let this entry pass.
    AddEntry(a, "x", 10, 0xFFFFFFFFu);
    a.push_back(0);
    cases.push_back({"size past the end", a});
  }
  {
    std::vector<uint8_t> a;
    AddEntry(a, "x", 0xFFFFFFF0u, 0x20);
    a.push_back(0);
    cases.push_back({"offset and size wrap around", a});
  }
  cases.push_back({"name without terminator", {'a', 'b', 'c'}});
  {
    std::vector<uint8_t> a;
    // The entry itself is in bounds, which leaves the absent end byte as the only ground for
    // refusal.
    AddEntry(a, "x", 0, 0);
    cases.push_back({"no end byte", a});
  }
  for (const Case& c : cases) {
    ResourceManager m;
    EXPECT_FALSE(m.LoadArchiveData(c.bytes.data(), c.bytes.size())) << c.what;
    EXPECT_EQ(m.GetResource(String("x")).data, nullptr) << c.what;
    // A refused load leaves the manager unloaded, with no entries from the part that was read.
    EXPECT_FALSE(m.IsLoaded()) << c.what;
  }
}

TEST(ResourceManager, LoadsFromTheBundleFolder) {
  ScratchFolder s;
  std::vector<uint8_t> a = SmallArchive();
  std::string bytes(a.begin(), a.end());
  s.MakeFolder("only");
  s.MakeFolder("only/Resources");
  s.Put("only/Resources/resources.resembed", bytes);
  ResourceManager m1;
  ASSERT_TRUE(m1.LoadArchive(FolderPath(String(s("only")))));
  EXPECT_EQ(Text(m1.GetResource(String("A"))), "xyz");

  // Both places: the second one read wins.
  s.MakeFolder("both");
  s.MakeFolder("both/Contents");
  s.MakeFolder("both/Contents/Resources");
  s.MakeFolder("both/Resources");
  std::vector<uint8_t> b;
  // One 10-byte entry and the end byte put 'q' at offset 11. The different content for the same
  // name tells which file was loaded.
  AddEntry(b, "A", 11, 1);
  b.push_back(0);
  b.push_back('q');
  s.Put("both/Contents/Resources/resources.resembed", bytes);
  s.Put("both/Resources/resources.resembed", std::string(b.begin(), b.end()));
  ResourceManager m2;
  ASSERT_TRUE(m2.LoadArchive(FolderPath(String(s("both")))));
  EXPECT_EQ(Text(m2.GetResource(String("A"))), "q");

  // Named archives, missing ones, and ones over the size limit.
  s.Put("only/Resources/other.bin", std::string(b.begin(), b.end()));
  ResourceManager m3;
  // The second argument replaces the default file name; the folder searched stays the same.
  EXPECT_TRUE(m3.LoadArchive(FolderPath(String(s("only"))), String("other.bin")));
  EXPECT_EQ(Text(m3.GetResource(String("A"))), "q");
  ResourceManager m4;
  EXPECT_FALSE(m4.LoadArchive(FolderPath(String(s("none")))));
  s.MakeFolder("big");
  s.MakeFolder("big/Resources");
  // Growing the file fills it with zero bytes. A leading zero byte is a valid empty index, so it
  // is the size that gets this file refused, not its content.
  ASSERT_EQ(truncate(s.Put("big/Resources/resources.resembed", "").c_str(), 100000001), 0);
  ResourceManager m5;
  EXPECT_FALSE(m5.LoadArchive(FolderPath(String(s("big")))));
  EXPECT_FALSE(m5.IsLoaded());
  // A truncated file is refused like truncated memory.
  s.MakeFolder("cut");
  s.MakeFolder("cut/Resources");
  // Byte 20 falls inside the offset field of the second entry, which begins at 10.
  s.Put("cut/Resources/resources.resembed", bytes.substr(0, 20));
  ResourceManager m6;
  EXPECT_FALSE(m6.LoadArchive(FolderPath(String(s("cut")))));
}

TEST(ResourceManager, OverrideFolderShadowsTheArchive) {
  ScratchFolder s;
  std::vector<uint8_t> a;
  // A first pass with zero offsets measures the index. Offsets have a fixed width, so the real
  // values leave its length unchanged: 27 + 18 + 1 = 46.
  AddEntry(a, "UI/StyleSheet.json", 0, 0);
  AddEntry(a, "Empty.txt", 0, 0);
  a.push_back(0);
  size_t at = a.size();
  // Rewrite the entries now that the data offset is known.
  a.clear();
  AddEntry(a, "UI/StyleSheet.json", static_cast<uint32_t>(at), 4);
  AddEntry(a, "Empty.txt", static_cast<uint32_t>(at), 4);
  a.push_back(0);
  for (char c : std::string("arch")) a.push_back(static_cast<uint8_t>(c));

  ResourceManager m;
  ASSERT_TRUE(m.LoadArchiveData(a.data(), a.size()));
  s.MakeFolder("o");
  s.MakeFolder("o/UI");
  std::string sheet = s.Put("o/UI/StyleSheet.json", "one");
  SetModificationTime(sheet, 1000000);
  s.Put("o/Empty.txt", "");
  // This file sits beside the override folder, so "../secret" names something that exists, and a
  // null result means the path was not followed.
  s.Put("secret", "outside");

  // Set, but missing: the archive serves.
  m.SetOverrideFolder(FolderPath(String(s("missing"))));
  EXPECT_EQ(Text(m.GetResource(String("UI/StyleSheet.json"))), "arch");

  m.SetOverrideFolder(FolderPath(String(s("o"))));
  ASSERT_TRUE(m.GetOverrideFolder().valid());
  ResourceManager::Resource first = m.GetResource(String("UI/StyleSheet.json"));
  EXPECT_EQ(Text(first), "one");
  // An empty override file does not shadow the archive's entry.
  EXPECT_EQ(Text(m.GetResource(String("Empty.txt"))), "arch");
  EXPECT_EQ(m.GetResource(String("../secret")).data, nullptr);

  s.Put("o/UI/StyleSheet.json", "second");
  SetModificationTime(sheet, 2000000);
  EXPECT_EQ(Text(m.GetResource(String("UI/StyleSheet.json"))), "second");
  EXPECT_EQ(Text(first), "one");  // earlier pointers stay valid

  // Removed after caching: the archive serves again.
  unlink(sheet.c_str());
  EXPECT_EQ(Text(m.GetResource(String("UI/StyleSheet.json"))), "arch");
  // An unreadable override file is an error of the lookup.
  s.MakeFolder("o/Dir.txt");
  // The path exists but is a folder, so the lookup throws instead of falling back to the archive.
  EXPECT_THROW(m.GetResource(String("Dir.txt")), Util::Exception::FileIO);

  m.SetOverrideFolder(checked_value<FolderPath>());
  EXPECT_EQ(Text(m.GetResource(String("UI/StyleSheet.json"))), "arch");
}

// Files are told apart by folder, and by size and sub-second time within one
// second: a different folder, or a rewrite in the same second, is never
// answered with what was cached before.
TEST(ResourceManager, OverrideCacheNeverServesAnotherFileVersion) {
  ScratchFolder s;
  ResourceManager m;
  s.MakeFolder("a");
  s.MakeFolder("b");
  // Both files have the same name, size (6 bytes) and time, which leaves the folder as the only
  // difference the cache can go by.
  SetModificationTime(s.Put("a/x.txt", "from a"), 1000000);
  SetModificationTime(s.Put("b/x.txt", "from b"), 1000000);
  m.SetOverrideFolder(FolderPath(String(s("a"))));
  EXPECT_EQ(Text(m.GetResource(String("x.txt"))), "from a");
  m.SetOverrideFolder(FolderPath(String(s("b"))));
  EXPECT_EQ(Text(m.GetResource(String("x.txt"))), "from b");
  // The time is put back to the same second, so the size, now 14 instead of 6, has to reveal the
  // rewrite.
  SetModificationTime(s.Put("b/x.txt", "from b, longer"), 1000000);
  EXPECT_EQ(Text(m.GetResource(String("x.txt"))), "from b, longer");
}

TEST(ResourceManager, PackedFoldersReadBack) {
  ScratchFolder s;
  s.MakeFolder("res");
  s.MakeFolder("res/UI");
  s.MakeFolder("res/UI/Layout");
  s.Put("res/UI/StyleSheet.json", "{}");
  s.Put("res/UI/Layout/Main.xml", "<layout/>");
  s.Put("res/DSP.xml", "");
  s.Put("res/.hidden", "no");
  std::vector<uint8_t> archive;
  ASSERT_TRUE(ResourceManager::PackFolder(FolderPath(String(s("res"))), archive));
  ResourceManager m;
  ASSERT_TRUE(m.LoadArchiveData(archive.data(), archive.size()));
  EXPECT_EQ(Text(m.GetResource(String("UI/StyleSheet.json"))), "{}");
  EXPECT_EQ(Text(m.GetResource(String("UI/Layout/Main.xml"))), "<layout/>");
  EXPECT_EQ(m.GetResource(String("DSP.xml")).size, 0u);
  EXPECT_EQ(m.GetResource(String(".hidden")).data, nullptr);
  // A missing name also reports size 0, so it is this count that shows the empty DSP.xml was
  // packed and .hidden was left out.
  EXPECT_EQ(m.ListResources().size(), 3u);

  String error;
  EXPECT_FALSE(ResourceManager::PackFolder(FolderPath(String(s("missing"))), archive, &error));
  EXPECT_FALSE(error.IsEmpty());
}

// A later folder's file replaces the earlier one's of the same name; the
// other files of both stay, each once.
TEST(ResourceManager, PackedFoldersLaterOneWins) {
  ScratchFolder s;
  s.MakeFolder("base");
  s.MakeFolder("base/DSP");
  s.MakeFolder("over");
  s.MakeFolder("over/DSP");
  s.Put("base/DSP/Set.xml", "shared");
  s.Put("base/DSP/List.txt", "list");
  s.Put("over/DSP/Set.xml", "application");
  s.Put("over/Extra.txt", "extra");
  std::vector<uint8_t> archive;
  ASSERT_TRUE(ResourceManager::PackFolders({FolderPath(String(s("base"))), FolderPath(String(s("over")))}, archive));
  ResourceManager m;
  ASSERT_TRUE(m.LoadArchiveData(archive.data(), archive.size()));
  EXPECT_EQ(Text(m.GetResource(String("DSP/Set.xml"))), "application");
  EXPECT_EQ(Text(m.GetResource(String("DSP/List.txt"))), "list");
  EXPECT_EQ(Text(m.GetResource(String("Extra.txt"))), "extra");
  // Two files from each folder, with the shared DSP/Set.xml counted once.
  EXPECT_EQ(m.ListResources().size(), 3u);

  String error;
  // One missing folder fails the whole call, even though the other can be read.
  EXPECT_FALSE(ResourceManager::PackFolders({FolderPath(String(s("base"))), FolderPath(String(s("missing")))},
                                            archive, &error));
  EXPECT_FALSE(error.IsEmpty());
}

TEST(ResourceManager, EmbeddedArchiveComesFirst) {
  // The entry takes bytes 0 to 9 and the end byte is at 10, so offset 11 is the '!'. The array is
  // static, so it stays alive while registered.
  static const uint8_t embedded[] = {'E', 0, 11, 0, 0, 0, 1, 0, 0, 0, 0, '!'};
  ASSERT_TRUE(ResourceManager::RegisterEmbeddedArchive(embedded, sizeof embedded));
  ResourceManager m;
  EXPECT_TRUE(m.LoadArchive(FolderPath(String("/nonexistent-bundle"))));
  EXPECT_EQ(Text(m.GetResource(String("E"))), "!");
  // The registration is static and reaches managers made later, so it is cleared here; the same
  // LoadArchive call then fails.
  ResourceManager::RegisterEmbeddedArchive(nullptr, 0);
  ResourceManager none;
  EXPECT_FALSE(none.LoadArchive(FolderPath(String("/nonexistent-bundle"))));
}
