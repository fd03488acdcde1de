#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "PluginTestSupport.h"

using namespace PluginTest;

namespace {

struct StatusCase {
  const char* what;
  int32_t magic;
  uint32_t op;
  uint32_t slot;
  bool withInstance;
  bool withBlock;
  int32_t expected;
};

}  // namespace

// Every wrong call is answered by its status code and changes nothing.
TEST(PluginEntry, WrongCallsAnswerTheirStatusCodes) {
  Instance instance;
  ASSERT_NE(instance.core, nullptr);
  uint8_t block[4096] = {};
  const StatusCase cases[] = {
      {"metering magic", 1061, 5, 1, true, true, kPluginWrongMagic},
      {"magic checked before operation", 0, 99, 1, true, true, kPluginWrongMagic},
      {"operation 40", 1073, 40, 1, true, true, kPluginUnknownOperation},
      {"no instance", 1073, 5, 1, false, true, kPluginNoInstance},
      {"slot 2 for initialize", 1073, 5, 2, true, false, kPluginWrongThreadSlot},
      {"instance before block", 1073, 8, 1, false, false, kPluginNoInstance},
      {"block before slot", 1073, 8, 5, true, false, kPluginNoBlock},
      {"parameter count on slot 2", 1073, 8, 2, true, true, kPluginWrongThreadSlot},
      {"process from the UI slot", 1073, 22, 1, true, true, kPluginWrongThreadSlot},
      {"process without block", 1073, 22, 0, true, false, kPluginNoBlock},
      {"settle from the UI slot", 1073, 21, 1, true, false, kPluginWrongThreadSlot},
      {"editor from the processing slot", 1073, 28, 0, true, true, kPluginWrongThreadSlot},
      {"state without block", 1073, 31, 1, true, false, kPluginNoBlock},
      {"transform query without block", 1073, 24, 7, true, false, kPluginNoBlock},
      {"descriptor without block", 1073, 0, 0, false, false, kPluginNoBlock},
      {"create without block", 1073, 1, 0, false, false, kPluginNoBlock},
      {"property nobody takes", 1073, 39, 1, true, true, kPluginRefused},
  };
  for (const StatusCase& c : cases) {
    std::memset(block, 0, sizeof block);
    const int32_t status = PluginCoreDispatch(&ProbeFactory, c.magic, c.op, c.slot,
                                              c.withInstance ? instance.core : nullptr, c.withBlock ? block : nullptr, 0);
    EXPECT_EQ(status, c.expected) << c.what;
  }
}

TEST(PluginEntry, SubOperationsOutsideTheirTablesAreRefused) {
  Instance instance;
  PluginUIRequest ui{};
  ui.subOperation = 12;
  EXPECT_EQ(Call(28, 1, instance.core, &ui), kPluginRefused);
  PluginStateRequest state{};
  state.subOperation = 5;
  EXPECT_EQ(Call(31, 1, instance.core, &state), kPluginRefused);
  PluginDefinitionQuery query{};
  query.subOperation = 6;
  EXPECT_EQ(Call(33, 1, instance.core, &query), kPluginRefused);
  query.subOperation = 3;
  EXPECT_EQ(Call(33, 1, instance.core, &query), kPluginNoBlock);
  PluginElementQuery element{};
  element.kind = 6;
  EXPECT_EQ(Call(37, 1, instance.core, &element), kPluginRefused);
}

// The editor needs the UI subsystems: it cannot open, and every editor
// operation answers its "closed" value.
TEST(PluginEntry, EditorAnswersAsClosed) {
  Instance instance;
  PluginUIRequest ui{};
  ui.subOperation = 0;
  EXPECT_EQ(Call(28, 1, instance.core, &ui), kPluginEditorNotOpened);
  ui.subOperation = 5;
  EXPECT_EQ(Call(28, 1, instance.core, &ui), kPluginDone);
  EXPECT_EQ(ui.answer, 1u);
  ui.subOperation = 6;
  ui.nativeView = 77;
  EXPECT_EQ(Call(28, 1, instance.core, &ui), kPluginDone);
  EXPECT_EQ(ui.nativeView, 0u);
  ui.subOperation = 11;
  EXPECT_EQ(Call(28, 1, instance.core, &ui), kPluginDone);
  EXPECT_EQ(ui.windowKind, 2u);
  EXPECT_EQ(ui.answer, 0u);
  PluginKeyEvent key{};
  key.handled = 9;
  EXPECT_EQ(Call(29, 1, instance.core, &key), kPluginDone);
  EXPECT_EQ(key.handled, 0);
}

TEST(PluginEntry, EditorSizeIsConstrainedLowerBoundFirst) {
  Instance instance;
  struct {
    int32_t width, height, expectedWidth, expectedHeight;
  } cases[] = {{500, 100, 800, 100}, {1500, 900, 1200, 600}, {1000, 600, 1000, 600}};
  for (const auto& c : cases) {
    PluginUIRequest ui{};
    ui.subOperation = 10;
    ui.width = c.width;
    ui.height = c.height;
    ASSERT_EQ(Call(28, 1, instance.core, &ui), kPluginDone);
    EXPECT_EQ(ui.width, c.expectedWidth) << c.width;
    EXPECT_EQ(ui.height, c.expectedHeight) << c.height;
  }
}

TEST(PluginEntry, DescriptorCutsTextsAndKeepsUnwrittenBytes) {
  PluginDescriptor descriptor;
  std::memset(&descriptor, 0xAB, sizeof descriptor);
  PluginDescriptorRequest request{};
  request.descriptor = &descriptor;
  ASSERT_EQ(Call(0, 0, nullptr, &request), kPluginDone);

  const std::string product = "Probe Plug-in With A Long Product Name That Runs On";
  EXPECT_EQ(std::string(descriptor.productName), product);  // fits 64
  EXPECT_STREQ(descriptor.shortName, "ProbePlugin");
  EXPECT_EQ(uint8_t(descriptor.shortName[12]), 0xAB) << "bytes behind the terminator stay";
  EXPECT_STREQ(descriptor.versionText, "7.0");
  EXPECT_EQ(descriptor.versionNumber, 7000u);
  EXPECT_EQ(descriptor.stateVersion, 1u);
  EXPECT_EQ(descriptor.hostOption1, 1u);
  EXPECT_EQ(descriptor.hostOption2to4[0], 0u);
  EXPECT_EQ(descriptor.hostOption21, 1u) << "the shell's answer";
  EXPECT_EQ(descriptor.hostOption24, 0u) << "the shell's answer";
  EXPECT_EQ(descriptor.hostOption26, 1u) << "the shell's answer";
  EXPECT_EQ(descriptor.hostOption27, 1u);
  EXPECT_EQ(descriptor.hostOption23, 1u);
  EXPECT_EQ(descriptor.reserved, 0u);
  EXPECT_EQ(descriptor.editorWidth, 1000u);
  EXPECT_EQ(descriptor.pluginCode, 0x50726F62u);
  EXPECT_EQ(descriptor.componentType, 0x61756678u);
  for (uint8_t b : descriptor.unwritten1) ASSERT_EQ(b, 0xAB);
  for (uint8_t b : descriptor.unwritten2) ASSERT_EQ(b, 0xAB);

  request.descriptor = nullptr;
  EXPECT_EQ(Call(0, 0, nullptr, &request), kPluginNoBlock);
}

TEST(PluginEntry, LongDefinitionTextIsCutToTheFieldWidth) {
  class LongName : public ProbeDefinition {
   public:
    String GetShortName() const override { return String(std::string(100, 'n')); }
  } definition;
  PluginDescriptor descriptor;
  std::memset(&descriptor, 0xCD, sizeof descriptor);
  definition.FillDescriptor(descriptor);
  EXPECT_EQ(std::strlen(descriptor.shortName), 63u);
  EXPECT_EQ(uint8_t(descriptor.productName[0]), uint8_t('P'));
}

TEST(PluginEntry, LanguageOptionIsTheFirstLangPiece) {
  struct {
    const char* options;
    bool valid;
    unsigned index;
  } cases[] = {
      {"Lang:fr|Other", true, 3}, {"Lang:FR", true, 3},          {"lang:fr", false, 0},
      {"Lang:xx|Lang:fr", false, 0}, {"Other|Lang:ja", true, 1}, {"", false, 0},
  };
  for (const auto& c : cases) {
    char text[1024] = {};
    std::strncpy(text, c.options, sizeof text - 1);
    const checked_value<unsigned> language = ParseLanguageOption(text);
    EXPECT_EQ(language.valid(), c.valid) << c.options;
    if (c.valid) {
      EXPECT_EQ(language.get(), c.index) << c.options;
    }
  }
  Instance withLanguage("Lang:de");
  EXPECT_TRUE(withLanguage.plugin().GetLanguage().valid());
  EXPECT_EQ(withLanguage.plugin().GetLanguage().get(), 2u);
}

TEST(PluginEntry, HostFormatNames) {
  EXPECT_EQ(GetHostFormatName(0), "SA");
  EXPECT_EQ(GetHostFormatName(4), "DPM-AS");
  EXPECT_EQ(GetHostFormatName(11), "VST3");
  EXPECT_EQ(GetHostFormatName(12), "?");
}

TEST(PluginEntry, HostNameAndVersionAreAskedUntilKnown) {
  struct Host {
    static int32_t Callback(int32_t, uint32_t op, uint32_t, uint64_t context, void* block) {
      auto* calls = reinterpret_cast<int*>(uintptr_t(context));
      if (op != kHostApplicationInfo) return 0;
      ++*calls;
      auto* info = static_cast<HostApplicationInfo*>(block);
      static const char kName[] = "Reaper";
      info->name = kName;
      info->nameLength = 6;
      info->version = *calls == 1 ? 0.0f : 6.5f;
      return 0;
    }
  };
  UsePrivatePreferences();
  int calls = 0;
  PluginCore* core = nullptr;
  PluginCreateBlock create{};
  create.hostCallback = &Host::Callback;
  create.hostContext = uint64_t(uintptr_t(&calls));
  create.instanceOut = &core;
  create.sampleRate = 44100;
  create.channelConfig = 1;
  ASSERT_EQ(Call(1, 1, nullptr, &create), kPluginDone);
  EXPECT_EQ(core->GetHostName(), "Reaper");
  EXPECT_EQ(core->GetHostName(), "Reaper");
  EXPECT_EQ(calls, 1) << "a known name is not asked again";
  EXPECT_FLOAT_EQ(core->GetHostVersion().get(), 6.5f);
  EXPECT_EQ(calls, 2);
  core->GetHostVersion();
  EXPECT_EQ(calls, 2) << "a known version is not asked again";
  Call(7, 1, core, nullptr);
}

TEST(PluginEntry, AllocationLogIsEmpty) {
  Instance instance;
  uint32_t count = 9, constant = 0, words = 9;
  uint64_t destination[4] = {};
  PluginAllocationLogRequest request{&count, &constant, &words, destination, 5, 5};
  ASSERT_EQ(Call(2, 1, instance.core, &request), kPluginDone);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(constant, 200u);
  EXPECT_EQ(words, 0u);
  EXPECT_EQ(request.value1, 0u);
  EXPECT_EQ(Call(2, 1, instance.core, nullptr), kPluginNoBlock);
}

namespace {

constexpr const char* kFolderNote = "TAVRO_PRIVATE_PREFERENCES_NOTE";

// Run as a program of its own by the check below: makes the private folder
// and writes its path to the note file.
TEST(PrivatePreferences, MakesItsFolderInAProgramOfItsOwn) {
  const char* note = std::getenv(kFolderNote);
  if (!note) GTEST_SKIP() << "started by TheFolderGoesWithTheProgram";
  PluginTest::UsePrivatePreferences();
  const char* folder = std::getenv("XDG_CONFIG_HOME");
  ASSERT_TRUE(folder);
  ASSERT_TRUE(std::filesystem::is_directory(folder));
  std::ofstream(note) << folder;
}

TEST(PrivatePreferences, TheFolderGoesWithTheProgram) {
  if (std::getenv(kFolderNote)) GTEST_SKIP();
  char note[] = "/tmp/tavro-private-preferences-note-XXXXXX";
  const int fd = ::mkstemp(note);
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::string filter = "--gtest_filter=PrivatePreferences.MakesItsFolderInAProgramOfItsOwn";
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  char* argv[] = {&self[0], &filter[0], nullptr};
  ::setenv(kFolderNote, note, 1);
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ);
  ::unsetenv(kFolderNote);
  ASSERT_EQ(0, spawned);
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  std::ifstream in(note);
  const std::string folder((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(note);
  ASSERT_EQ(0u, folder.rfind("/tmp/tavro-plugin-tests-", 0)) << folder;
  EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
}

}  // namespace
