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
#include "tests/support/HeadlessHost.h"
#include "tests/support/RecordingDrawContext.h"
#include "ui/graphics/tests/FontTestSupport.h"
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
using RecordingDrawContext = draw_test::RecordingDrawContext;

// The test fonts: DejaVu Sans of the system's font folder.
using font_test::testFont;

// Fonts 0 and 1 of a canvas: DejaVu Sans 12 and 10.
inline void createTestFonts(UI::Canvas& canvas) {
  canvas.createFont(0, testFont());
  canvas.createFont(1, testFont("DejaVuSans.ttf", 10.0f));
}

// The window drawn alone over a background, at its own position (0, 0),
// at a backing scale.
inline golden::Pixels renderAlone(UI::Window* window, unsigned background = 0xFF202020u, float scale = 1.0f) {
  const int w = window->getWidth(), h = window->getHeight();
  UI::MemoryDrawContext dc("Render");
  dc.setSize(UI::Size(w, h), scale);
  dc.setOrigin(UI::Point(0, 0));
  dc.setClip(UI::Rect(0, w - 1, 0, h - 1));
  dc.fillRect(UI::Rect(0, w - 1, 0, h - 1), 1, background, 255);
  window->draw(dc);
  const std::shared_ptr<UI::Native::DIBSection> buffer = dc.getDIBSection();
  return golden::copyPixels(buffer->getPixels(), buffer->getWidth(), buffer->getHeight(),
                            static_cast<int>(buffer->getStride()));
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
  void useTestFonts() { createTestFonts(*canvas); }

  // The modifier keys that the platform reports held: 0x08 Control,
  // 0x10 Shift, 0x20 Command, 0x40 Option.
  static void setModifierKeys(unsigned bits) { UI::Native::getHeadlessPlatform().setModifiers(bits); }

  // A mouse event delivered through the frame's dispatch, in frame coordinates.
  bool mouse(unsigned type, int x, int y, unsigned flags = 0) {
    return frame->handleMouseEvent(type, UI::Point(x, y), flags, 0);
  }

  static golden::Pixels render(UI::Window* window, unsigned background = 0xFF202020u) {
    return renderAlone(window, background);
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
class HostedFixture : public ::testing::Test, protected headless_test::HostedCanvas {
 protected:
  HostedFixture() : HostedCanvas(UI::DisplayInfo{1, 0, 0, 1920, 1000}) {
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
  ~HostedFixture() override { platform().setModifiers(0); }
  static UI::Native::HeadlessPlatformSupport& platform() { return UI::Native::getHeadlessPlatform(); }
  void useTestFonts() { createTestFonts(*canvas); }

  // A key event with a character, delivered to the host window as the
  // platform delivers it; pressKey sends the down and the up.
  void deliverKey(UI::Native::ScriptedEvent::Kind kind, uint16_t character, unsigned modifiers) {
    UI::Native::ScriptedEvent e;
    e.kind = kind;
    e.target = host.get();
    e.key.hasCharacter = true;
    e.key.character = character;
    e.key.modifiers = modifiers;
    platform().deliver(e);
  }
  void pressKey(uint16_t character, unsigned modifiers = 0) {
    deliverKey(UI::Native::ScriptedEvent::KeyDown, character, modifiers);
    deliverKey(UI::Native::ScriptedEvent::KeyUp, character, modifiers);
  }
};

}  // namespace widget_test
