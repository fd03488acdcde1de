// The standalone application over many rounds of one user action: a file
// imported into the empty project, played, edited and undone, and its track
// removed again, round after round. What a removed track held must go with
// it: a later track keeps its own length through an undo and exports whole,
// the program's resident size stays within what a fresh program needs for
// the highest rate it met, and the files beside the project's audio stay
// level.
//
// The short rounds run with every test run. The long cases are off in the
// usual runs; they run on request:
//   AppEndToEnd_tests --gtest_also_run_disabled_tests --gtest_filter='AppEndToEndSoak.*'
// TAVRO_SOAK_PROGRAM names another build of the program to drive (a release
// build, as users run it), TAVRO_SOAK_WRAPPER words to start it behind (a
// heap profiler), TAVRO_SOAK_CYCLES the number of rounds. Every round's
// resident size is written to soak.csv in the run's folder.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/AppFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::FoundWindow;
using e2e::ScreenRect;

constexpr auto kImportEnds = 120s;
constexpr auto kExportEnds = 180s;
// What a program after rounds may hold beyond a fresh one at the highest
// rate it met. The sanitizer's allocator keeps freed blocks in its
// quarantine and gives no pages back when asked: against a program of the
// same build the figure varies by about 100 MB, so there the bound only
// catches gross growth; a release program (TAVRO_SOAK_PROGRAM) is held to
// the goal.
constexpr double kResidentMarginMb = 32.0;
#if defined(__SANITIZE_ADDRESS__)
constexpr double kSanitizerQuarantineMb = 160.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double kSanitizerQuarantineMb = 160.0;
#else
constexpr double kSanitizerQuarantineMb = 0.0;
#endif
#else
constexpr double kSanitizerQuarantineMb = 0.0;
#endif

// A stereo file of two sines, 440 Hz on the left and 660 Hz on the right,
// -12 dB each.
struct Song {
  fs::path file;
  int rate;
  int seconds;
};

Song makeSong(const fs::path& folder, int rate, int seconds) {
  Song song{folder / ("song" + std::to_string(rate) + ".wav"), rate, seconds};
  const std::string command = "sox -n -r " + std::to_string(rate) + " -c 2 -b 16 '" + song.file.string() +
                              "' synth " + std::to_string(seconds) + " sine 440 sine 660 gain -12";
  EXPECT_EQ(0, std::system(command.c_str())) << command;
  return song;
}

// An export read back by libsndfile against its song: every frame there,
// each channel at its level to the end, the channels apart (MONO off).
void expectWholeExport(const fs::path& path, const Song& song) {
  SCOPED_TRACE(path.string());
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  std::vector<float> samples(size_t(info.frames) * size_t(std::max(1, info.channels)));
  const sf_count_t read = sf_readf_float(file, samples.data(), info.frames);
  sf_close(file);
  ASSERT_EQ(read, info.frames);
  ASSERT_EQ(info.channels, 2);
  EXPECT_EQ(info.samplerate, song.rate);
  EXPECT_EQ(info.frames, sf_count_t(song.rate) * song.seconds) << "the export is not the whole track";
  // The level of a channel over [from, to) frames, in dB.
  auto levelDb = [&](int channel, sf_count_t from, sf_count_t to) {
    double sum = 0;
    for (sf_count_t k = from; k < to; ++k) sum += double(samples[size_t(2 * k + channel)]) * samples[size_t(2 * k + channel)];
    return 10.0 * std::log10(std::max(sum / double(std::max<sf_count_t>(1, to - from)), 1e-30));
  };
  const double sine = -12.0 - 3.01;
  const sf_count_t half = song.rate / 2;
  ASSERT_GT(info.frames, 4 * half);
  for (int c = 0; c < 2; ++c) {
    EXPECT_NEAR(levelDb(c, half, 2 * half), sine, 1.0) << "channel " << c << " near the start";
    EXPECT_NEAR(levelDb(c, info.frames - half, info.frames), sine, 1.0) << "channel " << c << " in the last half second";
  }
  double difference = 0;
  for (sf_count_t k = 0; k < info.frames; ++k) {
    const double d = double(samples[size_t(2 * k)]) - samples[size_t(2 * k + 1)];
    difference += d * d;
  }
  EXPECT_GT(10.0 * std::log10(difference / double(info.frames) + 1e-30), sine) << "left and right are one (MONO)";
}

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The value of `field` in a /proc status file, in kB; empty when absent.
std::optional<long> statusField(const std::string& status, const std::string& field) {
  const size_t at = status.find("\n" + field + ":");
  if (at == std::string::npos) return std::nullopt;
  return std::strtol(status.c_str() + at + field.size() + 2, nullptr, 10);
}

// The least-squares slope of y over x.
double slope(const std::vector<double>& x, const std::vector<double>& y) {
  double mx = 0, my = 0;
  for (size_t i = 0; i < x.size(); ++i) mx += x[i], my += y[i];
  mx /= double(x.size());
  my /= double(y.size());
  double sxy = 0, sxx = 0;
  for (size_t i = 0; i < x.size(); ++i) sxy += (x[i] - mx) * (y[i] - my), sxx += (x[i] - mx) * (x[i] - mx);
  return sxx > 0 ? sxy / sxx : 0.0;
}

struct Round {
  int cycle;
  double residentMb;
  size_t supportFiles;
};

class AppEndToEndSoak : public e2e::AppFixture {
 protected:
  void SetUp() override {
    for (const char* name : {"JACK_DEFAULT_SERVER", "PULSE_SERVER", "PIPEWIRE_REMOTE"})
      ASSERT_EQ(::setenv(name, "e2e-absent", 1), 0);
    if (const char* program = std::getenv("TAVRO_SOAK_PROGRAM"); program && *program) {
      program_ = {program};
      // Another build brings its own exciter models, at their full size.
      ownCache_ = true;
    }
    if (const char* wrapper = std::getenv("TAVRO_SOAK_WRAPPER"); wrapper && *wrapper) {
      std::istringstream words(wrapper);
      std::vector<std::string> argv;
      for (std::string word; words >> word;) argv.push_back(word);
      program_.insert(program_.begin(), argv.begin(), argv.end());
    }
    if (const char* cycles = std::getenv("TAVRO_SOAK_CYCLES"); cycles && std::atoi(cycles) > 0)
      cycles_ = std::atoi(cycles);
  }

  fs::path importedAudio() const {
    return run_ / "state" / "Tessaly" / "Untitled Projects" / "Untitled Tavro Project" / "Imported Audio Files";
  }

  size_t supportFiles() const {
    size_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator e(importedAudio() / "Support Files", ec), end; !ec && e != end; e.increment(ec)) ++n;
    return n;
  }

  // The program's own process in the group the fixture started (the first
  // of the group may be a wrapper).
  pid_t programPid() const {
    const std::string name = fs::path(program_.back()).filename();
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
      const std::string id = e.path().filename();
      if (id.find_first_not_of("0123456789") != std::string::npos) continue;
      const pid_t pid = pid_t(std::atol(id.c_str()));
      if (getpgid(pid) != app_->pid()) continue;
      std::string comm = readText(e.path() / "comm");
      while (!comm.empty() && comm.back() == '\n') comm.pop_back();
      if (comm == name.substr(0, 15)) return pid;
    }
    return 0;
  }

  double residentMb() const {
    const pid_t pid = programPid();
    EXPECT_NE(pid, 0) << "the program's process is not found";
    const std::optional<long> kb = statusField(readText("/proc/" + std::to_string(pid) + "/status"), "VmRSS");
    EXPECT_TRUE(kb.has_value());
    return double(kb.value_or(0)) / 1024.0;
  }

  ScreenRect tabs() { return placeOf(kAppLayout, "Tavro7App Main Window|SessionClipsView|Clip Tabs Scroll View", frame_); }
  ScreenRect track() { return placeOf(kAppLayout, "Track View", frame_); }

  // Ctrl+I, the file typed into the dialog's "Go to" box; waits until its
  // tab and waveform show and the window has settled.
  void importFile(const fs::path& file, const golden::Pixels& emptyTabs, const golden::Pixels& emptyTrack, int cycle) {
    const std::string step = "import-" + std::to_string(cycle);
    focusMainWindow();
    user_->key("ctrl+i");
    ASSERT_NO_FATAL_FAILURE(typeIntoGoToBox("Import Audio Files", file, step));
    const bool shown = e2e::waitUntil(
        [&] {
          if (!app_->running()) return true;
          const golden::Pixels now = user_->grab(track());
          return e2e::differingPixels(user_->grab(tabs()), emptyTabs) > 50 &&
                 e2e::pixelsOffBackground(now) > 5000 && e2e::differingPixels(now, emptyTrack) > 500;
        },
        kImportEnds);
    ASSERT_TRUE(app_->running()) << "the program ended: " << outputTail();
    ASSERT_TRUE(shown) << "round " << cycle << ": no track after the import of " << file;
    waitForQuiet(main_.rect, 1000ms);
    if (cycle <= 2) shot(step + "-shown");
  }

  // The tab's menu, its first item "Remove Track", and the question
  // answered by its default button (Delete); waits until the tab is gone.
  void removeTrack(const golden::Pixels& emptyTabs, int cycle) {
    const std::string step = "remove-" + std::to_string(cycle);
    const std::optional<ScreenRect> layout = layouts_.place(kAppLayout, "");
    ASSERT_TRUE(layout && layout->width > 0);
    const double scale = double(frame_.width) / double(layout->width);
    const ScreenRect strip = tabs();
    const int x = strip.x + 30, y = strip.centreY(), item = y + int(std::lround(11 * scale));
    const ScreenRect menu{x, y, int(90 * scale), int(44 * scale)};
    const golden::Pixels before = user_->grab(menu);
    user_->click(x, y, 3);
    ASSERT_TRUE(waitForChange(menu, before, 200)) << "round " << cycle << ": the tab opened no menu";
    user_->moveTo(x + 40, item);
    e2e::waitUntil([&] { return user_->windowsNamed("ToolTip HostWindow").empty(); }, 5s);
    if (cycle <= 2) shot(step + "-menu");
    user_->click(x + 40, item);
    const FoundWindow ask = user_->waitForWindow("Remove Audio", kWindowAppears);
    ASSERT_NE(ask.id, 0u) << "round " << cycle << ": no question before the removal";
    waitForStill(ask.rect, "the removal question");
    if (cycle <= 2) shot(step + "-question");
    user_->key("Return");
    ASSERT_TRUE(user_->waitForWindowGone("Remove Audio", kWindowAppears));
    EXPECT_TRUE(waitForPicture(strip, emptyTabs, 20)) << "round " << cycle << ": the tab stayed";
    waitForQuiet(main_.rect, 1000ms);
    if (cycle <= 2) shot(step + "-gone");
  }

  ScreenRect suiteButton(const char* name) { return suitePlace(name); }

  // Space, `seconds` of playing, space again; waits until the window has
  // settled.
  // The first playing of a program tells that it goes to the null device.
  void play(std::chrono::milliseconds time, bool first) {
    focusMainWindow();
    user_->key("space");
    if (user_->waitForWindow("Audio Output", first ? std::chrono::milliseconds(kWindowAppears) : 2000ms).id) {
      ASSERT_NO_FATAL_FAILURE(answer("Audio Output", "null-device-notice"));
      focusMainWindow();
    }
    std::this_thread::sleep_for(time);
    user_->key("space");
    waitForQuiet(main_.rect, 500ms);
  }

  // MONO in the suite panel, a second, then the panel's UNDO: the button
  // shows off again.
  void monoAndUndo(int cycle) {
    const ScreenRect mono = suiteButton("Mono Button"), undo = suiteButton("Undo PushButton");
    ASSERT_FALSE(mono.empty());
    ASSERT_FALSE(undo.empty());
    const golden::Pixels off = user_->grab(mono);
    user_->click(mono.centreX(), mono.centreY());
    ASSERT_TRUE(waitForChange(mono, off, 20)) << "round " << cycle << ": MONO did not go on";
    std::this_thread::sleep_for(1s);
    if (cycle <= 2) shot("mono-" + std::to_string(cycle));
    user_->click(undo.centreX(), undo.centreY());
    EXPECT_TRUE(waitForPicture(mono, off, 20)) << "round " << cycle << ": the undo left MONO on";
    waitForQuiet(main_.rect, 1000ms);
    if (cycle <= 2) shot("undone-" + std::to_string(cycle));
  }

  // The WAV files below the run's folder that are not imported audio.
  std::set<fs::path> exportedFiles() const {
    std::set<fs::path> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator e(run_, ec), end; !ec && e != end; e.increment(ec)) {
      const std::string path = e->path().string();
      if (e->path().extension() == ".wav" && path.find("Imported Audio Files") == std::string::npos &&
          !songs_.count(e->path()))
        found.insert(e->path());
    }
    return found;
  }

  // File > Export Audio Files..., the dialog's Save: the file written
  // whole.
  fs::path exportTrack(int cycle) {
    fs::path made;
    [&] {
      const std::set<fs::path> before = exportedFiles();
      ASSERT_NO_FATAL_FAILURE(chooseFromMenu(kExportItem, "export-" + std::to_string(cycle)));
      const FoundWindow dialog = user_->waitForWindow("Export Audio", kWindowAppears);
      ASSERT_NE(dialog.id, 0u) << "round " << cycle << ": no export dialog";
      waitForStill(dialog.rect, "the export dialog");
      const ScreenRect save =
          placeOf("Layout_ExportDialog", "Save Button", ScreenRect{dialog.rect.x, dialog.rect.y, 0, 0});
      user_->click(save.centreX(), save.centreY());
      ASSERT_TRUE(user_->waitForWindowGone("Export Audio", kWindowAppears)) << "the export dialog stayed open";
      const bool written = e2e::waitUntil(
          [&] {
            for (const fs::path& p : exportedFiles()) {
              if (before.count(p) || p.filename().string().find("_temp") != std::string::npos) continue;
              std::error_code ec;
              const auto size = fs::file_size(p, ec);
              std::this_thread::sleep_for(300ms);
              if (ec || size <= 44 || size != fs::file_size(p, ec)) continue;
              SF_INFO info{};
              if (SNDFILE* f = sf_open(p.c_str(), SFM_READ, &info)) {
                sf_close(f);
                made = p;
                return true;
              }
            }
            return false;
          },
          kExportEnds);
      ASSERT_TRUE(written) << "round " << cycle << ": no export was written";
      waitForTasksToEnd("the export");
      waitForQuiet(main_.rect, 1000ms);
    }();
    return made;
  }

  // Rounds of importing files[round % size] and removing its track; the
  // resident size and the support files after each.
  std::vector<Round> soak(const std::vector<fs::path>& files) {
    std::vector<Round> rounds;
    [&] {
      ASSERT_NO_FATAL_FAILURE(startApp({}));
      ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
      waitForStill(main_.rect, "the empty main window");
      waitForQuiet(main_.rect, 2000ms);
      shot("empty");
      const golden::Pixels emptyTabs = user_->grab(tabs()), emptyTrack = user_->grab(track());
      rounds.push_back(Round{0, residentMb(), supportFiles()});
      std::ofstream csv(run_ / "soak.csv");
      csv << "cycle,vmrss_mb,support_files\n0," << rounds.back().residentMb << "," << rounds.back().supportFiles
          << "\n";
      for (int cycle = 1; cycle <= cycles_; ++cycle) {
        ASSERT_NO_FATAL_FAILURE(importFile(files[size_t(cycle - 1) % files.size()], emptyTabs, emptyTrack, cycle));
        ASSERT_NO_FATAL_FAILURE(removeTrack(emptyTabs, cycle));
        rounds.push_back(Round{cycle, residentMb(), supportFiles()});
        csv << cycle << "," << rounds.back().residentMb << "," << rounds.back().supportFiles << std::endl;
        std::printf("soak: round %d: VmRSS %.1f MB, %zu support files\n", cycle, rounds.back().residentMb,
                    rounds.back().supportFiles);
        std::fflush(stdout);
      }
      std::error_code ec;
      for (const fs::directory_entry& e : fs::directory_iterator(importedAudio() / "Support Files", ec))
        std::printf("soak: support file %s, %ju bytes\n", e.path().filename().c_str(), std::uintmax_t(e.file_size(ec)));
      EXPECT_TRUE(app_->running()) << outputTail();
      ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
    }();
    return rounds;
  }

  // The rounds' growth from round `from` on, in kB a round.
  static double growthKbPerRound(const std::vector<Round>& rounds, int from) {
    std::vector<double> x, y;
    for (const Round& r : rounds)
      if (r.cycle >= from) x.push_back(r.cycle), y.push_back(r.residentMb * 1024.0);
    return slope(x, y);
  }

  // The first rounds fill caches and the allocator's pools (a new rate
  // builds the whole chain beside the old one, whose freed pages the
  // allocator keeps); the last third of the rounds must hold level.
  void expectLevel(const std::vector<Round>& rounds) {
    ASSERT_EQ(int(rounds.size()), cycles_ + 1) << "the rounds did not all run";
    const int half = cycles_ / 2, late = cycles_ - cycles_ / 3;
    const double growth = growthKbPerRound(rounds, late);
    std::printf("soak: %.1f kB a round from round 10, %.1f kB from round %d, %.1f kB from round %d; VmRSS",
                growthKbPerRound(rounds, 10), growthKbPerRound(rounds, half), half, growth, late);
    for (const Round& r : rounds)
      if (r.cycle == 0 || r.cycle == 5 || r.cycle == 10 || r.cycle == 20 || r.cycle == 40 || r.cycle == cycles_)
        std::printf(" %d: %.1f MB (%zu)", r.cycle, r.residentMb, r.supportFiles);
    std::printf("\n");
    EXPECT_LT(growth, 50.0) << "the resident size grows with every round";
    // A removed track's support files go with it: no more at the end than
    // in the first half.
    size_t most = 0;
    for (int r = 1; r <= half; ++r) most = std::max(most, rounds[size_t(r)].supportFiles);
    EXPECT_LE(rounds.back().supportFiles, most) << "support files pile up";
  }

  int cycles_ = 60;
  // The files the rounds import.
  std::set<fs::path> songs_;
};

// Rounds at alternating rates, each in the empty project a removal left: the
// import changes the project's rate, a second of playing, MONO and the
// panel's UNDO, then (but in the first round) an export, and the track
// removed. Every export holds its whole track, its channels apart, though
// a shorter track counted at another rate was removed before. At the end
// the program is resident in no more than a fresh one that opened the
// highest-rate file and played it, and a little more.
TEST_F(AppEndToEndSoak, RoundsAtAlternatingRatesExportWholeTracksAndHoldTheResidentSize) {
  ASSERT_NO_FATAL_FAILURE(prepare("soak-short-rounds", 1));
  const fs::path documents = run_ / "home" / "Documents";
  const std::vector<Song> songs = {makeSong(documents, 44100, 3), makeSong(documents, 192000, 4),
                                   makeSong(documents, 48000, 3)};
  for (const Song& song : songs) songs_.insert(song.file);
  const Song& highest = songs[1];
  double afterRounds = 0;
  size_t supportFiles = 0;
  [&] {
    ASSERT_NO_FATAL_FAILURE(startApp({}));
    ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
    waitForStill(main_.rect, "the empty main window");
    waitForQuiet(main_.rect, 2000ms);
    const golden::Pixels emptyTabs = user_->grab(tabs()), emptyTrack = user_->grab(track());
    for (int cycle = 1; cycle <= int(songs.size()); ++cycle) {
      const Song& song = songs[size_t(cycle - 1)];
      SCOPED_TRACE("round " + std::to_string(cycle) + " at " + std::to_string(song.rate) + " Hz");
      ASSERT_NO_FATAL_FAILURE(importFile(song.file, emptyTabs, emptyTrack, cycle));
      ASSERT_NO_FATAL_FAILURE(play(1000ms, cycle == 1));
      ASSERT_NO_FATAL_FAILURE(monoAndUndo(cycle));
      if (cycle > 1) {
        const fs::path exported = exportTrack(cycle);
        ASSERT_FALSE(exported.empty());
        expectWholeExport(exported, song);
        fs::remove(exported);
      }
      ASSERT_NO_FATAL_FAILURE(removeTrack(emptyTabs, cycle));
      std::printf("soak: round %d at %d Hz: VmRSS %.1f MB\n", cycle, song.rate, residentMb());
    }
    // Once more the highest rate, then the measure.
    ASSERT_NO_FATAL_FAILURE(importFile(highest.file, emptyTabs, emptyTrack, int(songs.size()) + 1));
    ASSERT_NO_FATAL_FAILURE(play(1000ms, false));
    waitForQuiet(main_.rect, 2000ms);
    afterRounds = residentMb();
    supportFiles = this->supportFiles();
    EXPECT_TRUE(app_->running()) << outputTail();
    ASSERT_NO_FATAL_FAILURE(quitDiscarding(true));
  }();
  ASSERT_FALSE(HasFatalFailure());

  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  waitForStill(main_.rect, "the fresh program's empty main window");
  waitForQuiet(main_.rect, 2000ms);
  const golden::Pixels emptyTabs = user_->grab(tabs()), emptyTrack = user_->grab(track());
  ASSERT_NO_FATAL_FAILURE(importFile(highest.file, emptyTabs, emptyTrack, 100));
  ASSERT_NO_FATAL_FAILURE(play(1000ms, true));
  waitForQuiet(main_.rect, 2000ms);
  const double fresh = residentMb();
  std::printf("soak: after the rounds %.1f MB and %zu support files, a fresh program at %d Hz %.1f MB\n", afterRounds,
              supportFiles, highest.rate, fresh);
  const double margin = kResidentMarginMb + (program_.size() == 1 && !ownCache_ ? kSanitizerQuarantineMb : 0.0);
  EXPECT_LE(afterRounds, fresh + margin) << "the program keeps what earlier rounds needed";
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(true));
}

// A 30 s stereo file at 44.1 kHz, imported and removed round after round.
TEST_F(AppEndToEndSoak, DISABLED_ImportAndRemoveCyclesHoldTheResidentSize) {
  ASSERT_NO_FATAL_FAILURE(prepare("soak-import-remove", 1));
  const fs::path song = run_ / "home" / "Documents" / "song44.wav";
  ASSERT_EQ(0, std::system(("sox -n -r 44100 -c 2 -b 16 '" + song.string() + "' synth 30 pinknoise gain -12").c_str()));
  const std::vector<Round> rounds = soak({song});
  expectLevel(rounds);
}

// Files of 48 and 44.1 kHz in turn: every import changes the empty
// project's rate.
TEST_F(AppEndToEndSoak, DISABLED_ImportAndRemoveAtAlternatingRatesHoldTheResidentSize) {
  ASSERT_NO_FATAL_FAILURE(prepare("soak-alternating-rates", 1));
  const fs::path at48 = run_ / "home" / "Documents" / "song48.wav";
  const fs::path at44 = run_ / "home" / "Documents" / "song44.wav";
  ASSERT_EQ(0, std::system(("sox -n -r 48000 -c 2 -b 16 '" + at48.string() + "' synth 30 pinknoise gain -12").c_str()));
  ASSERT_EQ(0, std::system(("sox -n -r 44100 -c 2 -b 16 '" + at44.string() + "' synth 30 pinknoise gain -12").c_str()));
  const std::vector<Round> rounds = soak({at48, at44});
  expectLevel(rounds);
}

}  // namespace
