/*
 * Drives the application with keys and clicks, judges the steps by comparing grabbed pictures, and
 * reads the program's memory from /proc. A step typically grabs a picture before its input, waits
 * for a change against it, then waits for the window to settle so the next input does not land in
 * a moving one. The caller grabs the empty tabs and track before an import and hands them to
 * importFile, and the tabs again to removeTrack. Memory figures pass from residentMb through
 * stillResidentMb, which repeats the reading until it holds still. SetUp comes first, since it
 * fixes the program's command line that programPid later searches by.
 */
#include "tests/e2e/SessionRounds.h"

#include <sndfile.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <thread>

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Upper limits only: the waits that use them end as soon as their condition holds.
constexpr auto kImportEnds = 120s;
constexpr auto kExportEnds = 180s;

// Reads to the end of the stream instead of asking for a size, which matters for /proc files, as
// they report a size of 0. A file that cannot be opened gives an empty string.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

Song makeSong(const fs::path& folder, int rate, int seconds) {
  Song song{folder / ("song" + std::to_string(rate) + ".wav"), rate, seconds};
  // With two channels, sox gives the first sine to the left and the second to the right. The
  // single quotes keep a path with spaces in one piece.
  const std::string command = "sox -n -r " + std::to_string(rate) + " -c 2 -b 16 '" + song.file.string() +
                              "' synth " + std::to_string(seconds) + " sine 440 sine 660 gain -12";
  // A failed command marks the test as failed, but the Song is still returned, so its file may not
  // exist.
  EXPECT_EQ(0, std::system(command.c_str())) << command;
  return song;
}

void expectWholeExport(const fs::path& path, const Song& song, bool levels) {
  SCOPED_TRACE(path.string());
  // libsndfile wants the structure zeroed before a file is opened for reading.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  // Sized by the file's own channel count, because the check for two channels comes only after the
  // read.
  std::vector<float> samples(size_t(info.frames) * size_t(std::max(1, info.channels)));
  const sf_count_t read = sf_readf_float(file, samples.data(), info.frames);
  sf_close(file);
  ASSERT_EQ(read, info.frames);
  // Fatal, since the indexing below (2 * k + channel) holds for two interleaved channels only.
  ASSERT_EQ(info.channels, 2);
  EXPECT_EQ(info.samplerate, song.rate);
  EXPECT_EQ(info.frames, sf_count_t(song.rate) * song.seconds) << "the export is not the whole track";
  // The level of a channel over [from, to) frames, in dB.
  auto levelDb = [&](int channel, sf_count_t from, sf_count_t to) {
    double sum = 0;
    for (sf_count_t k = from; k < to; ++k) sum += double(samples[size_t(2 * k + channel)]) * samples[size_t(2 * k + channel)];
    // The floor of 1e-30 keeps the logarithm finite: pure silence reads as -300 dB.
    return 10.0 * std::log10(std::max(sum / double(std::max<sf_count_t>(1, to - from)), 1e-30));
  };
  // The mean square of a sine lies 3.01 dB below its peak, so a peak of -12 dB is expected to read
  // -15.01 dB.
  const double sine = -12.0 - 3.01;
  // Half a second in frames, 24000 at 48 kHz. The first window covers 0.5 s to 1 s, the second the
  // last half second; the check below demands more than two seconds of audio, so the two cannot
  // overlap.
  const sf_count_t half = song.rate / 2;
  ASSERT_GT(info.frames, 4 * half);
  for (int c = 0; c < 2; ++c) {
    if (levels) {
      EXPECT_NEAR(levelDb(c, half, 2 * half), sine, 1.0) << "channel " << c << " near the start";
      EXPECT_NEAR(levelDb(c, info.frames - half, info.frames), sine, 1.0)
          << "channel " << c << " in the last half second";
    } else {
      // With settings that change the level, a channel passes when it reads above -35.01 dB, that
      // is, when it is not nearly silent.
      EXPECT_GT(levelDb(c, half, 2 * half), sine - 20.0) << "channel " << c << " near the start";
      EXPECT_GT(levelDb(c, info.frames - half, info.frames), sine - 20.0)
          << "channel " << c << " in the last half second";
    }
  }
  // Two different sines at -15.01 dB each leave a difference of about -12 dB, above the limit of
  // -15.01 dB. Equal channels cancel to nothing and read -300 dB.
  double difference = 0;
  for (sf_count_t k = 0; k < info.frames; ++k) {
    const double d = double(samples[size_t(2 * k)]) - samples[size_t(2 * k + 1)];
    difference += d * d;
  }
  EXPECT_GT(10.0 * std::log10(difference / double(info.frames) + 1e-30), sine) << "left and right are one (MONO)";
}

std::optional<long> statusField(const std::string& status, const std::string& field) {
  // The leading newline ties the match to the start of a line, so a field name inside another one
  // does not count. The very first line of the text can therefore not be found.
  const size_t at = status.find("\n" + field + ":");
  if (at == std::string::npos) return std::nullopt;
  // Skips the newline, the name and the colon: 7 characters for VmRSS. strtol then passes over the
  // blanks and stops at the unit.
  return std::strtol(status.c_str() + at + field.size() + 2, nullptr, 10);
}

// y needs as many values as x. For x = 0, 1, 2 and y = 0, 1, 5 the means are 1 and 2, sxy is 5 and
// sxx is 2, so the slope is 2.5; the squared residuals sum to 1.5 and the error is sqrt(1.5 / 1 /
// 2), about 0.87.
LineFit fitLine(const std::vector<double>& x, const std::vector<double>& y) {
  LineFit fit;
  double mx = 0, my = 0;
  for (size_t i = 0; i < x.size(); ++i) mx += x[i], my += y[i];
  mx /= double(x.size());
  my /= double(y.size());
  double sxy = 0, sxx = 0;
  for (size_t i = 0; i < x.size(); ++i) sxy += (x[i] - mx) * (y[i] - my), sxx += (x[i] - mx) * (x[i] - mx);
  // Empty input or x values that are all equal give no slope; the result stays 0 and 0.
  if (!(sxx > 0)) return fit;
  fit.slope = sxy / sxx;
  // Two points lie exactly on their line, and the divisor x.size() - 2 would be 0.
  if (x.size() < 3) return fit;
  double residuals = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double r = y[i] - (my + fit.slope * (x[i] - mx));
    residuals += r * r;
  }
  fit.error = std::sqrt(residuals / double(x.size() - 2) / sxx);
  return fit;
}

void SessionRounds::SetUp() {
  // Set in the test's own process, from whose environment ChildProcess starts; values already
  // there are overwritten.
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
    // The wrapper goes in front, so program_.back() remains the program itself, as programPid
    // needs. A wrapper of "nice -n 5" adds three arguments; words are split at blanks, with no
    // quoting.
    program_.insert(program_.begin(), argv.begin(), argv.end());
  }
  // Text that is no positive number leaves the default number of rounds.
  if (const char* cycles = std::getenv("TAVRO_SOAK_CYCLES"); cycles && std::atoi(cycles) > 0)
    cycles_ = std::atoi(cycles);
}

fs::path SessionRounds::importedAudio() const {
  return run_ / "state" / "Tessaly" / "Untitled Projects" / "Untitled Tavro Project" / "Imported Audio Files";
}

// Counts the direct entries of the folder, subfolders included as one each; a folder that is not
// there counts as 0.
size_t SessionRounds::supportFiles() const {
  size_t n = 0;
  std::error_code ec;
  for (fs::directory_iterator e(importedAudio() / "Support Files", ec), end; !ec && e != end; e.increment(ec)) ++n;
  return n;
}

pid_t SessionRounds::programPid() const {
  const std::string name = fs::path(program_.back()).filename();
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
    const std::string id = e.path().filename();
    // Only entries made of digits are processes.
    if (id.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = pid_t(std::atol(id.c_str()));
    // The started process leads the group, so its pid is the group's id. A process that ended
    // meanwhile gives -1 and is passed over.
    if (getpgid(pid) != app_->pid()) continue;
    std::string comm = readText(e.path() / "comm");
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    // The kernel cuts comm to 15 characters, so the program's name is cut the same way before
    // comparing.
    if (comm == name.substr(0, 15)) return pid;
  }
  return 0;
}

double SessionRounds::settledResidentMb() const {
  // After a rate change the program frees the old set an element a turn:
  // a while, under load.
  return stillResidentMb(20, 120, 2.0);
}

double SessionRounds::roundResidentMb() const { return stillResidentMb(3, 20, 1.0); }

// Looks at a sliding window of the newest readings and returns the last one, not a mean. With 3
// readings within 1 MB, the series 300, 340, 340.4, 340.6 stops at the fourth, where the last
// three span 0.6 MB, and gives 340.6.
double SessionRounds::stillResidentMb(int quietReadings, int mostReadings, double withinMb) const {
  std::vector<double> readings{residentMb()};
  while (int(readings.size()) < mostReadings) {
    std::this_thread::sleep_for(500ms);
    readings.push_back(residentMb());
    if (int(readings.size()) < quietReadings) continue;
    const auto [least, most] = std::minmax_element(readings.end() - quietReadings, readings.end());
    if (*most - *least < withinMb) break;
  }
  if (int(readings.size()) == mostReadings)
    std::printf("e2e: the reading did not settle in %d s\n", mostReadings / 2);
  return readings.back();
}

double SessionRounds::residentMb() const {
  // Both figures from one reading of the status.
  const pid_t pid = programPid();
  // Not fatal, as the method returns a value: without a process the fields are missing, each fails
  // its own check and counts as 0.
  EXPECT_NE(pid, 0) << "the program's process is not found";
  const std::string status = readText("/proc/" + std::to_string(pid) + "/status");
  // Adds the named fields in kB and converts: 204800 and 51200 kB give 250 MB.
  const auto mb = [&](std::initializer_list<const char*> fields) {
    long kb = 0;
    for (const char* field : fields) {
      const std::optional<long> value = statusField(status, field);
      EXPECT_TRUE(value.has_value()) << field << " is not in the process's status";
      kb += value.value_or(0);
    }
    return double(kb) / 1024.0;
  };
  // Stored whichever figure count_ selects, so a caller counting held memory can still get the
  // whole resident size of the same moment.
  lastVmRssMb_ = mb({"VmRSS"});
  return count_ == Count::Held ? mb({"RssAnon", "RssShmem"}) : lastVmRssMb_;
}

// Both reference pictures must show the empty project at the window's present size, since tabs()
// and track() are grabbed again and compared with them.
void SessionRounds::importFile(const fs::path& file, const golden::Pixels& emptyTabs, const golden::Pixels& emptyTrack,
                               int cycle) {
  const std::string step = "import-" + std::to_string(cycle);
  focusMainWindow();
  user_->key("ctrl+i");
  ASSERT_NO_FATAL_FAILURE(typeIntoGoToBox("Import Audio Files", file, step));
  const bool shown = e2e::waitUntil(
      [&] {
        // A program that has ended stops the wait at once, and the check after it reports the end
        // instead of a missing track after the full limit.
        if (!app_->running()) return true;
        const golden::Pixels now = user_->grab(track());
        // The tab strip must have changed, and the track must both carry drawing and differ from
        // its empty picture; neither the tab nor a busy background alone is enough.
        return e2e::differingPixels(user_->grab(tabs()), emptyTabs) > 50 &&
               e2e::pixelsOffBackground(now) > 5000 && e2e::differingPixels(now, emptyTrack) > 500;
      },
      kImportEnds);
  ASSERT_TRUE(app_->running()) << "the program ended: " << outputTail();
  ASSERT_TRUE(shown) << "round " << cycle << ": no track after the import of " << file;
  waitForQuiet(main_.rect, 1000ms);
  if (cycle <= 2) shot(step + "-shown");
}

void SessionRounds::removeTrack(const golden::Pixels& emptyTabs, int cycle) {
  const std::string step = "remove-" + std::to_string(cycle);
  const std::optional<ScreenRect> layout = layouts_.place(kAppLayout, "");
  ASSERT_TRUE(layout && layout->width > 0);
  // Menu distances are in layout units and grow with the window: a layout 1200 wide shown at 1800
  // gives 1.5, which puts the item 17 pixels below the click and makes the watched area 135 by 66.
  const double scale = double(frame_.width) / double(layout->width);
  const ScreenRect strip = tabs();
  const int x = strip.x + 30, y = strip.centreY(), item = y + int(std::lround(11 * scale));
  const ScreenRect menu{x, y, int(90 * scale), int(44 * scale)};
  // Taken before the click, as the opened menu is recognised by its difference from this picture.
  const golden::Pixels before = user_->grab(menu);
  user_->click(x, y, 3);
  ASSERT_TRUE(waitForChange(menu, before, 200)) << "round " << cycle << ": the tab opened no menu";
  user_->moveTo(x + 40, item);
  // Gives tool tips up to 5 s to go before the picture and the click; one that stays does not fail
  // the step.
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

double SessionRounds::freshProgramResidentMb(const std::filesystem::path& file, int cycle,
                                             std::chrono::milliseconds playing, bool settled) {
  double resident = 0;
  // The fatal checks return without a value, so they sit in a lambda. A failure leaves the lambda,
  // and the method gives 0 unless the reading had already been taken.
  [&] {
    ASSERT_NO_FATAL_FAILURE(startApp({}));
    ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
    waitForStill(main_.rect, "the fresh program's empty main window");
    waitForQuiet(main_.rect, std::chrono::milliseconds(2000));
    const golden::Pixels emptyTabs = user_->grab(tabs()), emptyTrack = user_->grab(track());
    ASSERT_NO_FATAL_FAILURE(importFile(file, emptyTabs, emptyTrack, cycle));
    ASSERT_NO_FATAL_FAILURE(play(playing, true));
    waitForQuiet(main_.rect, std::chrono::milliseconds(2000));
    // Read before the program quits, while its process still exists.
    resident = settled ? settledResidentMb() : residentMb();
    ASSERT_NO_FATAL_FAILURE(quitDiscarding(true));
  }();
  return resident;
}

void SessionRounds::play(std::chrono::milliseconds time, bool first) {
  focusMainWindow();
  user_->key("space");
  // The first playing gets the full time for the notice to appear, later ones 2 s. Without a
  // notice, playback runs through this wait as well as through `time`.
  if (user_->waitForWindow("Audio Output", first ? std::chrono::milliseconds(kWindowAppears) : 2000ms).id) {
    ASSERT_NO_FATAL_FAILURE(answer("Audio Output", "null-device-notice"));
    // The notice had the focus; without this the second space might not reach the main window and
    // stop the playback.
    focusMainWindow();
  }
  std::this_thread::sleep_for(time);
  user_->key("space");
  waitForQuiet(main_.rect, 500ms);
}

void SessionRounds::monoAndUndo(int cycle) {
  const ScreenRect mono = suitePlace("Mono Button"), undo = suitePlace("Undo PushButton");
  ASSERT_FALSE(mono.empty());
  ASSERT_FALSE(undo.empty());
  // A new rate builds the suite panel again a part at a time, and the parts
  // not yet standing take no click: both clicks wait until it has stood
  // unchanged a while.
  ASSERT_TRUE(waitForQuiet(suiteOrigin(), 1500ms)) << "round " << cycle << ": the suite panel never settled";
  // Serves twice: MONO is on once the button differs from this picture, and undone once it matches
  // again.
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

std::set<fs::path> SessionRounds::exportedFiles() const {
  std::set<fs::path> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator e(run_, ec), end; !ec && e != end; e.increment(ec)) {
    const std::string path = e->path().string();
    // Songs are told apart by their full path, so songs_ must hold them spelled as the walk from
    // run_ yields them. The extension is compared with case.
    if (e->path().extension() == ".wav" && path.find("Imported Audio Files") == std::string::npos &&
        !songs_.count(e->path()))
      found.insert(e->path());
  }
  return found;
}

fs::path SessionRounds::exportTrack(int cycle) {
  fs::path made;
  [&] {
    // Files already there are ignored later, so an export is recognised only under a path that did
    // not exist before this point.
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
            // Names with _temp are passed over, so a working file is not taken for the finished
            // export.
            if (before.count(p) || p.filename().string().find("_temp") != std::string::npos) continue;
            std::error_code ec;
            const auto size = fs::file_size(p, ec);
            std::this_thread::sleep_for(300ms);
            // A file still growing, or no longer than a plain 44-byte WAV header, is tried again
            // on the next pass: its size has to be the same 300 ms apart.
            if (ec || size <= 44 || size != fs::file_size(p, ec)) continue;
            SF_INFO info{};
            // Opening it proves that the header can be read; only then is the path handed out. On
            // failure the method returns an empty path.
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

void SessionRounds::selectModule(int index) {
  // The lane's tiles: 80 x 95, 3 apart, below the lane's top spacing.
  constexpr int kTileWidth = 80, kTileGap = 3, kDefaultTileTop = 10;
  const ScreenRect lane = suitePlace("Filter Graph");
  ASSERT_FALSE(lane.empty());
  int tileTop = kDefaultTileTop;
  // The layout's own spacing replaces the default only when the whole text is a number that falls
  // inside the lane; "12px" leaves 10.
  if (const std::optional<std::string> top = layouts_.property(kSuiteLayout, "Filter Graph", "Top Spacing")) {
    char* end = nullptr;
    const long v = std::strtol(top->c_str(), &end, 10);
    if (end && *end == '\0' && v >= 0 && v < lane.height) tileTop = int(v);
  }
  // Tiles repeat every 83 pixels. Index 2 lands at 3 + 166 + 45 = 214 from the lane's left edge
  // and, with the default spacing, 60 below its top.
  user_->click(lane.x + kTileGap + (kTileWidth + kTileGap) * index + 45, lane.y + tileTop + 50);
  waitForStill(suitePlace("Panel Window Stack"), "the page stack after a tile's click");
}

void SessionRounds::editRedoAndUndoTwice(int cycle) {
  const ScreenRect curve = suitePlace("Panel Window Stack|Panel Equalizer|Main Processing Container|EQ Curve Main");
  const ScreenRect mono = suitePlace("Mono Button"), undo = suitePlace("Undo PushButton");
  ASSERT_FALSE(curve.empty());
  ASSERT_FALSE(mono.empty());
  ASSERT_FALSE(undo.empty());
  ASSERT_TRUE(waitForQuiet(suiteOrigin(), 1500ms)) << "round " << cycle << ": the suite panel never settled";
  const golden::Pixels monoOff = user_->grab(mono);
  {
    const golden::Pixels flat = stillGrab(curve, "the equalizer curve");
    // Stays between 20 and 69 percent of the width, and the height below between 30 and 69. Round
    // 1 clicks at 27 and 41 percent, round 4 at 48 and 34.
    const int x = curve.x + curve.width * (20 + (cycle * 7) % 50) / 100;
    const int y = curve.y + curve.height * (30 + (cycle * 11) % 40) / 100;
    user_->doubleClick(x, y);
    EXPECT_TRUE(waitForChange(curve, flat, 20)) << "round " << cycle << ": band 1 did not come on";
    waitForStill(curve, "the curve with band 1");
    std::this_thread::sleep_for(700ms);
  }
  // The limiter's page has to be in front before its slider is grabbed and clicked.
  ASSERT_NO_FATAL_FAILURE(selectModule(2));
  const ScreenRect character = suitePlace("Panel Window Stack|Panel Limiter|Character");
  ASSERT_FALSE(character.empty());
  {
    const golden::Pixels before = stillGrab(character, "the character slider");
    // Away from the middle, where the thumb stands at first: to the left in
    // odd rounds, to the right in even ones.
    const int at = (cycle % 2 ? 15 : 75) + (cycle * 7) % 15;
    // Round 1 clicks at 22 percent of the width, round 2 at 89; the ranges are 15 to 29 and 75 to
    // 89.
    user_->click(character.x + character.width * at / 100, character.centreY());
    EXPECT_TRUE(waitForChange(character, before, 20)) << "round " << cycle << ": Character did not move";
    waitForStill(character, "the character slider after the click");
    std::this_thread::sleep_for(700ms);
  }
  // Brings the equalizer's page back, because the curve is compared again after the undos and the
  // redo.
  ASSERT_NO_FATAL_FAILURE(selectModule(0));
  user_->click(mono.centreX(), mono.centreY());
  EXPECT_TRUE(waitForChange(mono, monoOff, 20)) << "round " << cycle << ": MONO did not go on";
  std::this_thread::sleep_for(700ms);
  if (cycle <= 2) shot("edited-" + std::to_string(cycle));
  focusMainWindow();
  // One undo for each of the three edits, newest first: MONO, Character, band 1.
  for (int i = 0; i < 3; ++i) {
    user_->key("ctrl+z");
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_TRUE(waitForPicture(mono, monoOff, 20)) << "round " << cycle << ": the undos left MONO on";
  // The reference for the redo: the first edit redone is the oldest, band 1, so the change must
  // show in the curve.
  const golden::Pixels undone = stillGrab(curve, "the curve after three undos");
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(kRedoItem, "redo-" + std::to_string(cycle)));
  EXPECT_TRUE(waitForChange(curve, undone, 20)) << "round " << cycle << ": the redo did not bring band 1 back";
  waitForStill(curve, "the curve after the redo");
  for (int i = 0; i < 2; ++i) {
    user_->click(undo.centreX(), undo.centreY());
    std::this_thread::sleep_for(700ms);
  }
  waitForQuiet(main_.rect, 1000ms);
  // Only MONO is compared at the end, not the curve.
  EXPECT_TRUE(waitForPicture(mono, monoOff, 20)) << "round " << cycle << ": MONO is on after the panel's undos";
  if (cycle <= 2) shot("redone-undone-" + std::to_string(cycle));
}

// Worked out anew from frame_ at each call, so pictures of the strip compare only while the main
// window keeps its size.
ScreenRect SessionRounds::tabs() {
  return placeOf(kAppLayout, "Tavro7App Main Window|SessionClipsView|Clip Tabs Scroll View", frame_);
}
ScreenRect SessionRounds::track() { return placeOf(kAppLayout, "Track View", frame_); }

void SessionRounds::editAndUndoSix(int cycle) {
  const ScreenRect curve = suitePlace("Panel Window Stack|Panel Equalizer|Main Processing Container|EQ Curve Main");
  const ScreenRect mono = suitePlace("Mono Button");
  ASSERT_FALSE(curve.empty());
  ASSERT_FALSE(mono.empty());
  // The state both final comparisons go back to, so it has to be grabbed before the first edit.
  const golden::Pixels curveBefore = stillGrab(curve, "the equalizer curve"), monoOff = user_->grab(mono);
  for (int i = 0; i < 3; ++i) {
    // Inside the curve's graph, away from its edges and its readout.
    const int x = curve.x + curve.width * (20 + (cycle * 7 + i * 23) % 50) / 100;
    // In round 1 the three clicks fall at 27, 50 and 23 percent of the width and 41, 58 and 35
    // percent of the height.
    const int y = curve.y + curve.height * (30 + (cycle * 11 + i * 17) % 40) / 100;
    // Grabbed anew for each click, since the curve already differs from its first picture after
    // the first one.
    const golden::Pixels now = user_->grab(curve);
    user_->doubleClick(x, y);
    EXPECT_TRUE(waitForChange(curve, now, 20)) << "round " << cycle << ": no band moved to a double click";
    waitForStill(curve, "the curve after a double click");
    // The next press is no third click of this one.
    std::this_thread::sleep_for(700ms);
  }
  // An odd number of clicks leaves MONO on, so the undos have something to show when it goes off.
  for (int i = 0; i < 3; ++i) {
    const golden::Pixels now = user_->grab(mono);
    user_->click(mono.centreX(), mono.centreY());
    EXPECT_TRUE(waitForChange(mono, now, 20)) << "round " << cycle << ": MONO did not change";
    std::this_thread::sleep_for(700ms);
  }
  if (cycle <= 2) shot("edited-" + std::to_string(cycle));
  focusMainWindow();
  // Must equal the number of edits above, three on the curve and three on MONO; fewer would leave
  // the curve changed.
  for (int i = 0; i < 6; ++i) {
    user_->key("ctrl+z");
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_TRUE(waitForPicture(mono, monoOff, 20)) << "round " << cycle << ": the undos left MONO on";
  EXPECT_TRUE(waitForPicture(curve, curveBefore, 50)) << "round " << cycle << ": the undos left a band moved";
  waitForQuiet(main_.rect, 1000ms);
  if (cycle <= 2) shot("undone-six-" + std::to_string(cycle));
}

}  // namespace e2e
