#include <gtest/gtest.h>

#include <json/json.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/FileFaults.h"

namespace fs = std::filesystem;
using Util::ConfigFile;
using Bytes = std::vector<uint8_t>;

namespace {

// Each test gets its own configuration folder and a domain of its own.
class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    folder_ = fs::temp_directory_path() / ("tavro-config-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    fs::create_directories(folder_);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    domain_ = String("com.tessaly.test" + std::to_string(counter));
  }
  void TearDown() override {
    if (hadOld_)
      setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  fs::path FilePath() const { return fs::path(ConfigFile::FileFor(domain_).StdString()); }
  Json::Value ReadFile() const {
    std::ifstream in(FilePath());
    Json::Value root;
    in >> root;
    return root;
  }
  void WriteFile(const std::string& text) const {
    std::ofstream out(FilePath(), std::ios::binary);
    out << text;
  }

  fs::path folder_;
  String domain_;
  bool hadOld_ = false;
  std::string old_;
};

std::vector<std::string> Names(const std::vector<String>& v) {
  std::vector<std::string> out;
  for (const String& s : v) out.push_back(s.StdString());
  return out;
}

}  // namespace

TEST_F(ConfigFileTest, FileLivesInTheConfigFolderNamedAfterTheDomain) {
  EXPECT_EQ(FilePath(), folder_ / (domain_.StdString() + ".json"));
  ConfigFile c(domain_);
  EXPECT_EQ(c.GetDomain(), domain_);
}

TEST_F(ConfigFileTest, TypedValuesRoundTripAndMissingOnesGiveTheDefault) {
  ConfigFile c(domain_);
  c.SetString(String("s"), String("text"));
  c.SetString(String("empty"), String(""));
  c.SetFloat(String("f"), -2.25f);
  EXPECT_TRUE(c.SetBool(String("b"), true));
  EXPECT_TRUE(c.SetInt(String("i"), -5));
  EXPECT_TRUE(c.SetUInt(String("u"), 4000000000u));
  c.SetWideUInt(String("w"), (1ull << 32) + 5);
  EXPECT_TRUE(c.SetData(String("d"), Bytes{1, 2, 3}));

  EXPECT_EQ(c.GetString(String("s"), String("def")), String("text"));
  EXPECT_EQ(c.GetString(String("empty"), String("def")), String(""));
  EXPECT_EQ(c.GetFloat(String("f"), 0), -2.25f);
  EXPECT_TRUE(c.GetBool(String("b"), false));
  EXPECT_EQ(c.GetInt(String("i"), 0), -5);
  EXPECT_EQ(c.GetUInt(String("u"), 0), 4000000000u);
  EXPECT_EQ(c.GetWideUInt(String("w"), 0), 5u);
  Bytes d;
  EXPECT_TRUE(c.GetData(String("d"), d));
  EXPECT_EQ(d, (Bytes{1, 2, 3}));

  // Missing keys and keys of another type.
  EXPECT_EQ(c.GetString(String("missing"), String("def")), String("def"));
  EXPECT_EQ(c.GetString(String("i"), String("def")), String("def"));
  EXPECT_EQ(c.GetInt(String("s"), 7), 7);
  EXPECT_EQ(c.GetInt(String("w"), 7), 7);  // does not fit 32 bits
  EXPECT_EQ(c.GetFloat(String("i"), 1.5f), 1.5f);
  EXPECT_FALSE(c.GetBool(String("f"), false));
  Bytes out = {9};
  EXPECT_FALSE(c.GetData(String("s"), out));
  EXPECT_TRUE(out.empty());
}

TEST_F(ConfigFileTest, FloatIsStoredAsEightBytesAndReadFromEitherForm) {
  ConfigFile c(domain_);
  c.SetFloat(String("f"), 0.5f);
  Bytes raw;
  ASSERT_TRUE(c.GetData(String("f"), raw));
  EXPECT_EQ(raw, (Bytes{0, 0, 0, 0, 0, 0, 0, 0x3F}));

  struct Case {
    Bytes stored;
    float expected;
  };
  const Case cases[] = {
      {{0x3F, 0, 0, 0}, 0.5f},                   // 4 bytes, most significant first
      {{0, 0, 0, 0, 0, 0, 0x80, 0x3F}, 1.0f},    // 8 bytes, zero head
      {{1, 0, 0, 0, 0, 0, 0x80, 0x3F}, -9.0f},   // 8 bytes, non-zero head: missing
      {{0, 0, 0x80}, -9.0f},                     // other length: missing
  };
  for (const Case& k : cases) {
    c.SetData(String("g"), k.stored);
    EXPECT_EQ(c.GetFloat(String("g"), -9.0f), k.expected);
  }
}

TEST_F(ConfigFileTest, KeyPathsCollapseRepeatedSlashes) {
  ConfigFile c(domain_);
  c.SetString(String("Folders//Last"), String("/home"));
  EXPECT_EQ(c.GetString(String("Folders/Last"), String()), String("/home"));
  c.SetInt(String("a///b"), 1);
  EXPECT_EQ(c.GetInt(String("a/b"), 0), 1);
  std::vector<String> keys;
  c.GetChildKeys(keys, String("a"));
  EXPECT_EQ(Names(keys), (std::vector<std::string>{"b"}));
  // A key that is not UTF-8 addresses the empty key.
  c.SetInt(String("\xFF\xFE"), 3);
  EXPECT_EQ(c.GetInt(String(""), 0), 3);
}

TEST_F(ConfigFileTest, ListsChildGroupsAndKeys) {
  ConfigFile c(domain_);
  for (const char* k : {"A/x", "a/y", "A/B/z", "top"}) c.SetInt(String(k), 1);
  std::vector<String> out;
  c.GetChildKeys(out, String(""));
  EXPECT_EQ(Names(out), (std::vector<std::string>{"top"}));
  c.GetChildKeys(out, String("a"));
  EXPECT_EQ(Names(out), (std::vector<std::string>{"x", "y"}));
  c.GetChildKeys(out, String("A/"));
  EXPECT_EQ(Names(out), (std::vector<std::string>{"x", "y"}));
  c.GetChildGroups(out, String(""));
  EXPECT_EQ(Names(out), (std::vector<std::string>{"A", "a"}));
  c.GetChildGroups(out, String("a"));
  EXPECT_EQ(Names(out), (std::vector<std::string>{"B"}));
  c.GetChildGroups(out, String("A/B"));
  EXPECT_TRUE(out.empty());
}

TEST_F(ConfigFileTest, HostValuesShadowAndSurviveRemoveKey) {
  ConfigFile c(domain_);
  c.SetInt(String("k"), 1);
  c.SetIntForHost(String("k"), 2);
  EXPECT_EQ(c.GetInt(String("k"), 0), 2);
  c.RemoveKey(String("k"));
  EXPECT_EQ(c.GetInt(String("k"), 0), 2);
  c.RemoveKeyForHost(String("k"));
  EXPECT_EQ(c.GetInt(String("k"), 0), 0);
  c.SetStringForHost(String("s"), String("here"));
  EXPECT_EQ(c.GetString(String("s"), String()), String("here"));
}

TEST_F(ConfigFileTest, DataLimits) {
  ConfigFile c(domain_);
  Bytes out = {1};
  EXPECT_TRUE(c.SetData(String("empty"), nullptr, 0));
  EXPECT_FALSE(c.GetData(String("empty"), out));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(c.SetData(String("max"), Bytes(1000000, 7)));
  EXPECT_TRUE(c.GetData(String("max"), out));
  EXPECT_EQ(out.size(), 1000000u);
  EXPECT_TRUE(c.SetData(String("big"), Bytes(1000001, 7)));
  EXPECT_FALSE(c.GetData(String("big"), out));
  EXPECT_FALSE(c.SetData(String("bad"), nullptr, 4));
}

TEST_F(ConfigFileTest, StoresOfOneDomainShareValuesAndCopyKeys) {
  ConfigFile a(domain_);
  ConfigFile b(domain_);
  a.SetInt(String("n"), 42);
  EXPECT_EQ(b.GetInt(String("n"), 0), 42);

  ConfigFile other(String(domain_.StdString() + ".other"));
  other.SetData(String("blob"), Bytes{5, 6});
  a.CopyKeyFrom(String("blob"), other);
  Bytes out;
  EXPECT_TRUE(b.GetData(String("blob"), out));
  EXPECT_EQ(out, (Bytes{5, 6}));
  a.CopyKeyFrom(String("none"), other);
  EXPECT_EQ(a.GetInt(String("none"), -1), -1);
}

TEST_F(ConfigFileTest, SynchronizeWritesTheFileAndKeepsOthersChanges) {
  ConfigFile c(domain_);
  c.SetInt(String("mine"), 1);
  c.Synchronize();
  ASSERT_TRUE(fs::exists(FilePath()));
  EXPECT_EQ(ReadFile()["AnyHost"]["mine"]["Value"].asInt(), 1);

  // Another process saves a key; ours must not overwrite it.
  Json::Value root = ReadFile();
  root["AnyHost"]["theirs"]["Type"] = "String";
  root["AnyHost"]["theirs"]["Value"] = "x";
  std::ostringstream text;
  text << root;
  WriteFile(text.str());
  c.SetInt(String("mine"), 2);
  c.Synchronize();
  EXPECT_EQ(c.GetString(String("theirs"), String()), String("x"));
  const Json::Value after = ReadFile();
  EXPECT_EQ(after["AnyHost"]["theirs"]["Value"].asString(), "x");
  EXPECT_EQ(after["AnyHost"]["mine"]["Value"].asInt(), 2);

  // Only the settings file is left in the folder: no temporary files.
  int files = 0;
  for (const auto& e : fs::directory_iterator(folder_)) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(ConfigFileTest, FailedSaveKeepsChangesForTheNextOne) {
  ConfigFile c(domain_);
  fs::create_directories(FilePath());  // the file's place is taken: rename fails
  c.SetInt(String("k"), 5);
  c.Synchronize();
  EXPECT_EQ(c.GetInt(String("k"), 0), 5);
  EXPECT_TRUE(fs::is_directory(FilePath()));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
  fs::remove(FilePath());
  c.Synchronize();
  EXPECT_EQ(ReadFile()["AnyHost"]["k"]["Value"].asInt(), 5);
}

TEST_F(ConfigFileTest, DamagedOrForeignFileContentsReadAsMissing) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"garbage", "{{ not json"},
      {"truncated", "{\"AnyHost\":{\"i\":{\"Type\":\"Number\",\"Value\":4"},
      {"wrong shapes", "{\"AnyHost\":[1,2],\"Hosts\":5}"},
      {"foreign types",
       "{\"AnyHost\":{\"b\":{\"Type\":\"Boolean\",\"Value\":true},\"f\":{\"Type\":\"Real\",\"Value\":0.5},"
       "\"i\":{\"Type\":\"Number\",\"Value\":\"4\"},\"d\":{\"Type\":\"Data\",\"Value\":7},\"x\":3}}"},
      {"empty", ""},
  };
  const String base = domain_;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    domain_ = String(base.StdString() + "." + std::to_string(&k - cases));  // a fresh domain per case
    WriteFile(k.text);
    ConfigFile c(domain_);
    EXPECT_TRUE(c.GetBool(String("b"), true));
    EXPECT_EQ(c.GetFloat(String("f"), 9.0f), 9.0f);
    EXPECT_EQ(c.GetInt(String("i"), 9), 9);
    Bytes out;
    EXPECT_FALSE(c.GetData(String("d"), out));
    std::vector<String> keys;
    c.GetChildKeys(keys, String());
    c.SetInt(String("i"), 1);
    c.Synchronize();
    EXPECT_EQ(ReadFile()["AnyHost"]["i"]["Value"].asInt(), 1);
  }
}

TEST_F(ConfigFileTest, ValidEntriesOfAStoredFileAreRead) {
  WriteFile(
      "{\"AnyHost\":{\"n\":{\"Type\":\"Number\",\"Value\":12},\"s\":{\"Type\":\"String\",\"Value\":\"v\"},"
      "\"d\":{\"Type\":\"Data\",\"Value\":\"AQI=\"}}}");
  ConfigFile c(domain_);
  EXPECT_EQ(c.GetInt(String("n"), 0), 12);
  EXPECT_EQ(c.GetString(String("s"), String()), String("v"));
  Bytes out;
  EXPECT_TRUE(c.GetData(String("d"), out));
  EXPECT_EQ(out, (Bytes{1, 2}));
}

TEST_F(ConfigFileTest, BoundSettingsReadWhenMadeAndWriteWhenTheyEnd) {
  ConfigFile c(domain_);
  c.SetInt(String("i"), 3);
  {
    Util::ConfigFileInt i(&c, String("i"), 0);
    Util::ConfigFileFloat f(&c, String("f"), 0.25f);
    Util::ConfigFileString s(&c, String("s"), String("def"));
    Util::ConfigFileBool b(&c, String("b"), true);
    Util::ConfigFileUInt u(&c, String("u"), 7u);
    EXPECT_EQ(i.Get(), 3);
    EXPECT_EQ(f.Get(), 0.25f);
    EXPECT_EQ(s.Get(), String("def"));
    EXPECT_TRUE(b.Get());
    EXPECT_EQ(u.Get(), 7u);
    i.Set(4);
    s.Set(String("new"));
    EXPECT_EQ(c.GetInt(String("i"), 0), 3);  // memory only until saved
    c.SetInt(String("i"), 10);
    i.Load();
    EXPECT_EQ(i.Get(), 10);
    i.Set(4);
  }
  EXPECT_EQ(c.GetInt(String("i"), 0), 4);
  EXPECT_EQ(c.GetString(String("s"), String()), String("new"));
  EXPECT_EQ(c.GetFloat(String("f"), 0), 0.25f);
  EXPECT_EQ(c.GetUInt(String("u"), 0), 7u);
  {
    Util::ConfigFileInt none(nullptr, String("i"), 99);
    EXPECT_EQ(none.Get(), 99);
    none.Save();
    none.Load();
    EXPECT_EQ(none.Get(), 99);
  }
  EXPECT_EQ(c.GetInt(String("i"), 0), 4);
}

// A file that cannot be read as settings is never written over: it is kept
// beside under a dated name, byte for byte, the domain starts from the
// defaults, and the finding is told once. So is a file cut to nothing. One
// that parses but holds entries of the wrong shape is kept beside as a copy
// and told once as partly damaged.
TEST_F(ConfigFileTest, ADamagedFileIsKeptBesideAndToldOnce) {
  const struct {
    const char* text;
    bool partly;
  } damaged[] = {
      {"{{ not json", false},
      {"{\"AnyHost\":{\"i\":{\"Type\":\"Number\",\"Value\":4", false},
      {"[1, 2]", false},
      {"\x89PNG\r\n", false},
      {"", false},
      {"{\"AnyHost\":{\"RecentProject1\":[\"/home/me/Mix.tvn\"]}}", true},
      {"{\"AnyHost\":{\"Buffer Size Setting\":{\"Type\":\"Number\",\"Value\":\"banana\"}}}", true},
      {"{\"AnyHost\":{\"Buffer Size Setting\":\"banana\"}}", true},
      {"{\"AnyHost\":{},\"Hosts\":[1,2]}", true},
      {"{\"AnyHost\":{},\"Hosts\":{\"box\":{\"k\":{\"Value\":1}}}}", true},
  };
  ConfigFile::TakeDamagedFiles();
  const String base = domain_;
  for (size_t i = 0; i < std::size(damaged); ++i) {
    const char* const text = damaged[i].text;
    SCOPED_TRACE(text);
    domain_ = String(base.StdString() + "." + std::to_string(i));
    WriteFile(text);
    const std::string stem = FilePath().stem().string();
    {
      ConfigFile c(domain_);
      EXPECT_EQ(c.GetInt(String("i"), 9), 9);
      c.SetInt(String("i"), 1);
      c.Synchronize();
      c.Synchronize();
    }
    std::vector<fs::path> kept;
    for (const fs::directory_entry& e : fs::directory_iterator(folder_)) {
      const std::string name = e.path().filename().string();
      if (name.rfind(stem + ".damaged-", 0) == 0 && e.path().extension() == ".json") kept.push_back(e.path());
    }
    ASSERT_EQ(1u, kept.size()) << "the damaged file is not kept beside";
    std::ifstream in(kept[0], std::ios::binary);
    EXPECT_EQ(std::string(text), std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    EXPECT_EQ(ReadFile()["AnyHost"]["i"]["Value"].asInt(), 1);

    const std::vector<ConfigFile::DamagedFile> told = ConfigFile::TakeDamagedFiles();
    ASSERT_EQ(1u, told.size());
    EXPECT_EQ(FilePath().string(), told[0].file.StdString());
    EXPECT_EQ(kept[0].string(), told[0].keptAs.StdString());
    EXPECT_EQ(damaged[i].partly, told[0].partly);
    // Read again by a new store of the domain, nothing more is found.
    ConfigFile again(String(domain_.StdString()));
    again.Synchronize();
    EXPECT_TRUE(ConfigFile::TakeDamagedFiles().empty()) << "told twice";
  }
  // An entry of a type this store does not know is no damage: it is kept.
  domain_ = String(base.StdString() + ".foreign");
  WriteFile("{\"AnyHost\":{\"k\":{\"Type\":\"Date\",\"Value\":\"2027-01-03\"}}}");
  {
    ConfigFile foreign(domain_);
    foreign.SetInt(String("i"), 2);
    foreign.Synchronize();
  }
  EXPECT_TRUE(ConfigFile::TakeDamagedFiles().empty());
  EXPECT_EQ(ReadFile()["AnyHost"]["k"]["Type"].asString(), "Date");
}

// A settings file that is a link to a damaged file in another folder: the
// damaged file is kept beside itself, byte for byte (moved when none of it
// reads, copied when some of it does), the link stays a link, and the
// settings saved after go to the file it names.
TEST_F(ConfigFileTest, ADamagedFileALinkNamesIsKeptBesideItAndTheLinkStays) {
  const struct {
    const char* text;
    bool partly;
  } damaged[] = {
      {"{{ not json", false},
      {"{\"AnyHost\":{\"Buffer Size Setting\":\"banana\"}}", true},
  };
  ConfigFile::TakeDamagedFiles();
  const String base = domain_;
  const fs::path store = folder_ / "dotfiles";
  fs::create_directories(store);
  for (size_t i = 0; i < std::size(damaged); ++i) {
    SCOPED_TRACE(damaged[i].text);
    domain_ = String(base.StdString() + "." + std::to_string(i));
    fs::create_directories(FilePath().parent_path());
    const fs::path target = store / ("settings" + std::to_string(i) + ".json");
    {
      std::ofstream out(target, std::ios::binary);
      out << damaged[i].text;
    }
    fs::create_symlink(fs::relative(target, FilePath().parent_path()), FilePath());
    {
      ConfigFile c(domain_);
      EXPECT_EQ(c.GetInt(String("i"), 9), 9);
      c.SetInt(String("i"), 1);
      c.Synchronize();
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(FilePath()))) << "the link was replaced";
    ASSERT_TRUE(fs::is_regular_file(target)) << "the file the link names is gone";
    EXPECT_EQ(ReadFile()["AnyHost"]["i"]["Value"].asInt(), 1);
    std::vector<fs::path> kept;
    for (const fs::directory_entry& e : fs::directory_iterator(store))
      if (e.path().filename().string().rfind(target.stem().string() + ".damaged-", 0) == 0) kept.push_back(e.path());
    ASSERT_EQ(1u, kept.size()) << "the damaged file is not kept beside the file the link names";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(kept[0]))) << "what is kept is a link, not the damaged bytes";
    std::ifstream in(kept[0], std::ios::binary);
    EXPECT_EQ(std::string(damaged[i].text),
              std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    const std::vector<ConfigFile::DamagedFile> told = ConfigFile::TakeDamagedFiles();
    ASSERT_EQ(1u, told.size());
    EXPECT_EQ(kept[0].string(), told[0].keptAs.StdString());
    EXPECT_EQ(damaged[i].partly, told[0].partly);
  }
}

// A file that is there but does not open (here a link to itself, as a file
// without read permission is for a user) is no fresh start: the defaults are
// read, and nothing is written over it.
TEST_F(ConfigFileTest, AFileThatDoesNotOpenIsNeverWrittenOver) {
  fs::create_directories(FilePath().parent_path());
  fs::remove(FilePath());
  fs::create_symlink(FilePath().filename(), FilePath());
  {
    ConfigFile c(domain_);
    EXPECT_EQ(c.GetInt(String("i"), 9), 9);
    c.SetInt(String("i"), 1);
    c.Synchronize();
  }
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(FilePath()))) << "the file was replaced";
  fs::remove(FilePath());
}

// Entries of a file that parses but that are no value of ours (a wrong type,
// a bare number) are neither read nor lost: a save writes them back as
// they were, beside the changes.
TEST_F(ConfigFileTest, EntriesOfAWrongTypeAreLeftOutOfAFileKeptBeside) {
  const std::string text =
      "{\"AnyHost\":{\"LastProjectSaveFolder\":{\"Type\":\"String\",\"Value\":42},\"bare\":7,"
      "\"odd\":{\"Type\":\"Colour\",\"Value\":\"red\"},\"s\":{\"Type\":\"String\",\"Value\":\"v\"}},"
      "\"Hosts\":{\"other\":{\"n\":{\"Type\":\"Number\",\"Value\":\"x\"},\"m\":{\"Type\":\"Number\",\"Value\":3}}}}";
  WriteFile(text);
  ConfigFile::TakeDamagedFiles();
  {
    ConfigFile c(domain_);
    EXPECT_EQ(c.GetString(String("LastProjectSaveFolder"), String("def")), String("def"));
    EXPECT_EQ(c.GetInt(String("bare"), 9), 9);
    EXPECT_EQ(c.GetString(String("s"), String()), String("v"));
    c.SetInt(String("new"), 1);
    c.Synchronize();
    EXPECT_FALSE(c.HasPendingChanges());
  }
  // The entries that read, and one of a type this store does not know,
  // stay; the damaged ones are in the copy only.
  const Json::Value root = ReadFile();
  EXPECT_FALSE(root["AnyHost"].isMember("LastProjectSaveFolder"));
  EXPECT_FALSE(root["AnyHost"].isMember("bare"));
  EXPECT_FALSE(root["Hosts"]["other"].isMember("n"));
  EXPECT_EQ(root["Hosts"]["other"]["m"]["Value"].asInt(), 3);
  EXPECT_EQ(root["AnyHost"]["odd"]["Value"].asString(), "red");
  EXPECT_EQ(root["AnyHost"]["s"]["Value"].asString(), "v");
  EXPECT_EQ(root["AnyHost"]["new"]["Value"].asInt(), 1);
  const std::vector<ConfigFile::DamagedFile> told = ConfigFile::TakeDamagedFiles();
  ASSERT_EQ(1u, told.size());
  EXPECT_TRUE(told[0].partly);
  std::ifstream in(told[0].keptAs.StdString(), std::ios::binary);
  EXPECT_EQ(text, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// A damaged file that cannot be set aside is told once, however often the
// store is written, and is never written over; a folder that takes no file
// says why the changes wait.
TEST_F(ConfigFileTest, AnUnwritableFileIsToldOnceAndSaysWhy) {
  ConfigFile::TakeDamagedFiles();
  const String base = domain_;
  // The kept name, longer than the file's, is too long for the folder (as a
  // read-only folder refuses it, also to root).
  domain_ = String(base.StdString() + "." + std::string(240 - base.Length(), 'd'));
  WriteFile("{{ not json");
  {
    ConfigFile a(domain_);
    a.SetInt(String("i"), 1);
    a.Synchronize();
    ConfigFile b(domain_);
    b.Synchronize();
    a.Synchronize();
  }
  const std::vector<ConfigFile::DamagedFile> told = ConfigFile::TakeDamagedFiles();
  ASSERT_EQ(told.size(), 1u) << "told more than once";
  EXPECT_TRUE(told[0].keptAs.IsEmpty());
  std::ifstream in(FilePath(), std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "{{ not json");

  // The configuration folder's place is taken by a file: nothing can be made.
  const fs::path blocked = folder_ / "blocked";
  std::ofstream(blocked) << "x";
  setenv("XDG_CONFIG_HOME", (blocked / "config").c_str(), 1);
  domain_ = String(base.StdString() + ".blocked");
  ConfigFile c(domain_);
  c.SetInt(String("k"), 5);
  c.Synchronize();
  EXPECT_TRUE(c.HasPendingChanges());
  const std::string why = c.GetWriteError().StdString();
  EXPECT_NE(why.find((blocked / "config").string()), std::string::npos) << why;
  EXPECT_NE(why.find(std::strerror(ENOTDIR)), std::string::npos) << why;
  setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);

  // A disk that fails the write: the changes wait, and the next write that
  // goes through clears the failure.
  domain_ = String(base.StdString() + ".failing");
  ConfigFile f(domain_);
  f.SetInt(String("k"), 6);
  {
    Util::FileFaults::Scoped fault(folder_.string(), EROFS);
    f.Synchronize();
  }
  EXPECT_TRUE(f.HasPendingChanges());
  EXPECT_EQ(f.GetWriteError().StdString(), std::strerror(EROFS));
  f.Synchronize();
  EXPECT_FALSE(f.HasPendingChanges());
  EXPECT_TRUE(f.GetWriteError().IsEmpty());
  EXPECT_EQ(ReadFile()["AnyHost"]["k"]["Value"].asInt(), 6);
}

namespace {

// The temporaries a write killed before its rename leaves beside the file go
// when the domain is read at the next start: never one a running writer
// (another program of the same domain) still holds, nor another file's, nor
// a name of another shape.
TEST_F(ConfigFileTest, TemporariesAKilledWriteLeftGoWhenTheDomainIsReadUnlessHeld) {
  fs::create_directories(FilePath().parent_path());
  WriteFile("{\"AnyHost\":{\"i\":{\"Type\":\"Number\",\"Value\":4}},\"Hosts\":{}}\n");
  const std::string name = FilePath().filename().string();
  const fs::path folder = FilePath().parent_path();
  struct Case {
    std::string file;
    bool held;
    bool goes;
  };
  const std::vector<Case> cases = {
      {"." + name + ".a1B2c3", false, true},     // left by a killed write
      {"." + name + ".Zz9yY8", false, true},     // and another
      {"." + name + ".x7Kq2m", true, false},     // a running writer's
      {"." + name + ".a1B2c3d", false, false},   // not the writer's shape
      {name + ".a1B2c3", false, false},          // not hidden
      {".other.json.a1B2c3", false, false},      // another file's
  };
  std::vector<int> locks;
  for (const Case& c : cases) {
    std::ofstream(folder / c.file) << "{\"AnyHost\":{";
    if (!c.held) continue;
    const int fd = ::open((folder / c.file).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ::flock(fd, LOCK_EX | LOCK_NB));
    locks.push_back(fd);
  }
  {
    ConfigFile c(domain_);
    EXPECT_EQ(c.GetInt(String("i"), 0), 4) << "the file itself was not read";
  }
  for (const Case& c : cases) EXPECT_EQ(!c.goes, fs::exists(folder / c.file)) << c.file;
  for (const int fd : locks) ::close(fd);
  EXPECT_TRUE(fs::exists(FilePath()));
}

}  // namespace
