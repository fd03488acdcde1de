#pragma once

// A canvas and a 400 x 300 frame on a stand-in native view, a draw context
// that records what widgets draw, pixel rendering of a window for the
// reference images, and the platform's modifier keys.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/Path.h"
#include "tests/support/GoldenImage.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/NativeView.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/core/Window.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"
#include "ui/graphics/MemoryDrawContext.h"

namespace widget_test {

// Records the drawing calls, with the context origin applied.
class RecordingDrawContext : public UI::DrawContext {
 public:
  RecordingDrawContext() : DrawContext("Recording") {}
  struct Fill {
    UI::Rect rect;
    int style;
    unsigned color;
    unsigned alpha;
  };
  struct Line {
    UI::Point from, to;
    unsigned color;
    bool antialias;
    unsigned alpha;
  };
  struct Dotted {
    bool vertical;
    int position, from, to;
  };
  struct Text {
    UI::Point at;
    std::string text;
    unsigned color;
    unsigned alpha;
  };
  struct Blit {
    UI::Rect source;
    UI::Point at;
    unsigned alpha;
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
  float getScaleFactor() override { return scale; }
  void fillRect(const UI::Rect& r, int style, unsigned int color, unsigned char alpha) override {
    fills.push_back(Fill{r.offset(m_origin), style, color, alpha});
  }
  void drawRoundRect(const UI::Rect& r, int, int style, unsigned int color, unsigned char alpha) override {
    roundRects.push_back(Fill{r.offset(m_origin), style, color, alpha});
  }
  void drawRoundFrame(const UI::Rect& r, int, int, unsigned int color, unsigned char alpha) override {
    roundFrames.push_back(Fill{r.offset(m_origin), 0, color, alpha});
  }
  void drawLine(const UI::Point& a, const UI::Point& b, unsigned int color, bool aa, unsigned char alpha) override {
    lines.push_back(Line{a + m_origin, b + m_origin, color, aa, alpha});
  }
  void drawDottedLine(bool vertical, int position, int from, int to, unsigned int, unsigned char) override {
    dotted.push_back(Dotted{vertical, position, from, to});
  }
  void setPixel(const UI::Point&, unsigned int, unsigned char) override {}
  void drawText(UI::Font*, const UI::Point& at, const String& text, unsigned int color, unsigned char alpha) override {
    texts.push_back(Text{at + m_origin, text.StdString(), color, alpha});
  }
  void drawTextAligned(UI::Font*, const UI::Rect&, const UI::Point&, const String&, unsigned int, unsigned char, int,
                       int) override {}
  void drawDIBits(UI::DIBits*, const UI::Rect& source, const UI::Point& at, unsigned char alpha) override {
    blits.push_back(Blit{source, at + m_origin, alpha});
  }
  void drawDIBSection(const std::shared_ptr<UI::Native::DIBSection>&, const UI::Rect&, const UI::Point&, bool,
                      unsigned char) override {}
  void drawContext(UI::MemoryDrawContext*, const UI::Rect&, const UI::Point&, bool, unsigned char) override {}
  void drawContextUnscaled(UI::MemoryDrawContext*, const UI::Rect&, const UI::Point&, bool, unsigned char) override {}
  void drawDIBitsUnscaled(UI::DIBits*, const UI::Rect&, const UI::Point&, unsigned char) override {}
  void stretchDIBits(UI::DIBits*, const UI::Rect&, const UI::Rect&, unsigned char) override {}
  void stretchDIBitsWithFilter(UI::DIBits*, const UI::Rect&, const UI::Rect&, unsigned char, int) override {}
  void drawBitmap(UI::Image*, const UI::Point& at, unsigned char alpha) override {
    bitmaps.push_back(Blit{UI::Rect(), at + m_origin, alpha});
  }
  using DrawContext::drawBitmap;
  using DrawContext::stretchDIBits;
  using DrawContext::stretchDIBitsWithFilter;

  std::vector<Fill> fills, roundRects, roundFrames;
  std::vector<Line> lines;
  std::vector<Dotted> dotted;
  std::vector<Text> texts;
  std::vector<Blit> blits, bitmaps;
  float scale = 1.0f;

 private:
  UI::Rect m_clip{0, 1999, 0, 1999};
  UI::Point m_origin;
};

inline UI::FontDescription testFont(const char* file = "DejaVuSans.ttf", float size = 12.0f) {
  UI::FontDescription d;
  d.fontFile = Util::FilePath(String((std::string(TAVRO_TEST_FONT_DIR) + "/" + file).c_str()));
  d.faceName = "DejaVu Sans";
  d.size = size;
  d.antialias = 1;
  return d;
}

class WidgetFixture : public ::testing::Test {
 protected:
  WidgetFixture()
      : canvas(new UI::Canvas("Widget Test", 1, 1, "", "UI/Layout")),
        frame(new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, 399, 0, 299))) {
    canvas->setKeyWindowTracking(false);
    frame->attachNativeView(&view, nullptr);
    root = new UI::Window(frame, nullptr, "Root");
    root->setBounds(0, 0, 400, 300);
    setModifierKeys(0);
  }
  ~WidgetFixture() override {
    setModifierKeys(0);
    delete root;
    frame->attachNativeView(nullptr, nullptr);
    delete frame;
    canvas.reset();
  }

  // Fonts 0 and 1 of the canvas: DejaVu Sans 12 and 10.
  void useTestFonts() {
    canvas->createFont(0, testFont());
    canvas->createFont(1, testFont("DejaVuSans.ttf", 10.0f));
  }

  // The modifier keys that the platform reports held: 0x08 Control,
  // 0x10 Shift, 0x20 Command, 0x40 Option.
  static void setModifierKeys(unsigned bits) { UI::Native::getHeadlessPlatform().setModifiers(bits); }

  // A mouse event delivered through the frame's dispatch, in frame coordinates.
  bool mouse(unsigned type, int x, int y, unsigned flags = 0) {
    return frame->handleMouseEvent(type, UI::Point(x, y), flags, 0);
  }

  // The window drawn alone over a background, at its own position (0, 0).
  static golden::Pixels render(UI::Window* window, unsigned background = 0xFF202020u) {
    const int w = window->getWidth(), h = window->getHeight();
    UI::MemoryDrawContext dc("Render");
    dc.setSize(UI::Size(w, h), 1.0f);
    dc.setOrigin(UI::Point(0, 0));
    dc.setClip(UI::Rect(0, w - 1, 0, h - 1));
    dc.fillRect(UI::Rect(0, w - 1, 0, h - 1), 1, background, 255);
    window->draw(dc);
    const std::shared_ptr<UI::Native::DIBSection> buffer = dc.getDIBSection();
    return golden::copyPixels(buffer->getPixels(), buffer->getWidth(), buffer->getHeight(),
                              static_cast<int>(buffer->getStride()));
  }

  static ::testing::AssertionResult matchesGolden(const golden::Pixels& pixels, const char* name, int tolerance = 2) {
    return golden::matchesGolden(std::string(TAVRO_TEST_DATA_DIR) + "/golden/" + name + ".png",
                                 TAVRO_GOLDEN_OUTPUT_DIR, pixels, tolerance);
  }

  std::unique_ptr<UI::Canvas> canvas;
  UI::Frame* frame;
  // The parent of the windows a test makes; deleted before the frame.
  UI::Window* root = nullptr;
  UI::Native::NativeView view{nullptr};
};

// A canvas whose frame lives in a shown headless host window at screen
// (100, 200), 400 x 300, on one 1920 x 1000 display.
class HostedFixture : public ::testing::Test {
 protected:
  HostedFixture() : displays({UI::DisplayInfo{1, 0, 0, 1920, 1000}}) {
    previousDisplays = UI::setDisplaySource(&displays);
    UI::Native::getHeadlessPlatform();
    canvas.reset(new UI::Canvas("Widget Test", 1, 1, "", "UI/Layout"));
    canvas->setKeyWindowTracking(false);
    host.reset(UI::Native::createHostWindow(canvas.get(), "Test Host"));
    host->open(nullptr, nullptr, "Test", UI::Rect(100, 499, 200, 499), false, true, UI::Native::HostWindowStyle(),
               false);
    frame = host->getFrame();
    frame->setDrawEnabled(true);
    root = new UI::Window(frame, nullptr, "Root");
    root->setBounds(0, 0, 400, 300);
    platform().setKeyView(host->getNativeView());
    platform().setModifiers(0);
  }
  ~HostedFixture() override {
    platform().setModifiers(0);
    delete root;
    host.reset();
    canvas.reset();
    UI::Native::processPendingEvents();
    UI::setDisplaySource(previousDisplays);
  }
  static UI::Native::HeadlessPlatformSupport& platform() { return UI::Native::getHeadlessPlatform(); }
  void useTestFonts() {
    canvas->createFont(0, testFont());
    canvas->createFont(1, testFont("DejaVuSans.ttf", 10.0f));
  }

  UI::HeadlessDisplaySource displays;
  UI::DisplaySource* previousDisplays = nullptr;
  std::unique_ptr<UI::Canvas> canvas;
  std::unique_ptr<UI::Native::HostWindow> host;
  UI::Frame* frame = nullptr;
  UI::Window* root = nullptr;
};

}  // namespace widget_test
