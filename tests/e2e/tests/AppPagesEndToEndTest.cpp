// Every module's page of the suite panel as a user brings it up: modules
// added through the lane's "Add Module" page, each tile clicked, and a
// picture of the main window kept for every page (pages/<NN>-<module>.png
// under the build tree) to be looked at. Only clicks through XTest.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/AppFixture.h"

namespace {

namespace fs = std::filesystem;
using e2e::ScreenRect;

// The lane's tiles: a row of boxes 80 by 95 with a gap of 3, "Top Spacing"
// below its top (10 unless the layout says). The lane holds six modules at
// most; "Add Module" follows the last while there is room.
constexpr int kTileWidth = 80, kTileHeight = 95, kTileGap = 3, kDefaultTileTop = 10;
constexpr int kMostModules = 6;
// A tile's remove button, 11 square at (6, 6).
constexpr int kRemoveX = 11, kRemoveY = 11;

const char* const kAddModuleLayout = "Layout_AddModule_Panel_Advanced";

struct Module {
  const char* name;    // of the picture
  const char* button;  // on the "Add Module" page; null for the default chain's
};

// The post equalizer's page is the equalizer's layout bound to its own
// module: at the defaults the two look the same.
bool alike(const std::string& a, const std::string& b) {
  return (a == "equalizer" && b == "post-equalizer") || (a == "post-equalizer" && b == "equalizer");
}

// The chain starts as equalizer, dynamics, maximizer; each round adds the
// rest up to a full lane and shows every page the rounds before did not.
// The last round ends on the "Add Module" page itself.
const Module kDefaultChain[] = {{"equalizer", nullptr}, {"dynamics", nullptr}, {"maximizer", nullptr}};
const std::vector<std::vector<Module>> kRounds = {
    {{"dynamic-eq", "Dynamic EQ PushButton"},
     {"exciter", "Exciter PushButton"},
     {"stereo-imager", "Stereo Imager PushButton"}},
    {{"post-equalizer", "Post Equalizer PushButton"},
     {"vintage-eq", "Vintage EQ PushButton"},
     {"vintage-compressor", "Vintage Compressor PushButton"}},
    {{"vintage-limiter", "Vintage Limiter PushButton"}, {"vintage-tape", "Vintage Tape PushButton"}},
};
constexpr int kDefaultModules = 3;

class AppEndToEndPages : public e2e::AppFixture {
 protected:
  ScreenRect lane() { return suitePlace("Filter Graph"); }
  ScreenRect stack() { return suitePlace("Panel Window Stack"); }

  ScreenRect laneTile(int index) {
    const ScreenRect l = lane();
    int tileTop = kDefaultTileTop;
    if (const std::optional<std::string> top = layouts_.property(kSuiteLayout, "Filter Graph", "Top Spacing")) {
      char* end = nullptr;
      const long v = std::strtol(top->c_str(), &end, 10);
      if (end && *end == '\0' && v >= 0 && v + kTileHeight <= l.height) tileTop = int(v);
    }
    return ScreenRect{l.x + kTileGap + (kTileWidth + kTileGap) * index, l.y + tileTop, kTileWidth, kTileHeight};
  }

  // The pointer away from every control: no hover in a grab.
  void pointerAway() {
    user_->moveTo(frame_.x + frame_.width - 3, frame_.y + frame_.height - 3);
    user_->sync();
  }

  // A tile clicked where it shows its module's picture.
  void clickTile(int index) {
    const ScreenRect t = laneTile(index);
    user_->click(t.x + 45, t.y + 50);
  }

  // The "Add Module" page's tabs, which look the same however many
  // modules the chain holds.
  ScreenRect addPageTabs() {
    const ScreenRect page = suitePlace("Panel Window Stack|Panel Add Module");
    return ScreenRect{page.x, page.y, page.width, 40};
  }

  // The module added through the "Add Module" tile, which stands at
  // `modules` (the lane's count); its tile comes there.
  void add(const Module& m, int modules) {
    // A user clicks the tile once it shows: after a new rate the panel is
    // built again over several turns of the loop.
    ASSERT_TRUE(e2e::waitUntil([&] { return e2e::pixelsOffBackground(user_->grab(laneTile(modules))) > 500; },
                               kScreenChanges))
        << "add: the add module tile does not show";
    waitForStill(lane(), "the lane");
    const golden::Pixels pageBefore = user_->grab(stack());
    clickTile(modules);
    if (addTabs_.argb.empty()) {
      ASSERT_TRUE(waitForChange(stack(), pageBefore, 500)) << "add: no page after a click on the add module tile";
      addTabs_ = stillGrab(addPageTabs(), "the add module page");
    } else {
      ASSERT_TRUE(waitForPicture(addPageTabs(), addTabs_, 0)) << "add: the add module page did not come back";
    }
    waitForStill(stack(), "the add module page");
    const ScreenRect page = suitePlace("Panel Window Stack|Panel Add Module");
    const ScreenRect button = placeOf(kAddModuleLayout, std::string("Module/Plugins Tabs|Modules|") + m.button, page);
    ASSERT_FALSE(button.empty());
    // The slot after the new tile: empty until the "Add Module" tile moves
    // there, and still empty when the lane is full.
    const ScreenRect next = laneTile(modules + 1);
    const golden::Pixels before = user_->grab(next);
    const golden::Pixels tileBefore = user_->grab(laneTile(modules));
    user_->click(button.centreX(), button.centreY());
    if (modules + 1 < kMostModules) {
      ASSERT_TRUE(waitForChange(next, before, 200)) << "add: no tile for the " << m.name << " after its button";
    } else {
      ASSERT_TRUE(waitForChange(laneTile(modules), tileBefore, 200))
          << "add: the " << m.name << " did not take the last place of the lane";
    }
    waitForStill(lane(), std::string("the lane after adding the ") + m.name);
  }

  // The last tile's remove button: the lane is one shorter.
  void removeLast(int modules) {
    const ScreenRect last = laneTile(modules - 1);
    pointerAway();
    const golden::Pixels before = stillGrab(lane(), "the lane before a remove");
    user_->click(last.x + kRemoveX, last.y + kRemoveY);
    ASSERT_TRUE(waitForChange(lane(), before, 200)) << "remove: the lane did not change";
    waitForStill(lane(), "the lane after a remove");
  }

  // Clicks each of `tiles`; each shows a page unlike every page before,
  // the clicked tile alone is drawn selected, and the main window's picture
  // is kept as the page's.
  void showPages(const std::vector<std::pair<int, std::string>>& tiles) {
    std::optional<std::pair<int, golden::Pixels>> lastUnselected;
    for (const auto& [index, name] : tiles) {
      pointerAway();
      const golden::Pixels before = stillGrab(stack(), "the page stack");
      const golden::Pixels unselected = user_->grab(laneTile(index));
      clickTile(index);
      EXPECT_TRUE(waitForChange(stack(), before, 500)) << "page: no new page after a click on the " << name << " tile";
      pointerAway();
      EXPECT_TRUE(waitForChange(laneTile(index), unselected, 100)) << "page: the " << name << " tile is not selected";
      if (lastUnselected) {
        EXPECT_TRUE(waitForPicture(laneTile(lastUnselected->first), lastUnselected->second, 0))
            << "page: the tile before the " << name << " tile stays selected";
      }
      const golden::Pixels page = stillGrab(stack(), "the " + name + " page");
      waitForStill(main_.rect, "the main window with the " + name + " page");
      char prefix[8];
      std::snprintf(prefix, sizeof prefix, "%02zu-", pages_.size() + 1);
      golden::writePng((fs::absolute("pages") / (prefix + name + ".png")).string(), user_->grab(main_.rect));
      for (size_t i = 0; i < pages_.size(); ++i) {
        if (alike(name, pages_[i].first)) continue;
        EXPECT_GT(e2e::differingPixels(page, pages_[i].second), 500u)
            << "page: the " << name << " page looks like the " << pages_[i].first << " page";
      }
      pages_.emplace_back(name, page);
      lastUnselected = std::make_pair(index, unselected);
    }
  }

  std::vector<std::pair<std::string, golden::Pixels>> pages_;
  golden::Pixels addTabs_;
};

TEST_F(AppEndToEndPages, ShowsEveryModulesPage) {
  ASSERT_NO_FATAL_FAILURE(prepare("Pages", 2));
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", tone_.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  waitForStill(main_.rect, "the main window");
  // The file named on the command line comes in after the first paint.
  const ScreenRect track = placeOf(kAppLayout, "Track View", frame_);
  ASSERT_TRUE(e2e::waitUntil([&] { return e2e::pixelsOffBackground(user_->grab(track)) > 5000; }, kScreenChanges))
      << "no waveform of the file named on the command line";
  waitForStill(main_.rect, "the main window with the file");
  std::error_code ec;
  fs::remove_all(fs::absolute("pages"), ec);

  int modules = kDefaultModules;
  for (size_t round = 0; round < kRounds.size(); ++round) {
    // The tiles this round adds replace the round before's.
    for (; modules > kDefaultModules; --modules) ASSERT_NO_FATAL_FAILURE(removeLast(modules));
    std::vector<std::pair<int, std::string>> tiles;
    if (round == 0)
      for (int i = 0; i < kDefaultModules; ++i) tiles.emplace_back(i, kDefaultChain[i].name);
    for (const Module& m : kRounds[round]) {
      ASSERT_NO_FATAL_FAILURE(add(m, modules));
      tiles.emplace_back(modules++, m.name);
    }
    if (round + 1 == kRounds.size()) tiles.emplace_back(modules, "add-module");
    ASSERT_NO_FATAL_FAILURE(showPages(tiles));
  }
  ASSERT_NO_FATAL_FAILURE(quitDiscarding());
}

// The stereo imager's vectorscope as a user meets it: its frame before any
// sound, a trace while the file plays, and back to the bare frame once
// playing stops.
TEST_F(AppEndToEndPages, TheVectorscopeShowsItsFrameAtRestAndReturnsToItWhenPlayingStops) {
  ASSERT_NO_FATAL_FAILURE(prepare("Scope", 4));
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", tone_.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  const ScreenRect track = placeOf(kAppLayout, "Track View", frame_);
  ASSERT_TRUE(e2e::waitUntil([&] { return e2e::pixelsOffBackground(user_->grab(track)) > 5000; }, kScreenChanges))
      << "no waveform of the file named on the command line";
  ASSERT_NO_FATAL_FAILURE(add({"stereo-imager", "Stereo Imager PushButton"}, kDefaultModules));
  // A module added comes up with its page.
  waitForStill(stack(), "the stereo imager page");
  const ScreenRect page = suitePlace("Panel Window Stack|Panel StereoImager");
  const ScreenRect scope = placeOf("Stereo Imager Panel", "Vectorscope", page);
  ASSERT_FALSE(scope.empty());
  pointerAway();
  const golden::Pixels rest = stillGrab(scope, "the vectorscope at rest");
  EXPECT_GT(e2e::pixelsOffBackground(rest), 300u) << "the vectorscope shows no frame at rest";
  shot("scope-at-rest");

  ASSERT_NO_FATAL_FAILURE(focusMainWindow());
  user_->key("space");
  if (user_->waitForWindow("Audio Output", kWindowAppears).id) {
    ASSERT_NO_FATAL_FAILURE(answer("Audio Output", "null-device-notice"));
    ASSERT_NO_FATAL_FAILURE(focusMainWindow());
  }
  EXPECT_TRUE(waitForChange(scope, rest, 30)) << "no trace in the vectorscope while playing";
  shot("scope-playing");
  // Stopped, the chain still runs on silence: the trace fades, and
  // silence keeps a dot lit at the centre of the base line.
  user_->key("space");
  EXPECT_TRUE(waitForPicture(scope, rest, 4)) << "the vectorscope keeps a trace after playing stopped";
  shot("scope-stopped");
  EXPECT_TRUE(app_->running()) << outputTail();
  ASSERT_NO_FATAL_FAILURE(quitDiscarding());
}

// On a 1366x768 screen the main window is drawn below its layout's size:
// the level readouts, which repaint on their own as the levels change, leave
// the meter type labels between them whole. While the file plays they read
// levels such as -20.0, wider than the "-Inf" at rest, and the labels look
// as they did at rest.
class AppEndToEndSmallScreen : public AppEndToEndPages {
 protected:
  AppEndToEndSmallScreen() { screenSize_ = "1366x768"; }
  // The suite's window at the scale the main window draws it.
  ScreenRect scaledSuitePlace(const std::string& path) {
    const ScreenRect r = suitePlace(path);
    const double s = windowScale();
    auto at = [s](int v) { return int(std::lround(v * s)); };
    return ScreenRect{frame_.x + at(r.x - frame_.x), frame_.y + at(r.y - frame_.y), at(r.width), at(r.height)};
  }
};

TEST_F(AppEndToEndSmallScreen, TheMeterLabelsStayWholeBesideLevelReadouts) {
  ASSERT_NO_FATAL_FAILURE(prepare("MeterLabels", 30));
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", tone_.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_LT(windowScale(), 1.0) << "the main window is drawn at its layout's size";
  const ScreenRect track = placeOf(kAppLayout, "Track View", frame_);
  ASSERT_TRUE(e2e::waitUntil([&] { return e2e::pixelsOffBackground(user_->grab(track)) > 2000; }, kScreenChanges))
      << "no waveform of the file named on the command line";
  pointerAway();
  const char* const labels[] = {"I/O Panel|IO panel Peak text", "I/O Panel|IO panel RMS text"};
  std::vector<golden::Pixels> rest;
  for (const char* label : labels) rest.push_back(stillGrab(scaledSuitePlace(label), label));
  const ScreenRect readout = scaledSuitePlace("I/O Panel|I/O Readout Panel");
  const golden::Pixels quiet = user_->grab(readout);
  shot("labels-at-rest");

  ASSERT_NO_FATAL_FAILURE(focusMainWindow());
  user_->key("space");
  if (user_->waitForWindow("Audio Output", kWindowAppears).id) {
    ASSERT_NO_FATAL_FAILURE(answer("Audio Output", "null-device-notice"));
    ASSERT_NO_FATAL_FAILURE(focusMainWindow());
  }
  ASSERT_TRUE(waitForChange(readout, quiet, 40)) << "the level readouts show no level while playing";
  // Some turns of the readouts' own repaints.
  for (int turn = 0; turn < 10; ++turn) {
    const golden::Pixels before = user_->grab(readout);
    waitForChange(readout, before, 1, std::chrono::seconds(2));
  }
  shot("labels-playing");
  for (size_t i = 0; i < rest.size(); ++i)
    EXPECT_EQ(e2e::differingPixels(user_->grab(scaledSuitePlace(labels[i])), rest[i]), 0u)
        << labels[i] << " is not whole beside the level readouts";
  user_->key("space");
  ASSERT_NO_FATAL_FAILURE(quitDiscarding());
}

}  // namespace
