// Dialogs as a user meets them: the main window painted again where a
// dialog stood, the file dialog's "Go to" box answering one Return, and a
// refused export told on screen. The real program on its own X server,
// driven by XTest, in a private home.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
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
struct MenuItem {
  int group;
  int index;
};
constexpr MenuItem kNewProjectItem{0, 0}, kImportItem{3, 0}, kExportItem{3, 1};

// The file dialog's "Go to" box: 80 in from the left margin of 12, four
// below the list of twelve rows of 20 that starts 32 below the top.
constexpr int kFileMargin = 12, kFileListTop = 32, kFileRowHeight = 20, kFileRows = 12;
// What the window shows where nothing painted it.
constexpr uint32_t kUnpainted = 0xFF000000u;

constexpr int kGoToLeft = kFileMargin + 80, kGoToTop = kFileListTop + kFileRows * kFileRowHeight + 4;

ScreenRect intersection(const ScreenRect& a, const ScreenRect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return ScreenRect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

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

  // Where a layout puts `path` in a window drawn from it, at the scale
  // the window shows it.
  ScreenRect placeIn(const FoundWindow& window, const std::string& layout, const std::string& path) {
    const std::optional<ScreenRect> root = layouts_.place(layout, ""), r = layouts_.place(layout, path);
    EXPECT_TRUE(root && r && root->width > 0) << path << " is not in " << layout;
    if (!root || !r || root->width <= 0) return {};
    const double scale = double(window.rect.width) / double(root->width);
    auto at = [&](int v) { return int(std::lround(v * scale)); };
    return ScreenRect{window.rect.x + at(r->x), window.rect.y + at(r->y), at(r->width), at(r->height)};
  }

  // Waits until `r` has not changed for `quiet`.
  bool waitForQuiet(const ScreenRect& r, std::chrono::milliseconds quiet) {
    golden::Pixels last = user_->grab(r);
    auto changed = std::chrono::steady_clock::now();
    return e2e::waitUntil(
        [&] {
          std::this_thread::sleep_for(100ms);
          golden::Pixels now = user_->grab(r);
          if (e2e::differingPixels(now, last) != 0) changed = std::chrono::steady_clock::now();
          last = std::move(now);
          return std::chrono::steady_clock::now() - changed >= quiet;
        },
        kFirstPaint);
  }

  void startPlain() {
    ASSERT_NO_FATAL_FAILURE(startApp({}));
    ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
    waitForStill(main_.rect, "the main window");
  }
};

// File > Create New Project over a main window with a track: the question
// to save it, answered "Don't Save", then the New Project dialog,
// confirmed. Where the two dialogs stood the main window is painted again:
// the suite panel below the track shows as it did before.
TEST_F(AppEndToEndDialogs, TheMainWindowIsPaintedAgainWhereTheNewProjectDialogsStood) {
  screenSize_ = "1366x768";
  ASSERT_NO_FATAL_FAILURE(prepare("new-project-repaint", 2));
  // At 48 kHz: the new project's 44.1 kHz builds the set again.
  e2e::Tone tone;
  tone.rate = 48000;
  tone.seconds = 2;
  tone.amplitude = 0.1;
  ASSERT_TRUE(e2e::writeToneFile(tone_, tone));
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", tone_.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_TRUE(e2e::waitUntil([&] { return fs::exists(untitledAudio()); }, kWindowAppears));
  waitForStill(main_.rect, "the main window with the tone");
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(0, kNewProjectItem.group, kNewProjectItem.index, "new-project"));
  FoundWindow ask;
  e2e::waitUntil(
      [&] {
        for (const char* title : {"Open Project", "Overwrite Project", "Save Project"})
          if ((ask = user_->waitForWindow(title, 0ms)).id) return true;
        return user_->waitForWindow("New Project", 0ms).id != 0;
      },
      kWindowAppears);
  if (ask.id) {
    waitForStill(ask.rect, "the save question");
    shot("save-question");
    const ScreenRect discard = placeIn(ask, "Layout_SaveBeforeClosingDialog", "Discard Project Button");
    user_->click(discard.centreX(), discard.centreY());
  }
  const FoundWindow dialog = user_->waitForWindow("New Project", kWindowAppears);
  ASSERT_NE(dialog.id, 0u) << "no New Project dialog";
  waitForStill(dialog.rect, "the new project dialog");
  // The chain lane's box, grey behind its tiles, lies partly under it.
  FoundWindow frame, suite;
  frame.rect = frame_;
  suite.rect = placeIn(frame, kAppLayout, "Tavro7App Main Window|Tavro Main Window");
  const ScreenRect covered = intersection(dialog.rect, placeIn(suite, kSuiteLayout, "Filter Graph"));
  ASSERT_GT(covered.width * covered.height, 2000) << "the dialog does not stand over the chain lane";
  shot("new-project-dialog");
  const ScreenRect save = placeIn(dialog, "Layout_NewProjectWindow", "Save Button");
  user_->click(save.centreX(), save.centreY());
  ASSERT_TRUE(user_->waitForWindowGone("New Project", kWindowAppears)) << "the New Project dialog stayed open";
  // The new rate builds the suite panel again, a part at a time.
  ASSERT_TRUE(waitForQuiet(main_.rect, 2s)) << "the main window never settled";
  shot("new-project-made");
  const size_t area = size_t(covered.width) * size_t(covered.height);
  EXPECT_LT(e2e::pixelsOfColour(user_->grab(covered), kUnpainted, 0), area / 100)
      << "the chain lane is not painted again where the dialog stood";
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
}

// File > Import; a click in the dialog's "Go to" box, the tone's path
// typed there and one Return: the dialog closes and the tone is imported.
TEST_F(AppEndToEndDialogs, OneReturnInTheGoToBoxOpensTheTypedFile) {
  ASSERT_NO_FATAL_FAILURE(prepare("go-to-return", 1));
  ASSERT_NO_FATAL_FAILURE(startPlain());
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(0, kImportItem.group, kImportItem.index, "import"));
  const FoundWindow panel = user_->waitForWindow("Import Audio Files", kWindowAppears);
  ASSERT_NE(panel.id, 0u) << "no file dialog for the import";
  waitForStill(panel.rect, "the import dialog");
  const ScreenRect box{panel.rect.x + kGoToLeft, panel.rect.y + kGoToTop, panel.rect.width - kGoToLeft - kFileMargin,
                       kFileRowHeight};
  const golden::Pixels empty = user_->grab(box);
  user_->click(box.x + 40, box.centreY());
  user_->type(tone_.string());
  EXPECT_TRUE(waitForChange(box, empty, 30)) << "the typed path does not show in the box";
  shot("go-to-typed");
  user_->key("Return");
  EXPECT_TRUE(user_->waitForWindowGone("Import Audio Files", kWindowAppears)) << "one Return left the dialog open";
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

}  // namespace
