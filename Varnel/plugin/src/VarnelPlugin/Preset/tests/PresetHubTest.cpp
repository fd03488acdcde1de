#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "PluginCore/Plugin.h"
#include "PluginCore/Preset/PresetDSPOperations.h"
#include "PresetRig.h"
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetHub.h"
#include "tests/support/HeapCounter.h"
#include "ui/core/RunLoop.h"

using PresetRig::Rig;
using Preset::VarnelPlugin::PresetFile;
using Preset::VarnelPlugin::PresetHub;

namespace {

// Counts the hub's signals and events, and where its signals fired.
struct Recorder {
  explicit Recorder(PresetHub& hub) {
    hub.presetStateSignal.connect([this]() {
      ++state;
      if (std::this_thread::get_id() != ui) ++offThread;
    });
    hub.settingsModifiedSignal.connect([this]() {
      ++modified;
      if (std::this_thread::get_id() != ui) ++offThread;
    });
    hub.postEvent = [this](const String& kind, const String& text) {
      events.push_back(std::string(kind.CStr()) + ":" + text.CStr());
    };
  }
  int state = 0, modified = 0, offThread = 0;
  std::vector<std::string> events;
  std::thread::id ui = std::this_thread::get_id();
};

void Pump(int passes = 3) {
  for (int i = 0; i < passes; ++i) {
    UI::RunLoop::current()->runDueTimers();
    std::this_thread::sleep_for(std::chrono::milliseconds(PresetHub::kTickMs + 5));
  }
}

// A preset file of the current values with one parameter changed first.
std::string SavePreset(Rig& rig, const char* name, unsigned levelType, unsigned orientation) {
  PresetRig::Set(rig.set(), "Global", "Level Type", levelType);
  PresetRig::Set(rig.set(), "State", "Orientation", orientation);
  PresetFile file(rig.plugin());
  file.setData(Preset::capturePresetData(*file.getDSPInterface()));
  const std::string path = rig.path(name);
  file.saveAs(Util::FilePath(path.c_str()), file.getData(), false);
  return path;
}

}  // namespace

// Files are cached by the exact path text; a parse fault is remembered
// until a file fault clears it.
TEST(VarnelPresetHub, CachesFilesAndKeepsTheLastParseFault) {
  Rig rig;
  PresetHub hub(rig.plugin());
  const std::string good = SavePreset(rig, "Good.xml", 1, 0);
  auto first = hub.getPresetFile(String(good.c_str()));
  ASSERT_TRUE(first);
  EXPECT_EQ(hub.getPresetFile(String(good.c_str())), first);
  EXPECT_NE(hub.getPresetFile(String((rig.folder + "//Good.xml").c_str())), first);
  hub.forgetPresetFile(String(good.c_str()));
  auto again = hub.getPresetFile(String(good.c_str()));
  ASSERT_TRUE(again);
  EXPECT_NE(again, first);
  EXPECT_FALSE(hub.getPresetFile(String(rig.path("Missing.xml").c_str())));
  EXPECT_FALSE(hub.hasReadError());

  PresetRig::WriteAll(rig.path("Other.xml"), PresetRig::Document("Tavro7App", "1", "1040"));
  EXPECT_FALSE(hub.getPresetFile(String(rig.path("Other.xml").c_str())));
  EXPECT_TRUE(hub.hasReadError());
  EXPECT_EQ(hub.getReadErrorText(), String("Invalid preset file type, Tavro7App"));
  hub.forgetPresetFile(String(good.c_str()));
  EXPECT_TRUE(hub.getPresetFile(String(good.c_str())));
  EXPECT_TRUE(hub.hasReadError());
  EXPECT_EQ(hub.getReadErrorText(), String("Invalid preset file type, Tavro7App"));

  PresetRig::WriteAll(rig.path("Junk.xml"), "not <xml");
  EXPECT_FALSE(hub.getPresetFile(String(rig.path("Junk.xml").c_str())));
  EXPECT_FALSE(hub.hasReadError());
  EXPECT_EQ(hub.getReadErrorText(), String());
  // A failed path is not cached: mended, it reads.
  PresetRig::WriteAll(rig.path("Junk.xml"), PresetRig::ReadAll(good));
  EXPECT_TRUE(hub.getPresetFile(String(rig.path("Junk.xml").c_str())));
}

// Two loads before the timer fires apply only the second, once; changes
// while a load is pending emit nothing; the loudness outputs never count
// as edits.
TEST(VarnelPresetHub, AppliesTheLastPendingLoadOnce) {
  Rig rig;
  const std::string a = SavePreset(rig, "A.xml", 1, 1);
  const std::string b = SavePreset(rig, "B.xml", 0, 1);
  PresetRig::Set(rig.set(), "State", "Orientation", 0);
  PresetHub hub(rig.plugin());
  Recorder rec(hub);
  auto fileA = hub.getPresetFile(String(a.c_str()));
  auto fileB = hub.getPresetFile(String(b.c_str()));
  ASSERT_TRUE(fileA && fileB);

  hub.loadPreset(fileA, fileA->getData());
  hub.loadPreset(fileB, fileB->getData());
  EXPECT_TRUE(hub.isLoading());
  hub.onParameterChanged(1, String("Level Type"));
  PresetRig::Set(rig.set(), "Global", "Level Type", 1);  // replaced by the load
  Pump();
  EXPECT_FALSE(hub.isLoading());
  EXPECT_EQ(rec.state, 1);
  EXPECT_EQ(rec.modified, 0);
  EXPECT_EQ(rec.events, std::vector<std::string>{"PresetLoaded:B"});
  EXPECT_EQ(PresetRig::Get(rig.set(), "Global", "Level Type"), 0.0);
  EXPECT_EQ(PresetRig::Get(rig.set(), "State", "Orientation"), 1.0);

  hub.onParameterChanged(1, String("Level Type"));
  EXPECT_EQ(rec.state, 2);
  EXPECT_EQ(rec.modified, 1);
  for (const char* reading : {"Integrated Loudness Value", "Loudness Overflow"}) hub.onParameterChanged(2, String(reading));
  EXPECT_EQ(rec.state, 4);
  EXPECT_EQ(rec.modified, 1);
  EXPECT_EQ(rec.offThread, 0);
}

// A change reported from a processing thread is only flagged there: the
// signals fire on the UI thread at the next tick, once, and a load that is
// applied meanwhile allocates nothing on the processing thread.
TEST(VarnelPresetHub, ChangesFromAnotherThreadAreHandledAtTheNextTick) {
  Rig rig;
  const std::string a = SavePreset(rig, "A.xml", 1, 1);
  PresetHub hub(rig.plugin());
  Recorder rec(hub);
  ASSERT_TRUE(TestSupport::HeapCounter::Active());

  std::vector<std::vector<float>> audio(2, std::vector<float>(256, 0.25f));
  rig.instance.Process(audio);  // warm
  std::atomic<bool> stop{false};
  std::atomic<unsigned> heapCalls{0}, blocks{0};
  const String levelType("Level Type"), loudness("Integrated Loudness Value");
  std::thread processing([&]() {
    std::vector<std::vector<float>> local(2, std::vector<float>(256, 0.25f));
    float* table[2] = {local[0].data(), local[1].data()};
    PresetRig::ProcessBlock(rig.instance, table, 256);
    TestSupport::HeapCounter::Begin();
    hub.onParameterChanged(1, levelType);
    hub.onParameterChanged(2, loudness);
    while (!stop) {
      PresetRig::ProcessBlock(rig.instance, table, 256);
      ++blocks;
    }
    heapCalls = TestSupport::HeapCounter::End();
  });
  while (blocks < 4) std::this_thread::yield();
  EXPECT_EQ(rec.state, 0);
  EXPECT_EQ(rec.modified, 0);
  Pump(2);
  EXPECT_EQ(rec.state, 1);
  EXPECT_EQ(rec.modified, 1);

  auto file = hub.getPresetFile(String(a.c_str()));
  ASSERT_TRUE(file);
  // The hub watches the set's controllers: an edit on the UI side counts at once.
  PresetRig::Set(rig.set(), "Global", "Level Type", 0);
  EXPECT_EQ(rec.state, 2);
  EXPECT_EQ(rec.modified, 2);
  hub.loadPreset(file, file->getData());
  Pump(2);
  const unsigned during = blocks;
  while (blocks < during + 4) std::this_thread::yield();
  stop = true;
  processing.join();
  EXPECT_EQ(heapCalls.load(), 0u);
  EXPECT_EQ(PresetRig::Get(rig.set(), "Global", "Level Type"), 1.0);
  EXPECT_EQ(rec.state, 3) << "the load's own changes are no edits";
  EXPECT_EQ(rec.modified, 2);
  EXPECT_EQ(rec.offThread, 0);
}

// The current preset's name lives in the set's state; selecting without a
// file, or dropping a pending load with the hub, changes nothing.
TEST(VarnelPresetHub, ThePresetNameTravelsWithThePluginState) {
  Rig rig;
  const std::string a = SavePreset(rig, "A.xml", 1, 1);
  PresetRig::Set(rig.set(), "Global", "Level Type", 0);
  {
    PresetHub hub(rig.plugin());
    auto file = hub.getPresetFile(String(a.c_str()));
    ASSERT_TRUE(file);
    hub.selectPreset(String("A"), file);
    hub.selectPreset(String("Ignored"), nullptr);
    EXPECT_EQ(hub.getCurrentPresetName(), String("A"));
    hub.loadPreset(file, file->getData());
  }
  Pump(1);
  EXPECT_EQ(PresetRig::Get(rig.set(), "Global", "Level Type"), 0.0);

  Plugin& plugin = *rig.plugin();
  std::vector<uint8_t> state(plugin.GetStateSize());
  ASSERT_TRUE(plugin.WriteState(state.size(), state.data()));
  MeteringTest::Instance other;
  ASSERT_TRUE(other.plugin().RestoreState(state.size(), state.data(), other.plugin().GetStateVersion()));
  PresetHub otherHub(&other.plugin());
  EXPECT_EQ(otherHub.getCurrentPresetName(), String("A"));
  otherHub.setCurrentPresetName(String("<Working Settings>"));
  EXPECT_EQ(otherHub.getCurrentPresetName(), String("<Working Settings>"));
  EXPECT_EQ(PresetHub::getAllCategories(), (std::map<String, bool>{{String("Global"), true}, {String("Meters"), true}}));
}
