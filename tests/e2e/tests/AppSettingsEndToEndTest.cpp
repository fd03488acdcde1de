// What the user set is what plays and exports: settings made after an
// import outlast the first Play, a new project whose first file is
// resampled plays and exports that copy through the chain, and the
// exciter's oversampling set before a file at another rate, or before a
// switch to another track and back, is exported as set. The real program on
// its own X server, driven by XTest; the exports read with libsndfile and
// compared with the suite plug-in's render of the same settings, or with
// each other.
#include <dlfcn.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <fstream>
#include <map>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/AppFixture.h"
#include "tests/e2e/ToneFile.h"
#include "tests/support/PluginDriver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::FoundWindow;
using e2e::ScreenRect;

constexpr auto kExportEnds = 60s;
// The maximizer's threshold the tests type: a -20 dB tone comes out as much
// louder.
constexpr double kThresholdDb = -6.0;
// The equalizer's band the resampled project's test raises.
constexpr int kBand = 3;
constexpr double kBandGainDb = 4.0;
// The dynamics' first band's compressor threshold some tests type.
// The dynamics' first band's limiter threshold some tests type (its
// compressor's ratio is 1:1 by default, so its threshold is not heard).
constexpr double kLimThresholdDb = -24.0;
constexpr int kDynamicsTile = 1;

// The File menu's groups (between separators) and items.

// The chain lane's tiles: boxes 80 wide with a gap of 3, from 10 below the
// lane's top; the chain starts as equalizer, dynamics, maximizer.
constexpr int kTileWidth = 80, kTileGap = 3, kTileTop = 10, kMaximizerTile = 2;

// The file dialog: rows 20 high from 32 below its top, 12 from its left,
// "../" first; the confirming button in the bottom right corner.
constexpr int kFileRowHeight = 20, kFileListTop = 32, kFileMargin = 12, kFileRows = 12;
constexpr int kFileButtonWidth = 90, kFileButtonHeight = 24;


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

typedef std::vector<std::vector<float>> Frames;  // per channel

// The frames of a sound file, one vector per channel; empty when unreadable.
Frames readFrames(const fs::path& path, int* rate = nullptr) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return {};
  if (rate) *rate = info.samplerate;
  const int channels = std::max(1, info.channels);
  Frames out{size_t(channels)};
  std::vector<float> block(size_t(4096) * size_t(channels));
  for (sf_count_t n; (n = sf_readf_float(file, block.data(), 4096)) > 0;)
    for (sf_count_t f = 0; f < n; ++f)
      for (int c = 0; c < channels; ++c) out[size_t(c)].push_back(block[size_t(f * channels + c)]);
  sf_close(file);
  return out;
}

// libsoxr's very high quality at 32 bits, one channel at a time; its output
// is aligned with its input.
std::vector<float> resampled(const std::vector<float>& in, double from, double to) {
  std::vector<float> out(size_t(std::llround(double(in.size()) * to / from)));
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_32_BITQ, 0);
  size_t done = 0;
  const soxr_error_t error =
      soxr_oneshot(from, to, 1, in.data(), in.size(), nullptr, out.data(), out.size(), &done, &io, &quality, nullptr);
  EXPECT_EQ(error, nullptr) << error;
  EXPECT_EQ(done, out.size());
  return out;
}

// The suite plug-in loaded from its file as a host loads it, driven only
// through its entry. Kept loaded for the process, as a host keeps it.
class SuitePlugin : public TestSupport::PluginDriver {
 public:
  explicit SuitePlugin(float rate) {
    static void* const library = dlopen(TAVRO_SUITE_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      ADD_FAILURE() << "cannot load " << TAVRO_SUITE_PLUGIN << ": " << dlerror();
      return;
    }
    entry_ = reinterpret_cast<PluginCoreCallbackFunction>(dlsym(library, "PluginCoreCallback"));
    if (!entry_) {
      ADD_FAILURE() << TAVRO_SUITE_PLUGIN << " has no entry";
      return;
    }
    Create(TAVRO_SUITE_PLUGIN, rate, 1, "Mode:Test");
  }
  ~SuitePlugin() override {
    if (core) Destroy();
  }
  int32_t Entry(uint32_t op, uint32_t slot, PluginCore* instance, void* block) override {
    return entry_ ? entry_(kPluginInterfaceMagic, op, slot, instance, block, 0) : -1;
  }

 private:
  PluginCoreCallbackFunction entry_ = nullptr;
};

typedef std::vector<std::pair<std::string, float>> Settings;  // host parameters by name

// `input` through the suite's default chain at `rate` with the host
// parameters `settings`, in blocks of 512 frames, the reported latency
// taken off so that the output lines up with the input.
Frames renderChain(const Frames& input, float rate, const Settings& settings) {
  SuitePlugin suite(rate);
  if (!suite.core || input.size() != 2) {
    ADD_FAILURE() << "no suite instance, or not stereo";
    return {};
  }
  for (const auto& s : settings) {
    const uint32_t index = suite.Index(s.first);
    if (index == 0xFFFFFFFFu) return {};
    EXPECT_EQ(suite.Set(index, s.second), kPluginDone) << s.first;
    EXPECT_NEAR(suite.Get(index), s.second, 1e-3) << s.first;
  }
  // Settings glide in and engines cross-fade: a second of silence first.
  Frames settle(2, std::vector<float>(size_t(rate), 0.0f));
  suite.Process(settle, 512);
  suite.Pump();
  const uint32_t latency = suite.Latency();
  EXPECT_LT(latency, uint32_t(rate));
  Frames audio = input;
  for (auto& c : audio) c.resize(c.size() + latency, 0.0f);
  suite.Process(audio, 512);
  for (auto& c : audio) c.erase(c.begin(), c.begin() + latency);
  return audio;
}

// How far `a` is from `b`: the energy of their difference against b's, in
// dB, and the largest difference of a sample.
struct Difference {
  double db = 0;
  double peak = 0;
  size_t at = 0;  // the frame of the largest
};
Difference differenceOf(const Frames& a, const Frames& b) {
  Difference d;
  double diff = 0, energy = 0;
  for (size_t c = 0; c < std::min(a.size(), b.size()); ++c)
    for (size_t i = 0; i < std::min(a[c].size(), b[c].size()); ++i) {
      const double e = double(a[c][i]) - double(b[c][i]);
      diff += e * e;
      energy += double(b[c][i]) * double(b[c][i]);
      if (std::fabs(e) > d.peak) d.peak = std::fabs(e), d.at = i;
    }
  d.db = diff > 0 ? 10.0 * std::log10(diff / std::max(energy, 1e-30)) : -400.0;
  return d;
}

// A stereo song of two tones whose level steps between loud (about -2 dBFS
// peak, where the maximizer limits) and quiet (-20 dBFS, where it only
// raises) each half second, with smooth steps; the right channel's tones
// differ from the left's; it fades in and out. 24-bit.
bool writeSong(const fs::path& path, int rate, int seconds) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  const double pi = 3.14159265358979323846;
  const size_t frames = size_t(rate) * size_t(seconds);
  std::vector<float> data(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    // A raised cosine between the levels over the first 50 ms of each half second.
    const double phase = std::fmod(t, 0.5), step = std::min(phase / 0.05, 1.0);
    const bool loud = int(t / 0.5) % 2 == 0;
    const double from = loud ? 0.1 : 0.8, to = loud ? 0.8 : 0.1;
    // 10 ms fades at the ends, which resamplers treat each their own way.
    const double ends = std::min(1.0, std::min(t, double(seconds) - t) / 0.01);
    const double level = ends * (from + (to - from) * 0.5 * (1.0 - std::cos(pi * step)));
    data[2 * i] = float(level * (0.6 * std::sin(2 * pi * 331.0 * t) + 0.4 * std::sin(2 * pi * 2719.0 * t)));
    data[2 * i + 1] = float(level * (0.6 * std::sin(2 * pi * 443.0 * t + 1.0) + 0.4 * std::sin(2 * pi * 5153.0 * t)));
  }
  const bool written = sf_writef_float(file, data.data(), sf_count_t(frames)) == sf_count_t(frames);
  return sf_close(file) == 0 && written;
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

  // File > Create New Project at the dialog's rate; the untitled project
  // may ask to be saved first (the question's window has borne more than one
  // title): it is not.
  void createNewProject() {
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(kNewProjectItem, "new-project"));
    const FoundWindow ask = waitForSaveQuestionBeforeNewProject();
    if (ask.id) {
      waitForStill(ask.rect, "the save question");
      const ScreenRect discard =
          placeOf("Layout_SaveBeforeClosingDialog", "Discard Project Button", ScreenRect{ask.rect.x, ask.rect.y, 0, 0});
      user_->click(discard.centreX(), discard.centreY());
    }
    ASSERT_NO_FATAL_FAILURE(
        pressDialogButton("New Project", "Layout_NewProjectWindow", "Save Button", "new-project-dialog"));
  }

  // File > Import of `file`, chosen in the file dialog; the waveform shows.
  void importByMenu(const fs::path& file, bool byShortcut = false) {
    const golden::Pixels before = user_->grab(track());
    if (byShortcut) {
      focusMainWindow();
      user_->key("ctrl+i");
    } else {
      ASSERT_NO_FATAL_FAILURE(chooseFromMenu(kImportItem, "import"));
    }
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
    // The waveform fills a band across the strip and stays. A file that
    // must be resampled shows once its copy is made, and the strip may stand
    // as it was before, or go blank while the copy takes the original's
    // place; the check of the background alone takes that for a waveform.
    auto waveform = [&] {
      const golden::Pixels now = user_->grab(track());
      return e2e::pixelsOffBackground(now) > 5000 && e2e::differingPixels(now, before) > 500;
    };
    EXPECT_TRUE(e2e::waitUntil([&] { return waveform() && waitForQuiet(track(), 1000ms) && waveform(); }, kScreenChanges))
        << "no waveform after the import";
    shot("imported-" + file.stem().string());
  }

  // Selects the maximizer in the lane and types its threshold.
  void typeThreshold(double db) {
    typeSlider(kMaximizerTile, "Panel Limiter|Maximizer Threshold Group Left Slider", db, "threshold");
  }

  // Selects the lane's `tileIndex`th tile and types `value` into the slider
  // at `path` on its page: a click on the slider's readout, F2, the value.
  void typeSlider(int tileIndex, const std::string& path, double value, const std::string& step) {
    const ScreenRect lane = suitePlace("Filter Graph");
    const ScreenRect tile{lane.x + kTileGap + (kTileWidth + kTileGap) * tileIndex, lane.y + kTileTop, kTileWidth, 60};
    const ScreenRect stack = suitePlace("Panel Window Stack");
    // A new rate builds the suite panel again a part at a time: the click
    // waits until the panel has stood unchanged a while.
    ASSERT_TRUE(waitForQuiet(suiteOrigin(), 1500ms)) << "the suite panel never settled";
    const golden::Pixels page = user_->grab(stack);
    user_->click(tile.centreX(), tile.centreY());
    ASSERT_TRUE(waitForChange(stack, page, 500)) << step << ": the module's page did not show";
    const ScreenRect slider = suitePlace("Panel Window Stack|" + path);
    ASSERT_FALSE(slider.empty()) << path;
    waitForStill(suiteOrigin(), "the page of " + step);
    const golden::Pixels before = user_->grab(slider);
    user_->click(slider.centreX(), slider.y + 6);
    const ScreenRect readout{slider.x, slider.y, slider.width, 14};
    const golden::Pixels shown = user_->grab(readout);
    user_->key("F2");
    EXPECT_TRUE(waitForChange(readout, shown, 10)) << step << ": the value did not open for typing";
    user_->key("ctrl+a");
    std::ostringstream text;
    text << value;
    user_->type(text.str());
    user_->key("Return");
    EXPECT_TRUE(waitForChange(slider, before, 20)) << step << ": the slider did not move";
    waitForStill(suiteOrigin(), "the page after " + step);
    shot(step);
  }

  // On the equalizer's page: turns band `band` on by its button under the
  // curve and types its gain into the band's readout.
  void typeEqualizerBand(int band, double gainDb) {
    const ScreenRect lane = suitePlace("Filter Graph");
    const ScreenRect tile{lane.x + kTileGap, lane.y + kTileTop, kTileWidth, 60};
    ASSERT_TRUE(waitForQuiet(suiteOrigin(), 1500ms)) << "the suite panel never settled";
    user_->click(tile.centreX(), tile.centreY());
    const std::string page = "Panel Window Stack|Panel Equalizer|Main Processing Container|";
    const ScreenRect enable = suitePlace(page + "Band Enable View|Band " + std::to_string(band) + " Enable Button");
    const ScreenRect gain = suitePlace(page + "Main View Container|Band Controls Container|Gain Scrub Text");
    ASSERT_FALSE(enable.empty());
    ASSERT_FALSE(gain.empty());
    waitForStill(suiteOrigin(), "the equalizer page");
    const golden::Pixels off = user_->grab(enable);
    user_->click(enable.centreX(), enable.centreY());
    EXPECT_TRUE(waitForChange(enable, off, 10)) << "the band's button did not turn on";
    waitForStill(suiteOrigin(), "the equalizer page with the band on");
    // The band's tab, right of its button, shows its controls below.
    const golden::Pixels unselected = user_->grab(gain);
    user_->click(enable.x + enable.width + 40, enable.centreY());
    EXPECT_TRUE(waitForChange(gain, unselected, 10)) << "the band's controls did not show";
    waitForStill(suiteOrigin(), "the equalizer page with the band chosen");
    shot("band-on");
    // A double click on the readout opens it for typing.
    const golden::Pixels before = user_->grab(gain);
    user_->doubleClick(gain.x + 20, gain.centreY());
    EXPECT_TRUE(waitForChange(gain, before, 10)) << "the band's gain did not open for typing";
    const golden::Pixels typing = user_->grab(gain);
    user_->key("ctrl+a");
    std::ostringstream value;
    value << gainDb;
    user_->type(value.str());
    user_->key("Return");
    EXPECT_TRUE(waitForChange(gain, typing, 10)) << "the band's gain did not change";
    waitForStill(suiteOrigin(), "the equalizer page after the gain");
    shot("band-gain");
  }

  // Plays about a second from the start and stops; the first time a notice
  // says that nothing will be heard.
  void playASecond() {
    ASSERT_NO_FATAL_FAILURE(focusMainWindow());
    const golden::Pixels before = user_->grab(track());
    const ScreenRect clock = placeOf(kAppLayout, "Current Time Readout", frame_);
    const golden::Pixels still = user_->grab(clock);
    ASSERT_NO_FATAL_FAILURE(startPlaying([&] { user_->key("space"); }, clock, "play"));
    EXPECT_TRUE(waitForChange(track(), before, 20)) << "no play head moves over the waveform";
    EXPECT_TRUE(waitForChange(clock, still, 10)) << "the clock does not run while the song plays";
    std::this_thread::sleep_for(1s);
    shot("playing");
    user_->key("space");
    waitForStill(clock, "the clock after the stop");
  }

  // The ruler under the waveform is labelled along its whole width: text in
  // each eighth of it (not a lone unit at one end).
  void expectLabelledRuler() {
    const ScreenRect t = track();
    const ScreenRect ruler{t.x + 6, t.y + 170, t.width - 12, 20};
    const golden::Pixels p = stillGrab(ruler, "the ruler");
    constexpr int kParts = 8;
    int labelled = 0;
    for (int k = 0; k < kParts; ++k) {
      golden::Pixels part;
      part.width = ruler.width / kParts;
      part.height = p.height;
      for (int y = 0; y < p.height; ++y)
        for (int x = k * part.width; x < (k + 1) * part.width; ++x) part.argb.push_back(p.at(x, y));
      if (e2e::pixelsOffBackground(part, 24) > 10) ++labelled;
    }
    EXPECT_EQ(labelled, kParts) << "the ruler is labelled in " << labelled << " of " << kParts << " parts";
  }

  // File > Export as WAV into the dialog's folder: the file written.
  fs::path exportWav() {
    std::set<fs::path> before;
    for (const char* folder : {"home", "tmp", "data"})
      for (const fs::path& p : filesBelow(run_ / folder, ".wav")) before.insert(p);
    chooseFromMenu(kExportItem, "export");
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

  // Every module parameter as the program's own dump gives it (the hidden
  // console's "savedspstate", opened by a double click with Ctrl, Shift and
  // Alt in the window's top left corner): "<module>|<parameter>" to the
  // value's text.
  std::map<std::string, std::string> dumpParameters(const std::string& step) {
    const fs::path projects = run_ / "state" / "Tessaly" / "Untitled Projects";
    for (const fs::path& p : filesBelow(projects, ".dspstate0")) fs::remove(p);
    const ScreenRect corner{frame_.x, frame_.y, 200, 40};
    const golden::Pixels before = user_->grab(corner);
    // Right of the track's tab, where no control takes the click.
    user_->doubleClickWith("ctrl+shift+alt", frame_.x + 185, frame_.y + 8);
    EXPECT_TRUE(waitForChange(corner, before, 10)) << step << ": no console entry opened";
    user_->type("savedspstate");
    user_->key("Return");
    fs::path dump;
    const bool written = e2e::waitUntil(
        [&] {
          const std::set<fs::path> files = filesBelow(projects, ".dspstate0");
          if (files.size() != 1) return false;
          dump = *files.begin();
          std::error_code ec;
          return fs::exists(dump.parent_path() / "BUILDNUM.PROP", ec);
        },
        kScreenChanges);
    shot("dump-" + step);
    EXPECT_TRUE(written) << step << ": no parameter dump under " << projects;
    std::map<std::string, std::string> values;
    std::ifstream in(dump);
    std::string element;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("Element: ", 0) == 0) {
        element = line.substr(9);
      } else if (line.rfind("\t", 0) == 0 && line.rfind("\tParam count:", 0) != 0) {
        const size_t type = line.find(" ("), colon = line.find("): ");
        if (type != std::string::npos && colon != std::string::npos && colon > type)
          values[element + "|" + line.substr(1, type - 1)] = line.substr(colon + 3);
      }
    }
    EXPECT_GT(values.size(), 100u) << step << ": the dump " << dump << " holds too little";
    return values;
  }

  // Opens the History window by its button, grabs the list of its steps
  // once it has settled, and closes the window again by its Close button.
  golden::Pixels historySteps(const std::string& step) {
    const ScreenRect button = suitePlace("History PushButton");
    std::set<e2e::XWindowId> shown;
    for (const FoundWindow& w : user_->windows())
      if (w.viewable && w.topLevel) shown.insert(w.id);
    user_->click(button.centreX(), button.centreY());
    FoundWindow window;
    e2e::waitUntil(
        [&] {
          for (const FoundWindow& w : user_->windows())
            if (w.viewable && w.topLevel && !shown.count(w.id) && w.rect.width >= 300) {
              window = w;
              return true;
            }
          return false;
        },
        kWindowAppears);
    EXPECT_NE(window.id, 0u) << "no History window after a click on its button";
    if (!window.id) return {};
    waitForStill(window.rect, "the History window");
    shot("history-" + step);
    const golden::Pixels steps =
        stillGrab(placeOf("Layout_HistoryWindow", "History ListBox", ScreenRect{window.rect.x, window.rect.y, 0, 0}),
                  "the History list");
    // Close sits at the right of the bottom strip.
    user_->click(window.rect.x + window.rect.width - 30, window.rect.y + window.rect.height - 18);
    EXPECT_TRUE(e2e::waitUntil([&] { return user_->placeOf(window.id).empty(); }, kWindowAppears))
        << "the History window stayed open";
    return steps;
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

// The same path with an edit on each of the three modules, read back in
// full: a 48 kHz song into the untitled project, which takes its rate, an equalizer
// band's gain, the dynamics' first limiter threshold and the maximizer's
// threshold typed, then the first Play. Play adds no step to the History
// window, every parameter of the program's dump reads as before Play, and
// the export is the suite plug-in's render of the three edits.
TEST_F(AppEndToEndSettings, EveryParameterAfterAResampledImportOutlastsTheFirstPlay) {
  ASSERT_NO_FATAL_FAILURE(prepare("every-parameter-outlasts-first-play", 4));
  const fs::path song = tone_.parent_path() / "song.wav";
  ASSERT_TRUE(writeSong(song, 48000, 4));
  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  waitForStill(main_.rect, "the main window");
  ASSERT_NO_FATAL_FAILURE(importByMenu(song));
  ASSERT_NO_FATAL_FAILURE(typeEqualizerBand(kBand, kBandGainDb));
  ASSERT_NO_FATAL_FAILURE(
      typeSlider(kDynamicsTile, "Panel Dynamics|Single Band 1 Threshold Group Right Slider", kLimThresholdDb, "lim"));
  ASSERT_NO_FATAL_FAILURE(typeThreshold(kThresholdDb));
  const golden::Pixels steps = historySteps("before-play");
  ASSERT_FALSE(steps.argb.empty());
  const auto before = dumpParameters("before-play");
  ASSERT_NO_FATAL_FAILURE(playASecond());
  ASSERT_TRUE(waitForQuiet(suiteOrigin(), 1500ms)) << "the suite panel never settled after Play";
  shot("after-play");
  const auto after = dumpParameters("after-play");
  // A step added by Play (a preset loaded over the edits) adds a row.
  EXPECT_EQ(e2e::differingPixels(historySteps("after-play"), steps), 0u) << "the History list changed at Play";
  // The three edits are in force before Play, and every value outlasts it.
  for (const auto& [name, value] : std::map<std::string, double>{
           {"ElementChain|EqualizerBand " + std::to_string(kBand) + " Enable", 1.0},
           {"ElementChain|EqualizerBand " + std::to_string(kBand) + " Gain", kBandGainDb},
           {"ElementChain|DynamicsBand 1 Lim Threshold", kLimThresholdDb},
           {"ElementChain|MaximizerThreshold", kThresholdDb}}) {
    ASSERT_TRUE(before.count(name)) << name << " is not in the dump";
    EXPECT_NEAR(std::stod(before.at(name)), value, 0.05) << name;
  }
  size_t differ = 0;
  for (const auto& [name, value] : before) {
    const auto it = after.find(name);
    if (it == after.end() || it->second != value) {
      ++differ;
      ADD_FAILURE() << name << " was " << value << " before Play, " << (it == after.end() ? "missing" : it->second)
                    << " after";
    }
  }
  EXPECT_EQ(before.size(), after.size());
  EXPECT_EQ(differ, 0u);
  const fs::path exported = exportWav();
  ASSERT_FALSE(exported.empty());
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(true));

  int songRate = 0, exportRate = 0;
  const Frames input = readFrames(song, &songRate), out = readFrames(exported, &exportRate);
  ASSERT_EQ(input.size(), 2u);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(exportRate, 48000);
  EXPECT_EQ(out[0].size(), input[0].size());
  const Settings band{{"EQ Band " + std::to_string(kBand) + " Enable", 1.0f},
                      {"EQ Band " + std::to_string(kBand) + " Gain", float(kBandGainDb)}};
  const Settings comp{{"Dynamics Band 1 Lim Threshold", float(kLimThresholdDb)}};
  const Settings threshold{{"Maximizer Threshold", float(kThresholdDb)}};
  Settings settings = band;
  settings.insert(settings.end(), comp.begin(), comp.end());
  settings.insert(settings.end(), threshold.begin(), threshold.end());
  const Frames rendered = renderChain(input, 48000.0f, settings);
  ASSERT_EQ(rendered.size(), 2u);
  // Each edit is heard in the render far beyond the tolerance below, so an
  // export that lost any of them fails.
  for (const Settings* without : {&band, &comp, &threshold}) {
    Settings rest;
    for (const auto& s : settings)
      if (std::find(without->begin(), without->end(), s) == without->end()) rest.push_back(s);
    EXPECT_GT(differenceOf(renderChain(input, 48000.0f, rest), rendered).db, -40.0)
        << "an edit is not heard: " << without->front().first;
  }
  // The export is the render but for the file's 16-bit dither: about -75 dB
  // of the limited song, one and a half steps at most.
  const Difference fromRender = differenceOf(out, rendered);
  EXPECT_LT(fromRender.db, -70.0) << "the export is not the chain rendered from the input";
  EXPECT_LT(fromRender.peak, 3.0 / 32768.0) << "at frame " << fromRender.at;
}

// File > Create New Project at 44.1 kHz, then a 48 kHz file: the track
// shows and plays the resampled copy, and the export is the chain the user
// set rendered apart: the input resampled by libsoxr through the suite
// plug-in loaded from its file, given the same settings.
TEST_F(AppEndToEndSettings, ANewProjectsResampledFirstFilePlaysAndExportsThroughTheChain) {
  ASSERT_NO_FATAL_FAILURE(prepare("new-project-resampled-first-file", 4));
  const fs::path song = tone_.parent_path() / "song.wav";
  ASSERT_TRUE(writeSong(song, 48000, 4));
  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  waitForStill(main_.rect, "the main window");
  ASSERT_NO_FATAL_FAILURE(createNewProject());
  // The new project builds the suite panel again a part at a time; the
  // menu is opened once the window has stood unchanged a while.
  ASSERT_TRUE(waitForQuiet(main_.rect, 1500ms)) << "the new project never settled";
  ASSERT_NO_FATAL_FAILURE(importByMenu(song));
  expectLabelledRuler();
  ASSERT_NO_FATAL_FAILURE(typeEqualizerBand(kBand, kBandGainDb));
  ASSERT_NO_FATAL_FAILURE(typeThreshold(kThresholdDb));
  ASSERT_NO_FATAL_FAILURE(playASecond());
  const fs::path exported = exportWav();
  ASSERT_FALSE(exported.empty());
  // The copy the project plays, at its rate.
  std::vector<fs::path> copies;
  for (const fs::path& p : filesBelow(run_ / "home", ".wav"))
    if (p.filename() == "song_44100.wav" && p.parent_path().filename() == "Imported Audio Files") copies.push_back(p);
  ASSERT_EQ(copies.size(), 1u) << "no single resampled copy of the file";
  // Read before the quit: a discarded project takes the copies it made along.
  int songRate = 0, copyRate = 0, exportRate = 0;
  const Frames input = readFrames(song, &songRate), copy = readFrames(copies[0], &copyRate),
               out = readFrames(exported, &exportRate);
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
  EXPECT_FALSE(fs::exists(copies[0])) << "the discarded project left its resampled copy";
  ASSERT_EQ(input.size(), 2u);
  ASSERT_EQ(copy.size(), 2u);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(songRate, 48000);
  EXPECT_EQ(copyRate, 44100);
  EXPECT_EQ(exportRate, 44100);
  Frames outside;
  for (const auto& c : input) outside.push_back(resampled(c, 48000, 44100));
  EXPECT_EQ(copy[0].size(), outside[0].size());
  EXPECT_EQ(out[0].size(), outside[0].size());
  // What the user set, as the suite's host parameters: the maximizer's
  // threshold and the equalizer's band.
  const Settings threshold{{"Maximizer Threshold", float(kThresholdDb)}};
  const Settings band{{"EQ Band " + std::to_string(kBand) + " Enable", 1.0f},
                      {"EQ Band " + std::to_string(kBand) + " Gain", float(kBandGainDb)}};
  Settings settings = threshold;
  settings.insert(settings.end(), band.begin(), band.end());
  const Frames rendered = renderChain(outside, 44100.0f, settings);
  ASSERT_EQ(rendered.size(), 2u);
  // Each edit is heard in the render far beyond the tolerances below, so an
  // export without the chain, or with part of the settings, fails.
  for (const Settings* part : {&threshold, &band}) {
    const Frames partly = renderChain(outside, 44100.0f, *part);
    EXPECT_GT(differenceOf(partly, rendered).db, -20.0) << "an edit is not heard: " << part->front().first;
  }
  EXPECT_GT(differenceOf(outside, rendered).db, -20.0) << "the chain leaves the song alone";
  // The project's copy is the input as libsoxr resamples it (they differ
  // by about -138 dB, no sample by more than -109 dBFS), so the export is
  // the render but for the file's 16-bit dither: about -88 dB, one and a
  // half steps at most.
  const Difference fromOutside = differenceOf(copy, outside);
  EXPECT_LT(fromOutside.db, -110.0) << "the copy is not the input resampled";
  EXPECT_LT(fromOutside.peak, 1e-5) << "at frame " << fromOutside.at;
  const Difference fromRender = differenceOf(out, rendered);
  EXPECT_LT(fromRender.db, -80.0) << "the export is not the chain rendered from the input";
  EXPECT_LT(fromRender.peak, 3.0 / 32768.0) << "at frame " << fromRender.at;
}

// The power of `frequency` in the left channel, Hann-windowed (Goertzel),
// in dB.
double toneLevelDb(const Frames& frames, double rate, double frequency) {
  if (frames.empty() || frames[0].size() < 2) return -400.0;
  const std::vector<float>& x = frames[0];
  const double pi = 3.14159265358979323846, w = 2.0 * pi * frequency / rate, k = 2.0 * std::cos(w);
  double s1 = 0.0, s2 = 0.0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double window = 0.5 - 0.5 * std::cos(2.0 * pi * double(i) / double(x.size() - 1));
    const double s = double(x[i]) * window + k * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return 10.0 * std::log10(s1 * s1 + s2 * s2 - k * s1 * s2 + 1e-30);
}

// The exciter added through the lane's Add Module page, its first band's
// amount typed and its 4x button pressed before any file is open; then a
// 15 kHz tone at 48 kHz imported, which the untitled project (at 44.1 kHz)
// takes the rate of, building its set anew. The button still shows 4x, and
// the export is at 4x: read back, it differs from the export after a press
// on 1x, whose third harmonic folds to 3 kHz and is far lower at 4x.
TEST_F(AppEndToEndSettings, TheExcitersOversamplingIsExportedAsSetThroughANewRate) {
  ASSERT_NO_FATAL_FAILURE(prepare("exciter-oversampling-exported", 1));
  constexpr int kRate = 48000, kExciterTile = 3;
  e2e::Tone high;
  high.rate = kRate;
  high.seconds = 1;
  high.frequency = 15000.0;
  high.amplitude = 0.5;
  const fs::path tone = tone_.parent_path() / "high.wav";
  ASSERT_TRUE(e2e::writeToneFile(tone, high));
  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  waitForStill(main_.rect, "the main window");

  const ScreenRect lane = suitePlace("Filter Graph");
  const auto tile = [&](int index) {
    return ScreenRect{lane.x + kTileGap + (kTileWidth + kTileGap) * index, lane.y + kTileTop, kTileWidth, 60};
  };
  const ScreenRect stack = suitePlace("Panel Window Stack");
  const std::string page = "Panel Window Stack|Panel Exciter|Main Processing Container|";
  const ScreenRect amount = suitePlace(page + "Amount Slider Band 1");
  const ScreenRect fourTimes = suitePlace(page + "Oversample On Button");
  const ScreenRect once = suitePlace(page + "Oversample Off Button");
  ASSERT_FALSE(amount.empty());
  ASSERT_FALSE(fourTimes.empty());
  ASSERT_FALSE(once.empty());
  // Shows the exciter's page by its tile, once the panel has settled.
  const auto showExciter = [&](const std::string& step) {
    ASSERT_TRUE(waitForQuiet(suiteOrigin(), 1500ms)) << step << ": the suite panel never settled";
    user_->click(tile(kExciterTile).centreX(), tile(kExciterTile).centreY());
    waitForStill(suiteOrigin(), step);
  };
  // Presses one of the page's oversampling buttons: its picture changes.
  const auto press = [&](const ScreenRect& button, const std::string& step) {
    const golden::Pixels before = user_->grab(button);
    user_->click(button.centreX(), button.centreY());
    EXPECT_TRUE(waitForChange(button, before, 10)) << step << ": the button did not change";
    waitForStill(suiteOrigin(), step);
    shot(step);
  };

  // Add Module, then the exciter on its page: a new tile left of Add Module.
  const golden::Pixels stackBefore = user_->grab(stack);
  user_->click(tile(kExciterTile).centreX(), tile(kExciterTile).centreY());
  ASSERT_TRUE(waitForChange(stack, stackBefore, 500)) << "no Add Module page";
  const ScreenRect addPage = suitePlace("Panel Window Stack|Panel Add Module");
  const ScreenRect add =
      placeOf("Layout_AddModule_Panel_Advanced", "Module/Plugins Tabs|Modules|Exciter PushButton", addPage);
  ASSERT_FALSE(add.empty());
  waitForStill(addPage, "the add module page");
  const golden::Pixels next = user_->grab(tile(kExciterTile + 1));
  user_->click(add.centreX(), add.centreY());
  ASSERT_TRUE(waitForChange(tile(kExciterTile + 1), next, 200)) << "the lane shows no exciter";
  ASSERT_NO_FATAL_FAILURE(showExciter("the exciter's page"));
  shot("exciter-added");

  // The first band's amount typed: a click on the slider, F2, the value.
  const golden::Pixels slider = user_->grab(amount);
  user_->click(amount.centreX(), amount.centreY());
  user_->key("F2");
  user_->key("ctrl+a");
  user_->type("12");
  user_->key("Return");
  EXPECT_TRUE(waitForChange(amount, slider, 20)) << "the amount did not change";
  waitForStill(suiteOrigin(), "the page after the amount");
  shot("amount");
  // The 1x button on, before the press, and off after it.
  const golden::Pixels onceOn = user_->grab(once);
  ASSERT_NO_FATAL_FAILURE(press(fourTimes, "four-times"));
  const golden::Pixels onceOff = user_->grab(once);
  ASSERT_GT(e2e::differingPixels(onceOn, onceOff), 20u);

  ASSERT_NO_FATAL_FAILURE(importByMenu(tone));
  ASSERT_NO_FATAL_FAILURE(showExciter("the exciter's page at the file's rate"));
  shot("imported-page");
  // The 1x button looks off, not on (its label's shade may differ a little).
  ASSERT_TRUE(waitForQuiet(suiteOrigin(), 1000ms));
  const golden::Pixels onceNow = user_->grab(once);
  EXPECT_LT(e2e::differingPixels(onceNow, onceOff), e2e::differingPixels(onceNow, onceOn))
      << "the 1x button shows on at the file's rate";
  const fs::path atFour = exportWav();
  ASSERT_FALSE(atFour.empty());
  // Aside, so that the next export is a file of its own.
  const fs::path keptFour = run_ / "four-times.wav";
  fs::rename(atFour, keptFour);

  ASSERT_NO_FATAL_FAILURE(showExciter("the exciter's page before 1x"));
  ASSERT_NO_FATAL_FAILURE(press(once, "once"));
  const fs::path atOnce = exportWav();
  ASSERT_FALSE(atOnce.empty());
  int fourRate = 0, onceRate = 0;
  const Frames four = readFrames(keptFour, &fourRate), single = readFrames(atOnce, &onceRate);
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(true));

  ASSERT_EQ(four.size(), 2u);
  ASSERT_EQ(single.size(), 2u);
  EXPECT_EQ(fourRate, kRate);
  EXPECT_EQ(onceRate, kRate);
  EXPECT_EQ(four[0].size(), size_t(kRate));
  EXPECT_EQ(single[0].size(), size_t(kRate));
  const Difference apart = differenceOf(four, single);
  EXPECT_GT(apart.peak, 1e-2) << "the 4x export is the 1x one (" << apart.db << " dB apart)";
  const double toneDb = toneLevelDb(single, kRate, 15000.0);
  const double folded1x = toneLevelDb(single, kRate, 3000.0), folded4x = toneLevelDb(four, kRate, 3000.0);
  // The amount is heard: the fold at 1x stands well above the dither.
  EXPECT_GT(folded1x - toneDb, -40.0) << "tone " << toneDb << " dB, fold at 1x " << folded1x << " dB";
  EXPECT_GT(folded1x - folded4x, 10.0) << "fold at 1x " << folded1x << " dB, at 4x " << folded4x << " dB";
  std::printf("e2e: tone %.1f dB, 3 kHz fold at 1x %.1f dB, at 4x %.1f dB; the exports %.1f dB apart\n", toneDb,
              folded1x, folded4x, apart.db);
}

// The exciter added to the first of two tracks, its first band's amount
// typed and its 4x button pressed; then the second track's tab clicked (a
// new track's chain, without an exciter) and the first's again. The 1x
// button still shows off, and the export is at 4x: read back, it is the
// export made before the switch (to the dither), unlike the one after a
// press on 1x, whose third harmonic folds to 3 kHz.
TEST_F(AppEndToEndSettings, TheExcitersOversamplingOutlivesATrackSwitch) {
  ASSERT_NO_FATAL_FAILURE(prepare("exciter-oversampling-switch", 1));
  constexpr int kRate = 48000, kExciterTile = 3;
  e2e::Tone high;
  high.rate = kRate;
  high.seconds = 1;
  high.frequency = 15000.0;
  high.amplitude = 0.5;
  const fs::path tone = tone_.parent_path() / "high.wav";
  ASSERT_TRUE(e2e::writeToneFile(tone, high));
  high.frequency = 1000.0;
  const fs::path other = tone_.parent_path() / "other.wav";
  ASSERT_TRUE(e2e::writeToneFile(other, high));
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", tone.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_TRUE(waitForQuiet(main_.rect, 1500ms)) << "the main window with the tone never settled";

  // The second file imported: its tab is what the strip gained.
  const ScreenRect strip = placeOf(kAppLayout, "Tavro7App Main Window|SessionClipsView|Clip Tabs Scroll View", frame_);
  ASSERT_FALSE(strip.empty());
  const golden::Pixels oneTab = user_->grab(strip);
  focusMainWindow();
  user_->key("ctrl+i");
  ASSERT_NO_FATAL_FAILURE(typeIntoGoToBox("Import Audio Files", other, "import-other"));
  ASSERT_TRUE(waitForChange(strip, oneTab, 50)) << "no tab for the second track";
  ASSERT_TRUE(waitForQuiet(main_.rect, 1500ms));
  const golden::Pixels twoTabs = user_->grab(strip);
  shot("two-tracks");
  int left = twoTabs.width, right = -1;
  for (int y = 0; y < twoTabs.height; ++y)
    for (int x = 0; x < twoTabs.width; ++x)
      if (twoTabs.at(x, y) != oneTab.at(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GT(right, left);
  const int secondTabX = strip.x + (left + right) / 2, firstTabX = strip.x + 30, tabY = strip.centreY();
  ASSERT_GT(secondTabX, firstTabX + 20) << "the second tab is not right of the first";

  const ScreenRect lane = suitePlace("Filter Graph");
  const auto tile = [&](int index) {
    return ScreenRect{lane.x + kTileGap + (kTileWidth + kTileGap) * index, lane.y + kTileTop, kTileWidth, 60};
  };
  const ScreenRect stack = suitePlace("Panel Window Stack");
  const std::string page = "Panel Window Stack|Panel Exciter|Main Processing Container|";
  const ScreenRect amount = suitePlace(page + "Amount Slider Band 1");
  const ScreenRect fourTimes = suitePlace(page + "Oversample On Button");
  const ScreenRect once = suitePlace(page + "Oversample Off Button");
  ASSERT_FALSE(amount.empty());
  ASSERT_FALSE(fourTimes.empty());
  ASSERT_FALSE(once.empty());
  const auto showExciter = [&](const std::string& step) {
    ASSERT_TRUE(waitForQuiet(suiteOrigin(), 1500ms)) << step << ": the suite panel never settled";
    user_->click(tile(kExciterTile).centreX(), tile(kExciterTile).centreY());
    waitForStill(suiteOrigin(), step);
  };
  const auto press = [&](const ScreenRect& button, const std::string& step) {
    const golden::Pixels before = user_->grab(button);
    user_->click(button.centreX(), button.centreY());
    EXPECT_TRUE(waitForChange(button, before, 10)) << step << ": the button did not change";
    waitForStill(suiteOrigin(), step);
    shot(step);
  };
  // A track's tab clicked: the track view shows its waveform.
  const auto selectTrack = [&](int x, const std::string& step) {
    const golden::Pixels before = user_->grab(track());
    user_->click(x, tabY);
    EXPECT_TRUE(waitForChange(track(), before, 500)) << step << ": the track view did not change";
    ASSERT_TRUE(waitForQuiet(main_.rect, 1500ms)) << step << ": the window never settled";
    shot(step);
  };

  // Add Module, then the exciter on its page, on the first track.
  const golden::Pixels stackBefore = user_->grab(stack);
  user_->click(tile(kExciterTile).centreX(), tile(kExciterTile).centreY());
  ASSERT_TRUE(waitForChange(stack, stackBefore, 500)) << "no Add Module page";
  const ScreenRect addPage = suitePlace("Panel Window Stack|Panel Add Module");
  const ScreenRect add =
      placeOf("Layout_AddModule_Panel_Advanced", "Module/Plugins Tabs|Modules|Exciter PushButton", addPage);
  ASSERT_FALSE(add.empty());
  waitForStill(addPage, "the add module page");
  const golden::Pixels next = user_->grab(tile(kExciterTile + 1));
  user_->click(add.centreX(), add.centreY());
  ASSERT_TRUE(waitForChange(tile(kExciterTile + 1), next, 200)) << "the lane shows no exciter";
  ASSERT_NO_FATAL_FAILURE(showExciter("the exciter's page"));
  const golden::Pixels slider = user_->grab(amount);
  user_->click(amount.centreX(), amount.centreY());
  user_->key("F2");
  user_->key("ctrl+a");
  user_->type("12");
  user_->key("Return");
  EXPECT_TRUE(waitForChange(amount, slider, 20)) << "the amount did not change";
  waitForStill(suiteOrigin(), "the page after the amount");
  const golden::Pixels onceOn = user_->grab(once);
  ASSERT_NO_FATAL_FAILURE(press(fourTimes, "four-times"));
  const golden::Pixels onceOff = user_->grab(once);
  ASSERT_GT(e2e::differingPixels(onceOn, onceOff), 20u);
  const fs::path atFour = exportWav();
  ASSERT_FALSE(atFour.empty());
  const fs::path keptBefore = run_ / "four-times-before.wav";
  fs::rename(atFour, keptBefore);

  ASSERT_NO_FATAL_FAILURE(selectTrack(secondTabX, "second-track"));
  ASSERT_NO_FATAL_FAILURE(selectTrack(firstTabX, "first-track-again"));
  ASSERT_NO_FATAL_FAILURE(showExciter("the exciter's page after the switch"));
  shot("after-switch-page");
  ASSERT_TRUE(waitForQuiet(suiteOrigin(), 1000ms));
  const golden::Pixels onceNow = user_->grab(once);
  EXPECT_LT(e2e::differingPixels(onceNow, onceOff), e2e::differingPixels(onceNow, onceOn))
      << "the 1x button shows on after the switch";
  const fs::path afterSwitch = exportWav();
  ASSERT_FALSE(afterSwitch.empty());
  const fs::path keptAfter = run_ / "four-times-after.wav";
  fs::rename(afterSwitch, keptAfter);
  ASSERT_NO_FATAL_FAILURE(showExciter("the exciter's page before 1x"));
  ASSERT_NO_FATAL_FAILURE(press(once, "once"));
  const fs::path atOnce = exportWav();
  ASSERT_FALSE(atOnce.empty());
  const Frames before = readFrames(keptBefore), after = readFrames(keptAfter), single = readFrames(atOnce);
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(true));

  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(after.size(), 2u);
  ASSERT_EQ(single.size(), 2u);
  EXPECT_EQ(after[0].size(), size_t(kRate));
  const Difference kept = differenceOf(before, after), apart = differenceOf(after, single);
  EXPECT_LT(kept.peak, 1e-3) << "the export changed with the switch (" << kept.db << " dB apart)";
  EXPECT_GT(apart.peak, 1e-2) << "the export after the switch is the 1x one (" << apart.db << " dB apart)";
  const double folded1x = toneLevelDb(single, kRate, 3000.0), folded4x = toneLevelDb(after, kRate, 3000.0);
  EXPECT_GT(folded1x - folded4x, 10.0) << "fold at 1x " << folded1x << " dB, at 4x " << folded4x << " dB";
  std::printf("e2e: after the switch the 4x export is %.1f dB from the one before, %.1f dB from 1x; 3 kHz fold "
              "%.1f dB at 4x, %.1f dB at 1x\n",
              kept.db, apart.db, folded4x, folded1x);
}

}  // namespace

namespace {

// The notice that playback goes to the null device, as a user meets it
// again and again in one run: Play and Stop by the space key, then by the
// transport's buttons, then in a new project at another rate with its first
// file. The notice comes once, at the first Play, and the program logs it
// once.
TEST_F(AppEndToEndSettings, TheNullDevicesNoticeIsSaidOnceInARun) {
  ASSERT_NO_FATAL_FAILURE(prepare("null-device-notice-once", 3));
  const fs::path song = tone_.parent_path() / "song.wav";
  ASSERT_TRUE(writeSong(song, 48000, 3));
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", tone_.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_TRUE(waitForQuiet(main_.rect, 1500ms)) << "the main window with the tone never settled";
  const std::string transport = "Tavro7App Main Window|Transport View|";
  const ScreenRect play = placeOf(kAppLayout, transport + "Play Button", frame_);
  const ScreenRect stop = placeOf(kAppLayout, transport + "Stop Button", frame_);
  const ScreenRect clock = placeOf(kAppLayout, "Current Time Readout", frame_);
  ASSERT_FALSE(play.empty() || stop.empty() || clock.empty());
  int notices = 0;
  // Starts playing by `start`, answers a notice that comes, and stops by `end`.
  auto playOnce = [&](const std::string& step, const std::function<void()>& start, const std::function<void()>& end) {
    SCOPED_TRACE(step);
    focusMainWindow();
    bool noticed = false;
    ASSERT_NO_FATAL_FAILURE(noticed = startPlaying(start, track(), step));
    if (noticed) ++notices;
    shot("playing-" + step);
    // Stopped once the clock stands still.
    end();
    waitForStill(clock, "the clock after " + step);
  };
  auto space = [&] { user_->key("space"); };
  auto clickPlay = [&] { user_->click(play.centreX(), play.centreY()); };
  auto clickStop = [&] { user_->click(stop.centreX(), stop.centreY()); };
  playOnce("space", space, space);
  EXPECT_EQ(notices, 1) << "no notice at the first Play";
  playOnce("space-again", space, space);
  playOnce("buttons", clickPlay, clickStop);
  playOnce("buttons-again", clickPlay, clickStop);

  // A new project at another rate, its first file.
  ASSERT_NO_FATAL_FAILURE(createNewProject());
  ASSERT_TRUE(waitForQuiet(main_.rect, 1500ms)) << "the new project never settled";
  // The window may stand elsewhere now: its place is noted again.
  ASSERT_NO_FATAL_FAILURE(importByMenu(song, true));
  ASSERT_TRUE(waitForQuiet(main_.rect, 1500ms)) << "the imported file never settled";
  playOnce("new-project", space, space);
  playOnce("new-project-buttons", clickPlay, clickStop);
  EXPECT_EQ(notices, 1) << "the null device's notice showed more than once";
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
  // The program's log tells it once too.
  int logged = 0;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(run_ / "state" / "Tessaly" / "Logs", ec)) {
    std::ifstream in(e.path());
    for (std::string line; std::getline(in, line);)
      if (line.find("[message] Audio Output:") != std::string::npos) ++logged;
  }
  EXPECT_EQ(logged, 1);
}

// The first Play while the machine keeps the program waiting: it takes the
// key, and tells that playback goes to the null device, seconds later. The
// notice is answered, the song plays and stops, and the program quits.
TEST_F(AppEndToEndSettings, TheNullDevicesNoticeOfAProgramHeldUpAtPlayIsAnswered) {
  ASSERT_NO_FATAL_FAILURE(prepare("null-device-notice-held-up", 3));
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", tone_.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_TRUE(waitForQuiet(main_.rect, 1500ms)) << "the main window with the tone never settled";
  const ScreenRect clock = placeOf(kAppLayout, "Current Time Readout", frame_);
  ASSERT_FALSE(clock.empty());
  ASSERT_NO_FATAL_FAILURE(focusMainWindow());
  const golden::Pixels before = user_->grab(track());
  // Held from before the key until four seconds after it, while the test
  // waits.
  const pid_t program = app_->pid();
  std::thread resume;
  auto heldUp = [&] {
    ASSERT_EQ(::kill(program, SIGSTOP), 0);
    user_->key("space");
    user_->sync();
    resume = std::thread([program] {
      std::this_thread::sleep_for(4s);
      ::kill(program, SIGCONT);
    });
  };
  bool noticed = false;
  ASSERT_NO_FATAL_FAILURE(noticed = startPlaying(heldUp, clock, "held-up"));
  if (resume.joinable()) resume.join();
  EXPECT_TRUE(noticed) << "no notice at the first Play";
  EXPECT_TRUE(waitForChange(track(), before, 20)) << "no play head moves over the waveform";
  user_->key("space");
  waitForStill(clock, "the clock after the stop");
  EXPECT_EQ(messagesTold(kSilentOutputNotice), 1u);
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
}

}  // namespace
