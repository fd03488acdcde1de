/*
 * Drives the panel against a real host element whose two DSP objects are fakes, with the file
 * panels, error box and preferences replaced in memory. Make builds element and panel for a given
 * parameter list and window size; the tests then call the click handlers directly and look at
 * positions, recorded errors, stored folders and files in a temporary folder. The layout tests
 * work out expected positions with the same margins and gaps as AutoControllerView::arrange.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "TsBase/Util/ConfigFile.h"
#include "devtools/testable/TestableDSPHostElement.h"
#include "devtools/testable/panel/AutoControllerView.h"
#include "devtools/testable/panel/TestableDSPUI.h"
#include "devtools/testable/tests/FakeTestableDSP.h"
#include "tests/support/TestElementHost.h"
#include "ui/core/ScrollView.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

using testable_test::FakeParam;
using testable_test::FakeTestableDSP;

namespace {

// The platform panels replaced by scripted answers.
class ScriptedUI : public UI::TestableDSPUI {
 public:
  using TestableDSPUI::TestableDSPUI;
  // Left empty, an answer stands for a cancelled panel.
  Util::FilePath loadAnswer, saveAnswer;
  std::vector<String> errors;
  // Filled by the load and the save chooser alike, in call order.
  std::vector<String> startFolders;

 protected:
  Util::FilePath choosePresetToLoad(const Util::FolderPath& start) override {
    startFolders.push_back(start.GetPathString());
    return loadAnswer;
  }
  Util::FilePath choosePresetToSave(const Util::FolderPath& start) override {
    startFolders.push_back(start.GetPathString());
    return saveAnswer;
  }
  void showLoadError(const String& message) override { errors.push_back(message); }
};

// Both accessors work on the map, so stored keys can be checked directly, and a key that is absent
// gives the caller's default.
class MemoryPreferences : public Util::ConfigFile {
 public:
  MemoryPreferences() : ConfigFile("TDSPPanelTest") {}
  String GetString(const String& key, const String& def) const override {
    auto it = values.find(key);
    return it == values.end() ? def : it->second;
  }
  void SetString(const String& key, const String& value) override { values[key] = value; }
  std::map<String, String> values;
};

class TestableDSPPanel : public widget_test::WidgetFixture {
 protected:
  TestableDSPPanel() : host("Panel", 512) {
    useTestFonts();
    // mkdtemp writes the final name into this array, so it can't be a pointer to a literal.
    char pattern[] = "/tmp/tdsp-panel-XXXXXX";
    folder = ::mkdtemp(pattern);
  }
  ~TestableDSPPanel() override {
    // The panel holds a plain pointer to the element, so it goes first.
    delete panel;
    element.reset();
    std::system(("rm -rf '" + folder + "'").c_str());
  }
  void Make(std::vector<FakeParam> params, int width = 700, int height = 450) {
    auto dsp = std::make_shared<FakeTestableDSP>(params);
    auto ui = std::make_shared<FakeTestableDSP>(params);
    ui->version = dsp->version = 3;
    element.reset(new DSP::TestableDSPHostElement(&host, DSP::ChannelConfig(2), dsp, ui, 48000.0f));
    panel = new ScriptedUI(frame, nullptr, "Panel TDSP UI", &preferences);
    // Sized before setElement, whose layout wraps the controls at the height found here.
    panel->setBounds(0, 0, width, height);
    panel->setElement(element.get());
  }
  TestSupport::TestElementHost host;
  std::unique_ptr<DSP::TestableDSPHostElement> element;
  MemoryPreferences preferences;
  ScriptedUI* panel = nullptr;
  std::string folder;
};

// Declared out of name order, so a test can tell sorting from declaration order.
std::vector<FakeParam> ThreeKinds() {
  return {FakeParam::UInt("Mode", 0, 0, 2, {{0, "A"}, {1, "B"}, {2, "C"}}), FakeParam::Float("Gain", 0, 0, 1),
          FakeParam::Bool("On", false)};
}

}  // namespace

TEST_F(TestableDSPPanel, OneControlPerParameterInNameOrder) {
  Make(ThreeKinds());
  UI::AutoControllerView* view = panel->getView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->getControls().size(), 3u);
  EXPECT_EQ(view->getControls()[0]->getName(), "Gain view");
  EXPECT_EQ(view->getControls()[1]->getName(), "Mode view");
  EXPECT_EQ(view->getControls()[2]->getName(), "On view");
  EXPECT_EQ(panel->getVersionText()->getText(), "Params Version: 3");
  EXPECT_GT(panel->getVersionText()->getWidth(), 50);
  EXPECT_EQ(panel->getVersionText()->getRect().left, 10);
  EXPECT_EQ(panel->getLoadButton()->getRect().left, 5);
  EXPECT_EQ(panel->getSaveButton()->getRect().left, panel->getLoadButton()->getRect().right + 5);
  EXPECT_EQ(panel->getScrollView()->getRect().top, panel->getSaveButton()->getRect().bottom + 10);
  // Every control's extent starts at x = 10, one below the other.
  int y = 10;
  // Follows arrange: the first top is 10, and each next one lies the extent's height plus 8 lower.
  for (UI::Window* control : view->getControls()) {
    const UI::Rect extent = view->extentOf(control);
    EXPECT_EQ(extent.left, 10) << control->getName().CStr();
    EXPECT_EQ(extent.top, y) << control->getName().CStr();
    y += extent.height() + 8;
  }
  EXPECT_EQ(view->getSize(), view->getPreferredSize());

  // Unbinding leaves a view with no controls, whose preferred size is the two margins of 10 each
  // way.
  panel->setElement(nullptr);
  EXPECT_EQ(panel->getVersionText()->getText(), "");
  EXPECT_TRUE(panel->getView()->getControls().empty());
  EXPECT_EQ(panel->getView()->getPreferredSize(), UI::Size(20, 20));
}

TEST_F(TestableDSPPanel, ControlsWrapIntoColumns) {
  std::vector<FakeParam> many;
  // Twelve check boxes named A to L, more than a panel 160 high can stack in one column.
  for (char c = 'A'; c <= 'L'; ++c) many.push_back(FakeParam::Bool(std::string(1, c), false));
  Make(many, 700, 160);
  UI::AutoControllerView* view = panel->getView();
  ASSERT_EQ(view->getControls().size(), 12u);
  // The scroll view's height is the one that arrange wrapped at; the view itself has since taken
  // its preferred size.
  const int height = panel->getScrollView()->getHeight();
  int columns = 1, previousLeft = 10, widest = 0, columnWidest = 0;
  for (UI::Window* control : view->getControls()) {
    const UI::Rect e = view->extentOf(control);
    // bottom is inclusive, so the extent ends at bottom + 1; with the margin of 10 this is the
    // opposite of the wrap condition.
    EXPECT_LE(e.bottom + 1 + 10, height + 0) << control->getName().CStr();
    if (e.left != previousLeft) {
      ++columns;
      EXPECT_EQ(e.top, 10);
      // A new column starts 30 beyond the widest extent of the column before it, not beyond the
      // last one.
      EXPECT_EQ(e.left, previousLeft + columnWidest + 30);
      previousLeft = e.left;
      columnWidest = 0;
    }
    columnWidest = std::max(columnWidest, e.width());
    widest = std::max(widest, e.width());
  }
  EXPECT_GT(columns, 1);
}

TEST_F(TestableDSPPanel, LoadShowsErrorsAndRemembersTheFolder) {
  Make(ThreeKinds());
  const std::string bad = folder + "/bad.json";
  std::ofstream(bad) << R"({"name": "x", "parameters": {"Gain": 7}})";
  panel->onLoadClicked();  // cancelled
  EXPECT_TRUE(preferences.values.empty());
  panel->loadAnswer = Util::FilePath(bad);
  panel->onLoadClicked();
  ASSERT_EQ(panel->errors.size(), 1u);
  EXPECT_EQ(panel->errors[0],
            "Error encountered while processing parameter \"Gain\": Parameter value \"7\" is out of the expected "
            "range [0 1].");
  // The load failed, yet its folder is kept, with a trailing slash.
  EXPECT_EQ(preferences.values["TDSPUILastPresetFolder"], String(folder + "/"));

  const std::string good = folder + "/good.json";
  std::ofstream(good) << R"({"name": "x", "parameters": {"Gain": 0.5}})";
  panel->loadAnswer = Util::FilePath(good);
  panel->onLoadClicked();
  EXPECT_EQ(panel->errors.size(), 1u);
  EXPECT_EQ(element->GetFloatParam(DSP::kUIThread, element->GetParamIndexForID("Gain")), 0.5f);
  // The third panel opens in the folder stored by the second call.
  EXPECT_EQ(panel->startFolders.back(), String(folder + "/"));

  // Files the JSON library itself refuses are shown too; the element keeps its values.
  const char* refused[] = {"[1]", R"({"name": 1, "versions": [2]})",
                           R"({"name": 1, "versions": [{"min": 3000000000}]})"};
  // The last text's bound of 3000000000 is above 2147483647, the largest signed 32-bit value.
  for (const char* text : refused) {
    const std::string path = folder + "/library.json";
    std::ofstream(path) << text;
    // Cleared for each file, so the count of one below belongs to this file alone.
    panel->errors.clear();
    panel->loadAnswer = Util::FilePath(path);
    panel->onLoadClicked();
    ASSERT_EQ(panel->errors.size(), 1u) << text;
    EXPECT_FALSE(panel->errors[0].IsEmpty()) << text;
  }
  EXPECT_EQ(element->GetFloatParam(DSP::kUIThread, element->GetParamIndexForID("Gain")), 0.5f);
}

TEST_F(TestableDSPPanel, SaveAddsTheJSONExtension) {
  Make(ThreeKinds());
  panel->saveAnswer = Util::FilePath(folder + "/plain");
  panel->onSaveClicked();
  EXPECT_TRUE(std::ifstream(folder + "/plain.json").good());
  panel->saveAnswer = Util::FilePath(folder + "/other.xml");
  panel->onSaveClicked();
  EXPECT_TRUE(std::ifstream(folder + "/other.xml").good());
  EXPECT_FALSE(std::ifstream(folder + "/other.xml.json").good());
}

TEST_F(TestableDSPPanel, PanelLook) {
  // A small panel with one slider and one check box is compared with a stored picture, so a change
  // in spacing or drawing shows up here.
  Make({FakeParam::Float("Gain", 0.5f, 0, 1), FakeParam::Bool("On", true)}, 240, 170);
  EXPECT_TRUE(matchesGolden(render(panel), "testable-dsp-panel"));
}
