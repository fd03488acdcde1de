#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "ui/cocoa/FilePanels.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/core/KeyCodes.h"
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
  // Presses the button of the box showing then; `told` receives its title and text.
  void answerBox(const char* button, std::string* told = nullptr) {
    platform().queueRun([button, told] {
      UI::Native::ShowingMessageBox box;
      ASSERT_TRUE(UI::Native::getShowingMessageBox(box)) << "no question was asked";
      if (told) *told = box.title.StdString() + ": " + box.text.StdString();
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

namespace {

// Where the user's folders are: a private home and its user-dirs.dirs.
class FilePanelStartTest : public FilePanelTest {
 protected:
  FilePanelStartTest() {
    home = std::getenv("HOME");
    config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::create_directories(config);
  }
  ~FilePanelStartTest() override {
    std::filesystem::remove(config + "/user-dirs.dirs");
    std::filesystem::remove_all(home + "/Docs");
  }
  std::string home, config;
};

// Keys typed on the showing panel's window, one character each.
void typeOnPanel(const std::string& text) {
  UI::Native::FilePanelControl* p = UI::Native::getShowingFilePanel();
  ASSERT_NE(p, nullptr);
  for (char c : text) UI::Native::getHeadlessPlatform().queueKey(p->getHostWindow(), static_cast<unsigned char>(c), 0);
}
void pressOnPanel(unsigned short character) {
  UI::Native::FilePanelControl* p = UI::Native::getShowingFilePanel();
  ASSERT_NE(p, nullptr);
  UI::Native::getHeadlessPlatform().queueKey(p->getHostWindow(), character, 0);
}

// Steps on the showing panel, each after the events the one before queued.
using Step = std::function<void(FilePanelControl&)>;
void runSteps(std::shared_ptr<std::vector<Step>> steps, size_t i = 0) {
  if (i >= steps->size()) {
    // A panel that the steps did not end fails instead of waiting for ever.
    UI::Native::getHeadlessPlatform().queueRun([] {
      if (FilePanelControl* p = UI::Native::getShowingFilePanel()) {
        ADD_FAILURE() << "the panel is still open after its steps";
        p->cancel();
      }
    });
    return;
  }
  UI::Native::getHeadlessPlatform().queueRun([steps, i] {
    FilePanelControl* p = UI::Native::getShowingFilePanel();
    ASSERT_NE(p, nullptr) << "no panel is showing at step " << i;
    (*steps)[i](*p);
    runSteps(steps, i + 1);
  });
}
void inTurn(std::vector<Step> steps) { runSteps(std::make_shared<std::vector<Step>>(std::move(steps))); }
// Runs what is left of the script once a panel has closed.
void settle() {
  while (UI::Native::getHeadlessPlatform().getScriptLength() > 0) UI::Native::processPendingEvents();
}

}  // namespace

TEST_F(FilePanelStartTest, APanelWithoutItsFolderStartsInTheDocumentsFolderOrAtHome) {
  const struct {
    const char* start;
    bool documents;  // a documents folder exists
    std::string expected;
  } cases[] = {
      {"", true, home + "/Docs/"},
      {"/nonexistent/folder/", true, home + "/Docs/"},
      {"", false, home + "/"},
      {"/nonexistent/folder/", false, home + "/"},
  };
  std::ofstream(config + "/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n";
  for (const auto& c : cases) {
    if (c.documents)
      std::filesystem::create_directories(home + "/Docs");
    else
      std::filesystem::remove_all(home + "/Docs");
    std::string shown;
    withPanel([&shown](FilePanelControl& p) {
      shown = p.getFolder().GetPathString().StdString();
      p.cancel();
    });
    FD::OpenRequest request;
    request.startFolder = Util::FolderPath(String(c.start));
    UI::Native::runOpenPanel(request);
    EXPECT_EQ(shown, c.expected) << "start \"" << c.start << "\", documents " << c.documents;
  }
  // A folder that is there is kept.
  std::string shown;
  withPanel([&shown](FilePanelControl& p) {
    shown = p.getFolder().GetPathString().StdString();
    p.cancel();
  });
  EXPECT_TRUE(UI::Native::chooseFolder(start(), "", nullptr).IsEmpty());
  EXPECT_EQ(shown, folder + "/");
}

// A path typed on the panel and Return: "~" is home, a relative path lies in
// the folder shown, a folder is entered and an allowed file chosen.
TEST_F(FilePanelStartTest, ATypedPathIsEnteredOrChosen) {
  std::filesystem::create_directories(home + "/Music");
  std::ofstream(home + "/Music/x.wav") << "x";
  FD::OpenRequest request;
  request.startFolder = start();
  request.extensions = "wav";
  std::string entered;
  inTurn({[](FilePanelControl&) { typeOnPanel("~/Mus"); },
          [](FilePanelControl& p) {
            EXPECT_EQ(p.getName(), String("~/Mus")) << "typed keys reach the field";
            typeOnPanel("ix");
            pressOnPanel(UI::KeyChar::kBackspace);
            pressOnPanel(UI::KeyChar::kBackspace);
            typeOnPanel("ic\r");
          },
          [&entered](FilePanelControl& p) {
            entered = p.getFolder().GetPathString().StdString();
            EXPECT_TRUE(p.getName().IsEmpty()) << "the field empties once its folder is entered";
            typeOnPanel("x.wav\r");
          }});
  EXPECT_EQ(UI::Native::runOpenPanel(request).GetPathString().StdString(), home + "/Music/x.wav");
  settle();
  EXPECT_EQ(entered, home + "/Music/");

  // An absolute path to a file; a file of another type and a missing one
  // keep the panel open, and a missing one is told.
  std::string told;
  inTurn({[this](FilePanelControl&) { typeOnPanel(folder + "/notes.txt\r"); },
          [this, &told](FilePanelControl& p) {
            EXPECT_EQ(p.getName().StdString(), folder + "/notes.txt") << "still open";
            UI::Native::ShowingMessageBox box;
            EXPECT_FALSE(UI::Native::getShowingMessageBox(box)) << "a file that is there was told";
            p.setName("missing.wav");
            answerBox("OK", &told);
            p.confirm();
            EXPECT_EQ(told, "Location Not Found: \"" + folder + "/missing.wav\" is not there.");
            EXPECT_EQ(p.getName(), String("missing.wav")) << "still open";
            told.clear();
            p.setName(String((folder + "/gone/x.wav").c_str()));
            answerBox("OK", &told);
            p.confirm();
            EXPECT_EQ(told, "Location Not Found: \"" + folder + "/gone/x.wav\" is not there.");
            p.setName(String((folder + "/Sub/../Sub/inner.wav").c_str()));
            p.confirm();
          }});
  EXPECT_EQ(UI::Native::runOpenPanel(request).GetPathString().StdString(), folder + "/Sub/inner.wav");
  settle();

  // A panel that takes typed files of any type chooses the one of another
  // type (its caller tells the user); a missing file still keeps it open.
  request.typedFileOfAnyType = true;
  inTurn({[this, &told](FilePanelControl& p) {
            p.setName("missing.txt");
            told.clear();
            answerBox("OK", &told);
            p.confirm();
            EXPECT_EQ(told, "Location Not Found: \"" + folder + "/missing.txt\" is not there.");
            EXPECT_EQ(p.getName(), String("missing.txt")) << "still open";
            p.setName(String());
          },
          [](FilePanelControl&) { typeOnPanel("notes.txt\r"); }});
  EXPECT_EQ(UI::Native::runOpenPanel(request).GetPathString().StdString(), folder + "/notes.txt");
  settle();

  // A save panel takes a typed folder with the name, and tells a folder
  // that is not there.
  FD::SaveRequest save;
  save.startFolder = start();
  save.fileTypes = "*.wav";
  told.clear();
  inTurn({[this, &told](FilePanelControl& p) {
            p.setName("Nowhere/mix");
            answerBox("OK", &told);
            p.confirm();
            EXPECT_EQ(told, "Location Not Found: The folder \"" + folder + "/Nowhere\" is not there.");
            p.setName(String());
          },
          [](FilePanelControl&) { typeOnPanel("Sub/mix\r"); }});
  EXPECT_EQ(UI::Native::runSavePanel(save).GetPathString().StdString(), folder + "/Sub/mix.wav");
  settle();
  withPanel([](FilePanelControl& p) {
    p.setName("~");
    p.confirm();
    p.setName("take");
    p.confirm();
  });
  EXPECT_EQ(UI::Native::runSavePanel(save).GetPathString().StdString(), home + "/take.wav");
}

// The start of a name typed on an open panel selects the first entry that
// begins with it (letter case ignored), and Return opens that entry.
TEST_F(FilePanelStartTest, TheStartOfATypedNameSelectsTheEntryReturnOpens) {
  FD::OpenRequest request;
  request.startFolder = start();
  request.extensions = "wav";
  inTurn({[](FilePanelControl&) { typeOnPanel("sub\r"); },
          [this](FilePanelControl& p) {
            EXPECT_EQ(p.getFolder().GetPathString().StdString(), folder + "/Sub/");
            typeOnPanel("IN\r");
          }});
  EXPECT_EQ(UI::Native::runOpenPanel(request).GetPathString().StdString(), folder + "/Sub/inner.wav");
  settle();
  inTurn({[](FilePanelControl&) {
    typeOnPanel("sox");
    pressOnPanel(UI::KeyChar::kBackspace);
    typeOnPanel("\r");
  }});
  EXPECT_EQ(UI::Native::runOpenPanel(request).GetPathString().StdString(), folder + "/song.wav");
  settle();
  inTurn({[](FilePanelControl&) { typeOnPanel("b\r"); }});
  EXPECT_EQ(UI::Native::runOpenPanel(request).GetPathString().StdString(), folder + "/B.WAV");
  settle();
  // A start that names nothing keeps the panel open, and is told.
  std::string told;
  inTurn({[this, &told](FilePanelControl&) {
            typeOnPanel("zz\r");
            answerBox("OK", &told);
          },
          [](FilePanelControl& p) {
            EXPECT_EQ(p.getName(), String("zz"));
            p.cancel();
          }});
  EXPECT_TRUE(UI::Native::runOpenPanel(request).IsEmpty());
  settle();
  EXPECT_EQ(told, "Location Not Found: \"" + folder + "/zz\" is not there.");
}

// The list follows the selection made by keys or by a script, and a
// preselected name far down the folder shows at once.
TEST_F(FilePanelTest, TheListScrollsToTheSelection) {
  for (int i = 0; i < 30; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%02d.wav", i);
    std::ofstream(folder + "/" + name) << "x";
  }
  FD::OpenRequest request;
  request.startFolder = start();
  request.extensions = "wav";
  request.defaultName = "f25.wav";
  std::vector<std::pair<std::string, int>> seen;
  auto note = [&seen](FilePanelControl& p) {
    seen.emplace_back(p.getEntries()[static_cast<size_t>(p.getFirstVisibleRow())].StdString(), p.getFirstVisibleRow());
  };
  inTurn({[&](FilePanelControl& p) {
            note(p);
            EXPECT_FALSE(p.getEntryRect("f25.wav").isEmpty()) << "the preselected entry shows";
            p.select("../", false);
            note(p);
            for (int i = 0; i < 14; ++i) pressOnPanel(UI::KeyChar::kDown);
          },
          [&](FilePanelControl& p) {
            // Row 14 of "../", "Sub/", "B.WAV", "f00.wav"...: the last of twelve rows.
            note(p);
            EXPECT_FALSE(p.getEntryRect("f11.wav").isEmpty());
            p.cancel();
          }});
  UI::Native::runOpenPanel(request);
  settle();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_GT(seen[0].second, 0);
  EXPECT_EQ(seen[1], (std::pair<std::string, int>{"../", 0}));
  EXPECT_EQ(seen[2].second, 3);
}

// A double-click enters a folder and chooses a file.
TEST_F(FilePanelTest, ADoubleClickEntersAFolderAndChoosesAFile) {
  auto doubleClick = [](FilePanelControl& p, const char* entry) {
    const UI::Rect r = p.getEntryRect(entry);
    ASSERT_FALSE(r.isEmpty()) << entry;
    UI::Native::ScriptedEvent e;
    e.target = p.getHostWindow();
    e.mouse.x = (r.left + r.right) / 2;
    e.mouse.y = (r.top + r.bottom) / 2;
    for (int clicks : {1, 2}) {
      e.mouse.clickCount = clicks;
      for (auto k : {UI::Native::ScriptedEvent::LeftDown, UI::Native::ScriptedEvent::LeftUp}) {
        e.kind = k;
        UI::Native::getHeadlessPlatform().queue(e);
      }
    }
  };
  FD::OpenRequest request;
  request.startFolder = start();
  inTurn({[&](FilePanelControl& p) { doubleClick(p, "Sub/"); },
          [&](FilePanelControl& p) {
            EXPECT_EQ(p.getFolder().GetPathString().StdString(), folder + "/Sub/");
            doubleClick(p, "inner.wav");
          }});
  EXPECT_EQ(UI::Native::runOpenPanel(request).GetPathString().StdString(), folder + "/Sub/inner.wav");
  settle();
}
