// Windows and dialogs as a user meets them: the file dialog's "Go to" box
// answering one Return, the main window resized by hand, and the main
// window painted where the New Project dialog stood while a new rate
// builds the suite panel again. The real program on its own X server,
// driven by XTest, in a private home.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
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

// The File menu's groups (between separators) and items.

// The lane's first tile: 3 from the lane's left, 10 below its top.
constexpr int kTileGap = 3, kTileTop = 10;

class AppEndToEndDialogs : public e2e::AppFixture {
 protected:
  void SetUp() override {
    for (const char* name : {"JACK_DEFAULT_SERVER", "PULSE_SERVER", "PIPEWIRE_REMOTE"})
      ASSERT_EQ(::setenv(name, "e2e-absent", 1), 0);
  }

  fs::path untitledAudio() const {
    return run_ / "state" / "Tessaly" / "Untitled Projects" / "Untitled Tavro Project" / "Imported Audio Files" /
           tone_.filename();
  }

  // File > Create New Project, the untitled project's save question (when
  // asked) answered "Don't Save": the New Project dialog once it stands still.
  FoundWindow openNewProjectDialog() {
    chooseFromMenu(kNewProjectItem, "new-project");
    if (HasFatalFailure()) return FoundWindow{};
    const FoundWindow ask = waitForSaveQuestionBeforeNewProject();
    if (ask.id) {
      waitForStill(ask.rect, "the save question");
      shot("save-question");
      const ScreenRect discard = placeIn(ask.rect, "Layout_SaveBeforeClosingDialog", "Discard Project Button");
      user_->click(discard.centreX(), discard.centreY());
    }
    const FoundWindow dialog = user_->waitForWindow("New Project", kWindowAppears);
    EXPECT_NE(dialog.id, 0u) << "no New Project dialog";
    if (dialog.id) waitForStill(dialog.rect, "the new project dialog");
    return dialog;
  }

  // The name typed into the New Project dialog's name box, then one click
  // on its Save button.
  void nameNewProjectAndSave(const FoundWindow& dialog, const std::string& typed) {
    typeProjectName(dialog, typed);
    waitForStill(dialog.rect, "the typed name");
    shot("typed-name");
    clickTick(dialog);
  }

  void startPlain() {
    ASSERT_NO_FATAL_FAILURE(startApp({}));
    ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
    waitForStill(main_.rect, "the main window");
  }

  // Started on a small screen with the tone: the window at a scale below 1,
  // once the tone has reached the untitled project.
  void startScaledWithTone(const std::string& run, int toneSeconds) {
    screenSize_ = "1366x768";
    ASSERT_NO_FATAL_FAILURE(prepare(run, toneSeconds));
    ASSERT_NO_FATAL_FAILURE(startApp({"-a", tone_.string()}));
    ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
    ASSERT_TRUE(e2e::waitUntil([&] { return fs::exists(untitledAudio()); }, kWindowAppears));
  }

  // The name typed over the New Project dialog's one.
  void typeProjectName(const FoundWindow& dialog, const std::string& name) {
    const ScreenRect box = placeIn(dialog.rect, "Layout_NewProjectWindow", "Project Name Edit Box");
    user_->click(box.centreX(), box.centreY());
    user_->key("ctrl+a");
    user_->type(name);
  }
  void clickTick(const FoundWindow& dialog) {
    const ScreenRect save = placeIn(dialog.rect, "Layout_NewProjectWindow", "Save Button");
    user_->click(save.centreX(), save.centreY());
  }
};

// Quit with the history and the options windows open over the main one:
// they go as the main window is taken apart, and the program ends whole
// (in the sanitizer build: no draw of a window being taken apart).
TEST_F(AppEndToEndDialogs, QuitEndsWholeWithTheHistoryAndOptionsWindowsOpen) {
  ASSERT_NO_FATAL_FAILURE(prepare("quit-with-tool-windows", 1));
  ASSERT_NO_FATAL_FAILURE(startPlain());
  const ScreenRect history = suitePlace("History PushButton");
  ASSERT_FALSE(history.empty());
  user_->click(history.centreX(), history.centreY());
  const FoundWindow historyWindow = user_->waitForWindow("Tavro 7 History", kWindowAppears);
  ASSERT_NE(historyWindow.id, 0u) << "the history window did not open";
  waitForStill(historyWindow.rect, "the history window");
  const ScreenRect optionsButton = suitePlace("Options PushButton");
  ASSERT_FALSE(optionsButton.empty());
  user_->click(optionsButton.centreX(), optionsButton.centreY());
  const FoundWindow options = user_->waitForWindow("Tavro 7 Options", kWindowAppears);
  ASSERT_NE(options.id, 0u) << "the options window did not open";
  waitForStill(options.rect, "the options window");
  shot("tool-windows-open");
  // The keyboard back to the main window, by a click where nothing answers.
  user_->click(frame_.x + frame_.width - 3, frame_.y + frame_.height - 3);
  EXPECT_TRUE(e2e::waitUntil([&] { return user_->focus() == main_.id; }, kWindowAppears))
      << "a click did not give the main window the keyboard";
  ASSERT_NO_FATAL_FAILURE(quitDiscarding());
  const std::string output = outputTail(400);
  EXPECT_EQ(output.find("AddressSanitizer"), std::string::npos) << output;
  EXPECT_EQ(output.find("terminate called"), std::string::npos) << output;
}

// File > Import; a click in the dialog's "Go to" box, the tone's path
// typed there and one Return: the dialog closes and the tone is imported.
// A path that is not there is told, and the dialog stays.
TEST_F(AppEndToEndDialogs, OneReturnInTheGoToBoxOpensTheTypedFile) {
  ASSERT_NO_FATAL_FAILURE(prepare("go-to-return", 1));
  ASSERT_NO_FATAL_FAILURE(startPlain());
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(kImportItem, "import"));
  ASSERT_NO_FATAL_FAILURE(
      typeIntoGoToBox("Import Audio Files", tone_.parent_path() / "missing" / "tone.wav", "go-to-missing", false));
  ASSERT_NO_FATAL_FAILURE(answer("Location Not Found", "go-to-missing-told"));
  const FoundWindow panel = user_->waitForWindow("Import Audio Files", kWindowAppears);
  ASSERT_NE(panel.id, 0u) << "the file dialog closed after a path that is not there";
  // Escape, with the pointer on its margin, closes it.
  user_->moveTo(panel.rect.x + 4, panel.rect.y + 4);
  user_->key("Escape");
  ASSERT_TRUE(user_->waitForWindowGone("Import Audio Files", kWindowAppears)) << "Escape left the file dialog open";
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(kImportItem, "import"));
  ASSERT_NO_FATAL_FAILURE(typeIntoGoToBox("Import Audio Files", tone_, "go-to"));
  EXPECT_TRUE(e2e::waitUntil([&] { return fs::exists(untitledAudio()); }, kWindowAppears))
      << "the typed file was not imported";
  shot("go-to-imported");
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
}

// The main window resized by hand, larger and smaller, on a small screen
// (where it opens at a smaller scale) and on a large one: each time the
// window ends at the layout's proportions, the whole layout drawn at one
// scale within it (no black margin, nothing cut), and the Dither and Codec
// Preview tiles at its bottom right open their pages under a click.
TEST_F(AppEndToEndDialogs, AMainWindowResizedByHandShowsTheWholeLayoutFillingIt) {
  struct Case {
    const char* screen;
    int width, height;  // asked of the window, in pixels
  };
  const Case cases[] = {{"1366x768", 1200, 760}, {"1366x768", 900, 500}, {"1600x1200", 1500, 1150},
                        {"1600x1200", 700, 900}};
  const std::optional<ScreenRect> layout = layouts_.place(kAppLayout, "");
  const std::optional<ScreenRect> suite = layouts_.place(kAppLayout, "Tavro7App Main Window|Tavro Main Window");
  const std::optional<ScreenRect> tiles = layouts_.place(kSuiteLayout, "Dither Codec Preview Container");
  const std::optional<ScreenRect> stack = layouts_.place(kSuiteLayout, "Panel Window Stack");
  ASSERT_TRUE(layout && suite && tiles && stack);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + " to " + std::to_string(c.width) + "x" + std::to_string(c.height));
    screenSize_ = c.screen;
    ASSERT_NO_FATAL_FAILURE(prepare("resized-by-hand-" + std::to_string(n++), 2));
    ASSERT_NO_FATAL_FAILURE(startApp({"-a", tone_.string()}));
    ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
    ASSERT_TRUE(e2e::waitUntil([&] { return fs::exists(untitledAudio()); }, kWindowAppears));
    waitForStill(main_.rect, "the main window with the tone");
    user_->resize(main_.id, c.width, c.height);
    ASSERT_TRUE(waitForQuiet(ScreenRect{0, 0, user_->screenWidth(), user_->screenHeight()}, 1500ms))
        << "the screen never settled";
    ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
    shot("resized");
    // The frame is the window below the menu bar.
    const double scale = double(frame_.width) / double(layout->width);
    EXPECT_NEAR(double(frame_.height), layout->height * scale, 3.0)
        << "the window " << frame_.width << "x" << frame_.height << " is not the layout at one scale";
    EXPECT_LE(main_.rect.width, c.width + 2) << "wider than the user made it";
    EXPECT_LE(main_.rect.height, c.height + 2) << "higher than the user made it";
    // Within the rounding of the scale, the menu bar and the display's edge.
    EXPECT_TRUE(main_.rect.width >= c.width * 0.97 || main_.rect.height >= c.height * 0.97)
        << "the window " << main_.rect.width << "x" << main_.rect.height << " fills neither side";
    auto at = [&](int x, int y) {
      return std::make_pair(frame_.x + int(std::lround(x * scale)), frame_.y + int(std::lround(y * scale)));
    };
    const auto [stackX, stackY] = at(suite->x + stack->x, suite->y + stack->y);
    const ScreenRect page{stackX, stackY, int(stack->width * scale), int(stack->height * scale)};
    for (int half : {0, 1}) {
      SCOPED_TRACE(half ? "codec preview" : "dither");
      waitForStill(page, "the page before the tile's click");
      const golden::Pixels before = user_->grab(page);
      const auto [x, y] =
          at(suite->x + tiles->x + tiles->width / 2, suite->y + tiles->y + tiles->height * (1 + 2 * half) / 4);
      user_->click(x, y);
      EXPECT_TRUE(waitForChange(page, before, 1000)) << "the tile's page did not open";
      waitForStill(page, "the tile's page");
    }
    shot("tiles");
    TearDown();
  }
}

ScreenRect intersection(const ScreenRect& a, const ScreenRect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return ScreenRect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// File > Create New Project at 44.1 kHz over a 48 kHz file on a small
// screen, through the dialogs by mouse: the new rate builds the suite
// panel again, a part a turn. From the dialog's close until the new panel
// answers a click and a while after, no picture of the window leaves
// black, the colour of a window nothing painted, where the dialog stood
// and the panel shows something before and after. The new panel answers
// within a bound.
TEST_F(AppEndToEndDialogs, TheSuitePanelStaysPaintedWhereTheNewProjectDialogStoodWhileANewRateBuildsIt) {
  screenSize_ = "1366x768";
  ASSERT_NO_FATAL_FAILURE(prepare("new-project-rate-repaint", 2));
  e2e::Tone tone;
  tone.rate = 48000;
  tone.seconds = 2;
  tone.amplitude = 0.1;
  ASSERT_TRUE(e2e::writeToneFile(tone_, tone));
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", tone_.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_TRUE(e2e::waitUntil([&] { return fs::exists(untitledAudio()); }, kWindowAppears));
  ASSERT_TRUE(waitForQuiet(main_.rect, 1500ms)) << "the main window with the tone never settled";
  const ScreenRect suite = placeIn(frame_, kAppLayout, "Tavro7App Main Window|Tavro Main Window");
  const ScreenRect stack = placeIn(suite, kSuiteLayout, "Panel Window Stack");
  const ScreenRect tiles = placeIn(suite, kSuiteLayout, "Dither Codec Preview Container");
  ASSERT_FALSE(suite.empty() || stack.empty() || tiles.empty());
  // The Dither page, to know the new panel by its answer to a click; then
  // the equalizer's page again, the one a new panel shows first, under a
  // click on the lane's first tile where it shows its module's picture.
  const std::optional<ScreenRect> suiteRoot = layouts_.place(kSuiteLayout, "");
  ASSERT_TRUE(suiteRoot && suiteRoot->width > 0);
  const double scale = double(suite.width) / double(suiteRoot->width);
  const ScreenRect lane = placeIn(suite, kSuiteLayout, "Filter Graph");
  const int ditherY = tiles.y + tiles.height / 4;
  const golden::Pixels equalizerPage = stillGrab(stack, "the equalizer's page");
  user_->click(tiles.centreX(), ditherY);
  ASSERT_TRUE(waitForChange(stack, equalizerPage, 500)) << "the Dither page did not open";
  const golden::Pixels ditherPage = stillGrab(stack, "the Dither page");
  user_->click(lane.x + int(std::lround((kTileGap + 45) * scale)), lane.y + int(std::lround((kTileTop + 50) * scale)));
  ASSERT_TRUE(waitForPicture(stack, equalizerPage, size_t(stack.width) * size_t(stack.height) / 50))
      << "the equalizer's page did not come back";
  waitForStill(suite, "the suite panel");
  const golden::Pixels before = user_->grab(suite);
  shot("before");

  const FoundWindow dialog = openNewProjectDialog();
  ASSERT_NE(dialog.id, 0u);
  shot("new-project-dialog");
  // The part of the suite panel under the dialog, cut from grabs of the panel.
  const ScreenRect covered = intersection(dialog.rect, suite);
  ASSERT_GT(covered.width * covered.height, 20000) << "the dialog does not stand over the suite panel";
  auto part = [&](const golden::Pixels& p) {
    golden::Pixels out;
    out.width = covered.width;
    out.height = covered.height;
    for (int y = 0; y < covered.height; ++y)
      for (int x = 0; x < covered.width; ++x) out.argb.push_back(p.at(covered.x - suite.x + x, covered.y - suite.y + y));
    return out;
  };

  const ScreenRect save = placeIn(dialog.rect, "Layout_NewProjectWindow", "Save Button");
  user_->click(save.centreX(), save.centreY());
  const auto clicked = std::chrono::steady_clock::now();
  ASSERT_TRUE(user_->waitForWindowGone("New Project", kWindowAppears)) << "the New Project dialog stayed open";

  // Pictures until the panel shows the Dither page under a click on its
  // tile, and two seconds after; a click each second and a half until then.
  // The rebuild's length is the machine's: its bound is the fixture's.
  constexpr auto kRebuilt = kScreenChanges, kAfter = 2s;
  const size_t pageArea = size_t(stack.width) * size_t(stack.height);
  std::vector<golden::Pixels> pictures;
  std::vector<long> picturedAt;  // ms after the click
  std::optional<std::chrono::steady_clock::time_point> answered;
  std::chrono::steady_clock::time_point lastClick{};
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (answered ? now - *answered >= kAfter : now - clicked >= kRebuilt) break;
    // A picture like the last one adds nothing: the wait is long on a
    // loaded machine, and the pictures are kept until it ends.
    golden::Pixels picture = part(user_->grab(suite));
    if (pictures.empty() || e2e::differingPixels(picture, pictures.back(), 0) != 0) {
      pictures.push_back(std::move(picture));
      picturedAt.push_back(long(std::chrono::duration_cast<std::chrono::milliseconds>(now - clicked).count()));
    }
    if (!answered) {
      if (e2e::differingPixels(user_->grab(stack), ditherPage) < pageArea / 50) {
        answered = now;
      } else if (now - lastClick >= 1500ms) {
        user_->click(tiles.centreX(), ditherY);
        lastClick = now;
      }
    }
    std::this_thread::sleep_for(20ms);
  }
  const golden::Pixels after = part(user_->grab(suite));
  shot("after");
  EXPECT_TRUE(answered.has_value()) << "the suite panel did not open the Dither page under a click within "
                                    << std::chrono::duration_cast<std::chrono::seconds>(kRebuilt).count()
                                    << " s of the dialog's close";
  // The pixels the panel paints where the dialog stood, on the equalizer's
  // page before the dialog and on the Dither page at the end (the clicks
  // may open it at any picture); in each picture, those of them left black.
  constexpr uint32_t kUnpainted = 0xFF000000u;
  const golden::Pixels first = part(before);
  std::vector<bool> painted(first.argb.size());
  size_t paintedCount = 0;
  for (size_t i = 0; i < painted.size(); ++i)
    if ((painted[i] = first.argb[i] != kUnpainted && after.argb[i] != kUnpainted)) ++paintedCount;
  ASSERT_GT(paintedCount, 2000u) << "the panel paints little where the dialog stood";
  double worst = 0;
  size_t worstIndex = 0;
  std::string blackAt;
  for (size_t n = 0; n < pictures.size(); ++n) {
    size_t lost = 0;
    for (size_t i = 0; i < painted.size(); ++i)
      if (painted[i] && pictures[n].argb[i] == kUnpainted) ++lost;
    const double share = double(lost) / double(paintedCount);
    if (share > worst) worst = share, worstIndex = n;
    if (share >= 0.02) blackAt += " " + std::to_string(picturedAt[n]);
  }
  if (!pictures.empty()) golden::writePng((run_ / "worst-where-the-dialog-stood.png").string(), pictures[worstIndex]);
  EXPECT_TRUE(blackAt.empty()) << "up to " << std::lround(worst * 100) << " % of the " << paintedCount
                                << " pixels the panel paints where the dialog stood were black (picture "
                                << worstIndex + 1 << " of " << pictures.size()
                                << "); pictures with 2 % or more, ms after the click:" << blackAt;
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
}

}  // namespace

namespace {

// The track's waveform at the interface scale a 1366 x 768 screen makes
// (below 1): the whole file is drawn across the display, where the time
// ruler puts it, and not its start at the ruler's scale with the end blank.
// A steady tone fills every column of the display, the last as the first.
TEST_F(AppEndToEndDialogs, TheWaveformShowsTheWholeFileAtAScaleBelowOne) {
  screenSize_ = "1366x768";
  ASSERT_NO_FATAL_FAILURE(prepare("scaled-waveform", 12));
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", tone_.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  const std::optional<ScreenRect> root = layouts_.place(kAppLayout, "");
  ASSERT_TRUE(root && root->width > 0);
  const double scale = double(frame_.width) / double(root->width);
  ASSERT_LT(scale, 0.9) << "the layout is not scaled down on this screen";
  const ScreenRect display =
      placeIn(frame_, kAppLayout, "Track View|WaveformNavigationView Audio Display Frame|Selection Overlay");
  ASSERT_GT(display.width, 200);
  ASSERT_TRUE(e2e::waitUntil([&] { return fs::exists(untitledAudio()); }, kWindowAppears));
  ASSERT_TRUE(e2e::waitUntil([&] { return e2e::pixelsOffBackground(user_->grab(display)) > 5000; }, kScreenChanges))
      << "no waveform of the file named on the command line";
  ASSERT_TRUE(waitForQuiet(display, 1500ms)) << "the waveform never settled";
  shot("scaled-waveform");
  // Two pixels in from each side, off the display's edges.
  const ScreenRect inner{display.x + 2, display.y + 2, display.width - 4, display.height - 4};
  const golden::Pixels p = user_->grab(inner);
  // The display's own colour: the commonest in the grab.
  std::map<uint32_t, size_t> counts;
  for (uint32_t c : p.argb) ++counts[c];
  const uint32_t background =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
          ->first;
  auto painted = [&](int x) {
    int n = 0;
    for (int y = 0; y < p.height; ++y) {
      const uint32_t c = p.at(x, y);
      int most = 0;
      for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int((c >> shift) & 0xFF) - int((background >> shift) & 0xFF)));
      if (most > 8) ++n;
    }
    return n;
  };
  // The tone's band: as many rows in the first tenth as in the last.
  const int tenth = p.width / 10;
  int first = 0, last = 0, blank = 0;
  for (int x = 0; x < tenth; ++x) first += painted(x);
  for (int x = p.width - tenth; x < p.width; ++x) {
    const int n = painted(x);
    last += n;
    if (n < p.height / 10) ++blank;
  }
  EXPECT_GT(first, tenth * p.height / 10) << "no tone band at the start";
  EXPECT_EQ(blank, 0) << "columns at the end of the display show nothing";
  EXPECT_NEAR(double(last), double(first), 0.1 * first) << "the end of the file is not drawn as its start";
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
}

}  // namespace

namespace {

// A name typed into the New Project dialog, then one click on its ✓: the
// click ends the edit and acts, on a full-size and a scaled window.
TEST_F(AppEndToEndDialogs, OneClickOnTheTickAfterTypingANameCreatesTheProject) {
  for (const char* size : {"1920x1200", "1366x768"}) {
    SCOPED_TRACE(size);
    screenSize_ = size;
    ASSERT_NO_FATAL_FAILURE(prepare(std::string("typed-name-then-tick-") + size, 1));
    ASSERT_NO_FATAL_FAILURE(startApp({}));
    ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
    waitForStill(main_.rect, "the main window");
    const FoundWindow dialog = openNewProjectDialog();
    ASSERT_NE(dialog.id, 0u);
    nameNewProjectAndSave(dialog, "Typed");
    EXPECT_TRUE(user_->waitForWindowGone("New Project", 10s)) << "one click on the tick left the dialog open";
    shot("after-one-click");
    ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
    TearDown();
  }
}

}  // namespace

namespace {

// New Project onto the name of a project that is there asks, as Save As
// does, before it makes one beside it; No goes back to the dialog, and
// nothing is made.
TEST_F(AppEndToEndDialogs, ANewProjectOntoATakenNameAsksFirst) {
  ASSERT_NO_FATAL_FAILURE(prepare("new-project-taken", 1));
  const fs::path documents = run_ / "home" / "Documents";
  fs::create_directories(documents / "Taken");
  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  waitForStill(main_.rect, "the main window");
  const FoundWindow dialog = openNewProjectDialog();
  ASSERT_NE(dialog.id, 0u);
  nameNewProjectAndSave(dialog, "Taken");
  ASSERT_NO_FATAL_FAILURE(answer("Name Already Taken", "name-taken", true));
  // No goes back to the dialog, which is then cancelled.
  ASSERT_NO_FATAL_FAILURE(
      pressDialogButton("New Project", "Layout_NewProjectWindow", "Cancel Button", "new-project-again"));
  EXPECT_FALSE(fs::exists(documents / "Taken-1")) << "made under another name after No";
  EXPECT_TRUE(fs::is_empty(documents / "Taken"));
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
}

// The equalizer's shape names at the interface scale a 1366 x 768 screen
// makes: the Low Shelf group's four names stand apart, each word cut from
// the next by clear columns, and do not run together as one.
TEST_F(AppEndToEndDialogs, TheBandShapeNamesStayApartAtAScaleBelowOne) {
  ASSERT_NO_FATAL_FAILURE(startScaledWithTone("scaled-band-shape-names", 2));
  ASSERT_TRUE(waitForQuiet(main_.rect, 1500ms)) << "the main window with the tone never settled";
  const ScreenRect suite = placeIn(frame_, kAppLayout, "Tavro7App Main Window|Tavro Main Window");
  const std::string view = "Panel Window Stack|Panel Equalizer|Main Processing Container|Main View Container|"
                           "Band Controls Container|Band 0 Band Shape View|";
  const ScreenRect group = placeIn(suite, kSuiteLayout, view + "Low Shelf Group Radio Button");
  const ScreenRect first = placeIn(suite, kSuiteLayout, view + "Low Shelf Shape Radio Button");
  const ScreenRect last = placeIn(suite, kSuiteLayout, view + "Resonant Low Shelf Shape Radio Button");
  ASSERT_FALSE(group.empty() || first.empty() || last.empty());
  ASSERT_LT(double(suite.width) / double(layouts_.place(kSuiteLayout, "")->width), 0.9)
      << "the layout is not scaled down on this screen";
  // The row of names, a few pixels wider than its buttons.
  const ScreenRect row{first.x - 3, first.y - 1, last.x + last.width - first.x + 6, first.height + 2};
  const golden::Pixels before = user_->grab(row);
  user_->click(group.centreX(), group.centreY());
  waitForChange(row, before, 10);
  waitForStill(row, "the Low Shelf names");
  shot("low-shelf-names");
  const golden::Pixels p = user_->grab(row);
  std::map<uint32_t, size_t> counts;
  for (uint32_t c : p.argb) ++counts[c];
  const uint32_t background =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
          ->first;
  std::vector<bool> inked(size_t(p.width), false);
  for (int x = 0; x < p.width; ++x)
    for (int y = 0; y < p.height; ++y) {
      const uint32_t c = p.at(x, y);
      for (int shift : {0, 8, 16})
        if (std::abs(int((c >> shift) & 0xFF) - int((background >> shift) & 0xFF)) > 40) inked[size_t(x)] = true;
    }
  // Words are cut where two clear columns or more stand.
  int words = 0, clear = 2;
  std::string columns;
  for (int x = 0; x < p.width; ++x) {
    columns += inked[size_t(x)] ? '#' : '.';
    if (!inked[size_t(x)]) {
      ++clear;
      continue;
    }
    if (clear >= 2) ++words;
    clear = 0;
  }
  EXPECT_EQ(words, 4) << "the names ANALOG VINTAGE BAXANDALL RESONANT run together: " << columns;
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
}

}  // namespace

namespace {

// On a screen where the window is drawn at a smaller scale, a new project
// made over a track through File > Create New Project, then File > Import
// Audio Files by the mouse: the file dialog opens and the file typed into
// it joins the new project.
TEST_F(AppEndToEndDialogs, AfterANewProjectAtAScaleTheFileMenuImportsByTheMouse) {
  ASSERT_NO_FATAL_FAILURE(startScaledWithTone("import-after-new-project-scaled", 1));
  waitForStill(main_.rect, "the main window");
  const FoundWindow dialog = openNewProjectDialog();
  ASSERT_NE(dialog.id, 0u);
  typeProjectName(dialog, "Fresh");
  clickTick(dialog);
  ASSERT_TRUE(user_->waitForWindowGone("New Project", 10s)) << "the New Project dialog stayed open";
  waitForStill(main_.rect, "the new project");
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(0, kImportItem.group, kImportItem.index, "import"));
  ASSERT_NO_FATAL_FAILURE(typeIntoGoToBox("Import Audio Files", tone_, "go-to"));
  const fs::path imported = run_ / "home" / "Documents" / "Fresh" / "Imported Audio Files" / tone_.filename();
  EXPECT_TRUE(e2e::waitUntil([&] { return fs::exists(imported); }, kWindowAppears))
      << "the typed file did not join the new project";
  shot("imported");
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
}

}  // namespace
