/*
 * Drives a program on a private X server the way a user would, with clicks and keys, and judges it
 * by screen grabs, window titles, its log files and its exit status. prepare comes first and makes
 * the run folder, the server, the user's connection and the tone file; startApp and then
 * waitForMainWindow follow, and the latter sets the rectangles that later clicks and layout
 * lookups start from. Waiting is done by polling against a limit, not by fixed pauses alone. A
 * fatal assertion in a helper leaves only that helper, so a caller that must not go on checks for
 * it, as expectNotTold and startPlaying do.
 */
#include "tests/e2e/AppFixture.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/e2e/ToneFile.h"
#include "ui/cocoa/tests/XvfbServer.h"

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A file that cannot be opened reads as an empty string, so outputTail and logs need no check of
// their own.
std::string readText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The menu bar's titles: runs of columns holding dark text pixels,
// separated by gaps wider than a space.
std::vector<ScreenRect> menuTitles(const golden::Pixels& bar, const ScreenRect& at) {
  std::vector<ScreenRect> titles;
  // A start of -1 means no run is open yet. The -100 puts the first inked column more than 8 past
  // the last one wherever it lies, so it opens a run.
  int start = -1, last = -100;
  for (int x = 0; x < bar.width; ++x) {
    bool ink = false;
    for (int y = 0; y < bar.height && !ink; ++y) ink = golden::channelDifference(bar.at(x, y), 0xFF1A1A1Au) <= 60;
    if (!ink) continue;
    // With ink in columns 10 to 40 and 60 to 90, column 60 lies 20 past column 40: the title from
    // 10, 31 wide, is stored and a new run starts at 60.
    if (x - last > 8) {
      if (start >= 0) titles.push_back(ScreenRect{at.x + start, at.y, last - start + 1, at.height});
      start = x;
    }
    last = x;
  }
  // The loop stores a title only when the next one begins, so the last one is stored here; a bar
  // without ink gives an empty list.
  if (start >= 0) titles.push_back(ScreenRect{at.x + start, at.y, last - start + 1, at.height});
  return titles;
}

}  // namespace

// Types a path into the file dialog's box and presses Return. With `closes` false the dialog's
// fate is left to the caller, for a path that is not expected to end it.
void AppFixture::typeIntoGoToBox(const std::string& title, const fs::path& path, const std::string& step,
                                 bool closes) {
  const FoundWindow panel = user_->waitForWindow(title, kWindowAppears);
  ASSERT_NE(panel.id, 0u) << "no file dialog \"" << title << "\"";
  waitForStill(panel.rect, "the file dialog");
  // The box: 80 in from the left margin of 12, four below the list of twelve
  // rows of 20 that starts 32 below the top, all at the window's scale.
  constexpr int kMargin = 12, kListTop = 32, kRowHeight = 20, kRows = 12;
  // This makes kLeft 92 and kTop 276. At a scale of 0.5 the box starts 46 right of and 138 below
  // the dialog's corner and is 10 high.
  constexpr int kLeft = kMargin + 80, kTop = kListTop + kRows * kRowHeight + 4;
  const double scale = windowScale();
  auto scaled = [scale](int v) { return int(std::lround(v * scale)); };
  const ScreenRect box{panel.rect.x + scaled(kLeft), panel.rect.y + scaled(kTop),
                       panel.rect.width - scaled(kLeft + kMargin), scaled(kRowHeight)};
  // Taken before the click, so that the wait below compares the typed text with the untouched box.
  const golden::Pixels empty = user_->grab(box);
  user_->click(box.x + 40, box.centreY());
  user_->type(path.string());
  EXPECT_TRUE(waitForChange(box, empty, 30)) << "the typed path does not show in the box";
  shot(step + "-typed");
  user_->key("Return");
  if (closes) {
    ASSERT_TRUE(user_->waitForWindowGone(title, kWindowAppears)) << "one Return left the file dialog open";
  }
}

AppFixture::AppFixture() : layouts_(TAVRO_LAYOUT_FOLDER), program_{TAVRO_APP_PROGRAM} {}
AppFixture::~AppFixture() = default;

// Each failed assertion returns at once and can leave later members null, which TearDown and shot
// allow for. The server has to run before the user connects to its display.
void AppFixture::prepare(const std::string& run, int toneSeconds) {
  // Made absolute, so the path stays good for a process that works in another folder.
  run_ = fs::absolute("e2e-runs") / run;
  makePrivateFolders(run_);
  fs::create_directories(run_ / "home" / "Documents");
  ASSERT_FALSE(xvfb_test::XvfbServer::program().empty()) << "Xvfb is not installed (scripts/install-deps)";
  // The layout is wider than the server's default screen.
  server_ = std::make_unique<xvfb_test::XvfbServer>(std::vector<std::string>{"-screen", "0", screenSize_ + "x24"});
  ASSERT_TRUE(server_->isRunning());
  user_ = std::make_unique<XUser>(server_->display());
  ASSERT_TRUE(user_->connected());
  ASSERT_TRUE(user_->hasXTest());
  tone_ = run_ / "home" / "Documents" / "tone.wav";
  Tone tone;
  tone.seconds = toneSeconds;
  // -20 dB of full scale: 10 to the power of -1, an amplitude of 0.1.
  tone.amplitude = std::pow(10.0, -20.0 / 20.0);
  ASSERT_TRUE(writeToneFile(tone_, tone)) << tone_;
}

void AppFixture::TearDown() {
  // The screen has to be taken before the program is stopped, while its windows still stand.
  if (HasFailure()) shot("failure");
  if (HasFailure() && app_ && !app_->running())
    std::printf("e2e: the program ended; it printed last:\n%s", outputTail().c_str());
  if (app_) {
    // Stopped before the run folder is removed, since the program keeps its output and its own
    // folders there.
    app_->stop();
    app_.reset();
  }
  const char* keepValue = std::getenv("TAVRO_E2E_KEEP");
  // A failed test keeps its folder whatever the variable says; otherwise only the exact value 1
  // keeps it.
  const bool keep = HasFailure() || (keepValue && std::string(keepValue) == "1");
  if (!keep) {
    // With an error code a removal that fails does not throw out of the teardown. An empty run_
    // means that prepare has not set a folder.
    std::error_code ec;
    if (!run_.empty()) fs::remove_all(run_, ec);
  } else {
    std::printf("e2e: screens and the program's output are in %s\n", run_.c_str());
  }
  // The connection goes before the server it is connected to.
  user_.reset();
  server_.reset();
}

void AppFixture::startApp(const std::vector<std::string>& arguments) {
  // A copy, so that a second start does not inherit the arguments of the first.
  std::vector<std::string> argv = program_;
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // The cache keeps the shared exciter models the test fixture put there.
  const ProgramEnvironment env = privateEnvironment(run_.string(), server_->display(), ownCache_);
  app_ = std::make_unique<ChildProcess>(argv, env.set, env.unset, (run_ / "program-output.txt").string());
  ASSERT_TRUE(app_->started());
  started_ = std::chrono::steady_clock::now();
}

// Takes the largest viewable top-level window wider than 600, then looks for its menu bar: an
// inner window at the same corner, equally wide and less than 40 high. main_ and menuBar_ change
// only when both are found, so a failed search leaves the earlier values.
bool AppFixture::findMainWindow() {
  FoundWindow best;
  const std::vector<FoundWindow> all = user_->windows();
  for (const FoundWindow& w : all)
    if (w.topLevel && w.viewable && w.rect.width > 600 &&
        w.rect.width * w.rect.height > best.rect.width * best.rect.height)
      best = w;
  if (!best.id) return false;
  for (const FoundWindow& w : all)
    if (!w.topLevel && w.viewable && w.rect.x == best.rect.x && w.rect.y == best.rect.y &&
        w.rect.width == best.rect.width && w.rect.height < 40) {
      main_ = best;
      menuBar_ = w.rect;
      return true;
    }
  return false;
}

void AppFixture::waitForMainWindow() {
  const bool shown = waitUntil(
      [&] {
        // A program that has ended will show no window; returning true ends the wait early, and
        // the assertion on running() below then reports the real cause.
        if (!app_->running()) return true;
        return findMainWindow() && pixelsOffBackground(user_->grab(menuBar_)) > 20;
      },
      kFirstPaint);
  ASSERT_TRUE(app_->running()) << "the program ended: " << outputTail();
  ASSERT_TRUE(shown) << "no painted main window after " << secondsSinceStart() << " s";
  // The part of the window below the menu bar: for a window of 1200 by 800 at 0, 0 with a bar 24
  // high, it starts at 0, 24 and is 1200 by 776. findMainWindow renews main_ and menuBar_ but not
  // this rectangle.
  frame_ = ScreenRect{main_.rect.x, menuBar_.y + menuBar_.height, main_.rect.width, main_.rect.height - menuBar_.height};
}

// Quits by the keyboard and expects exit status 0. A question about unsaved changes is answered
// with discard even when it was not expected; questionExpected only makes its absence a failure.
void AppFixture::quitDiscarding(bool questionExpected) {
  // The screen of a failed step, before the window goes.
  if (HasFailure()) shot("failed-before-quit");
  // A task's progress window takes the keys while it stands.
  waitForTasksToEnd("the quit");
  focusMainWindow();
  user_->key("ctrl+q");
  FoundWindow ask;
  waitUntil(
      [&] {
        // A limit of 0 ms makes this a single look, so each round can also notice a program that
        // quit without asking.
        ask = user_->waitForWindow("Save Project", 0ms);
        return ask.id || !app_->running();
      },
      kWindowAppears);
  if (questionExpected) {
    ASSERT_NE(ask.id, 0u) << "no question whether to save the changes";
  }
  if (ask.id) {
    waitForStill(ask.rect, "the save question");
    const ScreenRect discard = placeIn(ask.rect, "Layout_SaveBeforeClosingDialog", "Discard Project Button");
    user_->click(discard.centreX(), discard.centreY());
  }
  const std::optional<int> status = app_->waitForExit(kExitEnds);
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_EQ(*status, 0) << outputTail();
}

void AppFixture::shot(const std::string& step) {
  if (!user_) return;
  char prefix[16];
  // Numbered from 01 in the order taken, so the pictures of a run sort by time.
  std::snprintf(prefix, sizeof prefix, "%02d-", ++shots_);
  golden::writePng((run_ / (prefix + step + ".png")).string(), user_->grabScreen());
}

// A path the layout lacks is recorded as a failure and gives a default rectangle, so the caller
// runs on with a place that means nothing.
ScreenRect AppFixture::placeOf(const std::string& layout, const std::string& path, const ScreenRect& origin) {
  const std::optional<ScreenRect> r = layouts_.place(layout, path, origin);
  EXPECT_TRUE(r.has_value()) << path << " is not in " << layout;
  return r.value_or(ScreenRect());
}

// Finds an element in a window drawn at a scale of its own, taken from the widths alone and used
// for heights too. With a layout 400 wide in a window 300 wide the scale is 0.75, and an element
// at x 200, 100 wide, lands 150 from the window's left edge, 75 wide.
ScreenRect AppFixture::placeIn(const ScreenRect& window, const std::string& layout, const std::string& path) {
  const std::optional<ScreenRect> root = layouts_.place(layout, ""), r = layouts_.place(layout, path);
  EXPECT_TRUE(root && r && root->width > 0) << path << " is not in " << layout;
  // The expectation above does not return, so this keeps an empty optional from being read and a
  // zero width from being divided by.
  if (!root || !r || root->width <= 0) return {};
  const double scale = double(window.width) / double(root->width);
  auto at = [&](int v) { return int(std::lround(v * scale)); };
  return ScreenRect{window.x + at(r->x), window.y + at(r->y), at(r->width), at(r->height)};
}

// Places chain: the suite's window is looked up in the app layout within frame_, and suitePlace
// then looks up its path from there. Both need waitForMainWindow to have run.
ScreenRect AppFixture::suiteOrigin() { return placeOf(kAppLayout, "Tavro7App Main Window|Tavro Main Window", frame_); }
ScreenRect AppFixture::suitePlace(const std::string& path) { return placeOf(kSuiteLayout, path, suiteOrigin()); }

// Needs strictly more than `least` pixels to differ, where waitForPicture accepts up to and
// including `most`. Neither records a failure; the caller judges the result.
bool AppFixture::waitForChange(const ScreenRect& r, const golden::Pixels& before, size_t least,
                               std::chrono::milliseconds limit) {
  return waitUntil([&] { return differingPixels(user_->grab(r), before) > least; }, limit);
}

bool AppFixture::waitForPicture(const ScreenRect& r, const golden::Pixels& expected, size_t most,
                                std::chrono::milliseconds limit) {
  return waitUntil([&] { return differingPixels(user_->grab(r), expected) <= most; }, limit);
}

// Compares each grab with the one 100 ms before it, not with the first. A slow change passes as
// still if each step stays within `most`: with a limit of 5, three pixels changing per step count
// as still.
void AppFixture::waitForStill(const ScreenRect& r, const std::string& what, size_t most) {
  golden::Pixels last = user_->grab(r);
  const bool still = waitUntil(
      [&] {
        std::this_thread::sleep_for(100ms);
        golden::Pixels now = user_->grab(r);
        const bool same = differingPixels(now, last) <= most;
        last = std::move(now);
        return same;
      },
      kScreenChanges);
  if (still) return;
  // Spaces become hyphens for the file name: "the file dialog" gives "unsettled-the-file-dialog".
  std::string step = "unsettled-" + what;
  std::replace(step.begin(), step.end(), ' ', '-');
  shot(step);
  ADD_FAILURE() << what << " still changes after " << kScreenChanges.count() << " s";
}

// Returns whichever of the three questions shows. An id of 0 means that the New Project dialog
// came without a question, or that nothing came in time.
FoundWindow AppFixture::waitForSaveQuestionBeforeNewProject() {
  FoundWindow ask;
  e2e::waitUntil(
      [&] {
        for (const char* title : {"Open Project", "Overwrite Project", "Save Project"})
          if ((ask = user_->waitForWindow(title, 0ms)).id) return true;
        return user_->waitForWindow("New Project", 0ms).id != 0;
      },
      kWindowAppears);
  return ask;
}

// Stricter than waitForStill: not one pixel may differ between grabs for the whole of `quiet`, and
// each change restarts that span. Running out of time returns false without recording a failure.
bool AppFixture::waitForQuiet(const ScreenRect& r, std::chrono::milliseconds quiet) {
  golden::Pixels last = user_->grab(r);
  auto changed = std::chrono::steady_clock::now();
  return waitUntil(
      [&] {
        std::this_thread::sleep_for(100ms);
        golden::Pixels now = user_->grab(r);
        if (differingPixels(now, last) != 0) changed = std::chrono::steady_clock::now();
        last = std::move(now);
        return std::chrono::steady_clock::now() - changed >= quiet;
      },
      kFirstPaint);
}

golden::Pixels AppFixture::stillGrab(const ScreenRect& r, const std::string& what, size_t most) {
  waitForStill(r, what, most);
  return user_->grab(r);
}

void AppFixture::answer(const char* title, const std::string& step, bool secondButton) {
  const FoundWindow box = user_->waitForWindow(title, kWindowAppears);
  ASSERT_NE(box.id, 0u) << "no \"" << title << "\" message";
  waitForStill(box.rect, std::string("the message ") + title);
  shot(step);
  if (secondButton) {
    // The offsets add up to 165 left of the right edge and 32 above the bottom: in a box of 400 by
    // 150 the press lands at 235, 118.
    user_->click(box.rect.x + box.rect.width - 20 - 90 - 10 - 45, box.rect.y + box.rect.height - 20 - 12);
  } else {
    // A box drawn before the program has handled its mapping does not hold
    // the keyboard yet: a Return then goes to the window behind it.
    ASSERT_TRUE(waitUntil([&] { return user_->focus() == box.id; }, kWindowAppears))
        << "the message \"" << title << "\" never took the keyboard";
    user_->key("Return");
  }
  ASSERT_TRUE(user_->waitForWindowGone(title, kWindowAppears)) << "the message \"" << title << "\" stayed open";
}

// Counts the log lines that tell a message of this title. A caller takes the count before an
// action and compares it afterwards, which also catches a message whose window has already gone. A
// missing log folder counts as 0.
size_t AppFixture::messagesTold(const std::string& title) const {
  // The colon ends the title, so "Save" does not match a line about "Save Project".
  const std::string mark = "[message] " + title + ":";
  size_t told = 0;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(run_ / "state" / "Tessaly" / "Logs", ec)) {
    // The last run's log, which a start keeps beside its own.
    if (e.path().filename().string().find(".previous.") != std::string::npos) continue;
    std::ifstream in(e.path());
    for (std::string line; std::getline(in, line);)
      if (line.find(mark) != std::string::npos) ++told;
  }
  return told;
}

// Joins the logs whose names contain `nameHas`, in whatever order the folder lists them. Unlike
// messagesTold it does not skip the previous run's log.
std::string AppFixture::logs(const std::string& nameHas) const {
  std::string text;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(run_ / "state" / "Tessaly" / "Logs", ec))
    if (e.path().filename().string().find(nameHas) != std::string::npos) text += readText(e.path());
  return text;
}

// Reads the log once and does not wait, so the message must have been logged by the time of the
// call. `before` is the messagesTold count from before the action.
bool AppFixture::answerIfTold(const char* title, size_t before, const std::string& step) {
  if (messagesTold(title) <= before) return false;
  answer(title, step);
  return true;
}

void AppFixture::expectNotTold(const char* title, size_t before, const std::string& what) {
  // A message told before the click stands before the menu and takes its
  // click: the menu opens only once the program is past it.
  ASSERT_NO_FATAL_FAILURE(openAndCloseMenu(what));
  EXPECT_EQ(user_->waitForWindow(title, 0ms).id, 0u) << "\"" << title << "\" shows " << what;
  EXPECT_EQ(messagesTold(title), before) << "\"" << title << "\" was told " << what;
}

// Returns whether the silent-output notice came. The count and the picture are both taken before
// `start`, so neither a quick notice nor the first movement is missed.
bool AppFixture::startPlaying(const std::function<void()>& start, const ScreenRect& watched, const std::string& step) {
  const size_t told = messagesTold(kSilentOutputNotice);
  const golden::Pixels before = user_->grab(watched);
  start();
  // The log line comes before the notice's window, which may cover
  // `watched`: the log is read again once the wait is over.
  const bool taken = waitUntil(
      [&] { return messagesTold(kSilentOutputNotice) > told || differingPixels(user_->grab(watched), before) > 20; },
      kScreenChanges);
  EXPECT_TRUE(taken) << step << ": no play head moves and no notice came";
  const bool noticed = messagesTold(kSilentOutputNotice) > told;
  if (noticed) {
    answer(kSilentOutputNotice, step + "-notice");
    // A fatal failure inside answer returns only from answer; without this check the function
    // would go on with the notice still open.
    if (HasFatalFailure()) return true;
    focusMainWindow();
    EXPECT_TRUE(waitForChange(watched, before, 20)) << step << ": nothing moves once the notice is answered";
  }
  return noticed;
}

void AppFixture::pressDialogButton(const char* title, const char* layout, const char* button,
                                   const std::string& step) {
  const FoundWindow dialog = user_->waitForWindow(title, kWindowAppears);
  ASSERT_NE(dialog.id, 0u) << "no \"" << title << "\" dialog";
  waitForStill(dialog.rect, std::string("the dialog ") + title);
  shot(step);
  // Only the dialog's corner is passed as origin, with no size.
  const ScreenRect at = placeOf(layout, button, ScreenRect{dialog.rect.x, dialog.rect.y, 0, 0});
  user_->click(at.centreX(), at.centreY());
  ASSERT_TRUE(user_->waitForWindowGone(title, kWindowAppears)) << "the dialog \"" << title << "\" stayed open";
}

// With returnFirst, Return gets two seconds to close the dialog before the Save button is clicked,
// and the dialog must then go. Without it, what follows the click is left to the caller.
void AppFixture::saveProjectAs(const std::string& name, bool returnFirst) {
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(kSaveProjectAsItem, "save-as"));
  const char* const title = "Save Project As...";
  const FoundWindow dialog = user_->waitForWindow(title, kWindowAppears);
  ASSERT_NE(dialog.id, 0u) << "no Save Project As dialog";
  waitForStill(dialog.rect, "the save as dialog");
  const ScreenRect origin{dialog.rect.x, dialog.rect.y, 0, 0};
  const ScreenRect box = placeOf("Layout_SaveProjectCopyWindow", "Project Name Edit Box", origin);
  user_->click(box.centreX(), box.centreY());
  // Selects the name already in the box, so that typing replaces it.
  user_->key("ctrl+a");
  user_->type(name);
  shot("save-as-named");
  if (returnFirst) {
    user_->key("Return");
    if (user_->waitForWindowGone(title, std::chrono::seconds(2))) return;
  }
  const ScreenRect save = placeOf("Layout_SaveProjectCopyWindow", "Save Button", origin);
  user_->click(save.centreX(), save.centreY());
  if (returnFirst) {
    ASSERT_TRUE(user_->waitForWindowGone(title, kWindowAppears)) << "the Save Project As dialog stayed";
  }
}

void AppFixture::waitForTasksToEnd(const std::string& what) {
  // A task's progress window takes the input of the others while it stands,
  // and it comes a moment after the dialog that started the task has gone.
  static const char* const kTaskTitles[] = {"Import Audio Files", "Exporting Audio", "Resampling Audio Files",
                                            "Tagging Audio File(s)", "Segmentation Task"};
  // The last moment a progress window was seen. The wait ends a full second after it, which
  // bridges the gap before a late window appears; if the last sighting is at 3.2 s, it ends from
  // 4.2 s on. A call therefore takes about a second even with no task running.
  auto clear = std::chrono::steady_clock::now();
  std::string standing;
  const bool ended = waitUntil(
      [&] {
        for (const FoundWindow& w : user_->windows())
          for (const char* t : kTaskTitles)
            if (w.topLevel && w.viewable && w.name == t) {
              standing = w.name;
              clear = std::chrono::steady_clock::now();
            }
        return std::chrono::steady_clock::now() - clear >= std::chrono::seconds(1);
      },
      kFirstPaint);
  EXPECT_TRUE(ended) << "the progress window \"" << standing << "\" still stands before " << what;
}

// Title, group and index count from 0, a group being the items between two separators. Items are
// found by position alone, so a change to the menu's order or groups changes what the numbers
// choose.
void AppFixture::chooseFromMenu(int title, int group, int index, const std::string& what) {
  ASSERT_TRUE(findMainWindow()) << "no menu bar";
  waitForTasksToEnd(what);
  keyboardBackToMain();
  const std::vector<ScreenRect> titles = menuTitles(user_->grab(menuBar_), menuBar_);
  ASSERT_GT(int(titles.size()), title) << "the menu bar shows " << titles.size() << " titles";
  user_->click(titles[size_t(title)].centreX(), menuBar_.centreY());
  const FoundWindow popup = user_->waitForWindow("PopupMenu", kWindowAppears);
  ASSERT_NE(popup.id, 0u) << "the menu did not open for " << what;
  // The menu is drawn at the window's scale: rows of 20 and the gaps around
  // its separators shrink with it.
  const double scale = windowScale();
  auto scaled = [scale](double v) { return int(std::lround(v * scale)); };
  // Its separators: grey lines across the list, one or more rows thick; each
  // counts once, by its last row.
  std::vector<int> separators;
  const bool drawn = waitUntil(
      [&] {
        const golden::Pixels pixels = user_->grab(popup.rect);
        // The menu may be only partly drawn at one grab, so each round counts afresh.
        separators.clear();
        int previous = -2;
        for (int y = 2; y < pixels.height - 2; ++y) {
          int grey = 0;
          for (int x = 8; x < pixels.width - 8; ++x)
            if (golden::channelDifference(pixels.at(x, y), 0xFFC8C8C8u) <= 4) ++grey;
          // A row may miss at most 4 of the pixels looked at: in a menu 200 wide, 184 are checked
          // and 180 must be grey.
          if (grey < pixels.width - 20) continue;
          // Grey rows 45 and 46 leave the single entry 46. Starting `previous` at -2 keeps the
          // first row from counting as a continuation while the list is empty.
          if (y == previous + 1)
            separators.back() = y;
          else
            separators.push_back(y);
          previous = y;
        }
        return int(separators.size()) >= group;
      },
      kScreenChanges);
  shot("menu-" + what);
  ASSERT_TRUE(drawn) << "the menu for " << what << " has fewer groups than expected";
  // At scale 1, index 2 of group 1 below a separator ending at row 46 gives a top of 50 and a
  // click at 100. At 0.5 it is 46 + 2 + 25 = 73; the separator's row is measured on screen and so
  // is not scaled again.
  const int top = group == 0 ? scaled(2) : separators[size_t(group - 1)] + scaled(4);
  const int y = top + scaled(20 * index + 10);
  // A disabled item is drawn grey: the user would see it cannot be chosen.
  const golden::Pixels row = user_->grab(ScreenRect{popup.rect.x + 22, popup.rect.y + y - 6, 120, 12});
  EXPECT_GT(pixelsOfColour(row, 0xFF1A1A1Au, 40), 5u) << what << " is not drawn as an active item";
  user_->click(popup.rect.x + 40, popup.rect.y + y);
  EXPECT_TRUE(user_->waitForWindowGone("PopupMenu", kWindowAppears)) << "the menu stayed open after " << what;
}

void AppFixture::openAndCloseMenu(const std::string& what) {
  ASSERT_TRUE(findMainWindow()) << "no menu bar";
  // As for a choice: a task's progress window takes the others' input while
  // it stands, and the main window may not hold the keyboard yet.
  waitForTasksToEnd(what);
  keyboardBackToMain();
  const std::vector<ScreenRect> titles = menuTitles(user_->grab(menuBar_), menuBar_);
  ASSERT_FALSE(titles.empty()) << "the menu bar shows no titles";
  user_->click(titles.front().centreX(), menuBar_.centreY());
  ASSERT_NE(user_->waitForWindow("PopupMenu", kWindowAppears).id, 0u) << "the menu did not open " << what;
  // Closed by a press where nothing answers it (a key could come before the
  // menu holds the keyboard).
  user_->click(frame_.x + frame_.width - 3, frame_.y + frame_.height - 3);
  ASSERT_TRUE(user_->waitForWindowGone("PopupMenu", kWindowAppears)) << "the menu stayed open " << what;
}

// The main window's width over its layout's: 1200 for a layout 1600 wide gives 0.75. Falls back to
// 1 while frame_ is not set or if the layout is not found.
double AppFixture::windowScale() {
  const std::optional<ScreenRect> layout = layouts_.place(kAppLayout, "");
  if (!layout || layout->width <= 0 || frame_.width <= 0) return 1.0;
  return double(frame_.width) / double(layout->width);
}

// Accepts the main window, the root or no focus at all; any other window holding the keyboard
// keeps it waiting.
bool AppFixture::keyboardBackToMain(std::chrono::milliseconds limit) {
  // A dialog that has just done its work may still be going, its window
  // holding the keyboard (and the main window not taking clicks), on a
  // loaded machine.
  return waitUntil(
      [&] {
        const auto focus = user_->focus();
        return focus == main_.id || focus == user_->root() || focus == 0;
      },
      limit);
}

void AppFixture::focusMainWindow() {
  // When the root has the focus, X sends keys to the window under the pointer, so the pointer has
  // to be inside the main window.
  user_->moveTo(frame_.x + frame_.width - 3, frame_.y + frame_.height - 3);
  user_->sync();
  if (keyboardBackToMain()) return;
  const auto focus = user_->focus();
  std::string name;
  for (const FoundWindow& w : user_->windows())
    if (w.id == focus) name = w.name;
  ADD_FAILURE() << "window " << std::hex << focus << " \"" << name << "\" has the keyboard focus";
}

// Waits until the editor has its final place: for a plug-in's own interface, until an inner window
// covers it exactly; otherwise until it has the generic editor's width. When time runs out it
// still returns the last place seen, perhaps an empty one, so the caller has to check it.
ScreenRect AppFixture::editorPlace(const FoundWindow& editor, bool ownUI) {
  ScreenRect at;
  waitUntil(
      [&] {
        at = user_->placeOf(editor.id);
        if (at.empty()) return false;
        if (!ownUI) return at.width == kGenericEditorWidth;
        for (const FoundWindow& w : user_->windows())
          if (!w.topLevel && w.viewable && w.id != editor.id && w.rect.x == at.x && w.rect.y == at.y &&
              w.rect.width == at.width && w.rect.height == at.height)
            return true;
        return false;
      },
      kWindowAppears);
  return at;
}

// Looks through the program's open descriptors in /proc for the file. Those links name resolved
// paths, so the wanted path is resolved too; otherwise a symbolic link in it would hide a match.
bool AppFixture::programHolds(const fs::path& file) const {
  if (!app_ || !app_->running()) return false;
  std::error_code ec;
  const fs::path wanted = fs::weakly_canonical(file, ec);
  for (const fs::directory_entry& e : fs::directory_iterator("/proc/" + std::to_string(app_->pid()) + "/fd", ec)) {
    // A descriptor can close while the folder is being read; its link then fails to read and is
    // passed over without an exception.
    std::error_code readError;
    if (fs::read_symlink(e.path(), readError) == wanted) return true;
  }
  return false;
}

double AppFixture::secondsSinceStart() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

std::string AppFixture::outputTail(size_t lines) {
  std::vector<std::string> all;
  std::istringstream in(readText(run_ / "program-output.txt"));
  for (std::string line; std::getline(in, line);) all.push_back(line);
  std::string out;
  // Of 50 lines with a limit of 20, it starts at 30. The comparison keeps the unsigned subtraction
  // from wrapping when there are fewer lines than the limit.
  for (size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) out += all[i] + "\n";
  return out;
}

}  // namespace e2e
