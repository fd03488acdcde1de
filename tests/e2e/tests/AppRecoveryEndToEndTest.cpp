// What the next start finds of a run that did not end with its project
// closed: the real program on its own X server, in a private home, ended by
// a signal or killed, its folders changed between the runs as a user's disk
// does (unplugged, read-only, saved over by another run).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/AppFixture.h"
#include "ui/cocoa/tests/XvfbServer.h"

namespace {

namespace fs = std::filesystem;
using e2e::ScreenRect;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sets or clears the immutable flag of a folder, in which even root then
// makes no file (a stand-in for a read-only disk). False when the file
// system or the process cannot.
bool setImmutable(const fs::path& folder, bool on) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

class AppEndToEndRecovery : public e2e::AppFixture {
 protected:
  void SetUp() override {
    for (const char* name : {"JACK_DEFAULT_SERVER", "PULSE_SERVER", "PIPEWIRE_REMOTE"})
      ASSERT_EQ(::setenv(name, "e2e-absent", 1), 0);
  }
  void TearDown() override {
    if (!immutable_.empty()) setImmutable(immutable_, false);
    if (!immutableState_.empty()) setImmutable(immutableState_, false);
    e2e::AppFixture::TearDown();
  }

  void endBySignal(int signal) {
    ASSERT_EQ(0, ::kill(app_->pid(), signal));
    const std::optional<int> status = app_->waitForExit(kExitEnds);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    if (signal != SIGKILL) {
      EXPECT_EQ(*status, 0) << outputTail();
    }
  }
  // A saved project Mix with the track take.wav in the documents; its state
  // file, whose text goes to saved.
  fs::path makeSavedProject(std::string& saved, const std::string& name = "Mix") {
    const fs::path project = run_ / "home" / "Documents" / name;
    fs::create_directories(project / "Imported Audio Files");
    fs::copy_file(tone_, project / "Imported Audio Files" / "take.wav");
    saved =
        "<?xml version=\"1.0\" encoding=\"UTF8\"?>\n<State><ProductVersion>7.0</ProductVersion><BuildNumber>1299"
        "</BuildNumber><OpenClip><ClipPath>take.wav</ClipPath><OriginalFilename>take.wav</OriginalFilename>"
        "</OpenClip><SelectedTrack>0</SelectedTrack></State>\n";
    const fs::path tvn = project / (name + ".tvn");
    std::ofstream(tvn, std::ios::binary) << saved;
    return tvn;
  }
  // The next start on a new X server (the last one gone) offers the edits
  // kept in `copy`; Return opens the project with them, and the end then
  // asks to save them and is told No.
  void nextStartOpensTheKeptEdits(const fs::path& tvn, const fs::path& copy, const std::string& step) {
    ASSERT_NO_FATAL_FAILURE(newXServer());
    ASSERT_NO_FATAL_FAILURE(startApp({}));
    ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
    ASSERT_NO_FATAL_FAILURE(answer("Interrupted Project", step));
    const std::string opened = tvn.string() + " opened with the unsaved edits kept in " + copy.string();
    EXPECT_TRUE(e2e::waitUntil([&] { return logs().find(opened) != std::string::npos; }, kWindowAppears)) << logs();
    waitForStill(main_.rect, "the project opened with its edits");
    ASSERT_NO_FATAL_FAILURE(quitDiscarding(true));
  }
  // A new X server for the next start, the last one gone.
  void newXServer() {
    user_.reset();
    server_ = std::make_unique<xvfb_test::XvfbServer>(std::vector<std::string>{"-screen", "0", screenSize_ + "x24"});
    ASSERT_TRUE(server_->isRunning());
    user_ = std::make_unique<e2e::XUser>(server_->display());
    ASSERT_TRUE(user_->connected());
  }
  // Whether a program holds the project folder's lock.
  static bool folderHeld(const fs::path& project) {
    const int fd = ::open((project / ".in-use").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
  }
  // Kills the program's X server alone, as a display goes when its server
  // crashes or its session ends; the test's own connection goes first.
  void killTheXServer() {
    user_.reset();
    server_->end(SIGKILL);
  }
  // The saved project opened with the tone added to it (unsaved), once the
  // tone is in its folder; the step before the end.
  void openWithTheToneAdded(const fs::path& tvn) {
    ASSERT_NO_FATAL_FAILURE(startApp({"-p", tvn.string(), "-a", tone_.string()}));
    ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
    ASSERT_TRUE(e2e::waitUntil(
        [&] { return fs::exists(tvn.parent_path() / "Imported Audio Files" / tone_.filename()); }, kWindowAppears))
        << "the tone was not imported into the project";
    waitForStill(main_.rect, "the project with the tone added");
    shot("edited");
  }
  // The message of that title as the program logged it; empty when it was
  // not.
  std::string loggedMessage(const std::string& title) const {
    const std::string text = logs();
    const std::string head = "[message] " + title + ": ";
    const size_t at = text.rfind(head);
    if (at == std::string::npos) return std::string();
    return text.substr(at, text.find('\n', at) - at);
  }

  fs::path immutable_;
  fs::path immutableState_;
};

// Unsaved edits kept at a signal: a start while the project's disk is away
// offers nothing and keeps them; once it is back and the project was saved
// again by another run, the next start offers them and says they are older
// than that save. Return answers the safe default, No: the newer save stays
// as it is.
TEST_F(AppEndToEndRecovery, KeptEditsStayUntilTheirDiskIsBackAndAreToldOlderThanALaterSave) {
  ASSERT_NO_FATAL_FAILURE(prepare("kept-edits-away-and-older", 2));
  std::string saved;
  const fs::path tvn = makeSavedProject(saved);
  const fs::path project = tvn.parent_path();
  ASSERT_NO_FATAL_FAILURE(openWithTheToneAdded(tvn));
  ASSERT_NO_FATAL_FAILURE(endBySignal(SIGTERM));
  const fs::path copy = project / "Mix (unsaved edits).tvn";
  ASSERT_TRUE(fs::exists(copy)) << logs();

  // The disk unplugged: the start finds the edits and leaves them.
  const fs::path away = project.parent_path() / "Mix.unplugged";
  fs::rename(project, away);
  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  waitForStill(main_.rect, "the main window with the disk away");
  EXPECT_TRUE(user_->windowsNamed("Interrupted Project").empty()) << "edits offered while their disk is away";
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
  auto notes = [this] {
    size_t count = 0;
    std::error_code ec;
    for (const fs::directory_entry& e :
         fs::directory_iterator(run_ / "state" / "Tessaly" / "Interrupted Projects", ec))
      if (e.path().filename().string().rfind("edits-", 0) == 0) ++count;
    return count;
  };
  EXPECT_EQ(1u, notes()) << "the note of the edits went while their disk was away";
  EXPECT_NE(logs().find("are not offered now: " + project.string() + "/ is not there"), std::string::npos) << logs();

  // Back, and saved over by another run since.
  fs::rename(away, project);
  const std::string newer = saved.substr(0, saved.find("<SelectedTrack>")) + "<SelectedTrack>0</SelectedTrack>"
                            "<SamplingRate>48000</SamplingRate></State>\n";
  std::ofstream(tvn, std::ios::binary) << newer;
  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(answer("Interrupted Project", "older-edits-offered"));
  EXPECT_NE(logs().find("unsaved changes to " + tvn.string() + ": the user discards them"), std::string::npos)
      << "Return took the older edits";
  const std::string message = loggedMessage("Interrupted Project");
  EXPECT_NE(message.find(copy.string()), std::string::npos) << message;
  EXPECT_NE(message.find("saved again after that, so these changes are older than the saved project"),
            std::string::npos)
      << message;
  waitForStill(main_.rect, "the main window after the older edits were declined");
  EXPECT_EQ(readText(tvn), newer) << "the newer save was changed";
  EXPECT_FALSE(fs::exists(copy)) << "the declined edits stay";
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
}

// The X server goes while a saved project has unsaved edits: the program
// ends within the bound, keeping the edits where a signal keeps them, says
// why on its output and in its log, leaves the project's folder free, and
// the next start offers the edits and opens the project with them.
TEST_F(AppEndToEndRecovery, TheDisplayGoneEndsTheProgramWithTheEditsKeptForTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(prepare("display-gone-edits-kept", 2));
  std::string saved;
  const fs::path tvn = makeSavedProject(saved);
  const fs::path project = tvn.parent_path();
  ASSERT_NO_FATAL_FAILURE(openWithTheToneAdded(tvn));
  ASSERT_TRUE(folderHeld(project));
  const std::string display = server_->display();
  killTheXServer();
  const std::optional<int> status = app_->waitForExit(kExitEnds);
  ASSERT_TRUE(status.has_value()) << "the program did not end once its display went\n" << outputTail();
  EXPECT_EQ(*status, 1) << outputTail();
  const fs::path copy = project / "Mix (unsaved edits).tvn";
  ASSERT_TRUE(fs::exists(copy)) << logs();
  EXPECT_EQ(readText(tvn), saved);
  const std::string lost = "the connection to the X server " + display + " was lost";
  const std::string kept = "unsaved changes to " + tvn.string() + " kept in " + copy.string() + " for the next start";
  const std::string output = outputTail(200);
  for (const std::string& told : {lost, kept}) {
    EXPECT_NE(output.find(told), std::string::npos) << told << "\nnot in the output:\n" << output;
    EXPECT_NE(logs().find(told), std::string::npos) << told << "\nnot in the log:\n" << logs();
  }
  EXPECT_EQ(output.find("not waited for"), std::string::npos) << output;
  EXPECT_FALSE(folderHeld(project)) << "the project's folder is still held";
  ASSERT_NO_FATAL_FAILURE(nextStartOpensTheKeptEdits(tvn, copy, "edits-kept-at-the-display's-loss-offered"));
  EXPECT_EQ(readText(tvn), saved);
}

// The X server goes while an untitled project holds a track: the program
// ends within the bound with the project kept, says so, and the next start
// offers it again.
TEST_F(AppEndToEndRecovery, TheDisplayGoneKeepsAnUntitledProjectForTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(prepare("display-gone-untitled-kept", 2));
  const fs::path untitled = run_ / "state" / "Tessaly" / "Untitled Projects" / "Untitled Tavro Project";
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", tone_.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_TRUE(e2e::waitUntil([&] { return fs::exists(untitled / "Imported Audio Files" / tone_.filename()); },
                             kWindowAppears));
  waitForStill(main_.rect, "the untitled project with the tone");
  killTheXServer();
  const std::optional<int> status = app_->waitForExit(kExitEnds);
  ASSERT_TRUE(status.has_value()) << "the program did not end once its display went\n" << outputTail();
  EXPECT_EQ(*status, 1) << outputTail();
  const std::string kept = "untitled project " + untitled.string() + "/ kept for the next start";
  EXPECT_NE(outputTail(200).find(kept), std::string::npos) << outputTail(200);
  EXPECT_NE(logs().find(kept), std::string::npos) << logs();
  const std::string settings = readText(untitled / "Untitled Tavro Project.tvn");
  EXPECT_NE(settings.find("<ClipPath>" + tone_.filename().string() + "</ClipPath>"), std::string::npos) << settings;

  ASSERT_NO_FATAL_FAILURE(newXServer());
  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(answer("Interrupted Project", "untitled-kept-at-the-display's-loss-offered"));
  EXPECT_TRUE(e2e::waitUntil([&] { return logs().find(": the user opens it again") != std::string::npos; },
                             kWindowAppears))
      << logs();
  waitForStill(main_.rect, "the untitled project opened again");
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(true));
}

// The X server goes while the program ends at SIGTERM: the end still comes
// within the bound, the edits the signal kept are the only copy, and the
// next start offers them.
TEST_F(AppEndToEndRecovery, TheDisplayGoneDuringTheEndAtASignalDoesNotHoldTheEnd) {
  ASSERT_NO_FATAL_FAILURE(prepare("display-gone-during-the-end", 2));
  std::string saved;
  const fs::path tvn = makeSavedProject(saved);
  const fs::path project = tvn.parent_path();
  ASSERT_NO_FATAL_FAILURE(openWithTheToneAdded(tvn));
  ASSERT_EQ(0, ::kill(app_->pid(), SIGTERM));
  ASSERT_TRUE(e2e::waitUntil([&] { return logs().find("SIGTERM received") != std::string::npos || !app_->running(); },
                             kExitEnds));
  killTheXServer();
  const std::optional<int> status = app_->waitForExit(kExitEnds);
  ASSERT_TRUE(status.has_value()) << "the program did not end once its display went\n" << outputTail();
  const fs::path copy = project / "Mix (unsaved edits).tvn";
  ASSERT_TRUE(fs::exists(copy)) << logs();
  EXPECT_FALSE(fs::exists(project / "Mix (unsaved edits) 2.tvn")) << "the edits were kept twice";
  EXPECT_EQ(outputTail(200).find("not waited for"), std::string::npos) << outputTail(200);
  EXPECT_FALSE(folderHeld(project)) << "the project's folder is still held";
  ASSERT_NO_FATAL_FAILURE(nextStartOpensTheKeptEdits(tvn, copy, "edits-kept-at-the-signal-offered"));
  EXPECT_EQ(readText(tvn), saved);
}

// The terminal's quit key (SIGQUIT) just after Ctrl+S: the program ends as
// at SIGTERM, leaving no temporary of the save, and the edits are in the
// project's file or kept for the next start, which then offers them.
TEST_F(AppEndToEndRecovery, TheQuitKeyDuringASaveEndsAsSIGTERMDoesWithNothingHalfWritten) {
  ASSERT_NO_FATAL_FAILURE(prepare("quit-key-during-a-save", 2));
  std::string saved;
  const fs::path tvn = makeSavedProject(saved);
  const fs::path project = tvn.parent_path();
  ASSERT_NO_FATAL_FAILURE(openWithTheToneAdded(tvn));
  focusMainWindow();
  user_->key("ctrl+s");
  ASSERT_NO_FATAL_FAILURE(endBySignal(SIGQUIT));
  EXPECT_NE(logs().find("SIGQUIT received: ending without questions"), std::string::npos) << logs();
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(project, ec))
    EXPECT_NE(e.path().filename().string().rfind(".Mix.tvn.", 0), 0u) << "a temporary of the save is left: " << e.path();
  const std::string track = "<ClipPath>" + tone_.filename().string() + "</ClipPath>";
  const fs::path copy = project / "Mix (unsaved edits).tvn";
  if (readText(tvn).find(track) != std::string::npos) {
    EXPECT_FALSE(fs::exists(copy)) << "edits kept of a project saved with them";
    return;
  }
  EXPECT_EQ(readText(tvn), saved) << "the project's file is neither as saved nor with the edits";
  ASSERT_TRUE(fs::exists(copy)) << logs();
  EXPECT_NE(readText(copy).find(track), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(nextStartOpensTheKeptEdits(tvn, copy, "edits-kept-at-the-quit-key-offered"));
}

// A project in a folder whose name holds a line feed: the edits a signal
// keeps beside it are offered at the next start, which opens the project
// with them.
TEST_F(AppEndToEndRecovery, EditsOfAProjectInAFolderNamedWithALineFeedAreOffered) {
  ASSERT_NO_FATAL_FAILURE(prepare("edits-of-a-folder-with-a-line-feed", 2));
  std::string saved;
  const fs::path tvn = makeSavedProject(saved, "N\n1");
  const fs::path project = tvn.parent_path();
  ASSERT_NO_FATAL_FAILURE(openWithTheToneAdded(tvn));
  ASSERT_NO_FATAL_FAILURE(endBySignal(SIGTERM));
  const fs::path copy = project / "N\n1 (unsaved edits).tvn";
  ASSERT_TRUE(fs::exists(copy)) << logs();
  EXPECT_EQ(logs().find("no note for the next start could be made"), std::string::npos) << logs();
  ASSERT_NO_FATAL_FAILURE(nextStartOpensTheKeptEdits(tvn, copy, "edits-of-the-line-feed-folder-offered"));
  EXPECT_EQ(readText(tvn), saved);
  EXPECT_FALSE(fs::exists(copy)) << "the kept edits stay after the project was closed unsaved";
}

// SIGTERM while the project's disk is unplugged: the edits go to the
// program's own state folder, and once the disk is back the next start
// offers them as the newest state, since no save followed them.
TEST_F(AppEndToEndRecovery, EditsKeptWhileTheirDiskWasUnpluggedAreNotToldOlderThanTheSave) {
  ASSERT_NO_FATAL_FAILURE(prepare("kept-edits-of-an-unplugged-disk", 2));
  std::string saved;
  const fs::path tvn = makeSavedProject(saved);
  const fs::path project = tvn.parent_path();
  ASSERT_NO_FATAL_FAILURE(openWithTheToneAdded(tvn));
  const fs::path away = project.parent_path() / "Mix.unplugged";
  fs::rename(project, away);
  ASSERT_NO_FATAL_FAILURE(endBySignal(SIGTERM));
  fs::rename(away, project);
  const fs::path copy = run_ / "state" / "Tessaly" / "Interrupted Projects" / "Mix (unsaved edits).tvn";
  ASSERT_TRUE(fs::exists(copy)) << logs();

  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(answer("Interrupted Project", "unplugged-edits-offered", true));
  const std::string message = loggedMessage("Interrupted Project");
  EXPECT_NE(message.find("kept in \"" + copy.string() + "\""), std::string::npos) << message;
  EXPECT_EQ(message.find("saved again after that"), std::string::npos) << message;
  waitForStill(main_.rect, "the main window after the edits were declined");
  EXPECT_EQ(readText(tvn), saved);
  EXPECT_FALSE(fs::exists(copy)) << "the declined edits stay";
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
}

// SIGTERM while the project's folder takes no file (read-only): the edits go
// to the program's own state folder, the log says where, and the next start
// offers them from there and opens the project with them.
TEST_F(AppEndToEndRecovery, EditsOfAProjectOnAReadOnlyDiskAreKeptInTheStateFolderAndOffered) {
  ASSERT_NO_FATAL_FAILURE(prepare("edits-of-a-read-only-project", 2));
  std::string saved;
  const fs::path tvn = makeSavedProject(saved);
  const fs::path project = tvn.parent_path();
  const fs::path probe = run_ / "immutable-probe";
  fs::create_directories(probe);
  if (!setImmutable(probe, true)) GTEST_SKIP() << "this file system or process sets no immutable folders";
  setImmutable(probe, false);
  ASSERT_NO_FATAL_FAILURE(openWithTheToneAdded(tvn));
  ASSERT_TRUE(setImmutable(project, true));
  immutable_ = project;
  ASSERT_NO_FATAL_FAILURE(endBySignal(SIGTERM));
  setImmutable(project, false);
  immutable_.clear();
  const fs::path copy = run_ / "state" / "Tessaly" / "Interrupted Projects" / "Mix (unsaved edits).tvn";
  const std::string logged = logs();
  EXPECT_NE(logged.find("unsaved changes to " + tvn.string() + " kept in " + copy.string()), std::string::npos)
      << logged;
  const std::string edits = readText(copy);
  EXPECT_NE(edits.find("<ClipPath>" + tone_.filename().string() + "</ClipPath>"), std::string::npos) << edits;
  EXPECT_EQ(readText(tvn), saved);

  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  const ScreenRect tabs = placeOf(kAppLayout, "Tavro7App Main Window|SessionClipsView|Clip Tabs Scroll View", frame_);
  ASSERT_FALSE(tabs.empty());
  const golden::Pixels none = user_->grab(tabs);
  ASSERT_NO_FATAL_FAILURE(answer("Interrupted Project", "edits-in-the-state-folder-offered"));
  EXPECT_NE(loggedMessage("Interrupted Project").find("kept in \"" + copy.string() + "\""), std::string::npos)
      << loggedMessage("Interrupted Project");
  EXPECT_TRUE(waitForChange(tabs, none, 200)) << "the project's tracks did not open";
  waitForStill(main_.rect, "the project opened with its edits");
  EXPECT_NE(logs().find(tvn.string() + " opened with the unsaved edits kept in " + copy.string()), std::string::npos)
      << logs();
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(true));
  EXPECT_EQ(readText(tvn), saved);
  EXPECT_FALSE(fs::exists(copy)) << "the kept edits stay after the project was closed unsaved";
}

// SIGTERM while neither the project's folder nor the state folder takes a
// file (both read-only): the edits cannot be kept, and the next start says
// so, naming the project and where the program tried to keep them. The
// project stays as it was saved, and nothing is offered.
TEST_F(AppEndToEndRecovery, EditsNoFolderTakesAtASignalAreToldLostAtTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(prepare("edits-no-folder-takes", 2));
  std::string saved;
  const fs::path tvn = makeSavedProject(saved);
  const fs::path project = tvn.parent_path();
  const fs::path state = run_ / "state" / "Tessaly";
  const fs::path probe = run_ / "immutable-probe";
  fs::create_directories(probe);
  if (!setImmutable(probe, true)) GTEST_SKIP() << "this file system or process sets no immutable folders";
  setImmutable(probe, false);
  ASSERT_NO_FATAL_FAILURE(openWithTheToneAdded(tvn));
  ASSERT_FALSE(fs::exists(state / "Interrupted Projects"));
  ASSERT_TRUE(setImmutable(project, true));
  immutable_ = project;
  ASSERT_TRUE(setImmutable(state, true));
  immutableState_ = state;
  ASSERT_NO_FATAL_FAILURE(endBySignal(SIGTERM));
  setImmutable(project, false);
  immutable_.clear();
  setImmutable(state, false);
  immutableState_.clear();
  EXPECT_NE(logs().find("unsaved changes to " + tvn.string() + " are not saved"), std::string::npos) << logs();
  EXPECT_EQ(readText(tvn), saved);

  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(answer("Unsaved Changes Lost", "edits-told-lost"));
  const std::string message = loggedMessage("Unsaved Changes Lost");
  for (const std::string& part :
       {"The unsaved changes to the project \"" + tvn.string() + "\" could not be kept when the program last ended",
        "\"" + (project / "Mix (unsaved edits).tvn").string() + "\" (Operation not permitted)",
        "nor in \"" + (state / "Interrupted Projects").string() + "/\"",
        std::string("The project is as it was last saved.")})
    EXPECT_NE(message.find(part), std::string::npos) << part << "\nin: " << message;
  EXPECT_TRUE(user_->windowsNamed("Interrupted Project").empty()) << "lost edits were offered";
  waitForStill(main_.rect, "the main window after the loss was told");
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));

  // Told once.
  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  waitForStill(main_.rect, "the main window at the start after");
  EXPECT_TRUE(user_->windowsNamed("Unsaved Changes Lost").empty()) << "the loss is told at every start";
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
  EXPECT_EQ(readText(tvn), saved);
}

// An untitled project with a track, killed: its state file was never
// written, and the next start's offer says that the settings were not kept.
TEST_F(AppEndToEndRecovery, AKilledUntitledProjectIsOfferedSayingItsSettingsWereNotKept) {
  ASSERT_NO_FATAL_FAILURE(prepare("killed-untitled-settings", 2));
  const fs::path untitled = run_ / "state" / "Tessaly" / "Untitled Projects" / "Untitled Tavro Project";
  ASSERT_NO_FATAL_FAILURE(startApp({"-a", tone_.string()}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_TRUE(e2e::waitUntil([&] { return fs::exists(untitled / "Imported Audio Files" / tone_.filename()); },
                             kWindowAppears));
  waitForStill(main_.rect, "the untitled project with the tone");
  ASSERT_NO_FATAL_FAILURE(endBySignal(SIGKILL));

  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  ASSERT_NO_FATAL_FAILURE(answer("Interrupted Project", "killed-untitled-offered"));
  const std::string message = loggedMessage("Interrupted Project");
  EXPECT_NE(message.find("1 audio file was still open"), std::string::npos) << message;
  EXPECT_NE(message.find("settings (the modules, their values and the tracks' views) could not be kept"),
            std::string::npos)
      << message;
  waitForStill(main_.rect, "the untitled project opened again");
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(true));
}

// Writes killed before their rename: a save's state file temporary beside
// the project (written by the real save, the program then killed) and a
// preferences temporary go at the next plain start; one that another
// running program holds stays.
TEST_F(AppEndToEndRecovery, TemporariesOfKilledWritesGoAtTheNextStartUnlessHeld) {
  ASSERT_NO_FATAL_FAILURE(prepare("killed-writes-temporaries", 2));
  std::string saved;
  const fs::path tvn = makeSavedProject(saved);
  const fs::path project = tvn.parent_path();
  ASSERT_NO_FATAL_FAILURE(openWithTheToneAdded(tvn));
  focusMainWindow();
  user_->key("ctrl+s");
  ASSERT_TRUE(e2e::waitUntil(
      [&] { return readText(tvn).find("<ClipPath>" + tone_.filename().string()) != std::string::npos; },
      kWindowAppears))
      << "the save did not reach the file";
  ASSERT_NO_FATAL_FAILURE(endBySignal(SIGKILL));

  const std::vector<fs::path> left = {project / ".Mix.tvn.Ab12Cd",
                                      run_ / "config" / ".com.tessaly.tavro7app.json.Qw34Er"};
  const fs::path held = project / ".Mix.tvn.Zx98Yw";
  for (const fs::path& file : left) std::ofstream(file) << "<?xml";
  std::ofstream(held) << "<?xml";
  const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(0, ::flock(holder, LOCK_EX | LOCK_NB));

  ASSERT_NO_FATAL_FAILURE(startApp({}));
  ASSERT_NO_FATAL_FAILURE(waitForMainWindow());
  for (const fs::path& file : left)
    EXPECT_TRUE(e2e::waitUntil([&] { return !fs::exists(file); }, kWindowAppears)) << file << " stays";
  EXPECT_TRUE(fs::exists(held)) << "a temporary another program holds was removed";
  ::close(holder);
  waitForStill(main_.rect, "the main window after the start");
  ASSERT_NO_FATAL_FAILURE(quitDiscarding(false));
}

}  // namespace
