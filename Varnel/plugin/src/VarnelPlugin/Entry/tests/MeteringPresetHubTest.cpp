#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "MeteringTestSupport.h"
#include "PluginCore/Preset/PresetDSPOperations.h"
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetFile.h"
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetHub.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Editor/MainWindow.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/PresetWindow/PresetWindow.h"
#include "controller/Param.h"
#include "ui/core/RunLoop.h"

using MeteringTest::Instance;
using Preset::VarnelPlugin::PresetHub;

namespace {

struct Value {
  const char* element;
  const char* name;
  unsigned preset, other;
};
// One parameter of an element that a rebuild keeps and one of an element
// that every rebuild makes anew.
const Value kValues[] = {{"Global", "Level Type", 1, 0}, {"Input/Output Level", "RMS Time", 5, 0}};

Controller::EnumParam& EnumOf(DSP::DSPSet& set, const Value& v) {
  return *set.GetElement(String(v.element))->GetControllerSet()->getEnumController(String(v.name));
}
void SetAll(DSP::DSPSet& set, bool preset) {
  for (const Value& v : kValues) EnumOf(set, v).set(preset ? v.preset : v.other);
}
std::vector<unsigned> Current(DSP::DSPSet& set) {
  std::vector<unsigned> out;
  for (const Value& v : kValues) out.push_back(EnumOf(set, v).get());
  return out;
}
std::vector<unsigned> All(bool preset) {
  std::vector<unsigned> out;
  for (const Value& v : kValues) out.push_back(preset ? v.preset : v.other);
  return out;
}

// A preset file of the preset values in a folder of its own; the instance
// is left at the other values.
struct SavedPreset {
  explicit SavedPreset(Instance& instance) {
    std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/hub-XXXXXX";
    dir = mkdtemp(&pattern[0]) ? pattern : std::string();
    path = dir + "/Chosen.xml";
    SetAll(instance.set(), true);
    Preset::VarnelPlugin::PresetFile file(&instance.plugin());
    file.setData(Preset::capturePresetData(*file.getDSPInterface()));
    file.saveAs(Util::FilePath(path.c_str()), file.getData(), false);
    SetAll(instance.set(), false);
  }
  ~SavedPreset() {
    std::remove(path.c_str());
    ::rmdir(dir.c_str());
  }
  std::string dir, path;
};

bool OpenEditor(Instance& instance) {
  PluginUIRequest open{};
  return MeteringDispatch(1061, 27, 1, instance.core, &open, 0) == kPluginDone;
}
void CloseEditor(Instance& instance) {
  PluginUIRequest close{};
  close.subOperation = 1;
  MeteringDispatch(1061, 27, 1, instance.core, &close, 0);
}
UI::Varnel::MainWindow* Editor(Instance& instance) {
  return dynamic_cast<UI::Varnel::MainWindow*>(instance.plugin().GetEditor());
}

// The UI thread's timers for a few of the hub's ticks, without an idle.
void RunTimers(int ticks = 4) {
  for (int i = 0; i < ticks; ++i) {
    ::usleep((PresetHub::kTickMs + 5) * 1000);
    UI::RunLoop::current()->runDueTimers();
  }
}
// Timers and idles until the hub has applied its load.
void FinishLoad(Instance& instance) {
  for (int i = 0; i < 20 && (!instance.root().getPresetHub() || instance.root().getPresetHub()->isLoading()); ++i) {
    instance.plugin().RunIdle();
    RunTimers(1);
  }
  // The UI side catches up with the loaded values.
  for (int i = 0; i < 3; ++i) {
    instance.plugin().RunIdle();
    RunTimers(1);
  }
}

}  // namespace

// A rate change on the UI thread gives the instance a new preset hub made
// for the new elements; the editor the core rebuilds works on it. The name
// of the loaded preset comes back with the instance's state, and whether
// the settings were edited since the load is kept in the hub.
TEST(MeteringPresetHub, ARateChangeOnTheUIThreadMakesANewHubThatTheRebuiltEditorUses) {
  for (bool edited : {false, true}) {
    SCOPED_TRACE(edited ? "edited after the load" : "as loaded");
    Instance instance(1, 48000.0f);
    ASSERT_EQ(instance.status, kPluginDone);
    SavedPreset saved(instance);
    ASSERT_TRUE(OpenEditor(instance));
    PresetHub* before = Editor(instance)->getPresetHub();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before, instance.root().getPresetHub());
    Editor(instance)->getPresetWindow()->onPresetSelected(String(saved.path.c_str()), false);
    FinishLoad(instance);
    EXPECT_EQ(Current(instance.set()), All(true));
    EXPECT_FALSE(before->isSettingsModified());
    if (edited) {
      EnumOf(instance.set(), kValues[0]).set(kValues[0].other);
      EXPECT_TRUE(before->isSettingsModified());
    }

    ASSERT_EQ(instance.Reconfigure(1, 96000.0f), kPluginDone);
    UI::Varnel::MainWindow* editor = Editor(instance);
    ASSERT_NE(editor, nullptr);
    PresetHub* hub = instance.root().getPresetHub();
    ASSERT_NE(hub, nullptr);
    EXPECT_NE(hub, before) << "a new hub for the new elements";
    EXPECT_EQ(editor->getPresetHub(), hub);
    EXPECT_EQ(instance.root().getRetiredHubCount(), 0u) << "nothing shows the replaced hub";
    EXPECT_EQ(hub->isSettingsModified(), edited) << "as the rebuilt preset window finds it";
    FinishLoad(instance);
    std::vector<unsigned> kept = All(true);
    if (edited) kept[0] = kValues[0].other;
    EXPECT_EQ(Current(instance.set()), kept) << "the settings come back as they were, and nothing is loaded again";
    EXPECT_EQ(hub->isSettingsModified(), edited);
    EXPECT_EQ(editor->getPresetWindow()->isModified(), edited);
    EXPECT_EQ(hub->getCurrentPresetName(), String(saved.path.c_str()));

    // The rebuilt editor loads through the new hub into the new elements.
    SetAll(instance.set(), false);
    editor->getPresetWindow()->onPresetSelected(String(saved.path.c_str()), false);
    FinishLoad(instance);
    EXPECT_EQ(Current(instance.set()), All(true));
    EXPECT_FALSE(hub->isSettingsModified());
    CloseEditor(instance);
  }
}

// A host may change the rate on a thread of its own while the editor is
// open and a preset chosen in it waits to be applied. The open editor keeps
// working on the hub it was built with until the next idle rebuilds it; the
// load is applied once, after the instance's state is back, to the new
// elements, by the new hub; the replaced hub goes at that idle. Two changes
// may come before it.
TEST(MeteringPresetHub, ALoadPendingAcrossARateChangeOffTheUIThreadIsAppliedByTheNewHub) {
  for (int changes : {1, 2}) {
    SCOPED_TRACE(std::to_string(changes) + " changes before the idle");
    Instance instance(1, 48000.0f);
    ASSERT_EQ(instance.status, kPluginDone);
    SavedPreset saved(instance);
    ASSERT_TRUE(OpenEditor(instance));
    UI::Varnel::MainWindow* stale = Editor(instance);
    PresetHub* before = stale->getPresetHub();
    ASSERT_NE(before, nullptr);
    stale->getPresetWindow()->onPresetSelected(String(saved.path.c_str()), false);
    ASSERT_TRUE(before->isLoading());

    const float rates[] = {96000.0f, 44100.0f};
    for (int c = 0; c < changes; ++c) {
      int32_t status = -1;
      std::thread([&]() { status = instance.Reconfigure(1, rates[c]); }).join();
      ASSERT_EQ(status, kPluginDone);
    }
    ASSERT_TRUE(instance.plugin().IsEditorStale());
    // The UI thread's timers run before the host's next idle; the open
    // editor still reaches its hub.
    RunTimers();
    EXPECT_EQ(stale->getPresetHub(), before);
    EXPECT_EQ(instance.root().getRetiredHubCount(), 1u);

    FinishLoad(instance);
    UI::Varnel::MainWindow* editor = Editor(instance);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor, stale) << "rebuilt at the idle";
    PresetHub* hub = instance.root().getPresetHub();
    ASSERT_NE(hub, nullptr);
    EXPECT_NE(hub, before);
    EXPECT_EQ(editor->getPresetHub(), hub);
    EXPECT_EQ(instance.root().getRetiredHubCount(), 0u);
    EXPECT_FALSE(hub->isLoading());
    EXPECT_EQ(Current(instance.set()), All(true)) << "the load outlives the change";
    EXPECT_EQ(hub->getCurrentPresetName(), String(saved.path.c_str()));
    EXPECT_FALSE(hub->isSettingsModified()) << "neither the change nor the restore after it is an edit";
    EXPECT_FALSE(editor->getPresetWindow()->isModified());
    CloseEditor(instance);
  }
}

// The host changes the rate on a thread of its own while the editor is
// open; before its next idle the editor is opened anew on the UI thread (the
// host closes and opens it, or changes the rate again there). The idle
// rebuilds that editor and restores the instance's state: the restore is no
// edit, and an edit made before the change stays one.
TEST(MeteringPresetHub, AnEditorOpenedAgainBeforeTheIdleAfterAnOffThreadChangeSeesNoEditFromTheRestore) {
  enum Before { kReopened, kChangedAgain };
  for (Before before : {kReopened, kChangedAgain})
    for (bool edited : {false, true}) {
      SCOPED_TRACE(std::string(before == kReopened ? "editor reopened" : "second change on the UI thread") +
                   (edited ? ", edited after the load" : ", as loaded"));
      Instance instance(1, 48000.0f);
      ASSERT_EQ(instance.status, kPluginDone);
      SavedPreset saved(instance);
      ASSERT_TRUE(OpenEditor(instance));
      Editor(instance)->getPresetWindow()->onPresetSelected(String(saved.path.c_str()), false);
      FinishLoad(instance);
      ASSERT_EQ(Current(instance.set()), All(true));
      std::vector<unsigned> kept = All(true);
      if (edited) {
        EnumOf(instance.set(), kValues[1]).set(kValues[1].other);
        kept[1] = kValues[1].other;
      }

      int32_t status = -1;
      std::thread([&]() { status = instance.Reconfigure(1, 96000.0f); }).join();
      ASSERT_EQ(status, kPluginDone);
      if (before == kReopened) {
        CloseEditor(instance);
        ASSERT_TRUE(OpenEditor(instance));
      } else {
        ASSERT_EQ(instance.Reconfigure(1, 44100.0f), kPluginDone);
      }
      // The host's idles and the UI thread's timers, as a host runs them.
      for (int i = 0; i < 6; ++i) {
        instance.plugin().RunIdle();
        RunTimers(1);
      }
      UI::Varnel::MainWindow* editor = Editor(instance);
      ASSERT_NE(editor, nullptr);
      PresetHub* hub = instance.root().getPresetHub();
      ASSERT_NE(hub, nullptr);
      EXPECT_EQ(editor->getPresetHub(), hub);
      EXPECT_EQ(instance.root().getRetiredHubCount(), 0u);
      EXPECT_EQ(Current(instance.set()), kept);
      EXPECT_EQ(hub->isSettingsModified(), edited);
      EXPECT_EQ(editor->getPresetWindow()->isModified(), edited);
      CloseEditor(instance);
    }
}
