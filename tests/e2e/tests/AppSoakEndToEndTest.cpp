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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/SessionRounds.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::expectWholeExport;
using e2e::makeSong;
using e2e::slope;
using e2e::Song;

// What a program after rounds may hold beyond a fresh one at the highest
// rate it met. Under the sanitizers the figure says little: their
// allocator ignores malloc_trim, and after a rate change the program frees
// the old set an element a turn, which there takes more than a minute, so
// against a program of the same build the figure swings by 100-150 MB from
// run to run (without the quarantine and with prompt release too). There
// the bound only catches gross growth; a release program
// (TAVRO_SOAK_PROGRAM, or bench_app_session_rounds) is held to the goal.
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

struct Round {
  int cycle;
  double residentMb;
  size_t supportFiles;
};

class AppEndToEndSoak : public e2e::SessionRounds {
 protected:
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

  const double fresh = freshProgramResidentMb(highest.file, 100, 1000ms, false);
  ASSERT_FALSE(HasFatalFailure());
  std::printf("soak: after the rounds %.1f MB and %zu support files, a fresh program at %d Hz %.1f MB\n", afterRounds,
              supportFiles, highest.rate, fresh);
  const double margin = kResidentMarginMb + (program_.size() == 1 && !ownCache_ ? kSanitizerQuarantineMb : 0.0);
  EXPECT_LE(afterRounds, fresh + margin) << "the program keeps what earlier rounds needed";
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
