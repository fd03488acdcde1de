// The standalone program's first paint as a user meets it: the real
// Tavro7App started on a virtual X server of the bench's own, with a private
// home and a plug-in folder holding two real LV2 bundles, so the plug-in
// scan runs while the window comes up. Seconds from the start to the first
// picture of the complete main window: mapped at least at its layout's size,
// the suite panel drawn, and the window's pixels unchanged on the next grab
// (the figure is the time that picture first showed). Three cases: no
// arguments, "-a" a short WAV, "-a" ten minutes at 96 kHz. The goal row of
// each takes the slowest of its rounds.
//
// bench_app_first_paint [PROGRAM] measures another build of the program
// (e.g. the sanitizer tree's) the same way; TAVRO_FIRST_PAINT_SHOTS=FOLDER
// keeps each case's complete picture there.
#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/GoalLine.h"
#include "tests/e2e/ChildProcess.h"
#include "tests/e2e/LayoutPlaces.h"
#include "tests/e2e/ToneFile.h"
#include "tests/e2e/XUser.h"
#include "ui/cocoa/tests/XvfbServer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 3;
constexpr double kGoalSeconds = 3.0;
// A round that shows no complete window by then is reported as failed.
constexpr auto kGiveUp = std::chrono::seconds(60);
constexpr auto kPoll = std::chrono::milliseconds(20);

struct Case {
  const char* name;
  const char* file;  // the tone given with -a; none for no arguments
  int rate;
  int seconds;
};

const Case kCases[] = {
    {"no arguments", nullptr, 0, 0},
    {"-a short WAV", "short.wav", 44100, 5},
    {"-a 10 min 96 kHz WAV", "long.wav", 96000, 600},
};

// A stereo 16-bit tone.
bool writeTone(const fs::path& path, int rate, int seconds) {
  e2e::Tone tone;
  tone.rate = rate;
  tone.seconds = seconds;
  tone.frequency = 441.0;
  tone.bits = 16;
  return e2e::writeToneFile(path, tone);
}

// The program's window: the largest viewable window on the root.
std::optional<e2e::FoundWindow> mainWindow(e2e::XUser& user) {
  std::optional<e2e::FoundWindow> best;
  for (const e2e::FoundWindow& w : user.windows())
    if (w.topLevel && w.viewable && w.rect.width > 600 &&
        (!best || w.rect.width * w.rect.height > best->rect.width * best->rect.height))
      best = w;
  return best;
}

// The menu bar: the strip across the window's top.
std::optional<e2e::ScreenRect> menuBar(e2e::XUser& user, const e2e::FoundWindow& main) {
  for (const e2e::FoundWindow& w : user.windows())
    if (!w.topLevel && w.viewable && w.rect.x == main.rect.x && w.rect.y == main.rect.y &&
        w.rect.width == main.rect.width && w.rect.height < 40)
      return w.rect;
  return std::nullopt;
}

class Run {
 public:
  Run(std::string program, const e2e::ScreenRect& layout, const e2e::ScreenRect& suite)
      : program_(std::move(program)), layout_(layout), suite_(suite) {
    std::string pattern = (fs::temp_directory_path() / "tavro-first-paint-XXXXXX").string();
    if (mkdtemp(pattern.data())) root_ = pattern;
  }
  ~Run() {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  bool ok() const { return !root_.empty(); }
  const fs::path& root() const { return root_; }

  // Seconds to the first complete picture; nothing (reason printed) when
  // none came.
  std::optional<double> round(const Case& c, int r) {
    const fs::path folder = root_ / ("round" + std::to_string(r));
    e2e::makePrivateFolders(folder);
    for (const char* bundle : {"balance.lv2", "stereoroute.lv2"}) {
      const fs::path from = fs::path("/usr/lib/lv2") / bundle;
      if (!fs::exists(from / "manifest.ttl")) {
        std::printf("app_first_paint: %s is missing (scripts/install-deps)\n", from.c_str());
        return std::nullopt;
      }
      fs::create_directory_symlink(from, folder / "lv2" / bundle);
    }

    xvfb_test::XvfbServer server({"-screen", "0", "1600x1200x24"});
    if (!server.isRunning()) {
      std::printf("app_first_paint: the X server did not start\n");
      return std::nullopt;
    }
    e2e::XUser user(server.display());
    if (!user.connected()) return std::nullopt;

    std::vector<std::string> argv = {program_};
    if (c.file) argv.insert(argv.end(), {"-a", (root_ / c.file).string()});
    const e2e::ProgramEnvironment env = e2e::privateEnvironment(folder.string(), server.display(), true);
    const Clock::time_point start = Clock::now();
    e2e::ChildProcess app(argv, env.set, env.unset, (folder / "program-output.txt").string());
    if (!app.started()) return std::nullopt;

    golden::Pixels last;
    Clock::time_point lastAt{};
    while (Clock::now() - start < kGiveUp) {
      if (!app.running()) {
        std::printf("app_first_paint: the program ended (output in %s)\n", (folder / "program-output.txt").c_str());
        return std::nullopt;
      }
      const Clock::time_point at = Clock::now();
      std::optional<golden::Pixels> picture = completePicture(user);
      if (!picture) {
        last = golden::Pixels();
      } else if (last.width == picture->width && last.height == picture->height &&
                 e2e::differingPixels(last, *picture) == 0) {
        if (const char* shots = std::getenv("TAVRO_FIRST_PAINT_SHOTS"))
          golden::writePng((fs::path(shots) / (std::string(c.file ? c.file : "none") + ".png")).string(), last);
        app.stop();
        return std::chrono::duration<double>(lastAt - start).count();
      } else {
        last = std::move(*picture);
        lastAt = at;
      }
      std::this_thread::sleep_for(kPoll);
    }
    std::printf("app_first_paint: no complete window within %lld s\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kGiveUp).count()));
    return std::nullopt;
  }

 private:
  // The window's pixels when it is mapped at its layout's size below its
  // menu bar and the suite panel's area is drawn.
  std::optional<golden::Pixels> completePicture(e2e::XUser& user) {
    const std::optional<e2e::FoundWindow> main = mainWindow(user);
    if (!main) return std::nullopt;
    const std::optional<e2e::ScreenRect> bar = menuBar(user, *main);
    if (!bar) return std::nullopt;
    const e2e::ScreenRect frame{main->rect.x, bar->y + bar->height, main->rect.width,
                                main->rect.height - bar->height};
    if (frame.width < layout_.width || frame.height < layout_.height) return std::nullopt;
    const e2e::ScreenRect suite{frame.x + suite_.x, frame.y + suite_.y, suite_.width, suite_.height};
    if (e2e::pixelsOffBackground(user.grab(suite)) <= size_t(suite.width) * size_t(suite.height) / 50)
      return std::nullopt;
    if (e2e::pixelsOffBackground(user.grab(*bar)) <= 20) return std::nullopt;
    return user.grab(main->rect);
  }

  std::string program_;
  e2e::ScreenRect layout_, suite_;
  fs::path root_;
};

}  // namespace

int main(int argc, char** argv) {
  if (xvfb_test::XvfbServer::program().empty()) {
    std::printf("app_first_paint: skipped: Xvfb is not installed (scripts/install-deps)\n");
    return 0;
  }
  const std::string program = argc > 1 ? argv[1] : TAVRO_APP_PROGRAM;
  const e2e::LayoutPlaces layouts(TAVRO_LAYOUT_FOLDER);
  const std::optional<e2e::ScreenRect> layout = layouts.place("Layout_App_MainWindow", "");
  const std::optional<e2e::ScreenRect> suite =
      layouts.place("Layout_App_MainWindow", "Tavro7App Main Window|Tavro Main Window");
  if (!layout || !suite || suite->empty()) {
    std::printf("app_first_paint: the main window's layout does not read\n");
    return 1;
  }
  Run run(program, *layout, *suite);
  if (!run.ok()) return 1;
  for (const Case& c : kCases)
    if (c.file && !writeTone(run.root() / c.file, c.rate, c.seconds)) {
      std::printf("app_first_paint: %s could not be written\n", c.file);
      return 1;
    }
  for (const Case& c : kCases) {
    std::vector<double> seconds;
    for (int r = 0; r < kRounds; ++r) {
      const std::optional<double> s = run.round(c, r);
      if (!s) break;
      std::printf("app_first_paint: %s: round %d: %.2f s\n", c.name, r + 1, *s);
      seconds.push_back(*s);
    }
    const std::string what = std::string("first paint ") + c.name;
    const std::string goal = BenchGoal::Format("%.0f s", kGoalSeconds);
    if (seconds.size() != size_t(kRounds)) {
      BenchGoal::Print(what, "not measured: no complete window", goal, false);
      continue;
    }
    const double worst = *std::max_element(seconds.begin(), seconds.end());
    BenchGoal::Print(what,
                     BenchGoal::Format("%.2f s (slowest of %d rounds, median %.2f s)", worst, kRounds,
                                       BenchGoal::Median(seconds)),
                     goal, worst <= kGoalSeconds);
  }
  return 0;
}
