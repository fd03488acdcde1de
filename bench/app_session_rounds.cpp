// A long session of the standalone program as a user has it: the release
// Tavro7App on a virtual X server of its own, driven through XTest round
// after round in the empty project a removal leaves. Two kinds of round:
// - the edit rounds import a 20 s file at 44.1, 48, 88.2, 96 and 192 kHz in
//   turn (every import changes the engine's rate), play 3 s, move three
//   equalizer bands and press MONO three times, take the six steps back
//   with Ctrl+Z and remove the track;
// - the export rounds import at 44.1, 48, 96 and 192 kHz in turn, play 3 s,
//   put the equalizer's band 1 on, move the maximizer's Character, press
//   MONO, take three steps back with Ctrl+Z, one forward with Edit > Redo
//   and two back with the panel's UNDO; every fifth round exports the track
//   and reads the file back whole; then the track is removed.
// Two goals for each kind: after the rounds (and the 192 kHz file opened
// once more) the program holds no more than a fresh program that opened
// that file and played it, plus 32 MB; and over the second half of the
// rounds it does not grow (the slope of what it holds after each round,
// averaged over each turn of the rates, held with its standard error:
// hundreds of rounds tell a creep of 16 kB a round from none, a few dozen
// do not). What it holds is RssAnon + RssShmem; VmRSS, which also counts
// the pages of its code and libraries and drops when the kernel evicts
// them, is printed beside. (The run's folder lies in /tmp: where that is a
// memory file system, the files the program maps from it count as held, in
// the fresh program too.)
//
// bench_app_session_rounds [ROUNDS]: 250 rounds of each kind are the goals'
// form (`make bench-soak`, about two hours a kind, the kinds side by side);
// without ROUNDS it runs the short form of `make bench`, 12 of each, which
// tells a program that already holds too much but not a creep. A gtest
// filter runs one kind (SessionRoundsBench.EditRounds, .ExportRounds).
// TAVRO_E2E_KEEP=1 keeps the run's folder, with every round's size in
// rounds.csv.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bench/GoalLine.h"
#include "tests/e2e/SessionRounds.h"
#include "ui/cocoa/tests/XvfbServer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kMarginMb = 32.0;
// Growth a round over the second half that counts as none: 2 MB over the
// last 125 of 250 rounds, about what one reading differs from the next.
constexpr double kCreepKbPerRound = 16.0;
constexpr int kSongSeconds = 20;
constexpr int kGoalRounds = 250;
constexpr int kShortRounds = 12;

int gRounds = kShortRounds;

struct Figures {
  bool measured = false;
  size_t turn = 1;
  double fresh = 0, afterRounds = 0, empty = 0;
  double freshVmRss = 0, afterRoundsVmRss = 0;
  std::vector<double> rounds;  // after each round, 1 first
};
// By kind, as the kinds ran.
std::vector<std::pair<std::string, Figures>> gFigures;

struct Kind {
  const char* name;
  std::vector<int> rates;
  bool exports;
};

class SessionRoundsBench : public e2e::SessionRounds {
 protected:
  SessionRoundsBench() { count_ = Count::Held; }
  // A fresh program: the file imported into its empty project and played.
  double freshProgram(const e2e::Song& song) { return freshProgramResidentMb(song.file, 1000, 3000ms, true); }

  void rounds(const Kind& kind) {
    ASSERT_NO_FATAL_FAILURE(prepare(std::string("session-rounds-") + kind.name, 1));
    const fs::path documents = run_ / "home" / "Documents";
    std::vector<e2e::Song> songs;
    for (int rate : kind.rates) songs.push_back(e2e::makeSong(documents, rate, kSongSeconds));
    ASSERT_FALSE(HasFailure()) << "the songs were not made (sox)";
    for (const e2e::Song& song : songs) songs_.insert(song.file);
    const e2e::Song& highest = songs.back();

    // The first start fills the program's caches in the run's home; the
    // fresh figure is the later start's.
    (void)freshProgram(highest);
    ASSERT_FALSE(HasFatalFailure());

    Figures figures;
    figures.turn = songs.size();
    [&] {
      ASSERT_NO_FATAL_FAILURE(startApp({}));
      ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
      waitForStill(main_.rect, "the empty main window");
      waitForQuiet(main_.rect, 2000ms);
      const golden::Pixels emptyTabs = user_->grab(tabs()), emptyTrack = user_->grab(track());
      figures.empty = settledResidentMb();
      std::ofstream csv(run_ / "rounds.csv");
      csv << "round,rate,held_mb,vmrss_mb\n0,0," << figures.empty << "," << lastVmRssMb_ << "\n";
      for (int round = 1; round <= gRounds; ++round) {
        const e2e::Song& song = songs[size_t(round - 1) % songs.size()];
        SCOPED_TRACE("round " + std::to_string(round) + " at " + std::to_string(song.rate) + " Hz");
        ASSERT_NO_FATAL_FAILURE(importFile(song.file, emptyTabs, emptyTrack, round));
        ASSERT_NO_FATAL_FAILURE(play(3000ms, round == 1));
        if (kind.exports) {
          ASSERT_NO_FATAL_FAILURE(editRedoAndUndoTwice(round));
          if (round % 5 == 0) {
            const fs::path exported = exportTrack(round);
            ASSERT_FALSE(exported.empty());
            e2e::expectWholeExport(exported, song, false);
            fs::remove(exported);
          }
        } else {
          ASSERT_NO_FATAL_FAILURE(editAndUndoSix(round));
        }
        ASSERT_NO_FATAL_FAILURE(removeTrack(emptyTabs, round));
        figures.rounds.push_back(roundResidentMb());
        csv << round << "," << song.rate << "," << figures.rounds.back() << "," << lastVmRssMb_ << std::endl;
        std::printf("session rounds (%s): round %d at %d Hz: held %.1f MB, VmRSS %.1f MB\n", kind.name, round,
                    song.rate, figures.rounds.back(), lastVmRssMb_);
        std::fflush(stdout);
      }
      ASSERT_NO_FATAL_FAILURE(importFile(highest.file, emptyTabs, emptyTrack, gRounds + 1));
      ASSERT_NO_FATAL_FAILURE(play(3000ms, false));
      waitForQuiet(main_.rect, 2000ms);
      figures.afterRounds = settledResidentMb();
      figures.afterRoundsVmRss = lastVmRssMb_;
      EXPECT_TRUE(app_->running()) << outputTail();
      ASSERT_NO_FATAL_FAILURE(quitDiscarding(true));
    }();
    // What ran is reported even when the rounds stopped early.
    gFigures.emplace_back(kind.name, figures);
    ASSERT_FALSE(HasFatalFailure());
    figures.fresh = freshProgram(highest);
    figures.freshVmRss = lastVmRssMb_;
    ASSERT_FALSE(HasFatalFailure());
    figures.measured = true;
    gFigures.back().second = figures;
  }
};

TEST_F(SessionRoundsBench, EditRounds) { rounds(Kind{"edit", {44100, 48000, 88200, 96000, 192000}, false}); }

TEST_F(SessionRoundsBench, ExportRounds) { rounds(Kind{"export", {44100, 48000, 96000, 192000}, true}); }

// The slope over the second half of the rounds of the mean of each whole
// turn of the rates, in kB a round, with its standard error: one reading
// differs from the next by a MB or two, so a run too short to tell a creep
// of the goal's size from none says so instead of holding.
struct Creep {
  double slope = 0, error = 0;
  size_t first = 0, last = 0, turns = 0;
};
Creep creepKbPerRound(const std::vector<double>& rounds, size_t turn) {
  Creep creep;
  std::vector<double> x, y;
  const size_t first = rounds.size() / 2, turns = (rounds.size() - first) / turn;
  for (size_t t = 0; t < turns; ++t) {
    double sum = 0;
    for (size_t i = 0; i < turn; ++i) sum += rounds[first + t * turn + i];
    x.push_back(double(first + t * turn) + double(turn) / 2.0);
    y.push_back(sum / double(turn) * 1024.0);
  }
  creep.turns = x.size();
  creep.first = first + 1;
  creep.last = first + turns * turn;
  if (x.size() < 3) return creep;
  const e2e::LineFit fit = e2e::fitLine(x, y);
  creep.slope = fit.slope;
  creep.error = fit.error;
  return creep;
}

void printGoals(const std::string& kind, const Figures& figures) {
  const bool full = gRounds >= kGoalRounds;
  const std::string form =
      full ? std::string() : BenchGoal::Format(" (short form; the goals' %d rounds: make bench-soak)", kGoalRounds);
  const std::string what = BenchGoal::Format("Tavro7App held (RssAnon + RssShmem) after %d %s rounds", gRounds,
                                             kind.c_str()) +
                           form;
  const std::string creepGoal = BenchGoal::Format("%.0f kB a round, within two standard errors", kCreepKbPerRound);
  if (!figures.measured) {
    BenchGoal::Print(what, "not measured: the rounds did not all run", BenchGoal::Format("+%.0f MB", kMarginMb),
                     false);
  } else {
    const double over = figures.afterRounds - figures.fresh;
    BenchGoal::Print(what + ", over a fresh program at 192 kHz",
                     BenchGoal::Format("%+.1f MB (%.1f MB against %.1f MB; %.1f MB empty at the start; "
                                       "VmRSS %.1f MB against %.1f MB)",
                                       over, figures.afterRounds, figures.fresh, figures.empty,
                                       figures.afterRoundsVmRss, figures.freshVmRss),
                     BenchGoal::Format("+%.0f MB", kMarginMb), over <= kMarginMb);
  }
  const size_t half = figures.rounds.size() / 2;
  const Creep creep = creepKbPerRound(figures.rounds, figures.turn);
  if (!full) {
    // Too few rounds to tell a creep of the goal's size from none: a
    // figure, no goal.
    std::printf("session rounds (%s, short form): growth over rounds %zu-%zu ", kind.c_str(), creep.first,
                creep.last);
    if (creep.turns < 3)
      std::printf("not measured (fewer than three turns of the rates)");
    else
      std::printf("%+.1f +/- %.1f kB a round over %zu turns", creep.slope, 2.0 * creep.error, creep.turns);
    std::printf("; %d rounds cannot tell a creep of %.0f kB a round from none (the goal's rounds %d-%d: make "
                "bench-soak)\n",
                gRounds, kCreepKbPerRound, kGoalRounds / 2 + 1, kGoalRounds);
    return;
  }
  const std::string growth =
      BenchGoal::Format("Tavro7App held growth over %s rounds %zu-%zu", kind.c_str(), creep.first, creep.last);
  if (!figures.measured || creep.turns < 3)
    BenchGoal::Print(growth, "not measured", creepGoal, false);
  else
    BenchGoal::Print(growth,
                     BenchGoal::Format("%+.1f +/- %.1f kB a round over %zu turns (%.1f MB after round %zu, "
                                       "%.1f MB after round %zu)",
                                       creep.slope, 2.0 * creep.error, creep.turns,
                                       figures.rounds[half > 0 ? half - 1 : 0], half, figures.rounds.back(),
                                       figures.rounds.size()),
                     creepGoal, creep.slope + 2.0 * creep.error <= kCreepKbPerRound);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (xvfb_test::XvfbServer::program().empty()) {
    std::printf("app_session_rounds: skipped: Xvfb is not installed (scripts/install-deps)\n");
    return 0;
  }
  if (argc > 1 && std::atoi(argv[1]) > 0) gRounds = std::min(std::atoi(argv[1]), 100000);
  // The run's folder lies in a temporary folder of its own.
  char folder[] = "/tmp/tavro-session-rounds-XXXXXX";
  if (!::mkdtemp(folder) || ::chdir(folder) != 0) {
    std::printf("app_session_rounds: no temporary folder\n");
    return 1;
  }
  const int status = RUN_ALL_TESTS();
  for (const auto& [kind, figures] : gFigures) printGoals(kind, figures);
  // Kept runs stay; an empty folder goes.
  std::error_code ec;
  fs::remove(fs::path(folder) / "e2e-runs", ec);
  fs::remove(folder, ec);
  return status;
}
