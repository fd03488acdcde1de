#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/SystemInfo.h"
#include "app-frame/CommandManager.h"
#include "app/dialogs/UserMessage.h"
#include "app/mainwindow/DSPStateDump.h"
#include "app/mainwindow/MainWindow.h"
#include "app/project/tests/ProjectTestSupport.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A saved project "Mix" and the main window over it; the user messages the
// window raises are recorded.
class ConsoleDumpTest : public project_test::Fixture {
 protected:
  void SetUp() override {
    project_test::Fixture::SetUp();
    canvas = std::make_unique<UI::Canvas>(String("Tavro7App"), 7000, 5, String("Tavro/Shared/resources"),
                                          String("UI/Layout"));
    host.reset(UI::Native::createHostWindow(canvas.get(), String("Main")));
    window = std::make_unique<UI::MainWindow>(canvas.get(), host.get(), engine.get(), &taskMaster, dsp.get(),
                                              instantiator.get(), nullptr, project.get());
    Command::CommandManager::connectCommandImpl(
        canvas->getCommandManager()->registerCommand(String(UI::UserMessageCommand::kCommandId), {}), nullptr,
        std::function<bool(const Command::CommandInvocation&)>([this](const Command::CommandInvocation& i) {
          if (auto* m = dynamic_cast<const UI::UserMessageCommand*>(&i)) messages.push_back(m->message);
          return true;
        }));
    makeProject();
    folder = project->getProjectFolder().GetPathString().StdString();
    ASSERT_FALSE(folder.empty());
    ASSERT_EQ('/', folder.back());
  }
  void TearDown() override {
    window.reset();
    host.reset();
    canvas.reset();
    project_test::Fixture::TearDown();
  }
  void importThree() { importAndWait(sourcesNamed({"a.wav", "b.wav", "c.wav"}), 3); }
  std::string track(unsigned i) const { return folder + "ExpectedResults.dspstate" + std::to_string(i); }
  std::string buildFile() const { return folder + "BUILDNUM.PROP"; }

  std::unique_ptr<UI::Canvas> canvas;
  std::unique_ptr<UI::Native::HostWindow> host;
  std::unique_ptr<UI::MainWindow> window;
  std::vector<UI::UserMessage> messages;
  std::string folder;
};

TEST_F(ConsoleDumpTest, SaveDSPStateWritesOneFilePerTrackAndTheBuildNumber) {
  importThree();
  window->handleConsoleCommand(String("savedspstate"));
  EXPECT_TRUE(messages.empty());
  for (unsigned i = 0; i < 3; ++i) {
    const std::string text = readFile(track(i));
    ASSERT_FALSE(text.empty()) << i;
    EXPECT_EQ(0u, text.find("\nElement: ")) << i;
    EXPECT_NE('\n', text.back()) << i;
    EXPECT_NE(std::string::npos, text.find("\n\tParam count: ")) << i;
    EXPECT_NE(std::string::npos, text.find(" (Float): ")) << i;
    EXPECT_NE(std::string::npos, text.find(" (Enum): ")) << i;
    EXPECT_EQ(std::string::npos, text.find(" (Bool): 1\n")) << "bools are written as floats";
  }
  EXPECT_FALSE(project_test::exists(track(3)));
  EXPECT_EQ("1299", readFile(buildFile()));
  // The last track stays selected.
  ASSERT_TRUE(project->getSelectedTrack().valid());
  EXPECT_EQ(2u, project->getSelectedTrack().get());
  // The text is the set's as the last track left it.
  EXPECT_EQ(UI::describeDSPState(*dsp->getDSPSet()).StdString(), readFile(track(2)));
}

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
  writeFile(buildFile(), std::string(4096, 'x'));
  writeFile(track(0), std::string(1 << 20, 'x'));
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
  ASSERT_EQ(0, ::mkdir(track(1).c_str(), 0700));
  const UI::DSPStateDumpResult result = UI::dumpProjectDSPStates(*project, *dsp->getDSPSet(), 1299);
  EXPECT_FALSE(result.succeeded());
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
  EXPECT_TRUE(project_test::exists(track(0)));
  EXPECT_FALSE(project_test::exists(track(2)));
}

TEST_F(ConsoleDumpTest, TheVersionTextHasThreeLinesAndTheBugReportItsThreeFields) {
  EXPECT_EQ("Tavro Advanced 7.0b1299\n\n" + Util::GetOSVersionString().StdString() + "\n",
            window->getVersionString().StdString());
  std::map<String, String> fields{{String("refcon"), String("old")}, {String("summary"), String("kept")}};
  window->addBugReportFields(fields);
  const std::map<String, String> expected{{String("refcon"), String("10000")},
                                          {String("summary"), String("kept")},
                                          {String("version"), String("7.0")},
                                          {String("build"), String("1299")}};
  EXPECT_EQ(expected, fields);
}

}  // namespace
