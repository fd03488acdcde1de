// The standalone application told to end from outside (a logout, a shut-down,
// Ctrl+C in its terminal) and started where its folders cannot be written:
// the real program on its own X server, in a private home.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <optional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/AppFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::FoundWindow;
using e2e::ScreenRect;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class AppEndToEndStops : public e2e::AppFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    for (const char* name : {"JACK_DEFAULT_SERVER", "PULSE_SERVER", "PIPEWIRE_REMOTE"})
      ASSERT_EQ(::setenv(name, "e2e-absent", 1), 0);
  }

  fs::path preferences() const { return run_ / "config" / "com.tessaly.tavro7app.json"; }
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
  // Sends the signal and waits for a clean end.
  void endBySignal(int signal) {
    ASSERT_EQ(0, ::kill(app_->pid(), signal));
    const std::optional<int> status = app_->waitForExit(kExitEnds);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 0) << outputTail();
  }
  // A saved project Mix with the track take.wav, opened with the tone added
  // to it (unsaved) and ended by SIGTERM; its state file's text.
  std::string editSavedProjectAndEndBySignal(const fs::path& project) {
    fs::create_directories(project / "Imported Audio Files");
    fs::copy_file(tone_, project / "Imported Audio Files" / "take.wav");
    const std::string saved =
        "<?xml version=\"1.0\" encoding=\"UTF8\"?>\n<State><ProductVersion>7.0</ProductVersion><BuildNumber>1299"
        "</BuildNumber><OpenClip><ClipPath>take.wav</ClipPath><OriginalFilename>take.wav</OriginalFilename>"
        "</OpenClip><SelectedTrack>0</SelectedTrack></State>\n";
    const fs::path tvn = project / "Mix.tvn";
    std::ofstream(tvn, std::ios::binary) << saved;
    startApp({"-p", tvn.string(), "-a", tone_.string()});
    if (HasFatalFailure()) return saved;
    waitForMainWindow();
    if (HasFatalFailure()) return saved;
    EXPECT_TRUE(e2e::waitUntil([&] { return fs::exists(project / "Imported Audio Files" / tone_.filename()); },
                               kWindowAppears))
        << "the tone was not imported into the project";
    waitForStill(main_.rect, "the project with the tone added");
    shot("edited");
    endBySignal(SIGTERM);
    return saved;
  }
};

// Each termination signal ends the program through its normal shut-down
// without a question: it says so in its log, its preferences are on disk
// (written when they changed, before any signal), and its untitled project
// with the tone is left for the next start, which offers it again.
TEST_P(AppEndToEndStops, ATerminationSignalKeepsTheProjectAndThePreferences) {
  const int signal = GetParam();
  const std::string name = signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : signal == SIGHUP ? "SIGHUP" : "SIGQUIT";
  ASSERT_NO_FATAL_FAILURE(prepare("signal-" + name, 2));
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", tone_.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_TRUE(e2e::waitUntil([&] { return fs::exists(untitledAudio()); }, kWindowAppears))
      << "the tone never reached the untitled project's folder";
  ASSERT_TRUE(e2e::waitUntil(
      [&] { return readText(preferences()).find("AnalyticsDayLastOpened") != std::string::npos; }, kWindowAppears))
      << "the preferences changed at the start are not on disk while the program runs";
  waitForStill(main_.rect, "the main window with the tone");
  shot("before-signal");

  ASSERT_NO_FATAL_FAILURE(endBySignal(signal));
  const std::string logged = logs();
  EXPECT_NE(logged.find(name + " received"), std::string::npos) << logged;
  EXPECT_NE(logged.find("[shutdown] done"), std::string::npos) << "no normal shut-down: " << logged;
  ASSERT_TRUE(fs::exists(untitledAudio())) << "the untitled project's audio went";
  // Its settings are kept with it: the state file holds the track and its
  // module settings.
  const std::string kept =
      readText(untitledProjects() / "Untitled Tavro Project" / "Untitled Tavro Project.tvn");
  EXPECT_NE(kept.find("<ClipPath>" + tone_.filename().string() + "</ClipPath>"), std::string::npos) << kept;
  EXPECT_NE(kept.find("<DSPState>"), std::string::npos) << kept;

  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(answer("Interrupted Project", "interrupted-project"));
  waitForStill(main_.rect, "the main window with the project opened again");
  EXPECT_NE(logs().find("[message] Interrupted Project: "), std::string::npos) << "the question is not logged";
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(true));
  EXPECT_EQ(namesIn(untitledProjects()), std::vector<std::string>{}) << "a clean end left folders";
}

// SIGQUIT is the terminal's quit key (Ctrl+\): an end asked for as the others.
INSTANTIATE_TEST_SUITE_P(Signals, AppEndToEndStops, ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM  ? "SIGTERM"
                                              : info.param == SIGINT ? "SIGINT"
                                              : info.param == SIGHUP ? "SIGHUP"
                                                                     : "SIGQUIT");
                         });

// SIGTERM on a saved project with an edit since its save (a file imported):
// the edit is written to a copy beside the project, whose own file stays as
// it was saved, and the next start offers it; Yes opens the project with the
// edit, to be saved or discarded as any other.
TEST_F(AppEndToEndStops, ASignalKeepsASavedProjectsUnsavedEditsBesideItAndTheNextStartOffersThem) {
  ASSERT_NO_FATAL_FAILURE(prepare("signal-saved-project", 2));
  const fs::path project = run_ / "home" / "Documents" / "Mix";
  const fs::path tvn = project / "Mix.tvn";
  std::string saved;
  ASSERT_NO_FATAL_FAILURE(saved = editSavedProjectAndEndBySignal(project));
  EXPECT_EQ(readText(tvn), saved) << "the edits were written over the project";
  const fs::path copy = project / "Mix (unsaved edits).tvn";
  const std::string edits = readText(copy);
  EXPECT_NE(edits.find("<ClipPath>take.wav</ClipPath>"), std::string::npos) << edits;
  EXPECT_NE(edits.find("<ClipPath>" + tone_.filename().string() + "</ClipPath>"), std::string::npos) << edits;
  EXPECT_NE(logs().find("unsaved changes to " + tvn.string() + " kept in " + copy.string()), std::string::npos)
      << logs();
  ASSERT_TRUE(fs::exists(project / "Imported Audio Files" / tone_.filename())) << "the added file went";

  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  const ScreenRect tabs = placeOf(kAppLayout, "Tavro7App Main Window|SessionClipsView|Clip Tabs Scroll View", frame_);
  ASSERT_FALSE(tabs.empty());
  const golden::Pixels none = user_->grab(tabs);
  ASSERT_NO_FATAL_FAILURE(answer("Interrupted Project", "unsaved-edits-offered"));
  EXPECT_TRUE(waitForChange(tabs, none, 200)) << "the project's tracks did not open";
  waitForStill(main_.rect, "the project opened with its edits");
  shot("edits-opened");
  const std::string logged = logs();
  EXPECT_NE(logged.find(tvn.string() + " opened with the unsaved edits kept in " + copy.string()), std::string::npos)
      << logged;
  // The copy stays on offer until the project is saved or closed: a crash
  // now would still leave the edits.
  EXPECT_TRUE(fs::exists(copy)) << "the kept edits went as soon as they were opened";
  EXPECT_EQ(readText(tvn), saved);
  // Modified: the end asks whether to save; closed unsaved, the copy goes.
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(true));
  EXPECT_EQ(readText(tvn), saved);
  EXPECT_FALSE(fs::exists(copy)) << "the kept edits stay after the project was closed";
}

// The same unsaved edits declined at the next start (No): they go, and with
// them the audio only they named; the project and its saved track's audio
// stay as they were saved.
TEST_F(AppEndToEndStops, DeclinedUnsavedEditsGoWithTheAudioOnlyTheyNamed) {
  ASSERT_NO_FATAL_FAILURE(prepare("signal-edits-declined", 2));
  const fs::path project = run_ / "home" / "Documents" / "Mix";
  std::string saved;
  ASSERT_NO_FATAL_FAILURE(saved = editSavedProjectAndEndBySignal(project));
  ASSERT_TRUE(fs::exists(project / "Imported Audio Files" / tone_.filename())) << "the added file went";

  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(answer("Interrupted Project", "unsaved-edits-declined", true));
  waitForStill(main_.rect, "the main window after the edits were declined");
  EXPECT_NE(logs().find("unsaved changes to " + (project / "Mix.tvn").string() + ": the user discards them"),
            std::string::npos)
      << logs();
  EXPECT_FALSE(fs::exists(project / "Mix (unsaved edits).tvn")) << "the declined edits stay";
  EXPECT_FALSE(fs::exists(project / "Imported Audio Files" / tone_.filename()))
      << "the audio only the declined edits named stays";
  EXPECT_TRUE(fs::exists(project / "Imported Audio Files" / "take.wav")) << "the saved track's audio went";
  EXPECT_EQ(readText(project / "Mix.tvn"), saved);
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
}

// The state folder cannot be written (here a file stands in its place, which
// stops root too): the program still takes the file given with -a, into an
// untitled project in the temporary folder, and says what it could not
// write and where, in a message and on standard error.
TEST_F(AppEndToEndStops, AStateFolderThatCannotBeWrittenIsToldAndWorkedAround) {
  ASSERT_NO_FATAL_FAILURE(prepare("unwritable-state", 2));
  fs::remove_all(run_ / "state");
  std::ofstream(run_ / "state") << "not a folder";
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", tone_.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(answer("Log Not Written", "log-not-written"));
  ASSERT_NO_FATAL_FAILURE(answer("Folder Not Writable", "folder-not-writable"));
  const fs::path imported = run_ / "tmp" / "Tessaly Untitled Projects" / "Untitled Tavro Project" /
                            "Imported Audio Files" / tone_.filename();
  EXPECT_TRUE(e2e::waitUntil([&] { return fs::exists(imported); }, kWindowAppears))
      << "the file given with -a was not imported";
  const std::string printed = readText(run_ / "program-output.txt");
  EXPECT_NE(printed.find("log cannot be written in \"" + (run_ / "state").string() + "/Tessaly/Logs/\""),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("Untitled projects cannot be kept in \"" + (run_ / "state").string()), std::string::npos)
      << printed;
  waitForStill(main_.rect, "the main window with the tone");
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
  EXPECT_FALSE(fs::exists(imported.parent_path().parent_path())) << "the untitled project was left behind";
}

}  // namespace
