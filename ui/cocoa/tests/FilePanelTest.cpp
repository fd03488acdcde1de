#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "ui/cocoa/FilePanels.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/core/tests/FrameFixture.h"

using namespace frame_test;
using UI::Native::FilePanelControl;
namespace FD = UI::Native::FileDialog;

namespace {

class FilePanelTest : public FrameFixture {
 protected:
  FilePanelTest() {
    platform().setWindowServer(true);
    char pattern[] = "/tmp/tavro-panels-XXXXXX";
    folder = mkdtemp(pattern);
    for (const char* f : {"song.wav", "take.aif", "notes.txt", "B.WAV"}) std::ofstream(folder + "/" + f) << "x";
    std::filesystem::create_directory(folder + "/Sub");
    std::ofstream(folder + "/Sub/inner.wav") << "x";
  }
  ~FilePanelTest() override {
    platform().setWindowServer(false);
    std::filesystem::remove_all(folder);
  }
  // Runs fn on the showing panel from the script.
  void withPanel(std::function<void(FilePanelControl&)> fn) {
    platform().queueRun([fn] {
      FilePanelControl* p = UI::Native::getShowingFilePanel();
      ASSERT_NE(p, nullptr) << "no panel is showing";
      fn(*p);
    });
  }
  void answerBox(const char* button) {
    platform().queueRun([button] {
      UI::Native::ShowingMessageBox box;
      ASSERT_TRUE(UI::Native::getShowingMessageBox(box)) << "no question was asked";
      for (size_t i = 0; i < box.buttons.size(); ++i) {
        if (box.buttons[i] != button) continue;
        const UI::Rect r = box.buttonRects[i];
        UI::Native::ScriptedEvent e;
        e.target = box.host;
        e.mouse.x = (r.left + r.right) / 2;
        e.mouse.y = (r.top + r.bottom) / 2;
        for (auto k : {UI::Native::ScriptedEvent::LeftDown, UI::Native::ScriptedEvent::LeftUp}) {
          e.kind = k;
          UI::Native::getHeadlessPlatform().deliver(e);
        }
      }
    });
  }
  Util::FolderPath start() const { return Util::FolderPath(String(folder.c_str())); }
  std::string path(const char* name) const { return folder + "/" + name; }

  std::string folder;
};

}  // namespace

TEST(FilePanelTypes, PatternsAndExtensionListsGiveTheAllowedTypes) {
  EXPECT_EQ(FD::saveTypesOf("*.png"), (std::vector<String>{"png"}));
  EXPECT_EQ(FD::saveTypesOf("*.wav;*.aif\n*.mp3"), (std::vector<String>{"wav", "aif", "mp3"}));
  EXPECT_EQ(FD::openTypesOf("\nwav\n.mp3."), (std::vector<String>{"", "wav", "mp3"}));
  EXPECT_TRUE(FD::openTypesOf("").empty());
  EXPECT_EQ(FD::extensionOfPattern("*.aif"), String("aif"));
  EXPECT_EQ(FD::withExtension("take", "wav"), String("take.wav"));
  EXPECT_EQ(FD::withExtension("take.WAV", "wav"), String("take.WAV"));
  EXPECT_EQ(FD::withExtension("take.wav.bak", "wav"), String("take.wav.bak.wav"));
  EXPECT_EQ(FD::withExtension("take", ""), String("take"));
}

TEST_F(FilePanelTest, TheSavePanelAddsTheExtensionAndAsksBeforeReplacing) {
  FD::SaveRequest request;
  request.startFolder = start();
  request.fileTypes = "*.wav";
  request.defaultName = "new";
  withPanel([](FilePanelControl& p) { p.confirm(); });
  EXPECT_EQ(UI::Native::runSavePanel(request).GetPathString(), String(path("new.wav").c_str()));

  request.defaultName = "song";
  withPanel([](FilePanelControl& p) { p.confirm(); });  // asks: song.wav exists
  answerBox("Cancel");
  withPanel([](FilePanelControl& p) {
    EXPECT_EQ(p.getName(), String("song.wav")) << "still open after the refusal";
    p.confirm();
  });
  answerBox("OK");
  EXPECT_EQ(UI::Native::runSavePanel(request).GetPathString(), String(path("song.wav").c_str()));
}

TEST_F(FilePanelTest, TheOutputFormatRestrictsTheTypeAndReportsItsIndex) {
  unsigned chosen = 9;
  static int options = 0;
  auto onOptions = [](void* context, void*) { ++*static_cast<int*>(context); };
  withPanel([&chosen](FilePanelControl& p) {
    EXPECT_EQ(chosen, 0u) << "written when the panel is set up";
    EXPECT_EQ(p.getAllowedTypes(), (std::vector<String>{"wav"}));
    p.chooseFormat(1);
    p.chooseFormat(5);  // outside the choices: ignored
    EXPECT_EQ(p.getAllowedTypes(), (std::vector<String>{"aif"}));
    EXPECT_EQ(p.getEntries(), (std::vector<String>{"../", "Sub/", "take.aif"}));
    p.pressOutputOptions();
    p.setName("mix");
    p.confirm();
  });
  const Util::FilePath result =
      UI::Native::saveFile(start(), "x", "", "*.wav", 0, "Export", nullptr, &chosen, onOptions, &options);
  EXPECT_EQ(result.GetPathString(), String(path("mix.aif").c_str()));
  EXPECT_EQ(chosen, 1u);
  EXPECT_EQ(options, 1);
}

TEST_F(FilePanelTest, TheOpenPanelFiltersAndReturnsOneOrAllChosenFiles) {
  FD::OpenRequest request;
  request.startFolder = start();
  request.extensions = ".wav";
  std::vector<String> selections;
  request.selectionContext = &selections;
  request.onSelectionChanged = [](void* c, const String& p) { static_cast<std::vector<String>*>(c)->push_back(p); };
  withPanel([](FilePanelControl& p) {
    EXPECT_EQ(p.getEntries(), (std::vector<String>{"../", "Sub/", "B.WAV", "song.wav"}));
    p.select("song.wav", false);
    p.select("B.WAV", true);  // single selection: replaces
    p.confirm();
  });
  EXPECT_EQ(UI::Native::runOpenPanel(request).GetPathString(), String(path("B.WAV").c_str()));
  EXPECT_EQ(selections.size(), 2u);

  std::vector<Util::FilePath> all;
  request.allPaths = &all;
  withPanel([](FilePanelControl& p) {
    p.selectAll();
    p.confirm();
  });
  EXPECT_EQ(UI::Native::runOpenPanel(request).GetPathString(), String(path("B.WAV").c_str()));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].GetPathString(), String(path("song.wav").c_str()));

  withPanel([](FilePanelControl& p) {
    p.open("Sub/");
    EXPECT_EQ(p.getEntries(), (std::vector<String>{"../", "inner.wav"}));
    p.cancel();
  });
  all.clear();
  EXPECT_TRUE(UI::Native::runOpenPanel(request).IsEmpty());
  EXPECT_TRUE(all.empty()) << "a cancel appends nothing";
}

TEST_F(FilePanelTest, CheckBoxesReportTheirClicks) {
  FD::OpenRequest request;
  request.startFolder = start();
  static std::vector<bool> clicks;
  FD::CheckboxWidget box;
  box.label = "Copy files";
  box.onClicked = [](void*, bool checked) { clicks.push_back(checked); };
  FD::CheckboxWidget disabled = box;
  disabled.enabled = false;
  request.checkBoxes = {box, disabled};
  withPanel([](FilePanelControl& p) {
    p.toggleCheckBox(0);
    p.toggleCheckBox(0);
    p.toggleCheckBox(1);
    p.cancel();
  });
  UI::Native::runOpenPanel(request);
  EXPECT_EQ(clicks, (std::vector<bool>{true, false}));
}

TEST_F(FilePanelTest, AFolderIsChosenWithItsTrailingSlash) {
  withPanel([](FilePanelControl& p) {
    EXPECT_EQ(p.getEntries(), (std::vector<String>{"../", "Sub/"})) << "folders only";
    p.select("Sub/", false);
    p.confirm();
  });
  EXPECT_EQ(UI::Native::chooseFolder(start(), "", nullptr).GetPathString(), String((folder + "/Sub/").c_str()));
}
