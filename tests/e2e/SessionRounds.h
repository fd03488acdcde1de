#pragma once

// The standalone application through rounds of one user action, as the
// long-session cases and the session benchmark drive it: a file imported
// into the empty project, played, edited and undone, exported, and its
// track removed again; the program's resident size read from its process.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/AppFixture.h"

namespace e2e {

// A stereo file of two sines, 440 Hz on the left and 660 Hz on the right,
// -12 dB each (made by sox).
struct Song {
  std::filesystem::path file;
  int rate;
  int seconds;
};
Song makeSong(const std::filesystem::path& folder, int rate, int seconds);

// An export read back by libsndfile against its song: every frame there,
// each channel at its level to the end, the channels apart (MONO off).
// With `levels` false, each channel is only heard (the chain's settings
// change its level).
void expectWholeExport(const std::filesystem::path& path, const Song& song, bool levels = true);

// The value of `field` in a /proc status file, in kB; empty when absent.
std::optional<long> statusField(const std::string& status, const std::string& field);

// The least-squares line of y over x: its slope, and the slope's standard
// error (0 with fewer than three points).
struct LineFit {
  double slope = 0;
  double error = 0;
};
LineFit fitLine(const std::vector<double>& x, const std::vector<double>& y);
inline double slope(const std::vector<double>& x, const std::vector<double>& y) { return fitLine(x, y).slope; }

class SessionRounds : public AppFixture {
 protected:
  // No sound server of the session; TAVRO_SOAK_PROGRAM, TAVRO_SOAK_WRAPPER
  // and TAVRO_SOAK_CYCLES read.
  void SetUp() override;

  std::filesystem::path importedAudio() const;
  size_t supportFiles() const;
  // The program's own process in the group the fixture started (the first
  // of the group may be a wrapper).
  pid_t programPid() const;
  // What the readings count: the whole resident size (VmRSS), or only the
  // memory the program holds (RssAnon + RssShmem: its own pages and the
  // shared ones it maps, the X server's image segments among them), which
  // leaves out the pages of its code and libraries that the kernel evicts
  // and reads back as the machine runs short of memory.
  enum class Count { Resident, Held };
  Count count_ = Count::Resident;
  double residentMb() const;  // as count_ says
  // VmRSS at the last reading residentMb took.
  mutable double lastVmRssMb_ = 0;
  // The reading once it holds still: readings every half second
  // within 2 MB over 10 s (the last reading after a minute).
  double settledResidentMb() const;
  // A round's reading: readings every half second until three lie within
  // 1 MB (the last reading after 10 s), so a set still being freed a part
  // at a time does not count as held.
  double roundResidentMb() const;
  // The reading once the last `quietReadings`, half a second apart, lie
  // within `withinMb` (the last reading after `mostReadings`).
  double stillResidentMb(int quietReadings, int mostReadings, double withinMb) const;

  ScreenRect tabs();
  ScreenRect track();

  // Ctrl+I, the file typed into the dialog's "Go to" box; waits until its
  // tab and waveform show and the window has settled.
  void importFile(const std::filesystem::path& file, const golden::Pixels& emptyTabs,
                  const golden::Pixels& emptyTrack, int cycle);
  // The tab's menu, its first item "Remove Track", and the question
  // answered by its default button (Delete); waits until the tab is gone.
  void removeTrack(const golden::Pixels& emptyTabs, int cycle);
  // Space, `time` of playing, space again; waits until the window has
  // settled. The first playing of a program tells that it goes to the null
  // device.
  void play(std::chrono::milliseconds time, bool first);
  // A fresh program: `file` imported into its empty project (`cycle` names
  // the import's steps) and played for `playing`; its reading, once
  // it holds still when `settled`, else at once; then it quits.
  double freshProgramResidentMb(const std::filesystem::path& file, int cycle, std::chrono::milliseconds playing,
                                bool settled);
  // MONO in the suite panel, a second, then the panel's UNDO: the button
  // shows off again.
  void monoAndUndo(int cycle);
  // Six steps: three double clicks on the equalizer's curve (each moves a
  // band there, at places that differ from round to round), MONO on, off
  // and on; then six Ctrl+Z. The curve and MONO show as before the steps.
  void editAndUndoSix(int cycle);
  // The lane's module tile `index` (0 the equalizer, 2 the maximizer)
  // clicked where it shows its module's picture; waits until the page stack
  // has settled.
  void selectModule(int index);
  // Band 1 of the equalizer put on by a double click on its curve (its gain
  // and frequency where the click lands, which moves from round to round),
  // the maximizer's Character moved by a click on its track, MONO on; then
  // three Ctrl+Z, one Edit > Redo and two of the panel's UNDO. Each step
  // shows; MONO shows off at the end.
  void editRedoAndUndoTwice(int cycle);
  // The WAV files below the run's folder that are not imported audio.
  std::set<std::filesystem::path> exportedFiles() const;
  // File > Export Audio Files..., the dialog's Save: the file written
  // whole.
  std::filesystem::path exportTrack(int cycle);

  int cycles_ = 60;
  // The files the rounds import.
  std::set<std::filesystem::path> songs_;
};

}  // namespace e2e
