/*
 * Exercises an OpenGL window inside a frame through subclasses that draw simple pictures and
 * record which hooks ran. A window has no view until its first draw; from then on the view calls
 * back into renderGL when it is displayed, and other hooks run as its context is prepared, made
 * current, released or cleared. The fixture skips its tests where OpenGL is unavailable, while the
 * attribute list test stands outside the fixture and runs regardless. The hook order test empties
 * the event log before each step, so that only that step's entries are compared.
 */
#include "ui/core/OpenGLWindow.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ui/core/tests/WindowTestSupport.h"

namespace {

using UI::Native::OpenGLView;
using UI::Rect;

using ClearColorFn = void (*)(float, float, float, float);
using ClearFn = void (*)(unsigned int);
// No OpenGL header is included, so the function types and this bit are spelled out by hand and the
// entry points are fetched by name at run time.
const unsigned int kColorBufferBit = 0x00004000;

// Fills its view with one colour and counts the view's calls.
class SolidGLWindow : public UI::NativeOpenGLWindow {
 public:
  using NativeOpenGLWindow::NativeOpenGLWindow;
  void renderGL(const Rect& dirty) override {
    log("render");
    lastDirty = dirty;
    auto clearColor = reinterpret_cast<ClearColorFn>(UI::Native::getOpenGLFunction("glClearColor"));
    auto clear = reinterpret_cast<ClearFn>(UI::Native::getOpenGLFunction("glClear"));
    clearColor(red, 0.0f, 1.0f, 1.0f);
    clear(kColorBufferBit);
    flushBuffer();
    ++renders;
  }
  void onReshape() override { ++reshapes; }
  void onPrepareOpenGL() override { ++prepares; }
  // The context can still be made current, to delete what was made in it.
  void onClearGLContext() override {
    ++clears;
    // makeCurrent returns true only when it switches, so this counts a context that was not
    // current on entry and could still be made so. Releasing in the same branch leaves alone a
    // context that was already current.
    if (makeCurrent()) {
      ++clearsInContext;
      clearCurrent();
    }
  }
  void onBeforeMakeCurrent() override {
    log("before");
    ++beforeMakeCurrent;
  }
  void onAfterClearCurrent() override { log("after"); }
  // Each hook and draw, with "+" when the view's context was current then.
  void log(const char* what) {
    const bool current = getView() && getView()->isContextCurrent();
    events.push_back(std::string(what) + (current ? "+" : ""));
  }
  float red = 1.0f;
  Rect lastDirty;
  int renders = 0, reshapes = 0, prepares = 0, clears = 0, clearsInContext = 0, beforeMakeCurrent = 0;
  std::vector<std::string> events;
};

class OpenGLWindows : public window_test::WindowFixture {
 protected:
  void SetUp() override {
    if (!UI::Native::isOpenGLAvailable()) GTEST_SKIP() << "no off-screen OpenGL implementation";
  }
  // Attaches the window's view to the frame's native view, as a paint does.
  void paint(UI::Window* w) {
    window_test::RecordingDrawContext dc;
    w->draw(dc);
    EXPECT_TRUE(dc.fills.empty());
  }
};

TEST_F(OpenGLWindows, FirstDrawMakesAViewPlacedFromTheBottom) {
  UI::Frame* small = new UI::Frame(canvas.get(), UI::Point(0, 0), Rect(0, 599, 0, 399));
  UI::Native::NativeView smallView(nullptr);
  small->attachNativeView(&smallView, nullptr);
  UI::Window* parent = new UI::Window(small, nullptr, "Parent");
  parent->setBounds(4, 8, 500, 300);
  SolidGLWindow* w = new SolidGLWindow(small, parent, "GL");
  w->setBounds(6, 12, 200, 100);
  EXPECT_EQ(w->getView(), nullptr);
  paint(w);
  ASSERT_NE(w->getView(), nullptr);
  EXPECT_EQ(w->getView()->getSuperview(), &smallView);
  // Windows count rows from the top, the view from the bottom of the 400-row frame. The window's
  // top is 8 + 12 = 20 and its last row 119, so the view spans 399 - 119 = 280 to 399 - 20 = 379;
  // its left edge is 4 + 6 = 10.
  EXPECT_EQ(w->getView()->getFrame(), Rect(10, 209, 280, 379));
  EXPECT_EQ(w->prepares, 1);
  EXPECT_EQ(w->getView()->getSwapInterval(), 1);
  paint(w);  // same superview: kept
  EXPECT_EQ(w->prepares, 1);

  w->setBounds(6, 112, 200, 50);  // moves and resizes the view
  EXPECT_EQ(w->getView()->getFrame(), Rect(10, 209, 230, 279));
  EXPECT_TRUE(w->getView()->needsDisplay());
  small->attachNativeView(nullptr, nullptr);
  delete small;
}

TEST_F(OpenGLWindows, ViewRendersIntoItsFrontBuffer) {
  SolidGLWindow* w = new SolidGLWindow(frame, nullptr, "GL");
  w->setBounds(0, 0, 8, 4);
  paint(w);
  OpenGLView* view = w->getView();
  ASSERT_NE(view, nullptr);
  view->display();
  EXPECT_EQ(w->renders, 1);
  EXPECT_EQ(w->lastDirty, Rect(0, 7, 0, 3));
  ASSERT_EQ(view->getFrontBuffer().size(), 32u);
  EXPECT_EQ(view->getFrontBuffer()[0], 0xFFFF00FFu);
  EXPECT_EQ(view->getFrontBuffer()[31], 0xFFFF00FFu);
  view->display();  // not marked again: nothing drawn
  EXPECT_EQ(w->renders, 1);
  w->clearCurrent();
  EXPECT_FALSE(view->isContextCurrent());
}

TEST_F(OpenGLWindows, MultisampleChoiceGoesIntoTheNextView) {
  SolidGLWindow* w = new SolidGLWindow(frame, nullptr, "GL");
  w->setBounds(0, 0, 10, 10);
  w->setMultisample(true);
  EXPECT_EQ(w->getView(), nullptr);  // only stored
  paint(w);
  ASSERT_NE(w->getView(), nullptr);
  // Multisampling puts five more numbers between the 32 and the closing 0; the rest of the list is
  // the same either way.
  EXPECT_EQ(w->getView()->getAttributes(), (std::vector<int>{5, 12, 32, 59, 55, 1, 56, 4, 0}));
  w->setMultisample(false);  // recreated in place
  ASSERT_NE(w->getView(), nullptr);
  EXPECT_EQ(w->getView()->getAttributes(), (std::vector<int>{5, 12, 32, 0}));
  EXPECT_EQ(w->getView()->getSuperview(), &view);
  // Replacing the view clears the old context once and prepares the new one, which adds a second
  // prepare to the one from the first draw.
  EXPECT_EQ(w->clears, 1);
  EXPECT_EQ(w->prepares, 2);
}

TEST_F(OpenGLWindows, MakeCurrentOnlyWhenNotCurrent) {
  SolidGLWindow* w = new SolidGLWindow(frame, nullptr, "GL");
  w->setBounds(0, 0, 10, 10);
  EXPECT_FALSE(w->makeCurrent());  // no view yet
  paint(w);
  w->clearCurrent();
  EXPECT_TRUE(w->makeCurrent());
  EXPECT_FALSE(w->makeCurrent());
  // Counted since construction: neither the call without a view, nor the draw, nor the call on a
  // context already current ran the hook.
  EXPECT_EQ(w->beforeMakeCurrent, 1);
}

// The window's two hooks enclose every making-current, the view's own in
// display among them, also one that fails; a display inside an outer use of
// the context leaves making and releasing to that user.
TEST_F(OpenGLWindows, TheHooksEncloseEveryMakingCurrent) {
  typedef std::vector<std::string> Events;
  SolidGLWindow* w = new SolidGLWindow(frame, nullptr, "GL");
  w->setBounds(0, 0, 10, 10);
  paint(w);
  OpenGLView* view = w->getView();
  ASSERT_NE(view, nullptr);
  w->clearCurrent();
  w->events.clear();

  view->setNeedsDisplay(true);
  view->display();
  // The outer two entries carry no plus: the first is logged ahead of the switch, the second once
  // the context has been released.
  EXPECT_EQ(w->events, (Events{"before", "render+", "after"})) << "display";
  EXPECT_FALSE(view->isContextCurrent());

  ASSERT_TRUE(w->makeCurrent());
  w->events.clear();
  view->setNeedsDisplay(true);
  view->display();
  EXPECT_EQ(w->events, (Events{"render+"})) << "display inside an outer use";
  EXPECT_TRUE(view->isContextCurrent());
  w->clearCurrent();

  w->setBounds(0, 0, 0, 0);  // an empty view cannot be made current
  w->events.clear();
  view->setNeedsDisplay(true);
  view->display();
  EXPECT_EQ(w->events, (Events{"before", "after"})) << "display that cannot make its context current";
  w->events.clear();
  EXPECT_FALSE(w->makeCurrent());
  EXPECT_EQ(w->events, (Events{"before", "after"})) << "makeCurrent that fails";
}

TEST_F(OpenGLWindows, ClosingTheHostWindowDestroysTheView) {
  SolidGLWindow* w = new SolidGLWindow(frame, nullptr, "GL");
  w->setBounds(0, 0, 10, 10);
  paint(w);
  ASSERT_NE(w->getView(), nullptr);
  host->destroying(host.get());
  EXPECT_EQ(w->getView(), nullptr);
  EXPECT_EQ(w->clears, 1);
  EXPECT_EQ(w->clearsInContext, 1);
  // Losing the host is not final: the next draw builds a new view for the same window.
  paint(w);
  EXPECT_NE(w->getView(), nullptr);
}

// Draws a white triangle over black whose long edge is a diagonal.
class TriangleGLWindow : public UI::NativeOpenGLWindow {
 public:
  using NativeOpenGLWindow::NativeOpenGLWindow;
  void renderGL(const Rect&) override {
    using Begin = void (*)(unsigned int);
    using Vertex = void (*)(float, float);
    using End = void (*)();
    auto clearColor = reinterpret_cast<ClearColorFn>(UI::Native::getOpenGLFunction("glClearColor"));
    auto clear = reinterpret_cast<ClearFn>(UI::Native::getOpenGLFunction("glClear"));
    auto begin = reinterpret_cast<Begin>(UI::Native::getOpenGLFunction("glBegin"));
    auto vertex = reinterpret_cast<Vertex>(UI::Native::getOpenGLFunction("glVertex2f"));
    auto end = reinterpret_cast<End>(UI::Native::getOpenGLFunction("glEnd"));
    clearColor(0.0f, 0.0f, 0.0f, 1.0f);
    clear(kColorBufferBit);
    begin(0x0004);  // triangles
    // No colour or matrix is set, so OpenGL's initial white and identity matrices apply and the
    // view spans -1 to 1 both ways. In the 40 x 30 view the long edge rises 1.7 / 2 * 30 = 25.5
    // rows over 40 columns and so cuts through pixels.
    vertex(-1.0f, -1.0f);
    vertex(1.0f, -1.0f);
    vertex(1.0f, 0.7f);
    end();
    flushBuffer();
  }
  void onReshape() override {}
  void onPrepareOpenGL() override {}
  void onClearGLContext() override {}
};

TEST_F(OpenGLWindows, AMultisampledViewResolvesItsSamplesIntoThePicture) {
  // Grey levels along the edge: more than black and white only when the
  // samples are resolved.
  for (bool multisample : {false, true}) {
    TriangleGLWindow* w = new TriangleGLWindow(frame, nullptr, "GL");
    w->setMultisample(multisample);
    w->setBounds(0, 0, 40, 30);
    paint(w);
    OpenGLView* view = w->getView();
    ASSERT_NE(view, nullptr);
    view->display();
    EXPECT_EQ(view->hasMultisampleFramebuffer(), multisample);
    // The set keeps one entry per distinct pixel value, which makes its size the number of colours
    // in the picture.
    std::set<uint32_t> colours(view->getFrontBuffer().begin(), view->getFrontBuffer().end());
    if (multisample)
      EXPECT_GT(colours.size(), 2u);
    else
      EXPECT_EQ(colours.size(), 2u);
    EXPECT_TRUE(colours.count(0xFF000000u) && colours.count(0xFFFFFFFFu));
    w->clearCurrent();
    delete w;
  }
}

TEST(OpenGLViewAttributes, ListEndsWithZero) {
  EXPECT_EQ(OpenGLView::pixelFormatAttributes(false), (std::vector<int>{5, 12, 32, 0}));
  EXPECT_EQ(OpenGLView::pixelFormatAttributes(true).back(), 0);
}

}  // namespace
