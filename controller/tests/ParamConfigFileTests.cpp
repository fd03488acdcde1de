/*
 * Checks parameters that load their value from a config store and write it back, using a store
 * that counts the calls it gets. Construction loads the stored value through the parameter's
 * normal clamping, and reload repeats that step later. The value is written when the parameter is
 * destroyed, and a bool can also be told to write on each change. Inner scopes in the tests
 * therefore matter: the closing brace is what triggers the final write that the next lines check.
 * A null store leaves a parameter that works in memory alone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>

#include "controller/ParamConfigFile.h"
#include "controller/tests/ParamTestSupport.h"

using namespace Controller;
using namespace ControllerTest;

namespace {

// A store in a private folder that counts the calls the parameters make.
class CountingStore : public Util::ConfigFile {
 public:
  explicit CountingStore(const String& domain) : Util::ConfigFile(domain) {}
  bool GetBool(const String& key, bool def) const override {
    ++gets;
    return Util::ConfigFile::GetBool(key, def);
  }
  bool SetBool(const String& key, bool value) override {
    ++boolSets;
    return Util::ConfigFile::SetBool(key, value);
  }
  int GetInt(const String& key, int def) const override {
    ++gets;
    return Util::ConfigFile::GetInt(key, def);
  }
  bool SetInt(const String& key, int value) override {
    ++intSets;
    return Util::ConfigFile::SetInt(key, value);
  }
  float GetFloat(const String& key, float def) const override {
    ++gets;
    return Util::ConfigFile::GetFloat(key, def);
  }
  void SetFloat(const String& key, float value) override {
    ++floatSets;
    Util::ConfigFile::SetFloat(key, value);
  }
  // Mutable because the getters that count here are const.
  mutable int gets = 0;
  // The base store's SetBool goes through SetInt: count each kind apart.
  int boolSets = 0, intSets = 0, floatSets = 0;
};

// Points XDG_CONFIG_HOME at a private folder for the length of one test and puts the old state
// back afterwards, including the case where the variable was not set.
class ParamConfigFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run at the same time out of each
    // other's folder.
    folder_ = std::filesystem::temp_directory_path() /
              ("tavro-param-prefs-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    hadOld_ = old != nullptr;
    // Copied into a string, since the pointer from getenv may no longer be valid after setenv
    // changes the variable.
    if (old) oldValue_ = old;
    ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    store = std::make_unique<CountingStore>("com.tessaly.paramtests");
  }
  void TearDown() override {
    // The store goes first, while the variable and the folder it was created with still exist.
    store.reset();
    if (hadOld_)
      ::setenv("XDG_CONFIG_HOME", oldValue_.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(folder_);
  }

  std::unique_ptr<CountingStore> store;

 private:
  std::filesystem::path folder_;
  bool hadOld_ = false;
  std::string oldValue_;
};

}  // namespace

TEST_F(ParamConfigFileTest, StoredFloatIsClampedInOneGestureAndWrittenAtTheEnd) {
  store->SetFloat("Zoom/Factor", 20.f);
  CallLog log;
  {
    // The load inside the constructor leaves no trace in the log, because virtual calls made
    // during base construction do not reach the override in Logged. The log therefore holds just
    // the events of the later reload.
    Logged<FloatParamConfigFile> p(log, "p", store.get(), String("Zoom/Factor"), 8.f, value_range<float>(1.f, 16.f));
    EXPECT_EQ(p.get(), 16.f);
    EXPECT_FALSE(p.grabbed);
    // Clamping 20 to 16 changes the parameter alone; the store keeps 20 until the parameter is
    // destroyed, so the reload reads 20 again.
    EXPECT_EQ(store->GetFloat("Zoom/Factor", 0.f), 20.f);
    // A reload runs the same step as the construction did.
    p.reload();
    EXPECT_EQ(log.events, (std::vector<std::string>{"p:begin*", "p:set=20*", "p:end*"}));
  }
  EXPECT_EQ(store->GetFloat("Zoom/Factor", 0.f), 16.f);
}

TEST_F(ParamConfigFileTest, MissingKeyStartsAtTheDefaultWithoutAnnouncing) {
  CallLog log;
  Logged<EnumParamConfigFile> p(log, "p", 2u, value_range<unsigned>(0, 3), std::vector<String>{"a", "b", "c", "d"},
                                store.get(), String("Mode"));
  EXPECT_EQ(p.get(), 2u);
  EXPECT_EQ(p.getItemName(3), "d");
  Recorder<unsigned> rec;
  rec.listen(p.valueChanged);
  // A plain set is not bracketed by a grab and does not write the store, so the key is still
  // missing for the reload.
  p.set(3);
  p.reload();  // still missing: back to the default, as one gesture
  EXPECT_EQ(log.events, (std::vector<std::string>{"p:set=3", "p:begin*", "p:set=2*", "p:end*"}));
  EXPECT_EQ(rec.values, (std::vector<unsigned>{3, 2}));
}

TEST_F(ParamConfigFileTest, EnumRoundTripsThroughTheStore) {
  {
    EnumParamConfigFile p(0, value_range<unsigned>(0, 5), {}, store.get(), String("Ruler"));
    p.set(4);
  }
  EnumParamConfigFile again(0, value_range<unsigned>(0, 5), {}, store.get(), String("Ruler"));
  EXPECT_EQ(again.get(), 4u);
  // 9 is above the maximum of 5, and the reload clamps it like a direct set.
  store->SetInt("Ruler", 9);
  again.reload();
  EXPECT_EQ(again.get(), 5u);
}

TEST_F(ParamConfigFileTest, BoolWritesOnChangeOnlyWhenAsked) {
  {
    BoolParamConfigFile lazy(false, store.get(), String("PresetShowAtStartup"), false);
    const int before = store->boolSets;
    lazy.set(true);
    EXPECT_EQ(store->boolSets, before);
    EXPECT_FALSE(store->GetBool("PresetShowAtStartup", false));
  }
  EXPECT_TRUE(store->GetBool("PresetShowAtStartup", false));

  {
    BoolParamConfigFile eager(false, store.get(), String("PresetAttached"), true);
    const int before = store->boolSets;
    eager.set(true);
    EXPECT_EQ(store->boolSets, before + 1);
    EXPECT_TRUE(store->GetBool("PresetAttached", false));
    // Changes the store behind the parameter's back, so that finding true after the scope can come
    // only from the write at destruction.
    store->SetBool("PresetAttached", false);
  }
  EXPECT_TRUE(store->GetBool("PresetAttached", false));  // written again at the end
}

TEST_F(ParamConfigFileTest, BoolWithWriteOnChangeWritesTheLoadedValueBack) {
  store->SetBool("PlayheadFollowsPlayback", true);
  // Counted after the seeding write above, so the one extra write is the constructor's own:
  // loading true over the initial false counts as a change.
  const int before = store->boolSets;
  BoolParamConfigFile p(false, store.get(), String("PlayheadFollowsPlayback"), true);
  EXPECT_TRUE(p.get());
  EXPECT_EQ(store->boolSets, before + 1);

  // A missing key loads the default: nothing changes, nothing is written.
  const int now = store->boolSets;
  BoolParamConfigFile missing(true, store.get(), String("Show grid"), true);
  EXPECT_TRUE(missing.get());
  EXPECT_EQ(store->boolSets, now);
}

TEST_F(ParamConfigFileTest, NullStoreIsAPlainMemoryParameter) {
  {
    BoolParamConfigFile b(true, nullptr, String("x"), true);
    EnumParamConfigFile e(1, value_range<unsigned>(0, 2), {}, nullptr, String("y"));
    FloatParamConfigFile f(nullptr, String("z"), 0.5f, value_range<float>(0.f, 1.f));
    b.set(false);
    e.set(2);
    f.set(0.75f);
    // With no store there is nothing to load: b keeps false and does not fall back to its default
    // of true.
    b.reload();
    b.save();
    EXPECT_FALSE(b.get());
    EXPECT_EQ(e.get(), 2u);
    EXPECT_EQ(f.get(), 0.75f);
  }
  EXPECT_EQ(store->gets, 0);
  EXPECT_EQ(store->boolSets + store->intSets + store->floatSets, 0);
}

TEST_F(ParamConfigFileTest, StoredNonFiniteFloatIsRefused) {
  // A NaN from the store has to be refused like one passed to set, which leaves the default of 12
  // in place.
  store->SetFloat("Ruler Size", std::numeric_limits<float>::quiet_NaN());
  FloatParamConfigFile p(store.get(), String("Ruler Size"), 12.f, value_range<float>(1.f, 64.f));
  EXPECT_EQ(p.get(), 12.f);
}
