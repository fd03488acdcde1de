// What other X clients send this process: drags with their types and data,
// window properties and clipboard answers, in any format they like.
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ForeignXdnd.h"
#include "XvfbServer.h"
#include "TsBase/Util/Pasteboard.h"
#include "tests/support/KeepGlDriversLoaded.h"
#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/cocoa/x11/X11Dnd.h"
#include "ui/cocoa/x11/X11Platform.h"
#include "ui/cocoa/x11/X11Property.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using UI::Point;
using UI::Rect;
using UI::Native::HostWindowStyle;
using UI::Native::PlatformHostWindow;
using UI::Native::X11PlatformSupport;
using UI::Native::X11WindowPeer;
using xvfb_test::ForeignClient;

namespace {

class X11ForeignClients : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb_test::XvfbServer::program().empty()) << "Xvfb is not installed (scripts/install-deps)";
    server = std::make_unique<xvfb_test::XvfbServer>();
    ASSERT_TRUE(server->isRunning()) << "Xvfb did not start";
    platform = X11PlatformSupport::open(server->display().c_str());
    ASSERT_NE(platform, nullptr);
    UI::Native::setPlatformSupport(platform);
    canvas = std::make_unique<UI::Canvas>("X11Foreign", 0, 0, "", "UI/Layout");
    host = std::make_unique<PlatformHostWindow>(canvas.get(), "Target", nullptr, nullptr);
    host->open(nullptr, nullptr, "Target", Rect(100, 299, 100, 199), false, true, HostWindowStyle(), false);
    host->getFrame()->setDrawEnabled(true);
    host->registerFileDrops();
    host->filesDropped.connect([this](const std::vector<String>& paths) { dropped = paths; });
    ASSERT_TRUE(platform->pumpUntil([this] { return peer()->isShown(); }, 3000));
    other = std::make_unique<ForeignClient>(server->display());
    ASSERT_TRUE(other->isOpen());
    // The pointer over the window: a drop goes where the pointer is.
    Display* d = other->display();
    XTestFakeMotionEvent(d, DefaultScreen(d), 150, 150, 0);
    XSync(d, False);
  }

  void TearDown() override {
    TestSupport::keepGlDriversLoaded();
    other.reset();
    host.reset();
    canvas.reset();
    if (platform) {
      EXPECT_EQ(platform->getErrorCount(), 0) << "X error " << platform->getLastErrorCode();
      UI::Native::setPlatformSupport(new UI::Native::HeadlessPlatformSupport());
    }
    platform = nullptr;
    server.reset();
  }

  X11WindowPeer* peer() const { return dynamic_cast<X11WindowPeer*>(host->getPeer()); }
  // Pumps this process's connection until the other client is done.
  bool pumpUntilDone() { return platform->pumpUntil([this] { return other->done(); }, 8000); }
  // Serves the drag's data: a URI list for its type, nothing for others.
  static void serveUriList(ForeignClient& c, const XEvent& request) {
    if (request.xselectionrequest.target == c.atom("text/uri-list"))
      c.answer(request, "file:///tmp/a%20b.wav\r\nfile:///tmp/c.flac\r\n");
    else
      c.answer(request, "");
  }

  std::unique_ptr<xvfb_test::XvfbServer> server;
  X11PlatformSupport* platform = nullptr;
  std::unique_ptr<UI::Canvas> canvas;
  std::unique_ptr<PlatformHostWindow> host;
  std::unique_ptr<ForeignClient> other;
  std::vector<String> dropped;
};

}  // namespace

// Files dragged from another program's window (a file manager's list of
// types, with the URI list among them) reach the host window's signal.
TEST_F(X11ForeignClients, FilesDraggedFromAnotherClientAreDropped) {
  const struct {
    std::vector<std::string> types;
    const char* action;
  } cases[] = {
      {{"text/uri-list"}, "XdndActionCopy"},
      {{"x-special/gnome-icon-list", "text/uri-list", "UTF8_STRING", "text/plain"}, "XdndActionCopy"},
      {{"text/uri-list"}, "XdndActionPrivate"},
  };
  const Window target = peer()->getHandle();
  for (const auto& c : cases) {
    dropped.clear();
    ForeignClient::Outcome outcome;
    other->onRequest = serveUriList;
    other->start([&](ForeignClient& client) {
      ForeignClient::Drag drag;
      drag.types = c.types;
      drag.action = c.action;
      drag.rootX = drag.rootY = 150;
      outcome = client.drag(target, drag);
    });
    ASSERT_TRUE(pumpUntilDone());
    other->join();
    SCOPED_TRACE(testing::Message() << c.types.size() << " types, " << c.action);
    EXPECT_TRUE(outcome.accepted);
    EXPECT_TRUE(outcome.dropAccepted);
    EXPECT_EQ(outcome.finishedAction, "XdndActionCopy");
    EXPECT_EQ(dropped, (std::vector<String>{"/tmp/a b.wav", "/tmp/c.flac"}));
  }
}

// A window that asks for the file list as a drag type takes files for good:
// its frame publishing its windows' own types (none) later, as building the
// window's contents does, leaves it a drop target that another client finds
// by its XdndAware and drops on.
TEST_F(X11ForeignClients, TheFileListAsADragTypeStaysRegisteredWhenTheFrameChanges) {
  auto files = std::make_unique<PlatformHostWindow>(canvas.get(), "Files", nullptr, nullptr);
  files->open(nullptr, nullptr, "Files", Rect(400, 599, 100, 199), false, true, HostWindowStyle(), false);
  files->getFrame()->setDrawEnabled(true);
  files->registerDragTypes({"text/uri-list"});
  std::vector<String> got;
  files->filesDropped.connect([&got](const std::vector<String>& paths) { got = paths; });
  auto* own = dynamic_cast<X11WindowPeer*>(files->getPeer());
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(platform->pumpUntil([own] { return own->isShown(); }, 3000));
  new UI::Window(files->getFrame(), nullptr, "Contents");

  Display* d = other->display();
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XSync(d, False);
  ASSERT_EQ(XGetWindowProperty(d, own->getHandle(), other->atom("XdndAware"), 0, 1, False, XA_ATOM, &type, &format,
                               &count, &after, &data),
            Success);
  if (data) XFree(data);
  EXPECT_EQ(type, static_cast<Atom>(XA_ATOM)) << "the window shows other clients that it takes drops";
  EXPECT_EQ(count, 1u);

  XTestFakeMotionEvent(d, DefaultScreen(d), 450, 150, 0);
  XSync(d, False);
  ForeignClient::Outcome outcome;
  other->onRequest = serveUriList;
  const Window target = own->getHandle();
  other->start([&](ForeignClient& client) {
    ForeignClient::Drag drag;
    drag.types = {"text/uri-list"};
    drag.rootX = 450;
    drag.rootY = 150;
    outcome = client.drag(target, drag);
  });
  ASSERT_TRUE(pumpUntilDone());
  other->join();
  EXPECT_TRUE(outcome.dropAccepted);
  EXPECT_EQ(got, (std::vector<String>{"/tmp/a b.wav", "/tmp/c.flac"}));
  files.reset();
}

// A type list that claims to be atoms in items of 8 or 16 bits is no list:
// the drag offers nothing and is refused.
TEST_F(X11ForeignClients, ATypeListOfAnotherFormatIsNotReadAsAtoms) {
  const Window target = peer()->getHandle();
  for (int format : {8, 16}) {
    ForeignClient::Outcome outcome;
    other->onRequest = serveUriList;
    other->start([&](ForeignClient& client) {
      ForeignClient::Drag drag;
      drag.types = {"text/uri-list", "text/plain", "UTF8_STRING", "STRING", "TEXT", "text/x-moz-url"};
      drag.typeListFormat = format;
      drag.rootX = drag.rootY = 150;
      outcome = client.drag(target, drag);
    });
    ASSERT_TRUE(pumpUntilDone());
    other->join();
    EXPECT_TRUE(outcome.status) << format;
    EXPECT_FALSE(outcome.accepted) << format;
    EXPECT_TRUE(dropped.empty()) << format;
  }
}

// A source that leaves while the drop waits for its data (as one that gave
// up waiting would) does not end the drop under the fetch: the drop
// finishes with the data, the leave after it.
TEST_F(X11ForeignClients, ALeaveWhileTheDropFetchesItsDataWaitsForTheDrop) {
  const Window target = peer()->getHandle();
  ForeignClient::Outcome outcome;
  other->onRequest = [target](ForeignClient& c, const XEvent& request) {
    c.send(target, "XdndLeave", static_cast<long>(c.window()), 0, 0, 0, 0);
    c.send(target, "XdndEnter", static_cast<long>(c.window()), 5L << 24, static_cast<long>(c.atom("text/plain")), 0,
           0);
    XSync(c.display(), False);
    // The leave is there before the answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    serveUriList(c, request);
  };
  other->start([&](ForeignClient& client) {
    ForeignClient::Drag drag;
    drag.types = {"text/uri-list"};
    drag.rootX = drag.rootY = 150;
    outcome = client.drag(target, drag);
  });
  ASSERT_TRUE(pumpUntilDone());
  other->join();
  EXPECT_TRUE(outcome.dropAccepted);
  EXPECT_EQ(dropped, (std::vector<String>{"/tmp/a b.wav", "/tmp/c.flac"}));
  EXPECT_EQ(peer()->getDropState()->getDeferredCount(), 2u) << "the leave and the new enter waited";
}

// Window states written by another client in 8-bit items are no states.
TEST_F(X11ForeignClients, WindowStatesOfAnotherFormatAreIgnored) {
  Display* d = other->display();
  const Window w = peer()->getHandle();
  const Atom state = other->atom("_NET_WM_STATE");
  const unsigned char bytes[3] = {1, 2, 3};
  XChangeProperty(d, w, state, XA_ATOM, 8, PropModeReplace, bytes, 3);
  XSync(d, False);
  platform->pumpUntil([] { return false; }, 200);
  EXPECT_FALSE(peer()->isZoomed());
  const Atom maximized = other->atom("_NET_WM_STATE_MAXIMIZED_VERT");
  XChangeProperty(d, w, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&maximized), 1);
  XSync(d, False);
  EXPECT_TRUE(platform->pumpUntil([this] { return peer()->isZoomed(); }, 3000)) << "a list of atoms is read";
}

namespace {

// Starts a file drag when pressed.
class FileDrag : public UI::Window {
 public:
  using Window::Window;
  bool onMouseLeftPress(const Point&, unsigned) override {
    getFrame()->getHostWindow()->dragFile("/tmp/a.wav", Point(0, 0), nullptr, Point(0, 0));
    return true;
  }
};

}  // namespace

// A window of another client whose XdndAware is no format-32 atom is not a
// drop target: this process's drag sends it nothing.
TEST_F(X11ForeignClients, AWindowWithAnXdndAwareOfAnotherFormatIsNoTarget) {
  Display* d = other->display();
  XSetWindowAttributes a;
  std::memset(&a, 0, sizeof a);
  a.override_redirect = True;
  const Window foreign = XCreateWindow(d, DefaultRootWindow(d), 400, 100, 200, 100, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect, &a);
  const unsigned char version = 5;
  XChangeProperty(d, foreign, other->atom("XdndAware"), XA_ATOM, 8, PropModeReplace, &version, 1);
  XMapRaised(d, foreign);
  XSync(d, False);
  auto* from = new FileDrag(host->getFrame(), nullptr, "From");
  from->setBounds(0, 0, 200, 100);
  XTestFakeMotionEvent(d, DefaultScreen(d), 150, 150, 0);
  XTestFakeButtonEvent(d, 1, True, 0);
  XSync(d, False);
  ASSERT_TRUE(platform->pumpUntil([this] { return platform->getDragSourceState()->isDragging(); }, 3000));
  for (int x = 200; x <= 500; x += 50) {
    XTestFakeMotionEvent(d, DefaultScreen(d), x, 150, 0);
    XSync(d, False);
    platform->pumpUntil([] { return false; }, 20);
  }
  XTestFakeButtonEvent(d, 1, False, 0);
  XSync(d, False);
  ASSERT_TRUE(platform->pumpUntil([this] { return !platform->getDragSourceState()->isDragging(); }, 3000));
  // Nothing came to the foreign window.
  XEvent e;
  bool enter = false;
  while (XCheckTypedWindowEvent(d, foreign, ClientMessage, &e))
    if (e.xclient.message_type == other->atom("XdndEnter")) enter = true;
  EXPECT_FALSE(enter);
  XDestroyWindow(d, foreign);
}

// Clipboard text that comes in 32-bit items is no text.
TEST_F(X11ForeignClients, ClipboardAnswersOfAnotherFormatAreNoText) {
  const struct {
    int format;
    bool text;
  } cases[] = {{8, true}, {32, false}, {16, false}};
  for (const auto& c : cases) {
    Display* d = other->display();
    XSetSelectionOwner(d, other->atom("CLIPBOARD"), other->window(), CurrentTime);
    XSync(d, False);
    other->onRequest = [&c](ForeignClient& client, const XEvent& request) {
      client.answer(request, "pasted!!", c.format);
    };
    other->start([](ForeignClient& client) { client.waitFor([](XEvent&) { return false; }, 500); });
    const String text = Util::GetPasteboardString(nullptr, 100);
    pumpUntilDone();
    other->join();
    EXPECT_EQ(text.StdString(), c.text ? "pasted!!" : "") << "format " << c.format;
  }
}

// A request for a selection that this process owns but no longer serves
// (the data of a drag that ended) is refused at once.
TEST_F(X11ForeignClients, ASelectionNoLongerServedIsRefusedAtOnce) {
  Display* mine = platform->getDisplay();
  XSetSelectionOwner(mine, XInternAtom(mine, "XdndSelection", False), peer()->getHandle(), CurrentTime);
  XSync(mine, False);
  bool answered = false, refused = false;
  other->start([&](ForeignClient& client) {
    XConvertSelection(client.display(), client.atom("XdndSelection"), client.atom("text/uri-list"),
                      client.atom("HERE"), client.window(), CurrentTime);
    XFlush(client.display());
    answered = client.waitFor(
        [&](XEvent& e) {
          if (e.type != SelectionNotify) return false;
          refused = e.xselection.property == None;
          return true;
        },
        1000);
  });
  ASSERT_TRUE(pumpUntilDone());
  other->join();
  EXPECT_TRUE(answered);
  EXPECT_TRUE(refused);
}

// ---- The readers on their own ---------------------------------------------------------------

TEST(X11Property, ItemsAreReadByTheirFormat) {
  using UI::Native::propertyFromReply;
  const long longs[2] = {300, -1};
  const short shorts[2] = {7, 9};
  const char text[] = "abc";
  const auto atoms = UI::Native::atomsOf(
      propertyFromReply(XA_ATOM, 32, 2, reinterpret_cast<const unsigned char*>(longs), false));
  EXPECT_EQ(atoms, (std::vector<unsigned long>{300, 0xFFFFFFFFul}));
  EXPECT_TRUE(UI::Native::atomsOf(propertyFromReply(XA_ATOM, 16, 2, reinterpret_cast<const unsigned char*>(shorts),
                                                    false))
                  .empty());
  EXPECT_TRUE(UI::Native::atomsOf(propertyFromReply(XA_ATOM, 8, 3, reinterpret_cast<const unsigned char*>(text),
                                                    false))
                  .empty());
  EXPECT_TRUE(UI::Native::atomsOf(propertyFromReply(XA_STRING, 32, 2, reinterpret_cast<const unsigned char*>(longs),
                                                    false))
                  .empty());
  std::string bytes;
  EXPECT_TRUE(UI::Native::bytesOf(propertyFromReply(300, 8, 3, reinterpret_cast<const unsigned char*>(text), false),
                                  bytes));
  EXPECT_EQ(bytes, "abc");
  EXPECT_FALSE(UI::Native::bytesOf(propertyFromReply(300, 32, 2, reinterpret_cast<const unsigned char*>(longs), false),
                                   bytes));
  EXPECT_FALSE(UI::Native::bytesOf(propertyFromReply(300, 12, 3, reinterpret_cast<const unsigned char*>(text), false),
                                   bytes));
  const struct {
    long value;
    int version;
  } versions[] = {{5, 5}, {4, 4}, {3, 3}, {2, 0}, {0, 0}, {6, 5}, {-1, 5}};
  for (const auto& v : versions)
    EXPECT_EQ(UI::Native::xdndVersionOf(
                  propertyFromReply(XA_ATOM, 32, 1, reinterpret_cast<const unsigned char*>(&v.value), false)),
              v.version)
        << v.value;
}
