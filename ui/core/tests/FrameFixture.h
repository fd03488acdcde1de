#pragma once

// A canvas with a frame on an open headless host window, a manual UI clock,
// and a window that records the operations the frame calls on it.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/RecordingDrawContext.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/core/UIClock.h"
#include "ui/core/Window.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/MemoryDrawContext.h"

namespace frame_test {

// Records the sizes, scale and presented rectangles the host window hands
// on, and what is drawn.
class NullDrawContext : public draw_test::RecordingDrawContext {
 public:
  NullDrawContext() : draw_test::RecordingDrawContext(UI::Rect(), "Null") {}
};

// Records what the frame calls; answers input as configured.
class ProbeWindow : public UI::Window {
 public:
  ProbeWindow(UI::Frame* frame, UI::Window* parent, const String& name, std::vector<std::string>* log)
      : Window(frame, parent, name), m_log(log) {}

  void note(const std::string& what) {
    if (m_log) m_log->push_back(std::string(getName().CStr()) + ":" + what);
  }
  static std::string at(const UI::Point& p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

  bool onMouseLeftPress(const UI::Point& p, unsigned) override {
    note("press" + at(p));
    return takesMouse;
  }
  bool onMouseLeftRelease(const UI::Point& p, unsigned) override {
    note("release" + at(p));
    return takesMouse;
  }
  bool onMouseRightPress(const UI::Point& p, unsigned) override {
    note("rpress" + at(p));
    return takesMouse;
  }
  bool onMouseMove(const UI::Point& p, unsigned) override {
    note("move" + at(p));
    return takesMouse;
  }
  bool onMouseWheel(const UI::Point& p, int d, unsigned) override {
    note("wheel" + at(p) + std::to_string(d));
    return takesMouse;
  }
  void onMouseEnter() override { note("enter"); }
  void onMouseLeave() override { note("leave"); }
  bool onKeyDown(unsigned key, unsigned, bool) override {
    note("keydown" + std::to_string(key));
    return takesKeys;
  }
  bool onKeyUp(unsigned key, unsigned) override {
    note("keyup" + std::to_string(key));
    return takesKeys;
  }
  bool onCharacter(unsigned c, unsigned, bool) override {
    note("char" + std::to_string(c));
    return takesKeys;
  }
  void onFocusGained() override { note("gained"); }
  void onFocusLost() override { note("lost"); }
  void onFocusIndicatorShown() override { note("indicator"); }
  void onTimer(unsigned id) override {
    note("timer" + std::to_string(id));
    if (onTimerHook) onTimerHook(id);
  }
  void onScaleFactorChanged() override { note("scale"); }
  void layoutChildren() override {
    if (logsLayout) note("layout");
  }
  bool onDragEnter(const UI::Point&, UI::Native::DragInfo&) override {
    note("dragenter");
    return true;
  }
  bool onDragOver(const UI::Point&, UI::Native::DragInfo&) override {
    note("dragover");
    return true;
  }
  void onDragLeave() override { note("dragleave"); }
  bool onDrop(const UI::Point&, UI::Native::DragInfo&) override {
    note("drop");
    return true;
  }
  void draw(UI::DrawContext& dc) override {
    if (fillColor) dc.fillRect(getLocalRect(), 1, fillColor, 255);
    Window::draw(dc);
  }

  bool takesMouse = true;
  bool logsLayout = false;
  bool takesKeys = false;
  unsigned fillColor = 0;
  std::function<void(unsigned)> onTimerHook;

 private:
  std::vector<std::string>* m_log;
};

// A host window that records every rectangle the frame hands on.
class RecordingHostWindow : public UI::Native::PlatformHostWindow {
 public:
  RecordingHostWindow(UI::Canvas* canvas, const String& name)
      : PlatformHostWindow(canvas, name, nullptr, nullptr) {}
  void invalidateRect(const UI::Rect& r) override {
    invalidated.push_back(r);
    PlatformHostWindow::invalidateRect(r);
  }
  UI::Native::HeadlessWindowPeer* peer() const { return dynamic_cast<UI::Native::HeadlessWindowPeer*>(getPeer()); }
  // The display pass of the view: answers whether it drew.
  bool displayIfNeeded() { return getFrameView() && getFrameView()->displayIfNeeded(); }
  bool needsDisplay() const { return getFrameView() && getFrameView()->needsDisplay(); }
  // The view's pixels: the buffer of the frame's memory draw context.
  std::shared_ptr<UI::Native::DIBSection> getPixels() const {
    auto* dc = dynamic_cast<UI::MemoryDrawContext*>(getDrawContext());
    return dc ? dc->getDIBSection() : nullptr;
  }
  void setBackingScaleFactor(double f) { peer()->setBackingScale(f); }

  std::vector<UI::Rect> invalidated;
};

// A 200 x 100 frame on an open, shown, key headless host window at screen (1000, 500).
class FrameFixture : public ::testing::Test {
 protected:
  // With real pixels the host window paints into its memory draw context.
  explicit FrameFixture(bool bRealPixels = false) {
    platform();
    canvas = std::make_unique<UI::Canvas>("FrameTest", 0, 0, "", "UI/Layout");
    host = std::make_unique<RecordingHostWindow>(canvas.get(), "Test Host");
    if (!bRealPixels)
      host->setDrawContextFactory([this](const String&) {
        auto dc = std::make_unique<NullDrawContext>();
        context = dc.get();
        return std::unique_ptr<UI::DrawContext>(std::move(dc));
      });
    host->open(nullptr, nullptr, "Test", UI::Rect(1000, 1199, 500, 599), false, true, UI::Native::HostWindowStyle(),
               false);
    frame = host->getFrame();
    platform().setKeyView(host->getNativeView());
    platform().setMouseScreenPosition(UI::Point(0, 0));
    platform().setCapsLock(false);
  }
  ~FrameFixture() override {
    windows.clear();
    host.reset();
    canvas.reset();
    // The views of closed windows go from a later turn of the loop.
    UI::Native::processPendingEvents();
  }

  static UI::Native::HeadlessPlatformSupport& platform() { return UI::Native::getHeadlessPlatform(); }

  // Another shown headless host window with a draw context that draws nothing.
  std::unique_ptr<RecordingHostWindow> openHost(const char* name, const UI::Rect& r) {
    auto other = std::make_unique<RecordingHostWindow>(canvas.get(), name);
    other->setDrawContextFactory([](const String&) { return std::make_unique<NullDrawContext>(); });
    other->open(nullptr, nullptr, name, r, false, true, UI::Native::HostWindowStyle(), false);
    return other;
  }

  // A probe window owned by the fixture (deleted before the frame).
  ProbeWindow* make(UI::Window* parent, const char* name, int x, int y, int w, int h) {
    auto* win = new ProbeWindow(frame, parent, name, &log);
    win->setBounds(x, y, w, h);
    if (!parent) windows.emplace_back(win);
    return win;
  }

  UI::ManualUIClock clock{10000};
  std::unique_ptr<UI::Canvas> canvas;
  std::unique_ptr<RecordingHostWindow> host;
  UI::Frame* frame = nullptr;
  NullDrawContext* context = nullptr;
  std::vector<std::string> log;
  std::vector<std::unique_ptr<UI::Window>> windows;
};

}  // namespace frame_test
