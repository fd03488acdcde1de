/*
 * Drives the metering editor as a host would, through the plug-in's dispatch entry, on a headless
 * window platform with private preferences. The first tests call free functions for the refresh
 * interval, the update check, the updater's start and the tool windows to open. The rest share a
 * fixture that creates and initialises one plug-in instance; a test changes parameters or
 * preferences, opens the editor, acts on its windows and reads back parameters, recorded resize
 * requests or files written by small shell scripts. Deferred work runs only when a test pumps
 * events, idles the plug-in or runs due timers, so the order of those calls matters.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PluginCore/tests/PluginTestSupport.h"
#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/ResourceManager.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Transform.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Editor/MainWindow.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/MeteringEditorHost.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Editor/Overview.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Editor/ResizeButton.h"
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetHub.h"
#include "PluginCore/Preset/PresetDSPOperations.h"
#include "ui/core/RunLoop.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/PresetWindow/PresetExplorerView.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/PresetWindow/PresetWindow.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/LevelArea.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/MultiLevelMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Options/OptionWindow.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrum/SpectrumArea.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrum/SpectrumView.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/panels/dialogs/OptionTabBase.h"
#include "devtools/ConsoleCommand.h"
#include "ui/design/DesignPanel.h"
#include "ui/design/mode/Design.h"
#include "ui/widgets/saffron/SaffronDialogButton.h"
#include "ui/widgets/saffron/SaffronProperTab.h"
#include "controller/Param.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/LayoutFile.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/core/WindowAnimator.h"
#include "ui/widgets/ToolTip.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/controls/PixmapButton.h"

namespace {

using UI::Varnel::MainWindow;

// ---- Free functions ----------------------------------------------------------------------

TEST(MeteringRefresh, IntervalIsTheRoundedPeriodOfTheClampedRate) {
  // The rate is held between 5 and 60 before the period is taken: 2 gives 1000 / 5 = 200, and 100
  // gives 1000 / 60 = 16.7, rounded to 17. 48 gives 20.8 and so 21, which a truncating division
  // would miss. A NaN must come out as the longest interval.
  const struct {
    float fps;
    uint32_t ms;
  } rows[] = {{2, 200}, {5, 200}, {30, 33}, {60, 17}, {100, 17}, {8, 125}, {48, 21},
              {std::numeric_limits<float>::quiet_NaN(), 200}};
  for (const auto& r : rows) EXPECT_EQ(UI::Varnel::RefreshIntervalForFps(r.fps), r.ms) << r.fps;
}

// The age must exceed the interval's limit, not just reach it: for interval 1, 86400 seconds is
// not due and 86401 is. Interval 2 has the limit 604800 and interval 3 has 2678400, which is 31
// days. With 0, 4 or no interval stored no check is due, however old the last one is; with
// interval 1 and no recorded check, one is due at once.
TEST(MeteringUpdateCheck, IsDueOnlyPastTheChosenInterval) {
  PluginTest::UsePrivatePreferences();
  Util::ConfigFile updater(String("com.tessaly.metering-update-test"));
  const uint64_t now = 1700000000;
  const struct {
    int interval;  // -1: unset
    int64_t sinceLast;  // -1: no last check
    bool due;
  } rows[] = {{-1, -1, false},     {0, 999999999, false}, {1, -1, true},       {1, 86400, false},
              {1, 86401, true},    {2, 604800, false},    {2, 604900, true},   {3, 2678400, false},
              {3, 2678500, true},  {4, 999999999, false}};
  for (const auto& r : rows) {
    // Both keys go first because the same store serves all rows; a value left by the row before
    // would turn a row's -1 into a set key.
    updater.RemoveKey(String("UpdateInterval"));
    updater.RemoveKey(String("LastUpdateCheckTime"));
    if (r.interval >= 0) updater.SetInt(String("UpdateInterval"), r.interval);
    if (r.sinceLast >= 0) updater.SetUInt(String("LastUpdateCheckTime"), unsigned(now - uint64_t(r.sinceLast)));
    EXPECT_EQ(UI::Varnel::IsUpdateCheckDue(updater, now), r.due) << r.interval << " " << r.sinceLast;
  }
  EXPECT_EQ(UI::Varnel::UpdaterDomain(), String("com.Tessaly.Updater"));
}

// Supplies a throwaway updater program: a shell script that writes its argument count and then its
// arguments to a file, each followed by a bar. One argument -silent therefore reads back as
// "1|-silent|", and no argument as "0|".
class Updater : public ::testing::Test {
 protected:
  Updater() {
    char pattern[] = "/tmp/metering-updater-XXXXXX";
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // not a string literal.
    dir = mkdtemp(pattern);
    script = dir + "/updater";
    out = dir + "/args";
    std::ofstream s(script);
    s << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << out << "'\n";
    s.close();
    ::chmod(script.c_str(), 0755);
  }
  ~Updater() override {
    // The updater paths are process-wide and outlive the test, so they are emptied here. The two
    // files go before the directory, because rmdir removes only an empty one.
    UI::Varnel::SetUpdaterPaths(String(), String());
    std::remove(out.c_str());
    std::remove(script.c_str());
    ::rmdir(dir.c_str());
  }
  // Waits for the spawned process to end before it opens the output, so the script has finished
  // writing. A failed start returns its own text, which can't be confused with a run that had no
  // arguments.
  std::string runAndRead(bool silent) {
    const pid_t pid = UI::Varnel::SpawnUpdater(String(script.c_str()), silent);
    if (pid <= 0) return "not started";
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string dir, script, out;
};

TEST_F(Updater, StartsWithoutAShellAndPassesSilentAsItsOnlyArgument) {
  EXPECT_EQ(runAndRead(true), "1|-silent|");
  EXPECT_EQ(runAndRead(false), "0|");
  // A path with a space and a shell character is one program name.
  const std::string odd = dir + "/up date;x";
  ASSERT_EQ(std::rename(script.c_str(), odd.c_str()), 0);
  // The member follows the rename, so the next run starts the renamed file and the destructor
  // still finds it to delete.
  script = odd;
  EXPECT_EQ(runAndRead(true), "1|-silent|");
}

// A start that can't happen has to show in the return value: false from LaunchUpdater for an unset
// path and for a path with no file behind it, and -1 in place of a process id from SpawnUpdater
// for an empty path.
TEST_F(Updater, NothingStartsWhenNoneIsSetOrTheProgramIsMissing) {
  UI::Varnel::SetUpdaterPaths(String(), String());
  EXPECT_FALSE(UI::Varnel::LaunchUpdater(true));
  EXPECT_FALSE(UI::Varnel::LaunchUpdater(false));
  UI::Varnel::SetUpdaterPaths(String((dir + "/missing").c_str()), String());
  EXPECT_FALSE(UI::Varnel::LaunchUpdater(true));
  EXPECT_EQ(UI::Varnel::SpawnUpdater(String(), true), -1);
}

// The rows fix two rules, in which an unset key counts as true. The preset window opens if it is
// to show at startup, or if an editor was open before and the window was visible then. The options
// window opens only if an editor was open before and it was visible then. So 0, 1, 1 opens nothing
// on a first opening, while 1, 0, 0 opens the presets on a later one.
TEST(MeteringToolWindows, OpenAtStartupByThePreferencesAndTheFirstOpening) {
  PluginTest::UsePrivatePreferences();
  Util::ConfigFile prefs(String("com.tessaly.metering-tools-test"));
  // -1: the key unset.
  const struct {
    int showAtStartup, presetVisible, optionVisible;
    bool before;
    bool presets, options;
  } rows[] = {
      {-1, -1, -1, false, true, false}, {-1, -1, -1, true, true, true},  {0, 1, 1, false, false, false},
      {0, 1, 0, true, true, false},     {0, 0, 1, true, false, true},    {1, 0, 0, true, true, false},
      {0, -1, -1, true, true, true},
  };
  for (const auto& r : rows) {
    const char* keys[] = {"PresetShowAtStartup", "GlobalPresetDialogVisible", "GlobalOptionDialogVisible"};
    const int values[] = {r.showAtStartup, r.presetVisible, r.optionVisible};
    for (int k = 0; k < 3; ++k) {
      // Removing the key before the optional write keeps an unset entry from seeing the value of
      // an earlier row.
      prefs.RemoveKey(String(keys[k]));
      if (values[k] >= 0) prefs.SetBool(String(keys[k]), values[k] != 0);
    }
    const UI::Varnel::ToolWindowsAtOpening open = UI::Varnel::ToolWindowsToOpen(prefs, r.before);
    EXPECT_EQ(open.presets, r.presets) << r.showAtStartup << r.presetVisible << r.optionVisible << r.before;
    EXPECT_EQ(open.options, r.options) << r.showAtStartup << r.presetVisible << r.optionVisible << r.before;
  }
}

// ---- The editor ----------------------------------------------------------------------------

class MeteringDefinition : public PluginTest::ProbeDefinition {
 public:
  // The tests' arithmetic starts from this 980 by 620: a drag by 40 and -20 is expected to store
  // 1020 by 600.
  uint32_t GetEditorWidth() const override { return 980; }
  uint32_t GetEditorHeight() const override { return 620; }
  // These limits are repeated as plain numbers in ResizablePlugin::requestEditorResize, so a
  // change here needs the same change there.
  checked_value<uint32_t> GetMinEditorWidth() const override { return checked_value<uint32_t>(698); }
  checked_value<uint32_t> GetMaxEditorWidth() const override { return checked_value<uint32_t>(3000); }
  checked_value<uint32_t> GetMinEditorHeight() const override { return checked_value<uint32_t>(530); }
  checked_value<uint32_t> GetMaxEditorHeight() const override { return checked_value<uint32_t>(2100); }
  String GetModuleID() const override { return String("com.tessaly.metering-editor-test"); }
  String GetHelpFilePath() const override { return String(helpFile.c_str()); }
  static std::string helpFile;
};
// Static, because the factory keeps one definition for the whole process and a test can't reach it
// to set a path. A test fills this before it opens the editor and clears it afterwards, so later
// tests see no help file.
std::string MeteringDefinition::helpFile;

// A plug-in object whose host may allow resizing; requests are clamped to
// the definition's limits and applied to the editor as a host would.
class ResizablePlugin : public Plugin, public UI::MeteringEditorHost {
 public:
  using Plugin::Plugin;
  bool hostAllowsEditorResize() override { return allowResize; }
  // Records the size after clamping, so the tests compare with what a host would grant: a request
  // for 6020 by 5600 is stored as 3000 by 2100. The editor is resized inside the call unless
  // resizeLater is set, and only if there is an editor.
  int32_t requestEditorResize(int32_t w, int32_t h) override {
    w = std::max(698, std::min(3000, w));
    h = std::max(530, std::min(2100, h));
    requests.push_back(UI::Size(w, h));
    if (PluginEditor* e = GetEditor(); e && !resizeLater) e->resizeEditor(w, h);
    return 0;
  }
  // A host that resizes the editor after the request returns.
  bool resizeLater = false;
  void setLowLatencyBuffers(bool enabled) override { lowLatency.push_back(enabled); }
  static bool allowResize;
  std::vector<UI::Size> requests;
  std::vector<bool> lowLatency;
};
// One value for all instances, so a test can switch it before opening; the fixture's destructor
// puts it back to true.
bool ResizablePlugin::allowResize = true;

class MeteringFactory : public PluginFactory {
 public:
  const PluginDefinition& GetDefinition() const override { return definition_; }
  PluginCore* CreatePlugin(HostCallback cb, uint64_t ctx, const String& folder, const PluginLaunchOptions& options,
                           int32_t config, float rate, bool flag, bool track) override {
    // The fixture's plugin() casts to this type without a check, so the factory has to go on
    // creating it.
    return new ResizablePlugin(*this, cb, ctx, folder, options, config, rate, flag, track);
  }
  std::unique_ptr<DSP::TransformBase> CreateTransform(Plugin& plugin) override {
    // The transform is also where the tests find the instance's preset hub, through
    // getPresetHub().
    return std::unique_ptr<DSP::TransformBase>(new DSP::Transform(&plugin, Preset::PresetHub::RootOps()));
  }
  std::unique_ptr<PluginEditorCanvas> CreateEditorCanvas(Plugin& plugin) override {
    return UI::createPluginEditorCanvas(plugin);
  }
  std::unique_ptr<PluginEditor> CreateEditor(PluginEditorCanvas& canvas, void* parent, const int32_t position[2],
                                             Plugin& plugin, const PluginEditorNativeState& state) override {
    // The fixture's window() relies on MainWindow being the editor type made here.
    return UI::createPluginEditor<MainWindow>(canvas, parent, position, plugin, state);
  }

 private:
  MeteringDefinition definition_;
};

// Returns the same factory for any launch options. The local static is built on the first call and
// lasts to the end of the process, so instances may keep referring to it.
PluginFactory* MeteringLookup(const PluginLaunchOptions&) {
  static MeteringFactory factory;
  return &factory;
}

// Sends one operation through the entry point that a host uses. Slot 0 is the processing slot,
// where a parameter value waits for the next block; the tests use slot 1 for calls from the UI
// thread.
int32_t Call(uint32_t op, uint32_t slot, PluginCore* core, void* block) {
  return PluginCoreDispatch(&MeteringLookup, kPluginInterfaceMagic, op, slot, core, block, 0);
}

// Makes several passes, so that an event posted while an earlier one is handled can still be taken
// before the test goes on.
void pump() {
  for (int i = 0; i < 4; ++i) UI::Native::processPendingEvents();
}

// Owns one plug-in instance, created and initialised on slot 1 but with no editor open. Tests can
// therefore set parameters and preferences first and then call open(). The accessors that go
// through plugin() need a live core, and window() is null while no editor exists.
class MeteringEditor : public ::testing::Test {
 protected:
  // The platform, the private preferences and the replaced displays are in place before the
  // instance is made, so nothing it reads comes from the user's machine. Empty updater paths keep
  // an opening from starting a program unless the test names one.
  MeteringEditor() {
    UI::Native::getHeadlessPlatform();
    PluginTest::UsePrivatePreferences();
    UI::Varnel::SetUpdaterPaths(String(), String());
    previousDisplays = UI::setDisplaySource(&displays);
    // Clears the fields of the host's request that are not set below, since the block is a plain
    // member without an initialiser.
    std::memset(&create, 0, sizeof create);
    create.hostCallback = &PluginTest::HostRecorder::Callback;
    create.hostContext = uint64_t(uintptr_t(&host));
    create.launchOptions.hostFormat = kHostFormatVST3;
    // The create call hands back the new instance through this pointer, which is how core gets its
    // value.
    create.instanceOut = &core;
    create.sampleRate = 48000.0f;
    create.channelConfig = 1;
    EXPECT_EQ(Call(1, 1, nullptr, &create), kPluginDone);
    if (core) {
      EXPECT_EQ(Call(5, 1, core, nullptr), kPluginDone);
    }
    // The keys decide which tool windows open and where, so each test starts with them unset. This
    // has to follow the creation, because prefs() reaches the store through the instance.
    for (const char* key : {"PresetShowAtStartup", "GlobalPresetDialogVisible", "GlobalOptionDialogVisible",
                            "PresetManagerX", "PresetManagerY", "OptionWindowX", "OptionWindowY"})
      prefs().RemoveKey(String(key));
  }
  ~MeteringEditor() override {
    // The instance goes first, while the display source is still installed. The source is a member
    // of this fixture, so leaving it installed would leave the UI with a dangling pointer after
    // the test.
    if (core) Call(7, 1, core, nullptr);
    pump();
    UI::setDisplaySource(previousDisplays);
    ResizablePlugin::allowResize = true;
  }
  // Two static casts, since the handle is a PluginCore: down to Plugin, then to the class that
  // MeteringFactory creates. Neither is checked at run time.
  ResizablePlugin& plugin() { return *static_cast<ResizablePlugin*>(static_cast<Plugin*>(core)); }
  Util::ConfigFile& prefs() { return plugin().GetPreferences(); }
  MainWindow* window() { return static_cast<MainWindow*>(plugin().GetEditor()); }
  bool open() { return plugin().instantiateUI(nullptr, 0, 0, 0, 0, false, false); }
  // Pumps after the close so that window work put off by it is done before the test checks or
  // reopens.
  void close() {
    plugin().CloseEditor(true);
    pump();
  }
  // The cast to a reference throws if the set has another type, so a wrong set fails the test at
  // this point.
  DSP::DSPSet& set() { return dynamic_cast<DSP::DSPSet&>(plugin().GetDSPSet()); }
  Controller::ControllerSet& global() { return *set().GetGlobal()->GetControllerSet(); }
  float dirtyFlag() { return global().getFloatController(String("Global Dirty Flag"))->get(); }
  UI::Point originOf(UI::Native::HostWindow* h) {
    const UI::Rect r = h->getContentRect();
    return UI::Point(r.left, r.top);
  }
  // The screen position of the editor's view; a tool window's stored offset is measured from it.
  UI::Point mainOrigin() { return UI::Native::getViewScreenOrigin(window()->getCurrentFrame()); }

  UI::HeadlessDisplaySource displays{{UI::DisplayInfo{1, 0, 0, 1600, 1000}}};
  UI::DisplaySource* previousDisplays = nullptr;
  PluginTest::HostRecorder host;
  PluginCreateBlock create;
  PluginCore* core = nullptr;
};

// With the tool window keys unset and no earlier editor, the preset manager opens and the options
// window stays closed. The test also pins down which settings the opening applies at once: tool
// tips, animation and the host's low latency buffers.
TEST_F(MeteringEditor, OpensWithTheOverviewAndThePresetManagerOnly) {
  ASSERT_TRUE(open());
  MainWindow* w = window();
  ASSERT_NE(w, nullptr);
  UI::Frame* frame = w->getCurrentFrame();
  EXPECT_EQ(frame->getRootWindow(), w->getOverview());
  EXPECT_EQ(w->getOverview()->getName(), String("Varnel Overview"));
  EXPECT_EQ(w->getOverview()->getSize(), UI::Size(980, 620));
  EXPECT_TRUE(w->getResizeButton()->isVisible());
  // Edges are inclusive, so the last column of a 980 wide editor is 979 and the last row of 620 is
  // 619: the handle touches the corner.
  EXPECT_EQ(w->getResizeButton()->getRect().right, 979);
  EXPECT_EQ(w->getResizeButton()->getRect().bottom, 619);
  EXPECT_TRUE(set().editorOpened);
  // Tool tips on by default, wrapped at 400 pixels; the setting switches them.
  auto* tip = dynamic_cast<UI::ToolTip*>(w->getCanvas().getToolTipWindow());
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->maxWidth, 400);
  global().getBoolController(String("Global Enable ToolTips"))->set(false);
  EXPECT_EQ(w->getCanvas().getToolTipWindow(), nullptr);
  global().getBoolController(String("Global Enable ToolTips"))->set(true);
  // Switching the tips back on has to bring back the same window, so the width limit set on it
  // still holds.
  EXPECT_EQ(w->getCanvas().getToolTipWindow(), tip);
  UI::WindowAnimator* animator = w->getDSPFrame()->getWindowAnimator();
  ASSERT_NE(animator, nullptr);
  global().getBoolController(String("Global Enable Animation"))->set(false);
  global().getBoolController(String("Global Enable Animated Focus"))->set(false);
  EXPECT_FALSE(animator->isEnabled());
  EXPECT_FALSE(animator->isFocusRingMotionEnabled());
  // Only the focus setting is switched back on. The ring's motion must follow it while the general
  // animation is still off, which shows the two settings are independent.
  global().getBoolController(String("Global Enable Animated Focus"))->set(true);
  EXPECT_TRUE(animator->isFocusRingMotionEnabled());
  // The list holds exactly one entry: opening asks the host for low latency buffers once, and none
  // of the parameter changes above asks again.
  EXPECT_EQ(plugin().lowLatency, std::vector<bool>({true}));

  ASSERT_TRUE(w->getPresetHost()->isVisible());
  EXPECT_FALSE(w->getOptionHost()->isVisible());
  EXPECT_EQ(originOf(w->getPresetHost()), mainOrigin() + UI::Point(100, 100));
  EXPECT_FALSE(w->getPresetWindow()->isCompact());
  // Raised to the host window's minimum content size.
  EXPECT_GE(w->getPresetHost()->getContentRect().width(), 610);
  EXPECT_GE(w->getPresetHost()->getContentRect().height(), 450);
  // Shown floating with its tree loaded and the hub's current preset selected.
  EXPECT_TRUE(w->getPresetWindow()->getExplorer()->isLoaded());
  EXPECT_TRUE(w->getPresetWindow()->isVisible());
  EXPECT_EQ(w->getPresetWindow()->getExplorer()->getSelectedFiles(),
            std::vector<String>{w->getPresetHub()->getCurrentPresetName()});

  // The overview's buttons toggle the tools; a close stores the offset.
  w->getOverview()->presetsRequested();
  // The preset window's close is put off, and its offset is stored when it runs. Without the pump
  // the two keys would still be unset and read as -1.
  pump();
  EXPECT_EQ(prefs().GetInt(String("PresetManagerX"), -1), 100);
  EXPECT_EQ(prefs().GetInt(String("PresetManagerY"), -1), 100);
  w->getOverview()->optionsRequested();
  ASSERT_TRUE(w->getOptionHost()->isVisible());
  EXPECT_EQ(w->getOptionHost()->getContentRect().width(), 580);
  EXPECT_EQ(w->getOptionHost()->getContentRect().height(), 320);
}

// The main frame's layout is the metering editor's own: every window it names
// is one the frame holds, and loading it reports nothing.
TEST_F(MeteringEditor, TheMainLayoutFindsEveryWindowItNames) {
  ASSERT_TRUE(open());
  UI::Frame* frame = window()->getCurrentFrame();
  ASSERT_EQ(frame->getLayoutName(), String("Layout_MainWindow"));
  const Util::ResourceManager::Resource resource =
      Util::ResourceManager::GetInstance().GetResource(String("UI/Layout/Layout_MainWindow.layout"));
  ASSERT_NE(resource.data, nullptr);
  const std::string text(reinterpret_cast<const char*>(resource.data), resource.size);
  std::vector<std::string> named;
  // The layout is searched as plain text. A name runs from the end of this mark to the next quote,
  // and each search starts one character past the last hit so that it moves on.
  const std::string mark = "<Child Name=\"";
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
    const size_t begin = at + mark.size();
    named.push_back(text.substr(begin, text.find('"', begin) - begin));
  }
  // An empty list would let the loop below pass without a single check.
  ASSERT_FALSE(named.empty());
  for (const std::string& name : named)
    EXPECT_NE(frame->findTopLevelWindow(String(name.c_str())), nullptr) << name;

  std::vector<std::string> reports;
  // The sink is shared by the process and captures a local vector by reference, so it is replaced
  // by an empty one right after the load, before any check.
  UI::LayoutFile::setDiagnosticSink([&reports](const String& t) { reports.push_back(t.StdString()); });
  const bool loaded = frame->loadLayout();
  UI::LayoutFile::setDiagnosticSink(UI::LayoutFile::DiagnosticSink());
  EXPECT_TRUE(loaded);
  EXPECT_EQ(reports, std::vector<std::string>());
  // The load must also leave the overview at the editor's size.
  EXPECT_EQ(window()->getOverview()->getSize(), UI::Size(980, 620));
}

// Each tool window's frame has a context menu for its widgets: a right click
// on the preset explorer offers its two folder commands.
TEST_F(MeteringEditor, TheToolWindowsWidgetsOpenTheirFramesContextMenu) {
  ASSERT_TRUE(open());
  EXPECT_NE(UI::getActiveMenu(window()->getOptionHost()->getFrame()), nullptr) << "options";
  UI::PresetExplorerView* explorer = window()->getPresetWindow()->getExplorer();
  ASSERT_NE(explorer, nullptr);
  // The press is what fills and opens the menu, so it comes before the lookup of the frame's
  // active menu.
  ASSERT_TRUE(explorer->onMouseRightPress(UI::Point(10, 10), 0)) << "no menu to open";
  UI::Menu* menu = UI::getActiveMenu(window()->getPresetHost()->getFrame());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->getItemCount(), 2u);
  EXPECT_EQ(menu->getItemText(0)->getText(), String("Expand All Folders"));
  EXPECT_EQ(menu->getItemText(1)->getText(), String("Collapse All Folders"));
  // Takes the menu down again, so that the fixture does not destroy the editor with a menu still
  // open.
  menu->hide();
}

// Visibility is stored at the editor's close and read at the next opening. The second half stores
// offsets that would put the options window far off the display, to show that the position is
// corrected when it opens.
TEST_F(MeteringEditor, AReopenedEditorRestoresItsToolWindowsAndKeepsThemOnScreen) {
  ASSERT_TRUE(open());
  window()->getOverview()->optionsRequested();
  ASSERT_TRUE(window()->getOptionHost()->isVisible());
  // Closed just before the editor: the close has not run yet, the window counts as closed.
  window()->togglePresetManager();
  close();
  // The toggle was not followed by a pump, so the preset window's close was still waiting when the
  // editor closed. It must be stored as hidden all the same.
  EXPECT_FALSE(prefs().GetBool(String("GlobalPresetDialogVisible"), true));
  EXPECT_TRUE(prefs().GetBool(String("GlobalOptionDialogVisible"), false));

  // Offsets stored by an editor on a far larger screen.
  prefs().SetBool(String("PresetShowAtStartup"), false);
  prefs().SetInt(String("OptionWindowX"), 5000);
  prefs().SetInt(String("OptionWindowY"), -3000);
  ASSERT_TRUE(open());
  EXPECT_FALSE(window()->getPresetHost()->isVisible());
  ASSERT_TRUE(window()->getOptionHost()->isVisible());
  const UI::Rect r = window()->getOptionHost()->getContentRect();
  EXPECT_GE(r.left, 0);
  EXPECT_GE(r.top, 0);
  // The display covers 0 to 1599 and 0 to 999 with inclusive edges. The stored 5000 and -3000 must
  // end up inside, on all four sides.
  EXPECT_LE(r.right, 1599);
  EXPECT_LE(r.bottom, 999);
}

// The options tool window carries the options window inside its frame's
// margins; the tab shown last comes back with the next editor, and Reset
// asks the editor for a refresh.
TEST_F(MeteringEditor, TheOptionsToolWindowCarriesTheOptionWindowAndItsLastTab) {
  // With no remembered tab the window has to start at tab 0, which is checked before another tab
  // is chosen.
  prefs().RemoveKey(String("LastOptionTab"));
  ASSERT_TRUE(open());
  window()->getOverview()->optionsRequested();
  UI::OptionWindow* options = window()->getOptionWindow();
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->getName(), String("Preset"));
  ASSERT_NE(options->getParent(), nullptr);
  EXPECT_EQ(options->getParent()->getName(), String("Option Frame"));
  // Left, right, top, bottom with inclusive edges: a window of 529 by 253 at 26, 17 inside its
  // frame.
  EXPECT_EQ(options->getRect(), UI::Rect(26, 26 + 529 - 1, 17, 17 + 253 - 1));
  EXPECT_TRUE(options->isVisible());
  EXPECT_EQ(options->getCurrentTab(), 0u);

  options->getTabHeader(2)->click();
  auto& hold = *set().GetElement(String("Input/Output Level"))->GetEnumController(String("Peak Hold Time"));
  // A value other than the default, so that the 3 read after the click can only come from the
  // reset.
  hold.set(0);
  // Clears a refresh that opening the window or setting the value may have asked for; what is
  // pending after the click then belongs to the reset.
  plugin().ClearEditorRefreshPending();
  options->getResetButton()->click();
  EXPECT_EQ(hold.get(), 3u);
  EXPECT_TRUE(plugin().IsEditorRefreshPending());
  close();

  ASSERT_TRUE(open());
  EXPECT_EQ(window()->getOptionWindow()->getCurrentTab(), 2u);
}

// The levels panel shows the plug-in's own level element: its pause reaches
// the element of this instance's set, its reset the overview.
TEST_F(MeteringEditor, TheLevelsPanelMetersThePluginsLevelElement) {
  const String remembered(UI::IOLevelMeter::kRememberedIntegratedKey);
  // Stored before the editor opens, because the meter that is to show it is created with the
  // editor.
  prefs().SetFloat(remembered, 0.25f);
  ASSERT_TRUE(open());
  // Index 3 is Overview::kLevels. The cast also checks that the panel there is the full level
  // panel.
  auto* panel = dynamic_cast<UI::LevelPanel*>(window()->getOverview()->getPanel(3));
  ASSERT_NE(panel, nullptr);
  UI::LevelArea* area = panel->getArea();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(panel->getContent(), area);
  EXPECT_EQ(area->getName(), String("Hud Level"));
  EXPECT_EQ(area->getMeter()->channelCount(), 2u);
  // The integrated meter remembers through the plug-in's settings.
  EXPECT_EQ(area->getMeter()->levelMeter(1)->getRememberedIntegrated(), checked_value<float>(0.25f));
  global().getBoolController(String("Level Pause"))->set(true);
  EXPECT_TRUE(set().GetLevel()->IsPaused());
  int resets = 0;
  panel->reset.connect([&]() { ++resets; });
  area->getResetButton()->clicked();
  EXPECT_EQ(resets, 1);
  // Counted from the present value, as the meter may have refreshed before; one idle step of the
  // panel has to add exactly one refresh.
  const unsigned refreshes = area->getMeterRefreshCount();
  panel->onIdle();
  EXPECT_EQ(area->getMeterRefreshCount(), refreshes + 1);
}

// The spectrum panel's axes are the plug-in state's ranges, its view shows
// the plug-in's spectrum element and its scale types are the plug-in's
// preferences.
TEST_F(MeteringEditor, TheSpectrumPanelShowsThePluginsSpectrumOverTheStateRanges) {
  // The stored type has to be there before the opening, since the area takes it up while it is
  // built; 3 reads back as the logarithmic scale below.
  prefs().SetInt(String("SpectrumFreqScaleType"), 3);
  ASSERT_TRUE(open());
  auto* panel = dynamic_cast<UI::SpectrumPanel*>(window()->getOverview()->getPanel(2));
  ASSERT_NE(panel, nullptr);
  UI::SpectrumArea* area = panel->getArea();
  ASSERT_NE(area, nullptr);
  Controller::ControllerSet& state = *set().GetState()->GetControllerSet();
  // The pointers are compared, not the values: the axis must use the state's own parameter, so a
  // range moved on either side shows on the other.
  EXPECT_EQ(area->getMagScale()->lowParam, state.getFloatController(String("Spectrum Magnitude Range Minimum")));
  EXPECT_EQ(area->getFreqScale()->highParam, state.getFloatController(String("Spectrum Frequency Range Maximum")));
  EXPECT_EQ(area->getView()->meter, set().GetSpectrum());
  EXPECT_EQ(area->getView()->sampleRate, 48000.0f);
  EXPECT_EQ(area->getFreqScale()->scaleType, UI::FreqScaleType::Log);
  // The choice's number is not what gets stored: choice 4 leaves 1 in the preferences.
  area->applyMagnitudeChoice(checked_value<unsigned int>(4));
  EXPECT_EQ(prefs().GetInt(String("SpectrumMagScaleType"), -1), 1);
  prefs().RemoveKey(String("SpectrumMagScaleType"));
  prefs().RemoveKey(String("SpectrumFreqScaleType"));
}

TEST_F(MeteringEditor, EveryOtherParameterChangeMarksTheStateDirty) {
  ASSERT_TRUE(open());
  MainWindow* w = window();
  // Changes of these names must leave the flag alone. The flag itself is among them, since marking
  // the state on its change would feed on itself. Width and height are too, because a resize marks
  // the state only when the drag ends.
  const char* quiet[] = {"Global Dirty Flag", "Integrated Loudness Value", "Loudness Overflow",
                         "Global Main Window Width", "Global Main Window Height"};
  auto* dirty = global().getFloatController(String("Global Dirty Flag"));
  for (const char* name : quiet) {
    // A known value before each call, so that a write by the call shows as a difference.
    dirty->set(0.25f);
    w->onParameterChanged(0, String(name));
    EXPECT_EQ(dirtyFlag(), 0.25f) << name;
  }
  w->getPresetWindow()->setModified(false);
  w->onParameterChanged(0, String("Integrated Loudness Value"));
  EXPECT_FALSE(w->getPresetWindow()->isModified());

  std::vector<float> seen;
  // Each marking writes a new pseudo-random number, so a listener sees a change every time. Two
  // equal draws in a row can happen, which is why only four equal ones count as a failure.
  for (int i = 0; i < 4; ++i) {
    // A value the pseudo-random source never gives (it steps by 1/32767).
    dirty->set(0.123456f);
    w->onParameterChanged(0, String("Global FPS"));
    seen.push_back(dirtyFlag());
    EXPECT_NE(seen.back(), 0.123456f);
  }
  // Fresh values: not one constant.
  EXPECT_FALSE(seen[0] == seen[1] && seen[1] == seen[2] && seen[2] == seen[3]);
  EXPECT_TRUE(w->getPresetWindow()->isModified());
}

// The timer's interval has to follow the parameter while the editor is open, without a reopen: 60
// gives 17 ms and 5 gives 200 ms. The 33 ms at the start is the rounded period of 30 frames a
// second.
TEST_F(MeteringEditor, TheRefreshTimerFollowsTheFrameRate) {
  ASSERT_TRUE(open());
  UI::Native::HostWindow* main = window()->getHostWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->getIdleInterval().get(), 33u);
  auto* fps = global().getFloatController(String("Global FPS"));
  fps->set(60.0f);
  EXPECT_EQ(main->getIdleInterval().get(), 17u);
  fps->set(5.0f);
  EXPECT_EQ(main->getIdleInterval().get(), 200u);
}

TEST_F(MeteringEditor, ResizeDragsAddToTheStoredSizeWithinTheLimits) {
  ASSERT_TRUE(open());
  MainWindow* w = window();
  // Opening only notes that the stored size is still to be requested. The first idle step sends
  // it, once, and clears the note.
  EXPECT_TRUE(w->isInitialResizePending());
  w->onIdle();
  EXPECT_FALSE(w->isInitialResizePending());
  ASSERT_EQ(plugin().requests, std::vector<UI::Size>({UI::Size(980, 620)}));

  auto* width = global().getFloatController(String("Global Main Window Width"));
  auto* height = global().getFloatController(String("Global Main Window Height"));
  // A movement of zero must not reach the host, so the count stays at the one initial request.
  w->onResizeDrag(UI::Point(0, 0));
  EXPECT_EQ(plugin().requests.size(), 1u);
  // The movement is added to the stored size, not to a size read from the window: 980 + 40 = 1020
  // and 620 - 20 = 600. The handle then ends at 1019 and 599, because edges are inclusive.
  w->onResizeDrag(UI::Point(40, -20));
  EXPECT_FLOAT_EQ(width->get(), 1020.0f);
  EXPECT_FLOAT_EQ(height->get(), 600.0f);
  EXPECT_EQ(plugin().requests.back(), UI::Size(1020, 600));
  EXPECT_EQ(w->getResizeButton()->getRect().right, 1019);
  EXPECT_EQ(w->getResizeButton()->getRect().bottom, 599);

  // 1020 + 5000 and 600 + 5000 are both past the limits, so the request that counts is the maximum
  // of 3000 by 2100.
  w->onResizeDrag(UI::Point(5000, 5000));
  EXPECT_EQ(plugin().requests.back(), UI::Size(3000, 2100));
  // The end of a drag marks the state dirty.
  global().getFloatController(String("Global Dirty Flag"))->set(0.123456f);
  w->onResizeReleased();
  EXPECT_NE(dirtyFlag(), 0.123456f);
}

// Width and height are cut separately: 2400 by 700 becomes 1600 by 700, and 1200 by 2100 becomes
// 1200 by 978, where 978 is 1000 less the 22 rows of the menu bar.
TEST_F(MeteringEditor, AStoredSizeLargerThanTheScreenIsCutToItOnReopen) {
  // The display is 1600 x 1000; its top 22 rows are the menu bar.
  const struct {
    float width, height;
    int shownWidth, shownHeight;
  } rows[] = {{980, 620, 980, 620}, {3000, 2100, 1600, 978}, {1200, 2100, 1200, 978}, {2400, 700, 1600, 700}};
  auto* width = global().getFloatController(String("Global Main Window Width"));
  auto* height = global().getFloatController(String("Global Main Window Height"));
  for (const auto& r : rows) {
    width->set(r.width);
    height->set(r.height);
    // Requests of the row before are dropped, because the check below expects the list to hold one
    // entry.
    plugin().requests.clear();
    ASSERT_TRUE(open());
    window()->onIdle();
    EXPECT_EQ(plugin().requests, std::vector<UI::Size>({UI::Size(r.shownWidth, r.shownHeight)})) << r.width;
    // The cut size is kept: a drag goes on from the size shown.
    window()->onResizeDrag(UI::Point(-10, -10));
    // For 3000 by 2100 this gives 1590 by 968. Had the stored size been kept, the drag would have
    // gone on from 3000 and asked for far more than the screen holds.
    EXPECT_EQ(plugin().requests.back(), UI::Size(r.shownWidth - 10, r.shownHeight - 10)) << r.width;
    close();
  }
}

TEST_F(MeteringEditor, ACornerDragFollowsThePointerWhenTheHostResizesLater) {
  ASSERT_TRUE(open());
  window()->onIdle();
  // Set after the first idle step, so the initial request was still applied at once and only the
  // drag meets the late host.
  plugin().resizeLater = true;
  UI::Frame* frame = window()->getCurrentFrame();
  const UI::Point at = window()->getResizeButton()->getAbsolutePosition() + UI::Point(8, 8);
  frame->handleMouseEvent(UI::MouseLeftDown, at, UI::EventFlagButton, 0);
  // The editor and its handle have not moved yet when the next moves arrive.
  for (const UI::Point step : {UI::Point(30, 10), UI::Point(40, 20), UI::Point(25, 5)})
    frame->handleMouseEvent(UI::MouseMove, at + step, UI::EventFlagButton, 0);
  frame->handleMouseEvent(UI::MouseLeftUp, at + UI::Point(25, 5), UI::EventFlagButton, 0);
  // The moves are reported as 30, 10, then 10, 10, then -15, -15, which adds up to 25, 5 and so
  // 1005 by 625. Measured from a handle that has not moved, the offsets would be added whole each
  // time and give 95, 35. The release lies on the last move and adds nothing.
  EXPECT_EQ(plugin().requests.back(), UI::Size(1005, 625));
  EXPECT_FLOAT_EQ(global().getFloatController(String("Global Main Window Width"))->get(), 1005.0f);
}

TEST_F(MeteringEditor, AHostThatDoesNotResizeGetsNoHandleAndNoResizes) {
  // Has to precede the opening, where the handle's visibility and the initial request are decided.
  // Even a direct call of the drag handler must then send nothing.
  ResizablePlugin::allowResize = false;
  ASSERT_TRUE(open());
  MainWindow* w = window();
  EXPECT_FALSE(w->getResizeButton()->isVisible());
  EXPECT_FALSE(w->isInitialResizePending());
  w->onIdle();
  w->onResizeDrag(UI::Point(50, 50));
  EXPECT_TRUE(plugin().requests.empty());
}

}  // namespace

namespace {

// The overrides count only while the enable key is true. They must come last: a colour set by the
// user wins over the look's own entry and over a button colour derived from it.
TEST_F(MeteringEditor, InstallsTheMeteringLookWithTheUsersOverridesOnTop) {
  prefs().SetBool(String("Palette/CustomPaletteEnable"), true);
  prefs().SetString(String("Palette/Color.ButtonOffFillColor"), String("#112233"));
  prefs().SetString(String("Palette/Color.TextColor"), String("#445566.80"));
  ASSERT_TRUE(open());
  UI::Canvas& canvas = window()->getCanvas();
  // The look's own entries, the push buttons' state colours made from them, then the overrides.
  EXPECT_EQ(canvas.getPaletteColor(String("TouchscreenPrimaryColor")).value_or(0), 0xD9BFFF80u);
  // The fallbacks differ, 0 and 1, so two missing entries compare as unequal and fail, where equal
  // fallbacks would let them pass.
  EXPECT_EQ(canvas.getPaletteColor(String("ButtonOnTextColor")).value_or(0),
            canvas.getPaletteColor(String("ButtonTextColor")).value_or(1));
  // The top byte of a palette colour is its alpha, so the derived fill must carry the look's
  // pressed alpha there.
  EXPECT_EQ(canvas.getPaletteColor(String("ButtonOnFillColor")).value_or(0) >> 24,
            unsigned(canvas.getPaletteAlpha(String("ButtonPressedAlpha")).value_or(0)));
  EXPECT_EQ(canvas.getPaletteColor(String("ButtonOffFillColor")).value_or(0), 0xFF112233u);
  // The two digits after the dot are the alpha and move to the top byte. Without them, as in the
  // colour above, the alpha is FF.
  EXPECT_EQ(canvas.getPaletteColor(String("TextColor")).value_or(0), 0x80445566u);
  prefs().RemoveKey(String("Palette/CustomPaletteEnable"));
}

TEST_F(MeteringEditor, OffersTheHelpTopicsOfItsTable) {
  const Util::HelpTopic* t = MainWindow::kHelpTopics;
  ASSERT_EQ(MainWindow::kHelpTopicCount, 11u);
  // A topic number is not its place in the table: entry 4 is topic 2 and entry 10 is topic 5. Code
  // that indexes the table by topic would open the wrong page.
  const int topics[] = {0, 1, 3, 4, 2, 6, 10, 11, 8, 9, 5};
  for (unsigned i = 0; i < 11; ++i) EXPECT_EQ(t[i].topic, topics[i]) << i;
  EXPECT_STREQ(t[0].page, "#h.djxo1hrs9ql5");
  // Two topics may share one page, here topics 1 and 9.
  EXPECT_STREQ(t[1].page, t[9].page);
}

}  // namespace

namespace {

// Puts a script named like the desktop's opener in a directory at the front of PATH and reads back
// the address it was given.
TEST_F(MeteringEditor, HelpOpensThePageOfTheTopicWithTheDesktopOpener) {
  char pattern[] = "/tmp/metering-help-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string help = dir + "/help.html", opened = dir + "/opened", opener = dir + "/xdg-open";
  std::ofstream(help) << "<html></html>";
  // The script writes to a side file and then renames it. The rename is a single step, so once the
  // awaited name exists its content is complete.
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << opened << ".part'\nmv '" << opened << ".part' '"
                        << opened << "'\n";
  ::chmod(opener.c_str(), 0755);
  const char* oldPath = std::getenv("PATH");
  // Copied at once, because the pointer from getenv may no longer be valid after setenv changes
  // the variable.
  const std::string savedPath = oldPath ? oldPath : "";
  ::setenv("PATH", (dir + ":/usr/bin:/bin").c_str(), 1);
  MeteringDefinition::helpFile = help;
  // Polls for up to ten seconds, 2000 steps of 5 ms, since the opener runs as its own process. It
  // deletes the file after reading, so the second request can't be answered by the first one's
  // output.
  auto openedWith = [&]() {
    for (int i = 0; i < 2000 && ::access(opened.c_str(), F_OK) != 0; ++i) ::usleep(5000);
    std::ifstream in(opened);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(opened.c_str());
    return text.str();
  };
  ASSERT_TRUE(open());
  // From the overview's help button and from the preset manager's help, each with its own topic.
  window()->getOverview()->helpRequested(0u);
  EXPECT_EQ(openedWith(), "file://" + help + "#h.djxo1hrs9ql5|");
  window()->getPresetWindow()->helpRequested(5u);
  EXPECT_EQ(openedWith(), "file://" + help + "#h.v3mbks1mt11p|");
  close();
  MeteringDefinition::helpFile.clear();
  ::setenv("PATH", savedPath.c_str(), 1);
  for (const std::string& f : {help, opener}) std::remove(f.c_str());
  ::rmdir(dir.c_str());
}

TEST_F(MeteringEditor, OpeningStartsTheSilentUpdaterOnlyWhenACheckIsDue) {
  char pattern[] = "/tmp/metering-update-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string silent = dir + "/silent", dock = dir + "/dock", ran = dir + "/ran";
  for (const std::string& program : {silent, dock}) {
    // Both programs run the same script, which writes its own path and then its arguments. The
    // output thus tells which of the two was started and how.
    std::ofstream(program) << "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > '" << ran << ".part'\nmv '" << ran
                           << ".part' '" << ran << "'\n";
    ::chmod(program.c_str(), 0755);
  }
  UI::Varnel::SetUpdaterPaths(String(silent.c_str()), String(dock.c_str()));
  Util::ConfigFile updater(UI::Varnel::UpdaterDomain());
  updater.SetInt(String("UpdateInterval"), 1);
  const struct {
    unsigned lastCheck;
    bool starts;
  } rows[] = {{unsigned(std::time(nullptr)), false}, {0u, true}};
  for (const auto& r : rows) {
    updater.SetUInt(String("LastUpdateCheckTime"), r.lastCheck);
    ASSERT_TRUE(open());
    close();
    std::string got;
    // Leaves the loop as soon as the file appears and allows ten seconds for it. Where no start is
    // expected there is nothing to wait for, so 40 steps, a fifth of a second, must do.
    for (int i = 0; i < (r.starts ? 2000 : 40) && ::access(ran.c_str(), F_OK) != 0; ++i) ::usleep(5000);
    std::ifstream in(ran);
    std::getline(in, got);
    EXPECT_EQ(got, r.starts ? silent + "|-silent|" : std::string()) << r.lastCheck;
    std::remove(ran.c_str());
  }
  updater.RemoveKey(String("UpdateInterval"));
  updater.RemoveKey(String("LastUpdateCheckTime"));
  for (const std::string& f : {silent, dock}) std::remove(f.c_str());
  ::rmdir(dir.c_str());
}

// The updater that the opening editor starts holds only the standard
// streams of the host's descriptors, and the shared launcher reaps it when
// it ends, editor or not.
TEST_F(MeteringEditor, TheUpdaterGetsOnlyTheStandardStreamsAndIsReaped) {
  char pattern[] = "/tmp/metering-reap-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string program = dir + "/updater", marker = dir + "/host-file";
  // exec replaces the shell with sleep under the same process id, so the child can be found by
  // that name and stays alive long enough to be looked at.
  std::ofstream(program) << "#!/bin/sh\nexec sleep 5\n";
  ::chmod(program.c_str(), 0755);
  // Descriptors a host might leave open without close-on-exec.
  const int file = ::open(marker.c_str(), O_CREAT | O_RDWR, 0600);
  int pipeEnds[2] = {-1, -1};
  // Below 3 the file would have taken the place of a standard stream, and the check for inherited
  // descriptors would skip it.
  ASSERT_GE(file, 3);
  ASSERT_EQ(::pipe(pipeEnds), 0);
  UI::Varnel::SetUpdaterPaths(String(program.c_str()), String(program.c_str()));
  Util::ConfigFile updater(UI::Varnel::UpdaterDomain());
  updater.SetInt(String("UpdateInterval"), 1);
  updater.SetUInt(String("LastUpdateCheckTime"), 0u);

  // The child whose command is the sleep that the updater became.
  auto sleepingChild = []() -> pid_t {
    DIR* d = ::opendir("/proc");
    if (!d) return -1;
    pid_t found = -1;
    while (dirent* e = ::readdir(d)) {
      const pid_t pid = pid_t(std::atoi(e->d_name));
      // Entries of /proc that are not processes have names that atoi turns into 0.
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
      std::string line;
      std::getline(stat, line);
      // The command stands in parentheses and may itself contain spaces or brackets, so the fields
      // are read from behind the last closing one. Two characters on come the state and then the
      // parent's id.
      const size_t close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 2));
      char state = 0;
      pid_t parent = 0;
      rest >> state >> parent;
      if (parent == ::getpid() && line.find("(sleep)") != std::string::npos) found = pid;
    }
    ::closedir(d);
    return found;
  };

  ASSERT_TRUE(open());
  pid_t child = -1;
  // Waits up to two seconds for the script to start and turn into sleep; until then the name does
  // not match.
  for (int i = 0; i < 400 && (child = sleepingChild()) < 0; ++i) ::usleep(5000);
  ASSERT_GT(child, 0) << "the updater did not start";
  std::vector<std::string> inherited;
  if (DIR* d = ::opendir(("/proc/" + std::to_string(child) + "/fd").c_str())) {
    while (dirent* e = ::readdir(d)) {
      // Skips the two dot entries and the descriptors 0 to 2, which the child is meant to have.
      if (e->d_name[0] == '.' || std::atoi(e->d_name) <= 2) continue;
      char target[512] = {};
      // readlink writes no terminating zero. The buffer starts out zeroed and its last byte is
      // kept out of reach, so the text ends in any case.
      if (::readlink(("/proc/" + std::to_string(child) + "/fd/" + e->d_name).c_str(), target, sizeof target - 1) < 0)
        target[0] = 0;
      inherited.push_back(std::string(e->d_name) + " -> " + target);
    }
    ::closedir(d);
  }
  EXPECT_TRUE(inherited.empty()) << inherited.size() << " inherited, first " << (inherited.empty() ? "" : inherited[0]);
  // The editor is closed before the child is ended, so the reaping can't depend on an open editor.
  close();

  ::kill(child, SIGKILL);
  const std::string proc = "/proc/" + std::to_string(child);
  // A process that has ended keeps its /proc entry until its parent has waited for it. The entry's
  // disappearance is therefore the proof of the reaping.
  for (int i = 0; i < 400 && ::access(proc.c_str(), F_OK) == 0; ++i) ::usleep(5000);
  EXPECT_NE(::access(proc.c_str(), F_OK), 0) << "the updater was not reaped";
  ::close(file);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  updater.RemoveKey(String("UpdateInterval"));
  updater.RemoveKey(String("LastUpdateCheckTime"));
  std::remove(program.c_str());
  std::remove(marker.c_str());
  ::rmdir(dir.c_str());
}

// The General tab's "Check Now" starts the interactive updater, never the
// silent one; its opacity slider sets the editor window's alpha.
TEST_F(MeteringEditor, TheGeneralTabStartsTheInteractiveUpdaterAndSetsTheOpacity) {
  char pattern[] = "/tmp/metering-check-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string silent = dir + "/silent", dock = dir + "/dock", ran = dir + "/ran";
  for (const std::string& program : {silent, dock}) {
    std::ofstream(program) << "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > '" << ran << ".part'\nmv '" << ran
                           << ".part' '" << ran << "'\n";
    ::chmod(program.c_str(), 0755);
  }
  // Without an interval no check is due, so the opening itself starts no updater. The paths are
  // set only after it for the same reason.
  Util::ConfigFile(UI::Varnel::UpdaterDomain()).RemoveKey(String("UpdateInterval"));
  ASSERT_TRUE(open());
  UI::Varnel::SetUpdaterPaths(String(silent.c_str()), String(dock.c_str()));
  UI::OptionWindow* options = window()->getOptionWindow();
  ASSERT_NE(options, nullptr);
  auto* checkNow = dynamic_cast<UI::Button*>(options->getTab(0)->findChild(String("Run Updater Button")));
  ASSERT_NE(checkNow, nullptr);
  checkNow->click();
  std::string got;
  for (int i = 0; i < 2000 && ::access(ran.c_str(), F_OK) != 0; ++i) ::usleep(5000);
  std::ifstream(ran) >> got;
  // The path of the second program and no argument at all: the button must neither pick the silent
  // program nor pass -silent.
  EXPECT_EQ(got, dock + "|");

  auto* opacity = global().getFloatController(String("Global Opacity"));
  const struct {
    float percent;
    unsigned alpha;
  } rows[] = {{20.0f, 51}, {55.0f, 140}, {100.0f, 255}};
  for (const auto& r : rows) {
    opacity->set(r.percent);
    EXPECT_EQ(window()->getOpacity(), r.alpha) << r.percent;
  }
  close();
  UI::Varnel::SetUpdaterPaths(String(), String());
  for (const std::string& f : {silent, dock, ran}) std::remove(f.c_str());
  ::rmdir(dir.c_str());
}

TEST_F(MeteringEditor, AHostParameterChangedInTheEditorMarksTheStateDirty) {
  ASSERT_TRUE(open());
  auto* dirty = global().getFloatController(String("Global Dirty Flag"));
  dirty->set(0.123456f);
  // Goes through the parameter itself, not through a direct call of onParameterChanged(), so it
  // covers the path from the parameter to the editor as well.
  global().getBoolController(String("Level Pause"))->setInOneGesture(true);
  EXPECT_NE(dirtyFlag(), 0.123456f);
  EXPECT_TRUE(window()->getPresetWindow()->isModified());
}

// The preset hub is the instance's: a preset chosen just before the editor
// closes is applied whole, and host automation with no editor open counts
// as an edit that the next preset window shows.
TEST_F(MeteringEditor, APresetChosenAsTheEditorClosesIsAppliedWhole) {
  char pattern[] = "/tmp/metering-preset-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string path = dir + "/Chosen.xml";
  // A parameter with its value in the preset and a different one to start from, so that each one
  // shows whether the load reached it.
  struct Value {
    const char* element;
    const char* name;
    float preset, other;
  };
  const Value values[] = {{"Global", "Level Type", 1, 0},
                          {"State", "Orientation", 1, 0},
                          {"Global", "Vectorscope Mode", 2, 0},
                          {"Global", "Level Pause", 1, 0}};
  // Asks for the name under all three parameter types and sets the one that exists; a lookup with
  // the wrong type yields null.
  auto setAll = [&](bool preset) {
    for (const Value& v : values) {
      Controller::ControllerSet& c = *set().GetElement(String(v.element))->GetControllerSet();
      const float x = preset ? v.preset : v.other;
      if (auto* f = c.getFloatController(String(v.name))) f->set(x);
      if (auto* e = c.getEnumController(String(v.name))) e->set(unsigned(x));
      if (auto* b = c.getBoolController(String(v.name))) b->set(x != 0);
    }
  };
  auto get = [&](const Value& v) {
    Controller::ControllerSet& c = *set().GetElement(String(v.element))->GetControllerSet();
    if (auto* f = c.getFloatController(String(v.name))) return f->get();
    if (auto* e = c.getEnumController(String(v.name))) return float(e->get());
    if (auto* b = c.getBoolController(String(v.name))) return b->get() ? 1.0f : 0.0f;
    // No value in the table is -1, so a name that is found under none of the types fails the
    // comparison.
    return -1.0f;
  };
  setAll(true);
  {
    Preset::VarnelPlugin::PresetFile file(&plugin());
    // Captures the parameters as they stand, which is why setAll(true) runs before and
    // setAll(false) after: the file holds the preset's values while the plug-in holds the others.
    file.setData(Preset::capturePresetData(*file.getDSPInterface()));
    file.saveAs(Util::FilePath(path.c_str()), file.getData(), false);
  }
  setAll(false);

  ASSERT_TRUE(open());
  Preset::VarnelPlugin::PresetHub* hub = window()->getPresetHub();
  ASSERT_NE(hub, nullptr);
  // Selecting only starts a delayed load. Closing straight away makes sure it is still waiting
  // when the editor and its preset window go.
  window()->getPresetWindow()->onPresetSelected(String(path.c_str()), false);
  close();
  EXPECT_EQ(plugin().GetEditor(), nullptr);
  // Each turn sleeps a fifth of the load delay, so ten turns allow twice the delay. Nothing else
  // runs the loop here, so the timers that are due have to be run by hand.
  for (int i = 0; i < 10 && hub->isLoading(); ++i) {
    ::usleep((Preset::VarnelPlugin::PresetHub::kLoadDelayMs / 5) * 1000);
    UI::RunLoop::current()->runDueTimers();
  }
  EXPECT_FALSE(hub->isLoading());
  for (const Value& v : values) EXPECT_EQ(get(v), v.preset) << v.name;
  EXPECT_EQ(hub->getCurrentPresetName(), String(path.c_str()));
  // The UI side catching up with the loaded values is no edit.
  for (int i = 0; i < 3; ++i) {
    plugin().RunIdle();
    ::usleep(Preset::VarnelPlugin::PresetHub::kTickMs * 1000 + 5000);
    UI::RunLoop::current()->runDueTimers();
  }
  // The idle steps and hub ticks above let late notifications of the load arrive. If one counted
  // as an edit, a freshly loaded preset would show as modified.
  EXPECT_FALSE(hub->isSettingsModified());

  // Automation on either host slot, no editor open.
  int modified = 0;
  // Declared after the counter it captures, so at the end of the scope it disconnects before the
  // counter goes.
  ScopedConnection counting = hub->settingsModifiedSignal.connect([&modified]() { ++modified; });
  struct Slot {
    uint32_t slot;
    float value;
  };
  // The order matters: the preset left this parameter at 1, so 0 is a real change, and the 1 after
  // it is one again. An equal value might raise no signal.
  for (const Slot& s : {Slot{1, 0.0f}, Slot{0, 1.0f}}) {
    hub->setSettingsModified(false);
    modified = 0;
    PluginValueRequest level{2, s.value};  // "Level Type"
    // On the processing slot, from the processing thread, the value takes
    // effect with the next block.
    std::vector<float> left(64, 0.0f), right(64, 0.0f);
    float* channels[2] = {left.data(), right.data()};
    PluginProcessBlock block{};
    block.frames = 64;
    block.channels = channels;
    if (s.slot == 0) {
      int32_t set = -1, processed = -1;
      // The results leave the thread through variables and are checked after the join, because a
      // failed ASSERT on another thread would not end this test.
      std::thread([&]() {
        set = Call(11, 0, core, &level);
        processed = Call(22, 0, core, &block);
      }).join();
      ASSERT_EQ(set, kPluginDone);
      ASSERT_EQ(processed, kPluginDone);
    } else {
      ASSERT_EQ(Call(11, s.slot, core, &level), kPluginDone);
    }
    // Takes the value over to the UI side; the ticks that follow let the hub notice it.
    plugin().RunIdle();
    for (int i = 0; i < 3; ++i) {
      ::usleep(Preset::VarnelPlugin::PresetHub::kTickMs * 1000 + 5000);
      UI::RunLoop::current()->runDueTimers();
      plugin().RunIdle();
    }
    EXPECT_EQ(get(values[0]), s.value) << "slot " << s.slot;
    EXPECT_GE(modified, 1) << "slot " << s.slot;
    EXPECT_TRUE(hub->isSettingsModified()) << "slot " << s.slot;
  }
  // The edits were made with no editor open. The new editor must find the same hub and show its
  // modified state from the start.
  ASSERT_TRUE(open());
  EXPECT_EQ(window()->getPresetHub(), hub);
  EXPECT_TRUE(window()->getPresetWindow()->isModified());
  close();
  std::remove(path.c_str());
  ::rmdir(dir.c_str());
}

// A host may initialise on the processing slot, from its processing thread.
// The preset hub is still made on the UI thread and ticks on its run loop:
// automation on either slot with no editor open marks the settings
// modified, and the hub's signals fire on the UI thread only.
TEST_F(MeteringEditor, AnInitialiseOnTheProcessingSlotKeepsTheHubOnTheUIThread) {
  // The fixture has already initialised its instance on slot 1, so that one is destroyed and a new
  // one made. Clearing core in between keeps the destructor from destroying the old one again if
  // the creation fails.
  ASSERT_EQ(Call(7, 1, core, nullptr), kPluginDone);
  core = nullptr;
  ASSERT_EQ(Call(1, 1, nullptr, &create), kPluginDone);
  ASSERT_NE(core, nullptr);
  int32_t initialised = -1;
  std::thread([&]() { initialised = Call(5, 0, core, nullptr); }).join();
  ASSERT_EQ(initialised, kPluginDone);
  // Runs on the test's thread, which stands for the UI thread; the hub is looked up only after it.
  plugin().RunIdle();
  auto* transform = dynamic_cast<DSP::Transform*>(plugin().GetTransform());
  ASSERT_NE(transform, nullptr);
  Preset::VarnelPlugin::PresetHub* hub = transform->getPresetHub();
  ASSERT_NE(hub, nullptr);
  const std::thread::id ui = std::this_thread::get_id();
  int modified = 0, offThread = 0;
  ScopedConnection counting = hub->settingsModifiedSignal.connect([&]() {
    ++modified;
    if (std::this_thread::get_id() != ui) ++offThread;
  });
  for (uint32_t slot : {1u, 0u}) {
    SCOPED_TRACE(slot);
    hub->setSettingsModified(false);
    modified = 0;
    // Whatever the parameter held before, at least one of the two values differs from it, so there
    // is a change to be noticed.
    for (float value : {1.0f, 0.0f}) {
      PluginValueRequest level{2, value};  // "Level Type"
      // Slot 1 needs no block, so this result starts as done and the common check below holds for
      // both slots.
      int32_t set = -1, processed = kPluginDone;
      if (slot == 0) {
        // On the processing slot the value takes effect with the next block.
        std::vector<float> left(64, 0.0f), right(64, 0.0f);
        float* channels[2] = {left.data(), right.data()};
        PluginProcessBlock block{};
        block.frames = 64;
        block.channels = channels;
        std::thread([&]() {
          set = Call(11, 0, core, &level);
          processed = Call(22, 0, core, &block);
        }).join();
      } else {
        set = Call(11, 1, core, &level);
      }
      ASSERT_EQ(set, kPluginDone);
      ASSERT_EQ(processed, kPluginDone);
      // The UI side takes each value in before the next.
      for (int i = 0; i < 3; ++i) {
        plugin().RunIdle();
        ::usleep(Preset::VarnelPlugin::PresetHub::kTickMs * 1000 + 5000);
        UI::RunLoop::current()->runDueTimers();
      }
    }
    EXPECT_GE(modified, 1);
    EXPECT_TRUE(hub->isSettingsModified());
  }
  EXPECT_EQ(offThread, 0);
  ASSERT_TRUE(open());
  EXPECT_EQ(window()->getPresetHub(), hub) << "the editor takes the same hub";
  close();
}

// A second initialise keeps the hub the open editor holds; a rebuild for a
// new rate replaces it with one that follows the new elements.
TEST_F(MeteringEditor, AfterARebuildTheHubStillTracksTheNewElements) {
  ASSERT_TRUE(open());
  Preset::VarnelPlugin::PresetHub* held = window()->getPresetHub();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(Call(6, 1, core, nullptr), kPluginDone);
  EXPECT_EQ(Call(5, 1, core, nullptr), kPluginDone);
  // Here the hub must survive, since the open editor still points to it.
  EXPECT_EQ(dynamic_cast<DSP::Transform*>(plugin().GetTransform())->getPresetHub(), held) << "the editor holds it";
  close();
  // The old elements by name, taken before the new rate. Only the pointers are compared later; the
  // old elements are not used through them.
  std::map<String, DSP::ElementDispatcher*> before(set().GetElements().begin(), set().GetElements().end());
  PluginAudioConfigRequest rate{96000.0f, 1};
  ASSERT_EQ(Call(17, 1, core, &rate), kPluginDone);
  Preset::VarnelPlugin::PresetHub* hub = dynamic_cast<DSP::Transform*>(plugin().GetTransform())->getPresetHub();
  ASSERT_NE(hub, nullptr);
  EXPECT_NE(hub, held);
  unsigned tried = 0;
  for (const auto& entry : set().GetElements()) {
    if (before[entry.first] == entry.second) continue;  // kept by the rebuild
    Controller::ControllerSet& c = *entry.second->GetControllerSet();
    // Takes the first switch or number parameter of a new element and gives it another value: a
    // switch is flipped, a number goes to its minimum, or to its maximum if it is at the minimum
    // already. One per element is enough to show that the hub listens to it.
    for (const auto& param : entry.second->GetParamMapConst()) {
      // Cleared per element, so that one element's edit can't stand in for the next one's.
      hub->setSettingsModified(false);
      if (auto* b = c.getBoolController(param.first)) b->set(!b->get());
      else if (auto* f = c.getFloatController(param.first))
        f->set(f->getRange().min == f->get() ? f->getRange().max : f->getRange().min);
      else continue;
      ++tried;
      EXPECT_TRUE(hub->isSettingsModified()) << entry.first.CStr() << " " << param.first.CStr();
      break;
    }
  }
  // Fails if the rebuild replaced no element with a usable parameter, as the loop would then have
  // checked nothing.
  EXPECT_GT(tried, 0u);
}

TEST_F(MeteringEditor, DraggingTheCornerHandleResizesTheEditorAndMarksItDirtyOnRelease) {
  ASSERT_TRUE(open());
  MainWindow* w = window();
  // Sends the initial size request now, so that requests.back() further down comes from the drag.
  w->onIdle();
  UI::Frame* frame = w->getCurrentFrame();
  UI::ResizeButton* handle = w->getResizeButton();
  const UI::Point at = handle->getAbsolutePosition() + UI::Point(8, 8);
  global().getFloatController(String("Global Dirty Flag"))->set(0.123456f);
  frame->handleMouseEvent(UI::MouseLeftDown, at, UI::EventFlagButton, 0);
  frame->handleMouseEvent(UI::MouseMove, at + UI::Point(30, 10), UI::EventFlagButton, 0);
  EXPECT_FLOAT_EQ(global().getFloatController(String("Global Main Window Width"))->get(), 1010.0f);
  EXPECT_FLOAT_EQ(global().getFloatController(String("Global Main Window Height"))->get(), 630.0f);
  EXPECT_EQ(plugin().requests.back(), UI::Size(1010, 630));
  // The handle followed the corner.
  EXPECT_EQ(handle->getRect().right, 1009);
  // During the drag the size changes but the state is not marked yet; the release below does that
  // once for the whole drag.
  EXPECT_EQ(dirtyFlag(), 0.123456f);
  frame->handleMouseEvent(UI::MouseLeftUp, at + UI::Point(30, 10), UI::EventFlagButton, 0);
  EXPECT_NE(dirtyFlag(), 0.123456f);
}

// The console's "design" makes the design panel once on the editor's frame,
// then closes and opens its window; "designoff" switches run-time design off.
TEST_F(MeteringEditor, TheDesignCommandsOpenThePanelAndSwitchRuntimeDesign) {
  ASSERT_TRUE(open());
  MainWindow* w = window();
  ConsoleCommand::Manager* console = w->getConsoleManager();
  ASSERT_NE(console, nullptr);
  EXPECT_EQ(console->getHelp(String("design")),
            String("Opens the design panel. This also enables runtime design in release builds."));
  EXPECT_EQ(console->getHelp(String("designoff")), String("Disables runtime design in release builds."));
  UI::DesignPanel::DesignPanelCommand* command = w->getDesignPanelCommand();
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->getPanel(), nullptr) << "made by the first use";
  // Opens the store afresh for each question, so it reads what the command has stored and not an
  // earlier copy.
  auto designEnabled = [] {
    Util::ConfigFile store(String("com.tessaly"));
    return store.GetBool(String("RuntimeDesignEnable"), false);
  };
  {
    Util::ConfigFile store(String("com.tessaly"));
    store.SetBool(String("RuntimeDesignEnable"), false);
  }

  w->executeConsoleCommand(String("design"));
  UI::DesignPanel::DesignPanel* panel = command->getPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->getDesign(), console->getDelegate().getFrame()->getDesign());
  ASSERT_NE(command->getHostWindow(), nullptr);
  EXPECT_NE(command->getHostWindow()->getNativeView(), nullptr);
  EXPECT_TRUE(designEnabled());
  w->executeConsoleCommand(String("design"));
  // The second use closes only the native window. The host window object and the panel stay, so
  // the same panel is there for the next opening.
  EXPECT_EQ(command->getHostWindow()->getNativeView(), nullptr);
  EXPECT_EQ(command->getPanel(), panel);
  w->executeConsoleCommand(String("designoff"));
  EXPECT_FALSE(designEnabled());
  // After designoff the command must switch run-time design on again as well as open the window.
  w->executeConsoleCommand(String("design"));
  EXPECT_NE(command->getHostWindow()->getNativeView(), nullptr);
  EXPECT_TRUE(designEnabled());
  // Closing the editor with the panel open takes the panel first.
  close();
  EXPECT_EQ(window(), nullptr);
}

}  // namespace
