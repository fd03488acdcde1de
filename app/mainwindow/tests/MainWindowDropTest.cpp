// Files dropped on the main window by another X client (a file manager) are
// imported: the whole way from the XDND messages through the window's drop
// handling to the project's tracks, under an X server of the test's own.
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/dialogs/UserMessage.h"
#include "app/mainwindow/tests/MainWindowSupport.h"
#include "tests/support/KeepGlDriversLoaded.h"
#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/cocoa/tests/ForeignXdnd.h"
#include "ui/cocoa/tests/XvfbServer.h"
#include "ui/cocoa/x11/X11Platform.h"

#include <X11/extensions/XTest.h>

namespace {

using xvfb_test::ForeignClient;

// Answers the next message box (its first button, bottom right) from a
// client of its own, as a user would: the box runs a loop of its own inside
// the test's pump, where the test cannot reach it.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(const std::string& display)
      : thread_([this, display] {
          Display* d = XOpenDisplay(display.c_str());
          if (!d) return;
          for (int tries = 0; tries < 1000 && !answered_; ++tries) {
            if (const Window box = find(d, DefaultRootWindow(d))) {
              XWindowAttributes a{};
              XGetWindowAttributes(d, box, &a);
              int x = 0, y = 0;
              Window child = 0;
              XTranslateCoordinates(d, box, DefaultRootWindow(d), 0, 0, &x, &y, &child);
              XTestFakeMotionEvent(d, DefaultScreen(d), x + a.width - 20 - 45, y + a.height - 20 - 12, 0);
              XTestFakeButtonEvent(d, 1, True, 0);
              XTestFakeButtonEvent(d, 1, False, 0);
              XSync(d, False);
              answered_ = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
          XCloseDisplay(d);
        }) {}
  ~BoxAnswerer() { thread_.join(); }
  bool answered() const { return answered_; }

 private:
  // A viewable window of the box's host ("MessageBox HostWindow" under its
  // title, which the box names it after): one whose name is "File Not Supported".
  static Window find(Display* d, Window w) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
      const bool box = std::string(name) == "File Not Supported";
      XFree(name);
      XWindowAttributes a{};
      if (box && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = find(d, children[i]);
    if (children) XFree(children);
    return found;
  }

  std::atomic<bool> answered_{false};
  std::thread thread_;
};

class MainWindowDrop : public main_window_test::HostFixture {
 protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb_test::XvfbServer::program().empty()) << "Xvfb is not installed (scripts/install-deps)";
    server = std::make_unique<xvfb_test::XvfbServer>();
    ASSERT_TRUE(server->isRunning()) << "Xvfb did not start";
    platform = UI::Native::X11PlatformSupport::open(server->display().c_str());
    ASSERT_NE(platform, nullptr);
    UI::Native::setPlatformSupport(platform);
    HostFixture::SetUp();
    if (HasFatalFailure()) return;
    openHost(UI::Rect(0, 899, 0, 699));
    buildWindow();
    auto* own = dynamic_cast<UI::Native::PlatformHostWindow*>(host.get());
    ASSERT_NE(own, nullptr);
    auto* peer = dynamic_cast<UI::Native::X11WindowPeer*>(own->getPeer());
    ASSERT_NE(peer, nullptr);
    target = peer->getHandle();
    ASSERT_TRUE(platform->pumpUntil([peer] { return peer->isShown(); }, 3000));
    other = std::make_unique<ForeignClient>(server->display());
    ASSERT_TRUE(other->isOpen());
  }
  void TearDown() override {
    if (!server) return;
    TestSupport::keepGlDriversLoaded();
    other.reset();
    HostFixture::TearDown();
    if (platform) {
      EXPECT_EQ(platform->getErrorCount(), 0) << "X error " << platform->getLastErrorCode();
      UI::Native::setPlatformSupport(new UI::Native::HeadlessPlatformSupport());
    }
    platform = nullptr;
    server.reset();
  }

  // Another client drags a URI list of the paths from its window and drops
  // it at a root point, with the pointer there; this process's connection
  // is pumped meanwhile.
  ForeignClient::Outcome drop(const std::vector<std::string>& paths, int x, int y) {
    std::string list;
    for (const std::string& p : paths) list += "file://" + p + "\r\n";
    Display* d = other->display();
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, 0);
    XSync(d, False);
    other->onRequest = [list](ForeignClient& c, const XEvent& request) {
      c.answer(request, request.xselectionrequest.target == c.atom("text/uri-list") ? list : std::string());
    };
    ForeignClient::Outcome outcome;
    other->start([&](ForeignClient& client) {
      ForeignClient::Drag drag;
      drag.types = {"x-special/gnome-icon-list", "text/uri-list", "UTF8_STRING", "text/plain"};
      drag.rootX = x;
      drag.rootY = y;
      outcome = client.drag(target, drag);
    });
    EXPECT_TRUE(platform->pumpUntil([this] { return other->done(); }, 8000)) << "the drag did not end";
    other->join();
    return outcome;
  }

  // The same from a program of its own, as a test of the whole program
  // would drop files: its exit status (0 when the drop was taken).
  int dropByProgram(const std::vector<std::string>& paths, int x, int y) {
    std::vector<std::string> args = {TAVRO_XDND_DROP, "--display", server->display(), "--at", std::to_string(x),
                                     std::to_string(y)};
    args.insert(args.end(), paths.begin(), paths.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, TAVRO_XDND_DROP, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = -1;
    bool ended = false;
    platform->pumpUntil([&] { return ended = waitpid(pid, &status, WNOHANG) == pid; }, 15000);
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::unique_ptr<xvfb_test::XvfbServer> server;
  UI::Native::X11PlatformSupport* platform = nullptr;
  std::unique_ptr<ForeignClient> other;
  unsigned long target = 0;
};

// Audio files dropped on the window, over the waveform strip or lower down,
// become tracks of the project; a file of another kind is taken by the
// window but imports nothing.
TEST_F(MainWindowDrop, AudioFilesDroppedFromAnotherClientAreImported) {
  makeProject();
  const std::string a = source("first.wav").GetPathString().StdString();
  const std::string b = source("second.wav").GetPathString().StdString();
  const std::string c = source("third.wav").GetPathString().StdString();
  std::ofstream(sources + "/notes.txt") << "x";
  const struct {
    std::vector<std::string> paths;
    int x, y;
    std::vector<std::string> tracks;
  } cases[] = {
      {{a, b}, 400, 120, {"first.wav", "second.wav"}},
      {{c}, 450, 500, {"first.wav", "second.wav", "third.wav"}},
      {{sources + "/notes.txt"}, 450, 500, {"first.wav", "second.wav", "third.wav"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.paths.front() << " at " << k.x << "," << k.y);
    const bool other = k.paths.front().find(".txt") != std::string::npos;
    const size_t told = window->getUserMessageView()->getMessages().size();
    std::unique_ptr<BoxAnswerer> answerer;
    if (other) answerer = std::make_unique<BoxAnswerer>(server->display());
    const ForeignClient::Outcome outcome = drop(k.paths, k.x, k.y);
    EXPECT_TRUE(outcome.accepted) << "the window offers to take files";
    EXPECT_TRUE(outcome.dropAccepted);
    EXPECT_EQ(outcome.finishedAction, "XdndActionCopy");
    pump();
    ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == k.tracks.size() && allReady(); }))
        << project->getTrackCount() << " tracks";
    EXPECT_EQ(trackFiles(), k.tracks);
    // A file of another type is told, once the drop has been answered.
    if (!other) continue;
    EXPECT_TRUE(platform->pumpUntil([&] { return answerer->answered(); }, 10000)) << "no message for the file";
    answerer.reset();
    const std::vector<UI::UserMessage>& messages = window->getUserMessageView()->getMessages();
    ASSERT_EQ(told + 1, messages.size());
    EXPECT_EQ(String("File Not Supported"), messages.back().title);
    EXPECT_TRUE(messages.back().text.Find(String("notes.txt")).valid()) << messages.back().text.StdString();
  }
  // A file whose name needs escaping, from another program.
  const std::string d = source("fourth take.wav").GetPathString().StdString();
  EXPECT_EQ(dropByProgram({d}, 60, 660), 0);
  pump();
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 4 && allReady(); }))
      << project->getTrackCount() << " tracks";
  EXPECT_EQ(trackFiles().back(), "fourth take.wav");
}

}  // namespace
