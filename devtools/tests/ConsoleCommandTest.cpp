#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/Pasteboard.h"
#include "devtools/ConsoleCommand.h"

namespace {

// Records every call the console makes.
struct RecordingDelegate : ConsoleCommand::Delegate {
  UI::Frame* getFrame() override { return nullptr; }
  Util::ConfigFile* getConfigFile() override { return nullptr; }
  void onUnknownCommand(const String& line) override { calls.push_back("unknown:" + line.StdString()); }
  void openPaletteEditor() override { calls.push_back("palette"); }
  void setResourceOverridePath(const String& path) override { calls.push_back("resources:" + path.StdString()); }
  String getVersionText() override { return String("Suite 7.0 (Linux x86_64)"); }
  DSP::AutoDSPSet* getDSPSet() override { return nullptr; }
  DSP::ParamSetImpl* getParamSet() override { return nullptr; }
  void onParamsChanged() override { calls.push_back("params"); }
  void onPresetCommand(unsigned operation, bool flag) override {
    calls.push_back("preset:" + std::to_string(operation) + (flag ? ":true" : ":false"));
  }
  void showScriptConsole() override { calls.push_back("script"); }
  void fillBugReport(std::map<String, String>& fields) override { fields[String("host")] = String("test host"); }

  std::vector<std::string> calls;
};

TEST(ConsoleCommandTest, EachLineReachesItsCommandOrTheDelegate) {
  struct Case {
    const char* line;
    bool known;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"", false, {}},
      {"   ", false, {}},
      {"editpalette", true, {"palette"}},
      {"  editpalette  ", true, {"palette"}},
      {"resourcedir /tmp/skins", true, {"resources:/tmp/skins"}},
      {"resourcedir /tmp/a  b", true, {"resources:/tmp/a b"}},
      {"resourcedir", true, {"resources:"}},
      {"preset status", true, {"preset:0:true"}},
      {"preset saveall", true, {"preset:1:true"}},
      {"preset load", true, {}},
      {"preset", true, {}},
      {"scriptconsole", true, {"script"}},
      {"EditPalette", false, {"unknown:EditPalette"}},
      {"nosuch one two", false, {"unknown:nosuch one two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RecordingDelegate delegate;
    ConsoleCommand::Manager manager(delegate);
    EXPECT_EQ(manager.runCommandLine(String(c.line)), c.known);
    EXPECT_EQ(delegate.calls, c.calls);
  }
}

TEST(ConsoleCommandTest, RegisteredCommandsGetTheWordsAfterTheirName) {
  RecordingDelegate delegate;
  ConsoleCommand::Manager manager(delegate);
  std::vector<std::vector<String>> runs;
  manager.registerCommand(String("echo"), String("Repeats."), [&](const std::vector<String>& args) {
    runs.push_back(args);
  });
  EXPECT_TRUE(manager.hasCommand(String("echo")));
  EXPECT_EQ(manager.getHelp(String("echo")), String("Repeats."));
  EXPECT_TRUE(manager.runCommandLine(String("echo  a\tb ")));
  EXPECT_TRUE(manager.runCommandLine(String("echo")));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (std::vector<String>{String("a"), String("b")}));
  EXPECT_TRUE(runs[1].empty());
  // A second registration replaces the first.
  bool replaced = false;
  manager.registerCommand(String("echo"), String("Other."), [&](const std::vector<String>&) { replaced = true; });
  manager.runCommandLine(String("echo x"));
  EXPECT_TRUE(replaced);
  EXPECT_EQ(runs.size(), 2u);
  EXPECT_TRUE(delegate.calls.empty());
}

TEST(ConsoleCommandTest, VersionAndBugReportGoToTheClipboard) {
  RecordingDelegate delegate;
  ConsoleCommand::Manager manager(delegate);
  Util::SetPasteboardBackend(nullptr);
  ASSERT_TRUE(manager.runCommandLine(String("cv")));
  EXPECT_EQ(Util::GetPasteboardString(nullptr, 1000), String("Suite 7.0 (Linux x86_64)"));

  ASSERT_TRUE(manager.runCommandLine(String("bug the meter  froze")));
  const std::map<String, String> expected = {{String("environment"), String("Suite 7.0 (Linux x86_64)")},
                                             {String("host"), String("test host")},
                                             {String("os"), String("linux")},
                                             {String("summary"), String("the meter froze")}};
  EXPECT_EQ(manager.makeBugReport(String("the meter froze")), expected);
  EXPECT_EQ(Util::GetPasteboardString(nullptr, 1000),
            String("environment=Suite 7.0 (Linux x86_64)\nhost=test host\nos=linux\nsummary=the meter froze\n"));
}

}  // namespace
