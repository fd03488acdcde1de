// The suite's and a single module's preset hub across a change of the rate
// while the editor is open, mostly one that a host makes on a thread of its
// own: the editor stays until the next idle rebuilds it, the instance gets a
// new hub for the new elements, and what the user chose in the preset
// manager just before is what the instance holds afterwards.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "PluginCore/Preset/PresetHubBase.h"
#include "ShellTestSupport.h"
#include "Vessaron/plugin/VessaronEditor.h"
#include "plugin-shell/PluginPresets.h"
#include "plugin-shell/editor/ComponentMainWindow.h"
#include "ui/panels/presets/PresetGroupBase.h"
#include "ui/panels/presets/PresetWindowBase.h"
#include "ui/panels/presets/TavroPresetGroup.h"

using namespace ShellTest;

namespace {

// Float parameters of the equalizer element that its presets hold, at two
// settings: the preset's and the instance's before the load.
struct Setting {
  std::string param;
  float preset, other;
};

std::vector<Setting> Settings(Instance& i) {
  std::vector<Setting> out;
  DSP::Element* module = i.set().GetElementPointer(String("Equalizer"));
  Preset::PresetMetadataBase* metadata = i.set().GetPresetMetadata();
  if (!module || !metadata) return out;
  for (const auto& p : module->GetParamMap()) {
    if (p.second.which() != DSP::kParamFloat) continue;
    const auto& f = boost::get<DSP::ElementParam<float>>(p.second);
    const float low = f.GetRange().min, high = f.GetRange().max;
    if (!(high > low) || !metadata->getParamCategory(String("Equalizer"), p.first)) continue;
    out.push_back({p.first.StdString(), low + 0.7f * (high - low), low + 0.2f * (high - low)});
    if (out.size() == 3) break;
  }
  return out;
}

// The equalizer element the set holds now (a rebuild may make it anew).
DSP::Element& Equalizer(Instance& i) { return *i.set().GetElementPointer(String("Equalizer")); }

void SetAll(Instance& i, const std::vector<Setting>& settings, bool preset) {
  for (const Setting& s : settings)
    Equalizer(i).SetParamValue(DSP::kUIThread, String(s.param.c_str()), DSP::ParamValue(preset ? s.preset : s.other));
}
std::vector<float> Current(Instance& i, const std::vector<Setting>& settings) {
  std::vector<float> out;
  for (const Setting& s : settings)
    out.push_back(Equalizer(i).GetFloatParamValue(DSP::kUIThread, String(s.param.c_str())));
  return out;
}
std::vector<float> All(const std::vector<Setting>& settings, bool preset) {
  std::vector<float> out;
  for (const Setting& s : settings) out.push_back(preset ? s.preset : s.other);
  return out;
}

bool OpenEditor(Instance& i) {
  PluginUIRequest r{};
  r.subOperation = 0;
  r.parentView = reinterpret_cast<void*>(0x5a5a);
  return i.Call(28, 1, &r) == kPluginDone && i.plugin().GetEditor();
}
void CloseEditor(Instance& i) {
  PluginUIRequest r{};
  r.subOperation = 1;
  i.Call(28, 1, &r);
}
// The whole-chain preset manager of the open editor, the suite's or a
// module's.
UI::PresetWindowBase* PresetWindow(Instance& i) {
  UI::PresetGroupBase* group = nullptr;
  if (auto* suite = dynamic_cast<SuitePlugin::VessaronEditorWindow*>(i.plugin().GetEditor()))
    group = suite->getGlobalPresetGroup();
  else if (auto* module = dynamic_cast<UI::ComponentMainWindow*>(i.plugin().GetEditor()))
    group = module->getPresetGroup();
  return group ? group->getPresetWindow() : nullptr;
}

// Blocks on the processing slot, as a host runs them.
void ProcessBlocks(Instance& i, int blocks) {
  std::vector<std::vector<float>> audio = Noise(2, 256, 7, 0.1f);
  std::vector<float*> channels{audio[0].data(), audio[1].data()};
  PluginProcessBlock block{};
  block.frames = 256;
  block.channels = channels.data();
  for (int k = 0; k < blocks; ++k) i.Call(22, 0, &block);
}

// How the rate changes while the editor is open.
enum class Change {
  kOffTheUIThread,    // on a thread of the host's: the editor is rebuilt at the next idle
  kOnTheUIThread,     // the editor is rebuilt at once
  kClosedWhileStale,  // off the UI thread, then the host closes the stale editor
};

struct Case {
  const char* file;
  Change change;
  bool processing;  // the host runs audio: a load waits behind the chain's bypass
  int changes;      // rate changes before the next idle
  bool edited;      // the load was applied and the user edited a setting before the change
};

std::string Describe(const Case& c) {
  const char* change = c.change == Change::kOffTheUIThread  ? "off the UI thread"
                       : c.change == Change::kOnTheUIThread ? "on the UI thread"
                                                            : "closed while stale";
  return std::string(c.file) + ", " + change + (c.processing ? ", processing, " : ", idle, ") +
         std::to_string(c.changes) + " changes" + (c.edited ? ", edited" : "");
}

// The user chooses a preset in the open editor's preset manager (and, when
// edited, edits a setting once it is applied); the host changes the rate;
// idles follow, with audio when the host processes. What the instance holds
// afterwards is the preset's settings as the user left them.
void ChooseChangeAndIdle(const Case& c) {
  SCOPED_TRACE(Describe(c));
  PrivateUserFolders folders;
  Instance i(Find(c.file));
  ASSERT_NE(i.core, nullptr);
  const std::vector<Setting> settings = Settings(i);
  ASSERT_FALSE(settings.empty());
  SetAll(i, settings, true);
  const std::string path = folders.Path() + "/Chosen.xml";
  {
    std::shared_ptr<Preset::PresetFileBase> file = i.transform().getPresetFileFactory()->createPresetFile();
    Preset::PresetData data = file->getData();
    Preset::CaptureCurrentValues(data);
    file->saveAs(Util::FilePath(String(path.c_str())), data, true);
  }
  SetAll(i, settings, false);
  i.Pump();
  ASSERT_EQ(Current(i, settings), All(settings, false));

  ASSERT_TRUE(OpenEditor(i));
  PluginEditor* first = i.plugin().GetEditor();
  UI::PresetWindowBase* window = PresetWindow(i);
  ASSERT_NE(window, nullptr);
  Preset::PresetHubBase* before = i.transform().getPresetHub();
  ASSERT_EQ(window->getHub(), before);
  if (c.processing) ProcessBlocks(i, 2);
  window->onPresetFileSelected(String(path.c_str()), false);
  ASSERT_TRUE(before->isPending());
  EXPECT_EQ(i.transform().getPresetChangingBypass(), c.processing);
  std::vector<float> expected = All(settings, true);
  if (c.edited) {
    for (int k = 0; k < 200 && before->isPending(); ++k) {
      i.Pump();
      if (c.processing) ProcessBlocks(i, 4);
    }
    ASSERT_EQ(Current(i, settings), expected);
    ASSERT_FALSE(window->isModified());
    SetAll(i, {settings.front()}, false);
    expected.front() = settings.front().other;
    ASSERT_TRUE(window->isModified());
  }

  const float rates[] = {96000.0f, 44100.0f};
  for (int k = 0; k < c.changes; ++k) {
    PluginAudioConfigRequest config{rates[k], 1};
    int32_t status = -1;
    if (c.change == Change::kOnTheUIThread)
      status = i.Call(17, 1, &config);
    else
      std::thread([&] { status = i.Call(17, 1, &config); }).join();
    ASSERT_EQ(status, kPluginDone);
    if (c.processing) ProcessBlocks(i, 2);
  }
  if (c.change == Change::kOnTheUIThread) {
    ASSERT_NE(PresetWindow(i), nullptr);
    EXPECT_EQ(PresetWindow(i)->getHub(), i.transform().getPresetHub()) << "rebuilt at once";
  } else {
    ASSERT_TRUE(i.plugin().IsEditorStale());
    EXPECT_EQ(i.plugin().GetEditor(), first);
  }
  if (c.change == Change::kClosedWhileStale) CloseEditor(i);

  for (int k = 0; k < 200 && (i.plugin().IsEditorStale() || i.transform().getPresetHub()->isPending()); ++k) {
    i.Pump();
    if (c.processing) ProcessBlocks(i, 4);
  }
  i.Pump();
  Preset::PresetHubBase* hub = i.transform().getPresetHub();
  ASSERT_NE(hub, nullptr);
  EXPECT_FALSE(hub->isPending());
  EXPECT_FALSE(i.transform().getPresetChangingBypass());
  EXPECT_EQ(Current(i, settings), expected) << "the load outlives the change";
  EXPECT_EQ(hub->getGlobalPresetName(), String(path.c_str()));
  if (c.change == Change::kClosedWhileStale) {
    EXPECT_EQ(i.plugin().GetEditor(), nullptr) << "not opened behind the host's back";
    return;
  }
  EXPECT_FALSE(i.plugin().IsEditorStale());
  UI::PresetWindowBase* rebuilt = PresetWindow(i);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->getHub(), hub) << "rebuilt";
  EXPECT_NE(hub, before) << "a new hub for the new elements";
  EXPECT_EQ(rebuilt->isModified(), c.edited) << "neither the change nor the restore after it is an edit";
  CloseEditor(i);
}

}  // namespace

// A preset chosen in the open editor waits for the idle step; a host changes
// the rate on its own thread before that, once or twice. The stale editor is
// rebuilt at the next idle and the newest hub applies the load, after the
// instance's state is back, to the elements the set holds then; the chain's
// bypass is off again.
TEST(PresetHubRenewal, ALoadPendingAcrossARateChangeOffTheUIThreadIsAppliedByTheNewHub) {
  const Case cases[] = {{"TsTavro7", Change::kOffTheUIThread, false, 1, false},
                        {"TsTavro7", Change::kOffTheUIThread, true, 2, false},
                        {"TsTavro7Equalizer", Change::kOffTheUIThread, false, 2, false},
                        {"TsTavro7Equalizer", Change::kOffTheUIThread, true, 1, false}};
  for (const Case& c : cases) ChooseChangeAndIdle(c);
}

// The same load across a change on the UI thread, which rebuilds the editor
// at once, and across one off it after which the host closes the stale
// editor: the editor's close leaves the load to the idle, which applies it
// after the state is back.
TEST(PresetHubRenewal, ALoadPendingWhileTheCoreRebuildsOrTheHostClosesTheEditorIsAppliedAtTheIdle) {
  const Case cases[] = {{"TsTavro7", Change::kOnTheUIThread, true, 1, false},
                        {"TsTavro7Equalizer", Change::kOnTheUIThread, false, 1, false},
                        {"TsTavro7Equalizer", Change::kClosedWhileStale, true, 1, false}};
  for (const Case& c : cases) ChooseChangeAndIdle(c);
}

// Settings edited after a load stay edited across a change off the UI
// thread: the rebuilt preset manager marks the preset modified.
TEST(PresetHubRenewal, SettingsEditedAfterALoadStayEditedAcrossARateChangeOffTheUIThread) {
  const Case cases[] = {{"TsTavro7", Change::kOffTheUIThread, false, 1, true},
                        {"TsTavro7Equalizer", Change::kOffTheUIThread, true, 1, true}};
  for (const Case& c : cases) ChooseChangeAndIdle(c);
}

// A host changes the rate on its own thread with no editor open, opens the
// editor (on the hub made for the new elements), and changes the rate on its
// thread again before any idle. The open editor's hub must outlive the
// second renewal: the user's load in it is applied after the idle, by the
// newest hub.
TEST(PresetHubRenewal, AnEditorOpenedBetweenTwoChangesOffTheUIThreadKeepsItsHubUntilTheIdle) {
  for (const char* file : {"TsTavro7", "TsTavro7Equalizer"}) {
    SCOPED_TRACE(file);
    PrivateUserFolders folders;
    Instance i(Find(file));
    ASSERT_NE(i.core, nullptr);
    const std::vector<Setting> settings = Settings(i);
    ASSERT_FALSE(settings.empty());
    SetAll(i, settings, true);
    const std::string path = folders.Path() + "/Chosen.xml";
    {
      std::shared_ptr<Preset::PresetFileBase> preset = i.transform().getPresetFileFactory()->createPresetFile();
      Preset::PresetData data = preset->getData();
      Preset::CaptureCurrentValues(data);
      preset->saveAs(Util::FilePath(String(path.c_str())), data, true);
    }
    SetAll(i, settings, false);
    i.Pump();

    auto changeOffTheUIThread = [&](float rate) {
      PluginAudioConfigRequest config{rate, 1};
      int32_t status = -1;
      std::thread([&] { status = i.Call(17, 1, &config); }).join();
      return status;
    };
    ASSERT_EQ(changeOffTheUIThread(96000.0f), kPluginDone);
    ASSERT_TRUE(OpenEditor(i));
    UI::PresetWindowBase* window = PresetWindow(i);
    ASSERT_NE(window, nullptr);
    Preset::PresetHubBase* shown = window->getHub();
    ASSERT_EQ(shown, i.transform().getPresetHub());
    ASSERT_EQ(changeOffTheUIThread(44100.0f), kPluginDone);
    ASSERT_TRUE(i.plugin().IsEditorStale());
    // The stale editor still works on the hub it shows.
    window->onPresetFileSelected(String(path.c_str()), false);
    EXPECT_TRUE(shown->isPending());

    for (int k = 0; k < 200 && (i.plugin().IsEditorStale() || i.transform().getPresetHub()->isPending()); ++k)
      i.Pump();
    i.Pump();
    EXPECT_FALSE(i.plugin().IsEditorStale());
    EXPECT_EQ(Current(i, settings), All(settings, true)) << "the load outlives the changes";
    ASSERT_NE(PresetWindow(i), nullptr);
    EXPECT_EQ(PresetWindow(i)->getHub(), i.transform().getPresetHub()) << "rebuilt on the newest hub";
    CloseEditor(i);
  }
}
