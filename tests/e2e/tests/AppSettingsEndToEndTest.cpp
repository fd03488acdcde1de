// What the user set is what plays and exports: settings made after an
// import outlast the first Play, and a new project whose first file is
// resampled plays and exports that copy through the chain. The real program
// on its own X server, driven by XTest; the exports read with libsndfile.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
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

constexpr auto kExportEnds = 60s;
// The maximizer's threshold the tests type: a -20 dB tone comes out as much
// louder.
constexpr double kThresholdDb = -6.0;

// The File menu's groups (between separators) and items.
struct MenuItem {
  int group;
  int index;
};
constexpr MenuItem kNewProjectItem{0, 0}, kImportItem{3, 0}, kExportItem{3, 1};

// The chain lane's tiles: boxes 80 wide with a gap of 3, from 10 below the
// lane's top; the chain starts as equalizer, dynamics, maximizer.
constexpr int kTileWidth = 80, kTileGap = 3, kTileTop = 10, kMaximizerTile = 2;

// The file dialog: rows 20 high from 32 below its top, 12 from its left,
// "../" first; the confirming button in the bottom right corner.
constexpr int kFileRowHeight = 20, kFileListTop = 32, kFileMargin = 12, kFileRows = 12;
constexpr int kFileButtonWidth = 90, kFileButtonHeight = 24;

const char* const kSilentOutputNotice = "Audio Output";

struct Sound {
  bool ok = false;
  int rate = 0, channels = 0;
  sf_count_t frames = 0;
  double rmsDb = -999;  // of the middle half, every channel
  std::string error;
};

Sound readSound(const fs::path& path) {
  Sound s;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    s.error = sf_strerror(nullptr);
    return s;
  }
  s.rate = info.samplerate;
  s.channels = info.channels;
  std::vector<float> all, block(size_t(4096) * size_t(std::max(1, info.channels)));
  for (sf_count_t n; (n = sf_readf_float(file, block.data(), 4096)) > 0;)
    all.insert(all.end(), block.begin(), block.begin() + n * info.channels);
  sf_close(file);
  s.frames = info.channels > 0 ? sf_count_t(all.size()) / info.channels : 0;
  const size_t from = size_t(s.frames / 4) * size_t(info.channels), to = size_t(s.frames * 3 / 4) * size_t(info.channels);
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(all[i]) * all[i];
  if (to > from && sum > 0) s.rmsDb = 10.0 * std::log10(sum / double(to - from));
  s.ok = true;
  return s;
}

std::set<fs::path> filesBelow(const fs::path& folder, const std::string& extension) {
  std::set<fs::path> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && it->path().extension() == extension) out.insert(it->path());
  return out;
}

// The row of `file` in the file dialog showing its folder: "../", the
// folders, then the audio files, each by name.
int fileDialogRow(const fs::path& file) {
  std::vector<std::string> folders, files;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(file.parent_path(), ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    if (e.is_directory(ec))
      folders.push_back(name + "/");
    else if (e.path().extension() == ".wav")
      files.push_back(name);
  }
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end());
  const auto at = std::find(files.begin(), files.end(), file.filename().string());
  return at == files.end() ? -1 : 1 + int(folders.size()) + int(at - files.begin());
}

class AppEndToEndSettings : public e2e::AppFixture {
 protected:
  void SetUp() override {
    for (const char* name : {"JACK_DEFAULT_SERVER", "PULSE_SERVER", "PIPEWIRE_REMOTE"})
      ASSERT_EQ(::setenv(name, "e2e-absent", 1), 0);
  }

  // A -20 dB tone at `rate` beside the fixture's.
  fs::path writeTone(const std::string& name, int rate, int seconds) {
    e2e::Tone tone;
    tone.rate = rate;
    tone.seconds = seconds;
    tone.amplitude = std::pow(10.0, -20.0 / 20.0);
    const fs::path path = tone_.parent_path() / name;
    EXPECT_TRUE(e2e::writeToneFile(path, tone)) << path;
    return path;
  }

  ScreenRect track() { return placeOf(kAppLayout, "Track View", frame_); }

  // File > Import of `file`, chosen in the file dialog; the waveform shows.
  void importByMenu(const fs::path& file) {
    const golden::Pixels before = user_->grab(track());
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(0, kImportItem.group, kImportItem.index, "import"));
    const FoundWindow panel = user_->waitForWindow("Import Audio Files", kWindowAppears);
    ASSERT_NE(panel.id, 0u) << "no file dialog for the import";
    waitForStill(panel.rect, "the import dialog");
    const int row = fileDialogRow(file);
    ASSERT_GT(row, 0);
    ASSERT_LT(row, kFileRows);
    user_->click(panel.rect.x + kFileMargin + 60, panel.rect.y + kFileListTop + row * kFileRowHeight + kFileRowHeight / 2);
    waitForStill(panel.rect, "the import dialog with the file chosen");
    shot("import-" + file.stem().string());
    user_->click(panel.rect.x + panel.rect.width - kFileMargin - kFileButtonWidth / 2,
                 panel.rect.y + panel.rect.height - kFileMargin - kFileButtonHeight / 2);
    ASSERT_TRUE(user_->waitForWindowGone("Import Audio Files", kWindowAppears)) << "the file dialog stayed open";
    // The waveform of a -20 dB tone fills a band across the strip.
    EXPECT_TRUE(e2e::waitUntil([&] { return e2e::pixelsOffBackground(user_->grab(track())) > 5000; }, kScreenChanges))
        << "no waveform after the import";
    waitForStill(track(), "the track after the import");
    EXPECT_GT(e2e::differingPixels(user_->grab(track()), before), 500u) << "the track strip did not change";
    shot("imported-" + file.stem().string());
  }

  // Selects the maximizer in the lane and types its threshold.
  void typeThreshold(double db) {
    const ScreenRect lane = suitePlace("Filter Graph");
    const ScreenRect tile{lane.x + kTileGap + (kTileWidth + kTileGap) * kMaximizerTile, lane.y + kTileTop, kTileWidth,
                          60};
    const ScreenRect stack = suitePlace("Panel Window Stack");
    // A new rate builds the suite panel again a part at a time: the click
    // waits until the panel has stood unchanged a while.
    ASSERT_TRUE(waitForQuiet(suiteOrigin(), 1500ms)) << "the suite panel never settled";
    const golden::Pixels page = user_->grab(stack);
    user_->click(tile.centreX(), tile.centreY());
    ASSERT_TRUE(waitForChange(stack, page, 500)) << "the maximizer page did not show";
    const ScreenRect slider = suitePlace("Panel Window Stack|Panel Limiter|Maximizer Threshold Group Left Slider");
    ASSERT_FALSE(slider.empty());
    waitForStill(suiteOrigin(), "the maximizer page");
    const golden::Pixels before = user_->grab(slider);
    user_->click(slider.centreX(), slider.y + 6);
    const ScreenRect readout{slider.x, slider.y, slider.width, 14};
    const golden::Pixels shown = user_->grab(readout);
    user_->key("F2");
    EXPECT_TRUE(waitForChange(readout, shown, 10)) << "the threshold's value did not open for typing";
    user_->key("ctrl+a");
    std::ostringstream value;
    value << db;
    user_->type(value.str());
    user_->key("Return");
    EXPECT_TRUE(waitForChange(slider, before, 20)) << "the threshold slider did not move";
    waitForStill(suiteOrigin(), "the maximizer page after the threshold");
    shot("threshold");
  }

  // Plays about a second from the start and stops; the first time a notice
  // says that nothing will be heard.
  void playASecond() {
    ASSERT_NO_FATAL_FAILURE(focusMainWindow());
    const golden::Pixels before = user_->grab(track());
    user_->key("space");
    const FoundWindow notice = user_->waitForWindow(kSilentOutputNotice, 3s);
    if (notice.id) {
      waitForStill(notice.rect, "the notice");
      user_->key("Return");
      EXPECT_TRUE(user_->waitForWindowGone(kSilentOutputNotice, kWindowAppears));
      ASSERT_NO_FATAL_FAILURE(focusMainWindow());
    }
    EXPECT_TRUE(waitForChange(track(), before, 20)) << "no play head moves over the waveform";
    std::this_thread::sleep_for(1s);
    shot("playing");
    user_->key("space");
    std::this_thread::sleep_for(500ms);
  }

  // File > Export as WAV into the dialog's folder: the file written.
  fs::path exportWav() {
    std::set<fs::path> before;
    for (const char* folder : {"home", "tmp", "data"})
      for (const fs::path& p : filesBelow(run_ / folder, ".wav")) before.insert(p);
    chooseFromMenu(0, kExportItem.group, kExportItem.index, "export");
    const FoundWindow dialog = user_->waitForWindow("Export Audio", kWindowAppears);
    if (!dialog.id) {
      ADD_FAILURE() << "no export dialog";
      return {};
    }
    waitForStill(dialog.rect, "the export dialog");
    shot("export-dialog");
    const ScreenRect save = placeOf("Layout_ExportDialog", "Save Button", ScreenRect{dialog.rect.x, dialog.rect.y, 0, 0});
    user_->click(save.centreX(), save.centreY());
    EXPECT_TRUE(user_->waitForWindowGone("Export Audio", kWindowAppears)) << "the export dialog stayed open";
    fs::path made;
    const bool written = e2e::waitUntil(
        [&] {
          for (const char* folder : {"home", "tmp", "data"})
            for (const fs::path& p : filesBelow(run_ / folder, ".wav"))
              if (!before.count(p) && p.filename().string().find("_temp") == std::string::npos) {
                std::error_code ec;
                const auto size = fs::file_size(p, ec);
                std::this_thread::sleep_for(300ms);
                if (!ec && size > 44 && size == fs::file_size(p, ec) && readSound(p).frames > 0) {
                  made = p;
                  return true;
                }
              }
          return false;
        },
        kExportEnds);
    shot("exported");
    EXPECT_TRUE(written) << "no WAV file was exported";
    // The progress window goes once the export has ended; until then it
    // has the keyboard.
    EXPECT_TRUE(user_->waitForWindowGone("Exporting Audio", kExportEnds)) << "the export's progress stayed";
    return made;
  }

  // The export is the input raised by what the threshold takes off.
  void expectRaisedBy(const fs::path& exported, const fs::path& input, double gainDb) {
    SCOPED_TRACE(exported.string());
    const Sound in = readSound(input), out = readSound(exported);
    ASSERT_TRUE(in.ok) << in.error;
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.rate, in.rate);
    EXPECT_EQ(out.channels, 2);
    EXPECT_NEAR(double(out.frames), double(in.frames), 1.0);
    EXPECT_NEAR(out.rmsDb - in.rmsDb, gainDb, 0.5) << "input " << in.rmsDb << " dB, export " << out.rmsDb << " dB";
  }
};

// The untitled project takes the rate of its first file, 48 kHz, and builds
// its set again while the file opens. A threshold typed after the import is
// still in force after the first Play: the export carries it.
TEST_F(AppEndToEndSettings, ASettingMadeAfterTheImportOutlastsTheFirstPlay) {
  ASSERT_NO_FATAL_FAILURE(prepare("setting-outlasts-first-play", 4));
  const fs::path tone = writeTone("song.wav", 48000, 4);
  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  waitForStill(main_.rect, "the main window");
  ASSERT_NO_FATAL_FAILURE(importByMenu(tone));
  ASSERT_NO_FATAL_FAILURE(typeThreshold(kThresholdDb));
  ASSERT_NO_FATAL_FAILURE(playASecond());
  const fs::path exported = exportWav();
  ASSERT_FALSE(exported.empty());
  expectRaisedBy(exported, tone, -kThresholdDb);
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(true));
}

// File > Create New Project at 44.1 kHz, then a 48 kHz file: the track
// shows and plays the resampled copy, and the export is that copy through
// the chain.
TEST_F(AppEndToEndSettings, ANewProjectsResampledFirstFilePlaysAndExportsThroughTheChain) {
  ASSERT_NO_FATAL_FAILURE(prepare("new-project-resampled-first-file", 4));
  const fs::path tone = writeTone("song.wav", 48000, 4);
  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  waitForStill(main_.rect, "the main window");
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(0, kNewProjectItem.group, kNewProjectItem.index, "new-project"));
  // The untitled project may ask to be saved first (the question's window
  // has borne more than one title): it is not.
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
    const ScreenRect discard =
        placeOf("Layout_SaveBeforeClosingDialog", "Discard Project Button", ScreenRect{ask.rect.x, ask.rect.y, 0, 0});
    user_->click(discard.centreX(), discard.centreY());
  }
  const FoundWindow dialog = user_->waitForWindow("New Project", kWindowAppears);
  ASSERT_NE(dialog.id, 0u) << "no New Project dialog";
  waitForStill(dialog.rect, "the new project dialog");
  shot("new-project-dialog");
  const ScreenRect save = placeOf("Layout_NewProjectWindow", "Save Button", ScreenRect{dialog.rect.x, dialog.rect.y, 0, 0});
  user_->click(save.centreX(), save.centreY());
  ASSERT_TRUE(user_->waitForWindowGone("New Project", kWindowAppears)) << "the New Project dialog stayed open";
  waitForStill(main_.rect, "the new project");
  ASSERT_NO_FATAL_FAILURE(importByMenu(tone));
  ASSERT_NO_FATAL_FAILURE(typeThreshold(kThresholdDb));
  ASSERT_NO_FATAL_FAILURE(playASecond());
  const fs::path exported = exportWav();
  ASSERT_FALSE(exported.empty());
  // The copy the project plays, at its rate.
  std::vector<fs::path> copies;
  for (const fs::path& p : filesBelow(run_ / "home", ".wav"))
    if (p.filename() == "song_44100.wav" && p.parent_path().filename() == "Imported Audio Files") copies.push_back(p);
  ASSERT_EQ(copies.size(), 1u) << "no single resampled copy of the file";
  expectRaisedBy(exported, copies[0], -kThresholdDb);
  EXPECT_EQ(readSound(exported).rate, 44100);
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
}

}  // namespace
