/*
 * Runs message boxes and modal dialog shells against the headless platform and checks their
 * answers, drawing and effect on other windows. The calls under test block until the box or dialog
 * ends, so the input that ends them is queued beforehand, along with steps that copy what is on
 * the screen. Those copies are compared after the call has returned, when the box is gone. Boxes
 * need the platform's window server switched on; without it the questions answer at once and show
 * nothing.
 */
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "ui/cocoa/DialogShell.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/core/tests/FrameFixture.h"
#include "ui/graphics/Font.h"
#include "ui/graphics/tests/FontTestSupport.h"
#include "tests/support/GoldenImage.h"

using namespace frame_test;
using UI::Point;
using UI::Rect;
using UI::Native::ScriptedEvent;

namespace {

// Keeps the window server on for the length of a test, so that a box really opens and its queued
// input has something to act on.
class MessageBoxTest : public FrameFixture {
 protected:
  MessageBoxTest() { platform().setWindowServer(true); }
  // The setting belongs to the shared platform object and would otherwise carry over into later
  // tests.
  ~MessageBoxTest() override { platform().setWindowServer(false); }

  // Scripts a press on a button of the box that will be showing, by its text.
  void pressButton(const char* text) {
    // The text is captured as a bare pointer, so it must live until the step runs; the string
    // literals passed here do.
    platform().queueRun([this, text] {
      UI::Native::ShowingMessageBox box;
      ASSERT_TRUE(UI::Native::getShowingMessageBox(box)) << "no box is showing";
      // Captions and rectangles are parallel lists: the index of the matching caption picks the
      // rectangle to click.
      for (size_t i = 0; i < box.buttons.size(); ++i) {
        if (box.buttons[i] != text) continue;
        const Rect r = box.buttonRects[i];
        ScriptedEvent e;
        e.target = box.host;
        e.mouse.x = (r.left + r.right) / 2;
        e.mouse.y = (r.top + r.bottom) / 2;
        for (ScriptedEvent::Kind k : {ScriptedEvent::LeftDown, ScriptedEvent::LeftUp}) {
          e.kind = k;
          platform().deliver(e);
        }
        // Leaves after the first match, so the failure below is reached just when no caption fits.
        return;
      }
      ADD_FAILURE() << "no button " << text;
    });
  }
  // The key goes to the box's window and not to a certain button, so Return tests which button is
  // the default.
  void keyInBox(unsigned short character) {
    platform().queueRun([this, character] {
      UI::Native::ShowingMessageBox box;
      ASSERT_TRUE(UI::Native::getShowingMessageBox(box));
      ScriptedEvent e;
      e.target = box.host;
      e.kind = ScriptedEvent::KeyDown;
      e.key.hasCharacter = true;
      e.key.character = character;
      platform().deliver(e);
    });
  }
  std::vector<String> buttonsSeen;
  // Must be queued ahead of the input that ends the box; with no box showing, the list stays as it
  // was.
  void noteButtons() {
    platform().queueRun([this] {
      UI::Native::ShowingMessageBox box;
      if (UI::Native::getShowingMessageBox(box)) buttonsSeen = box.buttons;
    });
  }
};

}  // namespace

// The expected captions also pin the order of the buttons: the default comes first, so making
// Cancel or No the default moves it to the front.
TEST_F(MessageBoxTest, QuestionsAnswerTheirButtons) {
  using B = std::vector<String>;
  struct Case {
    const char* name;
    // The reference receives the cancelled flag; the questions with two buttons have none and
    // ignore it.
    std::function<bool(bool&)> ask;
    const char* press;  // null: Return, "Esc": Escape
    bool answer;
    bool cancelled;
    B buttons;
  } cases[] = {
      {"ok/cancel, OK default, Return", [](bool&) { return UI::Native::askOkCancel(nullptr, "T", "Go?"); }, nullptr,
       true, false, B{"OK", "Cancel"}},
      {"ok/cancel, Cancel default, Return",
       [](bool&) { return UI::Native::askOkCancel(nullptr, "T", "Go?", true); }, nullptr, false, false,
       B{"Cancel", "OK"}},
      {"ok/cancel, Cancel default, OK pressed",
       [](bool&) { return UI::Native::askOkCancel(nullptr, "T", "Go?", true); }, "OK", true, false, B{"Cancel", "OK"}},
      {"yes/no, No default", [](bool&) { return UI::Native::askYesNo(nullptr, "T", "Sure?", true); }, nullptr, false,
       false, B{"No", "Yes"}},
      {"yes/no/cancel, Escape", [](bool& c) { return UI::Native::askYesNoCancel(c, nullptr, "T", "Save?"); }, "Esc",
       false, true, B{"Yes", "Cancel", "No"}},
      {"yes/no/cancel, No", [](bool& c) { return UI::Native::askYesNoCancel(c, nullptr, "T", "Save?"); }, "No", false,
       false, B{"Yes", "Cancel", "No"}},
      {"yes/no/cancel, Yes", [](bool& c) { return UI::Native::askYesNoCancel(c, nullptr, "T", "Save?"); }, "Yes",
       true, false, B{"Yes", "Cancel", "No"}},
      {"retry, Retry", [](bool&) { return UI::Native::askRetryCancel(nullptr, "T", "Again?"); }, "Retry", true, false,
       B{"Retry", "Cancel"}},
      {"retry, Cancel", [](bool&) { return UI::Native::askRetryCancel(nullptr, "T", "Again?"); }, "Cancel", false,
       false, B{"Retry", "Cancel"}},
  };
  for (const Case& c : cases) {
    // Captions left over from the previous case would otherwise hide a box that did not show.
    buttonsSeen.clear();
    noteButtons();
    // Null is tested first because a std::string must not be built from a null pointer.
    if (!c.press)
      keyInBox(13);
    else if (std::string(c.press) == "Esc")
      keyInBox(27);
    else
      pressButton(c.press);
    bool cancelled = false;
    EXPECT_EQ(c.ask(cancelled), c.answer) << c.name;
    // Escape and No both answer false to the three-way question; this flag is what tells them
    // apart.
    EXPECT_EQ(cancelled, c.cancelled) << c.name;
    EXPECT_EQ(buttonsSeen, c.buttons) << c.name;
    UI::Native::ShowingMessageBox none;
    EXPECT_FALSE(UI::Native::getShowingMessageBox(none));
  }
}

TEST_F(MessageBoxTest, StylesMapToIcons) {
  UI::Native::ShowingMessageBox seen;
  // Copies the box's state while it is up; the Return queued next closes it.
  platform().queueRun([&seen] { UI::Native::getShowingMessageBox(seen); });
  keyInBox(13);
  UI::Native::showMessage(nullptr, "The Title", "The text", 0, 7);
  EXPECT_EQ(seen.text, String("The text"));
  EXPECT_EQ(seen.alertStyle, -1) << "style 7 keeps the default";
  EXPECT_EQ(seen.buttons, (std::vector<String>{"OK"}));
  const struct {
    unsigned index;
    // Expected style per index: 1 and 2 are swapped on the way, 0, 3 and 4 share style 0, and 5
    // lies past the known ones and gives -1, like the 7 above.
    int style;
  } cases[] = {{0, 0}, {1, 2}, {2, 1}, {3, 0}, {4, 0}, {5, -1}};
  for (const auto& c : cases) EXPECT_EQ(UI::Native::alertStyleForIndex(c.index), c.style) << c.index;
}

// A text with a name too long for a line (a kept file's path) is broken
// between its folders: every line ends inside the box, and nothing is lost.
TEST_F(MessageBoxTest, ALongPathIsBrokenOverLinesThatFitTheBox) {
  canvas->createFont(0, font_test::testFont());
  UI::Font* font = canvas->getFont();
  ASSERT_NE(font, nullptr);
  // One folder name of 60 letters makes the path too long for a line, though it holds no space to
  // break at.
  const std::string path = "/home/someone/.config/" + std::string(60, 'n') + "/com.tessaly.tavro7app.damaged-" +
                           "20270102-101500.json";
  // The run of 300 letters has neither spaces nor slashes, so it fits the box only if it is broken
  // inside the word.
  const std::string text = "The damaged file is kept as \"" + path + "\". " + std::string(300, 'w') + " end";
  // Records each text with its position instead of painting it, which gives one record per line
  // drawn.
  draw_test::RecordingDrawContext drawn(UI::Rect(0, 999, 0, 999), "Box");
  int width = 0;
  platform().queueRun([&] {
    UI::Native::ShowingMessageBox box;
    ASSERT_TRUE(UI::Native::getShowingMessageBox(box));
    UI::Window* root = box.host->getFrame()->getRootWindow();
    ASSERT_NE(root, nullptr);
    // Kept for the checks below, which run after the box has closed.
    width = root->getWidth();
    root->draw(drawn);
  });
  keyInBox(13);
  UI::Native::showMessage(host->getNativeView(), String("Preferences Reset"), String(text.c_str()), 0, 0);
  std::string joined;
  int lines = 0;
  for (const auto& t : drawn.texts) {
    // Leaves out the button's caption and the title, so that just the lines of the message remain.
    if (t.text == "OK" || t.text == "Preferences Reset") continue;
    ++lines;
    joined += t.text;
    // The right end of a line, its start plus its measured width, must stay 20 pixels clear of the
    // box's edge.
    EXPECT_LE(t.at.x + font->getTextWidth(String(t.text.c_str())), width - 20) << t.text;
  }
  std::string expected = text;
  // Spaces may vanish where a line is broken, so they are removed on both sides. Everything else
  // must match in the same order, which shows that no character was lost or doubled.
  expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
  joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
  EXPECT_EQ(joined, expected);
  EXPECT_GT(lines, 4);
}

// No window manager may be there to draw a title bar (a plug-in's host, a
// bare X server): the box draws its title in a bar across its top, centred
// above the text, cut to the bar's width; its window is named by it too.
// An empty title leaves no bar.
TEST_F(MessageBoxTest, TheTitleIsDrawnInABarAcrossTheTopAndNamesTheWindow) {
  canvas->createFont(0, font_test::testFont());
  UI::Font* font = canvas->getFont();
  ASSERT_NE(font, nullptr);
  const std::string longTitle =
      "A title much longer than the box is wide, which has to end before the bar does, whatever its font";
  const struct {
    // Three titles: one that fits, one that must be cut, and an empty one, for which the loop ends
    // early and the last field is not looked at.
    const char* what;
    std::string title;
    std::string drawn;  // empty: ends in "..."
  } cases[] = {{"short", "The Title", "The Title"}, {"long", longTitle, ""}, {"none", "", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    String windowTitle;
    draw_test::RecordingDrawContext drawn(UI::Rect(0, 999, 0, 999), "Box");
    golden::Pixels pixels;
    int width = 0;
    platform().queueRun([&] {
      UI::Native::ShowingMessageBox box;
      ASSERT_TRUE(UI::Native::getShowingMessageBox(box));
      // Read while the box is up; this is the name of the window itself, separate from the title
      // drawn inside it.
      windowTitle = box.host->getStoredTitle();
      UI::Window* root = box.host->getFrame()->getRootWindow();
      ASSERT_NE(root, nullptr);
      width = root->getWidth();
      // The box is drawn twice: here to record texts and positions, then into memory to get the
      // pixels of the bar.
      root->draw(drawn);
      UI::MemoryDrawContext dc("Box");
      dc.setSize(UI::Size(root->getWidth(), root->getHeight()), 1.0f);
      dc.setOrigin(UI::Point(0, 0));
      dc.setClip(UI::Rect(0, root->getWidth() - 1, 0, root->getHeight() - 1));
      root->draw(dc);
      const std::shared_ptr<UI::Native::DIBSection> b = dc.getDIBSection();
      // The pixels are copied out because the drawing context ends with this step, while the
      // checks run later.
      pixels = golden::copyPixels(b->getPixels(), b->getWidth(), b->getHeight(), static_cast<int>(b->getStride()));
      // With this variable set, each case also writes its picture to a file named after the value
      // and the case, for looking at by eye.
      if (const char* out = std::getenv("TAVRO_MESSAGE_BOX_PICTURE"))
        golden::writePng(std::string(out) + "-" + c.what + ".png", pixels);
    });
    keyInBox(13);
    UI::Native::showMessage(host->getNativeView(), String(c.title.c_str()), "The text", 0, 0);
    EXPECT_EQ(windowTitle.StdString(), c.title);

    // Both point into the recorded list, which no longer changes once the box has closed.
    const draw_test::RecordingDrawContext::Text* title = nullptr;
    const draw_test::RecordingDrawContext::Text* text = nullptr;
    for (const auto& t : drawn.texts) {
      if (t.text == "The text") text = &t;
      else if (!title && t.text != "OK") title = &t;
    }
    ASSERT_NE(text, nullptr);
    if (c.title.empty()) {
      // The text after the check is evaluated just when the check fails, and then the title is not
      // null.
      EXPECT_EQ(title, nullptr) << title->text;
      EXPECT_EQ(text->at.y, 20) << "the text starts at the box's top padding";
      continue;
    }
    ASSERT_NE(title, nullptr);
    if (c.drawn.empty()) {
      // Makes sure that taking 3 off the unsigned size can't wrap around.
      ASSERT_GT(title->text.size(), 3u);
      EXPECT_EQ(title->text.substr(title->text.size() - 3), "...");
      // What stands before the dots must be the unchanged beginning of the long title.
      EXPECT_EQ(longTitle.compare(0, title->text.size() - 3, title->text, 0, title->text.size() - 3), 0);
    } else {
      EXPECT_EQ(title->text, c.drawn);
    }
    const int w = font->getTextWidth(String(title->text.c_str()));
    EXPECT_LE(w, width - 20);
    // Halving whole numbers can shift the middle by a pixel, hence the tolerance of 1.
    EXPECT_LE(std::abs(title->at.x + w / 2 - width / 2), 1) << "centred";
    EXPECT_GE(title->at.y, 0);
    // The bar: the title's row lies in it, above the text.
    const int bar = title->at.y + font->getLineHeight();
    EXPECT_LT(bar, text->at.y);
    // Lit title pixels on the bar's dark fill, across the title's width.
    ASSERT_GT(pixels.height, bar);
    int lit = 0, dark = 0;
    for (int y = title->at.y; y < bar; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t p = pixels.at(x, y);
        const int sum = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
        // Bright means a channel sum above 576, dark one below 240. Values in between, such as
        // softened glyph edges, count for neither.
        if (sum > 3 * 0xC0) ++lit;
        if (sum < 3 * 0x50) ++dark;
      }
    EXPECT_GT(lit, 40) << "the title's glyphs";
    // More than four full rows' worth of dark pixels, which the glyphs' surroundings alone reach
    // just if the fill spans the bar.
    EXPECT_GT(dark, width * 4) << "the bar behind them";
  }
}

TEST_F(MessageBoxTest, OtherFramesTakeNoInputWhileABoxRuns) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 50, 50);
  (void)w;
  // Queued ahead of the button, so it arrives at the other window while the box still runs.
  platform().queueMouse(ScriptedEvent::LeftDown, host.get(), Point(5, 5));
  pressButton("OK");
  UI::Native::showMessage(nullptr, "", "Blocked");
  EXPECT_TRUE(log.empty());
  // The block put on the other frames must be lifted again once the box has returned.
  EXPECT_EQ(frame->getInputBlockDepth(), 0);
}

TEST_F(MessageBoxTest, AWorkersSendIsAnsweredWhileABoxRuns) {
  // Answers the data plus one, so the 41 sent as a pointer value comes back as 42.
  host->setCustomEventHandler([](unsigned long, unsigned long data) -> unsigned long { return data + 1; }, {8});
  std::atomic<unsigned long> result{0};
  std::thread worker;
  UI::Native::NativeView* view = host->getNativeView();
  platform().queueRun([&] {
    worker = std::thread([&] { result = UI::Native::sendCustomEvent(view, 0, 8, reinterpret_cast<void*>(41)); });
  });
  std::function<void()> waitThenPress;
  // Holds back the press on "Yes" until the worker has its answer, so the send must be served by
  // the box's own loop. It queues itself again by reference and has to outlive the question.
  waitThenPress = [&] {
    if (result == 0) {
      platform().queueRun(waitThenPress);
      return;
    }
    pressButton("Yes");
  };
  platform().queueRun(waitThenPress);
  EXPECT_TRUE(UI::Native::askYesNo(host->getNativeView(), "", "Wait?"));
  // Joined before the thread object is destroyed, which would end the program if it were still
  // joinable.
  worker.join();
  EXPECT_EQ(result, 42u);
}

// Nothing is queued here: the calls must return by themselves, as no input would come to end a
// box.
TEST(MessageBoxWithoutDisplay, QuestionsAnswerTheirSafeChoiceAndShowNothing) {
  UI::Native::HeadlessPlatformSupport& platform = UI::Native::getHeadlessPlatform();
  platform.setWindowServer(false);
  // The number of live windows before and after shows that no window was left behind by the calls.
  const size_t windows = UI::Native::PlatformHostWindow::liveHostWindows().size();
  bool cancelled = false;
  EXPECT_FALSE(UI::Native::askYesNoCancel(cancelled, nullptr, "T", "Save?"));
  // Without a display the three-way question counts as cancelled, and not as answered with No.
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(UI::Native::askOkCancel(nullptr, "T", "Go?"));
  EXPECT_FALSE(UI::Native::askYesNo(nullptr, "T", "Sure?"));
  EXPECT_FALSE(UI::Native::askRetryCancel(nullptr, "T", "Again?"));
  UI::Native::showMessage(nullptr, "T", "Hello");
  EXPECT_EQ(UI::Native::PlatformHostWindow::liveHostWindows().size(), windows);
}

// ---- Dialog shell ------------------------------------------------------------------------

namespace {

// Serves both as the root window and as the dialog's interface, and writes each callback to the
// fixture's log, so a test can compare the order of calls. The log is borrowed and must outlive
// the dialog.
class ProbeDialog : public UI::Window, public UI::DialogWindow {
 public:
  ProbeDialog(UI::Frame* f, std::vector<std::string>* log) : Window(f, nullptr, "Dialog"), m_log(log) {}
  void prepareToRun() override { m_log->push_back("prepare"); }
  void setShell(UI::Native::Dialog::Shell*) override { m_log->push_back("shell"); }
  void onShellClosed() override { m_log->push_back("closed"); }
  // Logged before answering, so a refused request leaves its trace too.
  bool canEndModal() override {
    m_log->push_back("canEnd");
    return allowEnd;
  }
  bool allowEnd = true;

 private:
  std::vector<std::string>* m_log;
};

class DialogShellTest : public FrameFixture {
 protected:
  // Builds a shell of 400 by 300 over the fixture's host window. Without the interface the frame
  // gets no root window at all. The pointer handed back through the second argument is borrowed
  // from the frame.
  std::shared_ptr<UI::Native::Dialog::Shell> makeShell(bool withInterface, ProbeDialog** dialog = nullptr) {
    auto* f = new UI::Frame(canvas.get(), Point(0, 0), Rect(0, 0, 0, 0));
    if (withInterface) {
      auto* d = new ProbeDialog(f, &log);
      f->setRootWindow(d);
      if (dialog) *dialog = d;
    }
    return std::make_shared<UI::Native::Dialog::Shell>(f, host->getNativeView(), "Options", "Options",
                                                       UI::Native::HostWindowStyle(), Rect(0, 399, 0, 299), true);
  }
  // The shell is captured by reference and asked for its window when the step runs, so it must
  // still exist then.
  void closeBox(UI::Native::Dialog::Shell& shell) {
    platform().queueRun([&shell] {
      ScriptedEvent e;
      e.kind = ScriptedEvent::CloseButton;
      e.target = shell.getHostWindow();
      UI::Native::getHeadlessPlatform().deliver(e);
    });
  }
};

}  // namespace

TEST_F(DialogShellTest, RequestEndAcceptsAndTheCloseBoxDeclines) {
  ProbeDialog* dialog = nullptr;
  auto shell = makeShell(true, &dialog);
  // Runs inside the modal loop. The first request is refused by the dialog and must leave the
  // shell running; the second is allowed and ends it.
  platform().queueRun([&] {
    EXPECT_TRUE(shell->isRunning());
    EXPECT_FALSE(shell->runModal(nullptr)) << "a second run while the first one runs";
    EXPECT_GT(frame->getInputBlockDepth(), 0) << "the other frames are blocked";
    dialog->allowEnd = false;
    shell->requestEnd();
    EXPECT_TRUE(shell->isRunning());
    dialog->allowEnd = true;
    shell->requestEnd();
  });
  EXPECT_TRUE(shell->runModal(nullptr));
  // One "canEnd" for each request, and no "closed" after an accepted end.
  EXPECT_EQ(log, (std::vector<std::string>{"prepare", "shell", "canEnd", "canEnd"}));
  EXPECT_FALSE(shell->isRunning());
  EXPECT_EQ(frame->getInputBlockDepth(), 0);
  // The same shell is run a second time, which starts again with "prepare" and "shell".
  log.clear();
  closeBox(*shell);
  EXPECT_FALSE(shell->runModal(nullptr));
  // The close box ends the run without asking canEndModal(): "closed" is logged instead, and
  // runModal() answers false.
  EXPECT_EQ(log, (std::vector<std::string>{"prepare", "shell", "closed"}));
  EXPECT_EQ(shell->getHostWindow()->getNativeView(), nullptr);
}

TEST_F(DialogShellTest, TheDialogIsCentredOnItsParent) {
  // A screen this large leaves room around the parent, so the centred place needs no shifting at
  // an edge.
  UI::HeadlessDisplaySource displays({{1, 0, 0, 2560, 1600}});
  UI::DisplaySource* previous = UI::setDisplaySource(&displays);
  host->setFrameRect(100, 100, 1000, 800);
  auto shell = makeShell(true);
  Rect seen;
  platform().queueRun([&] {
    seen = shell->getFrameRect();
    shell->requestEnd();
  });
  shell->runModal(nullptr);
  // The parent's middle is 600 across and 500 down. Half of 400 by 300 taken off gives 400 to 799
  // and 350 to 649, with the last pixel included.
  EXPECT_EQ(seen, Rect(100 + 500 - 200, 100 + 500 - 200 + 399, 100 + 400 - 150, 100 + 400 - 150 + 299));
  // The source set above is a local object, so the previous one is put back before it goes out of
  // scope.
  UI::setDisplaySource(previous);
}

TEST_F(DialogShellTest, ARootWithoutTheInterfaceEndsOnRequest) {
  auto shell = makeShell(false);
  // No dialog is there to be asked, so the request below ends the run directly and counts as
  // accepted.
  EXPECT_EQ(shell->getDialogWindow(), nullptr);
  platform().queueRun([&] { shell->requestEnd(); });
  EXPECT_TRUE(shell->runModal(nullptr));
}
