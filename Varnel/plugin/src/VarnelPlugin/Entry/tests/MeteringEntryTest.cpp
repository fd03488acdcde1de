#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include <stdlib.h>
#include <vector>

#include "MeteringTestSupport.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/ResourceManager.h"
#include "ui/core/Canvas.h"
#include "ui/core/CreationHooks.h"

using MeteringTest::Instance;

// Eight threads look up the same 64 names at once; each name must give the same pointer
// everywhere, and no two names may share one.
TEST(MeteringRegistry, OneFactoryPerNameMadeOnFirstUseFromAnyThread) {
  const unsigned kThreads = 8, kNames = 64;
  std::vector<std::vector<PluginFactoryImpl*>> seen(kThreads, std::vector<PluginFactoryImpl*>(kNames));
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (unsigned k = 0; k < kNames; ++k) {
        // 7 has no common factor with 64, so each thread visits every name exactly once. The
        // offset t * 13 gives each a different start: thread 0 goes 0, 7, 14 and thread 1 goes 13,
        // 20, 27, so first lookups of a name come from different threads.
        const unsigned n = (k * 7 + t * 13) % kNames;
        // Each thread writes only to its own row, so the table needs no lock; it is read after the
        // joins.
        seen[t][n] = GetPluginFactory(String("Registry %1").Arg(n));
      }
    });
  for (auto& thread : threads) thread.join();
  std::set<PluginFactoryImpl*> distinct;
  for (unsigned n = 0; n < kNames; ++n) {
    for (unsigned t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][n], seen[0][n]) << n;
    EXPECT_EQ(GetPluginFactory(String("Registry %1").Arg(n)), seen[0][n]);
    distinct.insert(seen[0][n]);
  }
  // A lookup returning null, or one factory for all names, would pass the comparisons above. Only
  // the count of 64 different pointers rules that out.
  EXPECT_EQ(distinct.size(), kNames);

  MeteringDescriptor a, b;
  // Both blocks get the same fill, so bytes that FillDescriptor leaves alone compare equal in the
  // memcmp and only written bytes can make a difference.
  std::memset(&a, 0xAA, sizeof a);
  std::memset(&b, 0xAA, sizeof b);
  GetPluginDefinition(String("Registry 1")).FillDescriptor(a);
  GetPluginDefinition(String("Registry 2")).FillDescriptor(b);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "two names, one identity";
  EXPECT_NE(GetPluginDefinition(String("Registry 1")).GetTranslator(), nullptr);
}

// Operation 0 writes each text up to its terminator and leaves the rest of
// the field as the wrapper filled it; every other byte is written.
TEST(MeteringDescriptor, TextFieldsKeepTheWrappersBytesBehindTheTerminator) {
  struct Text {
    size_t offset, width;
  };
  const Text texts[] = {
      {offsetof(MeteringDescriptor, vendorName), 64},       {offsetof(MeteringDescriptor, vendorFullName), 256},
      {offsetof(MeteringDescriptor, bundleIDPrefix), 256},  {offsetof(MeteringDescriptor, shortName), 64},
      {offsetof(MeteringDescriptor, pluginName), 64},       {offsetof(MeteringDescriptor, fullName), 256},
      {offsetof(MeteringDescriptor, versionText), 64},      {offsetof(MeteringDescriptor, helpLocation), 1024},
      {offsetof(MeteringDescriptor, secondShortName), 64},  {offsetof(MeteringDescriptor, vendorAliases), 1024},
      {offsetof(MeteringDescriptor, nameAliases), 1024},    {offsetof(MeteringDescriptor, secondAliases), 1024},
      {offsetof(MeteringDescriptor, category), 64},         {offsetof(MeteringDescriptor, secondCategory), 64},
      {offsetof(MeteringDescriptor, displayName), 64},      {offsetof(MeteringDescriptor, mapPath), 1024},
  };
  size_t textBytes = 0;
  // This sum serves only the failure message at the end; the check itself does not depend on it.
  for (const Text& t : texts) textBytes += t.width;

  // Two fills tell the bytes written from the bytes left alone.
  std::vector<std::vector<uint8_t>> filled;
  for (const uint8_t pattern : {uint8_t(0xA5), uint8_t(0x3C)}) {
    std::vector<uint8_t> bytes(sizeof(MeteringDescriptor), pattern);
    MeteringDescriptorRequest request;
    std::memset(&request, 0, sizeof request);
    const std::string name = GetEntryPluginName().StdString();
    // The name is copied without its terminator; the zeroed request supplies it.
    std::memcpy(request.pluginName, name.c_str(), name.size());
    request.descriptor = reinterpret_cast<MeteringDescriptor*>(bytes.data());
    ASSERT_EQ(MeteringDispatch(1061, 0, 1, nullptr, &request, 0), kPluginDone);

    for (const Text& t : texts) {
      const char* field = reinterpret_cast<const char*>(bytes.data() + t.offset);
      // The search stops at the field's width, so a result equal to the width means that no
      // terminator was found and the next line fails.
      const size_t length = strnlen(field, t.width);
      ASSERT_LT(length, t.width) << "terminated, field at " << t.offset;
      // Index length holds the terminator, so the tail starts one byte later. For "ANALYZE" in its
      // 64 bytes the terminator is byte 7, and bytes 8 to 63 must still hold the pattern.
      for (size_t i = length + 1; i < t.width; ++i)
        ASSERT_EQ(bytes[t.offset + i], pattern) << "field at " << t.offset << ", byte " << i;
    }
    filled.push_back(bytes);
  }
  // Outside the texts' tails every byte is the definition's, whatever the fill.
  const MeteringDescriptor& first = *reinterpret_cast<const MeteringDescriptor*>(filled[0].data());
  EXPECT_STREQ(first.fullName, "Tessaly Ormelin");
  EXPECT_STREQ(first.category, "ANALYZE");
  size_t differing = 0;
  // A written byte is the same in both runs, while an untouched one shows 0xA5 in one and 0x3C in
  // the other. Counting the differences therefore counts the untouched bytes.
  for (size_t i = 0; i < filled[0].size(); ++i) differing += filled[0][i] != filled[1][i];
  size_t tails = 0;
  // The tail is the width less the text and its terminator: 64 - 1 - 7 = 56 for "ANALYZE". An
  // untouched byte anywhere else, padding included, would push differing above this sum.
  for (const Text& t : texts) tails += t.width - 1 - strnlen(reinterpret_cast<const char*>(&filled[0][t.offset]), t.width);
  EXPECT_EQ(differing, tails) << "of " << textBytes << " text bytes";
}

// The plug-in's calls into the wrapper carry magic 1061 and this edition's
// numbers; the product line's host application query is never issued.
TEST(MeteringHostOperations, ResizeAndLowLatencyReachTheWrapperAsThisEditionNumbersThem) {
  Instance instance;
  ASSERT_EQ(instance.status, kPluginDone);
  MeteringPlugin& plugin = instance.plugin();
  auto& calls = instance.host.calls;
  // Building the instance may already have called the host; the counts below are for these calls
  // alone.
  calls.clear();

  plugin.setLowLatencyBuffers(true);
  plugin.setLowLatencyBuffers(false);
  ASSERT_EQ(calls.size(), 2u);
  for (unsigned i = 0; i < 2; ++i) {
    EXPECT_EQ(calls[i].magic, 1061);
    EXPECT_EQ(calls[i].op, 13u);
    EXPECT_EQ(calls[i].slot, 1u);
    EXPECT_EQ(calls[i].bytes[0], i == 0 ? 1 : 0);
  }

  calls.clear();
  struct Answer {
    uint8_t byte;
    bool allowed;
  };
  // The answers 2 and 3 matter most: 2 is refused and 3 allowed, so the lowest bit decides, not
  // whether the byte is nonzero or equal to 1.
  for (const Answer& a : {Answer{1, true}, Answer{0, false}, Answer{2, false}, Answer{3, true}}) {
    instance.host.resizeAnswer = a.byte;
    EXPECT_EQ(plugin.hostAllowsEditorResize(), a.allowed) << int(a.byte);
  }
  ASSERT_EQ(calls.size(), 4u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.magic, 1061);
    EXPECT_EQ(call.op, 9u);
    EXPECT_EQ(call.bytes[0], 0) << "asked with 0";
  }

  struct Size {
    int32_t w, h, sentW, sentH;
  };
  // Width is held to 698 to 3000 and height to 530 to 2100, each on its own: 5000 x 100 goes out
  // as 3000 x 530. A negative width is raised to the minimum, and a value on the limit, such as
  // 2100, passes unchanged.
  const Size sizes[] = {{5000, 100, 3000, 530}, {500, 3000, 698, 2100}, {1000, 700, 1000, 700}, {-5, 2100, 698, 2100}};
  for (const Size& s : sizes) {
    calls.clear();
    EXPECT_EQ(plugin.requestEditorResize(s.w, s.h), kPluginDone);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].magic, 1061);
    EXPECT_EQ(calls[0].op, 10u);
    int32_t sent[2];
    // The recorded block is raw bytes, width first and height second; copying them out avoids
    // reading integers through a byte pointer.
    std::memcpy(sent, calls[0].bytes, 8);
    EXPECT_EQ(sent[0], s.sentW) << s.w;
    EXPECT_EQ(sent[1], s.sentH) << s.h;
  }

  calls.clear();
  EXPECT_TRUE(plugin.GetHostName().IsEmpty());
  EXPECT_FALSE(plugin.GetHostVersion().valid());
  // The message is evaluated only when the expectation fails, so calls[0] is not read while the
  // list is empty.
  EXPECT_TRUE(calls.empty()) << "asked for the host application, op " << calls[0].op;
}

TEST(MeteringPluginObject, KeepsItsIdentityAndTheEditionsLayouts) {
  Instance instance(5, 88200.0f);
  ASSERT_EQ(instance.status, kPluginDone);
  EXPECT_EQ(instance.plugin().GetChannelCount(), 6u);
  EXPECT_EQ(instance.plugin().GetSampleRate(), 88200.0f);
  // Compares addresses: the instance must refer to the shared definition of its name, not to an
  // equal copy.
  EXPECT_EQ(&instance.plugin().GetPluginDefinition(), &GetPluginDefinition(GetEntryPluginName()));
  EXPECT_EQ(instance.plugin().GetMaxBlockSize(), 1024u);
  const struct {
    uint32_t layout;
    unsigned channels;
  } layouts[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}};
  for (const auto& l : layouts) {
    ASSERT_EQ(instance.Reconfigure(l.layout, 48000.0f), kPluginDone);
    EXPECT_EQ(instance.plugin().GetChannelCount(), l.channels) << l.layout;
  }
  // Layout 6 is one past the last. The refusal must leave the instance as layout 5 made it, hence
  // still six channels.
  EXPECT_EQ(instance.Reconfigure(6, 48000.0f), kPluginRefused);
  EXPECT_EQ(instance.plugin().GetChannelCount(), 6u);
  // No editor is open: the meters do not measure.
  EXPECT_FALSE(instance.plugin().IsMeteringEnabled());
}

namespace {

// Serves the named resource text from a folder of its own while it lives.
class ResourceOverride {
 public:
  // mkdtemp writes the final name into its argument, so the pattern has to be a writable array and
  // not a string literal.
  ResourceOverride(const std::string& name, const std::string& text) {
    char pattern[] = "/tmp/ormelin-resources-XXXXXX";
    folder_ = mkdtemp(pattern);
    // The name may contain a folder, as in "DSP/AutomatableParamList.txt", and opening an output
    // stream does not create folders.
    std::filesystem::create_directories((std::filesystem::path(folder_) / name).parent_path());
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before the folder is put in use.
    std::ofstream(std::filesystem::path(folder_) / name) << text;
    Util::ResourceManager::GetInstance().SetOverrideFolder(
        checked_value<Util::FolderPath>(Util::FolderPath(String((folder_ + "/").c_str()))));
  }
  ~ResourceOverride() {
    // The override is lifted before the folder is deleted, so the manager is not left pointing at
    // a folder that is gone.
    Util::ResourceManager::GetInstance().SetOverrideFolder(checked_value<Util::FolderPath>());
    std::filesystem::remove_all(folder_);
  }

 private:
  std::string folder_;
};

uint32_t HostParameterCount(Instance& instance) {
  // Starts at a value no case expects, so an operation that reports success without writing the
  // count is noticed.
  uint32_t count = 0xFFFFFFFFu;
  EXPECT_EQ(MeteringDispatch(1061, 8, 1, instance.core, &count, 0), kPluginDone);
  return count;
}

}  // namespace

// The automatable list names the host's parameters; a text that is not a
// three-column table, or rows naming nothing, expose none, and the plug-in
// still builds and measures.
TEST(MeteringHostParameters, ComeFromTheListAndABadListGivesNone) {
  struct Case {
    const char* text;
    uint32_t count;
  };
  // One bad shape spoils the whole text, while an unknown name costs only its own row. The second
  // case keeps 1 of 3 rows; the fourth has a good first row but a two-column second one, and
  // yields 0.
  const Case cases[] = {
      {"Pause\tGlobal\tLevel Pause\nView\tState\tOrientation\n", 2},
      {"Pause\tGlobal\tLevel Pause\nMissing\tNowhere\tLevel Pause\nOdd\tGlobal\tNo Such\n", 1},
      {"Pause\tGlobal\n", 0},
      {"Pause\tGlobal\tLevel Pause\nView\tState\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Declared before the instance, so the list is in place while the plug-in builds and is
    // removed only after the instance is destroyed.
    ResourceOverride list("DSP/AutomatableParamList.txt", c.text);
    Instance instance(1, 48000.0f);
    ASSERT_EQ(instance.status, kPluginDone);
    EXPECT_EQ(HostParameterCount(instance), c.count);
    MeteringTest::StreamerTap streamer(instance.set());
    streamer.Pump();
    std::vector<std::vector<float>> audio(2, std::vector<float>(512, 0.5f));
    EXPECT_EQ(instance.Process(audio), kPluginDone);
    streamer.Drain();
    EXPECT_EQ(streamer.records.size(), 1u);
  }
}

// The canvas takes the styled family's focus indicator, scroll bar and
// combo box popup; every other creator stays the canvas's own.
TEST(MeteringFactory, PreparingTheCanvasReplacesThreeCreatorsOnly) {
  UI::Canvas canvas("Metering canvas test", 0, 0, "", "UI/Layout");
  UI::CreationHooks& hooks = *canvas.getCreationHooks();
  unsigned toolTips = 0;
  // Counts its calls and makes nothing, so the call at the end of the test shows whether this
  // creator is still installed.
  hooks.setToolTipCreator([&](UI::Frame*, UI::Window*) -> UI::ToolTip* {
    ++toolTips;
    return nullptr;
  });
  // Emptied beforehand, so a scroll bar creator found afterwards must come from PrepareCanvas, and
  // a push button creator still empty shows it was left alone.
  hooks.setScrollBarCreator(UI::CreationHooks::ScrollBarCreator());
  hooks.setPushButtonCreator(UI::CreationHooks::PushButtonCreator());
  PluginFactoryImpl* factory = GetPluginFactory(GetEntryPluginName());
  factory->PrepareCanvas(&canvas);
  // A null canvas has to be accepted without harm to the hooks already set.
  factory->PrepareCanvas(nullptr);
  EXPECT_FALSE(hooks.getFocusIndicatorCreator().empty());
  EXPECT_FALSE(hooks.getScrollBarCreator().empty());
  EXPECT_FALSE(hooks.getComboBoxPopupCreator().empty());
  EXPECT_TRUE(hooks.getPushButtonCreator().empty());
  hooks.createToolTip(nullptr, nullptr);
  EXPECT_EQ(toolTips, 1u) << "the tool tip creator is the canvas's own";
}

// Opening the editor makes the main window on the prepared canvas; the
// meters measure while it is open; the window asks the wrapper (op 9)
// whether it may show its resize button.
TEST(MeteringFactory, TheEditorOpensTheMainWindowAndMetersMeasureWhileItIsOpen) {
  Instance instance(1, 48000.0f);
  ASSERT_EQ(instance.status, kPluginDone);
  instance.host.calls.clear();
  // A zeroed request opens the editor; the same operation with subOperation 1 closes it.
  PluginUIRequest open{};
  ASSERT_EQ(MeteringDispatch(1061, 27, 1, instance.core, &open, 0), kPluginDone);
  EXPECT_TRUE(instance.plugin().IsMeteringEnabled());
  bool askedResize = false;
  for (const auto& call : instance.host.calls) {
    EXPECT_EQ(call.magic, 1061);
    if (call.op == 9) askedResize = true;
  }
  EXPECT_TRUE(askedResize);

  // The level meter measures now.
  std::vector<std::vector<float>> audio(2, std::vector<float>(1024, 0.25f));
  // Blocks are processed only after the editor is open, because the meter takes in no samples
  // before that.
  for (int k = 0; k < 3; ++k) ASSERT_EQ(instance.Process(audio, 2), kPluginDone);
  EXPECT_GT(instance.set().GetLevel()->GetTotalSamples(0), 0u);

  PluginUIRequest close{};
  close.subOperation = 1;
  ASSERT_EQ(MeteringDispatch(1061, 27, 1, instance.core, &close, 0), kPluginDone);
  EXPECT_FALSE(instance.plugin().IsMeteringEnabled());
}
