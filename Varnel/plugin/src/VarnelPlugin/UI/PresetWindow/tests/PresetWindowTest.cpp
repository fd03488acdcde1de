#include "Varnel/plugin/src/VarnelPlugin/UI/PresetWindow/PresetWindow.h"

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PluginCore/Preset/PresetDSPOperations.h"
#include "PluginCore/tests/PluginTestSupport.h"
#include "TsBase/Util/ConfigFile.h"
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetFile.h"
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetHub.h"
#include "Varnel/plugin/src/VarnelPlugin/Preset/tests/PresetRig.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/PresetWindow/PresetExplorerView.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/PresetWindow/PresetWidgets.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/VarnelPalette.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/RunLoop.h"
#include "ui/cocoa/NativeView.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

namespace fs = std::filesystem;
using Preset::VarnelPlugin::PresetFile;
using Preset::VarnelPlugin::PresetHub;

// Writes fail beyond a few bytes while it lives.
class WritesFail {
 public:
  WritesFail() {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved_;
    small.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  ~WritesFail() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  struct rlimit saved_;
  void (*previous_)(int);
};

// A metering instance, its hub and the preset window on a headless canvas in
// the metering look, over a preset folder of its own.
class PresetWindowTest : public ::testing::Test {
 protected:
  PresetWindowTest() {
    PluginTest::UsePrivatePreferences();
    rig.reset(new PresetRig::Rig());
    folder = rig->folder;
    prefs().SetString(String("PresetFolder"), String(folder.c_str()));
    canvas.reset(new UI::Canvas("Presets", 1, 1, "", "UI/Layout"));
    canvas->setKeyWindowTracking(false);
    canvas->setPalette(new UI::VarnelPalette());
    widget_test::createTestFonts(*canvas);
    frame = new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, 721, 0, 358));
    frame->attachNativeView(&view, nullptr);
    hub.reset(new PresetHub(plugin()));
  }
  ~PresetWindowTest() override {
    delete window;
    window = nullptr;
    hub.reset();
    frame->attachNativeView(nullptr, nullptr);
    delete frame;
    canvas.reset();
    rig.reset();
  }
  UI::PresetWindow& make() {
    delete window;
    window = new UI::PresetWindow(frame, nullptr, plugin(), 10, checked_value<unsigned>(), hub.get());
    window->captureWorkingSettings();
    window->askYesNo = [this](const String& title, const String& text) {
      questions.push_back(std::string(title.CStr()) + "|" + text.CStr());
      return answer;
    };
    window->showMessage = [this](const String&, const String& text) { messages.push_back(text.StdString()); };
    window->setCompact(false);
    window->setBounds(0, 0, 722, 359);
    window->prepareToShow();
    return *window;
  }
  Plugin* plugin() { return rig->plugin(); }
  DSP::DSPSet& set() { return rig->set(); }
  Util::ConfigFile& prefs() { return plugin()->GetPreferences(); }
  std::string path(const std::string& name) const { return folder + "/" + name; }
  double get(const char* element, const char* param) { return PresetRig::Get(set(), element, param); }
  // A parameter changed by the user: set, then reported as the main window does.
  void change(const char* element, const char* param, double value) {
    PresetRig::Set(set(), element, param, value);
    hub->onParameterChanged(0, String(param));
  }
  // A preset of the current values, with the categories and attributes given.
  std::string savePreset(const std::string& name, std::map<String, bool> categories = PresetHub::getAllCategories(),
                         const std::vector<std::pair<const char*, const char*>>& attrs = {}) {
    PresetFile file(plugin());
    Preset::PresetData data = Preset::capturePresetData(*file.getDSPInterface());
    data.categories = std::move(categories);
    for (const auto& a : attrs) file.setAttribute(String(a.first), String(a.second));
    const std::string p = path(name);
    file.saveAs(Util::FilePath(p.c_str()), data, false);
    return p;
  }
  void select(const std::string& entry) {
    UI::PresetExplorerView& e = *window->getExplorer();
    e.clearFileSelection();
    e.clearFolderSelection();
    e.selectFile(String(entry.c_str()));
    window->onSelectionChanged();
    window->onPresetSelected(String(entry.c_str()), false);
  }
  // Lets the hub's load timer fire.
  void pump() {
    for (int i = 0; i < 4; ++i) {
      UI::RunLoop::current()->runDueTimers();
      std::this_thread::sleep_for(std::chrono::milliseconds(PresetHub::kTickMs + 5));
    }
    UI::RunLoop::current()->runDueTimers();
  }
  bool marked(const std::string& p) {
    const auto& m = window->getExplorer()->modifiedPath;
    return m && *m == String(p.c_str());
  }

  std::unique_ptr<PresetRig::Rig> rig;
  std::string folder;
  std::unique_ptr<UI::Canvas> canvas;
  UI::Native::NativeView view{nullptr};
  UI::Frame* frame = nullptr;
  std::unique_ptr<PresetHub> hub;
  UI::PresetWindow* window = nullptr;
  bool answer = false;
  std::vector<std::string> questions, messages;
};

// "<Default>" loads every factory default; "<Working Settings>" the settings
// captured last; a preset enabling only "Meters" leaves "Global" as the
// working settings have it.
TEST_F(PresetWindowTest, EntriesLoadOverTheWorkingSettings) {
  PresetRig::Set(set(), "Global", "Vectorscope Mode", 2);
  PresetRig::Set(set(), "State", "Orientation", 1);
  const std::string meters = savePreset("Meters Only.xml", {{String("Global"), false}, {String("Meters"), true}});
  make();

  select("<Default>");
  pump();
  EXPECT_EQ(get("Global", "Vectorscope Mode"), 1.0);
  EXPECT_EQ(get("State", "Orientation"), 0.0);
  EXPECT_EQ(hub->getCurrentPresetName(), String("<Default>"));
  EXPECT_FALSE(window->getDeleteButton()->isEnabled());
  EXPECT_FALSE(window->getCommentEdit()->isEnabled());
  EXPECT_EQ(window->getCommentEdit()->getText(), String("Factory default settings"));

  change("Global", "Vectorscope Mode", 0);
  change("State", "Orientation", 0);
  EXPECT_TRUE(window->isModified());
  EXPECT_FALSE(window->getExplorer()->modifiedPath) << "pseudo entries are never marked";
  EXPECT_FALSE(window->getUpdateButton()->isEnabled());

  // Selecting while modified captures the working settings first.
  select(meters);
  pump();
  EXPECT_EQ(get("Global", "Vectorscope Mode"), 0.0);
  EXPECT_EQ(get("State", "Orientation"), 1.0);
  EXPECT_EQ(hub->getCurrentPresetName(), String(meters.c_str()));

  select("<Working Settings>");
  pump();
  EXPECT_EQ(get("Global", "Vectorscope Mode"), 0.0);
  EXPECT_EQ(get("State", "Orientation"), 0.0);
  EXPECT_EQ(window->getCommentEdit()->getText(), String("Settings based on the last change that you made"));
}

// Compare toggles between the stored preset and the changed settings, the
// "*" going and coming back; it still toggles on a read-only preset, whose
// Delete, Update and comment stay disabled.
TEST_F(PresetWindowTest, CompareTogglesAndReadOnlyPresetsStayUntouched) {
  const struct {
    const char* name;
    bool readOnly;
  } rows[] = {{"Mix.xml", false}, {"Locked.xml", true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    PresetRig::Set(set(), "Global", "Vectorscope Mode", 2);
    std::vector<std::pair<const char*, const char*>> attrs;
    if (r.readOnly) attrs.push_back({"ReadOnly", "1"});
    const std::string p = savePreset(r.name, PresetHub::getAllCategories(), attrs);
    make();
    select(p);
    pump();
    const std::string before = PresetRig::ReadAll(p);
    EXPECT_EQ(window->getDeleteButton()->isEnabled(), !r.readOnly);
    EXPECT_EQ(window->getCommentEdit()->isEnabled(), !r.readOnly);

    change("Global", "Vectorscope Mode", 0);
    EXPECT_TRUE(window->isModified());
    EXPECT_EQ(marked(p), true);
    EXPECT_EQ(window->getUpdateButton()->isEnabled(), !r.readOnly);

    window->onCompare();
    pump();
    EXPECT_EQ(get("Global", "Vectorscope Mode"), 2.0);
    EXPECT_FALSE(window->isModified());
    EXPECT_FALSE(window->getExplorer()->modifiedPath);
    window->onCompare();
    pump();
    EXPECT_EQ(get("Global", "Vectorscope Mode"), 0.0);
    EXPECT_TRUE(window->isModified());
    EXPECT_TRUE(marked(p));

    window->onUpdate();
    window->onDelete();
    if (r.readOnly) {
      EXPECT_EQ(PresetRig::ReadAll(p), before);
      EXPECT_TRUE(window->isModified());
    }
    EXPECT_TRUE(fs::exists(p)) << "an unanswered question is no";
  }
}

// Update writes the changed settings into the preset and reloads it.
TEST_F(PresetWindowTest, UpdateWritesTheWorkingSettingsIntoThePreset) {
  PresetRig::Set(set(), "Global", "Vectorscope Mode", 2);
  const std::string p = savePreset("Mix.xml", {{String("Global"), true}, {String("Meters"), false}});
  make();
  select(p);
  pump();
  change("Global", "Vectorscope Mode", 0);
  window->onUpdate();
  EXPECT_FALSE(window->isModified());
  EXPECT_FALSE(window->getUpdateButton()->isEnabled());
  EXPECT_TRUE(messages.empty());
  PresetFile reread(plugin());
  reread.readFile(Util::FilePath(p.c_str()));
  uint32_t level = 99;
  reread.getUIntParam(String("Global"), String("Vectorscope Mode"), level);
  EXPECT_EQ(level, 0u);
  EXPECT_FALSE(reread.isCategoryEnabled(String("Meters"))) << "the preset keeps its categories";
  EXPECT_FALSE(reread.getAttribute(String("LastModified")).IsEmpty());
  hub->forgetPresetFile(String(p.c_str()));
  PresetRig::Set(set(), "Global", "Vectorscope Mode", 1);
  select(p);
  pump();
  EXPECT_EQ(get("Global", "Vectorscope Mode"), 0.0);
}

// A write that fails leaves the file on disk as it was, is shown, and
// leaves the settings marked as changed; the same for a comment.
TEST_F(PresetWindowTest, FailedWritesKeepTheOldFileAndAreShown) {
  const std::string p = savePreset("Mix.xml");
  make();
  select(p);
  pump();
  const std::string before = PresetRig::ReadAll(p);
  change("Global", "Vectorscope Mode", 0);
  {
    WritesFail fail;
    window->onUpdate();
  }
  EXPECT_EQ(PresetRig::ReadAll(p), before);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(window->getWriteFailures().size(), 1u);
  EXPECT_TRUE(window->isModified());
  EXPECT_TRUE(window->getUpdateButton()->isEnabled());

  window->getCommentEdit()->setText(String("a new comment"));
  {
    WritesFail fail;
    window->onCommentEdited();
  }
  EXPECT_EQ(PresetRig::ReadAll(p), before);
  EXPECT_EQ(messages.size(), 2u);
}

// Selecting stamps "LastUsed" into an own file; a stamp that cannot be
// written is dropped without a word, and the file stays as it was.
TEST_F(PresetWindowTest, TheLastUsedStampIsWrittenOrSilentlySkipped) {
  const std::string p = savePreset("Mix.xml");
  const std::string q = savePreset("Other.xml");
  make();
  select(p);
  PresetFile reread(plugin());
  reread.readFile(Util::FilePath(p.c_str()));
  EXPECT_FALSE(reread.getAttribute(String("LastUsed")).IsEmpty());

  const std::string before = PresetRig::ReadAll(q);
  {
    WritesFail fail;
    select(q);
  }
  EXPECT_EQ(PresetRig::ReadAll(q), before);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(questions.empty());
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().extension(), ".xml") << "no temporary file is left: " << entry.path();
}

// A foreign preset that replaced a cached one on disk is asked about by
// name and root before Update writes over it; No leaves it untouched.
TEST_F(PresetWindowTest, UpdateAsksBeforeWritingOverAForeignPreset) {
  const std::string p = savePreset("Mix.xml");
  make();
  select(p);
  pump();
  PresetRig::WriteAll(p, PresetRig::Document("Tavro7App", "1", "1040"));
  const std::string foreign = PresetRig::ReadAll(p);
  change("Global", "Vectorscope Mode", 0);
  window->onUpdate();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("Overwrite File?|"), std::string::npos);
  EXPECT_NE(questions[0].find("Tavro7App"), std::string::npos);
  EXPECT_NE(questions[0].find("Mix"), std::string::npos);
  EXPECT_EQ(PresetRig::ReadAll(p), foreign);
  EXPECT_TRUE(window->isModified());
}

// Deleting the selected preset moves to "<Working Settings>" without
// loading anything; Add names new presets from "New Preset".
TEST_F(PresetWindowTest, DeleteAndAddKeepTheSettings) {
  PresetRig::Set(set(), "Global", "Vectorscope Mode", 2);
  const std::string p = savePreset("Mix.xml");
  make();
  select(p);
  pump();
  change("Global", "Vectorscope Mode", 0);
  window->getExplorer()->answerQuestion = [](const String&) { return true; };
  window->onDelete();
  pump();
  EXPECT_FALSE(fs::exists(p));
  EXPECT_EQ(window->getExplorer()->getSelectedFiles(), std::vector<String>{String("<Working Settings>")});
  EXPECT_EQ(hub->getCurrentPresetName(), String("<Working Settings>"));
  EXPECT_EQ(get("Global", "Vectorscope Mode"), 0.0);

  window->onAdd();
  window->onAdd();
  EXPECT_TRUE(fs::exists(path("New Preset.xml")));
  EXPECT_TRUE(fs::exists(path("New Preset 2.xml")));
  EXPECT_EQ(hub->getCurrentPresetName(), String(path("New Preset 2.xml").c_str()));
  EXPECT_FALSE(window->isModified());
}

// New Folder is offered below 20 entries at the top of the preset folder.
TEST_F(PresetWindowTest, NewFolderIsOfferedBelowTwentyTopLevelEntries) {
  for (int i = 0; i < 19; ++i) fs::create_directories(path("f" + std::to_string(i)));
  make();
  EXPECT_TRUE(window->getNewFolderButton()->isEnabled());
  savePreset("One more.xml");
  window->getExplorer()->reload();
  window->refresh();
  EXPECT_FALSE(window->getNewFolderButton()->isEnabled());
}

// A chosen folder becomes the root and the preference; a cancel changes
// nothing.
TEST_F(PresetWindowTest, ChangeFolderStoresTheChoice) {
  make();
  const std::string other = path("elsewhere");
  fs::create_directories(other);
  window->chooseFolder = [](const Util::FolderPath&, const String&) { return Util::FolderPath(); };
  window->onChangeFolder();
  EXPECT_EQ(prefs().GetString(String("PresetFolder"), String()), String(folder.c_str()));
  window->chooseFolder = [&](const Util::FolderPath&, const String&) { return Util::FolderPath(String(other.c_str())); };
  window->onChangeFolder();
  EXPECT_EQ(window->getExplorer()->getRootFolder(), String(other.c_str()));
  EXPECT_TRUE(prefs().GetString(String("PresetFolder"), String()).StartsWith(String(other.c_str())));
}

// The floating window: the list, the column of buttons, the bottom row
// below the separator and the wash.
TEST_F(PresetWindowTest, LooksAsDrawn) {
  savePreset("Mix.xml");
  fs::create_directories(path("Live"));
  make();
  const golden::Pixels pixels = widget_test::renderAlone(window, 0xFF1A1D1Fu);
  EXPECT_TRUE(golden::matchesGolden(std::string(TAVRO_TEST_DATA_DIR) + "/golden/preset-window.png",
                                    TAVRO_GOLDEN_OUTPUT_DIR, pixels, 2));
}

}  // namespace
