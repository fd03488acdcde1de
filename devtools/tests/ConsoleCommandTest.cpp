/*
 * Sends console lines to a ConsoleCommand::Manager and checks what comes out: message boxes, calls
 * to the delegate, pasteboard text, opened URLs, files and stored preferences. The fixture's run
 * prepares answers for the boxes, executes one line and returns the boxes that were shown, while
 * RecordingDelegate and the URL opener keep the rest in lists and counters. Timer tests hand the
 * run loop a time of their own, so nothing waits. The manager works on the delegate and on what a
 * test lends to it, so it must go before those do.
 */
#include "devtools/ConsoleCommand.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "devtools/tests/ConsoleTestSupport.h"
#include "dsp/blocks/BufferProfiler.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/core/Canvas.h"
#include "ui/core/RunLoop.h"
#include "ui/design/mode/tests/StandInDesignAid.h"
#include "ui/graphics/HotDraw.h"
#include "ui/panels/modules/ParamPanel.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

using console_test::Box;

namespace {

// Lists keep their entries in the order of the calls. The frame, set and params pointers are
// borrowed and may be null, so a test that lends a local object has to take it back before that
// object ends.
struct RecordingDelegate : ConsoleCommand::Delegate {
  UI::Frame* getFrame() override { return frame; }
  Util::ConfigFile* getConfigFile() override { return &preferences; }
  void handleConsoleCommand(const String& line) override { unknown.push_back(line.StdString()); }
  void showPaletteEditor() override { ++paletteEditors; }
  void setResourceDirectory(const checked_value<Util::FolderPath>& folder) override {
    // A cleared setting is recorded as "<unset>", which keeps it apart from a call that was not
    // made at all and from a real path.
    folders.push_back(folder.valid() ? folder.get().GetPathString().StdString() : std::string("<unset>"));
  }
  String getVersionString() override { return String("Suite 7.0.1\nHost 2.3\n"); }
  DSP::DSPSetBase* getDSPSet() override { return set; }
  DSP::ParamSetImpl* getParamSet() override {
    // Counts the request even when params is null, as it is throughout these tests.
    ++paramSetRequests;
    return params;
  }
  void onParamsChanged() override {}
  void handlePresetCommand(int action, bool flag) override { presets.push_back({action, flag}); }
  void showScriptConsole() override { ++scriptConsoles; }
  void addBugReportFields(std::map<String, String>& fields) override {
    fields[String("build")] = String("1299");
    fields[String("version")] = String("7.0.1");
  }

  UI::Frame* frame = nullptr;
  // A store of its own, so a bug URL set by a test does not land in the shared store that the
  // design switches write to.
  Util::ConfigFile preferences{String("com.tessaly.console-test")};
  DSP::DSPSetBase* set = nullptr;
  DSP::ParamSetImpl* params = nullptr;
  std::vector<std::string> unknown, folders;
  std::vector<std::pair<int, bool>> presets;
  int paletteEditors = 0, scriptConsoles = 0, paramSetRequests = 0;
};

class ConsoleCommandTest : public widget_test::WidgetFixture {
 protected:
  ConsoleCommandTest() {
    // Fills the process-wide resource manager, whose list the resource directory test needs to be
    // non-empty.
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    delegate.frame = frame;
    manager.reset(new ConsoleCommand::Manager(delegate));
    // Takes the place of a browser: the URL is kept and reported as opened. The opener captures
    // the fixture, so the manager must not outlive it.
    manager->setURLOpener([this](const String& url) {
      urls.push_back(url.StdString());
      return true;
    });
    console_test::clearPasteboard();
  }
  ~ConsoleCommandTest() override {
    // urls and answers are declared after the manager and would be destroyed before it. Dropping
    // it here ends it while the members its opener and boxes use still exist.
    manager.reset();
    for (const std::string& f : scratch) std::filesystem::remove_all(f);
  }
  std::vector<Box> run(const std::string& line, const std::string& button = std::string()) {
    // The answers must be ready beforehand, because the boxes open while executeCommand is still
    // running. Eight is more than needed: the lines in these tests show two boxes at most.
    answers.answer(8, button);
    manager->executeCommand(String(line));
    return answers.take();
  }
  std::string scratchFolder() {
    char pattern[] = "/tmp/tavro-console-XXXXXX";
    // The folder is noted at once, so the destructor removes it with all that a test put below it,
    // even when an assertion ends the test early.
    scratch.push_back(mkdtemp(pattern));
    return scratch.back();
  }

  RecordingDelegate delegate;
  std::unique_ptr<ConsoleCommand::Manager> manager;
  console_test::BoxAnswers answers;
  std::vector<std::string> urls, scratch;
};

TEST_F(ConsoleCommandTest, HelpListsTheTableInByteOrderAndShowsOneCommand) {
  std::vector<std::string> expected = {"bug",          "comptodefault", "comptoseed",  "crash2001",        "crash2002",
                                       "cv",           "default",       "designaid",   "disabledesign",    "dumpparams",
                                       "editpalette",  "enabledesign",  "help",        "hotdraw",          "parampanel",
                                       "perf",         "preset",        "preventdesign", "preventdesignoff", "resourcedir",
                                       "scramble",     "scriptconsole", "snapshot"};
#ifndef TAVRO_DEVELOPER_COMMANDS
  // Commands that end the process exist only in developer builds.
  expected.erase(expected.begin() + 3, expected.begin() + 5);
#endif
  std::vector<std::string> names;
  for (const String& n : manager->getCommandNames()) names.push_back(n.StdString());
  EXPECT_EQ(expected, names);

  // Built from expected after the erase above, so the text fits builds with and without the
  // developer commands.
  std::string list = "Type \"help <command>\" for more information on a command:\n";
  for (const std::string& n : expected) list += n + "\n";
  struct Case {
    const char* line;
    const char* title;
    std::string text;
    int alertStyle;
  } cases[] = {
      {"help", "Console Commands List", list, UI::Native::alertStyleForIndex(0)},
      {"help cv", "Console Command Help for \"cv\"",
       "Copies the plugin's version, the host's version, and the platform's version string to the clipboard, "
       "suitable for pasting into bugs.",
       UI::Native::alertStyleForIndex(0)},
      {"help  cv", "Console Command Help", "\" cv\" is not a console command.", UI::Native::alertStyleForIndex(2)},
      {"help ", "Console Command Help", "\"\" is not a console command.", UI::Native::alertStyleForIndex(2)},
  };
  // One blank ends the word "help" and the rest is the name as typed. So "help  cv" asks for " cv"
  // and "help " asks for the empty name, and both are unknown.
  for (const Case& c : cases) {
    const std::vector<Box> boxes = run(c.line);
    ASSERT_EQ(1u, boxes.size()) << c.line;
    EXPECT_EQ(c.title, boxes[0].title) << c.line;
    EXPECT_EQ(c.text, boxes[0].text) << c.line;
    EXPECT_EQ(c.alertStyle, boxes[0].alertStyle) << c.line;
  }
  EXPECT_EQ("Sets all parameters to their default values. Usage: default [session|config|all] [random seed]",
            manager->getHelp(String("default")).StdString());
}

TEST_F(ConsoleCommandTest, LinesReachTheirHandlerWholeOrGoToTheDelegate) {
  std::vector<std::string> seen;
  EXPECT_TRUE(manager->addCommand(String("echo"), String("Echo."),
                                  [&seen](const String& line) { seen.push_back(line.StdString()); }));
  // A name already taken and a name with a blank are both refused, and a refusal changes nothing:
  // the help text of "echo" is still the first one.
  EXPECT_FALSE(manager->addCommand(String("echo"), String("Again."), nullptr));
  EXPECT_FALSE(manager->addCommand(String("two words"), String("No."), nullptr));
  EXPECT_FALSE(manager->hasCommand(String("two words")));
  EXPECT_EQ("Echo.", manager->getHelp(String("echo")).StdString());

  // Names match exactly, from the first byte and with regard to case, so " help", "HELP" and
  // "Echo" go to the delegate. A handler gets the line whole, with its double and trailing blanks.
  for (const char* line : {"echo", "echo  a b ", "HELP", " help", "", "nope x", "Echo"}) run(line);
  EXPECT_EQ((std::vector<std::string>{"echo", "echo  a b "}), seen);
  EXPECT_EQ((std::vector<std::string>{"HELP", " help", "", "nope x", "Echo"}), delegate.unknown);

  run("editpalette now");
  run("scriptconsole");
  EXPECT_EQ(1, delegate.paletteEditors);
  EXPECT_EQ(1, delegate.scriptConsoles);
}

TEST_F(ConsoleCommandTest, HotDrawAndPresetTakeTheirWordsWithoutRegardToCase) {
  struct HotDrawCase {
    const char* line;
    int mode;
    bool textOnly;
  } hotDraw[] = {
      {"hotdraw ON", 3, false},          {"hotdraw   caps ", 1, false}, {"hotdraw on extra", 1, false},
      {"hotdraw textonly 1", 1, true},   {"hotdraw textonly true", 1, true},
      {"hotdraw TextOnly 0", 1, false},  {"hotdraw cursor", 2, false},  {"hotdraw sometimes", 2, false},
      {"hotdraw off", 0, false},
  };
  // The mode and the text flag are globals that carry over, so the rows depend on their order.
  // "hotdraw on extra" is not understood and keeps the 1 set by "caps", where "on" would give 3;
  // "hotdraw sometimes" keeps the 2 of "cursor" in the same way. The last row puts the mode back
  // to 0.
  for (const HotDrawCase& c : hotDraw) {
    run(c.line);
    EXPECT_EQ(c.mode, UI::hotDrawMode) << c.line;
    EXPECT_EQ(c.textOnly, UI::hotDrawTextOnly) << c.line;
  }

  for (const char* line : {"preset status", "preset  SAVEALL", "preset verbose on", "preset verbose OFF", "preset",
                           "preset verbose", "preset status now", "preset load"})
    EXPECT_TRUE(run(line).empty()) << line;
  // Four of the eight lines are understood: status gives 0, saveall 1 and verbose 2 with its flag.
  // The others, with a missing, extra or unknown word, are dropped without a box or a call.
  EXPECT_EQ((std::vector<std::pair<int, bool>>{{0, true}, {1, true}, {2, true}, {2, false}}), delegate.presets);
}

TEST_F(ConsoleCommandTest, BugOpensTheEndpointWithEncodedFields) {
  // A stored URL would win over both endpoints tested next, so one left in the store must go
  // first.
  delegate.preferences.RemoveKey(String("BugReportURL"));
  run("bug");
  manager->setBugEndpoint(String("https://bugs.example.test/new?"));
  run("bug Gain + knob & meter");
  ASSERT_EQ(2u, urls.size());
  // White space of every kind becomes "+"; all but letters and digits is encoded.
  const std::string environment = "environment=Suite+7%2E0%2E1+Host+2%2E3+";
  // Fields follow in the order of their keys, not in the order they were added. The line break
  // that ends the version string becomes the "+" at the end of environment, and a bare "bug" still
  // sends an empty summary.
  EXPECT_EQ(std::string(ConsoleCommand::Manager::kDefaultBugEndpoint) + "build=1299&" + environment +
                "&os=linux&summary=&version=7%2E0%2E1",
            urls[0]);
  EXPECT_EQ("https://bugs.example.test/new?build=1299&" + environment +
                "&os=linux&summary=Gain+%2B+knob+%26+meter&version=7%2E0%2E1",
            urls[1]);

  // The stored setting wins over the built-in endpoint.
  delegate.preferences.SetString(String("BugReportURL"), String("https://tracker.example.test/report?"));
  run("bug x");
  ASSERT_EQ(3u, urls.size());
  // rfind with position 0 can match only at the front, so a result of 0 means that the URL starts
  // with this text.
  EXPECT_EQ(0u, urls[2].rfind("https://tracker.example.test/report?build=1299&", 0)) << urls[2];
  // The store outlasts the fixture's ConfigFile object, so the key is taken out again for later
  // runs.
  delegate.preferences.RemoveKey(String("BugReportURL"));
}

TEST_F(ConsoleCommandTest, VersionAndParameterListGoToThePasteboard) {
  EXPECT_TRUE(run("cv").empty());
  EXPECT_EQ("Suite 7.0.1\nHost 2.3\n", console_test::pasteboardText());

  // Without a set nothing is dumped.
  console_test::clearPasteboard();
  EXPECT_TRUE(run("dumpparams").empty());
  // A cleared pasteboard reads as "-", so this shows that the command put nothing there.
  EXPECT_EQ("-", console_test::pasteboardText());

  eq_panel_test::FakeProductSet product(canvas.get());
  delegate.set = &product.set();
  const std::vector<Box> boxes = run("dumpparams");
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Params Dumped!", boxes[0].title);
  EXPECT_EQ("WooHa, it worked! Paste your params list into Excel.", boxes[0].text);
  const std::string text = console_test::pasteboardText();
  EXPECT_EQ(ConsoleCommand::Manager::makeParamListText(product.set()).StdString(), text);
  // "element: param", element, param; one line each.
  std::istringstream lines(text);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    // A line without any tab is caught as well: tab1 is then npos, tab1 + 1 wraps round to 0, and
    // the second search also ends in npos.
    const size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
    ASSERT_NE(std::string::npos, tab2) << line;
    const std::string element = line.substr(tab1 + 1, tab2 - tab1 - 1), param = line.substr(tab2 + 1);
    EXPECT_EQ(element + ": " + param, line.substr(0, tab1));
  }
  // The loop above would pass on an empty text, so the number of lines is checked too.
  EXPECT_GT(count, 50);
  EXPECT_NE(std::string::npos, text.find("ElementChain: Dynamic EQAux: Band 1 Attack\tElementChain\tDynamic EQAux: Band 1 Attack\n"));
  EXPECT_EQ(2, delegate.paramSetRequests);
  // The set belongs to product, which ends with this test, while the delegate and the manager live
  // on until the fixture is destroyed.
  delegate.set = nullptr;
}

namespace {
// The profiler's time in seconds, moved on by the test's block. It is a global because the clock
// is a plain function, which cannot capture a local.
double g_profilerNow = 0;
double profilerClock() { return g_profilerNow; }
}  // namespace

// The manager's own timer turns a dropout that a profiler of the process's
// registry flagged into one warning box; a block within its budget shows
// nothing.
TEST_F(ConsoleCommandTest, ItsTimerShowsTheDropoutsTheProfilersFlagged) {
  UI::RunLoop& loop = *UI::RunLoop::current();
  // Each turn lies one interval and a bit after the last.
  UI::RunLoop::Clock::time_point at = UI::RunLoop::Clock::now();
  // The time is moved on from the last turn and not read afresh, because turns follow each other
  // within moments of real time and the repeating timer would not be due again.
  const auto turn = [&] {
    answers.answer(2);
    at += std::chrono::milliseconds(ConsoleCommand::Manager::kDropoutAlertIntervalMs + 100);
    loop.runDueTimers(at);
    return answers.take();
  };
  DSP::BufferProfiler profiler(String("Console Test Engine"), checked_value<unsigned>(),
                               checked_value<float>(48000.0f));
  profiler.SetClock(&profilerClock);
  // A percentage of the block's budget. Of 10 ms, the block of 1 ms uses 10% and stays below 85;
  // the one of 9 ms uses 90% and is flagged.
  profiler.SetThreshold(85.0f);
  profiler.SetAlertsEnabled(true);
  // 480 frames at 48 kHz: 10 ms.
  const auto block = [&](double seconds) {
    profiler.Begin(480, true);
    g_profilerNow += seconds;
    profiler.End();
  };
  block(0.001);
  EXPECT_TRUE(turn().empty());

  block(0.009);
  ASSERT_TRUE(profiler.IsDropoutPending());
  const std::vector<Box> boxes = turn();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Dropout Detected", boxes[0].title);
  EXPECT_EQ("Profiler 'Console Test Engine' detected CPU usage 90.0%. 480 samples took 9.00 ms, 100% CPU = 10.00 ms @ "
            "48000 Hz",
            boxes[0].text);
  // Showing the box also takes the flag back, which is why the next turn finds nothing.
  EXPECT_FALSE(profiler.IsDropoutPending());
  EXPECT_TRUE(turn().empty()) << "each dropout is shown once";
}

TEST_F(ConsoleCommandTest, DeferredMessagesShowOneAtATime) {
  UI::RunLoop& loop = *UI::RunLoop::current();
  // One message can wait at a time. "Second" arrives while "First" is pending and is dropped, as
  // the single box below shows.
  manager->showMessageLater(String("First"), String("one"));
  manager->showMessageLater(String("Second"), String("two"));
  EXPECT_TRUE(manager->hasPendingMessage());
  EXPECT_TRUE(answers.take().empty());

  answers.answer(1);
  // Queued while the first is on screen: dropped.
  answers.platform().queueRun([this] { manager->showMessageLater(String("Third"), String("three")); });
  answers.answer(1);
  // A time slightly ahead makes the deferred message due without a sleep.
  loop.runDueTimers(UI::RunLoop::Clock::now() + std::chrono::milliseconds(10));
  std::vector<Box> boxes = answers.take();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("First", boxes[0].title);
  EXPECT_EQ("one", boxes[0].text);
  EXPECT_FALSE(manager->hasPendingMessage());

  // With the first box closed the place is free again, so a new message is taken.
  manager->showMessageLater(String("Later"), String("again"));
  answers.answer(1);
  loop.runDueTimers(UI::RunLoop::Clock::now() + std::chrono::milliseconds(10));
  boxes = answers.take();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Later", boxes[0].title);
}

TEST_F(ConsoleCommandTest, ResourceDirSetsClearsOrDumpsIntoANewFolder) {
  const std::string existing = scratchFolder();
  EXPECT_TRUE(run("resourcedir").empty());
  EXPECT_TRUE(run("resourcedir " + existing).empty());
  // The bare command clears the setting, and a folder that exists is taken without a question. The
  // path reaches the delegate with a slash at its end.
  EXPECT_EQ((std::vector<std::string>{"<unset>", existing + "/"}), delegate.folders);

  const std::string missing = existing + "/new/res/";
  // On "No" a second box states the consequence, and the delegate is not called: its list still
  // has two entries.
  std::vector<Box> boxes = run("resourcedir " + missing, "No");
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ("Resource Directory", boxes[0].title);
  EXPECT_EQ("The resource directory \"" + missing + "\" does not exist. Create it and dump all resource files to it?",
            boxes[0].text);
  EXPECT_EQ("Because the directory \"" + missing + "\" was not created, the resources will not be overridden.",
            boxes[1].text);
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(2u, delegate.folders.size());

  // The same folder as before, now accepted: the question is the only box, both missing levels are
  // made, and the delegate gets the path after all.
  boxes = run("resourcedir " + missing, "Yes");
  ASSERT_EQ(1u, boxes.size());
  ASSERT_EQ(3u, delegate.folders.size());
  EXPECT_EQ(missing, delegate.folders.back());
  EXPECT_EQ("Resource Directory", boxes[0].title);
  const std::vector<Util::ResourceManager::Entry> entries = Util::ResourceManager::GetInstance().ListResources();
  ASSERT_FALSE(entries.empty());
  // The first and the last entry stand for the whole list. missing ends with a slash, so an
  // entry's name can be appended directly.
  for (const auto& entry : {entries.front(), entries.back()}) {
    const std::string path = missing + entry.name.StdString();
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(uintmax_t(entry.size), std::filesystem::file_size(path)) << path;
  }
}

// Blanks after the name name no folder: the setting is cleared, and nothing
// is offered to be dumped into the root. A folder that cannot be made is
// named as it is in the message, "%2" and all.
TEST_F(ConsoleCommandTest, ResourceDirWithBlanksClearsAndAFailureNamesTheFolderAsItIs) {
  for (const char* line : {"resourcedir ", "resourcedir   ", "resourcedir \t "}) {
    SCOPED_TRACE(std::string("\"") + line + "\"");
    // Emptied for each line, so the one "<unset>" found below comes from this line and not from
    // the one before.
    delegate.folders.clear();
    // "Yes" stands ready so that a dump, if one were offered, would be accepted and show up as a
    // box.
    EXPECT_TRUE(run(line, "Yes").empty());
    EXPECT_EQ(std::vector<std::string>{"<unset>"}, delegate.folders);
  }
  const std::string existing = scratchFolder();
  delegate.folders.clear();
  // Blanks before and after the path are not part of the folder's name.
  EXPECT_TRUE(run("resourcedir  " + existing + " ").empty());
  EXPECT_EQ(std::vector<std::string>{existing + "/"}, delegate.folders);

  // Under a plain file no folder can be made.
  const std::string file = existing + "/a%2b%1";
  // The temporary stream creates the file and closes it within this statement. A plain file in the
  // middle of a path stops the creation for any user, which missing permissions would not do for
  // root.
  std::ofstream(file) << "x";
  const std::string missing = file + "/res/";
  std::vector<Box> boxes = run("resourcedir " + missing, "Yes");
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ("Error!", boxes[1].title);
  const std::string opening = "Could not create resource directory \"" + missing + "\". As a result, the resources will "
                              "not be overridden. Exception: \"";
  // The text of the exception depends on the system, so only the part before it is compared.
  EXPECT_EQ(opening, boxes[1].text.substr(0, opening.size()));
  // One character more could be the closing quote alone, so a reason is there only if the text is
  // longer than that.
  EXPECT_GT(boxes[1].text.size(), opening.size() + 1) << "the reason is given";
  EXPECT_EQ(std::vector<std::string>{existing + "/"}, delegate.folders) << "the setting is kept";
}

// Archive names that would leave the folder are never written.
TEST_F(ConsoleCommandTest, TheDumpRefusesNamesThatLeaveTheFolder) {
  std::vector<uint8_t> archive;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a.txt", "alpha"}, {"sub/b.txt", "beta"}, {"../escape.txt", "x"}, {"/tmp/abs.txt", "y"}, {"sub/../c", "z"}};
  // The index holds, for each file, the name, a zero byte and two 4-byte numbers, which is the
  // name's length plus 9, and one more zero byte at its end. Here that is 14 + 18 + 22 + 21 + 17 +
  // 1 = 93 bytes.
  size_t indexSize = 1;
  for (const auto& f : files) indexSize += f.first.size() + 9;
  std::string data;
  for (const auto& f : files) {
    archive.insert(archive.end(), f.first.begin(), f.first.end());
    archive.push_back(0);
    // Offsets count from the start of the archive, so the index size comes first: "a.txt" lies at
    // 93 with 5 bytes and "sub/b.txt" at 98 with 4.
    const uint32_t offset = uint32_t(indexSize + data.size()), size = uint32_t(f.second.size());
    // Both numbers are written with the low byte first.
    for (uint32_t v : {offset, size})
      for (int b = 0; b < 4; ++b) archive.push_back(uint8_t(v >> (8 * b)));
    data += f.second;
  }
  // An empty name ends the index, and the data must follow directly for the offsets to hold.
  archive.push_back(0);
  archive.insert(archive.end(), data.begin(), data.end());
  Util::ResourceManager resources;
  ASSERT_TRUE(resources.LoadArchiveData(archive.data(), archive.size()));

  const std::string base = scratchFolder();
  // The target lies one level down, so "../escape.txt" would land in base, where the test can look
  // for it and the fixture cleans up.
  const std::string folder = base + "/inner";
  std::filesystem::create_directory(folder);
  const std::vector<String> refused =
      ConsoleCommand::Manager::dumpResources(resources, Util::FolderPath(String(folder)));
  std::vector<std::string> names;
  for (const String& n : refused) names.push_back(n.StdString());
  // Refused names come back in archive order. "sub/../c" would end up inside the folder, yet it is
  // refused as well.
  EXPECT_EQ((std::vector<std::string>{"../escape.txt", "/tmp/abs.txt", "sub/../c"}), names);
  std::ifstream a(folder + "/a.txt"), b(folder + "/sub/b.txt");
  std::string textA, textB;
  a >> textA;
  b >> textB;
  EXPECT_EQ("alpha", textA);
  EXPECT_EQ("beta", textB);
  EXPECT_FALSE(std::filesystem::exists(base + "/escape.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/c"));
}

TEST_F(ConsoleCommandTest, DesignSwitchesWriteTheSharedPreferences) {
  struct Case {
    const char* line;
    const char* key;
    bool value;
  } cases[] = {{"enabledesign", "RuntimeDesignEnable", true},
               {"disabledesign", "RuntimeDesignEnable", false},
               {"preventdesign", "PreventRuntimeDesign", true},
               {"preventdesignoff", "PreventRuntimeDesign", false}};
  for (const Case& c : cases) {
    EXPECT_TRUE(run(c.line).empty());
    Util::ConfigFile store(String("com.tessaly"));
    // A new ConfigFile reads what the command stored, and the fallback is the opposite of the
    // expected value, so a key that was not written fails.
    EXPECT_EQ(c.value, store.GetBool(String(c.key), !c.value)) << c.line;
  }
  // Without a registered design aid, "designaid" does nothing.
  EXPECT_TRUE(run("designaid").empty());
  EXPECT_EQ(nullptr, canvas->getDesignAid());

  // With one, the canvas makes its aid once and the console shows it each time.
  int made = 0;
  UI::Canvas::setDesignAidFactory([&made](UI::Frame*) {
    ++made;
    return std::make_shared<StandInDesignAid>();
  });
  run("designaid");
  run("designaid ignored words");
  auto* aid = dynamic_cast<StandInDesignAid*>(canvas->getDesignAid());
  // The factory is shared by all canvases and captures the local made. It is taken out before the
  // assertion below, which could otherwise leave the test with the factory still in place.
  UI::Canvas::setDesignAidFactory(nullptr);
  ASSERT_NE(nullptr, aid);
  EXPECT_EQ(1, made);
  EXPECT_EQ(2, aid->showCalls);
}

TEST_F(ConsoleCommandTest, ParamPanelOpensClosesAndReopensOneWindow) {
  EXPECT_TRUE(run("parampanel").empty());
  EXPECT_EQ(nullptr, manager->getParamPanelHostWindow()) << "no set: no panel";

  eq_panel_test::FakeProductSet product(canvas.get());
  delegate.set = &product.set();
  run("parampanel");
  UI::Native::HostWindow* host = manager->getParamPanelHostWindow();
  ASSERT_NE(nullptr, host);
  ASSERT_NE(nullptr, host->getNativeView());
  EXPECT_EQ(static_cast<UI::Window*>(manager->getParamPanel()), host->getFrame()->getRootWindow());
  EXPECT_EQ("Param Panel", host->getTitle().StdString());
  EXPECT_EQ(680, host->getMinWidth().get());
  EXPECT_EQ(400, host->getMinHeight().get());
  const UI::Rect first = host->getContentRect();
  EXPECT_EQ(850, first.width());
  EXPECT_EQ(600, first.height());

  // The second call closes the window but keeps its host object, so the pointer stays good and the
  // third call opens the same host again with its old rectangle.
  run("parampanel");
  EXPECT_EQ(nullptr, host->getNativeView());
  run("parampanel");
  EXPECT_EQ(host, manager->getParamPanelHostWindow());
  ASSERT_NE(nullptr, host->getNativeView());
  EXPECT_EQ(first, host->getContentRect());
  // The panel shows the parameters of product's set, and product ends before the fixture's
  // destructor runs. The manager, which holds the panel, therefore has to go here.
  manager.reset();
  delegate.set = nullptr;
}

}  // namespace
