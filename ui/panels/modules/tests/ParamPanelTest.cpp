// The automatable parameter panel: automation order edits, the difference
// count, reset, and the export read back by the host parameter loader.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PluginCore/HostParamSet.h"
#include "PluginCore/PluginDSPSet.h"
#include "TsBase/Util/ConfigFile.h"
#include "dsp/chain/PresetMetadata.h"
#include "ui/cocoa/InlineEditor.h"
#include "ui/core/ScrollView.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/panels/modules/ParamPanel.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/simple/SimpleComboBox.h"
#include "ui/widgets/simple/SimplePushButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using eq_panel_test::FakeProductOptions;
using eq_panel_test::FakeProductSet;

// The elements of a DSP set as the host parameter loader reads them.
class LoaderSet : public DSP::PluginDSPSet {
 public:
  // Copies the map once, so elements added to the set later do not appear here. Entries that are
  // not ElementDispatchers are left out.
  explicit LoaderSet(DSP::DSPSetBase& set) {
    for (const auto& e : set.GetElements())
      if (auto* d = dynamic_cast<DSP::ElementDispatcher*>(e.second.get())) map_[e.first] = d;
  }
  const ElementMap& GetElements() const override { return map_; }

 private:
  ElementMap map_;
};

// Answers "LastFolder" from a field and other string keys with the caller's default, so the start
// folder of the save panel is set by the test and not by stored preferences.
class StringPreferences : public Util::ConfigFile {
 public:
  StringPreferences() : ConfigFile(String("com.tessaly.param-panel-test")) {}
  String GetString(const String& key, const String& def) const override {
    return key == String("LastFolder") ? folder : def;
  }
  String folder;
};

// A host list entry reduced to plain text, so that whole lists can be compared with == and printed
// when they differ.
struct HostRow {
  std::string host, element, param;
  bool operator==(const HostRow& o) const { return host == o.host && element == o.element && param == o.param; }
};
// GoogleTest finds this operator through the type's namespace and uses it to print the rows of a
// failed comparison.
std::ostream& operator<<(std::ostream& os, const HostRow& r) {
  return os << r.host << " = " << r.element << "/" << r.param;
}

// Where the panel lists a module's parameter: chain modules under the chain
// manager "ElementChain" as "<module><param>", the others under their own name.
std::pair<String, String> listedAs(const char* module, const char* param) {
  // The names are joined without a separator: "Vintage Tape" and "Bias" are listed as
  // "ElementChain" and "Vintage TapeBias".
  if (std::string(module) == "Codec Preview") return {String(module), String(param)};
  return {String("ElementChain"), String(module) + String(param)};
}

// Keeps the order of the list, which the comparison depends on. The names come from the
// parameter's handle, so a chain parameter appears under its module, as "Dynamics" and "Bypass",
// and not as "ElementChain" and "DynamicsBypass".
std::vector<HostRow> hostRows(const DSP::ParamSetImpl& set) {
  std::vector<HostRow> rows;
  for (const DSP::HostParamEntry& e : set.GetParams())
    rows.push_back({e.hostName.StdString(), DSP::GetHandleElement(e.param)->GetName().StdString(),
                    DSP::GetHandleName(e.param).StdString()});
  return rows;
}

// Builds the set, the host list and the preferences that a panel works on, with recorded answers
// in place of its dialogs. A test fills the host list if it needs automation, calls make(), and
// then edits and reads the panel through the row helpers.
class ParamPanelTest : public widget_test::WidgetFixture {
 protected:
  // The loader reads the set, so the set must be declared before it. suiteOptions() is static
  // because it runs here before the fixture's members exist. mkdtemp writes the final name over
  // the X characters, which is why the pattern is a writable array and not a literal.
  ParamPanelTest() : set(canvas.get(), suiteOptions()), loader(set.set()) {
    char pattern[] = "/tmp/tavro-param-panel-XXXXXX";
    folder = mkdtemp(pattern);
    preferences.folder = String(folder.c_str());
  }
  ~ParamPanelTest() override {
    // Removes the folder together with the files the export cases leave in it.
    std::filesystem::remove_all(folder);
  }
  // The suite's set with the two shipped modules the cases name beside the
  // ones the suite makes itself (the vintage modules, the codec preview):
  // every kind of row, persistence and category, at a fraction of the rows
  // of every shipped element.
  static FakeProductOptions suiteOptions() {
    FakeProductOptions o;
    o.modules = {String("Dynamics"), String("Exciter")};
    o.suite = true;
    return o;
  }

  // The host list: a few parameters, deliberately not in row order, with
  // the first of them listed twice (the first entry names it).
  void fillHostParams() {
    // An ASSERT inside the lambda leaves only the lambda: a parameter that is not found is
    // reported and skipped, and the remaining ones are still added.
    auto add = [this](const char* host, const char* module, const char* parameter) {
      const auto listed = listedAs(module, parameter);
      const String element = listed.first, param = listed.second;
      DSP::ElementDispatcher* e = loader.GetElement(element);
      ASSERT_NE(e, nullptr) << module;
      auto it = e->GetParamMap().find(param);
      ASSERT_NE(it, e->GetParamMap().end()) << module << "/" << parameter;
      params.GetParams().push_back(DSP::HostParamEntry{String(host), it->second});
    };
    add("Tape Bias", "Vintage Tape", "Bias");
    add("Dyn Bypass", "Dynamics", "Bypass");
    add("Limiter Threshold", "Vintage Limiter", "Threshold");
    add("Codec Bitrate", "Codec Preview", "Bitrate");
    add("Exciter Bypass", "Exciter", "Bypass");
    // The same parameter as the first entry under another name, so six entries describe five
    // automatable parameters.
    add("Second Name", "Vintage Tape", "Bias");
  }

  // The row and text helpers below use the panel made here, so this comes before them in each
  // test. The cases that need host parameters fill the list first, since the state at construction
  // is what differences are counted against.
  UI::ParamPanel* make() {
    panel = new UI::ParamPanel(frame, root, &set.set(), &params, &preferences);
    // Each replacement records its call and answers from a field of the fixture, so no real dialog
    // opens and a test can check both what was asked and how often.
    UI::ParamPanelDialogs d;
    d.runSavePanel = [this](const Util::FolderPath& start, const String& pattern, const String& title) {
      savePanelCalls.push_back({start.GetPathString().StdString(), pattern.StdString(), title.StdString()});
      // An empty chosenPath plays the part of a cancelled save panel.
      return Util::FilePath(String(chosenPath.c_str()));
    };
    d.askYesNo = [this](const String& title, const String& text) {
      questions.push_back(title.StdString() + ": " + text.StdString());
      return answerYes;
    };
    d.editInline = [this](UI::Native::InlineEditRequest& r) {
      // -1 records a request that set no width, which keeps it apart from a real width.
      editWidths.push_back(r.width.valid() ? r.width.get() : -1);
      // Returning false stands for a cancelled edit. An empty but valid string is different: it is
      // an accepted edit that clears the text.
      if (!typed.valid()) return false;
      r.text = typed.get();
      return true;
    };
    d.showError = [this](const String&, const String& text) { errors.push_back(text.StdString()); };
    panel->setDialogs(d);
    return panel;
  }

  // The row of an element's parameter (or of its extra bytes for an empty name).
  unsigned rowOf(const char* module, const char* parameter) {
    // Finds the row by the texts it shows. The tests keep the returned index across edits, which
    // works because editing changes the automation order and not the position of the rows.
    const auto listed = listedAs(module, parameter);
    const String element = listed.first, param = *parameter ? listed.second : String();
    for (unsigned i = 0; i < panel->getRowCount(); ++i) {
      UI::Window* w = panel->getRowWindow(i);
      // Child names contain the row's index, for example "Param 3 Element ID Text", so the name
      // has to be built anew for each row.
      auto* e = dynamic_cast<UI::MultiText*>(w->findChild(String("Param %1 Element ID Text").Arg(i)));
      auto* p = dynamic_cast<UI::MultiText*>(w->findChild(String("Param %1 Param ID Text").Arg(i)));
      // A row without a parameter text can match only the empty name.
      if (e && e->getText() == element && (p ? p->getText() == param : param.IsEmpty())) return i;
    }
    ADD_FAILURE() << "no row " << module << "/" << parameter;
    // The failure is already recorded; 0 merely gives the caller an index to continue with.
    return 0;
  }
  // Gives null if the row has no such child or the child has another class. Callers dereference
  // the result directly, so they ask only for parts that the row is known to have.
  template <typename W>
  W* part(unsigned row, const char* suffix) {
    return dynamic_cast<W*>(panel->getRowWindow(row)->findChild(String("Param %1 %2").Arg(row).Arg(suffix)));
  }
  // An empty text means that the row is not automated.
  String order(unsigned row) { return part<UI::MultiText>(row, "Automation Order Text")->getText(); }
  String caption(unsigned row) { return part<UI::SimplePushButton>(row, "Serialization Type Button")->getCaptionText(); }
  // Goes through the panel's own edit method, with the inline editor answering with the prepared
  // text. An empty name removes the row from automation.
  void setName(unsigned row, const char* name) {
    typed = String(name);
    panel->editAutomationName(row);
  }
  void setOrder(unsigned row, const char* text) {
    typed = String(text);
    panel->editAutomationOrder(row);
  }
  std::vector<std::string> listItems() {
    auto* list = dynamic_cast<UI::ListBox*>(panel->findChild(String("Automatable Params ListBox")));
    std::vector<std::string> items;
    for (unsigned i = 0; i < list->getItemCount(); ++i) items.push_back(list->getItemText(i).StdString());
    return items;
  }
  String differenceText() {
    return dynamic_cast<UI::Text*>(panel->findChild(String("Difference Count Text")))->getText();
  }
  // Opened in binary mode so that the text compares byte for byte with the export. A file that
  // cannot be opened reads as an empty string.
  std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Declared before the loader because members are initialised in this order and the loader's
  // constructor reads the set.
  FakeProductSet set;
  LoaderSet loader;
  DSP::ParamSetImpl params;
  StringPreferences preferences;
  std::string folder;
  UI::ParamPanel* panel = nullptr;
  // What the save panel returns; empty means cancelled.
  std::string chosenPath;
  bool answerYes = true;
  // What the inline editor returns; while it is not valid, every edit counts as cancelled.
  checked_value<String> typed;
  std::vector<std::vector<std::string>> savePanelCalls;
  std::vector<std::string> questions;
  std::vector<std::string> errors;
  // One entry for each editor opened, so its size also tells whether an edit asked at all.
  std::vector<int> editWidths;
};

TEST_F(ParamPanelTest, RowsNumberTheHostParametersInRowOrderWithTheirFirstName) {
  fillHostParams();
  make();
  EXPECT_EQ(panel->getSize(), UI::Size(690, 510));
  // The host list has six entries, but "Vintage Tape" Bias is in it twice and counts once.
  EXPECT_EQ(panel->getAutomatableCount(), 5u);
  // Elements and parameters ascending by name: Codec Preview, Dynamics, Exciter, Vintage Limiter, Vintage Tape.
  EXPECT_EQ(order(rowOf("Codec Preview", "Bitrate")), String("1"));
  EXPECT_EQ(order(rowOf("Dynamics", "Bypass")), String("2"));
  EXPECT_EQ(order(rowOf("Exciter", "Bypass")), String("3"));
  EXPECT_EQ(order(rowOf("Vintage Limiter", "Threshold")), String("4"));
  const unsigned bias = rowOf("Vintage Tape", "Bias");
  // First in the host list, yet numbered 5: the numbers follow the rows and not the order in which
  // the host parameters were added.
  EXPECT_EQ(order(bias), String("5"));
  EXPECT_EQ(part<UI::MultiText>(bias, "Automation Name Text")->getText(), String("Tape Bias"));
  EXPECT_EQ(listItems(), (std::vector<std::string>{"1  Codec Bitrate", "2  Dyn Bypass", "3  Exciter Bypass",
                                                  "4  Limiter Threshold", "5  Tape Bias"}));
  // The renumbered state is itself the starting point, so a panel without edits shows an empty
  // text and not a count of zero.
  EXPECT_EQ(differenceText(), String());
  EXPECT_EQ(part<UI::MultiText>(bias, "Type Text")->getText(), String("Float"));
  EXPECT_EQ(part<UI::MultiText>(rowOf("Dynamics", "Bypass"), "Type Text")->getText(), String("Bool"));
  EXPECT_EQ(part<UI::MultiText>(rowOf("Codec Preview", "Bitrate"), "Type Text")->getText(), String("Enum"));
}

TEST_F(ParamPanelTest, NamesAndSerializationAddAndRemoveAutomationWithoutGaps) {
  fillHostParams();
  make();
  const unsigned drive = rowOf("Vintage Tape", "Input/Drive");
  ASSERT_EQ(caption(drive), String("Session"));
  setName(drive, "Drive");
  EXPECT_EQ(order(drive), String("6")) << "a new name goes last";
  EXPECT_EQ(panel->getAutomatableCount(), 6u);

  const unsigned dyn = rowOf("Dynamics", "Bypass");
  // "Dynamics" Bypass held order 2, so the rows behind it each move down by one: 3 to 2 for the
  // exciter and 6 to 5 for the new name.
  setName(dyn, "");
  EXPECT_EQ(order(dyn), String());
  EXPECT_TRUE(part<UI::MultiText>(dyn, "No Automation Text")->isVisible());
  EXPECT_EQ(order(rowOf("Exciter", "Bypass")), String("2")) << "the gap closes";
  EXPECT_EQ(order(drive), String("5"));

  // Config File takes the row out and hides its automation columns; one right click brings it back, last.
  const unsigned limiter = rowOf("Vintage Limiter", "Threshold");
  // true steps forward, from Session to Config File. The limiter held order 3 at this point, so
  // the two rows behind it move down and "Drive" goes from 5 to 4.
  panel->cycleSerializationType(limiter, true);
  EXPECT_EQ(caption(limiter), String("Config File"));
  EXPECT_EQ(order(limiter), String());
  EXPECT_FALSE(part<UI::MultiText>(limiter, "Automation Name Text")->isVisible());
  EXPECT_FALSE(part<UI::SimpleComboBox>(limiter, "Preset Category ComboBox")->isVisible());
  EXPECT_EQ(order(drive), String("4"));
  // A right click steps backward. The row gets its automation back under the name it had, but at
  // the end: four rows are left, so it becomes number 5 and does not return to 3.
  part<UI::SimplePushButton>(limiter, "Serialization Type Button")->alternateClicked();
  EXPECT_EQ(caption(limiter), String("Session"));
  EXPECT_EQ(order(limiter), String("5"));
  EXPECT_EQ(listItems(), (std::vector<std::string>{"1  Codec Bitrate", "2  Exciter Bypass", "3  Tape Bias",
                                                  "4  Drive", "5  Limiter Threshold"}));
  // Forward from Session runs through Config File and None back to Session.
  part<UI::SimplePushButton>(limiter, "Serialization Type Button")->clicked();
  // The second step reaches None; the third, below, wraps round to Session.
  part<UI::SimplePushButton>(limiter, "Serialization Type Button")->clicked();
  EXPECT_EQ(caption(limiter), String("None"));
  part<UI::SimplePushButton>(limiter, "Serialization Type Button")->clicked();
  EXPECT_EQ(caption(limiter), String("Session"));
  // The limiter left and came back once more, so the count is again five.
  EXPECT_EQ(panel->getAutomatableCount(), 5u);
}

TEST_F(ParamPanelTest, OrderEditsClampAndShiftTheRowsBetween) {
  fillHostParams();
  make();
  // In row order, so the orders start as 1, 2, 3, 4, 5 and each position in the result belongs to
  // the same parameter throughout.
  const char* const rows[5][2] = {{"Codec Preview", "Bitrate"},
                                  {"Dynamics", "Bypass"},
                                  {"Exciter", "Bypass"},
                                  {"Vintage Limiter", "Threshold"},
                                  {"Vintage Tape", "Bias"}};
  auto orders = [&]() {
    std::vector<std::string> o;
    for (const auto& r : rows) o.push_back(order(rowOf(r[0], r[1])).StdString());
    return o;
  };
  const unsigned fifth = rowOf("Vintage Tape", "Bias");
  setOrder(fifth, "2");
  EXPECT_EQ(orders(), (std::vector<std::string>{"1", "3", "4", "5", "2"})) << "5 to 2 shifts 2, 3, 4 up";
  EXPECT_EQ(editWidths.back(), 40);
  // The cases run one after another on the same row, each starting from the order the last one
  // left. 0 is raised to 1 and 9 is lowered to 5; "-3" and "x" are typed while the row stands at 5
  // and leave it there; "3" then moves it to 3.
  struct Case {
    const char* typed;
    const char* expected;
  } cases[] = {{"0", "1"}, {"9", "5"}, {"-3", "5"}, {"x", "5"}, {"3", "3"}};
  for (const Case& c : cases) {
    setOrder(fifth, c.typed);
    EXPECT_EQ(order(fifth), String(c.expected)) << c.typed;
  }
  // The single moves above check only the edited row. Sorting all five shows that the others were
  // shifted without a duplicate or a gap.
  std::vector<std::string> all = orders();
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{"1", "2", "3", "4", "5"})) << "orders stay 1 to count";
  // A cancelled edit, and a row without an order, change nothing.
  typed = checked_value<String>();
  // The editor opens here but returns false, so the order 3 from the last case must remain.
  panel->editAutomationOrder(fifth);
  EXPECT_EQ(order(fifth), String("3"));
  const size_t asked = editWidths.size();
  // A valid answer is ready, so an unchanged editor count can only mean that the panel never
  // asked.
  typed = String("1");
  panel->editAutomationOrder(rowOf("Vintage Tape", "Input/Drive"));
  EXPECT_EQ(editWidths.size(), asked) << "no editor without an order";
}

TEST_F(ParamPanelTest, TheDifferenceCountFollowsTheEditsAndResetRestoresEverything) {
  fillHostParams();
  make();
  const std::vector<std::string> initialList = listItems();
  const unsigned drive = rowOf("Vintage Tape", "Input/Drive");
  setName(drive, "Drive");
  // Name and order both differ from the initial state.
  EXPECT_EQ(differenceText(), String("2 differences"));
  // Clearing the name also takes the order away, which undoes both differences at once.
  setName(drive, "");
  EXPECT_EQ(differenceText(), String());
  // The row has neither name nor order now, so the changed mode is the only difference. The button
  // shows it by its colour and returns to the other colour when the mode is stepped back.
  panel->cycleSerializationType(drive, true);
  EXPECT_EQ(differenceText(), String("1 difference"));
  EXPECT_EQ(part<UI::SimplePushButton>(drive, "Serialization Type Button")->getColor(), 0xff40ff40u);
  panel->cycleSerializationType(drive, false);
  EXPECT_EQ(part<UI::SimplePushButton>(drive, "Serialization Type Button")->getColor(), 0xff888888u);

  const unsigned bias = rowOf("Vintage Tape", "Bias");
  // One edit of each kind, to order, name and mode, on three different rows, so that the reset has
  // to restore all of them.
  setOrder(bias, "1");
  setName(rowOf("Dynamics", "Bypass"), "Renamed");
  panel->cycleSerializationType(rowOf("Exciter", "Bypass"), true);
  EXPECT_NE(differenceText(), String());
  // The reset must bring back the numbering as well as the names: "Vintage Tape" Bias, moved to 1
  // above, is number 5 again.
  panel->onResetClicked();
  EXPECT_EQ(differenceText(), String());
  EXPECT_EQ(panel->getDifferenceTotal(), 0u);
  EXPECT_EQ(panel->getAutomatableCount(), 5u);
  EXPECT_EQ(listItems(), initialList);
  EXPECT_EQ(order(bias), String("5"));
}

TEST_F(ParamPanelTest, AnUnchangedExportLoadsBackIntoTheSameHostList) {
  fillHostParams();
  make();
  // Chosen without an extension; the export appends ".paramsettings", as the file read below
  // shows.
  chosenPath = folder + "/full";
  panel->exportToFile();
  ASSERT_EQ(savePanelCalls.size(), 1u);
  // The start folder is the one the preferences returned for "LastFolder".
  EXPECT_EQ(savePanelCalls[0], (std::vector<std::string>{folder + "/", "*.paramsettings", "Select an output file"}));
  const std::string text = readFile(folder + "/full.paramsettings");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  // Each line ends with a newline, the last one too, so counting newlines counts lines. Rows
  // without automation are exported as well, which makes the number equal to that of all rows.
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, panel->getRowCount());

  // Collected before the file is loaded, because the load works on these same elements. Both loops
  // walk the same maps, so the two lists can be compared position by position.
  std::vector<int> modesBefore;
  for (const auto& e : loader.GetElements())
    for (const auto& p : e.second->GetParamMap())
      modesBefore.push_back(DSP::GetHandleAttributes(p.second).GetSerializeMode());

  // A new, empty set, so what it holds afterwards comes from the file alone.
  DSP::ParamSetImpl loaded;
  loaded.RebuildFromParamList(loader, text.data(), static_cast<uint32_t>(text.size()));
  EXPECT_TRUE(loaded.GetDiagnostics().empty());
  // The entries come back in automation order, 1 to 5, and not in the order fillHostParams() added
  // them. The second name of the tape's Bias is gone, since a row exports one name.
  EXPECT_EQ(hostRows(loaded),
            (std::vector<HostRow>{{"Codec Bitrate", "Codec Preview", "Bitrate"},
                                  {"Dyn Bypass", "Dynamics", "Bypass"},
                                  {"Exciter Bypass", "Exciter", "Bypass"},
                                  {"Limiter Threshold", "Vintage Limiter", "Threshold"},
                                  {"Tape Bias", "Vintage Tape", "Bias"}}));
  std::vector<int> modesAfter;
  for (const auto& e : loader.GetElements())
    for (const auto& p : e.second->GetParamMap())
      modesAfter.push_back(DSP::GetHandleAttributes(p.second).GetSerializeMode());
  EXPECT_EQ(modesAfter, modesBefore) << "every persistence mode exported as it was";
}

TEST_F(ParamPanelTest, ExportedLinesCarrySevenColumnsAndTypedNamesLoseTabs) {
  fillHostParams();
  make();
  const unsigned drive = rowOf("Vintage Tape", "Input/Drive");
  // A tab or a newline in a name would add a column or break the line in two, so the panel drops
  // both: the name becomes "TapeDrive".
  setName(drive, "Tape\tDrive\n");
  const unsigned limiter = rowOf("Vintage Limiter", "Threshold");
  panel->cycleSerializationType(limiter, true);
  const std::string text = panel->makeExportText().StdString();
  std::istringstream in(text);
  std::string line;
  std::map<std::string, std::string> byKey;
  while (std::getline(in, line)) {
    // Seven columns need six tabs, also where columns are empty.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 6) << line;
    // The first two columns, element and parameter, together identify a line; b is the position of
    // the second tab.
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    byKey[line.substr(0, b)] = line;
  }
  auto* box = part<UI::SimpleComboBox>(drive, "Preset Category ComboBox");
  // The real categories have the indices 0 to count - 1. The entry at index count stands for no
  // category and is exported as an empty column.
  const std::string category =
      box->getSelection().get() == panel->getCategoryCount() ? std::string() : box->getSelectedText().StdString();
  // The fourth column is the mode, 0 for Session and 1 for Config File, and the fifth is the
  // order. The new name was number 6 and became 5 when the limiter, number 4, left automation.
  EXPECT_EQ(byKey["ElementChain\tVintage TapeInput/Drive"], "ElementChain\tVintage TapeInput/Drive\tFloat\t0\t5\tTapeDrive\t" + category);
  EXPECT_EQ(byKey["ElementChain\tVintage LimiterThreshold"], "ElementChain\tVintage LimiterThreshold\tFloat\t1\t\t\t")
      << "a Config File row exports no automation and no category";
}

TEST_F(ParamPanelTest, TheExportAsksBeforeOverwritingAndReportsAFailedWrite) {
  make();
  // The save panel asks before it returns a file that exists; the export
  // asks only about the name it extended itself.
  const std::string target = folder + "/list.paramsettings";
  // The stream is a temporary, so the file is closed and written by the end of the statement.
  std::ofstream(target) << "old";
  struct Case {
    const char* chosen;
    bool yes;
    bool asks;
    const char* content;  // of the target afterwards; null when written
  } cases[] = {
      {"", true, false, "old"},                     // cancelled panel
      {"list", false, true, "old"},                 // extension added here, No
      {"list.PARAMSETTINGS", false, false, "old"},  // capital letters: nothing appended, another file
      {"list", true, true, nullptr},                // Yes
      {"list.paramsettings", false, false, nullptr},  // the save panel asked already: no second question
  };
  // Every case starts with the target holding "old" again, so its content afterwards tells whether
  // this case wrote it.
  for (const Case& c : cases) {
    questions.clear();
    std::ofstream(target) << "old";
    chosenPath = *c.chosen ? folder + "/" + c.chosen : std::string();
    answerYes = c.yes;
    panel->exportToFile();
    EXPECT_EQ(questions.size(), c.asks ? 1u : 0u) << c.chosen;
    if (c.asks && !questions.empty()) {
      EXPECT_EQ(questions[0], "Confirm Overwrite: The file list.paramsettings already exists, are you sure you want "
                              "to overwrite it?");
    }
    // The export text is made again for the comparison; nothing edits the panel in this test, so
    // it is the same text that was written.
    EXPECT_EQ(readFile(target), c.content ? std::string(c.content) : panel->makeExportText().StdString()) << c.chosen;
  }
  EXPECT_EQ(readFile(target), panel->makeExportText().StdString());
  EXPECT_EQ(readFile(folder + "/list.PARAMSETTINGS"), panel->makeExportText().StdString());
  EXPECT_FALSE(std::filesystem::exists(folder + "/list.PARAMSETTINGS.paramsettings"));
  EXPECT_TRUE(errors.empty());

  // The temporary file cannot be made (a folder holds its name): the write
  // fails, is reported, and the old file stays whole.
  std::ofstream(target) << "old";
  // This is the name the export uses for its temporary file. Because the new text goes there
  // before it replaces the target, a failure at this step leaves the target untouched.
  std::filesystem::create_directory(target + ".tmp~");
  chosenPath = target;
  answerYes = true;
  panel->exportToFile();
  // The loop above ended without errors, so the one entry comes from this export.
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(readFile(target), "old");
}

TEST_F(ParamPanelTest, CategoriesComeFromTheMetadataForSessionRowsOnly) {
  make();
  Preset::PresetMetadataBase* metadata = set.set().GetPresetMetadata();
  ASSERT_NE(metadata, nullptr);
  EXPECT_EQ(panel->getCategoryCount(), metadata->getCategories().size());
  unsigned withCategory = 0;
  for (unsigned i = 0; i < panel->getRowCount(); ++i) {
    // Rows for extra bytes have no category box, and using one would dereference null.
    if (panel->isExtraBytesRow(i)) continue;
    auto* box = part<UI::SimpleComboBox>(i, "Preset Category ComboBox");
    const String element = part<UI::MultiText>(i, "Element ID Text")->getText();
    const String param = part<UI::MultiText>(i, "Param ID Text")->getText();
    const auto category = metadata->getParamCategory(element, param);
    const bool session = caption(i) == String("Session");
    ASSERT_TRUE(box->getSelection().valid());
    // A category from the metadata is shown only while the row is saved with the session. In the
    // other modes, or without a category, the box stands on the last entry and has another colour.
    if (session && category) {
      EXPECT_EQ(box->getSelectedText(), *category) << element.StdString() << "/" << param.StdString();
      EXPECT_EQ(box->getColor(), 0xffffffffu);
      ++withCategory;
    } else {
      EXPECT_EQ(box->getSelection().get(), panel->getCategoryCount()) << element.StdString() << "/" << param.StdString();
      EXPECT_EQ(box->getColor(), 0xffb04000u);
    }
  }
  // Without this the loop would also pass if no row had a category at all.
  EXPECT_GT(withCategory, 0u) << "the suite's metadata names categories";
  // A user's choice counts as one difference and exports its text.
  const unsigned drive = rowOf("Vintage Tape", "Input/Drive");
  auto* box = part<UI::SimpleComboBox>(drive, "Preset Category ComboBox");
  // Picks an index that differs from the current one, so that the selection really changes.
  const unsigned other = box->getSelection().get() == 0 ? 1 : 0;
  box->selectByUser(other);
  EXPECT_EQ(differenceText(), String("1 difference"));
  // No host parameters were filled in here, so the order and name columns between the mode 0 and
  // the category are empty.
  EXPECT_NE(panel->makeExportText().StdString().find("ElementChain\tVintage TapeInput/Drive\tFloat\t0\t\t\t" +
                                                      box->getSelectedText().StdString() + "\n"),
            std::string::npos);
}

TEST_F(ParamPanelTest, LayoutPlacesTheListRightOfTheScrollViewAndTheButtonsAtTheBottom) {
  make();
  panel->setBounds(0, 0, 1000, 600);
  panel->layoutChildren();
  const UI::Rect scroll = panel->findChild(String("ParamPanel ScrollView"))->getRect();
  EXPECT_EQ(scroll, UI::Rect(5, 694, 30, 559));
  const UI::Rect list = panel->findChild(String("Automatable Params ListBox"))->getRect();
  // The scroll view ends at 694 and the list starts at 700, which leaves 300 of the width of 1000.
  EXPECT_EQ(list.left, 700);
  EXPECT_EQ(panel->findChild(String("Automatable Params ListBox"))->getWidth(), 300);
  UI::Window* reset = panel->findChild(String("Reset PushButton"));
  UI::Window* exportButton = panel->findChild(String("Export File PushButton"));
  UI::Window* text = panel->findChild(String("Difference Count Text"));
  EXPECT_EQ(reset->getRect().left, 10);
  // The last pixel belongs to the rectangle, hence the extra -1: a margin of 10 in a height of 600
  // puts the bottom edge at 589.
  EXPECT_EQ(reset->getRect().bottom, 600 - 10 - 1);
  // For the same reason, right + 21 leaves 20 free pixels between the buttons.
  EXPECT_EQ(exportButton->getRect().left, reset->getRect().right + 21);
  EXPECT_EQ(text->getRect().left, exportButton->getRect().right + 31);
  EXPECT_EQ(text->getRect().bottom, 600 - 15 - 1);
}

TEST_F(ParamPanelTest, ThePanelDrawsItsHeadingsAndRowsAtItsOwnSizeAndWider) {
  useTestFonts();
  fillHostParams();
  make();
  for (const UI::Size size : {UI::Size(690, 510), UI::Size(1000, 600)}) {
    panel->setBounds(0, 0, size.width, size.height);
    // Needed after each change of the bounds, so that the children have their new places before
    // the panel is drawn.
    panel->layoutChildren();
    const golden::Pixels p = widget_test::renderAlone(panel);
    // The mask drops the alpha byte, so only the colour is compared.
    EXPECT_EQ(p.at(size.width - 5, 12) & 0xFFFFFFu, 0x9090FFu) << "the panel's fill";
    EXPECT_EQ(p.at(size.width / 2, 25) & 0xFFFFFFu, 0u) << "the line under the headings";
    EXPECT_EQ(p.at(290, 100) & 0xFFFFFFu, 0u) << "the serialization column's line";
    // At its own width the scroll view leaves the list no room: it is empty, not of a negative size.
    EXPECT_EQ(panel->findChild(String("Automatable Params ListBox"))->getWidth(), std::max(0, size.width - 700));
  }
}

}  // namespace
