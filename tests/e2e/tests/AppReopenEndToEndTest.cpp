// A project saved, the program ended and started again with it, and the
// project opened again through File > Open Recent Project: what the user
// finds there is what a new project gives, the history's start and the meter
// options kept in the preferences. The real program on its own X server,
// driven by XTest.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/AppFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::FoundWindow;
using e2e::ScreenRect;


class AppEndToEndReopen : public e2e::AppFixture {
 protected:
  void SetUp() override {
    for (const char* name : {"JACK_DEFAULT_SERVER", "PULSE_SERVER", "PIPEWIRE_REMOTE"})
      ASSERT_EQ(::setenv(name, "e2e-absent", 1), 0);
  }
  fs::path preferences() const { return run_ / "config" / "com.tessaly.tavro7app.json"; }

  std::vector<fs::path> projectFiles() const {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(run_ / "home", ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".tvn") found.push_back(it->path());
    return found;
  }

  // The meter options as the options dialog leaves them in the preferences:
  // the integrated loudness shown, with true peaks.
  void writeMeterOptions() {
    std::string entries;
    for (const char* meter : {"Level Meter Input", "Level Meter Output"}) {
      const std::string p = std::string("\"Params.") + meter;
      entries += p + ".Enum.Display Type\":{\"Type\":\"Number\",\"Value\":6},";
      entries += p + ".Bool.Enable LUFS\":{\"Type\":\"Number\",\"Value\":1},";
      entries += p + ".Bool.Detect Intersample Peaks\":{\"Type\":\"Number\",\"Value\":1},";
    }
    entries.pop_back();
    std::ofstream(preferences(), std::ios::binary) << "{\"AnyHost\":{" << entries << "},\"Hosts\":{}}";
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
    const ScreenRect button = suitePlace("History PushButton");
    user_->click(button.centreX(), button.centreY());
    const FoundWindow window = user_->waitForWindow("Tavro 7 History", kWindowAppears);
    ASSERT_NE(window.id, 0u) << "no history window";
    waitForStill(window.rect, "the history window");
    shot("history");
    const ScreenRect list = placeOf("Layout_HistoryWindow", "History ListBox", ScreenRect{window.rect.x, window.rect.y, 0, 0});
    const golden::Pixels second = user_->grab(ScreenRect{list.x, list.y + 22, list.width, 12});
    const golden::Pixels empty = user_->grab(ScreenRect{list.x, list.y + 22 + 18 * 8, list.width, 12});
    EXPECT_LE(e2e::differingPixels(second, empty), 10u) << "the history of the new project holds more than its start";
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
  // lane's top; a tile's bypass button at (13, 79).
  ScreenRect laneTile(int index) {
    const ScreenRect lane = suitePlace("Filter Graph");
    return ScreenRect{lane.x + 3 + 83 * index, lane.y + 10, 80, 95};
  }
  void clickTile(int index) {
    const ScreenRect t = laneTile(index);
    user_->click(t.x + 45, t.y + 50);
  }
  static constexpr int kAddModuleTile = 3, kBypassX = 13, kBypassY = 79;

};

// The project saved with the meter options in the preferences, then opened
// as the program starts (a project named on the command line, as the
// desktop opens one): its meters show those options, as the new project's
// did, and its history held only its start. Opened again through File > Open Recent Project, its history starts
// from the state it opened with: a Vintage EQ added and bypassed on and off
// goes with three Ctrl+Z.
TEST_F(AppEndToEndReopen, AReopenedProjectKeepsTheMeterOptionsAndUndoesItsFirstSteps) {
  ASSERT_NO_FATAL_FAILURE(prepare("reopen", 4));
  writeMeterOptions();
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", tone_.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(waitForTrack("new"));
  const ScreenRect io = suitePlace("I/O Panel");
  const golden::Pixels fresh = stillGrab(io, "the new project's meters");
  ASSERT_NO_FATAL_FAILURE(expectOneHistoryRow());
  ASSERT_NO_FATAL_FAILURE(saveProjectAs("Reopen", true));
  ASSERT_TRUE(e2e::waitUntil([&] { return projectFiles().size() == 1; }, kWindowAppears)) << "the project was not saved";
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));

  ASSERT_NO_FATAL_FAILURE(startApp({projectFiles().front().string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(waitForTrack("opened-at-start"));
  EXPECT_TRUE(waitForPicture(io, fresh, 0)) << "the meters of the project opened at start do not show the options";

  ASSERT_NO_FATAL_FAILURE(openRecent());
  ASSERT_NO_FATAL_FAILURE(waitForTrack("reopened"));
  const ScreenRect next = laneTile(kAddModuleTile + 1);
  const golden::Pixels empty = stillGrab(next, "the lane's end");
  clickTile(kAddModuleTile);
  const ScreenRect page = suitePlace("Panel Window Stack|Panel Add Module");
  const ScreenRect add = placeOf("Layout_AddModule_Panel_Advanced", "Module/Plugins Tabs|Modules|Vintage EQ PushButton", page);
  waitForStill(suitePlace("Panel Window Stack"), "the add module page");
  user_->click(add.centreX(), add.centreY());
  ASSERT_TRUE(waitForChange(next, empty, 200)) << "add: the lane shows no Vintage EQ";
  const ScreenRect added = laneTile(kAddModuleTile);
  for (int i = 0; i < 2; ++i) {
    waitForStill(suitePlace("Filter Graph"), "the lane");
    // Apart by more than a double click's interval: two single clicks.
    std::this_thread::sleep_for(700ms);
    user_->click(added.x + kBypassX, added.y + kBypassY);
  }
  waitForStill(suitePlace("Filter Graph"), "the lane after the steps");
  shot("steps-taken");
  focusMainWindow();
  for (int i = 0; i < 3; ++i) user_->key("ctrl+z");
  EXPECT_TRUE(waitForPicture(next, empty, 0)) << "undo: three Ctrl+Z leave the added Vintage EQ in the lane";
  shot("undone");
  ASSERT_NO_FATAL_FAILURE(quitDiscarding());
}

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
