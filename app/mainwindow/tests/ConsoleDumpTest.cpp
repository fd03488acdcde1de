/*
 * Tests the console line that dumps the DSP state of a project's tracks, the version and bug
 * report texts, and the mouse gesture that opens the console entry. The first fixture builds the
 * window and a project and records user messages, so a test can compare the files in the project
 * folder with what the user was told. The second fixture adds a host of known size and scripts the
 * platform's events, because the entry field has to be inspected and cancelled while the double
 * click is still being handled.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "TsBase/Util/SystemInfo.h"
#include "app/dialogs/UserMessage.h"
#include "app/mainwindow/DSPStateDump.h"
#include "app/mainwindow/tests/MainWindowSupport.h"
#include "ui/cocoa/InlineEditor.h"

namespace {

// A file that cannot be opened reads as an empty string, so tests that need to tell missing from
// empty ask project_test::exists.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of the statement, so the text is on disk when the call
// returns.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A saved project "Mix" and the main window over it; the user messages the
// window raises are recorded.
class ConsoleDumpTest : public main_window_test::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // A fatal failure in the base SetUp only returns from that method, so it has to be checked
    // here before the window is built.
    if (HasFatalFailure()) return;
    buildWindow();
    Command::CommandManager::connectCommandImpl(
        commands().registerCommand(String(UI::UserMessageCommand::kCommandId), {}), nullptr,
        std::function<bool(const Command::CommandInvocation&)>([this](const Command::CommandInvocation& i) {
          if (auto* m = dynamic_cast<const UI::UserMessageCommand*>(&i)) messages.push_back(m->message);
          return true;
        }));
    makeProject();
    folder = project->getProjectFolder().GetPathString().StdString();
    ASSERT_FALSE(folder.empty());
    // track and buildFile append the file name directly to the folder, which therefore has to end
    // in a slash.
    ASSERT_EQ('/', folder.back());
  }
  void importThree() { importAndWait(sourcesNamed({"a.wav", "b.wav", "c.wav"}), 3); }
  // Numbered from 0: the third track's file ends in "dspstate2".
  std::string track(unsigned i) const { return folder + "ExpectedResults.dspstate" + std::to_string(i); }
  std::string buildFile() const { return folder + "BUILDNUM.PROP"; }

  std::vector<UI::UserMessage> messages;
  std::string folder;
};

TEST_F(ConsoleDumpTest, SaveDSPStateWritesOneFilePerTrackAndTheBuildNumber) {
  importThree();
  window->handleConsoleCommand(String("savedspstate"));
  EXPECT_TRUE(messages.empty());
  for (unsigned i = 0; i < 3; ++i) {
    const std::string text = readFile(track(i));
    // Fatal, because text.back() below needs at least one character.
    ASSERT_FALSE(text.empty()) << i;
    EXPECT_EQ(0u, text.find("\nElement: ")) << i;
    EXPECT_NE('\n', text.back()) << i;
    EXPECT_NE(std::string::npos, text.find("\n\tParam count: ")) << i;
    EXPECT_NE(std::string::npos, text.find(" (Float): ")) << i;
    EXPECT_NE(std::string::npos, text.find(" (Enum): ")) << i;
    EXPECT_EQ(std::string::npos, text.find(" (Bool): 1\n")) << "bools are written as floats";
    // Every parameter line carries its value with six decimals; a bool is 0 or 1.
    const std::regex line("\n\t[^\n]+ \\((Float|Bool|Enum)\\): ([^\n]*)");
    unsigned bools = 0;
    // Each match begins with a newline and its value stops before the next one. That leaves the
    // newline for the following match, so adjacent lines are all visited.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) {
      const std::string type = (*it)[1].str(), value = (*it)[2].str();
      // "-6.000000" passes, while "1" and "0.5" do not.
      EXPECT_TRUE(std::regex_match(value, std::regex("-?[0-9]+\\.[0-9]{6}"))) << type << " " << value;
      if (type == "Bool") {
        ++bools;
        EXPECT_TRUE(value == "0.000000" || value == "1.000000") << value;
      }
    }
    // Without a bool in the text the checks inside the loop would pass without having tested
    // anything.
    EXPECT_GT(bools, 0u) << i;
  }
  // Three tracks are numbered 0 to 2, so a file 3 would be one too many.
  EXPECT_FALSE(project_test::exists(track(3)));
  EXPECT_EQ("1299", readFile(buildFile()));
  // The last track stays selected.
  ASSERT_TRUE(project->getSelectedTrack().valid());
  EXPECT_EQ(2u, project->getSelectedTrack().get());
  // The text is the set's as the last track left it.
  EXPECT_EQ(UI::describeDSPState(*dsp->getDSPSet()).StdString(), readFile(track(2)));
}

// The near misses differ from the command by a space, by case or by a further word. The files are
// looked for after each line, so a failure names the line that caused it.
TEST_F(ConsoleDumpTest, OnlyTheExactLineDumps) {
  importThree();
  for (const char* line : {"savedspstate ", "SaveDSPState", "savedspstate now", " savedspstate", "", "cv"}) {
    window->handleConsoleCommand(String(line));
    EXPECT_FALSE(project_test::exists(track(0))) << line;
    EXPECT_FALSE(project_test::exists(buildFile())) << line;
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(ConsoleDumpTest, ADumpReplacesOlderFilesAndAProjectWithoutTracksWritesOnlyTheBuildNumber) {
  // Both old files are far longer than what replaces them. A dump that overwrote without
  // truncating would leave a tail of x characters behind.
  writeFile(buildFile(), std::string(4096, 'x'));
  writeFile(track(0), std::string(1 << 20, 'x'));
  // No track has been imported yet, so this dump may touch the build number file only.
  EXPECT_TRUE(window->saveDSPState());
  EXPECT_EQ("1299", readFile(buildFile()));
  EXPECT_EQ(std::string(1 << 20, 'x'), readFile(track(0))) << "no track, no track file";

  importThree();
  EXPECT_TRUE(window->saveDSPState());
  const std::string text = readFile(track(0));
  EXPECT_EQ(std::string::npos, text.find("xxxx"));
  EXPECT_EQ(0u, text.find("\nElement: "));
}

// A file that cannot be written stops the dump: the later files are not
// written, and the user is told which file failed and why.
TEST_F(ConsoleDumpTest, AFileErrorStopsTheDumpAndIsShownToTheUser) {
  importThree();
  // A directory at the second track's path makes opening that file for writing fail, whatever
  // rights the test runs with.
  ASSERT_EQ(0, ::mkdir(track(1).c_str(), 0700));
  // Called directly first, to get the failing path and the error text that the window's message is
  // compared with below.
  const UI::DSPStateDumpResult result = UI::dumpProjectDSPStates(*project, *dsp->getDSPSet(), 1299);
  EXPECT_FALSE(result.succeeded());
  // Track 0 was written before track 1 failed; track 2 and the build number come later and must be
  // missing.
  EXPECT_EQ(1u, result.filesWritten);
  EXPECT_EQ(track(1), result.failedPath.StdString());
  EXPECT_FALSE(result.error.IsEmpty());
  EXPECT_FALSE(project_test::exists(track(2)));
  EXPECT_FALSE(project_test::exists(buildFile()));

  ::unlink(track(0).c_str());
  EXPECT_FALSE(window->saveDSPState());
  ASSERT_EQ(1u, messages.size());
  EXPECT_EQ(0u, messages[0].buttons);
  EXPECT_NE(std::string::npos, messages[0].text.StdString().find(track(1))) << messages[0].text.StdString();
  EXPECT_NE(std::string::npos, messages[0].text.StdString().find(result.error.StdString()));
  // The file was removed after the first dump, so finding it again shows that the window's own
  // dump got as far as track 1.
  EXPECT_TRUE(project_test::exists(track(0)));
  EXPECT_FALSE(project_test::exists(track(2)));
}

// The message names the file as it is: a project folder holding "%2" and
// "%1" is not taken for placeholders.
TEST_F(ConsoleDumpTest, TheFailureMessageNamesAPathHoldingPlaceholdersAsItIs) {
  // The new project has no tracks, so the build number is the only file to write and the one that
  // has to fail.
  project->newProject(checked_value<float>(44100.0f), Util::FolderPath(String(root.c_str())), String("Mix %2 %1"),
                      false);
  const std::string odd = project->getProjectFolder().GetPathString().StdString();
  // If the folder's name had lost the placeholders, the rest of the test would prove nothing.
  ASSERT_NE(std::string::npos, odd.find("%2 %1")) << odd;
  ASSERT_EQ(0, ::mkdir((odd + "BUILDNUM.PROP").c_str(), 0700));
  const UI::DSPStateDumpResult result = UI::dumpProjectDSPStates(*project, *dsp->getDSPSet(), 1299);
  ASSERT_EQ(odd + "BUILDNUM.PROP", result.failedPath.StdString());
  EXPECT_FALSE(window->saveDSPState());
  ASSERT_EQ(1u, messages.size());
  // Compared as a whole, so a placeholder replaced anywhere in the path would show.
  EXPECT_EQ(odd + "BUILDNUM.PROP: " + result.error.StdString(), messages[0].text.StdString());
}

TEST_F(ConsoleDumpTest, TheVersionTextHasThreeLinesAndTheBugReportItsThreeFields) {
  // The second line is the main window's "Version" text.
  EXPECT_EQ("Tavro Advanced 7.0b1299\nTavro7App 7.0 b1299\n" + Util::GetOSVersionString().StdString() + "\n",
            window->getVersionString().StdString());
  // One field that has to be replaced and one that has to be left alone; the version and the build
  // are added.
  std::map<String, String> fields{{String("refcon"), String("old")}, {String("summary"), String("kept")}};
  window->addBugReportFields(fields);
  const std::map<String, String> expected{{String("refcon"), String("10000")},
                                          {String("summary"), String("kept")},
                                          {String("version"), String("7.0")},
                                          {String("build"), String("1299")}};
  EXPECT_EQ(expected, fields);
}

}  // namespace

namespace {

// The console entry opens for a Ctrl+Shift+Alt double click in the window's
// 200 x 200 corner; the field is cancelled with Escape as soon as it shows.
class ConsoleGestureTest : public ConsoleDumpTest {
 protected:
  void SetUp() override {
    ConsoleDumpTest::SetUp();
    if (HasFatalFailure()) return;
    // The edges are inclusive: 0 to 799 and 0 to 599 match the 800 x 600 bounds set next.
    openHost(UI::Rect(0, 799, 0, 599));
    window->setBounds(0, 0, 800, 600);
  }
  void TearDown() override {
    // Done before the base class tears down, since queued events hold a plain pointer to the host.
    platform().setModifiers(0);
    platform().clearScript();
    ConsoleDumpTest::TearDown();
  }
  // Whether the double click opened the field, and what it answered.
  std::pair<bool, bool> doubleClick(int x, int y, unsigned flags, bool option) {
    // The option key isn't part of the flags; it is set as the platform's modifier state.
    platform().setModifiers(option ? 0x40 : 0);
    bool opened = false;
    // Everything is queued before the click, in the order it is needed: first this look at the
    // open field, then Escape going down and up to cancel it.
    platform().queueRun([&opened, this] {
      UI::Rect field;
      String text;
      opened = UI::Native::getInlineEditorState(field, text);
      // Kept only when a field opened, so fieldRect holds the last one that did.
      if (opened) fieldRect = field;
    });
    for (UI::Native::ScriptedEvent::Kind kind : {UI::Native::ScriptedEvent::KeyDown, UI::Native::ScriptedEvent::KeyUp}) {
      UI::Native::ScriptedEvent e;
      e.kind = kind;
      e.target = host.get();
      e.key.hasCharacter = true;
      e.key.character = 27;
      platform().queue(std::move(e));
    }
    const bool handled = window->onMouseLeftDoubleClick(UI::Point(x, y), flags);
    // If no field opened, events may still be queued and would reach the next case.
    platform().clearScript();
    return {opened, handled};
  }

  UI::Rect fieldRect;
};

TEST_F(ConsoleGestureTest, OnlyTheFullGestureInTheCornerOpensTheEntry) {
  struct Case {
    int x, y;
    unsigned flags;
    bool option;
    bool opens;
  };
  // The corner covers 0 to 199 in both directions, so 199 opens the entry and 200 does not. The
  // flags need both bits, as 0x20 or 0x10 alone fails, and the last case lacks only the option
  // key.
  const Case cases[] = {{199, 199, 0x30, true, true}, {0, 0, 0x30, true, true},   {200, 0, 0x30, true, false},
                        {0, 200, 0x30, true, false},  {10, 10, 0x20, true, false}, {10, 10, 0x10, true, false},
                        {10, 10, 0x30, false, false}};
  for (const Case& c : cases) {
    const std::pair<bool, bool> r = doubleClick(c.x, c.y, c.flags, c.option);
    EXPECT_EQ(c.opens, r.first) << c.x << "," << c.y << " " << c.flags << " " << c.option;
    if (c.opens) { EXPECT_TRUE(r.second) << c.x << "," << c.y; }
  }
  // The field is 150 wide around (100, 10).
  EXPECT_EQ(150, fieldRect.width());
  // The 1 makes up for the inclusive right edge: edges 25 and 174 give (25 + 174 + 1) / 2 = 100.
  EXPECT_EQ(100, (fieldRect.left + fieldRect.right + 1) / 2);
}

}  // namespace
