#pragma once

// A canvas and frame on a recording host window, and a draw context that
// records what is drawn, for tests of windows and their containers.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/core/Window.h"
#include "ui/graphics/DrawContext.h"

namespace window_test {

// Records every rectangle the frame hands on for redrawing; the frame is its own.
class RecordingHost : public UI::Native::PlatformHostWindow {
 public:
  RecordingHost(UI::Canvas* canvas, UI::Frame* frame) : PlatformHostWindow(canvas, "Test Host", frame, nullptr) {}
  void invalidateRect(const UI::Rect& r) override { invalidated.push_back(r); }

  std::vector<UI::Rect> invalidated;
};

// Keeps clip and origin and records the filled rectangles in context
// coordinates.
class RecordingDrawContext : public UI::DrawContext {
 public:
  RecordingDrawContext() : DrawContext("Recording") {}
  struct Fill {
    UI::Rect rect;  // with the origin applied
    UI::Rect clip;
    int style;
    unsigned color;
    unsigned char alpha;
  };
  void setSize(const UI::Size&, float) override {}
  void present(const std::vector<UI::Rect>&, void*, void*) override {}
  void presentRect(const UI::Rect&, void*, void*) override {}
  void clear() override {}
  UI::Point getPresentPoint() override { return UI::Point(); }
  void setPresentPoint(const UI::Point&) override {}
  UI::Rect getClip() override { return m_clip; }
  void setClip(const UI::Rect& r) override { m_clip = r; }
  UI::Rect getPresentRect() override { return m_clip; }
  void setPresentRect(const UI::Rect&) override {}
  UI::Point getOrigin() override { return m_origin; }
  void setOrigin(const UI::Point& p) override { m_origin = p; }
  float getScaleFactor() override { return 1.0f; }
  void fillRect(const UI::Rect& r, int style, unsigned int color, unsigned char alpha) override {
    fills.push_back(Fill{r.offset(m_origin), m_clip, style, color, alpha});
  }
  void drawRoundRect(const UI::Rect&, int, int, unsigned int, unsigned char) override {}
  void drawRoundFrame(const UI::Rect&, int, int, unsigned int, unsigned char) override {}
  void drawLine(const UI::Point&, const UI::Point&, unsigned int, bool, unsigned char) override {}
  void setPixel(const UI::Point&, unsigned int, unsigned char) override {}
  void drawText(UI::Font*, const UI::Point&, const String&, unsigned int, unsigned char) override {}
  void drawTextAligned(UI::Font*, const UI::Rect&, const UI::Point&, const String&, unsigned int, unsigned char, int,
                       int) override {}
  void drawDIBits(UI::DIBits*, const UI::Rect&, const UI::Point&, unsigned char) override {}
  void drawDIBSection(const std::shared_ptr<UI::Native::DIBSection>&, const UI::Rect&, const UI::Point&, bool,
                      unsigned char) override {}
  void drawContext(UI::MemoryDrawContext*, const UI::Rect&, const UI::Point&, bool, unsigned char) override {}
  void drawContextUnscaled(UI::MemoryDrawContext*, const UI::Rect&, const UI::Point&, bool,
                           unsigned char) override {}
  void drawDIBitsUnscaled(UI::DIBits*, const UI::Rect&, const UI::Point&, unsigned char) override {}
  void stretchDIBits(UI::DIBits*, const UI::Rect&, const UI::Rect&, unsigned char) override {}
  void stretchDIBitsWithFilter(UI::DIBits*, const UI::Rect&, const UI::Rect&, unsigned char, int) override {}
  void drawBitmap(UI::Image*, const UI::Point&, unsigned char) override {}
  using DrawContext::drawBitmap;
  using DrawContext::stretchDIBits;
  using DrawContext::stretchDIBitsWithFilter;

  std::vector<Fill> fills;

 private:
  UI::Rect m_clip{0, -1, 0, -1};
  UI::Point m_origin;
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
