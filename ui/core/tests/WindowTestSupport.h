#pragma once

// A canvas and frame on a recording host window, and a draw context that
// records what is drawn, for tests of windows and their containers.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/RecordingDrawContext.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/core/Window.h"

namespace window_test {

// Records every rectangle the frame hands on for redrawing; the frame is its own.
class RecordingHost : public UI::Native::PlatformHostWindow {
 public:
  RecordingHost(UI::Canvas* canvas, UI::Frame* frame) : PlatformHostWindow(canvas, "Test Host", frame, nullptr) {}
  void invalidateRect(const UI::Rect& r) override { invalidated.push_back(r); }

  std::vector<UI::Rect> invalidated;
};

// Records what is drawn in context coordinates; the clip starts empty.
class RecordingDrawContext : public draw_test::RecordingDrawContext {
 public:
  RecordingDrawContext() : draw_test::RecordingDrawContext(UI::Rect(0, -1, 0, -1)) {}
};

// A window that fills its whole area and counts its hooks.
class ProbeWindow : public UI::Window {
 public:
  ProbeWindow(UI::Frame* frame, UI::Window* parent, const String& name, unsigned color = 0xFF000000u)
      : Window(frame, parent, name), m_uFill(color) {}
  void draw(UI::DrawContext& dc) override {
    dc.fillRect(getLocalRect(), 1, m_uFill, getEffectiveAlpha());
    Window::draw(dc);
  }
  void layoutChildren() override { ++layouts; }
  void onAlphaChanged(unsigned char) override { ++alphaChanges; }
  void onColorChanged() override { ++colorChanges; }
  void onChildAdded(UI::Window*) override { ++childrenAdded; }
  void onChildRemoved(UI::Window*) override { ++childrenRemoved; }
  void onPaletteChanged() override { ++paletteChanges; }
  bool onMouseLeftPress(const UI::Point&, unsigned) override {
    ++presses;
    return true;
  }
  int layouts = 0, alphaChanges = 0, colorChanges = 0, childrenAdded = 0, childrenRemoved = 0, paletteChanges = 0,
      presses = 0;

 private:
  unsigned m_uFill;
};

class WindowFixture : public ::testing::Test {
 protected:
  WindowFixture()
      : canvas(new UI::Canvas("Test Canvas", 1, 1, "", "UI/Layout")),
        frame(new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, 1999, 0, 999))),
        host(new RecordingHost(canvas.get(), frame)) {
    frame->attachNativeView(&view, nullptr);
    host->invalidated.clear();
  }
  ~WindowFixture() override {
    frame->attachNativeView(nullptr, nullptr);
    host.reset();  // deletes the frame
    canvas.reset();
  }
  std::vector<UI::Rect>& invalidated() { return host->invalidated; }

  std::unique_ptr<UI::Canvas> canvas;
  UI::Frame* frame;
  std::unique_ptr<RecordingHost> host;
  UI::Native::NativeView view{nullptr};
};

}  // namespace window_test
