// Windows and dialogs as a user meets them: the file dialog's "Go to" box
// answering one Return, and the main window resized by hand. The real program on its own X server,
// driven by XTest, in a private home.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/AppFixture.h"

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
constexpr MenuItem kImportItem{3, 0};

// The file dialog's "Go to" box: 80 in from the left margin of 12, four
// below the list of twelve rows of 20 that starts 32 below the top.
constexpr int kFileMargin = 12, kFileListTop = 32, kFileRowHeight = 20, kFileRows = 12;
constexpr int kGoToLeft = kFileMargin + 80, kGoToTop = kFileListTop + kFileRows * kFileRowHeight + 4;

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

  void startPlain() {
    ASSERT_NO_FATAL_FAILURE(startApp({}));
    ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
    waitForStill(main_.rect, "the main window");
  }
};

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
