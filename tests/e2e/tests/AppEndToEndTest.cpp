// The standalone application as a user meets it: the real program on a
// virtual X server of the test's own, a private home, a pinned plug-in
// folder, and nothing but clicks and keys through XTest. Where to click
// comes from the layout files and from the windows the X server lists.
//
// Every step's screen is kept under the build tree (e2e-runs/<test>/) when
// the test fails; TAVRO_E2E_KEEP=1 keeps it when it passes too.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/AppFixture.h"
#include "tests/e2e/ChildProcess.h"
#include "tests/e2e/LayoutPlaces.h"
#include "tests/e2e/ToneFile.h"
#include "tests/e2e/XUser.h"
#include "ui/cocoa/tests/XvfbServer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::FoundWindow;
using e2e::ScreenRect;
using e2e::XWindowId;

constexpr int kRate = 44100;
constexpr int kSeconds = 4;
constexpr double kToneDb = -20.0;
// What the maximizer's threshold is set to: the level below the ceiling
// rises by as much.
constexpr double kThresholdDb = -6.0;

// Bounds of the waits beside the fixture's. None is a pause: every wait
// ends as soon as its condition holds.
constexpr auto kExportEnds = 60s;
constexpr auto kScanEnds = 120s;

// The History window's rows, and the row of the first trim drag's step.
constexpr int kHistoryRowHeight = 18;
constexpr int kTrimStartRow = 1;

// The title of the message box that says playback goes nowhere.

// The formats as the export dialog's format box lists them.
struct ExportFormat {
  const char* name;
  int row;  // in the format box's list
  const char* extension;
  int fileType;        // what libsndfile finds the file to be
  bool asksTrackInfo;  // the tags dialog follows the export dialog
};
constexpr int kFormatRows = 4;  // WAV, AIFF, MP3, AAC
constexpr ExportFormat kWav{"wav", 0, ".wav", SF_FORMAT_WAV, false};
constexpr ExportFormat kMp3{"mp3", 2, ".mp3", SF_FORMAT_MPEG, true};

// The File menu as the program lists it; separators split the groups.
const char* const kAppLayout = "Layout_App_MainWindow";
const char* const kSuiteLayout = "Layout_TavroMainWindow";
const char* const kAddModuleLayout = "Layout_AddModule_Panel_Advanced";
// The module the lane adds: a flat equalizer leaves the level alone.
const char* const kAddedModuleButton = "Modules|Post Equalizer PushButton";

// The chain lane's tiles as the lane lays them out: a row of boxes 80 wide
// with a gap of 3, from 10 below its top; "Add Module" is the last. The
// chain starts as equalizer, dynamics, maximizer.
constexpr int kTileWidth = 80, kTileGap = 3, kTileTop = 10;
constexpr int kMaximizerTile = 2, kAddModuleTile = 3;

// The file dialog as it draws itself: a list of rows 20 high from 32 below
// its top, 12 from its left, "../" first; its confirming button in the
// bottom right corner.
constexpr int kFileRowHeight = 20, kFileListTop = 32, kFileMargin = 12, kFileRows = 12;
constexpr int kFileButtonWidth = 90, kFileButtonHeight = 24;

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

// A stereo tone of kToneDb peak, 24-bit.
void writeTone(const fs::path& path) {
  e2e::Tone tone;
  tone.rate = kRate;
  tone.seconds = kSeconds;
  tone.amplitude = std::pow(10.0, kToneDb / 20.0);
  ASSERT_TRUE(e2e::writeToneFile(path, tone)) << path;
}

struct Sound {
  bool ok = false;
  int type = 0;  // SF_FORMAT_TYPEMASK's part of the format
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
  s.type = info.format & SF_FORMAT_TYPEMASK;
  s.rate = info.samplerate;
  s.channels = info.channels;
  std::vector<float> all;
  std::vector<float> block(size_t(4096) * size_t(std::max(1, info.channels)));
  for (sf_count_t n; (n = sf_readf_float(file, block.data(), 4096)) > 0;)
    all.insert(all.end(), block.begin(), block.begin() + n * info.channels);
  sf_close(file);
  s.frames = info.channels > 0 ? sf_count_t(all.size()) / info.channels : 0;
  const size_t from = size_t(s.frames / 4) * size_t(info.channels);
  const size_t to = size_t(s.frames * 3 / 4) * size_t(info.channels);
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(all[i]) * all[i];
  if (to > from && sum > 0) s.rmsDb = 10.0 * std::log10(sum / double(to - from));
  s.ok = true;
  return s;
}

// The files below a folder whose names end in `extension`.
std::set<fs::path> filesBelow(const fs::path& folder, const std::string& extension) {
  std::set<fs::path> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && it->path().extension() == extension) out.insert(it->path());
  return out;
}

// The first bytes of a file.
std::string fileStart(const fs::path& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(n, '\0');
  in.read(bytes.data(), std::streamsize(n));
  bytes.resize(size_t(std::max<std::streamsize>(0, in.gcount())));
  return bytes;
}

std::string readText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<uint8_t> base64Decode(const std::string& text) {
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else
      continue;
    bits = (bits << 6) | uint32_t(v);
    if ((count += 6) >= 8) {
      count -= 8;
      out.push_back(uint8_t(bits >> count));
    }
  }
  return out;
}

// The plug-ins the scan keeps a record of in the settings files under
// `configFolder`: the record's name (the plug-in's id) and its state, -1
// for a record that does not read.
constexpr const char* kPluginRecordPrefix = "Vodove/Plugin/KnownPlugins64/";
constexpr int kPluginUsable = 2;
std::map<std::string, int> pluginRecords(const fs::path& configFolder) {
  std::map<std::string, int> out;
  for (const fs::path& file : filesBelow(configFolder, ".json")) {
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::ifstream in(file);
    if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isObject()) continue;
    std::vector<const Json::Value*> layers = {&root["AnyHost"]};
    if (root["Hosts"].isObject())
      for (const std::string& host : root["Hosts"].getMemberNames()) layers.push_back(&root["Hosts"][host]);
    for (const Json::Value* layer : layers) {
      if (!layer->isObject()) continue;
      for (const std::string& key : layer->getMemberNames()) {
        if (key.rfind(kPluginRecordPrefix, 0) != 0) continue;
        const Json::Value& entry = (*layer)[key];
        const std::vector<uint8_t> bytes = entry["Value"].isString() ? base64Decode(entry["Value"].asString())
                                                                     : std::vector<uint8_t>();
        // Magic, version, state: little-endian words.
        auto word = [&](size_t at) {
          return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                 uint32_t(bytes[at + 3]) << 24;
        };
        const bool reads = bytes.size() >= 12 && word(0) == 0x00EE9942u;
        out[key.substr(std::strlen(kPluginRecordPrefix))] = reads ? int(word(8)) : -1;
      }
    }
  }
  return out;
}

// A record the scan is still to settle: not scanned, not started, scanning.
bool pluginRecordPending(int state) { return state == 0 || state == 1 || state == 8; }

std::string describe(const std::map<std::string, int>& records) {
  std::string out;
  for (const auto& [name, state] : records) out += "\n  " + name + ": state " + std::to_string(state);
  return out.empty() ? " none" : out;
}

// Lines of the program's terminal output that a library or a scanned
// plug-in printed: the program sends those to its logs.
std::vector<std::string> strayOutputLines(const std::string& output) {
  static const char* const kMarks[] = {"ALSA",
                                       "JACK",
                                       "Jack",
                                       "jack server",
                                       "Qavg",
                                       "[aac",
                                       "ERROR: AddressSanitizer",
                                       "runtime error:",
                                       "LeakSanitizer",
                                       "vodove-plugin-scanner"};
  std::vector<std::string> out;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    for (const char* mark : kMarks)
      if (line.find(mark) != std::string::npos) {
        out.push_back(line);
        break;
      }
  return out;
}

struct Session {
  const char* name;
  bool plugins;      // two real LV2 bundles, or an empty plug-in folder
  bool commandLine;  // the file comes with -a, not through File > Import
  bool mp3;          // an MP3 export follows the WAV export
  bool edits;        // a file comes in, the chain is changed, played and exported; else started and closed
  bool drop;         // a second file is dropped on the window at the end
  bool fades = false;  // the file comes in, is trimmed, faded and exported, then exported again after a History jump
};

void PrintTo(const Session& s, std::ostream* out) { *out << s.name; }

// The chain lane's tiles and hosted plug-ins added through the Add Module
// page.
class HostedPluginFixture : public e2e::AppFixture {
 protected:
  ScreenRect laneTile(int index) {
    const ScreenRect lane = suitePlace("Filter Graph");
    return ScreenRect{lane.x + kTileGap + (kTileWidth + kTileGap) * index, lane.y + kTileTop, kTileWidth, 60};
  }

  // A pinned plug-in added through the Add Module page's plug-in list (the
  // row of its group, by its class, and its row there) from the lane's Add
  // Module tile (`tile`): its editor window, found by its title.
  static constexpr int kPluginRowHeight = 18;
  FoundWindow addPluginFromList(int group, int row, const char* title, int tile) {
    const ScreenRect addTile = laneTile(tile);
    const ScreenRect stack = suitePlace("Panel Window Stack");
    waitForStill(stack, "the page stack before the add module page");
    const golden::Pixels before = user_->grab(stack);
    user_->click(addTile.centreX(), addTile.centreY());
    // The page may show already (after the last plug-in was added).
    waitForChange(stack, before, 500);
    const ScreenRect page = suitePlace("Panel Window Stack|Panel Add Module");
    const ScreenRect tab = placeOf(kAddModuleLayout, "3rd Party Plugins", page);
    const ScreenRect column =
        placeOf(kAddModuleLayout, "Module/Plugins Tabs|Plugins|PluginsList|Plugin MulitListBox|Plugin Column", page);
    const ScreenRect groups = placeOf(
        kAddModuleLayout, "Module/Plugins Tabs|Plugins|PluginsList|Plugin MulitListBox|Manufacturer Column", page);
    if (tab.empty() || column.empty() || groups.empty()) {
      ADD_FAILURE() << "the add module page's layout has no plug-in tab or list";
      return FoundWindow{};
    }
    user_->click(tab.centreX(), tab.centreY());
    // The list fills once the program has taken in what the scan found,
    // which may be a while after the scan's records say so: the rows are
    // clicked once they show names.
    auto named = [&](const ScreenRect& list, int index) {
      const ScreenRect at{list.x, list.y + index * kPluginRowHeight, list.width, kPluginRowHeight};
      return e2e::waitUntil([&] { return e2e::pixelsOffBackground(user_->grab(at)) > 20; }, kScanEnds);
    };
    EXPECT_TRUE(named(groups, group)) << "the plug-in list shows no group " << group;
    waitForStill(page, "the plug-in list");
    user_->click(groups.x + 40, groups.y + group * kPluginRowHeight + kPluginRowHeight / 2);
    EXPECT_TRUE(named(column, row)) << "the plug-in list's group shows no row " << row;
    waitForStill(page, "the plug-in list's group");
    shot(std::string("plugin-list-") + std::to_string(group) + "-" + std::to_string(row));
    user_->doubleClick(column.x + 40, column.y + row * kPluginRowHeight + kPluginRowHeight / 2);
    const FoundWindow window = user_->waitForWindow(title, kWindowAppears);
    EXPECT_NE(window.id, 0u) << "no editor window \"" << title << "\" after the plug-in was added";
    return window;
  }

  // Many colours, not a black or blank box.
  void expectDrawn(const golden::Pixels& picture, const char* what) {
    EXPECT_GT(e2e::pixelsOffBackground(picture), picture.argb.size() / 50) << what << " is one colour";
  }

  // The generic editor in `window` once it is still: its place now and its
  // picture (kept as the shot `name`), drawn and at the generic editor's
  // width.
  golden::Pixels settledGenericEditor(FoundWindow& window, const char* name) {
    window.rect = editorPlace(window, false);
    waitForStill(window.rect, "the generic editor");
    const golden::Pixels picture = user_->grab(window.rect);
    shot(name);
    expectDrawn(picture, "the generic editor");
    EXPECT_EQ(window.rect.width, kGenericEditorWidth) << "not the generic editor";
    return picture;
  }
};

class AppEndToEnd : public HostedPluginFixture, public ::testing::WithParamInterface<Session> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(prepare(GetParam().name, kSeconds));
    fs::create_directories(run_ / "home" / "Sounds");
    ASSERT_GE(user_->screenWidth(), 1600);
    // A sound server the developer's session names must not reach the
    // program.
    for (const char* name : {"JACK_DEFAULT_SERVER", "PULSE_SERVER", "PIPEWIRE_REMOTE"})
      ASSERT_EQ(::setenv(name, "e2e-absent", 1), 0);
  }

  // Two bundles of the x42 plug-ins (scripts/install-deps installs them).
  void pinTwoPlugins() {
    for (const char* bundle : {"balance.lv2", "stereoroute.lv2"}) {
      const fs::path from = fs::path("/usr/lib/lv2") / bundle;
      ASSERT_TRUE(fs::exists(from / "manifest.ttl")) << from << " is missing: run scripts/install-deps";
      fs::create_directory_symlink(from, run_ / "lv2" / bundle);
    }
  }

  // The fixture's wait, then what this test also asks of the started program.
  void waitForMainWindow() {
    ASSERT_NO_FATAL_FAILURE(AppFixture::waitForMainWindow());
    std::printf("e2e: main window %dx%d painted after %.1f s\n", main_.rect.width, main_.rect.height,
                secondsSinceStart());
    // Long started: the environment is the program's own.
    std::string environment = readText("/proc/" + std::to_string(app_->pid()) + "/environ");
    std::replace(environment.begin(), environment.end(), '\0', '\n');
    std::istringstream entries(environment);
    for (std::string entry; std::getline(entries, entry);)
      for (const char* name : {"JACK_DEFAULT_SERVER=", "PULSE_SERVER=", "PIPEWIRE_REMOTE="})
        EXPECT_NE(entry.rfind(name, 0), 0u) << "the program was started with " << entry;
  }

  // ---- The steps ------------------------------------------------------------------------------

  void stepMainWindowComplete() {
    // Below its menu bar the window holds its layout whole.
    const std::optional<ScreenRect> layout = layouts_.place(kAppLayout, "");
    ASSERT_TRUE(layout.has_value());
    EXPECT_GE(frame_.width, layout->width);
    EXPECT_GE(frame_.height, layout->height);
    const ScreenRect suite = suiteOrigin();
    ASSERT_FALSE(suite.empty());
    const golden::Pixels panel = user_->grab(suite);
    EXPECT_GT(e2e::pixelsOffBackground(panel), size_t(suite.width * suite.height / 50))
        << "the suite panel's area is empty";
  }

  void stepImportByMenu() {
    const ScreenRect track = placeOf(kAppLayout, "Track View", frame_);
    const golden::Pixels before = user_->grab(track);
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(kImportItem, "import"));
    const FoundWindow panel = user_->waitForWindow("Import Audio Files", kWindowAppears);
    ASSERT_NE(panel.id, 0u) << "no file dialog for the import";
    waitForStill(panel.rect, "the import dialog");
    shot("import-dialog");
    const int row = fileDialogRow(tone_);
    ASSERT_GT(row, 0);
    ASSERT_LT(row, kFileRows) << "the tone's row is below the dialog's list";
    user_->click(panel.rect.x + kFileMargin + 60,
                 panel.rect.y + kFileListTop + row * kFileRowHeight + kFileRowHeight / 2);
    const ScreenRect open{panel.rect.x + panel.rect.width - kFileMargin - kFileButtonWidth,
                          panel.rect.y + panel.rect.height - kFileMargin - kFileButtonHeight, kFileButtonWidth,
                          kFileButtonHeight};
    waitForStill(panel.rect, "the import dialog with the file chosen");
    shot("import-file-chosen");
    user_->click(open.centreX(), open.centreY());
    ASSERT_TRUE(user_->waitForWindowGone("Import Audio Files", kWindowAppears)) << "the file dialog stayed open";
    EXPECT_TRUE(waitForChange(track, before, 500)) << "no waveform after the import";
    waitForStill(track, "the track after the import");
    shot("imported");
  }

  void stepTrackShown() {
    const ScreenRect track = placeOf(kAppLayout, "Track View", frame_);
    // The waveform of a -20 dB tone fills a band across the strip.
    EXPECT_TRUE(e2e::waitUntil([&] { return e2e::pixelsOffBackground(user_->grab(track)) > 5000; }, kScreenChanges))
        << "no waveform of the file named on the command line";
    shot("opened");
  }

  // Adds a module through the lane's "Add Module" tile and the page it shows.
  void stepAddModule() {
    const ScreenRect lane = suitePlace("Filter Graph");
    const ScreenRect addTile = laneTile(kAddModuleTile);
    const ScreenRect stack = suitePlace("Panel Window Stack");
    const golden::Pixels stackBefore = user_->grab(stack);
    user_->click(addTile.centreX(), addTile.centreY());
    ASSERT_TRUE(waitForChange(stack, stackBefore, 500))
        << "the page stack did not change after a click on the Add Module tile";
    const ScreenRect page = suitePlace("Panel Window Stack|Panel Add Module");
    const ScreenRect button = placeOf(kAddModuleLayout, std::string("Module/Plugins Tabs|") + kAddedModuleButton, page);
    ASSERT_FALSE(button.empty());
    waitForStill(page, "the add module page");
    shot("add-module-page");
    // A fifth tile: the box right of "Add Module" fills.
    const ScreenRect next = laneTile(kAddModuleTile + 1);
    const golden::Pixels before = user_->grab(next);
    user_->click(button.centreX(), button.centreY());
    EXPECT_TRUE(waitForChange(next, before, 200)) << "the lane shows no new module";
    waitForStill(lane, "the lane");
    shot("module-added");
  }

  // Selects the maximizer in the lane and types its threshold.
  void stepRaiseMaximizer() {
    const ScreenRect tile = laneTile(kMaximizerTile);
    const ScreenRect stack = suitePlace("Panel Window Stack");
    waitForStill(stack, "the page stack before the maximizer is chosen");
    const golden::Pixels stackBefore = user_->grab(stack);
    user_->click(tile.centreX(), tile.centreY());
    ASSERT_TRUE(waitForChange(stack, stackBefore, 500))
        << "the page stack did not change after a click on the maximizer tile";
    const ScreenRect slider = suitePlace("Panel Window Stack|Panel Limiter|Maximizer Threshold Group Left Slider");
    ASSERT_FALSE(slider.empty());
    waitForStill(suiteOrigin(), "the maximizer panel");
    const golden::Pixels before = user_->grab(slider);
    // The slider's handle carries its value; a click gives it the focus,
    // F2 opens the value for typing.
    user_->click(slider.centreX(), slider.y + 6);
    const ScreenRect readout{slider.x, slider.y, slider.width, 14};
    const golden::Pixels shown = user_->grab(readout);
    user_->key("F2");
    EXPECT_TRUE(waitForChange(readout, shown, 10)) << "the threshold's value did not open for typing";
    shot("threshold-edit");
    user_->key("ctrl+a");
    std::ostringstream value;
    value << kThresholdDb;
    user_->type(value.str());
    user_->key("Return");
    EXPECT_TRUE(waitForChange(slider, before, 20)) << "the threshold slider did not move";
    shot("maximizer");
  }

  // Plays two seconds; without a sound card a message box says first, once,
  // that nothing will be heard.
  void stepPlay() {
    const ScreenRect track = placeOf(kAppLayout, "Track View", frame_);
    const golden::Pixels before = user_->grab(track);
    // The bars of both level meters, not the numbers above them.
    const char* const meters[] = {"I/O Panel|Input IOLevelMeter", "I/O Panel|Output IOLevelMeter"};
    std::vector<golden::Pixels> metersBefore;
    for (const char* meter : meters) metersBefore.push_back(user_->grab(suitePlace(meter)));
    ASSERT_NO_FATAL_FAILURE(focusMainWindow());
    bool noticed = false;
    ASSERT_NO_FATAL_FAILURE(noticed = startPlaying([&] { user_->key("space"); }, track, "null-device"));
    ASSERT_TRUE(noticed) << "no word that playback goes to the null device";
    // The play head moves over the waveform.
    EXPECT_TRUE(waitForChange(track, before, 20)) << "no play head moves over the waveform";
    for (size_t i = 0; i < metersBefore.size(); ++i)
      EXPECT_TRUE(waitForChange(suitePlace(meters[i]), metersBefore[i], 300)) << meters[i] << " did not move";
    // Two seconds of playing on the null device.
    std::this_thread::sleep_for(2s);
    shot("playing");
    user_->key("space");
    EXPECT_TRUE(app_->running()) << outputTail();
  }

  // Plays on from where the first play stopped, and stops again as soon as
  // the play head moves: the program starts playing only once its notice is
  // answered, so a second notice would show before the play head moved.
  void stepPlayAgain() {
    const ScreenRect track = placeOf(kAppLayout, "Track View", frame_);
    ASSERT_NO_FATAL_FAILURE(focusMainWindow());
    waitForStill(track, "the track after the first play");
    bool noticed = false;
    ASSERT_NO_FATAL_FAILURE(noticed = startPlaying([&] { user_->key("space"); }, track, "playing-again"));
    shot("playing-again");
    EXPECT_FALSE(noticed) << "the null device's notice showed a second time";
    ASSERT_NO_FATAL_FAILURE(focusMainWindow());
    user_->key("space");
    EXPECT_TRUE(app_->running()) << outputTail();
  }

  // Seeks by a click in the waveform, plays by the transport's Play button
  // and stops by its Stop button; the time readout follows.
  void stepTransportButtons() {
    const std::string transport = "Tavro7App Main Window|Transport View|";
    const ScreenRect readout = placeOf(kAppLayout, transport + "Transport Track Time View|Current Time Readout", frame_);
    const ScreenRect play = placeOf(kAppLayout, transport + "Play Button", frame_);
    const ScreenRect stop = placeOf(kAppLayout, transport + "Stop Button", frame_);
    const ScreenRect wave =
        placeOf(kAppLayout, "Track View|WaveformNavigationView Audio Display Frame|Selection Overlay", frame_);
    ASSERT_FALSE(readout.empty() || play.empty() || stop.empty() || wave.empty());
    waitForStill(readout, "the time readout after playing");
    const golden::Pixels stopped = user_->grab(readout);
    // A quarter into the file: three seconds are left to play.
    user_->click(wave.x + wave.width / 4, wave.centreY());
    EXPECT_TRUE(waitForChange(readout, stopped, 10)) << "the time readout did not follow a click in the waveform";
    waitForStill(readout, "the time readout after the seek");
    shot("seeked");
    const golden::Pixels seeked = user_->grab(readout);
    user_->click(play.centreX(), play.centreY());
    EXPECT_TRUE(waitForChange(readout, seeked, 10)) << "the time readout did not run after a click on Play";
    shot("playing-by-button");
    user_->click(stop.centreX(), stop.centreY());
    // Stopped: the readout settles at once and stays, while the file would
    // play on for two seconds more.
    bool settled = false;
    golden::Pixels last = user_->grab(readout);
    e2e::waitUntil(
        [&] {
          std::this_thread::sleep_for(100ms);
          golden::Pixels now = user_->grab(readout);
          settled = e2e::differingPixels(now, last) == 0;
          last = std::move(now);
          return settled;
        },
        1000ms);
    std::this_thread::sleep_for(700ms);
    EXPECT_TRUE(settled && e2e::differingPixels(user_->grab(readout), last) == 0)
        << "the time readout runs on after a click on Stop";
    shot("stopped-by-button");
  }

  // Waits for the plug-in scan to settle every plug-in it found and checks
  // that it found the pinned ones usable, or none.
  void checkPluginScan(bool plugins, bool wait) {
    std::map<std::string, int> records;
    const bool settled = e2e::waitUntil(
        [&] {
          records = pluginRecords(run_ / "config");
          if (!plugins || !wait) return true;
          return records.size() >= 2 &&
                 std::none_of(records.begin(), records.end(), [](const auto& r) { return pluginRecordPending(r.second); });
        },
        kScanEnds);
    EXPECT_TRUE(settled) << "the plug-in scan did not end within " << kScanEnds.count() << " s; records:"
                         << describe(records);
    if (!plugins) {
      EXPECT_TRUE(records.empty()) << "plug-ins found in an empty plug-in folder:" << describe(records);
      return;
    }
    ASSERT_EQ(records.size(), 2u) << "the scan's records:" << describe(records);
    for (const char* plugin : {"balance", "stereoroute"}) {
      const auto found = std::find_if(records.begin(), records.end(),
                                      [&](const auto& r) { return r.first.find(plugin) != std::string::npos; });
      ASSERT_NE(found, records.end()) << "no record of " << plugin << ":" << describe(records);
      EXPECT_EQ(found->second, kPluginUsable) << found->first << " was not found usable";
    }
  }

  // What the program printed holds nothing of a library's or a scanned
  // plug-in's own.
  void checkProgramOutput() {
    const std::vector<std::string> stray = strayOutputLines(readText(run_ / "program-output.txt"));
    std::string shown;
    for (size_t i = 0; i < stray.size() && i < 10; ++i) shown += "\n  " + stray[i];
    EXPECT_TRUE(stray.empty()) << stray.size() << " lines of libraries or plug-ins in the program's output:" << shown;
  }

  // Drops a second file on the waveform strip as a file manager does (the
  // repository's XDND drop program): a second clip tab shows.
  void stepDropFile() {
#ifndef TAVRO_XDND_DROP
    GTEST_SKIP() << "the XDND drop program is not built";
#else
    const fs::path second = run_ / "home" / "Sounds" / "second.wav";
    ASSERT_NO_FATAL_FAILURE(writeTone(second));
    const ScreenRect tabs = placeOf(kAppLayout, "Tavro7App Main Window|SessionClipsView|Clip Tabs Scroll View", frame_);
    const ScreenRect track = placeOf(kAppLayout, "Track View", frame_);
    ASSERT_FALSE(tabs.empty() || track.empty());
    waitForStill(tabs, "the clip tabs before the drop");
    const golden::Pixels before = user_->grab(tabs);
    e2e::ChildProcess drop({TAVRO_XDND_DROP, "--display", server_->display(), "--at", std::to_string(track.centreX()),
                            std::to_string(track.centreY()), second.string()},
                           {}, {}, (run_ / "drop-output.txt").string());
    ASSERT_TRUE(drop.started());
    const std::optional<int> status = drop.waitForExit(kWindowAppears);
    ASSERT_TRUE(status.has_value()) << "the drop did not end";
    EXPECT_EQ(*status, 0) << "the window did not take the drop: " << readText(run_ / "drop-output.txt");
    // The second tab: its number and name right of the first.
    EXPECT_TRUE(waitForChange(tabs, before, 200)) << "no second clip tab after the drop";
    waitForStill(tabs, "the clip tabs after the drop");
    // The strip draws the dropped clip from its worker: the picture is taken
    // once it is drawn.
    waitForStill(track, "the waveform strip after the drop");
    shot("dropped");
#endif
  }

  // Trims the 4 s track to 0.5-3.5 s and draws fades of 1 s by the handles
  // over its waveform (those at its bottom corners trim, those at its top
  // fade), then chooses "Linear", the second row, from the fade-out's menu of
  // curves; the fade-in keeps the default, "Equal power".
  void stepTrimAndFades() {
    const ScreenRect wave =
        placeOf(kAppLayout, "Track View|WaveformNavigationView Audio Display Frame|Trim & Fade Overlay", frame_);
    const ScreenRect track = placeOf(kAppLayout, "Track View", frame_);
    ASSERT_FALSE(wave.empty() || track.empty());
    auto at = [&](double seconds) { return wave.x + int(std::lround(seconds / kSeconds * wave.width)); };
    const int top = wave.y + 4, bottom = wave.y + wave.height - 5;
    struct Drag {
      const char* what;
      int fromX, y;
      double toSeconds;
    };
    const Drag drags[] = {
        {"trim-start", wave.x + 1, bottom, 0.5},
        {"trim-end", wave.x + wave.width - 2, bottom, 3.5},
        {"fade-in", at(0.5), top, 1.5},
        {"fade-out", at(3.5), top, 2.5},
    };
    for (const Drag& d : drags) {
      // The handles show while the pointer is over the waveform.
      user_->moveTo(wave.centreX(), wave.centreY());
      waitForStill(track, std::string("the waveform before the ") + d.what + " drag");
      const golden::Pixels before = user_->grab(track);
      user_->drag(d.fromX, d.y, at(d.toSeconds), d.y);
      EXPECT_TRUE(waitForChange(track, before, 50)) << "the waveform did not change under the " << d.what << " drag";
      waitForStill(track, std::string("the waveform after the ") + d.what + " drag");
      shot(std::string("dragged-") + d.what);
    }
    const int x = at(3.0), y = wave.centreY();
    const golden::Pixels faded = user_->grab(track);
    user_->click(x, y, 3);
    EXPECT_TRUE(waitForChange(track, faded, 50)) << "no menu of curves at a right click inside the fade-out";
    waitForStill(track, "the fade-out's menu of curves");
    shot("fade-out-curves");
    // Rows of 20 to 22 pixels from the click down: the second row's middle.
    const golden::Pixels menu = user_->grab(track);
    user_->click(x + 20, y + 31);
    EXPECT_TRUE(waitForChange(track, menu, 50)) << "the menu of curves stayed";
    waitForStill(track, "the waveform with the linear fade-out");
    shot("fade-out-linear");
  }

  // Jumps by the History window to the step of the first drag, which set
  // the trim's start alone: the trim's end and the fades go back to where
  // they stood then.
  void stepHistoryJumpToTrimStart() {
    const ScreenRect button = suitePlace("History PushButton");
    user_->click(button.centreX(), button.centreY());
    const FoundWindow window = user_->waitForWindow("Tavro 7 History", kWindowAppears);
    ASSERT_NE(window.id, 0u) << "no history window";
    waitForStill(window.rect, "the history window");
    shot("history-after-fades");
    const ScreenRect list =
        placeOf("Layout_HistoryWindow", "History ListBox", ScreenRect{window.rect.x, window.rect.y, 0, 0});
    const ScreenRect track = placeOf(kAppLayout, "Track View", frame_);
    const golden::Pixels faded = user_->grab(track);
    user_->click(list.x + 60, list.y + 4 + kHistoryRowHeight * kTrimStartRow + kHistoryRowHeight / 2);
    EXPECT_TRUE(waitForChange(track, faded, 50)) << "the waveform did not change at the jump";
    waitForStill(window.rect, "the history window after the jump");
    shot("history-jumped");
    user_->click(button.centreX(), button.centreY());
    EXPECT_TRUE(user_->waitForWindowGone("Tavro 7 History", kWindowAppears)) << "the history window stayed open";
    waitForStill(track, "the waveform after the jump");
    shot("jumped-to-trim-start");
  }

  // The export after the jump: the tone from the trim's start (0.5 s) to
  // the file's end, whole from its first window to its last.
  void checkJumpedExport(const fs::path& path) {
    SCOPED_TRACE(path.string());
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    ASSERT_EQ(info.channels, 2);
    std::vector<float> samples(size_t(info.frames) * 2);
    ASSERT_EQ(sf_readf_float(file, samples.data(), info.frames), info.frames);
    sf_close(file);
    EXPECT_NEAR(double(info.frames) / kRate, 3.5, 0.01) << "the export does not hold the trim of the step";
    const size_t window = kRate / 50;
    const size_t windows = size_t(info.frames) / window;
    ASSERT_GT(windows, size_t(2));
    double whole = 0;
    for (size_t k = 0; k < size_t(info.frames); ++k) whole += double(samples[2 * k]) * samples[2 * k];
    whole = std::sqrt(whole / double(info.frames));
    ASSERT_GT(whole, 0.01);
    for (size_t w : {size_t(0), windows / 2, windows - 1}) {
      double sum = 0;
      for (size_t k = w * window; k < (w + 1) * window; ++k) sum += double(samples[2 * k]) * samples[2 * k];
      EXPECT_NEAR(std::sqrt(sum / double(window)) / whole, 1.0, 0.02) << "window " << w << " of " << windows;
    }
  }

  // The export holds the trim's 3 s with both fades as the waveform shows
  // them: silent at both ends, rising along "Equal power" over its first
  // second and falling linearly over its last, the tone whole between. The
  // level is taken over 20 ms windows against the middle's.
  void checkFadedExport(const fs::path& path) {
    SCOPED_TRACE(path.string());
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    ASSERT_EQ(info.channels, 2);
    std::vector<float> samples(size_t(info.frames) * 2);
    const sf_count_t read = sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    ASSERT_EQ(read, info.frames);
    EXPECT_NEAR(double(info.frames) / kRate, 3.0, 0.1) << "the export does not hold the trim";
    const size_t window = kRate / 50;
    std::vector<double> level;
    for (size_t w = 0; (w + 1) * window <= size_t(info.frames); ++w) {
      double sum = 0;
      for (size_t k = w * window; k < (w + 1) * window; ++k) sum += double(samples[2 * k]) * samples[2 * k];
      level.push_back(std::sqrt(sum / double(window)));
    }
    ASSERT_GT(level.size(), size_t(100));
    const size_t middle = level.size() / 2;
    const double whole = level[middle];
    ASSERT_GT(whole, 0.01) << "the tone is missing in the middle of the export";
    for (double& l : level) l /= whole;
    EXPECT_LT(level.front(), 0.05) << "the export does not start silent";
    EXPECT_LT(level.back(), 0.05) << "the export does not end silent";
    // A quarter, half and three quarters into each fade (a second each, to
    // the pixel): "Equal power" rises through 0.31, 0.68 and 0.92, "Linear"
    // falls through 0.75, 0.5 and 0.25.
    const double seconds = double(info.frames) / kRate;
    // The window centred nearest t seconds.
    auto levelAt = [&](double t) {
      return level[std::min(level.size() - 1, size_t(std::max(0L, std::lround(t * 50.0 - 0.5))))];
    };
    const double fractions[] = {0.25, 0.5, 0.75};
    const double rising[] = {0.312, 0.678, 0.919};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(levelAt(fractions[i]), rising[i], 0.05) << "the fade-in's curve at " << fractions[i];
      EXPECT_NEAR(levelAt(seconds - 1.0 + fractions[i]), 1.0 - fractions[i], 0.05)
          << "the fade-out's curve at " << fractions[i];
    }
    for (double t = 1.05; t < seconds - 1.05; t += 0.02)
      EXPECT_NEAR(levelAt(t), 1.0, 0.02) << "between the fades at " << t;
  }

  // Chooses the format in the export dialog's format box, from the list
  // the box opens, and exports.
  void stepExport(const ExportFormat& format, fs::path& made) {
    const std::set<fs::path> before = exportedFiles(format);
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(kExportItem, std::string("export-") + format.name));
    const FoundWindow dialog = user_->waitForWindow("Export Audio", kWindowAppears);
    ASSERT_NE(dialog.id, 0u) << "no export dialog";
    waitForStill(dialog.rect, "the export dialog");
    shot(std::string("export-dialog-") + format.name);
    const ScreenRect origin{dialog.rect.x, dialog.rect.y, 0, 0};
    const ScreenRect box = placeOf("Layout_ExportDialog", "Export Format ComboBox", origin);
    user_->click(box.centreX(), box.centreY());
    const FoundWindow list = user_->waitForWindow("Export Format ComboBox Popup", kWindowAppears);
    ASSERT_NE(list.id, 0u) << "the format box did not open its list";
    waitForStill(list.rect, "the format list");
    shot(std::string("export-formats-") + format.name);
    const int rowHeight = list.rect.height / kFormatRows;
    user_->click(list.rect.centreX(), list.rect.y + rowHeight * format.row + rowHeight / 2);
    EXPECT_TRUE(user_->waitForWindowGone("Export Format ComboBox Popup", kWindowAppears))
        << "the format list stayed open";
    waitForStill(dialog.rect, "the export dialog with the format chosen");
    shot(std::string("export-format-chosen-") + format.name);
    const ScreenRect save = placeOf("Layout_ExportDialog", "Save Button", origin);
    user_->click(save.centreX(), save.centreY());
    EXPECT_TRUE(user_->waitForWindowGone("Export Audio", kWindowAppears)) << "the export dialog stayed open";
    if (format.asksTrackInfo) {
      const FoundWindow tags = user_->waitForWindow("Track Info", kWindowAppears);
      ASSERT_NE(tags.id, 0u) << "no track info dialog before the " << format.name << " export";
      waitForStill(tags.rect, "the track info dialog");
      shot(std::string("track-info-") + format.name);
      const ScreenRect accept =
          placeOf("Layout_FileTagDialog", "Accept Button", ScreenRect{tags.rect.x, tags.rect.y, 0, 0});
      user_->click(accept.centreX(), accept.centreY());
      EXPECT_TRUE(user_->waitForWindowGone("Track Info", kWindowAppears)) << "the track info dialog stayed open";
    }
    // Written completely: the file's size stays the same a little later.
    const bool written = e2e::waitUntil(
        [&] {
          for (const fs::path& p : exportedFiles(format))
            if (!before.count(p)) {
              std::error_code ec;
              const auto size = fs::file_size(p, ec);
              std::this_thread::sleep_for(200ms);
              if (!ec && size > 44 && size == fs::file_size(p, ec) && readSound(p).frames > 0) {
                made = p;
                return true;
              }
            }
          return false;
        },
        kExportEnds);
    shot(std::string("exported-") + format.name);
    ASSERT_TRUE(written) << "no " << format.extension << " file was exported";
  }

  // Quits by the keyboard. The program asks whether to save only when the
  // project was changed; the changes are discarded.
  void stepQuit(bool changed) {
    ASSERT_NO_FATAL_FAILURE(focusMainWindow());
    user_->key("ctrl+q");
    auto quitAt = std::chrono::steady_clock::now();
    FoundWindow ask;
    e2e::waitUntil(
        [&] {
          ask = user_->waitForWindow("Save Project", 0ms);
          return ask.id || !app_->running();
        },
        kWindowAppears);
    if (changed) {
      ASSERT_NE(ask.id, 0u) << "no question whether to save the changes";
    } else {
      EXPECT_EQ(ask.id, 0u) << "a question whether to save a project that was not changed";
    }
    if (ask.id) {
      waitForStill(ask.rect, "the save question");
      shot("save-question");
      const ScreenRect discard =
          placeOf("Layout_SaveBeforeClosingDialog", "Discard Project Button", ScreenRect{ask.rect.x, ask.rect.y, 0, 0});
      user_->click(discard.centreX(), discard.centreY());
      quitAt = std::chrono::steady_clock::now();
    }
    const std::optional<int> status = app_->waitForExit(kExitEnds);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - quitAt).count();
    std::printf("e2e: the program ended %.1f s after the quit%s, status %d\n", seconds, ask.id ? " was confirmed" : "",
                *status);
    EXPECT_EQ(*status, 0) << outputTail();
  }

  std::set<fs::path> exportedFiles(const ExportFormat& format) {
    std::set<fs::path> all;
    for (const char* folder : {"home", "tmp", "data"})
      for (const fs::path& p : filesBelow(run_ / folder, format.extension))
        if (p != tone_) all.insert(p);
    return all;
  }

  void checkExport(const fs::path& path, const ExportFormat& format, double gainDb) {
    SCOPED_TRACE(path.string());
    const Sound in = readSound(tone_);
    const Sound out = readSound(path);
    ASSERT_TRUE(in.ok) << in.error;
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.type, format.fileType) << "libsndfile reads another format: 0x" << std::hex << out.type;
    const std::string start = fileStart(path, 12);
    EXPECT_EQ(out.rate, kRate);
    EXPECT_EQ(out.channels, 2);
    if (format.fileType == SF_FORMAT_MPEG) {
      // An ID3 tag or a frame's sync word.
      const bool mpeg = start.compare(0, 3, "ID3") == 0 ||
                        (start.size() >= 2 && uint8_t(start[0]) == 0xFF && (uint8_t(start[1]) & 0xE0) == 0xE0);
      EXPECT_TRUE(mpeg) << "the file does not start as an MP3 stream";
      // The information frame after the tag gives the encoder delay and the
      // padding, which the decoder drops: the input's length.
      EXPECT_NEAR(double(out.frames), double(in.frames), 1.0);
    } else {
      EXPECT_TRUE(start.size() == 12 && start.compare(0, 4, "RIFF") == 0 && start.compare(8, 4, "WAVE") == 0)
          << "the file does not start as a WAV file";
      EXPECT_EQ(out.frames, in.frames);
    }
    EXPECT_NEAR(out.rmsDb - in.rmsDb, gainDb, 0.5) << "input " << in.rmsDb << " dB, output " << out.rmsDb;
  }

  void stepHostedPlugins() {
    // The chain: equalizer, dynamics, maximizer, the added equalizer; then
    // the add module tile.
    const int balanceTile = kAddModuleTile + 1;
    // The list's groups are the plug-ins' classes: Mixer (the router), then
    // Spatial (the balance control).
    FoundWindow balance = addPluginFromList(1, 0, "Stereo Balance Control", balanceTile);
    ASSERT_NE(balance.id, 0u);
    // The window takes the UI's size once the UI is made.
    balance.rect = editorPlace(balance, true);
    // The UI draws its first picture a while after its window shows.
    e2e::waitUntil(
        [&] {
          const golden::Pixels now = user_->grab(balance.rect);
          return e2e::pixelsOffBackground(now) > now.argb.size() / 50;
        },
        kScreenChanges);
    waitForStill(balance.rect, "the balance control's own UI");
    const golden::Pixels opened = user_->grab(balance.rect);
    shot("balance-own-ui");
    expectDrawn(opened, "the balance control's UI");
    // The UI's own size, not the generic editor's width.
    EXPECT_NE(balance.rect.width, kGenericEditorWidth) << "the generic editor shows instead of the plug-in's UI";

    // A drag up from the balance knob (half way across, 37 % down) turns
    // it.
    const int knobX = balance.rect.x + balance.rect.width / 2, knobY = balance.rect.y + balance.rect.height * 37 / 100;
    user_->drag(knobX, knobY, knobX, knobY - 80);
    EXPECT_TRUE(waitForChange(balance.rect, opened, 50)) << "the balance UI did not change under a drag";
    const golden::Pixels dragged = stillGrab(balance.rect, "the balance UI after the drag");
    shot("balance-dragged");
    // Once the UI leaves the knob alone a while, its writes are a step.
    std::this_thread::sleep_for(1s);
    // A second, shorter drag turns it on; the suite's Undo button, as soon
    // as the UI shows the drag (mostly before it has left the knob alone
    // long enough for these writes to be a step by themselves; on a loaded
    // machine they may be one already), takes that drag back through the
    // host: the open UI shows the first drag's value again, and the plug-in
    // with its editor stays.
    const ScreenRect undo = suitePlace("Undo PushButton");
    ASSERT_FALSE(undo.empty());
    user_->drag(knobX, knobY, knobX, knobY - 40);
    golden::Pixels further;
    const bool shown = e2e::waitUntil(
        [&] {
          further = user_->grab(balance.rect);
          return e2e::differingPixels(further, dragged) > 20;
        },
        kScreenChanges);
    user_->click(undo.centreX(), undo.centreY());
    const size_t furtherChanged = e2e::differingPixels(further, dragged);
    EXPECT_TRUE(shown) << "the second drag changed too little to tell (" << furtherChanged << " pixels)";
    // The click brought the main window over the editor.
    user_->raise(balance.id);
    EXPECT_TRUE(e2e::waitUntil(
        [&] { return e2e::differingPixels(user_->grab(balance.rect), dragged) * 4 < furtherChanged; }, kScreenChanges))
        << "the open UI does not show the value the undo put back";
    shot("balance-undone");
    std::this_thread::sleep_for(500ms);
    const std::vector<FoundWindow> kept = user_->windowsNamed("Stereo Balance Control");
    EXPECT_EQ(std::count_if(kept.begin(), kept.end(), [](const FoundWindow& w) { return w.topLevel; }), 1)
        << "the undo closed the editor";
    ASSERT_TRUE(app_->running()) << outputTail();

    // Dragged again; the host holds the value: the UI made anew when the
    // window opens again starts from it.
    user_->drag(knobX, knobY, knobX, knobY - 80);
    EXPECT_TRUE(waitForChange(balance.rect, opened, 50)) << "the balance UI did not change under a second drag";
    const golden::Pixels moved = stillGrab(balance.rect, "the balance UI after the second drag");
    shot("balance-dragged-again");

    // A click on the tile of an open editor, which the main window covers,
    // raises that editor and opens no second window.
    const ScreenRect tile = laneTile(balanceTile);
    user_->raise(main_.id);
    auto above = [&](XWindowId upper, XWindowId lower) {
      const std::vector<XWindowId> stack = user_->stackingOrder();
      const auto u = std::find(stack.begin(), stack.end(), upper), l = std::find(stack.begin(), stack.end(), lower);
      return u != stack.end() && l != stack.end() && u > l;
    };
    ASSERT_TRUE(above(main_.id, balance.id)) << "the main window does not cover the editor";
    user_->click(tile.centreX(), tile.y + 45);
    EXPECT_TRUE(e2e::waitUntil([&] { return above(balance.id, main_.id); }, kWindowAppears))
        << "a click on the tile of an open editor left it under the main window";
    std::this_thread::sleep_for(500ms);
    const std::vector<FoundWindow> named = user_->windowsNamed("Stereo Balance Control");
    EXPECT_EQ(std::count_if(named.begin(), named.end(), [](const FoundWindow& w) { return w.topLevel; }), 1);

    // Closed with the window manager's close request, as its close box does.
    user_->closeWindow(balance.id);
    ASSERT_TRUE(user_->waitForWindowGone("Stereo Balance Control", kWindowAppears))
        << "the balance editor did not close";
    user_->click(tile.centreX(), tile.y + 45);
    FoundWindow again = user_->waitForWindow("Stereo Balance Control", kWindowAppears);
    ASSERT_NE(again.id, 0u) << "the balance editor did not open again from its tile: the plug-in is gone";
    again.rect = editorPlace(again, true);
    // A UI not yet painted is a still black box: wait for its picture first
    // (its software GL paints slowly on a loaded machine).
    EXPECT_TRUE(e2e::waitUntil(
        [&] {
          const golden::Pixels p = user_->grab(again.rect);
          return e2e::pixelsOffBackground(p) > p.argb.size() / 50;
        },
        kWindowAppears))
        << "the balance UI opened again is one colour";
    waitForStill(again.rect, "the balance UI opened again");
    const golden::Pixels reopened = user_->grab(again.rect);
    shot("balance-reopened");
    EXPECT_LT(e2e::differingPixels(reopened, moved), reopened.argb.size() / 100)
        << "the UI opened again does not show the value the drag set";
    EXPECT_GT(e2e::differingPixels(reopened, opened), size_t(50)) << "the UI opened again shows the value before the drag";
    user_->closeWindow(again.id);
    EXPECT_TRUE(user_->waitForWindowGone("Stereo Balance Control", kWindowAppears)) << "the balance editor stayed open";

    // The router has no UI: the generic editor, one row per control.
    FoundWindow router = addPluginFromList(0, 0, "Stereo Routing", balanceTile + 1);
    ASSERT_NE(router.id, 0u);
    const golden::Pixels generic = settledGenericEditor(router, "router-generic-editor");
    // The first row's control: a choice, which a click moves on.
    user_->moveTo(router.rect.x + 200, router.rect.y + 20 + 14);
    std::this_thread::sleep_for(200ms);
    user_->click(router.rect.x + 200, router.rect.y + 20 + 14);
    // Another choice's name: a few glyphs change.
    EXPECT_TRUE(waitForChange(router.rect, generic, 5)) << "the generic editor's first row did not move";
    waitForStill(router.rect, "the generic editor after a click");
    shot("router-generic-editor-clicked");
    // Undo puts the first row back; the plug-in and its editor stay.
    user_->key("ctrl+z");
    EXPECT_TRUE(e2e::waitUntil([&] { return e2e::differingPixels(user_->grab(router.rect), generic) == 0; },
                               kScreenChanges))
        << "the generic editor does not show the value the undo put back";
    shot("router-generic-editor-undone");
    const std::vector<FoundWindow> routers = user_->windowsNamed("Stereo Routing");
    EXPECT_EQ(std::count_if(routers.begin(), routers.end(), [](const FoundWindow& w) { return w.topLevel; }), 1)
        << "the undo closed the generic editor";
    user_->closeWindow(router.id);
    EXPECT_TRUE(user_->waitForWindowGone("Stereo Routing", kWindowAppears)) << "the generic editor stayed open";
    focusMainWindow();
  }

  // Start to close, as the session's parameters say.
  void runSession() {
    const Session& session = GetParam();
    if (session.plugins) {
      ASSERT_NO_FATAL_FAILURE(pinTwoPlugins());
    }
    ASSERT_NO_FATAL_FAILURE(
        startApp(session.commandLine ? std::vector<std::string>{"-a", tone_.string()} : std::vector<std::string>{}));
    ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
    waitForStill(main_.rect, "the main window");
    shot("started");
    ASSERT_NO_FATAL_FAILURE(stepMainWindowComplete());
    if (!session.edits) {
      ASSERT_NO_FATAL_FAILURE(stepQuit(false));
      checkPluginScan(session.plugins, false);
      checkProgramOutput();
      return;
    }
    if (session.commandLine) {
      ASSERT_NO_FATAL_FAILURE(stepTrackShown());
    } else {
      ASSERT_NO_FATAL_FAILURE(stepImportByMenu());
    }
    if (session.fades) {
      ASSERT_NO_FATAL_FAILURE(stepTrimAndFades());
      fs::path faded;
      ASSERT_NO_FATAL_FAILURE(stepExport(kWav, faded));
      ASSERT_NO_FATAL_FAILURE(stepHistoryJumpToTrimStart());
      fs::path jumped;
      ASSERT_NO_FATAL_FAILURE(stepExport(kWav, jumped));
      ASSERT_NO_FATAL_FAILURE(stepQuit(true));
      checkProgramOutput();
      checkFadedExport(faded);
      checkJumpedExport(jumped);
      return;
    }
    ASSERT_NO_FATAL_FAILURE(stepAddModule());
    ASSERT_NO_FATAL_FAILURE(stepRaiseMaximizer());
    ASSERT_NO_FATAL_FAILURE(stepPlay());
    ASSERT_NO_FATAL_FAILURE(stepPlayAgain());
    ASSERT_NO_FATAL_FAILURE(stepTransportButtons());
    std::vector<std::pair<const ExportFormat*, fs::path>> exports = {{&kWav, {}}};
    if (session.mp3) exports.push_back({&kMp3, {}});
    for (auto& [format, path] : exports) ASSERT_NO_FATAL_FAILURE(stepExport(*format, path));
    if (session.drop) {
      ASSERT_NO_FATAL_FAILURE(stepDropFile());
    }
    if (session.plugins) {
      ASSERT_NO_FATAL_FAILURE(checkPluginScan(true, true));
      ASSERT_NO_FATAL_FAILURE(stepHostedPlugins());
    }
    ASSERT_NO_FATAL_FAILURE(stepQuit(true));
    if (!session.plugins) checkPluginScan(false, false);
    checkProgramOutput();
    for (const auto& [format, path] : exports) checkExport(path, *format, -kThresholdDb);
    // The MP3 holds the WAV export's level, read back by libsndfile.
    if (session.mp3) {
      const Sound wav = readSound(exports.front().second), mp3 = readSound(exports.back().second);
      EXPECT_NEAR(mp3.rmsDb, wav.rmsDb, 0.05) << "the MP3 export's level differs from the WAV export's";
    }
  }

};

TEST_P(AppEndToEnd, RunsFromStartToClose) { runSession(); }

INSTANTIATE_TEST_SUITE_P(Sessions, AppEndToEnd,
                         ::testing::Values(Session{"TwoPluginsImportByMenu", true, false, true, true, false},
                                           Session{"TwoPluginsCommandLine", true, true, false, true, false},
                                           Session{"NoPluginsImportByMenu", false, false, false, true, true},
                                           Session{"StartedAndClosedUnchanged", false, false, false, false, false},
                                           Session{"TrimmedAndFadedImportByMenu", false, false, false, true, false,
                                                   true}),
                         [](const ::testing::TestParamInfo<Session>& info) { return std::string(info.param.name); });

// Two Debian plug-ins (zam-plugins, which scripts/install-deps installs),
// pinned alone: a compressor with a side-chain input, which loads with that
// input silent, and a maximizer whose UI asks no size, whose window takes its
// UI's size. Both stand wholly on the screen, above the main window after a
// click in it; the list groups them by class.
class AppEndToEndDebianPlugins : public HostedPluginFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(prepare("DebianPlugins", kSeconds));
    for (const char* name : {"JACK_DEFAULT_SERVER", "PULSE_SERVER", "PIPEWIRE_REMOTE"})
      ASSERT_EQ(::setenv(name, "e2e-absent", 1), 0);
  }

  // The editor `title` once its UI has drawn and settled (but for `most`
  // pixels): wholly on the screen and exactly the size of the UI's own
  // window inside it.
  FoundWindow settledOwnUI(FoundWindow editor, const char* title, size_t most = 0) {
    editor.rect = editorPlace(editor, true);
    e2e::waitUntil(
        [&] {
          const golden::Pixels now = user_->grab(editor.rect);
          return e2e::pixelsOffBackground(now) > now.argb.size() / 50;
        },
        kScreenChanges);
    waitForStill(editor.rect, std::string(title) + "'s own UI", most);
    editor.rect = user_->placeOf(editor.id);
    shot(std::string(title) + "-own-ui");
    expectDrawn(user_->grab(editor.rect), title);
    EXPECT_NE(editor.rect.width, kGenericEditorWidth)
        << title << ": the generic editor shows instead of the plug-in's UI";
    EXPECT_GE(editor.rect.x, 0) << title;
    EXPECT_GE(editor.rect.y, 0) << title;
    EXPECT_LE(editor.rect.x + editor.rect.width, user_->screenWidth()) << title;
    EXPECT_LE(editor.rect.y + editor.rect.height, user_->screenHeight()) << title;
    bool found = false;
    for (const FoundWindow& w : user_->windows()) {
      if (w.topLevel || !w.viewable || w.id == editor.id || w.rect.x != editor.rect.x || w.rect.y != editor.rect.y)
        continue;
      found = true;
      EXPECT_EQ(w.rect.width, editor.rect.width) << title << ": the window does not fit its UI";
      EXPECT_EQ(w.rect.height, editor.rect.height) << title << ": the window does not fit its UI";
      break;
    }
    EXPECT_TRUE(found) << title << ": no UI window at the editor's corner";
    return editor;
  }

  // After a click in the main window the editor still stands above it.
  void expectAboveTheMainWindow(const FoundWindow& editor, const char* title) {
    user_->click(main_.rect.x + main_.rect.width - 10, main_.rect.y + main_.rect.height - 10);
    user_->sync();
    std::this_thread::sleep_for(300ms);
    const std::vector<XWindowId> order = user_->stackingOrder();
    const auto mainAt = std::find(order.begin(), order.end(), main_.id);
    const auto editorAt = std::find(order.begin(), order.end(), editor.id);
    ASSERT_NE(mainAt, order.end());
    ASSERT_NE(editorAt, order.end()) << title;
    EXPECT_GT(editorAt - order.begin(), mainAt - order.begin()) << title << " fell behind the main window";
  }
};

TEST_F(AppEndToEndDebianPlugins, ASideChainCompressorLoadsAndEditorsFitTheirUIsOnTheScreen) {
  for (const char* bundle : {"ZamCompX2.lv2", "ZaMaximX2.lv2"}) {
    const fs::path from = fs::path("/usr/lib/lv2") / bundle;
    ASSERT_TRUE(fs::exists(from / "manifest.ttl")) << from << " is missing: run scripts/install-deps";
    fs::create_directory_symlink(from, run_ / "lv2" / bundle);
  }
  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  waitForStill(main_.rect, "the main window");
  std::map<std::string, int> records;
  EXPECT_TRUE(e2e::waitUntil(
      [&] {
        records = pluginRecords(run_ / "config");
        return records.size() == 2 && std::all_of(records.begin(), records.end(),
                                                  [](const auto& r) { return r.second == kPluginUsable; });
      },
      kScanEnds))
      << "the scan did not find both plug-ins usable; records:" << describe(records);

  // Groups by class: Compressor, then Limiter.
  FoundWindow compressor = addPluginFromList(0, 0, "ZamCompX2", kAddModuleTile);
  ASSERT_NE(compressor.id, 0u) << "the side-chain compressor did not load";
  compressor = settledOwnUI(compressor, "ZamCompX2");
  expectAboveTheMainWindow(compressor, "ZamCompX2");

  FoundWindow maximizer = addPluginFromList(1, 0, "ZaMaximX2", kAddModuleTile + 1);
  ASSERT_NE(maximizer.id, 0u);
  maximizer = settledOwnUI(maximizer, "ZaMaximX2");
  expectAboveTheMainWindow(maximizer, "ZaMaximX2");

  const std::string log = logs("Tavro7App");
  EXPECT_NE(log.find("ZamCompX2: its side-chain inputs (Sidechain Input) are given silence"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("not loaded"), std::string::npos) << log;
  ASSERT_TRUE(app_->running()) << outputTail();
  ASSERT_NO_FATAL_FAILURE(quitDiscarding());
}

// Two installed analysers whose own UIs get their readings from atom
// messages (the x42 EBU R128 meter, whose UI is of the external-UI kind and
// embeds in the editor, and the LSP spectrum analyser), pinned alone by a
// bundle of the test's own that names them and the installed files: with
// the song stopped each UI stands still; while a tone plays the meter's
// readings move away from the silent picture and the analyser draws its
// graph; stopped again the meter stands still and the graph falls back.
class AppEndToEndPluginMessages : public AppEndToEndDebianPlugins {
 protected:
  void SetUp() override {
    // A tone long enough for both plays.
    ASSERT_NO_FATAL_FAILURE(prepare("PluginMessages", 30));
    for (const char* name : {"JACK_DEFAULT_SERVER", "PULSE_SERVER", "PIPEWIRE_REMOTE"})
      ASSERT_EQ(::setenv(name, "e2e-absent", 1), 0);
    // The LSP UI library keeps a frame buffer and what it asked of
    // fontconfig (whose frames show no caller) until the program ends: for
    // this program only, those are not reported.
    const fs::path suppressions = run_ / "lsp-ui-leaks.txt";
    std::ofstream(suppressions) << "leak:lsp-plugins-lv2ui-\nleak:libfontconfig.so\n";
    ASSERT_EQ(::setenv("LSAN_OPTIONS", ("suppressions=" + suppressions.string()).c_str(), 1), 0);
  }
  void TearDown() override {
    ::unsetenv("LSAN_OPTIONS");
    AppEndToEndDebianPlugins::TearDown();
  }

  // The LSP analyser's readout of the level at one frequency, some 320 dB
  // down in silence, flickers in its last digits a long while after any
  // play: its four glyphs (about 95 pixels each) may change.
  static constexpr size_t kReadoutFlicker = 400;

  // A UI that takes the keyboard gives it back to a click in the main
  // window's corner.
  void clickMainWindow() {
    user_->click(main_.rect.x + main_.rect.width - 10, main_.rect.y + main_.rect.height - 10);
    ASSERT_NO_FATAL_FAILURE(focusMainWindow());
  }

  // Plays (the first time the null device's notice is answered) until the
  // editor's picture moves from `silent`, then for a second more; stops,
  // and a UI that `holds` its readings stands still, differing from
  // `silent`; one that does not returns to `silent`.
  void expectMovesWhilePlaying(const FoundWindow& editor, const golden::Pixels& silent, const char* title,
                               bool first, bool holds) {
    ASSERT_NO_FATAL_FAILURE(clickMainWindow());
    user_->key("space");
    if (first) {
      ASSERT_NO_FATAL_FAILURE(answer(kSilentOutputNotice, "null-device-notice"));
    }
    // An analyser's reading of the tone is more than its readout's flicker.
    const size_t least = holds ? 200 : 2 * kReadoutFlicker;
    EXPECT_TRUE(waitForChange(editor.rect, silent, least)) << title << ": its UI did not change while the tone played";
    std::this_thread::sleep_for(1s);
    shot(std::string(title) + "-playing");
    const golden::Pixels playing = user_->grab(editor.rect);
    EXPECT_GT(e2e::differingPixels(playing, silent), least) << title << ": no reading of the tone";
    ASSERT_NO_FATAL_FAILURE(clickMainWindow());
    user_->key("space");
    // A meter holds its maxima and integrated reading, and stands still.
    if (holds) {
      const golden::Pixels stopped = stillGrab(editor.rect, std::string(title) + " after the tone");
      shot(std::string(title) + "-stopped");
      EXPECT_GT(e2e::differingPixels(stopped, silent), size_t(200)) << title << ": the readings of the tone are gone";
      return;
    }
    // An analyser's graph falls back to the silent picture, but for its
    // readout's flicker, well before the tone would have ended.
    EXPECT_TRUE(waitForPicture(editor.rect, silent, kReadoutFlicker, 10s))
        << title << ": its graph did not fall back after the tone (" << e2e::differingPixels(playing, silent)
        << " pixels off while it played)";
    shot(std::string(title) + "-stopped");
  }
};

TEST_F(AppEndToEndPluginMessages, AnalysersOwnUIsShowTheReadingsOfATone) {
  struct Installed {
    const char* plugin;
    const char* ui;
    const char* uiClass;
    const char* bundle;
    const char* binary;
    const char* uiBinary;
    const char* data;
  };
  const Installed installed[] = {
      {"http://gareus.org/oss/lv2/meters#EBUr128", "http://gareus.org/oss/lv2/meters#eburui_gl",
       "http://kxstudio.sf.net/ns/lv2ext/external-ui#Widget", "/usr/lib/lv2/meters.lv2", "meters.so",
       "meters_glui.so", "meters.ttl"},
      {"http://lsp-plug.in/plugins/lv2/spectrum_analyzer_x2", "http://lsp-plug.in/ui/lv2/spectrum_analyzer_x2",
       "http://lv2plug.in/ns/extensions/ui#X11UI", "/usr/lib/lv2/lsp-plugins.lv2", "lsp-plugins-lv2-1.2.5.so",
       "lsp-plugins-lv2ui-1.2.5.so", "spectrum_analyzer_x2.ttl"}};
  std::string manifest =
      "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
      "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n";
  for (const Installed& i : installed) {
    const std::string at = std::string("file://") + i.bundle + "/";
    for (const char* file : {i.binary, i.uiBinary, i.data})
      ASSERT_TRUE(fs::exists(fs::path(i.bundle) / file)) << i.bundle << "/" << file << " is missing: run scripts/install-deps";
    manifest += std::string("<") + i.plugin + "> a lv2:Plugin ; lv2:binary <" + at + i.binary + "> ; rdfs:seeAlso <" +
                at + i.data + "> .\n<" + i.ui + "> a <" + i.uiClass + "> ; ui:binary <" + at + i.uiBinary +
                "> ; rdfs:seeAlso <" + at + i.data + "> .\n";
  }
  const fs::path bundle = run_ / "lv2" / "analysers.lv2";
  fs::create_directories(bundle);
  std::ofstream(bundle / "manifest.ttl") << manifest;

  ASSERT_NO_FATAL_FAILURE(startApp({"-a", tone_.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  waitForStill(main_.rect, "the main window");
  waitForTasksToEnd("the tone's import");
  std::map<std::string, int> records;
  EXPECT_TRUE(e2e::waitUntil(
      [&] {
        records = pluginRecords(run_ / "config");
        return records.size() == 2 && std::all_of(records.begin(), records.end(),
                                                  [](const auto& r) { return r.second == kPluginUsable; });
      },
      kScanEnds))
      << "the scan did not find both analysers usable; records:" << describe(records);

  // One group (analysers), by name.
  FoundWindow meter = addPluginFromList(0, 0, "EBU R128 Meter", kAddModuleTile);
  ASSERT_NE(meter.id, 0u);
  meter = settledOwnUI(meter, "EBU R128 Meter");
  const golden::Pixels meterSilent = stillGrab(meter.rect, "the meter before the tone");
  ASSERT_NO_FATAL_FAILURE(expectMovesWhilePlaying(meter, meterSilent, "EBU R128 Meter", true, true));

  // Its editor stands over the plug-in list.
  user_->closeWindow(meter.id);
  ASSERT_TRUE(user_->waitForWindowGone("EBU R128 Meter", kWindowAppears)) << "the meter's editor did not close";
  FoundWindow analyser = addPluginFromList(0, 1, "LSP Spectrum Analyzer x2", kAddModuleTile + 1);
  ASSERT_NE(analyser.id, 0u);
  analyser = settledOwnUI(analyser, "LSP Spectrum Analyzer x2", kReadoutFlicker);
  const golden::Pixels analyserSilent = stillGrab(analyser.rect, "the analyser before the tone", kReadoutFlicker);
  ASSERT_NO_FATAL_FAILURE(expectMovesWhilePlaying(analyser, analyserSilent, "LSP Spectrum Analyzer x2", false, false));

  const std::string log = logs("Tavro7App");
  EXPECT_EQ(log.find("the generic editor shows"), std::string::npos) << log;
  ASSERT_TRUE(app_->running()) << outputTail();
  ASSERT_NO_FATAL_FAILURE(quitDiscarding());
}

// A plug-in whose own UI crashes while it is made (the crashing-UI test
// bundle, pinned alone): added through the Add Module page, it opens the
// generic editor, one drawn row per control, and the program lives on.
// The log says why, and the UI is tried once: opened again from its tile,
// the editor is the generic one at once.
class AppEndToEndPluginUI : public HostedPluginFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(prepare("CrashingPluginUI", kSeconds));
    for (const char* name : {"JACK_DEFAULT_SERVER", "PULSE_SERVER", "PIPEWIRE_REMOTE"})
      ASSERT_EQ(::setenv(name, "e2e-absent", 1), 0);
  }

  static size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  // Each row of the generic editor shows its name and control: none is an
  // empty band.
  void expectRows(const FoundWindow& editor, int rows) {
    const int margin = 20, rowHeight = 28;
    for (int row = 0; row < rows; ++row) {
      const golden::Pixels band =
          user_->grab(ScreenRect{editor.rect.x, editor.rect.y + margin + row * rowHeight, editor.rect.width, rowHeight});
      EXPECT_GT(e2e::pixelsOffBackground(band), size_t(200)) << "row " << row << " of the generic editor is empty";
    }
  }
};

TEST_F(AppEndToEndPluginUI, AUIThatCrashesWhileItIsMadeGivesTheGenericEditor) {
#ifndef TAVRO_TEST_LV2_CRASHINGUI_BUNDLE
  GTEST_SKIP() << "the test bundles are not built";
#else
  const char* const title = "Tavro Test Crashing UI";
  const std::string logged =
      "Tavro Test Crashing UI: its own UI urn:tavro:test:lv2-crashing-ui#ui does not open: it crashed while it was "
      "made (signal 11); the generic editor shows instead";
  fs::create_directory_symlink(TAVRO_TEST_LV2_CRASHINGUI_BUNDLE, run_ / "lv2" / "tavro-test-crashing-ui.lv2");
  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  waitForStill(main_.rect, "the main window");
  std::map<std::string, int> records;
  EXPECT_TRUE(e2e::waitUntil(
      [&] {
        records = pluginRecords(run_ / "config");
        return records.size() == 1 && records.begin()->second == kPluginUsable;
      },
      kScanEnds))
      << "the scan did not find the plug-in usable; records:" << describe(records);

  FoundWindow editor = addPluginFromList(0, 0, title, kAddModuleTile);
  ASSERT_NE(editor.id, 0u);
  settledGenericEditor(editor, "crashing-ui-generic-editor");
  expectRows(editor, 6);
  ASSERT_TRUE(app_->running()) << outputTail();
  EXPECT_TRUE(e2e::waitUntil([&] { return logs("Tavro7App").find(logged) != std::string::npos; }, kWindowAppears))
      << "the log does not say why:\n"
      << logs("Tavro7App");

  // Closed and opened again from its tile: the generic editor, without a
  // second trial.
  user_->closeWindow(editor.id);
  ASSERT_TRUE(user_->waitForWindowGone(title, kWindowAppears)) << "the editor did not close";
  const ScreenRect tile = laneTile(kAddModuleTile);
  user_->click(tile.centreX(), tile.y + 45);
  FoundWindow again = user_->waitForWindow(title, kWindowAppears);
  ASSERT_NE(again.id, 0u) << "the editor did not open again from its tile";
  settledGenericEditor(again, "crashing-ui-generic-editor-again");
  expectRows(again, 6);
  EXPECT_EQ(count(logs("PluginScan"), "trying the UI urn:tavro:test:lv2-crashing-ui#ui"), 1u) << logs("PluginScan");
  EXPECT_EQ(count(logs("Tavro7App"), logged), 2u) << logs("Tavro7App");
  user_->closeWindow(again.id);
  EXPECT_TRUE(user_->waitForWindowGone(title, kWindowAppears)) << "the editor stayed open";
  ASSERT_TRUE(app_->running()) << outputTail();
  ASSERT_NO_FATAL_FAILURE(quitDiscarding());
  const std::vector<std::string> stray = strayOutputLines(readText(run_ / "program-output.txt"));
  EXPECT_TRUE(stray.empty()) << stray.size() << " lines of libraries or plug-ins in the program's output, first: "
                             << (stray.empty() ? std::string() : stray[0]);
#endif
}

}  // namespace

namespace {

// A hosted plug-in in the chain, its control moved and its editor closed;
// a second file dropped on the window and its tab chosen: the new track's
// plug-in starts at the plug-in's own defaults, and its editor stays shut
// until the user opens it from its tile.
class AppEndToEndNewTrackPlugin : public HostedPluginFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(prepare("NewTrackPlugin", kSeconds));
    fs::create_directories(run_ / "home" / "Sounds");
    for (const char* name : {"JACK_DEFAULT_SERVER", "PULSE_SERVER", "PIPEWIRE_REMOTE"})
      ASSERT_EQ(::setenv(name, "e2e-absent", 1), 0);
  }
};

TEST_F(AppEndToEndNewTrackPlugin, ASecondTracksPluginStartsAtItsDefaultsWithItsEditorShut) {
#if !defined(TAVRO_TEST_LV2_CONTROLS_BUNDLE) || !defined(TAVRO_XDND_DROP)
  GTEST_SKIP() << "the test bundles or the XDND drop program are not built";
#else
  const char* const title = "Tavro Test Controls";
  fs::create_directory_symlink(TAVRO_TEST_LV2_CONTROLS_BUNDLE, run_ / "lv2" / "tavro-test-controls.lv2");
  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  waitForStill(main_.rect, "the main window");
  std::map<std::string, int> records;
  EXPECT_TRUE(e2e::waitUntil(
      [&] {
        records = pluginRecords(run_ / "config");
        return records.size() == 1 && records.begin()->second == kPluginUsable;
      },
      kScanEnds))
      << "the scan did not find the plug-in usable; records:" << describe(records);

  FoundWindow editor = addPluginFromList(0, 0, title, kAddModuleTile);
  ASSERT_NE(editor.id, 0u);
  settledGenericEditor(editor, "editor-fresh");
  // The controls' rows; the read-out row below them shows what the plug-in
  // last put out, which only a processed block renews.
  const int kControlRows = 5, kMargin = 20, kRowHeight = 28;
  auto controlRows = [&](const FoundWindow& w) {
    return user_->grab(ScreenRect{w.rect.x, w.rect.y, w.rect.width, kMargin + kControlRows * kRowHeight});
  };
  const golden::Pixels fresh = controlRows(editor);
  // The first row's control (the level) taken near its end.
  user_->click(editor.rect.x + 300, editor.rect.y + 20 + 14);
  ASSERT_TRUE(e2e::waitUntil([&] { return e2e::differingPixels(controlRows(editor), fresh) > 20; }, kScreenChanges))
      << "the level did not follow the click";
  waitForStill(editor.rect, "the editor after the change");
  shot("editor-changed");
  user_->closeWindow(editor.id);
  ASSERT_TRUE(user_->waitForWindowGone(title, kWindowAppears)) << "the editor did not close";

  // The first file at another rate than the empty project's: the set is
  // made again at that rate, with the plug-in in its chain.
  const ScreenRect tabs = placeOf(kAppLayout, "Tavro7App Main Window|SessionClipsView|Clip Tabs Scroll View", frame_);
  const ScreenRect track = placeOf(kAppLayout, "Track View", frame_);
  ASSERT_FALSE(tabs.empty() || track.empty());
  e2e::Tone rate;
  rate.rate = 48000;
  rate.seconds = kSeconds;
  int files = 0;
  for (const char* name : {"first.wav", "second.wav"}) {
    const fs::path file = run_ / "home" / "Sounds" / name;
    ASSERT_TRUE(e2e::writeToneFile(file, rate));
    waitForStill(tabs, "the clip tabs before the drop");
    const golden::Pixels before = user_->grab(tabs);
    e2e::ChildProcess drop({TAVRO_XDND_DROP, "--display", server_->display(), "--at", std::to_string(track.centreX()),
                            std::to_string(track.centreY()), file.string()},
                           {}, {}, (run_ / "drop-output.txt").string());
    ASSERT_TRUE(drop.started());
    const std::optional<int> status = drop.waitForExit(kWindowAppears);
    ASSERT_TRUE(status.has_value()) << "the drop did not end";
    ASSERT_TRUE(waitForChange(tabs, before, 200)) << "no clip tab after the drop of " << name;
    waitForTasksToEnd(name);
    waitForStill(main_.rect, "the main window after the drop");
    shot(std::string("dropped-") + std::to_string(++files));
  }
  // Once a menu has opened the program has handled the drops.
  ASSERT_NO_FATAL_FAILURE(openAndCloseMenu("after the drops"));
  EXPECT_EQ(user_->waitForWindow(title, 0ms).id, 0u) << "the plug-in's editor opened with the first track";
  // The second tab, right of the first: the tabs show it chosen.
  const golden::Pixels firstChosen = stillGrab(tabs, "the clip tabs");
  user_->click(tabs.x + 170, tabs.centreY());
  EXPECT_TRUE(waitForChange(tabs, firstChosen, 20)) << "the second tab was not chosen";
  waitForStill(main_.rect, "the main window with the second track");
  ASSERT_NO_FATAL_FAILURE(openAndCloseMenu("with the second track"));
  shot("second-track");
  EXPECT_EQ(user_->waitForWindow(title, 0ms).id, 0u) << "the plug-in's editor opened with the new track";

  // Opened from its tile, the new track's plug-in shows its defaults, as the
  // first opening did.
  const ScreenRect tile = laneTile(kAddModuleTile);
  user_->click(tile.centreX(), tile.y + 45);
  FoundWindow again = user_->waitForWindow(title, kWindowAppears);
  ASSERT_NE(again.id, 0u) << "the editor did not open from its tile";
  settledGenericEditor(again, "editor-second-track");
  EXPECT_EQ(e2e::differingPixels(controlRows(again), fresh), 0u) << "the new track's plug-in does not show its defaults";
  user_->closeWindow(again.id);
  EXPECT_TRUE(user_->waitForWindowGone(title, kWindowAppears)) << "the editor stayed open";
  ASSERT_NO_FATAL_FAILURE(quitDiscarding());
#endif
}

}  // namespace
