/*
 * Runs the console's parameter lines against one element with known parameters and checks what
 * each line leaves behind. The fixture joins the element, a DSP set, a recording delegate and the
 * command manager. A line goes in through the manager, and its effects are read back from the
 * parameter values, the tab-separated report on the pasteboard, the delegate's change count and
 * the message boxes. The answer to a box has to be queued before the action that opens it, and the
 * window server is on only around such an action. The last two tests leave the manager out and
 * call the repetition function directly.
 */
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/Pasteboard.h"
#include "TsBase/Util/Random.h"
#include "devtools/ConsoleCommand.h"
#include "devtools/ConsoleParamCommands.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/element/tests/ProbeElement.h"
#include "tests/support/TestElementHost.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using ConsoleCommand::ParamCommandOptions;

// "Gain" (0..4, default 1) from the probe, then three unit floats that take
// the first three draws, and one parameter of every other kind.
class ParamFixtureElement : public ElementTest::ProbeElement {
 public:
  explicit ParamFixtureElement(DSP::ElementHost* host) : ProbeElement(host, DSP::kChannelConfigStereo, 44100.0f, 1, false) {
    registerFloatParam(1, "A", value_range<float>(0.0f, 1.0f), 0.0f, &a);
    registerFloatParam(2, "B", value_range<float>(0.0f, 1.0f), 0.0f, &b);
    registerFloatParam(3, "C", value_range<float>(0.0f, 1.0f), 0.0f, &c);
    registerBoolParam(4, "Switch", false, &flag);
    registerEnumParam(5, "Mode", value_range<unsigned>(0, 3), 1, nullptr, &mode);
    // Minimum and maximum are equal, so every draw gives 5. The parameter still uses up a draw,
    // counts as a match in each comparison, and is the one exception when a scramble must avoid
    // defaults.
    registerFloatParam(6, "Fixed", value_range<float>(5.0f, 5.0f), 5.0f, &fixed);
    // The one parameter saved to the config, so it alone answers the "config" scope and is missing
    // from "session" reports. Its default of 2 lies off the middle of the range, so a value left
    // alone is easy to tell.
    registerFloatParam(7, "Setting", value_range<float>(-10.0f, 10.0f), 2.0f, &setting).SerializeToConfig();
    // Not saved at all, which keeps it out of even the "all" scope.
    registerFloatParam(8, "Transient", value_range<float>(0.0f, 1.0f), 0.5f, &transient).DontSerialize();
    finishParamRegistration();
  }
  float a = 0, b = 0, c = 0, fixed = 0, setting = 0, transient = 0;
  bool flag = false;
  unsigned mode = 0;
};

// Stands in for the console's owner. It counts the change notices, one for each repetition that
// sets values, and keeps the lines handed to it as unknown, so a test can tell that the manager
// ran a line itself.
struct RecordingDelegate : ConsoleCommand::Delegate {
  UI::Frame* getFrame() override { return frame; }
  Util::ConfigFile* getConfigFile() override { return nullptr; }
  void handleConsoleCommand(const String& line) override { unknown.push_back(line.StdString()); }
  void showPaletteEditor() override {}
  void setResourceDirectory(const checked_value<Util::FolderPath>&) override {}
  String getVersionString() override { return String("test"); }
  DSP::DSPSetBase* getDSPSet() override { return set; }
  DSP::ParamSetImpl* getParamSet() override { return nullptr; }
  void onParamsChanged() override { ++paramsChanged; }
  void handlePresetCommand(int, bool) override {}

  UI::Frame* frame = nullptr;
  DSP::DSPSetBase* set = nullptr;
  int paramsChanged = 0;
  std::vector<std::string> unknown;
};

// The order of the members matters: the element and the set hold the address of the host, and the
// manager is built on the delegate, so each is declared after what it uses and destroyed before
// it.
class ParamCommandsTest : public widget_test::WidgetFixture {
 protected:
  // "Fixture" is only the key in the set. The report's first column shows the element's own name,
  // "Probe".
  ParamCommandsTest() {
    set.GetElements()[String("Fixture")] = element;
    delegate.frame = frame;
    delegate.set = &set;
    manager.reset(new ConsoleCommand::Manager(delegate));
  }
  ~ParamCommandsTest() override {
    UI::Native::getHeadlessPlatform().setWindowServer(false);
    manager.reset();
  }

  // The line as the console runs it.
  void run(const char* line) { manager->executeCommand(String(line)); }

  // What runs with a window server: the box it showed (answered with
  // Return) as "title: text", empty when none showed.
  std::string boxShownBy(const std::function<void()>& action) {
    // The box holds up the action until it is answered, so the answer goes into the script first
    // and runs while the box shows. Queued after the action, it would come too late to close it.
    auto& platform = UI::Native::getHeadlessPlatform();
    platform.setWindowServer(true);
    std::string seen;
    platform.queueRun([&seen, &platform] {
      UI::Native::ShowingMessageBox box;
      // Without a showing box there is nothing to answer, and the empty string tells the caller
      // so.
      if (!UI::Native::getShowingMessageBox(box)) return;
      seen = box.title.StdString() + ": " + box.text.StdString();
      UI::Native::ScriptedEvent e;
      e.target = box.host;
      e.kind = UI::Native::ScriptedEvent::KeyDown;
      e.key.hasCharacter = true;
      e.key.character = 13;
      platform.deliver(e);
    });
    action();
    // A box that never showed leaves its answer in the script.
    platform.clearScript();
    // Later lines run without a window server again, as plain run() calls expect.
    platform.setWindowServer(false);
    return seen;
  }
  std::string runExpectingBox(const char* line) {
    return boxShownBy([this, line] { run(line); });
  }
  // The summary the line queued, shown as the run loop's next turn would.
  std::string summaryOf(const char* line) {
    // Running the line only queues its summary, so this step needs no window server. An empty
    // result means that nothing was queued, for instance because the line was refused.
    run(line);
    if (!manager->hasPendingMessage()) return std::string();
    return boxShownBy([this] { manager->showPendingMessage(); });
  }

  static std::string pasteboard() { return Util::GetPasteboardString(nullptr, 1u << 24).StdString(); }

  // The rows of the report on the pasteboard, each split at tabs, by
  // parameter name (column 3).
  static std::map<std::string, std::vector<std::string>> reportRows() {
    std::map<std::string, std::vector<std::string>> rows;
    const std::vector<String> lines = String(pasteboard()).Split('\n');
    // The first two lines are the title with filter and seed, and the column names. The newline
    // that ends the report leaves an empty last piece, which is skipped.
    for (std::size_t i = 2; i < lines.size(); ++i) {
      if (lines[i].IsEmpty()) continue;
      std::vector<std::string> cells;
      for (const String& cell : lines[i].Split('\t')) cells.push_back(cell.StdString());
      // Index 2 is kName, and at() throws on a row with fewer than three cells. Rows are keyed by
      // parameter name alone, which works because the set holds a single element whose names all
      // differ.
      rows[cells.at(2)] = cells;
    }
    return rows;
  }

  float value(const char* name) const { return element->GetFloatParamValue(DSP::kUIThread, String(name)); }

  TestSupport::TestElementHost host{String("Param Host"), 64};
  std::shared_ptr<ParamFixtureElement> element = std::make_shared<ParamFixtureElement>(&host);
  DSP::AutoDSPSet set{&host, nullptr, {}, 0};
  RecordingDelegate delegate;
  std::unique_ptr<ConsoleCommand::Manager> manager;
};

// Columns of a report row.
enum { kElement, kType, kName, kSerialization, kMin, kMax, kDefault, kOriginal, kNew, kChange, kEqualDefault, kSeed,
       kMatchSeed };

// A seed fixes the whole sequence of draws, and each parameter takes its draw in visiting order.
// A, B and C come first and have the range 0 to 1, so their values are the raw draws.
TEST_F(ParamCommandsTest, SeedFortyTwoScramblesToTheSameDrawsEveryTime) {
  // The comparison below is exact, so the values are written as a product with the reciprocal;
  // dividing by 32767 could round the last bit differently. The first is 175 / 32767 = 0.0053407,
  // which the report prints as 0.005341.
  const float expected[] = {175.0f * (1.0f / 32767.0f), 400.0f * (1.0f / 32767.0f), 17869.0f * (1.0f / 32767.0f)};
  // The second pass shows that the generator starts afresh with each line instead of carrying on
  // from the last one.
  for (int pass = 0; pass < 2; ++pass) {
    run("scramble 42");
    EXPECT_EQ(value("A"), expected[0]) << "pass " << pass;
    EXPECT_EQ(value("B"), expected[1]) << "pass " << pass;
    EXPECT_EQ(value("C"), expected[2]) << "pass " << pass;
    EXPECT_EQ(reportRows().at("A")[kSeed], "0.005341");
    EXPECT_EQ(reportRows().at("C")[kNew], "0.545335");
  }
  EXPECT_EQ(delegate.paramsChanged, 2);

  // Comparing with the seed that was just used must match in every row, which holds only if this
  // mode visits the parameters in the same order as the scramble and draws as often.
  run("comptoseed 42");
  const auto rows = reportRows();
  ASSERT_EQ(rows.size(), 7u) << "six session parameters and the probe's gain; config and unsaved ones left out";
  for (const auto& row : rows) EXPECT_EQ(row.second[kMatchSeed], "1") << row.first;
  EXPECT_EQ(delegate.paramsChanged, 2) << "comparing sets nothing";
  EXPECT_EQ(value("A"), expected[0]);
}

TEST_F(ParamCommandsTest, ReportHeaderAndRowsOfEachType) {
  run("snapshot 7");
  const std::string text = pasteboard();
  // The inner find gives the end of the first line and the outer one the end of the second, so the
  // text compared is exactly the two header lines with their newlines.
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
            "Param snapshot\tFilter = session\tRandom seed = 7\n"
            "Element Name\tParam Type\tParam Name\tSerialization Type\tMin Value\tMax Value\tDefault Value\tOriginal "
            "Value\tNew Value\tChange?\tEqual Default?\tSeed Value\tMatch Seed?\n");
  const auto rows = reportRows();
  const std::vector<std::string>& fixed = rows.at("Fixed");
  // The end is exclusive, so this covers the eleven cells from the element name to "Equal
  // Default?". The seed cell is checked on its own below.
  EXPECT_EQ(std::vector<std::string>(fixed.begin(), fixed.begin() + kSeed),
            (std::vector<std::string>{"Probe", "Float", "Fixed", "param", "5.000000", "5.000000", "5.000000",
                                      "5.000000", "5.000000", "0", "1"}));
  EXPECT_EQ(fixed[kSeed], "5.000000") << "a one-value range always draws its value";
  const std::vector<std::string>& sw = rows.at("Switch");
  EXPECT_EQ(std::vector<std::string>(sw.begin() + kType, sw.begin() + kNew + 1),
            (std::vector<std::string>{"Bool", "Switch", "param", "0", "1", "0", "0", "0"}));
  const std::vector<std::string>& mode = rows.at("Mode");
  EXPECT_EQ(std::vector<std::string>(mode.begin() + kType, mode.begin() + kNew + 1),
            (std::vector<std::string>{"Enum", "Mode", "param", "0", "3", "1", "1", "1"}));
  EXPECT_EQ(rows.count("Setting"), 0u);
  EXPECT_EQ(rows.count("Transient"), 0u);
  EXPECT_EQ(delegate.paramsChanged, 0);
}

// The last scope word on a line wins and case does not matter: "all session" gives session and
// "Config all CONFIG" gives config. A misspelt word such as "sesion" is passed over, which leaves
// the default, session.
TEST_F(ParamCommandsTest, ScopeWordsChooseThePersistenceModes) {
  const struct {
    const char* line;
    const char* filter;
    std::vector<std::string> names;
  } cases[] = {
      {"snapshot config", "config", {"Setting"}},
      {"snapshot all", "all", {"A", "B", "C", "Fixed", "Gain", "Mode", "Setting", "Switch"}},
      {"snapshot all session", "session", {"A", "B", "C", "Fixed", "Gain", "Mode", "Switch"}},
      {"snapshot Config all CONFIG", "config", {"Setting"}},
      {"snapshot sesion", "session", {"A", "B", "C", "Fixed", "Gain", "Mode", "Switch"}},
  };
  for (const auto& c : cases) {
    run(c.line);
    const std::string text = pasteboard();
    EXPECT_NE(text.find(std::string("Filter = ") + c.filter + "\t"), std::string::npos) << c.line;
    std::vector<std::string> names;
    // The rows come out of a map, so the names are in alphabetical order and the expected lists
    // must be written that way too.
    for (const auto& row : reportRows()) names.push_back(row.first);
    EXPECT_EQ(names, c.names) << c.line;
  }
  EXPECT_EQ(value("Setting"), 2.0f) << "a snapshot changes nothing";
}

// Modes run from 0 to 4: scramble, default, comptodefault, comptoseed, snapshot, with any other
// first word read as snapshot. Scopes are 0 session, 1 config, 2 all. Of several numbers the last
// is the seed, so "5 9" gives 9. A number followed by x is a repetition count, read in scramble
// lines only, while "abcx" has no number and is ignored. The word "nondefault" counts for scramble
// and comptoseed but not for default.
TEST_F(ParamCommandsTest, ReadingTheLine) {
  const struct {
    const char* line;
    int mode, scope;
    bool nondefault;
    int seed;  // -1: unset
    int repetitions;
  } cases[] = {
      {"scramble", 0, 0, false, -1, 1},
      {"Scramble 12 all nondefault 3x", 0, 2, true, 12, 3},
      {"scramble 5 9", 0, 0, false, 9, 1},
      {"scramble x 2X", 0, 0, false, -1, 2},
      {"scramble abcx", 0, 0, false, -1, 1},
      {"default nondefault", 1, 0, false, -1, 1},
      {"default 3x", 1, 0, false, -1, 1},
      {"comptodefault config", 2, 1, false, -1, 1},
      {"comptoseed nondefault 4", 3, 0, true, 4, 1},
      {"snapshot", 4, 0, false, -1, 1},
      {"  whatever   -3  ", 4, 0, false, -3, 1},
      {"scramble -2x", 0, 0, false, -1, -2},
  };
  for (const auto& c : cases) {
    const ParamCommandOptions o = ConsoleCommand::parseParamCommandLine(String(c.line));
    EXPECT_EQ(o.mode, c.mode) << c.line;
    EXPECT_EQ(o.scope, c.scope) << c.line;
    EXPECT_EQ(o.nondefault, c.nondefault) << c.line;
    // Since -1 stands for an unset seed here, a case with a real seed of -1 could not be told from
    // one without a seed.
    EXPECT_EQ(o.seed.valid() ? o.seed.get() : -1, c.seed) << c.line;
    EXPECT_EQ(o.repetitions, c.repetitions) << c.line;
  }
}

// Reading a line accepts a negative count; it is running the line that refuses it. The sign is
// checked before the clash of seed and repetitions, so "5 -2x" gets the message about the negative
// count. Zero repetitions are no error: the line does nothing and opens no box.
TEST_F(ParamCommandsTest, RefusedLinesChangeNothing) {
  const struct {
    const char* line;
    const char* box;  // empty: no box at all
  } cases[] = {
      {"comptoseed",
       "Error: When comparing to a seed, a random seed must be given. We have a seed need that you need to feed, "
       "agreed?"},
      {"scramble 5 3x",
       "Error: When scrambling params with more than one repetition, don't provide a seed. Your seed greed cannot "
       "proceed!"},
      {"scramble -2x", "Error: The repetition count cannot be negative."},
      {"scramble 5 -2x", "Error: The repetition count cannot be negative."},
      {"scramble 0x", ""},
      // Each repetition runs on the UI thread: a count that would hold it for
      // hours is refused (the smaller first: a count that runs stops the
      // table before the one that would not end).
      {"scramble 1001x", "Error: The repetition count cannot be above 1000."},
      {"scramble 1000000000x", "Error: The repetition count cannot be above 1000."},
  };
  for (const auto& c : cases) {
    // Marks the pasteboard anew for each case, so that any report written by a refused line would
    // replace the mark and be noticed.
    Util::SetPasteboardData(nullptr, checked_value<unsigned int>(), {}, String("untouched"));
    EXPECT_EQ(runExpectingBox(c.line), c.box) << c.line;
    EXPECT_EQ(pasteboard(), "untouched") << c.line;
    EXPECT_EQ(value("A"), 0.0f) << c.line;
    EXPECT_EQ(delegate.paramsChanged, 0) << c.line;
    // Stops at the first case that fails, so a limit that no longer holds is caught at 1001
    // repetitions and the billion is not tried.
    if (HasFailure()) break;
  }
}

// Twenty seeds are tried because a single one could miss the defaults by luck. "Switch" has only
// one value besides its default false, so it must come out true each time, and "Mode" must avoid
// 1.
TEST_F(ParamCommandsTest, NondefaultNeverLeavesADefaultAndDefaultRestoresThem) {
  for (int seed = 1; seed <= 20; ++seed) {
    run((std::string("scramble nondefault ") + std::to_string(seed)).c_str());
    EXPECT_TRUE(element->GetBoolParamValue(DSP::kUIThread, String("Switch"))) << "seed " << seed;
    EXPECT_NE(element->GetEnumParamValue(DSP::kUIThread, String("Mode")), 1u) << "seed " << seed;
    for (const auto& row : reportRows())
      if (row.first != "Fixed") { EXPECT_EQ(row.second[kEqualDefault], "0") << row.first << " seed " << seed; }
  }
  // Puts back what the scrambles changed. "Fixed" needs no exception here, since its only value is
  // its default.
  run("default");
  for (const auto& row : reportRows()) EXPECT_EQ(row.second[kEqualDefault], "1") << row.first;
  EXPECT_FALSE(element->GetBoolParamValue(DSP::kUIThread, String("Switch")));
  EXPECT_EQ(value("Gain"), 1.0f);
  EXPECT_EQ(value("Setting"), 2.0f) << "session scope leaves config parameters alone";
}

// A draw of u = 0.2 gives 0.6, plus 0.5 is 1.1, cut to 1; u = 0.5 gives 1.5, then 2.0, so the half
// goes up to 2. Even u = 1 gives 3.5 and stays at the maximum of 3.
TEST_F(ParamCommandsTest, EnumSeedValuesRoundHalvesUp) {
  // "Mode" 0..3 draws f = 3u, rounded by adding 0.5.
  for (int seed : {1, 2, 3, 4, 5, 6, 7, 8}) {
    run((std::string("snapshot ") + std::to_string(seed)).c_str());
    const auto rows = reportRows();
    // "Mode" is the sixth visited parameter: A, B, C, Fixed, Gain, Mode.
    Util::Random random(checked_value<unsigned>(static_cast<unsigned>(seed)));
    float u = 0;
    // Throws away the five draws of the parameters visited earlier and keeps the sixth. "Fixed" is
    // among the five, although its draw cannot change its value.
    for (int i = 0; i < 6; ++i) u = random.NextFloat();
    const float f = 3.0f * u;
    EXPECT_EQ(rows.at("Mode")[kSeed], std::to_string(static_cast<unsigned>(f + 0.5f))) << "seed " << seed;
  }
}

TEST_F(ParamCommandsTest, RepetitionsSetValuesOncePerRepetition) {
  run("scramble 3x");
  EXPECT_EQ(delegate.paramsChanged, 3);
  // The search may match only at position 0, so this tests how the report begins. The title says
  // "Param snapshot" after a scramble too, and the seed is left open because the line gave none.
  EXPECT_EQ(pasteboard().rfind("Param snapshot\tFilter = session\tRandom seed = ", 0), 0u);
  run("comptodefault 3x");
  EXPECT_EQ(delegate.paramsChanged, 3) << "the count is read in scramble lines only";
}

// The cases build on each other and must keep their order: "comptoseed 42" matches because of the
// scramble before it, 43 then fails at the first parameter, and "comptodefault" finds 7 of 7 only
// after "default" has run.
TEST_F(ParamCommandsTest, EachModeEndsWithItsSummary) {
  const struct {
    const char* line;
    const char* summary;
  } cases[] = {
      {"scramble 42", "Param Scramble: Scrambled params successfully. Paste into Excel for details."},
      {"comptoseed 42",
       "Param Comp To Seed: 7 of 7 params match random values for the given seed (1 have a range that only allows a "
       "single value, so they'll always match). Paste into Excel for details."},
      {"comptoseed 43",
       "First mismatch: Element Probe float param A value 0.005341 seed 0.005463.  Paste into Excel for details."},
      {"scramble nondefault 2x",
       "Param Scramble: Scrambled params to non-default values 2 times successfully. Paste into Excel for details."},
      {"default", "Param Set Defaults: Set params to default values successfully. Paste into Excel for details."},
      {"comptodefault",
       "Param Comp To Defaults: 7 of 7 params match their default values (1 have a range that only allow the default "
       "value). Paste into Excel for details."},
      {"snapshot", "Param Snapshot: Paste into Excel to see a snapshot of params."},
  };
  for (const auto& c : cases) {
    const std::string shown = summaryOf(c.line);
    const std::string expected = c.summary;
    // Only the end of the box text is compared, since a summary may have more in front, as the one
    // with the first mismatch does. A text shorter than expected is compared whole and fails, and
    // the subtraction cannot wrap around.
    EXPECT_EQ(shown.substr(shown.size() >= expected.size() ? shown.size() - expected.size() : 0), expected) << c.line;
  }
}

TEST_F(ParamCommandsTest, TheCommandsAreInTheConsoleTable) {
  for (const char* name : {"scramble", "default", "comptodefault", "comptoseed", "snapshot"})
    EXPECT_TRUE(manager->hasCommand(String(name))) << name;
  run("snapshot 3");
  // A line that the manager did not know would have reached the delegate and been recorded there.
  EXPECT_TRUE(delegate.unknown.empty());
}

// A parameter whose UI side refuses every new value.
class RefusingElement : public ElementTest::ProbeElement {
 public:
  explicit RefusingElement(DSP::ElementHost* host) : ProbeElement(host, DSP::kChannelConfigStereo, 44100.0f, 1, false) {
    // The second callback throws on any value, so the scramble fails in the middle of the
    // element's parameter changes.
    registerFloatParam(1, "Refuses", value_range<float>(0.0f, 1.0f), 0.0f, &refuses, [](float) {},
                       [](float) { throw std::runtime_error("refused"); });
    finishParamRegistration();
  }
  float refuses = 0;
};

// The exception must reach the caller, yet the element may not be left inside its change bracket.
TEST(ParamRepetitionTest, AFailingParameterStillClosesTheElementsBracket) {
  TestSupport::TestElementHost host{String("Param Host"), 64};
  auto element = std::make_shared<RefusingElement>(&host);
  DSP::AutoDSPSet set{&host, nullptr, {}, 0};
  set.GetElements()[String("Refusing")] = element;
  ParamCommandOptions options;
  options.mode = ConsoleCommand::kModeScramble;
  // Building the element may already have closed brackets, so the test looks for one more than
  // before and not for a fixed count.
  const int endsBefore = element->ends;
  EXPECT_THROW(ConsoleCommand::runParamRepetition(&set, options, 42), std::runtime_error);
  EXPECT_FALSE(element->IsInParamChanges());
  EXPECT_EQ(element->ends, endsBefore + 1);
}

// A null set counts as one without elements: no parameters are visited and the total is 0. The
// untouched options mean session scope, and the seed is printed with its sign.
TEST(ParamRepetitionTest, AnEmptySetStillReportsItsHeader) {
  ParamCommandOptions options;
  const ConsoleCommand::ParamRepetitionResult result = ConsoleCommand::runParamRepetition(nullptr, options, -5);
  EXPECT_EQ(result.report.StdString().rfind("Param snapshot\tFilter = session\tRandom seed = -5\n", 0), 0u);
  EXPECT_EQ(result.total, 0);
}

}  // namespace
