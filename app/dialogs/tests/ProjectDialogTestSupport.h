#pragma once

// A project dialog run as the application runs it: the root window of a frame
// of its own inside a modal dialog shell, Save and Return ending the shell
// through the dialog's answer, Cancel closing it. Scripts drive the showing
// from inside the shell's modal loop: clicks, typed edits, the folder chooser.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/project/tests/ProjectTestSupport.h"
#include "ui/cocoa/DialogShell.h"
#include "ui/cocoa/FilePanels.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"
#include "ui/panels/progress/TavroDialog.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace projdlg_test {

inline String S(const std::string& text) { return String(text.c_str()); }
inline std::string str(const String& text) { return text.StdString(); }

// A dialog's push button as the dialog must have made it.
struct ButtonRow {
  UI::TavroPushButton* button;
  const char* name;
  const char* caption;
  UI::ButtonOption option;
};

inline void expectButtons(UI::Window* dialog, std::initializer_list<ButtonRow> rows) {
  for (const ButtonRow& b : rows) {
    SCOPED_TRACE(b.name);
    ASSERT_NE(b.button, nullptr);
    EXPECT_EQ(str(b.button->getName()), b.name);
    EXPECT_EQ(str(b.button->getCaptionText()), b.caption);
    EXPECT_EQ(b.button->getButtonOption(), b.option);
    EXPECT_EQ(b.button->getParent(), dialog);
  }
}

// A dialog's text, shown in the dialog's text colour.
struct TextRow {
  UI::Text* text;
  const char* name;
  std::string shown;
};

inline void expectTexts(unsigned textColor, std::initializer_list<TextRow> rows) {
  for (const TextRow& t : rows) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(str(t.text->getName()), t.name);
    EXPECT_EQ(str(t.text->getText()), t.shown);
    EXPECT_EQ(t.text->getProperty<unsigned int>("Color").get(), textColor);
  }
}

// The layout places each window inside the dialog, 5 pixels in from its
// edges, at least 10 pixels each way and apart from the others.
inline void expectPlacedApart(const UI::Window* dialog, const std::vector<UI::Window*>& placed) {
  const int right = dialog->getWidth() - 5, bottom = dialog->getHeight() - 5;
  for (size_t i = 0; i < placed.size(); ++i) {
    SCOPED_TRACE(str(placed[i]->getName()));
    const UI::Rect r = placed[i]->getRect();
    EXPECT_GE(r.left, 5);
    EXPECT_GE(r.top, 5);
    EXPECT_LE(r.right, right);
    EXPECT_LE(r.bottom, bottom);
    EXPECT_GT(r.width(), 10);
    EXPECT_GT(r.height(), 10);
    for (size_t j = 0; j < i; ++j)
      EXPECT_TRUE(UI::Rect::intersect(r, placed[j]->getRect()).isEmpty()) << str(placed[j]->getName());
  }
}

class Fixture : public project_test::Fixture {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavro-project-dialogs-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    scratch = pattern;
    if (const char* previous = std::getenv("TMPDIR")) previousTemporary = previous;
    ::setenv("TMPDIR", scratch.c_str(), 1);
    project_test::Fixture::SetUp();
    // Util::GetDocumentsFolder: $HOME/Documents, the test program's own home.
    documents = std::string(std::getenv("HOME")) + "/Documents/";
    ::mkdir(documents.c_str(), 0700);
    canvas = std::make_unique<UI::Canvas>(String("Tavro7App"), 7000, 5, String(""), String("UI/Layout"));
    canvas->setPalette(new UI::TavroPalette());
    widget_test::createTestFonts(*canvas);
  }
  void TearDown() override {
    platform().clearScript();
    shell.reset();
    canvas.reset();
    UI::Native::processPendingEvents();
    platform().setWindowServer(false);
    project_test::Fixture::TearDown();
    if (previousTemporary.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", previousTemporary.c_str(), 1);
    project_test::removeTree(scratch);
  }

  static UI::Native::HeadlessPlatformSupport& platform() { return UI::Native::getHeadlessPlatform(); }

  // A frame of its own for the dialog that the test makes next.
  UI::Frame* newFrame() { return new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, 0, 0, 0)); }

  // Puts the dialog into a shell as the presenter does: Save and Return ask
  // the shell to end (the dialog's accept answer decides), Cancel closes it.
  void putInShell(UI::Frame* frame, UI::Dialog::TavroDialog* dialog, const char* title) {
    frame->setRootWindow(dialog);
    shell = std::make_unique<UI::Native::Dialog::Shell>(
        frame, nullptr, String(title), String(title), UI::Native::HostWindowStyle(),
        UI::Rect(0, dialog->getWidth() - 1, 0, dialog->getHeight() - 1), false);
    frame->setDrawEnabled(true);
    dialog->acceptRequested.connect([this] {
      ++acceptRequests;
      shell->requestEnd();
    });
    dialog->cancelRequested.connect([this] { closeShell(); });
    dialog->helpRequested.connect([this] { ++helpRequests; });
    shown = dialog;
  }

  // One showing: the script runs inside the shell's modal loop and should
  // end the showing; a showing it leaves open fails the test and is closed.
  bool show(const std::function<void()>& script) {
    const int showing = ++showings;
    platform().queueRun([this, script, showing] {
      script();
      platform().queueRun([this, showing] {
        // Left in the script when the showing ended first.
        if (showing != showings || !shell || !shell->isRunning()) return;
        ADD_FAILURE() << "the script left the dialog open";
        closeShell();
      });
    });
    const bool accepted = shell->runModal(nullptr);
    return accepted;
  }

  void closeShell() {
    UI::Native::ScriptedEvent e;
    e.kind = UI::Native::ScriptedEvent::CloseButton;
    e.target = shell->getHostWindow();
    platform().deliver(e);
  }

  UI::Frame* dialogFrame() const { return shown->getFrame(); }

  // A press and a release at a point of the window (its centre by default),
  // through the dialog's frame.
  void click(UI::Window* w, int dx = -1) {
    const UI::Rect r = w->getFrameRect();
    const int x = dx < 0 ? (r.left + r.right) / 2 : r.left + dx, y = (r.top + r.bottom) / 2;
    dialogFrame()->handleMouseEvent(0, UI::Point(x, y), UI::EventFlagButton, 0);
    dialogFrame()->handleMouseEvent(1, UI::Point(x, y), 0, 0);
  }

  // A key delivered now to the dialog's window as the platform delivers it.
  void pressKey(unsigned short character) {
    for (UI::Native::ScriptedEvent::Kind kind : {UI::Native::ScriptedEvent::KeyDown, UI::Native::ScriptedEvent::KeyUp}) {
      UI::Native::ScriptedEvent e;
      e.kind = kind;
      e.target = shell->getHostWindow();
      e.key.hasCharacter = true;
      e.key.character = character;
      e.key.modifiers = 0;
      platform().deliver(e);
    }
  }
  void pressReturn() { pressKey(13); }

  // Queues what the user types into the inline editor that the next click
  // opens: the selected text is replaced (an empty text only erases it) and
  // Return commits.
  void queueTyping(const std::string& text) {
    UI::Native::HostWindow* host = shell->getHostWindow();
    platform().queueKey(host, 127);
    for (char c : text) platform().queueKey(host, static_cast<unsigned short>(c));
    platform().queueKey(host, 13);
  }
  // Types into an edit box and commits, as the user does.
  void typeInto(UI::Edit* edit, const std::string& text) {
    queueTyping(text);
    click(edit);
  }

  // Answers the folder chooser that the next click opens: the chooser must
  // start at `start`; it then enters nothing and chooses the sub-folder, or
  // cancels when `sub` is empty.
  void answerChooser(const std::string& start, const std::string& sub) {
    platform().setWindowServer(true);
    platform().queueRun([start, sub] {
      UI::Native::FilePanelControl* panel = UI::Native::getShowingFilePanel();
      ASSERT_NE(panel, nullptr) << "no folder chooser is showing";
      EXPECT_EQ(str(panel->getFolder().GetPathString()), start);
      if (sub.empty()) {
        panel->cancel();
        return;
      }
      panel->select(S(sub + "/"), false);
      panel->confirm();
    });
  }

  // The text as a label of the given width shows it: shortened in the middle.
  static std::string fitted(const UI::Text* label, const std::string& text, int width) {
    return str(label->ellipsize(S(text), width, UI::EllipsisMode::Middle));
  }

  // Tests of one program share its home folder: a folder may be there already.
  static void makeFolder(const std::string& path) {
    ASSERT_TRUE(::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) << path;
  }

  static ::testing::AssertionResult matchesGolden(const golden::Pixels& pixels, const char* name) {
    return golden::matchesGolden(std::string(TAVRO_TEST_DATA_DIR) + "/golden/" + name + ".png",
                                 TAVRO_GOLDEN_OUTPUT_DIR, pixels, 2);
  }

  std::string scratch;
  std::string previousTemporary;
  std::string documents;
  eq_panel_test::MemoryPreferences prefs{"com.tavro.test.project-dialogs"};
  std::unique_ptr<UI::Canvas> canvas;
  std::unique_ptr<UI::Native::Dialog::Shell> shell;
  // The dialog in the shell.
  UI::Dialog::TavroDialog* shown = nullptr;
  int showings = 0;
  int acceptRequests = 0;
  int helpRequests = 0;
};

}  // namespace projdlg_test
