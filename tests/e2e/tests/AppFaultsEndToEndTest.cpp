// The standalone application meeting faults as a user meets them: a
// preferences file that no longer reads, a Save As whose audio is gone, a
// program killed while it exports, files of types it does not take and a
// file located for a missing track that is unlike it. The real program on its own X server,
// driven by XTest, in a private home.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/AppFixture.h"
#include "tests/e2e/ToneFile.h"
#include "tests/support/UnreadableAifc.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::FoundWindow;
using e2e::ScreenRect;

constexpr auto kExportStarts = 120s;

// Every frame of a file as libsndfile decodes it, interleaved; empty when it
// cannot open the file.
std::vector<float> soundFileSamples(const fs::path& path, int* channels = nullptr, int* rate = nullptr) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return {};
  std::vector<float> all(size_t(info.frames) * size_t(info.channels));
  all.resize(size_t(sf_readf_float(file, all.data(), info.frames)) * size_t(info.channels));
  sf_close(file);
  if (channels) *channels = info.channels;
  if (rate) *rate = info.samplerate;
  return all;
}

// The File menu's groups (between separators) and items.

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class AppEndToEndFaults : public e2e::AppFixture {
 protected:
  void SetUp() override {
    for (const char* name : {"JACK_DEFAULT_SERVER", "PULSE_SERVER", "PIPEWIRE_REMOTE"})
      ASSERT_EQ(::setenv(name, "e2e-absent", 1), 0);
  }

  fs::path untitledProjects() const { return run_ / "state" / "Tessaly" / "Untitled Projects"; }
  fs::path untitledAudio() const {
    return untitledProjects() / "Untitled Tavro Project" / "Imported Audio Files" / tone_.filename();
  }

  std::vector<std::string> namesIn(const fs::path& folder) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Starts the program with the tone on its command line and waits until the
  // untitled project holds it and the window has settled.
  void startWithTone() {
    ASSERT_NO_FATAL_FAILURE(startApp({"-a", tone_.string()}));
    ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
    ASSERT_TRUE(e2e::waitUntil([&] { return fs::exists(untitledAudio()); }, kWindowAppears))
        << "the tone never reached the untitled project's folder " << untitledProjects();
    waitForStill(main_.rect, "the main window with the tone");
    shot("tone-open");
  }

  // The preferences files kept beside as damaged.
  std::vector<fs::path> keptPreferences() const {
    std::vector<fs::path> kept;
    for (const std::string& name : namesIn(run_ / "config"))
      if (name.rfind("com.tessaly.tavro7app.damaged-", 0) == 0) kept.push_back(run_ / "config" / name);
    return kept;
  }

  // A file made from the tone by ffmpeg with these output options.
  fs::path convertedTone(const std::string& name, const std::string& options) {
    const fs::path made = tone_.parent_path() / name;
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -i '" + tone_.string() + "' " + options + " '" + made.string() + "'";
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    return made;
  }

  // File > Import, the path typed into the dialog's "Go to" box, and Return.
  void importByTyping(const fs::path& path, const std::string& step) {
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(kImportItem, step));
    ASSERT_NO_FATAL_FAILURE(typeIntoGoToBox("Import Audio Files", path, step));
  }

  // The log's line of the message of that title.
  std::string messageLine(const std::string& title) const {
    const std::string logged = logs(), head = "[message] " + title + ": ";
    const size_t at = logged.find(head);
    if (at == std::string::npos) return std::string();
    return logged.substr(at + head.size(), logged.find('\n', at) - at - head.size());
  }

  // Takes the lane's module at that place out by its tile's remove button:
  // tiles 80 by 95 with a gap of 3, their tops "Top Spacing" (10 unless the
  // layout says) below the lane's; the button at (11, 11).
  void removeModule(int place, const std::string& step) {
    const ScreenRect lane = suitePlace("Filter Graph");
    ASSERT_FALSE(lane.empty());
    const std::optional<std::string> spacing = layouts_.property(kSuiteLayout, "Filter Graph", "Top Spacing");
    const int top = spacing ? std::atoi(spacing->c_str()) : 10;
    waitForStill(lane, "the lane before the remove");
    const golden::Pixels before = user_->grab(lane);
    user_->click(lane.x + 3 + 83 * place + 11, lane.y + top + 11);
    ASSERT_TRUE(waitForChange(lane, before, 200)) << "the lane did not change at the remove button";
    waitForStill(lane, "the lane after the remove");
    shot(step);
  }

  // Ctrl+S, and the wait until the state file is written.
  void saveByKeys(const fs::path& stateFile) {
    const fs::file_time_type before = fs::last_write_time(stateFile);
    std::this_thread::sleep_for(20ms);
    focusMainWindow();
    user_->key("ctrl+s");
    EXPECT_TRUE(e2e::waitUntil([&] { return fs::last_write_time(stateFile) != before; }, kWindowAppears))
        << "the project was not written";
  }
};

// The first track's record of a state file, as its text; empty without one.
std::string firstTrackRecord(const std::string& stateFile) {
  const size_t at = stateFile.find("<OpenClip>"), end = stateFile.find("</OpenClip>");
  if (at == std::string::npos || end == std::string::npos || end < at) return std::string();
  return stateFile.substr(at, end - at);
}

// The modules a track's record names in its chain, in order.
std::vector<std::string> recordModules(const std::string& record) {
  const size_t at = record.find("<ElementOrder>"), end = record.find("</ElementOrder>");
  if (at == std::string::npos || end == std::string::npos) return {};
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : record.substr(at + 14, end - at - 14)) {
    const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* found = c ? std::strchr(alphabet, c) : nullptr;
    if (!found) continue;
    bits = (bits << 6) | uint32_t(found - alphabet);
    if ((count += 6) >= 8) {
      count -= 8;
      bytes.push_back(uint8_t(bits >> count));
    }
  }
  // Each entry: a plug-in flag, a 32-bit little-endian name length, the
  // name, and for a plug-in its identity the same way.
  std::vector<std::string> names;
  auto length = [&](size_t p) {
    return uint32_t(bytes[p]) | uint32_t(bytes[p + 1]) << 8 | uint32_t(bytes[p + 2]) << 16 | uint32_t(bytes[p + 3]) << 24;
  };
  for (size_t p = 0; p + 5 <= bytes.size();) {
    const bool plugin = bytes[p] != 0;
    const uint32_t n = length(p + 1);
    if (p + 5 + n > bytes.size()) break;
    names.emplace_back(bytes.begin() + long(p + 5), bytes.begin() + long(p + 5 + n));
    p += 5 + n;
    if (plugin) {
      if (p + 4 > bytes.size()) break;
      p += 4 + length(p);
    }
  }
  return names;
}

// On a 1366 x 768 screen the main window shows its whole layout, smaller,
// within the screen: none of it is cut off, and the Dither and Codec Preview
// tiles at its bottom right open their pages under a click.
TEST_F(AppEndToEndFaults, OnASmallScreenTheWholeWindowShowsAndItsBottomControlsAnswer) {
  screenSize_ = "1366x768";
  ASSERT_NO_FATAL_FAILURE(prepare("small-screen", 2));
  ASSERT_NO_FATAL_FAILURE(startWithTone());
  const ScreenRect screen{0, 0, 1366, 768};
  EXPECT_TRUE(main_.rect.x >= screen.x && main_.rect.y >= screen.y &&
              main_.rect.x + main_.rect.width <= screen.width && main_.rect.y + main_.rect.height <= screen.height)
      << "the window " << main_.rect.width << "x" << main_.rect.height << "+" << main_.rect.x << "+" << main_.rect.y
      << " leaves the screen";
  const std::optional<ScreenRect> layout = layouts_.place("Layout_App_MainWindow", "");
  ASSERT_TRUE(layout.has_value());
  // The whole layout at one scale: as wide and as high as the window.
  const double scale = double(frame_.width) / double(layout->width);
  EXPECT_LT(scale, 1.0);
  EXPECT_NEAR(double(frame_.height), layout->height * scale, 3.0) << "the window cuts the layout";
  // A layout point on the screen.
  auto at = [&](int x, int y) {
    return std::make_pair(frame_.x + int(std::lround(x * scale)), frame_.y + int(std::lround(y * scale)));
  };
  const std::optional<ScreenRect> suite = layouts_.place("Layout_App_MainWindow", "Tavro7App Main Window|Tavro Main Window");
  const std::optional<ScreenRect> tiles = layouts_.place("Layout_TavroMainWindow", "Dither Codec Preview Container");
  const std::optional<ScreenRect> stack = layouts_.place("Layout_TavroMainWindow", "Panel Window Stack");
  ASSERT_TRUE(suite && tiles && stack);
  const auto [stackX, stackY] = at(suite->x + stack->x, suite->y + stack->y);
  const ScreenRect page{stackX, stackY, int(stack->width * scale), int(stack->height * scale)};
  for (int half : {0, 1}) {
    SCOPED_TRACE(half ? "codec preview" : "dither");
    waitForStill(page, "the page before the tile's click");
    const golden::Pixels before = user_->grab(page);
    const auto [x, y] = at(suite->x + tiles->x + tiles->width / 2, suite->y + tiles->y + tiles->height * (1 + 2 * half) / 4);
    user_->click(x, y);
    EXPECT_TRUE(waitForChange(page, before, 2000)) << "the tile's page did not open";
    waitForStill(page, "the tile's page");
    shot(half ? "codec-preview-page" : "dither-page");
  }
  // The save question is drawn at the same scale: its Don't Save button
  // where the scaled layout puts it.
  focusMainWindow();
  user_->key("ctrl+q");
  const FoundWindow ask = user_->waitForWindow("Save Project", kWindowAppears);
  ASSERT_NE(ask.id, 0u) << "no question whether to save the changes";
  waitForStill(ask.rect, "the save question");
  const std::optional<ScreenRect> discard = layouts_.place("Layout_SaveBeforeClosingDialog", "Discard Project Button");
  ASSERT_TRUE(discard.has_value());
  user_->click(ask.rect.x + int(std::lround((discard->x + discard->width / 2) * scale)),
               ask.rect.y + int(std::lround((discard->y + discard->height / 2) * scale)));
  const std::optional<int> status = app_->waitForExit(kExitEnds);
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_EQ(*status, 0) << outputTail();
}

// A preferences file that does not read any more is kept beside under a
// dated name, byte for byte; the program starts from the defaults, says so
// in a message and in its log, and writes a whole file again.
TEST_F(AppEndToEndFaults, ADamagedPreferencesFileIsKeptToldAndReplacedByDefaults) {
  ASSERT_NO_FATAL_FAILURE(prepare("damaged-preferences", 2));
  const fs::path preferences = run_ / "config" / "com.tessaly.tavro7app.json";
  const std::string damaged = "{\"AnyHost\":{\"LastTvnFilesFolder\":{\"Type\":\"String\",\"Value\":\"/home/me/Mas";
  std::ofstream(preferences, std::ios::binary) << damaged;

  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(answer("Preferences Reset", "preferences-reset"));

  const std::vector<fs::path> kept = keptPreferences();
  ASSERT_EQ(kept.size(), 1u) << "the damaged file is not kept beside";
  EXPECT_EQ(readText(kept[0]), damaged);
  const std::string logged = logs();
  EXPECT_NE(logged.find("damaged file " + preferences.string()), std::string::npos) << logged;
  EXPECT_NE(logged.find(kept[0].string()), std::string::npos) << logged;
  EXPECT_NE(logged.find("; starting from the defaults"), std::string::npos) << logged;

  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
  const std::string written = readText(preferences);
  EXPECT_EQ(written.rfind("{", 0), 0u) << "the preferences were not written again: " << written;
  EXPECT_EQ(readText(kept[0]), damaged) << "the kept file was written over";
}

// A preferences file that parses but holds entries of the wrong kind (a
// recent project that is a list, a buffer size that is a word, the hosts'
// layer a list) is kept beside as it was and told once; the entries that
// read stay, and the file written again holds none of the damaged ones.
TEST_F(AppEndToEndFaults, APreferencesFileWithEntriesOfTheWrongKindIsKeptToldAndTheRestKept) {
  ASSERT_NO_FATAL_FAILURE(prepare("wrong-kind-preferences", 2));
  const fs::path preferences = run_ / "config" / "com.tessaly.tavro7app.json";
  const std::string damaged =
      "{\"AnyHost\":{\"LastTvnFilesFolder\":{\"Type\":\"String\",\"Value\":\"/home/me/Masters\"},"
      "\"RecentProject1\":[\"/home/me/Mix.tvn\"],"
      "\"Buffer Size Setting\":{\"Type\":\"Number\",\"Value\":\"banana\"}},\"Hosts\":[1,2]}";
  std::ofstream(preferences, std::ios::binary) << damaged;

  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(answer("Preferences Reset", "preferences-partly-reset"));
  const std::vector<fs::path> kept = keptPreferences();
  ASSERT_EQ(kept.size(), 1u) << "the file is not kept beside";
  EXPECT_EQ(readText(kept[0]), damaged);
  const std::string logged = logs();
  EXPECT_NE(logged.find("Some entries of the preferences file \"" + preferences.string()), std::string::npos)
      << logged;
  EXPECT_NE(logged.find(kept[0].string()), std::string::npos) << logged;
  // The log tells the same: only the damaged entries were dropped.
  EXPECT_NE(logged.find("; the damaged entries are left out, the others kept"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("starting from the defaults"), std::string::npos) << logged;

  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
  const std::string written = readText(preferences);
  EXPECT_NE(written.find("/home/me/Masters"), std::string::npos) << written;
  EXPECT_EQ(written.find("banana"), std::string::npos) << written;
  EXPECT_EQ(written.find("/home/me/Mix.tvn"), std::string::npos) << written;
  // Told once: a second start finds nothing to tell.
  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  waitForStill(main_.rect, "the main window at the second start");
  expectNotTold("Preferences Reset", 0, "at the second start");
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
}

// A Save As whose audio cannot be copied (the project's own copy of the
// track is gone) stops with a message naming the file and why; the working
// project stays open and no copy without audio is left.
TEST_F(AppEndToEndFaults, SaveAsWithoutTheTracksAudioStopsAndKeepsTheProject) {
  ASSERT_NO_FATAL_FAILURE(prepare("save-as-missing-audio", 2));
  ASSERT_NO_FATAL_FAILURE(startWithTone());
  ASSERT_TRUE(fs::remove(untitledAudio()));

  ASSERT_NO_FATAL_FAILURE(saveProjectAs("Copy"));
  ASSERT_NO_FATAL_FAILURE(answer("Save Failed", "save-failed"));
  expectNotTold("File Not Found", 0, "after the failed save: a copy without its audio was opened");

  const std::string logged = logs();
  EXPECT_NE(logged.find(untitledAudio().string() + "\" could not be copied: " + std::strerror(ENOENT)),
            std::string::npos)
      << logged;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(run_, ec))
    EXPECT_FALSE(e.is_directory() && e.path().filename().string().rfind("Copy", 0) == 0)
        << "a copy was left at " << e.path();
  EXPECT_TRUE(fs::is_directory(untitledAudio().parent_path())) << "the working project's folder went";
  EXPECT_TRUE(app_->running()) << outputTail();
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(true));
  EXPECT_EQ(namesIn(untitledProjects()), std::vector<std::string>{}) << "a clean end left folders";
}

// A Save As into a folder so deep that a support file's path in the copy
// passes the system's limit: the save stops with a message that says why,
// the program goes on with the working project and its files, and no part
// of the copy is left.
TEST_F(AppEndToEndFaults, SaveAsWhoseSupportFileCannotBeCopiedSaysWhyAndKeepsTheProject) {
  ASSERT_NO_FATAL_FAILURE(prepare("save-as-support-too-long", 2));
  fs::path deep = run_ / "deep";
  while (deep.string().size() < 3880) deep /= std::string(std::min<size_t>(200, 3900 - deep.string().size()), 'd');
  fs::create_directories(deep);
  ASSERT_TRUE(fs::is_directory(deep));
  std::ofstream(run_ / "config" / "com.tessaly.tavro7app.json", std::ios::binary)
      << "{\"AnyHost\":{\"LastProjectSaveFolder\":{\"Type\":\"String\",\"Value\":\"" << deep.string() << "/\"}}}";
  ASSERT_NO_FATAL_FAILURE(startWithTone());
  const fs::path support = untitledAudio().parent_path() / "Support Files" / (std::string(200, 'n') + ".dat");
  std::ofstream(support, std::ios::binary) << "support bytes";
  ASSERT_TRUE(fs::exists(support));

  ASSERT_NO_FATAL_FAILURE(saveProjectAs("Song"));
  ASSERT_NO_FATAL_FAILURE(answer("Save Failed", "save-failed"));
  // The cause comes before the long paths, in the log's line as on screen.
  const std::string told = messageLine("Save Failed");
  EXPECT_NE(told.find(std::string("could not be copied: ") + std::strerror(ENAMETOOLONG) + ". The file \"" +
                      support.string() + "\""),
            std::string::npos)
      << told;
  EXPECT_TRUE(app_->running()) << outputTail();
  EXPECT_EQ(namesIn(deep), std::vector<std::string>{}) << "a part of the copy was left";
  EXPECT_EQ(readText(support), "support bytes");
  EXPECT_TRUE(fs::exists(untitledAudio())) << "the working project's audio went";
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(true));
}

// A saved project whose folder goes (its disk unplugged): Ctrl+S and an
// export each say the folder is gone, neither makes it again, and once the
// folder is back Ctrl+S writes the project there.
TEST_F(AppEndToEndFaults, AProjectWhoseFolderWentIsToldAndNeverMadeAgain) {
  ASSERT_NO_FATAL_FAILURE(prepare("gone-folder", 2));
  ASSERT_NO_FATAL_FAILURE(startWithTone());
  ASSERT_NO_FATAL_FAILURE(saveProjectAs("U1"));
  fs::path stateFile;
  ASSERT_TRUE(e2e::waitUntil(
      [&] {
        std::error_code ec;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(run_, ec))
          if (e.path().filename() == "U1.tvn" && fs::file_size(e.path(), ec) > 0) stateFile = e.path();
        return !stateFile.empty();
      },
      kWindowAppears))
      << "the project was not saved";
  const fs::path folder = stateFile.parent_path();
  // The saved project opens again from its folder: its track's audio is
  // looked at while the save ends, then opened for good. A menu opened and
  // closed shows the save has ended; the folder goes once the audio is
  // held after that.
  const fs::path audio = folder / "Imported Audio Files" / tone_.filename();
  EXPECT_TRUE(e2e::waitUntil([&] { return programHolds(audio); }, kWindowAppears))
      << "the saved project's track was never opened from its folder";
  ASSERT_NO_FATAL_FAILURE(openAndCloseMenu("after-save"));
  EXPECT_TRUE(e2e::waitUntil([&] { return programHolds(audio); }, kWindowAppears))
      << "the saved project's track did not open from its folder";
  waitForStill(main_.rect, "the main window with the saved project");

  fs::rename(folder, folder.string() + ".unplugged");
  focusMainWindow();
  user_->key("ctrl+s");
  ASSERT_NO_FATAL_FAILURE(answer("Save Failed", "save-folder-gone"));
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(kExportItem, "export"));
  const FoundWindow exporting = user_->waitForWindow("Export Audio", kWindowAppears);
  ASSERT_NE(exporting.id, 0u) << "no export dialog";
  waitForStill(exporting.rect, "the export dialog");
  const ScreenRect start =
      placeOf("Layout_ExportDialog", "Save Button", ScreenRect{exporting.rect.x, exporting.rect.y, 0, 0});
  user_->click(start.centreX(), start.centreY());
  ASSERT_NO_FATAL_FAILURE(answer("Export Not Started", "export-folder-gone"));
  EXPECT_FALSE(fs::exists(folder)) << "the vanished folder was made again";
  const std::string gone = "The project's folder \"" + folder.string() + "/\" is gone";
  const std::string logged = logs();
  EXPECT_NE(logged.find("[message] Save Failed: The project was unable to save.  " + gone), std::string::npos)
      << logged;
  EXPECT_NE(logged.find("[message] Export Not Started: " + gone), std::string::npos) << logged;

  fs::rename(folder.string() + ".unplugged", folder);
  const fs::file_time_type before = fs::last_write_time(stateFile);
  std::this_thread::sleep_for(20ms);
  const size_t failures = messagesTold("Save Failed");
  focusMainWindow();
  user_->key("ctrl+s");
  EXPECT_TRUE(e2e::waitUntil([&] { return fs::last_write_time(stateFile) != before; }, kWindowAppears))
      << "the project was not written once its folder was back";
  expectNotTold("Save Failed", failures, "once the folder was back");
  EXPECT_TRUE(app_->running()) << outputTail();
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
}

// Save As onto the name of a project that is there asks before it saves
// beside it under a numbered name; Yes (Return) saves there.
TEST_F(AppEndToEndFaults, SaveAsOntoATakenNameAsksFirst) {
  ASSERT_NO_FATAL_FAILURE(prepare("save-as-taken", 2));
  ASSERT_NO_FATAL_FAILURE(startWithTone());
  ASSERT_NO_FATAL_FAILURE(saveProjectAs("P7x"));
  const fs::path documents = run_ / "home" / "Documents";
  ASSERT_TRUE(e2e::waitUntil([&] { return fs::exists(documents / "P7x" / "P7x.tvn"); }, kWindowAppears));
  waitForStill(main_.rect, "the main window with the saved project");
  ASSERT_NO_FATAL_FAILURE(saveProjectAs("P7x"));
  ASSERT_NO_FATAL_FAILURE(answer("Name Already Taken", "name-taken"));
  EXPECT_TRUE(e2e::waitUntil([&] { return fs::exists(documents / "P7x-1" / "P7x-1.tvn"); }, kWindowAppears))
      << "not saved beside it after Yes";
  const std::string logged = logs();
  EXPECT_NE(logged.find("[message] Name Already Taken: A project named \"P7x\" is already in \"" +
                        documents.string() + "/\".  Save this one beside it as \"P7x-1\"?"),
            std::string::npos)
      << logged;
  EXPECT_TRUE(app_->running()) << outputTail();
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
}

// A saved project whose disk is unplugged and whose files come back as
// copies (other inodes, other times, as a disk mounted again or a copy put
// back gives them) saves with Ctrl+S; a state file whose bytes another
// program changed is then refused and kept as that program left it.
TEST_F(AppEndToEndFaults, AProjectPutBackAsACopySavesAndOnlyAnotherProgramsChangeIsRefused) {
  ASSERT_NO_FATAL_FAILURE(prepare("copy-put-back", 2));
  ASSERT_NO_FATAL_FAILURE(startWithTone());
  ASSERT_NO_FATAL_FAILURE(saveProjectAs("P1"));
  fs::path stateFile;
  ASSERT_TRUE(e2e::waitUntil(
      [&] {
        std::error_code ec;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(run_, ec))
          if (e.path().filename() == "P1.tvn" && fs::file_size(e.path(), ec) > 0) stateFile = e.path();
        return !stateFile.empty();
      },
      kWindowAppears))
      << "the project was not saved";
  const fs::path folder = stateFile.parent_path();
  const fs::path audio = folder / "Imported Audio Files" / tone_.filename();
  EXPECT_TRUE(e2e::waitUntil([&] { return programHolds(audio); }, kWindowAppears))
      << "the saved project's track was never opened from its folder";
  ASSERT_NO_FATAL_FAILURE(openAndCloseMenu("after-save"));
  waitForStill(main_.rect, "the main window with the saved project");

  const std::string saved = readText(stateFile);
  const fs::path away = folder.string() + ".unplugged";
  fs::rename(folder, away);
  fs::copy(away, folder, fs::copy_options::recursive);
  fs::remove_all(away);
  const fs::file_time_type copied = fs::last_write_time(stateFile) - std::chrono::hours(1);
  fs::last_write_time(stateFile, copied);
  ASSERT_EQ(readText(stateFile), saved);
  const size_t failures = messagesTold("Save Failed");
  focusMainWindow();
  user_->key("ctrl+s");
  EXPECT_TRUE(e2e::waitUntil([&] { return fs::last_write_time(stateFile) != copied; }, kWindowAppears))
      << "the project put back was not written";
  expectNotTold("Save Failed", failures, "for the project put back");

  // Another program's bytes, same length, under the time the save left.
  std::string changed = readText(stateFile);
  ASSERT_FALSE(changed.empty());
  const fs::file_time_type written = fs::last_write_time(stateFile);
  const size_t at = changed.find("<SamplingRate>");
  ASSERT_NE(at, std::string::npos) << changed;
  changed[at + 1] = 's';
  std::ofstream(stateFile, std::ios::binary | std::ios::trunc) << changed;
  fs::last_write_time(stateFile, written);
  focusMainWindow();
  user_->key("ctrl+s");
  ASSERT_NO_FATAL_FAILURE(answer("Save Failed", "save-changed-elsewhere"));
  EXPECT_NE(messageLine("Save Failed").find("was changed by another program"), std::string::npos) << logs();
  EXPECT_EQ(readText(stateFile), changed) << "another program's file was written over";
  EXPECT_TRUE(app_->running()) << outputTail();
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
}

// Save As offers the folder of the last save also when it went with its
// disk: the save says the folder is not there, makes nothing of its path,
// and the dialog comes back with the name typed.
TEST_F(AppEndToEndFaults, SaveAsIntoAFolderThatWentSaysSoAndMakesNothing) {
  ASSERT_NO_FATAL_FAILURE(prepare("save-as-gone-folder", 2));
  const fs::path gone = run_ / "media" / "Unplugged" / "Music";
  std::ofstream(run_ / "config" / "com.tessaly.tavro7app.json", std::ios::binary)
      << "{\"AnyHost\":{\"LastProjectSaveFolder\":{\"Type\":\"String\",\"Value\":\"" << gone.string() << "/\"}}}";
  ASSERT_NO_FATAL_FAILURE(startWithTone());
  ASSERT_NO_FATAL_FAILURE(saveProjectAs("Away"));
  ASSERT_NO_FATAL_FAILURE(answer("Folder Not Found", "folder-gone"));
  // Back in the dialog, which is then cancelled.
  ASSERT_NO_FATAL_FAILURE(
      pressDialogButton("Save Project As...", "Layout_SaveProjectCopyWindow", "Cancel Button", "save-as-again"));
  EXPECT_FALSE(fs::exists(run_ / "media")) << "the path of the folder that went was made";
  EXPECT_EQ(messageLine("Folder Not Found").rfind("The folder \"" + gone.string() + "/\" is not there", 0), 0u)
      << logs();
  EXPECT_TRUE(app_->running()) << outputTail();
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(true));
}

// A file whose name is not UTF-8 (Latin-1 "caf\xE9") is refused when it is
// opened, with a message naming it, so the project never holds a track that
// no save can write.
TEST_F(AppEndToEndFaults, AFileNameThatIsNotUtf8IsRefusedNamingTheFile) {
  ASSERT_NO_FATAL_FAILURE(prepare("latin1-name", 2));
  const fs::path latin1 = tone_.parent_path() / "caf\xE9.wav";
  fs::copy_file(tone_, latin1);
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", latin1.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(answer("File Not Opened", "latin1-refused"));
  const std::string logged = logs();
  // Named byte for byte in a text that can be shown.
  const std::string shown = tone_.parent_path().string() + "/caf\\xE9.wav";
  EXPECT_NE(logged.find("[message] File Not Opened: The file \"" + shown +
                        "\" could not be opened: its name is not UTF-8 text"),
            std::string::npos)
      << logged;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(untitledProjects(), ec))
    EXPECT_NE(e.path().filename(), latin1.filename()) << "copied into the project at " << e.path();
  EXPECT_TRUE(app_->running()) << outputTail();
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
}

// A FLAC file cut short (half its bytes) opens with the audio it holds and
// says so, with the seconds it holds of those its header declares, on screen
// and in the log.
TEST_F(AppEndToEndFaults, AFlacFileCutShortOpensWithWhatItHoldsAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(prepare("cut-flac", 8));
  const fs::path flac = tone_.parent_path() / "cut.flac";
  ASSERT_EQ(0, std::system(("sox '" + tone_.string() + "' '" + flac.string() + "'").c_str()));
  fs::resize_file(flac, fs::file_size(flac) / 2);
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", flac.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(answer("File Shorter Than Its Header", "cut-flac-told"));
  const fs::path copy = untitledProjects() / "Untitled Tavro Project" / "Imported Audio Files" / "cut.flac";
  ASSERT_TRUE(e2e::waitUntil([&] { return fs::exists(copy); }, kWindowAppears)) << "the file was not imported";
  waitForStill(main_.rect, "the main window with the cut file");
  shot("cut-flac-open");
  const std::string logged = logs();
  const std::string said = flac.string() + " is shorter than its header says: it holds ";
  const size_t at = logged.find(said);
  ASSERT_NE(at, std::string::npos) << logged;
  double held = 0.0, declared = 0.0;
  ASSERT_EQ(2, std::sscanf(logged.c_str() + at + said.size(), "%lf s of %lf s", &held, &declared)) << logged;
  EXPECT_GT(held, 1.0);
  EXPECT_LT(held, 7.0);
  EXPECT_DOUBLE_EQ(8.0, declared);
  EXPECT_TRUE(app_->running()) << outputTail();
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(true));
}

// An A-law AIFF-C file, as audio editors write them, named on the command
// line: it is imported, and the audio the program plays (the decoded copy in
// its temporary folder) is the file as libsndfile decodes it, every sample.
TEST_F(AppEndToEndFaults, AnALawAifcFileOpensAsTheSoundFileLibraryDecodesIt) {
  ASSERT_NO_FATAL_FAILURE(prepare("alaw-aifc", 3));
  const fs::path aifc = tone_.parent_path() / "alaw.aif";
  {
    int channels = 0, rate = 0;
    const std::vector<float> pcm = soundFileSamples(tone_, &channels, &rate);
    ASSERT_FALSE(pcm.empty());
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_AIFF | SF_FORMAT_ALAW;
    SNDFILE* file = sf_open(aifc.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(sf_writef_float(file, pcm.data(), sf_count_t(pcm.size()) / channels), sf_count_t(pcm.size()) / channels);
    sf_close(file);
  }
  int channels = 0;
  const std::vector<float> reference = soundFileSamples(aifc, &channels);
  ASSERT_FALSE(reference.empty());
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", aifc.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  const fs::path copy = untitledProjects() / "Untitled Tavro Project" / "Imported Audio Files" / "alaw.aif";
  ASSERT_TRUE(e2e::waitUntil([&] { return fs::exists(copy); }, kWindowAppears))
      << "the file was not imported\n" << logs();
  // The decoded copy, once it is complete.
  std::vector<float> played;
  EXPECT_TRUE(e2e::waitUntil(
      [&] {
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(run_ / "tmp", ec)) {
          const std::string name = e.path().filename();
          if (name.rfind("alaw", 0) != 0 || e.path().extension() != ".wav") continue;
          played = soundFileSamples(e.path());
          if (played.size() >= reference.size()) return true;
        }
        return false;
      },
      kWindowAppears))
      << "no decoded copy of the file\n" << logs();
  waitForStill(main_.rect, "the main window with the A-law file");
  shot("alaw-open");
  ASSERT_EQ(played.size(), reference.size());
  size_t differing = 0;
  for (size_t i = 0; i < played.size(); ++i) differing += played[i] != reference[i];
  EXPECT_EQ(differing, 0u);
  for (const char* title : {"File Not Supported", "File Not Opened", "File Not Imported"})
    EXPECT_TRUE(user_->windowsNamed(title).empty()) << "a message \"" << title << "\" came";
  EXPECT_TRUE(app_->running()) << outputTail();
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(true));
}

// An AIFF-C file of a compression that no decoder reads, named on the
// command line: the message and the log say which compression it holds.
TEST_F(AppEndToEndFaults, AnAifcFileNoDecoderReadsIsRefusedNamingItsCompression) {
  ASSERT_NO_FATAL_FAILURE(prepare("unknown-aifc", 1));
  const fs::path aifc = tone_.parent_path() / "made-up.aif";
  std::ofstream(aifc, std::ios::binary) << test_files::UnreadableAifc();
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", aifc.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(answer("File Not Opened", "unknown-aifc-told"));
  const std::string said = aifc.string() + " not imported: " + test_files::UnreadableAifcWords();
  EXPECT_NE(logs().find(said), std::string::npos) << logs();
  EXPECT_TRUE(app_->running()) << outputTail();
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
}

// A program killed while it exports: at the next start its untitled project
// is offered and opens again, the export's temporary files are gone (but
// not those another running program holds), and a clean end leaves nothing.
TEST_F(AppEndToEndFaults, AKilledProgramsProjectIsOfferedAndItsTemporaryFilesGo) {
  ASSERT_NO_FATAL_FAILURE(prepare("killed-while-exporting", 60));
  ASSERT_NO_FATAL_FAILURE(startWithTone());
  ASSERT_NO_FATAL_FAILURE(chooseFromMenu(kExportItem, "export"));
  const FoundWindow dialog = user_->waitForWindow("Export Audio", kWindowAppears);
  ASSERT_NE(dialog.id, 0u) << "no export dialog";
  waitForStill(dialog.rect, "the export dialog");
  const ScreenRect save = placeOf("Layout_ExportDialog", "Save Button", ScreenRect{dialog.rect.x, dialog.rect.y, 0, 0});
  user_->click(save.centreX(), save.centreY());
  auto renders = [&] {
    std::vector<std::string> found;
    for (const std::string& name : namesIn(run_ / "tmp"))
      if (name.find("_temp.") != std::string::npos || name.find("_temp_resampled.") != std::string::npos)
        found.push_back(name);
    return found;
  };
  ASSERT_TRUE(e2e::waitUntil([&] { return !renders().empty(); }, kExportStarts)) << "the export never started";
  ASSERT_EQ(0, ::kill(app_->pid(), SIGKILL));
  ASSERT_TRUE(app_->waitForExit(kExitEnds).has_value());
  const std::vector<std::string> left = renders();
  ASSERT_FALSE(left.empty());
  ASSERT_TRUE(fs::exists(untitledAudio()));

  // A file of the same kind that another running program holds stays.
  const fs::path held = run_ / "tmp" / "Other_temp.0123abcd";
  std::ofstream(held) << "in use";
  const int lock = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(0, ::flock(lock, LOCK_EX));

  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  EXPECT_EQ(renders(), std::vector<std::string>{held.filename().string()}) << "the killed export's files stay";
  ASSERT_NO_FATAL_FAILURE(answer("Interrupted Project", "interrupted-project"));
  ::close(lock);
  fs::remove(held);
  // Opened again: the tone is the project's track, in its old folder.
  waitForStill(main_.rect, "the main window with the project opened again");
  shot("opened-again");
  EXPECT_TRUE(fs::exists(untitledAudio()));
  EXPECT_NE(logs().find("opened again"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(true));
  EXPECT_EQ(namesIn(untitledProjects()), std::vector<std::string>{}) << "a clean end left folders";
}

// A killed program's untitled project whose audio folder the user made a
// link to a folder of their own: No discards the project and the link, and
// the files the link points to stay. The killed run's session folders go.
TEST_F(AppEndToEndFaults, DiscardingAnInterruptedProjectRemovesALinkInItsFolderAndNotWhatItPointsTo) {
  ASSERT_NO_FATAL_FAILURE(prepare("discard-linked", 2));
  ASSERT_NO_FATAL_FAILURE(startWithTone());
  ASSERT_EQ(0, ::kill(app_->pid(), SIGKILL));
  ASSERT_TRUE(app_->waitForExit(kExitEnds).has_value());
  auto sessions = [&] {
    std::vector<std::string> found;
    for (const std::string& name : namesIn(run_ / "tmp"))
      if (name.size() > 10 && name.compare(name.size() - 10, 10, ".tssession") == 0) found.push_back(name);
    return found;
  };
  ASSERT_FALSE(sessions().empty()) << "the killed run left no session folder";

  const fs::path project = untitledProjects() / "Untitled Tavro Project";
  const fs::path audio = project / "Imported Audio Files";
  const fs::path mine = run_ / "mine";
  fs::rename(audio, mine);
  fs::create_directory_symlink(mine, audio);
  ASSERT_TRUE(fs::exists(mine / tone_.filename()));

  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  const FoundWindow box = user_->waitForWindow("Interrupted Project", kWindowAppears);
  ASSERT_NE(box.id, 0u) << "no \"Interrupted Project\" message";
  waitForStill(box.rect, "the interrupted project message");
  shot("interrupted-linked");
  // "No", left of the default "Yes" in the box's bottom right corner.
  user_->click(box.rect.x + box.rect.width - 20 - 90 - 10 - 45, box.rect.y + box.rect.height - 20 - 12);
  ASSERT_TRUE(user_->waitForWindowGone("Interrupted Project", kWindowAppears));
  EXPECT_TRUE(e2e::waitUntil([&] { return !fs::exists(fs::symlink_status(project)); }, kWindowAppears))
      << "the interrupted project was not discarded";
  EXPECT_TRUE(fs::exists(mine / tone_.filename())) << "the file the link points to went";
  const std::string logged = logs();
  EXPECT_NE(logged.find(project.string() + "/ discarded"), std::string::npos) << logged;
  EXPECT_EQ(sessions(), std::vector<std::string>{}) << "the killed run's session folders stay";
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
}

// A file of a type the program does not import, named by itself on the
// command line or typed into the import dialog's "Go to" box, is told as a
// file that cannot be read is, with the types it takes, on screen and in the
// log; nothing is imported.
TEST_F(AppEndToEndFaults, AFileOfATypeNotImportedIsToldWithTheTypesTaken) {
  ASSERT_NO_FATAL_FAILURE(prepare("type-not-imported", 1));
  const fs::path ogg = convertedTone("song.ogg", "-c:a libvorbis");
  const fs::path m4a = convertedTone("song.m4a", "-c:a aac");
  const std::string taken = "Audio files of the types .wav, .mp3, .aiff, .aif and .flac can be imported.";
  const fs::path imported = untitledAudio().parent_path();

  ASSERT_NO_FATAL_FAILURE(startApp({"-a", ogg.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(answer("File Not Supported", "ogg-told"));
  EXPECT_EQ(messageLine("File Not Supported"), "The file \"" + ogg.string() +
                                                   "\" could not be opened, because it is not a supported audio "
                                                   "file. " + taken)
      << logs();
  EXPECT_NE(logs().find(ogg.string() + " not imported: only files of the types"), std::string::npos) << logs();

  ASSERT_NO_FATAL_FAILURE(importByTyping(m4a, "import-m4a"));
  ASSERT_NO_FATAL_FAILURE(answer("File Not Supported", "m4a-told"));
  EXPECT_NE(logs().find("[message] File Not Supported: The file \"" + m4a.string() +
                        "\" could not be opened, because it is not a supported audio file. " + taken),
            std::string::npos)
      << logs();
  for (const fs::path& file : {ogg, m4a}) EXPECT_FALSE(fs::exists(imported / file.filename())) << file;
  EXPECT_TRUE(app_->running()) << outputTail();
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
}

// An MP3 file cut short (half its bytes) is told by the file the user
// chose, not by the project's working copy of it.
TEST_F(AppEndToEndFaults, AnMp3CutShortIsToldByTheFileTheUserChose) {
  ASSERT_NO_FATAL_FAILURE(prepare("cut-mp3", 8));
  const fs::path mp3 = convertedTone("cut.mp3", "-c:a libmp3lame -b:a 128k");
  fs::resize_file(mp3, fs::file_size(mp3) / 2);
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", mp3.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(answer("File Shorter Than Its Header", "cut-mp3-told"));
  const std::string said = messageLine("File Shorter Than Its Header");
  EXPECT_EQ(said.rfind("The file \"" + mp3.string() + "\" is shorter than its header says", 0), 0u) << said;
  const std::string logged = logs();
  EXPECT_NE(logged.find(mp3.string() + " is shorter than its header says"), std::string::npos) << logged;
  // Only a library's own diagnostics may name the copy it reads.
  std::istringstream lines(logged);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Imported Audio Files/cut.mp3") == std::string::npos) continue;
    EXPECT_EQ(line.find("[sndfile]"), line.find('[')) << line;
  }
  EXPECT_TRUE(app_->running()) << outputTail();
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(true));
}

// A saved project whose track's audio went missing: Locate File with a mono
// file of another length and rate says how it differs and asks; No keeps the
// track missing, Yes makes the file its audio.
TEST_F(AppEndToEndFaults, LocatingAFileUnlikeTheMissingTrackAsksFirst) {
  ASSERT_NO_FATAL_FAILURE(prepare("locate-unlike", 3));
  const fs::path mono = tone_.parent_path() / "mono.wav";
  ASSERT_EQ(0, std::system(("sox -n -r 48000 -c 1 -b 16 '" + mono.string() + "' synth 1 sine 440 gain -6").c_str()));
  ASSERT_NO_FATAL_FAILURE(startWithTone());
  ASSERT_NO_FATAL_FAILURE(saveProjectAs("Song"));
  ASSERT_TRUE(user_->waitForWindowGone("Save Project As...", kWindowAppears));
  fs::path project;
  ASSERT_TRUE(e2e::waitUntil(
      [&] {
        std::error_code ec;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(run_ / "home", ec))
          if (e.path().filename() == "Song.tvn") project = e.path();
        return !project.empty() && fs::exists(project.parent_path() / "Imported Audio Files" / tone_.filename());
      },
      kWindowAppears))
      << "the project was not saved";
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
  const fs::path audio = project.parent_path() / "Imported Audio Files";
  ASSERT_TRUE(fs::remove(audio / tone_.filename()));

  ASSERT_NO_FATAL_FAILURE(startApp({"-p", project.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(answer("Missing Audio", "missing-audio-kept"));
  const ScreenRect tabs = placeOf(kAppLayout, "Tavro7App Main Window|SessionClipsView|Clip Tabs Scroll View", frame_);
  ASSERT_FALSE(tabs.empty());
  waitForStill(main_.rect, "the main window with the missing track");
  auto locate = [&](const std::string& step) {
    // The tab's menu opens in the window at the pointer: "Remove Track",
    // then "Locate File...", 22 high each at the layout's scale.
    const std::optional<ScreenRect> layout = layouts_.place(kAppLayout, "");
    ASSERT_TRUE(layout && layout->width > 0);
    const double scale = double(frame_.width) / double(layout->width);
    const int x = tabs.x + 30, y = tabs.centreY(), item = y + int(std::lround(33 * scale));
    const ScreenRect menu{x, y, int(90 * scale), int(44 * scale)};
    const golden::Pixels before = user_->grab(menu);
    user_->click(x, y, 3);
    ASSERT_TRUE(waitForChange(menu, before, 200)) << "the missing track's tab opened no menu";
    // Off the tab, its tip goes and leaves the item to the pointer.
    user_->moveTo(x + 40, item);
    e2e::waitUntil([&] { return user_->windowsNamed("ToolTip HostWindow").empty(); }, 5s);
    shot(step + "-menu");
    user_->click(x + 40, item);
    ASSERT_NO_FATAL_FAILURE(typeIntoGoToBox("Locate " + tone_.filename().string(), mono, step));
  };

  const std::string unlike = "The file \"" + mono.string() +
                             "\" is not like the audio of the missing track: - it is mono, where the track is "
                             "stereo - it lasts 1.0 s, where the track lasts 3.0 s - its sample rate is 48000 Hz, "
                             "where the track's is 44100 Hz  Use it for the track all the same? No keeps the track "
                             "missing.";
  ASSERT_NO_FATAL_FAILURE(locate("locate-no"));
  ASSERT_NO_FATAL_FAILURE(answer("Different Audio", "different-audio-no"));
  EXPECT_EQ(messageLine("Different Audio"), unlike) << logs();
  EXPECT_NE(logs().find(mono.string() + " not used for the missing track"), std::string::npos) << logs();
  EXPECT_FALSE(fs::exists(audio / mono.filename())) << "No took the file";

  ASSERT_NO_FATAL_FAILURE(locate("locate-yes"));
  ASSERT_NO_FATAL_FAILURE(answer("Different Audio", "different-audio-yes", true));
  EXPECT_TRUE(e2e::waitUntil([&] { return fs::exists(audio / mono.filename()); }, kWindowAppears))
      << "Yes did not take the file";
  waitForStill(main_.rect, "the main window with the located track");
  shot("located");
  EXPECT_TRUE(app_->running()) << outputTail();
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(true));
}

// A saved project whose track's audio file was replaced while it was
// closed. Other bytes or an empty file in its place: the track is kept, said
// unreadable and why, never refused as a file, and a save writes its record
// as it was. Other audio of the same name: it opens with the track's
// settings and the user hears how it differs. The file gone: the chain
// shows the track's settings, and a module taken out there is saved as the
// track's and stands once its audio is back.
TEST_F(AppEndToEndFaults, ATrackWhoseAudioWasReplacedWhileClosedKeepsItsSettings) {
  ASSERT_NO_FATAL_FAILURE(prepare("replaced-audio", 3));
  const fs::path longer = tone_.parent_path() / "longer.wav";
  ASSERT_EQ(0, std::system(("sox -n -r 44100 -c 2 -b 16 '" + longer.string() + "' synth 6 sine 440 gain -20").c_str()));
  ASSERT_NO_FATAL_FAILURE(startWithTone());
  // The track's chain is not the default one: its dynamics goes.
  ASSERT_NO_FATAL_FAILURE(removeModule(1, "dynamics-removed"));
  ASSERT_NO_FATAL_FAILURE(saveProjectAs("Song"));
  ASSERT_TRUE(user_->waitForWindowGone("Save Project As...", kWindowAppears));
  fs::path project;
  ASSERT_TRUE(e2e::waitUntil(
      [&] {
        std::error_code ec;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(run_ / "home", ec))
          if (e.path().filename() == "Song.tvn") project = e.path();
        return !project.empty() && fs::exists(project.parent_path() / "Imported Audio Files" / tone_.filename());
      },
      kWindowAppears))
      << "the project was not saved";
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
  const fs::path audio = project.parent_path() / "Imported Audio Files" / tone_.filename();
  const std::string saved = firstTrackRecord(readText(project));
  ASSERT_EQ(recordModules(saved), (std::vector<std::string>{"Equalizer", "Maximizer"})) << saved;

  const struct {
    const char* step;
    std::string bytes;
    const char* why;
  } unreadable[] = {
      {"random-bytes", std::string("\x5f\x13\xc7\x02\x9e\x41\xd0\x7a\x33\x88\x01\xfe", 12) + std::string(8192, '\xa7'),
       "it is not a supported audio file"},
      {"empty", std::string(), "it is empty"},
  };
  for (const auto& c : unreadable) {
    SCOPED_TRACE(c.step);
    std::ofstream(audio, std::ios::binary | std::ios::trunc) << c.bytes;
    ASSERT_NO_FATAL_FAILURE(startApp({"-p", project.string()}));
    ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
    ASSERT_NO_FATAL_FAILURE(answer("Unreadable Audio", std::string(c.step) + "-kept"));
    // The logs of earlier runs come first.
    EXPECT_NE(logs().find("[message] Unreadable Audio: The audio file of one track is there but cannot be read: \"" +
                          audio.string() + "\": " + c.why +
                          ". The track stays in the project, silent, with its settings, and is saved with it. Its tab, "
                          "marked unreadable, offers Locate File... to point it at the file again.  Remove it from the "
                          "project? No keeps it.\n"),
              std::string::npos)
        << logs();
    waitForStill(main_.rect, "the main window with the unreadable track");
    shot(std::string(c.step) + "-tab");
    ASSERT_NO_FATAL_FAILURE(saveByKeys(project));
    EXPECT_EQ(firstTrackRecord(readText(project)), saved) << "the track's record was not saved as it was";
    EXPECT_EQ(logs().find("[message] File Not Supported"), std::string::npos) << logs();
    EXPECT_TRUE(app_->running()) << outputTail();
    ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
  }

  // Six seconds of audio where the track had three.
  fs::copy_file(longer, audio, fs::copy_options::overwrite_existing);
  ASSERT_NO_FATAL_FAILURE(startApp({"-p", project.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(answer("Changed Audio", "changed-audio"));
  EXPECT_EQ(messageLine("Changed Audio"),
            "The audio file of one track holds other audio than the track held when the project was saved: \"" +
                audio.string() +
                "\" - it lasts 6.0 s, where the track lasts 3.0 s The track plays this audio with the settings it had.")
      << logs();
  EXPECT_TRUE(e2e::waitUntil([&] { return programHolds(audio); }, kWindowAppears)) << "the track did not open";
  ASSERT_NO_FATAL_FAILURE(openAndCloseMenu("changed-audio-open"));
  waitForStill(main_.rect, "the main window with the changed audio");
  shot("changed-audio-open");
  // Saved, the track's chain is as it was; the longer audio is its own now.
  ASSERT_NO_FATAL_FAILURE(saveByKeys(project));
  EXPECT_EQ(recordModules(firstTrackRecord(readText(project))), (std::vector<std::string>{"Equalizer", "Maximizer"}))
      << "the track's settings did not stand on the other audio";
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));

  // The file gone: the maximizer taken out while the track is missing.
  ASSERT_TRUE(fs::remove(audio));
  ASSERT_NO_FATAL_FAILURE(startApp({"-p", project.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(answer("Missing Audio", "missing-kept"));
  waitForStill(main_.rect, "the main window with the missing track");
  ASSERT_NO_FATAL_FAILURE(removeModule(1, "maximizer-removed"));
  ASSERT_NO_FATAL_FAILURE(saveByKeys(project));
  EXPECT_EQ(recordModules(firstTrackRecord(readText(project))), std::vector<std::string>{"Equalizer"})
      << "the edit made while the track was missing was not saved as the track's";
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));

  // Its audio back: the track plays with the chain as edited, which the
  // next save takes from the screen.
  fs::copy_file(longer, audio);
  ASSERT_NO_FATAL_FAILURE(startApp({"-p", project.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  EXPECT_TRUE(e2e::waitUntil([&] { return programHolds(audio); }, kWindowAppears)) << "the track did not open";
  ASSERT_NO_FATAL_FAILURE(openAndCloseMenu("track-back"));
  waitForStill(main_.rect, "the main window with the track back");
  shot("track-back");
  ASSERT_NO_FATAL_FAILURE(saveByKeys(project));
  EXPECT_EQ(recordModules(firstTrackRecord(readText(project))), std::vector<std::string>{"Equalizer"});
  expectNotTold("Changed Audio", 0, "of the audio the track was saved with");
  EXPECT_TRUE(app_->running()) << outputTail();
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
}

// A saved project's track whose audio file changes on disk while the project
// is open: cut, written over with other audio of its length, filled with
// other bytes. An export, a play and a save each tell it as the open tells
// such a file, naming the file and what it is now: nothing is exported from
// it, nothing plays, and the save keeps the project.
TEST_F(AppEndToEndFaults, ATrackFileChangedWhileTheProjectIsOpenIsToldAtExportPlayAndSave) {
  ASSERT_NO_FATAL_FAILURE(prepare("changed-while-open", 3));
  ASSERT_NO_FATAL_FAILURE(startWithTone());
  ASSERT_NO_FATAL_FAILURE(saveProjectAs("Song"));
  ASSERT_TRUE(user_->waitForWindowGone("Save Project As...", kWindowAppears));
  fs::path project;
  ASSERT_TRUE(e2e::waitUntil(
      [&] {
        std::error_code ec;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(run_ / "home", ec))
          if (e.path().filename() == "Song.tvn") project = e.path();
        return !project.empty() && fs::exists(project.parent_path() / "Imported Audio Files" / tone_.filename());
      },
      kWindowAppears))
      << "the project was not saved";
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
  const fs::path audio = project.parent_path() / "Imported Audio Files" / tone_.filename();
  const std::string original = readText(audio);
  ASSERT_GT(original.size(), 44u);
  // Other audio of the tone's format and length.
  const fs::path other = tone_.parent_path() / "other.wav";
  e2e::Tone lower;
  lower.seconds = 3;
  lower.frequency = 440.0;
  ASSERT_TRUE(e2e::writeToneFile(other, lower));
  const std::string otherBytes = readText(other);
  ASSERT_EQ(otherBytes.size(), original.size());
  ASSERT_NE(otherBytes, original);

  // Written in place, as the program holds the file open.
  const auto writeOver = [&](const std::string& bytes) {
    std::fstream f(audio, std::ios::binary | std::ios::in | std::ios::out);
    f.write(bytes.data(), std::streamsize(bytes.size()));
  };
  const struct {
    const char* step;
    std::function<void()> change;
    const char* title;
    std::string said;
  } cases[] = {
      {"cut", [&] { fs::resize_file(audio, original.size() / 2); }, "Changed Audio",
       "\" - it lasts 1.5 s, where the track lasts 3.0 s"},
      {"other-audio", [&] { writeOver(otherBytes); }, "Changed Audio", "\" - it holds other bytes than it did"},
      {"other-bytes",
       [&] {
         std::string noise(original.size(), '\0');
         uint32_t x = 88172645u;
         for (char& b : noise) {
           x ^= x << 13;
           x ^= x >> 17;
           x ^= x << 5;
           b = char(x);
         }
         writeOver(noise);
       },
       "Unreadable Audio", "\": it is not a supported audio file."},
  };
  // The last line of the message of that title that the program logged.
  const auto lastTold = [&](const std::string& title) {
    const std::string logged = logs(), head = "[message] " + title + ": ";
    const size_t at = logged.rfind(head);
    if (at == std::string::npos) return std::string();
    return logged.substr(at + head.size(), logged.find('\n', at) - at - head.size());
  };
  const auto audioFiles = [&] {
    std::set<fs::path> all;
    std::error_code ec;
    for (const char* folder : {"home", "tmp", "data"})
      for (const fs::directory_entry& e : fs::recursive_directory_iterator(run_ / folder, ec)) {
        const std::string ext = e.path().extension();
        if (ext == ".wav" || ext == ".aif" || ext == ".aiff" || ext == ".part") all.insert(e.path());
      }
    return all;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    {
      std::ofstream(audio, std::ios::binary | std::ios::trunc) << original;
    }
    ASSERT_NO_FATAL_FAILURE(startApp({"-p", project.string()}));
    ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
    EXPECT_TRUE(e2e::waitUntil([&] { return programHolds(audio); }, kWindowAppears)) << "the track did not open";
    ASSERT_NO_FATAL_FAILURE(openAndCloseMenu(std::string(c.step) + "-open"));
    waitForStill(main_.rect, "the main window with the project");
    c.change();
    const std::string named = "\"" + audio.string() + c.said;

    const std::set<fs::path> before = audioFiles();
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(kExportItem, std::string(c.step) + "-export"));
    const FoundWindow exporting = user_->waitForWindow("Export Audio", kWindowAppears);
    ASSERT_NE(exporting.id, 0u) << "no export dialog";
    waitForStill(exporting.rect, "the export dialog");
    const ScreenRect save =
        placeOf("Layout_ExportDialog", "Save Button", ScreenRect{exporting.rect.x, exporting.rect.y, 0, 0});
    user_->click(save.centreX(), save.centreY());
    ASSERT_NO_FATAL_FAILURE(answer(c.title, std::string(c.step) + "-export-told"));
    std::string told = lastTold(c.title);
    EXPECT_NE(told.find(named), std::string::npos) << told;
    EXPECT_NE(told.find("Nothing is exported"), std::string::npos) << told;
    waitForTasksToEnd("after the export");
    EXPECT_EQ(audioFiles(), before) << "an export was written from the changed file";

    const size_t silent = messagesTold(kSilentOutputNotice);
    focusMainWindow();
    user_->key("space");
    ASSERT_NO_FATAL_FAILURE(answer(c.title, std::string(c.step) + "-play-told"));
    told = lastTold(c.title);
    EXPECT_NE(told.find(named), std::string::npos) << told;
    EXPECT_NE(told.find("Nothing is played"), std::string::npos) << told;
    expectNotTold(kSilentOutputNotice, silent, "after the refused play");

    ASSERT_NO_FATAL_FAILURE(saveByKeys(project));
    ASSERT_NO_FATAL_FAILURE(answer(c.title, std::string(c.step) + "-save-told"));
    told = lastTold(c.title);
    EXPECT_NE(told.find(named), std::string::npos) << told;
    EXPECT_NE(told.find("The project is saved"), std::string::npos) << told;
    expectNotTold("Save Failed", 0, "after the save");
    EXPECT_EQ(messagesTold(c.title), 3u);
    EXPECT_TRUE(app_->running()) << outputTail();
    ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
  }
}

}  // namespace
