// The suite panel of the standalone application as a user works it: the
// chain's lane (select, add, remove, bypass), a module's control moved by
// mouse and keys, undo, a preset saved and loaded, the meters while
// playing. Only clicks and keys through XTest; what changed is read off
// the screen and out of the files the program writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/AppFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::FoundWindow;
using e2e::ScreenRect;

// The lane's tiles as the lane lays them out: a row of boxes 80 by 95 with
// a gap of 3, "Top Spacing" below its top (10 unless the layout says);
// "Add Module" is the last. The chain starts as equalizer, dynamics,
// maximizer, the equalizer selected.
constexpr int kTileWidth = 80, kTileHeight = 95, kTileGap = 3, kDefaultTileTop = 10;
constexpr int kMaximizerTile = 2, kAddModuleTile = 3;
// Two presses at one spot within this time make a double click.
constexpr auto kDoubleClickInterval = 600ms;
// A tile's buttons: remove at (6, 6), 11 square; bypass at (5, 71), 16
// square.
constexpr int kRemoveX = 11, kRemoveY = 11, kBypassX = 13, kBypassY = 79;

// The Edit menu, second in the menu bar: Undo and Redo lead it.

const char* const kAddModuleLayout = "Layout_AddModule_Panel_Advanced";
const char* const kAddedModuleButton = "Modules|Post Equalizer PushButton";
const char* const kPresetLayout = "Layout_PresetWindow";
const char* const kPresetName = "lane";
// The title of the message box that says playback goes nowhere.
const char* const kPresetWindow = "Tavro 7 Preset Manager";
// The preset list's rows: "<Working Settings>", "<Default>", the presets.
constexpr int kPresetRowHeight = 19;

std::string readText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Tile {
  int index;
  const char* module;
};
// In the order the test selects them: each shows a page the ones before
// did not.
const Tile kTiles[] = {{1, "dynamics"}, {2, "maximizer"}, {3, "add module"}, {0, "equalizer"}};

class AppEndToEndLane : public e2e::AppFixture {
 protected:
  ScreenRect laneTile(int index) {
    const ScreenRect lane = suitePlace("Filter Graph");
    const std::optional<std::string> top = layouts_.property(kSuiteLayout, "Filter Graph", "Top Spacing");
    int tileTop = kDefaultTileTop;
    if (top) {
      char* end = nullptr;
      const long v = std::strtol(top->c_str(), &end, 10);
      const bool fits = end && *end == '\0' && v >= 0 && v + kTileHeight <= lane.height;
      EXPECT_TRUE(fits) << "the lane's \"Top Spacing\" " << *top << " leaves no room for a tile";
      if (fits) tileTop = int(v);
    }
    return ScreenRect{lane.x + kTileGap + (kTileWidth + kTileGap) * index, lane.y + tileTop, kTileWidth, kTileHeight};
  }
  ScreenRect stack() { return suitePlace("Panel Window Stack"); }
  ScreenRect character() { return suitePlace("Panel Window Stack|Panel Limiter|Character"); }

  // Clicks a tile where it shows its module's picture.
  void clickTile(int index) {
    const ScreenRect t = laneTile(index);
    user_->click(t.x + 45, t.y + 50);
  }

  // ---- The steps ------------------------------------------------------------------------------

  void stepTrackShown() {
    const ScreenRect track = placeOf(kAppLayout, "Track View", frame_);
    EXPECT_TRUE(e2e::waitUntil([&] { return e2e::pixelsOffBackground(user_->grab(track)) > 5000; }, kScreenChanges))
        << "open: no waveform of the file named on the command line";
    shot("opened");
  }

  // Each tile's click shows a page of its own; the first tile's page comes
  // back as it was.
  void stepSelectEachTile() {
    std::vector<golden::Pixels> pages;
    for (const Tile& tile : kTiles) {
      const golden::Pixels before = stillGrab(stack(), "the page stack");
      const golden::Pixels tileBefore = user_->grab(laneTile(tile.index));
      clickTile(tile.index);
      EXPECT_TRUE(waitForChange(stack(), before, 500)) << "select: no new page after a click on the " << tile.module
                                                       << " tile";
      EXPECT_TRUE(waitForChange(laneTile(tile.index), tileBefore, 100))
          << "select: the " << tile.module << " tile is not drawn selected";
      const golden::Pixels page = stillGrab(stack(), std::string("the ") + tile.module + " page");
      shot(std::string("selected-") + tile.module);
      for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_GT(e2e::differingPixels(page, pages[i]), 500u)
            << "select: the " << tile.module << " tile shows the page of the " << kTiles[i].module << " tile";
      pages.push_back(page);
    }
    clickTile(kTiles[0].index);
    EXPECT_TRUE(waitForPicture(stack(), pages[0], 20))
        << "select: the " << kTiles[0].module << " page did not come back as it was";
    shot("selected-again");
  }

  // A module added through the "Add Module" page gets a tile, which undo
  // takes out and redo brings back; its remove button takes it out and the
  // lane is as it was.
  void stepAddAndRemove() {
    clickTile(kAddModuleTile);
    const ScreenRect page = suitePlace("Panel Window Stack|Panel Add Module");
    const ScreenRect button = placeOf(kAddModuleLayout, std::string("Module/Plugins Tabs|") + kAddedModuleButton, page);
    ASSERT_FALSE(button.empty());
    waitForStill(stack(), "the add module page");
    const ScreenRect next = laneTile(kAddModuleTile + 1);
    const golden::Pixels empty = user_->grab(next);
    user_->click(button.centreX(), button.centreY());
    ASSERT_TRUE(waitForChange(next, empty, 200)) << "add: the lane shows no new module";
    waitForStill(suitePlace("Filter Graph"), "the lane after the add");
    shot("module-added");
    // The adding is a step of its own: Ctrl+Z takes the module out, Edit >
    // Redo brings it back.
    const golden::Pixels withModule = user_->grab(next);
    focusMainWindow();
    user_->key("ctrl+z");
    EXPECT_TRUE(waitForPicture(next, empty, 0)) << "undo: Ctrl+Z did not take the added module out";
    waitForStill(suitePlace("Filter Graph"), "the lane after the undo");
    shot("module-add-undone");
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(kRedoItem, "redo"));
    EXPECT_TRUE(waitForPicture(next, withModule, 0)) << "redo: Edit > Redo did not bring the module back";
    waitForStill(suitePlace("Filter Graph"), "the lane after the redo");
    shot("module-add-redone");
    const ScreenRect added = laneTile(kAddModuleTile);
    user_->click(added.x + kRemoveX, added.y + kRemoveY);
    EXPECT_TRUE(waitForPicture(next, empty, 0)) << "remove: the last tile is still shown after its remove button";
    waitForStill(suitePlace("Filter Graph"), "the lane after the remove");
    shot("module-removed");
  }

  // The maximizer's bypass button on its tile bypasses the module (its
  // tile and its page show it) and a second click brings it back.
  void stepBypass() {
    const ScreenRect tile = laneTile(kMaximizerTile);
    clickTile(kMaximizerTile);
    waitForStill(stack(), "the maximizer page");
    // The pointer stays on the tile: its grip shows in every grab.
    user_->moveTo(tile.x + kBypassX, tile.y + kBypassY);
    const golden::Pixels playing = stillGrab(tile, "the maximizer tile");
    const golden::Pixels page = user_->grab(stack());
    user_->click(tile.x + kBypassX, tile.y + kBypassY);
    EXPECT_TRUE(waitForChange(tile, playing, 300)) << "bypass: the maximizer tile does not show the bypass";
    // The module's page greys over while the module is bypassed.
    EXPECT_TRUE(waitForChange(stack(), page, 5000)) << "bypass: the maximizer's page does not show the bypass";
    waitForStill(tile, "the bypassed tile");
    shot("bypassed");
    user_->click(tile.x + kBypassX, tile.y + kBypassY);
    EXPECT_TRUE(waitForPicture(tile, playing, 0)) << "bypass: a second click did not switch the maximizer on again";
    EXPECT_TRUE(waitForPicture(stack(), page, 0)) << "bypass: the maximizer's page stays greyed";
    shot("bypass-off");
  }

  // The maximizer's character slider moved by a click on its track, a drag
  // of its thumb and the End key; Ctrl+Z and then Edit > Undo step back
  // through them, Edit > Redo steps forward again.
  void stepMoveControlAndUndo() {
    const ScreenRect slider = character();
    const golden::Pixels start = stillGrab(slider, "the character slider");
    const int y = slider.centreY(), from = slider.x + slider.width * 20 / 100, to = slider.x + slider.width * 70 / 100;
    user_->click(from, y);
    EXPECT_TRUE(waitForChange(slider, start, 20)) << "control: the slider did not move to a click on its track";
    const golden::Pixels clicked = stillGrab(slider, "the slider after the click");
    // The drag's press is no second click of a double click (which resets
    // the slider): it comes after the platform's interval.
    std::this_thread::sleep_for(kDoubleClickInterval);
    user_->drag(from, y, to, y);
    EXPECT_TRUE(waitForChange(slider, clicked, 20)) << "control: the slider did not follow the drag";
    const golden::Pixels dragged = stillGrab(slider, "the slider after the drag");
    shot("control-dragged");
    user_->key("End");
    EXPECT_TRUE(waitForChange(slider, dragged, 20)) << "control: the slider did not move by the End key";
    waitForStill(slider, "the slider after the key");
    shot("control-keyed");
    // The pointer rests off every control: the keys go to the window.
    focusMainWindow();
    user_->key("ctrl+z");
    EXPECT_TRUE(waitForPicture(slider, dragged, 0)) << "undo: Ctrl+Z did not take back the key's change";
    shot("undone-by-key");
    user_->key("ctrl+z");
    EXPECT_TRUE(waitForPicture(slider, clicked, 0)) << "undo: a second Ctrl+Z did not take back the drag";
    shot("undone-twice-by-key");
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(kUndoItem, "undo"));
    EXPECT_TRUE(waitForPicture(slider, start, 0)) << "undo: Edit > Undo did not take back the click";
    shot("undone-by-menu");
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(kRedoItem, "redo"));
    EXPECT_TRUE(waitForPicture(slider, clicked, 0)) << "undo: Edit > Redo did not bring the click back";
    shot("redone-by-menu");
  }

  // Saves the settings as a preset through the Presets button's window,
  // under a typed name in the user's global presets, and loads it back.
  void stepPreset() {
    const ScreenRect slider = character();
    const golden::Pixels saved = stillGrab(slider, "the slider before the preset");
    const ScreenRect presets = suitePlace("Presets PushButton");
    user_->click(presets.centreX(), presets.centreY());
    const FoundWindow window = user_->waitForWindow(kPresetWindow, kWindowAppears);
    ASSERT_NE(window.id, 0u) << "preset: no preset window after a click on the Presets button";
    const ScreenRect origin{window.rect.x, window.rect.y, 0, 0};
    waitForStill(window.rect, "the preset window");
    shot("preset-window");
    const ScreenRect add = placeOf(kPresetLayout, "Add Button", origin);
    user_->click(add.centreX(), add.centreY());
    // The new preset's name opens for typing.
    const ScreenRect list = placeOf(kPresetLayout, "Preset FileExplorer", origin);
    waitForStill(list, "the preset list with the new preset");
    shot("preset-added");
    user_->type(kPresetName);
    user_->key("Return");
    const fs::path file = run_ / "home" / "Documents" / "Tessaly" / "Tavro 7" / "Global Presets" /
                          (std::string(kPresetName) + ".xml");
    EXPECT_TRUE(e2e::waitUntil([&] { return fs::exists(file); }, kScreenChanges))
        << "preset: no " << file << "; the global presets hold:" << presetFiles();
    // The list shows the named preset's row highlighted once the name's
    // editor has gone; on a loaded machine that comes after the file.
    golden::Pixels listSaved;
    EXPECT_TRUE(e2e::waitUntil(
        [&] {
          listSaved = user_->grab(list);
          return presetRow(listSaved) >= 0;
        },
        kScreenChanges))
        << "preset: the list shows no highlighted row for the saved preset";
    waitForStill(list, "the preset list with the named preset");
    shot("preset-saved");
    listSaved = user_->grab(list);
    const ScreenRect close = placeOf(kPresetLayout, "Close Button", origin);
    user_->click(close.centreX(), close.centreY());
    ASSERT_TRUE(user_->waitForWindowGone(kPresetWindow, kWindowAppears)) << "preset: the preset window stayed open";

    // Changed: the slider near the end of its track.
    user_->click(slider.x + slider.width * 90 / 100, slider.centreY());
    ASSERT_TRUE(waitForChange(slider, saved, 20)) << "preset: the slider did not move to a click on its track";
    shot("preset-control-changed");

    // Loaded: the default settings' row, then the preset's, each in the
    // window opened anew; the main window's readout names what was loaded,
    // and the slider is back where the preset has it.
    const ScreenRect readout = placeOf(kAppLayout, "Tavro7App Main Window|Preset Readout", frame_);
    const int row = presetRow(listSaved);
    ASSERT_GE(row, 0) << "preset: no highlighted row for the saved preset";
    std::vector<golden::Pixels> readouts;
    for (int pick : {row - kPresetRowHeight, row}) {
      user_->click(presets.centreX(), presets.centreY());
      const FoundWindow again = user_->waitForWindow(kPresetWindow, kWindowAppears);
      ASSERT_NE(again.id, 0u) << "preset: the preset window did not open again";
      waitForStill(again.rect, "the preset window opened again");
      user_->click(list.x + 60, list.y + pick);
      waitForStill(list, "the preset list after a click on a row");
      shot(pick == row ? "preset-loaded" : "preset-default-loaded");
      user_->click(close.centreX(), close.centreY());
      ASSERT_TRUE(user_->waitForWindowGone(kPresetWindow, kWindowAppears)) << "preset: the preset window stayed open";
      readouts.push_back(stillGrab(readout, "the preset readout"));
    }
    EXPECT_GT(e2e::differingPixels(readouts[0], readouts[1]), 20u)
        << "preset: the readout shows the same after the default settings and after the preset";
    EXPECT_TRUE(waitForPicture(slider, saved, 0)) << "preset: loading the preset did not bring the slider back";
    EXPECT_NE(readText(file).find("Character"), std::string::npos) << "preset: the file holds no maximizer settings";
  }

  // Plays over the tone: the level panel's meters move.
  void stepMeters() {
    const char* const meters[] = {"I/O Panel|Input IOLevelMeter", "I/O Panel|Output IOLevelMeter"};
    std::vector<golden::Pixels> stopped;
    for (const char* meter : meters) stopped.push_back(stillGrab(suitePlace(meter), meter));
    focusMainWindow();
    bool noticed = false;
    ASSERT_NO_FATAL_FAILURE(noticed = startPlaying([&] { user_->key("space"); }, suitePlace(meters[1]), "meters"));
    ASSERT_TRUE(noticed) << "meters: no word that playback goes to the null device";
    for (size_t i = 0; i < stopped.size(); ++i)
      EXPECT_TRUE(waitForChange(suitePlace(meters[i]), stopped[i], 300)) << "meters: " << meters[i] << " did not move";
    shot("playing");
    focusMainWindow();
    user_->key("space");
  }

  // The row of the preset list drawn highlighted (the list's own green),
  // in pixels from the list's top; -1 without one.
  static int presetRow(const golden::Pixels& list) {
    for (int y = 0; y < list.height; ++y)
      if (e2e::pixelsOfColour(golden::Pixels{list.width, 1, {list.argb.begin() + ptrdiff_t(y) * list.width,
                                                             list.argb.begin() + ptrdiff_t(y + 1) * list.width}},
                              0xFF1E9A1Eu, 40) > size_t(list.width / 2))
        return y + 8;
    return -1;
  }

  std::string presetFiles() {
    std::string out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(run_ / "home" / "Documents", ec), end; !ec && it != end; it.increment(ec))
      out += "\n  " + it->path().string();
    return out;
  }
};

TEST_F(AppEndToEndLane, WorksTheChainAModuleAndPresets) {
  ASSERT_NO_FATAL_FAILURE(prepare("Lane", 6));
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", tone_.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  waitForStill(main_.rect, "the main window");
  ASSERT_NO_FATAL_FAILURE(stepTrackShown());
  ASSERT_NO_FATAL_FAILURE(stepSelectEachTile());
  ASSERT_NO_FATAL_FAILURE(stepAddAndRemove());
  ASSERT_NO_FATAL_FAILURE(stepBypass());
  ASSERT_NO_FATAL_FAILURE(stepMoveControlAndUndo());
  ASSERT_NO_FATAL_FAILURE(stepPreset());
  ASSERT_NO_FATAL_FAILURE(stepMeters());
  ASSERT_NO_FATAL_FAILURE(quitDiscarding());
}

// A module removed by its tile's remove button: the next module's remove
// button slides under the pointer and its tool tip shows over the "Add
// Module" tile. One click on that tile, where the tool tip lies, shows the
// Add Module page.
TEST_F(AppEndToEndLane, AClickOnAddModuleUnderAToolTipOpensItsPage) {
  ASSERT_NO_FATAL_FAILURE(prepare("LaneToolTip", 2));
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", tone_.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  waitForStill(main_.rect, "the main window");
  ASSERT_NO_FATAL_FAILURE(stepTrackShown());
  const ScreenRect dynamics = laneTile(1);
  user_->click(dynamics.x + kRemoveX, dynamics.y + kRemoveY);
  waitForStill(suitePlace("Filter Graph"), "the lane after the remove");
  const golden::Pixels page = stillGrab(stack(), "the page stack");
  // "Add Module" is now the third tile.
  const ScreenRect add = laneTile(kMaximizerTile);
  auto overAdd = [&add](const FoundWindow& tip) {
    const int x = std::max(tip.rect.x, add.x) + 10, y = tip.rect.centreY();
    return x < add.x + add.width && y > add.y && y < add.y + add.height;
  };
  const FoundWindow tip = user_->waitForWindow("ToolTip HostWindow", kWindowAppears, overAdd);
  ASSERT_NE(tip.id, 0u) << "no tool tip over the Add Module tile";
  shot("tool-tip-over-add");
  user_->click(std::max(tip.rect.x, add.x) + 10, tip.rect.centreY());
  EXPECT_TRUE(waitForChange(stack(), page, 500)) << "the first click on the Add Module tile showed no page";
  shot("add-module-page");
  ASSERT_NO_FATAL_FAILURE(quitDiscarding());
}

}  // namespace
