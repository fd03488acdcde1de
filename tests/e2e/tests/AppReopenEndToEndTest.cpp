// A project saved, the program ended and started again with it, and the
// project opened again through File > Open Recent Project after an empty
// start: what the user finds there is what they left, the chain, the
// modules' and a hosted plug-in's values, the first state of the history,
// and the meter options they chose in the program. The project is at a rate
// other than the program's own, so every open rebuilds the set. The real
// program on its own X server, driven by XTest.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/AppFixture.h"
#include "tests/e2e/ToneFile.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::FoundWindow;
using e2e::ScreenRect;

const char* const kAddModuleLayout = "Layout_AddModule_Panel_Advanced";
const char* const kOptionsLayout = "Layout_OptionDialog";
const char* const kIOTabLayout = "Layout_IOOptionTab";
const char* const kRouter = "Stereo Routing";
constexpr auto kScanEnds = 120s;

class AppEndToEndReopen : public e2e::AppFixture {
 protected:
  void SetUp() override {
    for (const char* name : {"JACK_DEFAULT_SERVER", "PULSE_SERVER", "PIPEWIRE_REMOTE"})
      ASSERT_EQ(::setenv(name, "e2e-absent", 1), 0);
  }

  std::vector<fs::path> projectFiles() const {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(run_ / "home", ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".tvn") found.push_back(it->path());
    return found;
  }

  // File > Open Recent Project, then its first item.
  void openRecent() {
    // The File menu's first group: Create New Project, Open Project..., Open
    // Recent Project, whose list opens beside it.
    user_->click(menuBar_.x + 20, menuBar_.centreY());
    const FoundWindow file = user_->waitForWindow("PopupMenu", kWindowAppears);
    ASSERT_NE(file.id, 0u) << "the File menu did not open";
    waitForStill(file.rect, "the File menu");
    user_->click(file.rect.x + 40, file.rect.y + 2 + 20 * 2 + 10);
    FoundWindow sub;
    // The list opens beside the File menu, to its right.
    ASSERT_TRUE(e2e::waitUntil(
        [&] {
          const std::vector<FoundWindow> menus = user_->windowsNamed("PopupMenu");
          if (menus.size() < 2) return false;
          sub = *std::max_element(menus.begin(), menus.end(),
                                  [](const FoundWindow& a, const FoundWindow& b) { return a.rect.x < b.rect.x; });
          return true;
        },
        kWindowAppears))
        << "no list of recent projects";
    waitForStill(sub.rect, "the recent projects");
    shot("recent-projects");
    user_->click(sub.rect.x + 40, sub.rect.y + 12);
    EXPECT_TRUE(user_->waitForWindowGone("PopupMenu", kWindowAppears)) << "the recent projects stayed open";
  }

  // The history window, opened and closed by the suite's History button,
  // lists the one starting row: the second row's band is as empty as one
  // far below it (a second row would be drawn selected).
  void expectOneHistoryRow() {
    focusMainWindow();
    const ScreenRect button = suitePlace("History PushButton");
    user_->click(button.centreX(), button.centreY());
    const FoundWindow window = user_->waitForWindow("Tavro 7 History", kWindowAppears);
    ASSERT_NE(window.id, 0u) << "no history window";
    waitForStill(window.rect, "the history window");
    shot("history");
    const ScreenRect list = placeOf("Layout_HistoryWindow", "History ListBox", ScreenRect{window.rect.x, window.rect.y, 0, 0});
    const golden::Pixels second = user_->grab(ScreenRect{list.x, list.y + 22, list.width, 12});
    const golden::Pixels empty = user_->grab(ScreenRect{list.x, list.y + 22 + 18 * 8, list.width, 12});
    EXPECT_LE(e2e::differingPixels(second, empty), 10u) << "the history of the opened project holds more than its start";
    user_->click(button.centreX(), button.centreY());
    EXPECT_TRUE(user_->waitForWindowGone("Tavro 7 History", kWindowAppears)) << "the history window stayed open";
  }

  // Waits until the track's waveform shows and the window has settled.
  void waitForTrack(const std::string& step) {
    const ScreenRect track = placeOf(kAppLayout, "Track View", frame_);
    ASSERT_TRUE(e2e::waitUntil([&] { return e2e::pixelsOffBackground(user_->grab(track)) > 5000; }, kScreenChanges))
        << step << ": no waveform of the project's track";
    waitForStill(main_.rect, "the main window with the track");
    shot(step);
  }

  // The chain lane's tiles: boxes 80 by 95 with a gap of 3, 10 below the
  // lane's top; a tile's bypass button at (13, 79). The chain starts as
  // equalizer, dynamics, maximizer, then the Add Module tile.
  ScreenRect laneTile(int index) {
    const ScreenRect lane = suitePlace("Filter Graph");
    return ScreenRect{lane.x + 3 + 83 * index, lane.y + 10, 80, 95};
  }
  void clickTile(int index) {
    const ScreenRect t = laneTile(index);
    user_->click(t.x + 45, t.y + 50);
  }
  void clickBypass(int index) {
    const ScreenRect t = laneTile(index);
    user_->click(t.x + kBypassX, t.y + kBypassY);
  }
  static constexpr int kMaximizerTile = 2, kAddModuleTile = 3, kBypassX = 13, kBypassY = 79;
  // The project's chain: the three, a Vintage EQ and the router.
  static constexpr int kVintageTile = 3, kRouterTile = 4;

  // The tiles of the chain and the Add Module tile, each inside its frame
  // and below the lane's top (which the keyboard's focus marks and which a
  // plug-in's editor may cover), left of the level a selected tile shows:
  // their icons, bypass buttons and selection.
  using Tiles = std::vector<golden::Pixels>;
  Tiles tiles() {
    Tiles out;
    for (int i = 0; i <= kRouterTile + 1; ++i) {
      const ScreenRect t = laneTile(i);
      out.push_back(user_->grab(ScreenRect{t.x + 8, t.y + 20, 52, 65}));
    }
    return out;
  }
  // The most pixels one tile differs by.
  static size_t differing(const Tiles& a, const Tiles& b) {
    size_t most = a.size() == b.size() ? 0 : 1000000;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) most = std::max(most, e2e::differingPixels(a[i], b[i]));
    return most;
  }
  // A tile drawn while its plug-in's editor is open, or under the pointer,
  // differs by a few glyphs' edges; another module's tile, or none, by
  // several times as many.
  static constexpr size_t kTileSlack = 150;
  Tiles lane(const std::string& what) {
    waitForStill(suitePlace("Filter Graph"), what);
    return tiles();
  }
  bool waitForLane(const Tiles& expected) {
    return e2e::waitUntil([&] { return differing(tiles(), expected) <= kTileSlack; }, kScreenChanges);
  }

  // The I/O panel's right click menu, its one item: the options dialog at
  // its I/O tab, still; where the tab's controls are.
  FoundWindow openIOOptions(ScreenRect& tab) {
    const ScreenRect io = suitePlace("I/O Panel");
    // Below the meters and above the gain readouts, where no control is.
    const ScreenRect at{io.x + 70, io.y + 345, 100, 24};
    FoundWindow options;
    // A click while the program still rebuilds its panel for a new rate
    // finds no menu, or a menu that goes with the panel: tried again.
    for (int i = 0; i < 5 && !options.id; ++i) {
      waitForStill(main_.rect, "the main window before the I/O menu");
      const golden::Pixels before = user_->grab(at);
      user_->click(at.x, at.y, 3);
      if (!waitForChange(at, before, 100, 5s)) continue;
      waitForStill(at, "the I/O menu");
      user_->click(at.x + 30, at.y + 10);
      options = user_->waitForWindow("Tavro 7 Options", 10s);
    }
    EXPECT_NE(options.id, 0u) << "the options window did not open from the I/O panel's menu";
    if (!options.id) return options;
    waitForStill(options.rect, "the options window");
    tab = placeIn(options.rect, kOptionsLayout, "Option Tab Stack");
    return options;
  }
  void closeOptions(const FoundWindow& options) {
    const ScreenRect ok = placeIn(options.rect, kOptionsLayout, "OK Button");
    user_->click(ok.centreX(), ok.centreY());
    EXPECT_TRUE(user_->waitForWindowGone("Tavro 7 Options", kWindowAppears)) << "the options window stayed open";
    focusMainWindow();
  }

  // The meter options as a user sets them in the I/O tab: Enable Loudness,
  // Detect True Peaks (shown while the display type is not a loudness one),
  // then the display type Integrated, the last of its list. The tab's
  // picture as they left it.
  golden::Pixels chooseMeterOptions() {
    ScreenRect tab;
    const FoundWindow options = openIOOptions(tab);
    if (!options.id) return {};
    // The first click in the new window only gives it the keyboard.
    user_->click(tab.x + 300, tab.y + 300);
    for (const char* box : {"Enable LUFS", "Detect True Peaks"}) {
      const ScreenRect r = placeOf(kIOTabLayout, box, tab);
      const golden::Pixels before = user_->grab(r);
      user_->click(r.x + 7, r.centreY());
      EXPECT_TRUE(waitForChange(r, before, 5)) << box << " did not change under a click";
    }
    const ScreenRect type = placeOf(kIOTabLayout, "Display Type", tab);
    user_->click(type.centreX(), type.centreY());
    const FoundWindow list = user_->waitForWindow("Display Type Popup", kWindowAppears);
    EXPECT_NE(list.id, 0u) << "the display types did not open";
    waitForStill(list.rect, "the display types");
    shot("display-types");
    // From "RMS + Peak" down to "Integrated".
    for (int i = 0; i < 4; ++i) user_->key("Down");
    user_->key("Return");
    EXPECT_TRUE(user_->waitForWindowGone("Display Type Popup", kWindowAppears));
    const golden::Pixels chosen = stillGrab(tab, "the I/O tab");
    shot("meter-options");
    closeOptions(options);
    return chosen;
  }

  // The Add Module page's plug-in list, its first group's first row, from
  // the Add Module tile: the plug-in's editor, the generic one (the router
  // has no UI of its own).
  FoundWindow addRouter(int tile) {
    const ScreenRect stack = suitePlace("Panel Window Stack");
    waitForStill(stack, "the page stack before the add module page");
    clickTile(tile);
    const ScreenRect page = suitePlace("Panel Window Stack|Panel Add Module");
    const ScreenRect tab = placeOf(kAddModuleLayout, "3rd Party Plugins", page);
    const ScreenRect column =
        placeOf(kAddModuleLayout, "Module/Plugins Tabs|Plugins|PluginsList|Plugin MulitListBox|Plugin Column", page);
    const ScreenRect groups = placeOf(
        kAddModuleLayout, "Module/Plugins Tabs|Plugins|PluginsList|Plugin MulitListBox|Manufacturer Column", page);
    waitForStill(stack, "the add module page");
    user_->click(tab.centreX(), tab.centreY());
    // The list fills once the scan behind the window has found the plug-in.
    const ScreenRect firstGroup{groups.x, groups.y, groups.width, 18};
    EXPECT_TRUE(e2e::waitUntil([&] { return e2e::pixelsOffBackground(user_->grab(firstGroup)) > 20; }, kScanEnds))
        << "the plug-in list stayed empty";
    user_->click(groups.x + 40, groups.y + 9);
    waitForStill(page, "the plug-in list's group");
    shot("plugin-list");
    user_->doubleClick(column.x + 40, column.y + 9);
    FoundWindow editor = user_->waitForWindow(kRouter, kWindowAppears);
    EXPECT_NE(editor.id, 0u) << "no editor after the router was added";
    return editor;
  }

  // The generic editor in its window once it stands still.
  golden::Pixels settledEditor(FoundWindow& editor, const std::string& what) {
    editor.rect = editorPlace(editor, false);
    return stillGrab(editor.rect, what);
  }
  void closeEditor(const FoundWindow& editor) {
    user_->closeWindow(editor.id);
    EXPECT_TRUE(user_->waitForWindowGone(kRouter, kWindowAppears)) << "the router's editor stayed open";
    focusMainWindow();
  }

  // Selects the maximizer in the lane and types its threshold.
  void typeThreshold(const std::string& value) {
    const ScreenRect stack = suitePlace("Panel Window Stack");
    waitForStill(stack, "the page stack before the maximizer is chosen");
    clickTile(kMaximizerTile);
    const ScreenRect slider = suitePlace("Panel Window Stack|Panel Limiter|Maximizer Threshold Group Left Slider");
    waitForStill(suiteOrigin(), "the maximizer page");
    const golden::Pixels before = user_->grab(slider);
    // The slider's handle carries its value; a click gives it the focus,
    // F2 opens the value for typing.
    user_->click(slider.centreX(), slider.y + 6);
    const ScreenRect readout{slider.x, slider.y, slider.width, 14};
    const golden::Pixels shown = user_->grab(readout);
    user_->key("F2");
    EXPECT_TRUE(waitForChange(readout, shown, 10)) << "the threshold's value did not open for typing";
    user_->key("ctrl+a");
    user_->type(value);
    user_->key("Return");
    EXPECT_TRUE(waitForChange(slider, before, 20)) << "the threshold slider did not move";
  }
  golden::Pixels maximizerPage(const std::string& what) {
    waitForStill(suitePlace("Panel Window Stack"), "the page stack");
    clickTile(kMaximizerTile);
    return stillGrab(suitePlace("Panel Window Stack|Panel Limiter"), what);
  }

  // The meter options chosen and accepted by the check button, then a quit
  // with nothing saved (with the tone open, whose question is answered Don't
  // Save, or with no file): the next start shows them in the I/O tab.
  void expectOptionsKeptAcrossAQuit(bool withFile) {
    ASSERT_NO_FATAL_FAILURE(prepare(withFile ? "options-kept-with-file" : "options-kept-without-file", 1));
    ASSERT_NO_FATAL_FAILURE(startApp(withFile ? std::vector<std::string>{"-a", tone_.string()} : std::vector<std::string>{}));
    ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
    if (withFile)
      ASSERT_NO_FATAL_FAILURE(waitForTrack("started"));
    else
      waitForStill(main_.rect, "the empty main window");
    ScreenRect tab;
    FoundWindow options = openIOOptions(tab);
    ASSERT_NE(options.id, 0u);
    const golden::Pixels defaults = stillGrab(tab, "the I/O tab at its defaults");
    closeOptions(options);
    const golden::Pixels chosen = chooseMeterOptions();
    ASSERT_FALSE(HasFailure());
    ASSERT_GT(e2e::differingPixels(chosen, defaults), 20u) << "the I/O tab does not show the options";
    EXPECT_TRUE(projectFiles().empty()) << "a project was saved";
    ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));

    ASSERT_NO_FATAL_FAILURE(startApp({}));
    ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
    waitForStill(main_.rect, "the main window started again");
    options = openIOOptions(tab);
    ASSERT_NE(options.id, 0u);
    EXPECT_TRUE(waitForPicture(tab, chosen, 0)) << "the next start does not show the options";
    shot("options-after-start");
    closeOptions(options);
    ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
  }

  // What the user saved, to find again.
  struct Saved {
    golden::Pixels defaultMeters, ioTab, maximizer, router;
    Tiles lane;
    // The meters of the project as it first opened again.
    golden::Pixels meters;
  };

  // The opened project shows what was saved; one edit (the Vintage EQ
  // bypassed) and one Ctrl+Z leave it so: the chain, the maximizer's
  // values, the router's; and the meters and the I/O tab show the options.
  void expectAsSaved(Saved& saved, const std::string& step) {
    SCOPED_TRACE(step);
    // The set is rebuilt for the project's rate after its track shows.
    EXPECT_TRUE(waitForLane(saved.lane)) << "the chain is not the saved one";
    // The router's editor opens with the project and takes the keyboard.
    const FoundWindow opened = user_->waitForWindow(kRouter, 3s);
    if (opened.id) closeEditor(opened);
    // Under the loudness display the meters' readouts change their layout
    // only once the meters are made again; as the project opens they are.
    const golden::Pixels meters = stillGrab(suitePlace("I/O Panel"), "the meters");
    EXPECT_GT(e2e::differingPixels(meters, saved.defaultMeters), 20u) << "the meters show their defaults";
    if (saved.meters.argb.empty())
      saved.meters = meters;
    else
      EXPECT_EQ(e2e::differingPixels(meters, saved.meters), 0u) << "the meters differ from the first open's";
    ScreenRect tab;
    const FoundWindow options = openIOOptions(tab);
    if (options.id) {
      EXPECT_TRUE(waitForPicture(tab, saved.ioTab, 0)) << "the I/O tab does not show the options";
      shot(step + "-io-tab");
      closeOptions(options);
    }
    ASSERT_NO_FATAL_FAILURE(expectOneHistoryRow());

    const Tiles before = lane("the lane before the edit");
    // Apart by more than a double click's interval from any click before.
    std::this_thread::sleep_for(700ms);
    clickBypass(kVintageTile);
    EXPECT_TRUE(e2e::waitUntil([&] { return differing(tiles(), before) > kTileSlack; }, kScreenChanges))
        << "the bypass did not show";
    lane("the lane after the edit");
    shot(step + "-edited");
    focusMainWindow();
    user_->key("ctrl+z");
    EXPECT_TRUE(waitForLane(saved.lane)) << "undo: the chain is not the one the project opened with";
    shot(step + "-undone");
    maximizerPage("the maximizer page after the undo");
    EXPECT_TRUE(waitForPicture(suitePlace("Panel Window Stack|Panel Limiter"), saved.maximizer, 0))
        << "undo: the maximizer's values are not the project's";
    clickTile(kRouterTile);
    FoundWindow editor = user_->waitForWindow(kRouter, kWindowAppears);
    ASSERT_NE(editor.id, 0u) << "the router's editor did not open from its tile";
    settledEditor(editor, "the router's editor");
    EXPECT_TRUE(waitForPicture(editor.rect, saved.router, 0)) << "undo: the router's values are not the project's";
    shot(step + "-router");
    closeEditor(editor);
  }
};

// The project made by hand, at 48 kHz: the meter options chosen in the I/O
// tab, a Vintage EQ added, the maximizer's threshold typed, the router of
// the x42 plug-ins added and its first control moved. Saved and the program
// ended; started with the project on the command line, then started empty
// with the project opened through File > Open Recent Project: each time it
// opens as saved, its history holds only its start, and an edit undone goes
// back to the project as it opened, not to the program's defaults.
TEST_F(AppEndToEndReopen, AReopenedProjectKeepsTheMeterOptionsAndUndoesItsFirstSteps) {
  ASSERT_NO_FATAL_FAILURE(prepare("reopen", 1));
  const fs::path bundle = fs::path("/usr/lib/lv2") / "stereoroute.lv2";
  ASSERT_TRUE(fs::exists(bundle / "manifest.ttl")) << bundle << " is missing: run scripts/install-deps";
  fs::create_directory_symlink(bundle, run_ / "lv2" / "stereoroute.lv2");
  e2e::Tone tone;
  tone.rate = 48000;
  tone.seconds = 4;
  tone.amplitude = 0.1;
  const fs::path audio = run_ / "home" / "Documents" / "tone48.wav";
  ASSERT_TRUE(e2e::writeToneFile(audio, tone));

  ASSERT_NO_FATAL_FAILURE(startApp({"-a", audio.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(waitForTrack("new"));
  const ScreenRect io = suitePlace("I/O Panel");
  Saved saved;
  saved.defaultMeters = stillGrab(io, "the meters at their defaults");
  saved.ioTab = chooseMeterOptions();
  ASSERT_FALSE(HasFailure());
  ASSERT_GT(e2e::differingPixels(stillGrab(io, "the meters with the options"), saved.defaultMeters), 20u)
      << "the options do not show on the meters";

  const ScreenRect addAt = laneTile(kAddModuleTile + 1);
  const golden::Pixels empty = stillGrab(addAt, "the lane's end");
  clickTile(kAddModuleTile);
  const ScreenRect page = suitePlace("Panel Window Stack|Panel Add Module");
  const ScreenRect add = placeOf(kAddModuleLayout, "Module/Plugins Tabs|Modules|Vintage EQ PushButton", page);
  waitForStill(suitePlace("Panel Window Stack"), "the add module page");
  user_->click(add.centreX(), add.centreY());
  ASSERT_TRUE(waitForChange(addAt, empty, 200)) << "add: the lane shows no Vintage EQ";
  lane("the lane with the Vintage EQ");
  ASSERT_NO_FATAL_FAILURE(typeThreshold("-6"));

  FoundWindow editor = addRouter(kAddModuleTile + 1);
  ASSERT_NE(editor.id, 0u);
  const golden::Pixels generic = settledEditor(editor, "the router's editor");
  // The first row's control: a choice, which a click moves on.
  user_->moveTo(editor.rect.x + 200, editor.rect.y + 20 + 14);
  std::this_thread::sleep_for(200ms);
  user_->click(editor.rect.x + 200, editor.rect.y + 20 + 14);
  ASSERT_TRUE(waitForChange(editor.rect, generic, 5)) << "the router's first control did not move";
  saved.router = stillGrab(editor.rect, "the router's editor after the click");
  shot("router-set");
  closeEditor(editor);
  // The maximizer's page is the one shown when the project is saved.
  saved.maximizer = maximizerPage("the maximizer page");
  saved.lane = lane("the project's lane");
  shot("project");
  ASSERT_NO_FATAL_FAILURE(saveProjectAs("Reopen", true));
  ASSERT_TRUE(e2e::waitUntil([&] { return projectFiles().size() == 1; }, kWindowAppears)) << "the project was not saved";
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));

  ASSERT_NO_FATAL_FAILURE(startApp({projectFiles().front().string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(waitForTrack("opened-at-start"));
  ASSERT_NO_FATAL_FAILURE(expectAsSaved(saved, "opened-at-start"));
  ASSERT_NO_FATAL_FAILURE(quitDiscarding());

  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  waitForStill(main_.rect, "the empty main window");
  ASSERT_NO_FATAL_FAILURE(openRecent());
  ASSERT_NO_FATAL_FAILURE(waitForTrack("reopened"));
  ASSERT_NO_FATAL_FAILURE(expectAsSaved(saved, "reopened"));
  ASSERT_NO_FATAL_FAILURE(quitDiscarding());
}

// Options accepted in the options window are kept with no project saved.
TEST_F(AppEndToEndReopen, AcceptedOptionsOutlastAQuitWithATrackOpen) { expectOptionsKeptAcrossAQuit(true); }
TEST_F(AppEndToEndReopen, AcceptedOptionsOutlastAQuitWithoutAFile) { expectOptionsKeptAcrossAQuit(false); }

// Two equalizer bands made on the curve (a +3 dB band 1, then band 2, which
// the page then shows), and the history's step before band 2 chosen: band 2
// is off again, and the page shows band 1's readouts as they stood when band
// 1 was made, not band 2's grey defaults; so does its curve.
TEST_F(AppEndToEndReopen, AHistoryStepShowsTheEqualizerBandItLeavesOn) {
  ASSERT_NO_FATAL_FAILURE(prepare("history-eq", 4));
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", tone_.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(waitForTrack("new"));
  const ScreenRect page = suitePlace("Panel Window Stack|Panel Equalizer");
  const ScreenRect curve = placeOf("Equalizer Panel", "Main Processing Container|EQ Curve Main", page);
  const ScreenRect readouts =
      placeOf("Equalizer Panel", "Main Processing Container|Main View Container|Band Controls Container", page);
  ASSERT_FALSE(curve.empty() || readouts.empty());
  auto pointerAway = [&] {
    user_->moveTo(frame_.x + frame_.width - 3, frame_.y + frame_.height - 3);
    user_->sync();
  };
  const golden::Pixels flat = stillGrab(readouts, "the band readouts at the start");
  user_->doubleClick(curve.x + curve.width * 3 / 4, curve.y + 40);
  ASSERT_TRUE(waitForChange(readouts, flat, 50)) << "no band on a double click on the curve";
  pointerAway();
  const golden::Pixels first = stillGrab(readouts, "band 1's readouts");
  const golden::Pixels firstCurve = stillGrab(curve, "the curve with band 1");
  shot("band-1");
  // Apart by more than a double click's interval from the first.
  std::this_thread::sleep_for(700ms);
  user_->doubleClick(curve.x + curve.width / 4, curve.y + 120);
  ASSERT_TRUE(waitForChange(readouts, first, 50)) << "the page does not show the second band";
  pointerAway();
  waitForStill(main_.rect, "the page with band 2");
  shot("band-2");

  const ScreenRect button = suitePlace("History PushButton");
  user_->click(button.centreX(), button.centreY());
  const FoundWindow window = user_->waitForWindow("Tavro 7 History", kWindowAppears);
  ASSERT_NE(window.id, 0u) << "no history window";
  waitForStill(window.rect, "the history window");
  const ScreenRect list =
      placeOf("Layout_HistoryWindow", "History ListBox", ScreenRect{window.rect.x, window.rect.y, 0, 0});
  // Rows of 18 from the start's: the step that made band 1.
  user_->click(list.x + 40, list.y + 9 + 18);
  pointerAway();
  EXPECT_TRUE(waitForPicture(readouts, first, 0)) << "after the history step the page does not show band 1";
  EXPECT_TRUE(waitForPicture(curve, firstCurve, 0)) << "after the history step the curve is not band 1's";
  shot("history-step");
  user_->click(button.centreX(), button.centreY());
  EXPECT_TRUE(user_->waitForWindowGone("Tavro 7 History", kWindowAppears)) << "the history window stayed open";
  ASSERT_NO_FATAL_FAILURE(quitDiscarding());
}

}  // namespace
